-- The departments of the employment contracts: each department name that a
-- contract's position carries, with the id of its first position row as the
-- department's id. The contracts view gives each contract the department of
-- its latest position.
CREATE VIEW vwPavDzialy AS
  SELECT MIN(udz_Id) AS dzi_Id, udz_Dzial AS dzi_Nazwa
  FROM plb_UmowaDzialStanowisko
  WHERE udz_Dzial IS NOT NULL AND udz_Dzial <> ''
  GROUP BY udz_Dzial;

DROP VIEW vwPavUmowy;

CREATE VIEW vwPavUmowy AS
  SELECT up_Id, up_Numer, up_IdPracownika,
    pr_Nazwisko + ' ' + pr_Imie AS Pracownik,
    pr_Nazwisko + ' ' + pr_Imie + ' (' + up_Numer + ')' AS ZatrudnienieKrotkie,
    up_DataOd, up_DataDo, up_DataRozwiazania,
    (SELECT d.dzi_Id FROM vwPavDzialy d WHERE d.dzi_Nazwa =
       (SELECT TOP 1 s.udz_Dzial FROM plb_UmowaDzialStanowisko s
        WHERE s.udz_IdUmowy = up_Id ORDER BY s.udz_DataOd DESC, s.udz_Id DESC)) AS dzi_Id
  FROM plb_Umowa
  INNER JOIN pr_Pracownik ON pr_Id = up_IdPracownika;
