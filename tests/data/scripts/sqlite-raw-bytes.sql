CREATE TABLE raw (id INTEGER, a TEXT, b BLOB);
INSERT INTO raw VALUES (1, 'café', x'00ff');
INSERT INTO raw VALUES (2, 'half â‚', 'ok ÿþ end');
INSERT INTO raw VALUES (3, 'plain', NULL);
CREATE TABLE raw_hex AS SELECT id, hex(a) AS a, hex(b) AS b FROM raw;
