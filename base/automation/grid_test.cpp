// The grid automation object as a script reaches it, over the two grids of
// a split list's helper.
#include <gtest/gtest.h>

#include "base/automation/grid.h"
#include "platform/com/dispatch.h"
#include "platform/db/ado.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_testing.h"

using com::ComPtr;
using com::Variant;

namespace {

using varimo::testing::Col;
using varimo::testing::kList;
using varimo::testing::kTables;

const CBroColInfo kCols[] = {Col(1, L"tp_Id", L"tp_Id", bftText, 0), Col(2, L"tp_Nazwa", L"tp_Nazwa", bftText, 100)};

class SplitLists : public CErpSplitGridHelper {
 public:
  SplitLists(CBaseCnt& a, CBaseCnt& b) : CErpSplitGridHelper(a, b) {}
  IUnknown* GetGridInstance() const override { return nullptr; }
  HRESULT RefreshGrid(LONG index) override {
    refreshed.push_back(index);
    return CErpSplitGridHelper::RefreshGrid(index);
  }
  std::vector<LONG> refreshed;
};

class GridObject : public ::testing::Test {
 protected:
  void SetUp() override {
    con = db::Connection::Create();
    con->Open(L":memory:");
    Exec(L"CREATE TABLE tst_Pozycja (tp_Id int PRIMARY KEY, tp_Nazwa nvarchar(50), tp_Dolna bit)");
    Exec(L"INSERT INTO tst_Pozycja VALUES (1, 'a', 0)");
    Exec(L"INSERT INTO tst_Pozycja VALUES (2, 'b', 1)");
    Exec(L"INSERT INTO tst_Pozycja VALUES (3, 'c', 0)");
    for (CListCnt* c : {&upper, &lower}) {
      c->SetConnection(con.get(), 1);
      ASSERT_EQ(c->SetConfig(&kList, kCols, 2, kTables, 1, nullptr, nullptr), S_OK);
    }
    lower.SetUserWhere(L"tp_Dolna = 1");
    ASSERT_EQ(upper.Refresh(), S_OK);
    ASSERT_EQ(lower.Refresh(), S_OK);
    helper = std::make_unique<SplitLists>(upper, lower);
    qva::EnableGridObjects();
  }
  void Exec(const wchar_t* sql) { con->Execute(sql, nullptr, db::adExecuteNoRecords); }
  ComPtr<IDispatch> Grid(LONG index) {
    ComPtr<IDispatch> g;
    EXPECT_EQ(helper->GetGridAutomation(index, g.put()), S_OK);
    return g;
  }
  static Variant Get(IDispatch* d, const wchar_t* name, HRESULT want = S_OK) {
    Variant r;
    EXCEPINFO ex{};
    HRESULT hr = com::invoke_by_name(d, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &r, &ex);
    EXPECT_EQ(hr == DISP_E_EXCEPTION ? ex.scode : hr, want) << com::to_utf8(name);
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrHelpFile);
    return r;
  }
  static std::vector<LONG> Ids(const Variant& v) {
    std::vector<LONG> out;
    EXPECT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
    if (v.vt != (VT_ARRAY | VT_VARIANT)) return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
      Variant e;
      SafeArrayGetElement(v.parray, &i, &e);
      EXPECT_EQ(e.vt, VT_I4);
      out.push_back(e.lVal);
    }
    return out;
  }

  com::ComPtr<db::Connection> con;
  CListCnt upper, lower;
  std::unique_ptr<SplitLists> helper;
};

TEST_F(GridObject, ScriptReadsRowsCurrentAndChosenIdsAndRefreshes) {
  LONG count = 0;
  ASSERT_EQ(helper->GetGridCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  for (LONG bad : {0, 3, -1}) {
    IDispatch* d = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(helper->GetGridAutomation(bad, &d), E_INVALIDARG) << bad;
    EXPECT_EQ(d, nullptr);
  }

  ComPtr<IDispatch> g1 = Grid(1), g2 = Grid(2);
  ASSERT_TRUE(g1 && g2);
  EXPECT_EQ(Get(g1.get(), L"LiczbaWierszy").to_long(), 3);
  EXPECT_EQ(Get(g2.get(), L"liczbawierszy").to_long(), 1) << "grid 2 is the lower list";

  upper.GetGrid()->SetCurrentRow(-1);
  EXPECT_EQ(Get(g1.get(), L"IdBiezacego").vt, VT_EMPTY);
  EXPECT_TRUE(Ids(Get(g1.get(), L"ZaznaczoneId")).empty());
  const LONG chosen[] = {3, 1};
  ASSERT_EQ(upper.SelectRowsFromIDs(chosen), S_OK);
  EXPECT_EQ(Get(g1.get(), L"IdBiezacego").to_long(), 3);
  EXPECT_EQ(Ids(Get(g1.get(), L"ZaznaczoneId")), (std::vector<LONG>{1, 3})) << "in grid order";

  Exec(L"INSERT INTO tst_Pozycja VALUES (4, 'd', 1)");
  Get(g2.get(), L"Odswiez");
  EXPECT_EQ(helper->refreshed, (std::vector<LONG>{2}));
  EXPECT_EQ(Get(g2.get(), L"LiczbaWierszy").to_long(), 2);
  EXPECT_EQ(Get(g1.get(), L"LiczbaWierszy").to_long(), 3) << "list 1 was not read again";
}

TEST_F(GridObject, OwnedByAModuleAndCutOffWithItsWindow) {
  ComPtr<IDispatch> g1 = Grid(1), g2 = Grid(2);
  auto engine = g1.query<QVE::IObject>();
  ASSERT_TRUE(engine);
  // Without an owner a script gets no parent; with one, the owner.
  Get(g1.get(), L"Rodzic", E_UNEXPECTED);
  auto owner = g2.query<QVE::IObject>();
  ASSERT_EQ(engine->SetOwner(owner.get()), S_OK);
  Variant parent = Get(g1.get(), L"Rodzic");
  ASSERT_EQ(parent.vt, VT_DISPATCH);
  ComPtr<IUnknown> a, b;
  parent.pdispVal->QueryInterface(IID_IUnknown, a.put_void());
  g2->QueryInterface(IID_IUnknown, b.put_void());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(Get(g1.get(), L"OpisObiektu").to_wstring(), L"Obiekt Qv dla Aplikacji");
  engine->SetOwner(nullptr);

  helper.reset();  // the window goes
  Get(g1.get(), L"LiczbaWierszy", qva::CO_E_OBJNOTCONNECTED);
  Get(g2.get(), L"Odswiez", qva::CO_E_OBJNOTCONNECTED);
  Get(g1.get(), L"IdBiezacego", qva::CO_E_OBJNOTCONNECTED);
}

}  // namespace
