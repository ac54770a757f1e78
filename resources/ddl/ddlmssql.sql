-- Catalogue queries that return the DDL of one SQL Server object; every statement ends with a
-- line "GO".
-- A section starts with a line "-- @name"; {{field}} is a value between single quotes (quotes
-- doubled), {{field|br}} a [bracketed] name inside a literal, {{field|raw}} text put in as it is.

-- @table
SELECT 'CREATE TABLE ' + QUOTENAME('{{schema}}') + '.' + QUOTENAME('{{name}}') + ' ( ' + CHAR(13) + CHAR(10) +
  STUFF((
    SELECT ',' + CHAR(13) + CHAR(10) + CHAR(9) + QUOTENAME(c.name) + ' ' +
      ISNULL(TYPE_NAME(c.system_type_id), t.name) +
      CASE
        WHEN c.system_type_id IN (240, 34, 98, 99, 35, 241) THEN ''
        WHEN c.system_type_id IN (41, 42, 43) THEN '(' + CAST(c.scale AS VARCHAR(10)) + ')'
        WHEN c.system_type_id IN (106, 108) THEN '(' + CAST(c.precision AS VARCHAR(10)) + ', ' + CAST(c.scale AS VARCHAR(10)) + ')'
        WHEN COLUMNPROPERTY(c.object_id, c.name, 'charmaxlen') = -1 THEN '(MAX)'
        WHEN COLUMNPROPERTY(c.object_id, c.name, 'charmaxlen') IS NOT NULL
          THEN '(' + CAST(COLUMNPROPERTY(c.object_id, c.name, 'charmaxlen') AS VARCHAR(10)) + ')'
        ELSE ''
      END + ' ' +
      CASE WHEN c.is_nullable = 1 THEN 'NULL' ELSE 'NOT NULL' END +
      ISNULL(' DEFAULT ' + dc.definition, '')
    FROM sys.all_columns c
    LEFT JOIN sys.types t ON t.user_type_id = c.user_type_id
    LEFT JOIN sys.default_constraints dc ON dc.parent_object_id = c.object_id AND dc.parent_column_id = c.column_id
    WHERE c.object_id = OBJECT_ID('[{{schema|br}}].[{{name|br}}]')
    ORDER BY c.column_id
    FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 3, '') +
  ') ' + CHAR(13) + CHAR(10) + 'GO' + CHAR(13) + CHAR(10) AS def

-- @index
SELECT 'CREATE ' + CASE WHEN I.is_unique = 1 THEN 'UNIQUE ' ELSE '' END + I.type_desc + ' INDEX ' +
  QUOTENAME(I.name) + ' ON ' + QUOTENAME(SCH.name) + '.' + QUOTENAME(T.name) + ' ( ' + K.cols + ' ) ' +
  ISNULL(' INCLUDE (' + N.cols + ' ) ', '') +
  CASE WHEN I.has_filter = 1 THEN ' WHERE ' + I.filter_definition ELSE '' END + CHAR(13) + CHAR(10) +
  ' WITH (' + CASE WHEN I.is_padded = 1 THEN 'PAD_INDEX = ON ' ELSE 'PAD_INDEX = OFF' END + ', ' +
  CASE WHEN I.fill_factor <> 0 THEN 'FILLFACTOR = ' + CAST(I.fill_factor AS VARCHAR(10)) + ', ' ELSE '' END +
  'SORT_IN_TEMPDB = OFF' + ',' +
  CASE WHEN I.ignore_dup_key = 1 THEN ' IGNORE_DUP_KEY = ON' ELSE ' IGNORE_DUP_KEY = OFF' END + ',' +
  CASE WHEN ST.no_recompute = 0 THEN ' STATISTICS_NORECOMPUTE = OFF' ELSE ' STATISTICS_NORECOMPUTE = ON' END + ',' +
  ' ONLINE = OFF' + ',' +
  CASE WHEN I.allow_row_locks = 1 THEN ' ALLOW_ROW_LOCKS = ON' ELSE ' ALLOW_ROW_LOCKS = OFF' END + ',' +
  CASE WHEN I.allow_page_locks = 1 THEN ' ALLOW_PAGE_LOCKS = ON' ELSE ' ALLOW_PAGE_LOCKS = OFF' END +
  ') ON ' + QUOTENAME(DS.name) + ' ' + CHAR(13) + CHAR(10) + 'GO' + CHAR(13) + CHAR(10) AS def
FROM sys.indexes AS I
INNER JOIN {{source|raw}} AS T ON T.object_id = I.object_id
INNER JOIN sys.schemas AS SCH ON SCH.schema_id = T.schema_id
INNER JOIN sys.stats AS ST ON ST.object_id = I.object_id AND ST.stats_id = I.index_id
INNER JOIN sys.data_spaces AS DS ON DS.data_space_id = I.data_space_id
CROSS APPLY (SELECT STUFF((
    SELECT ', ' + QUOTENAME(C.name) + CASE WHEN IC.is_descending_key = 1 THEN ' DESC ' ELSE ' ASC ' END
    FROM sys.index_columns AS IC
    INNER JOIN sys.columns AS C ON C.object_id = IC.object_id AND C.column_id = IC.column_id
    WHERE IC.object_id = I.object_id AND IC.index_id = I.index_id AND IC.is_included_column = 0
    ORDER BY IC.key_ordinal
    FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '') AS cols) AS K
CROSS APPLY (SELECT STUFF((
    SELECT ', ' + QUOTENAME(C.name)
    FROM sys.index_columns AS IC
    INNER JOIN sys.columns AS C ON C.object_id = IC.object_id AND C.column_id = IC.column_id
    WHERE IC.object_id = I.object_id AND IC.index_id = I.index_id AND IC.is_included_column = 1
    ORDER BY IC.index_column_id
    FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '') AS cols) AS N
WHERE I.object_id = OBJECT_ID('[{{schema|br}}].[{{rel|br}}]') AND I.name = '{{name}}'

-- @fk
WITH t0 AS (
  SELECT SCH.name AS sch, PO.name AS tbl, FK.name AS fk, PC.name AS col, RSCH.name AS rsch,
         RO.name AS rtbl, RC.name AS rcol, FKC.constraint_column_id AS ord
  FROM sys.foreign_keys AS FK
  INNER JOIN sys.foreign_key_columns AS FKC ON FKC.constraint_object_id = FK.object_id
  INNER JOIN sys.objects AS PO ON PO.object_id = FK.parent_object_id
  INNER JOIN sys.schemas AS SCH ON SCH.schema_id = PO.schema_id
  INNER JOIN sys.columns AS PC ON PC.object_id = FKC.parent_object_id AND PC.column_id = FKC.parent_column_id
  INNER JOIN sys.objects AS RO ON RO.object_id = FKC.referenced_object_id
  INNER JOIN sys.schemas AS RSCH ON RSCH.schema_id = RO.schema_id
  INNER JOIN sys.columns AS RC ON RC.object_id = FKC.referenced_object_id AND RC.column_id = FKC.referenced_column_id
  WHERE SCH.name = '{{schema}}' AND FK.name = '{{name}}')
SELECT DISTINCT 'ALTER TABLE ' + QUOTENAME(sch) + '.' + QUOTENAME(tbl) + ' WITH CHECK ADD CONSTRAINT ' + QUOTENAME(fk) +
  ' FOREIGN KEY (' + STUFF((SELECT ', ' + QUOTENAME(col) FROM t0 ORDER BY ord
                            FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '') + ')' + CHAR(13) + CHAR(10) +
  'REFERENCES ' + QUOTENAME(rsch) + '.' + QUOTENAME(rtbl) +
  ' (' + STUFF((SELECT ', ' + QUOTENAME(rcol) FROM t0 ORDER BY ord
                FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '') + ')' + CHAR(13) + CHAR(10) +
  'GO' + CHAR(13) + CHAR(10) + CHAR(13) + CHAR(10) +
  'ALTER TABLE ' + QUOTENAME(sch) + '.' + QUOTENAME(tbl) + ' CHECK CONSTRAINT ' + QUOTENAME(fk) + CHAR(13) + CHAR(10) +
  'GO' + CHAR(13) + CHAR(10) AS def
FROM t0

-- @definition
SELECT OBJECT_DEFINITION(OBJECT_ID('[{{schema|br}}].[{{name|br}}]')) AS def

-- @synonym
SELECT 'CREATE SYNONYM ' + QUOTENAME(SCH.name) + '.' + QUOTENAME(S.name) + ' FOR ' + S.base_object_name +
  CHAR(13) + CHAR(10) + 'GO' AS def
FROM sys.synonyms AS S
INNER JOIN sys.schemas AS SCH ON SCH.schema_id = S.schema_id
WHERE SCH.name = '{{schema}}' AND S.name = '{{name}}'

-- @sequence
SELECT 'CREATE SEQUENCE ' + QUOTENAME(SCH.name) + '.' + QUOTENAME(SQ.name) + ' AS ' + QUOTENAME(T.name) +
  ' START WITH ' + CAST(SQ.start_value AS VARCHAR(40)) + ' INCREMENT BY ' + CAST(SQ.increment AS VARCHAR(40)) +
  ' MINVALUE ' + CAST(SQ.minimum_value AS VARCHAR(40)) + ' MAXVALUE ' + CAST(SQ.maximum_value AS VARCHAR(40)) +
  IIF(SQ.is_cached = 1, ' CACHE ', '') + CHAR(13) + CHAR(10) + 'GO' AS def
FROM sys.sequences AS SQ
INNER JOIN sys.schemas AS SCH ON SCH.schema_id = SQ.schema_id
INNER JOIN sys.types AS T ON SQ.user_type_id = T.user_type_id
WHERE SCH.name = '{{schema}}' AND SQ.name = '{{name}}'

-- @default
SELECT 'ALTER TABLE ' + QUOTENAME(SCH.name) + '.' + QUOTENAME(OBJECT_NAME(dc.parent_object_id)) +
  ' ADD CONSTRAINT ' + QUOTENAME(dc.name) + ' DEFAULT ' + dc.definition + ' FOR ' + QUOTENAME(c.name) +
  CHAR(13) + CHAR(10) + 'GO' AS def
FROM sys.default_constraints AS dc
INNER JOIN sys.schemas AS SCH ON SCH.schema_id = dc.schema_id
INNER JOIN sys.columns AS c ON dc.parent_object_id = c.object_id AND dc.parent_column_id = c.column_id
WHERE SCH.name = '{{schema}}' AND dc.name = '{{name}}'

-- @check
SELECT 'ALTER TABLE ' + QUOTENAME(SCH.name) + '.' + QUOTENAME(OBJECT_NAME(CC.parent_object_id)) +
  ' WITH CHECK ADD CONSTRAINT ' + QUOTENAME(CC.name) + ' CHECK ' + CC.definition + CHAR(13) + CHAR(10) + 'GO' +
  CHAR(13) + CHAR(10) + 'ALTER TABLE ' + QUOTENAME(SCH.name) + '.' + QUOTENAME(OBJECT_NAME(CC.parent_object_id)) +
  ' CHECK CONSTRAINT ' + QUOTENAME(CC.name) + CHAR(13) + CHAR(10) + 'GO' AS def
FROM sys.check_constraints AS CC
INNER JOIN sys.schemas AS SCH ON SCH.schema_id = CC.schema_id
WHERE SCH.name = '{{schema}}' AND CC.name = '{{name}}'
