// The object map of module.h, served in-process: map first, then the extra
// class objects; factories made once; the module's unload answer.
#include "platform/com/module.h"

#include <gtest/gtest.h>

#include "platform/com/com.h"

namespace {

struct IPing : IUnknown {
  virtual HRESULT Ping() = 0;

 protected:
  ~IPing() = default;
};

}  // namespace

PAVENTO_IID(IPing, "{6C1F4A0E-9B0B-4E0A-8C39-3D2B1E7A5F11}");

namespace {

class Pinger final : public com::Object<IPing> {
 public:
  HRESULT Ping() override { return S_OK; }
};

constexpr CLSID kInMap = make_guid("{6C1F4A0E-9B0B-4E0A-8C39-3D2B1E7A5F12}");
constexpr CLSID kExtra = make_guid("{6C1F4A0E-9B0B-4E0A-8C39-3D2B1E7A5F13}");
constexpr CLSID kNoCreator = make_guid("{6C1F4A0E-9B0B-4E0A-8C39-3D2B1E7A5F14}");

int g_factories_made = 0;
int g_extra_asked = 0;

HRESULT counting_factory(com::CreateFn create, REFIID riid, void** ppv) {
  ++g_factories_made;
  return com::ModuleFactory::make(create, riid, ppv);
}

HRESULT extra(REFCLSID clsid, REFIID riid, void** ppv) {
  ++g_extra_asked;
  if (!(clsid == kExtra) && !(clsid == kNoCreator)) return CLASS_E_CLASSNOTAVAILABLE;
  return com::ModuleFactory::make(&com::create_instance<Pinger>, riid, ppv);
}

const com::ClassEntry kClasses[] = {
    {.clsid = kNoCreator, .progid = L"Test.NoCreator.1"},  // no creator: not served by the map
    {.clsid = kInMap, .progid = L"Test.InMap.1", .create = &com::create_instance<Pinger>, .factory = &counting_factory},
};
const com::ModuleInfo kInfo{.name = L"Test", .classes = kClasses, .extra = &extra};

TEST(ModuleServer, MapFirstThenExtraFactories) {
  com::ModuleServer server(kInfo);
  g_factories_made = g_extra_asked = 0;

  com::ComPtr<IClassFactory> a, b;
  ASSERT_EQ(server.get_class_object(kInMap, IID_IClassFactory, a.put_void()), S_OK);
  ASSERT_EQ(server.get_class_object(kInMap, IID_IClassFactory, b.put_void()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(g_factories_made, 1);
  EXPECT_EQ(g_extra_asked, 0);

  // A map entry without a creator and a CLSID outside the map go to the extra lookup.
  com::ComPtr<IClassFactory> c;
  EXPECT_EQ(server.get_class_object(kNoCreator, IID_IClassFactory, c.put_void()), S_OK);
  EXPECT_EQ(server.get_class_object(kExtra, IID_IClassFactory, c.put_void()), S_OK);
  EXPECT_EQ(server.get_class_object(CLSID_NULL, IID_IClassFactory, c.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(g_extra_asked, 3);

  // Objects and server locks keep the module.
  EXPECT_EQ(server.can_unload_now(), S_OK);
  com::ComPtr<IPing> ping;
  ASSERT_EQ(a->CreateInstance(nullptr, iid_of<IPing>(), ping.put_void()), S_OK);
  EXPECT_EQ(ping->Ping(), S_OK);
  EXPECT_EQ(server.can_unload_now(), S_FALSE);
  ping = nullptr;
  EXPECT_EQ(server.can_unload_now(), S_OK);
  a->LockServer(TRUE);
  EXPECT_EQ(server.can_unload_now(), S_FALSE);
  a->LockServer(FALSE);
  EXPECT_EQ(server.can_unload_now(), S_OK);

  com::ModuleServer without_extra(com::ModuleInfo{.classes = kClasses});
  EXPECT_EQ(without_extra.get_class_object(kNoCreator, IID_IClassFactory, c.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(without_extra.get_class_object(kInMap, IID_IClassFactory, nullptr), E_POINTER);
}

}  // namespace
