BEGIN TRY BEGIN TRANSACTION; UPDATE [dbo].[film] SET [rental_rate] = [rental_rate] * 1.1 WHERE [rating] = N'PG'; DELETE FROM [dbo].[rental] WHERE [return_date] < DATEADD(year, -5, GETDATE()); COMMIT; END TRY BEGIN CATCH IF @@TRANCOUNT > 0 ROLLBACK; SELECT ERROR_NUMBER() AS num, ERROR_MESSAGE() AS msg; END CATCH
GO
SELECT TOP 10 f.[title], COUNT(*) n FROM [dbo].[film] f INNER JOIN [dbo].[inventory] i ON i.[film_id] = f.[film_id] GROUP BY f.[title] ORDER BY n DESC
GO
