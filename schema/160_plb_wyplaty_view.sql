-- One row per payout for the payouts window: the payout with its payroll
-- list, contract, employee (name from the employee's address), category and
-- issuing user. The three settlement marks come from the bits of
-- wyp_BylKWPrzelewWydruk (1 cash document, 2 bank operation, 4 transfer
-- printed); wyp_OstatniaWyplataPracownika is 1 for the employee's payout of
-- the highest id among those paid in the same month.
CREATE VIEW vwPavWyplaty AS
  SELECT w.wyp_Id AS wyp_Id, lp.lp_Id AS lp_Id, up.up_Id AS up_Id, pr.pr_Id AS pr_Id, kat.kat_Id AS kat_Id,
    uz.uz_Id AS uz_Id, lp.lp_Zatwierdzona AS lp_Zatwierdzona, lp.lp_StatusKsiegowyLP AS lp_StatusKsiegowyLP,
    lp.lp_StatusKsiegowySkladki AS lp_StatusKsiegowySkladki,
    lp.lp_StatusKsiegowyZaliczki AS lp_StatusKsiegowyZaliczki,
    CASE WHEN (w.wyp_BylKWPrzelewWydruk / 2) % 2 = 1 THEN 1 ELSE 0 END AS wyp_BylPrzelew,
    CASE WHEN w.wyp_BylKWPrzelewWydruk % 2 = 1 THEN 1 ELSE 0 END AS wyp_BylKW,
    CASE WHEN (w.wyp_BylKWPrzelewWydruk / 4) % 2 = 1 THEN 1 ELSE 0 END AS wyp_BylWydruk,
    w.wyp_RozliczaECP AS wyp_RozliczaECP, w.wyp_Status AS wyp_Status,
    CASE WHEN w.wyp_Id = (SELECT MAX(w2.wyp_Id) FROM plb_Wyplata w2
                          INNER JOIN plb_ListaPlac lp2 ON w2.wyp_IdListyPlac = lp2.lp_Id
                          INNER JOIN plb_Umowa up2 ON w2.wyp_IdUmowy = up2.up_Id
                          WHERE up2.up_IdPracownika = up.up_IdPracownika
                            AND YEAR(lp2.lp_DataWyplaty) = YEAR(lp.lp_DataWyplaty)
                            AND MONTH(lp2.lp_DataWyplaty) = MONTH(lp.lp_DataWyplaty))
         THEN 1 ELSE 0 END AS wyp_OstatniaWyplataPracownika,
    lp.lp_Numer AS lp_Numer, lp.lp_Tytul AS lp_Tytul, lp.lp_Miesiac AS lp_Miesiac,
    lp.lp_DataWyplaty AS lp_DataWyplaty, lp.lp_DataSkladek AS lp_DataSkladek, lp.lp_DataZaliczek AS lp_DataZaliczek,
    kat.kat_Nazwa AS kat_Nazwa, adr.adr_Nazwa AS adr_Nazwa,
    w.wyp_BruttoDuze AS wyp_BruttoDuze, w.wyp_BruttoMale AS wyp_BruttoMale, w.wyp_ZUSPrac AS wyp_ZUSPrac,
    w.wyp_ZUSFirma AS wyp_ZUSFirma, w.wyp_ZaliczkaNaPodatek AS wyp_ZaliczkaNaPodatek, w.wyp_Netto AS wyp_Netto,
    w.wyp_PracownikOtrzymuje AS wyp_PracownikOtrzymuje, w.wyp_ObciazeniePracodawcy AS wyp_ObciazeniePracodawcy,
    uz.uz_Identyfikator AS uz_Identyfikator, w.wyp_Opis AS wyp_Opis, w.wyp_CzyKorygowana AS wyp_CzyKorygowana,
    w.wyp_KwotaChorobowego AS wyp_KwotaChorobowego, w.wyp_KwotaUrlopowegoStale AS wyp_KwotaUrlopowegoStale,
    w.wyp_KwotaUrlopowegoZmienne AS wyp_KwotaUrlopowegoZmienne, pr.pr_NIP AS pr_NIP, pr.pr_PESEL AS pr_PESEL,
    w.wyp_PodstawaOpodatkowania AS wyp_PodstawaOpodatkowania, w.wyp_PodstUbEmerRent AS wyp_PodstUbEmerRent,
    w.wyp_Przelew AS wyp_Przelew, w.wyp_DoReki AS wyp_DoReki,
    lp.lp_CzyPrzychodZaInnyRok AS lp_CzyPrzychodZaInnyRok,
    CASE WHEN lp.lp_CzyPrzychodZaInnyRok = 1 THEN lp.lp_RokPrzychodu ELSE YEAR(lp.lp_DataWyplaty) END AS RokPrzychodu,
    w.wyp_WplataPodstPracownikaPPK + w.wyp_WplataDodatkPracownikaPPK + w.wyp_WplataPodstPracodawcyPPK
      + w.wyp_WplataDodatkPracodawcyPPK AS PPKSuma,
    w.wyp_WplataPodstPracownikaPPK + w.wyp_WplataDodatkPracownikaPPK AS PPKPracownika,
    w.wyp_WplataPodstPracodawcyPPK + w.wyp_WplataDodatkPracodawcyPPK AS PPKPracodawcy
  FROM plb_Wyplata w
  INNER JOIN plb_ListaPlac lp ON w.wyp_IdListyPlac = lp.lp_Id
  LEFT OUTER JOIN plb_Umowa up ON w.wyp_IdUmowy = up.up_Id
  LEFT OUTER JOIN pr_Pracownik pr ON up.up_IdPracownika = pr.pr_Id
  LEFT OUTER JOIN adr__Ewid adr ON adr.adr_IdObiektu = pr.pr_Id AND adr.adr_TypObiektu = 1
  LEFT OUTER JOIN sl_Kategoria kat ON lp.lp_IdKategorii = kat.kat_Id
  LEFT OUTER JOIN pd_Uzytkownik uz ON w.wyp_IdOsobyWyst = uz.uz_Id;
