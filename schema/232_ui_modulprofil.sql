-- The host's module profiles of users (ui_ModulProfil): a row keeps the
-- user (uip_IdUzytkownika) from running the module (uip_IdModulu).
CREATE TABLE ui_ModulProfil (
  uip_IdModulu int NOT NULL,
  uip_IdUzytkownika int NOT NULL,
  CONSTRAINT PK_ui_ModulProfil PRIMARY KEY (uip_IdModulu, uip_IdUzytkownika)
);
