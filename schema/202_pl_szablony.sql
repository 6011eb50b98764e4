-- The host's dictionaries of contract texts: the template of an employment
-- contract of each kind (sup_Rodzaj, up_Rodzaj's codes) and of a civil-law
-- contract. A text is the RTF document, bytes as written, whose tags the
-- contract's text is filled from.
CREATE TABLE sl_SzablonUmowyOPrace (
  sup_Id int NOT NULL,
  sup_Nazwa nvarchar(100) NULL,
  sup_Rodzaj int NOT NULL,
  sup_Tekst ntext NULL,
  CONSTRAINT PK_sl_SzablonUmowyOPrace PRIMARY KEY (sup_Id)
);
CREATE INDEX IX_sl_SzablonUmowyOPrace_Rodzaj ON sl_SzablonUmowyOPrace (sup_Rodzaj);

CREATE TABLE sl_SzablonUmowyCP (
  sucp_Id int NOT NULL,
  sucp_Nazwa nvarchar(100) NULL,
  sucp_Tekst ntext NULL,
  CONSTRAINT PK_sl_SzablonUmowyCP PRIMARY KEY (sucp_Id)
);
