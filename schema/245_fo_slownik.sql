-- The dictionaries of dictionary fields (fop_SlownikId) and their entries,
-- which the host's dictionary service offers and a field's add button makes.
CREATE TABLE fo_Slownik (
  fos_Id int NOT NULL,
  fos_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_fo_Slownik PRIMARY KEY (fos_Id)
);
CREATE TABLE fo_SlownikPozycja (
  fsp_Id int NOT NULL,
  fsp_IdSlownika int NOT NULL,
  fsp_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_fo_SlownikPozycja PRIMARY KEY (fsp_Id)
);
