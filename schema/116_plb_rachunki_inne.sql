-- The pension and disability contribution bases of a person's month from his
-- payouts (by pay date) and civil-law bills (by issue date): what the bill
-- window compares with the minimum wage. One row per person and month.
CREATE VIEW vwPavSumaInnychDochodowOrSkladekEmRe AS
SELECT IdPracownika, Miesiac, Rok, SUM(Podstawa) AS Suma
FROM (
  SELECT up_IdPracownika AS IdPracownika, MONTH(lp_DataWyplaty) AS Miesiac,
         YEAR(lp_DataWyplaty) AS Rok, wyp_PodstUbEmerRent AS Podstawa
  FROM plb_Wyplata
  INNER JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac
  INNER JOIN plb_Umowa ON up_Id = wyp_IdUmowy
  UNION ALL
  SELECT ucp_IdPracownika, MONTH(ru_DataWystawienia),
         YEAR(ru_DataWystawienia), ru_PodstUbEmerRent
  FROM plb_RachunekDoUmowyCP
  INNER JOIN plb_UmowaCP ON ucp_Id = ru_IdUmowy
) AS dochody
GROUP BY IdPracownika, Miesiac, Rok;
