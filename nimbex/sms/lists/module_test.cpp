// The SMS lists as the host makes them: libnimbex.so registered from its
// file, each list service made by its ProgID from the module's factory and
// its window opened over the company's database.
#include <gtest/gtest.h>

#include "host/itf/service.h"
#include "host/window.h"
#include "nimbex/sync/sync_testing.h"

namespace nimbex::testing {
namespace {

// Loads the SMS lists through COM as a host would, by ProgID and class factory, with nothing
// served in process. The fixture registers the built module before the instance exists, so both
// tests can turn each ProgID into a class. Each test loops over its ProgIDs and checks first that
// aggregation is refused, then makes the object and works it against the fixture's instance. A
// failed ASSERT ends the whole test, while a failed EXPECT lets the loop go on to the next name.
class SmsListsModule : public SyncTest {
 protected:
  bool serve_in_process() const override { return false; }
  void BeforeInstance() override { ASSERT_EQ(com::register_server(NIMBEX_MODULE_FILE), S_OK); }
};

TEST_F(SmsListsModule, ServesTheListsByTheirProgIds) {
  for (const wchar_t* progId : {L"Nimbex.CoSMSTemplatesSvc", L"Nimbex.CoSMSDraftsSvc.1", L"Nimbex.CoSMSOutboxSvc.1",
                                L"Nimbex.CoSMSSentSvc.1"}) {
    SCOPED_TRACE(com::to_utf8(progId));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void()), S_OK);
    com::ComPtr<IUnknown> made;
    // When an outer object is given, COM requires the request to be for IID_IUnknown. Asking for
    // exactly that ties the refusal to aggregation itself and not to a wrong interface id.
    EXPECT_EQ(factory->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
    com::ComPtr<IErpService> service;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IErpService, service.put_void()), S_OK);
    // The service gets the instance before a view is asked of it, the same order the rest of the
    // loop depends on.
    ASSERT_EQ(service.query<IPtxService>()->Init(instance->unknown(), com::Variant()), S_OK);
    auto view = service.query<IPtxServiceView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->CreateView(static_cast<IPtxWnd*>(&instance->window()), instance->unknown()), S_OK)
        << com::to_utf8(com::take_error_description());
    EXPECT_EQ(view->CloseView(), S_OK);
  }
}

TEST_F(SmsListsModule, ServesTheTemplateAndItsSelectionListByTheirProgIds) {
  for (const wchar_t* progId : {L"Nimbex.CoSMSTemplateLookup.1", L"Nimbex.CoSMSTemplateLookup", L"Nimbex.CoSMSTemplate"}) {
    SCOPED_TRACE(com::to_utf8(progId));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void()), S_OK);
    com::ComPtr<IUnknown> made;
    EXPECT_EQ(factory->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, made.put_void()), S_OK);
    // The name decides which checks apply: the two ProgIDs holding "Lookup" go on to the list
    // checks, and Nimbex.CoSMSTemplate needs only to answer as an item.
    if (std::wstring(progId).find(L"Lookup") == std::wstring::npos) {
      EXPECT_TRUE(made.query<IPtxItem>());
      continue;
    }
    // The list answers its marker and the selection-list interfaces, one identity.
    com::ComPtr<IUnknown> marker;
    ASSERT_EQ(made->QueryInterface(make_guid("{CCDB122B-D189-42ED-9476-59F744BED63D}"), marker.put_void()), S_OK);
    EXPECT_EQ(marker.get(), made.get());
    auto lookup = made.query<IPtxLookup>();
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(made.query<IPtxView>() && made.query<IPtxList>() && made.query<IPtxWnd>());
    EXPECT_EQ(lookup->Init(instance->unknown(), com::Variant(int32_t{3})), S_OK);
  }
}

}  // namespace
}  // namespace nimbex::testing
