SET TERM ^ ;
CREATE PROCEDURE film_in_stock (p_film_id INTEGER, p_store_id INTEGER) RETURNS (p_film_count INTEGER) AS DECLARE VARIABLE v INTEGER; BEGIN FOR SELECT inventory_id FROM inventory WHERE film_id = :p_film_id AND store_id = :p_store_id INTO :v DO BEGIN p_film_count = coalesce(p_film_count, 0) + 1; SUSPEND; END END^
SET TERM ; ^
select first 5 skip 2 * from film where title containing 'love';
