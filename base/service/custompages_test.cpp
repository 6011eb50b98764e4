// The pages of an object's custom tabs, made by a fixture page maker over
// fixture custom-tab records.
#include "base/service/custompages.h"

#include <gtest/gtest.h>

#include "base/object/custom_testing.h"
#include "base/service/svc_testing.h"
#include "platform/ui/testing.h"

using namespace svctest;
using ui::testing::ScriptedUser;

namespace {

using pavento::testing::ProductHost;

// Notes the index it was given; -1 means that no page reference was set.
struct Field final : CCustomTabField {
  void SetPageReference(LONG index) override { page = index; }
  LONG page = -1;
};

// The constructor makes fieldCount default fields. GetField hands out addresses into the vector,
// so it must not be resized once they are in use.
struct Tab final : CCustomTab {
  Tab(std::wstring c, int fieldCount) : caption(std::move(c)), fields(fieldCount) {}
  size_t GetFieldCount() const override { return fields.size(); }
  CCustomTabField* GetField(size_t i) override { return &fields[i]; }
  std::wstring caption;
  std::vector<Field> fields;
};

struct Definition final : CCustomTabDefinition {
  LONG GetMode() const override { return mode; }
  size_t GetTabCount() const override { return tabs.size(); }
  CCustomTab* GetTab(size_t i) override { return &tabs[i]; }
  LONG mode = 3;
  std::vector<Tab> tabs;
};

// Keeps the definition by value, so a record, its tabs and their fields move together and live as
// long as the set that holds them.
struct Record final : CCustomTabRecord {
  com::ComPtr<IPtxItem> GetDataObject() override { return data; }
  CCustomTabDefinition& GetDefinition() override { return definition; }
  com::ComPtr<IPtxItem> data;
  Definition definition;
};

class TabData final : public pavento::testing::QuietTabData {
 public:
  size_t GetRecordCount() const override { return records.size(); }
  CCustomTabRecord* GetRecord(size_t i) override { return &records[i]; }
  std::vector<Record> records;
};

class CustomDoc : public CComPtxObjectFO {
 public:
  HRESULT GetClassId(CLSID* clsid) override {
    *clsid = CLSID_TestItem;
    return S_OK;
  }
};

// A data object known by its name.
com::ComPtr<IPtxItem> DataObject(const wchar_t* name) {
  auto item = com::make<TestItem>();
  item->name_ = name;
  return com::ComPtr<IPtxItem>(static_cast<IPtxItem*>(item.get()));
}
// The static cast holds only because the data objects in these tests are all TestItem instances
// made by DataObject.
std::wstring NameOf(IPtxItem* data) { return data ? static_cast<TestItem*>(data)->name_ : L"(none)"; }

// The fixture page: its caption is its tab's; it notes what the window did.
class FixturePage : public CCustomTabPage {
 public:
  explicit FixturePage(IPtxItem* data) : CCustomTabPage(data, ui::DialogTemplate{}) {}
  void SetUpForMode(LONG mode) override {
    setUpMode = mode;
    // A tab control is taken as the sign that the page is already in a window. This pins the order
    // in AddCustomTabPages: attach first, then set up for the mode.
    attachedAtSetUp = GetTab() != nullptr;
  }
  // Stays 0 when SetUpForMode is not called, which the test can tell apart from the modes it uses,
  // 2 and 3.
  LONG setUpMode = 0;
  bool attachedAtSetUp = false;
};

class Sheet : public CPtxObjectPropertyDlg {
 public:
  // Attaches one page of its own at index 0, so the custom pages start at 1 and an index counted
  // from the list instead of the window would be caught.
  explicit Sheet(IUnknown* object) : CPtxObjectPropertyDlg(object, Template(), nullptr), own(object, OwnTemplate()) {
    AttachPage(&own);
  }
  static ui::DialogTemplate Template() { return ui::testing::SheetTemplate(L"Dokument"); }
  static ui::DialogTemplate OwnTemplate() {
    ui::DialogTemplate t;
    t.caption = L"Ogólne";
    return t;
  }
  CPtxObjectPropertyPage own;
};

class CustomTabPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CComPtxObjectFO::SetTabDataFactory([this](CComPtxObjectFO&) {
      ++made;
      // The prepared records are moved out, so only the first set made gets them. A test must fill
      // prepared before the object's custom-tab data is first asked for.
      return std::make_unique<TabData>(std::move(prepared));
    });
    SetMaker();
  }
  void SetMaker() {
    SetCustomTabPageMaker([this](IPtxItem* data) -> std::unique_ptr<CCustomTabPage> {
      // With failAfter at 2 the first two calls make pages and the third returns null; -1 switches
      // the failure off.
      if (failAfter >= 0 && static_cast<int>(madePages.size()) >= failAfter) return nullptr;
      auto page = std::make_unique<FixturePage>(data);
      // Only the length of this list is read, as the count of pages made. The pages belong to the
      // caller's list, so these pointers can outlive them and must not be followed after that.
      madePages.push_back(page.get());
      return page;
    });
  }
  void TearDown() override {
    // Both the factory and the maker are global and capture this fixture, so they must be cleared
    // before it is destroyed.
    CComPtxObjectFO::SetTabDataFactory({});
    SetCustomTabPageMaker({});
  }
  // Record A: mode 3, tabs A1 (2 fields) and A2 (1 field); record B: mode 2, tab B1 (3 fields).
  void PrepareTwoRecords() {
    // The two modes take the two branches of the set-up step: 3 skips it and 2 runs it. The
    // differing field counts check that the fields of each tab are all reached.
    Record a;
    a.data = DataObject(L"dane A");
    a.definition.mode = 3;
    a.definition.tabs = {Tab(L"A1", 2), Tab(L"A2", 1)};
    Record b;
    b.data = DataObject(L"dane B");
    b.definition.mode = 2;
    b.definition.tabs = {Tab(L"B1", 3)};
    prepared.records.push_back(std::move(a));
    prepared.records.push_back(std::move(b));
  }
  // A new object on a host whose profile has custom tabs or not; kept by the fixture.
  CustomDoc* Doc(bool customTabs) {
    // The object is created through COM and then cast back to its class for the test. The raw
    // pointer returned stays valid because docs holds a reference until the fixture goes.
    com::ComPtr<IUnknown> u;
    EXPECT_EQ(CPtxComObject<CustomDoc>::CreateInstance(nullptr, IID_IUnknown, u.put_void()), S_OK);
    auto* doc = dynamic_cast<CustomDoc*>(u.get());
    auto host = com::make<ProductHost>(false, customTabs);
    doc->SetInstance(static_cast<IHostProduct*>(host.get()));
    docs.push_back(u);
    return doc;
  }
  std::vector<com::ComPtr<IUnknown>> docs;

  TabData prepared;
  int made = 0;
  int failAfter = -1;
  std::vector<FixturePage*> madePages;
};

