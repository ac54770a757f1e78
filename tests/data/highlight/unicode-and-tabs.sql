select	"Größe",	'naïve café' as état	from	données;
-- kommentar: ÄÖÜ ß 日本語
select ÉTAT, Count(*) from données group by ÉTAT;
