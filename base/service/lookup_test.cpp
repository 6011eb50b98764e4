/*
 * Drives a selection list through its interfaces as a caller would, with a scripted user in place
 * of a person. The script is set up before ShowModal, because that call returns only when the
 * window has ended and the steps run inside it. The result is read afterwards from the lookup. The
 * tests cover choosing with and without a call-back, the name limit, the outside condition, the
 * interface errors and the refresh on change notifications.
 */
#include "base/service/lookup.h"

#include <gtest/gtest.h>

#include "base/service/lookup_testing.h"
#include "base/service/svc_testing.h"
#include "base/service/view.h"
#include "platform/ui/testing.h"

using namespace svctest;
using ui::testing::ScriptedUser;

namespace {

class LookupTest : public ServiceFixture {
 protected:
  com::ComPtr<TestLookup> lookup = com::make<TestLookup>();
  IPtxLookup* Lookup() { return static_cast<IPtxLookup*>(lookup.get()); }
  IPtxView* View() { return static_cast<IPtxView*>(lookup.get()); }
  // Asks the lookup each time, since Init and ShowModal replace the recordset and a kept pointer
  // would show the old one.
  com::ComPtr<db::Recordset> Result() { return LookupResult(Lookup()); }
};

TEST_F(LookupTest, ChoosingWithoutACallBackClosesWithTheChosenRow) {
  ASSERT_EQ(Lookup()->Init(Host(), com::Variant(int32_t{5})), S_OK);
  EXPECT_EQ(lookup->GetParameter().to_long(), 5);
  {
    ScriptedUser user;
    user.Do(L"plain buttons", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDOK), L"OK"); })
        .Do(L"no current row", [](ui::CDialog& d) { d.GetDlgItemAs<CBaseGrid>(IDC_LIST)->SetCurrentRow(-1); })
        .Press(IDOK)
        .Answer(IDOK, kChooseRowText)
        .PickRow(IDC_LIST, 1)
        .Press(IDOK);
    // Without an owner there is no call-back, so the second OK, with a row picked, ends the
    // window. The first had no current row and only brought up the message.
    EXPECT_EQ(View()->ShowModal(nullptr, Host()), S_OK);
  }
  auto rs = Result();
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"ID")->Value().to_long(), 2);
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"Druga");
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_EQ(View()->ShowModal(nullptr, Host()), S_FALSE);
  }
  EXPECT_EQ(Result()->RecordCount(), 0) << "showing again starts with an empty result";
}

TEST_F(LookupTest, WithACallBackEachChoiceIsHandedOverAndTheWindowStays) {
  ASSERT_EQ(Lookup()->Init(Host(), com::Variant()), S_OK);
  auto cb = com::make<ChoiceCallback>();
  ui::CDialog ownerDlg(ui::DialogTemplate{L"Właściciel", {}, {}});
  ownerDlg.Create();
  // One owner object supplies both the parent window and the call-back, the two things ShowModal
  // looks for in it.
  auto owner = MakeWindowObject(&ownerDlg, static_cast<IPtxLookupCallback*>(cb.get()));
  {
    ScriptedUser user;
    user.Do(L"choosing buttons",
            [&](ui::CDialog& d) {
              EXPECT_EQ(d.GetDlgItemText(IDOK), L"Wybierz");
              EXPECT_EQ(d.GetDlgItemText(IDCANCEL), L"Zamknij");
              EXPECT_EQ(d.GetParent(), &ownerDlg);
            })
        .PickRow(IDC_LIST, 0)
        .Press(IDOK)
        .PickRow(IDC_LIST, 1)
        .Press(IDOK)
        .Do(L"still open", [](ui::CDialog& d) { EXPECT_FALSE(d.IsEnded()); })
        .Press(IDCANCEL);
    // The two choices do not count as an ending with a choice, because only IDCANCEL ended the
    // window.
    EXPECT_EQ(View()->ShowModal(owner.get(), Host()), S_FALSE) << "closed with Zamknij";
  }
  EXPECT_EQ(cb->chosen, (std::vector<std::pair<LONG, std::wstring>>{{1, L"Pierwsza"}, {2, L"Druga"}}));
  // The ids differ, so each choice got its own row; the second did not replace the first.
  EXPECT_EQ(Result()->RecordCount(), 2);
}

