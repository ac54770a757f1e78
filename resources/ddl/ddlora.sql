-- Catalogue queries that return the DDL of one Oracle object.
-- A section starts with a line "-- @name"; {{field}} is a value between single quotes (quotes
-- doubled), {{field|raw}} text put in as it is.

-- @table
SELECT DBMS_METADATA.GET_DDL('TABLE', '{{name}}', '{{schema}}') || ';' || CHR(13) || CHR(10) AS def FROM dual
{$CMD DELIMITER}
SELECT 'COMMENT ON COLUMN "' || owner || '"."' || table_name || '"."' || column_name || '" IS ''' ||
  REPLACE(comments, '''', '''''') || '''; ' || CHR(13) || CHR(10) AS def
FROM ALL_COL_COMMENTS
WHERE table_name = '{{name}}' AND owner = '{{schema}}' AND comments IS NOT NULL

-- @object
SELECT DBMS_METADATA.GET_DDL('{{kind|raw}}', '{{name}}', '{{schema}}') AS def FROM dual

-- @source
SELECT text FROM ALL_SOURCE WHERE owner = '{{schema}}' AND name = '{{name}}' AND type IN ({{kinds|raw}}) ORDER BY type, line
