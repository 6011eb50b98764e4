/*
 * Drives the rates service through its COM interfaces against a seeded test database. Typically a
 * test puts a name, fetches its value list, changes it, puts it back and commits, then compares
 * what two readers see: the same service, which knows its unsaved changes, and a new one, which
 * knows the stored rows. The editor tests script a user before ShowModal and look at the service
 * afterwards. Expected amounts lean on the seed's ten minimum wage values, from 2019-01-01 to
 * 2026-01-01, so a change of the seed moves them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/instance_testdb.h"
#include "host/rates/seed.h"
#include "host/rates_service.h"
#include "platform/com/classtable.h"
#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using host::testing::TestDatabase;
using rates::make_date;
using ui::testing::ScriptedUser;

namespace {

const wchar_t* const kMinimumWage = L"Płaca minimalna";
const wchar_t* const kScale = L"Liczba stopni skali podatkowej";
const wchar_t* const kPpk = L"Odprowadzaj składki na PPK";

// CY counts ten-thousandths, so zl(2250, 1), which is 2250.01, is 22500100.
CY zl(int64_t units, int64_t hundredths = 0) { return CY{units * CY_SCALE + hundredths * 100}; }

// The service registered as the host program registers it, made as every
// caller makes it.
struct RatesFixture : ::testing::Test {
  // The class is registered once for the whole suite, while db and c below are new for each test,
  // so stored changes do not leak from one test into the next.
  static void SetUpTestSuite() { cookie = host::register_rates_service(); }
  static void TearDownTestSuite() { com::revoke_class(cookie); }
  static inline DWORD cookie = 0;

  TestDatabase db;
  com::ComPtr<db::Connection> c = db.connect();

  // A new service each time, on the one connection c. It has no unsaved changes, so it shows what
  // c sees as stored.
  com::ComPtr<IStatutoryRates> service() {
    com::ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(CLSID_StatutoryRates, nullptr, 0x17, IID_IUnknown, unknown.put_void()), S_OK);
    EXPECT_EQ(OleRun(unknown.get()), S_OK);
    com::ComPtr<IStatutoryRates> s;
    EXPECT_EQ(unknown.query(IID_IStatutoryRates, s.put_void()), S_OK);
    EXPECT_EQ(s->PutConnection(c.get()), S_OK);
    return s;
  }

  // A reading: name, value type, value at the date.
  HRESULT read(IStatutoryRates* s, const wchar_t* name, DATE date, com::Variant* value) {
    HRESULT hr = s->PutName(com::Bstr(name));
    if (FAILED(hr)) return hr;
    // rate is not checked for null: PutName above has refused a name the catalogue lacks.
    const rates::RateName* rate = rates::find_rate(name);
    hr = s->PutValueType(static_cast<LONG>(rate->type));
    if (FAILED(hr)) return hr;
    return s->GetValueAt(date, 0, value);
  }
  // Reads through a new service, so changes still pending in another one stay unseen. A missing
  // value fails the S_OK check.
  com::Variant read(const wchar_t* name, DATE date) {
    com::Variant v;
    EXPECT_EQ(read(service().get(), name, date, &v), S_OK) << ui::Utf8(name);
    return v;
  }
};

}  // namespace

TEST_F(RatesFixture, ReadsTheValueOnTheDayANewOneStartsAndTheDayBefore) {
  struct Case {
    DATE day;
    CY want;
  } cases[] = {
      {make_date(2023, 6, 30), zl(3490)},  // the day before the July rise
      {make_date(2023, 7, 1), zl(3600)},   // the day it starts
      {make_date(2023, 12, 31), zl(3600)},
      {make_date(2024, 1, 1), zl(4242)},
      {make_date(2024, 1, 1) + 0.75, zl(4242)},  // the time of day does not count
  };
  auto s = service();
  for (const Case& k : cases) {
    com::Variant v;
    ASSERT_EQ(read(s.get(), kMinimumWage, k.day, &v), S_OK);
    ASSERT_EQ(v.vt, VT_CY);
    EXPECT_EQ(v.cyVal.int64, k.want.int64) << k.day;
  }
}

TEST_F(RatesFixture, BeforeTheFirstDayThereIsNoValueNotAZero) {
  auto s = service();
  // Starting from 5 shows that the service clears the result rather than leaving it alone.
  com::Variant v(int32_t{5});
  EXPECT_EQ(read(s.get(), kMinimumWage, make_date(2018, 12, 31), &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_EMPTY);
  // A name the seed gives no value at all.
  EXPECT_EQ(read(s.get(), L"Wynagrodzenie uczniów w drugim roku nauki", make_date(2024, 1, 1), &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(RatesFixture, UnknownNameIsRefused) {
  auto s = service();
  // Names match exactly: another case, a trailing space or a plain l for the Polish letter is
  // refused.
  for (const wchar_t* name : {L"płaca minimalna", L"Płaca minimalna ", L"Placa minimalna", L""}) {
    EXPECT_EQ(s->PutName(com::Bstr(name)), E_INVALIDARG) << ui::Utf8(name);
    EXPECT_NE(com::take_error_description().find(name), std::wstring::npos);
    com::Variant v;
    EXPECT_EQ(s->GetValueAt(make_date(2024, 1, 1), 0, &v), E_UNEXPECTED) << "no name stands after a refusal";
  }
}

// Each name answers with the VARIANT type of its value type, and a caller
// asking another type for it is told so.
TEST_F(RatesFixture, EveryNameAnswersItsOwnVariantType) {
  auto s = service();
  int answered = 0;
  for (const rates::RateName& rate : rates::catalogue()) {
    ASSERT_EQ(s->PutName(com::Bstr(rate.name)), S_OK);
    ASSERT_EQ(s->PutValueType(static_cast<LONG>(rate.type)), S_OK);
    com::Variant v;
    HRESULT hr = s->GetValueAt(make_date(2025, 6, 30), 0, &v);
    // A name without a value has no type to show; the count after the loop makes sure that such
    // names do not empty the test.
    if (hr == S_FALSE) {
      EXPECT_EQ(v.vt, VT_EMPTY);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(v.vt, rates::variant_type(rate.type)) << ui::Utf8(rate.name);
    ++answered;
    // Type 2 for amounts and type 0 for the rest is always a type the name does not have.
    const LONG other = rate.type == rates::ValueType::Amount ? 2 : 0;
    EXPECT_EQ(s->PutValueType(other), DISP_E_TYPEMISMATCH) << ui::Utf8(rate.name);
  }
  EXPECT_GE(answered, 71);
  EXPECT_EQ(s->PutValueType(3), E_INVALIDARG);
}

TEST_F(RatesFixture, TheThreeChoiceNames) {
  struct Case {
    const wchar_t* name;
    const wchar_t* choices;
    LONG seeded;
  } cases[] = {
      {L"Zaokrąglenie dochodu",
       L"-2\tzaokrąglać do 100\n-1\tzaokrąglać do 10\n0\tzaokrąglać do 1\n1\tzaokrąglać do 0,1\n2\tzaokrąglać do 0,01\n",
       0},
      {L"Zaokrąglenie podatku",
       L"-2\tzaokrąglać do 100\n-1\tzaokrąglać do 10\n0\tzaokrąglać do 1\n1\tzaokrąglać do 0,1\n2\tzaokrąglać do 0,01\n",
       0},
      {kScale, L"2\t2-stopniowa\n3\t3-stopniowa\n", 2},
  };
  // Counts the choice names of the whole catalogue, so that a fourth one does not go untested.
  int choiceNames = 0;
  for (const rates::RateName& r : rates::catalogue()) choiceNames += r.type == rates::ValueType::Choice;
  EXPECT_EQ(choiceNames, 3);
  for (const Case& k : cases) {
    const rates::RateName* rate = rates::find_rate(k.name);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->type, rates::ValueType::Choice);
    EXPECT_EQ(rates::choice_list_text(*rate), k.choices);
    com::Variant v = read(k.name, make_date(2024, 3, 1));
    ASSERT_EQ(v.vt, VT_I4) << ui::Utf8(k.name);
    EXPECT_EQ(v.lVal, k.seeded);
    auto s = service();
    // PutChoiceList takes the same text that choice_list_text makes: a number, a tab and a text on
    // each line. A line without the tab is refused.
    ASSERT_EQ(s->PutName(com::Bstr(k.name)), S_OK);
    EXPECT_EQ(s->PutChoiceList(com::Variant(std::wstring(k.choices))), S_OK);
    EXPECT_EQ(s->PutChoiceList(com::Variant(L"2 bez tabulatora\n")), E_INVALIDARG);
  }
  com::Variant ppk = read(kPpk, make_date(2024, 3, 1));
  ASSERT_EQ(ppk.vt, VT_BOOL);
  // True is VARIANT_TRUE, which is -1 and not 1.
  EXPECT_EQ(ppk.boolVal, VARIANT_TRUE);
}

TEST_F(RatesFixture, ValueListsRefuseAValueOfTheWrongType) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(s->GetValueList(unknown.put()), S_OK);
  com::ComPtr<IRateValueList> list;
  ASSERT_EQ(unknown.query(IID_IRateValueList, list.put_void()), S_OK);
  LONG n = 0;
  ASSERT_EQ(list->GetCount(&n), S_OK);
  EXPECT_EQ(n, 10);

  // Nothing is converted: the text, the integer and the double would all make 5000, and still only
  // a currency value is taken.
  struct Case {
    com::Variant value;
    HRESULT hr;
  } cases[] = {
      {com::Variant(L"5000"), DISP_E_TYPEMISMATCH},
      {com::Variant(int32_t{5000}), DISP_E_TYPEMISMATCH},
      {com::Variant(5000.0), DISP_E_TYPEMISMATCH},
      {com::Variant(true), DISP_E_TYPEMISMATCH},
      {com::Variant::null(), DISP_E_TYPEMISMATCH},
      {com::Variant(zl(5000)), S_OK},
  };
  for (const Case& k : cases) EXPECT_EQ(list->Add(make_date(2027, 1, 1), k.value), k.hr) << k.value.vt;
  ASSERT_EQ(list->GetCount(&n), S_OK);
  EXPECT_EQ(n, 11);

  // A yes/no list cannot become the minimum wage's.
  ASSERT_EQ(s->PutName(com::Bstr(kPpk)), S_OK);
  com::ComPtr<IUnknown> yesno;
  ASSERT_EQ(s->GetValueList(yesno.put()), S_OK);
  ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  // The list is checked against the name standing when it is put, not the one it was made for.
  EXPECT_EQ(s->PutValueList(yesno.get()), DISP_E_TYPEMISMATCH);
  // The 5000 added above went into list alone, which was not put back, so the 2026 value still
  // rules in 2027.
  EXPECT_EQ(read(kMinimumWage, make_date(2027, 6, 1)).cyVal.int64, zl(4806).int64) << "nothing changed";

  // A choice the name does not offer.
  ASSERT_EQ(s->PutName(com::Bstr(kScale)), S_OK);
  com::ComPtr<IUnknown> scale;
  ASSERT_EQ(s->GetValueList(scale.put()), S_OK);
  auto scaleList = scale.query<IRateValueList>();
  // An integer is the right type here, so a choice outside 2 and 3 gets E_INVALIDARG, not the type
  // error.
  EXPECT_EQ(scaleList->Add(make_date(2027, 1, 1), com::Variant(int32_t{4})), E_INVALIDARG);
  EXPECT_EQ(scaleList->Add(make_date(2027, 1, 1), com::Variant(int32_t{3})), S_OK);
}

TEST_F(RatesFixture, ChangesAreReadBackAndStoredOnSave) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(s->GetValueList(unknown.put()), S_OK);
  auto list = unknown.query<IRateValueList>();
  ASSERT_EQ(list->Add(make_date(2027, 1, 1), com::Variant(zl(5000))), S_OK);
  ASSERT_EQ(list->Add(make_date(2019, 1, 1), com::Variant(zl(2250, 1))), S_OK);  // replaces that day's
  // There are eleven rows now, so index 9 is the last but one and 2027 stays.
  ASSERT_EQ(list->Remove(9), S_OK);  // 2026-01-01, in date order
  // Until here the changes live in the list object; this call hands them to the service.
  ASSERT_EQ(s->PutValueList(list.get()), S_OK);

  com::Variant v;
  ASSERT_EQ(s->GetValueAt(make_date(2027, 1, 1), 0, &v), S_OK);
  EXPECT_EQ(v.cyVal.int64, zl(5000).int64) << "the service reads its own changes";
  EXPECT_EQ(read(kMinimumWage, make_date(2027, 1, 1)).cyVal.int64, zl(4806).int64) << "not stored yet";

  // The refused call leaves the changes pending, as the save on the next line shows.
  EXPECT_EQ(s->Commit(2), E_INVALIDARG);
  ASSERT_EQ(s->Commit(1), S_OK);
  EXPECT_EQ(read(kMinimumWage, make_date(2027, 1, 1)).cyVal.int64, zl(5000).int64);
  EXPECT_EQ(read(kMinimumWage, make_date(2026, 6, 1)).cyVal.int64, zl(4666).int64) << "2026's value removed";
  EXPECT_EQ(read(kMinimumWage, make_date(2019, 1, 1)).cyVal.int64, zl(2250, 1).int64);

  // Unchanged rows keep their source notes; changed and new ones have none.
  auto notes = c->Execute(L"SELECT hs_DataOd, hs_Uwagi FROM host_Stawka WHERE hs_Nazwa = ? ORDER BY hs_DataOd",
                          {com::Variant(kMinimumWage)});
  // Ten rows are left: 2019 was changed and 2027 is new, so the first and last have no note, while
  // the notes of the eight between have to survive the save.
  std::vector<bool> noted;
  for (; !notes->EndOfFile(); notes->MoveNext())
    noted.push_back(!notes->Fields()->Item(L"hs_Uwagi")->Value().is_null());
  EXPECT_EQ(noted, (std::vector<bool>{false, true, true, true, true, true, true, true, true, false}));
}

TEST_F(RatesFixture, ChangesDroppedWithZeroAndSaveJoinsTheCallersTransaction) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(s->GetValueList(unknown.put()), S_OK);
  auto list = unknown.query<IRateValueList>();
  ASSERT_EQ(list->Clear(), S_OK);
  ASSERT_EQ(s->PutValueList(list.get()), S_OK);
  com::Variant v;
  // The pending empty list hides the stored rows: the service answers from its changes and does
  // not fall back to the database.
  EXPECT_EQ(s->GetValueAt(make_date(2024, 1, 1), 0, &v), S_FALSE);
  ASSERT_EQ(s->Commit(0), S_OK);
  ASSERT_EQ(s->GetValueAt(make_date(2024, 1, 1), 0, &v), S_OK);

  ASSERT_EQ(s->PutValueList(list.get()), S_OK);
  c->BeginTrans();
  // The save must leave the caller's transaction open; ending it would make the rollback below
  // come too late.
  ASSERT_EQ(s->Commit(1), S_OK);
  EXPECT_TRUE(c->InTransaction());
  c->RollbackTrans();
  EXPECT_EQ(read(kMinimumWage, make_date(2024, 1, 1)).cyVal.int64, zl(4242).int64) << "rolled back with the caller";
}

// Readings are kept between services on a connection: every way a stored
// value changes is seen by the next reading, of a new service or of one
// that read before.
TEST_F(RatesFixture, AReadingSeesEveryChangeOfTheStoredValues) {
  const DATE day = make_date(2027, 3, 1);
  // ASSERT inside a lambda returns from the lambda alone, so the test goes on after a failure here
  // and the readings below show it too.
  auto put = [&](IStatutoryRates* s, int64_t units) {
    ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
    com::ComPtr<IUnknown> unknown;
    ASSERT_EQ(s->GetValueList(unknown.put()), S_OK);
    auto list = unknown.query<IRateValueList>();
    ASSERT_EQ(list->Add(make_date(2027, 1, 1), com::Variant(zl(units))), S_OK);
    ASSERT_EQ(s->PutValueList(list.get()), S_OK);
    ASSERT_EQ(s->Commit(1), S_OK);
  };
  // Changes the amount behind the services' back and needs the 2027 row to exist, which the first
  // put through reader sees to.
  auto sql = [&](db::Connection& on, int64_t units) {
    on.Execute(L"UPDATE host_Stawka SET hs_Kwota = ? WHERE hs_Nazwa = ? AND hs_DataOd = '2027-01-01'",
               {com::Variant(zl(units)), com::Variant(kMinimumWage)});
  };
  struct Case {
    const char* what;
    std::function<void(int64_t)> change;
  };
  com::ComPtr<db::Connection> other = db.connect();
  const Case cases[] = {
      {"saved by another service", [&](int64_t u) { put(service().get(), u); }},
      {"written by SQL on the connection", [&](int64_t u) { sql(*c, u); }},
      {"committed by another connection", [&](int64_t u) { sql(*other, u); }},
      {"saved inside a transaction", [&](int64_t u) {
         c->BeginTrans();
         put(service().get(), u);
         c->CommitTrans();
       }},
  };
  // reader lives through all the cases and so meets each change after having read before, unlike
  // the services that read makes.
  auto reader = service();
  put(reader.get(), 5000);
  int64_t units = 5000;
  // Both readers read before each change, so that an old reading is there to go stale. units rises
  // by one each time, from 5000 to 5004, so a stale answer shows as the number before.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(read(kMinimumWage, day).cyVal.int64, zl(units).int64);
    com::Variant v;
    ASSERT_EQ(read(reader.get(), kMinimumWage, day, &v), S_OK);
    EXPECT_EQ(v.cyVal.int64, zl(units).int64);
    k.change(++units);
    EXPECT_EQ(read(kMinimumWage, day).cyVal.int64, zl(units).int64) << "a new service";
    ASSERT_EQ(read(reader.get(), kMinimumWage, day, &v), S_OK);
    EXPECT_EQ(v.cyVal.int64, zl(units).int64) << "a service that read before";
  }

  // Taken back: the value read inside the transaction is not kept after it.
  c->BeginTrans();
  // 7000 is seen through c while its transaction is open; after the rollback the answer has to be
  // 5004 again, not the kept 7000.
  put(service().get(), 7000);
  EXPECT_EQ(read(kMinimumWage, day).cyVal.int64, zl(7000).int64);
  c->RollbackTrans();
  EXPECT_EQ(read(kMinimumWage, day).cyVal.int64, zl(units).int64) << "rolled back";
}

TEST_F(RatesFixture, ValueListIsAnAutomationObject) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(L"Składka na ubezpieczenie emerytalne")), S_OK);
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(s->GetValueList(unknown.put()), S_OK);
  auto disp = unknown.query<IDispatch>();
  ASSERT_TRUE(disp);
  com::Variant count, value;
  ASSERT_EQ(com::invoke_by_name(disp.get(), L"Count", DISPATCH_PROPERTYGET, {}, &count), S_OK);
  EXPECT_EQ(count.lVal, 1);
  ASSERT_EQ(com::invoke_by_name(disp.get(), L"Value", DISPATCH_PROPERTYGET, {com::Variant(int32_t{0})}, &value), S_OK);
  EXPECT_EQ(value.vt, VT_CY);
  // This percentage is held as currency too: 19.52 in ten-thousandths.
  EXPECT_EQ(value.cyVal.int64, 195200);
  // The late-bound call checks types as the direct one does, so the text 20 is not turned into an
  // amount.
  EXPECT_EQ(com::invoke_by_name(disp.get(), L"Add", DISPATCH_METHOD,
                                {com::Variant::from_date(make_date(2027, 1, 1)), com::Variant(L"20")}, nullptr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(com::invoke_by_name(disp.get(), L"Add", DISPATCH_METHOD,
                                {com::Variant::from_date(make_date(2027, 1, 1)), com::Variant(zl(20))}, nullptr),
            S_OK);
  ASSERT_EQ(com::invoke_by_name(disp.get(), L"Count", DISPATCH_PROPERTYGET, {}, &count), S_OK);
  EXPECT_EQ(count.lVal, 2);
}

TEST_F(RatesFixture, WithoutAConnectionOrNameNothingIsRead) {
  com::ComPtr<IStatutoryRates> s;
  ASSERT_EQ(host::create_rates_service(IID_IStatutoryRates, s.put_void()), S_OK);
  com::Variant v;
  // The name may come before the connection, but a value needs both.
  EXPECT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  EXPECT_EQ(s->GetValueAt(make_date(2024, 1, 1), 0, &v), E_UNEXPECTED);
  EXPECT_EQ(s->PutConnection(nullptr), E_INVALIDARG);
  com::ComPtr<IUnknown> other;
  ASSERT_EQ(host::create_rates_service(IID_IUnknown, other.put_void()), S_OK);
  EXPECT_EQ(s->PutConnection(other.get()), E_INVALIDARG) << "an object that is no connection";
  // Still without a connection, so the null result pointer is noticed ahead of that.
  EXPECT_EQ(s->GetValueAt(make_date(2024, 1, 1), 0, nullptr), E_POINTER);
}

// ---- the editor -----------------------------------------------------------------

namespace {

// The owner window object handed to the editor.
class OwnerWindow : public com::Object<IOleWindow> {
 public:
  // Holds the window by reference, so the window has to outlive this object.
  explicit OwnerWindow(ui::CWnd& w) : w_(w) {}
  HRESULT GetWindow(HWND* h) override {
    *h = w_.GetSafeHwnd();
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  ui::CWnd& w_;
};

}  // namespace

TEST_F(RatesFixture, EditorAddsADatedValueThatALaterReadingReturns) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  ASSERT_EQ(s->PutCaption(com::Bstr(L"Płaca minimalna (kwota)")), S_OK);
  auto view = s.query<IPtxView>();
  ASSERT_TRUE(view);

  ui::CDialog owner(ui::DialogTemplate{L"Parametry wypłat", {}, {}});
  owner.Create();
  auto ownerObject = com::make<OwnerWindow>(owner);
  {
    // The steps are written down first and played while ShowModal runs, since that call returns
    // only when the dialog has closed.
    ScriptedUser user;
    user.Do(L"look", [&](ui::CDialog& dlg) {
          EXPECT_EQ(dlg.GetWindowText(), L"Płaca minimalna (kwota)");
          EXPECT_EQ(dlg.GetParent(), &owner);
          auto* list = dlg.GetDlgItemAs<ui::CListBox>(host::IDC_RATE_LIST);
          ASSERT_EQ(list->GetCount(), 10);
          EXPECT_EQ(list->GetText(0), L"2019-01-01\t2250,00 zł");
          EXPECT_FALSE(dlg.GetDlgItem(host::IDC_RATE_YESNO)->IsWindowVisible());
          HWND h = nullptr;
          EXPECT_EQ(view->GetWindow(&h), S_OK);
          EXPECT_EQ(h, dlg.GetSafeHwnd());
        })
        .Type(host::IDC_RATE_DATE, L"2027-01-01")
        .Type(host::IDC_RATE_AMOUNT, L"5100,00")
        .Press(host::IDC_RATE_ADD)
        .Do(L"added", [](ui::CDialog& dlg) {
          auto* list = dlg.GetDlgItemAs<ui::CListBox>(host::IDC_RATE_LIST);
          ASSERT_EQ(list->GetCount(), 11);
          EXPECT_EQ(list->GetText(10), L"2027-01-01\t5100,00 zł");
          EXPECT_EQ(list->GetCurSel(), 10);
        })
        .Press(IDOK);
    EXPECT_EQ(view->ShowModal(ownerObject.get(), nullptr), S_OK);
  }
  HWND h = nullptr;
  EXPECT_EQ(view->GetWindow(&h), E_FAIL) << "no window once closed";
  // OK hands the values to the service; only the save writes them.
  ASSERT_EQ(s->Commit(1), S_OK);
  EXPECT_EQ(read(kMinimumWage, make_date(2027, 1, 1)).cyVal.int64, zl(5100).int64);
  EXPECT_EQ(read(kMinimumWage, make_date(2026, 12, 31)).cyVal.int64, zl(4806).int64);
}

TEST_F(RatesFixture, EditorChangesAndRemovesRowsAndRefusesWhatIsIncomplete) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(kMinimumWage)), S_OK);
  auto view = s.query<IPtxView>();
  {
    ScriptedUser user;
    // The editor opens with no row chosen, so Change has nothing to work on. Answer expects a
    // message holding the given text and closes it with OK; a refused step leaves the dialog open
    // for the next.
    user.Press(host::IDC_RATE_CHANGE)
        .Answer(IDOK, L"Wybierz wartość z listy.")
        .Type(host::IDC_RATE_AMOUNT, L"1,00")
        .Press(host::IDC_RATE_ADD)
        .Answer(IDOK, L"Podaj datę")
        .ChooseIndex(host::IDC_RATE_LIST, 0)  // 2019: its day and value fill the controls
        .Do(L"picked", [](ui::CDialog& dlg) {
          EXPECT_EQ(dlg.GetDlgItemText(host::IDC_RATE_DATE), L"2019-01-01");
          EXPECT_EQ(dlg.GetDlgItemText(host::IDC_RATE_AMOUNT), L"2250,00");
        })
        .Type(host::IDC_RATE_DATE, L"2020-01-01")  // the day of another row
        .Press(host::IDC_RATE_CHANGE)
        .Answer(IDOK, L"2020-01-01 już jest")
        .Type(host::IDC_RATE_DATE, L"2019-02-01")
        .Type(host::IDC_RATE_AMOUNT, L"2300,00")
        .Press(host::IDC_RATE_CHANGE)
        .ChooseIndex(host::IDC_RATE_LIST, 9)  // 2026
        .Press(host::IDC_RATE_REMOVE)
        .Press(IDOK);
    EXPECT_EQ(view->ShowModal(nullptr, nullptr), S_OK);
  }
  com::Variant v;
  // Read from the unsaved changes of s, as nothing was saved here. Moving the row left no value
  // behind on its old day.
  EXPECT_EQ(s->GetValueAt(make_date(2019, 1, 15), 0, &v), S_FALSE) << "the 2019 value now starts in February";
  ASSERT_EQ(s->GetValueAt(make_date(2019, 2, 1), 0, &v), S_OK);
  EXPECT_EQ(v.cyVal.int64, zl(2300).int64);
  // The 2026 row was still at index 9, since the changed row kept its place at the top.
  ASSERT_EQ(s->GetValueAt(make_date(2026, 6, 1), 0, &v), S_OK);
  EXPECT_EQ(v.cyVal.int64, zl(4666).int64);

  // Cancel keeps what was there.
  {
    ScriptedUser user;
    // The row goes from the dialog's copy only, and Cancel throws that copy away.
    user.ChooseIndex(host::IDC_RATE_LIST, 0).Press(host::IDC_RATE_REMOVE).Cancel();
    // Cancel is a success code of its own, so callers must compare with S_OK and not just test for
    // failure.
    EXPECT_EQ(view->ShowModal(nullptr, nullptr), S_FALSE);
  }
  ASSERT_EQ(s->GetValueAt(make_date(2019, 2, 1), 0, &v), S_OK);
}

TEST_F(RatesFixture, EditorOfAChoiceName) {
  auto s = service();
  ASSERT_EQ(s->PutName(com::Bstr(kScale)), S_OK);
  auto view = s.query<IPtxView>();
  {
    ScriptedUser user;
    user.Do(L"look", [](ui::CDialog& dlg) {
          // A name with choices shows the combo box, and its list rows show the choice's text, not
          // its number.
          EXPECT_TRUE(dlg.GetDlgItem(host::IDC_RATE_CHOICE)->IsWindowVisible());
          EXPECT_FALSE(dlg.GetDlgItem(host::IDC_RATE_AMOUNT)->IsWindowVisible());
          EXPECT_EQ(dlg.GetDlgItemAs<ui::CListBox>(host::IDC_RATE_LIST)->GetText(0), L"2019-01-01\t2-stopniowa");
        })
        .Type(host::IDC_RATE_DATE, L"1.01.2027")
        .Choose(host::IDC_RATE_CHOICE, L"3-stopniowa")
        .Press(host::IDC_RATE_ADD)
        .Press(IDOK);
    EXPECT_EQ(view->ShowModal(nullptr, nullptr), S_OK);
  }
  ASSERT_EQ(s->Commit(1), S_OK);
  // 1.01.2027 was taken as a date, and the choice came through as its number 3, not as its text or
  // its place in the list.
  com::Variant v = read(kScale, make_date(2027, 3, 1));
  ASSERT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 3);
}
