// The selection window of pay-component templates over the company's rows.
#include "place/lookup_wzorce.h"

#include <gtest/gtest.h>

#include "place/vedor_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace {

using ui::testing::ScriptedUser;

class Wzorce final : public CComPtxLookup {
 public:
  int ShowDialog(ui::CWnd* parent) override {
    vedor::CWzorceSklPlacLookupDlg dlg(this, parent);
    return static_cast<int>(dlg.DoModal());
  }
  void FillResultRow(db::Recordset* row) override {
    SetResultName(row->Fields()->Item(L"wsp_Nazwa")->Value().to_wstring());
  }
};

class WzorceTest : public vedor::testing::VedorFixture {};

TEST_F(WzorceTest, ListsTheTemplatesWithTheirColumnsAndGivesTheChosenOne) {
  exec(L"INSERT INTO sl_WzorzecSkladnikaPlacowego VALUES (1, N'Wynagrodzenie zasadnicze', 1, 0, 1, 1, 1, 1), "
       L"(2, N'Dieta', 0, 1, 0, 0, 0, 0)");
  auto lookup = com::make<Wzorce>();
  IPtxLookup* list = static_cast<IPtxLookup*>(lookup.get());
  ASSERT_EQ(list->Init(provider(), com::Variant()), S_OK);
  ScriptedUser user;
  user.Do(L"the grid", [](ui::CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), L"Wzorce składników płacowych");
        auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(vedor::IDC_WZORCE_GRID);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetRowCount(), 2);
        EXPECT_GE(grid->FindColumn(L"Nazwa"), 0);
        EXPECT_GE(grid->FindColumn(L"Opodatkowany"), 0);
        EXPECT_LT(grid->FindColumn(L"Identyfikator"), 0);  // the key is not shown
      })
      .PickRow(vedor::IDC_WZORCE_GRID, 1)
      .Press(IDOK);
  ASSERT_EQ(static_cast<IPtxView*>(lookup.get())->ShowModal(nullptr, provider()), S_OK);
  com::ComPtr<IUnknown> u;
  ASSERT_EQ(list->GetResult(u.put()), S_OK);
  auto rs = u.query<db::Recordset>();
  ASSERT_TRUE(rs);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"Wynagrodzenie zasadnicze");
  EXPECT_EQ(rs->Fields()->Item(L"ID")->Value().to_long(), 1);
}

TEST(WzorceColumns, CheckBoxCellsAndShortTitles) {
  auto cols = vedor::CWzorceSklPlacLookupDlg::Columns();
  ASSERT_EQ(cols.size(), 8u);
  int checkBoxes = 0;
  for (const CBroColInfo& c : cols)
    if (c.lpszControl && std::wstring_view(c.lpszControl) == L"cx=15\ncy=15\nval=0\n1") ++checkBoxes;
  EXPECT_EQ(checkBoxes, 5);
  EXPECT_STREQ(cols[4].lpszHeader, L"EmRe");
  EXPECT_STREQ(cols[5].lpszHeader, L"ChWy");
  EXPECT_STREQ(cols[6].lpszHeader, L"Z");
  EXPECT_EQ(cols[1].nWidth, 150);
}

}  // namespace
