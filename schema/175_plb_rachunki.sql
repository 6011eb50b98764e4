-- The split of a civil-law contract's transfer over the contractor's bank
-- accounts (the contract object's data set 3): a percent or an amount per
-- account, paid in the order of ucpp_Priorytet.
CREATE TABLE plb_UmowaCPPrzelewy (
  ucpp_Id int NOT NULL,
  ucpp_IdUmowy int NOT NULL,
  ucpp_IdRachunku int NULL,
  ucpp_Procent money NULL,
  ucpp_Kwota money NULL,
  ucpp_Priorytet int NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_UmowaCPPrzelewy PRIMARY KEY (ucpp_Id)
);
CREATE INDEX IX_plb_UmowaCPPrzelewy_Umowa ON plb_UmowaCPPrzelewy (ucpp_IdUmowy);

-- Texts of documents: a bill's text (ru_IdTresciRachunku) is printed with
-- the bill. A new company has one.
CREATE TABLE sl_PavTrescDok (
  td_Id int NOT NULL,
  td_Nazwa nvarchar(100) NOT NULL,
  td_Tresc nvarchar(4000) NULL,
  CONSTRAINT PK_sl_PavTrescDok PRIMARY KEY (td_Id)
);
INSERT INTO sl_PavTrescDok (td_Id, td_Nazwa, td_Tresc) VALUES
  (1, N'Rachunek do umowy cywilnoprawnej',
   N'Rachunek nr {NUMER} z dnia {DATA} do umowy {UMOWA}. Proszę o wypłatę kwoty {KWOTA} zł brutto, do wypłaty {DO_WYPLATY} zł.');
-- New texts take ids after the one given here.
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (N'sl_pavtrescdok', 2);

-- Numbering formats of bills (kind 4); {UMOWA} is the contract's numbering
-- text (value kind 5 of the bill).
INSERT INTO host_FormatNumeracji (hfn_Id, hfn_Rodzaj, hfn_Nazwa, hfn_Wzorzec) VALUES
  (10, 4, N'Numer rachunku', N'RACH/{N}/{MM}/{RRRR}'),
  (11, 4, N'Numer rachunku do umowy', N'{UMOWA}/{N}');
-- New formats take ids after every format given here and with the payroll lists.
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (N'host_formatnumeracji', 12);

-- One line per civil-law contract: its kind and number.
CREATE VIEW vwPavUmowyCP AS
  SELECT ucp_Id AS IDENT, ucp_IdPracownika AS pr_Id, ucp_Numer AS NUMER, ucp_RodzajUmowy AS RODZAJ_UMOWY_ID,
         (CASE ucp_RodzajUmowy WHEN 1 THEN N'umowa o dzieło' WHEN 2 THEN N'umowa zlecenia'
                               WHEN 3 THEN N'kontrakt menedżerski' ELSE N'umowa' END)
           + ISNULL(N' ' + ucp_Numer, N'') AS ZATRUDNIENIE_KROTKIE
  FROM plb_UmowaCP;
