-- Custom-tab definitions: one row per definition (the host's definition
-- object reads them), its tabs in fo_Zakladka and their fields in fo_Pole.
-- The columns of a definition after fod_Identyfikator are the texts and
-- numbers the definition hands to the tab pages and editors: fod_Nazwa
-- (text 1), fod_Tabela and fod_KolumnaId (the data table and its id
-- column), fod_KluczKonfiguracji (text 4, the part of grid configuration
-- keys), fod_TabelaWyniku (text 5, the table a link's click reads its
-- message from), fod_Tekst6 to fod_Tekst8, fod_Typ (number 1, the object
-- type of a sub-type's rows) and fod_Liczba2 to fod_Liczba13.
CREATE TABLE fo_ObiektDefinicja (
  fod_Id int NOT NULL,
  fod_Identyfikator nvarchar(100) NOT NULL,
  fod_IdModulu int NULL,
  fod_Nazwa nvarchar(255) NOT NULL DEFAULT '',
  fod_Tabela nvarchar(128) NOT NULL,
  fod_KolumnaId nvarchar(128) NOT NULL,
  fod_KluczKonfiguracji nvarchar(255) NOT NULL DEFAULT '',
  fod_TabelaWyniku nvarchar(128) NOT NULL DEFAULT '',
  fod_Tekst6 nvarchar(255) NOT NULL DEFAULT '',
  fod_Tekst7 nvarchar(255) NOT NULL DEFAULT '',
  fod_Tekst8 nvarchar(255) NOT NULL DEFAULT '',
  fod_Typ int NOT NULL DEFAULT 0,
  fod_Liczba2 int NOT NULL DEFAULT 0,
  fod_Liczba3 int NOT NULL DEFAULT 0,
  fod_Liczba4 int NOT NULL DEFAULT 0,
  fod_Liczba5 int NOT NULL DEFAULT 0,
  fod_Liczba6 int NOT NULL DEFAULT 0,
  fod_Liczba7 int NOT NULL DEFAULT 0,
  fod_Liczba8 int NOT NULL DEFAULT 0,
  fod_Liczba9 int NOT NULL DEFAULT 0,
  fod_Liczba10 int NOT NULL DEFAULT 0,
  fod_Liczba11 int NOT NULL DEFAULT 0,
  fod_Liczba12 int NOT NULL DEFAULT 0,
  fod_Liczba13 int NOT NULL DEFAULT 0,
  CONSTRAINT PK_fo_ObiektDefinicja PRIMARY KEY (fod_Id),
  CONSTRAINT UQ_fo_ObiektDefinicja_Identyfikator UNIQUE (fod_Identyfikator)
);

-- The tabs of a definition, in foz_Kolejnosc order.
CREATE TABLE fo_Zakladka (
  foz_Id int NOT NULL,
  foz_IdDefinicji int NOT NULL,
  foz_Nazwa nvarchar(255) NOT NULL,
  foz_Kolejnosc int NOT NULL DEFAULT 0,
  CONSTRAINT PK_fo_Zakladka PRIMARY KEY (foz_Id)
);

-- The fields of a tab: fop_Typ is the field's type code (0 to 20).
CREATE TABLE fo_Pole (
  fop_Id int NOT NULL,
  fop_IdZakladki int NOT NULL,
  fop_Kolejnosc int NOT NULL DEFAULT 0,
  fop_Typ int NOT NULL,
  fop_Nazwa nvarchar(128) NOT NULL,
  fop_NazwaOkno nvarchar(255) NULL,
  fop_NazwaGrid nvarchar(255) NULL,
  fop_Wymagane bit NULL,
  fop_Unikalne bit NULL,
  fop_WidocznoscZakladka bit NULL,
  fop_WidocznoscModul int NULL,
  fop_Szeroka bit NULL,
  fop_Wiersze int NULL,
  fop_Rozmiar int NULL,
  fop_WidocznoscParametr bit NULL,
  fop_TylkoDoOdczytu bit NULL,
  fop_WyliczanieSql nvarchar(4000) NULL,
  fop_WyliczanieSqlZdarzenie int NULL,
  fop_Tekst nvarchar(4000) NULL,
  fop_Sql nvarchar(4000) NULL,
  fop_WarunekSql nvarchar(4000) NULL,
  fop_SlownikId int NULL,
  fop_PozycjaIdent nvarchar(128) NULL,
  fop_LinkJakoPrzycisk bit NULL,
  fop_Kolumna nvarchar(128) NULL,
  fop_KolumnaParametr nvarchar(128) NULL,
  fop_GridCfg nvarchar(4000) NULL,
  fop_Podsumowanie bit NULL,
  fop_GridTableInfo varbinary(max) NULL,
  fop_GridListInfo varbinary(max) NULL,
  fop_GridColumnsInfo varbinary(max) NULL,
  fop_GridColumnsVisibility varbinary(max) NULL,
  CONSTRAINT PK_fo_Pole PRIMARY KEY (fop_Id)
);
CREATE INDEX IX_fo_Pole_Zakladka ON fo_Pole (fop_IdZakladki, fop_Kolejnosc);
