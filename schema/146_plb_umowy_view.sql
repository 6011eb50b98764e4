-- The employment contracts as the payout generation and its report read
-- them: the contract, its employee, the short employment line
-- (surname, first name and the contract's number) and the contract's dates;
-- the payout window's header shows the line too. Contracts have no
-- department here (dzi_Id is NULL); 157 gives them their departments.
CREATE VIEW vwPavUmowy AS
  SELECT up_Id, up_Numer, up_IdPracownika,
    pr_Nazwisko + ' ' + pr_Imie AS Pracownik,
    pr_Nazwisko + ' ' + pr_Imie + ' (' + up_Numer + ')' AS ZatrudnienieKrotkie,
    up_DataOd, up_DataDo, up_DataRozwiazania, CAST(NULL AS int) AS dzi_Id
  FROM plb_Umowa
  INNER JOIN pr_Pracownik ON pr_Id = up_IdPracownika;
