/*
 * Runs tabbed object windows modally under a scripted user and checks how pages are turned,
 * stored, blamed for errors and added at run time. Two small pages over one test item, a name and
 * an amount, sit in a sheet that most of the tests share. Each script is queued before DoModal,
 * and its Do steps look at the open window between the simulated clicks and keystrokes. What
 * reached the database is read back by SQL after the window has closed, so a test covers both the
 * screen state and the stored result.
 */
#include "base/service/propsheet.h"

#include "base/customtabs/gridtab_testing.h"

#include <gtest/gtest.h>

#include "base/service/svc_testing.h"
#include "platform/com/dispatch.h"
#include "platform/ui/testing.h"

using namespace svctest;
using ui::testing::ScriptedUser;

namespace {

// Builds a template in memory with one control. The caption doubles as the tab's text, because the
// pages built from it never call SetCaption.
ui::DialogTemplate PageTemplate(const wchar_t* caption, ui::Kind kind, UINT id) {
  ui::DialogTemplate t;
  t.caption = caption;
  t.controls = {{kind, id}};
  return t;
}

// The first page: the name; it cannot be left while the name is empty.
class NamePage : public CPtxObjectPropertyPage {
 public:
  // The page keeps a plain pointer to the item besides the object handed to the base, so the item
  // must outlive the page. The tests ensure this by declaring the item before the sheet.
  explicit NamePage(TestItem* item)
      : CPtxObjectPropertyPage(static_cast<IPtxItem*>(item), PageTemplate(L"Ogólne", ui::Kind::Edit, IDC_NAME)),
        item_(item) {}
  void OnLoadData(CPtxDataExchange& dx) override { DLX_Text(dx, IDC_NAME, item_->name_); }
  void OnSaveData(CPtxDataExchange& dx) override { DSX_Text(dx, IDC_NAME, item_->name_); }
  // Judges the text in the control, not item_->name_, because the item is written only when the
  // window stores its pages. The counter lets a test see how often leaving was asked, including
  // the refusals.
  BOOL OnKillActive() override {
    ++leaveAsked;
    return GetDlgItemText(IDC_NAME).empty() ? FALSE : TRUE;
  }
  int leaveAsked = 0;

 private:
  TestItem* item_;
};

// The second page: the amount; storing an amount above 1000 fails.
class AmountPage : public CPtxObjectPropertyPage {
 public:
  explicit AmountPage(TestItem* item)
      : CPtxObjectPropertyPage(static_cast<IPtxItem*>(item), PageTemplate(L"Kwoty", ui::Kind::CurrencyEdit, IDC_AMOUNT)),
        item_(item) {}
  // The limit is checked before the item is touched, so a refused amount leaves amount_ as it was.
  // CY holds scaled integers, hence the limit times CY_SCALE: 5000 is refused, 50 passes, and
  // exactly 1000 would pass too. The thrown message is the text the user is shown.
  void OnSaveData(CPtxDataExchange& dx) override {
    CY a{};
    if (!DSX_Text(dx, IDC_AMOUNT, a)) return;
    if (a.int64 > 1000 * CY_SCALE) throw com::com_error(E_FAIL, L"Kwota przekracza limit.");
    item_->amount_ = a;
  }
  BOOL OnSetActive() override {
    ++shown;
    return TRUE;
  }
  int shown = 0;

