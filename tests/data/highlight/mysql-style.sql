SELECT `t`.`id`, `t`.`name` FROM `shop`.`orders` `t` # a hash comment
WHERE `t`.`note` = 'It\'s' AND `t`.`x` = "double";
DELIMITER //
CREATE PROCEDURE p() BEGIN SELECT NOW(); END //
