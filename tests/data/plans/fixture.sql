-- Tables the captured plans run over. PostgreSQL, MariaDB and SQLite read the same text; a line
-- starting with "--my " is for MariaDB only.
--my SET sql_mode = CONCAT(@@sql_mode, ',PIPES_AS_CONCAT'), max_recursive_iterations = 100000;
CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city VARCHAR(40));
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, amount DECIMAL(10,2), day DATE);
CREATE INDEX ix_orders_customer ON orders (customer_id);
CREATE TABLE items (order_id INTEGER NOT NULL, product VARCHAR(40), qty INTEGER);
CREATE INDEX ix_items_order ON items (order_id);
INSERT INTO customers WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
  SELECT i, 'customer ' || i, 'city ' || (i % 50) FROM n;
INSERT INTO orders WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
  SELECT i, 1 + (i * 7) % 2000, (i % 997) * 1.25, '2024-01-01' FROM n;
INSERT INTO items WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)
  SELECT 1 + (i * 13) % 20000, 'product ' || (i % 300), 1 + i % 9 FROM n;
