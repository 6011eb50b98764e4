/*
 * Drives the pay-set window through a scripted user and checks what is shown, what the template
 * object holds and what reaches the database. A test stores a template, opens it with or without
 * Edit, queues the user's steps and then calls ShowDialog, which plays them. The selection list is
 * replaced by a fake registered under the real class id, so adding a component runs through the
 * window's own COM calls. The fake's rows and answers are static and are reset before each test.
 */
#include "payroll/lists/szablonzpdlg.h"

#include <gtest/gtest.h>

#include "host/itf/lookup.h"
#include "payroll/lists/lists_testing.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace payroll::lists {
namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
namespace zd = zpdlg;

// Has to be the class id the window creates its selection list with; under another one the fake
// would not be reached.
constexpr CLSID kLookupClass = make_guid("{E4220194-1DD9-4B84-B29D-4E5E942BF7D2}");

// The pay-component selection list: calls its owner back once per scripted
// row (id, name), and records each answer.
class FakeLookup final : public com::Object<IPtxLookup, IPtxView> {
 public:
  // Static because the window creates the list itself and the test never sees the instance. A test
  // fills rows beforehand and reads answers afterwards; made tells whether a list was created at
  // all.
  static inline std::vector<std::pair<LONG, std::wstring>> rows;
  static inline std::vector<HRESULT> answers;
  static inline int made = 0;
  FakeLookup() { ++made; }
  HRESULT GetResult(IUnknown**) override { return E_NOTIMPL; }
  HRESULT Init(IUnknown* instance, VARIANT parameter) override {
    // Checks what the window passes: an object to work with and an empty parameter. Anything else
    // is refused, and then the window does not go on to ShowModal, so answers stays empty.
    return instance && parameter.vt == VT_EMPTY ? S_OK : E_INVALIDARG;
  }
  HRESULT SetFilter(BSTR) override { return S_OK; }
  HRESULT GetWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT ShowModal(IUnknown* owner, IUnknown*) override {
    ComPtr<IPtxLookupCallback> callback;
    ComPtr<IPtxWnd> window;
    // The owner must offer both the callback and the window interface, as a real list would need
    // them; the components page supplies them through its site object.
    if (FAILED(owner->QueryInterface(IID_IPtxLookupCallback, callback.put_void())) ||
        FAILED(owner->QueryInterface(IID_IPtxWnd, window.put_void())))
      return E_NOINTERFACE;
    for (const auto& [id, name] : rows) {
      // Each row is a recordset of its own, made in memory without a connection. The fields have
      // to be appended before Open, and in this order, since the page reads the id from column 0
      // and the name from column 1.
      auto rs = db::Recordset::Create();
      rs->Fields()->Append(L"sp_Id", db::adInteger);
      rs->Fields()->Append(L"sp_Nazwa", db::adVarWChar, 50);
      rs->Open();
      rs->AddNew();
      rs->Fields()->Item(LONG{0})->Value(Variant(int32_t{id}));
      rs->Fields()->Item(LONG{1})->Value(Variant(name.c_str()));
      rs->Update();
      // Called while ShowModal is still running, so the additions take effect one after another
      // before the list closes. The answer is kept for the test to compare.
      answers.push_back(callback->OnSelected(static_cast<IUnknown*>(rs.get())));
    }
    return S_OK;
  }
};

// Throws if the window on top is some other dialog, so a script that has run out of step fails
// instead of reading the wrong window.
CSzablonZPDlg& PaySetDlg(CDialog& d) { return dynamic_cast<CSzablonZPDlg&>(d); }
bool Ticked(CDialog& d, UINT id) { return PaySetDlg(d).basic.IsDlgButtonChecked(id) == BST_CHECKED; }

