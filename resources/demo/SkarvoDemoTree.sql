-- The demo connection's database row in the shipped tree store, so that a first start has a
-- default database to open a query on (the build then loads its objects, skarvo_seedtree).
INSERT INTO Tree (Name, FullName, Visible, Type, Level, Expanded, Info) VALUES
  ('SQLite', 'SQLite', 1, 0, 0, 1, ''),
  ('Demo', 'SQLite > Demo', 1, 1, 1, 1, ''),
  ('MAIN', 'SQLite > Demo > MAIN', 1, 2, 2, 0, '');
