update film set title = upper(title), description = 'a rather long description that does not fit on one line with the rest', rental_duration = rental_duration + 1 where film_id in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25);
delete from payment where payment_date < date '2005-06-01' and not exists (select 1 from rental r where r.rental_id = payment.rental_id);
create table t (id integer not null primary key, name varchar(40) default 'x' not null, created timestamp default current_timestamp, constraint t_name_uq unique (name));
