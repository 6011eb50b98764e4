-- The Vedor module's parameter records: the employee capital plan, the
-- defaults of civil-law and employment contracts, and the company's
-- contribution settings; and the pay-component templates its selection list
-- shows. Each parameter table holds one record, id 1, made here with its
-- defaults. Dated statutory values (rates, limits, thresholds) are not kept
-- here: the host's rates service keeps them (host_Stawka).

-- Employee capital plan (PPK): whether the company takes part and with which
-- institution. A NULL participation reads as not taking part.
CREATE TABLE ppk_Parametry (
  ppkp_Id int NOT NULL,
  ppkp_Uczestnictwo bit NULL,
  ppkp_IdInstytucji int NULL,
  CONSTRAINT PK_ppk_Parametry PRIMARY KEY (ppkp_Id)
);
INSERT INTO ppk_Parametry (ppkp_Id, ppkp_Uczestnictwo, ppkp_IdInstytucji) VALUES (1, 0, NULL);

-- The institutions that run employee capital plans, offered by the PPK
-- parameters' institution list and added there through the host's
-- institution object: the name, the institution's number and its address.
CREATE TABLE ppk_Instytucja (
  ppki_Id int NOT NULL,
  ppki_Nazwa nvarchar(200) NOT NULL,
  ppki_Numer nvarchar(50) NULL,
  ppki_Adres nvarchar(400) NULL,
  CONSTRAINT PK_ppk_Instytucja PRIMARY KEY (ppki_Id)
);

-- Defaults a new civil-law contract and its bills take: the ZUS report kind
-- (an entry of the report list: 0 none, 1 RCA, 2 RZA, 3 RSA), the
-- contributions charged, the transfer of the pay (0 none, 1 the whole amount,
-- 2 pucp_PrzelewKwota) and the tax and cost percentages of bills.
CREATE TABLE pl_ParametrUmowyCP (
  pucp_Id int NOT NULL,
  pucp_GenerowanyRaport int NULL,
  pucp_SkladkaUbezpEm bit NULL,
  pucp_SkladkaUbezpChor bit NULL,
  pucp_SkladkaUbezpZdr bit NULL,
  pucp_SkladkaUbezpRe bit NULL,
  pucp_SkladkaUbezpWyp bit NULL,
  pucp_SkladkaFP bit NULL,
  pucp_SkladkaFGSP bit NULL,
  pucp_PrzelewNaKonto int NULL,
  pucp_PrzelewKwota money NULL,
  pucp_RachPodatek money NULL,
  pucp_RachKUP money NULL,
  CONSTRAINT PK_pl_ParametrUmowyCP PRIMARY KEY (pucp_Id),
  CONSTRAINT CK_pl_ParametrUmowyCP_Przelew CHECK (pucp_PrzelewNaKonto IS NULL OR pucp_PrzelewNaKonto IN (0, 1, 2))
);
INSERT INTO pl_ParametrUmowyCP (pucp_Id, pucp_GenerowanyRaport, pucp_SkladkaUbezpEm, pucp_SkladkaUbezpChor,
    pucp_SkladkaUbezpZdr, pucp_SkladkaUbezpRe, pucp_SkladkaUbezpWyp, pucp_SkladkaFP, pucp_SkladkaFGSP,
    pucp_PrzelewNaKonto, pucp_PrzelewKwota, pucp_RachPodatek, pucp_RachKUP)
  VALUES (1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 12, 20);

-- Defaults a new employment contract takes: the ZUS report kind, the kind of
-- tax-deductible costs (an entry of the cost list: 0 none, 1 standard,
-- 2 raised) and the transfer of the pay as above.
CREATE TABLE pl_ParametrUmowyOPrace (
  pup_Id int NOT NULL,
  pup_GenerowanyRaport int NULL,
  pup_KosztyUzyskania int NULL,
  pup_PrzelewNaKonto int NULL,
  pup_PrzelewKwota money NULL,
  CONSTRAINT PK_pl_ParametrUmowyOPrace PRIMARY KEY (pup_Id),
  CONSTRAINT CK_pl_ParametrUmowyOPrace_Przelew CHECK (pup_PrzelewNaKonto IS NULL OR pup_PrzelewNaKonto IN (0, 1, 2))
);
INSERT INTO pl_ParametrUmowyOPrace (pup_Id, pup_GenerowanyRaport, pup_KosztyUzyskania, pup_PrzelewNaKonto,
    pup_PrzelewKwota)
  VALUES (1, 1, 1, 1, 0);

