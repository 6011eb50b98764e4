-- The host's payroll records: employees with their opening balances, other
-- incomes, author's costs, earlier employment, addresses and bank accounts;
-- entities and users; employment contracts with their positions, working-time
-- fractions, pay components and pay sets; civil-law contracts; work calendars;
-- time records with absences, leave equivalents and locks; grade rates and
-- day attributes; bailiff and loan definitions with their settlement
-- positions, and charges, deductions, piece-work and commissions. Ids come
-- from pv_NastepnyId. Amounts are money, counts int, switches bit; dates
-- are whole days unless said.

-- Employees. pr_Plec: 1 a woman, 0 a man. pr_RodzajUbezp: 3 keeps the
-- second pension pillar apart.
CREATE TABLE pr_Pracownik (
  pr_Id int NOT NULL,
  pr_Imie nvarchar(50) NOT NULL,
  pr_Nazwisko nvarchar(80) NOT NULL,
  pr_DataUrodzenia datetime NULL,
  pr_Plec int NOT NULL DEFAULT 0,
  pr_RodzajUbezp int NOT NULL DEFAULT 0,
  pr_ZwolnienieZeSkladekFPIFGSPOd datetime NULL,
  pr_ZwolnienieZeSkladekFPIFGSPDo datetime NULL,
  pr_NieOgraniczajKosztyAutorskie bit NOT NULL DEFAULT 0,
  pr_MiejsceUrodzenia nvarchar(100) NULL,
  pr_PESEL nvarchar(11) NULL,
  pr_NIP nvarchar(20) NULL,
  pr_WWW nvarchar(100) NULL,
  pr_EMail nvarchar(100) NULL,
  CONSTRAINT PK_pr_Pracownik PRIMARY KEY (pr_Id),
  CONSTRAINT CK_pr_Pracownik_Plec CHECK (pr_Plec IN (0, 1))
);

-- Opening balances: one row per employee, made with the employee.
CREATE TABLE pr_BO (
  pbo_Id int NOT NULL,
  pbo_IdPracownika int NOT NULL,
  pbo_PodstEmRe money NOT NULL DEFAULT 0,
  pbo_PodstFEP money NOT NULL DEFAULT 0,
  pbo_PrzychodW money NOT NULL DEFAULT 0,
  pbo_KUPW money NOT NULL DEFAULT 0,
  pbo_SklSpolW money NOT NULL DEFAULT 0,
  pbo_ZwolZPIT money NOT NULL DEFAULT 0,
  pbo_KosztyPrawAutor money NOT NULL DEFAULT 0,
  pbo_ChorobaPodstawa money NOT NULL DEFAULT 0,
  pbo_DniChorobowe int NOT NULL DEFAULT 0,
  pbo_ChorobaMiesiac int NOT NULL DEFAULT 0,
  pbo_ChorobaWOst3Mies bit NOT NULL DEFAULT 0,
  pbo_CiagloscZasChor bit NOT NULL DEFAULT 0,
  pbo_ChorPodst1 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst1 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt1 money NOT NULL DEFAULT 0,
  pbo_UrSklZm1 money NOT NULL DEFAULT 0,
  pbo_UrGodz1 int NOT NULL DEFAULT 0,
  pbo_ChorPodst2 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst2 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt2 money NOT NULL DEFAULT 0,
  pbo_UrSklZm2 money NOT NULL DEFAULT 0,
  pbo_UrGodz2 int NOT NULL DEFAULT 0,
  pbo_ChorPodst3 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst3 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt3 money NOT NULL DEFAULT 0,
  pbo_UrSklZm3 money NOT NULL DEFAULT 0,
  pbo_UrGodz3 int NOT NULL DEFAULT 0,
  pbo_ChorPodst4 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst4 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt4 money NOT NULL DEFAULT 0,
  pbo_UrSklZm4 money NOT NULL DEFAULT 0,
  pbo_UrGodz4 int NOT NULL DEFAULT 0,
  pbo_ChorPodst5 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst5 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt5 money NOT NULL DEFAULT 0,
  pbo_UrSklZm5 money NOT NULL DEFAULT 0,
  pbo_UrGodz5 int NOT NULL DEFAULT 0,
  pbo_ChorPodst6 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst6 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt6 money NOT NULL DEFAULT 0,
  pbo_UrSklZm6 money NOT NULL DEFAULT 0,
  pbo_UrGodz6 int NOT NULL DEFAULT 0,
  pbo_ChorPodst7 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst7 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt7 money NOT NULL DEFAULT 0,
  pbo_UrSklZm7 money NOT NULL DEFAULT 0,
  pbo_UrGodz7 int NOT NULL DEFAULT 0,
  pbo_ChorPodst8 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst8 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt8 money NOT NULL DEFAULT 0,
  pbo_UrSklZm8 money NOT NULL DEFAULT 0,
  pbo_UrGodz8 int NOT NULL DEFAULT 0,
  pbo_ChorPodst9 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst9 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt9 money NOT NULL DEFAULT 0,
  pbo_UrSklZm9 money NOT NULL DEFAULT 0,
  pbo_UrGodz9 int NOT NULL DEFAULT 0,
  pbo_ChorPodst10 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst10 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt10 money NOT NULL DEFAULT 0,
  pbo_UrSklZm10 money NOT NULL DEFAULT 0,
  pbo_UrGodz10 int NOT NULL DEFAULT 0,
  pbo_ChorPodst11 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst11 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt11 money NOT NULL DEFAULT 0,
  pbo_UrSklZm11 money NOT NULL DEFAULT 0,
  pbo_UrGodz11 int NOT NULL DEFAULT 0,
  pbo_ChorPodst12 money NOT NULL DEFAULT 0,
  pbo_ChorWPodst12 bit NOT NULL DEFAULT 0,
  pbo_UrSklSt12 money NOT NULL DEFAULT 0,
  pbo_UrSklZm12 money NOT NULL DEFAULT 0,
  pbo_UrGodz12 int NOT NULL DEFAULT 0,
  pbo_ZaliczkiW money NOT NULL DEFAULT 0,
  pbo_PrzychodR money NOT NULL DEFAULT 0,
  pbo_ZaliczkiR money NOT NULL DEFAULT 0,
  pbo_KUPR money NOT NULL DEFAULT 0,
  pbo_SklSpolR money NOT NULL DEFAULT 0,
  pbo_Przychod money NOT NULL DEFAULT 0,
  pbo_Zaliczki money NOT NULL DEFAULT 0,
  pbo_KUP money NOT NULL DEFAULT 0,
  pbo_SklSpol money NOT NULL DEFAULT 0,
  pbo_PodstEmReW money NOT NULL DEFAULT 0,
  pbo_PodstEmReR money NOT NULL DEFAULT 0,
  pbo_SklZdr money NOT NULL DEFAULT 0,
  pbo_SklZdrW money NOT NULL DEFAULT 0,
  pbo_SklZdrR money NOT NULL DEFAULT 0,
  pbo_SklZdr2 money NOT NULL DEFAULT 0,
  pbo_SklZdr2W money NOT NULL DEFAULT 0,
  pbo_SklZdr2R money NOT NULL DEFAULT 0,
  pbo_UrlopWyp int NOT NULL DEFAULT 0,
  pbo_UrlopDobowyWymiar int NOT NULL DEFAULT 480,
  pbo_OkresyNieskladkowe nvarchar(1024) NULL,
  pbo_ZwolZPITW money NOT NULL DEFAULT 0,
  pbo_ZwolZPITR money NOT NULL DEFAULT 0,
  CONSTRAINT PK_pr_BO PRIMARY KEY (pbo_Id),
  CONSTRAINT UQ_pr_BO_Pracownik UNIQUE (pbo_IdPracownika)
);

