-- The dialog configuration store of the host library: per user and key, the
-- byte stream in which a dialog keeps its last choices.
CREATE TABLE host_KonfiguracjaDialogu (
  kd_IdUzytkownika int NOT NULL,
  kd_Klucz nvarchar(255) NOT NULL,
  kd_Dane image NULL,
  CONSTRAINT PK_host_KonfiguracjaDialogu PRIMARY KEY (kd_IdUzytkownika, kd_Klucz)
);
