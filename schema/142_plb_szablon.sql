-- Payroll-list templates: how the lists made from one are named and numbered
-- (two formats of the host's numbering component, host_FormatNumeracji, with
-- the text they may include and an example of each), their category
-- (-2147483648: none) and the day codes of their pay day and of the
-- transfers of tax advances and contributions. Pay-set templates name a set
-- of pay components with settlement switches, pay months and a list
-- template; the component rows in plb_SzablonZPSkladnik.
CREATE TABLE plb_SzablonLP (
  slp_Id int NOT NULL,
  slp_Nazwa nvarchar(100) NULL,
  slp_Opis nvarchar(255) NULL,
  slp_Tekst nvarchar(50) NULL,
  slp_IdKategorii int NULL,
  slp_IdSzablonuNazwyLP int NULL,
  slp_IdSzablonuNumeruLP int NULL,
  slp_FormatNazwy nvarchar(255) NULL,
  slp_FormatNumeru nvarchar(255) NULL,
  slp_DataWyplaty int NULL,
  slp_DataPrzekazaniaZaliczek int NULL,
  slp_DataPrzekazaniaSkladek int NULL,
  CONSTRAINT PK_plb_SzablonLP PRIMARY KEY (slp_Id)
);
CREATE TABLE plb_SzablonZP (
  zpl_Id int NOT NULL,
  zpl_Nazwa nvarchar(100) NOT NULL,
  zpl_Opis nvarchar(255) NULL,
  zpl_RozliczacECP bit NOT NULL DEFAULT 0,
  zpl_RozliczacNadgodziny bit NOT NULL DEFAULT 0,
  zpl_RozliczacAkordy bit NOT NULL DEFAULT 0,
  zpl_RozliczacProwizje bit NOT NULL DEFAULT 0,
  zpl_RozliczacNaliczeniaPotracenia bit NOT NULL DEFAULT 0,
  zpl_RozliczacPotraceniaKomornicze bit NOT NULL DEFAULT 0,
  zpl_UzupelniacDoMinimalnej bit NOT NULL DEFAULT 0,
  zpl_IdSzablonuListPlac int NULL,
  zpl_McWyplacania1 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania2 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania3 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania4 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania5 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania6 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania7 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania8 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania9 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania10 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania11 bit NOT NULL DEFAULT 0,
  zpl_McWyplacania12 bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_SzablonZP PRIMARY KEY (zpl_Id)
);
CREATE TABLE plb_SzablonZPSkladnik (
  szsk_Id int NOT NULL,
  szsk_IdSzablonu int NOT NULL,
  szsk_IdSkladnika int NOT NULL,
  CONSTRAINT PK_plb_SzablonZPSkladnik PRIMARY KEY (szsk_Id)
);
CREATE INDEX IX_plb_SzablonZP_SzablonLP ON plb_SzablonZP (zpl_IdSzablonuListPlac);
CREATE INDEX IX_plb_SzablonZPSkladnik_Szablon ON plb_SzablonZPSkladnik (szsk_IdSzablonu);
CREATE INDEX IX_plb_UmowaZestaw_SzablonLP ON plb_UmowaZestaw (upz_IdSzablonuLP);
