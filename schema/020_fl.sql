-- Base library: user flags.
--
-- fl__Flagi: the flags a user can put on objects, in flag groups (each list of
-- objects has its group: 2 payouts, 3 bills, 40 pay components, 41 pay-set
-- templates, 42 payroll-list templates, 49 cost cards). flg_Numer is the
-- flag's picture number, 1 to the host's number of flags.
CREATE TABLE fl__Flagi (
  flg_Id int NOT NULL,
  flg_IdGrupy int NOT NULL,
  flg_Numer int NOT NULL,
  flg_Text nvarchar(50) NOT NULL,
  CONSTRAINT PK_fl__Flagi PRIMARY KEY (flg_Id),
  CONSTRAINT UQ_fl__Flagi_Text UNIQUE (flg_IdGrupy, flg_Text),
  CONSTRAINT CK_fl__Flagi_Numer CHECK (flg_Numer > 0)
);

-- fl_Wartosc: the flag an object carries in a group: at most one per object
-- of a type in a group; no row means no flag. Written by spFlaguj and removed
-- by spZdejmijFlage; the user and time of the last change and a comment.
CREATE TABLE fl_Wartosc (
  flw_Id int NOT NULL,
  flw_IdGrupyFlag int NOT NULL,
  flw_TypObiektu int NOT NULL,
  flw_IdObiektu int NOT NULL,
  flw_IdFlagi int NOT NULL,
  flw_IdUzytkownika int NULL,
  flw_CzasOstatniejZmiany datetime NOT NULL,
  flw_Komentarz nvarchar(1024) NULL,
  CONSTRAINT PK_fl_Wartosc PRIMARY KEY (flw_Id),
  CONSTRAINT UQ_fl_Wartosc_Obiekt UNIQUE (flw_IdGrupyFlag, flw_IdObiektu, flw_TypObiektu)
);
