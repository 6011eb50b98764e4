// The bills list service without its window: menu 16577, the standard
// commands, the parameters menu and the host's dictionaries it opens, its
// class and the refused aggregation. Its window: bills_view_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dictionaries/dictionaries.h"
#include "host/dictionaries/dictwindow.h"
#include "place/payroll/bills_svc.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/ui/menu.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;

// A popup's items as "id text" lines, separators as "-".
std::vector<std::wstring> lines(const ui::CMenu& popup) {
  // An item becomes its decimal id, a space and its text with the tab kept, as in "13312
  // &Dodaj\tInsert", so one vector comparison checks ids, texts and order together.
  std::vector<std::wstring> out;
  for (const auto& item : popup.Items())
    out.push_back(item.flags & MF_SEPARATOR ? L"-" : std::to_wstring(item.id) + L" " + item.text);
  return out;
}

// The host's dictionary classes are registered once for the suite, while each test gets a newly
// created service. The service is made through CoCreateInstance, so its class registration is
// exercised as well.
class BillsService : public testing::CalculatedPayrollFixture {
 protected:
  static void SetUpTestSuite() {
    CalculatedPayrollFixture::SetUpTestSuite();
    // Runs after the base fixture's set-up; TearDownTestSuite goes the other way round and revokes
    // these classes before the base is taken down.
    cookies = host::dictionaries::register_dictionaries();
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  static inline std::vector<DWORD> cookies;
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    // The list of opened dictionaries outlives a single test, so it is emptied here; otherwise the
    // count of two expected further down would depend on what ran before.
    host::dictionaries::clear_opened_dictionaries();
    ASSERT_EQ(CoCreateInstance(CLSID_CoRachunkiSvc, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void()), S_OK);
    // The temporary interface pointer is released at the end of this statement; the raw pointer
    // stays valid because unknown still holds the object. Don't use service after unknown is
    // reset.
    service = dynamic_cast<CCoRachunkiSvc*>(unknown.query<IPtxService>().get());
    ASSERT_NE(service, nullptr);
  }
  ComPtr<IUnknown> unknown;
  CCoRachunkiSvc* service = nullptr;
};

TEST_F(BillsService, Menu16577HoldsTheBillsCommandsAndNoParameters) {
  ui::CMenu menu;
  ASSERT_TRUE(service->GetModuleMenu(&menu));
  ASSERT_EQ(menu.GetMenuItemCount(), 2);
  EXPECT_EQ(menu.Items()[0].text, L"&Rachunek");
  EXPECT_EQ(lines(*menu.GetSubMenu(0)),
            (std::vector<std::wstring>{L"13312 &Dodaj\tInsert", L"13328 &Popraw\tEnter", L"13344 &Usuń\tDelete", L"-",
                                       L"13376 Po&każ\tF3", L"13360 D&rukuj\tCtrl+P"}));
  EXPECT_EQ(menu.Items()[1].text, L"&Operacje");
  EXPECT_EQ(lines(*menu.GetSubMenu(1)),
            (std::vector<std::wstring>{L"16503 Drukuj przele&w", L"16543 Data przekazania składek &ZUS"}));
  // The parameters aren't part of the menu template; they come separately from GetParameterMenu,
  // so no id of their range may turn up here.
  for (UINT id = ID_PTX_PARAM_FIRST; id <= ID_PTX_PARAM_LAST; ++id) EXPECT_EQ(menu.FindItem(id), nullptr);
  // The resource itself.
  ui::CMenu loaded;
  // Loading by number works here because GetModuleMenu has already registered the template.
  ASSERT_TRUE(loaded.LoadMenu(kBillsMenu));
  EXPECT_EQ(lines(*loaded.GetSubMenu(1)), lines(*menu.GetSubMenu(1)));
}

TEST_F(BillsService, TheStandardCommandsAndTheClass) {
  // The expected ids are written as numbers rather than by name, so a changed constant fails the
  // test. For instance 0x3400 is 13312, the id of "&Dodaj" in the menu test.
  struct Command {
    UINT id;
    LONG number;
    const wchar_t* text;
    LONG last;
  } expected[] = {{0x3400, 9, L"Dodaj (Insert)", 0},
                  {0x3410, 10, L"Popraw (Enter)", 0},
                  {0x3440, 11, L"Pokaż (F3)", 0},
                  {0x3430, 12, L"Drukuj (Ctrl+P)", 4}};
  const auto commands = service->GetToolbarButtons();
  ASSERT_EQ(commands.size(), std::size(expected));
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i].nCmdId, expected[i].id);
    EXPECT_EQ(commands[i].nImage, expected[i].number);
    // Wrapped in std::wstring to compare the characters; two bare pointers would be compared by
    // address.
    EXPECT_EQ(std::wstring(commands[i].lpszText), expected[i].text);
    EXPECT_EQ(commands[i].nFlags, expected[i].last);
  }
  EXPECT_EQ(service->GetServiceClassId(), CLSID_CoRachunkiSvc);
  EXPECT_EQ(service->Descriptor1(), 4161);
  EXPECT_EQ(service->Descriptor2(), 4);
}

