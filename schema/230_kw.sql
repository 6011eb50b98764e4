-- Salary cost cards and the host's cost accounting they split the cost over.
--
-- st_MPK and zlp__Zlecenie: the host's cost centres and orders (pay
-- components and cost cards refer to them by id; the symbols are what the
-- pay-component lists show); vwZlecenia: the orders as the host lists them.
CREATE TABLE st_MPK (
  stm_Id int NOT NULL,
  stm_Symbol nvarchar(20) NOT NULL,
  stm_Nazwa nvarchar(255) NULL,
  CONSTRAINT PK_st_MPK PRIMARY KEY (stm_Id)
);

CREATE TABLE zlp__Zlecenie (
  zlpz_Id int NOT NULL,
  zlpz_Symbol nvarchar(20) NOT NULL,
  zlpz_Nazwa nvarchar(255) NULL,
  zlpz_IdKontrahenta int NULL,
  CONSTRAINT PK_zlp__Zlecenie PRIMARY KEY (zlpz_Id)
);

CREATE VIEW vwZlecenia AS
SELECT zlpz_Id, zlpz_Symbol, zlpz_Nazwa, zlpz_IdKontrahenta FROM zlp__Zlecenie;

-- kw__Karta: one card per employee and calendar month; kkw_Miesiac is the
-- first day of the month at 00:00, so the key holds one card a month.
CREATE TABLE kw__Karta (
  kkw_Id int NOT NULL,
  kkw_IdPracownika int NOT NULL,
  kkw_Miesiac datetime NOT NULL,
  CONSTRAINT PK_kw__Karta PRIMARY KEY (kkw_Id),
  CONSTRAINT UQ_kw__Karta_PracownikMiesiac UNIQUE (kkw_IdPracownika, kkw_Miesiac)
);

-- kw_Pozycja: a card's positions, each a cost centre, an order or both,
-- with ten coefficients.
CREATE TABLE kw_Pozycja (
  kkwp_Id int NOT NULL,
  kkwp_IdKarty int NOT NULL,
  kkwp_Opis nvarchar(255) NULL,
  kkwp_MPK int NULL,
  kkwp_Zlecenie int NULL,
  kkwp_Wsp1 money NULL,
  kkwp_Wsp2 money NULL,
  kkwp_Wsp3 money NULL,
  kkwp_Wsp4 money NULL,
  kkwp_Wsp5 money NULL,
  kkwp_Wsp6 money NULL,
  kkwp_Wsp7 money NULL,
  kkwp_Wsp8 money NULL,
  kkwp_Wsp9 money NULL,
  kkwp_Wsp10 money NULL,
  CONSTRAINT PK_kw_Pozycja PRIMARY KEY (kkwp_Id)
);
CREATE INDEX IX_kw_Pozycja_Karta ON kw_Pozycja (kkwp_IdKarty);
CREATE INDEX IX_kw__Karta_Miesiac ON kw__Karta (kkw_Miesiac);

