// The received row: its column mappings, the error confirmation, showing
// the package and correcting a failed object package by hand.
#include <filesystem>
#include <fstream>

#include "nimbex/packages/packages_testing.h"

namespace nimbex::testing {
namespace {

// A contractor whose window, when opened, takes the given symbol and saves
// (or closes without saving when there is none).
struct Window {
  static inline std::wstring symbol;
  static inline bool save = true;
  static inline HRESULT saved = E_UNEXPECTED;
};

class CWindowedContractor : public host::sync::CHostObject {
 public:
  CWindowedContractor() : CHostObject(*host::sync::find_kind(-12)) {}
  LONG ShowDialog(HWND) override {
    if (!Window::save) return 2;
    PutFieldString(L"kh_Symbol", Window::symbol.c_str());
    Window::saved = Save();
    return SUCCEEDED(Window::saved) ? 1 : 2;
  }
};

// A contractor that finds every package needless.
class CSatisfiedContractor : public host::sync::CHostObject {
 public:
  CSatisfiedContractor() : CHostObject(*host::sync::find_kind(-12)) {}
  HRESULT CheckPackage(IXMLDOMDocument*) override { return S_FALSE; }
};

class ReceivedTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    cookie_ = com::register_class(host::sync::CLSID_Kontrahent, L"", L"", [](REFIID riid, void** ppv) {
      return CPtxComObject<CWindowedContractor>::CreateInstance(nullptr, riid, ppv);
    });
    Window::symbol = L"POPRAWIONY";
    Window::save = true;
    Window::saved = E_UNEXPECTED;
  }
  void TearDown() override {
    com::revoke_class(cookie_);
    SetPackageViewer({});
    PackageTest::TearDown();
  }
  // A head-office contractor's package with its symbol emptied: the branch
  // cannot apply it.
  std::string failing_package() {
    auto item = new_contractor(L"KH-P");
    auto p = contractor_package(item);
    std::string bytes = bytes_of(*p);
    const size_t at = bytes.find("<kh_Symbol>KH-P</kh_Symbol>");
    bytes.replace(at, 27, "<kh_Symbol></kh_Symbol>");
    return bytes;
  }
  DWORD cookie_ = 0;
};

TEST_F(ReceivedTest, ColumnMappingsAndAnEmptyPackage) {
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CPtxComObject<CCoReceived>::CreateInstance(nullptr, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->New(data_factory(), Variant()), S_OK);
  auto r = item.query<IReceived>();
  r->SetReceivedDate(clock);
  r->SetType(-12);
  r->SetDivisionId(2);
  r->SetPackageType(sptConfirmation);
  r->SetSyncStatus(kReceivedWaiting);
  r->SetInternalDate(0);
  r->SetInternalText(nullptr);
  r->SetError(nullptr);
  ASSERT_EQ(item->Save(), S_OK);
  const LONG id = id_of(item);
  EXPECT_EQ(text(L"SELECT syr_InternalDate FROM sy_SyncReceived"), L"<null>");
  EXPECT_EQ(text(L"SELECT syr_ReceivedDate FROM sy_SyncReceived"), L"2026-03-05 10:15:00");
  EXPECT_EQ(text(L"SELECT syr_InternalText FROM sy_SyncReceived"), L"<null>");
  EXPECT_EQ(text(L"SELECT syr_Error FROM sy_SyncReceived"), L"<null>");
  auto loaded = load_received(id);
  auto lr = loaded.query<IReceived>();
  DATE d = 1;
  EXPECT_EQ(lr->GetInternalDate(&d), S_OK);
  EXPECT_EQ(d, 0);
  com::Bstr t(L"x");
  EXPECT_EQ(lr->GetInternalText(t.put()), S_OK);
  EXPECT_EQ(t.get(), nullptr);
  LONG size = 7;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
  EXPECT_EQ(lr->GetPackageSize(&size), S_OK);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(lr->GetPackageData(&data), S_OK);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(lr->GetType(nullptr), E_INVALIDARG);
  EXPECT_EQ(loaded.query<IPtxItemView>()->ShowModalView(nullptr, instance->unknown()), E_FAIL);
  EXPECT_EQ(loaded.query<IPtxItemView>()->OpenView(nullptr, instance->unknown()), E_UNEXPECTED);
  // Dates and texts that are there come back.
  ASSERT_EQ(loaded->Edit(), S_OK);
  lr->SetInternalDate(at(2026, 2, 1, 8, 0, 0));
  lr->SetInternalText(com::Bstr(L"FV 1"));
  ASSERT_EQ(loaded->Save(), S_OK);
  EXPECT_EQ(lr->GetInternalDate(&d), S_OK);
  EXPECT_EQ(d, at(2026, 2, 1, 8, 0, 0));
  EXPECT_EQ(lr->GetInternalText(t.put()), S_OK);
  EXPECT_EQ(t.str(), L"FV 1");
}

