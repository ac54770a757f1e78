COPY public.actor (actor_id, first_name, last_name, last_update) FROM stdin;
1	PENELOPE	GUINESS	2006-02-15 04:34:33
2	NICK	WAHLBERG	select from where, (
\.
insert into actor (actor_id, first_name, last_name) values (3, 'ED', 'CHASE'), (4, 'JENNIFER', 'DAVIS'), (5, E'JOHNNY\'S', 'LOLLOBRIGIDA') on conflict (actor_id) do update set first_name = excluded.first_name, last_name = excluded.last_name returning actor_id;
