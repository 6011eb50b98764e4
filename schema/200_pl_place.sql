-- The basic payroll of the Vedor module: payroll lists with their payouts and
-- the payouts' pay-component rows, the dates the tax advances of a month were
-- transferred, employment contracts with their dated pay components,
-- civil-law contracts with their bills; and the implementation data it keeps
-- in the host's records (110_pr.sql: the company's first payout month, the
-- parts of the under-26 exemption in the opening balances). Ids come from
-- pv_NastepnyId. Amounts are money, switches bit, dates whole days.
--
-- Hand-over states (lp_StatusImportu, lp_StatusImportuSkladek,
-- ru_StatusImportu, ru_StatusImportuSkladek): 0 not handed over, 1 handed
-- over, 2 handed over and changed since, 3 posted, 4 import in progress,
-- 5 locked for import.

-- Payroll lists: lp_Data the list's month (its first day), lp_Glowna a main
-- list (one main payout per contract and month), lp_DataWyplaty the payout
-- date, lp_RokPrzychodu the year of income.
CREATE TABLE pl_ListaPlac (
  lp_Id int NOT NULL,
  lp_Numer nvarchar(50) NOT NULL,
  lp_Tytul nvarchar(100) NULL,
  lp_Data datetime NOT NULL,
  lp_Glowna bit NOT NULL DEFAULT 1,
  lp_DataWyplaty datetime NULL,
  lp_RokPrzychodu int NULL,
  lp_DataZUS datetime NULL,
  lp_IdKategorii int NULL,
  lp_Zatwierdzona bit NOT NULL DEFAULT 0,
  lp_StatusImportu int NOT NULL DEFAULT 0,
  lp_StatusImportuSkladek int NOT NULL DEFAULT 0,
  CONSTRAINT PK_pl_ListaPlac PRIMARY KEY (lp_Id),
  CONSTRAINT UQ_pl_ListaPlac_Numer UNIQUE (lp_Numer),
  CONSTRAINT CK_pl_ListaPlac_Status CHECK (lp_StatusImportu BETWEEN 0 AND 5 AND lp_StatusImportuSkladek BETWEEN 0 AND 5)
);
CREATE INDEX IX_pl_ListaPlac_Data ON pl_ListaPlac (lp_Data);

-- Employment contracts of the basic payroll. up_KosztyUzyskania: 0 none,
-- 1 standard, 2 raised; up_PrzelewNaKonto: 0 none, 1 the whole amount,
-- 2 up_PrzelewKwota by transfer. up_EtatLicznik / up_EtatMianownik: the
-- working-time fraction.
CREATE TABLE pl_UmowaOPrace (
  up_Id int NOT NULL,
  up_IdPracownika int NOT NULL,
  up_Numer nvarchar(50) NOT NULL,
  up_Rodzaj int NULL,
  up_DataOd datetime NOT NULL,
  up_DataDo datetime NULL,
  up_EtatLicznik int NOT NULL DEFAULT 1,
  up_EtatMianownik int NOT NULL DEFAULT 1,
  up_Rozwiazana bit NOT NULL DEFAULT 0,
  up_DataRozwiazania datetime NULL,
  up_PowodRozwiazania nvarchar(255) NULL,
  up_TytulUbezp nvarchar(4) NULL,
  up_GenerowanyRaport int NULL,
  up_KosztyUzyskania int NOT NULL DEFAULT 1,
  up_CzyOdliczacUlge bit NOT NULL DEFAULT 1,
  up_CzyNaliczacPodatek bit NOT NULL DEFAULT 1,
  up_CzyNaliczacFP bit NOT NULL DEFAULT 1,
  up_CzyNaliczacFGSP bit NOT NULL DEFAULT 1,
  up_PrzelewNaKonto int NOT NULL DEFAULT 0,
  up_PrzelewKwota money NULL DEFAULT 0,
  up_Tresc ntext NULL,
  -- The employee's statements of the law of 2022 and 2023, as plb_Umowa
  -- keeps them.
  up_KwotaZmniejszajacaCzesc int NOT NULL DEFAULT 12,
  up_UlgaKlasySredniej bit NOT NULL DEFAULT 1,
  up_BezLimituZaliczki2021 bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_pl_UmowaOPrace PRIMARY KEY (up_Id),
  CONSTRAINT CK_pl_UmowaOPrace_KwotaZmniejszajaca CHECK (up_KwotaZmniejszajacaCzesc IN (12, 24, 36)),
  CONSTRAINT UQ_pl_UmowaOPrace_Numer UNIQUE (up_Numer),
  CONSTRAINT CK_pl_UmowaOPrace_Koszty CHECK (up_KosztyUzyskania IN (0, 1, 2)),
  CONSTRAINT CK_pl_UmowaOPrace_Przelew CHECK (up_PrzelewNaKonto IN (0, 1, 2))
);
CREATE INDEX IX_pl_UmowaOPrace_Pracownik ON pl_UmowaOPrace (up_IdPracownika);

