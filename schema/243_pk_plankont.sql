-- The host's chart of accounts: one row per account, the records a custom
-- field of the account kind picks.
CREATE TABLE pk_PlanKont (
  ko_Id int NOT NULL,
  ko_Numer nvarchar(50) NOT NULL,
  ko_Nazwa nvarchar(255) NOT NULL DEFAULT '',
  CONSTRAINT PK_pk_PlanKont PRIMARY KEY (ko_Id)
);
