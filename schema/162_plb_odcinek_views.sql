-- The detailed payslip of one payout as its print takes it. The main view:
-- the payout's list, employee (PRACOWNIK first name and surname) and address,
-- contract and pay totals, one row per payout.
CREATE VIEW vwPavCRListaPlacSzczegolowyOdcinek AS
  SELECT w.wyp_Id AS ID_WYPLATY, pr.pr_Id AS ID_PRACOWNIKA, pr.pr_Imie + ' ' + pr.pr_Nazwisko AS PRACOWNIK,
    pr.pr_PESEL AS PESEL, pr.pr_EMail AS pr_EMail, up.up_Numer AS NUMER_UMOWY, lp.lp_Id AS ID_LP,
    lp.lp_Numer AS lp_Numer, lp.lp_Tytul AS lp_Tytul, lp.lp_Miesiac AS MIESIAC, lp.lp_DataWyplaty AS DATA_WYPLATY,
    w.wyp_Status AS STATUS, w.wyp_BruttoDuze AS BRUTTO, w.wyp_Netto AS NETTO,
    w.wyp_PracownikOtrzymuje AS DO_WYPLATY,
    (SELECT MIN(rb.rb_Numer) FROM rb__RachBankowy rb WHERE rb.rb_TypObiektu = 1 AND rb.rb_IdObiektu = pr.pr_Id
       AND rb.rb_Podstawowy = 1 AND rb.rb_Status <> 'U') AS RACHUNEK
  FROM plb_Wyplata w
  INNER JOIN plb_ListaPlac lp ON lp.lp_Id = w.wyp_IdListyPlac
  INNER JOIN plb_Umowa up ON up.up_Id = w.wyp_IdUmowy
  INNER JOIN pr_Pracownik pr ON pr.pr_Id = up.up_IdPracownika;

-- The employee's social contributions per fund and their total.
CREATE VIEW vwPavCRListaPlacSzczegolowyOdcinekZUS AS
  SELECT wyp_Id AS ID_WYPLATY, wyp_PodstUbEmerRent AS PODSTAWA_EMER_RENT, wyp_PodstUbChorWyp AS PODSTAWA_CHOR,
    wyp_ZusEmer1Prac + wyp_ZusEmer2Prac AS EMERYTALNE, wyp_ZusRentPrac AS RENTOWE, wyp_ZusChorPrac AS CHOROBOWE,
    wyp_ZUSPrac AS RAZEM
  FROM plb_Wyplata;

-- From gross to net: costs, tax base, tax advance, the health contribution
-- (its deductible and its other part), net.
CREATE VIEW vwPavCRListaPlacSzczegolowyOdcinekNetto AS
  SELECT wyp_Id AS ID_WYPLATY, wyp_KosztUzysk AS KOSZTY_UZYSKANIA, wyp_PodstawaOpodatkowania AS PODSTAWA_OPODATKOWANIA,
    wyp_ZaliczkaNaPodatek AS ZALICZKA_NA_PODATEK, wyp_PodstUbZdr AS PODSTAWA_ZDROWOTNEGO,
    wyp_UbezpZdrowotne + wyp_UbezpZdrowotne2 AS ZDROWOTNE, wyp_Netto AS NETTO
  FROM plb_Wyplata;

-- The gross totals.
CREATE VIEW vwPavCRListaPlacSzczegolowyOdcinekBrutto AS
  SELECT wyp_Id AS ID_WYPLATY, wyp_BruttoDuze AS BRUTTO, wyp_BruttoMale AS BRUTTO_MALE
  FROM plb_Wyplata;

-- What the employee receives (net with the additions and deductions after
-- tax), by transfer and in cash.
CREATE VIEW vwPavCRListaPlacSzczegolowyOdcinekDoWyplaty AS
  SELECT wyp_Id AS ID_WYPLATY, wyp_NeRazem AS PO_OPODATKOWANIU, wyp_PracownikOtrzymuje AS DO_WYPLATY, wyp_Przelew AS PRZELEWEM, wyp_DoReki AS GOTOWKA
  FROM plb_Wyplata;

-- The payout's pay-component rows: TYP the component's type, OPODATKOWANY
-- whether the row is taxed, WARTOSC its final value.
CREATE VIEW vwPavCRListaPlacSzczegolowyOdcinekSkladniki AS
  SELECT wyps_Id AS ID_RECORDU, wyps_IdWyplaty AS ID_WYPLATY, wyps_IdSkladnika AS ID_SKLADNIKA, wyps_Nazwa AS NAZWA,
    wyps_WartoscFin AS WARTOSC, wyps_Typ AS TYP, CASE WHEN wyps_Opodatkowany = 1 THEN 1 ELSE 0 END AS OPODATKOWANY
  FROM plb_WyplataSkladnik;
