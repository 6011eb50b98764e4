-- The host's tables that the synchronisation routes by and the host's
-- synchronised business objects keep: divisions with their warehouses, cash
-- desks and users, documents, finance entries with their settlements and
-- cessions, and the dictionaries of contractors, VAT rates, users, cash
-- desks, warehouses and products.

-- Divisions of the company: 1 is the head office; a branch is reached
-- through its cloud account so_IdKonta.
CREATE TABLE sl_Oddzialy (
  so_Id int NOT NULL,
  so_Symbol nvarchar(20) NOT NULL,
  so_Nazwa nvarchar(100) NOT NULL,
  so_IdKonta int NULL,
  so_Aktywny bit NOT NULL,
  CONSTRAINT PK_sl_Oddzialy PRIMARY KEY (so_Id)
);
INSERT INTO sl_Oddzialy (so_Id, so_Symbol, so_Nazwa, so_IdKonta, so_Aktywny) VALUES (1, N'CENTRALA', N'Centrala', NULL, 1);

-- The warehouses, cash desks and users assigned to each division.
CREATE TABLE sl_OddzialMagazyn (
  som_IdOddzial int NOT NULL,
  som_IdMagazyn int NOT NULL,
  CONSTRAINT PK_sl_OddzialMagazyn PRIMARY KEY (som_IdOddzial, som_IdMagazyn)
);
CREATE TABLE sl_OddzialKasa (
  sok_IdOddzial int NOT NULL,
  sok_IdKasa int NOT NULL,
  CONSTRAINT PK_sl_OddzialKasa PRIMARY KEY (sok_IdOddzial, sok_IdKasa)
);
CREATE TABLE pd_UzytkownikOddzial (
  pduo_IdUzytkownik int NOT NULL,
  pduo_IdOddzial int NOT NULL,
  CONSTRAINT PK_pd_UzytkownikOddzial PRIMARY KEY (pduo_IdUzytkownik, pduo_IdOddzial)
);

-- Contractors; kh_IdOsobaKontaktowa is the main contact person, whose
-- address names the contractor's object, kh_Pole1-8 the custom fields.
CREATE TABLE kh__Kontrahent (
  kh_Id int NOT NULL,
  kh_Symbol nvarchar(20) NOT NULL,
  kh_Nazwa nvarchar(255) NULL,
  kh_Nip nvarchar(20) NULL,
  kh_Typ int NULL,
  kh_Imie nvarchar(50) NULL,
  kh_Nazwisko nvarchar(80) NULL,
  kh_IdRegion int NULL,
  kh_Regon nvarchar(20) NULL,
  kh_WWW nvarchar(100) NULL,
  kh_GaduGadu nvarchar(20) NULL,
  kh_Skype nvarchar(50) NULL,
  kh_EMail nvarchar(100) NULL,
  kh_IdRabat int NULL,
  kh_Powitanie nvarchar(100) NULL,
  kh_IdOpiekun int NULL,
  kh_IdOsobaKontaktowa int NULL,
  kh_AdresKoresp bit NOT NULL DEFAULT 0,
  kh_AdresDostawy bit NOT NULL DEFAULT 0,
  kh_Pole1 nvarchar(100) NULL,
  kh_Pole2 nvarchar(100) NULL,
  kh_Pole3 nvarchar(100) NULL,
  kh_Pole4 nvarchar(100) NULL,
  kh_Pole5 nvarchar(100) NULL,
  kh_Pole6 nvarchar(100) NULL,
  kh_Pole7 nvarchar(100) NULL,
  kh_Pole8 nvarchar(100) NULL,
  CONSTRAINT PK_kh__Kontrahent PRIMARY KEY (kh_Id)
);

-- VAT rates (vat_Stawka in percent).
CREATE TABLE sl_StawkaVAT (
  vat_Id int NOT NULL,
  vat_Nazwa nvarchar(20) NOT NULL,
  vat_Stawka money NOT NULL,
  CONSTRAINT PK_sl_StawkaVAT PRIMARY KEY (vat_Id)
);

-- Cash desks (the users of pd_Uzytkownik are made with the payroll tables).
CREATE TABLE dks_Kasa (
  ks_Id int NOT NULL,
  ks_Symbol nvarchar(20) NOT NULL,
  ks_Nazwa nvarchar(100) NULL,
  CONSTRAINT PK_dks_Kasa PRIMARY KEY (ks_Id)
);

-- Warehouses.
CREATE TABLE sl_Magazyn (
  mag_Id int NOT NULL,
  mag_Symbol nvarchar(20) NOT NULL,
  mag_Nazwa nvarchar(100) NULL,
  CONSTRAINT PK_sl_Magazyn PRIMARY KEY (mag_Id)
);

