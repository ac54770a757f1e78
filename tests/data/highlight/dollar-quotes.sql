create function f() returns int language plpgsql as $$
begin
  return 1; -- a comment in the body
end $$;
select $tag$ it's 'quoted' $tag$;
