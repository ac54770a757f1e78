-- Database tree of one MySQL (8) or MariaDB (10.6 and later) database: one row per tree node
-- with its name, type code, additional text and complete tree path.
-- The program fills in one parameter: the tree path of the database followed by " > " (inside
-- the quotes of the second statement). The database name is taken back out of that path. The
-- tree reads the result of the fourth statement. A literal percent sign is written twice.
-- || joins strings, and a backslash in a name is an ordinary character.
SET @@SQL_MODE = CONCAT(@@SQL_MODE, ',PIPES_AS_CONCAT,NO_BACKSLASH_ESCAPES');
SELECT @dbname := '%s';
SELECT @dbnameonly := SUBSTRING_INDEX(SUBSTRING_INDEX(@dbname, ' > ', -2), ' > ', 1);
WITH qOBJ AS (
  -- tables, views and (MariaDB) sequences with their comments
  SELECT t.TABLE_NAME AS obj_name, ' (' || t.TABLE_COMMENT || ')' AS info,
         CASE t.TABLE_TYPE WHEN 'BASE TABLE' THEN 4 WHEN 'SYSTEM VERSIONED' THEN 4
                           WHEN 'VIEW' THEN 5 WHEN 'SYSTEM VIEW' THEN 5
                           WHEN 'SEQUENCE' THEN 13 END AS obj_type
    FROM information_schema.TABLES t
   WHERE t.TABLE_SCHEMA = @dbnameonly
  UNION ALL
  SELECT r.ROUTINE_NAME, ' (' || r.ROUTINE_COMMENT || ')', 12
    FROM information_schema.ROUTINES r
   WHERE r.ROUTINE_SCHEMA = @dbnameonly
),
T0 AS (
  -- col_pos: a column's place in its table, so that the store keeps the server's column order
  SELECT obj_name, info, obj_type, CAST(NULL AS CHAR(64)) AS parent_name, CAST(NULL AS SIGNED) AS col_pos FROM qOBJ
  UNION ALL
  SELECT 'NO_SCHEMA', '', 3, NULL, NULL
  UNION ALL
  -- columns: type, size, nullability, default and comment
  SELECT c.COLUMN_NAME,
         '(' || c.DATA_TYPE ||
         CASE WHEN c.DATA_TYPE IN ('int', 'bigint', 'smallint', 'tinyint', 'mediumint') THEN ''
              ELSE '(' || COALESCE(c.CHARACTER_MAXIMUM_LENGTH, '') || COALESCE(c.NUMERIC_PRECISION, '') ||
                   CASE WHEN COALESCE(c.NUMERIC_SCALE, 0) <> 0 THEN '.' || c.NUMERIC_SCALE ELSE '' END ||
                   ')' END ||
         CASE WHEN c.IS_NULLABLE = 'YES' THEN ', null' ELSE ', not null' END ||
         CASE WHEN c.COLUMN_DEFAULT IS NOT NULL AND c.COLUMN_DEFAULT <> 'NULL'
              THEN ', DEF: ''' || c.COLUMN_DEFAULT || '''' ELSE '' END ||
         ')' || CASE WHEN c.COLUMN_COMMENT <> '' THEN ' ' || c.COLUMN_COMMENT ELSE '' END,
         CASE o.obj_type WHEN 5 THEN 19 ELSE 9 END, o.obj_name, c.ORDINAL_POSITION
    FROM information_schema.COLUMNS c
    JOIN qOBJ o ON o.obj_name = c.TABLE_NAME AND o.obj_type IN (4, 5)
   WHERE c.TABLE_SCHEMA = @dbnameonly
  UNION ALL
  -- named parameters of routines; output ones carry their mode in front
  SELECT CASE WHEN p.PARAMETER_MODE IN ('OUT', 'INOUT') THEN p.PARAMETER_MODE || ' ' ELSE '' END ||
         p.PARAMETER_NAME,
         '(' || p.DATA_TYPE ||
         CASE WHEN p.DATA_TYPE IN ('int', 'bigint', 'smallint', 'tinyint', 'mediumint') THEN ''
              ELSE '(' || COALESCE(p.CHARACTER_MAXIMUM_LENGTH, '') || COALESCE(p.NUMERIC_PRECISION, '') ||
                   CASE WHEN COALESCE(p.NUMERIC_SCALE, 0) <> 0 THEN '.' || p.NUMERIC_SCALE ELSE '' END ||
                   ')' END || ')',
         14, p.SPECIFIC_NAME, p.ORDINAL_POSITION
    FROM information_schema.PARAMETERS p
   WHERE p.SPECIFIC_SCHEMA = @dbnameonly AND COALESCE(p.PARAMETER_NAME, '') <> ''
  UNION ALL
  -- indexes, one row per index (the server lists one per indexed column)
  SELECT s.INDEX_NAME,
         ' (' || CASE WHEN MAX(s.NON_UNIQUE) = 1 THEN 'Non-Unique' ELSE 'Unique' END ||
         CASE WHEN MAX(s.COMMENT) <> '' THEN ', ' || MAX(s.COMMENT) ELSE '' END ||
         CASE WHEN MAX(s.INDEX_COMMENT) <> '' THEN ', ' || MAX(s.INDEX_COMMENT) ELSE '' END || ')',
         CASE MAX(o.obj_type) WHEN 5 THEN 20 WHEN 12 THEN 22 ELSE 10 END, s.TABLE_NAME, NULL
    FROM information_schema.STATISTICS s
    JOIN qOBJ o ON o.obj_name = s.TABLE_NAME AND o.obj_type IN (4, 5)
   WHERE s.TABLE_SCHEMA = @dbnameonly
   GROUP BY s.TABLE_NAME, s.INDEX_NAME
  UNION ALL
  -- foreign keys with the columns they refer to
  SELECT k.CONSTRAINT_NAME,
         ' (FK, ' || GROUP_CONCAT(k.REFERENCED_TABLE_NAME || '.' || k.REFERENCED_COLUMN_NAME
                                  ORDER BY k.ORDINAL_POSITION SEPARATOR ', ') || ')',
         15, k.TABLE_NAME, NULL
    FROM information_schema.KEY_COLUMN_USAGE k
   WHERE k.TABLE_SCHEMA = @dbnameonly AND k.REFERENCED_TABLE_NAME IS NOT NULL
   GROUP BY k.TABLE_NAME, k.CONSTRAINT_NAME
  UNION ALL
  -- primary keys, then unique and check constraints
  SELECT tc.CONSTRAINT_NAME,
         CASE WHEN tc.CONSTRAINT_TYPE = 'PRIMARY KEY' THEN ' (PK)' ELSE ' (' || tc.CONSTRAINT_TYPE || ')' END,
         CASE WHEN tc.CONSTRAINT_TYPE = 'PRIMARY KEY' THEN 15 ELSE 17 END, tc.TABLE_NAME, NULL
    FROM information_schema.TABLE_CONSTRAINTS tc
   WHERE tc.CONSTRAINT_SCHEMA = @dbnameonly AND tc.CONSTRAINT_TYPE <> 'FOREIGN KEY'
  UNION ALL
  -- triggers with the event that fires them
  SELECT tg.TRIGGER_NAME, ' (' || tg.EVENT_MANIPULATION || ')',
         CASE o.obj_type WHEN 5 THEN 21 ELSE 18 END, tg.EVENT_OBJECT_TABLE, NULL
    FROM information_schema.TRIGGERS tg
    JOIN qOBJ o ON o.obj_name = tg.EVENT_OBJECT_TABLE AND o.obj_type IN (4, 5)
   WHERE tg.EVENT_OBJECT_SCHEMA = @dbnameonly
)
SELECT T0.obj_name AS Name, T0.obj_type AS Type, REPLACE(REPLACE(T0.info, ' ()', ''), '()', '') AS Info,
       CASE T0.obj_type
            WHEN 3 THEN @dbname || 'NO_SCHEMA'
            WHEN 4 THEN @dbname || 'NO_SCHEMA > Tables > ' || T0.obj_name
            WHEN 5 THEN @dbname || 'NO_SCHEMA > Views > ' || T0.obj_name
            WHEN 6 THEN @dbname || 'NO_SCHEMA > Synonyms > ' || T0.obj_name
            WHEN 9 THEN @dbname || 'NO_SCHEMA > Tables > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 10 THEN @dbname || 'NO_SCHEMA > Tables > ' || T0.parent_name || ' > Indexes > ' || T0.obj_name
            WHEN 12 THEN @dbname || 'NO_SCHEMA > Procedures / Functions > ' || T0.obj_name
            WHEN 13 THEN @dbname || 'NO_SCHEMA > Sequences > ' || T0.obj_name
            WHEN 14 THEN @dbname || 'NO_SCHEMA > Procedures / Functions > ' || T0.parent_name || ' > Parameters > ' || T0.obj_name
            WHEN 15 THEN @dbname || 'NO_SCHEMA > Tables > ' || T0.parent_name || ' > Keys > ' || T0.obj_name
            WHEN 16 THEN @dbname || 'NO_SCHEMA > Procedures / Functions > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 17 THEN @dbname || 'NO_SCHEMA > Tables > ' || T0.parent_name || ' > Constraints > ' || T0.obj_name
            WHEN 18 THEN @dbname || 'NO_SCHEMA > Tables > ' || T0.parent_name || ' > Triggers > ' || T0.obj_name
            WHEN 19 THEN @dbname || 'NO_SCHEMA > Views > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 20 THEN @dbname || 'NO_SCHEMA > Views > ' || T0.parent_name || ' > Indexes > ' || T0.obj_name
            WHEN 21 THEN @dbname || 'NO_SCHEMA > Views > ' || T0.parent_name || ' > Triggers > ' || T0.obj_name
            WHEN 22 THEN @dbname || 'NO_SCHEMA > Procedures / Functions > ' || T0.parent_name || ' > Index > ' || T0.obj_name
       END AS FullName
  FROM T0
 WHERE COALESCE(T0.obj_name, '') <> ''
 ORDER BY T0.obj_type, T0.col_pos;
