// The tag filler over one company database with the host's objects
// registered in the process: the values of every group, the party blocks
// forwarded by dues and documents, and what a fill does with failures, empty
// values, text that looks like a tag and values that hold one.
#include "nimbex/sms/templates/tagfiller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "host/sync/objects.h"
#include "host/tags/objects.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings.h"
#include "varimo/rtinstance.h"

namespace nimbex::sms {
namespace {

DATE at(int y, int m, int d, int h = 0, int min = 0) {
  DATE r = 0;
  com::date_from_parts(y, m, d, h, min, 0, &r);
  return r;
}

class TagFillerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("tags_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    settings::reset_store();
    db_ = new host::testing::TestDatabase();
    c_ = db_->connect().detach();
    Fixture();
    host::data::install();
    instance_ = host::HostInstance::Open(db_->path(), 1).detach();
    CRtInstance::SetInstance(instance_);
    for (DWORD k : host::sync::register_objects()) cookies_.push_back(k);
    for (DWORD k : host::tags::register_tag_objects()) cookies_.push_back(k);
    cookies_.push_back(host::tags::register_party_institution());
    for (DWORD k : host::payroll::register_payroll_classes())
      cookies_.push_back(k);  // the employee
  }
  static void TearDownTestSuite() {
    for (DWORD k : cookies_) com::revoke_class(k);
    cookies_.clear();
    CRtInstance::SetInstance(nullptr);
    instance_->Release();
    c_->Release();
    delete db_;
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void exec(const std::wstring& sql) { c_->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // An address book row: the type of the address book and, for the
  // payroll's readers, the same type of object.
  static void address(LONG id, LONG object, LONG type, const std::wstring& rest_columns, const std::wstring& rest_values,
                      LONG objectType = -1) {
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu" + rest_columns +
         L") VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(object) + L", " +
         std::to_wstring(objectType < 0 ? type : objectType) + L", " + std::to_wstring(type) + rest_values + L")");
  }

  static void Fixture() {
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

  struct Setup {
    LONG kind, id;
  };
  // The filled text for the objects.
  std::wstring fill(const std::wstring& text, std::initializer_list<Setup> objects, bool* empty = nullptr) {
    CSMSTagFiller f;
    f.SetClock([] { return at(2025, 6, 4, 14, 5); });
    for (const Setup& s : objects) f.SetObject(s.kind, s.id);
    f.SetText(text);
    std::wstring r = f.GetResult();
    if (empty) *empty = f.AtLeastOneEmptyTag();
    return r;
  }

  static inline std::filesystem::path dir_;
  static inline host::testing::TestDatabase* db_ = nullptr;
  static inline db::Connection* c_ = nullptr;
  static inline host::HostInstance* instance_ = nullptr;
  static inline std::vector<DWORD> cookies_;
};

struct Case {
  const wchar_t* text;
  std::vector<std::pair<LONG, LONG>> objects;
  const wchar_t* expected;
  bool empty;
};

void PrintTo(const Case& c, std::ostream* os) { *os << com::to_utf8(c.text); }

class TagCases : public TagFillerTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TagCases, FillsTheTagAsExpected) {
  const Case& c = GetParam();
  CSMSTagFiller f;
  f.SetClock([] { return at(2025, 6, 4, 14, 5); });
  for (auto [kind, id] : c.objects) f.SetObject(kind, id);
  f.SetText(c.text);
  EXPECT_EQ(f.GetResult(), c.expected);
  EXPECT_EQ(f.AtLeastOneEmptyTag(), c.empty);
}

const std::pair<LONG, LONG> kContractor{kTagClientAddress, 100};  // contractor 10
const std::pair<LONG, LONG> kTagNamed{kTagClientAddress, 110};    // contractor 11
const std::pair<LONG, LONG> kContact{kTagClientAddress, 300};     // contact person 30
const std::pair<LONG, LONG> kUser{kTagClientAddress, 1};          // user 1
const std::pair<LONG, LONG> kPartner{kTagPartner, 40};
const std::pair<LONG, LONG> kInstitution{kTagInstitution, 50};
const std::pair<LONG, LONG> kEmployee{kTagEmployee, 20};

INSTANTIATE_TEST_SUITE_P(
    Parties, TagCases,
    ::testing::Values(
        // A plain value keeps "&" and ";"; a multi-line address is one line.
        Case{L"[Adresat::Nazwa]|[Adresat::Ulica]", {kContractor}, L"Kowalski & Syn; Sp|ul. Długa 1 lokal 2", false},
        Case{L"[Adresat::Imie] [Adresat::Nazwisko] [Adresat::Symbol]", {kContractor}, L"Adam Kowalski KOW", false},
        Case{L"[Adresat::Wojewodztwo]/[Adresat::Kraj]/[Adresat::Region]/[Adresat::Rabat]",
             {kContractor},
             L"mazowieckie/Polska/Centrum/Stały klient",
             false},
        Case{L"[Adresat::NazwaObiektu]|[Adresat::Opiekun]", {kContractor}, L"Marek Nowak|Ewa Opiekun", false},
        Case{L"[Adresat::AdresKorespondencyjny] [Adresat::KorespMiejscowosc] [Adresat::KorespWojewodztwo]",
             {kContractor},
             L"tak Kraków małopolskie",
             false},
        Case{L"[Adresat::AdresDostawy]:[Adresat::DostawaMiejscowosc]", {kContractor}, L"nie:", true},
        Case{L"[Adresat::NazwaPolaJeden]=[Adresat::PoleJeden]", {kContractor}, L"Kolor=niebieski", false},
        Case{L"[Adresat::Uwagi]", {kContractor}, L"???", false},
        // A contractor without a correspondence address; a region it lacks fails.
        Case{L"[Adresat::AdresKorespondencyjny][Adresat::KorespNazwa]", {kTagNamed}, L"nie", true},
        Case{L"<[Adresat::Region]>", {kTagNamed}, L"<>", true},  // no region: empty
        // Contact person: its contractor's names, its account manager.
        Case{L"[Adresat::Imie] [Adresat::KontrahentNazwa] [Adresat::Opiekun] [Adresat::Powitanie]",
             {kContact},
             L"Marek Kowalski & Syn; Sp Ewa Opiekun Panie Marku",
             false},
        // A user as party: never a correspondence or delivery address.
        Case{L"[Adresat::Imie] [Adresat::Symbol] [Adresat::AdresKorespondencyjny] [Adresat::AdresDostawy] "
             L"[Adresat::Uwagi] [Adresat::Miejscowosc]",
             {kUser},
             L"Jan jkow nie nie ??? Łódź",
             false},
        Case{L"[Adresat::KontrahentNazwa].", {kUser}, L".", true},
        // The groups of other parties: "???" for contractor, contact person and user.
        Case{L"[Instytucja::Symbol][Pracownik::Imie]", {kContractor}, L"??????", false},
        // Institution, partner and employee: common and own tags; unknown ones empty.
        Case{L"[Adresat::Nazwa]|[Instytucja::Nazwa]|[Instytucja::Email]|[Adresat::Uwagi]",
             {kInstitution},
             L"Urząd Skarbowy|Urząd Skarbowy|us@mf.gov.pl|",
             true},
        Case{L"[Adresat::Nazwa]|[Wspolnik::NazwaPelna]|[Wspolnik::DataUrodzenia]|[Wspolnik::Udzial]|"
             L"[Wspolnik::Wojewodztwo]|[Wspolnik::Poczta]",
             {kPartner},
             L"|Anna Maria Wspólna|17.05.1980|33.3333%|mazowieckie|Piaseczno",
             true},
        Case{L"[Pracownik::Imie] [Adresat::Nazwisko] [Pracownik::DataUrodzenia] [Pracownik::PESEL] "
             L"[Pracownik::Poczta] [Adresat::Email] [Wspolnik::Imie]",
             {kEmployee},
             L"Piotr Pracowity 31.01.1990 90013112345 Ursus piotr@firma.pl ",
             true},
        // The current user and the company, whatever the party.
        Case{L"[Uzytkownik::Imie] [Uzytkownik::Nazwisko] [Uzytkownik::Email] [Uzytkownik::Ulica]",
             {},
             L"Jan Kowal jan@firma.pl ul. Biurowa 3",
             false},
        Case{L"[Firma::Nazwa]|[Firma::REGON]|[Firma::FormaPrawna]|[Firma::Gmina]|[Firma::Wojewodztwo]|[Firma::Kraj]",
             {},
             L"Firma Testowa|140000000|Spółka z o.o.|Wola|mazowieckie|Polska",
             false},
        Case{L"<[Firma::Email]>", {}, L"<>", true},
        Case{L"[Teraz::Data] [Teraz::Godzina]", {}, L"04-06-2025 14:05", false}));

INSTANTIATE_TEST_SUITE_P(
    DuesAndDocuments, TagCases,
    ::testing::Values(
        Case{L"[Naleznosc::Numer] z [Naleznosc::Data], termin [Naleznosc::TerminPlatnosci]",
             {kContractor, {kTagDue, 60}},
             L"FS 1/2025 z 01.03.2025, termin 15.03.2025",
             false},
        Case{L"[Naleznosc::Wartosc]/[Naleznosc::WartoscPierwotna]", {{kTagDue, 60}}, L"1234.50/1500.00", false},
        // The later payment gives the values.
        Case{L"[Naleznosc::KwotaOstatniejSplaty] [Naleznosc::WalutaOstatniejSplaty]",
             {{kTagDue, 60}},
             L"200.50 EUR",
             false},
        Case{L"[Naleznosc::KwotaOstatniejSplaty][Naleznosc::WalutaOstatniejSplaty][Naleznosc::TerminPlatnosci]"
             L"[Naleznosc::DniSpoznienia]",
             {{kTagDue, 61}},
             L"",
             true},
        // The due's party block: 145 gives tag 1, 151 gives 9, 168 gives 40.
        Case{L"[Naleznosc::KontrahentNazwa]|[Naleznosc::KontrahentUlica]|[Naleznosc::KontrahentNazwaPolaJeden]",
             {kContractor, {kTagDue, 60}},
             L"Kowalski & Syn; Sp|ul. Długa 1 lokal 2|Kolor",
             false},
        Case{L"[Dokument::Numer] [Dokument::DataWystawienia] [Dokument::WartoscBrutto] [Dokument::Kategoria]",
             {kContractor, {kTagDocument, 70}},
             L"FS 7/2025 02.04.2025 123.00 Sprzedaż",
             false},
        // The correction with the higher id; the payment form; a NULL amount.
        Case{L"[Dokument::NumerKorekty]|[Dokument::FormaPlatnosci]|[Dokument::Karta]",
             {{kTagDocument, 70}},
             L"KFS 2|Przelew|0.00",
             false},
        Case{L"[Dokument::FormaPlatnosci][Dokument::NumerKorekty][Dokument::Kategoria]|[Dokument::Przedplata]",
             {{kTagDocument, 73}},
             L"Wiele|25.00",
             true},
        Case{L"[Dokument::FormaPlatnosci]", {{kTagDocument, 74}}, L"Brak", false},
        Case{L"[Dokument::Uwagi]", {{kTagDocument, 70}}, L"Kowalski & Syn; Sp", false},
        // The contractor block reads the party; the recipient block the recipient.
        Case{L"[Dokument::KontrahentNazwa]/[Dokument::OdbiorcaNazwa]",
             {kContractor, {kTagDocument, 70}},
             L"Kowalski & Syn; Sp/[Firma::Nazwa] Sp. j.",
             false},
        Case{L"[Dokument::KontrahentNazwa].", {kEmployee, {kTagDocument, 70}}, L".", true},
        // Without the recipient's address the recipient is not loaded.
        Case{L"[Dokument::OdbiorcaNazwa].", {kContractor, {kTagDocument, 73}}, L".", true}));

INSTANTIATE_TEST_SUITE_P(
    TasksAndTransactions, TagCases,
    ::testing::Values(
        Case{L"[Zadanie::DataRozpoczecia] [Zadanie::GodzinaRozpoczecia] - [Zadanie::DataZakonczenia] "
             L"[Zadanie::GodzinaZakonczenia] ([Zadanie::CzasTrwania])",
             {{kTagCrmTask, 80}},
             L"04.06.2025 (środa) 09:30 - 05.06.2025 (czwartek) 11:35 (1 dzień 2 godz. 5 min.)",
             false},
        Case{L"[Zadanie::Temat]|[Zadanie::Podtyp]|[Zadanie::Priorytet]|[Zadanie::Status]|[Zadanie::Osoba]",
             {{kTagCrmTask, 80}},
             L"Rozmowa|Telefon|wysoki|Rozpoczęte|Marek Nowak",
             false},
        // The client without a row of the client view gets no row.
        Case{L"[Zadanie::Klienci]", {{kTagCrmTask, 80}}, L" | Klient\n | Kowalski & Syn; Sp", false},
        Case{L"[Zadanie::DataRozpoczecia][Zadanie::CzasTrwania][Zadanie::Podtyp][Zadanie::Klienci]|[Zadanie::Temat]|"
             L"[Zadanie::Status]",
             {{kTagCrmTask, 81}},
             L"|Notatka|???",
             true},
        Case{L"[Transakcja::Nazwa]|[Transakcja::Status]|[Transakcja::DataOtwarcia]|[Transakcja::Zamowienie]|"
             L"[Transakcja::Obsluguje]|[Transakcja::OsobaImie]|[Transakcja::Opis]",
             {{kTagTransaction, 90}},
             L"Wdrożenie|Otwarta|02-05-2025|(brak)|(brak)|Marek|Opis transakcji",
             false},
        // Status 0: no closing date; a NULL symbol fails and vanishes.
        Case{L"<[Transakcja::DataZamkniecia]><[Transakcja::DokumentKoncowy]><[Transakcja::Notatka]>",
             {{kTagTransaction, 90}},
             L"<><><>",
             true},
        // The offer's goods: one line per row, Lp counted, a NULL price "0,00",
        // the goods' name as written.
        Case{L"[Transakcja::Oferta]",
             {{kTagTransaction, 90}},
             L" | Lp | Nazwa | Ilość | Cena Netto | Rabat | VAT | Wartość Netto | Wartość Brutto\n"
             L" | 1 | Młotek | 2 szt. | 10,00 | 0,00 | 23,00 | 20,00 | 24,60\n"
             L" | 2 | Klucz <10> & co | 1 szt. | 0,00 | 0,00 | 23,00 | 1 234,50 | 1 518,44",
             false},
        // Neither a task nor a transaction set: their tags fail.
        Case{L"[Zadanie::Temat][Transakcja::Nazwa]x", {}, L"x", true}));

INSTANTIATE_TEST_SUITE_P(
    Filling, TagCases,
    ::testing::Values(
        Case{L"Dzień dobry, bez znaczników.", {kContractor}, L"Dzień dobry, bez znaczników.", false},
        Case{L"[Adresat::Imie] i [Adresat::Imie]", {kContractor}, L"Adam i Adam", false},
        Case{L"[Ab::Cd] [Adresat::Nieznane] [Adresat::Imie", {kContractor}, L"[Ab::Cd] [Adresat::Nieznane] [Adresat::Imie",
             false},
        // A value holding a tag's full text keeps it literally.
        Case{L"[Adresat::Nazwa]!", {kTagNamed}, L"[Firma::Nazwa] Sp. j.!", false},
        Case{L"[Adresat::Ulica]", {kTagNamed}, L"ul.Polna 7", false},
        // A client kind outside 1, 2, 3, 4, 8: no party; only the party's tags
        // fail, the due's and the others of the text are filled.
        Case{L"[Teraz::Godzina]|[Adresat::Nazwa]|[Naleznosc::Numer]|[Teraz::Data]",
             {{kTagClientAddress, 120}, {kTagDue, 60}},
             L"14:05||FS 1/2025|04-06-2025",
             true},
        Case{L"[Naleznosc::Numer]|[Teraz::Godzina]|[Teraz::Data]",
             {{kTagClientAddress, 120}, {kTagDue, 60}},
             L"FS 1/2025|14:05|04-06-2025",
             false},
        // A due that is gone: its tags are empty, the party's are filled.
        Case{L"[Adresat::Ulica]|[Naleznosc::Numer]|[Teraz::Godzina]", {kTagNamed, {kTagDue, 99}},
             L"ul.Polna 7||14:05", true}));

TEST_F(TagFillerTest, TheResultIsFilledOncePerText) {
  CSMSTagFiller f;
  f.SetObject(kTagClientAddress, 100);
  f.SetText(L"[Adresat::Imie]");
  EXPECT_EQ(f.GetResult(), L"Adam");
  exec(L"UPDATE kh__Kontrahent SET kh_Imie = N'Adaś' WHERE kh_Id = 10");
  EXPECT_EQ(f.GetResult(), L"Adam");  // not asked again
  f.SetText(L"[Adresat::Imie]!");
  EXPECT_EQ(f.GetResult(), L"Adam!");  // the objects are kept for the next text
  f.InvalidateObjects();
  f.SetText(L"[Adresat::Imie]");
  EXPECT_EQ(f.GetResult(), L"Adaś");
  exec(L"UPDATE kh__Kontrahent SET kh_Imie = N'Adam' WHERE kh_Id = 10");
  // Another recipient after InvalidateObjects.
  f.InvalidateObjects();
  f.SetObject(kTagEmployee, 20);
  f.SetText(L"[Adresat::Imie]");
  EXPECT_EQ(f.GetResult(), L"Piotr");
}

TEST_F(TagFillerTest, ADueWhoseRowIsGoneHasNoDaysOverdueAndNoError) {
  CSMSTagFiller f;
  f.SetObject(kTagDue, 61);
  std::wstring value;
  ASSERT_EQ(f.GetTagValue(133, value), S_OK);
  EXPECT_EQ(value, L"FS 2/2025");
  exec(L"UPDATE nz__Finanse SET nzf_TerminPlatnosci = '2025-01-01 00:00:00' WHERE nzf_Id = 61");
  value.clear();
  ASSERT_EQ(f.GetTagValue(135, value), S_OK);
  EXPECT_FALSE(value.empty());
  EXPECT_EQ(value.find_first_not_of(L"0123456789"), std::wstring::npos) << com::to_utf8(value);
  exec(L"DELETE FROM nz__Finanse WHERE nzf_Id = 61");
  value.clear();
  EXPECT_EQ(f.GetTagValue(135, value), S_OK);
  EXPECT_EQ(value, L"");
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny) VALUES (61, 39, N'FS 2/2025')");
}

TEST_F(TagFillerTest, TheRootAndUnknownGroupsAreRefused) {
  CSMSTagFiller f;
  std::wstring value;
  EXPECT_EQ(f.GetTagValue(CCrmTags::kRoot, value), E_INVALIDARG);
  EXPECT_EQ(f.GetTagValue(400, value), E_INVALIDARG);
  EXPECT_EQ(f.GetTagValue(129, value), S_OK);
  EXPECT_EQ(f.GetTagValue(131, value), E_FAIL);  // the due group without a due
}

TEST(TagFormats, Durations) {
  struct D {
    DATE start, end;
    const char* text;
  };
  const DATE s = at(2025, 6, 4, 9, 30);
  for (const D& d : {D{s, s, "brak"}, D{s, s + 1 + 2.0 / 24 + 5.0 / 1440, "1 dzień 2 godz. 5 min."},
                     D{s, s + 3.0 / 24, "3 godz."}, D{s, s + 2 + 1.0 / 1440, "2 dni 1 min."},
                     D{s, s + 30.0 / 86400, ""}, D{s + 1, s, ""}, D{0, s, ""}, D{s, 0, ""}})
    EXPECT_EQ(FormatDuration(d.start, d.end), d.text) << d.text;
}

TEST(TagFormats, TaskNames) {
  EXPECT_EQ(TaskPriorityName(0), "niski");
  EXPECT_EQ(TaskPriorityName(2), "wysoki");
  EXPECT_EQ(TaskPriorityName(3), "nieznany");
  EXPECT_EQ(TaskStatusName(6), "Pozostawiono wiadomość");
  EXPECT_EQ(TaskStatusName(13), "Nieokreślony");
  EXPECT_EQ(TaskStatusName(12), "???");
  EXPECT_EQ(TaskStatusName(0), "???");
}

TEST(TagFormats, TableMarkUp) {
  CStringBuilder b;
  CSMSTagFiller::HtmlTableBegin(b);
  CSMSTagFiller::HtmlHeaderCell("Klient", b);
  CSMSTagFiller::HtmlRowBegin(b);
  CSMSTagFiller::HtmlCell("A & <b>", b, 0);
  CSMSTagFiller::HtmlCell("x", b, 1);
  CSMSTagFiller::HtmlCell("y", b, 7);
  CSMSTagFiller::HtmlCurrencyCell(CY{12345000}, b, 2);
  CSMSTagFiller::HtmlRowEnd(b);
  CSMSTagFiller::HtmlTableEnd(b);
  EXPECT_EQ(b.GetString(),
            "<table style='font-size: 12px; font-family: Arial, Verdana, Tahoma; border-collapse: collapse' "
            "cellSpacing=1 cellPadding=5 border=2><th valign='top' align='middle'>Klient</th><tr>"
            "<td valign='top' align='left'/>A &amp; &lt;b&gt;</td><td valign='top' align='middle'/>x</td>"
            "<td valign='top'/>y</td><td valign='top' align='right'/>1 234,50</td></tr></table>");
}

}  // namespace
}  // namespace nimbex::sms
