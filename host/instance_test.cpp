/*
 * Exercises the host instance against a temporary company database, mostly through the COM
 * interfaces a module would use. HostFixture creates user 7 and opens the instance; each test then
 * writes rows through the fixture's separate connection and checks what the instance answers.
 * Messages are answered by a ScriptedUser, which must be given its answer before the call that
 * shows the message. ListWindow, TestProvider and StatusCommand stand in for a module's list, a
 * data provider and a command component. CRtInstance, the provider maker and the class table are
 * shared by the process, so tests that set them also clear them.
 */
#include <gtest/gtest.h>

#include "host/instance.h"
#include "host/instance_testdb.h"
#include "platform/com/classtable.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

using host::HostInstance;
using host::testing::TestDatabase;
using ui::testing::ScriptedUser;

namespace {

// Two different list classes, so that a notice for one can be seen not to reach the other.
constexpr CLSID kPayouts = make_guid("{49872439-35ED-4B02-9502-A3829799E359}");
constexpr CLSID kBills = make_guid("{3E0A7A52-4D36-4B53-9E5B-1F4C1D7D2A10}");

// A database with one user, 7, and the instance signed in as that user.
struct HostFixture : ::testing::Test {
  // Members are destroyed in reverse order: the instance, then the connection, then the database
  // they were opened on.
  TestDatabase db;
  com::ComPtr<db::Connection> c = db.connect();
  com::ComPtr<HostInstance> instance;

  void SetUp() override {
    // The user row must be there before Open, which refuses a user that host_Uzytkownik lacks.
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (7, N'kadry', N'Anna Kadrowa')");
    instance = HostInstance::Open(db.path(), 7);
  }
  // Writes through the fixture's own connection, not the instance's, so rows set up this way reach
  // the instance from outside.
  void exec(const std::wstring& sql) { c->Execute(sql, nullptr, db::adExecuteNoRecords); }
};

// A list window that records the notifications it gets.
class ListWindow : public com::Object<IPtxRefresh> {
 public:
  HRESULT SetAutoRefresh(BOOL) override { return S_OK; }
  HRESULT ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) override {
    // Recorded in order of arrival, so seen.size() counts the notices and seen[0] is the first.
    seen.push_back({objectClass, kind, com::Variant(id)});
    return S_OK;
  }
  struct Seen {
    CLSID objectClass;
    LONG kind;
    com::Variant id;
  };
  std::vector<Seen> seen;
};

// The data provider as the data factory's code makes it: a part of the
// instance answering the instance's two connections.
class TestProvider : public host::InstancePartOf<IPtxDataFactory> {
 public:
  using InstancePartOf::InstancePartOf;
  // Counts destroyed providers. The counter is static because the test has no pointer to the
  // provider itself, and it has to be set to 0 before use.
  ~TestProvider() override { ++destroyed; }
  HRESULT GetConnection(IUnknown** c) override { return give(&instance().connection(), c); }
  HRESULT GetQueryConnection(IUnknown** c) override { return give(&instance().connection_select(), c); }
  HRESULT ReserveIds(BSTR, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetHostObject(IUnknown** o) override { return instance().GetHostObject(o); }
  static inline int destroyed = 0;

 private:
  // QueryInterface adds the reference the caller receives; the instance keeps its own.
  static HRESULT give(db::Connection* c, IUnknown** out) {
    if (!out) return E_POINTER;
    return c->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }
};

}  // namespace

TEST(HostInstanceOpen, RefusesAUserTheCompanyDoesNotHave) {
  TestDatabase db;
  // Open reports the failure by throwing and returns no null pointer, so reaching FAIL means that
  // the user check did not stop it.
  try {
    HostInstance::Open(db.path(), 3);
    FAIL() << "opened for an unknown user";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
    EXPECT_NE(e.description().find(L"user 3"), std::wstring::npos);
  }
}

