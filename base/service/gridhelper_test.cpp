// The grid helper of a list window on the running host instance: the user's
// active saved filter kept with the window's state, and the grid helper's
// operations that the automation module calls.
#include <gtest/gtest.h>

#include "base/automation/support.h"
#include "base/service/gridhelper.h"
#include "base/service/svc_testing.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"

using namespace svctest;
using com::ComPtr;
using com::Variant;

namespace {

constexpr LONG kUser = 4;

class GridHelperHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pavento_gridhelper_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    ::setenv("PAVENTO_APPDATA", (dir_ / "appdata").c_str(), 1);
    settings::reset_store();
    cookies_ = {TestItem::Register(), TestListSvc::Register()};
    auto c = db.connect();
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (4, N'listy', N'Ewa Listowa')",
             L"CREATE TABLE tst_Pozycja (tp_Id int PRIMARY KEY, tp_Nazwa nvarchar(400) NOT NULL, tp_Kwota money NULL)",
             L"INSERT INTO tst_Pozycja VALUES (1, N'Pierwsza', 100)",
             L"INSERT INTO tst_Pozycja VALUES (2, N'Druga', NULL)",
             L"INSERT INTO tst_Pozycja VALUES (3, N'Trzecia', 5)",
             L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) "
             L"VALUES (1, NULL, N'Pozycje', N'Pavento.TestList.1')",
             L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje', 4, N'Z kwotą', N'tp_Kwota IS NOT NULL')",
             L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje', 5, N'Cudzy', N'tp_Id = 1')",
         })
      c->Execute(sql, nullptr, db::adExecuteNoRecords);
    host::data::install();
    instance = host::HostInstance::Open(db.path(), kUser);
  }
  void TearDown() override {
    Close();
    instance.reset();
    host::set_data_provider_maker({});
    for (DWORD c : cookies_) com::revoke_class(c);
    ::unsetenv("PAVENTO_APPDATA");
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Open() {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Pavento.TestList.1", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    ASSERT_EQ(erp->SetModuleId(1), S_OK);
    ASSERT_EQ(erp.query<IPtxService>()->Init(instance->unknown(), Variant()), S_OK);
    ASSERT_EQ(erp.query<IPtxServiceView>()->CreateView(static_cast<IPtxWnd*>(&instance->window()), instance->unknown()),
              S_OK);
    list = dynamic_cast<TestListView*>(static_cast<TestListSvc*>(erp.get())->GetView());
    ASSERT_NE(list, nullptr);
  }
  void Close() {
    if (erp) erp.query<IPtxServiceView>()->CloseView();
    erp.reset();
    list = nullptr;
  }
  std::vector<std::wstring> Rows() { return GridNames(*list->GetGrid()); }
  // The stored state of the window's configuration for the user.
  std::vector<uint8_t> Stored() {
    auto rs = instance->connection().Execute(
        L"SELECT vwcg_FiltersData FROM vwcg_Konfiguracja WHERE vwcg_Section = N'Test.Pozycje' AND vwcg_User = 4");
    if (rs->EndOfFile()) return {};
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    if (v.vt != (VT_ARRAY | VT_UI1)) return {};
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + v.parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(v.parray);
    return out;
  }

  std::filesystem::path dir_;
  std::vector<DWORD> cookies_;
  host::testing::TestDatabase db;
  ComPtr<host::HostInstance> instance;
  ComPtr<IErpService> erp;
  TestListView* list = nullptr;
};

using Names_ = std::vector<std::wstring>;

// The bytes of a counted text.
void Text(std::vector<uint8_t>& out, std::wstring_view t) {
  const uint32_t n = static_cast<uint32_t>(t.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (wchar_t c : t) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
  }
}

