// A selection list of the fixture rows of tst_Pozycja with its window, and a
// call-back that notes each choice, and the lookup's result.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/service/lookup.h"
#include "base/service/svc_testing.h"
#include "platform/db/ado.h"
#include "platform/ui/testing.h"

namespace svctest {

inline constexpr UINT IDC_LIST = 3001;

class TestLookupDlg : public CPtxLookupDlg {
 public:
  TestLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent) : CPtxLookupDlg(lookup, Template(), parent) {
    SetGridControl(IDC_LIST);
  }
  static ui::DialogTemplate Template() {
    return ui::testing::OkCancelTemplate(L"Wybierz pozycję", {{ui::Kind::Grid, IDC_LIST}});
  }
  void SetupGrid() override {
    com::throw_if_failed(GetContainer().SetConfig(&kList, kCols, 3, kTables, 1, nullptr, nullptr));
  }
};

class TestLookup final : public CComPtxLookup {
 public:
  int ShowDialog(ui::CWnd* parent) override {
    TestLookupDlg dlg(this, parent);
    return static_cast<int>(dlg.DoModal());
  }
  void FillResultRow(db::Recordset* row) override { SetResultName(row->Fields()->Item(L"tp_Nazwa")->Value().to_wstring()); }
};

class ChoiceCallback final : public com::Object<IPtxLookupCallback> {
 public:
  HRESULT OnSelected(IUnknown* row) override {
    com::ComPtr<db::Recordset> rs;
    if (!row || FAILED(row->QueryInterface(iid_of<db::Recordset>(), rs.put_void()))) return E_POINTER;
    chosen.emplace_back(rs->Fields()->Item(L"ID")->Value().to_long(), rs->Fields()->Item(L"Nazwa")->Value().to_wstring());
    return S_OK;
  }
  std::vector<std::pair<LONG, std::wstring>> chosen;
};

// What the user chose in the selection window, as the lookup gives it.
inline com::ComPtr<db::Recordset> LookupResult(IPtxLookup* lookup) {
  com::ComPtr<IUnknown> u;
  EXPECT_EQ(lookup->GetResult(u.put()), S_OK);
  com::ComPtr<db::Recordset> rs;
  if (u) u->QueryInterface(iid_of<db::Recordset>(), rs.put_void());
  return rs;
}

}  // namespace svctest