-- A contract's pay components from pay-component templates, each valid from
-- ups_DataOd to ups_DataDo (NULL: without end).
CREATE TABLE pl_UmowaOPraceSkladnik (
  ups_Id int NOT NULL,
  ups_IdUmowy int NOT NULL,
  ups_IdWzorca int NULL,
  ups_NazwaSkladnika nvarchar(100) NULL,
  ups_Wartosc money NULL DEFAULT 0,
  ups_Parametr money NULL DEFAULT 1,
  ups_DataOd datetime NOT NULL,
  ups_DataDo datetime NULL,
  CONSTRAINT PK_pl_UmowaOPraceSkladnik PRIMARY KEY (ups_Id)
);
CREATE INDEX IX_pl_UmowaOPraceSkladnik_Umowa ON pl_UmowaOPraceSkladnik (ups_IdUmowy);

-- Payouts: one per contract on a list, its amounts column by column.
CREATE TABLE pl_Wyplata (
  wyp_Id int NOT NULL,
  wyp_IdListyPlac int NOT NULL,
  wyp_IdUmowy int NOT NULL,
  wyp_IdOsobyWyst int NULL,
  wyp_Opis nvarchar(255) NULL,
  wyp_BrPodstawa money NULL DEFAULT 0,
  wyp_BrGodzNadliczbowe money NULL DEFAULT 0,
  wyp_BrGodzNocne money NULL DEFAULT 0,
  wyp_BrAkord money NULL DEFAULT 0,
  wyp_BrProwizja money NULL DEFAULT 0,
  wyp_BrPremiaProcOdPodst money NULL DEFAULT 0,
  wyp_BrPremiaUznaniowa money NULL DEFAULT 0,
  wyp_BrNagrodaRegul money NULL DEFAULT 0,
  wyp_BrWynagrChorob money NULL DEFAULT 0,
  wyp_BrWynagrUrlop money NULL DEFAULT 0,
  wyp_BrEkwiwalentZaUrlop money NULL DEFAULT 0,
  wyp_BrDodatekFunkc money NULL DEFAULT 0,
  wyp_BrDodatekZaWysluge money NULL DEFAULT 0,
  wyp_BrDodatekZaWarUciazliw money NULL DEFAULT 0,
  wyp_BrInnePrac money NULL DEFAULT 0,
  wyp_BrInneZus money NULL DEFAULT 0,
  wyp_BrInneEmRe money NULL DEFAULT 0,
  wyp_BrInneChWy money NULL DEFAULT 0,
  wyp_BrInneZdr money NULL DEFAULT 0,
  wyp_BrZasilekOpiekunczy money NULL DEFAULT 0,
  wyp_BrZasilekWyrownawczy money NULL DEFAULT 0,
  wyp_BrSwiadczRehabilit money NULL DEFAULT 0,
  wyp_BrZasilekChorobowy money NULL DEFAULT 0,
  wyp_BrZasilekMacierzynski money NULL DEFAULT 0,
  wyp_BrZasilkiZUS money NULL DEFAULT 0,
  wyp_BruttoDuze money NULL DEFAULT 0,
  wyp_BruttoMale money NULL DEFAULT 0,
  wyp_PodstUbEmerRent money NULL DEFAULT 0,
  wyp_PodstUbEmerRentPrzekroczona bit NOT NULL DEFAULT 0,
  wyp_PodstUbChorWyp money NULL DEFAULT 0,
  wyp_PodstUbZdr money NULL DEFAULT 0,
  wyp_PodstawaOpodatkowania money NULL DEFAULT 0,
  wyp_PrzychodObjetyZwolnieniemZPIT money NULL DEFAULT 0,
  wyp_PodstUbEmReZeZwolnionych money NULL DEFAULT 0,
  wyp_PodstUbChWyZeZwolnionych money NULL DEFAULT 0,
  wyp_PodstUbZdrZeZwolnionych money NULL DEFAULT 0,
  wyp_ZusPracEmReZeZwolnionych money NULL DEFAULT 0,
  wyp_ZusPracChWyZeZwolnionych money NULL DEFAULT 0,
  wyp_ZusPracZdrZeZwolnionych money NULL DEFAULT 0,
  wyp_ZusEmer1Prac money NULL DEFAULT 0,
  wyp_ZusEmer2Prac money NULL DEFAULT 0,
  wyp_ZusEmer1Firma money NULL DEFAULT 0,
  wyp_ZusRentPrac money NULL DEFAULT 0,
  wyp_ZusRentFirma money NULL DEFAULT 0,
  wyp_ZusChorPrac money NULL DEFAULT 0,
  wyp_ZusWypFirma money NULL DEFAULT 0,
  wyp_FP money NULL DEFAULT 0,
  wyp_FGSP money NULL DEFAULT 0,
  wyp_ZUSPrac money NULL DEFAULT 0,
  wyp_ZUSFirma money NULL DEFAULT 0,
  wyp_ZUS money NULL DEFAULT 0,
  wyp_ZUSZasilki money NULL DEFAULT 0,
  wyp_ZUSRazem money NULL DEFAULT 0,
  wyp_KosztUzysk money NULL DEFAULT 0,
  wyp_KosztUzyskDekl money NULL DEFAULT 0,
  wyp_Podatek money NULL DEFAULT 0,
  wyp_Odliczenia money NULL DEFAULT 0,
  wyp_UbezpZdrowotne money NULL DEFAULT 0,
  wyp_UbezpZdrowotne2 money NULL DEFAULT 0,
  wyp_ZaliczkaNaPodatek money NULL DEFAULT 0,
  wyp_Netto money NULL DEFAULT 0,
  wyp_NeZasilekRodzinny money NULL DEFAULT 0,
  wyp_NeZasilekPielegnacyjny money NULL DEFAULT 0,
  wyp_NeZasilekPorodowy money NULL DEFAULT 0,
  wyp_NeZasilekPogrzebowy money NULL DEFAULT 0,
  wyp_NeZasilekWychowawczy money NULL DEFAULT 0,
  wyp_NeInneZus money NULL DEFAULT 0,
  wyp_NeZasilkiZUS money NULL DEFAULT 0,
  wyp_NeDoplaty money NULL DEFAULT 0,
  wyp_NePotracenia money NULL DEFAULT 0,
  wyp_NeInnePrac money NULL DEFAULT 0,
  wyp_NeRazem money NULL DEFAULT 0,
  wyp_PracownikOtrzymuje money NULL DEFAULT 0,
  wyp_Przelew money NULL DEFAULT 0,
  wyp_ObciazeniePracodawcy money NULL DEFAULT 0,
  CONSTRAINT PK_pl_Wyplata PRIMARY KEY (wyp_Id)
);
CREATE INDEX IX_pl_Wyplata_Lista ON pl_Wyplata (wyp_IdListyPlac);
CREATE INDEX IX_pl_Wyplata_Umowa ON pl_Wyplata (wyp_IdUmowy, wyp_IdListyPlac);