-- Unpaid-leave periods of an employee's opening balances (both days included).
CREATE TABLE pr_OkresyUrlopowBezplatnych (
  oub_Id int NOT NULL,
  oub_IdBO int NOT NULL,
  oub_DataOd datetime NOT NULL,
  oub_DataDo datetime NOT NULL,
  CONSTRAINT PK_pr_OkresyUrlopowBezplatnych PRIMARY KEY (oub_Id)
);

-- Incomes from other sources by year and month.
CREATE TABLE pr_InneDochody (
  pid_Id int NOT NULL,
  pid_IdPracownika int NOT NULL,
  pid_Rok int NOT NULL,
  pid_Miesiac int NOT NULL,
  pid_Typ int NOT NULL DEFAULT 0,
  pid_Kwota money NOT NULL DEFAULT 0,
  CONSTRAINT PK_pr_InneDochody PRIMARY KEY (pid_Id),
  CONSTRAINT CK_pr_InneDochody_Miesiac CHECK (pid_Miesiac BETWEEN 1 AND 12)
);

-- Author's-rights costs taken elsewhere in a year.
CREATE TABLE pr_KosztyZPrawAutorskich (
  pka_Id int NOT NULL,
  pka_IdPracownika int NOT NULL,
  pka_Rok int NOT NULL,
  pka_Kwota money NOT NULL DEFAULT 0,
  CONSTRAINT PK_pr_KosztyZPrawAutorskich PRIMARY KEY (pka_Id)
);

-- Periods of employment: in this company (pza_WFirmie 1) or earlier ones;
-- the seniority counts them. pza_DniChoroby: sick days paid in the period.
CREATE TABLE pr_Zatrudnienie (
  pza_Id int NOT NULL,
  pza_IdPracownika int NOT NULL,
  pza_Pracodawca nvarchar(200) NULL,
  pza_DataOd datetime NOT NULL,
  pza_DataDo datetime NULL,
  pza_WFirmie bit NOT NULL DEFAULT 0,
  pza_DniChoroby int NOT NULL DEFAULT 0,
  CONSTRAINT PK_pr_Zatrudnienie PRIMARY KEY (pza_Id)
);

