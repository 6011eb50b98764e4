// The windows of payroll lists and pay sets, each opened as the program
// opens it: their help topics, and those with layout rules resized by
// (+200, +150) and back.
#include <gtest/gtest.h>

#include <functional>

#include "host/help_testing.h"
#include "host/payroll/components.h"
#include "payroll/lists/listadlg.h"
#include "payroll/lists/szablondlg.h"
#include "payroll/lists/lists_testing.h"
#include "payroll/lists/lpewid.h"
#include "payroll/lists/szablonzpdlg.h"
#include "payroll/lists/umowazplookup.h"
#include "payroll/lists/zestawlookup.h"
#include "platform/ui/flex_testing.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace payroll::lists {
namespace {

using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::kFlexGrowX;
using ::ui::kFlexGrowY;
using ::ui::kFlexMoveX;
using ::ui::kFlexMoveY;
using ::ui::testing::LayoutRule;
using ::ui::testing::ScriptedUser;

// In the rule tables, kCorner is for a control that shifts with both the right and the bottom
// edge, kGrows for one that stretches both ways, and 0 for one that neither moves nor grows.
constexpr unsigned kCorner = kFlexMoveX | kFlexMoveY, kGrows = kFlexGrowX | kFlexGrowY;

// Registers the payroll classes for the length of one test and holds the openers, so that both
// tests reach a window by the same route.
class ListWindowsLayout : public testing::ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    payroll_ = host::payroll::register_payroll_classes();
  }
  void TearDown() override {
    // The classes go before the base fixture is torn down, the reverse of SetUp.
    for (DWORD c : payroll_) com::revoke_class(c);
    ListFixture::TearDown();
  }
  // The windows as the program opens them.
  void OpenRegister() {
    // DoModal returns only when the window is closed, so whoever is to close it has to be set up
    // before the opener is called.
    CLpEwidDlg dlg(provider(), nullptr);
    dlg.DoModal();
  }
  void OpenNewPaySet() {
    auto t = ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>());
    // A failed ASSERT leaves this helper only; the calling test goes on without the window having
    // been shown.
    ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    t->ShowDialog(nullptr);
  }
  void OpenContractPaySets() {
    ComPtr<IUmowaZpLookup> lookup;
    ASSERT_EQ(CreateUmowaZpLookup(nullptr, iid_of<IUmowaZpLookup>(), lookup.put_void()), S_OK);
    // The provider is handed over by Init through one interface before the window is shown through
    // another.
    ASSERT_EQ(lookup.query<IPtxLookup>()->Init(provider(), Variant::null()), S_OK);
    lookup.query<IPtxView>()->ShowModal(nullptr, provider());
  }
  void OpenPaySetLookup() {
    ComPtr<IZestawPlacowyLookup> lookup;
    ASSERT_EQ(CreateZestawPlacowyLookup(nullptr, iid_of<IZestawPlacowyLookup>(), lookup.put_void()), S_OK);
    // Display needs somewhere to put the choice; neither value is read afterwards.
    Variant id, name;
    lookup->Display(provider(), &id, &name);
  }
  std::vector<DWORD> payroll_;
};