-- A payout's rows from the contract's pay components.
CREATE TABLE pl_WyplataSkladnik (
  wyps_Id int NOT NULL,
  wyps_IdWyplaty int NOT NULL,
  wyps_IdWzorca int NULL,
  wyps_Nazwa nvarchar(100) NULL,
  wyps_Wartosc money NULL DEFAULT 0,
  wyps_Parametr money NULL DEFAULT 1,
  CONSTRAINT PK_pl_WyplataSkladnik PRIMARY KEY (wyps_Id)
);
CREATE INDEX IX_pl_WyplataSkladnik_Wyplata ON pl_WyplataSkladnik (wyps_IdWyplaty);

-- The day an employee's income-tax advances of a payout month were
-- transferred (NULL until set): one row per employee, year and month.
CREATE TABLE pl_WyplataDataZaliczki (
  wdz_Id int NOT NULL,
  wdz_IdPracownika int NOT NULL,
  wdz_Rok int NOT NULL,
  wdz_Miesiac int NOT NULL,
  wdz_Data datetime NULL,
  CONSTRAINT PK_pl_WyplataDataZaliczki PRIMARY KEY (wdz_Id),
  CONSTRAINT UQ_pl_WyplataDataZaliczki UNIQUE (wdz_IdPracownika, wdz_Rok, wdz_Miesiac),
  CONSTRAINT CK_pl_WyplataDataZaliczki_Miesiac CHECK (wdz_Miesiac BETWEEN 1 AND 12)
);

