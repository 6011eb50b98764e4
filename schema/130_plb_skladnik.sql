-- Pay components of the extended payroll: the components with their absence
-- settings, their value definitions by validity period, the blocks of the
-- expression definitions and the script settings; the standard components
-- of a new company; and the views the component card prints.

-- One pay component. Booleans are bits; sp_Typ is the component type 0 to 26,
-- sp_Rodzaj 0 accrual, 1 deduction, 2 parameter.
CREATE TABLE plb_Skladnik (
  sp_Id int NOT NULL,
  sp_Nazwa nvarchar(50) NOT NULL,
  sp_NazwaNaWydruku nvarchar(50) NULL,
  sp_Opis nvarchar(255) NULL,
  sp_Aktywny bit NULL,
  sp_Typ int NULL,
  sp_Rodzaj int NULL,
  sp_Opodatkowany bit NULL,
  sp_IgnorujDzienDatUmowy bit NULL,
  sp_PlatnyPrzez int NULL,
  sp_Cykl int NULL,
  sp_Zmiennosc int NULL,
  sp_DoPodstEmRe bit NULL,
  sp_DoPodstChWy bit NULL,
  sp_DoPodstZdr bit NULL,
  sp_DoKwotyChor bit NULL,
  sp_DoKwotyUrl bit NULL,
  sp_DoPodstJub bit NULL,
  sp_UwzglNadgodziny bit NULL,
  sp_NieNaliczacDodatekNadgodziny bit NULL,
  sp_UwzglNocne bit NULL,
  sp_UwzgledniajAtrybutyDniGodzin bit NULL,
  sp_PrawaAutorskie bit NULL,
  sp_WartoscZero bit NULL,
  sp_AutoPotracenie bit NULL,
  sp_IdInstytucji int NULL,
  sp_KWTyp int NULL,
  sp_KWMPK int NULL,
  sp_KWZlecenie int NULL,
  sp_KWWspolczynnik int NULL,
  sp_NieUwzglZaswOWynagrodzeniu bit NULL,
  sp_ZwolnienieZPodatku bit NULL,
  sp_ZwolnienieZPodatkuDlaMlodych bit NULL,
  sp_NieOgrSklZdr bit NULL,
  sp_NieUwzglDoMinimalnej bit NULL,
  sp_NieUwzglWSprGUS bit NULL,
  sp_PorownajZeStawkaZaszeregowania bit NULL,
  CONSTRAINT PK_plb_Skladnik PRIMARY KEY (sp_Id),
  CONSTRAINT UQ_plb_Skladnik_Nazwa UNIQUE (sp_Nazwa)
);

-- The absence settings of a component: one row per absence type 0 to 14.
CREATE TABLE plb_SkladnikAbsencja (
  spa_Id int NOT NULL,
  spa_IdSkladnika int NOT NULL,
  spa_TypAbsencji int NOT NULL,
  spa_Pomniejszaj bit NULL,
  spa_UwzglPodstEmRe bit NULL,
  spa_UwzglPodstChWy bit NULL,
  spa_UwzglKwotaChor bit NULL,
  spa_UwzglPodstZdr bit NULL,
  CONSTRAINT PK_plb_SkladnikAbsencja PRIMARY KEY (spa_Id),
  CONSTRAINT UQ_plb_SkladnikAbsencja_Typ UNIQUE (spa_IdSkladnika, spa_TypAbsencji),
  CONSTRAINT CK_plb_SkladnikAbsencja_Typ CHECK (spa_TypAbsencji BETWEEN 0 AND 14)
);

-- Value definitions: owner 0 the component itself, 1 a contract's own
-- definition of one of its components (spd_IdSkladnikaNaUmowie). Kind 0
-- amount, 1 expression of blocks, 2 script (10 on owner-1 rows). A NULL
-- start is valid since always, a NULL end without end. The rows of one
-- component in ascending spd_Id are its chain in time.
CREATE TABLE plb_SkladnikDefinicja (
  spd_Id int NOT NULL,
  spd_IdSkladnika int NOT NULL,
  spd_TypObiektu int NOT NULL DEFAULT 0,
  spd_IdSkladnikaNaUmowie int NULL,
  spd_Typ int NOT NULL DEFAULT 0,
  spd_Wartosc money NULL,
  spd_Skrypt ntext NULL,
  spd_Opis nvarchar(255) NULL,
  spd_DataOd datetime NULL,
  spd_DataDo datetime NULL,
  CONSTRAINT PK_plb_SkladnikDefinicja PRIMARY KEY (spd_Id)
);