TEST_F(BillsService, TheParametersMenuIsTheSameSixEntriesEachTime) {
  struct Entry {
    const wchar_t* text;
    CLSID clsid;
    LONG value;
    bool asObject;
  } expected[] = {
      {L"Parametry &umów cywilnoprawnych", CLSID_CoParametryUmowyCP, 1, true},
      {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, 1, true},
      {L"Parametry składek i funduszy &ZUS", CLSID_CoParametrySkladkiZus, 1, true},
      {nullptr, GUID_NULL, 0, true},
      {L"Słownik &kategorii", make_guid("{FD63F49B-5356-428F-A371-BD90B1999B70}"), 1003, false},
      {L"&Treści rachunków", make_guid("{0BE1F7FF-65B0-4A54-B78C-7394BA4272E2}"), 1038, false},
  };
  // Asks twice, because the table is built on the first call and merely copied on the second. The
  // position starts at -1 so that each call has to write the 1 itself.
  for (int ask = 0; ask < 2; ++ask) {
    int position = -1;
    const auto entries = service->GetParameterMenu(&position);
    EXPECT_EQ(position, 1);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(i);
      // The separator has a null text, which std::wstring can't be built from, so both sides
      // replace it with "(none)".
      EXPECT_EQ(entries[i].lpszText ? std::wstring(entries[i].lpszText) : L"(none)",
                expected[i].text ? std::wstring(expected[i].text) : L"(none)");
      EXPECT_EQ(entries[i].clsid, expected[i].clsid);
      EXPECT_EQ(entries[i].parameter.to_long(), expected[i].value);
      EXPECT_EQ(entries[i].asObject, expected[i].asObject);
    }
  }
}

TEST_F(BillsService, TheDictionariesOpenThroughTheHostsDictionaryWindow) {
  // The count is taken beforehand because the test checks the growth by one row, not an absolute
  // number of categories.
  const LONG before = count(L"SELECT COUNT(*) FROM sl_Kategoria");
  // Gives the name of the category that gets added when dictionary 1003 is run; the queries at the
  // end look for exactly one row with it.
  host::dictionaries::set_new_category_name(L"Zleceniobiorcy");
  // What the window does with an entry without the object flag.
  for (const PTX_PARAM_MENU_ENTRY& e : BillsParameterMenu()) {
    // Skips the three parameter objects and also the separator, whose flag is true too. What
    // remains is 1003 and 1038, in that order.
    if (e.asObject) continue;
    ComPtr<IErpAppCmd> window;
    ASSERT_EQ(CoCreateInstance(CLSID_HostDictionaryWindow, nullptr, CLSCTX_ALL, IID_IErpAppCmd, window.put_void()),
              S_OK);
    // The dictionary's number is passed twice, as the command and as the parameter.
    EXPECT_EQ(window->Run(e.parameter.to_long(), nullptr, e.parameter), S_OK) << com::take_error_description();
  }
  const auto opened = host::dictionaries::opened_dictionaries();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].number, 1003);
  EXPECT_EQ(opened[0].dictionary, CLSID_HostCategories);
  EXPECT_EQ(opened[1].number, 1038);
  EXPECT_EQ(opened[1].dictionary, CLSID_HostBillTexts);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sl_Kategoria"), before + 1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sl_Kategoria WHERE kat_Nazwa = N'Zleceniobiorcy'"), 1);
  // An unknown dictionary is refused.
  ComPtr<IErpAppCmd> window;
  ASSERT_EQ(CoCreateInstance(CLSID_HostDictionaryWindow, nullptr, CLSCTX_ALL, IID_IErpAppCmd, window.put_void()), S_OK);
  // 1 is the value carried by the parameter objects and is no dictionary's number.
  EXPECT_EQ(window->Run(1, nullptr, Variant(int32_t{1})), E_INVALIDARG);
}

TEST_F(BillsService, AggregationIsRefused) {
  ComPtr<IUnknown> aggregated;
  // Aggregation is tried both ways: directly through the factory function, then through COM's
  // class activation. Both have to return the same error.
  EXPECT_EQ(CreateRachunkiSvc(unknown.get(), IID_IUnknown, aggregated.put_void()), CLASS_E_NOAGGREGATION);
  // The out pointer must still be null after the refusal, so the caller has nothing to release.
  EXPECT_FALSE(aggregated);
  EXPECT_EQ(CoCreateInstance(CLSID_CoRachunkiSvc, unknown.get(), CLSCTX_ALL, IID_IUnknown, aggregated.put_void()),
            CLASS_E_NOAGGREGATION);
}

}  // namespace
}  // namespace vedor::payroll