-- kw_Parametr: the company's one row (kwpr_Id 1): the names of the ten
-- coefficients and their decimals (0 to 4; another value shows four), and
-- for each amount of a payroll list the number of the coefficient (1 to 10)
-- its cost is divided by over a card's positions, 0 for not divided.
CREATE TABLE kw_Parametr (
  kwpr_Id int NOT NULL,
  kwpr_Nazwa1 nvarchar(50) NOT NULL,
  kwpr_Nazwa2 nvarchar(50) NOT NULL,
  kwpr_Nazwa3 nvarchar(50) NOT NULL,
  kwpr_Nazwa4 nvarchar(50) NOT NULL,
  kwpr_Nazwa5 nvarchar(50) NOT NULL,
  kwpr_Nazwa6 nvarchar(50) NOT NULL,
  kwpr_Nazwa7 nvarchar(50) NOT NULL,
  kwpr_Nazwa8 nvarchar(50) NOT NULL,
  kwpr_Nazwa9 nvarchar(50) NOT NULL,
  kwpr_Nazwa10 nvarchar(50) NOT NULL,
  kwpr_Format1 int NOT NULL,
  kwpr_Format2 int NOT NULL,
  kwpr_Format3 int NOT NULL,
  kwpr_Format4 int NOT NULL,
  kwpr_Format5 int NOT NULL,
  kwpr_Format6 int NOT NULL,
  kwpr_Format7 int NOT NULL,
  kwpr_Format8 int NOT NULL,
  kwpr_Format9 int NOT NULL,
  kwpr_Format10 int NOT NULL,
  kwpr_BruttoDuze int NOT NULL DEFAULT 0,
  kwpr_BruttoMale int NOT NULL DEFAULT 0,
  kwpr_ZaliczkaNaPodatek int NOT NULL DEFAULT 0,
  kwpr_Netto int NOT NULL DEFAULT 0,
  kwpr_PotraceniaNieopodatkowane int NOT NULL DEFAULT 0,
  kwpr_DodatkiNieopodatkowane int NOT NULL DEFAULT 0,
  kwpr_DoWyplatyRazem int NOT NULL DEFAULT 0,
  kwpr_DoWyplatyPrzelewem int NOT NULL DEFAULT 0,
  kwpr_SklEmPracIFilar int NOT NULL DEFAULT 0,
  kwpr_SklEmPracIIFilar int NOT NULL DEFAULT 0,
  kwpr_SklRentPrac int NOT NULL DEFAULT 0,
  kwpr_SklChorobowa int NOT NULL DEFAULT 0,
  kwpr_SklPracRazem int NOT NULL DEFAULT 0,
  kwpr_SklEmFirmy int NOT NULL DEFAULT 0,
  kwpr_SklRentFirmy int NOT NULL DEFAULT 0,
  kwpr_SklWypadkowa int NOT NULL DEFAULT 0,
  kwpr_SklFirmaRazem int NOT NULL DEFAULT 0,
  kwpr_FP int NOT NULL DEFAULT 0,
  kwpr_FGSP int NOT NULL DEFAULT 0,
  kwpr_SkladkiZUSRazem int NOT NULL DEFAULT 0,
  kwpr_ZasilkiZUSRazem int NOT NULL DEFAULT 0,
  kwpr_SklZUSPoOdlZasilkow int NOT NULL DEFAULT 0,
  kwpr_SklZdrOdliczana int NOT NULL DEFAULT 0,
  kwpr_SklZdrNieodliczana int NOT NULL DEFAULT 0,
  kwpr_SklZdrowotneRazem int NOT NULL DEFAULT 0,
  kwpr_DoWyplatyGotowka int NOT NULL DEFAULT 0,
  kwpr_ZasilkiZUSOpodatkowane int NOT NULL DEFAULT 0,
  kwpr_ZasilkiZUSNieopodatkowane int NOT NULL DEFAULT 0,
  kwpr_FEP int NOT NULL DEFAULT 0,
  kwpr_ZdrowotneZUSRazem int NOT NULL DEFAULT 0,
  CONSTRAINT PK_kw_Parametr PRIMARY KEY (kwpr_Id)
);
INSERT INTO kw_Parametr (kwpr_Id, kwpr_Nazwa1, kwpr_Nazwa2, kwpr_Nazwa3, kwpr_Nazwa4, kwpr_Nazwa5, kwpr_Nazwa6, kwpr_Nazwa7, kwpr_Nazwa8, kwpr_Nazwa9, kwpr_Nazwa10, kwpr_Format1, kwpr_Format2, kwpr_Format3, kwpr_Format4, kwpr_Format5, kwpr_Format6, kwpr_Format7, kwpr_Format8, kwpr_Format9, kwpr_Format10)
VALUES (1, N'', N'', N'', N'', N'', N'', N'', N'', N'', N'', 4, 4, 4, 4, 4, 4, 4, 4, 4, 4);
