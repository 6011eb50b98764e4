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
#include "nimbex/sms/templates/tagcompany_testing.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings.h"
#include "varimo/rtinstance.h"

namespace nimbex::sms {
namespace {

// Seconds are fixed at 0 and the time defaults to midnight, so at(2025, 6, 4, 14, 5) is 4 June
// 2025, 14:05:00.
DATE at(int y, int m, int d, int h = 0, int min = 0) {
  DATE r = 0;
  com::date_from_parts(y, m, d, h, min, 0, &r);
  return r;
}

// The database, the host instance and the class registrations are static and shared by the tests
// of a suite. GoogleTest runs the suite set-up and tear-down once for the plain tests and again
// for each instantiation of TagCases, which inherits the same statics, so tear-down must leave
// them ready for another set-up. A test that changes a row must put it back for the tests that
// follow it.
class TagFillerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("tags_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    settings::reset_store();
    db_ = new host::testing::TestDatabase();
    // detach gives up the smart pointer's reference, so c_ owns one that tear-down has to release
    // by hand; the same goes for instance_ below.
    c_ = db_->connect().detach();
    // The rows are written before the host instance opens the same database, so the instance never
    // sees it without them.
    Fixture();
    host::data::install();
    instance_ = host::HostInstance::Open(db_->path(), 1).detach();
    CRtInstance::SetInstance(instance_);
    // Each registration returns a cookie, and the cookies are collected because tear-down can
    // revoke only what is recorded here. A newly registered class must be added to the same list.
    for (DWORD k : host::sync::register_objects()) cookies_.push_back(k);
    for (DWORD k : host::tags::register_tag_objects()) cookies_.push_back(k);
    cookies_.push_back(host::tags::register_party_institution());
    for (DWORD k : host::payroll::register_payroll_classes())
      cookies_.push_back(k);  // the employee
  }
  // The order is the reverse of set-up: classes are revoked while the instance still exists, the
  // global instance pointer is cleared before the reference behind it is released, and the
  // connection is released before its database is deleted.
  static void TearDownTestSuite() {
    for (DWORD k : cookies_) com::revoke_class(k);
    // The vector is static and outlives the suite. Without the clear, the next suite's tear-down
    // would revoke these old cookies a second time.
    cookies_.clear();
    CRtInstance::SetInstance(nullptr);
    instance_->Release();
    c_->Release();
    delete db_;
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    // With an error code, remove_all reports a failure through it and does not throw, so a
    // leftover directory does not break the tear-down.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The statement runs on c_, a connection opened apart from the host instance. A filler under
  // test therefore sees the change only when it reads the database again.
  static void exec(const std::wstring& sql) { c_->Execute(sql, nullptr, db::adExecuteNoRecords); }
  static void Fixture() { tag_company::Make(*c_); }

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

// One text with the objects set for it and what must come out. The pairs hold a SetObject kind and
// its id. The last field is the expected empty-tag flag, which is checked separately because a
// removed tag can be hard to spot in the text.
struct Case {
  const wchar_t* text;
  std::vector<std::pair<LONG, LONG>> objects;
  const wchar_t* expected;
  bool empty;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Case. A failing case is then named by its text and not by a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << com::to_utf8(c.text); }

class TagCases : public TagFillerTest, public ::testing::WithParamInterface<Case> {};

// A new filler for each case means that no loaded object or flag carries over. The fixed clock
// makes the date group predictable: [Teraz::Data] gives 04-06-2025 and [Teraz::Godzina] gives
// 14:05.
TEST_P(TagCases, FillsTheTagAsExpected) {
  const Case& c = GetParam();
  CSMSTagFiller f;
  f.SetClock([] { return at(2025, 6, 4, 14, 5); });
  for (auto [kind, id] : c.objects) f.SetObject(kind, id);
  f.SetText(c.text);
  // GetResult has to come first, because it does the filling that sets the flag. Asked earlier,
  // AtLeastOneEmptyTag would still return its initial false.
  EXPECT_EQ(f.GetResult(), c.expected);
  EXPECT_EQ(f.AtLeastOneEmptyTag(), c.empty);
}

// For kTagClientAddress the id is not that of the party itself: 100 leads to the contractor whose
// kh_Id is 10. The kind, 813, is not a party type either, whereas 72, 193 and 101 below serve both
// as SetObject kind and as party type.
const std::pair<LONG, LONG> kContractor{kTagClientAddress, 100};  // contractor 10
// This contractor's name starts with the full text of a company tag, which makes it the probe for
// values being searched for tags.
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

// Amounts here use a point and no thousands separator, as in 1234.50, and dates are written with
// points, unlike the hyphens of the clock and transaction dates. A NULL amount becomes "0.00",
// which is not empty and leaves the flag false. The contractor block needs a contractor set beside
// the document: with an employee as the party it comes out empty although the document is found.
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

// From 4 June 09:30 to 5 June 11:35 is one day, two hours and five minutes. In the goods table the
// first row is 2 x 10,00 = 20,00 net and, with 23 percent VAT, 24,60 gross. The second row shows a
// price of 0,00 beside a net value of 1 234,50, so the value must not be worked out from the
// price. "(brak)" counts as text and does not set the flag.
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

// Unknown names and a tag without its closing bracket stay in the text and do not count as empty.
// Were values searched again, contractor 11 would give "Firma Testowa Sp. j.!" in place of its
// literal name. The two texts for client 120 differ in the party tag: the failed party sets the
// flag only when the text asks for it.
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
  // The row changes behind the filler's back, so the checks that follow can tell a kept value from
  // one read again.
  exec(L"UPDATE kh__Kontrahent SET kh_Imie = N'Adaś' WHERE kh_Id = 10");
  EXPECT_EQ(f.GetResult(), L"Adam");  // not asked again
  f.SetText(L"[Adresat::Imie]!");
  EXPECT_EQ(f.GetResult(), L"Adam!");  // the objects are kept for the next text
  // No SetObject follows, yet the next fill finds the same contractor: invalidating drops the
  // loaded objects but keeps the ids. SetText is still needed, since the finished result is kept
  // until a new text arrives.
  f.InvalidateObjects();
  f.SetText(L"[Adresat::Imie]");
  EXPECT_EQ(f.GetResult(), L"Adaś");
  // Restores the shared row, so that tests run after this one find the name they expect.
  exec(L"UPDATE kh__Kontrahent SET kh_Imie = N'Adam' WHERE kh_Id = 10");
  // Another recipient after InvalidateObjects.
  f.InvalidateObjects();
  // The filler holds a single party, so the employee takes the place of the client address set at
  // the start.
  f.SetObject(kTagEmployee, 20);
  f.SetText(L"[Adresat::Imie]");
  EXPECT_EQ(f.GetResult(), L"Piotr");
}

// Tag 133 is the due's number and 135 its days overdue. The first call loads the due, and the
// table is changed only afterwards, so the later answers show that the days are read from the
// table on each call and not from the loaded object.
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
  // The count depends on the day the test is run, so only its form is checked. A minus sign or a
  // decimal point would fail here.
  EXPECT_EQ(value.find_first_not_of(L"0123456789"), std::wstring::npos) << com::to_utf8(value);
  exec(L"DELETE FROM nz__Finanse WHERE nzf_Id = 61");
  // Without the clear, a provider that returned S_OK and left the value alone would still show the
  // earlier number of days.
  value.clear();
  EXPECT_EQ(f.GetTagValue(135, value), S_OK);
  EXPECT_EQ(value, L"");
  // Puts the deleted due back for other tests. The payment term is left out, so the date set above
  // does not come back with it.
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny) VALUES (61, 39, N'FS 2/2025')");
}

