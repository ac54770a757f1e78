CREATE TABLE latin_names (id int, name text);
INSERT INTO latin_names VALUES (1, 'José');
INSERT INTO latin_names VALUES (2, 'Ann');
INSERT INTO latin_names VALUES (3, 'Renée'), (4, 'Zoë');
INSERT INTO latin_names VALUES (5, 'Bob');
