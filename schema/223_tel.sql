-- The host address book's phone numbers (tel__Ewid), each of one address
-- (tel_IdAdresu); tel_SMS marks a number for text messages, tel_Rodzaj is 1
-- business, 2 home, 3 mobile. SMS messages point to a number by
-- smsm_ClientPhoneId.
CREATE TABLE tel__Ewid (
  tel_Id int NOT NULL,
  tel_IdAdresu int NOT NULL,
  tel_Numer nvarchar(40) NOT NULL,
  tel_SMS bit NOT NULL DEFAULT 0,
  tel_Faks bit NOT NULL DEFAULT 0,
  tel_Podstawowy bit NOT NULL DEFAULT 0,
  tel_Rodzaj int NOT NULL DEFAULT 3,
  tel_Nazwa nvarchar(100) NULL,
  CONSTRAINT PK_tel__Ewid PRIMARY KEY (tel_Id)
);
CREATE INDEX IX_tel__Ewid_Adres ON tel__Ewid (tel_IdAdresu);