-- The blocks of an expression definition, in ascending spdk_Id: type 0 final
-- and 4 nominal value of the component spdk_ParamStr, 1 script variable
-- spdk_WartoscInt, 2 amount spdk_WartoscCy, 3 operator spdk_WartoscInt.
CREATE TABLE plb_SkladnikDefinicjaKlocek (
  spdk_Id int NOT NULL,
  spdk_IdDefinicji int NOT NULL,
  spdk_Typ int NOT NULL,
  spdk_WartoscCy money NULL,
  spdk_WartoscInt int NULL,
  spdk_ParamStr nvarchar(100) NULL,
  spdk_Definicja nvarchar(255) NULL,
  CONSTRAINT PK_plb_SkladnikDefinicjaKlocek PRIMARY KEY (spdk_Id),
  CONSTRAINT CK_plb_SkladnikDefinicjaKlocek_Typ CHECK (spdk_Typ BETWEEN 0 AND 4)
);

-- The script settings, one record (id 1): the language (0 C#, else VB.NET),
-- the code parts joined around the definitions and the compiled assembly.
CREATE TABLE plb_SkryptParametr (
  skrp_Id int NOT NULL,
  skrp_Jezyk int NOT NULL DEFAULT 0,
  skrp_KodON ntext NULL,
  skrp_KodIN ntext NULL,
  skrp_KodIC ntext NULL,
  skrp_Referencje ntext NULL,
  skrp_Using ntext NULL,
  skrp_Binaria image NULL,
  CONSTRAINT PK_plb_SkryptParametr PRIMARY KEY (skrp_Id)
);
-- The generated script class keeps its functions in a SortedList.
INSERT INTO plb_SkryptParametr (skrp_Id, skrp_Jezyk, skrp_KodON, skrp_KodIN, skrp_KodIC, skrp_Referencje, skrp_Using)
  VALUES (1, 0, N'', N'', N'', N'', N'System
System.Collections');

-- The standard components of a Polish employer. Contribution and tax
-- attributes follow the law: sick pay and benefits are outside the social
-- insurance bases, benefits also outside the health base; holiday pay and
-- supplements are ordinary remuneration. Amounts are not kept here (the
-- contract gives them); the hourly pay is paid by the hour (cycle 2). The
-- base salary, like the hourly pay, takes the
-- overtime and night hours of the time records, which the overtime and
-- night supplements settle (Labour Code, art. 151^1 and 151^8); component
-- 50 is the built-in raising of the maternity benefit, which the payout adds
-- to the maternity base. Every
-- type the payout's special steps write has its component: the benefits
-- the company pays itself (care, maternity, rehabilitation), the pension
-- scheme's split, piece-work, commission, recorded charges, bailiff and
-- automatic deductions and paid absence.
INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_NazwaNaWydruku, sp_Opis, sp_Aktywny, sp_Typ, sp_Rodzaj,
    sp_Opodatkowany, sp_IgnorujDzienDatUmowy, sp_PlatnyPrzez, sp_Cykl, sp_Zmiennosc,
    sp_DoPodstEmRe, sp_DoPodstChWy, sp_DoPodstZdr, sp_DoKwotyChor, sp_DoKwotyUrl, sp_DoPodstJub,
    sp_UwzglNadgodziny, sp_NieNaliczacDodatekNadgodziny, sp_UwzglNocne, sp_UwzgledniajAtrybutyDniGodzin,
    sp_PrawaAutorskie, sp_WartoscZero, sp_AutoPotracenie, sp_IdInstytucji, sp_KWTyp, sp_KWMPK, sp_KWZlecenie,
    sp_KWWspolczynnik, sp_NieUwzglZaswOWynagrodzeniu, sp_ZwolnienieZPodatku, sp_ZwolnienieZPodatkuDlaMlodych,
    sp_NieOgrSklZdr, sp_NieUwzglDoMinimalnej, sp_NieUwzglWSprGUS, sp_PorownajZeStawkaZaszeregowania)
  VALUES
  (1, N'Wynagrodzenie zasadnicze', N'Wynagrodzenie zasadnicze', N'Miesięczne wynagrodzenie zasadnicze', 1, 0, 0,
   1, 0, 0, 0, 0,  1, 1, 1, 1, 1, 1,  1, 0, 1, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (2, N'Wynagrodzenie godzinowe', N'Wynagrodzenie godzinowe', N'Stawka za godzinę pracy', 1, 0, 0,
   1, 0, 0, 2, 0,  1, 1, 1, 1, 1, 1,  1, 0, 1, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (3, N'Premia', N'Premia', N'Premia uznaniowa', 1, 0, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (4, N'Dodatek za godziny nadliczbowe', N'Dodatek za nadgodziny', NULL, 1, 17, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (5, N'Dodatek za godziny nocne', N'Dodatek za pracę w nocy', NULL, 1, 18, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (6, N'Wynagrodzenie chorobowe', N'Wynagrodzenie chorobowe', N'Wynagrodzenie za czas niezdolności do pracy', 1, 12, 0,
   1, 0, 0, 0, 1,  0, 0, 1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 1, 0, 0),
  (7, N'Zasiłek chorobowy', N'Zasiłek chorobowy', NULL, 1, 13, 0,
   1, 0, 1, 0, 1,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (8, N'Wynagrodzenie urlopowe', N'Wynagrodzenie urlopowe', N'Wynagrodzenie za czas urlopu wypoczynkowego', 1, 16, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 0, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (9, N'Ekwiwalent za urlop', N'Ekwiwalent za urlop', N'Ekwiwalent za niewykorzystany urlop', 1, 19, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (10, N'Uzupełnienie do płacy minimalnej', N'Wyrównanie do minimalnego', NULL, 1, 11, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (11, N'Potrącenie automatyczne', N'Potrącenie automatyczne', NULL, 1, 6, 1,
   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (12, N'Składka na PPE - zwolniona', N'Składka na PPE - zwolniona', NULL, 1, 8, 0,
   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (13, N'Składka na PPE - opodatkowana', N'Składka na PPE - opodatkowana', NULL, 1, 9, 0,
   1, 0, 0, 0, 0,  1, 1, 1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 1, 0, 0),
  (14, N'Składka na PPE - potrącenie', N'Składka na PPE - potrącenie', NULL, 1, 10, 1,
   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (15, N'Zasiłek opiekuńczy', N'Zasiłek opiekuńczy', NULL, 1, 14, 0,
   1, 0, 1, 0, 1,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (16, N'Zasiłek macierzyński', N'Zasiłek macierzyński', NULL, 1, 15, 0,
   1, 0, 1, 0, 1,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 1, 0, 0),
  (17, N'Akord', N'Akord', N'Wynagrodzenie akordowe', 1, 20, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (18, N'Prowizja', N'Prowizja', NULL, 1, 21, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (19, N'Naliczenie/potrącenie ewidencyjne', N'Naliczenie/potrącenie ewidencyjne', NULL, 1, 22, 0,
   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 0, 0, 0),
  (20, N'Świadczenie rehabilitacyjne', N'Świadczenie rehabilitacyjne', NULL, 1, 23, 0,
   1, 0, 1, 0, 1,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (21, N'Potrącenie komornicze', N'Potrącenie komornicze', NULL, 1, 24, 1,
   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (22, N'Wynagrodzenie za nieobecność płatną', N'Nieobecność płatna', NULL, 1, 25, 0,
   1, 0, 0, 0, 1,  1, 1, 1, 1, 0, 1,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 1,  0, 0, 0, 0),
  (23, N'Spłata pożyczki', N'Spłata pożyczki', N'Rata pożyczki udzielonej pracownikowi', 1, 24, 1,
   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0),
  (50, N'Podwyższenie zasiłku macierzyńskiego', N'Podwyższenie zasiłku macierzyńskiego', NULL, 1, 26, 0,
   0, 0, 1, 0, 1,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, NULL, 0, NULL, NULL,  1, 0, 0, 0,  0, 1, 0, 0);

-- Fifteen absence rows each: an ordinary accrual (type 0) is reduced by every
-- absence; the others are computed for the absence itself.
INSERT INTO plb_SkladnikAbsencja (spa_Id, spa_IdSkladnika, spa_TypAbsencji, spa_Pomniejszaj, spa_UwzglPodstEmRe,
    spa_UwzglPodstChWy, spa_UwzglKwotaChor, spa_UwzglPodstZdr)
  SELECT sp_Id * 15 + a.t - 14, sp_Id, a.t,
         CASE WHEN sp_Typ = 0 THEN 1 ELSE 0 END, CASE WHEN sp_Typ = 0 THEN 1 ELSE 0 END,
         CASE WHEN sp_Typ = 0 THEN 1 ELSE 0 END, 0, CASE WHEN sp_Typ = 0 THEN 1 ELSE 0 END
  FROM plb_Skladnik CROSS JOIN (SELECT 0 AS t UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3
       UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8
       UNION ALL SELECT 9 UNION ALL SELECT 10 UNION ALL SELECT 11 UNION ALL SELECT 12 UNION ALL SELECT 13
       UNION ALL SELECT 14) a;

-- The components whose type takes definitions get one amount 0 valid always.
INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, spd_Typ,
    spd_Wartosc, spd_Skrypt, spd_Opis, spd_DataOd, spd_DataDo)
  SELECT sp_Id, sp_Id, 0, NULL, 0, 0, N'', N'0 zł', NULL, NULL FROM plb_Skladnik WHERE sp_Typ IN (0, 1, 2, 3, 4, 5, 7);

INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) SELECT N'plb_skladnik', MAX(sp_Id) + 1 FROM plb_Skladnik;
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId)
  SELECT N'plb_skladnikabsencja', MAX(spa_Id) + 1 FROM plb_SkladnikAbsencja;
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId)
  SELECT N'plb_skladnikdefinicja', MAX(spd_Id) + 1 FROM plb_SkladnikDefinicja;

-- The institutions a component can name (sp_IdInstytucji), as the component
-- card prints them: the host's institution with its address.
CREATE VIEW vwPavSkladnikPlacowyInstytucja AS
  SELECT is_Id AS INSTYTUCJA_ID, is_Symbol AS INSTYTUCJA_SYMBOL, is_Rodzaj AS INSTYTUCJA_RODZAJ,
         is_WWW AS INSTYTUCJA_WWW, is_Email AS INSTYTUCJA_EMAIL, adr_Nazwa AS INSTYTUCJA_NAZWA,
         is_NazwaPelna AS INSTYTUCJA_NAZWAPELNA, is_Telefon AS INSTYTUCJA_TELEFON, is_Faks AS INSTYTUCJA_FAKS,
         NULLIF(LTRIM(ISNULL(adr_Ulica, N'') + ISNULL(N' ' + adr_NrDomu, N'') + ISNULL(N'/' + adr_NrLokalu, N'')), N'')
           AS INSTYTUCJA_ADRES,
         adr_Kod AS INSTYTUCJA_KOD, adr_Miejscowosc AS INSTYTUCJA_MIEJSCOWOSC, adr_Gmina AS INSTYTUCJA_GMINA,
         adr_Powiat AS INSTYTUCJA_POWIAT, is_NIP AS INSTYTUCJA_NIP
  FROM is__Instytucja LEFT JOIN adr__Ewid ON adr_IdObiektu = is_Id AND adr_TypObiektu = 5;

-- The value definitions on the component card: ID_SP the component, TYP the
-- owner (0 the component itself, 1 a contract), RODZAJ the kind (0 amount,
-- 1 expression, 2 script) with its amount, script text and description, and
-- the validity period.
CREATE VIEW vwPavCRSkladnikPlacowyDefinicje AS
  SELECT spd_IdSkladnika AS ID_SP, spd_TypObiektu AS TYP, spd_Id AS ID, spd_Typ AS RODZAJ,
         spd_Wartosc AS WARTOSC, spd_Skrypt AS SKRYPT, spd_Opis AS OPIS, spd_DataOd AS DATA_OD,
         spd_DataDo AS DATA_DO
  FROM plb_SkladnikDefinicja;

-- The pay-components list: every component with the period and description
-- of its open-ended definition and the name of its institution.
CREATE VIEW vwPavSkladnikiPlacowe AS
  SELECT sp.*, d.spd_DataOd AS spd_DataOd, d.spd_DataDo AS spd_DataDo, d.spd_Opis AS WARTOSC, a.adr_Nazwa AS adr_Nazwa
  FROM plb_Skladnik sp
  LEFT JOIN plb_SkladnikDefinicja d ON d.spd_IdSkladnika = sp.sp_Id AND d.spd_TypObiektu = 0 AND d.spd_DataDo IS NULL
  LEFT JOIN adr__Ewid a ON a.adr_IdObiektu = sp.sp_IdInstytucji AND a.adr_TypObiektu = 5;
