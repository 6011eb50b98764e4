// The colours of object pages: statics, read-only edits and the page itself
// from the colour stock of the page's visual style; number editors, also
// those inside a child dialog of the page, get the same.
#include <gtest/gtest.h>

#include "base/service/propsheet.h"
#include "base/service/svc_testing.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/testing.h"
#include "varimo/stock.h"

using namespace svctest;
using ui::testing::ScriptedUser;

namespace {

// These ids only have to differ from each other: the 20xx ones sit on the page, the 21xx ones in
// the child dialog, and each is looked up on its own parent.
constexpr UINT IDC_LABEL = 2001;
constexpr UINT IDC_READONLY = 2002;
constexpr UINT IDC_EDITABLE = 2003;
constexpr UINT IDC_NUMBER = 2004;
constexpr UINT IDC_NESTED_NUMBER = 2101;
constexpr UINT IDC_NESTED_EDIT = 2102;

// A child dialog in the page, as a field editor sits in it.
class NestedEditor : public ui::CDialog {
 public:
  // Needs the page's window to exist, since the child dialog is created inside it. Both controls
  // are read-only, so they differ only in kind: the test expects the read-only pair for the number
  // editor and the default pair for the plain edit.
  void Make(ui::CWnd* page) {
    CreateDialogWindow(page, true);
    AddControl<ui::CCurrencyEdit>(IDC_NESTED_NUMBER, L"", ES_READONLY);
    AddControl<ui::CEdit>(IDC_NESTED_EDIT, L"", ES_READONLY);
  }
};

// Page with one control of each kind under test. The number editor starts read-only and is
// switched to editable and then disabled by the script, so one control covers three states.
class ColourPage : public CPtxObjectPropertyPage {
 public:
  ColourPage(TestItem* item, int style) : CPtxObjectPropertyPage(static_cast<IPtxItem*>(item), Template()), style_(style) {}
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.caption = L"Kolory";
    t.controls = {{ui::Kind::Static, IDC_LABEL, L"Kwota"},
                  {ui::Kind::Edit, IDC_READONLY, L"", ES_READONLY},
                  {ui::Kind::Edit, IDC_EDITABLE},
                  {ui::Kind::CurrencyEdit, IDC_NUMBER, L"", ES_READONLY}};
    return t;
  }
  // The style is set here and not in the constructor because SetVisualStyle has no effect before
  // the window exists, as KeptPerWindowWhileItExists shows. The child dialog is also made here, as
  // it needs the page's window as its parent.
  BOOL OnInitDialog() override {
    CHookSupp::SetVisualStyle(this, style_);
    nested.Make(this);
    return CPtxObjectPropertyPage::OnInitDialog();
  }
  NestedEditor nested;

 private:
  int style_;
};

class ColourSheet : public CPtxObjectPropertyDlg {
 public:
  // The page is a member, so it is constructed after the base class and can be attached only in
  // the constructor's body.
  ColourSheet(TestItem* item, int style) : CPtxObjectPropertyDlg(static_cast<IPtxItem*>(item), Template(), nullptr), page(item, style) {
    AttachPage(&page);
  }
  static ui::DialogTemplate Template() { return ui::testing::SheetTemplate(L"Pozycja"); }
  ColourPage page;
};

using Pair = std::pair<COLORREF, COLORREF>;  // text, background
// Text comes first and background second, the same order as in Asked, so that the two results can
// be compared directly.
Pair Stock(StockColor text, StockColor back, int style) {
  return {CBroStock::GetColor(text, style), CBroStock::GetColor(back, style)};
}
Pair Asked(ui::CWnd* wnd) {
  const ui::CtlColorRequest r = ui::QueryCtlColors(*wnd);
  return {r.text, r.back};
}

class ObjectPageColours : public ServiceFixture {};