class PaySetWindow : public testing::ListFixture {
 protected:
  static void SetUpTestSuite() {
    ListFixture::SetUpTestSuite();
    // Registered once for the whole suite; the state of the fake is what SetUp renews for a single
    // test.
    cookies.push_back(com::register_class(kLookupClass, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<FakeLookup>(nullptr, r, p);
    }));
  }
  void SetUp() override {
    ListFixture::SetUp();
    FakeLookup::rows.clear();
    FakeLookup::answers.clear();
    FakeLookup::made = 0;
    for (auto [id, name] : {std::pair{501, L"Stawka A"}, std::pair{502, L"Stawka B"}})
      exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa) VALUES (?, ?)", {Variant(int32_t{id}), Variant(name)});
    // Gives the combo box one real entry besides "(brak)" and keeps its id for comparison with the
    // stored column.
    listTemplate = stored_template(L"Miesięczna");
  }
  ComPtr<CCoSzablonZP> zp() { return ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>()); }
  // The name is fixed, so a test can call this once; a second template of the same name would not
  // pass validation.
  LONG stored(std::initializer_list<LONG> components = {}) {
    auto t = zp();
    EXPECT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    EXPECT_EQ(t->UstawNazwe(Bstr(L"Zestaw").get(), Bstr(L"").get()), S_OK);
    for (LONG c : components) EXPECT_EQ(t->DodajSkladnik(c), S_OK);
    EXPECT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
    return t->GetObjectIdLong();
  }
  ComPtr<CCoSzablonZP> opened(LONG id, bool edit) {
    auto t = zp();
    EXPECT_EQ(t->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    // Without Edit the template stays in the loaded state, in which the window shows it but
    // changes nothing.
    if (edit) EXPECT_EQ(t->GetItem()->Edit(), S_OK);
    return t;
  }
  // Reads without a condition, which works because these tests keep a single template in the
  // table.
  Variant column(const wchar_t* name) { return scalar(std::wstring(L"SELECT ") + name + L" FROM plb_SzablonZP"); }
  LONG count(const std::wstring& sql) { return scalar(L"SELECT COUNT(*) FROM " + sql).to_long(); }
  LONG listTemplate = 0;
};

TEST_F(PaySetWindow, TheOvertimeSwitchFollowsTimeRecordsAndIsStoredOffWithoutThem) {
  auto t = opened(stored(), true);
  ScriptedUser user;
  // The script ends with a state the mouse cannot produce: CheckDlgButton sends no click, so ECP
  // goes off while overtime stays ticked and the rule for the box does not run. Saving then has to
  // store overtime as off by itself.
  user.Tick(zd::kEcp)
      .Tick(zd::kOvertime)
      .Untick(zd::kEcp)
      .Do(L"unticked",
          [](CDialog& d) {
            EXPECT_FALSE(Ticked(d, zd::kOvertime));
            EXPECT_FALSE(PaySetDlg(d).basic.GetDlgItem(zd::kOvertime)->IsWindowEnabled());
          })
      .Tick(zd::kEcp)
      .Do(L"ticked again",
          [](CDialog& d) {
            // Ticking ECP again enables the overtime box but must not bring back the tick it had
            // before.
            EXPECT_TRUE(PaySetDlg(d).basic.GetDlgItem(zd::kOvertime)->IsWindowEnabled());
            EXPECT_FALSE(Ticked(d, zd::kOvertime));
          })
      .Tick(zd::kOvertime)
      .Do(L"overtime on while the box is off",
          [](CDialog& d) { PaySetDlg(d).basic.CheckDlgButton(zd::kEcp, BST_UNCHECKED); })
      .Press(IDOK);
  EXPECT_EQ(t->ShowDialog(nullptr), IDOK) << t->Errors().Text();
  EXPECT_EQ(column(L"zpl_RozliczacECP").to_long(), 0);
  EXPECT_EQ(column(L"zpl_RozliczacNadgodziny").to_long(), 0);
}