TEST_F(ReceivedTest, ErrorConfirmationIsMadeOnceAndQueuedPackageServesAccounts) {
  auto row = store_received(bytes_of(*CreateCmdResponsePackage(L"{R}", L"")), 2);
  ASSERT_EQ(row->Edit(), S_OK);
  row.query<IReceived>()->SetError(com::Bstr(L"Błąd zapisu"));
  ASSERT_EQ(row->Save(), S_OK);
  auto source = row.query<ISyncPackageSource>();
  ComPtr<IUnknown> first, second;
  ASSERT_EQ(source->GetPackage(0, first.put()), S_OK);
  ASSERT_EQ(source->GetPackage(1, second.put()), S_OK);
  EXPECT_EQ(first.get(), second.get());
  auto queued = first.query<ISyncObjectPackage>();
  SAFEARRAY* sa = nullptr;
  ASSERT_EQ(queued->GetData(102, &sa), S_OK);
  ASSERT_TRUE(sa);
  std::string bytes(static_cast<const char*>(sa->pvData), sa->rgsabound[0].cElements);
  SafeArrayDestroy(sa);
  auto conf = receive(bytes, 1);
  auto* c = dynamic_cast<CSyncConfirmationPackage*>(conf.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->ConfirmedId(), L"{R}");
  EXPECT_EQ(c->Status(), 3);
  EXPECT_EQ(c->Details(), L"Błąd zapisu");
  VARIANT_BOOL sent = VARIANT_TRUE;
  EXPECT_EQ(queued->WasSentTo(102, &sent), S_OK);
  EXPECT_EQ(sent, VARIANT_FALSE);
  queued->SetSentTo(102);
  queued->WasSentTo(102, &sent);
  EXPECT_EQ(sent, VARIANT_TRUE);
  queued->WasSentTo(103, &sent);
  EXPECT_EQ(sent, VARIANT_FALSE);
  EXPECT_EQ(source->MarkPackageSent(0, 2), S_OK);
  LONG status = 0;
  row.query<IReceived>()->GetSyncStatus(&status);
  EXPECT_EQ(status, kReceivedErrorSent);
  // A queued package without a package gives nothing.
  auto empty = com::make<CCoSyncObjectPackage>();
  sa = reinterpret_cast<SAFEARRAY*>(1);
  EXPECT_EQ(empty->GetData(102, &sa), S_OK);
  EXPECT_EQ(sa, nullptr);
}

