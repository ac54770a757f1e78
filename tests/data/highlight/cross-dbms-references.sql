select * from @@@[SQLite].[Demo].[main].[main].[Tree] x where x.id = 1;
insert into t select a, b from @@@[PostgreSQL].[Main].[shop].[public].[orders] o;
select '@@@[SQLite].[Demo].[main].[main].[Tree]' as not_a_reference;