 private:
  TestItem* item_;
};

// The tab handler keeps only pointers to its pages, so they are members of the sheet. Attach order
// fixes the indexes the tests use: name is 0, amount is 1.
class ItemSheet : public CPtxObjectPropertyDlg {
 public:
  explicit ItemSheet(TestItem* item)
      : CPtxObjectPropertyDlg(static_cast<IPtxItem*>(item), Template(), nullptr), name(item), amount(item) {
    AttachPage(&name);
    AttachPage(&amount);
  }
  static ui::DialogTemplate Template() { return ui::testing::SheetTemplate(L"Pozycja"); }
  NamePage name;
  AmountPage amount;
};

class PropertySheetTest : public ServiceFixture {
 protected:
  // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
  com::ComPtr<TestItem> NewItem() {
    auto item = com::make<TestItem>();
    EXPECT_EQ(item->New(Host(), com::Variant()), S_OK);
    return item;
  }
  // The cast is unchecked, so this may be called only while the dialog in front is an ItemSheet.
  // The test with its own sheet type reads the captured sheet instead.
  static int Active(ui::CDialog& d) { return static_cast<ItemSheet&>(d).GetPropertyTab().GetActivePage(); }
};

// The path is: leave with an empty name (refused), fill it in and leave, press OK with 5000 (the
// amount page fails), then OK with 50 (saved).
TEST_F(PropertySheetTest, RefusedDeactivationAndAFailingPageKeepTheWindowOpen) {
  auto item = NewItem();
  ItemSheet sheet(item.get());
  {
    ScriptedUser user;
    user.Do(L"first page shown",
            [](ui::CDialog& d) {
              EXPECT_EQ(Active(d), 0);
              auto* tabs = d.GetDlgItemAs<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL);
              ASSERT_EQ(tabs->GetItemCount(), 2);
              EXPECT_EQ(tabs->GetItemText(1), L"Kwoty");
              EXPECT_FALSE(static_cast<ItemSheet&>(d).amount.IsCreated()) << "a page is made when first shown";
            })
        .ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
        .Do(L"the empty name keeps the page",
            [](ui::CDialog& d) {
              EXPECT_EQ(Active(d), 0);
              // Choosing the second tab moved the control's own selection, so a refusal has to put
              // it back to match the active page.
              EXPECT_EQ(d.GetDlgItemAs<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL)->GetCurSel(), 0);
              // Exactly one question: restoring the selection must not ask the page again.
              EXPECT_EQ(static_cast<ItemSheet&>(d).name.leaveAsked, 1);
            })
        .Type(IDC_NAME, L"Z zakładkami")
        .ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
        .Do(L"the second page",
            [](ui::CDialog& d) {
              EXPECT_EQ(Active(d), 1);
              EXPECT_EQ(static_cast<ItemSheet&>(d).amount.shown, 1);
              EXPECT_FALSE(static_cast<ItemSheet&>(d).name.IsWindowVisible());
            })
        .Type(IDC_AMOUNT, L"5000")
        .Press(IDOK)
        .Answer(IDOK, L"Kwota przekracza limit.")
        .Do(L"the failing page is reported and the window stays",
            [](ui::CDialog& d) {
              EXPECT_FALSE(d.IsEnded());
              EXPECT_EQ(Active(d), 1);
              EXPECT_EQ(static_cast<ItemSheet&>(d).amount.GetErrors().size(), 1u);
              EXPECT_EQ(static_cast<ItemSheet&>(d).amount.GetErrors()[0].strMessage, L"Kwota przekracza limit.");
            })
        .Type(IDC_AMOUNT, L"50")
        .Press(IDOK);
    EXPECT_EQ(sheet.DoModal(), IDOK);
  }
  // The row with id 3 is the new one; the tests that cancel still find two names in the table.
  auto rs = conn->Execute(L"SELECT tp_Nazwa, tp_Kwota FROM tst_Pozycja WHERE tp_Id = 3");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"Z zakładkami");
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_cy().int64, 50 * CY_SCALE);
}

TEST_F(PropertySheetTest, ValidationErrorTurnsToItsPage) {
  auto item = NewItem();
  struct PageErrors : ItemSheet {
    using ItemSheet::ItemSheet;
    // Stamps the first entry with a control and with page index 0 as a VT_I4, which is how an
    // error entry names its page. The base list must not be empty here.
    PtxErrorList ObjectErrors(HRESULT hr, REFIID iid) override {
      PtxErrorList l = CPtxObjectPropertyDlg::ObjectErrors(hr, iid);
      l[0].nCtrlId = IDC_NAME;
      l[0].vData = com::Variant(int32_t{0});
      return l;
    }
  } sheet2(item.get());
  {
    ScriptedUser user;
    user.Type(IDC_NAME, L"x")
        .ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
        .Do(L"clear the control too", [](ui::CDialog& d) { static_cast<ItemSheet&>(d).name.SetDlgItemText(IDC_NAME, L""); })
        .Press(IDOK)
        .Do(L"the page of the error",
            [](ui::CDialog& d) {
              EXPECT_FALSE(d.IsEnded());
              EXPECT_TRUE(static_cast<ItemSheet&>(d).name.GetDlgItem(IDC_NAME)->GetInfoIcon().shown);
            })
        .Cancel();
    EXPECT_EQ(sheet2.DoModal(), IDCANCEL);
  }
  // The cancelled item added no row.
  EXPECT_EQ(Names(*conn).size(), 2u);
}

