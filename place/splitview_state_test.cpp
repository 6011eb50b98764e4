// The split grid window's two grids on the running host instance: the grids
// by index as a script reaches them, and the user's active saved filters of
// both lists kept with the window's state.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/automation/grid.h"
#include "base/service/host_testing.h"
#include "place/splitview.h"
#include "platform/com/dispatch.h"

namespace {

using namespace svctest;
using com::ComPtr;
using com::Variant;
using Names_ = std::vector<std::wstring>;

// List 1 of every row, list 2 of the rows the window's second condition gives.
class SavedLists final : public vedor::CPtxSplitGridView {
 public:
  explicit SavedLists(IUnknown* host) : CPtxSplitGridView(nullptr, nullptr, host) {
    com::throw_if_failed(GetList1().SetConfig(&kList, kCols, 3, kTables, 1, host, L"Test.Pozycje"));
    com::throw_if_failed(GetList2().SetConfig(&kList, kCols, 3, kTables, 1, host, L"Test.Pozycje.Dolne"));
    SetFilterConditions(L"", L"tp_Id > 1");
  }
  std::wstring GetCaptionText() const override { return L"Pozycje"; }
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override { return std::make_unique<TestFilter>(this); }
};

class SplitGridHost : public HostInstanceTest {
 protected:
  void SetUp() override {
    OpenInstance({
        L"INSERT INTO tst_Pozycja VALUES (3, N'Trzecia', 5)",
        L"INSERT INTO tst_Pozycja VALUES (4, N'Czwarta', NULL)",
        L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje', 4, N'Z kwotą', N'tp_Kwota IS NOT NULL')",
        L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje.Dolne', 4, N'Bez kwoty', N'tp_Kwota IS NULL')",
        L"INSERT INTO host_FiltrZapisany VALUES (N'Test.Pozycje.Dolne', 5, N'Cudzy', N'tp_Id = 3')",
    });
    parent_.Create();
  }
  void TearDown() override {
    Close();
    SetGridObjectFactory(nullptr);
    parent_.DestroyWindow();
    HostInstanceTest::TearDown();
  }

  SavedLists& Open() {
    view = std::make_unique<SavedLists>(instance->unknown());
    EXPECT_TRUE(view->CreateView(&parent_));
    return *view;
  }
  // As the service closes its window.
  void Close() {
    if (!view) return;
    view->OnCloseView();
    view->DestroyWindow();
    view.reset();
  }
  Names_ Rows(int list) { return GridNames(*(list == 1 ? view->GetList1() : view->GetList2()).GetGrid()); }
  std::wstring Active(int list) { return (list == 1 ? view->GetList1() : view->GetList2()).GetActiveFilterName(); }
  // The stored state of list 1's configuration for the user.
  std::vector<uint8_t> Stored() { return StoredFilters(L"Test.Pozycje"); }
  LONG RowCountOf(IDispatch* grid) {
    Variant r;
    EXCEPINFO ex{};
    EXPECT_EQ(com::invoke_by_name(grid, L"LiczbaWierszy", DISPATCH_PROPERTYGET, {}, &r, &ex), S_OK);
    return r.to_long();
  }

