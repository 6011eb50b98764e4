// Help of the payroll windows as the user asks for it: each window, opened
// as its object or lookup opens it, answers "Pomoc" and F1 with its topic.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <unistd.h>

#include "host/help.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/contract_dlg.h"
#include "place/payroll/contract_lookup.h"
#include "place/payroll/datelists_dlg.h"
#include "place/payroll/implementation.h"
#include "place/payroll/implementation_dlg.h"
#include "place/lookup_wzorce.h"
#include "place/payroll/list_lookup.h"
#include "place/payroll/payroll_testing.h"
#include "place/payroll/zusdate_dlg.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/flex_testing.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "varimo/dialog.h"

namespace vedor::payroll {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;

// Gives the tests one employee, one contract and one payroll list to open windows on, and an empty
// help folder of their own. An Open covers the whole way to a window and returns once the scripted
// user has closed it.
class WindowHelp : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    cookie_ = host::register_help();
    // The list of opened addresses is kept outside the fixture, so entries of earlier tests are
    // dropped before this one counts its own.
    ui::ClearShellOpenedAddresses();
    employee(1, L"Nowak", L"Anna");
    contract(10, 1, day(2024, 1, 1));
    list(5, day(2024, 2, 1), true, false);
    exec(L"UPDATE pl_ListaPlac SET lp_RokPrzychodu = 2024 WHERE lp_Id = 5");
    // The test's name and the process id keep the folder apart from those of other tests and of
    // runs going on at the same time.
    folder_ = fs::temp_directory_path() /
              ("pomoc-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
    fs::create_directories(folder_);
    settings::store().set_string(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue,
                                 folder_.wstring());
  }
  // Takes back what SetUp registered outside the test: the help folder setting and the help class.
  // The error code keeps a folder that can't be removed from throwing here.
  void TearDown() override {
    settings::store().delete_value(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue);
    com::revoke_class(cookie_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
    PayrollFixture::TearDown();
  }

  // Opens the window of a case; the scripted user acts on it meanwhile.
  using Open = std::function<HRESULT(WindowHelp&)>;
  // Opens an object's window: the object is created by its class, loaded by id and shown through
  // its view interface. The arguments are captured by value, because the Open runs long after this
  // call. Failures before OpenView throw.
  static Open item(const CLSID& clsid, LONG id) {
    return [clsid, id](WindowHelp& t) -> HRESULT {
      ComPtr<IPtxItem> item;
      com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
      com::throw_if_failed(item->Load(t.provider(), Variant(int32_t{id})));
      return item.query<IPtxItemView>()->OpenView(nullptr, t.provider());
    };
  }
  // Lookups take a starting value instead of an id, and the tests pass an empty Variant where
  // there is none to give.
  static Open lookup(const CLSID& clsid, Variant init) {
    return [clsid, init](WindowHelp& t) -> HRESULT {
      ComPtr<IPtxLookup> lookup;
      com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()));
      com::throw_if_failed(lookup->Init(t.provider(), init));
      return lookup.query<IPtxView>()->ShowModal(nullptr, t.provider());
    };
  }

  static Open zus_dates() {
    return [](WindowHelp& t) -> HRESULT {
      CDataZusRaDlg dlg(t.provider(), 14);
      dlg.DoModal();
      return S_OK;
    };
  }

  DWORD cookie_ = 0;
  fs::path folder_;
};

// Each window is opened twice: first without a help page, when both the button and F1 must name
// the topic in a message, then with the page in place, when the button must open it.
TEST_F(WindowHelp, PomocAndF1AskForTheWindowsTopic) {
  struct Case {
    const char* window;
    Open open;
    const wchar_t* topic;
  } cases[] = {
      {"payroll list", item(CLSID_CoListaPlac, 5), L"Okno_LISTA_PLAC"},
      {"employment contract", item(CLSID_CoUmowaOPrace, 10), L"Okno_UMOWA_O_PRACE"},
      {"payroll list lookup", lookup(CLSID_CoListaPlacLookup, Variant()), L"Lookup_listy_plac"},
      {"employment contract lookup", lookup(CLSID_CoUmowaOPraceLookup, Variant(int32_t{5})), L"Lista_umow_o_prace"},
      {"civil-law contract lookup", lookup(CLSID_CoUmowaCPLookup, Variant()), L"Lista_umow_cywilnoprawnych"},
      {"ZUS transfer dates of bills", zus_dates(), L"Data_przekazania_skladek_ZUS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const std::wstring told = std::wstring(L"Brak pomocy: ") + c.topic;
    {
      // The script must exist before the window opens, since c.open does not return until its
      // Cancel step. The inner block ends it before the next script is made.
      ScriptedUser user;
      user.Press(ID_HELP).Answer(IDOK, told).Key(0, VK_F1).Answer(IDOK, told).Cancel();
      c.open(*this);
    }
    EXPECT_TRUE(ui::ShellOpenedAddresses().empty());
    // With the topic's page in the help folder, the page opens.
    const fs::path page = folder_ / (std::wstring(c.topic) + L".html");
    // The temporary stream is closed at the end of this statement, so the page is on disk before
    // the window is opened again.
    std::ofstream(page) << "<html></html>";
    {
      ScriptedUser user;
      user.Press(ID_HELP).Cancel();
      c.open(*this);
    }
    const auto opened = ui::ShellOpenedAddresses();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]), page);
    // Without this the next case would find this page's address too and fail its checks.
    ui::ClearShellOpenedAddresses();
  }
}

