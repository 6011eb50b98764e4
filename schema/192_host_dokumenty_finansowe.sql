-- The host's payment documents: cash documents (hdf_Rodzaj 1) and bank
-- operations (2), one row each: the register or bank account the document
-- was made in, the payee (kind 2 employee, 3 institution) with its address
-- and address history row, who issued it, the title, the category, who
-- received the cash, and the payee's bank account with its history row.
CREATE TABLE host_DokumentFinansowy (
  hdf_Id int NOT NULL,
  hdf_Rodzaj int NOT NULL,
  hdf_Numer nvarchar(30) NOT NULL,
  hdf_IdRejestru int NULL,
  hdf_TypPodmiotu int NULL,
  hdf_IdPodmiotu int NULL,
  hdf_Data datetime NULL,
  hdf_Kwota money NOT NULL DEFAULT 0,
  hdf_IdAdresu int NULL,
  hdf_IdAdresuHist int NULL,
  hdf_Wystawil nvarchar(100) NULL,
  hdf_Tytulem nvarchar(255) NULL,
  hdf_IdKategorii int NULL,
  hdf_Przyjal nvarchar(100) NULL,
  hdf_IdRachunku int NULL,
  hdf_IdRachunkuHist int NULL,
  CONSTRAINT PK_host_DokumentFinansowy PRIMARY KEY (hdf_Id)
);