TEST_F(ObjectPageColours, StaticsReadOnlyEditsNumberEditorsAndThePageByStyle) {
  // The two styles differ where the test looks.
  ASSERT_NE(Stock(StockColor::DialogText, StockColor::DialogBack, kVisualStyleSystem),
            Stock(StockColor::DialogText, StockColor::DialogBack, kVisualStyleBase));
  ASSERT_NE(Stock(StockColor::ReadOnlyText, StockColor::ReadOnlyBack, kVisualStyleSystem),
            Stock(StockColor::ReadOnlyText, StockColor::ReadOnlyBack, kVisualStyleBase));
  const Pair kDefault{ui::kDefaultColor, ui::kDefaultColor};

  // Running both styles over the same page proves that the colours follow the style. If the pairs
  // checked above were equal, a page that ignored its style would pass too.
  for (int style : {kVisualStyleSystem, kVisualStyleBase}) {
    SCOPED_TRACE(style);
    const Pair page = Stock(StockColor::DialogText, StockColor::DialogBack, style);
    const Pair readOnly = Stock(StockColor::ReadOnlyText, StockColor::ReadOnlyBack, style);
    // Each style gets a new object and a new sheet, so no window or style is carried over from the
    // pass before.
    auto item = com::make<TestItem>();
    ASSERT_EQ(item->New(Host(), com::Variant()), S_OK);
    ColourSheet sheet(item.get(), style);
    ScriptedUser user;
    user.Do(L"the page's colours",
               [&](ui::CDialog&) {
                 ColourPage& p = sheet.page;
                 // A failed ASSERT leaves only this lambda, not the test, so the script still goes
                 // on to its Cancel step.
                 ASSERT_TRUE(p.IsCreated());
                 EXPECT_EQ(Asked(&p), page);
                 EXPECT_EQ(Asked(p.GetDlgItem(IDC_LABEL)), page);
                 EXPECT_EQ(Asked(p.GetDlgItem(IDC_READONLY)), readOnly);
                 EXPECT_EQ(Asked(p.GetDlgItem(IDC_NUMBER)), readOnly);
                 EXPECT_EQ(Asked(p.GetDlgItem(IDC_EDITABLE)), kDefault) << "an editable edit keeps its own";
                 EXPECT_EQ(Asked(p.nested.GetDlgItem(IDC_NESTED_NUMBER)), readOnly)
                     << "a number editor in a child dialog reaches the page";
                 EXPECT_EQ(Asked(p.nested.GetDlgItem(IDC_NESTED_EDIT)), kDefault);
                 // A number editor that becomes read-only, and one disabled.
                 p.GetDlgItem(IDC_NUMBER)->SetReadOnly(FALSE);
                 EXPECT_EQ(Asked(p.GetDlgItem(IDC_NUMBER)), kDefault);
                 // The editor is still not read-only here, so the read-only pair can come only
                 // from its being disabled.
                 p.GetDlgItem(IDC_NUMBER)->EnableWindow(FALSE);
                 EXPECT_EQ(Asked(p.GetDlgItem(IDC_NUMBER)), readOnly);
               })
        .Cancel();
    sheet.DoModal();
  }
}

TEST_F(ObjectPageColours, AReadOnlyObjectDialogPaintsItsEditsAsReadOnly) {
  // A loaded object not in edit: the dialog is read-only; its controls are
  // disabled by the read-only pass and ask for the read-only colours.
  conn->Execute(L"INSERT INTO tst_Pozycja VALUES (7, 'Siódma', 70)");
  auto item = com::make<TestItem>();
  ASSERT_EQ(item->Load(Host(), com::Variant(int32_t{7})), S_OK);
  TestItemDlg dlg(item.get(), nullptr);
  ScriptedUser user;
  user.Do(L"read-only colours of the base style",
             [&](ui::CDialog& d) {
               // Set inside the script because the dialog has its window only while DoModal runs.
               // The base style is used since the system style is what a window reports when none
               // was set.
               CHookSupp::SetVisualStyle(&d, kVisualStyleBase);
               EXPECT_EQ(Asked(&d), Stock(StockColor::DialogText, StockColor::DialogBack, kVisualStyleBase));
               EXPECT_EQ(Asked(d.GetDlgItem(IDC_NAME)),
                         Stock(StockColor::ReadOnlyText, StockColor::ReadOnlyBack, kVisualStyleBase));
               EXPECT_EQ(Asked(d.GetDlgItem(IDC_AMOUNT)),
                         Stock(StockColor::ReadOnlyText, StockColor::ReadOnlyBack, kVisualStyleBase));
             })
      .Cancel();
  dlg.DoModal();
}

TEST(VisualStyle, KeptPerWindowWhileItExists) {
  // Only a is ever given a style; b shows that the setting does not spread to other windows.
  ui::CDialog a(ui::DialogTemplate{L"A", {}, {}}), b(ui::DialogTemplate{L"B", {}, {}});
  EXPECT_EQ(CHookSupp::GetVisualStyle(&a), kVisualStyleSystem);
  CHookSupp::SetVisualStyle(&a, kVisualStyleBase);
  EXPECT_EQ(CHookSupp::GetVisualStyle(&a), kVisualStyleSystem) << "no window yet";
  a.Create();
  b.Create();
  CHookSupp::SetVisualStyle(&a, kVisualStyleBase);
  EXPECT_EQ(CHookSupp::GetVisualStyle(&a), kVisualStyleBase);
  EXPECT_EQ(CHookSupp::GetVisualStyle(&b), kVisualStyleSystem);
  a.DestroyWindow();
  // The same C++ object gets a second window, so a style kept by object address and not dropped
  // with the window would show up here.
  a.Create();
  EXPECT_EQ(CHookSupp::GetVisualStyle(&a), kVisualStyleSystem) << "a new window starts without one";
  EXPECT_EQ(CBroStock::GetColor(StockColor::DialogBack, 42), CBroStock::GetColor(StockColor::DialogBack, kVisualStyleSystem))
      << "an unknown style paints as the system's";
}

}  // namespace
