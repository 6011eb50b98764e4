-- The program's own tables: the schema version and the id allocator.
--
-- pv_SchemaVersion holds one row, written by the schema applier after every
-- area file has been applied: the version of the schema the database was made
-- with and when it was made.
CREATE TABLE pv_SchemaVersion (
  pvs_Wersja int NOT NULL,
  pvs_Utworzona datetime NOT NULL,
  CONSTRAINT PK_pv_SchemaVersion PRIMARY KEY (pvs_Wersja),
  CONSTRAINT CK_pv_SchemaVersion_Wersja CHECK (pvs_Wersja > 0)
);

-- The next free id of each table. Ids of the system's tables are never the
-- engine's auto-increment: the data factory reserves n consecutive ids of a
-- table at once (db::reserve_ids), so that reserved ids and ids preset by the
-- synchronisation never meet. A table without a row starts at 1. Table names
-- are kept in lower case, as names in SQL are compared without case.
CREATE TABLE pv_NastepnyId (
  pvn_Tabela nvarchar(128) NOT NULL,
  pvn_NastepnyId int NOT NULL,
  CONSTRAINT PK_pv_NastepnyId PRIMARY KEY (pvn_Tabela),
  CONSTRAINT CK_pv_NastepnyId_Id CHECK (pvn_NastepnyId > 0)
);
