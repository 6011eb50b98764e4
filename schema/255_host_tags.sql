-- What the SMS tags read of the host's parties and people beside the
-- columns of their own tables: the contractors' contact persons and
-- custom-field names, and the client view of the address book.

-- Contact persons of contractors.
CREATE TABLE kh_Pracownik (
  pk_Id int NOT NULL,
  pk_IdKh int NOT NULL,
  pk_IdOpiekun int NULL,
  pk_Imie nvarchar(50) NULL,
  pk_Nazwisko nvarchar(80) NULL,
  pk_Powitanie nvarchar(100) NULL,
  pk_IdRegion int NULL,
  pk_GaduGadu nvarchar(20) NULL,
  pk_Skype nvarchar(50) NULL,
  pk_EMail nvarchar(100) NULL,
  pk_AdresKoresp bit NOT NULL DEFAULT 0,
  pk_AdresDostawy bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_kh_Pracownik PRIMARY KEY (pk_Id)
);

-- The names of the contractors' custom fields (the first row).
CREATE TABLE kh_ParametrG (
  khp_Id int NOT NULL,
  khp_Nazwa1 nvarchar(50) NULL,
  khp_Nazwa2 nvarchar(50) NULL,
  khp_Nazwa3 nvarchar(50) NULL,
  khp_Nazwa4 nvarchar(50) NULL,
  khp_Nazwa5 nvarchar(50) NULL,
  khp_Nazwa6 nvarchar(50) NULL,
  khp_Nazwa7 nvarchar(50) NULL,
  khp_Nazwa8 nvarchar(50) NULL,
  CONSTRAINT PK_kh_ParametrG PRIMARY KEY (khp_Id)
);
INSERT INTO kh_ParametrG (khp_Id, khp_Nazwa1, khp_Nazwa2, khp_Nazwa3, khp_Nazwa4, khp_Nazwa5, khp_Nazwa6, khp_Nazwa7,
  khp_Nazwa8) VALUES (1, N'Pole 1', N'Pole 2', N'Pole 3', N'Pole 4', N'Pole 5', N'Pole 6', N'Pole 7', N'Pole 8');

-- The clients of the address book by address: contractors (kh_Typ 1, 2 or
-- 3), contact persons (4) and users (8).
CREATE VIEW vwKlienci AS
  SELECT a.adr_Id, k.kh_Id, k.kh_Typ, a.adr_Nazwa
    FROM adr__Ewid a INNER JOIN kh__Kontrahent k ON a.adr_IdObiektu = k.kh_Id AND a.adr_TypAdresu = 1
  UNION ALL
  SELECT a.adr_Id, p.pk_Id, 4, a.adr_Nazwa
    FROM adr__Ewid a INNER JOIN kh_Pracownik p ON a.adr_IdObiektu = p.pk_Id AND a.adr_TypAdresu = 12
  UNION ALL
  SELECT a.adr_Id, u.uz_Id, 8, a.adr_Nazwa
    FROM adr__Ewid a INNER JOIN pd_Uzytkownik u ON a.adr_IdObiektu = u.uz_Id AND a.adr_TypAdresu = 15;
