// The grid helper of a list window on the running host instance: the user's
// active saved filter kept with the window's state, and the grid helper's
// operations that the automation module calls.
#include <gtest/gtest.h>

#include "base/automation/support.h"
#include "base/service/gridhelper.h"
#include "base/service/host_testing.h"

using namespace svctest;
using com::ComPtr;
using com::Variant;

namespace {

class GridHelperHost : public HostInstanceTest {
 protected:
  void SetUp() override {
    cookies_ = {TestItem::Register(), TestListSvc::Register()};
    OpenInstance({
        L"INSERT INTO tst_Pozycja VALUES (3, N'Trzecia', 5)",
        L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) "
        L"VALUES (1, NULL, N'Pozycje', N'Pavento.TestList.1')",
        L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje', 4, N'Z kwotą', N'tp_Kwota IS NOT NULL')",
        L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje', 5, N'Cudzy', N'tp_Id = 1')",
    });
  }
  void TearDown() override {
    Close();
    HostInstanceTest::TearDown();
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
  std::vector<uint8_t> Stored() { return StoredFilters(L"Test.Pozycje"); }

  ComPtr<IErpService> erp;
  TestListView* list = nullptr;
};

using Names_ = std::vector<std::wstring>;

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
  AppendCountedText(want, L"Z kwotą");
  AppendCountedText(want, L"tp_Kwota IS NOT NULL");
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
