-- The settlement history of documents as a branch receives it from its head
-- office: each settlement of a document's debt or payment with the finance
-- row of the other side, and what remains to be settled.

-- Every settlement twice, once with the finance row of each of its sides.
CREATE VIEW vwFinanseRozSplatyRozliczenia AS
SELECT nzs_Id, nzs_IdSplaty, nzs_IdDlugu, nzf_Id, nzf_Typ, nzf_Podtyp, nzf_TypObiektu, nzf_IdDokumentAuto,
       nzf_IdKasy, nzf_NumerPelny, nzf_Wartosc, nzf_IdWaluty, nzf_WartoscWaluta
FROM nz_FinanseSplata JOIN nz__Finanse ON nzf_Id = nzs_IdSplaty OR nzf_Id = nzs_IdDlugu;

-- The received history rows: the columns of the view and ToJestSplata (1
-- when the document's settlement is the payment), with the document's own
-- settlement in nzs_IdSplaty or nzs_IdDlugu and the document in
-- nzf_IdDokumentAuto.
CREATE TABLE nz_SyncHistoriaRozliczenia (
  nzs_Id int NULL,
  nzs_IdSplaty int NULL,
  nzs_IdDlugu int NULL,
  nzf_Id int NULL,
  nzf_Typ int NULL,
  nzf_Podtyp int NULL,
  nzf_TypObiektu int NULL,
  nzf_IdDokumentAuto int NULL,
  nzf_IdKasy int NULL,
  nzf_NumerPelny nvarchar(40) NULL,
  nzf_Wartosc money NULL,
  nzf_IdWaluty int NULL,
  nzf_WartoscWaluta money NULL,
  ToJestSplata int NULL
);
CREATE INDEX IX_nz_SyncHistoriaRozliczenia_Dokument ON nz_SyncHistoriaRozliczenia (nzf_IdDokumentAuto);

-- What remains to be settled of a received document, at most one row each.
CREATE TABLE nz_SyncHistoriaRozliczeniaPozostalo (
  nzshrp_RozrachId int NOT NULL,
  nzshrp_IdDokumentAuto int NOT NULL,
  nzshrp_WartoscPLN money NULL,
  nzshrp_Wartosc money NULL,
  nzshrp_Waluta int NULL,
  CONSTRAINT PK_nz_SyncHistoriaRozliczeniaPozostalo PRIMARY KEY (nzshrp_IdDokumentAuto)
);
