-- The internal tree store. Column order is fixed: bulk loading inserts by position.
CREATE TABLE Tree (
  Name     TEXT,
  FullName TEXT,
  Visible  INT,
  Type     INT,
  Level    INT,
  Expanded INT,
  Info     TEXT
);

-- Rows matched by a tree filter.
CREATE TABLE FilterRes (
  FullName TEXT,
  Type     INT,
  Name     TEXT,
  Info     TEXT
);

-- Path look-ups and branch deletes compare FullName ignoring case.
CREATE INDEX Tree_FullName_NoCase ON Tree (FullName COLLATE NOCASE);
-- The tree view reads the visible rows in path order.
CREATE INDEX Tree_Visible_FullName ON Tree (Visible, FullName);
-- Completion lists the tables, views and routines below a database: by type, then path.
CREATE INDEX Tree_Type_FullName ON Tree (Type, FullName COLLATE NOCASE);
-- Start-up resets visibility by level.
CREATE INDEX Tree_Level ON Tree (Level);