TEST_F(HostFixture, SignedInUserAndDatabase) {
  LONG id = 0;
  EXPECT_EQ(instance->GetIssuerId(&id), S_OK);
  EXPECT_EQ(id, 7);
  auto info = com::ComPtr<IPtxInstance>(instance.get()).query<IHostUserInfo>();
  ASSERT_TRUE(info);
  // Set back to 0 so that the 7 left by GetIssuerId cannot make the next check pass.
  id = 0;
  EXPECT_EQ(info->GetUserId(&id), S_OK);
  EXPECT_EQ(id, 7);
  com::Bstr name;
  EXPECT_EQ(info->GetDatabaseName(name.put()), S_OK);
  // The stem of the test database's file name, without folder or extension.
  EXPECT_EQ(name.str(), L"firma");
}

// One table row refuses an operation; its text is what the user is told,
// through the message sink. Operations no row names are allowed.
TEST_F(HostFixture, RightRefusedByATableRowIsToldThroughTheSink) {
  // Three kinds of row: 28 refuses with its own text, 29 allows although it has a text, and 30
  // refuses with a NULL text, which must give the default sentence with the number in it.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES "
       L"(0, 28, 0, N'Nie masz prawa dodawać list płac.'), (0, 29, 1, N'nieużywany'), (0, 30, 0, NULL)");
  struct Case {
    LONG operation;
    HRESULT hr;
    const wchar_t* refusal;
  } cases[] = {
      {28, E_ACCESSDENIED, L"Nie masz prawa dodawać list płac."},
      {29, S_OK, nullptr},
      {31, S_OK, nullptr},  // no row
      {30, E_ACCESSDENIED, L"Brak uprawnień do wykonania operacji nr 30."},
  };
  for (const Case& k : cases) {
    // A new Bstr for each case, so an allowed operation cannot show the text of the refused one
    // before it.
    com::Bstr text;
    EXPECT_EQ(instance->QueryRight(k.operation, text.put()), k.hr) << k.operation;
    if (k.refusal) EXPECT_EQ(text.str(), k.refusal) << k.operation;
    else EXPECT_EQ(text.get(), nullptr) << k.operation;
    // The text pointer is optional, and leaving it out must not change the answer.
    EXPECT_EQ(instance->QueryRight(k.operation, nullptr), k.hr) << "without a text, " << k.operation;
  }
  EXPECT_TRUE(instance->sink().messages().empty()) << "the silent query tells nobody";

  ScriptedUser user;
  // The answer is queued first, because ReportRefusedRight shows its message before it returns.
  user.Answer(IDOK, L"Nie masz prawa dodawać list płac.");
  EXPECT_EQ(instance->ReportRefusedRight(29, nullptr), S_OK);  // allowed: nothing to tell
  EXPECT_EQ(instance->ReportRefusedRight(28, nullptr), S_OK);
  ASSERT_TRUE(user.Check());
  // Two reports but one message: the report for the allowed operation 29 added nothing.
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  const host::HostMessage& m = instance->sink().messages()[0];
  EXPECT_EQ(m.source, host::HostMessage::Source::RefusedRight);
  EXPECT_EQ(m.text, L"Nie masz prawa dodawać list płac.");
  EXPECT_EQ(m.answer, IDOK);
  // Shown in the host's window when the caller gives none.
  ASSERT_FALSE(instance->window().window().ShownLog().empty());
  EXPECT_EQ(instance->window().window().ShownLog().back().text, L"Nie masz prawa dodawać list płac.");
}