  ui::CDialog parent_{ui::DialogTemplate{L"Okno", {}, {}}};
  std::unique_ptr<SavedLists> view;
};

TEST_F(SplitGridHost, TwoGridsByIndexGrid1IsList1Grid2IsList2) {
  qva::EnableGridObjects();
  Open();
  ASSERT_EQ(Rows(1), (Names_{L"Pierwsza", L"Druga", L"Trzecia", L"Czwarta"}));
  ASSERT_EQ(Rows(2), (Names_{L"Druga", L"Trzecia", L"Czwarta"}));
  CErpGridHelper* helper = view->GetGridHelper();
  ASSERT_NE(helper, nullptr);
  LONG count = 0;
  ASSERT_EQ(helper->GetGridCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(helper->GetGridContainer(1), &view->GetList1());
  EXPECT_EQ(helper->GetGridContainer(2), &view->GetList2());

  // As the module's automation asks the window: the grid of an index.
  ComPtr<IDispatch> g1, g2, first;
  ASSERT_EQ(view->GetGridObject(2, Variant(LONG{1}), g1.put()), S_OK);
  ASSERT_EQ(view->GetGridObject(2, Variant(LONG{2}), g2.put()), S_OK);
  ASSERT_EQ(view->GetGridObject(1, Variant(), first.put()), S_OK);
  EXPECT_EQ(RowCountOf(g1.get()), 4);
  EXPECT_EQ(RowCountOf(g2.get()), 3);
  EXPECT_EQ(RowCountOf(first.get()), 4) << "operation 1 is grid 1";
  for (LONG bad : {0, 3, -1}) {
    IDispatch* out = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(view->GetGridObject(2, Variant(bad), &out), E_INVALIDARG) << bad;
    EXPECT_EQ(out, nullptr) << bad;
  }
}

TEST_F(SplitGridHost, ActiveFiltersOfBothListsAreKeptWithTheWindowState) {
  Open();
  ASSERT_EQ(view->ApplySavedFilter(1, L"Z kwotą"), S_OK);
  ASSERT_EQ(view->ApplySavedFilter(2, L"Bez kwoty"), S_OK);
  EXPECT_EQ(Rows(1), (Names_{L"Pierwsza", L"Trzecia"}));
  EXPECT_EQ(Rows(2), (Names_{L"Druga", L"Czwarta"}));
  EXPECT_EQ(view->GetFilterPane()->GetDlgItemText(IDC_INFO), L"Liczba pozycji: 2") << "list 1's rows";
  // Each list has its own filters; another user's and a third grid are refused.
  EXPECT_EQ(view->ApplySavedFilter(1, L"Bez kwoty"), E_INVALIDARG);
  EXPECT_EQ(view->ApplySavedFilter(2, L"Cudzy"), E_INVALIDARG);
  EXPECT_EQ(view->ApplySavedFilter(3, L"Z kwotą"), E_INVALIDARG);
  EXPECT_EQ(Active(1), L"Z kwotą");
  EXPECT_EQ(Active(2), L"Bez kwoty");

  // The view state in a stream: version, the panel's value, then each list's filter.
  ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  ASSERT_EQ(view->SaveViewState(s.get()), S_OK);
  ASSERT_EQ(view->ApplySavedFilter(1, L""), S_OK);
  ASSERT_EQ(view->ApplySavedFilter(2, L""), S_OK);
  ULONGLONG pos = 0;
  s->Seek(0, STREAM_SEEK_SET, &pos);
  ASSERT_TRUE(view->LoadViewState(s.get()));
  EXPECT_EQ(Active(1), L"Z kwotą");
  EXPECT_EQ(Active(2), L"Bez kwoty");
  ASSERT_EQ(view->RefreshView(), S_OK);
  EXPECT_EQ(Rows(1), (Names_{L"Pierwsza", L"Trzecia"}));
  EXPECT_EQ(Rows(2), (Names_{L"Druga", L"Czwarta"}));
  Close();

  std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0};
  AppendCountedText(want, L"Z kwotą");
  AppendCountedText(want, L"tp_Kwota IS NOT NULL");
  AppendCountedText(want, L"Bez kwoty");
  AppendCountedText(want, L"tp_Kwota IS NULL");
  EXPECT_EQ(Stored(), want);

  // The next window starts with both.
  Open();
  EXPECT_EQ(Active(1), L"Z kwotą");
  EXPECT_EQ(Active(2), L"Bez kwoty");
  EXPECT_EQ(Rows(1), (Names_{L"Pierwsza", L"Trzecia"}));
  EXPECT_EQ(Rows(2), (Names_{L"Druga", L"Czwarta"}));
  Close();

  // List 2's filter was removed in the host: list 2 opens without one, list 1 keeps its own.
  instance->connection().Execute(L"DELETE FROM host_FiltrZapisany WHERE hfz_Nazwa = N'Bez kwoty'", nullptr,
                                 db::adExecuteNoRecords);
  Open();
  EXPECT_EQ(Active(1), L"Z kwotą");
  EXPECT_EQ(Active(2), L"");
  EXPECT_EQ(Rows(1), (Names_{L"Pierwsza", L"Trzecia"}));
  EXPECT_EQ(Rows(2), (Names_{L"Druga", L"Trzecia", L"Czwarta"}));
}

TEST_F(SplitGridHost, AStateWithoutFiltersLeavesBothListsWithout) {
  // A state stored before the window kept filters: the version and the panel's value.
  Open();
  ASSERT_EQ(view->ApplySavedFilter(2, L"Bez kwoty"), S_OK);
  ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  WriteStateLong(s.get(), 1);
  WriteStateLong(s.get(), 1);
  ULONGLONG pos = 0;
  s->Seek(0, STREAM_SEEK_SET, &pos);
  ASSERT_TRUE(view->LoadViewState(s.get()));
  EXPECT_TRUE(static_cast<TestFilter*>(view->GetFilterPane())->onlyAmount_) << "the panel's part is read";
  EXPECT_EQ(Active(2), L"Bez kwoty") << "nothing stored for the lists: left as they are";

  ComPtr<IStream> empty;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, empty.put()), S_OK);
  EXPECT_FALSE(view->LoadViewState(empty.get())) << "nothing stored";
  EXPECT_FALSE(view->LoadViewState(nullptr));
  EXPECT_EQ(view->SaveViewState(nullptr), E_POINTER);
}

}  // namespace