TEST_F(ReceivedTest, ShowingThePackageLeavesNoFileBehind) {
  auto bytes = bytes_of(*CreateConfirmationPackage(L"{P}", 2, L"zażółć"));
  auto row = store_received(bytes, 2);
  std::wstring seenPath;
  std::string seenText;
  SetPackageViewer([&](const std::wstring& path) {
    seenPath = path;
    std::ifstream f(std::filesystem::path(path), std::ios::binary);
    seenText.assign(std::istreambuf_iterator<char>(f), {});
  });
  EXPECT_EQ(row.query<IPtxItemView>()->ShowModalView(nullptr, instance->unknown()), S_OK);
  EXPECT_EQ(seenText, bytes);
  EXPECT_EQ(std::filesystem::path(seenPath).extension(), ".txt");
  EXPECT_FALSE(std::filesystem::exists(seenPath));
}

TEST_F(ReceivedTest, CorrectionOnlyOfObjectPackagesThatWouldBeApplied) {
  auto conf = store_received(bytes_of(*CreateConfirmationPackage(L"{P}", 2, L"")), 2);
  EXPECT_EQ(conf.query<IPtxItemView>()->OpenView(nullptr, instance->unknown()), NIMBEX_E_NOMANUALFIX);
  // An object package this side already holds newer.
  auto item = new_contractor(L"KH-N");
  const std::string older = bytes_of(*contractor_package(item));
  clock += 1.0 / 24;
  ASSERT_EQ(item->Edit(), S_OK);
  put(item, L"kh_Nazwa", Variant(L"nowsza"));
  ASSERT_EQ(item->Save(), S_OK);
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2");  // this side takes it as a branch
  auto row = store_received(older, 1);
  EXPECT_EQ(row.query<IPtxItemView>()->OpenView(nullptr, instance->unknown()), NIMBEX_E_NOMANUALFIX);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 2);
}

TEST_F(ReceivedTest, SavingTheCorrectedObjectTakesTheRowAlong) {
  const std::string bytes = failing_package();
  at_branch();
  auto row = store_received(bytes, 1);
  std::wstring error;
  ASSERT_TRUE(FAILED(ApplyReceivedPackage(row, error)));
  EXPECT_EQ(error, L"Należy podać symbol kontrahenta.");
  // Closing the window without saving keeps the row and writes nothing.
  Window::save = false;
  EXPECT_EQ(row.query<IPtxItemView>()->OpenView(nullptr, branch()->unknown()), S_FALSE);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 1);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM kh__Kontrahent"), 0);
  // A save that fails takes its writes back and keeps the row.
  Window::save = true;
  Window::symbol = L"";
  EXPECT_EQ(row.query<IPtxItemView>()->OpenView(nullptr, branch()->unknown()), S_FALSE);
  EXPECT_TRUE(FAILED(Window::saved));
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 1);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM kh__Kontrahent"), 0);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 0);
  // Saved: the object, its change record marked as received from the head
  // office and the row's deletion, together.
  Window::symbol = L"POPRAWIONY";
  EXPECT_EQ(row.query<IPtxItemView>()->OpenView(nullptr, branch()->unknown()), S_OK);
  EXPECT_EQ(Window::saved, S_OK);
  EXPECT_EQ(btext(L"SELECT kh_Symbol FROM kh__Kontrahent"), L"POPRAWIONY");
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ChangeOwner = 1"), 1);
  auto p = receive(bytes, 1);
  EXPECT_EQ(btext(L"SELECT syc_PackageId FROM sy_SyncObjectChange"), p->GetId());
  at_head_office();
}

// A branch takes changes from its head office alone, also by hand: a row
// another branch sent cannot be corrected into a save.
TEST_F(ReceivedTest, CorrectionByHandIsRefusedForASenderThatMayNotChangeTheObject) {
  const std::string bytes = failing_package();
  at_branch();
  auto row = store_received(bytes, 3);
  EXPECT_EQ(row.query<IPtxItemView>()->OpenView(nullptr, branch()->unknown()), E_ACCESSDENIED);
  EXPECT_EQ(Window::saved, E_UNEXPECTED);  // the window was not opened
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM kh__Kontrahent"), 0);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 1);
  // From the head office the same row is corrected.
  auto fromHeadOffice = store_received(bytes, 1);
  EXPECT_EQ(fromHeadOffice.query<IPtxItemView>()->OpenView(nullptr, branch()->unknown()), S_OK);
  EXPECT_EQ(btext(L"SELECT kh_Symbol FROM kh__Kontrahent"), L"POPRAWIONY");
  at_head_office();
}

