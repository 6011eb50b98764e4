// The Vedor module: its application object, object map (place/classes.cpp),
// AppID, type library and four exports.
#include "base/customtabs/dataset.h"
#include "base/service/svcapp.h"
#include "place/classes.h"
#include "place/payroll/civil_contract_dlg.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_text_dlg.h"
#include "place/payroll/tag_filler.h"

namespace {

class ZIzuvaVer final : public CPtxSvcApp {
 public:
  ZIzuvaVer() : CPtxSvcApp(L"Vedor") {
    InstallCustomTabs();
    vedor::payroll::SetContractTextFiller(&vedor::payroll::FillEmploymentContractText);
    vedor::payroll::SetContractTextEditor(&vedor::payroll::RunEdytorUmowyDlg);
  }
};

ZIzuvaVer theApp;

}  // namespace

PAVENTO_SVC_MODULE(theApp, vedor::module_info())