-- Civil-law contracts of the basic payroll, with the contribution switches
-- and the transfer of their bills (ucp_PrzelewNaKonto as up_PrzelewNaKonto).
CREATE TABLE pl_UmowaCP (
  ucp_Id int NOT NULL,
  ucp_IdPracownika int NOT NULL,
  ucp_Numer nvarchar(50) NOT NULL,
  ucp_Opis nvarchar(255) NULL,
  ucp_Kwota money NULL DEFAULT 0,
  ucp_Rodzaj int NULL,
  ucp_DataOd datetime NULL,
  ucp_DataDo datetime NULL,
  ucp_Rozwiazana bit NOT NULL DEFAULT 0,
  ucp_DataRozwiazania datetime NULL,
  ucp_PowodRozwiazania nvarchar(255) NULL,
  ucp_TytulUbezp nvarchar(4) NULL,
  ucp_GenerowanyRaport int NULL,
  ucp_ZwolnienieZPodatku bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpEm bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpChor bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpZdr bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpRe bit NOT NULL DEFAULT 0,
  ucp_SkladkaUbezpWyp bit NOT NULL DEFAULT 0,
  ucp_SkladkaFP bit NOT NULL DEFAULT 0,
  ucp_SkladkaFGSP bit NOT NULL DEFAULT 0,
  ucp_PrzelewNaKonto int NOT NULL DEFAULT 0,
  ucp_PrzelewKwota money NULL DEFAULT 0,
  ucp_Tresc ntext NULL,
  -- The statement (PIT-2), as plb_UmowaCP keeps it.
  ucp_KwotaZmniejszajacaCzesc int NOT NULL DEFAULT 0,
  CONSTRAINT PK_pl_UmowaCP PRIMARY KEY (ucp_Id),
  CONSTRAINT CK_pl_UmowaCP_KwotaZmniejszajaca CHECK (ucp_KwotaZmniejszajacaCzesc IN (0, 12, 24, 36)),
  CONSTRAINT UQ_pl_UmowaCP_Numer UNIQUE (ucp_Numer),
  CONSTRAINT CK_pl_UmowaCP_Przelew CHECK (ucp_PrzelewNaKonto IN (0, 1, 2))
);
CREATE INDEX IX_pl_UmowaCP_Pracownik ON pl_UmowaCP (ucp_IdPracownika);

