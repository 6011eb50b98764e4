// For tests: the company the SMS tag filler's tests and its fuzzing read:
// its parties (contractors with their contact persons and addresses, a
// partner, an institution, an employee, the company itself), dues,
// documents, CRM tasks and a transaction.
#pragma once

#include <string>

#include "platform/db/ado.h"

namespace nimbex::sms::tag_company {

struct Maker {
  db::Connection& c;

  void exec(const std::wstring& sql) { c.Execute(sql, nullptr, db::adExecuteNoRecords); }
  // An address book row: the type of the address book and, for the
  // payroll's readers, the same type of object.
  void address(LONG id, LONG object, LONG type, const std::wstring& rest_columns, const std::wstring& rest_values,
               LONG objectType = -1) {
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu" + rest_columns +
         L") VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(object) + L", " +
         std::to_wstring(objectType < 0 ? type : objectType) + L", " + std::to_wstring(type) + rest_values + L")");
  }

  void Make() {
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO sl_Wojewodztwo VALUES (1, N'mazowieckie')");
    exec(L"INSERT INTO sl_Wojewodztwo VALUES (2, N'małopolskie')");
    exec(L"INSERT INTO sl_Panstwo VALUES (1, N'Polska')");
    exec(L"INSERT INTO sl_CrmRegion VALUES (1, N'Centrum')");
    exec(L"INSERT INTO sl_Rabat VALUES (1, N'Stały klient')");
    exec(L"INSERT INTO sl_Gmina VALUES (1, N'Gmina Wola')");
    exec(L"INSERT INTO sl_Kategoria VALUES (1, N'Sprzedaż')");
    exec(L"INSERT INTO sl_CRMPodTypZadania VALUES (1, N'Telefon')");
    exec(L"UPDATE kh_ParametrG SET khp_Nazwa1 = N'Kolor'");
    // Users: the signed-in one (1) and the account manager (2).
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko, uz_EMail) "
         L"VALUES (1, N'jkow', N'Jan', N'Kowal', N'jan@firma.pl')");
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko) VALUES (2, N'ewa', N'Ewa', N'Opiekun')");
    address(1, 1, 15, L", adr_Nazwa, adr_Adres, adr_Miejscowosc, adr_IdWojewodztwo",
            L", N'Jan Kowal', N'ul. Biurowa 3', N'Łódź', NULL");
    address(2, 2, 15, L", adr_Nazwa", L", N'Ewa Opiekun'");
    // Contractor 10 with a correspondence address, its main contact person 30.
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie, kh_Nazwisko, kh_IdRegion, kh_Regon, kh_EMail, "
         L"kh_IdRabat, kh_Powitanie, kh_IdOpiekun, kh_IdOsobaKontaktowa, kh_AdresKoresp, kh_AdresDostawy, kh_Pole1) "
         L"VALUES (10, N'KOW', 3, N'Adam', N'Kowalski', 1, N'123456785', N'adam@kowalski.pl', 1, N'Szanowny Panie', 2, "
         L"30, 1, 0, N'niebieski')");
    address(100, 10, 1,
            L", adr_Nazwa, adr_NazwaPelna, adr_Adres, adr_Kod, adr_Miejscowosc, adr_IdWojewodztwo, adr_IdPanstwo, "
            L"adr_Telefon, adr_NIP",
            L", N'Kowalski & Syn; Sp', N'Kowalski i Syn Spółka', N'ul. Długa 1\r\nlokal 2', "
            L"N'00-001', N'Warszawa', 1, 1, N'22 111 22 33', N'5260001122'");
    address(101, 10, 2, L", adr_Nazwa, adr_Adres, adr_Kod, adr_Miejscowosc, adr_IdWojewodztwo, adr_IdPanstwo",
            L", N'Kowalski - korespondencja', N'ul. Krótka 5', N'30-001', N'Kraków', 2, 1");
    exec(L"INSERT INTO kh_Pracownik (pk_Id, pk_IdKh, pk_IdOpiekun, pk_Imie, pk_Nazwisko, pk_Powitanie) "
         L"VALUES (30, 10, 2, N'Marek', N'Nowak', N'Panie Marku')");
    address(300, 30, 12, L", adr_Nazwa, adr_Miejscowosc", L", N'Marek Nowak', N'Radom'");
    // Contractor 11 named with a tag's full text, no correspondence address;
    // contractor 12 of a client kind the view does not know.
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ) VALUES (11, N'TAG', 1)");
    address(110, 11, 1, L", adr_Nazwa, adr_Adres", L", N'[Firma::Nazwa] Sp. j.', N'ul.\tPolna   7'");
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ) VALUES (12, N'X', 5)");
    address(120, 12, 1, L", adr_Nazwa", L", N'Nieznany'");
    // A partner, an institution and an employee.
    exec(L"INSERT INTO pd_Wspolnik (pw_Id, pw_Imie, pw_Nazwisko, pw_DataUrodzenia, pw_Pesel, pw_Udzial) "
         L"VALUES (40, N'Anna', N'Wspólna', '1980-05-17 00:00:00', N'80051712345', 33.3333)");
    address(400, 40, 6, L", adr_Nazwa, adr_NazwaPelna, adr_Poczta, adr_IdWojewodztwo",
            L", N'Anna Wspólna', N'Anna Maria Wspólna', N'Piaseczno', 1");
    exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol, is_Email) VALUES (50, N'US', N'us@mf.gov.pl')");
    address(500, 50, 5, L", adr_Nazwa, adr_Miejscowosc", L", N'Urząd Skarbowy', N'Płock'");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_DataUrodzenia, pr_PESEL, pr_EMail) "
         L"VALUES (20, N'Piotr', N'Pracowity', '1990-01-31 00:00:00', N'90013112345', N'piotr@firma.pl')");
    address(200, 20, 3, L", adr_Nazwa, adr_NazwaPelna, adr_Poczta", L", N'Piotr Pracowity', N'Piotr Pracowity', N'Ursus'",
            1);
    // Dues: 60 with two payments, 61 without payments or term.
    exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny, nzf_Data, nzf_TerminPlatnosci, nzf_Wartosc, "
         L"nzf_IdWaluty, nzf_WartoscPierwotna) VALUES (60, 39, N'FS 1/2025', '2025-03-01 00:00:00', "
         L"'2025-03-15 00:00:00', 1234.5, 1, 1500)");
    exec(L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu, nzs_Data, nzs_WartoscWaluta, nzs_IdWaluty) "
         L"VALUES (1, 0, 60, '2025-03-20 00:00:00', 200.5, N'EUR')");
    exec(L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu, nzs_Data, nzs_WartoscWaluta, nzs_IdWaluty) "
         L"VALUES (2, 0, 60, '2025-03-10 00:00:00', 100, N'PLN')");
    exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny) VALUES (61, 39, N'FS 2/2025')");
    // Documents: 70 paid by transfer with two corrections, 73 by card and
    // cash, 74 unpaid; 73 has no category and no recipient address.
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_DataWyst, dok_WartBrutto, dok_KatId, "
         L"dok_KwPrzelew, dok_OdbiorcaId, dok_OdbiorcaAdreshId, dok_Uwagi) VALUES (70, 2, 0, "
         L"N'FS 7/2025', '2025-04-02 00:00:00', 123, 1, 123, 11, 110, N'Kowalski & Syn; Sp')");
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_DoDokId) VALUES (71, 6, 0, N'KFS 1', 70)");
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_DoDokId) VALUES (72, 6, 0, N'KFS 2', 70)");
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_KwKarta, dok_KwGotowka, "
         L"dok_OdbiorcaId, dok_KwGotowkaPrzedplata, dok_KwPrzelewPrzedplata) VALUES (73, 2, 0, N'FS 8/2025', 10, 5, 11, 20, 5)");
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny) VALUES (74, 2, 0, N'FS 9/2025')");
    exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol, tw_Nazwa) VALUES (1, N'MLOT', N'Młotek')");
    exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol, tw_Nazwa) VALUES (2, N'KL', N'Klucz <10> & co')");
    exec(L"INSERT INTO dok_Pozycja VALUES (1, 70, 5, 1, N'2 szt.', 10, 0, 23, 20, 24.6)");
    exec(L"INSERT INTO dok_Pozycja VALUES (2, 70, 7, 2, N'1 szt.', NULL, NULL, 23, 1234.5, 1518.44)");
    // The company.
    exec(L"UPDATE pd__Podmiot SET pd_Regon = N'140000000', pd_FormaPrawna = 5 WHERE pd_Id = 1");
    address(10000, 1, 8, L", adr_Nazwa, adr_Gmina, adr_IdWojewodztwo, adr_IdPanstwo",
            L", N'Firma Testowa', N'Wola', 1, 1", 0);
    // CRM tasks: 80 from a Wednesday to a Thursday with two clients, one of
    // them unknown; 81 without dates, of kind 4, without subtype.
    exec(L"INSERT INTO crm_Zadanie (zd_Id, zd_Rodzaj, zd_IdPodtypu, zd_Start, zd_Koniec, zd_Temat, zd_IdOsobyAdres, "
         L"zd_Priorytet, zd_Status, zd_MaDaty) VALUES (80, 1, 1, '2025-06-04 09:30:00', '2025-06-05 11:35:00', "
         L"N'Rozmowa', 300, 2, 3, 1)");
    exec(L"INSERT INTO crm_ZadanieKlient VALUES (1, 80, 1, 100)");
    exec(L"INSERT INTO crm_ZadanieKlient VALUES (2, 80, 2, 999)");
    exec(L"INSERT INTO crm_Zadanie (zd_Id, zd_Rodzaj, zd_Temat, zd_Status, zd_MaDaty) VALUES (81, 4, N'Notatka', 12, 0)");
    // A transaction offering document 70, to be handled by contact person 30.
    exec(L"INSERT INTO tr__Transakcja (tr_Id, tr_Nazwa, tr_Status, tr_DataZamkniecia, tr_Oferta, "
         L"tr_DokZamowienieSymbol, tr_MaObsluzycOdKlienta, tr_DataOtwarcia) VALUES (90, N'Wdrożenie', 0, "
         L"'2025-07-01 00:00:00', 70, N'', 300, '2025-05-02 00:00:00')");
    exec(L"INSERT INTO tr_Opis VALUES (90, N'Opis transakcji')");
  }
};

// Fills the company database of the connection.
inline void Make(db::Connection& c) { Maker{c}.Make(); }

}  // namespace nimbex::sms::tag_company
