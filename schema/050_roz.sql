-- User SQL extensions.
--
-- roz_RozszerzenieSql: SQL texts a user adds to the system, each for one
-- place (roz_Miejsce: the configuration name of a list, e.g.
-- "Pavento.SzablonyLP", or an object's class), run in roz_Lp order while
-- active. The text is SQL written by a user who may define extensions and
-- runs as it stands on the host's connection: whoever may write these rows
-- may run any statement.
CREATE TABLE roz_RozszerzenieSql (
  roz_Id int NOT NULL,
  roz_Nazwa nvarchar(100) NOT NULL,
  roz_Miejsce nvarchar(100) NOT NULL,
  roz_Sql nvarchar(max) NOT NULL,
  roz_Aktywne bit NOT NULL DEFAULT 1,
  roz_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_roz_RozszerzenieSql PRIMARY KEY (roz_Id),
  CONSTRAINT UQ_roz_RozszerzenieSql_Nazwa UNIQUE (roz_Miejsce, roz_Nazwa)
);
