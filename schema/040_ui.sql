-- Module definitions: what the host needs to open a module's list window.
--
-- ui_Modul: a module the host can open. A module made from a template module
-- names it in uim_IdWzorca (a template names itself or nothing); operations,
-- functions, shortcuts and filters are defined for the template.
-- uim_ProgId is the list service the host creates for the module.
CREATE TABLE ui_Modul (
  uim_Id int NOT NULL,
  uim_IdWzorca int NULL,
  uim_Nazwa nvarchar(100) NOT NULL,
  uim_ProgId nvarchar(100) NULL,
  uim_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_ui_Modul PRIMARY KEY (uim_Id)
);

-- ui_Funkcja: the menu of a template module: items with a command id, nested
-- under uif_IdRodzica (NULL at the top), in uif_Lp order; an item without a
-- command and without a text is a separator.
CREATE TABLE ui_Funkcja (
  uif_Id int NOT NULL,
  uif_IdWzorcaModulu int NOT NULL,
  uif_IdRodzica int NULL,
  uif_Nazwa nvarchar(100) NULL,
  uif_IdKomendy int NULL,
  uif_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_ui_Funkcja PRIMARY KEY (uif_Id)
);

-- ui_Operacja: the host operations, by id and by text key. uio_Typ 1 and 11
-- are operations that map to a window command of a module (allowed for the
-- templates ui_OperacjaModul lists); other kinds are run by the host, by
-- uio_ProgId where the operation is a component.
CREATE TABLE ui_Operacja (
  uio_Id int NOT NULL,
  uio_StrId nvarchar(100) NOT NULL,
  uio_Typ int NOT NULL,
  uio_Nazwa nvarchar(100) NULL,
  uio_ProgId nvarchar(100) NULL,
  CONSTRAINT PK_ui_Operacja PRIMARY KEY (uio_Id),
  CONSTRAINT UQ_ui_Operacja_StrId UNIQUE (uio_StrId)
);

-- ui_OperacjaModul: which operations a template module allows.
CREATE TABLE ui_OperacjaModul (
  uiom_IdOperacji int NOT NULL,
  uiom_IdWzorcaModulu int NOT NULL,
  CONSTRAINT PK_ui_OperacjaModul PRIMARY KEY (uiom_IdOperacji, uiom_IdWzorcaModulu)
);

-- ui_SkrotModul: the keyboard shortcuts of a template module: a virtual key
-- with its modifiers (1 Shift, 2 Ctrl, 4 Alt) sends the command.
CREATE TABLE ui_SkrotModul (
  uis_Id int NOT NULL,
  uis_IdWzorcaModulu int NOT NULL,
  uis_Klawisz int NOT NULL,
  uis_Modyfikatory smallint NOT NULL DEFAULT 0,
  uis_IdKomendy int NOT NULL,
  CONSTRAINT PK_ui_SkrotModul PRIMARY KEY (uis_Id),
  CONSTRAINT UQ_ui_SkrotModul_Klawisz UNIQUE (uis_IdWzorcaModulu, uis_Klawisz, uis_Modyfikatory)
);

-- ui_Filtr: named filters: a condition added to a list's WHERE text; of one
-- user (uifl_IdUzytkownika) or of everyone (NULL). The condition is SQL
-- written by a user who may define filters, run as it stands.
CREATE TABLE ui_Filtr (
  uifl_Id int NOT NULL,
  uifl_Nazwa nvarchar(100) NOT NULL,
  uifl_Warunek nvarchar(max) NOT NULL,
  uifl_IdUzytkownika int NULL,
  CONSTRAINT PK_ui_Filtr PRIMARY KEY (uifl_Id)
);

-- ui_FiltrModul: the named filters a template module offers, in order.
CREATE TABLE ui_FiltrModul (
  uifm_IdFiltra int NOT NULL,
  uifm_IdWzorcaModulu int NOT NULL,
  uifm_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_ui_FiltrModul PRIMARY KEY (uifm_IdFiltra, uifm_IdWzorcaModulu)
);

-- ui_ModulPowiazany: the modules a module's title window links to, in order.
CREATE TABLE ui_ModulPowiazany (
  uimp_IdModulu int NOT NULL,
  uimp_IdModuluPowiazanego int NOT NULL,
  uimp_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_ui_ModulPowiazany PRIMARY KEY (uimp_IdModulu, uimp_IdModuluPowiazanego),
  CONSTRAINT CK_ui_ModulPowiazany_Inny CHECK (uimp_IdModuluPowiazanego <> uimp_IdModulu)
);
