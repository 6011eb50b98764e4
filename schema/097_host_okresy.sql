-- The host's financial years (first and last day; the end of the locked part
-- of each) and the lock date of the company's records: the date-period
-- filters' "bieżący rok obrotowy" and "niezablokowany". The current
-- financial year is the latest that has begun.
CREATE TABLE host_RokObrotowy (
  hro_Id int NOT NULL,
  hro_DataOd datetime NOT NULL,
  hro_DataDo datetime NOT NULL,
  hro_ZablokowanyDo datetime NULL,
  CONSTRAINT PK_host_RokObrotowy PRIMARY KEY (hro_Id),
  CONSTRAINT CK_host_RokObrotowy CHECK (hro_DataDo >= hro_DataOd)
);
CREATE TABLE host_DataBlokady (
  hdb_Id int NOT NULL,
  hdb_Data datetime NULL,
  CONSTRAINT PK_host_DataBlokady PRIMARY KEY (hdb_Id),
  CONSTRAINT CK_host_DataBlokady CHECK (hdb_Id = 1)
);
INSERT INTO host_DataBlokady (hdb_Id, hdb_Data) VALUES (1, NULL);