TEST_F(PaySetWindow, AnySwitchMarksTheWindowModifiedAndTheMonthLinksTouchOnlyTheMonths) {
  auto t = opened(stored(), true);
  ScriptedUser user;
  // The bailiff switch is ticked first because it lies outside the months: it shows that a single
  // switch marks the window, and later that neither month link touches it.
  user.Do(L"clean", [](CDialog& d) { EXPECT_FALSE(PaySetDlg(d).IsWindowModified()); })
      .Tick(zd::kBailiff)
      .Do(L"modified", [](CDialog& d) { EXPECT_TRUE(PaySetDlg(d).IsWindowModified()); })
      .Press(zd::kCheckAll)
      .Do(L"all months",
          [](CDialog& d) {
            for (UINT id : zd::kMonths) EXPECT_TRUE(Ticked(d, id)) << id;
            // The bailiff switch is missing from this list since the script has ticked it; the
            // other switches must still be off after all months were ticked.
            for (UINT id : {zd::kEcp, zd::kOvertime, zd::kPiecework, zd::kCommission, zd::kAccruals, zd::kMinimumWage})
              EXPECT_FALSE(Ticked(d, id)) << id;
          })
      .Untick(zd::kMonths[5])
      .Press(IDOK);
  EXPECT_EQ(t->ShowDialog(nullptr), IDOK) << t->Errors().Text();
  // Compared with 0 and not with 1, because a true value may come back as -1.
  EXPECT_EQ(column(L"zpl_RozliczacPotraceniaKomornicze").to_long() != 0, true);
  EXPECT_EQ(column(L"zpl_McWyplacania1").to_long() != 0, true);
  // Index 5 of kMonths is June, so column 6 must be off while columns 1 and 12, the two ends, stay
  // on.
  EXPECT_EQ(column(L"zpl_McWyplacania6").to_long(), 0);
  EXPECT_EQ(column(L"zpl_McWyplacania12").to_long() != 0, true);

  // The first object is dropped and the template loaded anew, so the second window shows what was
  // stored and not what the first object still held.
  t = nullptr;
  auto again = opened(scalar(L"SELECT zpl_Id FROM plb_SzablonZP").to_long(), true);
  ScriptedUser clearer;
  clearer.Press(zd::kUncheckAll)
      .Do(L"none", [](CDialog& d) {
        for (UINT id : zd::kMonths) EXPECT_FALSE(Ticked(d, id)) << id;
        // Clearing the months must leave the stored bailiff switch ticked.
        EXPECT_TRUE(Ticked(d, zd::kBailiff));
      })
      .Press(IDCANCEL);
  again->ShowDialog(nullptr);
}

TEST_F(PaySetWindow, NoListTemplateIsShownAsBrakAndStoredEmpty) {
  auto t = opened(stored(), true);
  ScriptedUser user;
  user.Do(L"(brak)",
          [](CDialog& d) {
            auto* combo = PaySetDlg(d).basic.GetDlgItemAs<::ui::CComboBox>(zd::kListTemplate);
            // A template without a payroll-list template must select the first entry, which also
            // shows that "(brak)" stands before the sorted names.
            EXPECT_EQ(combo->GetLBText(0), L"(brak)");
            EXPECT_EQ(combo->GetCurSel(), 0);
          })
      .Choose(zd::kListTemplate, L"Miesięczna")
      .Press(IDOK);
  EXPECT_EQ(t->ShowDialog(nullptr), IDOK) << t->Errors().Text();
  EXPECT_EQ(column(L"zpl_IdSzablonuListPlac").to_long(), listTemplate);

  t = nullptr;
  auto again = opened(scalar(L"SELECT zpl_Id FROM plb_SzablonZP").to_long(), true);
  ScriptedUser back;
  back.Choose(zd::kListTemplate, L"(brak)").Press(IDOK);
  EXPECT_EQ(again->ShowDialog(nullptr), IDOK) << again->Errors().Text();
  // Going back to "(brak)" must store an empty column and not the number that stands for the entry
  // in the combo box.
  EXPECT_TRUE(column(L"zpl_IdSzablonuListPlac").is_empty_or_null());
}

