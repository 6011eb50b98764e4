// The selection window of pay-component templates over the company's rows.
#include "place/lookup_wzorce.h"

#include <gtest/gtest.h>

#include "base/service/filterpanel.h"
#include "base/service/lookup_testing.h"
#include "base/service/titlewnd.h"
#include "base/service/view.h"
#include "place/vedor_ids.h"
#include "place/vedor_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace {

using ui::testing::ScriptedUser;

class WzorceTest : public vedor::testing::VedorFixture {
 protected:
  void SetUp() override {
    VedorFixture::SetUp();
    exec(L"DELETE FROM sl_WzorzecSkladnikaPlacowego");
    exec(L"INSERT INTO sl_WzorzecSkladnikaPlacowego (wsp_Id, wsp_Nazwa, wsp_PodstOpodatkowania, wsp_ZwolnienieZPodatku, "
         L"wsp_PodstSklUbEmerRent, wsp_PodstSklUbChorWyp, wsp_PodstSklUbZdr, wsp_Naliczany) VALUES "
         L"(1, N'Wynagrodzenie zasadnicze', 1, 0, 1, 1, 1, 1), (2, N'Dieta', 0, 1, 0, 0, 0, 0)");
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"Vedor.WzSklPlacLookup.1", &clsid), S_OK);
    ASSERT_EQ(clsid, CLSID_CoWzSklPlacLookup);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxLookup, list.put_void()), S_OK);
    ASSERT_EQ(list->Init(provider(), com::Variant()), S_OK);
    view = list.query<IPtxView>();
    ASSERT_TRUE(view);
  }
  com::ComPtr<db::Recordset> Result() { return svctest::LookupResult(list.get()); }
  com::ComPtr<IPtxLookup> list;
  com::ComPtr<IPtxView> view;
};

TEST_F(WzorceTest, ListsTheTemplatesWithTheirColumnsAndGivesTheChosenOne) {
  {
    ScriptedUser user;
    user.Do(L"the grid", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Wzorce składników płacowych");
          EXPECT_EQ(d.GetDlgItemText(IDOK), L"OK");
          EXPECT_EQ(d.GetDlgItemText(IDCANCEL), L"Anuluj");
          auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(vedor::IDC_WZORCE_GRID);
          ASSERT_NE(grid, nullptr);
          EXPECT_EQ(grid->GetRowCount(), 2);
          EXPECT_GE(grid->FindColumn(L"Nazwa"), 0);
          EXPECT_GE(grid->FindColumn(L"Opodatkowany"), 0);
          EXPECT_LT(grid->FindColumn(L"Identyfikator"), 0);  // the key is not shown
        })
        .PickRow(vedor::IDC_WZORCE_GRID, 1)
        .Press(IDOK);
    ASSERT_EQ(view->ShowModal(nullptr, provider()), S_OK);
  }
  auto rs = Result();
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  // the rows come in name order: the second one is id 1
  EXPECT_EQ(rs->Fields()->Item(L"ID")->Value().to_long(), 1);
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"Wynagrodzenie zasadnicze");
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);
  }
  EXPECT_EQ(Result()->RecordCount(), 0) << "cancelled: nothing chosen";
}

TEST_F(WzorceTest, WithACallBackEachChoiceIsHandedOverAndTheWindowStays) {
  auto cb = com::make<svctest::ChoiceCallback>();
  ui::CDialog ownerDlg(ui::DialogTemplate{L"Właściciel", {}, {}});
  ownerDlg.Create();
  auto owner = MakeWindowObject(&ownerDlg, static_cast<IPtxLookupCallback*>(cb.get()));
  {
    ScriptedUser user;
    user.Do(L"choosing buttons",
            [&](ui::CDialog& d) {
              EXPECT_EQ(d.GetDlgItemText(IDOK), L"Wybierz");
              EXPECT_EQ(d.GetDlgItemText(IDCANCEL), L"Zamknij");
            })
        .PickRow(vedor::IDC_WZORCE_GRID, 0)
        .Press(IDOK)
        .PickRow(vedor::IDC_WZORCE_GRID, 1)
        .Press(IDOK)
        .Do(L"still open", [](ui::CDialog& d) { EXPECT_FALSE(d.IsEnded()); })
        .Press(IDCANCEL);
    EXPECT_EQ(view->ShowModal(owner.get(), provider()), S_FALSE) << "closed with Zamknij";
  }
  EXPECT_EQ(cb->chosen,
            (std::vector<std::pair<LONG, std::wstring>>{{2, L"Dieta"}, {1, L"Wynagrodzenie zasadnicze"}}));
  EXPECT_EQ(Result()->RecordCount(), 2);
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
