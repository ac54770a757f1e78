CREATE TRIGGER customer_trigger_ai AFTER INSERT ON customer BEGIN UPDATE customer SET last_update = DATETIME('NOW') WHERE rowid = new.rowid; INSERT INTO [audit log] ([what], [when]) VALUES ('insert', CURRENT_TIMESTAMP); END;
select [customer id], `store`, "first name" from customer where [customer id] in (1, 2, 3) limit 10;
