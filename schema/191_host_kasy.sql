-- The currency of the host's cash registers: a register is kept in one
-- currency (PLN unless a row says otherwise) or in many.
CREATE TABLE dks_KasaWaluta (
  kw_IdKasy int NOT NULL,
  kw_Wielowalutowa bit NOT NULL DEFAULT 0,
  kw_Waluta nvarchar(3) NOT NULL DEFAULT 'PLN',
  CONSTRAINT PK_dks_KasaWaluta PRIMARY KEY (kw_IdKasy)
);

-- The register an operator works at by default.
CREATE TABLE dks_KasaOperatora (
  kso_IdUzytkownika int NOT NULL,
  kso_IdKasy int NOT NULL,
  CONSTRAINT PK_dks_KasaOperatora PRIMARY KEY (kso_IdUzytkownika)
);

CREATE VIEW vwp_dks_Kasa AS
SELECT k.ks_Id, k.ks_Symbol, k.ks_Nazwa,
       CASE WHEN w.kw_Wielowalutowa = 1 THEN 1 ELSE 0 END AS ks_Wielowalutowa,
       COALESCE(w.kw_Waluta, 'PLN') AS ks_Waluta
FROM dks_Kasa k LEFT JOIN dks_KasaWaluta w ON w.kw_IdKasy = k.ks_Id;

-- The bank accounts as the host's larger edition lists them.
CREATE VIEW vwp_rb__RachBankowy AS
SELECT rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Nazwa, rb_Bank, rb_IdWaluty, rb_Podstawowy, rb_Status
FROM rb__RachBankowy;