TEST_F(HostFixture, SwitchesAreSeparateFromRights) {
  // Number 184 is refused as kind 1 and 37 as kind 0. Each number is then also asked as the other
  // kind and must be allowed, so the lookup has to use kind and number together.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES "
       L"(1, 184, 0, N'Skala podatkowa 2017 jest wyłączona.'), (0, 37, 0, N'prawo 37')");
  com::Bstr text;
  // A failing HRESULT is negative, so this accepts whichever code the refusal carries.
  EXPECT_LT(instance->QueryFunction(184, text.put()), 0);
  EXPECT_EQ(text.str(), L"Skala podatkowa 2017 jest wyłączona.");
  EXPECT_EQ(instance->QueryFunction(37, text.put()), S_OK) << "a right's row does not switch a function off";
  EXPECT_EQ(instance->QueryRight(184, nullptr), S_OK);

  // The refusal text also reaches the caller as error information.
  EXPECT_LT(instance->QueryFunction(184, nullptr), 0);
  // Read straight after the failing call, which got no text pointer, so the description can come
  // from the error information alone.
  EXPECT_EQ(com::take_error_description(), L"Skala podatkowa 2017 jest wyłączona.");

  ScriptedUser user;
  user.Answer(IDOK, L"Skala podatkowa 2017");
  ui::CDialog owner(ui::DialogTemplate{L"Lista płac", {}, {}});
  // The dialog needs a handle before it can be passed as the owner. With an owner given, the
  // message must appear there and not in the host's main window.
  owner.Create();
  EXPECT_EQ(instance->ReportRefusedFunction(184, owner.GetSafeHwnd()), S_OK);
  ASSERT_TRUE(user.Check());
  ASSERT_EQ(owner.ShownLog().size(), 1u) << "shown over the caller's window";
  // What the system asked, for tests of its callers.
  const auto& asked = instance->rights_asked();
  // Five questions were logged: functions 184 and 37, right 184, function 184 again, and the
  // report. The report is index 4 and the sole entry with told set.
  ASSERT_EQ(asked.size(), 5u);
  // Checks both fields at once: kind 1 and number 184 give 1 * 1000 + 184 = 1184.
  EXPECT_EQ(asked[0].kind * 1000 + asked[0].number, 1184);
  EXPECT_TRUE(asked[0].refused);
  EXPECT_FALSE(asked[1].refused);
  EXPECT_FALSE(asked[3].told);
  EXPECT_TRUE(asked[4].told);
  EXPECT_EQ(instance->sink().messages().back().source, host::HostMessage::Source::RefusedFunction);
}

TEST_F(HostFixture, MessageOfSlot24IsRecordedAndShown) {
  ScriptedUser user;
  user.Answer(IDOK, L"Wypłata zapisana.");
  auto* itf = static_cast<IPtxInstance*>(instance.get());
  // Title and text differ by more than the full stop, so the two arguments swapped on the way
  // would fail the title check below.
  EXPECT_EQ(itf->ShowMessage(com::Bstr(L"Wypłata."), com::Bstr(L"Wypłata zapisana."), nullptr), S_OK);
  ASSERT_TRUE(user.Check());
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].title, L"Wypłata.");
  EXPECT_EQ(instance->sink().messages()[0].source, host::HostMessage::Source::Message);
}

TEST_F(HostFixture, NotificationReachesTheListWatchingItsClassOnly) {
  auto payouts = com::make<ListWindow>();
  auto bills = com::make<ListWindow>();
  // This cookie is dropped, so the payouts list stays registered for the rest of the test; the
  // bills list is removed further down.
  instance->watch(kPayouts, payouts.get());
  DWORD billsCookie = instance->watch(kBills, bills.get());

  com::Variant id(int32_t{42});
  EXPECT_EQ(instance->NotifyObjectsChanged(kPayouts, PTX_CHANGE_CHANGED, id), S_OK);
  ASSERT_EQ(payouts->seen.size(), 1u);
  EXPECT_EQ(payouts->seen[0].kind, PTX_CHANGE_CHANGED);
  EXPECT_EQ(payouts->seen[0].id, id);
  EXPECT_TRUE(bills->seen.empty());

  // GUID_NULL, kind 0 and a null id: every list refreshes.
  EXPECT_EQ(instance->NotifyObjectsChanged(GUID_NULL, PTX_CHANGE_REFRESH, com::Variant()), S_OK);
  // The payouts list now has the notice for its class and the general one, the bills list the
  // general one alone.
  EXPECT_EQ(payouts->seen.size(), 2u);
  EXPECT_EQ(bills->seen.size(), 1u);

  EXPECT_TRUE(instance->unwatch(billsCookie));
  // Still answers S_OK with nobody watching the class: a notice without listeners is no error.
  EXPECT_EQ(instance->NotifyObjectsChanged(kBills, PTX_CHANGE_ADDED, id), S_OK);
  EXPECT_EQ(bills->seen.size(), 1u) << "a list that stopped watching";

  // Kind 9 lies above PTX_CHANGE_DELETED. It is refused before it is logged or sent, so the
  // payouts list stays at 2.
  EXPECT_EQ(instance->NotifyObjectsChanged(kPayouts, 9, id), E_INVALIDARG);
  EXPECT_EQ(payouts->seen.size(), 2u);
  // The payouts change, the general refresh and the added bill; the refused kind 9 is not among
  // them.
  EXPECT_EQ(instance->notices().size(), 3u);
}

