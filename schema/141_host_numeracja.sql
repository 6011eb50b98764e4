-- The host's document-numbering formats and their counters. A format's
-- pattern is filled from the document's numbering data: {N} the counter's
-- number, {MM} and {RRRR} the month and year of the document's month (value
-- kind 2), {MIESIAC} its Polish name, {DATA} the date of value kind 3 as
-- YYYY-MM-DD, {TEKST} the text of value kind 7, {UMOWA} that of kind 5.
-- Kind 3: payroll lists.
-- A counter is kept per format and month (hln_Miesiac YYYYMM, 0 for a
-- document without a month); hln_Ostatni is the last number taken.
CREATE TABLE host_FormatNumeracji (
  hfn_Id int NOT NULL,
  hfn_Rodzaj int NOT NULL,
  hfn_Nazwa nvarchar(100) NOT NULL,
  hfn_Wzorzec nvarchar(200) NOT NULL,
  CONSTRAINT PK_host_FormatNumeracji PRIMARY KEY (hfn_Id)
);
CREATE TABLE host_LicznikNumeracji (
  hln_IdFormatu int NOT NULL,
  hln_Miesiac int NOT NULL,
  hln_Ostatni int NOT NULL,
  CONSTRAINT PK_host_LicznikNumeracji PRIMARY KEY (hln_IdFormatu, hln_Miesiac)
);
INSERT INTO host_FormatNumeracji (hfn_Id, hfn_Rodzaj, hfn_Nazwa, hfn_Wzorzec) VALUES
  (5, 3, N'Numer listy płac', N'LP/{N}/{MM}/{RRRR}'),
  (6, 3, N'Nazwa listy płac', N'Lista płac za {MIESIAC} {RRRR}'),
  (7, 3, N'Numer listy płac z tekstem', N'{TEKST}/{N}/{MM}/{RRRR}'),
  (8, 3, N'Nazwa listy płac z tekstem', N'{TEKST} {MIESIAC} {RRRR}'),
  (9, 3, N'Numer listy płac z datą', N'LP/{N}/{DATA}');
