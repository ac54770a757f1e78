-- Catalogue queries that return the DDL of one MySQL object (the text is in the column whose
-- name matches "create |sql original").
-- A section starts with a line "-- @name"; {{field}} is a value between single quotes (quotes
-- doubled), {{field|bt}} a `quoted` identifier, {{field|btlit}} one inside a literal.

-- @table
SHOW CREATE TABLE `{{rel|bt}}`

-- @view
SHOW CREATE VIEW `{{name|bt}}`

-- @routine
SET @skarvo_ddl = (
SELECT IF((
	SELECT COUNT(*)
	FROM INFORMATION_SCHEMA.ROUTINES
	WHERE routine_schema = '{{database}}' AND routine_name = '{{name}}' AND ROUTINE_TYPE = 'FUNCTION'
	) > 0,
	'SHOW CREATE FUNCTION `{{name|btlit}}`',
	'SHOW CREATE PROCEDURE `{{name|btlit}}`'
))
{$CMD DELIMITER}
PREPARE skarvo_ddl_stmt FROM @skarvo_ddl
{$CMD DELIMITER}
EXECUTE skarvo_ddl_stmt
{$CMD DELIMITER}
DEALLOCATE PREPARE skarvo_ddl_stmt

-- @trigger
SHOW CREATE TRIGGER `{{name|bt}}`
