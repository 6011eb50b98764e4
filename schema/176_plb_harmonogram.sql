-- The payment schedule of a civil-law contract: a row per planned bill with
-- its date, amounts and what the bill settles (months back from the bill's
-- date: 0 its own month, 1 and 2 the months before). A bill made from a row
-- takes these over its contract's defaults (ru_IdHarmonogramu, ru_DataHarm).
CREATE TABLE plb_UmowaCPHarmonogram (
  uch_Id int NOT NULL,
  uch_IdUmowy int NOT NULL,
  uch_DataPlanowana datetime NOT NULL,
  uch_RozliczAkordy bit NOT NULL DEFAULT 0,
  uch_RozliczProwizje bit NOT NULL DEFAULT 0,
  uch_RozliczECP bit NOT NULL DEFAULT 0,
  uch_RozliczECPMiesiac int NOT NULL DEFAULT 1,
  uch_RozliczEwidGodzinPracy bit NOT NULL DEFAULT 0,
  uch_RozliczEwidGodzinPracyMiesiac int NOT NULL DEFAULT 0,
  uch_Ryczalt bit NOT NULL DEFAULT 0,
  uch_RodzajPrzychodu int NULL,
  uch_IdSzablonuWydruku int NULL,
  uch_KwotaRachunku money NOT NULL DEFAULT 0,
  uch_KwotaPotracen money NOT NULL DEFAULT 0,
  uch_KwotaDodatkowNieopodatkowanych money NOT NULL DEFAULT 0,
  uch_KwotaZasilkuRodzinnego money NOT NULL DEFAULT 0,
  uch_KwotaDodatkuRodzinnego money NOT NULL DEFAULT 0,
  uch_KwotaZasilkuPielegnacyjnego money NOT NULL DEFAULT 0,
  CONSTRAINT PK_plb_UmowaCPHarmonogram PRIMARY KEY (uch_Id),
  CONSTRAINT CK_plb_UmowaCPHarmonogram_Miesiace CHECK (uch_RozliczECPMiesiac BETWEEN 0 AND 2
    AND uch_RozliczEwidGodzinPracyMiesiac BETWEEN 0 AND 2)
);
CREATE INDEX IX_plb_UmowaCPHarmonogram_Umowa ON plb_UmowaCPHarmonogram (uch_IdUmowy);