TEST_F(CustomTabPagesTest, OnePagePerTabInOrderWithItsIndexAndTheModeSetUp) {
  PrepareTwoRecords();
  auto doc = Doc(true);
  // The window holds the object's IPtxItem, not its IUnknown.
  Sheet sheet(doc->GetItem());
  CustomTabPages pages;
  ASSERT_EQ(AddCustomTabPages(sheet, pages), S_OK);
  // The expected tab pointers must come from the set the object now holds, not from prepared,
  // whose records were moved into it.
  auto* data = dynamic_cast<TabData*>(doc->GetCustomTabData());
  ASSERT_NE(data, nullptr);

  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(sheet.GetPropertyTab().GetPageCount(), 4);
  struct Want {
    const wchar_t* data;
    CCustomTab* tab;
    int index;
    LONG setUp;
  };
  // Own page at 0, so the three custom tabs take 1, 2 and 3. Only the tab of record B expects a
  // set-up, with mode 2; the 0 of the others means none took place.
  const Want want[] = {{L"dane A", &data->records[0].definition.tabs[0], 1, 0},
                       {L"dane A", &data->records[0].definition.tabs[1], 2, 0},
                       {L"dane B", &data->records[1].definition.tabs[0], 3, 2}};
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    auto& page = static_cast<FixturePage&>(*pages[i]);
    EXPECT_EQ(NameOf(page.GetDataObject()), want[i].data);
    EXPECT_EQ(page.GetCustomTab(), want[i].tab);
    EXPECT_EQ(page.GetPageIndex(), want[i].index);
    EXPECT_EQ(sheet.GetPropertyTab().GetPage(want[i].index), &page) << "the index is the page's place in the window";
    EXPECT_EQ(page.GetObject(), nullptr) << "the page has no business object of its own";
    EXPECT_EQ(page.setUpMode, want[i].setUp) << "set-up only outside mode 3";
    if (want[i].setUp) {
      EXPECT_TRUE(page.attachedAtSetUp) << "set up once in the window";
    }
    // The fields hold the index of their tab's page: both fields of A1 have 1, the one of A2 has 2
    // and the three of B1 have 3.
    for (const Field& f : static_cast<Tab*>(want[i].tab)->fields) EXPECT_EQ(f.page, want[i].index);
  }

  // The pages show in the window under their tabs, after its own.
  for (auto& p : pages) p->SetCaption(static_cast<Tab*>(static_cast<FixturePage&>(*p).GetCustomTab())->caption);
  // Tab 3 belongs to pages[2], since the window's own page takes tab 0. The script chooses it and
  // then checks that the page got its window.
  ScriptedUser user;
  user.Do(L"the tabs",
             [](ui::CDialog& d) {
               auto* tabs = d.GetDlgItemAs<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL);
               ASSERT_EQ(tabs->GetItemCount(), 4);
               EXPECT_EQ(tabs->GetItemText(0), L"Ogólne");
               EXPECT_EQ(tabs->GetItemText(1), L"A1");
               EXPECT_EQ(tabs->GetItemText(2), L"A2");
               EXPECT_EQ(tabs->GetItemText(3), L"B1");
             })
      .ChooseIndex(AFX_IDC_TAB_CONTROL, 3)
      .Do(L"a custom page opens", [&](ui::CDialog&) { EXPECT_TRUE(pages[2]->IsCreated()); })
      .Cancel();
  sheet.DoModal();
}

