-- The users' saved grid filters: a name and an SQL condition per grid
-- configuration name (hfz_Sekcja) and user. The host instance answers them
-- (IHostSavedFilters); list windows keep the active one of each grid.
CREATE TABLE host_FiltrZapisany (
  hfz_Sekcja nvarchar(255) NOT NULL,
  hfz_Uzytkownik int NOT NULL,
  hfz_Nazwa nvarchar(100) NOT NULL,
  hfz_Sql nvarchar(max) NOT NULL,
  CONSTRAINT PK_host_FiltrZapisany PRIMARY KEY (hfz_Sekcja, hfz_Uzytkownik, hfz_Nazwa)
);
