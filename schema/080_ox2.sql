-- User extensions: scripts and COM components that handle the events of
-- objects and list windows and add operations to their menus.
--
-- ox2_Rozszerzenie: one extension: a script (ox2r_Rodzaj 1, the text in
-- ox2r_Skrypt) or a COM component (2, created by ox2r_ProgId). Only active
-- extensions are loaded.
CREATE TABLE ox2_Rozszerzenie (
  ox2r_Id int NOT NULL,
  ox2r_Nazwa nvarchar(100) NOT NULL,
  ox2r_Rodzaj smallint NOT NULL,
  ox2r_ProgId nvarchar(100) NULL,
  ox2r_Skrypt nvarchar(max) NULL,
  ox2r_Aktywne bit NOT NULL DEFAULT 1,
  CONSTRAINT PK_ox2_Rozszerzenie PRIMARY KEY (ox2r_Id),
  CONSTRAINT UQ_ox2_Rozszerzenie_Nazwa UNIQUE (ox2r_Nazwa),
  CONSTRAINT CK_ox2_Rozszerzenie_Rodzaj CHECK (
    (ox2r_Rodzaj = 1 AND ox2r_Skrypt IS NOT NULL) OR
    (ox2r_Rodzaj = 2 AND ox2r_ProgId IS NOT NULL))
);

-- ox2_Zdarzenie: an extension's handler of an event or function by name
-- ("PrzedZaladowaniem", "PoZaladowaniu", ...), for one object kind and one
-- template module, or for any (NULL). The handlers of a name are called in
-- ox2z_Lp order, then by id (the order of registration).
CREATE TABLE ox2_Zdarzenie (
  ox2z_Id int NOT NULL,
  ox2z_IdRozszerzenia int NOT NULL,
  ox2z_Nazwa nvarchar(100) NOT NULL,
  ox2z_TypObiektu int NULL,
  ox2z_IdWzorcaModulu int NULL,
  ox2z_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_ox2_Zdarzenie PRIMARY KEY (ox2z_Id)
);

-- ox2_Operacja: a user operation an extension adds to the menu of an object
-- kind or a template module (NULL: any): the menu text and the extension's
-- function that runs it.
CREATE TABLE ox2_Operacja (
  ox2o_Id int NOT NULL,
  ox2o_IdRozszerzenia int NOT NULL,
  ox2o_Nazwa nvarchar(100) NOT NULL,
  ox2o_Funkcja nvarchar(100) NOT NULL,
  ox2o_TypObiektu int NULL,
  ox2o_IdWzorcaModulu int NULL,
  ox2o_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_ox2_Operacja PRIMARY KEY (ox2o_Id)
);
