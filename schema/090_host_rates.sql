-- Dated values of the statutory rates, kept by the host's rates service.
-- One row is one value of one rate name from a day on; the value in force on a
-- day is the row with the latest hs_DataOd not after it. The value sits in the
-- column of its kind, so that it reads back with the VARIANT type its value
-- type is answered with: money as VT_CY (amounts and percentages, value type 0),
-- bit as VT_BOOL (1), int as VT_I4 (2), nvarchar as VT_BSTR (4). The other
-- value columns of the row are NULL. The rows are seeded from the program's
-- built-in statutory values when a company database is made.
CREATE TABLE host_Stawka (
  hs_Nazwa nvarchar(100) NOT NULL,
  hs_DataOd datetime NOT NULL,
  hs_TypWartosci int NOT NULL,
  hs_Kwota money NULL,
  hs_TakNie bit NULL,
  hs_Liczba int NULL,
  hs_Tekst nvarchar(255) NULL,
  hs_Uwagi nvarchar(400) NULL,
  CONSTRAINT PK_host_Stawka PRIMARY KEY (hs_Nazwa, hs_DataOd),
  CONSTRAINT CK_host_Stawka_Wartosc CHECK (
    (hs_TypWartosci = 0 AND hs_Kwota IS NOT NULL AND hs_TakNie IS NULL AND hs_Liczba IS NULL AND hs_Tekst IS NULL) OR
    (hs_TypWartosci = 1 AND hs_Kwota IS NULL AND hs_TakNie IS NOT NULL AND hs_Liczba IS NULL AND hs_Tekst IS NULL) OR
    (hs_TypWartosci = 2 AND hs_Kwota IS NULL AND hs_TakNie IS NULL AND hs_Liczba IS NOT NULL AND hs_Tekst IS NULL) OR
    (hs_TypWartosci = 4 AND hs_Kwota IS NULL AND hs_TakNie IS NULL AND hs_Liczba IS NULL AND hs_Tekst IS NOT NULL))
);
