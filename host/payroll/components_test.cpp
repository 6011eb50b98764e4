// Each host payroll component through CoCreateInstance by its class id, with
// the slots the payroll calls, their recorded calls and an injected failure.
#include "host/payroll/components.h"

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "payroll/lists/faces.h"
#include "varimo/messages.h"

namespace host::payroll {
namespace {

using com::ComPtr;

// The calendar day becomes the OLE DATE that the component interfaces take. The records written to
// the database use the Day value itself, so the two kinds of date must not be mixed.
DATE D(int y, int m, int d) { return date_of(make_day(y, m, d)); }
// CY counts ten-thousandths and a grosz is a hundredth, hence the factor of 100: money(50000) is
// 500.00 and holds 5000000. Percentages use the same scale, so money(1700) also reads as 17 %.
CY money(long long grosze) { return CY{grosze * 100}; }

// Every test gets its own database, a connection for writing and checking rows, and a host
// instance opened on the same file. Call log, injected failures and class registration lie outside
// the fixture and outlive a test, so SetUp and TearDown have to reset the first two. A typical
// test writes rows through c, creates a component with make, hands it provider(), and then
// compares answers, table rows and the recorded calls.
class Components : public ::testing::Test {
 protected:
  // Registration is done once for the suite, before any test asks CoCreateInstance for a host
  // class id.
  static void SetUpTestSuite() { register_payroll_classes(); }
  void SetUp() override {
    // Several tests compare exact call counts, so entries left by an earlier test would break
    // them.
    clear_calls();
    clear_failures();
    // The user row goes in before the instance is opened with user id 1. The same id comes back
    // from GetUserId in the test of the instance.
    c->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, 'admin', 'Administrator')", nullptr,
               db::adExecuteNoRecords);
    // The order matters: install comes before Open, and the maker is emptied as soon as the
    // instance exists, so it is not left set for whatever is opened later.
    host::data::install();
    instance = host::HostInstance::Open(db.path(), 1);
    host::set_data_provider_maker({});
  }
  // Some tests end with a failure still armed, such as the one given a count of -1. Without this
  // it would hit a later test that calls the same slot.
  void TearDown() override { clear_failures(); }

  // Goes through COM rather than a constructor, so registration and the class factory are
  // exercised too. ASSERT cannot be used in a function that returns a value, so a failed creation
  // is reported by EXPECT and the caller gets a null pointer. The context 0x17 is the value of
  // CLSCTX_ALL.
  template <class T>
  ComPtr<T> make(REFCLSID clsid) {
    ComPtr<T> p;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x17, iid_of<T>(), p.put_void()), S_OK);
    return p;
  }
  // Returns the id of the new row. Without ppk the employee gets no participation start. Some SQL
  // below writes the employee as a literal 1, which holds only while the employee meant is the
  // first one added to the new database.
  LONG employee(const wchar_t* first, Day born, std::optional<Day> ppk = std::nullopt) {
    EmployeeData e;
    e.first_name = first;
    e.surname = L"Nowak";
    e.born = born;
    e.woman = true;
    e.ppk_from = ppk;
    return add_employee(*c, e);
  }
  // A contract without an end stays open, and the fraction n/d is the part of full time: the
  // default 1/1 is full time, 1 and 2 make a half-time contract.
  LONG contract(LONG e, Day from, std::optional<Day> to = std::nullopt, LONG n = 1, LONG d = 1) {
    ContractData k;
    k.employee = e;
    // The number is taken from the start day, so two contracts of one test differ in number as
    // long as they start on different days.
    k.number = L"U/" + std::to_wstring(from);
    k.from = from;
    k.to = to;
    k.fraction_n = n;
    k.fraction_d = d;
    return add_contract(*c, k);
  }
  void sql(const wchar_t* text) { c->Execute(text, nullptr, db::adExecuteNoRecords); }
  // Callers pass this pointer straight on and do not release it. It is good only while the
  // fixture's instance lives.
  IUnknown* provider() { return instance->unknown(); }

  // Members are destroyed in reverse order, so the instance and the connection are let go before
  // the database they use. Keep db first.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> c = db.connect();
  ComPtr<host::HostInstance> instance;
};

TEST_F(Components, EveryClassIsCreatedByItsClassId) {
  for (const CLSID* clsid : {&CLSID_HostEmployee, &CLSID_HostEmploymentContract, &CLSID_HostWorkCalendar,
                             &CLSID_HostEmployeeTime, &CLSID_HostCalendarObject, &CLSID_HostSettlementRecords,
                             &CLSID_HostSettlementPosition, &CLSID_HostSeniority}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IUnknown, p.put_void()), S_OK);
    // Running must succeed on an object that has been given neither a provider nor a record.
    EXPECT_EQ(OleRun(p.get()), S_OK);
  }
  // One calendar object serves both interfaces. Later tests depend on this when they settle
  // through one of them and read day flags through the other.
  ComPtr<IWorkCalendar> cal = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  ComPtr<ITimeRecordsSettlement> settle;
  EXPECT_EQ(cal->QueryInterface(IID_ITimeRecordsSettlement, settle.put_void()), S_OK);
}

// No window is shown: choose_employees sets beforehand what the user would pick, ShowModal takes
// that choice, and GetResult gives the chosen rows as a recordset.
TEST_F(Components, TheEmployeeSelectionListAnswersTheChoiceItIsGiven) {
  LONG anna = employee(L"Anna", make_day(1980, 1, 1));
  LONG ewa = employee(L"Ewa", make_day(1985, 6, 1));
  auto list = make<IPtxLookup>(CLSID_HostEmployeeSelection);
  ASSERT_TRUE(list);
  EXPECT_EQ(OleRun(list.get()), S_OK);
  // A list without a provider is refused, but the refused call is still recorded, which is why the
  // log below holds two Init calls and the good one has index 1.
  EXPECT_EQ(list->Init(nullptr, com::Variant(int32_t{5})), E_INVALIDARG);
  ASSERT_EQ(list->Init(provider(), com::Variant(int32_t{5})), S_OK);
  auto view = list.query<IPtxView>();
  ASSERT_TRUE(view);

  // Nothing chosen: the user cancelled.
  choose_employees(std::nullopt);
  // Cancelling answers S_FALSE, which SUCCEEDED would accept. A caller must compare with S_OK
  // before it asks for the result.
  EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);

  // The choice is given in the opposite order to the one the employees were added in, so the
  // checks below show that the result keeps the order of choosing.
  choose_employees(std::vector<LONG>{ewa, anna});
  ASSERT_EQ(view->ShowModal(nullptr, provider()), S_OK);
  ComPtr<IUnknown> unk;
  ASSERT_EQ(list->GetResult(unk.put()), S_OK);
  auto rs = unk.query<db::Recordset>();
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 2);
  // The first column is the id and the second the name with the surname first. They are read by
  // position here, so their order is part of what the test fixes.
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), ewa);
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), L"Nowak Ewa");
  rs->MoveNext();
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), anna);
  // The choice is not part of the fixture, so it is taken back here and does not stay for another
  // test.
  choose_employees(std::nullopt);

  // Slots count from zero with the three methods of IUnknown as 0 to 2, so the first method an
  // interface adds is 3. Slot 5 is Init here and ShowModal in the view below.
  auto init = calls(CLSID_HostEmployeeSelection, IID_IPtxLookup, 5);
  ASSERT_EQ(init.size(), 2u);
  EXPECT_EQ(init[1].arguments, L"instance, 5");
  auto shown = calls(CLSID_HostEmployeeSelection, IID_IPtxView, 5);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].answer, L"cancelled");
  EXPECT_EQ(shown[1].answer, L"2 chosen");
}

