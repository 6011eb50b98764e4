// The Vedor module: its application object, object map (place/classes.cpp),
// AppID, type library and four exports.
#include "base/customtabs/dataset.h"
#include "base/service/svcapp.h"
#include "place/classes.h"

namespace {

class ZIzuvaVer final : public CPtxSvcApp {
 public:
  ZIzuvaVer() : CPtxSvcApp(L"Vedor") {
    InstallCustomTabs();
  }
};

ZIzuvaVer theApp;

}  // namespace

PAVENTO_SVC_MODULE(theApp, vedor::module_info())