-- Products and their stock per warehouse.
CREATE TABLE tw__Towar (
  tw_Id int NOT NULL,
  tw_Symbol nvarchar(40) NOT NULL,
  tw_Nazwa nvarchar(255) NULL,
  tw_IdVat int NULL,
  CONSTRAINT PK_tw__Towar PRIMARY KEY (tw_Id)
);
CREATE TABLE tw_Stan (
  st_TowId int NOT NULL,
  st_MagId int NOT NULL,
  st_Stan money NOT NULL,
  CONSTRAINT PK_tw_Stan PRIMARY KEY (st_TowId, st_MagId)
);

-- Documents: kind dok_Typ and subtype dok_Podtyp, the warehouse and, for
-- transfers, the recipient's warehouse; dok_DoDokId the document a
-- correction (dok_Typ 5, 6, 7, 8, 67) corrects, the dok_Kw amounts by form
-- of payment.
CREATE TABLE dok__Dokument (
  dok_Id int NOT NULL,
  dok_Typ int NOT NULL,
  dok_Podtyp int NOT NULL,
  dok_NrPelny nvarchar(40) NULL,
  dok_MagId int NULL,
  dok_OdbiorcaId int NULL,
  dok_Status int NULL,
  dok_StatusEx int NULL,
  dok_DoDokId int NULL,
  dok_NrPelnyOryg nvarchar(40) NULL,
  dok_PlatnikId int NULL,
  dok_OdbiorcaAdreshId int NULL,
  dok_DataWyst datetime NULL,
  dok_DataMag datetime NULL,
  dok_WartBrutto money NULL,
  dok_WartNetto money NULL,
  dok_KatId int NULL,
  dok_Wystawil nvarchar(100) NULL,
  dok_Uwagi nvarchar(500) NULL,
  dok_Tytul nvarchar(100) NULL,
  dok_Podtytul nvarchar(100) NULL,
  dok_DataZakonczenia datetime NULL,
  dok_KalmoraSymbol nvarchar(40) NULL,
  dok_KalmoraData datetime NULL,
  dok_KwGotowka money NULL,
  dok_KwKarta money NULL,
  dok_KwKredyt money NULL,
  dok_KwPrzelew money NULL,
  dok_KwDoZaplaty money NULL,
  dok_KwGotowkaPrzedplata money NULL,
  dok_KwPrzelewPrzedplata money NULL,
  dok_Waluta nvarchar(3) NULL,
  dok_PlatTermin datetime NULL,
  dok_TerminRealizacji datetime NULL,
  CONSTRAINT PK_dok__Dokument PRIMARY KEY (dok_Id)
);

-- Finance entries (17/18 cash entries, 39/40 debts), their settlements and
-- cessions.
CREATE TABLE nz__Finanse (
  nzf_Id int NOT NULL,
  nzf_Typ int NOT NULL,
  nzf_Podtyp int NULL,
  nzf_TypObiektu int NULL,
  nzf_IdObiektu int NULL,  -- the party of the type above
  nzf_IdAdresu int NULL,
  nzf_IdDokumentAuto int NULL,
  nzf_IdKasy int NULL,
  nzf_NumerPelny nvarchar(40) NULL,
  nzf_Wartosc money NULL,
  nzf_IdWaluty int NULL,
  nzf_WartoscWaluta money NULL,
  nzf_Data datetime NULL,
  nzf_TerminPlatnosci datetime NULL,
  nzf_DataOstatniejSplaty datetime NULL,
  nzf_WartoscPierwotna money NULL,
  nzf_WartoscPierwotnaWaluta money NULL,
  CONSTRAINT PK_nz__Finanse PRIMARY KEY (nzf_Id)
);
CREATE TABLE nz_FinanseSplata (
  nzs_Id int NOT NULL,
  nzs_IdSplaty int NOT NULL,
  nzs_IdDlugu int NOT NULL,
  nzs_Data datetime NULL,
  nzs_WartoscWaluta money NULL,
  nzs_IdWaluty nvarchar(3) NULL,
  CONSTRAINT PK_nz_FinanseSplata PRIMARY KEY (nzs_Id)
);
CREATE TABLE nz_Cesja (
  nzc_Id int NOT NULL,
  nzc_IdCesyjny int NOT NULL,
  nzc_IdSplata int NOT NULL,
  CONSTRAINT PK_nz_Cesja PRIMARY KEY (nzc_Id)
);
