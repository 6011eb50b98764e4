-- The contracts with their employee, as the payout windows show them: the
-- employee's name and a short text of the employment (name and contract
-- number).
CREATE VIEW vwPavUmowy AS
  SELECT up_Id, up_Numer, up_IdPracownika, pr_Nazwisko + ' ' + pr_Imie AS Pracownik,
    pr_Nazwisko + ' ' + pr_Imie + ', ' + up_Numer AS ZatrudnienieKrotkie, up_DataOd, up_DataDo,
    up_DataRozwiazania, CAST(NULL AS int) AS dzi_Id
  FROM plb_Umowa INNER JOIN pr_Pracownik ON up_IdPracownika = pr_Id;
