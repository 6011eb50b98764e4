// The Nimbex module: its object map (no classes yet), AppID and four exports.
#include "platform/com/module.h"

namespace {

// The AppID of the module's registration.
constexpr GUID APPID_Nimbex = make_guid("{FF081124-2581-4c79-9347-2748F94B07FD}");

const com::ModuleInfo kNimbex{
    .name = L"Nimbex",
    .file_key = L"Nimbex.DLL",
    .appid = APPID_Nimbex,
    .classes = {},
};

com::ModuleServer g_server(kNimbex);

}  // namespace

PAVENTO_MODULE_EXPORTS(g_server)
