-- One row per civil-law bill for the bills window: the bill with its
-- contract, contractor and category. The three settlement marks come from
-- the bits of ru_BylKWPrzelewWydruk (1 cash document, 2 bank operation,
-- 4 transfer printed); RODZAJ_UMOWY is the contract's kind (1 specific work,
-- 2 mandate, 3 management contract), RODZAJ_UMOWY_ID the same for the
-- filter; NA_CZAS is 1 for a contract without an end date, else 2. The
-- contracts keep no termination date: DATA_ROZWIAZANIA is empty.
CREATE VIEW vwPavRachunkiDoUmowCP AS
  SELECT ru.ru_Id AS IDENT, ru.ru_Zatwierdzony AS ZATWIERDZONY, ru.ru_StatusImportuRachunku AS STATUS_RACH,
    ru.ru_StatusImportuSkladek AS STATUS_SKLADKI, ru.ru_StatusImportuZaliczek AS STATUS_ZALICZKI,
    CASE WHEN (ISNULL(ru.ru_BylKWPrzelewWydruk, 0) / 2) % 2 = 1 THEN 1 ELSE 0 END AS ru_BylPrzelew,
    CASE WHEN ISNULL(ru.ru_BylKWPrzelewWydruk, 0) % 2 = 1 THEN 1 ELSE 0 END AS ru_BylKW,
    CASE WHEN (ISNULL(ru.ru_BylKWPrzelewWydruk, 0) / 4) % 2 = 1 THEN 1 ELSE 0 END AS ru_BylWydruk,
    ru.ru_Ryczalt AS ru_Ryczalt, pr.pr_Nazwisko + ' ' + pr.pr_Imie AS PRACOWNIK,
    ru.ru_DataWystawienia AS DATA, ru.ru_Numer AS NUMER, ru.ru_KwotaRachunku AS WARTOSC,
    ru.ru_BruttoDuze AS BRUTTO_DUZE, ru.ru_Netto AS NETTO, ru.ru_PracownikOtrzymuje AS DO_WYPLATY,
    ru.ru_ZUSPrac AS ZUS_PRACOWNIK, ru.ru_ZUSFirma AS ZUS_PRACODAWCA, ru.ru_PodatekProcent AS ru_PodatekProcent,
    ru.ru_ZaliczkaNaPodatek AS ZALICZKA_PODATEK, ru.ru_UbezpZdrowotne + ru.ru_UbezpZdrowotne2 AS ZDROWOTNE,
    ucp.ucp_Numer AS NUMER_UMOWY, ucp.ucp_RodzajUmowy AS RODZAJ_UMOWY,
    CASE WHEN ucp.ucp_DataDo IS NULL THEN 1 ELSE 2 END AS NA_CZAS,
    ucp.ucp_DataOd AS DATA_OD, ucp.ucp_DataDo AS DATA_DO, CAST(NULL AS datetime) AS DATA_ROZWIAZANIA,
    pr.pr_Id AS pr_Id, kat.kat_Nazwa AS KATEGORIA_NAZWA, pr.pr_NIP AS NIP, pr.pr_PESEL AS PESEL,
    ru.ru_PodstawaOpodatkowania AS PODSTAWA_OPODATKOWANIA, ru.ru_PodstUbEmerRent AS PODSTAWA_EMER_RENT,
    ru.ru_RokPrzychodu AS ru_RokPrzychodu,
    ru.ru_WplataPodstPracownikaPPK + ru.ru_WplataDodatkPracownikaPPK + ru.ru_WplataPodstPracodawcyPPK
      + ru.ru_WplataDodatkPracodawcyPPK AS PPKSuma,
    ru.ru_WplataPodstPracownikaPPK + ru.ru_WplataDodatkPracownikaPPK AS PPKPracownik,
    ru.ru_WplataPodstPracodawcyPPK + ru.ru_WplataDodatkPracodawcyPPK AS PPKPracodawca,
    ucp.ucp_RodzajUmowy AS RODZAJ_UMOWY_ID, ru.ru_IdKategorii AS ID_KATEGORIA
  FROM plb_RachunekDoUmowyCP ru
  INNER JOIN plb_UmowaCP ucp ON ru.ru_IdUmowy = ucp.ucp_Id
  LEFT OUTER JOIN pr_Pracownik pr ON ucp.ucp_IdPracownika = pr.pr_Id
  LEFT OUTER JOIN sl_Kategoria kat ON ru.ru_IdKategorii = kat.kat_Id;
