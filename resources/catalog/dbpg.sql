-- Database tree of one PostgreSQL database (servers 12 to 17): one row per tree node with its
-- name, type code, additional text and complete tree path.
-- The program fills in two parameters: the tree path of the database followed by " > " (inside
-- the quotes of the first statement) and a filter on schema names placed after the subquery of
-- qOBJ (empty when system objects are shown). A literal percent sign is written twice.
set session my.vars.dbname = '%s';
WITH qOBJ AS (
  SELECT * FROM (
    -- tables, views, foreign and temporary tables with their comments
    SELECT t.table_schema::text AS sch_name, t.table_name::text AS obj_name,
           COALESCE(' (' || obj_description(c.oid, 'pg_class') || ')', '') AS info,
           CASE t.table_type WHEN 'BASE TABLE' THEN 4 WHEN 'VIEW' THEN 5
                             WHEN 'FOREIGN' THEN 25 WHEN 'LOCAL TEMPORARY' THEN 7 END AS obj_type,
           c.oid AS rel_oid
      FROM information_schema.tables t
      JOIN pg_catalog.pg_namespace n ON n.nspname = t.table_schema
      JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid AND c.relname = t.table_name
    UNION ALL
    -- functions and procedures, one node per name (overloads share it)
    SELECT r.routine_schema::text, r.routine_name::text,
           COALESCE(' (' || min(obj_description(p.oid, 'pg_proc')) || ')', ''), 12, NULL::oid
      FROM information_schema.routines r
      JOIN pg_catalog.pg_proc p ON p.oid = substring(r.specific_name from '_([0-9]+)$')::oid
     GROUP BY r.routine_schema, r.routine_name
    UNION ALL
    SELECT s.sequence_schema::text, s.sequence_name::text, '', 13, NULL::oid
      FROM information_schema.sequences s
  ) AS q %s
),
T0 AS (
  -- col_pos: a column's place in its table, so that the store keeps the server's column order
  SELECT sch_name, obj_name, info, obj_type, NULL::text AS parent_name, NULL::int AS col_pos FROM qOBJ
  UNION ALL
  SELECT DISTINCT sch_name, sch_name, '', 3, NULL, NULL::int FROM qOBJ
  UNION ALL
  -- columns: type, size, nullability, default and comment
  SELECT o.sch_name, col.column_name::text,
         '(' || col.data_type ||
         CASE WHEN col.data_type IN ('integer', 'bigint', 'smallint')
                   OR (col.character_maximum_length IS NULL AND col.numeric_precision IS NULL) THEN ''
              ELSE '(' || COALESCE(col.character_maximum_length::text, '') ||
                   COALESCE(col.numeric_precision::text, '') ||
                   CASE WHEN COALESCE(col.numeric_scale, 0) <> 0 THEN '.' || col.numeric_scale ELSE '' END ||
                   ')' END ||
         CASE WHEN col.is_nullable = 'YES' THEN ', null' ELSE ', not null' END ||
         CASE WHEN col.column_default IS NOT NULL THEN ', DEF: ''' || col.column_default || '''' ELSE '' END ||
         ')' || COALESCE(' ' || col_description(o.rel_oid, col.ordinal_position::int), ''),
         CASE o.obj_type WHEN 5 THEN 19 ELSE 9 END, o.obj_name, col.ordinal_position::int
    FROM qOBJ o
    JOIN information_schema.columns col ON col.table_schema = o.sch_name AND col.table_name = o.obj_name
   WHERE o.obj_type IN (4, 5, 25)
  UNION ALL
  -- named parameters of functions and procedures; output ones carry their mode in front
  SELECT o.sch_name,
         CASE WHEN par.parameter_mode = 'IN' THEN '' ELSE par.parameter_mode || ' ' END || par.parameter_name,
         '(' || par.data_type ||
         CASE WHEN par.data_type IN ('integer', 'bigint', 'smallint')
                   OR (par.character_maximum_length IS NULL AND par.numeric_precision IS NULL) THEN ''
              ELSE '(' || COALESCE(par.character_maximum_length::text, '') ||
                   COALESCE(par.numeric_precision::text, '') ||
                   CASE WHEN COALESCE(par.numeric_scale, 0) <> 0 THEN '.' || par.numeric_scale ELSE '' END ||
                   ')' END || ')',
         14, o.obj_name, par.ordinal_position::int
    FROM information_schema.parameters par
    JOIN information_schema.routines r
      ON r.specific_schema = par.specific_schema AND r.specific_name = par.specific_name
    JOIN qOBJ o ON o.sch_name = r.routine_schema AND o.obj_name = r.routine_name AND o.obj_type = 12
   WHERE COALESCE(par.parameter_name, '') <> ''
  UNION ALL
  -- indexes
  SELECT o.sch_name, ic.relname::text,
         ' (' || CASE WHEN i.indisunique THEN 'Unique' ELSE 'Non-Unique' END ||
         CASE WHEN i.indisprimary THEN ', PrimaryKey' ELSE '' END || ')',
         CASE o.obj_type WHEN 5 THEN 20 WHEN 12 THEN 22 ELSE 10 END, o.obj_name, NULL::int
    FROM qOBJ o
    JOIN pg_catalog.pg_index i ON i.indrelid = o.rel_oid
    JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid
  UNION ALL
  -- keys (primary and foreign) and the other constraints; NOT NULL is shown with the column
  SELECT o.sch_name, con.conname::text,
         CASE con.contype
              WHEN 'p' THEN ' (PK)'
              WHEN 'f' THEN ' (FK, ' ||
                   (SELECT string_agg(rc.relname || '.' || ra.attname, ', ' ORDER BY k.n)
                      FROM unnest(con.confkey) WITH ORDINALITY AS k(attnum, n)
                      JOIN pg_catalog.pg_class rc ON rc.oid = con.confrelid
                      JOIN pg_catalog.pg_attribute ra ON ra.attrelid = con.confrelid AND ra.attnum = k.attnum) || ')'
              WHEN 'u' THEN ' (UNIQUE)'
              WHEN 'c' THEN ' (CHECK)'
              ELSE ' (EXCLUDE)' END,
         CASE WHEN con.contype IN ('p', 'f') THEN 15 ELSE 17 END, o.obj_name, NULL::int
    FROM qOBJ o
    JOIN pg_catalog.pg_constraint con ON con.conrelid = o.rel_oid
   WHERE con.contype IN ('p', 'f', 'u', 'c', 'x')
  UNION ALL
  -- triggers with the events that fire them
  SELECT o.sch_name, tg.trigger_name::text,
         ' (' || string_agg(DISTINCT tg.event_manipulation::text, ', ') || ')',
         CASE o.obj_type WHEN 5 THEN 21 ELSE 18 END, o.obj_name, NULL::int
    FROM qOBJ o
    JOIN information_schema.triggers tg
      ON tg.event_object_schema = o.sch_name AND tg.event_object_table = o.obj_name
   WHERE o.obj_type IN (4, 5, 25)
   GROUP BY o.sch_name, o.obj_name, o.obj_type, tg.trigger_name
),
db AS (SELECT current_setting('my.vars.dbname') AS prefix)
SELECT T0.obj_name AS "Name", T0.obj_type AS "Type", T0.info AS "Info",
       CASE T0.obj_type
            WHEN 3 THEN db.prefix || T0.sch_name
            WHEN 4 THEN db.prefix || T0.sch_name || ' > Tables > ' || T0.obj_name
            WHEN 5 THEN db.prefix || T0.sch_name || ' > Views > ' || T0.obj_name
            WHEN 6 THEN db.prefix || T0.sch_name || ' > Synonyms > ' || T0.obj_name
            WHEN 9 THEN db.prefix || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 10 THEN db.prefix || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Indexes > ' || T0.obj_name
            WHEN 12 THEN db.prefix || T0.sch_name || ' > Procedures / Functions > ' || T0.obj_name
            WHEN 13 THEN db.prefix || T0.sch_name || ' > Sequences > ' || T0.obj_name
            WHEN 14 THEN db.prefix || T0.sch_name || ' > Procedures / Functions > ' || T0.parent_name || ' > Parameters > ' || T0.obj_name
            WHEN 15 THEN db.prefix || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Keys > ' || T0.obj_name
            WHEN 16 THEN db.prefix || T0.sch_name || ' > Procedures / Functions > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 17 THEN db.prefix || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Constraints > ' || T0.obj_name
            WHEN 18 THEN db.prefix || T0.sch_name || ' > Tables > ' || T0.parent_name || ' > Triggers > ' || T0.obj_name
            WHEN 19 THEN db.prefix || T0.sch_name || ' > Views > ' || T0.parent_name || ' > Columns > ' || T0.obj_name
            WHEN 20 THEN db.prefix || T0.sch_name || ' > Views > ' || T0.parent_name || ' > Indexes > ' || T0.obj_name
            WHEN 21 THEN db.prefix || T0.sch_name || ' > Views > ' || T0.parent_name || ' > Triggers > ' || T0.obj_name
            WHEN 22 THEN db.prefix || T0.sch_name || ' > Procedures / Functions > ' || T0.parent_name || ' > Index > ' || T0.obj_name
            WHEN 23 THEN db.prefix || T0.sch_name || ' > Plan Guides > ' || T0.obj_name
            WHEN 24 THEN db.prefix || T0.sch_name || ' > Table Types > ' || T0.obj_name
            WHEN 25 THEN db.prefix || T0.sch_name || ' > External Table > ' || T0.obj_name
       END AS "FullName"
  FROM T0 CROSS JOIN db
 WHERE COALESCE(T0.obj_name, '') <> ''
 ORDER BY T0.obj_type, T0.col_pos;