constexpr UINT kAmountPageTemplate = 7301;

// An entry that names a page by its template id, not by its index.
TEST_F(PropertySheetTest, ErrorOfAPageTemplateTurnsToThatPage) {
  // The page needs a registered template because it is matched by template id, which an in-memory
  // template does not supply here.
  ui::RegisterDialogTemplate(kAmountPageTemplate, PageTemplate(L"Kwoty", ui::Kind::CurrencyEdit, IDC_AMOUNT));
  auto item = NewItem();
  struct TemplateSheet : CPtxObjectPropertyDlg {
    explicit TemplateSheet(TestItem* item)
        : CPtxObjectPropertyDlg(static_cast<IPtxItem*>(item), ItemSheet::Template(), nullptr),
          name(item),
          amount(static_cast<IPtxItem*>(item), kAmountPageTemplate) {
      AttachPage(&name);
      AttachPage(&amount);
    }
    // Only the template id is set and vData is left alone, so the page must be found through the
    // id 7301.
    PtxErrorList ObjectErrors(HRESULT hr, REFIID iid) override {
      PtxErrorList l = CPtxObjectPropertyDlg::ObjectErrors(hr, iid);
      l[0].nCtrlId = IDC_AMOUNT;
      l[0].nTemplateId = kAmountPageTemplate;
      return l;
    }
    NamePage name;
    CPtxObjectPropertyPage amount;
  } sheet(item.get());
  // The flag is static, so it reaches every TestItem, not just this one.
  TestItem::failSave_ = true;
  {
    ScriptedUser user;
    user.Type(IDC_NAME, L"Zakładka z błędem")
        .Press(IDOK)
        .Do(L"the page of the template is turned to",
            [&sheet](ui::CDialog& d) {
              EXPECT_FALSE(d.IsEnded());
              EXPECT_EQ(sheet.GetPropertyTab().GetActivePage(), 1);
              // The user never opened this page. Turning to it for the error must also create its
              // window, otherwise there would be no control to carry the icon.
              ASSERT_TRUE(sheet.amount.IsCreated());
              EXPECT_EQ(sheet.amount.GetDlgItem(IDC_AMOUNT)->GetInfoIcon().text, L"Zapis się nie udał.");
            })
        .Cancel();
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(Names(*conn).size(), 2u);
}

TEST_F(PropertySheetTest, TabsAddedByAutomation) {
  auto item = NewItem();
  ItemSheet sheet(item.get());
  // Grid pages read their rows through the host instance, so it is set before any grid tab is
  // added.
  sheet.SetHostInstance(Host());
  {
    ScriptedUser user;
    user.Type(IDC_NAME, L"x")  // the first page may be left
        .Do(L"the tab handler",
            [&](ui::CDialog&) {
              // The handler is fetched inside the script because it is there only while the window
              // is open.
              CPtxObjectPropertyOkno* tabs = sheet.GetTabHandler();
              ASSERT_NE(tabs, nullptr);
              LONG n = 0;
              EXPECT_EQ(tabs->GetPageCount(&n), S_OK);
              EXPECT_EQ(n, 2);
              EXPECT_EQ(tabs->GetPageCount(nullptr), E_POINTER);
              IDispatch* control = nullptr;
              // 51 characters is one over the limit of 50.
              EXPECT_EQ(tabs->AddCaptionedPage(com::Bstr(std::wstring(51, L'x')), -1, com::Bstr(L"Pavento.TestList.1"),
                                               com::Variant(), &control),
                        PTX_E_TAB_CAPTION_TOO_LONG);
              EXPECT_EQ(tabs->AddPage(0, com::Bstr(L"Nie.Ma.Takiej"), com::Bstr(L"X"), -1, com::Variant(), &control), E_FAIL);
              EXPECT_EQ(tabs->SetActivePage(5), E_INVALIDARG);
              // Removing a page out of range is a quiet success, whereas turning to one is an
              // invalid argument.
              EXPECT_EQ(tabs->RemovePage(7), S_OK);
              SAFEARRAY* filters = gridtab::testing::NamedFilters({{L"Z kwotą", L"tp_Kwota <> NULL"}});
              CCustomGridObjectPropPage* page = nullptr;
              EXPECT_EQ(tabs->AddGridTab(com::Bstr(L"Lista"), com::Bstr(L"SELECT tp_Id, tp_Nazwa, tp_Kwota FROM tst_Pozycja"),
                                         filters, com::Bstr(L"pozycje"), &page),
                        S_OK);
              // The array is destroyed before the filter is first used, so the page must not
              // depend on it after AddGridTab returns.
              SafeArrayDestroy(filters);
              ASSERT_NE(page, nullptr);
              tabs->GetPageCount(&n);
              // Two attached pages plus the grid; the two failed additions left nothing behind.
              EXPECT_EQ(n, 3);
              // The grid is looked at only after this call, since a page gets its window when it
              // is first shown.
              EXPECT_EQ(tabs->SetActivePage(2), S_OK);
              LONG active = -1;
              tabs->GetActivePage(&active);
              EXPECT_EQ(active, 2);
              ASSERT_NE(page->GetContainer().GetGrid(), nullptr);
              EXPECT_EQ(page->GetContainer().GetGrid()->GetDataRowCount(), 2);
              EXPECT_EQ(page->SetActiveFilter(L"Z kwotą"), S_OK);
              // Of the two rows read, one has an amount, so the condition keeps just that one.
              EXPECT_EQ(page->GetContainer().GetGrid()->GetDataRowCount(), 1);
              EXPECT_EQ(page->SetActiveFilter(L"Nieznany"), E_INVALIDARG);
              // The handler owns the page, so the page pointer is not used after its removal.
              EXPECT_EQ(tabs->RemovePage(2), S_OK);
              tabs->GetPageCount(&n);
              EXPECT_EQ(n, 2);
              tabs->GetActivePage(&active);
              EXPECT_EQ(active, 1) << "a neighbour is shown";
            })
        .Cancel();
    sheet.DoModal();
  }
  // The grid page remembered its filter under its key.
  auto rs = conn->Execute(L"SELECT COUNT(*) FROM vwcg_Konfiguracja WHERE vwcg_Section = 'Zakladka.pozycje'");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 1);
}