TEST_F(HostFixture, ParameterRecordOfAKind) {
  // The schema makes the synchronisation parameters as record 716.
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2");
  // Kind 300 holds a table name followed by a statement. Kind 301 holds a well-formed name of a
  // table that does not exist, so the two fail at different steps.
  exec(L"INSERT INTO host_RekordParametrow (hrp_Rodzaj, hrp_Tabela) VALUES "
       L"(300, N'sy_SyncParams; DELETE FROM host_Uzytkownik'), (301, N'sy_Brak')");
  com::ComPtr<IUnknown> record;
  ASSERT_EQ(instance->GetParameterRecord(716, record.put()), S_OK);
  com::ComPtr<db::Recordset> rs;
  // The record arrives as a plain IUnknown and has to be queried for the recordset before its
  // fields can be read.
  ASSERT_EQ(record.query(iid_of<db::Recordset>(), rs.put_void()), S_OK);
  EXPECT_EQ(rs->Fields()->Item(L"syp_PdmType")->Value().to_long(), 2);
  // Slot 6 gives the same record.
  ASSERT_EQ(instance->GetDataObject(716, record.put()), S_OK);

  // Data kind 153 is the company's record.
  ASSERT_EQ(instance->GetDataObject(153, record.put()), S_OK);
  ASSERT_EQ(record.query(iid_of<db::Recordset>(), rs.put_void()), S_OK);
  EXPECT_EQ(rs->Fields()->Item(L"pd_Typ")->Value().to_long(), 0);
  EXPECT_EQ(rs->RecordCount(), 1);

  EXPECT_EQ(instance->GetParameterRecord(999, record.put()), E_INVALIDARG);
  // The pointer held the company's record a moment ago; a failed call must leave null and not the
  // old record.
  EXPECT_EQ(record.get(), nullptr);
  EXPECT_EQ(instance->GetParameterRecord(300, record.put()), E_INVALIDARG) << "a table name is no SQL text";
  // The name passes the identifier check and fails when the table is opened. That code comes from
  // the data layer, so the test asks for a failure and no particular value.
  EXPECT_LT(instance->GetParameterRecord(301, record.put()), 0);
  // User 7 is still there, so the DELETE inside the name of kind 300 did not run.
  auto users = c->Execute(L"SELECT COUNT(*) AS n FROM host_Uzytkownik");
  EXPECT_EQ(users->Fields()->Item(L"n")->Value().to_long(), 1);
}

