-- The host's object types, by which the synchronisation's lists name the
-- rows (qvo_Id the synchronisation's type code), and the host dictionaries
-- whose names the list of sent changes shows.
CREATE TABLE qv__Obiekt (
  qvo_Id int NOT NULL,
  qvo_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_qv__Obiekt PRIMARY KEY (qvo_Id)
);

CREATE TABLE sl_CechaKh (
  ckh_Id int NOT NULL,
  ckh_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_CechaKh PRIMARY KEY (ckh_Id)
);
CREATE TABLE sl_CechaTw (
  ctw_Id int NOT NULL,
  ctw_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_CechaTw PRIMARY KEY (ctw_Id)
);
CREATE TABLE sl_GrupaKh (
  grk_Id int NOT NULL,
  grk_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_GrupaKh PRIMARY KEY (grk_Id)
);
CREATE TABLE sl_GrupaTw (
  grt_Id int NOT NULL,
  grt_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_GrupaTw PRIMARY KEY (grt_Id)
);
CREATE TABLE sl_Kategoria (
  kat_Id int NOT NULL,
  kat_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_Kategoria PRIMARY KEY (kat_Id)
);
CREATE TABLE sl_ModelTw (
  mdt_Id int NOT NULL,
  mdt_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_ModelTw PRIMARY KEY (mdt_Id)
);
CREATE TABLE sl_PrzyczynaKorekty (
  pkr_Id int NOT NULL,
  pkr_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_PrzyczynaKorekty PRIMARY KEY (pkr_Id)
);
CREATE TABLE sl_Rabat (
  rt_Id int NOT NULL,
  rt_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_Rabat PRIMARY KEY (rt_Id)
);
CREATE TABLE sl_CrmRegion (
  reg_Id int NOT NULL,
  reg_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_CrmRegion PRIMARY KEY (reg_Id)
);
CREATE TABLE sl_Panstwo (
  pa_Id int NOT NULL,
  pa_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_Panstwo PRIMARY KEY (pa_Id)
);
CREATE TABLE sl_Wojewodztwo (
  woj_Id int NOT NULL,
  woj_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_Wojewodztwo PRIMARY KEY (woj_Id)
);
CREATE TABLE sl_WalutaBank (
  wbn_Id int NOT NULL,
  wbn_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_WalutaBank PRIMARY KEY (wbn_Id)
);
CREATE TABLE sl_Waluta (
  wl_Id int NOT NULL,
  wl_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_Waluta PRIMARY KEY (wl_Id)
);
CREATE TABLE sl_WlasciwCechTw (
  wct_Id int NOT NULL,
  wct_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_WlasciwCechTw PRIMARY KEY (wct_Id)
);
CREATE TABLE sl_FormaPlatnosci (
  fp_Id int NOT NULL,
  fp_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_FormaPlatnosci PRIMARY KEY (fp_Id)
);
CREATE TABLE sl_CRMBranza (
  bra_Id int NOT NULL,
  bra_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_CRMBranza PRIMARY KEY (bra_Id)
);
CREATE TABLE sl_CRMZrodloPozyskania (
  zpo_Id int NOT NULL,
  zpo_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_sl_CRMZrodloPozyskania PRIMARY KEY (zpo_Id)
);
CREATE TABLE uf_Konfiguracja (
  uko_Id int NOT NULL,
  uko_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_uf_Konfiguracja PRIMARY KEY (uko_Id)
);
CREATE TABLE prm__Promocje (
  prm_Id int NOT NULL,
  prm_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_prm__Promocje PRIMARY KEY (prm_Id)
);
CREATE TABLE dok_Promocja (
  pc_Id int NOT NULL,
  pc_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_dok_Promocja PRIMARY KEY (pc_Id)
);
CREATE TABLE pd_Wspolnik (
  pw_Id int NOT NULL,
  pw_Imie nvarchar(50) NULL,
  pw_Nazwisko nvarchar(80) NOT NULL,
  pw_DataUrodzenia datetime NULL,
  pw_MiejsceUrodzenia nvarchar(100) NULL,
  pw_Pesel nvarchar(11) NULL,
  pw_NIP nvarchar(20) NULL,
  pw_Udzial money NULL,
  CONSTRAINT PK_pd_Wspolnik PRIMARY KEY (pw_Id)
);
CREATE TABLE sl_StanCywilny (
  sc_Id int NOT NULL,
  sc_Stan nvarchar(50) NOT NULL,
  CONSTRAINT PK_sl_StanCywilny PRIMARY KEY (sc_Id)
);
