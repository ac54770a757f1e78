SELECT count(*), max(amount), Upper(name) FROM payment WHERE amount > 0 GROUP BY customer_id;
select distinct coalesce(a, b) as x from t order by 1 desc
Insert Into t (a) Values (length('abc'));