TEST_F(HostFixture, ProductProfileAndEditionThroughCRtInstance) {
  // hpd_PK is not touched, so the IsPK check further down expects the schema's own value, false.
  exec(L"UPDATE host_Produkt SET hpd_ERP = 1, hpd_LiczbaFlag = 12, hpd_WersjaBazy = N'2024.1' WHERE hpd_Id = 1");
  exec(L"INSERT INTO pd_ProduktProfil (ppr_Skladnik) VALUES (N'Konfiguracja.CoFactoryObject.1')");
  VARIANT_BOOL present = VARIANT_FALSE;
  EXPECT_EQ(instance->HasProfileEntry(com::Bstr(L"Konfiguracja.CoFactoryObject.1"), &present), S_OK);
  EXPECT_EQ(present, VARIANT_TRUE);
  // The same name without ".1" must not match, since entries are compared whole and not by prefix.
  EXPECT_EQ(instance->HasProfileEntry(com::Bstr(L"Konfiguracja.CoFactoryObject"), &present), S_OK);
  EXPECT_EQ(present, VARIANT_FALSE);

  // Holds because no instance is set at this point; a test that left one behind would break it.
  EXPECT_FALSE(CRtInstance::IsERP()) << "no instance running yet";
  CRtInstance::SetInstance(instance.get());
  // COM identity is compared through IUnknown, since pointers to different interfaces of one
  // object may differ.
  EXPECT_TRUE(com::same_object(CRtInstance::GetInstance().get(), instance->unknown()));
  EXPECT_TRUE(CRtInstance::IsERP());
  EXPECT_FALSE(CRtInstance::IsPK());
  EXPECT_EQ(CRtInstance::LiczbaFlag(), 12);
  EXPECT_EQ(GetProgramDbVersion(), L"2024.1");
  EXPECT_TRUE(CRtInstance::InProductProfile(L"Konfiguracja.CoFactoryObject.1"));
  EXPECT_FALSE(CRtInstance::InProductProfile(L"Inny.Skladnik.1"));
  // The running instance is shared by the process. Clearing it lets the next test start without
  // one.
  CRtInstance::SetInstance(nullptr);
  EXPECT_FALSE(CRtInstance::GetInstance());
}

TEST_F(HostFixture, WithoutADataProviderThereIsNoFactory) {
  // No maker was set when the fixture opened the instance, so there is no part to ask and the
  // query comes back empty.
  EXPECT_FALSE(com::ComPtr<IPtxInstance>(instance.get()).query<IPtxDataFactory>());
  CRtInstance::SetInstance(instance.get());
  try {
    // The connection is reached through IPtxDataFactory, so the missing interface appears here as
    // a thrown E_NOINTERFACE.
    CRtInstance::GetConnection();
    ADD_FAILURE() << "a connection without a data factory";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
  CRtInstance::SetInstance(nullptr);
}

// The data provider made by the maker is the instance: one identity, one life.
TEST(HostDataProvider, IsAPartOfTheInstance) {
  TestDatabase db;
  db.connect()->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'a', N'A')");
  // Must be set before Open, which takes its copy of the maker and runs it there.
  host::set_data_provider_maker([](HostInstance& i) { return std::make_unique<TestProvider>(i); });
  TestProvider::destroyed = 0;
  com::ComPtr<IPtxDataFactory> factory;
  {
    auto instance = HostInstance::Open(db.path(), 1);
    // Clearing the maker after Open leaves this instance's provider in place and keeps instances
    // opened by other tests free of one.
    host::set_data_provider_maker({});
    factory = com::ComPtr<IPtxInstance>(instance.get()).query<IPtxDataFactory>();
    ASSERT_TRUE(factory);
    // The factory belongs to a separate C++ object, but its QueryInterface goes to the instance,
    // so both give the same IUnknown.
    EXPECT_TRUE(com::same_object(factory.get(), instance->unknown()));
    EXPECT_TRUE(factory.query<IPtxInstance>()) << "back from the factory to the instance";

    CRtInstance::SetInstance(instance.get());
    EXPECT_EQ(CRtInstance::GetConnection().get(), &instance->connection());
    EXPECT_EQ(CRtInstance::GetConnectionSelect().get(), &instance->connection_select());
    EXPECT_TRUE(CRtInstance::GetDataFactory());
    // Cleared before the scope ends, so that the factory pointer is what is left to keep the
    // instance alive.
    CRtInstance::SetInstance(nullptr);
  }
  EXPECT_EQ(TestProvider::destroyed, 0) << "the factory held keeps the instance";
  // Release on the factory goes to the instance. This last reference destroys the instance, which
  // destroys its provider, and the counter moves from 0 to 1.
  factory = nullptr;
  EXPECT_EQ(TestProvider::destroyed, 1);
}

