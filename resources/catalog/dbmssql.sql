-- Database tree of one SQL Server database (2016 and later): one row per tree node with its
-- name, type code, additional text and complete tree path.
-- The program fills in two parameters: the tree path of the database followed by " > " (inside
-- the quotes of the first statement) and a condition on schema names added to the WHERE clause of
-- qOBJ (empty when system objects are shown). A literal percent sign is written twice.
DECLARE @dbname NVARCHAR(1024) = N'%s';
WITH qOBJ AS (
  -- top-level objects; table types are shown by their own name, synonyms with their target
  SELECT SCH.name COLLATE DATABASE_DEFAULT AS sch_name,
         COALESCE(TT.name COLLATE DATABASE_DEFAULT, O.name COLLATE DATABASE_DEFAULT) AS obj_name,
         CASE WHEN O.type = 'SN' THEN N' (' + SN.base_object_name COLLATE DATABASE_DEFAULT + N')'
              ELSE N'' END AS info,
         CASE WHEN O.type = 'U' THEN 4
              WHEN O.type = 'V' THEN 5
              WHEN O.type = 'SN' THEN 6
              WHEN O.type IN ('AF', 'FN', 'FS', 'FT', 'IF', 'P', 'PC', 'RF', 'TF', 'X') THEN 12
              WHEN O.type = 'SO' THEN 13
              WHEN O.type = 'PG' THEN 23
              WHEN O.type = 'TT' THEN 24
              WHEN O.type = 'ET' THEN 25 END AS obj_type,
         O.object_id AS obj_id
    FROM sys.all_objects O
    JOIN sys.schemas SCH ON SCH.schema_id = O.schema_id
    LEFT JOIN sys.table_types TT ON TT.type_table_object_id = O.object_id
    LEFT JOIN sys.synonyms SN ON SN.object_id = O.object_id
   WHERE O.type IN ('U', 'V', 'SN', 'AF', 'FN', 'FS', 'FT', 'IF', 'P', 'PC', 'RF', 'TF', 'X',
                    'SO', 'PG', 'TT', 'ET') %s
),
T0 AS (
  SELECT sch_name, obj_name, info, obj_type, CAST(NULL AS NVARCHAR(128)) AS parent_name FROM qOBJ
  UNION ALL
  SELECT DISTINCT sch_name, sch_name, N'', 3, NULL FROM qOBJ
  UNION ALL
  -- columns of tables, views and table-valued functions: type, size and nullability
  SELECT o.sch_name, C.name COLLATE DATABASE_DEFAULT,
         N' (' + COALESCE(CASE WHEN C.user_type_id = C.system_type_id THEN TYPE_NAME(C.system_type_id)
                               ELSE TYPE_NAME(C.user_type_id) END COLLATE DATABASE_DEFAULT, N'') +
         CASE WHEN C.system_type_id IN (240, 34, 98, 99, 35, 241) THEN N''
              WHEN C.system_type_id IN (41, 42, 43) THEN N'(' + CAST(C.scale AS NVARCHAR(10)) + N')'
              WHEN C.system_type_id IN (106, 108)
                THEN N'(' + CAST(C.precision AS NVARCHAR(10)) + N'.' + CAST(C.scale AS NVARCHAR(10)) + N')'
              ELSE COALESCE(CASE WHEN COLUMNPROPERTY(C.object_id, C.name, 'charmaxlen') = -1 THEN N'(MAX)'
                                 ELSE N'(' + CAST(COLUMNPROPERTY(C.object_id, C.name, 'charmaxlen') AS NVARCHAR(10)) + N')'
                            END, N'') END +
         N', ' + CASE WHEN C.is_nullable = 1 THEN N'null)' ELSE N'not null)' END COLLATE DATABASE_DEFAULT,
         CASE o.obj_type WHEN 4 THEN 9 WHEN 5 THEN 19 ELSE 16 END, o.obj_name
    FROM qOBJ o
    JOIN sys.all_columns C ON C.object_id = o.obj_id
   WHERE o.obj_type IN (4, 5, 12)
  UNION ALL
  -- parameters (the return value has no name and is left out below)
  SELECT o.sch_name, P.name COLLATE DATABASE_DEFAULT,
         N' (' + COALESCE(CASE WHEN P.user_type_id = P.system_type_id THEN TYPE_NAME(P.system_type_id)
                               ELSE TYPE_NAME(P.user_type_id) END COLLATE DATABASE_DEFAULT, N'') +
         CASE WHEN P.system_type_id IN (240, 34, 98, 99, 35, 241) THEN N''
              WHEN P.system_type_id IN (41, 42, 43) THEN N'(' + CAST(P.scale AS NVARCHAR(10)) + N')'
              WHEN P.system_type_id IN (106, 108)
                THEN N'(' + CAST(P.precision AS NVARCHAR(10)) + N'.' + CAST(P.scale AS NVARCHAR(10)) + N')'
              ELSE COALESCE(CASE WHEN COLUMNPROPERTY(P.object_id, P.name, 'charmaxlen') = -1 THEN N'(MAX)'
                                 ELSE N'(' + CAST(COLUMNPROPERTY(P.object_id, P.name, 'charmaxlen') AS NVARCHAR(10)) + N')'
                            END, N'') END +
         N', ' + CASE WHEN P.is_nullable = 1 THEN N'null)' ELSE N'not null)' END COLLATE DATABASE_DEFAULT,
         14, o.obj_name
    FROM qOBJ o
    JOIN sys.all_parameters P ON P.object_id = o.obj_id
   WHERE o.obj_type = 12
  UNION ALL
  -- indexes with a name
  SELECT o.sch_name, I.name COLLATE DATABASE_DEFAULT,
         N' (' + CASE WHEN I.is_unique = 1 THEN N'Unique, ' ELSE N'Non-Unique, ' END +
         I.type_desc COLLATE DATABASE_DEFAULT +
         CASE WHEN I.is_primary_key = 1 THEN N', PrimaryKey' ELSE N'' END + N')',
         CASE o.obj_type WHEN 4 THEN 10 WHEN 5 THEN 20 ELSE 22 END, o.obj_name
    FROM qOBJ o
    JOIN sys.indexes I ON I.object_id = o.obj_id
   WHERE I.name IS NOT NULL AND I.is_hypothetical = 0 AND o.obj_type IN (4, 5, 12)
  UNION ALL
  -- foreign keys with the table they refer to, and primary keys
  SELECT o.sch_name, FK.name COLLATE DATABASE_DEFAULT,
         N' (FK, ' + OBJECT_NAME(FK.referenced_object_id) COLLATE DATABASE_DEFAULT + N')', 15, o.obj_name
    FROM qOBJ o
    JOIN sys.foreign_keys FK ON FK.parent_object_id = o.obj_id
   WHERE o.obj_type = 4
  UNION ALL
  SELECT o.sch_name, I.name COLLATE DATABASE_DEFAULT, N' (PK)', 15, o.obj_name
    FROM qOBJ o
    JOIN sys.indexes I ON I.object_id = o.obj_id AND I.is_primary_key = 1
   WHERE o.obj_type = 4
  UNION ALL
  -- check, default, unique and edge constraints
  SELECT o.sch_name, K.name COLLATE DATABASE_DEFAULT,
         CASE K.type WHEN 'C' THEN N' (CHECK)' WHEN 'D' THEN N' (DEFAULT)' WHEN 'UQ' THEN N' (UNIQUE)'
                     ELSE N' (EDGE)' END,
         17, o.obj_name
    FROM qOBJ o
    JOIN sys.all_objects K ON K.parent_object_id = o.obj_id AND K.type IN ('C', 'D', 'UQ', 'EC')
   WHERE o.obj_type = 4
  UNION ALL
  -- triggers of tables and views
  SELECT o.sch_name, TR.name COLLATE DATABASE_DEFAULT, N'',
         CASE o.obj_type WHEN 5 THEN 21 ELSE 18 END, o.obj_name
    FROM qOBJ o
    JOIN sys.all_objects TR ON TR.parent_object_id = o.obj_id AND TR.type IN ('TR', 'TA')
   WHERE o.obj_type IN (4, 5)
)
SELECT T0.obj_name AS [Name], T0.obj_type AS [Type], T0.info AS [Info],
       CASE T0.obj_type
            WHEN 3 THEN @dbname + T0.sch_name
            WHEN 4 THEN @dbname + T0.sch_name + N' > Tables > ' + T0.obj_name
            WHEN 5 THEN @dbname + T0.sch_name + N' > Views > ' + T0.obj_name
            WHEN 6 THEN @dbname + T0.sch_name + N' > Synonyms > ' + T0.obj_name
            WHEN 9 THEN @dbname + T0.sch_name + N' > Tables > ' + T0.parent_name + N' > Columns > ' + T0.obj_name
            WHEN 10 THEN @dbname + T0.sch_name + N' > Tables > ' + T0.parent_name + N' > Indexes > ' + T0.obj_name
            WHEN 12 THEN @dbname + T0.sch_name + N' > Procedures / Functions > ' + T0.obj_name
            WHEN 13 THEN @dbname + T0.sch_name + N' > Sequences > ' + T0.obj_name
            WHEN 14 THEN @dbname + T0.sch_name + N' > Procedures / Functions > ' + T0.parent_name + N' > Parameters > ' + T0.obj_name
            WHEN 15 THEN @dbname + T0.sch_name + N' > Tables > ' + T0.parent_name + N' > Keys > ' + T0.obj_name
            WHEN 16 THEN @dbname + T0.sch_name + N' > Procedures / Functions > ' + T0.parent_name + N' > Columns > ' + T0.obj_name
            WHEN 17 THEN @dbname + T0.sch_name + N' > Tables > ' + T0.parent_name + N' > Constraints > ' + T0.obj_name
            WHEN 18 THEN @dbname + T0.sch_name + N' > Tables > ' + T0.parent_name + N' > Triggers > ' + T0.obj_name
            WHEN 19 THEN @dbname + T0.sch_name + N' > Views > ' + T0.parent_name + N' > Columns > ' + T0.obj_name
            WHEN 20 THEN @dbname + T0.sch_name + N' > Views > ' + T0.parent_name + N' > Indexes > ' + T0.obj_name
            WHEN 21 THEN @dbname + T0.sch_name + N' > Views > ' + T0.parent_name + N' > Triggers > ' + T0.obj_name
            WHEN 22 THEN @dbname + T0.sch_name + N' > Procedures / Functions > ' + T0.parent_name + N' > Index > ' + T0.obj_name
            WHEN 23 THEN @dbname + T0.sch_name + N' > Plan Guides > ' + T0.obj_name
            WHEN 24 THEN @dbname + T0.sch_name + N' > Table Types > ' + T0.obj_name
            WHEN 25 THEN @dbname + T0.sch_name + N' > External Table > ' + T0.obj_name
       END AS [FullName]
  FROM T0
 WHERE COALESCE(T0.obj_name, N'') <> N''
 ORDER BY T0.obj_type;
