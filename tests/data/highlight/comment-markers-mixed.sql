select '/*' as opener, '*/' as closer from t;
/* -- a dash comment inside a block */ select 2;
-- /* a block opener inside a line comment
select 3; /* a 'string' inside */ select 'a /* b' /* c */;
