// The Dazirizedaror module: its object map (no classes yet), AppID and four exports.
#include "platform/com/module.h"

namespace {

// Our own AppID: the module's registration names none.
constexpr GUID APPID_Dazirizedaror = make_guid("{486E01C4-3588-4DE6-B296-CD1EE5EDC9BB}");

const com::ModuleInfo kDazirizedaror{
    .name = L"Dazirizedaror",
    .file_key = L"Dazirizedaror.DLL",
    .appid = APPID_Dazirizedaror,
    .classes = {},
};

com::ModuleServer g_server(kDazirizedaror);

}  // namespace

PAVENTO_MODULE_EXPORTS(g_server)
