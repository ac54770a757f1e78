SELECT TOP 10 [o].[id], [o].[select] FROM [dbo].[orders] AS [o] WHERE [o].[total] > @min;
DECLARE @n int = (SELECT COUNT(*) FROM [dbo].[orders]);
GO
