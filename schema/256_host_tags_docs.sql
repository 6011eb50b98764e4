-- What the SMS tags read of the company, CRM tasks and transactions beside
-- the columns of dues, payments and documents in their own tables: the
-- company's address (type 0 in the address book),
-- the communes, task subtypes, tasks with their clients, transactions with
-- their descriptions, categories and stages, and the goods and services of
-- documents.

CREATE TABLE sl_Gmina (
  gm_Id int NOT NULL,
  gm_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_Gmina PRIMARY KEY (gm_Id)
);

CREATE TABLE sl_CRMPodTypZadania (
  ptz_Id int NOT NULL,
  ptz_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_CRMPodTypZadania PRIMARY KEY (ptz_Id)
);

-- CRM tasks: kind, subtype, start and end, four texts, the address of the
-- person concerned, priority (0-2), status (1-13) and whether it has dates;
-- its clients by address, in order.
CREATE TABLE crm_Zadanie (
  zd_Id int NOT NULL,
  zd_Rodzaj int NOT NULL DEFAULT 0,
  zd_IdPodtypu int NULL,
  zd_Start datetime NULL,
  zd_Koniec datetime NULL,
  zd_Temat nvarchar(200) NULL,
  zd_Opis nvarchar(1000) NULL,
  zd_Miejsce nvarchar(200) NULL,
  zd_Notatka nvarchar(1000) NULL,
  zd_IdOsobyAdres int NULL,
  zd_Priorytet int NOT NULL DEFAULT 1,
  zd_Status int NOT NULL DEFAULT 2,
  zd_MaDaty bit NOT NULL DEFAULT 1,
  CONSTRAINT PK_crm_Zadanie PRIMARY KEY (zd_Id)
);
CREATE TABLE crm_ZadanieKlient (
  zdk_Id int NOT NULL,
  zdk_IdZadania int NOT NULL,
  zdk_Lp int NOT NULL,
  zdk_IdAdresu int NOT NULL,
  CONSTRAINT PK_crm_ZadanieKlient PRIMARY KEY (zdk_Id)
);

-- Sales transactions: the amounts as the grid shows them (texts), the offer
-- (a document), who handles it (an address of the company's people) and the
-- client's person to handle it (an address of a contact person).
CREATE TABLE tr_Kategoria (
  trc_Id int NOT NULL,
  trc_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_tr_Kategoria PRIMARY KEY (trc_Id)
);
CREATE TABLE tr_Etap (
  trd_Id int NOT NULL,
  trd_Nazwa nvarchar(100) NOT NULL,
  trd_ProcentSukcesu int NOT NULL DEFAULT 0,
  CONSTRAINT PK_tr_Etap PRIMARY KEY (trd_Id)
);
CREATE TABLE tr__Transakcja (
  tr_Id int NOT NULL,
  tr_Nazwa nvarchar(200) NOT NULL,
  tr_Status int NOT NULL DEFAULT 0,
  tr_IdKategorii int NULL,
  tr_IdEtapu int NULL,
  tr_DataOtwarcia datetime NULL,
  tr_PlanowanaDataZamkniecia datetime NULL,
  tr_DataZamkniecia datetime NULL,
  tr_Oferta int NULL,
  tr_WartoscNettoW nvarchar(40) NULL,
  tr_WartoscVatW nvarchar(40) NULL,
  tr_WartoscBruttoW nvarchar(40) NULL,
  tr_Waluta nvarchar(3) NULL,
  tr_DokZamowienieSymbol nvarchar(40) NULL,
  tr_DokKoncowySymbol nvarchar(40) NULL,
  tr_WarunkiPlatnosci nvarchar(200) NULL,
  tr_WarunkiDostawy nvarchar(200) NULL,
  tr_UwagiDok nvarchar(500) NULL,
  tr_DataRealizacji nvarchar(40) NULL,
  tr_MaObsluzyc int NULL,
  tr_MaObsluzycOdKlienta int NULL,
  CONSTRAINT PK_tr__Transakcja PRIMARY KEY (tr_Id)
);
CREATE TABLE tr_Opis (
  tro_Transakcja int NOT NULL,
  tro_Opis nvarchar(2000) NULL,
  CONSTRAINT PK_tr_Opis PRIMARY KEY (tro_Transakcja)
);
CREATE VIEW vw_TransakcjaGrid AS
  SELECT t.tr_Id, t.tr_Nazwa,
    CASE t.tr_Status WHEN 0 THEN N'Otwarta' WHEN 1 THEN N'Wygrana' WHEN 2 THEN N'Przegrana' ELSE N'Zamknięta' END
      AS tr_StatusOpis,
    c.trc_Nazwa, e.trd_Nazwa, e.trd_ProcentSukcesu, t.tr_DataOtwarcia, t.tr_PlanowanaDataZamkniecia,
    t.tr_DataZamkniecia, t.tr_Status, t.tr_Oferta, t.tr_WartoscNettoW, t.tr_WartoscVatW, t.tr_WartoscBruttoW,
    t.tr_Waluta, d.dok_NrPelny, t.tr_DokZamowienieSymbol, t.tr_DokKoncowySymbol, t.tr_WarunkiPlatnosci,
    t.tr_WarunkiDostawy, t.tr_UwagiDok, t.tr_DataRealizacji, t.tr_MaObsluzycOdKlienta
  FROM tr__Transakcja t
    LEFT JOIN tr_Kategoria c ON c.trc_Id = t.tr_IdKategorii
    LEFT JOIN tr_Etap e ON e.trd_Id = t.tr_IdEtapu
    LEFT JOIN dok__Dokument d ON d.dok_Id = t.tr_Oferta;

-- The goods and services of documents, by position.
CREATE TABLE dok_Pozycja (
  ob_Id int NOT NULL,
  ob_DokHanId int NOT NULL,
  ob_DokHanLp int NOT NULL,
  ob_TowId int NULL,
  ob_IloscJm nvarchar(40) NULL,
  ob_CenaNetto money NULL,
  ob_Rabat money NULL,
  ob_VatProc money NULL,
  ob_WartNetto money NULL,
  ob_WartBrutto money NULL,
  CONSTRAINT PK_dok_Pozycja PRIMARY KEY (ob_Id)
);
CREATE VIEW vw_TowaryTransakcji AS
  SELECT p.ob_DokHanId, p.ob_DokHanLp, w.tw_Nazwa AS ob_TowNazwa, p.ob_IloscJm, p.ob_CenaNetto, p.ob_Rabat,
    p.ob_VatProc, p.ob_WartNetto, p.ob_WartBrutto
  FROM dok_Pozycja p LEFT JOIN tw__Towar w ON w.tw_Id = p.ob_TowId;
