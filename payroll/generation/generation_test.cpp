/*
 * Makes payouts from pay-set sources, the automation parameter and generators created by class id
 * on a test database, then checks what reaches the tables, the registers, the caches and the
 * tracking XML. The fixture writes its setup rows through a connection of its own, while the
 * payouts work over the connection of an opened host instance, so a count taken by the fixture
 * shows committed rows. A payout goes through New and, where asked, Save; some tests go on to
 * Load, Edit and Recalculate. The payout hooks and class registrations must be in place before a
 * payout is made. A second fixture builds on the first and pays months in order with absences
 * entered late, so that later payouts settle earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/accounting/accounting.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "host/payroll/records.h"
#include "host/rates_service.h"
#include "payroll/generation/install.h"
#include "payroll/generation/paysetsource_testing.h"
#include "payroll/generators/faces.h"
#include "payroll/components/probes.h"
#include "payroll/generators/generators.h"
#include "payroll/payout/params.h"
#include "platform/db/transaction.h"
#include "payroll/lists/register.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/registry.h"
#include "platform/xml/dom.h"
#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "varimo/recordset.h"

namespace payroll::generation {
namespace {

using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;
using payout::kGenRegister;

// The description of the thread's last error.
std::string LastError() {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo takes the error object off the thread, so a second call for the same failure
  // gives an empty text. Call this once, right after the failing step.
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return "";
  BSTR d = nullptr;
  info->GetDescription(&d);
  std::wstring w(d ? d : L"");
  SysFreeString(d);
  return std::string(w.begin(), w.end());
}

// Amounts are compared as the integer inside a CY, in ten-thousandths: Zl(4420, 43) is 4420 x
// 10000 + 43 x 100 = 44204300. Equality is therefore exact, with no rounding of floating-point
// values.
constexpr int64_t Zl(int64_t units, int64_t grosze = 0) { return units * 10000 + grosze * 100; }
DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}
// The text carries its own SQL quotes because the callers paste it straight into a statement. It
// takes 21 characters and the terminator, which fits the 32 of the buffer.
std::wstring SqlDay(int y, int m, int d) {
  wchar_t t[32];
  swprintf(t, 32, L"'%04d-%02d-%02d 00:00:00'", y, m, d);
  return t;
}

// A company with one employee (born 1985) and contract 1 from 2025-01-01 on
// 6000.00 a month through pay set 1 (base salary, component 1).
class Generation : public ::testing::Test {
 protected:
  // The list starts with the assignment from the payroll classes and the others are appended, so
  // that line has to stay first. It also drops the cookies left by an earlier suite: the derived
  // fixture runs this same setup again on the same static members, after the earlier suite has
  // revoked its registrations.
  static void SetUpTestSuite() {
    host::data::install();
    rates_cookie = host::register_rates_service();
    cookies = host::payroll::register_payroll_classes();
    for (DWORD c : ::payroll::lists::register_list_classes()) cookies.push_back(c);
    for (DWORD c : ::payroll::generators::register_generator_classes()) cookies.push_back(c);
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    com::revoke_class(rates_cookie);
    host::set_data_provider_maker({});
  }

  // The user, the employee and the contract are written before the host instance is opened on the
  // same file. The hooks go in last; a test that wants a different hook installs its own set
  // afterwards and relies on TearDown to clear it.
  void SetUp() override {
    Exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    host::payroll::EmployeeData e;
    e.first_name = L"Jan";
    e.surname = L"Nowak";
    e.born = host::payroll::day_of(Day(1985, 5, 10));
    employee = host::payroll::add_employee(*connection, e);
    contract = AddContract(Day(2025, 1, 1), L"NULL", Zl(6000));
    instance = host::HostInstance::Open(db.path(), 1);
    payout::PayoutHooks h;
    Install(h);
    payout::SetPayoutHooks(h);
  }
  // The hooks are shared by the whole process, so they are emptied here; otherwise one test's
  // replacement hook would still run in the next.
  void TearDown() override {
    payout::SetPayoutHooks({});
    instance.reset();
  }

  void Exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // Reads the first column of the first row, so the query must return one; COUNT queries do so
  // even on an empty table. It goes through the fixture's connection and does not see what the
  // payout's connection has not yet committed.
  LONG Scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  // A contract of the employee with its pay set 1:1 holding the salary.
  LONG AddContract(DATE from, const std::wstring& to, int64_t salary) {
    // Takes the employee from the member, so a test that wants a contract for someone else changes
    // that member first. The contract's id is reused for its component row, its pay set and the
    // pay set's component row, which is why tests pass a contract id where a pay-set id is
    // expected. The contract's own definition gets 1000 plus that id, so contract 1 has definition
    // 1001.
    host::payroll::ContractData k;
    k.employee = employee;
    k.number = L"U/" + std::to_wstring(++contracts);
    k.from = host::payroll::day_of(from);
    const LONG id = host::payroll::add_contract(*connection, k);
    // The end date is SQL text, quoted by the caller; the literal NULL skips the update and leaves
    // the contract as it was added, without an end date set here.
    if (to != L"NULL") Exec(L"UPDATE plb_Umowa SET up_DataDo = " + to + L" WHERE up_Id = " + std::to_wstring(id));
    const std::wstring i = std::to_wstring(id);
    Exec(L"INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (" + i + L", " + i + L", 1)");
    Exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (" + i + L", " + i + L", N'Zestaw " + i +
         L"')");
    Exec(L"INSERT INTO plb_UmowaZestawSkladnik (upzs_Id, upzs_IdZestawu, upzs_IdSkladnika) VALUES (" + i + L", " + i +
         L", " + i + L")");
    wchar_t amount[32];
    // Turns the scaled amount into a decimal literal with four places: 60000000 becomes 6000.0000.
    // The padding to four digits matters, since a remainder of 500 has to read .0500 and not .500.
    // The amount must not be negative.
    swprintf(amount, 32, L"%lld.%04lld", static_cast<long long>(salary / 10000), static_cast<long long>(salary % 10000));
    Exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, "
         L"spd_Typ, spd_Wartosc) VALUES (" + std::to_wstring(1000 + id) + L", 1, 1, " + i + L", 0, " + amount + L")");
    return id;
  }
  LONG List(int y, int m, int payDay) {
    // Ids are counted by the fixture, not by the database, and the number is LP/ with the id. The
    // late-sickness check rebuilds a list's number from this counter, so a list may not be added
    // there between the payouts. The month is stored as its first day and the pay day falls in the
    // same month.
    const LONG id = ++lists;
    Exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES (" +
         std::to_wstring(id) + L", N'LP/" + std::to_wstring(id) + L"', N'Lista', " + SqlDay(y, m, 1) + L", " +
         SqlDay(y, m, payDay) + L")");
    return id;
  }
  // What a pay-set generator hands the payout at that list and pay set.
  static ComPtr<IUnknown> PaySet(LONG list, LONG set, bool allowTimeRecords = true) {
    // The cast names the interface whose IUnknown is handed on, since the payout asks this object
    // for the generator's interfaces. With allowTimeRecords false the source refuses the settling
    // of time records and the creation ends with 0x800412CD.
    return com::ComPtr<IUnknown>(static_cast<IGeneratorWyplat_Base*>(
        com::make<payroll::testing::PaySetSource>(list, set, allowTimeRecords).get()));
  }
  // The edit mode is set before New or Load, because the calculator needs it known while the
  // payout is being made.
  ComPtr<CCoWyplataPQV> Fresh(LONG editMode = payout::wemNormalnie) {
    ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
    p->put_EditMode(static_cast<payout::WyplataEditMode>(editMode));
    return p;
  }
  // New of a fresh payout from the source; saved when asked, as a generator
  // does: made inside a transaction of the company's connection, so that its
  // reads see one state, and saved in a transaction of its own.
  HRESULT Generate(const ComPtr<IUnknown>& source, ComPtr<CCoWyplataPQV>& p, bool save = true) {
    // A payout passed in is used as it is, which lets the calculator test prepare its mode and
    // date first. An empty pointer gets a new one in the normal mode, and the caller can read the
    // payout's errors through it even after a failure.
    if (!p) p = Fresh();
    // A plain VARIANT without its own reference: the source pointer is borrowed and the caller's
    // ComPtr keeps it alive through New. It must not be cleared here, as that would release a
    // reference never taken.
    VARIANT creation;
    creation.vt = VT_UNKNOWN;
    creation.punkVal = source.get();
    // Without saving there is no transaction around New and no row is written. Tests use this to
    // read registers, caches and columns from memory, and to make many payouts for one month that
    // do not see one another.
    if (!save) return p->GetItem()->New(provider(), creation);
    ComPtr<db::Connection> c = pavento::FactoryConnection(provider());
    {
      // A failed New leaves this block without Commit, so the scope ends the transaction and
      // undoes it. The refused-creation test relies on that when it checks that the connection is
      // no longer in a transaction. Save must stay outside the block to get a transaction of its
      // own.
      db::TransactionScope reading(*c);
      const HRESULT hr = p->GetItem()->New(provider(), creation);
      if (FAILED(hr)) return hr;
      reading.Commit();
    }
    return p->GetItem()->Save();
  }
  // A generator of the modules by its class id, attached to the instance.
  template <class Face>
  ComPtr<Face> Generator(REFCLSID clsid) {
    ComPtr<Face> g;
    // A failure is reported but does not stop the test, because a function returning a value
    // cannot use ASSERT. The result may then be null, so callers check it before using it.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<Face>(), g.put_void()), S_OK);
    return g;
  }
  // Gives the amount in ten-thousandths, ready to compare with Zl. A column that cannot be read is
  // reported under its name and comes back as 0.
  int64_t Column(CCoWyplataPQV& p, const wchar_t* name) {
    CY v{};
    EXPECT_EQ(p.GetFieldCurrency(name, &v, payout::kSetWyplata), S_OK) << std::string(name, name + wcslen(name));
    return v.int64;
  }
  // Register values share the scale of the amounts whatever they hold: a switch that is on reads
  // 10000, a rate of 19.52 reads 195200 and year 4 reads 40000. The selector picks the generation
  // register or the one of the calculation context.
  int64_t Slot(CCoWyplataPQV& p, LONG slot, LONG selector = kGenRegister) {
    return p.RegisterCurrency(slot, selector).int64;
  }
  // Reads the text from the payout's column, so it suits a payout that has been saved. Unsaved
  // ones are checked through the payout's own trace, finished by hand. The flag starts false, so a
  // column without text fails the check instead of yielding an empty document unnoticed.
  ComPtr<IXMLDOMDocument2> Trace(CCoWyplataPQV& p) {
    Variant text;
    EXPECT_EQ(p.GetFieldVariant(L"wyp_Sledz", &text, payout::kSetWyplata), S_OK);
    ComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(xml::CreateDocument(doc.put()), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (text.vt == VT_BSTR) doc->loadXML(text.bstrVal, &ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
    return doc;
  }
  // A path that cannot be evaluated gives -1, not 0, so a check that expects no nodes cannot pass
  // because of a mistyped path.
  static LONG Count(IXMLDOMDocument2* doc, const wchar_t* path) {
    ComPtr<IXMLDOMNodeList> nodes;
    if (FAILED(doc->selectNodes(com::Bstr(path), nodes.put())) || !nodes) return -1;
    LONG n = 0;
    nodes->get_length(&n);
    return n;
  }
  // Returns the names in document order, so comparing the whole vector checks the sequence of the
  // sections as well as their presence; an extra or missing element also fails.
  static std::vector<std::wstring> Names(IXMLDOMDocument2* doc, const wchar_t* path) {
    std::vector<std::wstring> out;
    ComPtr<IXMLDOMNodeList> nodes;
    doc->selectNodes(com::Bstr(path), nodes.put());
    LONG n = 0;
    if (nodes) nodes->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
      ComPtr<IXMLDOMNode> node;
      nodes->get_item(i, node.put());
      BSTR name = nullptr;
      node->get_nodeName(&name);
      out.emplace_back(name, SysStringLen(name));
      SysFreeString(name);
    }
    return out;
  }
  // Every rate's earliest value also from 2000, for payouts of earlier years.
  void RatesSince2000() {
    // The inner query finds the first date of each rate and copies that row under 1 January 2000.
    // Call it once in a test: afterwards the copies are themselves the earliest rows and a second
    // call would select them again. The late-sickness helper already calls it.
    Exec(L"INSERT INTO host_Stawka (hs_Nazwa, hs_DataOd, hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, hs_Tekst, "
         L"hs_Uwagi) SELECT hs_Nazwa, '2000-01-01 00:00:00', hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, hs_Tekst, "
         L"hs_Uwagi FROM host_Stawka s WHERE hs_DataOd = (SELECT MIN(hs_DataOd) FROM host_Stawka t WHERE "
         L"t.hs_Nazwa = s.hs_Nazwa)");
  }

  static inline DWORD rates_cookie = 0;
  static inline std::vector<DWORD> cookies;
  // The order of these members matters: the connection is initialised from the database, and on
  // destruction the instance and the connection go before the database they use.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  LONG employee = 0, contract = 0, contracts = 0, lists = 0;
};

// February 2026, 6000.00: ZUS 585.60 + 90.00 + 147.00 = 822.60; health 9 %
// of 5177.40 = 465.97; 5177.40 - 250 -> 4927 x 12 % = 591.24 - 300 -> 291;
// paid 5177.40 - 291 - 465.97 = 4420.43; employer 585.60 + 390.00 + 100.20
// + 147.00 + 6.00 = 1228.80.
TEST_F(Generation, APaySetPayoutIsCalculatedSavedAndTracked) {
  const LONG list = List(2026, 2, 27);
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(PaySet(list, contract), p), S_OK) << LastError();
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 1);
  // The last two amounts hang together: the employer's burden is the gross pay and the employer's
  // contributions, 6000.00 + 1228.80 = 7228.80.
  for (auto [column, want] : std::vector<std::pair<const wchar_t*, int64_t>>{
           {L"wyp_BruttoDuze", Zl(6000)}, {L"wyp_ZUSPrac", Zl(822, 60)}, {L"wyp_UbezpZdrowotne2", Zl(465, 97)},
           {L"wyp_ZaliczkaNaPodatek", Zl(291)}, {L"wyp_PracownikOtrzymuje", Zl(4420, 43)},
           {L"wyp_ZUSFirma", Zl(1228, 80)}, {L"wyp_ObciazeniePracodawcy", Zl(7228, 80)}})
    EXPECT_EQ(Column(*p, column), want) << std::string(column, column + wcslen(column));
  LONG version = 0, mode = 0;
  ASSERT_EQ(p->GetFieldLong(L"wyp_SledzWersja", &version, payout::kSetWyplata), S_OK);
  ASSERT_EQ(p->GetFieldLong(L"wyp_SposobPrzeliczania", &mode, payout::kSetWyplata), S_OK);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(mode, 1);
  // The two flags start at the opposite of what is expected, so a getter that reports success
  // without writing its result would fail the test.
  bool ecp = false, overtime = true;
  ASSERT_EQ(p->GetFieldBool(L"wyp_RozliczaECP", &ecp, payout::kSetWyplata), S_OK);
  ASSERT_EQ(p->GetFieldBool(L"wyp_RozliczaNadgodziny", &overtime, payout::kSetWyplata), S_OK);
  EXPECT_TRUE(ecp);
  EXPECT_FALSE(overtime);
  LONG set = 0;
  ASSERT_EQ(p->GetFieldLong(L"wyp_IdZestawu", &set, payout::kSetWyplata), S_OK);
  EXPECT_EQ(set, contract);

  auto doc = Trace(*p);
  // The order of the sections is part of what is checked. The counts below follow the input: the
  // open-ended contract writes no DataDo attribute, and February 2026 gives 28 day elements both
  // for the salary and for the time records. The 105 elements are a fixed total, so adding or
  // dropping one in the trace means changing it here.
  EXPECT_EQ(Names(doc.get(), L"/Sledz/*"),
            (std::vector<std::wstring>{L"DaneGeneratora", L"DaneObiektow", L"Parametry", L"DaneWyliczone", L"DaneECP",
                                       L"SkladnikiWWyplacie", L"ElementyWyplaty"}));
  EXPECT_EQ(Names(doc.get(), L"/Sledz/DaneGeneratora/Rozlicza/*"), (std::vector<std::wstring>{L"ECP", L"UzupMin"}));
  EXPECT_EQ(Names(doc.get(), L"/Sledz/DaneObiektow/*"),
            (std::vector<std::wstring>{L"DaneListyPlac", L"DaneUmowy", L"DanePracownika", L"DaneBO"}));
  EXPECT_EQ(Count(doc.get(), L"/Sledz/DaneObiektow/DaneUmowy/@DataDo"), 0);
  EXPECT_EQ(Count(doc.get(), L"/Sledz/DaneObiektow/DaneUmowy[@Numer='U/1']"), 1);
  EXPECT_EQ(Count(doc.get(), L"/Sledz/ElementyWyplaty/ElementWyplaty"), 105);
  EXPECT_EQ(Count(doc.get(), L"/Sledz/ElementyWyplaty/ElementWyplaty[@Nazwa='PracownikOtrzymuje'][@Wartosc='4420.43']"), 1);
  EXPECT_EQ(Count(doc.get(), L"/Sledz/ElementyWyplaty/ElementWyplaty[@Nazwa='Opis']/@Wartosc"), 1);
  EXPECT_EQ(Count(doc.get(), L"//SkladnikoDzien[@Skladnik='Wynagrodzenie zasadnicze']"), 28);
  EXPECT_EQ(Count(doc.get(), L"//DaneECP[@DniWMiesiacu='28']/DniECP/DzienECP"), 28);
  EXPECT_EQ(Count(doc.get(), L"//SkladnikWWyplacie[@Nazwa='Wynagrodzenie zasadnicze'][@WartoscFin='6000']"
                             L"/SkladnikDefinicja"), 1);
  EXPECT_EQ(Count(doc.get(), L"//Parametry/Parametry_ZUS[@SkladkaEmer='19.52']"), 1);
}

// The first overtime hours (slot 201 = 2, 120 minutes) split a working day's
// overtime in the day elements: 200 minutes are 2:00 first and 1:20 more,
// 90 minutes 1:30 and 0:00.
TEST_F(Generation, TheFirstOvertimeHoursSplitADaysOvertime) {
  Exec(L"UPDATE plb_EcpParametr SET ecpp_NadliczboweGodziny = 2");
  payout::PayoutHooks h;
  Install(h);
  // The installed hook is kept and called first, so the month's days exist before two of them are
  // overwritten. The days are indexed from zero: entry 1 is the 2nd of the month, which the trace
  // shows as day 2.
  auto timeData = h.time_data;
  h.time_data = [timeData](CCoWyplataPQV& w) -> HRESULT {
    const HRESULT hr = timeData(w);
    w.Generation().ecpDays[1].overtime = 200;  // Monday 2 February 2026
    w.Generation().ecpDays[2].overtime = 90;
    return hr;
  };
  payout::SetPayoutHooks(h);
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(PaySet(List(2026, 2, 27), contract), p), S_OK) << LastError();
  auto doc = Trace(*p);
  struct Case {
    int day;
    const wchar_t *first, *more;
  };
  // Day 4 is the control without overtime and shows 0:00 in both parts. For day 2 the first part
  // is capped at 120 of the 200 minutes and the remaining 80 become 1:20; for day 3 the 90 minutes
  // stay below the cap.
  for (const Case& c : {Case{2, L"2:00", L"1:20"}, Case{3, L"1:30", L"0:00"}, Case{4, L"0:00", L"0:00"}}) {
    const std::wstring at = L"//DzienECP[@Dzien='" + std::to_wstring(c.day) + L"'][@TypDniaWgKalendarza='0']";
    EXPECT_EQ(Count(doc.get(), (at + L"[@MinutyPrzeprNadliczbowePlatnePierwsze='" + c.first + L"']").c_str()), 1)
        << c.day;
    EXPECT_EQ(Count(doc.get(), (at + L"[@MinutyPrzeprNadliczbowePlatneKolejne='" + c.more + L"']").c_str()), 1)
        << c.day;
  }
  EXPECT_EQ(Count(doc.get(), L"//Parametry_CzasuPracy[@NadlPierwszeGodziny='2:00']"), 1);
}

// Each refused creation leaves the company without a payout.
// The automation generator's parameter makes a pay set's payout as a
// generator does: its list, its pay set, and the time records as the
// generator that made it allows them.
TEST_F(Generation, APayoutIsMadeFromTheAutomationGeneratorsParameter) {
  const LONG list = List(2026, 3, 31);
  // The refused round comes first and writes nothing, so the second can use the same list and pay
  // set without meeting an earlier payout of that month.
  for (const bool withMaker : {false, true}) {
    SCOPED_TRACE(withMaker);
    ComPtr<IWyplataPQVParam> param;
    ASSERT_EQ(payout::CreateWyplataParam(nullptr, iid_of<IWyplataPQVParam>(), param.put_void()), S_OK);
    param->put_IdLP(list);
    param->put_IdZP(contract);
    param->put_IdUmowy(contract);
    // What goes in as the instance here is a pay-set source, the generator behind the parameter.
    // It allows the time records, and that is the one difference between the two rounds.
    if (withMaker) ASSERT_EQ(param.query<IGeneratorWyplat_Base>()->putref_Instance(PaySet(list, contract).get()), S_OK);
    ComPtr<CCoWyplataPQV> p;
    const HRESULT hr = Generate(ComPtr<IUnknown>(static_cast<IUnknown*>(param.get())), p);
    if (!withMaker) {
      // No generator behind it allows the time records.
      EXPECT_EQ(hr, static_cast<HRESULT>(0x800412CD));
      // its sentence ends with a line break: the report's link follows it
      EXPECT_EQ(com::take_error_description(), L"Generator nie pozwala rozliczać ewidencji czasu pracy.\n");
      EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 0);
      continue;
    }
    ASSERT_EQ(hr, S_OK) << p->Errors().Text();
    EXPECT_EQ(Column(*p, L"wyp_BruttoDuze"), Zl(6000));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdListyPlac = " + std::to_wstring(list) +
                     L" AND wyp_IdZestawu = " + std::to_wstring(contract)),
              1);
  }
}

// A list deleted with its payouts deletes a real payout; a payout whose
// guard cannot read the company's payroll period says so, and nothing goes.
TEST_F(Generation, AListIsDeletedWithItsRealPayoutOnlyWhenThePeriodCanBeRead) {
  // Registers a factory making real payout objects under the payout's class id, for the deletion
  // below. Both registrations made here are taken back at the end of the test, since the suite's
  // teardown knows nothing of them.
  const DWORD real = com::register_class(payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID r, void** p) {
    ComPtr<CCoWyplataPQV> made(new CPtxComObject<CCoWyplataPQV>());
    return made->GetUnknown()->QueryInterface(r, p);
  });
  const DWORD accounting = host::accounting::register_accounting();
  // Without this row the company has no payroll period, which makes the first deletion fail.
  // Putting one in for March 2026 is all that changes before the second call, so the success can
  // be put down to it.
  Exec(L"DELETE FROM host_OkresPlacowy");
  const LONG list = List(2026, 3, 31);
  {
    ComPtr<CCoWyplataPQV> p;
    ASSERT_EQ(Generate(PaySet(list, contract), p), S_OK) << LastError();
  }
  ASSERT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 1);
  // Clears an error left by earlier steps, so the text found after the failed deletion is the
  // deletion's own.
  SetErrorInfo(0, nullptr);
  EXPECT_TRUE(FAILED(payroll::DeletePayrollListById(provider(), list, true)));
  EXPECT_NE(com::take_error_description().find(L"Okres płacowy firmy nie jest ustawiony"), std::wstring::npos);
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 1);
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
  Exec(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
       L"VALUES (1, 2026, 3, 1, 0)");
  EXPECT_EQ(payroll::DeletePayrollListById(provider(), list, true), S_OK) << LastError();
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 0);
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_WyplataSkladnik"), 0);
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_ListaPlac"), 0);
  com::revoke_class(accounting);
  com::revoke_class(real);
}

// Runs creations that stop at different points, from a creation value that is no object to a pay
// set that does not exist. After each one the payout table must be empty and the payout's
// connection out of its transaction. That also keeps the cases independent, because a stray payout
// would make the later ones fail for another reason. The last part needs a successful payout and
// so stands outside the table.
TEST_F(Generation, ARefusedCreationWritesNothing) {
  const LONG list = List(2026, 3, 31);
  struct Case {
    const char* label;
    std::function<HRESULT()> run;
    HRESULT want;
  };
  // The lambdas run in the loop below, not here, and hold the locals by reference. The order
  // counts for the database, as they share it.
  const std::vector<Case> cases = {
      {"not an object", [&] {
         auto p = Fresh();
         return p->GetItem()->New(provider(), Variant(int32_t{5}));
       }, E_FAIL},
      {"not a generator", [&] {
         auto p = Fresh();
         VARIANT creation;
         creation.vt = VT_UNKNOWN;
         // A live object that is no generator: the creation value is of the right kind, and what
         // fails is asking it for the generator's interface.
         creation.punkVal = connection.get();
         return p->GetItem()->New(provider(), creation);
       }, E_FAIL},
      {"time records refused", [&] {
         ComPtr<CCoWyplataPQV> p;
         return Generate(PaySet(list, contract, false), p);
       }, static_cast<HRESULT>(0x800412CD)},
      {"no minimum wage", [&] {
         // Renaming the rate makes a lookup by name miss it without losing its rows. The name is
         // put back before the result is returned, otherwise the next case would fail for want of
         // the minimum wage and not for its own reason.
         Exec(L"UPDATE host_Stawka SET hs_Nazwa = N'x' WHERE hs_Nazwa = N'Płaca minimalna'");
         ComPtr<CCoWyplataPQV> p;
         const HRESULT hr = Generate(PaySet(list, contract), p);
         Exec(L"UPDATE host_Stawka SET hs_Nazwa = N'Płaca minimalna' WHERE hs_Nazwa = N'x'");
         return hr;
       }, E_FAIL},
      {"unknown pay set", [&] {
         ComPtr<CCoWyplataPQV> p;
         return Generate(PaySet(list, 999), p);
       }, varimo::BRO_E_DB_NORECORD},
  };
  // This is the connection the payouts work on. The fixture's own connection could not tell
  // whether a transaction had been left open there.
  ComPtr<db::Connection> own = pavento::FactoryConnection(provider());
  ASSERT_TRUE(own);
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), c.want) << c.label;
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 0) << c.label;
    EXPECT_FALSE(own->InTransaction()) << c.label;
  }
  // A second payout settling the month's time records is refused too.
  ComPtr<CCoWyplataPQV> first, second;
  ASSERT_EQ(Generate(PaySet(list, contract), first), S_OK);
  // The second list is another one, paid on the 20th, but of the same month and for the same pay
  // set. The refusal therefore comes from the month's time records, already settled by the first
  // payout, and not from a repeated list.
  EXPECT_EQ(Generate(PaySet(List(2026, 3, 20), contract), second), static_cast<HRESULT>(0x80041048));
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 1);
}

// A payout is made in one transaction of the company's connection and saved
// in one of its own, committed for every other connection to see; inside a
// caller's transaction both are the caller's.
TEST_F(Generation, APayoutIsSavedInItsOwnTransactionOrTheCallers) {
  const LONG list = List(2026, 3, 31);
  ComPtr<db::Connection> own = pavento::FactoryConnection(provider());
  ASSERT_TRUE(own);
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(PaySet(list, contract), p), S_OK) << LastError();
  EXPECT_FALSE(own->InTransaction());
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 1);

  host::payroll::EmployeeData e;
  e.first_name = L"Anna";
  e.surname = L"Kowalska";
  e.born = host::payroll::day_of(Day(1990, 2, 3));
  // Points the fixture at the new employee, so that the contract added next is hers; the contract
  // member still holds the first employee's.
  employee = host::payroll::add_employee(*connection, e);
  const LONG second = AddContract(Day(2025, 1, 1), L"NULL", Zl(5000));
  // With the caller's transaction open, both inner transactions of the payout end without closing
  // it. The rollback then takes the saved payout away again and the count returns to 1. Making the
  // payout once more for the same pay set shows that the rollback left nothing behind that would
  // refuse it, and the count becomes 2.
  own->BeginTrans();
  ComPtr<CCoWyplataPQV> q;
  ASSERT_EQ(Generate(PaySet(list, second), q), S_OK) << LastError();
  EXPECT_TRUE(own->InTransaction());
  own->RollbackTrans();
  auto rows = own->Execute(L"SELECT COUNT(*) FROM plb_Wyplata");
  EXPECT_EQ(rows->Fields()->Item(LONG{0})->Value().to_long(), 1);
  ComPtr<CCoWyplataPQV> r;
  ASSERT_EQ(Generate(PaySet(list, second), r), S_OK) << LastError();
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 2);
}

// A contract from the 10th: the typed value covers the 10th to the 28th; a
// component left out is listed but not loaded; the pay set's own component
// with its general definition fills the period.
TEST_F(Generation, ChosenComponentsTakeTypedValuesAndLeaveOutTheOmitted) {
  const LONG late = AddContract(Day(2026, 2, 10), L"NULL", Zl(3000));
  // Component 3 is left with a single definition, the general one numbered 500, so the id found in
  // the day table below can come from nowhere else.
  Exec(L"DELETE FROM plb_SkladnikDefinicja WHERE spd_IdSkladnika = 3");
  Exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ, spd_Wartosc) "
       L"VALUES (500, 3, 0, 0, 200)");
  // Generator 4 for the late contract on the month's list, the month
  // holding the time records refused (the period is not the list's month).
  Exec(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) VALUES "
       L"(1, 2026, 1, 0, 0)");
  auto g = Generator<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat4);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->putref_Instance(provider()), S_OK);
  ASSERT_EQ(g->put_IdListyPlac(List(2026, 2, 27)), S_OK) << LastError();
  ASSERT_EQ(g.query<IGeneratorWyplat4>()->put_IdUmowy(late), S_OK);
  auto sp = g.query<IGeneratorWyplat_FromSP>();
  // The other contract's rows are not the late contract's payout's.
  for (LONG k : {late, contract}) ASSERT_EQ(sp->DodajUmowe(k), S_OK) << LastError();
  // Two contracts and four components give the 8 rows expected below. The contracts are added
  // before the components.
  for (LONG c : {2, 3, 4, 1}) ASSERT_EQ(sp->DodajSkladnik(c), S_OK) << LastError();
  ComPtr<IUnknown> unk;
  ASSERT_EQ(sp->get_WybraneSkladniki(unk.put()), S_OK);
  auto values = unk.query<db::Recordset>();
  ASSERT_EQ(values->RecordCount(), 8);
  // status and amount per contract and component: 2 typed, 3 by its
  // definition (its amount not read), 4 and the late contract's 1 left out
  struct Choice {
    LONG contract, component, status;
    int64_t value;
  };
  // Choices that must have no effect are mixed in: the 99.00 stands beside status 0, where the
  // definition decides, and the typed 1.00 belongs to the other contract. If either were used, the
  // values or the counts in the trace would change.
  for (const Choice& c : {Choice{late, 2, 1, Zl(1234, 56)}, Choice{late, 3, 0, Zl(99)}, Choice{late, 4, 2, 0},
                          Choice{late, 1, 2, 0}, Choice{contract, 1, 1, Zl(1)}})
    for (values->MoveFirst(); !values->EndOfFile(); values->MoveNext()) {
      if (ReadRecordsetLong(values.get(), L"IdUmowy") != c.contract ||
          ReadRecordsetLong(values.get(), L"IdSkladnika") != c.component)
        continue;
      values->Fields()->Item(L"Status")->Value(Variant(int32_t{c.status}));
      values->Fields()->Item(L"Wartosc")->Value(Variant::currency(c.value));
      values->Update();
    }
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(g, p, false), S_OK) << p->Errors().Text();
  const payout::DefinitionSet& set = p->GenerationSet();
  EXPECT_EQ(set.ids, (std::vector<LONG>{3, 2}));
  // The loop runs to 31 although February has 28 days, so it also shows that the days past the
  // month's end stay empty. Id 0 means no definition on that day; a typed value gets the made-up
  // id -1, since it has no row in the definition table.
  for (LONG d = 1; d <= 31; ++d) {
    const payout::SPD_INFO* typed = const_cast<payout::DefinitionSet&>(set).Entry(2, d);
    const payout::SPD_INFO* own = const_cast<payout::DefinitionSet&>(set).Entry(3, d);
    EXPECT_EQ(typed->definitionId, d >= 10 && d <= 28 ? -1 : 0) << d;
    EXPECT_EQ(own->definitionId, d >= 10 && d <= 28 ? 500 : 0) << d;
  }
  // The typed value lives as a definition in the payout's cache, where the calculation can find it
  // by its negative id. The count further down shows that no such row got into the table.
  ASSERT_EQ(FindInRs(p->DefinitionCache(), L"spd_Id", Variant(int32_t{-1})), S_OK);
  EXPECT_EQ(ReadRecordsetCurrency(p->DefinitionCache(), L"spd_Wartosc").int64, Zl(1234, 56));
  EXPECT_EQ(ReadRecordsetLong(p->DefinitionCache(), L"spd_Typ"), 0);
  EXPECT_NE(FindInRs(p->ComponentCache(), L"sp_Id", Variant(int32_t{4})), S_OK);
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_SkladnikDefinicja WHERE spd_Id < 0"), 0);
  // The payout was not saved, so the trace is finished by hand before its text is read.
  p->Trace().Finish();
  auto text = p->Trace().GetText();
  ComPtr<IXMLDOMDocument2> doc;
  ASSERT_EQ(xml::CreateDocument(doc.put()), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(com::Bstr(text->c_str()), &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
  // Four elements are the late contract's components; the other contract's four rows add none. Of
  // them, components 4 and 1 are the two left out.
  EXPECT_EQ(Count(doc.get(), L"//SkladnikiGenerowane/SkladnikGenerowany"), 4);
  EXPECT_EQ(Count(doc.get(), L"//SkladnikGenerowany[@JakNaliczac='2'][@Nazwa='Dodatek za godziny nadliczbowe']"), 1);
  EXPECT_EQ(Count(doc.get(), L"//SkladnikGenerowany[@JakNaliczac='2']"), 2);
  EXPECT_EQ(Count(doc.get(), L"//SkladnikGenerowany[@JakNaliczac='0']/@WartoscUzytk"), 0);
  EXPECT_EQ(Count(doc.get(), L"//SkladnikGenerowany[@WartoscUzytk='1234.56']"), 1);
  EXPECT_EQ(Count(doc.get(), L"//DaneGeneratora/Rozlicza/*"), 0);
}

// A loaded payout is regenerated from its row: the top-up switch is not
// stored, the tracking text stays as it was written.
TEST_F(Generation, ALoadedPayoutKeepsItsTrackingAndLosesTheTopUpSwitch) {
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(PaySet(List(2026, 4, 30), contract), p), S_OK);
  EXPECT_EQ(Slot(*p, 8), 10000);
  Variant id;
  ASSERT_EQ(p->GetId(&id), S_OK);
  Variant before;
  ASSERT_EQ(p->GetFieldVariant(L"wyp_Sledz", &before, payout::kSetWyplata), S_OK);
  ComPtr<CCoWyplataPQV> loaded = Fresh();
  // Slot 8 is on while the payout is made and off after the load, whereas slots 3 and 14 come back
  // with their values. The amount paid must nevertheless be the same after the recalculation
  // below.
  ASSERT_EQ(loaded->GetItem()->Load(provider(), id), S_OK);
  EXPECT_EQ(Slot(*loaded, 8), 0);
  EXPECT_EQ(Slot(*loaded, 3), 10000);
  EXPECT_EQ(Slot(*loaded, 14), Slot(*p, 14));
  ASSERT_EQ(loaded->GetItem()->Edit(), S_OK);
  ASSERT_EQ(loaded->Recalculate(2, FALSE), S_OK);
  ASSERT_EQ(loaded->GetItem()->Save(), S_OK) << loaded->Errors().Text();
  EXPECT_EQ(Column(*loaded, L"wyp_PracownikOtrzymuje"), Column(*p, L"wyp_PracownikOtrzymuje"));
  // Reads the text from the table and not from the payout, so it shows what the second Save left
  // there.
  auto rs = connection->Execute(L"SELECT wyp_Sledz FROM plb_Wyplata WHERE wyp_Id = " + std::to_wstring(id.to_long()));
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), before.to_wstring());
}

// The user's recalculation mode is stored when the payout is made; a load
// refreshes only the payout's own copy of it.
TEST_F(Generation, TheRecalculationModeIsStoredAtCreationOnly) {
  const wchar_t* path = L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv";
  // Writes the current user's own setting, which outlives the test. An ASSERT inside the lambda
  // leaves just the lambda.
  auto set = [&](DWORD mode) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, L"SposobPrzeliczaniaWyplat", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                             sizeof mode),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  set(2);
  ComPtr<CCoWyplataPQV> p;
  // The result is kept and checked after the setting is back at 1. An ASSERT placed here would
  // leave the test with mode 2 still set, and other tests expect 1.
  const HRESULT made = Generate(PaySet(List(2026, 5, 29), contract), p);
  set(1);
  ASSERT_EQ(made, S_OK) << LastError();
  EXPECT_EQ(p->Generation().recalcMode, 2);
  Variant id;
  ASSERT_EQ(p->GetId(&id), S_OK);
  const std::wstring stored = L"SELECT wyp_SposobPrzeliczania FROM plb_Wyplata WHERE wyp_Id = " +
                              std::to_wstring(id.to_long());
  EXPECT_EQ(Scalar(stored.c_str()), 2);
  ComPtr<CCoWyplataPQV> loaded = Fresh();
  ASSERT_EQ(loaded->GetItem()->Load(provider(), id), S_OK);
  // The loaded payout takes the mode now set for the user, 1, while its row still says 2.
  // Recalculating and saving must not carry the 1 into the row.
  EXPECT_EQ(loaded->Generation().recalcMode, 1);
  ASSERT_EQ(loaded->GetItem()->Edit(), S_OK);
  ASSERT_EQ(loaded->Recalculate(2, FALSE), S_OK);
  ASSERT_EQ(loaded->GetItem()->Save(), S_OK) << loaded->Errors().Text();
  EXPECT_EQ(Scalar(stored.c_str()), 2);
}

// The rates and the contract's data around their legal dates and switches.
TEST_F(Generation, RatesAndContractDataFollowTheirDatesAndSwitches) {
  RatesSince2000();
  // The date condition keeps the change to rows from before 2019, among them the copies dated
  // 2000, so the cases of 2026 keep their rates. The two reliefs get different amounts, 46.33 and
  // 43.76, to tell which one was chosen.
  Exec(L"UPDATE host_Stawka SET hs_Kwota = 46.33 WHERE hs_Nazwa = N'Ulga miesięczna' AND hs_DataOd < '2019-01-01'");
  Exec(L"UPDATE host_Stawka SET hs_Kwota = 43.76 WHERE hs_Nazwa = N'Kwota zmniejszająca podatek - miesieczna(2017)' "
       L"AND hs_DataOd < '2019-01-01'");
  Exec(L"INSERT INTO host_Stawka (hs_Nazwa, hs_DataOd, hs_TypWartosci, hs_Kwota) VALUES "
       L"(N'Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia', '2000-01-01 00:00:00', 0, 321.5)");
  struct Case {
    const char* label;
    int y, m, payDay;
    std::wstring contractSql;  // applied to the contract before the payout
    bool switch184 = true;
    std::vector<std::pair<LONG, int64_t>> slots;
    int periodFirst = 1, periodLast = 0;  // 0: the month's last day
  };
  // Expected values are in ten-thousandths. In the two-step scale slot 26 holds 999999999.99, a
  // threshold no income reaches, with a third rate of 0; the individual scale puts 200000 and 40
  // there instead. The contract ended on the 10th names no slots because its case is about the
  // period: the termination date counts, not the later agreed end of 31 December.
  const std::vector<Case> cases = {
      {"relief before 2017", 2016, 12, 31, L"", true, {{30, Zl(46, 33)}}},
      {"relief of 2017", 2017, 1, 31, L"", true, {{30, Zl(43, 76)}}},
      {"2017 relief refused", 2017, 1, 31, L"", false, {{30, Zl(46, 33)}}},
      {"a two-step scale", 2026, 1, 31, L"", true, {{26, 999'999'999LL * 10000 + 9900}, {29, 0}}},
      {"the individual scale", 2026, 1, 31,
       L"up_IndywidSkalaPodatk = 1, up_ISPLiczbaProgow = 3, up_ISPProg2 = 200000, up_ISPStopa3 = 40",
       true, {{26, Zl(200000)}, {29, Zl(40)}, {24, 10000}}},
      {"apprentice year 4", 2026, 1, 31, L"up_Uczen = 4", true, {{231, 40000}, {232, 0}, {14, 0}}},
      {"apprentice with an own minimum", 2026, 1, 31,
       L"up_Uczen = 1, up_IndywidWynMin = 1, up_IndywidWynMinKwota = 5000", true,
       {{231, 10000}, {232, Zl(321, 50)}, {14, Zl(5000)}}},
      {"ended on the 10th", 2026, 1, 31, L"up_DataDo = '2026-12-31 00:00:00', up_DataRozwiazania = '2026-01-10 00:00:00'",
       true, {}, 1, 10},
      {"disability off", 2026, 1, 31, L"up_CzyNaliczacRent = 0", true, {{32, 0}, {41, 0}, {42, 0}, {31, Zl(19, 52)}}},
  };
  for (const Case& c : cases) {
    // A contract of its own for each case, from 2000 so that it covers the payouts of 2016 and
    // 2017 too. Its changed columns do not reach the next case, and as the payouts are not saved,
    // none counts as an earlier one.
    const LONG k = AddContract(Day(2000, 1, 1), L"NULL", Zl(5000));
    if (!c.contractSql.empty()) Exec(L"UPDATE plb_Umowa SET " + c.contractSql + L" WHERE up_Id = " + std::to_wstring(k));
    host::payroll::set_host_switch(*connection, 184, c.switch184);
    ComPtr<CCoWyplataPQV> p;
    ASSERT_EQ(Generate(PaySet(List(c.y, c.m, c.payDay), k), p, false), S_OK) << c.label << " " << p->Errors().Text();
    for (auto [slot, want] : c.slots) EXPECT_EQ(Slot(*p, slot), want) << c.label << " slot " << slot;
    const auto& keys = p->PayoutKeys();
    EXPECT_EQ(keys.periodStart, Day(c.y, c.m, c.periodFirst)) << c.label;
    // A last day of 0 stands for the end of the month, so January runs to the 31st unless the case
    // says otherwise, as the one ending on the 10th does.
    EXPECT_EQ(keys.periodEnd, Day(c.y, c.m, c.periodLast ? c.periodLast : com::days_in_month(c.y, c.m))) << c.label;
  }
  host::payroll::set_host_switch(*connection, 184, true);
}

// The context of a corrected payout in the calculation register.
TEST_F(Generation, TheContextOfACorrectedPayoutFollowsItsDates) {
  RatesSince2000();
  ComPtr<CCoWyplataPQV> earlier;
  ASSERT_EQ(Generate(PaySet(List(2026, 1, 30), contract), earlier), S_OK);
  Variant earlierId;
  ASSERT_EQ(earlier->GetId(&earlierId), S_OK);
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(PaySet(List(2026, 5, 29), contract), p, false), S_OK);
  struct Case {
    const char* label;
    DATE corrected, own;
    std::vector<std::pair<LONG, bool>> nonZero;
  };
  const std::vector<Case> cases = {
      {"before the split disability rate", Day(2007, 6, 30), Day(2007, 6, 30), {{41, false}, {42, false}, {32, true}}},
      {"the split disability rate", Day(2007, 7, 1), Day(2007, 7, 1), {{41, true}, {42, true}}},
      {"average wage before 2012", Day(2011, 12, 31), Day(2011, 12, 31), {{218, false}, {31, true}}},
      {"average wage from 2012", Day(2012, 1, 31), Day(2012, 1, 31), {{218, true}}},
  };
  for (const Case& c : cases) {
    // The corrected payout is described by hand instead of being found through an absence, so its
    // dates can be moved to years in which nothing was paid. Each date goes with its own valid
    // flag, and both have to be set.
    payout::WYPL_KORYGOWANE_INFO k;
    k.payoutId = earlierId.to_long();
    k.contractId = contract;
    k.paySetId = contract;
    k.periodStart = k.firstCountedDay = Day(2026, 1, 1);
    k.periodEnd = k.lastCountedDay = Day(2026, 1, 20);
    k.periodStartValid = k.periodEndValid = k.firstCountedDayValid = k.lastCountedDayValid = true;
    k.paymentDate = k.payoutMonth = c.corrected;
    k.paymentDateValid = k.payoutMonthValid = true;
    p->Generation().corrected = {k};
    // An index into the list of corrected payouts, not an id. It has to point at an existing
    // entry: with one entry, the index 1 set at the end of the test makes the call throw.
    p->Generation().currentCorrected = 0;
    p->PayoutKeys().paymentDate = c.own;
    payout::CalcContextSets sets;
    ASSERT_EQ(p->LoadCalcContext(&sets), S_OK) << c.label;
    for (auto [slot, nonZero] : c.nonZero)
      EXPECT_EQ(Slot(*p, slot, payout::kCalcRegister) != 0, nonZero) << c.label << " slot " << slot;
    EXPECT_EQ(Slot(*p, 190, payout::kCalcRegister), 200000) << c.label;
    EXPECT_EQ(Slot(*p, 10, payout::kCalcRegister), 10000) << c.label;
    ASSERT_TRUE(sets.definitions);
    EXPECT_EQ(sets.rows->RecordCount(), 1) << c.label;
    EXPECT_EQ(sets.components->RecordCount(), 1) << c.label;
    // the contract's own definition and the component's general one
    EXPECT_EQ(sets.definitions->RecordCount(), 2) << c.label;
    // The corrected payout is left out of the year so far.
    EXPECT_EQ(Slot(*p, 64, payout::kCalcRegister), 0) << c.label;
  }
  // A contract without a calendar row has no working-time fraction.
  Exec(L"DELETE FROM plb_UmowaKalendarz");
  // The sets are loaded anew after the calendar row is gone. Slot 10 read 1 for the same payout in
  // the cases above, so the 0 comes from the missing row.
  payout::CalcContextSets sets;
  ASSERT_EQ(p->LoadCalcContext(&sets), S_OK);
  EXPECT_EQ(Slot(*p, 10, payout::kCalcRegister), 0);
  EXPECT_EQ(Slot(*p, 11, payout::kCalcRegister), 0);
  p->Generation().currentCorrected = 1;
  EXPECT_THROW(p->LoadCalcContext(&sets), std::invalid_argument);
}

// Sickness entered late for days of months already paid, at 6000.00 a
// month: each corrected month's salary loses 1/30 a day, 200.00, and gets
// sick pay at 80 % of a thirtieth of the base of the months before it,
// 6000.00 less the employee's 13.71 %, 5177.40: 138.064 -> 138.06 a day.
constexpr LONG kSalaryType = 0, kSickPayType = 12, kHolidayPayType = 16, kSalary = 1, kSickPay = 6;

// Months have to be paid in order and saved, because a later payout looks for corrections among
// those already stored. A test adds the absence after the payout it should correct; added before,
// it would simply be paid in its own month.
class Corrections : public Generation {
 protected:
  LONG Pay(int y, int m, ComPtr<CCoWyplataPQV>& p) {
    // Dropping the pointer forces a new payout, as Generate would otherwise go on with the
    // caller's old one. The pay day is the 28th because every month has one.
    p = nullptr;
    EXPECT_EQ(Generate(PaySet(List(y, m, 28), contract), p), S_OK) << LastError();
    LONG id = 0;
    EXPECT_EQ(p->GetFieldLong(L"wyp_Id", &id, payout::kSetWyplata), S_OK);
    return id;
  }
  void Sick(DATE from, DATE to) {
    host::payroll::AbsenceData a;
    a.employee = employee;
    a.from = host::payroll::day_of(from);
    a.to = host::payroll::day_of(to);
    a.kind = host::payroll::find_absence_kind("sickness");
    // Marks the entry as a correction. The holiday added in one of the tests goes in without the
    // mark, before its month is paid.
    a.correction = true;
    host::payroll::add_absence(*connection, a);
  }
  // The final value of the payout's row of the component type; 0 without one.
  int64_t Row(LONG payoutId, LONG type) {
    // The sum takes in all the payout's rows of the type, so a correction and the month's own pay
    // come out as one net amount. Over no rows SQL gives NULL, which is turned into 0 below.
    auto rs = connection->Execute(L"SELECT SUM(wyps_WartoscFin) FROM plb_WyplataSkladnik INNER JOIN plb_Skladnik ON "
                                  L"wyps_IdSkladnika = sp_Id WHERE sp_Typ = " + std::to_wstring(type) +
                                  L" AND wyps_IdWyplaty = " + std::to_wstring(payoutId));
    const Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.is_empty_or_null() ? 0 : v.to_cy().int64;
  }
  // Sick Monday to Friday of the second of three months, entered after it
  // was paid; the third settles it, and the fourth finds nothing left.
  struct LateSickness {
    int year, month;  // the first of the months
    DATE from, to;
    LONG sickDaysCounted;  // into the third month's sick-pay day count
  };
  void SettleLateSickness(const LateSickness& c) {
    RatesSince2000();
    ComPtr<CCoWyplataPQV> first, second, p;
    Pay(c.year, c.month, first);
    // The month is carried over the year's end by integer arithmetic. Starting from November 2025,
    // 11 / 12 is 0 and 11 % 12 + 1 is 12, December 2025; the third payout has 12 / 12 = 1 and 12 %
    // 12 + 1 = 1, January 2026, and the fourth February 2026.
    const LONG paid = Pay(c.year + c.month / 12, c.month % 12 + 1, second);
    Sick(c.from, c.to);
    const LONG id = Pay(c.year + (c.month + 1) / 12, (c.month + 1) % 12 + 1, p);
    // recomputed 5000.00 less paid 6000.00 with this month's 6000.00
    EXPECT_EQ(Row(id, kSalaryType), Zl(5000));
    // Five days at 138.06. They raise the gross pay to 5690.30 but not the contributions, which
    // are taken from the 5000.00 of salary alone.
    EXPECT_EQ(Row(id, kSickPayType), Zl(690, 30));
    EXPECT_EQ(Column(*p, L"wyp_BruttoDuze"), Zl(5690, 30));
    // contributions on 5000.00: 488.00 + 75.00 + 122.50
    EXPECT_EQ(Column(*p, L"wyp_ZUSPrac"), Zl(685, 50));
    LONG days = -1;
    ASSERT_EQ(p->GetFieldLong(L"wyp_LiczbaDniWynChorobowego", &days, payout::kSetWyplata), S_OK);
    EXPECT_EQ(days, c.sickDaysCounted);
    ASSERT_EQ(p->Generation().corrected.size(), 1u);
    const payout::WYPL_KORYGOWANE_INFO& k = p->Generation().corrected[0];
    EXPECT_EQ(k.payoutId, paid);
    EXPECT_EQ(k.dayCounts[payout::kDaySickness], 5);
    EXPECT_EQ(k.sickPayDays, 5);
    // The day counts describe the corrected month as it is now, this one as it was paid. The
    // sickness was not known then, hence 0 against 5.
    EXPECT_EQ(k.sickPayDaysAsPaid, 0);
    // five work days of eight hours fewer
    EXPECT_EQ(k.workDayChange, -5);
    EXPECT_EQ(k.workTimeChange, -5 * 480);
    // the correction is settled by this payout, and the next finds none
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM ecp__Zapis WHERE ecp_KorektaIdRozliczajacejWyplaty = " +
                     std::to_wstring(id)), 1);
    // The payout just made used the newest list, so the corrected one was on the list before it:
    // with three payouts made that is LP/2. This has to be read before the fourth payout adds its
    // list.
    const std::wstring list = L"LP/" + std::to_wstring(lists - 1);
    // The two blocks add up to the row checked above: -1000 for the corrected month and 6000 for
    // the current one give 5000. In the second block 5177.4 is 6000 less the employee's
    // contributions of 822.60.
    const std::vector<std::wstring> salary = {
        L"WYPŁATA KORYGOWANA " + list + L": ", L"- Wartość: -1000", L"- Podstawa ubezpieczenia Em-Re: -1000",
        L"- Podstawa ubezpieczenia Ch-Wy: -1000", L"- Kwota do chorobowego: 0", L"- Kwota do urlopowego: -1000",
        L"WYPŁATA KORYGUJĄCA: ", L"- Wartość: 6000", L"- Podstawa ubezpieczenia Em-Re: 6000",
        L"- Podstawa ubezpieczenia Ch-Wy: 6000", L"- Kwota do chorobowego: 5177.4", L"- Kwota do urlopowego: 6000"};
    EXPECT_EQ(Comments(*p, kSalary), salary);
    // the sick pay of the corrected month under its heading, with its days
    const std::vector<std::wstring> sick = Comments(*p, kSickPay);
    ASSERT_EQ(sick.size(), 5u);
    EXPECT_EQ(sick[0], L"WYPŁATA KORYGOWANA " + list + L": ");
    EXPECT_EQ(sick[3], L"- Liczba dni 5");
    EXPECT_EQ(sick[4], L"- Wartość 690.3");
    ComPtr<CCoWyplataPQV> next;
    // The fourth month shows that the correction is not repeated: with the absence already
    // settled, the full salary is back and the list of corrected payouts is empty.
    const LONG later = Pay(c.year + (c.month + 2) / 12, (c.month + 2) % 12 + 1, next);
    EXPECT_EQ(Row(later, kSalaryType), Zl(6000));
    EXPECT_EQ(Row(later, kSickPayType), 0);
    EXPECT_TRUE(next->Generation().corrected.empty());
  }
  // The comment texts of the payout's component of the type, in order.
  static std::vector<std::wstring> Comments(CCoWyplataPQV& p, LONG componentId) {
    // Joins text and value with a space, so a heading, whose value is empty, ends with a colon and
    // a space. The filter is the component's id, 1 for the salary and 6 for the sick pay, while
    // Row takes the component's type, 0 and 12.
    std::vector<std::wstring> out;
    for (const payout::KOMENTARZ_SP& c : p.ComponentComments())
      if (c.componentId == componentId) out.push_back(c.text + L" " + Variant(c.value).to_wstring());
    return out;
  }
};

// Paid in January, February and March 2026, with the sickness in the second week of February. All
// of it lies in one year, so the five days enter March's day count.
TEST_F(Corrections, TheNextPayoutPaysTheDifferenceOfACorrectedMonth) {
  SettleLateSickness({2026, 1, Day(2026, 2, 9), Day(2026, 2, 13), 5});
}

// A month of another year leaves this year's sick-pay day count as it is.
TEST_F(Corrections, ACorrectedMonthOfTheYearBeforeAddsNoSickPayDays) {
  SettleLateSickness({2025, 11, Day(2025, 12, 8), Day(2025, 12, 12), 0});
}

// Sick 23 February to 4 March, entered after February was paid: March pays
// its own four days (1/30 less a day and sick pay for each), April only
// February's six, 6 x 200.00 off the salary and 6 x 138.06 of sick pay.
TEST_F(Corrections, ACorrectionReachingIntoTheNextMonthIsPaidOnce) {
  RatesSince2000();
  ComPtr<CCoWyplataPQV> january, february, march, april;
  Pay(2026, 1, january);
  const LONG feb = Pay(2026, 2, february);
  Sick(Day(2026, 2, 23), Day(2026, 3, 4));
  const LONG mar = Pay(2026, 3, march);
  // The single absence entry covers both months. March deals with the four days of its own and
  // lists no corrected payout; April then finds February and puts its id on that one entry.
  EXPECT_TRUE(march->Generation().corrected.empty());
  EXPECT_EQ(Row(mar, kSalaryType), Zl(5200));
  EXPECT_EQ(Row(mar, kSickPayType), Zl(552, 24));
  const LONG apr = Pay(2026, 4, april);
  ASSERT_EQ(april->Generation().corrected.size(), 1u);
  EXPECT_EQ(april->Generation().corrected[0].payoutId, feb);
  EXPECT_EQ(Row(apr, kSalaryType), Zl(4800));
  EXPECT_EQ(Row(apr, kSickPayType), Zl(828, 36));
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM ecp__Zapis WHERE ecp_KorektaIdRozliczajacejWyplaty = " + std::to_wstring(apr)),
            1);
}

// February paid with a week of holiday leave, its sickness entered late:
// March recomputes February with both and takes back what was paid, so the
// holiday pay is not paid again, and the salary loses 1/30 of the month's
// 6000.00 a sick day as it would have in February, 1000.00.
TEST_F(Corrections, AnAbsencePaidInTheCorrectedMonthIsNotPaidAgain) {
  RatesSince2000();
  ComPtr<CCoWyplataPQV> january, february, march;
  Pay(2026, 1, january);
  host::payroll::AbsenceData holiday;
  holiday.employee = employee;
  holiday.from = host::payroll::day_of(Day(2026, 2, 16));
  holiday.to = host::payroll::day_of(Day(2026, 2, 20));
  holiday.kind = host::payroll::find_absence_kind("holiday");
  host::payroll::add_absence(*connection, holiday);
  const LONG feb = Pay(2026, 2, february);
  // Makes sure that holiday pay was paid in February. Without it the 0 expected in March would
  // prove nothing: there the recomputed amount and the amount already paid cancel out.
  ASSERT_NE(Row(feb, kHolidayPayType), 0);
  Sick(Day(2026, 2, 9), Day(2026, 2, 13));
  const LONG mar = Pay(2026, 3, march);
  ASSERT_EQ(march->Generation().corrected.size(), 1u);
  EXPECT_EQ(Row(mar, kHolidayPayType), 0);
  EXPECT_EQ(Row(mar, kSickPayType), Zl(690, 30));
  EXPECT_EQ(Row(mar, kSalaryType), Zl(5000));
}

// The correcting payout loaded again still corrects the month it settled:
// calculated anew it pays what it paid when it was made.
TEST_F(Corrections, ALoadedCorrectingPayoutKeepsItsCorrections) {
  RatesSince2000();
  ComPtr<CCoWyplataPQV> january, february, march;
  Pay(2026, 1, january);
  Pay(2026, 2, february);
  Sick(Day(2026, 2, 9), Day(2026, 2, 13));
  const LONG mar = Pay(2026, 3, march);
  ComPtr<CCoWyplataPQV> loaded = Fresh();
  ASSERT_EQ(loaded->GetItem()->Load(provider(), Variant(int32_t{mar})), S_OK) << LastError();
  // The absence is already marked as settled by this payout, so the load has to recognise its own
  // corrections. If it left settled ones out, the recalculation would drop the 1000.00 taken off
  // and the sick pay.
  ASSERT_EQ(loaded->Generation().corrected.size(), 1u);
  EXPECT_EQ(Slot(*loaded, 199), 10000);
  ASSERT_EQ(loaded->GetItem()->Edit(), S_OK);
  ASSERT_EQ(loaded->Recalculate(0, TRUE), S_OK) << LastError();
  ASSERT_EQ(loaded->GetItem()->Save(), S_OK) << loaded->Errors().Text();
  EXPECT_EQ(Row(mar, kSalaryType), Zl(5000));
  EXPECT_EQ(Row(mar, kSickPayType), Zl(690, 30));
  EXPECT_EQ(Column(*loaded, L"wyp_PracownikOtrzymuje"), Column(*march, L"wyp_PracownikOtrzymuje"));
  LONG days = 0;
  ASSERT_EQ(loaded->GetFieldLong(L"wyp_LiczbaDniWynChorobowego", &days, payout::kSetWyplata), S_OK);
  EXPECT_EQ(days, 5);
}

// Two months are corrected by one payout, with different numbers of days, so counts carried over
// from the first to the second would show. The payouts are listed in the order they were paid,
// while the statistics and the sick-pay days of the correcting payout add the two up, 5 + 3 = 8.
TEST_F(Corrections, TwoCorrectedPayoutsKeepTheirOwnDayCounts) {
  RatesSince2000();
  ComPtr<CCoWyplataPQV> january, february, march, p;
  Pay(2026, 1, january);
  const LONG feb = Pay(2026, 2, february);
  const LONG mar = Pay(2026, 3, march);
  Sick(Day(2026, 2, 9), Day(2026, 2, 13));  // five days
  Sick(Day(2026, 3, 2), Day(2026, 3, 4));   // three days
  const LONG id = Pay(2026, 4, p);
  const auto& corrected = p->Generation().corrected;
  ASSERT_EQ(corrected.size(), 2u);
  EXPECT_EQ(corrected[0].payoutId, feb);
  EXPECT_EQ(corrected[1].payoutId, mar);
  EXPECT_EQ(corrected[0].dayCounts[payout::kDaySickness], 5);
  EXPECT_EQ(corrected[1].dayCounts[payout::kDaySickness], 3);
  EXPECT_EQ(corrected[0].workDayChange, -5);
  EXPECT_EQ(corrected[1].workDayChange, -3);
  LONG statistics = 0, days = 0;
  ASSERT_EQ(p->GetFieldLong(L"wyp_StatDniDoPodstChorWyplKoryg", &statistics, payout::kSetWyplata), S_OK);
  EXPECT_EQ(statistics, 8);
  ASSERT_EQ(p->GetFieldLong(L"wyp_LiczbaDniWynChorobowego", &days, payout::kSetWyplata), S_OK);
  EXPECT_EQ(days, 8);
  // 6000.00 - 5 x 200.00 - 3 x 200.00; 8 x 138.06
  EXPECT_EQ(Row(id, kSalaryType), Zl(4400));
  EXPECT_EQ(Row(id, kSickPayType), Zl(1104, 48));
  // each corrected payout opens its own comments
  LONG headings = 0;
  // Adds 1 for each comment that begins with the heading: rfind with position 0 looks at the start
  // of the text alone.
  for (const std::wstring& t : Comments(*p, kSalary)) headings += t.rfind(L"WYPŁATA KORYGOWANA LP/", 0) == 0;
  EXPECT_EQ(headings, 2);
}

// The FP age test and the employer's sick days by the employee's age.
TEST_F(Generation, AgeDecidesTheFundsAndTheEmployersSickDays) {
  ComPtr<CCoWyplataPQV> p;
  ASSERT_EQ(Generate(PaySet(List(2026, 5, 29), contract), p, false), S_OK);
  // The payout serves just as the holder of the registers; the employee is changed underneath it
  // and read again by the calls below. There is one employee, so the update needs no condition.
  Exec(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = '1960-03-15 00:00:00', pr_Plec = 0");
  p->SetRegisterBool(214, 1, kGenRegister);
  p->SetRegisterLong(216, 60, kGenRegister);
  // With the age limit set to 60, the employee reaches it on 15 March 2020. The 31st of that month
  // is still due and 10 April is not, so the birthday's month still counts. With switch 214 off,
  // age plays no part and April is due again.
  EXPECT_FALSE(p->IsFpFgspDue(employee, Day(2020, 4, 10), kGenRegister));
  EXPECT_TRUE(p->IsFpFgspDue(employee, Day(2020, 3, 31), kGenRegister));
  p->SetRegisterBool(214, 0, kGenRegister);
  EXPECT_TRUE(p->IsFpFgspDue(employee, Day(2020, 4, 10), kGenRegister));
  Exec(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = '1970-06-01 00:00:00'");
  p->SetRegisterLong(213, 50, kGenRegister);
  p->SetRegisterLong(212, 14, kGenRegister);
  p->SetRegisterLong(188, 33, kGenRegister);
  // Born in 1970, the employee turns 50 during 2020 and still has the 33 days for that year; the
  // 14 days apply from the year after.
  EXPECT_EQ(p->EmployerSickDays(employee, 2020, kGenRegister), 33);
  EXPECT_EQ(p->EmployerSickDays(employee, 2021, kGenRegister), 14);
}

// What a payout reads of earlier payouts, bills and the parameter tables is
// read again after a change of any table it comes from.
TEST_F(Generation, EveryTableOfTheYearsFiguresAndParametersIsReadAgainAfterAChange) {
  const LONG list = List(2026, 5, 29);
  const LONG earlierList = List(2026, 1, 30);
  const LONG other = AddContract(Day(2025, 1, 1), L"NULL", Zl(100));
  // An earlier payout of the same employee under another contract, at first with a tax base of 0.
  // It is in place before the first figures are taken, so later differences come from the changes
  // and not from the row's arrival.
  Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstawaOpodatkowania) VALUES (900, " +
       std::to_wstring(earlierList) + L", " + std::to_wstring(other) + L", 0)");
  Exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy) VALUES (77, " + std::to_wstring(employee) +
       L", 2)");
  // A snapshot of figures read from different tables. Comparing it whole shows that a change
  // reached its own figure and left the others alone. A missing first payout month is stored as
  // -1, which sets it apart from a real date.
  struct Figures {
    int64_t tax, pensionBase, fepBase, insurerPaid;
    LONG nightWay, benefitsPaidBy, holidayBaseWay;
    DATE firstPayout;
    bool operator==(const Figures&) const = default;
  };
  // Changed through the payout's own connection, whose stamps tell each table apart.
  const auto Change = [&](const std::wstring& sql) {
    instance->connection().Execute(sql, nullptr, db::adExecuteNoRecords);
  };
  const auto make = [&] {
    ComPtr<CCoWyplataPQV> p;
    EXPECT_EQ(Generate(PaySet(list, contract), p, false), S_OK) << LastError();
    return Figures{Column(*p, L"wyp_ZaliczkaNaPodatek"), Slot(*p, 64), Slot(*p, 65), Column(*p, L"wyp_ZUSZasilkiBr"),
                   p->RegisterLong(169, kGenRegister), p->RegisterLong(181, kGenRegister),
                   p->RegisterLong(72, kGenRegister),
                   p->Generation().firstPayoutMonthValid ? p->Generation().firstPayoutMonth : -1};
  };
  const Figures base = make();
  // The same figure is reached through three tables in turn: the payout's tax base, the pay date
  // of its list, moved out of the year and back, and the employee of its contract. Each step must
  // bring back exactly the earlier figures, so a value kept from before the change would be
  // noticed.
  Change(L"UPDATE plb_Wyplata SET wyp_PodstawaOpodatkowania = 200000 WHERE wyp_Id = 900");
  const Figures high = make();
  EXPECT_GT(high.tax, base.tax);  // past the first threshold
  const std::wstring earlier = std::to_wstring(earlierList);
  Change(L"UPDATE plb_ListaPlac SET lp_DataWyplaty = '2025-12-30 00:00:00' WHERE lp_Id = " + earlier);
  EXPECT_EQ(make(), base);
  Change(L"UPDATE plb_ListaPlac SET lp_DataWyplaty = '2026-01-30 00:00:00' WHERE lp_Id = " + earlier);
  EXPECT_EQ(make(), high);
  Change(L"UPDATE plb_Umowa SET up_IdPracownika = 0 WHERE up_Id = " + std::to_wstring(other));
  EXPECT_EQ(make(), base);

  Change(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_DataWystawienia, ru_PodstUbEmerRent) VALUES "
       L"(5, 77, '2026-02-10 00:00:00', 1000)");
  // The bill of 1000.00 raises both contribution bases, slots 64 and 65. It counts through the
  // civil contract it belongs to, so taking the employee off that contract removes it again.
  Figures billed = base;
  billed.pensionBase += Zl(1000);
  billed.fepBase += Zl(1000);
  EXPECT_EQ(make(), billed);
  Change(L"UPDATE plb_RachunekDoUmowyCP SET ru_PodstUbEmerRent = 0");
  EXPECT_EQ(make(), base);
  Change(L"UPDATE plb_RachunekDoUmowyCP SET ru_PodstUbEmerRent = 1000");
  EXPECT_EQ(make(), billed);
  Change(L"UPDATE plb_UmowaCP SET ucp_IdPracownika = 0");
  EXPECT_EQ(make(), base);

  // From here the changes pile up: each expectation holds the earlier ones too. The new values are
  // derived from the ones found, for instance the other of 0 and 1, so they differ whatever the
  // database starts with.
  Figures changed = base;
  changed.nightWay = base.nightWay == 1 ? 0 : 1;
  Change(L"UPDATE plb_EcpParametr SET ecpp_NocneJak = " + std::to_wstring(changed.nightWay));
  EXPECT_EQ(make(), changed);
  changed.benefitsPaidBy = base.benefitsPaidBy + 1;
  Change(L"UPDATE plb_Parametr SET gp_ZasilkiWyplaca = " + std::to_wstring(changed.benefitsPaidBy));
  EXPECT_EQ(make(), changed);
  changed.holidayBaseWay = base.holidayBaseWay == 1 ? 0 : 1;
  Change(L"UPDATE plb_ParametrWyplaty SET gp_SpNalPodstWynUrl = " + std::to_wstring(changed.holidayBaseWay));
  EXPECT_EQ(make(), changed);
  changed.firstPayout = Day(2026, 3, 1);
  Change(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = '2026-03-01 00:00:00'");
  EXPECT_EQ(make(), changed);
  // The employee's age: the employer's sick days.
  {
    // Here one payout is kept through the change, unlike above, so the birth date must be read
    // anew within the same object. The employee is 41 in 2026 and gets 33 days; born in 1960 he is
    // past 50 and gets 14. The date is put back for the comparisons that follow.
    ComPtr<CCoWyplataPQV> p;
    ASSERT_EQ(Generate(PaySet(list, contract), p, false), S_OK);
    p->SetRegisterLong(213, 50, kGenRegister);
    p->SetRegisterLong(212, 14, kGenRegister);
    p->SetRegisterLong(188, 33, kGenRegister);
    EXPECT_EQ(p->EmployerSickDays(employee, 2026, kGenRegister), 33);  // 41 years old
    Change(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = '1960-03-15 00:00:00'");
    EXPECT_EQ(p->EmployerSickDays(employee, 2026, kGenRegister), 14);
    Change(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = '1985-05-10 00:00:00'");
  }
  // The components' kinds: the salary paid by the insurer.
  EXPECT_EQ(changed.insurerPaid, 0);
  Change(L"UPDATE plb_Skladnik SET sp_PlatnyPrzez = 1 WHERE sp_Id = 1");
  EXPECT_EQ(make().insurerPaid, Zl(6000));
  Change(L"UPDATE plb_Skladnik SET sp_PlatnyPrzez = 0 WHERE sp_Id = 1");
  EXPECT_EQ(make(), changed);
}

// The rows of the components and of their absence attributes, which most
// payouts share, are those of the tables when the payout is made.
TEST_F(Generation, TheComponentsAndTheirAbsenceRowsAreReadAgainAfterAChange) {
  const LONG list = List(2026, 5, 29);
  const auto Change = [&](const std::wstring& sql) {
    instance->connection().Execute(sql, nullptr, db::adExecuteNoRecords);
  };
  struct Seen {
    std::wstring name;
    LONG absenceRows;
    bool operator==(const Seen&) const = default;
  };
  const auto make = [&] {
    ComPtr<CCoWyplataPQV> p;
    EXPECT_EQ(Generate(PaySet(list, contract), p, false), S_OK) << LastError();
    db::Recordset* components = p->ComponentCache();
    // Finding the component also places the recordset on its row, and the name is then read from
    // the current row. The two lines belong together.
    EXPECT_EQ(FindInRs(components, L"sp_Id", Variant(int32_t{1})), S_OK);
    Seen seen{ReadRecordsetText(components, L"sp_Nazwa"), 0};
    db::Recordset* absences = p->AbsenceCache();
    // An empty recordset has no first row to move to, so it is recognised by being at both ends
    // and skipped.
    if (!(absences->BOF() && absences->EndOfFile()))
      for (absences->MoveFirst(); !absences->EndOfFile(); absences->MoveNext())
        if (ReadRecordsetLong(absences, L"spa_IdSkladnika") == 1) ++seen.absenceRows;
    return seen;
  };
  const Seen before = make();
  // Made twice without a change in between, to show that the result is steady before the changes
  // are tried.
  EXPECT_EQ(make(), before);
  Change(L"UPDATE plb_Skladnik SET sp_Nazwa = 'Płaca zmieniona' WHERE sp_Id = 1");
  EXPECT_EQ(make(), (Seen{L"Płaca zmieniona", before.absenceRows}));
  // There has to be a row to move, or the count one lower expected next would mean nothing.
  ASSERT_GT(before.absenceRows, 0);
  // One of its absence rows moved to a component the payout does not pay, and back.
  Change(L"UPDATE plb_SkladnikAbsencja SET spa_IdSkladnika = 999 WHERE spa_IdSkladnika = 1 AND spa_TypAbsencji = 14");
  EXPECT_EQ(make(), (Seen{L"Płaca zmieniona", before.absenceRows - 1}));
  Change(L"UPDATE plb_SkladnikAbsencja SET spa_IdSkladnika = 1 WHERE spa_IdSkladnika = 999");
  Change(L"UPDATE plb_Skladnik SET sp_Nazwa = '" + before.name + L"' WHERE sp_Id = 1");
  EXPECT_EQ(make(), before);
}

// The opening-balance months by the distance from the first payout.
TEST_F(Generation, OpeningBalanceMonthsCountFromTheFirstPayout) {
  struct Case {
    const char* label;
    const wchar_t* firstPayout;
    LONG holidayWay;
    LONG months, withHoliday;
  };
  // For a payout of June 2026 the months with holiday amounts are 12 less the months since the
  // first payout: from January that is 12 - 5 = 7. The other holiday way takes one month more, 8.
  // Twelve months on, no opening month is listed.
  const std::vector<Case> cases = {
      {"the first month", L"'2026-06-01 00:00:00'", 0, 12, 12},
      {"five months on", L"'2026-01-01 00:00:00'", 0, 12, 7},
      {"five months on, earlier month too", L"'2026-01-01 00:00:00'", 1, 12, 8},
      {"a year on", L"'2025-06-01 00:00:00'", 1, 0, 0},
  };
  for (const Case& c : cases) {
    Exec(std::wstring(L"UPDATE plb_Parametr SET gp_RokStartu = 2026, gp_McPierwszejWyplaty = ") + c.firstPayout);
    Exec(L"UPDATE plb_ParametrWyplaty SET gp_SpNalPodstWynUrl = " + std::to_wstring(c.holidayWay));
    // The amounts are given to month 12, which is entry 11 of the zero-based list checked below.
    // It keeps them even in the last case, where the trace lists no months.
    Exec(L"UPDATE pr_BO SET pbo_UrSklSt12 = 345.67, pbo_ChorPodst12 = 111");
    ComPtr<CCoWyplataPQV> p;
    ASSERT_EQ(Generate(PaySet(List(2026, 6, 30), contract), p, false), S_OK) << c.label;
    p->Trace().Finish();
    ComPtr<IXMLDOMDocument2> doc;
    ASSERT_EQ(xml::CreateDocument(doc.put()), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(com::Bstr(p->Trace().GetText()->c_str()), &ok);
    EXPECT_EQ(Count(doc.get(), L"//DaneBO/DaneBOMiesiace/DaneBOMiesiac"), c.months) << c.label;
    EXPECT_EQ(Count(doc.get(), L"//DaneBOMiesiac[@UrlStaleKwota]"), c.withHoliday) << c.label;
    EXPECT_EQ(Count(doc.get(), L"//DaneBO[@PodstEmRe]"), 1) << c.label;
    const auto& month12 = p->Generation().openingMonths[11];
    EXPECT_EQ(month12.sickAmount.int64, Zl(111)) << c.label;
    EXPECT_EQ(month12.holidayFixed.int64, c.holidayWay || c.withHoliday ? Zl(345, 67) : 0) << c.label;
  }
}

// The calculator: the contract's definitions as whole-month amounts in the
// month given, nothing stored.
TEST_F(Generation, TheCalculatorTakesEveryDefinitionAsAWholeMonthAmount) {
  // The definition is given another type and a start on the 10th, which would cut the month short
  // for an ordinary payout. The calculator turns it into type 0 in its cache and spreads it over
  // days 1 to 28, so the full 6000.00 and the usual 4420.43 come out.
  Exec(L"UPDATE plb_SkladnikDefinicja SET spd_Typ = 2, spd_DataOd = '2026-02-10 00:00:00'");
  ComPtr<CCoWyplataPQV> p = Fresh(payout::wemKalkulatorPlacowy);
  // Fixes the date the calculator takes its month from, February 2026. There is no list to give
  // one, as the generator gets list 0, and without this the result would depend on the day the
  // test runs.
  p->Generation().calculatorNow = Day(2026, 2, 15);
  auto g = Generator<IGeneratorWyplatKalkulatorPlacowy>(CLSID_CoGeneratorWyplatKalkulatorPlacowy);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->put_IdUmowy(contract), S_OK);
  ASSERT_EQ(g.query<IGeneratorWyplat_Base>()->put_IdListyPlac(0), S_OK);
  ASSERT_EQ(Generate(g, p, false), S_OK) << p->Errors().Text();
  EXPECT_EQ(Column(*p, L"wyp_BruttoDuze"), Zl(6000));
  EXPECT_EQ(Column(*p, L"wyp_PracownikOtrzymuje"), Zl(4420, 43));
  ASSERT_EQ(FindInRs(p->DefinitionCache(), L"spd_Id", Variant(int32_t{1000 + contract})), S_OK);
  EXPECT_EQ(ReadRecordsetLong(p->DefinitionCache(), L"spd_Typ"), 0);
  for (LONG d = 1; d <= 28; ++d) EXPECT_NE(p->GenerationSet().Entry(1, d)->definitionId, 0) << d;
  Variant text;
  ASSERT_EQ(p->GetFieldVariant(L"wyp_Sledz", &text, payout::kSetWyplata), S_OK);
  EXPECT_TRUE(text.is_empty_or_null() || text.to_wstring().empty());
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM plb_Wyplata"), 0);
}

}  // namespace
}  // namespace payroll::generation
