-- Base library: edit locks and the audit trail.
--
-- bro_blokada: one row per edit lock. An object is locked by its type (the
-- object type a business object gives its base, e.g. 504, 509, 719), its id
-- and an extra value (0 unless the caller locks a part of the object); the
-- UNIQUE key refuses a second holder of the same lock. The holder's user,
-- workstation, process and the time it took the lock tell who holds it
-- ("who holds the lock") and let a lock left by a dead process be found;
-- blo_Tekst is the text shown to a user the lock is refused to.
CREATE TABLE bro_blokada (
  blo_TypObiektu int NOT NULL,
  blo_IdObiektu int NOT NULL,
  blo_Dodatkowe int NOT NULL DEFAULT 0,
  blo_IdUzytkownika int NULL,
  blo_Uzytkownik nvarchar(128) NOT NULL,
  blo_Stanowisko nvarchar(128) NOT NULL,
  blo_IdProcesu int NOT NULL,
  blo_Czas datetime NOT NULL,
  blo_Tekst nvarchar(255) NULL,
  CONSTRAINT UQ_bro_blokada UNIQUE (blo_TypObiektu, blo_IdObiektu, blo_Dodatkowe)
);

-- bro_Szpieg: the audit trail. One row per traced event of a business object:
-- bsz_Operacja 1 added, 2 changed, 3 deleted, 4 printed. bsz_Dane holds the
-- XML snapshot of the object's tables (rows "wiersz") when the event has one.
CREATE TABLE bro_Szpieg (
  bsz_Id int NOT NULL,
  bsz_TypObiektu int NOT NULL,
  bsz_IdObiektu int NOT NULL,
  bsz_Operacja smallint NOT NULL,
  bsz_Czas datetime NOT NULL,
  bsz_IdUzytkownika int NULL,
  bsz_Uzytkownik nvarchar(128) NOT NULL,
  bsz_Stanowisko nvarchar(128) NOT NULL,
  bsz_Opis nvarchar(255) NULL,
  bsz_Dane ntext NULL,
  CONSTRAINT PK_bro_Szpieg PRIMARY KEY (bsz_Id),
  CONSTRAINT CK_bro_Szpieg_Operacja CHECK (bsz_Operacja BETWEEN 1 AND 4)
);