TEST_F(Components, TheEmployeeObjectGivesItsDataSetsAndAnswersAtADate) {
  const LONG e = employee(L"Anna", make_day(2000, 5, 10), make_day(2025, 1, 1));
  auto item = make<IPtxItem>(CLSID_HostEmployee);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{e})), S_OK);
  LONG state = 0;
  item->GetState(&state);
  EXPECT_EQ(state, PTX_STATE_LOADED);
  ComPtr<IPtxData> data;
  ASSERT_EQ(item->QueryInterface(IID_IPtxData, data.put_void()), S_OK);
  // Each call fetches the numbered recordset anew. The local unk gives up its reference on return,
  // and the pointer got by query keeps the recordset alive.
  auto set = [&](LONG n) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(data->GetRecordset(n, unk.put()), S_OK);
    return unk.query<db::Recordset>();
  };
  // The pointer from get() belongs to a temporary that lives to the end of the full expression.
  // That is long enough for the text or integer call around it, but the raw pointer must not be
  // stored.
  EXPECT_EQ(text(set(0).get(), L"pr_Imie"), L"Anna");
  EXPECT_EQ(integer(set(0).get(), L"pr_Plec"), 1);
  EXPECT_EQ(text(set(1).get(), L"adr_Nazwa"), L"Anna Nowak");
  auto bo = set(6);
  ASSERT_EQ(bo->RecordCount(), 1);
  EXPECT_GT(integer(bo.get(), L"pbo_Id"), 0);
  // The type is checked besides the row's presence: an amount has to arrive as currency and not as
  // a floating-point number.
  EXPECT_EQ(value(bo.get(), L"pbo_PodstEmRe").vt, VT_CY);
  ComPtr<IUnknown> none;
  // A set number the object does not offer is an argument error and not an empty recordset.
  EXPECT_EQ(data->GetRecordset(9, none.put()), E_INVALIDARG);

  ComPtr<IEmployeeYoungExemption> young;
  ASSERT_EQ(item->QueryInterface(IID_IEmployeeYoungExemption, young.put_void()), S_OK);
  struct Case {
    DATE at;
    // The table brackets both ends of the exemption. It begins on 1 August 2019, so the day before
    // is not exempt. Born on 10 May 2000, Anna turns 26 on 10 May 2026, which is still exempt, and
    // the 11th is the first day that is not.
    VARIANT_BOOL exempt;
  } cases[] = {{D(2019, 7, 31), VARIANT_FALSE}, {D(2019, 8, 1), VARIANT_TRUE}, {D(2026, 5, 10), VARIANT_TRUE},
               {D(2026, 5, 11), VARIANT_FALSE}};
  auto numeric = item.query<IEmployeeData>();
  ASSERT_TRUE(numeric);
  for (const Case& k : cases) {
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so an answer that was never written cannot pass
    // for either.
    VARIANT_BOOL b = 7;
    EXPECT_EQ(young->IsExempt(k.at, &b), S_OK);
    EXPECT_EQ(b, k.exempt) << arg(k.at);
    LONG n = 7;
    EXPECT_EQ(numeric->IsYoungExemptAt(k.at, &n), S_OK);
    // The same question through the other interface answers a plain 1 or 0, whereas VARIANT_TRUE
    // is -1. The two results cannot be compared directly.
    EXPECT_EQ(n, k.exempt ? 1 : 0) << arg(k.at);
  }
  EXPECT_EQ(numeric->IsYoungExemptAt(D(2020, 1, 1), nullptr), E_POINTER);

  // Born on 29 February: 26 on 28 February of a common year.
  auto leap = make<IPtxItem>(CLSID_HostEmployee);
  ASSERT_EQ(leap->Load(provider(), com::Variant(int32_t{employee(L"Ela", make_day(2000, 2, 29))})), S_OK);
  VARIANT_BOOL b = VARIANT_FALSE;
  EXPECT_EQ(leap.query<IEmployeeYoungExemption>()->IsExempt(D(2026, 2, 28), &b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // With no 29 February in 2026 the birthday is moved back to the 28th, so 1 March is already past
  // the last exempt day.
  EXPECT_EQ(leap.query<IEmployeeYoungExemption>()->IsExempt(D(2026, 3, 1), &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);

  ComPtr<IEmployeePPK> ppk;
  ASSERT_EQ(item->QueryInterface(IID_IEmployeePPK, ppk.put_void()), S_OK);
  // Both outputs start with values the right answer must overwrite. Before the participation
  // begins on 1 January 2025 the questions still succeed, with false and a rate of zero.
  VARIANT_BOOL part = VARIANT_TRUE;
  EXPECT_EQ(ppk->IsParticipant(D(2024, 12, 31), &part), S_OK);
  EXPECT_EQ(part, VARIANT_FALSE);
  CY rate{-1};
  EXPECT_EQ(ppk->GetEmployeeBasicRate(D(2024, 12, 31), &rate), S_OK);
  EXPECT_EQ(rate.int64, 0);
  EXPECT_EQ(ppk->IsParticipant(D(2025, 2, 1), &part), S_OK);
  EXPECT_EQ(part, VARIANT_TRUE);
  EXPECT_EQ(ppk->GetEmployeeBasicRate(D(2025, 2, 1), &rate), S_OK);
  // A rate is a percentage in currency scale, so 2 % is 20000 and the 1.5 % below is 15000.
  EXPECT_EQ(rate.int64, 2 * 10000);  // the statutory 2 %
  // An own rate of the employee wins.
  sql(L"UPDATE pr_UczestnictwoPPK SET ppu_WplataDodatkowaPracownika = 1.5");
  EXPECT_EQ(ppk->GetEmployeeAdditionalRate(D(2025, 2, 1), &rate), S_OK);
  EXPECT_EQ(rate.int64, 15000);

  EXPECT_EQ(item->Edit(), S_OK);
  item->GetState(&state);
  EXPECT_EQ(state, PTX_STATE_EDIT);
  EXPECT_EQ(item->CancelEdit(), S_OK);
  // The first cancel ended the edit. A second one has nothing to undo and says so with S_FALSE
  // instead of failing.
  EXPECT_EQ(item->CancelEdit(), S_FALSE);

  auto loads = calls(CLSID_HostEmployee, IID_IPtxItem, 5);
  ASSERT_EQ(loads.size(), 2u);  // this one and the leap-day one
  EXPECT_EQ(loads[0].arguments, std::to_wstring(e));
  EXPECT_EQ(loads[0].result, S_OK);
  EXPECT_FALSE(calls(CLSID_HostEmployee, IID_IEmployeePPK, 4).empty());
}

// The employee's row is read again after it changes: the birth date of the
// exemption, and whether it is there at all for a load and the employee's days.
TEST_F(Components, TheEmployeesRowIsReadAgainAfterAChange) {
  // Every read is done once before the change it is meant to notice. Without that first read there
  // would be no earlier row for the object to hold on to, and the later check would prove nothing.
  const LONG e = employee(L"Anna", make_day(2000, 5, 10), make_day(2025, 1, 1));
  auto item = make<IPtxItem>(CLSID_HostEmployee);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{e})), S_OK);
  ComPtr<IEmployeeYoungExemption> young = item.query<IEmployeeYoungExemption>();
  VARIANT_BOOL b = VARIANT_FALSE;
  EXPECT_EQ(young->IsExempt(D(2026, 5, 10), &b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // Changed through the objects' own connection, whose stamps tell each table apart.
  const auto change = [&](const wchar_t* text) {
    instance->connection().Execute(text, nullptr, db::adExecuteNoRecords);
  };
  // Born in 1990 she is 36 on the day asked, so the answer can turn false only if the object has
  // read the new birth date.
  change(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = '1990-05-10 00:00:00'");
  EXPECT_EQ(young->IsExempt(D(2026, 5, 10), &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  // A newly loaded object's row is the row as it stands.
  const auto first_name = [&] {
    auto loaded = make<IPtxItem>(CLSID_HostEmployee);
    EXPECT_EQ(loaded->Load(provider(), com::Variant(int32_t{e})), S_OK);
    ComPtr<IUnknown> unk;
    EXPECT_EQ(loaded.query<IPtxData>()->GetRecordset(0, unk.put()), S_OK);
    return text(unk.query<db::Recordset>().get(), L"pr_Imie");
  };
  EXPECT_EQ(first_name(), L"Anna");
  change(L"UPDATE pr_Pracownik SET pr_Imie = 'Ewa'");
  EXPECT_EQ(first_name(), L"Ewa");
  auto time = make<IEmployeeTime>(CLSID_HostEmployeeTime);
  // This succeeds while the employee exists, so the refusal after the delete comes from the
  // missing row and not from the way Open is called.
  EXPECT_EQ(time->Open(provider(), e), S_OK);
  change(L"DELETE FROM pr_Pracownik");
  // The object loaded earlier must fail too instead of answering from the row it once had. Only
  // failure is required here, not a particular code.
  EXPECT_TRUE(FAILED(young->IsExempt(D(2026, 5, 10), &b)));
  EXPECT_EQ(make<IPtxItem>(CLSID_HostEmployee)->Load(provider(), com::Variant(int32_t{e})), E_INVALIDARG);
  EXPECT_EQ(make<IEmployeeTime>(CLSID_HostEmployeeTime)->Open(provider(), e), E_INVALIDARG);
}

TEST_F(Components, EachEmployeeSlotFailsWhenToldTo) {
  const LONG e = employee(L"Ewa", make_day(1990, 1, 1), make_day(2025, 1, 1));
  auto item = make<IPtxItem>(CLSID_HostEmployee);
  // A failure is armed for one class, interface and slot, and the next matching call returns it.
  // Load fails here before it changes the object, as the state PTX_STATE_NONE shows.
  fail_call(CLSID_HostEmployee, IID_IPtxItem, 5, E_ACCESSDENIED);
  EXPECT_EQ(item->Load(provider(), com::Variant(int32_t{e})), E_ACCESSDENIED);
  LONG state = 9;
  item->GetState(&state);
  EXPECT_EQ(state, PTX_STATE_NONE);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{e})), S_OK);  // once only
  ComPtr<IEmployeePPK> ppk = item.query<IEmployeePPK>();
  ComPtr<IEmployeeYoungExemption> young = item.query<IEmployeeYoungExemption>();
  // The top bit makes this HRESULT a failure. It differs from the E_ codes the components answer
  // elsewhere in these tests, so a match points to the injected one.
  const HRESULT code = 0x80041234;
  // The count of -1 keeps the failure armed call after call, so IsParticipant is tried twice. The
  // two armed below without a count serve one call each.
  fail_call(CLSID_HostEmployee, IID_IEmployeePPK, 6, code, -1);
  fail_call(CLSID_HostEmployee, IID_IEmployeeYoungExemption, 3, code);
  fail_call(CLSID_HostEmployee, IID_IPtxItem, 7, code);
  VARIANT_BOOL b;
  EXPECT_EQ(ppk->IsParticipant(D(2025, 1, 1), &b), code);
  EXPECT_EQ(ppk->IsParticipant(D(2025, 1, 1), &b), code);
  EXPECT_EQ(young->IsExempt(D(2025, 1, 1), &b), code);
  EXPECT_EQ(item->Edit(), code);
  // Calls that failed by injection are logged like any other, with the injected code as their
  // result.
  auto log = calls(CLSID_HostEmployee, IID_IEmployeePPK, 6);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].result, code);
  // No employee has this id, so the refusal is the component's own. The failure once armed for
  // this slot was used up by the first Load.
  EXPECT_EQ(item->Load(provider(), com::Variant(int32_t{e + 100})), E_INVALIDARG);
}