TEST_F(ListWindowsLayout, EachWindowFollowsItsRulesWhenResized) {
  auto paySet = [this] { OpenNewPaySet(); };
  // Makes a function that activates the tab page first and then gives its window, so that the
  // rules are checked on the page being shown. A dialog of another class makes the cast throw.
  auto page = [](int index) {
    return [index](CDialog& d) -> ::ui::CWnd& {
      auto& w = dynamic_cast<CSzablonZPDlg&>(d);
      EXPECT_TRUE(w.GetPropertyTab().SetActivePage(index));
      return *w.GetPropertyTab().Pages()[index];
    };
  };
  namespace l = lpewid;
  // One window and its expected rules. An empty part means that the controls sit on the dialog
  // itself; the two page cases reuse the paySet opener and differ in part and rules.
  struct Case {
    const char* window;
    std::function<void()> open;
    std::vector<LayoutRule> rules;
    std::function<::ui::CWnd&(CDialog&)> part = {};
  } cases[] = {
      {"payroll list register",
       [this] { OpenRegister(); },
       {{l::kGrid, kGrows},
        {l::kEdit, kFlexMoveX},
        {l::kDelete, kFlexMoveX},
        {l::kShow, kFlexMoveX},
        {l::kPrint, kFlexMoveX},
        {l::kApprove, kFlexMoveX},
        {l::kCancel, kFlexMoveX},
        {l::kChoose, kFlexMoveY},
        {IDOK, kCorner},
        {ID_HELP, kCorner}}},
      {"contract pay-set selection list",
       [this] { OpenContractPaySets(); },
       {{umowazp::kGrid, kGrows}, {umowazp::kPeriod, 0}, {IDOK, kCorner}, {IDCANCEL, kCorner}, {ID_HELP, kCorner}}},
      {"pay-set template selection list",
       [this] { OpenPaySetLookup(); },
       {{zplookup::kGrid, kGrows}, {zplookup::kAdd, 0}, {IDOK, kCorner}, {IDCANCEL, kCorner}, {ID_HELP, kCorner}}},
      {"pay-set template window",
       paySet,
       {{zpdlg::kNameLabel, 0},
        {zpdlg::kName, kFlexGrowX},
        {zpdlg::kPageArea, kGrows},
        {AFX_IDC_TAB_CONTROL, kGrows},
        {IDOK, kCorner},
        {IDCANCEL, kCorner},
        {ID_HELP, kCorner}}},
      {"pay-set template's basic page",
       paySet,
       {{zpdlg::kListTemplate, kFlexGrowX},
        {zpdlg::kAddListTemplate, kFlexMoveX},
        {zpdlg::kEcp, 0},
        {zpdlg::kDescription, kFlexGrowX}},
       page(0)},
      {"pay-set template's components page", paySet, {{zpdlg::kAdd, 0}, {zpdlg::kGrid, kGrows}}, page(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    // The script is laid down before c.open(), which blocks while the window is up. Cancel then
    // closes the window so that the loop can go on.
    ScriptedUser user;
    user.Do(L"resized and back", [&](CDialog& d) { ExpectLayoutRules(c.part ? c.part(d) : d, c.rules); }).Cancel();
    c.open();
  }
}

// Each window of payroll lists and pay sets asks the help for a topic of
// its own.
TEST_F(ListWindowsLayout, EachWindowAsksHelpForItsOwnTopic) {
  // The instance is set for this test only and reset at the end, since the pointer belongs to the
  // fixture.
  CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
  const LONG list = stored_list(L"LP/1"), templ = stored_template(L"Miesięczna");
  host::testing::ScratchHelp help;
  // Takes a maker and not an object, so each opening gets a fresh one. The window is shown between
  // Edit and CancelEdit, which ends the edit without a save.
  auto edited = [this](auto object, LONG id) {
    return [this, object, id] {
      auto o = object();
      ASSERT_EQ(o->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
      ASSERT_EQ(o->GetItem()->Edit(), S_OK);
      o->ShowDialog(nullptr);
      o->GetItem()->CancelEdit();
    };
  };
  const host::testing::HelpCase cases[] = {
      {"payroll list", edited([] { return ComPtr<CCoListaPlacPQV>(new CPtxComObject<CCoListaPlacPQV>()); }, list),
       L"Lista_plac"},
      {"payroll list register",
       [this] { OpenRegister(); },
       L"Ewidencja_list_plac"},
      {"payroll-list template", edited([] { return ComPtr<CCoSzablonLP>(new CPtxComObject<CCoSzablonLP>()); }, templ),
       L"Szablon_listy_plac"},
      {"pay-set template", [this] { OpenNewPaySet(); },
       L"Szablon_zestawu_placowego"},
      {"contract pay-set selection list",
       [this] { OpenContractPaySets(); },
       L"Lista_zestawow_placowych_z_umow"},
      {"pay-set template selection list",
       [this] { OpenPaySetLookup(); },
       L"Lista_szablonow_zestawow_placowych"},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
  CRtInstance::SetInstance(nullptr);
}

}  // namespace
}  // namespace payroll::lists
