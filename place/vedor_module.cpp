// The Vedor module: its object map (no classes yet), AppID and four exports.
#include "platform/com/module.h"

namespace {

// The AppID of the module's registration.
constexpr GUID APPID_Vedor = make_guid("{B9AB2344-A3E5-44A6-B455-715D771CC642}");

const com::ModuleInfo kVedor{
    .name = L"Vedor",
    .file_key = L"Vedor.DLL",
    .appid = APPID_Vedor,
    .classes = {},
};

com::ModuleServer g_server(kVedor);

}  // namespace

PAVENTO_MODULE_EXPORTS(g_server)
