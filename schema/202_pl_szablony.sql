-- The host's dictionaries of contract texts: the template of an employment
-- contract of each kind (sup_Rodzaj, up_Rodzaj's codes) and of a civil-law
-- contract. A text is the RTF document, bytes as written, whose tags the
-- contract's text is filled from.
CREATE TABLE sl_SzablonUmowyOPrace (
  sup_Id int NOT NULL,
  sup_Nazwa nvarchar(100) NULL,
  sup_Rodzaj int NOT NULL,
  sup_Tekst ntext NULL,
  CONSTRAINT PK_sl_SzablonUmowyOPrace PRIMARY KEY (sup_Id)
);
CREATE INDEX IX_sl_SzablonUmowyOPrace_Rodzaj ON sl_SzablonUmowyOPrace (sup_Rodzaj);

CREATE TABLE sl_SzablonUmowyCP (
  sucp_Id int NOT NULL,
  sucp_Nazwa nvarchar(100) NULL,
  sucp_Tekst ntext NULL,
  CONSTRAINT PK_sl_SzablonUmowyCP PRIMARY KEY (sucp_Id)
);

-- The employment-contract texts a new company starts with, one of each kind;
-- the parties, the period and the pay come from the contract's tags.
INSERT INTO sl_SzablonUmowyOPrace (sup_Id, sup_Nazwa, sup_Rodzaj, sup_Tekst)
SELECT k.Id, N'Umowa o pracę ' + k.Nazwa, k.Id,
N'{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs22
\qc\b UMOWA O PRACĘ nr <<numer umowy o prace>>\b0\par
\qc ' + k.Nazwa + N'\par
\ql\par
zawarta w dniu <<data od umowy o prace>> pomiędzy:\par
<<pelna nazwa firmy>>, <<ulica firmy>> <<nr domu firmy>>, <<kod firmy>> <<miejscowosc firmy>>, NIP <<nip firmy>>, zwanym dalej Pracodawcą,\par
a <<imie>> <<nazwisko>>, PESEL <<pesel>>, zamieszkałym(-łą) <<ulica>> <<nr domu>>, <<kod pocztowy>> <<miejscowosc>>, zwanym(-ną) dalej Pracownikiem.\par
\par
1. Pracodawca zatrudnia Pracownika ' + k.Okres + N'.\par
2. Pracownikowi przysługuje wynagrodzenie:\par
<<skladnik dazirizedaror>>\par
3. Wynagrodzenie jest płatne na rachunek Pracownika <<rachunek pracownika>>.\par
4. W sprawach nieuregulowanych umową mają zastosowanie przepisy Kodeksu pracy.\par
\par
\par
........................................\tab\tab ........................................\par
Pracodawca\tab\tab\tab\tab Pracownik\par
}'
FROM (SELECT 1 AS Id, N'na czas nieokreślony' AS Nazwa, N'od dnia <<data od umowy o prace>> na czas nieokreślony' AS Okres
      UNION ALL SELECT 2, N'na czas określony', N'od dnia <<data od umowy o prace>> do dnia <<data do umowy o prace>>'
      UNION ALL SELECT 3, N'na okres próbny', N'na okres próbny od dnia <<data od umowy o prace>> do dnia <<data do umowy o prace>>'
      UNION ALL SELECT 4, N'do dnia porodu', N'od dnia <<data od umowy o prace>> do dnia porodu'
      UNION ALL SELECT 5, N'na zastępstwo', N'od dnia <<data od umowy o prace>> na czas zastępstwa nieobecnego pracownika'
      UNION ALL SELECT 6, N'na wykonanie zadania', N'od dnia <<data od umowy o prace>> na czas wykonania określonego zadania') k;
INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (N'sl_SzablonUmowyOPrace', 7);