TEST_F(PaySetWindow, ChosenComponentsAreAddedOneByOneWithATipAndADuplicateSilently) {
  auto t = opened(stored({502}), true);
  // The template already has 502, so of these two rows the first is added and the second is a
  // duplicate. That should give two grid rows, a single tip and the answers S_OK and a failure, in
  // that order.
  FakeLookup::rows = {{501, L"Stawka A"}, {502, L"Stawka B"}};
  ScriptedUser user;
  user.Do(L"components page", [](CDialog& d) { ASSERT_TRUE(PaySetDlg(d).GetPropertyTab().SetActivePage(1)); })
      .Press(zd::kAdd)
      .Do(L"added",
          [](CDialog& d) {
            auto& page = PaySetDlg(d).components;
            EXPECT_EQ(page.Grid()->GetDataRowCount(), 2);
            EXPECT_TRUE(PaySetDlg(d).IsWindowModified());
            int tips = 0;
            for (const auto& e : d.ShownLog())
              if (e.what == ::ui::ShownEntry::What::Balloon && e.caption == zd::kAddedTitle) {
                ++tips;
                EXPECT_EQ(e.text, L"Stawka A");
                EXPECT_EQ(e.icon, ::ui::IconKind::Information);
              }
            EXPECT_EQ(tips, 1);
            EXPECT_EQ(page.OnComponentChosen(nullptr), E_INVALIDARG);
            // The page's own site is a valid object but no recordset, which makes it a handy wrong
            // argument; null is answered by a different code.
            EXPECT_EQ(page.OnComponentChosen(page.Site()), E_POINTER);
          })
      .Press(IDCANCEL);
  EXPECT_EQ(t->ShowDialog(nullptr), IDCANCEL);
  ASSERT_EQ(FakeLookup::answers.size(), 2u);
  EXPECT_EQ(FakeLookup::answers[0], S_OK);
  EXPECT_TRUE(FAILED(FakeLookup::answers[1]));
  // Cancelled: nothing reached the database.
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik"), 1);
}

TEST_F(PaySetWindow, RemovingAsksOnceAndNoChangesNothing) {
  auto t = opened(stored({501, 502}), true);
  ScriptedUser user;
  // A row is picked before the first removal, since without a current row the page asks nothing.
  // The answer No keeps that row current, so the second removal needs no new pick.
  user.Do(L"components page", [](CDialog& d) { ASSERT_TRUE(PaySetDlg(d).GetPropertyTab().SetActivePage(1)); })
      .PickRow(zd::kGrid, 0)
      .Press(zd::kRemove)
      .Answer(IDNO, zd::kRemoveQuestion)
      .Do(L"kept",
          [](CDialog& d) {
            EXPECT_EQ(PaySetDlg(d).components.Grid()->GetDataRowCount(), 2);
            // Asking alone must not count as a change; the window is marked after the answer Yes.
            EXPECT_FALSE(PaySetDlg(d).IsWindowModified());
          })
      .Press(zd::kRemove)
      .Answer(IDYES, zd::kRemoveQuestion)
      .Do(L"removed",
          [](CDialog& d) {
            EXPECT_EQ(PaySetDlg(d).components.Grid()->GetDataRowCount(), 1);
            EXPECT_TRUE(PaySetDlg(d).IsWindowModified());
          })
      .Press(IDOK);
  EXPECT_EQ(t->ShowDialog(nullptr), IDOK) << t->Errors().Text();
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik"), 1);
}

TEST_F(PaySetWindow, AShownTemplateAddsAndRemovesNothing) {
  auto t = opened(stored({501}), false);
  // The fake has a row ready, so if the list were opened it would try to add 502, and the counts
  // below would give it away.
  FakeLookup::rows = {{502, L"Stawka B"}};
  ScriptedUser user;
  user.Do(L"components page", [](CDialog& d) { ASSERT_TRUE(PaySetDlg(d).GetPropertyTab().SetActivePage(1)); })
      .Do(L"commands", [](CDialog& d) {
        auto& page = PaySetDlg(d).components;
        // With a current row in place, a missing row cannot be what stops the deletion; it has to
        // be the check of the template's state.
        page.Grid()->SetCurrentRow(0);
        page.OnAddComponent();
        page.OnDeleteComponent();
        page.NotifyParent(0);
        // The grid's own add and delete codes, sent as if from its keyboard or menu, because they
        // reach the page without the links. The script holds no answer to a question, as none may
        // appear.
        page.Grid()->NotifyParent(0x3400);
        page.Grid()->NotifyParent(0x3420);
        EXPECT_EQ(page.Grid()->GetDataRowCount(), 1);
        EXPECT_FALSE(d.GetDlgItem(zd::kName)->IsWindowEnabled());
      })
      .Cancel();
  t->ShowDialog(nullptr);
  // No list was even created: the state is checked before the first COM call, not when a row is
  // chosen.
  EXPECT_EQ(FakeLookup::made, 0);
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik"), 1);
}

}  // namespace
}  // namespace payroll::lists
