// Help of the payroll windows as the user asks for it: each window, opened
// as its object or lookup opens it, answers "Pomoc" and F1 with its topic.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <unistd.h>

#include "host/help.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/contract_dlg.h"
#include "place/payroll/list_lookup.h"
#include "place/payroll/payroll_testing.h"
#include "place/payroll/zusdate_dlg.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/flex.h"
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

class WindowHelp : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    cookie_ = host::register_help();
    ui::ClearShellOpenedAddresses();
    employee(1, L"Nowak", L"Anna");
    contract(10, 1, day(2024, 1, 1));
    list(5, day(2024, 2, 1), true, false);
    exec(L"UPDATE pl_ListaPlac SET lp_RokPrzychodu = 2024 WHERE lp_Id = 5");
    folder_ = fs::temp_directory_path() /
              ("pomoc-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
    fs::create_directories(folder_);
    settings::store().set_string(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue,
                                 folder_.wstring());
  }
  void TearDown() override {
    settings::store().delete_value(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue);
    com::revoke_class(cookie_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
    PayrollFixture::TearDown();
  }

  // Opens the window of a case; the scripted user acts on it meanwhile.
  using Open = std::function<HRESULT(WindowHelp&)>;
  static Open item(const CLSID& clsid, LONG id) {
    return [clsid, id](WindowHelp& t) -> HRESULT {
      ComPtr<IPtxItem> item;
      com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
      com::throw_if_failed(item->Load(t.provider(), Variant(int32_t{id})));
      return item.query<IPtxItemView>()->OpenView(nullptr, t.provider());
    };
  }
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
      ScriptedUser user;
      user.Press(ID_HELP).Answer(IDOK, told).Key(0, VK_F1).Answer(IDOK, told).Cancel();
      c.open(*this);
    }
    EXPECT_TRUE(ui::ShellOpenedAddresses().empty());
    // With the topic's page in the help folder, the page opens.
    const fs::path page = folder_ / (std::wstring(c.topic) + L".html");
    std::ofstream(page) << "<html></html>";
    {
      ScriptedUser user;
      user.Press(ID_HELP).Cancel();
      c.open(*this);
    }
    const auto opened = ui::ShellOpenedAddresses();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]), page);
    ui::ClearShellOpenedAddresses();
  }
}

// Each window with layout rules, opened as its object or lookup opens it,
// resized by (+200, +150) and back: every named control moves or grows by
// its rule and returns to its place; a smaller size keeps the first one.
TEST_F(WindowHelp, WindowsFollowTheirLayoutRulesWhenResized) {
  enum How { kGrowX, kMoveX, kMoveXY, kGrowXY };
  struct Case {
    const char* window;
    Open open;
    std::vector<std::pair<UINT, How>> rules;
  } cases[] = {
      {"civil-law contract lookup", lookup(CLSID_CoUmowaCPLookup, Variant()),
       {{IDC_UMOWYCP_DAY_LABEL, kMoveX},
        {IDC_UMOWYCP_DAY, kMoveX},
        {IDC_UMOWYCP_SHOW, kMoveX},
        {IDC_UMOWYCP_GRID, kGrowXY},
        {IDOK, kMoveXY},
        {IDCANCEL, kMoveXY},
        {ID_HELP, kMoveXY}}},
      {"payroll list lookup", lookup(CLSID_CoListaPlacLookup, Variant()),
       {{IDC_LISTY_GRID, kGrowXY}, {IDC_LISTY_DATE, kMoveX}, {IDOK, kMoveXY}, {IDCANCEL, kMoveXY}, {ID_HELP, kMoveXY}}},
      {"ZUS transfer dates of bills", zus_dates(),
       {{CDataZusRaDlg::kMonths, kGrowX},
        {CDataZusRaDlg::kGrid, kGrowXY},
        {CDataZusRaDlg::kSetDate, kMoveXY},
        {CDataZusRaDlg::kReset, kMoveXY},
        {IDCANCEL, kMoveXY},
        {ID_HELP, kMoveXY}}},
      {"employment contract", item(CLSID_CoUmowaOPrace, 10),
       {{AFX_IDC_TAB_CONTROL, kGrowXY}, {IDOK, kMoveXY}, {IDCANCEL, kMoveXY}, {ID_HELP, kMoveXY}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ScriptedUser user;
    user.Do(L"resized and back", [&](ui::CDialog& d) {
          RECT client{};
          d.GetClientRect(&client);
          const int w = client.right - client.left, h = client.bottom - client.top;
          auto rect = [&](UINT id) {
            RECT r{};
            d.GetDlgItem(id)->GetWindowRect(&r);
            return r;
          };
          std::vector<RECT> before;
          for (auto [id, how] : c.rules) before.push_back(rect(id));
          ui::ResizeWindow(d, w + 200, h + 150);
          for (size_t i = 0; i < c.rules.size(); ++i) {
            const auto [id, how] = c.rules[i];
            const RECT a = before[i], b = rect(id);
            SCOPED_TRACE(id);
            const int dx = how == kMoveX || how == kMoveXY ? 200 : 0, dy = how == kMoveXY ? 150 : 0;
            EXPECT_EQ(b.left - a.left, dx);
            EXPECT_EQ(b.top - a.top, dy);
            EXPECT_EQ(b.right - a.right, how == kGrowXY || how == kGrowX ? 200 : dx);
            EXPECT_EQ(b.bottom - a.bottom, how == kGrowXY ? 150 : dy);
          }
          // Back, then below the window's first size: it keeps that size
          // and every control its first place.
          for (auto [width, height] : {std::pair{w, h}, std::pair{w - 120, h - 90}}) {
            ui::ResizeWindow(d, width, height);
            RECT now{};
            d.GetClientRect(&now);
            EXPECT_EQ(now.right - now.left, w);
            EXPECT_EQ(now.bottom - now.top, h);
            for (size_t i = 0; i < c.rules.size(); ++i) {
              const RECT a = before[i], b = rect(c.rules[i].first);
              EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
                  << c.rules[i].first;
            }
          }
        })
        .Cancel();
    c.open(*this);
  }
}

}  // namespace
}  // namespace vedor::payroll