// Four cases, each in its own scope with a new window. The first three end in S_FALSE for
// different reasons; the last has custom-tab data with no records in it, which is S_OK.
TEST_F(CustomTabPagesTest, NoPagesWithoutCustomTabs) {
  PrepareTwoRecords();
  {
    auto doc = Doc(false);
    Sheet sheet(doc->GetUnknown());
    CustomTabPages pages;
    EXPECT_EQ(AddCustomTabPages(sheet, pages), S_FALSE) << "the product profile has no custom tabs";
    EXPECT_TRUE(pages.empty());
    // The factory was not even called, so no custom-tab set was built for this product.
    EXPECT_EQ(made, 0);
  }
  {
    auto item = com::make<TestItem>();
    // TestItem is no CComPtxObjectFO, so the cast in AddCustomTabPages gives null and the window
    // keeps only its own page.
    Sheet sheet(static_cast<IPtxItem*>(item.get()));
    CustomTabPages pages;
    EXPECT_EQ(AddCustomTabPages(sheet, pages), S_FALSE) << "not an object with custom tabs";
    EXPECT_EQ(sheet.GetPropertyTab().GetPageCount(), 1);
  }
  {
    SetCustomTabPageMaker({});
    auto doc = Doc(true);
    Sheet sheet(doc->GetUnknown());
    CustomTabPages pages;
    EXPECT_EQ(AddCustomTabPages(sheet, pages), S_FALSE) << "no page maker";
    EXPECT_EQ(sheet.GetPropertyTab().GetPageCount(), 1);
    // The maker is put back for the next case, which would otherwise return S_FALSE for want of a
    // maker and not reach the empty records.
    SetMaker();
  }
  {
    prepared.records.clear();
    auto doc = Doc(true);
    Sheet sheet(doc->GetUnknown());
    CustomTabPages pages;
    EXPECT_EQ(AddCustomTabPages(sheet, pages), S_OK) << "an object without records";
    EXPECT_TRUE(pages.empty());
  }
}

TEST_F(CustomTabPagesTest, APageThatCannotBeMadeIsAFailureAndThePagesBeforeStay) {
  PrepareTwoRecords();
  // A1 and A2 get their pages and B1 fails, so the failure falls in the second record, after work
  // has been done.
  failAfter = 2;
  auto doc = Doc(true);
  Sheet sheet(doc->GetUnknown());
  CustomTabPages pages;
  EXPECT_EQ(AddCustomTabPages(sheet, pages), E_FAIL);
  ASSERT_EQ(pages.size(), 2u);
  // Own page plus two. Window index 2 is therefore pages[1], the page of A2, still attached and
  // still owned by the list.
  EXPECT_EQ(sheet.GetPropertyTab().GetPageCount(), 3);
  EXPECT_EQ(sheet.GetPropertyTab().GetPage(2), pages[1].get());
}

}  // namespace
