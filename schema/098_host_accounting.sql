-- The host's accounting documents, as far as the payroll's hand-over reads
-- them: a document made from a handed-over part names that part by its kind
-- (dkr_TypDokImport: 106 a list's wages, 104 a bill's amount, another kind a
-- contribution part) and the id of the list or bill (dkr_IdDokImport).
CREATE TABLE dkr__Dokument (
  dkr_Id int NOT NULL,
  dkr_TypDokImport int NULL,
  dkr_IdDokImport int NULL,
  dkr_Numer nvarchar(50) NULL,
  dkr_DataDokumentu datetime NULL,
  CONSTRAINT PK_dkr__Dokument PRIMARY KEY (dkr_Id)
);
CREATE INDEX IX_dkr__Dokument_Import ON dkr__Dokument (dkr_TypDokImport, dkr_IdDokImport);
