-- The demo database shipped with the program: a small shop with a few thousand rows, so a first
-- start has something to browse and query without any server. All data is generated
-- deterministically from the word lists below.
PRAGMA foreign_keys = ON;

CREATE TABLE categories (
  category_id   INTEGER PRIMARY KEY,
  name          VARCHAR(40) NOT NULL UNIQUE,
  description   TEXT
);

CREATE TABLE suppliers (
  supplier_id   INTEGER PRIMARY KEY,
  company_name  VARCHAR(80) NOT NULL,
  country       VARCHAR(40) NOT NULL,
  city          VARCHAR(40)
);

CREATE TABLE products (
  product_id    INTEGER PRIMARY KEY,
  name          VARCHAR(80) NOT NULL,
  category_id   INTEGER NOT NULL REFERENCES categories (category_id),
  supplier_id   INTEGER REFERENCES suppliers (supplier_id) ON DELETE SET NULL,
  unit_price    NUMERIC(10,2) NOT NULL,
  units_in_stock INTEGER NOT NULL DEFAULT 0,
  discontinued  BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE customers (
  customer_id   INTEGER PRIMARY KEY,
  first_name    VARCHAR(40) NOT NULL,
  last_name     VARCHAR(40) NOT NULL,
  email         VARCHAR(120) UNIQUE,
  city          VARCHAR(40),
  country       VARCHAR(40),
  created_at    DATETIME NOT NULL
);

CREATE TABLE employees (
  employee_id   INTEGER PRIMARY KEY,
  first_name    VARCHAR(40) NOT NULL,
  last_name     VARCHAR(40) NOT NULL,
  title         VARCHAR(60),
  reports_to    INTEGER REFERENCES employees (employee_id),
  hire_date     DATE NOT NULL
);

CREATE TABLE orders (
  order_id      INTEGER PRIMARY KEY,
  customer_id   INTEGER NOT NULL REFERENCES customers (customer_id) ON DELETE CASCADE,
  employee_id   INTEGER REFERENCES employees (employee_id),
  order_date    DATE NOT NULL,
  shipped_date  DATE,
  ship_city     VARCHAR(40),
  status        VARCHAR(12) NOT NULL CHECK (status IN ('new', 'shipped', 'cancelled'))
);

CREATE TABLE order_items (
  order_id      INTEGER NOT NULL REFERENCES orders (order_id) ON DELETE CASCADE,
  line_no       INTEGER NOT NULL,
  product_id    INTEGER NOT NULL REFERENCES products (product_id),
  quantity      INTEGER NOT NULL CHECK (quantity > 0),
  unit_price    NUMERIC(10,2) NOT NULL,
  discount      REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (order_id, line_no)
);

CREATE INDEX orders_customer ON orders (customer_id);
CREATE INDEX orders_date ON orders (order_date);
CREATE INDEX order_items_product ON order_items (product_id);
CREATE INDEX customers_name ON customers (last_name, first_name);

-- Word lists -------------------------------------------------------------------------------
CREATE TEMP TABLE w_first (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO w_first (v) VALUES ('Anna'),('Ben'),('Clara'),('David'),('Elena'),('Felix'),('Greta'),
  ('Hugo'),('Ines'),('Jonas'),('Karin'),('Lars'),('Maria'),('Nils'),('Olga'),('Pavel'),('Quinn'),
  ('Rosa'),('Sven'),('Tina'),('Umar'),('Vera'),('Walter'),('Xenia'),('Yusuf'),('Zoe'),('Aiko'),
  ('Bruno'),('Chen'),('Dara'),('Emil'),('Fatima'),('Goran'),('Hana'),('Ivan'),('Julia'),('Kofi'),
  ('Lena'),('Marek'),('Nadia');
CREATE TEMP TABLE w_last (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO w_last (v) VALUES ('Andersen'),('Becker'),('Costa'),('Dubois'),('Eriksson'),('Fischer'),
  ('Garcia'),('Hansen'),('Ivanova'),('Jensen'),('Kowalski'),('Larsen'),('Moreau'),('Novak'),
  ('O''Brien'),('Petrov'),('Quintero'),('Rossi'),('Schmidt'),('Tanaka'),('Ueda'),('Varga'),
  ('Weber'),('Xu'),('Yilmaz'),('Zimmermann'),('Almeida'),('Berg'),('Castro'),('Dahl');
CREATE TEMP TABLE w_city (i INTEGER PRIMARY KEY, v TEXT, c TEXT);
INSERT INTO w_city (v, c) VALUES ('Oslo','Norway'),('Bergen','Norway'),('Stockholm','Sweden'),
  ('Gothenburg','Sweden'),('Copenhagen','Denmark'),('Aarhus','Denmark'),('Helsinki','Finland'),
  ('Berlin','Germany'),('Hamburg','Germany'),('Munich','Germany'),('Paris','France'),('Lyon','France'),
  ('Madrid','Spain'),('Porto','Portugal'),('Rome','Italy'),('Milan','Italy'),('Vienna','Austria'),
  ('Prague','Czechia'),('Warsaw','Poland'),('Kraków','Poland'),('Dublin','Ireland'),('London','United Kingdom'),
  ('Edinburgh','United Kingdom'),('Amsterdam','Netherlands'),('Brussels','Belgium'),('Zürich','Switzerland'),
  ('Tallinn','Estonia'),('Reykjavík','Iceland'),('Tokyo','Japan'),('Toronto','Canada');
CREATE TEMP TABLE w_cat (i INTEGER PRIMARY KEY, v TEXT, d TEXT);
INSERT INTO w_cat (v, d) VALUES ('Beverages','Coffee, tea, juices and soft drinks'),
  ('Bakery','Bread, rolls and pastries'),('Dairy','Milk, cheese and yoghurt'),
  ('Produce','Fresh fruit and vegetables'),('Seafood','Fish and shellfish'),
  ('Pantry','Flour, pasta, rice and canned goods'),('Snacks','Chips, nuts and sweets'),
  ('Frozen','Frozen meals and ice cream'),('Household','Cleaning and paper goods'),
  ('Personal care','Soap, shampoo and toothpaste');
CREATE TEMP TABLE w_adj (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO w_adj (v) VALUES ('Organic'),('Classic'),('Premium'),('Nordic'),('Smoked'),('Light'),
  ('Wholegrain'),('Spicy'),('Roasted'),('Fresh');
CREATE TEMP TABLE w_noun (i INTEGER PRIMARY KEY, v TEXT, cat INTEGER);
INSERT INTO w_noun (v, cat) VALUES ('Coffee',1),('Tea',1),('Rye Bread',2),('Cheddar',3),('Apples',4),
  ('Salmon',5),('Spaghetti',6),('Almonds',7),('Pizza',8),('Dish Soap',9),('Shampoo',10),('Yoghurt',3),
  ('Herring',5),('Oats',6),('Crispbread',2),('Lingonberry Jam',6),('Butter',3),('Chocolate',7),
  ('Orange Juice',1),('Ice Cream',8);
CREATE TEMP TABLE w_title (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO w_title (v) VALUES ('Sales Representative'),('Sales Manager'),('Warehouse Clerk'),
  ('Buyer'),('Customer Support');

-- A deterministic sequence of pseudo-random numbers.
CREATE TEMP TABLE rnd (n INTEGER PRIMARY KEY, r INTEGER);
WITH RECURSIVE seq (n, r) AS (
  SELECT 1, 20250101
  UNION ALL
  SELECT n + 1, (r * 1103515245 + 12345) % 2147483648 FROM seq WHERE n < 20000
)
INSERT INTO rnd SELECT n, r FROM seq;

-- Data ---------------------------------------------------------------------------------------
INSERT INTO categories (category_id, name, description) SELECT i, v, d FROM w_cat;

INSERT INTO suppliers (supplier_id, company_name, country, city)
SELECT n,
       (SELECT v FROM w_last WHERE i = 1 + (r / 7) % 30) || ' ' ||
       CASE n % 4 WHEN 0 THEN 'Foods' WHEN 1 THEN 'Trading' WHEN 2 THEN 'Import' ELSE '& Sons' END,
       (SELECT c FROM w_city WHERE i = 1 + (r / 11) % 30),
       (SELECT v FROM w_city WHERE i = 1 + (r / 11) % 30)
FROM rnd WHERE n <= 25;

INSERT INTO products (product_id, name, category_id, supplier_id, unit_price, units_in_stock, discontinued)
SELECT n,
       (SELECT v FROM w_adj WHERE i = 1 + (r / 3) % 10) || ' ' ||
       (SELECT v FROM w_noun WHERE i = 1 + (n - 1) % 20) || ' ' || (100 + n),
       (SELECT cat FROM w_noun WHERE i = 1 + (n - 1) % 20),
       CASE WHEN n % 17 = 0 THEN NULL ELSE 1 + (r / 5) % 25 END,
       round(1.5 + ((r / 17) % 9000) / 100.0, 2),
       (r / 19) % 400,
       CASE WHEN n % 23 = 0 THEN 1 ELSE 0 END
FROM rnd WHERE n <= 240;

INSERT INTO customers (customer_id, first_name, last_name, email, city, country, created_at)
SELECT n, f, l,
       CASE WHEN n % 29 = 0 THEN NULL
            ELSE lower(replace(f, '''', '')) || '.' || lower(replace(replace(l, '''', ''), ' ', '')) || n || '@example.com' END,
       (SELECT v FROM w_city WHERE i = 1 + (r / 23) % 30),
       (SELECT c FROM w_city WHERE i = 1 + (r / 23) % 30),
       datetime('2019-01-01', '+' || ((r / 7) % 2190) || ' days', '+' || ((r / 3) % 86400) || ' seconds')
FROM (SELECT n, r,
             (SELECT v FROM w_first WHERE i = 1 + (r / 29) % 40) AS f,
             (SELECT v FROM w_last WHERE i = 1 + (r / 31) % 30) AS l
      FROM rnd WHERE n <= 1500);

INSERT INTO employees (employee_id, first_name, last_name, title, reports_to, hire_date)
SELECT n,
       (SELECT v FROM w_first WHERE i = 1 + (r / 37) % 40),
       (SELECT v FROM w_last WHERE i = 1 + (r / 41) % 30),
       CASE WHEN n = 1 THEN 'General Manager' ELSE (SELECT v FROM w_title WHERE i = 1 + n % 5) END,
       CASE WHEN n = 1 THEN NULL WHEN n <= 4 THEN 1 ELSE 2 + n % 3 END,
       date('2015-03-01', '+' || ((r / 43) % 3000) || ' days')
FROM rnd WHERE n <= 20;

INSERT INTO orders (order_id, customer_id, employee_id, order_date, shipped_date, ship_city, status)
SELECT n,
       1 + (r / 47) % 1500,
       1 + (r / 53) % 20,
       date('2021-01-01', '+' || ((r / 59) % 1460) || ' days'),
       CASE WHEN (r / 61) % 10 < 8 THEN date('2021-01-01', '+' || ((r / 59) % 1460 + 1 + (r / 67) % 9) || ' days') END,
       (SELECT v FROM w_city WHERE i = 1 + (r / 71) % 30),
       CASE WHEN (r / 61) % 10 < 8 THEN 'shipped' WHEN (r / 61) % 10 = 8 THEN 'new' ELSE 'cancelled' END
FROM rnd WHERE n <= 4000;

WITH RECURSIVE lines (order_id, line_no) AS (
  SELECT order_id, 1 FROM orders
  UNION ALL
  SELECT l.order_id, l.line_no + 1 FROM lines l JOIN rnd ON rnd.n = l.order_id
  WHERE l.line_no < 1 + (rnd.r / 73) % 5
)
INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_price, discount)
SELECT l.order_id, l.line_no, p.product_id,
       1 + (x.r / 79) % 12,
       p.unit_price,
       CASE WHEN x.r % 7 = 0 THEN 0.05 WHEN x.r % 11 = 0 THEN 0.1 ELSE 0 END
FROM lines l
JOIN rnd x ON x.n = 1 + (l.order_id * 5 + l.line_no) % 20000
JOIN products p ON p.product_id = 1 + ((x.r / 83) + l.line_no * 37) % 240;

-- Views --------------------------------------------------------------------------------------
CREATE VIEW order_totals AS
SELECT o.order_id, o.order_date, o.status, c.first_name || ' ' || c.last_name AS customer,
       count(*) AS lines,
       round(sum(i.quantity * i.unit_price * (1 - i.discount)), 2) AS total
FROM orders o
JOIN customers c ON c.customer_id = o.customer_id
JOIN order_items i ON i.order_id = o.order_id
GROUP BY o.order_id;

CREATE VIEW sales_by_category AS
SELECT cat.name AS category, strftime('%Y', o.order_date) AS year,
       round(sum(i.quantity * i.unit_price * (1 - i.discount)), 2) AS revenue
FROM order_items i
JOIN orders o ON o.order_id = i.order_id AND o.status <> 'cancelled'
JOIN products p ON p.product_id = i.product_id
JOIN categories cat ON cat.category_id = p.category_id
GROUP BY cat.name, year;

CREATE VIEW top_customers AS
SELECT c.customer_id, c.first_name, c.last_name, c.country, count(DISTINCT o.order_id) AS orders,
       round(sum(i.quantity * i.unit_price * (1 - i.discount)), 2) AS spent
FROM customers c
JOIN orders o ON o.customer_id = c.customer_id AND o.status = 'shipped'
JOIN order_items i ON i.order_id = o.order_id
GROUP BY c.customer_id
ORDER BY spent DESC
LIMIT 100;