-- Bills of civil-law contracts with their amounts column by column.
CREATE TABLE pl_RachunekDoUmowyCP (
  ru_Id int NOT NULL,
  ru_IdUmowy int NOT NULL,
  ru_Numer nvarchar(50) NOT NULL,
  ru_DataWystawienia datetime NULL,
  ru_DataZUS datetime NULL,
  ru_RokPrzychodu int NULL,
  ru_IdOsobyWyst int NULL,
  ru_IdKategorii int NULL,
  ru_Kwota money NULL DEFAULT 0,
  ru_Ryczalt bit NOT NULL DEFAULT 0,
  ru_PonizejLimituPIT8B bit NOT NULL DEFAULT 0,
  ru_PodstUbEmerRentPrzekroczona bit NOT NULL DEFAULT 0,
  ru_StatusImportu int NOT NULL DEFAULT 0,
  ru_StatusImportuSkladek int NOT NULL DEFAULT 0,
  ru_PrzychodObjetyZwolnieniemZPIT money NULL DEFAULT 0,
  ru_PodstUbEmerRent money NULL DEFAULT 0,
  ru_KosztUzyskProcent money NULL DEFAULT 0,
  ru_PodatekProcent money NULL DEFAULT 0,
  ru_ZUSEmer1Prac money NULL DEFAULT 0,
  ru_ZUSEmer2Prac money NULL DEFAULT 0,
  ru_ZUSRentPrac money NULL DEFAULT 0,
  ru_ZUSChorPrac money NULL DEFAULT 0,
  ru_ZUSEmer1Firma money NULL DEFAULT 0,
  ru_ZUSRentFirma money NULL DEFAULT 0,
  ru_ZUSWypFirma money NULL DEFAULT 0,
  ru_FP money NULL DEFAULT 0,
  ru_FGSP money NULL DEFAULT 0,
  ru_ZUSPrac money NULL DEFAULT 0,
  ru_ZUSFirma money NULL DEFAULT 0,
  ru_ZUSRazem money NULL DEFAULT 0,
  ru_ZusPracZeZwolnionych money NULL DEFAULT 0,
  ru_KwotaBrutto money NULL DEFAULT 0,
  ru_KosztUzysk money NULL DEFAULT 0,
  ru_PodstawaOpodatkowania money NULL DEFAULT 0,
  ru_Podatek money NULL DEFAULT 0,
  ru_PodstUbZdr money NULL DEFAULT 0,
  ru_PodstUbZdrZeZwolnionych money NULL DEFAULT 0,
  ru_UbezpZdrowotne money NULL DEFAULT 0,
  ru_UbezpZdrowotne2 money NULL DEFAULT 0,
  ru_ZaliczkaNaPodatek money NULL DEFAULT 0,
  -- What the contractor's statement (PIT-2) took off the advance (from 2023).
  ru_KwotaZmniejszajaca money NULL DEFAULT 0,
  ru_KwotaNetto money NULL DEFAULT 0,
  ru_PracownikOtrzymuje money NULL DEFAULT 0,
  ru_Przelew money NULL DEFAULT 0,
  ru_ObciazeniePracodawcy money NULL DEFAULT 0,
  CONSTRAINT PK_pl_RachunekDoUmowyCP PRIMARY KEY (ru_Id),
  CONSTRAINT UQ_pl_RachunekDoUmowyCP_Numer UNIQUE (ru_Numer),
  CONSTRAINT CK_pl_RachunekDoUmowyCP_Status CHECK (ru_StatusImportu BETWEEN 0 AND 5 AND ru_StatusImportuSkladek BETWEEN 0 AND 5)
);
CREATE INDEX IX_pl_RachunekDoUmowyCP_Umowa ON pl_RachunekDoUmowyCP (ru_IdUmowy);
