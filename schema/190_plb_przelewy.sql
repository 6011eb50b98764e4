-- The split of an employment contract's transfer over the employee's bank
-- accounts (the contract object's data set 11): per row an account (none:
-- the primary one), a percent of the transfer relative to the sum of the
-- contract's percents, a fixed amount on top, and the order of payment
-- (uppp_Priorytet, then uppp_Id); the last row takes what remains.
CREATE TABLE plb_UmowaPrzelewy (
  uppp_Id int NOT NULL,
  uppp_IdUmowy int NOT NULL,
  uppp_IdRachunku int NULL,
  uppp_Procent money NULL,
  uppp_Kwota money NULL,
  uppp_Priorytet int NULL,
  CONSTRAINT PK_plb_UmowaPrzelewy PRIMARY KEY (uppp_Id)
);
CREATE INDEX IX_plb_UmowaPrzelewy_Umowa ON plb_UmowaPrzelewy (uppp_IdUmowy);

-- The history of a bank account: one row written with every account; a
-- payment names the latest one (the greatest rbh_Id).
CREATE TABLE rb_RachBankowyHistoria (
  rbh_Id int NOT NULL,
  rbh_IdRachunku int NOT NULL,
  rbh_DataOd datetime NULL,
  rbh_Numer nvarchar(50) NULL,
  CONSTRAINT PK_rb_RachBankowyHistoria PRIMARY KEY (rbh_Id)
);
CREATE INDEX IX_rb_RachBankowyHistoria_Rachunek ON rb_RachBankowyHistoria (rbh_IdRachunku);
CREATE INDEX IX_rb__RachBankowy_Obiekt ON rb__RachBankowy (rb_IdObiektu, rb_TypObiektu);
CREATE INDEX IX_adr_Historia_Adres ON adr_Historia (adrh_IdAdresu);