-- The company payroll parameter record, as far as the contribution settings
-- go: no FP, FS and FGŚP contributions above the age limits (years, women and
-- men), the day contributions are transferred (a day code of the transfer-day
-- list: 105, 110, 115 or 120, the 5th to the 20th of the next month) and the
-- format used with the payer program (2 KEDU 5, 1 the older one). The
-- extended payroll's switches follow (120_plb_param.sql sets their defaults).
CREATE TABLE plb_Parametr (
  gp_Id int NOT NULL,
  gp_NieNaliczajFPFGSP bit NULL,
  gp_LimitWiekuFPFGSPKobiet int NULL,
  gp_LimitWiekuFPFGSPMezczyzn int NULL,
  gp_DzienPrzekazaniaSkladek int NULL,
  gp_WersjaPlatnika int NULL,
  gp_RokStartu int NULL,
  gp_McPierwszejWyplaty datetime NULL,
  gp_ZasilkiWyplaca int NULL,
  gp_PrzeliczajSkladkiZUS bit NULL,
  gp_WysylajNrDowodu bit NULL,
  gp_NaliczajNieobecnosciPlatne bit NULL,
  gp_UwzgledniajKosztyIUlge bit NULL,
  gp_KosztyIPodOdZasRachunki bit NULL,
  gp_NieUwzglUlgPodPoZwoln bit NULL,
  gp_OgraniczenieSklZdrOdZalNaPodatek bit NULL,
  gp_LiczbaUbezpieczonych int NULL,
  gp_DofinansowanieSkladek int NULL,
  gp_ZaokraglanieSkladkiZdr bit NULL,
  gp_BlokujWydrukUjemnejWyplaty bit NULL,
  gp_MiesSkladStale int NULL,
  gp_MiesSkladZmienne int NULL,
  gp_RodzajUbezpieczenia int NULL,
  gp_BlokujOperBankoweWMerkanie bit NULL,
  gp_NieUzupPodstChorUcznia bit NULL,
  CONSTRAINT PK_plb_Parametr PRIMARY KEY (gp_Id)
);
INSERT INTO plb_Parametr (gp_Id, gp_NieNaliczajFPFGSP, gp_LimitWiekuFPFGSPKobiet, gp_LimitWiekuFPFGSPMezczyzn,
    gp_DzienPrzekazaniaSkladek, gp_WersjaPlatnika)
  VALUES (1, 1, 55, 60, 115, 2);

-- Templates of pay components: a name, how a component made from the
-- template is taxed and enters the contribution bases, the payout field its
-- amount goes to (0 or NULL: "other") and whether the employer pays it (not
-- social insurance).
CREATE TABLE sl_WzorzecSkladnikaPlacowego (
  wsp_Id int NOT NULL,
  wsp_Nazwa nvarchar(100) NOT NULL,
  wsp_PodstOpodatkowania bit NOT NULL,
  wsp_ZwolnienieZPodatku bit NOT NULL,
  wsp_PodstSklUbEmerRent bit NOT NULL,
  wsp_PodstSklUbChorWyp bit NOT NULL,
  wsp_PodstSklUbZdr bit NOT NULL,
  wsp_Naliczany bit NOT NULL,
  wsp_PoleWyplaty int NULL,
  wsp_PlatnyPracodawca bit NOT NULL DEFAULT 1,
  CONSTRAINT PK_sl_WzorzecSkladnikaPlacowego PRIMARY KEY (wsp_Id)
);
