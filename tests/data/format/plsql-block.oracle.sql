DECLARE v_count NUMBER := 0; CURSOR c IS SELECT film_id, title FROM film WHERE rating = 'R'; BEGIN FOR r IN c LOOP IF r.title LIKE 'A%' THEN v_count := v_count + 1; ELSIF r.title LIKE 'B%' THEN NULL; ELSE UPDATE film SET title = UPPER(r.title) WHERE film_id = r.film_id; END IF; END LOOP; DBMS_OUTPUT.PUT_LINE('count: ' || v_count); END;
/
SELECT * FROM film WHERE ROWNUM <= 5;
