-- A COPY the server refuses before any data: no data lines follow it, and the statements after
-- it run (the ROLLBACK among them).
CREATE TABLE forcetest (a int NOT NULL, b text, c text, d text, e text);
BEGIN;
COPY forcetest (d, e) FROM STDIN WITH (FORMAT csv, FORCE_NOT_NULL(b));
ROLLBACK;
CREATE TABLE after_refused (id int);
INSERT INTO after_refused VALUES (1), (2);
COPY forcetest (a, b, c) FROM STDIN WITH (FORMAT csv);
1,"x,y",z
2,,"q"
\.
COPY nosuchtable (a) FROM stdin;
CREATE TABLE after_missing (id int);
INSERT INTO after_missing VALUES (3);
\.
CREATE FUNCTION after_fn() RETURNS int LANGUAGE sql AS $$ SELECT 42 $$;
COPY forcetest (a, e) FROM STDIN;
3	tab	separated
4	\N
\.
COPY forcetest (a) FROM STDIN WITH (FORMAT csv, FORCE_QUOTE(b));
CREATE VIEW after_view AS SELECT count(*) AS n FROM forcetest;
