-- The host's numbering parameters of document kinds (np_Typ the kind, a
-- user-defined kind's own row under np_DefiniowalnyId) and the names of the
-- kinds, read by the host's function fnNazwaDokumentu(kind).
CREATE TABLE nr_Parametr (
  np_Id int NOT NULL,
  np_Typ int NOT NULL,
  np_DefiniowalnyId int NOT NULL DEFAULT 0,
  np_Format nvarchar(200) NULL,
  CONSTRAINT PK_nr_Parametr PRIMARY KEY (np_Id)
);
CREATE TABLE host_TypDokumentu (
  htd_Typ int NOT NULL,
  htd_Nazwa nvarchar(100) NOT NULL,
  CONSTRAINT PK_host_TypDokumentu PRIMARY KEY (htd_Typ)
);
-- The kinds the host numbers here (host_FormatNumeracji.hfn_Rodzaj).
INSERT INTO host_TypDokumentu (htd_Typ, htd_Nazwa) VALUES (3, N'Lista płac');