TEST_F(HostFixture, ConnectionsShareOneDatabase) {
  instance->connection().Execute(L"INSERT INTO host_Skorka (hsk_Klucz, hsk_Wartosc) VALUES (30010, 5)", nullptr,
                                 db::adExecuteNoRecords);
  // Written on one accessor and read on the other; GetValue then reads the same row through the
  // interface.
  auto rs = instance->connection_select().Execute(L"SELECT hsk_Wartosc FROM host_Skorka WHERE hsk_Klucz = 30010");
  ASSERT_FALSE(rs->EndOfFile());
  LONG v = 0;
  EXPECT_EQ(instance->GetValue(30010, &v), S_OK);
  EXPECT_EQ(v, 5);
  // No row has key 30011, and a missing key is an error and not a default of 0.
  EXPECT_EQ(instance->GetValue(30011, &v), E_INVALIDARG);
}

// The read connection reads uncommitted: it sees the rows of the writing
// connection's open transaction, and not once they are rolled back.
TEST_F(HostFixture, TheReadConnectionSeesUncommittedRows) {
  // Runs the query anew at each call, so the two checks below see the state at their own moment.
  auto count = [&] {
    auto rs = instance->connection_select().Execute(L"SELECT COUNT(*) FROM host_Skorka WHERE hsk_Klucz = 30020");
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  };
  instance->connection().BeginTrans();
  instance->connection().Execute(L"INSERT INTO host_Skorka (hsk_Klucz, hsk_Wartosc) VALUES (30020, 1)", nullptr,
                                 db::adExecuteNoRecords);
  // The insert is not committed yet and the reader must already count it: 1 inside the
  // transaction, 0 after the rollback.
  EXPECT_EQ(count(), 1);
  instance->connection().RollbackTrans();
  EXPECT_EQ(count(), 0);
}

TEST_F(HostFixture, PayrollPeriod) {
  LONG y = 0, m = 0, y2 = 0, m2 = 0;
  // f starts as VARIANT_TRUE and the others as VARIANT_FALSE; the calls below have to write the
  // values that differ.
  VARIANT_BOOL a = VARIANT_FALSE, b = VARIANT_FALSE, f = VARIANT_TRUE;
  // The period table has no row yet, and an unset period is an error rather than month 0.
  EXPECT_EQ(instance->GetFirstOpenMonth(&y, &m, &a, &b), E_FAIL) << "not set";
  exec(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
       L"VALUES (1, 2024, 5, 0, 1)");
  exec(L"INSERT INTO host_OkresMiesiac (hom_Rok, hom_Miesiac, hom_Przelacznik, hom_Rok2, hom_Miesiac2) "
       L"VALUES (2024, 5, 1, 2024, 6)");
  ASSERT_EQ(instance->GetFirstOpenMonth(&y, &m, &a, &b), S_OK);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 5);
  // The switches are stored as 0 and 1, so exchanging A and B would show in these two checks.
  EXPECT_EQ(a, VARIANT_FALSE);
  EXPECT_EQ(b, VARIANT_TRUE);
  ASSERT_EQ(instance->GetMonthInfo(2024, 5, &f, &y2, &m2), S_OK);
  EXPECT_EQ(f, VARIANT_TRUE);
  EXPECT_EQ(m2, 6);
  // Month 7 has no row: the answer is the month asked for with the flag off, which also has to
  // overwrite the VARIANT_TRUE left by month 5.
  ASSERT_EQ(instance->GetMonthInfo(2024, 7, &f, &y2, &m2), S_OK);
  EXPECT_EQ(f, VARIANT_FALSE);
  // Year and month in one number: 2024 * 100 + 7 = 202407.
  EXPECT_EQ(y2 * 100 + m2, 202407);
  EXPECT_EQ(instance->GetMonthInfo(2024, 13, &f, &y2, &m2), E_INVALIDARG);
}

