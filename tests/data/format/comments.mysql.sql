/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;
# a hash comment, select from where
select a, -- the first column, from here
 b /* inline, with a comma */ , c from t # trailing
where a = 1 /* and b = 2 */ and c <> 'x -- y';
-- a closing comment
