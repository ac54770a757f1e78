with recent as (select * from rental where rental_date > now() - interval '30 days')
select case when r.return_date is null then 'out' when r.return_date > now() then 'due'
            else 'back' end as status, count(*)
from recent r group by 1;
