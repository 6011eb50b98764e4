// The Vedor module: its application object, object map (no classes yet),
// AppID, type library and four exports.
#include "base/service/svcapp.h"

namespace {

// The AppID of the module's registration.
constexpr GUID APPID_Vedor = make_guid("{B9AB2344-A3E5-44A6-B455-715D771CC642}");
constexpr GUID LIBID_DurarOvo = make_guid("{C7AA07E4-8E28-40EC-AACC-DAC0CEB5E601}");

class ZIzuvaVer final : public CPtxSvcApp {
 public:
  ZIzuvaVer() : CPtxSvcApp(L"Vedor") {}
};

const com::ModuleInfo kVedor{
    .name = L"Vedor",
    .file_key = L"Vedor.DLL",
    .appid = APPID_Vedor,
    .libid = &LIBID_DurarOvo,
    .typelib_name = L"DurarOvo",
    .classes = {},
};

ZIzuvaVer theApp;

}  // namespace

PAVENTO_SVC_MODULE(theApp, kVedor)
