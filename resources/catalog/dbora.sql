-- Since in Oracle each user account owns a single schema (which has the same name as the user), there is no point to use ALL_OBJECTS. 
-- To get system objects, run DB Tree refresh for SYS user. 
-- Database tree of the current schema (Oracle 12c and later): one row per tree node with its
-- name, type code, additional text and complete tree path. The program replaces every
-- @dbname by the tree path of the database followed by " > ".
WITH qOBJ AS (
  SELECT sys_context('userenv', 'current_schema') AS sch_name, O.OBJECT_NAME AS obj_name,
         CAST(NULL AS VARCHAR2(4000)) AS info,
         CASE O.OBJECT_TYPE WHEN 'TABLE' THEN 4 WHEN 'VIEW' THEN 5
                            WHEN 'PROCEDURE' THEN 12 WHEN 'FUNCTION' THEN 12
                            WHEN 'SEQUENCE' THEN 13 WHEN 'MATERIALIZED VIEW' THEN 26
                            WHEN 'PACKAGE' THEN 27 END AS obj_type
    FROM USER_OBJECTS O
   WHERE O.OBJECT_TYPE IN ('TABLE', 'VIEW', 'PROCEDURE', 'FUNCTION', 'SEQUENCE', 'MATERIALIZED VIEW', 'PACKAGE')
     AND O.OBJECT_NAME NOT LIKE 'BIN$%'
),
T0 AS (
  SELECT sch_name, obj_name, info, obj_type, CAST(NULL AS VARCHAR2(128)) AS parent_name FROM qOBJ
  UNION ALL
  -- the schema row, also for a schema without objects
  SELECT sys_context('userenv', 'current_schema'), sys_context('userenv', 'current_schema'), NULL, 3, NULL
    FROM DUAL
  UNION ALL
  -- columns: type, size (character and binary lengths, float precision), nullability, comment
  SELECT o.sch_name, C.COLUMN_NAME,
         '(' || C.DATA_TYPE ||
         CASE WHEN C.DATA_TYPE IN ('VARCHAR2', 'NVARCHAR2', 'CHAR', 'NCHAR') THEN '(' || C.CHAR_LENGTH || ')'
              WHEN C.DATA_TYPE = 'RAW' THEN '(' || C.DATA_LENGTH || ')'
              WHEN C.DATA_TYPE = 'FLOAT' AND C.DATA_PRECISION IS NOT NULL THEN '(' || C.DATA_PRECISION || ')'
         END ||
         CASE C.NULLABLE WHEN 'Y' THEN ', null' ELSE ', not null' END || ')' ||
         CASE WHEN CC.COMMENTS IS NOT NULL THEN ' ' || CC.COMMENTS END,
         CASE o.obj_type WHEN 5 THEN 19 ELSE 9 END, o.obj_name
    FROM qOBJ o
    JOIN USER_TAB_COLUMNS C ON C.TABLE_NAME = o.obj_name
    LEFT JOIN USER_COL_COMMENTS CC ON CC.TABLE_NAME = C.TABLE_NAME AND CC.COLUMN_NAME = C.COLUMN_NAME
   WHERE o.obj_type IN (4, 5)
  UNION ALL
  -- named top-level arguments of standalone procedures and functions, direction in front unless IN
  SELECT o.sch_name,
         CASE WHEN A.IN_OUT = 'IN' THEN '' ELSE A.IN_OUT || ' ' END || A.ARGUMENT_NAME,
         '(' || A.DATA_TYPE || ')', 14, o.obj_name
    FROM qOBJ o
    JOIN USER_ARGUMENTS A ON A.OBJECT_NAME = o.obj_name AND A.PACKAGE_NAME IS NULL
   WHERE o.obj_type = 12 AND A.ARGUMENT_NAME IS NOT NULL AND A.DATA_LEVEL = 0
  UNION ALL
  -- indexes (LOB indexes are the server's own)
  SELECT o.sch_name, I.INDEX_NAME,
         ' (' || CASE I.UNIQUENESS WHEN 'UNIQUE' THEN 'Unique, ' ELSE 'Non-Unique, ' END || I.INDEX_TYPE ||
         CASE WHEN EXISTS (SELECT 1 FROM USER_CONSTRAINTS K
                            WHERE K.CONSTRAINT_TYPE = 'P' AND K.TABLE_NAME = I.TABLE_NAME
                              AND (K.CONSTRAINT_NAME = I.INDEX_NAME OR K.INDEX_NAME = I.INDEX_NAME))
              THEN ', PrimaryKey' END || ')',
         CASE o.obj_type WHEN 5 THEN 20 ELSE 10 END, o.obj_name
    FROM qOBJ o
    JOIN USER_INDEXES I ON I.TABLE_NAME = o.obj_name
   WHERE o.obj_type IN (4, 5) AND I.INDEX_TYPE <> 'LOB'
  UNION ALL
  -- primary and foreign keys
  SELECT o.sch_name, K.CONSTRAINT_NAME,
         CASE K.CONSTRAINT_TYPE WHEN 'P' THEN ' (PK)' ELSE ' (FK, ' || R.TABLE_NAME || ')' END,
         15, o.obj_name
    FROM qOBJ o
    JOIN USER_CONSTRAINTS K ON K.TABLE_NAME = o.obj_name AND K.CONSTRAINT_TYPE IN ('P', 'R')
    LEFT JOIN ALL_CONSTRAINTS R ON R.OWNER = K.R_OWNER AND R.CONSTRAINT_NAME = K.R_CONSTRAINT_NAME
   WHERE o.obj_type = 4 AND K.CONSTRAINT_NAME NOT LIKE 'BIN$%'
  UNION ALL
  -- the other constraints of tables
  SELECT o.sch_name, K.CONSTRAINT_NAME,
         ' (' || CASE K.CONSTRAINT_TYPE WHEN 'C' THEN 'CHECK' WHEN 'U' THEN 'UNIQUE' ELSE K.CONSTRAINT_TYPE END || ')',
         17, o.obj_name
    FROM qOBJ o
    JOIN USER_CONSTRAINTS K ON K.TABLE_NAME = o.obj_name AND K.CONSTRAINT_TYPE NOT IN ('P', 'R')
   WHERE o.obj_type = 4 AND K.CONSTRAINT_NAME NOT LIKE 'BIN$%'
  UNION ALL
  -- triggers of tables and views
  SELECT o.sch_name, T.TRIGGER_NAME, NULL, CASE o.obj_type WHEN 5 THEN 21 ELSE 18 END, o.obj_name
    FROM qOBJ o
    JOIN USER_TRIGGERS T ON T.TABLE_NAME = o.obj_name AND T.BASE_OBJECT_TYPE IN ('TABLE', 'VIEW')
   WHERE o.obj_type IN (4, 5)
  UNION ALL
  -- synonyms, also when the schema has no other objects
  SELECT sys_context('userenv', 'current_schema'), S.SYNONYM_NAME,
         ' (' || S.TABLE_OWNER || '.' || S.TABLE_NAME || ')', 6, NULL
    FROM USER_SYNONYMS S
  UNION ALL
  -- package bodies and the procedures of packages, under their package
  SELECT o.sch_name, o.obj_name || ' Body', NULL, 28, o.obj_name
    FROM qOBJ o
    JOIN USER_OBJECTS B ON B.OBJECT_NAME = o.obj_name AND B.OBJECT_TYPE = 'PACKAGE BODY'
   WHERE o.obj_type = 27
  UNION ALL
  SELECT DISTINCT o.sch_name, P.PROCEDURE_NAME, CAST(NULL AS VARCHAR2(4000)), 29, o.obj_name
    FROM qOBJ o
    JOIN USER_PROCEDURES P ON P.OBJECT_NAME = o.obj_name AND P.OBJECT_TYPE = 'PACKAGE'
   WHERE o.obj_type = 27 AND P.PROCEDURE_NAME IS NOT NULL
)
SELECT T0.obj_name AS "Name", T0.obj_type AS "Type", T0.info AS "Info",
       CASE T0.obj_type
            WHEN 3 THEN '@dbname' || T0.sch_name
            WHEN 4 THEN '@dbname' || T0.sch_name || ' > Tables > ' || T0.obj_name
            WHEN 5 THEN '@dbname' || T0.sch_name || ' > Views > ' || T0.obj_name
            WHEN 6 THEN '@dbname' || T0.sch_name || ' > Synonyms > ' || T0.obj_name
            WHEN 9 THEN '@dbname' || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 10 THEN '@dbname' || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Indexes > ' || T0.obj_name
            WHEN 12 THEN '@dbname' || T0.sch_name || ' > Procedures / Functions > ' || T0.obj_name
            WHEN 13 THEN '@dbname' || T0.sch_name || ' > Sequences > ' || T0.obj_name
            WHEN 14 THEN '@dbname' || T0.sch_name || ' > Procedures / Functions > ' || T0.parent_name || ' > Parameters > ' || T0.obj_name
            WHEN 15 THEN '@dbname' || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Keys > ' || T0.obj_name
            WHEN 16 THEN '@dbname' || T0.sch_name || ' > Procedures / Functions > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 17 THEN '@dbname' || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Constraints > ' || T0.obj_name
            WHEN 18 THEN '@dbname' || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Triggers > ' || T0.obj_name
            WHEN 19 THEN '@dbname' || T0.sch_name || ' > Views > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 20 THEN '@dbname' || T0.sch_name || ' > Views > ' || T0.parent_name || ' > Indexes > ' || T0.obj_name
            WHEN 21 THEN '@dbname' || T0.sch_name || ' > Views > ' || T0.parent_name || ' > Triggers > ' || T0.obj_name
            WHEN 22 THEN '@dbname' || T0.sch_name || ' > Procedures / Functions > ' || T0.parent_name || ' > Index > ' || T0.obj_name
            WHEN 24 THEN '@dbname' || T0.sch_name || ' > Table Types > ' || T0.obj_name
            WHEN 25 THEN '@dbname' || T0.sch_name || ' > External Table > ' || T0.obj_name
            WHEN 27 THEN '@dbname' || T0.sch_name || ' > Packages > ' || T0.obj_name
            WHEN 28 THEN '@dbname' || T0.sch_name || ' > Packages > ' || T0.parent_name || ' > ' || T0.obj_name
            WHEN 29 THEN '@dbname' || T0.sch_name || ' > Packages > ' || T0.parent_name || ' > ' || T0.obj_name
       END AS "FullName"
  FROM T0
