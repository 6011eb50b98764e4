-- Payroll parameters of the extended payroll: the company switches added to
-- the parameter record (defaults), the working-time parameters and the payout-calculation
-- parameters, each with the record a new company starts with.

-- Company switches of the extended payroll in the parameter record (their
-- columns stand in the record's table, 100_pl.sql). The start year and the
-- month of the first payout stay unset until the company sets them.
UPDATE plb_Parametr SET gp_ZasilkiWyplaca = 1, gp_PrzeliczajSkladkiZUS = 0, gp_WysylajNrDowodu = 0,
    gp_NaliczajNieobecnosciPlatne = 0, gp_UwzgledniajKosztyIUlge = 1, gp_KosztyIPodOdZasRachunki = 0,
    gp_NieUwzglUlgPodPoZwoln = 0, gp_OgraniczenieSklZdrOdZalNaPodatek = 0, gp_LiczbaUbezpieczonych = 0,
    gp_DofinansowanieSkladek = 0, gp_ZaokraglanieSkladkiZdr = 0, gp_BlokujWydrukUjemnejWyplaty = 0,
    gp_MiesSkladStale = 0, gp_MiesSkladZmienne = 3, gp_RodzajUbezpieczenia = 3,
    gp_BlokujOperBankoweWMerkanie = 0, gp_NieUzupPodstChorUcznia = 0
  WHERE gp_Id = 1;

-- Working-time parameters, one row (ecpp_Id 1). Percentages are numbers
-- (50 is 50 %). A new company gets the Labour Code's figures: overtime 50 %
-- and 100 % at night, on days off and on holidays, night work 20 % of the
-- minimum hourly rate (ecpp_NocneJak 1), sick pay one thirtieth a day, paid
-- by the employer for 33 days, 14 days above the age of 50.
CREATE TABLE plb_EcpParametr (
  ecpp_Id int NOT NULL,
  ecpp_NadliczboweGodziny int NULL,
  ecpp_NadliczbowePierwszeProcent money NULL,
  ecpp_NadliczboweProcent money NULL,
  ecpp_NadliczboweNocneProcent money NULL,
  ecpp_NadliczboweWolneProcent money NULL,
  ecpp_NadliczboweWolneJak int NULL,
  ecpp_NadliczboweSwiateczneProcent money NULL,
  ecpp_NadliczboweSwiateczneJak int NULL,
  ecpp_NadliczboweSkladnik int NULL,
  ecpp_GodzinyPonadwymiarowe bit NULL,
  ecpp_NocneProcent money NULL,
  ecpp_NocneJak int NULL,
  ecpp_DniWolneDoUrlopowego bit NULL,
  ecpp_PotracenieChor int NULL,
  ecpp_ZaokrZasilkow int NULL,
  ecpp_ZaokrWynChor int NULL,
  ecpp_LiczbaDniWynChor int NULL,
  ecpp_WiekPracDniWynChorPoLatach int NULL,
  ecpp_LiczbaDniWynChorPoLatach int NULL,
  ecpp_ZerujWynGdyMcNieobecnosci bit NULL,
  ecpp_UzupPrzeprDzien bit NULL,
  CONSTRAINT PK_plb_EcpParametr PRIMARY KEY (ecpp_Id),
  CONSTRAINT CK_plb_EcpParametr_Godziny CHECK (ecpp_NadliczboweGodziny BETWEEN 0 AND 24)
);
INSERT INTO plb_EcpParametr (ecpp_Id, ecpp_NadliczboweGodziny, ecpp_NadliczbowePierwszeProcent,
    ecpp_NadliczboweProcent, ecpp_NadliczboweNocneProcent, ecpp_NadliczboweWolneProcent, ecpp_NadliczboweWolneJak,
    ecpp_NadliczboweSwiateczneProcent, ecpp_NadliczboweSwiateczneJak, ecpp_NadliczboweSkladnik,
    ecpp_GodzinyPonadwymiarowe, ecpp_NocneProcent, ecpp_NocneJak, ecpp_DniWolneDoUrlopowego, ecpp_PotracenieChor,
    ecpp_ZaokrZasilkow, ecpp_ZaokrWynChor, ecpp_LiczbaDniWynChor, ecpp_WiekPracDniWynChorPoLatach,
    ecpp_LiczbaDniWynChorPoLatach, ecpp_ZerujWynGdyMcNieobecnosci, ecpp_UzupPrzeprDzien)
  VALUES (1, 0, 50, 50, 100, 100, 1, 100, 1, 0, 0, 20, 1, 0, 1, 2, 2, 33, 50, 14, 1, 0);

-- Payout-calculation parameters: the task a payout generates (-1/0 and its
-- text), the method of the holiday-pay base, the parameter-register entry
-- and how the value of a component's definition is found (gp_SpOblDefSkl).
CREATE TABLE plb_ParametrWyplaty (
  gp_Id int NOT NULL,
  gp_WypGenerujZadanie smallint NULL,
  gp_WypOpisZadania nvarchar(255) NULL,
  gp_SpNalPodstWynUrl int NULL,
  gp_ParamEwidId int NULL,
  gp_SpOblDefSkl int NULL,
  CONSTRAINT PK_plb_ParametrWyplaty PRIMARY KEY (gp_Id)
);
INSERT INTO plb_ParametrWyplaty (gp_Id, gp_WypGenerujZadanie, gp_WypOpisZadania, gp_SpNalPodstWynUrl,
    gp_ParamEwidId, gp_SpOblDefSkl)
  VALUES (1, 0, N'', 0, NULL, 1);
