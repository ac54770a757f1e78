select 'plain', 'O''Hare', '' as empty, 'with -- dashes', 'with /* stars */' from dual;
insert into t values ('a string that
runs over two lines', 'next');
select 'unclosed
from t where x = 'y';
