// The Vedor module: its object map, AppID, type library and four exports.
#include "place/classes.h"

namespace {

com::ModuleServer g_server(vedor::module_info());

}  // namespace

PAVENTO_MODULE_EXPORTS(g_server)