TEST_F(HostFixture, ProgressWindowOverTheUIModel) {
  auto progress = com::ComPtr<IPtxInstance>(instance.get()).query<IPtxProgress>();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->SetPosition(1), E_UNEXPECTED) << "not open";
  ASSERT_EQ(progress->Open(), S_OK);
  ASSERT_EQ(progress->SetCaption(com::Bstr(L"Generowanie wypłat"), 0), S_OK);
  // An empty label is accepted. The limits become the window's range, so position 3 lies within 0
  // to 5.
  ASSERT_EQ(progress->SetRange(com::Bstr(L""), 0, 5), S_OK);
  ASSERT_EQ(progress->SetPosition(3), S_OK);
  ui::CProgressWnd* w = instance->progress().window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetWindowText(), L"Generowanie wypłat");
  EXPECT_EQ(w->GetUpper(), 5);
  EXPECT_EQ(w->GetPos(), 3);
  EXPECT_EQ(w->GetParent(), &instance->window().window());
  // The minimum 5 is above the maximum 1, which is refused even while the window is open.
  EXPECT_EQ(progress->SetRange(com::Bstr(L"x"), 5, 1), E_INVALIDARG);
  // The first two closing calls succeed and leave the window up; EndLast takes it down, after
  // which window() is null and w must not be used.
  EXPECT_EQ(progress->EndFirst(), S_OK);
  EXPECT_EQ(progress->EndSecond(), S_OK);
  EXPECT_NE(instance->progress().window(), nullptr) << "open until the last closing call";
  EXPECT_EQ(progress->EndLast(), S_OK);
  EXPECT_EQ(instance->progress().window(), nullptr);
  EXPECT_EQ(instance->progress().calls().back(), L"end 3");
  EXPECT_EQ(progress->Open(), S_OK) << "opens again after closing";
  EXPECT_EQ(progress->EndLast(), S_OK);
}

TEST_F(HostFixture, HostWindowObjectAndItsOwner) {
  com::ComPtr<IUnknown> object;
  ASSERT_EQ(instance->GetHostObject(object.put()), S_OK);
  auto wnd = object.query<IPtxWnd>();
  ASSERT_TRUE(wnd);
  HWND h = nullptr;
  ASSERT_EQ(wnd->GetWindow(&h), S_OK);
  // The handle given to modules leads back to the instance's own main window, not to a copy.
  EXPECT_EQ(ui::CWnd::FromHandle(h), &instance->window().window());

  auto host = object.query<IHostWindow>();
  ASSERT_TRUE(host);
  com::ComPtr<IUnknown> owner;
  // No owner has been set yet, which is reported as E_FAIL.
  EXPECT_EQ(host->GetOwnerObject(owner.put()), E_FAIL);
  auto list = com::make<ListWindow>();
  instance->window().set_owner(list->unknown());
  ASSERT_EQ(host->GetOwnerObject(owner.put()), S_OK);
  EXPECT_TRUE(owner.query<IPtxRefresh>());
  // The instance outlives this test's local list, so the owner is taken off before list goes out
  // of scope.
  instance->window().set_owner(nullptr);
}

TEST_F(HostFixture, RightsBypassOnlyWhenOffered) {
  com::ComPtr<IPtxInstance> itf(instance.get());
  // The same pointer is queried before and after the offer, so the switch acts on an instance
  // already handed out.
  EXPECT_FALSE(itf.query<IHostRightsBypass>());
  instance->offer_rights_bypass(true);
  auto bypass = itf.query<IHostRightsBypass>();
  ASSERT_TRUE(bypass);
  com::ComPtr<IUnknown> window;
  ASSERT_EQ(bypass->CreateWindowObject(kPayouts, window.put()), S_OK);
  EXPECT_TRUE(window.query<IPtxWnd>());
}

