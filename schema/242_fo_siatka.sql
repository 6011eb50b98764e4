-- Grid tabs that user scripts add to object windows, as the host keeps
-- them for its filter panel: one definition per tab key (fsd_Klucz) with
-- its caption, group and a 32-bit property the tab sets to 0; fsd_Zapisy
-- counts the saves of the definition. Its named filters are the rows of
-- fo_SiatkaFiltr (a name and an SQL condition each).
CREATE TABLE fo_SiatkaDefinicja (
  fsd_Id int NOT NULL,
  fsd_Klucz nvarchar(255) NOT NULL,
  fsd_Nazwa nvarchar(255) NOT NULL DEFAULT '',
  fsd_Grupa nvarchar(255) NOT NULL DEFAULT '',
  fsd_Wlasciwosc int NOT NULL DEFAULT 0,
  fsd_Zapisy int NOT NULL DEFAULT 0,
  CONSTRAINT PK_fo_SiatkaDefinicja PRIMARY KEY (fsd_Id),
  CONSTRAINT UQ_fo_SiatkaDefinicja_Klucz UNIQUE (fsd_Klucz)
);

CREATE TABLE fo_SiatkaFiltr (
  grf_Id int NOT NULL,
  grf_IdDefinicji int NOT NULL,
  grf_Nazwa nvarchar(255) NOT NULL,
  grf_Wartosc nvarchar(max) NOT NULL DEFAULT '',
  CONSTRAINT PK_fo_SiatkaFiltr PRIMARY KEY (grf_Id),
  CONSTRAINT FK_fo_SiatkaFiltr_Definicja FOREIGN KEY (grf_IdDefinicji) REFERENCES fo_SiatkaDefinicja (fsd_Id)
);
