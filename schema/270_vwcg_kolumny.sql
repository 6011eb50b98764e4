-- Per-user entries for single grid columns.
--
-- vwcg_Kolumna: one row per user, grid configuration (the same section
-- names as vwcg_Konfiguracja) and column id: the class name of the cell
-- control the user chose for the column (NULL: the program's own) and the
-- entry's override flag, which the grid configuration owns.
CREATE TABLE vwcg_Kolumna (
  vwck_Section nvarchar(255) NOT NULL,
  vwck_User int NOT NULL,
  vwck_IdKolumny int NOT NULL,
  vwck_Klasa nvarchar(64) NULL,
  vwck_Nadpisana bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_vwcg_Kolumna PRIMARY KEY (vwck_Section, vwck_User, vwck_IdKolumny)
);
