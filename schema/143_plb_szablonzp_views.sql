-- A pay-set template as its print (kind 507) takes it: ZP_ID the template,
-- its name, description, switches, list template and pay months.
CREATE VIEW vwPavCRZestawPlacowy AS
  SELECT zpl_Id AS ZP_ID, zpl_Nazwa AS NAZWA, zpl_Opis AS OPIS,
    zpl_RozliczacECP AS ROZLICZAC_ECP, zpl_RozliczacNadgodziny AS ROZLICZAC_NADGODZINY,
    zpl_RozliczacAkordy AS ROZLICZAC_AKORDY, zpl_RozliczacProwizje AS ROZLICZAC_PROWIZJE,
    zpl_RozliczacNaliczeniaPotracenia AS ROZLICZAC_NAL_POTR,
    zpl_RozliczacPotraceniaKomornicze AS ROZLICZAC_POT_KOM, zpl_UzupelniacDoMinimalnej AS UZUPELNIAC_DO_MINIMALNEJ,
    zpl_IdSzablonuListPlac AS ID_SZABLONU_LP, slp_Nazwa AS SZABLON_LP,
    zpl_McWyplacania1 AS MC1, zpl_McWyplacania2 AS MC2, zpl_McWyplacania3 AS MC3, zpl_McWyplacania4 AS MC4,
    zpl_McWyplacania5 AS MC5, zpl_McWyplacania6 AS MC6, zpl_McWyplacania7 AS MC7, zpl_McWyplacania8 AS MC8,
    zpl_McWyplacania9 AS MC9, zpl_McWyplacania10 AS MC10, zpl_McWyplacania11 AS MC11, zpl_McWyplacania12 AS MC12
  FROM plb_SzablonZP
  LEFT OUTER JOIN plb_SzablonLP ON slp_Id = zpl_IdSzablonuListPlac;

-- The components of a pay-set template for its print: ID_ZP the template,
-- ID the row, ID_SKLADNIKA the component and SKLADNIK its name (NULL for a
-- component deleted since).
CREATE VIEW vwPavCRZestawPlacowySkladniki AS
  SELECT szsk_IdSzablonu AS ID_ZP, szsk_Id AS ID, szsk_IdSkladnika AS ID_SKLADNIKA, sp_Nazwa AS SKLADNIK
  FROM plb_SzablonZPSkladnik
  LEFT OUTER JOIN plb_Skladnik ON sp_Id = szsk_IdSkladnika;

-- One row per contract pay set for the selection list: the set, its
-- contract and employee, the contract's first and last day (DataDo NULL for
-- an open-ended contract),
-- the list template's name and the set's switches. up_Rodzaj is the
-- contract's kind; a contract written without one counts as open-ended (1)
-- without an end, else as fixed-term (2).
CREATE VIEW vwPavUpZpLookup AS
  SELECT upz_Id, upz_Nazwa, upz_IdSzablonuLP,
    pr_Nazwisko + ' ' + pr_Imie AS Pracownik, up_Numer,
    up_DataOd AS DataOd,
    up_DataDo AS DataDo,
    slp_Nazwa,
    upz_RozliczacECP, upz_RozliczacNadgodziny, upz_RozliczacAkordy, upz_RozliczacProwizje,
    upz_RozliczacNaliczeniaPotracenia, upz_RozliczacPotraceniaKomornicze,
    COALESCE(up_Rodzaj, CASE WHEN up_DataDo IS NULL THEN 1 ELSE 2 END) AS up_Rodzaj,
    up_Id, pr_Id, upz_UzupelniacDoMinimalnej
  FROM plb_UmowaZestaw
  INNER JOIN plb_Umowa ON up_Id = upz_IdUmowy
  INNER JOIN pr_Pracownik ON pr_Id = up_IdPracownika
  LEFT OUTER JOIN plb_SzablonLP ON slp_Id = upz_IdSzablonuLP;
