INSERT INTO `film_text` (`film_id`, `title`, `description`) VALUES (1, 'ACADEMY DINOSAUR', 'It\'s a \\ backslash, and a quote \' inside'), (2, "double \"quoted\" text", 'two; statements? no');
SELECT `t`.`a` AS `the a`, CONCAT(`t`.`b`, '\n') FROM `my db`.`t` WHERE `t`.`c` LIKE 'x\_%' ORDER BY 1;
