// libnimbex.so as the host uses it: registered from its file, its factories
// asked through the class table, and a business save recorded through the
// module's own change manager and change record.

#include <filesystem>

#include "host/itf/service.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/sync_testing.h"
#include "platform/ui/testing.h"

namespace nimbex::testing {
namespace {

namespace fs = std::filesystem;
using settings::Root;

class Module : public SyncTest {
 protected:
  bool serve_in_process() const override { return false; }
  void BeforeInstance() override {
    ASSERT_EQ(com::register_server(NIMBEX_MODULE_FILE), S_OK);
  }
  static std::wstring hkcr(const std::wstring& key, const std::wstring& name = L"") {
    return settings::store().get_string(Root::ClassesRoot, key, name).value_or(L"<missing>");
  }
  static bool exists(const std::wstring& key) { return settings::store().key_exists(Root::ClassesRoot, key); }
};

TEST_F(Module, RegistersItsTwentyClassesAppIdAndTypeLibrary) {
  const std::wstring path = fs::canonical(NIMBEX_MODULE_FILE).wstring();
  EXPECT_EQ(hkcr(L"AppID\\{FF081124-2581-4C79-9347-2748F94B07FD}"), L"Nimbex");
  EXPECT_EQ(hkcr(L"AppID\\Nimbex.DLL", L"AppID"), L"{FF081124-2581-4C79-9347-2748F94B07FD}");
  ASSERT_EQ(classes().size(), 20u);
  for (const com::ClassEntry& e : classes()) {
    const std::wstring clsid = com::to_wstring(e.clsid);
    const std::wstring key = L"CLSID\\" + clsid;
    SCOPED_TRACE(com::to_utf8(e.progid));
    const bool status_cmd = e.clsid == CLSID_CoSMSStatusCmd;
    EXPECT_EQ(hkcr(e.progid), e.description);
    EXPECT_EQ(hkcr(std::wstring(e.progid) + L"\\CLSID"), clsid);
    EXPECT_EQ(hkcr(std::wstring(e.vi_progid) + L"\\CurVer"), e.progid);
    EXPECT_EQ(exists(std::wstring(e.vi_progid) + L"\\CLSID"), !status_cmd);
    EXPECT_EQ(hkcr(key + L"\\InprocServer32"), path);
    EXPECT_EQ(hkcr(key + L"\\InprocServer32", L"ThreadingModel"), e.threading);
    EXPECT_EQ(hkcr(key, L"AppID"), status_cmd ? L"<missing>" : L"");
    EXPECT_EQ(exists(key + L"\\Version"), status_cmd);
    EXPECT_EQ(exists(key + L"\\Programmable"), e.programmable);
    EXPECT_EQ(hkcr(key + L"\\TypeLib"), L"{7FB8B6E1-A1DE-4DBB-B8A3-CCA03FC514B0}");
  }
  const std::wstring params = L"CLSID\\{A44F32A2-3849-45EA-98D1-25E02E23BCC3}";
  EXPECT_EQ(hkcr(params + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(hkcr(L"CLSID\\{310D90D8-CA66-4EBB-B197-0C4A4447B31C}\\InprocServer32", L"ThreadingModel"), L"Both");
  EXPECT_TRUE(exists(L"CLSID\\{310D90D8-CA66-4EBB-B197-0C4A4447B31C}\\Programmable"));
  EXPECT_FALSE(exists(params + L"\\Programmable"));
  EXPECT_EQ(hkcr(L"CLSID\\{2FF35274-9BC4-4C80-A893-C84DB74FE116}\\Version"), L"1.0");

  ASSERT_EQ(com::register_server(NIMBEX_MODULE_FILE, true), S_OK);
  EXPECT_FALSE(exists(params));
  EXPECT_FALSE(exists(L"Nimbex.SyncParams.1"));
  EXPECT_TRUE(exists(L"CLSID"));
  EXPECT_TRUE(exists(L"AppID"));
}

TEST_F(Module, FactoriesAreCachedAndRefuseAggregation) {
  ComPtr<IClassFactory> a, b;
  ASSERT_EQ(CoGetClassObject(CLSID_CoSyncParams, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, a.put_void()), S_OK);
  ASSERT_EQ(CoGetClassObject(CLSID_CoSyncParams, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, b.put_void()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  ComPtr<IUnknown> made;
  EXPECT_EQ(a->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(a->CreateInstance(nullptr, IID_IPtxItem, made.put_void()), S_OK);
  ComPtr<IClassFactory> manager;
  ASSERT_EQ(CoGetClassObject(CLSID_CoSyncObjectChangeManager, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             manager.put_void()),
            S_OK);
  EXPECT_EQ(manager->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
  // The account-creation command alone may be made as a part of an outer
  // object, which then gets the part's own unknown.
  ComPtr<IClassFactory> command;
  ASSERT_EQ(CoGetClassObject(CLSID_CoCreateClientAccount, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             command.put_void()),
            S_OK);
  ComPtr<IUnknown> part;
  EXPECT_EQ(command->CreateInstance(instance->unknown(), IID_IErpAppCmd, part.put_void()), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(command->CreateInstance(instance->unknown(), IID_IUnknown, part.put_void()), S_OK);
  ComPtr<IErpAppCmd> inner;
  ASSERT_EQ(part->QueryInterface(IID_IErpAppCmd, inner.put_void()), S_OK);
  EXPECT_TRUE(com::same_object(inner.get(), instance->unknown()));
  inner = nullptr;
  part = nullptr;
  ComPtr<IClassFactory> lookup;
  ASSERT_EQ(CoGetClassObject(make_guid("{CE1E1290-1141-423B-A80B-2B48CC3DC7D9}"), CLSCTX_INPROC_SERVER, nullptr,
                             IID_IClassFactory, lookup.put_void()),
            S_OK);  // CoSMSTemplateLookup
  EXPECT_EQ(lookup->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(lookup->CreateInstance(nullptr, IID_IPtxLookup, made.put_void()), S_OK);
  ComPtr<IClassFactory> smsTemplate;
  ASSERT_EQ(CoGetClassObject(make_guid("{65CB11F4-1C70-4E03-AD54-57DF9881D691}"), CLSCTX_INPROC_SERVER, nullptr,
                             IID_IClassFactory, smsTemplate.put_void()),
            S_OK);  // CoSMSTemplate
  EXPECT_EQ(smsTemplate->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(smsTemplate->CreateInstance(nullptr, IID_IPtxItem, made.put_void()), S_OK);
}

TEST_F(Module, ServesTheAccountCommandAndTheAccountWindow) {
  // The command by its ProgID; without the outside account-creation
  // component it returns the failure of making it, and shows nothing.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Nimbex.CoCreateClientAccount", &clsid), S_OK);
  ComPtr<IErpAppCmd> command;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpAppCmd, command.put_void()), S_OK);
  ComPtr<IUnknown> creator;
  const HRESULT missing = CoCreateInstance(make_guid("{09C1F47F-9C84-4041-8E5A-4C9B1855612E}"), nullptr, CLSCTX_ALL,
                                           IID_IUnknown, creator.put_void());
  ASSERT_TRUE(FAILED(missing));
  {
    ui::testing::ScriptedUser user;
    EXPECT_EQ(command->Run(0, nullptr, Variant()), missing);
  }
  // The parameter object's window, without the outside connector: no account.
  ComPtr<IUnknown> unk;
  ASSERT_EQ(CoCreateInstance(CLSID_CoClientAccountParams, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
  ASSERT_EQ(unk.query<IPtxItem>()->Load(instance->unknown(), Variant(int32_t{1})), S_OK);
  ui::testing::ScriptedUser user;
  user.Do(L"the account window",
          [](ui::CDialog& d) {
            EXPECT_EQ(d.GetTemplateId(), 16744u);
            EXPECT_EQ(d.GetDlgItemText(3077), L"odłączony");
            EXPECT_EQ(d.GetDlgItemText(3009), L"brak");
          })
      .Press(IDCANCEL);
  EXPECT_EQ(unk.query<IPtxItemView>()->OpenView(nullptr, instance->unknown()), S_FALSE);
}

TEST_F(Module, ABusinessSaveIsRecordedThroughTheModule) {
  auto kh = new_contractor(L"KH-001");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ObjectType = -12 AND syc_ObjectId = " +
                   std::to_wstring(id_of(kh))),
            1);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChangeStatus"), 2);
}

}  // namespace
}  // namespace nimbex::testing
