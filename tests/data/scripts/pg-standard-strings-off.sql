-- With standard_conforming_strings off, a backslash escapes in ordinary literals.
CREATE TABLE scs_words (id int, word text);
SET standard_conforming_strings = off;
INSERT INTO scs_words VALUES (1, 'it\'s');
INSERT INTO scs_words VALUES (2, 'a\\b; c'), (3, E'x\'y');
SET standard_conforming_strings TO on;
INSERT INTO scs_words VALUES (4, 'C:\'), (5, E'\'q\'');
SET standard_conforming_strings = 'off';
INSERT INTO scs_words VALUES (6, 'back\'; to off');
RESET standard_conforming_strings;
INSERT INTO scs_words VALUES (7, 'd:\');