-- Participation in the employee capital plan, by period. A NULL rate is the
-- statutory one of the day (the rates service); additional rates are 0 then.
CREATE TABLE pr_UczestnictwoPPK (
  ppu_Id int NOT NULL,
  ppu_IdPracownika int NOT NULL,
  ppu_DataOd datetime NOT NULL,
  ppu_DataDo datetime NULL,
  ppu_WplataDodatkowaPracodawcy money NULL,
  ppu_WplataPodstawowaPracownika money NULL,
  ppu_WplataDodatkowaPracownika money NULL,
  CONSTRAINT PK_pr_UczestnictwoPPK PRIMARY KEY (ppu_Id)
);

-- Addresses of entities (adr_TypObiektu 1: an employee, 5: an institution,
-- whose name is the address's): the current one, and its earlier forms from
-- a day on. adr_TypAdresu is the address book's type of an address: 0 the
-- company's, 1 a contractor's main address, 2 its correspondence and 4 its
-- delivery address, 3 an employee, 5 an institution, 6 a partner, 12 a
-- contact person (13 and 14 its correspondence and delivery addresses), 15
-- a user.
CREATE TABLE adr__Ewid (
  adr_Id int NOT NULL,
  adr_IdObiektu int NOT NULL,
  adr_TypObiektu int NOT NULL,
  adr_TypAdresu int NULL,
  adr_Nazwa nvarchar(200) NOT NULL,
  adr_Ulica nvarchar(100) NULL,
  adr_NrDomu nvarchar(20) NULL,
  adr_NrLokalu nvarchar(20) NULL,
  adr_Kod nvarchar(10) NULL,
  adr_Miejscowosc nvarchar(100) NULL,
  adr_Gmina nvarchar(100) NULL,
  adr_Powiat nvarchar(100) NULL,
  adr_Wojewodztwo nvarchar(100) NULL,
  adr_Kraj nvarchar(100) NULL,
  adr_NazwaPelna nvarchar(255) NULL,
  adr_Adres nvarchar(255) NULL,
  adr_NIP nvarchar(20) NULL,
  adr_Poczta nvarchar(100) NULL,
  adr_Skrytka nvarchar(20) NULL,
  adr_IdGminy int NULL,
  adr_IdWojewodztwo int NULL,
  adr_IdPanstwo int NULL,
  adr_Telefon nvarchar(50) NULL,
  adr_Faks nvarchar(50) NULL,
  adr_Symbol nvarchar(20) NULL,
  CONSTRAINT PK_adr__Ewid PRIMARY KEY (adr_Id)
);
CREATE TABLE adr_Historia (
  adrh_Id int NOT NULL,
  adrh_IdAdresu int NOT NULL,
  adrh_DataOd datetime NOT NULL,
  adrh_Nazwa nvarchar(200) NOT NULL,
  adrh_Ulica nvarchar(100) NULL,
  adrh_NrDomu nvarchar(20) NULL,
  adrh_Kod nvarchar(10) NULL,
  adrh_Miejscowosc nvarchar(100) NULL,
  CONSTRAINT PK_adr_Historia PRIMARY KEY (adrh_Id)
);

-- Institutions the company pays or reports to (tax offices, insurers,
-- funds, unions), with the kind the host gives them; the name and address
-- are the institution's address (adr_TypObiektu 5).
CREATE TABLE is__Instytucja (
  is_Id int NOT NULL,
  is_Symbol nvarchar(20) NOT NULL,
  is_Rodzaj int NULL,
  is_NazwaPelna nvarchar(255) NULL,
  is_NIP nvarchar(20) NULL,
  is_Telefon nvarchar(30) NULL,
  is_Faks nvarchar(30) NULL,
  is_Email nvarchar(100) NULL,
  is_WWW nvarchar(100) NULL,
  CONSTRAINT PK_is__Instytucja PRIMARY KEY (is_Id)
);

-- Entities (pd_Typ 0: the company, 1: an employee) and the company's users.
-- The company's row holds the first day of its first payout month (NULL
-- until set) and the year of the opening balances a conversion brought over
-- (NULL when none).
CREATE TABLE pd__Podmiot (
  pd_Id int NOT NULL,
  pd_Typ int NOT NULL,
  pd_IdObiektu int NULL,
  pd_Symbol nvarchar(40) NULL,
  pd_Nazwa nvarchar(200) NOT NULL,
  pd_Regon nvarchar(20) NULL,
  pd_WWW nvarchar(100) NULL,
  pd_Email nvarchar(100) NULL,
  pd_FormaPrawna int NULL,
  pd_MiesiacPierwszejWyplaty datetime NULL,
  pd_RokBoZulPav int NULL,
  pd_CRM bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_pd__Podmiot PRIMARY KEY (pd_Id)
);
-- The company's own row, made with every database.
INSERT INTO pd__Podmiot (pd_Id, pd_Typ, pd_Nazwa) VALUES (1, 0, N'Firma');
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (N'pd__podmiot', 2);
CREATE TABLE pd_Uzytkownik (
  uz_Id int NOT NULL,
  uz_Identyfikator nvarchar(50) NOT NULL,
  uz_Imie nvarchar(50) NULL,
  uz_Nazwisko nvarchar(80) NULL,
  uz_Program int NULL,
  uz_GaduGadu nvarchar(20) NULL,
  uz_Skype nvarchar(50) NULL,
  uz_EMail nvarchar(100) NULL,
  uz_ShowTutorialSMS bit NOT NULL DEFAULT 1,
  CONSTRAINT PK_pd_Uzytkownik PRIMARY KEY (uz_Id)
);

