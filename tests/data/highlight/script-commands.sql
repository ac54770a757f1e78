{$CMD CONNECT PostgreSQL > Main > shop}
select * from orders;
{$CMD SET TIMEOUT 30} -- with a comment after it
insert into log values ('{$CMD not a command in a string}');