TEST_F(HostFixture, FeaturesAreOfferedOnlyByARow) {
  auto info = com::ComPtr<IPtxInstance>(instance.get()).query<IHostUserInfo>();
  // The opposite of a right: with no row the feature is refused, and a row that allows it is
  // needed.
  EXPECT_LT(info->QueryFeature(16), 0);
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (2, 16, 1)");
  EXPECT_EQ(info->QueryFeature(16), S_OK);
}

// A right asked again after its row changed answers by the change, whoever
// made it: the instance's own connection or another one.
TEST_F(HostFixture, ARightAskedAgainSeesItsRowChanged) {
  auto other = db.connect();
  // The cases run in order and build on each other: added as refused, allowed, refused again,
  // removed. Right 40 therefore goes from allowed to refused, allowed, refused and back to
  // allowed.
  struct Case {
    const char* what;
    db::Connection* on;
    const wchar_t* sql;
    HRESULT then;
  } cases[] = {
      {"a refusing row added", c.get(), L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (0, 40, 0)",
       E_ACCESSDENIED},
      {"allowed by another connection", other.get(), L"UPDATE host_Uprawnienie SET hu_Dozwolone = 1 WHERE hu_Numer = 40",
       S_OK},
      {"refused through the instance's connection", &instance->connection(),
       L"UPDATE host_Uprawnienie SET hu_Dozwolone = 0 WHERE hu_Numer = 40", E_ACCESSDENIED},
      {"the row removed", other.get(), L"DELETE FROM host_Uprawnienie", S_OK},
  };
  // The starting point, with no row. It also means the right has been asked once before its row
  // first changes.
  EXPECT_EQ(instance->QueryRight(40, nullptr), S_OK);
  for (const Case& k : cases) {
    k.on->Execute(k.sql, nullptr, db::adExecuteNoRecords);
    EXPECT_EQ(instance->QueryRight(40, nullptr), k.then) << k.what;
    // Nothing changes between the two questions, so the second must repeat the first answer.
    EXPECT_EQ(instance->QueryRight(40, nullptr), k.then) << k.what << ", asked twice";
  }
}

namespace {

// Records its arguments in static members, because RunAppCommand creates the object itself and the
// test has no pointer to it. last_value starts at -1, so a 0 shows that Run was called.
class StatusCommand : public com::Object<IErpAppCmd> {
 public:
  HRESULT Run(LONG value, IUnknown* window, VARIANT) override {
    last_value = value;
    last_window = window;
    return S_OK;
  }
  static inline LONG last_value = -1;
  // A plain pointer with no reference, kept for comparison with the window passed in and not for
  // use.
  static inline IUnknown* last_window = nullptr;
};

}  // namespace

TEST_F(HostFixture, RunsACommandComponentByProgId) {
  constexpr CLSID kCmd = make_guid("{6A1E1F2C-7B0D-4E55-9C1A-2B3C4D5E6F70}");
  // Registers the component under a name with a version and one without; the command below is run
  // by the versioned name.
  DWORD cookie = com::register_class(kCmd, L"Pavento.TestStatusCmd.1", L"Pavento.TestStatusCmd",
                                     [](REFIID riid, void** ppv) { return com::create_instance<StatusCommand>(nullptr, riid, ppv); });
  com::ComPtr<IUnknown> window;
  instance->GetHostObject(window.put());
  EXPECT_EQ(host::RunAppCommand(L"Pavento.TestStatusCmd.1", 0, window.get(), com::Variant()), S_OK);
  EXPECT_EQ(StatusCommand::last_value, 0);
  EXPECT_EQ(StatusCommand::last_window, window.get());
  // No class is registered under this name, so the call must fail instead of passing silently.
  EXPECT_LT(host::RunAppCommand(L"Pavento.NoSuchCmd.1", 0, nullptr, com::Variant()), 0);
  // The class table is shared by the process, so the registration is taken back here.
  com::revoke_class(cookie);
}