TEST_F(GridHelperHost, ActiveFilterIsKeptWithTheWindowStateAndTakenFromTheHost) {
  Open();
  LONG count = 0;
  ASSERT_EQ(list->GetGridCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Rows(), (Names_{L"Pierwsza", L"Druga", L"Trzecia"}));

  // The user picks a saved filter of theirs; another user's and unknown ones are refused.
  ASSERT_EQ(list->ApplySavedFilter(1, L"Z kwotą"), S_OK);
  EXPECT_EQ(Rows(), (Names_{L"Pierwsza", L"Trzecia"}));
  EXPECT_EQ(list->ApplySavedFilter(1, L"Cudzy"), E_INVALIDARG);
  EXPECT_EQ(list->ApplySavedFilter(1, L"Nieznany"), E_INVALIDARG);
  EXPECT_EQ(list->ApplySavedFilter(2, L"Z kwotą"), E_INVALIDARG);
  EXPECT_EQ(list->GetContainer().GetActiveFilterName(), L"Z kwotą");
  EXPECT_EQ(Rows(), (Names_{L"Pierwsza", L"Trzecia"}));
  Close();

  // The state: version, the panel's value, then the filter's name and condition.
  std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0};
  Text(want, L"Z kwotą");
  Text(want, L"tp_Kwota IS NOT NULL");
  EXPECT_EQ(Stored(), want);

  // The user changed the filter in the host since: its new condition is used,
  // not the text stored with the window.
  instance->connection().Execute(L"UPDATE host_FiltrZapisany SET hfz_Sql = N'tp_Kwota IS NULL' WHERE hfz_Uzytkownik = 4",
                                 nullptr, db::adExecuteNoRecords);
  Open();
  EXPECT_EQ(list->GetContainer().GetActiveFilterName(), L"Z kwotą");
  EXPECT_EQ(Rows(), (Names_{L"Druga"}));
  Close();

  // The filter was removed in the host: the window opens without one.
  instance->connection().Execute(L"DELETE FROM host_FiltrZapisany WHERE hfz_Uzytkownik = 4", nullptr,
                                 db::adExecuteNoRecords);
  Open();
  EXPECT_TRUE(list->GetContainer().GetActiveFilterName().empty());
  EXPECT_EQ(Rows(), (Names_{L"Pierwsza", L"Druga", L"Trzecia"}));
}

TEST_F(GridHelperHost, StateWithoutFiltersAndHostWithoutSavedFilters) {
  // A state stored before the window kept filters: the panel's part only.
  const std::vector<uint8_t> old = {1, 0, 0, 0, 1, 0, 0, 0};
  Variant blob;
  blob.vt = VT_ARRAY | VT_UI1;
  blob.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(old.size()));
  void* data = nullptr;
  SafeArrayAccessData(blob.parray, &data);
  std::copy(old.begin(), old.end(), static_cast<uint8_t*>(data));
  SafeArrayUnaccessData(blob.parray);
  instance->connection().Execute(
      L"INSERT INTO vwcg_Konfiguracja (vwcg_Section, vwcg_User, vwcg_FiltersData) VALUES (N'Test.Pozycje', 4, ?)",
      {blob});
  Open();
  EXPECT_TRUE(static_cast<TestFilter*>(list->GetFilterPane())->onlyAmount_) << "the panel's part is read";
  EXPECT_TRUE(list->GetContainer().GetActiveFilterName().empty());
  EXPECT_EQ(Rows(), (Names_{L"Pierwsza", L"Trzecia"}));
  Close();

  // Without the host's saved filters nothing is chosen, written or read.
  instance->offer_saved_filters(false);
  Open();
  EXPECT_EQ(list->ApplySavedFilter(1, L"Z kwotą"), E_NOTIMPL);
  EXPECT_EQ(list->ApplySavedFilter(1, L""), S_OK) << "no filter needs no host";
  ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  EXPECT_EQ(list->SaveActiveFilters(s.get()), S_FALSE);
  EXPECT_EQ(list->RestoreActiveFilters(s.get()), S_FALSE);
  Close();
  EXPECT_EQ(Stored(), old);
}

// Records the grid each call of the module's operations reaches.
std::vector<LONG> g_made;
HRESULT record_grid(std::shared_ptr<GridLink> link, IDispatch** out) {
  g_made.push_back(link->index);
  *out = nullptr;
  return link->helper && link->helper->GetGridContainer(link->index) ? S_OK : E_UNEXPECTED;
}

TEST_F(GridHelperHost, GridOperationsOfTheListService) {
  g_made.clear();
  SetGridObjectFactory(&record_grid);
  Open();
  auto support = erp.query<IQVAListSupport>();
  ASSERT_TRUE(support);
  IDispatch* out = nullptr;
  struct Case {
    LONG operation;
    Variant value;
    HRESULT hr;
  };
  const Case cases[] = {
      {1, Variant(), S_OK},                      // the grid, whatever the value
      {2, Variant(LONG{1}), S_OK},
      {2, Variant(L"1"), S_OK},                  // a number in text
      {2, Variant(LONG{2}), E_INVALIDARG},       // one grid only
      {2, Variant(LONG{0}), E_INVALIDARG},
      {2, Variant(), E_INVALIDARG},              // no value
      {2, Variant(L"abc"), DISP_E_TYPEMISMATCH},
      {3, Variant(LONG{1}), E_INVALIDARG},
  };
  for (const Case& k : cases)
    EXPECT_EQ(support->GetGridObject(k.operation, k.value, &out), k.hr) << k.operation;
  EXPECT_EQ(g_made, (std::vector<LONG>{1, 1, 1}));
  EXPECT_EQ(support->GetGridObject(1, Variant(), nullptr), E_POINTER);
  erp.query<IPtxServiceView>()->CloseView();
  EXPECT_EQ(support->GetGridObject(1, Variant(), &out), E_FAIL) << "no open window";
  SetGridObjectFactory(nullptr);
  support.reset();
  erp.reset();
}

}  // namespace
