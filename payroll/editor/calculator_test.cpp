// The payroll calculator window over a payout made by the calculator's
// generator, opened as the host opens it (edit mode 3).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "host/payroll/records.h"
#include "host/rates_service.h"
#include "payroll/editor/dialogs.h"
#include "payroll/editor/support.h"
#include "payroll/editor/texts.h"
#include "payroll/editor/window.h"
#include "payroll/generation/install.h"
#include "payroll/generators/faces.h"
#include "payroll/generators/generators.h"
#include "payroll/lists/register.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_tips.h"

namespace payroll::editor {
namespace {

using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// The result of the conversion is not checked, so pass only real calendar dates; the time part is
// midnight.
DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

// Every row of every table of the database file, as text.
std::string Snapshot(const std::filesystem::path& file) {
  // Opens its own read-only connection, so taking a snapshot cannot change the file it describes.
  // If opening fails, the test is marked failed and an empty string comes back. The handle is
  // closed on that path too, because SQLite usually hands one out even when opening fails.
  sqlite3* raw = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    ADD_FAILURE() << "no database";
    return out;
  }
  // Names are collected first and each table is read afterwards. Sorting by name, and by rowid
  // within a table, gives a stable text, so two snapshots can be compared with a plain ==.
  std::vector<std::string> tables;
  sqlite3_exec(
      raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
      [](void* p, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(p)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const std::string& t : tables) {
    out += "[" + t + "]\n";
    sqlite3_exec(
        raw, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(),
        [](void* p, int n, char** values, char**) {
          auto& s = *static_cast<std::string*>(p);
          // A null pointer stands for SQL NULL and must not be appended as a C string. A row
          // holding 1 and NULL becomes "1|NULL|".
          for (int i = 0; i < n; ++i) s += (values[i] ? values[i] : "NULL") + std::string("|");
          s += "\n";
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(raw);
  return out;
}

void Turn(CDialog& d, const std::wstring& caption) {
  // The reference cast throws if the dialog is not a property sheet. The page is found by its
  // caption, so callers don't depend on page numbers. The assertions leave only this helper: a
  // step that calls it goes on even after a failure here.
  CPtxPropertyTab& tab = dynamic_cast<CPtxObjectPropertyDlg&>(d).GetPropertyTab();
  for (int i = 0; i < static_cast<int>(tab.Pages().size()); ++i)
    if (tab.Pages()[i]->GetTabCaption() == caption) {
      ASSERT_TRUE(tab.SetActivePage(i));
      return;
    }
  FAIL() << "no page";
}

// A company with employee Jan Nowak and his contract from 2025 on 6000,00 a
// month (component 1), and a second component whose definition is a script.
class Calculator : public ::testing::Test {
 protected:
  // Class registration is done once for the whole suite. Each cookie returned by the list and
  // generator registrations joins the same vector, so TearDownTestSuite can revoke them in one
  // loop; the rates service keeps its cookie apart.
  static void SetUpTestSuite() {
    host::data::install();
    rates = host::register_rates_service();
    cookies = host::payroll::register_payroll_classes();
    for (DWORD c : payroll::lists::register_list_classes()) cookies.push_back(c);
    for (DWORD c : payroll::generators::register_generator_classes()) cookies.push_back(c);
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    com::revoke_class(rates);
    host::set_data_provider_maker({});
  }

  void SetUp() override {
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    host::payroll::EmployeeData e;
    e.first_name = L"Jan";
    e.surname = L"Nowak";
    e.born = host::payroll::day_of(Day(1985, 5, 10));
    const LONG employee = host::payroll::add_employee(*connection, e);
    host::payroll::ContractData k;
    k.employee = employee;
    k.number = L"U/1";
    k.from = host::payroll::day_of(Day(2025, 1, 1));
    contract = host::payroll::add_contract(*connection, k);
    const std::wstring i = std::to_wstring(contract);
    // The contract's number doubles as ups_Id here, and the definition below refers to it through
    // spd_IdSkladnikaNaUmowie. The second component uses the fixed key 500 instead, so the
    // contract itself must not get number 500.
    exec(L"INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (" + i + L", " + i + L", 1)");
    exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, "
         L"spd_Typ, spd_Wartosc) VALUES (1000, 1, 1, " + i + L", 0, 6000)");
    exec(L"INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (500, " + i + L", 3)");
    exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, "
         L"spd_Typ, spd_Wartosc) VALUES (1001, 3, 1, 500, 2, NULL)");
    instance = host::HostInstance::Open(db.path(), 1);
    // Both installers fill the same structure before it is handed over, so one SetPayoutHooks call
    // puts the two groups of hooks in force together.
    payout::PayoutHooks h;
    payroll::generation::Install(h);
    Install(h);
    payout::SetPayoutHooks(h);
  }
  void TearDown() override {
    // The hooks are set through a free function and not on the payout, so they are emptied here,
    // lest they outlast the test that installed them.
    payout::SetPayoutHooks({});
    instance.reset();
  }
  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  // The payout the calculator's generator makes of the contract, unsaved.
  ComPtr<CCoWyplataPQV> Calculated() {
    // The edit mode and the date are set before New, which runs the calculation. The fixed date,
    // 15 February 2026, lies within the contract that starts on 1 January 2025 and keeps the
    // result independent of the day the test runs. Checks use EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
    EXPECT_EQ(p->put_EditMode(payout::wemKalkulatorPlacowy), S_OK);
    p->Generation().calculatorNow = Day(2026, 2, 15);
    ComPtr<IGeneratorWyplatKalkulatorPlacowy> g;
    EXPECT_EQ(CoCreateInstance(CLSID_CoGeneratorWyplatKalkulatorPlacowy, nullptr, CLSCTX_ALL,
                               iid_of<IGeneratorWyplatKalkulatorPlacowy>(), g.put_void()),
              S_OK);
    EXPECT_EQ(g->put_IdUmowy(contract), S_OK);
    // A plain VARIANT that only borrows the generator: no reference is added and it is never
    // cleared. The local g must therefore stay alive until New returns.
    VARIANT creation;
    creation.vt = VT_UNKNOWN;
    creation.punkVal = g.get();
    EXPECT_EQ(p->GetItem()->New(provider(), creation), S_OK) << com::to_utf8(com::take_error_description());
    return p;
  }

  static inline std::vector<DWORD> cookies;
  static inline DWORD rates = 0;
  // Member order matters: connection is initialised from db, so db has to be declared first, and
  // it is also destroyed after the connection and the instance.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  LONG contract = 0;
};

// Seven pages without "Własne", no header, the summary without the capital
// plan, the script component warned of, the holiday hours left alone; the
// only button "Ok" cancels, so
// that Ok, Enter and Esc alike leave the database as it was, even after a
// page recalculated the payout.
TEST_F(Calculator, SevenPagesAndClosingWritesNothing) {
  const std::string before = Snapshot(db.path());
  enum Close { kOk, kEnter, kEscape };
  for (Close close : {kOk, kEnter, kEscape}) {
    // Each way of closing gets a fresh payout, because the steps below change the previous one in
    // memory.
    ComPtr<CCoWyplataPQV> p = Calculated();
    ComPtr<IPtxItemView> view = ComPtr<IUnknown>(p->GetUnknown()).query<IPtxItemView>();
    ASSERT_TRUE(view);
    ScriptedUser user;
    // The steps are scripted before OpenView, the call that opens the window they act on. They
    // capture locals of this loop round by reference, so the window has to be opened within the
    // same round.
    user.Do(L"the calculator", [&](CDialog& d) {
          auto* sheet = dynamic_cast<CKalkulatorWyplatDlg*>(&d);
          ASSERT_TRUE(sheet);
          EXPECT_EQ(d.GetWindowText(), L"Kalkulator płacowy");
          std::vector<std::wstring> captions;
          for (const auto* page : sheet->GetPropertyTab().Pages()) captions.push_back(page->GetTabCaption());
          EXPECT_EQ(captions, (std::vector<std::wstring>{L"Brutto", L"Netto", L"Do wypłaty", L"Parametry", L"ZUS",
                                                          L"PPK", L"Inne"}));
          // IDOK is expected to be missing: the button labelled "Ok" carries IDCANCEL, so pressing
          // it goes down the cancel path.
          for (UINT id : {CWyplata2Dlg::kListNumber, CWyplata2Dlg::kEmployment, 2273u, 2281u,
                          static_cast<UINT>(IDOK), static_cast<UINT>(ID_HELP)})
            EXPECT_EQ(d.GetDlgItem(id), nullptr) << id;
          ::ui::CWnd* ok = d.GetDlgItem(IDCANCEL);
          ASSERT_TRUE(ok);
          EXPECT_EQ(ok->GetWindowText(), L"Ok");
          EXPECT_TRUE(ok->GetStyle() & BS_DEFPUSHBUTTON);
          EXPECT_EQ(d.GetDlgItemText(2019), L"6000,00");
          // Compared with the payout's own field rather than a literal, so the check is that the
          // window shows the calculated amount, whatever the tax rules give.
          EXPECT_EQ(d.GetDlgItemText(2018), CurrencyText(Amount(*p, L"wyp_PracownikOtrzymuje")));
          EXPECT_EQ(GetInfoIconTitle(sheet->Pages().GrossPage().GetDlgItem(CWyplata2PP_Brutto::kGrid)), L"Uwaga!");
        })
        .Do(L"a hand change recalculates in memory", [&](CDialog& d) {
          Turn(d, L"Netto");
          CWyplata2PP_Podatek& tax = dynamic_cast<CKalkulatorWyplatDlg&>(d).Pages().TaxPage();
          // Remembered before the edit, since the field is overwritten by the recalculation and
          // the check below needs the old advance.
          const CY advance = Amount(*p, L"wyp_ZaliczkaNaPodatek");
          tax.SetDlgItemText(CWyplata2PP_Podatek::kMonthlyCosts, L"1000");
          // Setting the text does not move the focus, so the notification of leaving the field is
          // sent by hand. A CY counts ten-thousandths: 1000 becomes 10000000. Higher costs must
          // lower the advance, and field 2046 must show the new one.
          tax.GetDlgItem(CWyplata2PP_Podatek::kMonthlyCosts)->NotifyParent(EN_KILLFOCUS);
          EXPECT_EQ(Amount(*p, L"wyp_KosztUzyskMc").int64, 10000000);
          EXPECT_LT(Amount(*p, L"wyp_ZaliczkaNaPodatek").int64, advance.int64);
          EXPECT_EQ(d.GetDlgItemText(2046), CurrencyText(Amount(*p, L"wyp_ZaliczkaNaPodatek")));
        })
        .Do(L"the hours survive leaving a field of \"Inne\"", [&](CDialog& d) {
          Turn(d, L"Inne");
          // The value is written straight into the payout, past the page. If leaving the sick-pay
          // field wrote back the page's other fields as well, the 125 would be at risk; only the
          // 4321, stored as 43210000, may change.
          ASSERT_EQ(p->PutFieldLong(L"wyp_LiczbaGodzinUrlopowego", 125, payout::kSetWyplata), S_OK);
          CWyplata2PP_Inne& other = dynamic_cast<CKalkulatorWyplatDlg&>(d).Pages().OtherPage();
          other.SetDlgItemText(CWyplata2PP_Inne::kSick, L"4321");
          other.GetDlgItem(CWyplata2PP_Inne::kSick)->NotifyParent(EN_KILLFOCUS);
          EXPECT_EQ(Amount(*p, L"wyp_KwotaChorobowego").int64, 43210000);
          LONG minutes = 0;
          EXPECT_EQ(p->GetFieldLong(L"wyp_LiczbaGodzinUrlopowego", &minutes, payout::kSetWyplata), S_OK);
          EXPECT_EQ(minutes, 125);
        });
    switch (close) {
      case kOk: user.Press(IDCANCEL); break;
      // Enter presses the default button, Esc sends the cancel command.
      case kEnter: user.Do(L"Enter", [](CDialog& d) {
          // Both ids are tried, so the step follows whichever button is the default. Were an IDOK
          // button to become the default, this would send IDOK, and a save would show up in the
          // snapshot.
          for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
            if (::ui::CWnd* b = d.GetDlgItem(id); b && (b->GetStyle() & BS_DEFPUSHBUTTON)) d.SendCommand(id);
        });
        break;
      case kEscape: user.Do(L"Esc", [](CDialog& d) { d.SendCommand(IDCANCEL); }); break;
    }
    const HRESULT opened = view->OpenView(nullptr, static_cast<IPtxInstance*>(instance.get()));
    EXPECT_TRUE(SUCCEEDED(opened)) << std::hex << opened << " " << com::to_utf8(com::take_error_description());
    // Compared after every way of closing against the one snapshot taken before the loop, so a
    // write in an early round also fails the later ones.
    EXPECT_EQ(Snapshot(db.path()), before) << close;
  }
}

// The calculator's component grids open their context menus on a right
// click like the payout window's; the chosen command runs, and closing still
// writes nothing.
TEST_F(Calculator, TheComponentGridsContextMenusOpenOnARightClick) {
  const std::string before = Snapshot(db.path());
  ComPtr<CCoWyplataPQV> p = Calculated();
  ComPtr<IPtxItemView> view = ComPtr<IUnknown>(p->GetUnknown()).query<IPtxItemView>();
  ASSERT_TRUE(view);
  using P = CWyplata2PP_Brutto;
  // The expected menus, as command id and the flag recorded with it. Only the first grid offers
  // kAddSpecial; the one on "Parametry" has the three common commands.
  const std::map<UINT, bool> gross = {{P::kAdd, true}, {P::kChange, true}, {P::kDelete, true}, {P::kAddSpecial, true}},
                             plain = {{P::kAdd, true}, {P::kChange, true}, {P::kDelete, true}};
  ::ui::testing::MenuWatchingUser user;
  // The same grid id is used on both pages, so the second right click relies on the preceding step
  // having turned to "Parametry". The value dialog is cancelled and 0 matches no command of the
  // second menu, so neither choice alters a component.
  user.RightClick(P::kGrid, 0)
      .ChooseMenuItem(P::kChange)
      .Do(L"the value dialog", [](CDialog& d) { EXPECT_TRUE(dynamic_cast<CWyplata2Dlg_WartoscSkladnika*>(&d)); })
      .Cancel()
      .Do(L"the parameters", [](CDialog& d) { Turn(d, L"Parametry"); })
      .RightClick(P::kGrid)
      .ChooseMenuItem(0)
      .Press(IDCANCEL);
  const HRESULT opened = view->OpenView(nullptr, static_cast<IPtxInstance*>(instance.get()));
  EXPECT_TRUE(SUCCEEDED(opened)) << std::hex << opened;
  // The order counts as well as the contents: a menu that is missing, shown twice or holding
  // another command makes the lists differ.
  EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{gross, plain}));
  EXPECT_EQ(Snapshot(db.path()), before);
}

}  // namespace
}  // namespace payroll::editor