-- Bank accounts of entities (rb_TypObiektu 0: the company, 1: an employee,
-- 3: an institution; rb_Status 'N' in use, 'U' removed; rb_IdWaluty the
-- account's currency). How a contract's transfer is split over the
-- accounts is the contract's (plb_UmowaPrzelewy, plb_UmowaCPPrzelewy).
CREATE TABLE rb__RachBankowy (
  rb_Id int NOT NULL,
  rb_IdObiektu int NOT NULL,
  rb_TypObiektu int NOT NULL,
  rb_Numer nvarchar(50) NOT NULL,
  rb_Nazwa nvarchar(100) NULL,
  rb_Bank nvarchar(100) NULL,
  rb_IdWaluty nvarchar(3) NOT NULL DEFAULT 'PLN',
  rb_Podstawowy bit NOT NULL DEFAULT 0,
  rb_Status nchar(1) NOT NULL DEFAULT 'N',
  CONSTRAINT PK_rb__RachBankowy PRIMARY KEY (rb_Id)
);

-- Work calendars: the day norm and night norm in minutes and the week
-- pattern, seven digits from Monday: 0 a working day, 1 a free day, 2 a
-- Sunday or holiday. Poland's public holidays are free days of every
-- calendar; kald_ rows change single days (type and norm).
CREATE TABLE kal_Kalendarz (
  kal_Id int NOT NULL,
  kal_Nazwa nvarchar(100) NOT NULL,
  kal_Norma int NOT NULL DEFAULT 480,
  kal_NormaNocna int NOT NULL DEFAULT 0,
  kal_Tydzien nvarchar(7) NOT NULL DEFAULT N'0000012',
  CONSTRAINT PK_kal_Kalendarz PRIMARY KEY (kal_Id),
  CONSTRAINT CK_kal_Kalendarz_Norma CHECK (kal_Norma BETWEEN 0 AND 1440 AND kal_NormaNocna BETWEEN 0 AND 1440)
);
INSERT INTO kal_Kalendarz (kal_Id, kal_Nazwa, kal_Norma, kal_NormaNocna, kal_Tydzien)
  VALUES (1, N'Podstawowy', 480, 0, N'0000012');
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (N'kal_kalendarz', 2);
CREATE TABLE kal_Dzien (
  kald_IdKalendarza int NOT NULL,
  kald_Data datetime NOT NULL,
  kald_Typ int NOT NULL,
  kald_Norma int NOT NULL DEFAULT 0,
  kald_NormaNocna int NOT NULL DEFAULT 0,
  CONSTRAINT PK_kal_Dzien PRIMARY KEY (kald_IdKalendarza, kald_Data),
  CONSTRAINT CK_kal_Dzien_Typ CHECK (kald_Typ IN (0, 1, 2))
);

-- Time records of employees from ecp_Data to ecp_DataDo: ecp_RodzajZapisu 0
-- work (minutes worked, at night, paid overtime and paid night overtime per
-- day, overtime to settle, absence to deduct and to settle, time off given
-- for overtime, and the hour range ecp_GodzOd to ecp_GodzDo in minutes from
-- midnight), 1 an absence (its ecp_Absencja row). Corrections
-- of settled months carry ecp_Korekta and the payout that settles them.
CREATE TABLE ecp__Zapis (
  ecp_Id int NOT NULL,
  ecp_IdPrac int NOT NULL,
  ecp_Data datetime NOT NULL,
  ecp_DataDo datetime NOT NULL,
  ecp_RodzajZapisu int NOT NULL,
  ecp_Minuty int NOT NULL DEFAULT 0,
  ecp_MinutyNocne int NOT NULL DEFAULT 0,
  ecp_NadgodzinyPlatne int NOT NULL DEFAULT 0,
  ecp_NadgodzinyNocnePlatne int NOT NULL DEFAULT 0,
  ecp_NadgodzinyDoRozl int NOT NULL DEFAULT 0,
  ecp_NieobecnoscDoPotr int NOT NULL DEFAULT 0,
  ecp_NieobecnoscDoRozl int NOT NULL DEFAULT 0,
  ecp_CzasWolny int NOT NULL DEFAULT 0,
  ecp_GodzOd int NULL,
  ecp_GodzDo int NULL,
  ecp_IdAtrybutu int NULL,
  ecp_Korekta bit NOT NULL DEFAULT 0,
  ecp_KorektaRozliczWyplata bit NOT NULL DEFAULT 0,
  ecp_KorektaIdRozliczajacejWyplaty int NULL,
  ecp_IdWyplaty int NULL,
  CONSTRAINT PK_ecp__Zapis PRIMARY KEY (ecp_Id),
  CONSTRAINT CK_ecp__Zapis_Okres CHECK (ecp_DataDo >= ecp_Data),
  CONSTRAINT CK_ecp__Zapis_Rodzaj CHECK (ecp_RodzajZapisu IN (0, 1))
);

-- Absences: the kind (0 sickness, 1 holiday, 2 maternity, 3 unpaid leave,
-- 4 excused unpaid, 5 paid time off, 6 occasional paid leave, 7 paid
-- standby, 8 childcare, 9 unexcused, 10 excused paid, 11 training, 12
-- military service, 13 job search, 14 holiday on demand), the ZUS benefit
-- code, the percentage paid, the occupational and rehabilitation switches
-- with the benefit percentage, the maternity switch, how holiday pay is
-- reckoned (fixed part 0, 3 or 12 months; variable part 3 or 12), the
-- childcare leave base and the month parts of the holiday base.
CREATE TABLE ecp_Absencja (
  ecpa_Id int NOT NULL,
  ecpa_IdZapis int NOT NULL,
  ecpa_Rodzaj int NOT NULL,
  ecpa_Kod nvarchar(10) NULL,
  ecpa_Procent money NOT NULL DEFAULT 100,
  ecpa_Zawodowa bit NOT NULL DEFAULT 0,
  ecpa_Flaga bit NOT NULL DEFAULT 0,
  ecpa_Kwota money NOT NULL DEFAULT 0,
  ecpa_Macierzynski bit NOT NULL DEFAULT 0,
  ecpa_UrlJakStale int NOT NULL DEFAULT 0,
  ecpa_UrlJakZmienne int NOT NULL DEFAULT 3,
  ecpa_PodstawaUrlWych money NULL,
  ecpa_MiesSkladStale money NOT NULL DEFAULT 0,
  ecpa_MiesSkladZmienne money NOT NULL DEFAULT 0,
  CONSTRAINT PK_ecp_Absencja PRIMARY KEY (ecpa_Id),
  CONSTRAINT UQ_ecp_Absencja_Zapis UNIQUE (ecpa_IdZapis),
  CONSTRAINT CK_ecp_Absencja_Rodzaj CHECK (ecpa_Rodzaj BETWEEN 0 AND 14)
);

-- Leave equivalents to pay: minutes of leave, how the fixed and variable
-- parts are reckoned, the two bases, the daily norm and the settling month.
CREATE TABLE ecp_Ekwiwalent (
  ekw_Id int NOT NULL,
  ekw_IdPrac int NOT NULL,
  ekw_Godziny int NOT NULL DEFAULT 0,
  ekw_SposobStale int NOT NULL DEFAULT 0,
  ekw_SposobZmienne int NOT NULL DEFAULT 3,
  ekw_SkladnStale money NOT NULL DEFAULT 0,
  ekw_SkladnZmienne money NOT NULL DEFAULT 0,
  ekw_Wymiar int NOT NULL DEFAULT 480,
  ekw_MiesRozl datetime NULL,
  ekw_Wartosc money NOT NULL DEFAULT 0,
  CONSTRAINT PK_ecp_Ekwiwalent PRIMARY KEY (ekw_Id)
);

-- Time records settled by a document (ecpb_RodzajObiektu 0: a payout) over
-- a period.
CREATE TABLE ecp_Blokada (
  ecpb_Id int NOT NULL,
  ecpb_IdPrac int NOT NULL,
  ecpb_IdObiektu int NOT NULL,
  ecpb_RodzajObiektu int NOT NULL DEFAULT 0,
  ecpb_Od datetime NOT NULL,
  ecpb_Do datetime NOT NULL,
  CONSTRAINT PK_ecp_Blokada PRIMARY KEY (ecpb_Id)
);

-- Grade rates: monthly, daily and hourly bounds of a grade.
CREATE TABLE sl_StawkaZaszeregowania (
  sza_Id int NOT NULL,
  sza_Nazwa nvarchar(100) NOT NULL,
  sza_MiesiecznaMin money NOT NULL DEFAULT 0,
  sza_MiesiecznaMax money NOT NULL DEFAULT 0,
  sza_DziennaMin money NOT NULL DEFAULT 0,
  sza_DziennaMax money NOT NULL DEFAULT 0,
  sza_GodzinowaMin money NOT NULL DEFAULT 0,
  sza_GodzinowaMax money NOT NULL DEFAULT 0,
  CONSTRAINT PK_sl_StawkaZaszeregowania PRIMARY KEY (sza_Id)
);

-- Attributes of hours and days with their factor in percent.
CREATE TABLE sl_PavAtrybutGodzinDni (
  agd_Id int NOT NULL,
  agd_Nazwa nvarchar(100) NOT NULL,
  agd_Wspolczynnik money NOT NULL DEFAULT 100,
  CONSTRAINT PK_sl_PavAtrybutGodzinDni PRIMARY KEY (agd_Id)
);

-- Bailiff attachments (kp_Rodzaj 0) and employee loans (1): the deduction
-- component carrying the instalments, the priority (lower first), the sum
-- to recover and the instalment (0: as much as the free amount allows).
CREATE TABLE kp_KomornikPozyczkaDefinicja (
  kp_Id int NOT NULL,
  kp_IdPracownika int NOT NULL,
  kp_Rodzaj int NOT NULL DEFAULT 0,
  kp_IdSkladnika int NOT NULL,
  kp_PriorytetPotracenia int NOT NULL DEFAULT 0,
  kp_Kwota money NOT NULL DEFAULT 0,
  kp_KwotaRaty money NOT NULL DEFAULT 0,
  kp_Opis nvarchar(200) NULL,
  CONSTRAINT PK_kp_KomornikPozyczkaDefinicja PRIMARY KEY (kp_Id),
  CONSTRAINT CK_kp_KomornikPozyczkaDefinicja_Rodzaj CHECK (kp_Rodzaj IN (0, 1))
);

-- Settlement positions of a definition: what a document (a payout) computed
-- and deducted.
CREATE TABLE kp_PozycjaDefinicji (
  kpp_Id int NOT NULL,
  kpp_IdDefinicji int NOT NULL,
  kpp_IdDokumentRozliczajacy int NULL,
  kpp_Data datetime NULL,
  kpp_Opis nvarchar(200) NULL,
  kpp_Dokument nvarchar(100) NULL,
  kpp_KwotaWyliczona money NOT NULL DEFAULT 0,
  kpp_KwotaPotracona money NOT NULL DEFAULT 0,
  kpp_Status int NOT NULL DEFAULT 0,
  kpp_Dodatkowe money NULL,
  CONSTRAINT PK_kp_PozycjaDefinicji PRIMARY KEY (kpp_Id)
);

-- Charges and deductions (nalp_Rodzaj 0), piece-work (1) and commissions (2)
-- of an employee on a day, settled by the payout nalp_IdWyplaty.
CREATE TABLE kp_NaliczeniePotracenie (
  nalp_Id int NOT NULL,
  nalp_IdPracownika int NOT NULL,
  nalp_IdSkladnika int NULL,
  nalp_Rodzaj int NOT NULL DEFAULT 0,
  nalp_Data datetime NOT NULL,
  nalp_Kwota money NOT NULL DEFAULT 0,
  nalp_Opis nvarchar(200) NULL,
  nalp_IdWyplaty int NULL,
  CONSTRAINT PK_kp_NaliczeniePotracenie PRIMARY KEY (nalp_Id),
  CONSTRAINT CK_kp_NaliczeniePotracenie_Rodzaj CHECK (nalp_Rodzaj IN (0, 1, 2))
);

-- Employment contracts.
CREATE TABLE plb_Umowa (
  up_Id int NOT NULL,
  up_IdPracownika int NOT NULL,
  up_Numer nvarchar(50) NOT NULL,
  up_DataOd datetime NOT NULL,
  up_DataDo datetime NULL,
  up_DataRozwiazania datetime NULL,
  -- The contract's kind: 1 open-ended (nieokreślony), 2 fixed-term
  -- (określony), 3 probation (okres próbny), 4 until childbirth (do dnia
  -- porodu), 5 replacement (na zastępstwo), 6 a task (na wykonanie zadania).
  up_Rodzaj int NULL,
  up_SposobRozliczaniaUrlopu int NOT NULL DEFAULT 0,
  up_SposobRozliczaniaPoZbilansowaniu int NOT NULL DEFAULT 0,
  up_KosztyUzyskania int NOT NULL DEFAULT 1,
  up_PrzelewNaKonto int NOT NULL DEFAULT 0,
  up_Uczen int NOT NULL DEFAULT 0,
  up_ISPLiczbaProgow int NOT NULL DEFAULT 0,
  up_IndywidLiczbaDniWynChor int NOT NULL DEFAULT 0,
  up_PrzelewKwota money NOT NULL DEFAULT 0,
  up_PrzelewProcent money NOT NULL DEFAULT 0,
  up_ISPProg1 money NOT NULL DEFAULT 0,
  up_ISPProg2 money NOT NULL DEFAULT 0,
  up_ISPStopa1 money NOT NULL DEFAULT 0,
  up_ISPStopa2 money NOT NULL DEFAULT 0,
  up_ISPStopa3 money NOT NULL DEFAULT 0,
  up_ISPUlgaMiesieczna money NOT NULL DEFAULT 0,
  up_ISPKoszty money NOT NULL DEFAULT 0,
  up_IndywidWynMinKwota money NOT NULL DEFAULT 0,
  up_CzyOdliczacUlge bit NOT NULL DEFAULT 1,
  up_CzyNaliczacPodatek bit NOT NULL DEFAULT 1,
  up_CzyNaliczacZaliczke bit NOT NULL DEFAULT 1,
  up_CzyNaliczacEmer bit NOT NULL DEFAULT 1,
  up_CzyNaliczacRent bit NOT NULL DEFAULT 1,
  up_CzyNaliczacChor bit NOT NULL DEFAULT 1,
  up_CzyNaliczacWyp bit NOT NULL DEFAULT 1,
  up_CzyNaliczacZdr bit NOT NULL DEFAULT 1,
  up_CzyNaliczacFP bit NOT NULL DEFAULT 1,
  up_CzyNaliczacFGSP bit NOT NULL DEFAULT 1,
  up_CzyNaliczacFEP bit NOT NULL DEFAULT 0,
  up_CzyLiczycAutoFP bit NOT NULL DEFAULT 0,
  up_IndywidSkalaPodatk bit NOT NULL DEFAULT 0,
  up_IndywidWynChor bit NOT NULL DEFAULT 0,
  up_IndywidWynMin bit NOT NULL DEFAULT 0,
  -- The employee's statements of the law of 2022 and 2023: the part of the
  -- reducing amount (12, 24 or 36: 1/12, 1/24, 1/36; none is
  -- up_CzyOdliczacUlge 0), the middle-class relief (January to June 2022)
  -- and the request that the advance not be limited to the rules of 2021.
  up_KwotaZmniejszajacaCzesc int NOT NULL DEFAULT 12,
  up_UlgaKlasySredniej bit NOT NULL DEFAULT 1,
  up_BezLimituZaliczki2021 bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_Umowa PRIMARY KEY (up_Id),
  CONSTRAINT CK_plb_Umowa_KwotaZmniejszajaca CHECK (up_KwotaZmniejszajacaCzesc IN (12, 24, 36)),
  CONSTRAINT CK_plb_Umowa_Okres CHECK (up_DataDo IS NULL OR up_DataDo >= up_DataOd),
  CONSTRAINT CK_plb_Umowa_Rodzaj CHECK (up_Rodzaj IS NULL OR up_Rodzaj BETWEEN 1 AND 6)
);

-- Positions of a contract by period, with their grade (sza_Id).
CREATE TABLE plb_UmowaDzialStanowisko (
  udz_Id int NOT NULL,
  udz_IdUmowy int NOT NULL,
  udz_IdKategorii int NULL,
  udz_Dzial nvarchar(100) NULL,
  udz_Stanowisko nvarchar(100) NULL,
  udz_DataOd datetime NOT NULL,
  udz_DataDo datetime NULL,
  udz_CzyNaliczacFEP bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_UmowaDzialStanowisko PRIMARY KEY (udz_Id)
);

-- The work calendar and working-time fraction of a contract by period, and
-- the minutes after which overtime is paid.
CREATE TABLE plb_UmowaKalendarz (
  uk_Id int NOT NULL,
  uk_IdUmowy int NOT NULL,
  uk_IdKalendarza int NOT NULL DEFAULT 1,
  uk_DataOd datetime NOT NULL,
  uk_DataDo datetime NULL,
  uk_WymiarLicznik int NOT NULL DEFAULT 1,
  uk_WymiarMianownik int NOT NULL DEFAULT 1,
  uk_DodatekZaNadgodzinyPo int NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_UmowaKalendarz PRIMARY KEY (uk_Id),
  CONSTRAINT CK_plb_UmowaKalendarz_Wymiar CHECK (uk_WymiarLicznik > 0 AND uk_WymiarMianownik > 0
    AND uk_WymiarLicznik <= uk_WymiarMianownik)
);

-- Pay components of a contract, its pay sets and their components (ups_Id).
CREATE TABLE plb_UmowaSkladnik (
  ups_Id int NOT NULL,
  ups_IdUmowy int NOT NULL,
  ups_IdSkladnika int NOT NULL,
  CONSTRAINT PK_plb_UmowaSkladnik PRIMARY KEY (ups_Id)
);
CREATE TABLE plb_UmowaZestaw (
  upz_Id int NOT NULL,
  upz_IdUmowy int NOT NULL,
  upz_Nazwa nvarchar(100) NOT NULL,
  upz_RozliczacECP bit NOT NULL DEFAULT 1,
  upz_RozliczacNadgodziny bit NOT NULL DEFAULT 0,
  upz_RozliczacAkordy bit NOT NULL DEFAULT 0,
  upz_RozliczacProwizje bit NOT NULL DEFAULT 0,
  upz_RozliczacNaliczeniaPotracenia bit NOT NULL DEFAULT 0,
  upz_RozliczacPotraceniaKomornicze bit NOT NULL DEFAULT 0,
  upz_UzupelniacDoMinimalnej bit NOT NULL DEFAULT 1,
  upz_IdSzablonuLP int NULL,
  upz_McWyplacania1 bit NOT NULL DEFAULT 1,
  upz_McWyplacania2 bit NOT NULL DEFAULT 1,
  upz_McWyplacania3 bit NOT NULL DEFAULT 1,
  upz_McWyplacania4 bit NOT NULL DEFAULT 1,
  upz_McWyplacania5 bit NOT NULL DEFAULT 1,
  upz_McWyplacania6 bit NOT NULL DEFAULT 1,
  upz_McWyplacania7 bit NOT NULL DEFAULT 1,
  upz_McWyplacania8 bit NOT NULL DEFAULT 1,
  upz_McWyplacania9 bit NOT NULL DEFAULT 1,
  upz_McWyplacania10 bit NOT NULL DEFAULT 1,
  upz_McWyplacania11 bit NOT NULL DEFAULT 1,
  upz_McWyplacania12 bit NOT NULL DEFAULT 1,
  CONSTRAINT PK_plb_UmowaZestaw PRIMARY KEY (upz_Id)
);
CREATE TABLE plb_UmowaZestawSkladnik (
  upzs_Id int NOT NULL,
  upzs_IdZestawu int NOT NULL,
  upzs_IdSkladnika int NOT NULL,
  CONSTRAINT PK_plb_UmowaZestawSkladnik PRIMARY KEY (upzs_Id)
);

-- Civil-law contracts of an employee: ucp_RodzajUmowy 1 specific work, 2
-- mandate (counted in the month sums of payouts), 3 management contract.
-- What the host's contract object answers its bills: the numbering format
-- (host_FormatNumeracji) and text of their numbers, the bill text
-- (sl_PavTrescDok), income kind and category; the costs (ucp_RodzajKosztow 1
-- a percent, 2 a fixed amount) with the author-rights flag; the tax percent
-- (NULL: the statutory rate at the bill's date); the thirteen insurance
-- switches; the split of what the contractor receives (ucp_PrzelewRodzaj 0:
-- ucp_PrzelewProcent of it plus ucp_PrzelewKwota by transfer); whether the
-- under-26 exemption is admitted; the waiting days of sickness cover.
CREATE TABLE plb_UmowaCP (
  ucp_Id int NOT NULL,
  ucp_IdPracownika int NOT NULL,
  ucp_RodzajUmowy int NOT NULL DEFAULT 0,
  ucp_Numer nvarchar(50) NULL,
  ucp_DataOd datetime NULL,
  ucp_DataDo datetime NULL,
  ucp_Kwota money NOT NULL DEFAULT 0,
  ucp_OgraniczKwoteRachunkow bit NOT NULL DEFAULT 0,
  ucp_KontrolujStawkeMinimalna int NOT NULL DEFAULT 0,
  ucp_NieKontrolujSkladek bit NOT NULL DEFAULT 0,
  ucp_IdNumeracji int NULL,
  ucp_TekstNumeracji nvarchar(50) NULL,
  ucp_IdTresciRachunku int NULL,
  ucp_RodzajPrzychodu int NULL,
  ucp_IdKategorii int NULL,
  ucp_UnikaniePodwOpodatk smallint NOT NULL DEFAULT 0,
  ucp_RodzajKosztow int NOT NULL DEFAULT 1,
  ucp_KosztyKwota money NOT NULL DEFAULT 0,
  ucp_KosztyProcent money NOT NULL DEFAULT 20,
  ucp_KosztyAutorskie bit NOT NULL DEFAULT 0,
  ucp_PodatekProcent money NULL,
  ucp_SkladkaUbezpEm bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpRe bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpChor int NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpWyp int NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpZdr bit NOT NULL DEFAULT 0,
  ucp_SkladkaFP bit NOT NULL DEFAULT 0,
  ucp_SkladkaFGSP bit NOT NULL DEFAULT 0,
  ucp_SkladkaFEP bit NOT NULL DEFAULT 0,
  ucp_BezLimituPodstChor bit NOT NULL DEFAULT 0,
  ucp_ZdrowotneDoOdliczenia bit NOT NULL DEFAULT 0,
  ucp_ZdrowotneNieodliczane bit NOT NULL DEFAULT 0,
  ucp_Przelacznik12 bit NOT NULL DEFAULT 0,
  ucp_FPOdMinimalnej bit NOT NULL DEFAULT 0,
  ucp_TekstFEP nvarchar(50) NULL,
  ucp_PrzelewRodzaj int NOT NULL DEFAULT 0,
  ucp_PrzelewKwota money NOT NULL DEFAULT 0,
  ucp_PrzelewProcent money NOT NULL DEFAULT 100,
  ucp_ZwolnienieMlodych bit NOT NULL DEFAULT 0,
  ucp_DniOczekiwania int NOT NULL DEFAULT 0,
  -- The statement (PIT-2) of a contract taxed by the scale, from 2023: 0
  -- none, 12, 24 or 36 (1/12, 1/24, 1/36 of the reducing amount).
  ucp_KwotaZmniejszajacaCzesc int NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_UmowaCP PRIMARY KEY (ucp_Id),
  CONSTRAINT CK_plb_UmowaCP_KwotaZmniejszajaca CHECK (ucp_KwotaZmniejszajacaCzesc IN (0, 12, 24, 36))
);