TEST_F(ReceivedTest, CorrectionOfAnObjectDeletedHereRemovesTheDeletionRecord) {
  auto item = new_contractor(L"KH-D");
  const LONG id = id_of(item);
  const std::string first = bytes_of(*contractor_package(id));
  at_branch();
  std::wstring error;
  ASSERT_EQ(ApplyReceivedPackage(store_received(first, 1), error), S_OK) << error;
  clock += 1.0 / 24;
  const LONG local = bscalar(L"SELECT kh_Id FROM kh__Kontrahent");
  auto mine = create_object(host::sync::CLSID_Kontrahent);
  ASSERT_EQ(mine->Load(data_factory(), Variant(int32_t{local})), S_OK);
  ASSERT_EQ(mine->Delete(data_factory(), Variant(int32_t{local})), S_OK);
  at_head_office();
  clock += 1.0 / 24;
  ASSERT_EQ(item->Edit(), S_OK);
  put(item, L"kh_Nazwa", Variant(L"po usunięciu"));
  ASSERT_EQ(item->Save(), S_OK);
  std::string bytes = bytes_of(*contractor_package(id));
  bytes.replace(bytes.find("<kh_Symbol>KH-D</kh_Symbol>"), 27, "<kh_Symbol></kh_Symbol>");
  at_branch();
  auto row = store_received(bytes, 1);
  ASSERT_TRUE(FAILED(ApplyReceivedPackage(row, error)));
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ChangeType = 1"), 1);
  EXPECT_EQ(row.query<IPtxItemView>()->OpenView(nullptr, branch()->unknown()), S_OK);
  EXPECT_EQ(btext(L"SELECT kh_Nazwa FROM kh__Kontrahent"), L"po usunięciu");
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 1);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ChangeType = 0 AND syc_ChangeOwner = 1"), 1);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  at_head_office();
}

TEST_F(ReceivedTest, PackageThatNeedNotBeAppliedIsRemovedUnapplied) {
  const std::string bytes = bytes_of(*contractor_package(new_contractor(L"KH-S")));
  at_branch();
  DWORD satisfied = com::register_class(host::sync::CLSID_Kontrahent, L"", L"", [](REFIID riid, void** ppv) {
    return CPtxComObject<CSatisfiedContractor>::CreateInstance(nullptr, riid, ppv);
  });
  auto row = store_received(bytes, 1);
  std::wstring error;
  EXPECT_EQ(ApplyReceivedPackage(row, error), S_OK) << error;
  com::revoke_class(satisfied);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM kh__Kontrahent"), 0);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 0);
  at_head_office();
}

}  // namespace
}  // namespace nimbex::testing

namespace nimbex::testing {
namespace {

TEST_F(ReceivedTest, TheModuleServesTheReceivedRowAndTheHeaderReader) {
  InstallPackages();
  std::vector<DWORD> cookies = register_classes_in_process();
  ComPtr<IUnknown> row, handler;
  EXPECT_EQ(CoCreateInstance(CLSID_CoReceived, nullptr, CLSCTX_ALL, iid_of<IReceived>(), row.put_void()), S_OK);
  EXPECT_EQ(
      CoCreateInstance(CLSID_CoContentHandler, nullptr, CLSCTX_ALL, iid_of<IContentHandler>(), handler.put_void()),
      S_OK);
  ReceivedPackageData d;
  EXPECT_EQ(handler.query<IContentHandler>()->GetReceivedPackageData(&d), E_FAIL);
  for (DWORD c : cookies) com::revoke_class(c);
}

}  // namespace
}  // namespace nimbex::testing
