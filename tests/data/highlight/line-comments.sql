-- a line comment with select from where
select a -- after code, 'not a string'
from t; --no blank after the marker
select '--not a comment' from t; -- /* not a block
where b = 1;
