-- The host's accounting documents: dkr_IdDokImport and dkr_TypDokImport name
-- the document of the modules a row was made from (its id and kind: 106, 111
-- and 545 the wages, contributions and tax advances of a payroll list).
CREATE TABLE dkr__Dokument (
  dkr_Id int NOT NULL,
  dkr_IdDokImport int NULL,
  dkr_TypDokImport int NULL,
  CONSTRAINT PK_dkr__Dokument PRIMARY KEY (dkr_Id)
);