TEST_F(Components, TheContractObjectGivesItsRowPositionsAndAccounts) {
  const LONG e = employee(L"Ola", make_day(1980, 1, 1));
  const LONG k = contract(e, make_day(2024, 1, 1));
  // The contract is written as a literal 1, which fits because the contract above is the first in
  // a new database. Adding another before it would attach this position to the wrong one.
  sql(L"INSERT INTO plb_UmowaDzialStanowisko (udz_Id, udz_IdUmowy, udz_Stanowisko, udz_DataOd) VALUES (1, 1, 'księgowa', '2024-01-01')");
  auto item = make<IPtxItem>(CLSID_HostEmploymentContract);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{k})), S_OK);
  auto data = item.query<IPtxData>();
  auto set = [&](LONG n) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(data->GetRecordset(n, unk.put()), S_OK);
    return unk.query<db::Recordset>();
  };
  EXPECT_EQ(integer(set(0).get(), L"up_IdPracownika"), e);
  EXPECT_EQ(value(set(0).get(), L"up_CzyNaliczacEmer").vt, VT_BOOL);
  EXPECT_EQ(text(set(1).get(), L"udz_Stanowisko"), L"księgowa");
  // A contract without transfers gives an empty recordset and S_OK, so callers need not treat it
  // as an error.
  EXPECT_EQ(set(11)->RecordCount(), 0);
  sql((L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_Procent, uppp_Priorytet) VALUES (1, " +
       std::to_wstring(k) + L", 100, 1)").c_str());
  // The transfer was added after the first object had been loaded, so it is looked for through a
  // newly loaded object. Whether the older one would see it is not fixed here.
  auto fresh = make<IPtxItem>(CLSID_HostEmploymentContract);
  ASSERT_EQ(fresh->Load(provider(), com::Variant(int32_t{k})), S_OK);
  ComPtr<IUnknown> unk;
  ASSERT_EQ(fresh.query<IPtxData>()->GetRecordset(11, unk.put()), S_OK);
  EXPECT_EQ(unk.query<db::Recordset>()->RecordCount(), 1);
  // Slot 7 of IPtxData is GetRecordset. The object is already loaded and has just answered, so the
  // failure below can only come from this line.
  fail_call(CLSID_HostEmploymentContract, IID_IPtxData, 7, E_OUTOFMEMORY);
  EXPECT_EQ(fresh.query<IPtxData>()->GetRecordset(0, unk.put()), E_OUTOFMEMORY);
}