TEST_F(LookupTest, LongNameIsCutAndOutsideConditionNarrowsTheList) {
  // 300 characters are 44 over the limit, so a name stored uncut would fail the last comparison.
  const std::wstring longName(300, L'ż');
  conn->Execute(L"INSERT INTO tst_Pozycja VALUES (3, ?, 900)", {com::Variant(longName)});
  ASSERT_EQ(Lookup()->Init(Host(), com::Variant()), S_OK);
  // Only the new row, with 900, is above 500, so row 0 of the grid is the one with id 3.
  ASSERT_EQ(Lookup()->SetFilter(com::Bstr(L"tp_Kwota > 500")), S_OK);
  {
    ScriptedUser user;
    user.Do(L"one row", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_LIST)->GetRowCount(), 1); })
        .PickRow(IDC_LIST, 0)
        .Press(IDOK);
    EXPECT_EQ(View()->ShowModal(nullptr, Host()), S_OK);
  }
  auto rs = Result();
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"ID")->Value().to_long(), 3);
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), longName.substr(0, 256));
}

TEST_F(LookupTest, ContractAtTheInterfaces) {
  EXPECT_EQ(Lookup()->Init(nullptr, com::Variant()), E_INVALIDARG);
  // The Init above failed before it kept an instance, so the lookup still counts as not
  // initialised.
  EXPECT_EQ(View()->ShowModal(nullptr, nullptr), E_UNEXPECTED) << "not initialised";
  EXPECT_EQ(Lookup()->GetResult(nullptr), E_INVALIDARG);
  com::ComPtr<IUnknown> p;
  EXPECT_EQ(lookup->QueryInterface(IID_IDispatch, p.put_void()), E_NOINTERFACE)
      << "no dispatch table reaches the outside condition";
  EXPECT_EQ(lookup->QueryInterface(IID_IPtxList, p.put_void()), S_OK);
  EXPECT_EQ(lookup->QueryInterface(IID_IPtxWnd, p.put_void()), S_OK);
  EXPECT_EQ(lookup->QueryInterface(IID_IPtxRefresh, p.put_void()), S_OK);
  ASSERT_EQ(Lookup()->Init(Host(), com::Variant()), S_OK);
  // The result has its two fields right after Init, before a window was ever shown.
  EXPECT_EQ(Result()->Fields()->Count(), 2);
  EXPECT_EQ(Result()->Fields()->Item(LONG{1})->Name(), L"Nazwa");
}

TEST_F(LookupTest, ChangeNotificationRefreshesTheOpenList) {
  ASSERT_EQ(Lookup()->Init(Host(), com::Variant()), S_OK);
  // Set before the window opens; CLSID_OtherItem is left out on purpose to show that its changes
  // are ignored.
  lookup->SetRefreshClasses({CLSID_TestItem});
  {
    ScriptedUser user;
    user.Do(L"a row added elsewhere",
            [&](ui::CDialog& d) {
              // The row is in the table before either notification, so the count of 2 after the
              // first proves that the list was not read again, and 3 after the second that it was.
              conn->Execute(L"INSERT INTO tst_Pozycja VALUES (4, 'Nowa', 1)");
              static_cast<IPtxRefresh*>(lookup.get())->ObjectChanged(CLSID_OtherItem, PTX_CHANGE_ADDED, com::Variant(int32_t{4}));
              EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_LIST)->GetRowCount(), 2) << "another class";
              static_cast<IPtxRefresh*>(lookup.get())->ObjectChanged(CLSID_TestItem, PTX_CHANGE_ADDED, com::Variant(int32_t{4}));
              EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_LIST)->GetRowCount(), 3);
            })
        .Cancel();
    View()->ShowModal(nullptr, Host());
  }
}

}  // namespace