TEST_F(PropertySheetTest, KeyboardSwitchingAndLoadedObjectsAreDisplayOnly) {
  auto item = com::make<TestItem>();
  ASSERT_EQ(item->Load(Host(), com::Variant(int32_t{1})), S_OK);
  ItemSheet sheet(item.get());
  {
    ScriptedUser user;
    user.Do(L"keys and read-only",
            [&](ui::CDialog& d) {
              auto& tab = sheet.GetPropertyTab();
              // The flags are ctrl, shift, alt. Leaving the first page also goes through
              // NamePage's check, which passes because the loaded row has a name.
              EXPECT_TRUE(tab.HandleKey(VK_TAB, true, false, false));
              EXPECT_EQ(tab.GetActivePage(), 1);
              EXPECT_TRUE(tab.HandleKey(VK_TAB, true, false, false));
              EXPECT_EQ(tab.GetActivePage(), 0) << "wraps round";
              // Alt+digit counts from 1, so '2' is index 1.
              EXPECT_TRUE(tab.HandleKey('2', false, false, true));
              EXPECT_EQ(tab.GetActivePage(), 1);
              EXPECT_TRUE(tab.HandleKey(VK_PRIOR, true, false, false));
              EXPECT_EQ(tab.GetActivePage(), 0);
              // There is no ninth page, so the key is reported as not taken and the active page
              // stays.
              EXPECT_FALSE(tab.HandleKey('9', false, false, true));
              EXPECT_TRUE(sheet.name.GetReadOnly());
              EXPECT_FALSE(sheet.name.GetDlgItem(IDC_NAME)->IsWindowEnabled());
              EXPECT_FALSE(d.GetDlgItem(IDOK)->IsShown());
              // The sheet registers the tab control as exempt from disabling; without that a
              // read-only window could not be paged through with the mouse.
              EXPECT_TRUE(d.GetDlgItem(AFX_IDC_TAB_CONTROL)->IsWindowEnabled()) << "the pages can still be seen";
            })
        .ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
        .Do(L"the user turned to the second page",
            [&](ui::CDialog&) {
              EXPECT_EQ(sheet.GetPropertyTab().GetActivePage(), 1);
              // The read-only state reaches every attached page, not only the one shown first.
              EXPECT_FALSE(sheet.amount.GetDlgItem(IDC_AMOUNT)->IsWindowEnabled());
            })
        .Cancel();
    sheet.DoModal();
  }
}

}  // namespace