// A sickness absence read back through the work calendar as the day records
// the payout expects.
TEST_F(Components, TheWorkCalendarGivesTheDaysOfASickness) {
  const LONG e = employee(L"Iga", make_day(1985, 2, 2));
  contract(e, make_day(2024, 1, 1));
  AbsenceData a;
  a.employee = e;
  // Monday 13 to Friday 17 January 2025, five working days. The 14th is used below as a day inside
  // the absence and Monday the 20th as an ordinary working day after it.
  a.from = make_day(2025, 1, 13);
  a.to = make_day(2025, 1, 17);
  a.kind = find_absence_kind("sickness");
  add_absence(*c, a);
  auto cal = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  // The opened month sets the employee and period the calendar works on. It has to come before the
  // day questions, which refuse on a calendar that is not open, as the end of this test shows.
  ASSERT_EQ(cal->OpenMonth(provider(), e, D(2025, 1, 1), D(2025, 1, 31)), S_OK);

  LONG kind = -9;
  EXPECT_EQ(cal->DayAbsence(D(2025, 1, 14), &kind), S_OK);
  // Kind 0 is an answer of its own, the sickness. A day without an absence gives -1, so callers
  // must not test the kind for zero to find free days.
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(cal->DayAbsence(D(2025, 1, 20), &kind), S_OK);
  EXPECT_EQ(kind, -1);
  LONG result = 9;
  com::Bstr code;
  CY pct{};
  VARIANT_BOOL occupational = VARIANT_TRUE;
  // The caller may pass null for each detail it does not want. The first output is 0 when the day
  // has an absence and 1 when it has none, the reverse of a usual flag.
  EXPECT_EQ(cal->AbsenceDetails(D(2025, 1, 14), &result, code.put(), nullptr, nullptr, nullptr, &pct, &occupational, nullptr,
                                nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(code.str(), L"331");
  // The percentage is in currency scale, so 80 % is 800000.
  EXPECT_EQ(pct.int64, 80 * 10000);
  EXPECT_EQ(occupational, VARIANT_FALSE);
  EXPECT_EQ(cal->AbsenceDetails(D(2025, 1, 20), &result, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result, 1);

  LONG worked = -1, night, paid, paidNight, toSettle, deduct, absSettle;
  VARIANT_BOOL changed, halving;
  com::Variant attribute;
  EXPECT_EQ(cal->DayWork(D(2025, 1, 14), &worked, &night, &paid, &paidNight, &toSettle, &deduct, &absSettle, &changed,
                         &attribute, &halving),
            S_OK);
  EXPECT_EQ(worked, 0);
  // The absence takes the day's 480 minutes to zero and marks the day as changed. The 20th, with
  // no absence, keeps its 480 minutes, which is eight hours, and is not marked.
  EXPECT_EQ(changed, VARIANT_TRUE);
  EXPECT_EQ(attribute.vt, VT_NULL);
  EXPECT_EQ(cal->DayWork(D(2025, 1, 20), &worked, &night, &paid, &paidNight, &toSettle, &deduct, &absSettle, &changed,
                         &attribute, &halving),
            S_OK);
  EXPECT_EQ(worked, 480);
  EXPECT_EQ(changed, VARIANT_FALSE);
  LONG norm = 0, nightNorm = 0;
  EXPECT_EQ(cal->DayNorm(D(2025, 1, 14), &norm, &nightNorm), S_OK);
  EXPECT_EQ(norm, 480);  // the norm stays: the absence is of a working day

  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_EQ(cal->SicknessInPeriod(D(2025, 1, 1), D(2025, 1, 31), &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  // found is still true from the January question, so this also shows that the method writes a
  // false answer.
  EXPECT_EQ(cal->SicknessInPeriod(D(2025, 2, 1), D(2025, 2, 28), &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  // Sickness alone does not call for holiday bases.
  EXPECT_EQ(cal->NeedsHolidayBases1(D(2025, 1, 1), D(2025, 1, 31), -1, -1, 0, &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  LONG n = 0, other = 0;
  EXPECT_EQ(cal->CoveringAbsenceLength(D(2025, 1, 15), &n, &other), S_OK);
  // The length is counted from the start of the absence to the day asked and not to its end: the
  // 13th, 14th and 15th make 3, though the absence lasts five days.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(cal->ContinuousAbsenceDays(D(2025, 1, 13), D(2025, 1, 20), &n, &other), S_OK);
  // The range reaches to the 20th but the absence stops on the 17th, so the run is 13 to 17
  // January, five days.
  EXPECT_EQ(n, 5);
  LONG minutes = 0, days = 0;
  EXPECT_EQ(cal->NormBetween(D(2025, 1, 1), D(2025, 1, 31), D(2024, 1, 1), &minutes, &days), S_OK);
  // January 2025 has 23 weekdays. Two of them, the 1st and the 6th, are holidays, which leaves 21
  // days of 480 minutes, 10080 in all. The week of sickness does not lower this norm.
  EXPECT_EQ(minutes, 10080);
  EXPECT_EQ(days, 21);
  LONG type = -1;
  EXPECT_EQ(cal->DayType(D(2025, 1, 6), &type), S_OK);
  EXPECT_EQ(type, kHoliday);

  com::Variant ranges, factors, rangesB, factorsB;
  LONG countA = 0, countB = 0;
  EXPECT_EQ(cal->DayRanges(D(2025, 1, 20), &ranges, &factors, &countA, &rangesB, &factorsB, &countB), S_OK);
  ASSERT_EQ(countA, 1);
  EXPECT_EQ(ranges.vt, VT_ARRAY | VT_I4);
  LONG i = 0, word = 0;
  ASSERT_EQ(SafeArrayGetElement(ranges.parray, &i, &word), S_OK);
  // One range is packed into 32 bits: the start minute from bit 16 up, the end minute in the low
  // 16 bits, and the top bit set. That bit makes the LONG negative, hence the cast to unsigned
  // before comparing.
  EXPECT_EQ(static_cast<uint32_t>(word), 0x80000000u | (480u << 16) | 960u);  // 08:00-16:00, day time

  fail_call(CLSID_HostWorkCalendar, IID_IWorkCalendar, 66, E_FAIL);
  EXPECT_EQ(cal->NormBetween(D(2025, 1, 1), D(2025, 1, 31), D(2024, 1, 1), &minutes, &days), E_FAIL);
  auto log = calls(CLSID_HostWorkCalendar, IID_IWorkCalendar, 66);
  ASSERT_EQ(log.size(), 2u);
  // The first entry is the good call made earlier with the same dates. Dates are logged in
  // year-month-day form and outputs in the order of the parameters.
  EXPECT_EQ(log[0].arguments, L"2025-01-01, 2025-01-31, 2024-01-01");
  EXPECT_EQ(log[0].answer, L"10080, 21");
  EXPECT_EQ(log[1].result, E_FAIL);
  // A calendar not opened refuses.
  auto closed = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  // Nothing was opened on this object, so it answers E_UNEXPECTED instead of guessing an employee.
  // The class is the same as above, only the earlier call to OpenMonth is absent.
  EXPECT_EQ(closed->DayType(D(2025, 1, 6), &type), E_UNEXPECTED);
}

TEST_F(Components, AHalfTimeContractHalvesTheCalendarsNorms) {
  const LONG e = employee(L"Zofia", make_day(1970, 3, 3));
  contract(e, make_day(2025, 1, 1), std::nullopt, 1, 2);
  auto cal = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  ASSERT_EQ(cal->OpenMonth(c.get(), e, D(2025, 1, 1), D(2025, 1, 31)), S_OK);  // a connection will do too
  LONG norm = 0, night = 0, minutes = 0, days = 0;
  EXPECT_EQ(cal->DayNorm(D(2025, 1, 2), &norm, &night), S_OK);
  // Half of the usual 480 minutes on an ordinary working day, 2 January.
  EXPECT_EQ(norm, 240);
  EXPECT_EQ(cal->NormBetween(D(2025, 1, 1), D(2025, 1, 31), D(2025, 1, 1), &minutes, &days), S_OK);
  // 84 hours are 5040 minutes, half of the full-time 10080. The count of working days stays at 21,
  // because the fraction shortens the days and does not remove them.
  EXPECT_EQ(minutes, 84 * 60);
  EXPECT_EQ(days, 21);
  auto time = make<IEmployeeTime>(CLSID_HostEmployeeTime);
  ASSERT_EQ(time->Open(provider(), e), S_OK);
  LONG n = 0, m = 0;
  // The contract's fraction comes back as numerator and denominator, 1 and 2, so no rounding is
  // involved.
  EXPECT_EQ(time->NightPayFraction(D(2025, 1, 15), &n, &m), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(m, 2);
}

TEST_F(Components, TimeRecordsAreSettledByOnePayoutAtATime) {
  const LONG e = employee(L"Maja", make_day(1988, 8, 8));
  contract(e, make_day(2024, 1, 1));
  // OpenMonth is not called in this test. Opening the settlement interface is enough for DayFlag
  // on the same object, since both interfaces work on the same employee.
  auto cal = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  auto settle = cal.query<ITimeRecordsSettlement>();
  ASSERT_EQ(settle->Open(provider(), e), S_OK);
  // Marks all of January as settled by payout 77, where the 0 before the id is the kind of
  // document, a payout. The single quotes in the text must survive being written to the database.
  ASSERT_EQ(settle->Settle(D(2025, 1, 1), D(2025, 1, 31), 0, 77, 0, 0, 0, com::Bstr(L"Lista płac '1/2025'"), VARIANT_FALSE,
                           nullptr),
            S_OK);
  auto locks = open_rows(*c, L"SELECT * FROM ecp_Blokada");
  ASSERT_EQ(locks->RecordCount(), 1);
  EXPECT_EQ(integer(locks.get(), L"ecpb_IdObiektu"), 77);
  LONG flag = 0;
  EXPECT_EQ(cal->DayFlag(D(2025, 1, 15), &flag), S_OK);
  // The lock is seen at once through the other interface and without reopening. It is gone again
  // after Unsettle.
  EXPECT_EQ(flag, 1);
  // The range from 15 January to 15 February overlaps the days payout 77 already holds, so payout
  // 78 is refused as a whole.
  EXPECT_EQ(settle->Settle(D(2025, 1, 15), D(2025, 2, 15), 0, 78, 0, 0, 0, com::Bstr(L""), VARIANT_FALSE, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(settle->Unsettle(0, 77), S_OK);
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM ecp_Blokada")->RecordCount(), 0);
  EXPECT_EQ(cal->DayFlag(D(2025, 1, 15), &flag), S_OK);
  EXPECT_EQ(flag, 0);
  fail_call(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 3, E_FAIL);
  EXPECT_EQ(settle->Open(provider(), e), E_FAIL);
  // Both calls to Settle are recorded, the refused one as well.
  EXPECT_EQ(calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 5).size(), 2u);
}

// A payout that corrects earlier ones marks the corrections of months
// before its period settled, and only those; deleting it opens them again.
TEST_F(Components, ACorrectingPayoutSettlesTheCorrectionsBeforeItsPeriod) {
  const LONG e = employee(L"Ola", make_day(1990, 2, 2));
  contract(e, make_day(2024, 1, 1));
  const std::wstring who = std::to_wstring(e);
  // One row for each way a correction can stand to the period: 901 lies wholly in December, 902
  // starts in December but ends on 3 January, 903 lies in January, and 904 is early enough but has
  // its settled-by-a-payout column at 0.
  c->Execute(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Korekta, "
             L"ecp_KorektaRozliczWyplata) VALUES (901, " + who + L", '2024-12-02', '2024-12-06', 1, 1, 1), (902, " + who +
                 L", '2024-12-30', '2025-01-03', 1, 1, 1), (903, " + who + L", '2025-01-13', '2025-01-14', 1, 1, 1), "
                 L"(904, " + who + L", '2024-11-04', '2024-11-05', 1, 1, 0)",
             nullptr, db::adExecuteNoRecords);
  auto settle = make<IWorkCalendar>(CLSID_HostWorkCalendar).query<ITimeRecordsSettlement>();
  ASSERT_EQ(settle->Open(provider(), e), S_OK);
  // Reads the payout that settled a correction and gives 0 when the column is null, so open
  // corrections can be compared with a plain number.
  const auto settledBy = [&](LONG id) {
    auto rs = open_rows(*c, L"SELECT ecp_KorektaIdRozliczajacejWyplaty AS k FROM ecp__Zapis WHERE ecp_Id = " +
                                std::to_wstring(id));
    const com::Variant v = rs->Fields()->Item(L"k")->Value();
    return v.is_empty_or_null() ? LONG{0} : v.to_long();
  };
  // The VARIANT_TRUE near the end makes this a correcting payout. The other calls to Settle in
  // these tests pass VARIANT_FALSE.
  ASSERT_EQ(settle->Settle(D(2025, 1, 1), D(2025, 1, 31), 0, 77, 0, 0, 0, com::Bstr(L""), VARIANT_TRUE, nullptr), S_OK);
  // one ending in the payout's month and one not to be settled by a payout stay open
  const std::pair<LONG, LONG> expected[] = {{901, 77}, {902, 0}, {903, 0}, {904, 0}};
  for (auto [id, by] : expected) EXPECT_EQ(settledBy(id), by) << id;
  // Releasing the payout by its kind and id also empties the column on the corrections it settled,
  // so another payout can take them.
  ASSERT_EQ(settle->Unsettle(0, 77), S_OK);
  EXPECT_EQ(settledBy(901), 0);
}

TEST_F(Components, TheEmployeeTimeComponentFollowsTheContracts) {
  const LONG e = employee(L"Nina", make_day(1975, 5, 5));
  // The first contract ends on 30 June and the second begins the next day. This join without a gap
  // is what the chain below depends on.
  const LONG k1 = contract(e, make_day(2024, 1, 1), make_day(2024, 6, 30));
  const LONG k2 = contract(e, make_day(2024, 7, 1));
  auto time = make<IEmployeeTime>(CLSID_HostEmployeeTime);
  ASSERT_EQ(time->Open(provider(), e), S_OK);
  com::Variant code;
  EXPECT_EQ(time->RegisterCode(D(2024, 8, 1), &code), S_OK);
  EXPECT_EQ(code.vt, VT_I4);
  EXPECT_EQ(code.lVal, 1);
  // A day before any contract is not an error: the call succeeds and the variant comes back as
  // VT_NULL, so callers must look at the type before reading the number.
  EXPECT_EQ(time->RegisterCode(D(2023, 12, 31), &code), S_OK);
  EXPECT_EQ(code.vt, VT_NULL);
  com::Bstr list;
  com::Variant unused;
  EXPECT_EQ(time->ContractIdList(D(2024, 8, 31), list.put(), &unused), S_OK);
  // The first contract ended two months before the day asked and is still listed. With no contract
  // yet, the list is an empty pair of brackets and not an empty string.
  EXPECT_EQ(list.str(), L"(" + std::to_wstring(k1) + L"," + std::to_wstring(k2) + L")");
  EXPECT_EQ(time->ContractIdList(D(2023, 1, 1), list.put(), &unused), S_OK);
  EXPECT_EQ(list.str(), L"()");
  com::Bstr ids;
  com::Variant from;
  EXPECT_EQ(time->BaseContractChain(D(2025, 3, 31), ids.put(), &from), S_OK);
  EXPECT_EQ(ids.str(), std::to_wstring(k1) + L"," + std::to_wstring(k2));
  EXPECT_EQ(from.vt, VT_DATE);
  // The contracts follow each other without a gap, so they form one chain that dates from the
  // start of the first, 1 January 2024, and not from the one in force.
  EXPECT_EQ(from.date, D(2024, 1, 1));
  LONG working = 0, days = 0;
  EXPECT_EQ(time->ContractStartDays(D(2025, 1, 20), &working, &days), S_OK);
  // Counted from the day asked to the end of its month: the two weeks Monday to Friday give 10
  // working days, and all days from the 20th to the 31st give 12.
  EXPECT_EQ(working, 10);  // 20 to 31 January 2025
  EXPECT_EQ(days, 12);
  VARIANT_BOOL enters = VARIANT_FALSE;
  EXPECT_EQ(time->SicknessBaseMonth(nullptr, D(2024, 8, 1), &enters), S_OK);
  EXPECT_EQ(enters, VARIANT_TRUE);
  VARIANT_BOOL extra = VARIANT_TRUE;
  EXPECT_EQ(time->ExtraBaseDay(D(2025, 5, 2), &extra, nullptr, nullptr, nullptr), S_OK);  // 3 May is a Saturday
  EXPECT_EQ(extra, VARIANT_TRUE);
  // Slot 8 is RegisterCode, which has answered this very day before, so the failure is the
  // injected one.
  fail_call(CLSID_HostEmployeeTime, IID_IEmployeeTime, 8, E_FAIL);
  EXPECT_EQ(time->RegisterCode(D(2024, 8, 1), &code), E_FAIL);
}

TEST_F(Components, TheCalendarObjectCountsWorkingDays) {
  auto item = make<IPtxItem>(CLSID_HostCalendarObject);
  EXPECT_EQ(item->Load(provider(), com::Variant(int32_t{99})), E_INVALIDARG);
  // The test adds no calendar: number 1 comes with the test database, while 99 does not exist and
  // was refused above.
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{1})), S_OK);
  auto days = item.query<IWorkCalendarDays>();
  LONG n = 0;
  EXPECT_EQ(days->CountWorkingDays(D(2025, 1, 1), D(2025, 1, 31), &n), S_OK);
  EXPECT_EQ(n, 21);
  struct Case {
    DATE day;
    // The answer is 0 for a working day, 1 for a Saturday and 2 for a Sunday or holiday. 24
    // December 2025 is a Wednesday and gives 2, because Christmas Eve is a public holiday from
    // that year on.
    LONG flag;
  } cases[] = {{D(2025, 12, 23), 0}, {D(2025, 12, 24), 2}, {D(2025, 12, 27), 1}, {D(2025, 12, 28), 2}};
  for (const Case& k : cases) {
    EXPECT_EQ(days->DayCovered(k.day, &n), S_OK);
    EXPECT_EQ(n, k.flag) << arg(k.day);
  }
  fail_call(CLSID_HostCalendarObject, IID_IWorkCalendarDays, 15, E_FAIL);
  EXPECT_EQ(days->CountWorkingDays(D(2025, 1, 1), D(2025, 1, 31), &n), E_FAIL);
}

TEST_F(Components, SettlementRecordsGiveChargesPieceWorkAndCommissions) {
  const LONG e = employee(L"Lena", make_day(1980, 1, 1));
  const LONG k = contract(e, make_day(2024, 1, 1));
  // The kind in the fourth column sorts the rows: 1 is piece work, 2 a commission and 0 a charge
  // with its own component. The employee is a literal 1, the first one added.
  sql(L"INSERT INTO kp_NaliczeniePotracenie (nalp_Id, nalp_IdPracownika, nalp_IdSkladnika, nalp_Rodzaj, nalp_Data, nalp_Kwota) VALUES "
      L"(1, 1, NULL, 1, '2025-01-10', 300), (2, 1, NULL, 1, '2025-01-20', 200), (3, 1, NULL, 2, '2025-01-15', 150), "
      L"(4, 1, 31, 0, '2025-01-05', 80), (5, 1, 32, 0, '2025-02-05', 90)");
  auto rec = make<ISettlementRecords>(CLSID_HostSettlementRecords);
  // Collects what is still unsettled up to 31 January. The questions below answer from this
  // preparation, and AfterAdd later marks the same records.
  ASSERT_EQ(rec->Prepare(provider(), 1, k, 0, D(2025, 1, 31), 7), S_OK);
  CY amount{};
  EXPECT_EQ(rec->GetPieceWorkAmount(&amount), S_OK);
  // The two piece-work rows are added together, 300 and 200 making 500.00. The commission of 150
  // is kept apart.
  EXPECT_EQ(amount.int64, money(50000).int64);
  EXPECT_EQ(rec->GetCommissionAmount(&amount), S_OK);
  EXPECT_EQ(amount.int64, money(15000).int64);
  EXPECT_EQ(rec->StartCharges(), S_OK);
  LONG component = 0;
  EXPECT_EQ(rec->NextCharge(&component, &amount), S_OK);
  EXPECT_EQ(component, 31);
  EXPECT_EQ(amount.int64, money(8000).int64);
  // S_FALSE ends the walk through the charges, so a loop over them must test for S_OK.
  EXPECT_EQ(rec->NextCharge(&component, &amount), S_FALSE);  // February's is not due yet
  ASSERT_EQ(rec->AfterAdd(500), S_OK);
  // The payout's id is put on four rows: two piece-work rows, the commission and January's charge.
  // The February charge was not taken and stays free.
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM kp_NaliczeniePotracenie WHERE nalp_IdWyplaty = 500")->RecordCount(), 4);
  // Settled records are not taken again; a deleted payout gives them back.
  ASSERT_EQ(rec->Prepare(provider(), 1, k, 0, D(2025, 1, 31), 7), S_OK);
  // With nothing left to take, the start of the walk itself answers S_FALSE.
  EXPECT_EQ(rec->StartCharges(), S_FALSE);
  ASSERT_EQ(rec->AfterDelete(provider(), 1, 500), S_OK);
  // All five rows are free again, which is the state before AfterAdd.
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM kp_NaliczeniePotracenie WHERE nalp_IdWyplaty IS NULL")->RecordCount(), 5);
  EXPECT_EQ(make<ISettlementRecords>(CLSID_HostSettlementRecords)->AfterAdd(501), S_OK);  // nothing prepared
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM kp_NaliczeniePotracenie WHERE nalp_IdWyplaty = 501")->RecordCount(), 0);
  // From here the log is off. Comparing its size before and after shows that neither the good nor
  // the failing calls below add an entry.
  record_calls(false);
  const size_t logged = calls().size();
  rec->StartCharges();
  // Unlogged calls still take their injected failures, each once.
  fail_call(CLSID_HostSettlementRecords, IID_ISettlementRecords, 3, E_FAIL);
  EXPECT_EQ(rec->Prepare(provider(), 1, k, 0, D(2025, 1, 31), 7), E_FAIL);
  // The injected failure was used up by the call before, so this one reaches the component, which
  // finds no such contract and refuses on its own.
  EXPECT_EQ(rec->Prepare(provider(), 1, k + 50, 0, D(2025, 1, 31), 7), E_INVALIDARG);
  EXPECT_EQ(calls().size(), logged);
  // The switch is turned back on because other tests count recorded calls. The same two calls are
  // then repeated, so the results with and without the log are shown to agree.
  record_calls(true);
  fail_call(CLSID_HostSettlementRecords, IID_ISettlementRecords, 3, E_FAIL);
  EXPECT_EQ(rec->Prepare(provider(), 1, k, 0, D(2025, 1, 31), 7), E_FAIL);
  EXPECT_EQ(rec->Prepare(provider(), 1, k + 50, 0, D(2025, 1, 31), 7), E_INVALIDARG);
}

TEST_F(Components, BailiffAndLoanDeductionsStayWithinTheFreeAmount) {
  const LONG e = employee(L"Ada", make_day(1980, 1, 1));
  const LONG k = contract(e, make_day(2024, 1, 1));
  // Two definitions for one employee: a bailiff's claim of 1000 with priority 1 and component 41,
  // and a loan of 5000 paid back by 200 at a time with priority 2 and component 42.
  sql(L"INSERT INTO kp_KomornikPozyczkaDefinicja (kp_Id, kp_IdPracownika, kp_Rodzaj, kp_IdSkladnika, kp_PriorytetPotracenia, "
      L"kp_Kwota, kp_KwotaRaty) VALUES (1, 1, 0, 41, 1, 1000, 0), (2, 1, 1, 42, 2, 5000, 200)");
  auto rec = make<ISettlementRecords>(CLSID_HostSettlementRecords);
  struct Case {
    long long free;  // grosze
    // Out of 3000.00 only what exceeds the free amount can be taken, in order of priority. Free
    // 2500 leaves 500, all for the bailiff. Free 1000 leaves 2000, which covers the bailiff's 1000
    // and the loan's 200. Free 3100 is above the pay and leaves nothing.
    long long bailiff, loan;
  } cases[] = {{250000, 50000, 0}, {100000, 100000, 20000}, {310000, 0, 0}};
  for (const Case& x : cases) {
    ASSERT_EQ(rec->PrepareDeductions(provider(), 1, k, 0, D(2025, 1, 31), 8, money(300000), money(300000), money(x.free),
                                     CY{0}, CY{0}, CY{10000}),
              S_OK);
    // Indexed by the component less 41, so this holds only for components 41 and 42. It starts at
    // zero because a definition that gets nothing may not be reported at all.
    long long got[2] = {0, 0};
    if (rec->StartDeductions() == S_OK) {
      LONG component = 0;
      CY amount{}, due{};
      while (rec->NextDeduction(&component, &amount, &due) == S_OK) got[component - 41] = amount.int64;
    }
    EXPECT_EQ(got[0], money(x.bailiff).int64) << x.free;
    EXPECT_EQ(got[1], money(x.loan).int64) << x.free;
  }
  // The positions of the last full run.
  ASSERT_EQ(rec->PrepareDeductions(provider(), 1, k, 0, D(2025, 1, 31), 8, money(300000), money(300000), money(100000), CY{0},
                                   CY{0}, CY{10000}),
            S_OK);
  ASSERT_EQ(rec->StartPositions(), S_OK);
  LONG unused = 9, def = 0;
  CY deducted{}, due{}, remaining{};
  ASSERT_EQ(rec->NextPosition(&unused, &deducted, &due, &remaining, &def), S_OK);
  EXPECT_EQ(def, 1);
  // The claim of 1000 was met in full, so nothing remains of it.
  EXPECT_EQ(remaining.int64, 0);
  ASSERT_EQ(rec->NextPosition(&unused, &deducted, &due, &remaining, &def), S_OK);
  EXPECT_EQ(def, 2);
  // The loan of 5000 less the instalment of 200 leaves 4800.00.
  EXPECT_EQ(remaining.int64, money(480000).int64);
  EXPECT_EQ(rec->NextPosition(&unused, &deducted, &due, &remaining, &def), S_FALSE);
}

TEST_F(Components, ASettlementPositionIsMadeLockedChangedAndRemoved) {
  const LONG e = employee(L"Ula", make_day(1980, 1, 1));
  (void)e;
  sql(L"INSERT INTO kp_KomornikPozyczkaDefinicja (kp_Id, kp_IdPracownika, kp_Rodzaj, kp_IdSkladnika, kp_Kwota) VALUES (7, 1, 0, 41, 900)");
  auto item = make<IPtxItem>(CLSID_HostSettlementPosition);
  // A position is always made for an existing definition: 8 does not exist, 7 was inserted just
  // above.
  EXPECT_EQ(item->New(provider(), com::Variant(int32_t{8})), E_INVALIDARG);
  ASSERT_EQ(item->New(provider(), com::Variant(int32_t{7})), S_OK);
  ASSERT_EQ(item->SetOwnTransaction(0), S_OK);
  auto data = item.query<ISettlementPositionData>();
  data->PutDate(D(2025, 1, 31));
  data->PutText(com::Bstr(L"Rozliczona przez: 1/2025"));
  data->PutComputed(money(50000));
  data->PutDeducted(money(60000));
  // 600 deducted against 500 computed. Validate refuses it without spoiling the object, which
  // passes once the amount is put down to 400.
  EXPECT_EQ(item->Validate(), E_INVALIDARG);  // more deducted than computed
  data->PutDeducted(money(40000));
  data->PutDocument(com::Bstr(L"1/2025"));
  data->PutSettlingDocument(com::Variant(int32_t{31}));
  data->PutStatus(0);
  data->PutExtra(money(50000));
  ASSERT_EQ(item->Validate(), S_OK);
  ASSERT_EQ(item->Save(), S_OK);
  auto row = open_rows(*c, L"SELECT * FROM kp_PozycjaDefinicji");
  ASSERT_EQ(row->RecordCount(), 1);
  // The id is read back from the only row, since the test does not choose it and needs it to load
  // the position again.
  const LONG id = integer(row.get(), L"kpp_Id");
  EXPECT_EQ(value(row.get(), L"kpp_KwotaPotracona").to_cy().int64, money(40000).int64);
  EXPECT_EQ(integer(row.get(), L"kpp_IdDokumentRozliczajacy"), 31);
  EXPECT_EQ(text(row.get(), L"kpp_Dokument"), L"1/2025");

  // Two separate objects on one row stand for two users. A position is locked by Edit and not by
  // Load, so both loads succeed.
  auto first = make<IPtxItem>(CLSID_HostSettlementPosition);
  auto second = make<IPtxItem>(CLSID_HostSettlementPosition);
  ASSERT_EQ(first->Load(provider(), com::Variant(int32_t{id})), S_OK);
  ASSERT_EQ(second->Load(provider(), com::Variant(int32_t{id})), S_OK);
  ASSERT_EQ(first->Edit(), S_OK);
  EXPECT_EQ(second->Edit(), varimo::BRO_E_LOCKED);  // type 556 is held
  first.query<ISettlementPositionData>()->PutDeducted(money(50000));
  ASSERT_EQ(first->Save(), S_OK);
  EXPECT_EQ(second->Edit(), S_OK);  // the save let the lock go
  // Lets go of the second object's own lock before the row is deleted further down.
  EXPECT_EQ(second->CancelEdit(), S_OK);
  CY got{};
  // A new object is loaded because the one that was saved would show the new amount even if
  // nothing had reached the table.
  auto reread = make<IPtxItem>(CLSID_HostSettlementPosition);
  ASSERT_EQ(reread->Load(provider(), com::Variant(int32_t{id})), S_OK);
  reread.query<ISettlementPositionData>()->GetDeducted(&got);
  EXPECT_EQ(got.int64, money(50000).int64);

  auto view = reread.query<IPtxItemView>();
  reread.query<ISettlementPositionData>()->PutRemovalStatus(0);
  reread.query<ISettlementPositionData>()->PutRemoving(-1);
  fail_call(CLSID_HostSettlementPosition, IID_IPtxItemView, 7, E_ABORT);
  // The failure comes before the delete, so the row is still there. The next call runs normally,
  // needs no one to confirm it, and removes the row.
  EXPECT_EQ(view->DeleteWithConfirmation(nullptr, provider()), E_ABORT);
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM kp_PozycjaDefinicji")->RecordCount(), 1);
  EXPECT_EQ(view->DeleteWithConfirmation(nullptr, provider()), S_OK);
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM kp_PozycjaDefinicji")->RecordCount(), 0);
}

TEST_F(Components, SeniorityCountsYearsInTheCompanyAndOverall) {
  const LONG e = employee(L"Hania", make_day(1980, 1, 1));
  // Five years elsewhere from 2010 to 2014, a second job inside the last seven months of them, and
  // work in this company from 2015 with no end.
  sql(L"INSERT INTO pr_Zatrudnienie (pza_Id, pza_IdPracownika, pza_DataOd, pza_DataDo, pza_WFirmie) VALUES "
      L"(1, 1, '2010-01-01', '2014-12-31', 0), (2, 1, '2014-06-01', '2014-12-31', 0), (3, 1, '2015-01-01', NULL, 1)");
  auto s = make<ISeniority>(CLSID_HostSeniority);
  ASSERT_EQ(s->Init(provider(), e), S_OK);
  LONG years = -1;
  EXPECT_EQ(s->GetYears(D(2025, 6, 30), VARIANT_TRUE, &years), S_OK);
  EXPECT_EQ(years, 10);
  EXPECT_EQ(s->GetYears(D(2025, 6, 30), VARIANT_FALSE, &years), S_OK);
  // From 1 January 2010 to 30 June 2025 is fifteen and a half years. Adding the seven overlapping
  // months again would give more than sixteen, so a double count would show.
  EXPECT_EQ(years, 15);  // the overlapping period counts once
  EXPECT_EQ(s->GetYears(D(2024, 12, 30), VARIANT_TRUE, &years), S_OK);
  // One day short of ten full years, which run from 1 January 2015 to 31 December 2024. Only
  // completed years count.
  EXPECT_EQ(years, 9);
  fail_call(CLSID_HostSeniority, IID_ISeniority, 13, E_FAIL);
  EXPECT_EQ(s->GetYears(D(2025, 6, 30), VARIANT_TRUE, &years), E_FAIL);
  auto log = calls(CLSID_HostSeniority);
  // Filtered by class alone, the log holds Init, three answered GetYears and the failed one. Index
  // 1 is therefore the first GetYears.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].arguments, L"2025-06-30, true");
  EXPECT_EQ(log[1].answer, L"10");
}

TEST_F(Components, HostSwitchesAreOnUnlessSetOff) {
  // No switch has been written yet, so this shows the answer in the absence of any setting. Zero
  // or above means on and a negative result means off.
  for (LONG n : {37, 38, 89, 117, 136, 181, 184, 198, 222, 237}) EXPECT_GE(instance->QueryFunction(n, nullptr), 0) << n;
  // Written through the test's connection and seen by the instance at the next question, with no
  // need to open it again.
  set_host_switch(*c, 184, false);
  EXPECT_LT(instance->QueryFunction(184, nullptr), 0);
  set_host_switch(*c, 184, true);
  EXPECT_GE(instance->QueryFunction(184, nullptr), 0);
}

// Every slot of the work calendar and the settlement records takes an
// injected failure and logs itself under its own number.
TEST_F(Components, EverySlotTakesAnInjectedFailure) {
  const LONG e = employee(L"Kaja", make_day(1980, 1, 1));
  const LONG k = contract(e, make_day(2024, 1, 1));
  auto cal = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  auto settle = cal.query<ITimeRecordsSettlement>();
  auto rec = make<ISettlementRecords>(CLSID_HostSettlementRecords);
  // The calendar is opened first because each case is called a second time without a failure, and
  // a closed calendar would refuse that call.
  ASSERT_EQ(cal->OpenMonth(provider(), e, D(2025, 1, 1), D(2025, 1, 31)), S_OK);
  const DATE d = D(2025, 1, 15);
  // These only receive outputs shared by all the cases. Their values are never checked, only the
  // results and the log.
  LONG l1, l2, l3, l4, l5, l6, l7;
  VARIANT_BOOL b1, b2;
  CY cy1, cy2, cy3;
  com::Variant v1, v2, v3, v4;
  com::Bstr s1;
  struct Case {
    const CLSID& clsid;
    const IID& itf;
    int slot;
    // The calls capture the locals by reference, so they must run while this test's variables are
    // alive, as the loop below does.
    std::function<HRESULT()> call;
  };
  const CLSID& W = CLSID_HostWorkCalendar;
  const CLSID& R = CLSID_HostSettlementRecords;
  const IID& C = IID_IWorkCalendar;
  const IID& S = IID_ISettlementRecords;
  // The order counts, since the second call of each case really runs. The first case reopens the
  // calendar for the single day d, which the later ones then ask about. Settle is followed by the
  // Unsettle of the same document, and the settlement records are prepared before they are read.
  const std::vector<Case> cases = {
      {W, C, 3, [&] { return cal->OpenMonth(provider(), e, d, d); }},
      {W, C, 4, [&] { return cal->DayNorm(d, &l1, &l2); }},
      {W, C, 5, [&] { return cal->DayType(d, &l1); }},
      {W, C, 6, [&] { return cal->DayWork(d, &l1, &l2, &l3, &l4, &l5, &l6, &l7, &b1, &v1, &b2); }},
      {W, C, 7, [&] { return cal->DayRanges(d, &v1, &v2, &l1, &v3, &v4, &l2); }},
      {W, C, 8, [&] { return cal->HasAbsence(d, -1, &b1); }},
      {W, C, 9, [&] { return cal->DayAbsence(d, &l1); }},
      {W, C, 10, [&] { return cal->AbsenceHolidayMode(d, &l1, &l2, &l3); }},
      {W, C, 11, [&] { return cal->DayStatus(d, &l1, &l2); }},
      {W, C, 12, [&] { return cal->SecondAbsence(d, &l1); }},
      {W, C, 13, [&] { return cal->SecondAbsenceDetails(d, &l1, s1.put(), &cy1); }},
      {W, C, 14, [&] { return cal->SecondAbsenceHolidayMode(d, &l1, &l2, &l3); }},
      {W, C, 15, [&] { return cal->NormOfRange(d, d, &l1, &l2); }},
      {W, C, 16, [&] { return cal->DayFlag(d, &l1); }},
      {W, C, 47, [&] { return cal->NeedsHolidayBases1(d, d, -1, -1, 0, &b1); }},
      {W, C, 48, [&] { return cal->NeedsHolidayBases3(d, d, -1, -1, &b1); }},
      {W, C, 49, [&] { return cal->NeedsHolidayBases2(d, d, &b1); }},
      {W, C, 50, [&] { return cal->NeedsHolidayBases2Reversal(d, d, &b1); }},
      {W, C, 55, [&] { return cal->CoveringAbsenceLength(d, &l1, &l2); }},
      {W, C, 58, [&] { return cal->AbsenceDetails(d, &l1, nullptr, nullptr, nullptr, nullptr, &cy1, &b1, &b2, &cy2, nullptr); }},
      {W, C, 63, [&] { return cal->SicknessInPeriod(d, d, &b1); }},
      {W, C, 64, [&] { return cal->SicknessInPeriodReversal(d, d, &b1); }},
      {W, C, 65, [&] { return cal->SettlementPeriodMinutes(d, d, &l1, &l2, &l3); }},
      {W, C, 66, [&] { return cal->NormBetween(d, d, d, &l1, &l2); }},
      {W, C, 68, [&] { return cal->ContinuousAbsenceDays(d, d, &l1, &l2); }},
      {W, C, 73, [&] { return cal->NeedsHolidayBases1Reversal(d, d, -1, -1, 0, &b1); }},
      {W, C, 74, [&] { return cal->NeedsHolidayBases3Reversal(d, d, -1, -1, &b1); }},
      {W, IID_ITimeRecordsSettlement, 3, [&] { return settle->Open(provider(), e); }},
      {W, IID_ITimeRecordsSettlement, 5,
       [&] { return settle->Settle(d, d, 0, 5, 0, 0, 0, com::Bstr(L""), VARIANT_FALSE, nullptr); }},
      {W, IID_ITimeRecordsSettlement, 6, [&] { return settle->Unsettle(0, 5); }},
      {R, S, 3, [&] { return rec->Prepare(provider(), 1, k, 0, d, 7); }},
      {R, S, 4, [&] { return rec->PrepareDeductions(provider(), 1, k, 0, d, 8, cy1, cy1, cy1, cy1, cy1, cy1); }},
      {R, S, 5, [&] { return rec->AfterAdd(5); }},
      {R, S, 7, [&] { return rec->AfterDelete(provider(), 1, 5); }},
      {R, S, 8, [&] { return rec->GetPieceWorkAmount(&cy1); }},
      {R, S, 9, [&] { return rec->GetCommissionAmount(&cy1); }},
      {R, S, 10, [&] { return rec->StartCharges(); }},
      {R, S, 11, [&] { return rec->NextCharge(&l1, &cy1); }},
      {R, S, 12, [&] { return rec->StartDeductions(); }},
      {R, S, 13, [&] { return rec->NextDeduction(&l1, &cy1, &cy2); }},
      {R, S, 14, [&] { return rec->StartPositions(); }},
      {R, S, 15, [&] { return rec->NextPosition(&l1, &cy1, &cy2, &cy3, &l2); }},
  };
  const HRESULT code = 0x80049999;
  for (const Case& x : cases) {
    fail_call(x.clsid, x.itf, x.slot, code);
    EXPECT_EQ(x.call(), code) << "slot " << x.slot;
    // The log is copied before the call is repeated. The second call adds its own entry, and
    // back() would then show that one instead of the failure.
    auto log = calls();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().slot, x.slot);
    EXPECT_TRUE(log.back().itf == x.itf) << "slot " << x.slot;
    EXPECT_TRUE(log.back().component == x.clsid) << "slot " << x.slot;
    EXPECT_EQ(log.back().result, code);
    // Zero or above is enough, as S_FALSE is a proper answer where there are no charges or
    // deductions to walk through.
    EXPECT_GE(x.call(), 0) << "slot " << x.slot << " once only";
  }
}

// The closed period and the user id the payout asks come from the host
// instance: host_OkresPlacowy and the signed-in user.
TEST_F(Components, TheInstanceGivesTheFirstOpenMonthAndTheUser) {
  // The month comes straight from this one row, May 2024, and has nothing to do with today's date.
  sql(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) VALUES (1, 2024, 5, 0, 0)");
  ComPtr<IPtxPayrollPeriod> period;
  ASSERT_EQ(instance->QueryInterface(IID_IPtxPayrollPeriod, period.put_void()), S_OK);
  LONG year = 0, month = 0;
  VARIANT_BOOL a = VARIANT_TRUE, b = VARIANT_TRUE;
  ASSERT_EQ(period->GetFirstOpenMonth(&year, &month, &a, &b), S_OK);
  EXPECT_EQ(year, 2024);
  EXPECT_EQ(month, 5);
  ComPtr<IHostUserInfo> user;
  ASSERT_EQ(instance->QueryInterface(IID_IHostUserInfo, user.put_void()), S_OK);
  LONG id = 0;
  EXPECT_EQ(user->GetUserId(&id), S_OK);
  // The id the fixture opened the instance with.
  EXPECT_EQ(id, 1);
}

TEST_F(Components, TheCivilContractAnswersItsBills) {
  const LONG e = employee(L"Ola", make_day(2001, 3, 4));
  CivilContractData k;
  k.employee = e;
  k.from = make_day(2025, 2, 1);
  k.to = make_day(2025, 6, 30);
  // These fields are already in currency scale: 25000000 is 2500.00, and the transfer percent
  // 605000 is 60.5 %.
  k.amount = 25000000;
  k.pension = k.disability = k.accident = k.health = k.fp = k.fgsp = k.fpFromMinimumWage = k.youngExemption = true;
  k.transferPercent = 605000;
  const LONG id = add_civil_contract(*c, k);
  // Fills columns the record structure is not used for here. There is no WHERE, which is right
  // only while this is the one civil contract in the database.
  sql(L"UPDATE plb_UmowaCP SET ucp_TekstFEP = N'FEP', ucp_DniOczekiwania = 30, ucp_PrzelewKwota = 10");
  auto item = make<IPtxItem>(CLSID_HostCivilContract);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{id})), S_OK);
  auto d = item.query<ICivilContractData>();
  ASSERT_TRUE(d);
  LONG n = 0;
  EXPECT_EQ(d->GetEmployeeId(&n), S_OK);
  EXPECT_EQ(n, e);
  EXPECT_EQ(d->GetNumberingDefinition(&n), S_OK);
  EXPECT_EQ(n, 10);
  DATE day = 0;
  EXPECT_EQ(d->GetContractDate(&day), S_OK);
  EXPECT_EQ(day, D(2025, 2, 1));
  EXPECT_EQ(d->GetEndDate(&day), S_OK);
  EXPECT_EQ(day, D(2025, 6, 30));
  CY amount{0}, percent{0};
  EXPECT_EQ(d->GetAmount(&amount), S_OK);
  EXPECT_EQ(amount, money(250000));
  VARIANT_BOOL sw[13];
  EXPECT_EQ(d->GetSwitches(&sw[0], &sw[1], &sw[2], &sw[3], &sw[4], &sw[5], &sw[6], &sw[7], &sw[8], &sw[9], &sw[10],
                           &sw[11], &sw[12]),
            S_OK);
  std::wstring on;
  // Puts all thirteen switches into one string so that a single comparison shows which one
  // differs. A question mark stands for a value that is neither VARIANT_TRUE nor VARIANT_FALSE.
  for (VARIANT_BOOL b : sw) on += b == VARIANT_TRUE ? L'1' : b == VARIANT_FALSE ? L'0' : L'?';
  EXPECT_EQ(on, L"1101111000001");
  com::Variant fep;
  EXPECT_EQ(d->GetBridgingFundText(&fep), S_OK);
  EXPECT_EQ(fep.to_wstring(), L"FEP");
  EXPECT_EQ(d->GetTransferSettings(&n, &amount, &percent), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(amount, money(1000));
  EXPECT_EQ(percent, money(6050));
  EXPECT_EQ(d->GetWaitingDays(&n), S_OK);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(d->GetYoungExemptionAdmitted(&n), S_OK);
  EXPECT_EQ(n, 1);
  // No tax percent of its own: the law's rate on the day asked.
  EXPECT_EQ(d->GetTaxPercent(D(2022, 6, 30), &percent), S_FALSE);
  EXPECT_EQ(percent, money(1700));
  EXPECT_EQ(d->GetTaxPercent(D(2022, 7, 1), &percent), S_FALSE);
  EXPECT_EQ(percent, money(1200));

  // Recorded, and failing on request.
  EXPECT_EQ(calls(CLSID_HostCivilContract, iid_of<ICivilContractData>(), 25).size(), 1u);
  fail_call(CLSID_HostCivilContract, iid_of<ICivilContractData>(), 3, E_ACCESSDENIED);
  EXPECT_EQ(d->GetEmployeeId(&n), E_ACCESSDENIED);
  // The failure armed for this slot was spent by the call before, so E_POINTER is the method's own
  // check of its output.
  EXPECT_EQ(d->GetEmployeeId(nullptr), E_POINTER);
  auto missing = make<IPtxItem>(CLSID_HostCivilContract);
  EXPECT_EQ(missing->Load(provider(), com::Variant(int32_t{id + 1})), E_INVALIDARG);
}

// The days of benefits a bill reads: any absence in the period (61), one
// day's kind, percent, occupational flag, code and rehabilitation percent
// (62); the period's mark by a bill (4 of the settlement) and its release,
// which leaves a payout's marks of the same id alone.
TEST_F(Components, TheWorkCalendarGivesBenefitDaysAndMarksABillsPeriod) {
  const LONG e = employee(L"Ula", make_day(1990, 5, 5));
  AbsenceData a;
  a.employee = e;
  a.from = make_day(2024, 2, 5);
  a.to = make_day(2024, 2, 7);
  a.kind = find_absence_kind("sickness");
  const LONG sick = add_absence(*c, a);
  // Reuses the same record for a single day a week later. The update below then gives it a code,
  // percent, flag and amount of its own, so the two absences differ in every value that is read.
  a.from = a.to = make_day(2024, 2, 12);
  const LONG rehab = add_absence(*c, a);
  sql((L"UPDATE ecp_Absencja SET ecpa_Kod = N'322', ecpa_Procent = 75.4, ecpa_Flaga = 1, ecpa_Kwota = 90, "
       L"ecpa_Zawodowa = 1 WHERE ecpa_IdZapis = " + std::to_wstring(rehab)).c_str());
  auto cal = make<IWorkCalendar>(CLSID_HostWorkCalendar);
  VARIANT_BOOL any = VARIANT_FALSE;
  ASSERT_EQ(cal->OpenMonth(provider(), e, D(2024, 3, 1), D(2024, 3, 31)), S_OK);
  ASSERT_EQ(cal->AnyAbsenceInPeriod(&any), S_OK);
  EXPECT_EQ(any, VARIANT_FALSE);
  // Opening again replaces the period on the same object. March had no absence, February has two,
  // and the answer follows the period opened last.
  ASSERT_EQ(cal->OpenMonth(provider(), e, D(2024, 2, 1), D(2024, 2, 29)), S_OK);
  ASSERT_EQ(cal->AnyAbsenceInPeriod(&any), S_OK);
  EXPECT_EQ(any, VARIANT_TRUE);
  struct Day62 {
    DATE day;
    LONG kind, percent;
    VARIANT_BOOL flagged;
    const wchar_t* code;
    int64_t factor;
  };
  // A day without an absence leaves the caller's presets.
  const Day62 cases[] = {{D(2024, 2, 6), 0, 80, VARIANT_FALSE, L"331", 1000000},
                         {D(2024, 2, 12), 0, 75, VARIANT_TRUE, L"322", 900000},
                         {D(2024, 2, 20), -1, 100, VARIANT_FALSE, L"", 1000000}};
  for (const Day62& x : cases) {
    // The presets are set anew for each day. If they stood outside the loop, the day without an
    // absence would show the values of 12 February instead of its own untouched ones.
    LONG kind = -1, percent = 100;
    VARIANT_BOOL flagged = VARIANT_FALSE;
    com::Bstr code(L"");
    CY factor{1000000};
    ASSERT_EQ(cal->BenefitDay(x.day, &kind, &percent, &flagged, code.put(), &factor), S_OK);
    EXPECT_EQ(kind, x.kind);
    EXPECT_EQ(percent, x.percent);
    EXPECT_EQ(flagged, x.flagged);
    EXPECT_EQ(code.str(), x.code);
    EXPECT_EQ(factor.int64, x.factor);
  }
  // Index 1 is the second day of the table. The log gives the five outputs in parameter order,
  // with the text in quotes and the currency with four decimals.
  EXPECT_EQ(calls(CLSID_HostWorkCalendar, IID_IWorkCalendar, 62)[1].answer, L"0, 75, true, \"322\", 90.0000");

  // A bill (kind 1) marks the period; a payout of the same id keeps its own.
  auto settle = cal.query<ITimeRecordsSettlement>();
  ASSERT_EQ(settle->Open(provider(), e), S_OK);
  ASSERT_EQ(settle->Settle(D(2024, 1, 1), D(2024, 1, 31), 0, 5, 0, 0, 0, com::Bstr(L"Lista"), VARIANT_FALSE, nullptr), S_OK);
  // Gives the sickness record a payout's mark with id 5, the same number the bill uses below, so a
  // release that looked only at the number would wipe it.
  sql((L"UPDATE ecp__Zapis SET ecp_IdWyplaty = 5 WHERE ecp_Id = " + std::to_wstring(sick)).c_str());
  const com::Variant none = com::Variant::null();
  ASSERT_EQ(settle->SettleByDocument(D(2024, 2, 1), D(2024, 2, 29), 1, 5, 0, 0, com::Bstr(L"R/5"), 0, none, none, none,
                                     none),
            S_OK);
  // The period ends before it begins, so it is refused. The count of one lock below shows that it
  // left nothing behind.
  EXPECT_EQ(settle->SettleByDocument(D(2024, 2, 9), D(2024, 2, 1), 1, 5, 0, 0, com::Bstr(L""), 0, none, none, none, none),
            E_INVALIDARG);
  auto locks = open_rows(*c, L"SELECT ecpb_RodzajObiektu, ecpb_IdObiektu, ecpb_Od, ecpb_Do FROM ecp_Blokada "
                             L"WHERE ecpb_RodzajObiektu = 1");
  ASSERT_EQ(locks->RecordCount(), 1);
  EXPECT_EQ(integer(locks, L"ecpb_IdObiektu"), 5);
  EXPECT_EQ(date(locks, L"ecpb_Od"), D(2024, 2, 1));
  EXPECT_EQ(date(locks, L"ecpb_Do"), D(2024, 2, 29));
  EXPECT_EQ(calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 4)[0].arguments,
            L"2024-02-01, 2024-02-29, 1, 5, 0, 0, \"R/5\", 0");
  // Releases by kind as well as id: the bill's lock goes, while the payout's lock on January and
  // its mark on the sickness record stay.
  ASSERT_EQ(settle->Unsettle(1, 5), S_OK);
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 1")->RecordCount(), 0);
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 0")->RecordCount(), 1);
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM ecp__Zapis WHERE ecp_IdWyplaty = 5")->RecordCount(), 1);

  for (int slot : {61, 62}) fail_call(CLSID_HostWorkCalendar, IID_IWorkCalendar, slot, E_FAIL);
  fail_call(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 4, E_ACCESSDENIED);
  EXPECT_EQ(cal->AnyAbsenceInPeriod(&any), E_FAIL);
  LONG kind = -1;
  EXPECT_EQ(cal->BenefitDay(D(2024, 2, 6), &kind, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(settle->SettleByDocument(D(2024, 2, 1), D(2024, 2, 29), 1, 5, 0, 0, com::Bstr(L""), 0, none, none, none, none),
            E_ACCESSDENIED);
  // The call failed before it marked anything, although the same period is free again after the
  // release.
  EXPECT_EQ(open_rows(*c, L"SELECT * FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 1")->RecordCount(), 0);
}

// The insurance titles: the employee's civil-law contracts in force on a
// day, by their start and end; another employee's are not his.
TEST_F(Components, TheInsuranceTitlesAreTheCivilContractsInForceOnADay) {
  const LONG e = employee(L"Ada", make_day(1990, 1, 1));
  const LONG other = employee(L"Iza", make_day(1991, 1, 1));
  auto civil = [&](LONG who, Day from, std::optional<Day> to) {
    CivilContractData k;
    k.employee = who;
    k.from = from;
    k.to = to;
    return add_civil_contract(*c, k);
  };
  const LONG first = civil(e, make_day(2024, 1, 1), make_day(2024, 1, 31));
  const LONG second = civil(e, make_day(2024, 1, 15), std::nullopt);
  // Another employee's contract that is in force on every day asked below, so it would turn up in
  // each answer if the filter by employee were lost.
  civil(other, make_day(2023, 1, 1), std::nullopt);
  auto titles = make<IInsuranceTitles>(CLSID_HostInsuranceTitles);
  ASSERT_TRUE(titles);
  SAFEARRAY* ids = nullptr;
  // The employee has to be set by Prepare first. A refused Prepare with an unknown employee comes
  // next.
  EXPECT_EQ(titles->ContractsInForce(D(2024, 1, 20), &ids), E_UNEXPECTED);
  EXPECT_EQ(titles->Prepare(provider(), 999), E_INVALIDARG);
  ASSERT_EQ(titles->Prepare(provider(), e), S_OK);
  // Turns the answer into a vector. The array belongs to the caller, who must destroy it, and a
  // null array is taken as no contracts. The bounds are read from the array, with hi starting at
  // -1 so that the loop does nothing if they cannot be read.
  auto in_force = [&](DATE day) {
    SAFEARRAY* sa = nullptr;
    EXPECT_EQ(titles->ContractsInForce(day, &sa), S_OK);
    std::vector<LONG> r;
    if (!sa) return r;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
      LONG id = 0;
      SafeArrayGetElement(sa, &i, &id);
      r.push_back(id);
    }
    SafeArrayDestroy(sa);
    return r;
  };
  EXPECT_EQ(in_force(D(2023, 12, 31)), std::vector<LONG>{});
  EXPECT_EQ(in_force(D(2024, 1, 1)), std::vector<LONG>{first});
  // On 31 January both hold: the end day still counts for the first contract, and the second has
  // run since the 15th. A day later only the second is left.
  EXPECT_EQ(in_force(D(2024, 1, 31)), (std::vector<LONG>{first, second}));
  EXPECT_EQ(in_force(D(2024, 2, 1)), std::vector<LONG>{second});
  EXPECT_EQ(calls(CLSID_HostInsuranceTitles, IID_IInsuranceTitles, 5).back().answer, std::to_wstring(second));
  EXPECT_EQ(titles->ContractsInForce(D(2024, 2, 1), nullptr), E_POINTER);
  fail_call(CLSID_HostInsuranceTitles, IID_IInsuranceTitles, 5, E_ACCESSDENIED);
  EXPECT_EQ(titles->ContractsInForce(D(2024, 2, 1), &ids), E_ACCESSDENIED);
  // Neither the refusal before Prepare nor the injected failure hands out an array, so there is
  // nothing to free.
  EXPECT_EQ(ids, nullptr);
  fail_call(CLSID_HostInsuranceTitles, IID_IInsuranceTitles, 3, E_FAIL);
  EXPECT_EQ(titles->Prepare(provider(), e), E_FAIL);
}

TEST_F(Components, TheCivilContractSelectionListAnswersTheContractsChosen) {
  const LONG e = employee(L"Eda", make_day(1990, 1, 1));
  CivilContractData k;
  k.employee = e;
  k.from = make_day(2024, 1, 1);
  k.number = L"UZ/7";
  const LONG id = add_civil_contract(*c, k);
  auto list = make<IPtxLookup>(CLSID_HostCivilContractSelection);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Init(provider(), com::Variant()), S_OK);
  auto view = list.query<IPtxView>();
  // The choice is stored by the class id of the list, so lists of different kinds can be given
  // their own.
  choose_selection(CLSID_HostCivilContractSelection, std::nullopt);
  EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);
  choose_selection(CLSID_HostCivilContractSelection, std::vector<LONG>{id});
  ASSERT_EQ(view->ShowModal(nullptr, provider()), S_OK);
  ComPtr<IUnknown> unk;
  ASSERT_EQ(list->GetResult(unk.put()), S_OK);
  auto rs = unk.query<db::Recordset>();
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->Fields()->Item(L"ucp_Id")->Value().to_long(), id);
  // The name shown for a contract is its number.
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"UZ/7");
  choose_selection(CLSID_HostCivilContractSelection, std::nullopt);
  // The choice has just been set back to cancelled, which would answer S_FALSE, so E_FAIL shows
  // that the injected failure comes first.
  fail_call(CLSID_HostCivilContractSelection, IID_IPtxView, 5, E_FAIL);
  EXPECT_EQ(view->ShowModal(nullptr, provider()), E_FAIL);
}

}  // namespace
}  // namespace host::payroll
