// The custom-tab steps of CComPtxObjectFO that need no database: the
// recordset listeners of ERP hosts, made after new and load, on while the
// object is in use and off when its window has finished.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/object/custom.h"
#include "base/object/custom_testing.h"
#include "platform/com/object.h"

namespace {

using pavento::testing::ProductHost;

// Each listener's state by its table, and the tables listeners were made for.
struct Log {
  std::map<std::wstring, bool> enabled;
  std::vector<std::wstring> made;
  // Sinks built less sinks destroyed, so a test can tell that replaced listeners were really freed
  // and not just dropped from the count.
  int alive = 0;
};

class Sink final : public CCustomTabRecordsetSink {
 public:
  Sink(Log& log, std::wstring table) : log_(log), table_(std::move(table)) {
    ++log_.alive;
    log_.made.push_back(table_);
    // Starts as off, so a true entry later can only come from a SetEnabled(true) call.
    log_.enabled[table_] = false;
  }
  ~Sink() override { --log_.alive; }
  void SetEnabled(bool on) override { log_.enabled[table_] = on; }

 private:
  Log& log_;
  std::wstring table_;
};

class TabData final : public pavento::testing::QuietTabData {
 public:
  explicit TabData(Log& log) : log_(log) {}
  HRESULT InitNew() override { return failNew; }
  std::unique_ptr<CCustomTabRecordsetSink> MakeRecordsetSink(db::Recordset*, const std::wstring& table) override {
    return std::make_unique<Sink>(log_, table);
  }
  HRESULT failNew = S_OK;

 private:
  Log& log_;
};

class Doc : public CComPtxObjectFO {
 public:
  int GetEventTableCount() const override { return 2; }
  std::wstring GetEventTableName(int i) const override { return i ? L"tst_DokPoz" : L"tst_Dok"; }
  LONG ShowDialog(HWND) override {
    // Copies the states while the window would be open, since they are already off again when
    // ShowModalView returns to the test.
    if (log) during = log->enabled;
    return 1;
  }
  Log* log = nullptr;
  std::map<std::wstring, bool> during;
};

class RecordsetSinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is a static of CComPtxObjectFO and captures this fixture, which is why TearDown
    // has to put an empty one in its place.
    CComPtxObjectFO::SetTabDataFactory([this](CComPtxObjectFO&) {
      auto t = std::make_unique<TabData>(log);
      // Copied when the tab data is made, on the object's first use of it, so a test must set
      // failNew before it calls InitNew.
      t->failNew = failNew;
      return t;
    });
  }
  void TearDown() override { CComPtxObjectFO::SetTabDataFactory({}); }
  Doc* Make(bool erp) {
    com::ComPtr<IUnknown> u;
    EXPECT_EQ(CPtxComObject<Doc>::CreateInstance(nullptr, IID_IUnknown, u.put_void()), S_OK);
    // A borrowed pointer: the reference that keeps the object alive is the one stored in keep.
    auto* doc = dynamic_cast<Doc*>(u.get());
    host = com::make<ProductHost>(erp, true);
    doc->SetInstance(static_cast<IHostProduct*>(host.get()));
    doc->log = &log;
    keep.push_back(u);
    return doc;
  }
  Log log;
  HRESULT failNew = S_OK;
  com::ComPtr<ProductHost> host;
  // Declared after log and so destroyed before it: the sinks go while the log their destructors
  // write to still exists.
  std::vector<com::ComPtr<IUnknown>> keep;
};

using States = std::map<std::wstring, bool>;

TEST_F(RecordsetSinks, OnWhileInUseOffWhenTheWindowHasFinished) {
  Doc* doc = Make(true);
  ASSERT_EQ(doc->InitNew(com::Variant()), S_OK);
  EXPECT_EQ(log.made, (std::vector<std::wstring>{L"tst_Dok", L"tst_DokPoz"}));
  EXPECT_EQ(log.enabled, (States{{L"tst_Dok", true}, {L"tst_DokPoz", true}}));

  ASSERT_EQ(static_cast<IPtxItemView*>(doc)->ShowModalView(nullptr, host.get()), S_OK);
  EXPECT_EQ(doc->during, (States{{L"tst_Dok", true}, {L"tst_DokPoz", true}})) << "on in the window";
  EXPECT_EQ(log.enabled, (States{{L"tst_Dok", false}, {L"tst_DokPoz", false}})) << "off after it";

  // A copy switches the same ones on again; a load makes them anew.
  ASSERT_EQ(doc->CopyDataFrom(nullptr), S_OK);
  EXPECT_EQ(log.made.size(), 2u);
  EXPECT_EQ(log.enabled, (States{{L"tst_Dok", true}, {L"tst_DokPoz", true}}));
  ASSERT_EQ(doc->ReadData(), S_OK);
  // Two made by InitNew plus two by ReadData; alive stays at 2 because the first pair is
  // destroyed.
  EXPECT_EQ(log.made.size(), 4u);
  EXPECT_EQ(log.alive, 2) << "the earlier listeners are gone";
  EXPECT_EQ(doc->GetRecordsetSinkCount(), 2u);
}

TEST_F(RecordsetSinks, NoneOutsideErpOrWhenTheCustomTabsFail) {
  // The profile holds the custom-tabs entry here too, so the ERP answer alone keeps the sinks from
  // being made.
  Doc* plain = Make(false);
  ASSERT_EQ(plain->InitNew(com::Variant()), S_OK);
  EXPECT_EQ(plain->GetRecordsetSinkCount(), 0u);
  EXPECT_TRUE(log.made.empty());

  failNew = E_ACCESSDENIED;
  Doc* failing = Make(true);
  // The failure of the tab data's InitNew comes back unchanged, and no listener is left behind.
  EXPECT_EQ(failing->InitNew(com::Variant()), E_ACCESSDENIED);
  EXPECT_EQ(failing->GetRecordsetSinkCount(), 0u);
}

}  // namespace
