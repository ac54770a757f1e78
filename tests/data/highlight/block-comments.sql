/* a comment
   over three lines with select and 'quotes'
   and -- dashes */ select 1;
select /* inline */ a, b /* two */ /* comments */ from t;
select 1 /* opened here
from t;
still open */ where a = 1;