// Called directly, GetTagValue passes the error to its caller, where a fill would remove the tag
// and set the flag. E_INVALIDARG means that the id belongs to no group that has values, and E_FAIL
// that the group exists but its object was not set. Tag 129 succeeds because it needs no object.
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
  // A DATE counts days, so 2.0 / 24 is two hours, 5.0 / 1440 five minutes and 30.0 / 86400 thirty
  // seconds. Parts that are zero are left out, and no space is left at the front when there are no
  // days, as in "3 godz.". Fractions such as 5.0 / 1440 have no exact double, so a split that
  // merely cuts off decimals could lose a minute.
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
  // Status 13 has a name while 12 below it has none, so a plain range check or an unbroken name
  // array would not do.
  EXPECT_EQ(TaskStatusName(13), "Nieokreślony");
  EXPECT_EQ(TaskStatusName(12), "???");
  EXPECT_EQ(TaskStatusName(0), "???");
}

// The helpers only append, so the caller must open and close rows and the table in the right
// order. The header cell here stands outside a row because no row was begun before it.
TEST(TagFormats, TableMarkUp) {
  CStringBuilder b;
  CSMSTagFiller::HtmlTableBegin(b);
  CSMSTagFiller::HtmlHeaderCell("Klient", b);
  CSMSTagFiller::HtmlRowBegin(b);
  CSMSTagFiller::HtmlCell("A & <b>", b, 0);
  CSMSTagFiller::HtmlCell("x", b, 1);
  // Alignments 0, 1 and 2 give left, middle and right; another number, such as 7, leaves the
  // attribute out.
  CSMSTagFiller::HtmlCell("y", b, 7);
  // CY holds ten-thousandths, so 12345000 is 1234.5, written as 1 234,50 with the locale's
  // separators.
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
