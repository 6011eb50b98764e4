-- Indexes on the columns rows are looked up by: an employee's contracts,
-- payouts, bills, incomes and calendar records, a contract's payouts, pay
-- sets and periods, a payout's components. Without them every payout's
-- year-to-date sums read the whole of the payout tables.
CREATE INDEX IX_plb_Umowa_Pracownik ON plb_Umowa (up_IdPracownika);
CREATE INDEX IX_plb_UmowaKalendarz_Umowa ON plb_UmowaKalendarz (uk_IdUmowy);
CREATE INDEX IX_plb_UmowaDzialStanowisko_Umowa ON plb_UmowaDzialStanowisko (udz_IdUmowy);
CREATE INDEX IX_plb_UmowaZestaw_Umowa ON plb_UmowaZestaw (upz_IdUmowy);
CREATE INDEX IX_plb_UmowaZestawSkladnik_Zestaw ON plb_UmowaZestawSkladnik (upzs_IdZestawu);
CREATE INDEX IX_plb_UmowaSkladnik_Umowa ON plb_UmowaSkladnik (ups_IdUmowy);
-- with the object type: a component's own definitions (type 0) are found
-- without walking its definitions on every contract
CREATE INDEX IX_plb_SkladnikDefinicja_Skladnik ON plb_SkladnikDefinicja (spd_IdSkladnika, spd_TypObiektu);
CREATE INDEX IX_plb_SkladnikDefinicja_SkladnikNaUmowie ON plb_SkladnikDefinicja (spd_IdSkladnikaNaUmowie);
CREATE INDEX IX_plb_SkladnikDefinicjaKlocek_Definicja ON plb_SkladnikDefinicjaKlocek (spdk_IdDefinicji);
CREATE INDEX IX_plb_Wyplata_Umowa ON plb_Wyplata (wyp_IdUmowy);
CREATE INDEX IX_plb_Wyplata_ListaPlac ON plb_Wyplata (wyp_IdListyPlac);
-- a contract's payouts on one list: searched by both, not by the list's every payout
CREATE INDEX IX_plb_Wyplata_UmowaLista ON plb_Wyplata (wyp_IdUmowy, wyp_IdListyPlac);
CREATE INDEX IX_plb_WyplataSkladnik_Wyplata ON plb_WyplataSkladnik (wyps_IdWyplaty);
CREATE INDEX IX_plb_UmowaCP_Pracownik ON plb_UmowaCP (ucp_IdPracownika);
CREATE INDEX IX_plb_RachunekDoUmowyCP_Umowa ON plb_RachunekDoUmowyCP (ru_IdUmowy);
CREATE INDEX IX_pr_UczestnictwoPPK_Pracownik ON pr_UczestnictwoPPK (ppu_IdPracownika);
CREATE INDEX IX_pr_InneDochody_Pracownik ON pr_InneDochody (pid_IdPracownika);
CREATE INDEX IX_pr_KosztyZPrawAutorskich_Pracownik ON pr_KosztyZPrawAutorskich (pka_IdPracownika);
CREATE INDEX IX_adr__Ewid_Obiekt ON adr__Ewid (adr_IdObiektu, adr_TypObiektu);
CREATE INDEX IX_ecp__Zapis_Pracownik ON ecp__Zapis (ecp_IdPrac, ecp_Data);
CREATE INDEX IX_ecp_Blokada_Pracownik ON ecp_Blokada (ecpb_IdPrac);
