-- The tags of contract and bill texts and the bill templates. A tag is the
-- text a template holds ("<<numer umowy>>", brackets included); its value is
-- the column tag_Pole of the record at item tag_Ekstra of group tag_Grupa:
-- 0 the company (the host's data object of kind 153, vwPavFirma), 1 the
-- employee with address and primary account, 2 the employment contract
-- (item 0) and its pay components (item 1), 3 the civil-law contract, 4 the
-- bill. A template is an RTF document of 8-bit text in Windows-1250. Two
-- rows of one text: the lower tag_Id holds.
CREATE TABLE pl_Tag (
  tag_Id int NOT NULL,
  tag_Tekst nvarchar(100) NOT NULL,
  tag_Grupa int NOT NULL,
  tag_Ekstra int NOT NULL DEFAULT 0,
  tag_Pole nvarchar(100) NOT NULL,
  CONSTRAINT PK_pl_Tag PRIMARY KEY (tag_Id)
);

CREATE TABLE sl_SzablonRachunku (
  sr_Id int NOT NULL,
  sr_Nazwa nvarchar(100) NOT NULL,
  sr_Tekst text NULL,
  CONSTRAINT PK_sl_SzablonRachunku PRIMARY KEY (sr_Id)
);

-- The company's record for texts: its row, its address (type 8) and its
-- primary account in use (the one its transfers pay from).
CREATE VIEW vwPavFirma AS
SELECT pd.*, adr.adr_Id, adr.adr_Nazwa, adr.adr_NazwaPelna, adr.adr_Ulica, adr.adr_NrDomu, adr.adr_NrLokalu,
  adr.adr_Kod, adr.adr_Miejscowosc, adr.adr_Adres, adr.adr_NIP, adr.adr_Telefon, rb.rb_Numer, rb.rb_Bank
FROM pd__Podmiot pd
  LEFT OUTER JOIN adr__Ewid adr ON adr.adr_TypAdresu = 8
  LEFT OUTER JOIN rb__RachBankowy rb ON rb.rb_TypObiektu = 0 AND rb.rb_Podstawowy = 1 AND rb.rb_Status <> 'U'
WHERE pd.pd_Typ = 0;
INSERT INTO host_RekordParametrow (hrp_Rodzaj, hrp_Tabela) VALUES (153, N'vwPavFirma');

-- The company.
INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES
  (1, N'<<nazwa firmy>>', 0, 0, N'pd_Nazwa'),
  (2, N'<<pelna nazwa firmy>>', 0, 0, N'adr_NazwaPelna'),
  (3, N'<<ulica firmy>>', 0, 0, N'adr_Ulica'),
  (4, N'<<nr domu firmy>>', 0, 0, N'adr_NrDomu'),
  (5, N'<<kod firmy>>', 0, 0, N'adr_Kod'),
  (6, N'<<miejscowosc firmy>>', 0, 0, N'adr_Miejscowosc'),
  (7, N'<<nip firmy>>', 0, 0, N'adr_NIP'),
  (8, N'<<regon firmy>>', 0, 0, N'pd_Regon'),
  (9, N'<<rachunek firmy>>', 0, 0, N'rb_Numer');
-- The employee.
INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES
  (20, N'<<imie>>', 1, 0, N'pr_Imie'),
  (21, N'<<nazwisko>>', 1, 0, N'pr_Nazwisko'),
  (22, N'<<pesel>>', 1, 0, N'pr_PESEL'),
  (23, N'<<nip pracownika>>', 1, 0, N'pr_NIP'),
  (24, N'<<data urodzenia>>', 1, 0, N'pr_DataUrodzenia'),
  (25, N'<<miejsce urodzenia>>', 1, 0, N'pr_MiejsceUrodzenia'),
  (26, N'<<ulica>>', 1, 0, N'adr_Ulica'),
  (27, N'<<nr domu>>', 1, 0, N'adr_NrDomu'),
  (28, N'<<nr lokalu>>', 1, 0, N'adr_NrLokalu'),
  (29, N'<<kod pocztowy>>', 1, 0, N'adr_Kod'),
  (30, N'<<miejscowosc>>', 1, 0, N'adr_Miejscowosc'),
  (31, N'<<gmina>>', 1, 0, N'adr_Gmina'),
  (32, N'<<rachunek pracownika>>', 1, 0, N'rb_Numer'),
  (33, N'<<bank pracownika>>', 1, 0, N'rb_Bank');
-- The employment contract and its pay components.
INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES
  (40, N'<<numer umowy o prace>>', 2, 0, N'up_Numer'),
  (41, N'<<data od umowy o prace>>', 2, 0, N'up_DataOd'),
  (42, N'<<data do umowy o prace>>', 2, 0, N'up_DataDo'),
  (43, N'<<skladnik dazirizedaror>>', 2, 1, N'ups_NazwaSkladnika');
-- The civil-law contract.
INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES
  (60, N'<<numer umowy>>', 3, 0, N'ucp_Numer'),
  (61, N'<<opis umowy>>', 3, 0, N'ucp_Opis'),
  (62, N'<<data od>>', 3, 0, N'ucp_DataOd'),
  (63, N'<<data do>>', 3, 0, N'ucp_DataDo'),
  (64, N'<<kwota umowy>>', 3, 0, N'ucp_Kwota'),
  (65, N'<<kwota zlecenia>>', 3, 0, N'ucp_Kwota');
-- The bill.
INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES
  (80, N'<<numer rachunku>>', 4, 0, N'ru_Numer'),
  (81, N'<<data wystawienia>>', 4, 0, N'ru_DataWystawienia'),
  (82, N'<<kwota rachunku>>', 4, 0, N'ru_Kwota'),
  (83, N'<<koszty uzyskania>>', 4, 0, N'ru_KosztUzysk'),
  (84, N'<<skladki zus>>', 4, 0, N'ru_ZUSPrac'),
  (85, N'<<zdrowotne odliczane>>', 4, 0, N'ru_UbezpZdrowotne'),
  (90, N'<<zdrowotne nieodliczane>>', 4, 0, N'ru_UbezpZdrowotne2'),
  (86, N'<<zaliczka na podatek>>', 4, 0, N'ru_ZaliczkaNaPodatek'),
  (87, N'<<kwota netto>>', 4, 0, N'ru_KwotaNetto'),
  (88, N'<<kwota do wyplaty>>', 4, 0, N'ru_PracownikOtrzymuje'),
  (89, N'<<przelew>>', 4, 0, N'ru_Przelew');

-- The bill template a new company starts with.
INSERT INTO sl_SzablonRachunku (sr_Id, sr_Nazwa, sr_Tekst) VALUES (1, N'Rachunek do umowy cywilnoprawnej',
N'{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs22
\qc\b RACHUNEK nr <<numer rachunku>>\b0\par
\ql\par
Zleceniodawca: <<nazwa firmy>>, <<ulica firmy>> <<nr domu firmy>>, <<kod firmy>> <<miejscowosc firmy>>, NIP <<nip firmy>>\par
Zleceniobiorca: <<imie>> <<nazwisko>>, PESEL <<pesel>>, <<ulica>> <<nr domu>>, <<kod pocztowy>> <<miejscowosc>>\par
\par
Rachunek do umowy nr <<numer umowy>> z dnia <<data od>> na kwotę <<kwota zlecenia>>\par
Data wystawienia: <<data wystawienia>>\par
\par
Kwota brutto: <<kwota rachunku>>\par
Koszty uzyskania przychodu: <<koszty uzyskania>>\par
Składki na ubezpieczenia społeczne: <<skladki zus>>\par
Składka na ubezpieczenie zdrowotne: <<zdrowotne odliczane>> odliczana od podatku, <<zdrowotne nieodliczane>> nieodliczana\par
Zaliczka na podatek dochodowy: <<zaliczka na podatek>>\par
Do wypłaty: <<kwota do wyplaty>>\par
Przelewem na rachunek <<rachunek pracownika>>: <<przelew>>\par
\par
Płatne z rachunku <<rachunek firmy>>\par
}');
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (N'sl_SzablonRachunku', 2);
