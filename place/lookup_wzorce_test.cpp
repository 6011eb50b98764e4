// The selection window of pay-component templates over the company's rows.
#include "place/lookup_wzorce.h"

#include <gtest/gtest.h>

#include "base/service/filterpanel.h"
#include "base/service/lookup_testing.h"
#include "base/service/titlewnd.h"
#include "base/service/view.h"
#include "place/creators.h"
#include "place/vedor_ids.h"
#include "place/vedor_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/grid_format.h"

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
    // the list's own face, of the same object
    com::ComPtr<IWzSklPlacLookup> face = list.query<IWzSklPlacLookup>();
    ASSERT_TRUE(face);
    EXPECT_EQ(com::ComPtr<IPtxLookup>(face.query<IPtxLookup>()).get(), list.get());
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
          EXPECT_NE(d.GetDlgItem(16740), nullptr) << "the background panel";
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
  ASSERT_EQ(cols.size(), 9u);
  int checkBoxes = 0;
  for (const CBroColInfo& c : cols)
    if (c.lpszControl && std::wstring_view(c.lpszControl) == L"cx=15\ncy=15\nval=0\n1") ++checkBoxes;
  EXPECT_EQ(checkBoxes, 5);
  EXPECT_STREQ(cols[4].lpszHeader, L"EmRe");
  EXPECT_STREQ(cols[5].lpszHeader, L"ChWy");
  EXPECT_STREQ(cols[6].lpszHeader, L"Z");
  EXPECT_EQ(cols[1].nWidth, 150);
  // who pays: the flag's two texts; counted: plus/minus
  EXPECT_STREQ(cols[8].lpszExpression, L"wsp_PlatnyPracodawca");
  EXPECT_STREQ(cols[8].lpszCaption, L"Płatny");
  EXPECT_EQ(cols[8].nWidth, 50);
  EXPECT_EQ(varimo::GridCellFormat(cols[8].nKind, cols[8].lpszFormat).Format(com::Variant(false)), L"Pracodawca");
  EXPECT_EQ(varimo::GridCellFormat(cols[8].nKind, cols[8].lpszFormat).Format(com::Variant(true)), L"ZUS");
  EXPECT_EQ(varimo::GridCellFormat(cols[7].nKind, cols[7].lpszFormat).Format(com::Variant(true)), L"+");
}

TEST_F(WzorceTest, ThePayerColumnIsShownAndTheWindowHoldsTheInstance) {
  ScriptedUser user;
  user.Do(L"the grid", [&](ui::CDialog& d) {
        auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(vedor::IDC_WZORCE_GRID);
        ASSERT_NE(grid, nullptr);
        EXPECT_GE(grid->FindColumn(L"Płatny"), 0);
        auto& dlg = dynamic_cast<vedor::CWzorceSklPlacLookupDlg&>(d);
        EXPECT_EQ(dlg.Instance(), provider());
      })
      .Cancel();
  EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);
}

TEST_F(WzorceTest, AnEmptyTableOpensEmptyAndGivesNothing) {
  exec(L"DELETE FROM sl_WzorzecSkladnikaPlacowego");
  {
    ScriptedUser user;
    user.Do(L"empty", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(vedor::IDC_WZORCE_GRID)->GetRowCount(), 0);
        })
        .Press(IDOK)
        .Answer(IDOK)
        .Cancel();
    EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);
  }
  EXPECT_EQ(Result()->RecordCount(), 0);
}

// An outer object holding the list as its part: what it does not answer
// itself it asks the part for.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return part ? part->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  com::ComPtr<IUnknown> part;
  ULONG refs = 1;
};

TEST_F(WzorceTest, MadeAsAPartItAnswersThroughItsControllingUnknown) {
  Outer outer;
  IUnknown* inner = nullptr;
  // the module's class factory hands the outer object to the creator
  ASSERT_EQ(vedor::kCreators.wzlookup(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  outer.part = com::ComPtr<IUnknown>::attach(inner);
  IUnknown* asked = nullptr;
  EXPECT_EQ(vedor::kCreators.wzlookup(&outer, IID_IPtxLookup, reinterpret_cast<void**>(&asked)),
            CLASS_E_NOAGGREGATION)
      << "a part is asked for IUnknown only";
  com::ComPtr<IPtxLookup> part;
  ASSERT_EQ(outer.QueryInterface(IID_IPtxLookup, part.put_void()), S_OK);
  // its own face, answered through the outer object too
  com::ComPtr<IWzSklPlacLookup> face;
  ASSERT_EQ(outer.QueryInterface(iid_of<IWzSklPlacLookup>(), face.put_void()), S_OK);
  com::ComPtr<IUnknown> faceIdentity;
  ASSERT_EQ(face->QueryInterface(IID_IUnknown, faceIdentity.put_void()), S_OK);
  EXPECT_EQ(faceIdentity.get(), static_cast<IUnknown*>(&outer));
  faceIdentity.reset();
  face.reset();
  // the part's interfaces give the outer object's identity and count
  com::ComPtr<IUnknown> identity;
  ASSERT_EQ(part->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
  EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
  const ULONG before = outer.refs;
  part->AddRef();
  EXPECT_EQ(outer.refs, before + 1);
  part->Release();
  ASSERT_EQ(part->Init(provider(), com::Variant()), S_OK);
  {
    ScriptedUser user;
    user.PickRow(vedor::IDC_WZORCE_GRID, 0).Press(IDOK);
    ASSERT_EQ(com::ComPtr<IPtxView>(part.query<IPtxView>())->ShowModal(nullptr, provider()), S_OK);
  }
  auto rs = svctest::LookupResult(part.get());
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"Dieta");
  identity.reset();
  part.reset();
  outer.part.reset();
}

}  // namespace
