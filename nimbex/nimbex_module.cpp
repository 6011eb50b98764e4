// The Nimbex module: its application object, object map (no classes yet),
// AppID, type library and four exports.
#include "base/service/svcapp.h"

namespace {

// The AppID of the module's registration.
constexpr GUID APPID_Nimbex = make_guid("{FF081124-2581-4c79-9347-2748F94B07FD}");
constexpr GUID LIBID_NimbexLib = make_guid("{7FB8B6E1-A1DE-4DBB-B8A3-CCA03FC514B0}");

class CNimbexApp final : public CPtxSvcApp {
 public:
  CNimbexApp() : CPtxSvcApp(L"Nimbex") {}
};

const com::ModuleInfo kNimbex{
    .name = L"Nimbex",
    .file_key = L"Nimbex.DLL",
    .appid = APPID_Nimbex,
    .libid = &LIBID_NimbexLib,
    .typelib_name = L"NimbexLib",
    .classes = {},
};

CNimbexApp theApp;

}  // namespace

PAVENTO_SVC_MODULE(theApp, kNimbex)