// Each window with layout rules, opened as its object or lookup opens it,
// resized by (+200, +150) and back: every named control moves or grows by
// its rule and returns to its place; a smaller size keeps the first one.
TEST_F(WindowHelp, WindowsFollowTheirLayoutRulesWhenResized) {
  using ui::testing::LayoutRule;
  // A moving control keeps its size and follows the edge, while a growing one keeps its place and
  // takes up the room: at +200 and +150, kGrowXY makes a grid 200 wider and 150 higher.
  constexpr unsigned kMoveX = ui::kFlexMoveX, kGrowX = ui::kFlexGrowX, kMoveXY = ui::kFlexMoveX | ui::kFlexMoveY,
                     kGrowXY = ui::kFlexGrowX | ui::kFlexGrowY;
  // Wraps a function that makes a dialog into an Open. The dialog is returned by value and built
  // directly in dlg, so it lives until DoModal is over.
  auto dates = [this](auto make) -> Open {
    return [this, make](WindowHelp&) -> HRESULT {
      auto dlg = make(provider());
      dlg.DoModal();
      return S_OK;
    };
  };
  auto implementation = [this](WindowHelp&) -> HRESULT {
    ComPtr<IDaneWdrozeniowe> data;
    com::throw_if_failed(CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowe>(), data.put_void()));
    return data->Show(provider());
  };
  // One set of rules serves the three transfer-date windows, CDataZusRaDlg included, so these
  // control ids and their layout have to stay the same in all of them.
  const std::vector<LayoutRule> datesRules = {{CTransferDatesDlg::kMonths, kGrowX},
                                              {CTransferDatesDlg::kGrid, kGrowXY},
                                              {CTransferDatesDlg::kSetDate, kMoveXY},
                                              {CTransferDatesDlg::kReset, kMoveXY},
                                              {IDCANCEL, kMoveXY},
                                              {ID_HELP, kMoveXY}};
  // A rule of 0 stands for a control that must neither move nor grow.
  struct Case {
    const char* window;
    Open open;
    std::vector<LayoutRule> rules;
  } cases[] = {
      {"civil-law contract lookup",
       lookup(CLSID_CoUmowaCPLookup, Variant()),
       {{IDC_UMOWYCP_DAY_LABEL, kMoveX},
        {IDC_UMOWYCP_DAY, kMoveX},
        {IDC_UMOWYCP_SHOW, kMoveX},
        {IDC_UMOWYCP_GRID, kGrowXY},
        {IDOK, kMoveXY},
        {IDCANCEL, kMoveXY},
        {ID_HELP, kMoveXY}}},
      {"payroll list lookup",
       lookup(CLSID_CoListaPlacLookup, Variant()),
       {{IDC_LISTY_GRID, kGrowXY}, {IDC_LISTY_DATE, kMoveX}, {IDOK, kMoveXY}, {IDCANCEL, kMoveXY}, {ID_HELP, kMoveXY}}},
      {"ZUS transfer dates of bills", zus_dates(), datesRules},
      {"advance transfer dates of payouts", dates([](IUnknown* p) { return CDataPZDlg(p, 14); }), datesRules},
      {"ZUS transfer dates of payroll lists", dates([](IUnknown* p) { return CDataZusLpDlg(p, 14); }), datesRules},
      {"employment contract",
       item(CLSID_CoUmowaOPrace, 10),
       {{AFX_IDC_TAB_CONTROL, kGrowXY}, {IDOK, kMoveXY}, {IDCANCEL, kMoveXY}, {ID_HELP, kMoveXY}}},
      {"employment contract lookup",
       lookup(CLSID_CoUmowaOPraceLookup, Variant(int32_t{5})),
       {{IDC_UOP_LOOKUP_TEXT, kGrowX},
        {IDC_UOP_LOOKUP_GRID, kGrowXY},
        {ID_UOP_LOOKUP_ADD, 0},
        {IDOK, kMoveXY},
        {IDCANCEL, kMoveXY},
        {ID_HELP, kMoveXY}}},
      {"pay-component template lookup",
       lookup(CLSID_CoWzSklPlacLookup, Variant()),
       {{IDC_WZORCE_GRID, kGrowXY}, {IDOK, kMoveXY}, {IDCANCEL, kMoveXY}, {ID_HELP, kMoveXY}}},
      {"implementation data",
       implementation,
       {{IDC_DW_CHANGE, 0}, {IDC_DW_EDIT, 0}, {IDC_DW_GRID, kGrowXY}, {IDCANCEL, kMoveXY}, {ID_HELP, kMoveXY}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ScriptedUser user;
    // The checks run inside the open window, as its controls have to exist while it is resized;
    // Cancel then lets c.open return.
    user.Do(L"resized and back", [&](ui::CDialog& d) { ui::testing::ExpectLayoutRules(d, c.rules); }).Cancel();
    c.open(*this);
  }
}

}  // namespace
}  // namespace vedor::payroll
