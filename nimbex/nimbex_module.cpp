// The Nimbex module: its application object, object map
// (nimbex/sync/classes.cpp), AppID, type library and four exports.
#include "base/object/sync.h"
#include "base/customtabs/dataset.h"
#include "base/service/svcapp.h"
#include "nimbex/account/accountwnd.h"
#include "nimbex/account/session.h"
#include "nimbex/cloud/client.h"
#include "nimbex/packages/received.h"
#include "nimbex/service/service.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/collective/wizard.h"
#include "nimbex/sms/editor/smsdlg.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/statuscmd.h"
#include "nimbex/sms/messages/smsparams.h"
#include "nimbex/sms/params/paramsdlg.h"
#include "nimbex/sms/templates/lookup.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "platform/com/classtable.h"
#include "nimbex/sync/types.h"
#include "nimbex/ui/lists/lists.h"
#include "nimbex/ui/settingswnd.h"

namespace {

class CNimbexApp final : public CPtxSvcApp {
 public:
  CNimbexApp() : CPtxSvcApp(L"Nimbex") { InstallCustomTabs(); }
  BOOL InitInstance() override {
    // The module's objects record their changes by the module's type table.
    pavento::sync::SetSyncTypePredicate(&nimbex::IsSyncType);
    // The account id of the synchronisation is the session's; the cloud
    // storage client is the embedded one.
    nimbex::UseSessionAccountId();
    // The account window and the account-creation command of the map.
    nimbex::UseAccountClasses();
    // The synchronisation's settings window and its two list services.
    nimbex::UseSyncParamsWindow();
    nimbex::UseSyncListServices();
    cloud_ = nimbex::cloud::RegisterEmbeddedCloudStorage();
    nimbex::InstallPackages();
    nimbex::InstallSyncService();
    nimbex::UseSmsParams();
    nimbex::UseSmsParamsWindow();
    nimbex::UseSmsMessages();
    nimbex::UseSmsManager();
    nimbex::UseSmsCollective();
    nimbex::UseSmsEditor();
    nimbex::UseSmsLists();
    nimbex::UseSmsTemplates();
    nimbex::UseSmsTemplateLookup();
    nimbex::UseSmsStatusCommand();
    nimbex::UseSmsAccountHooks();
    return CPtxSvcApp::InitInstance();
  }
  int ExitInstance() override {
    nimbex::SetAccountClasses({});
    if (cloud_) com::revoke_class(cloud_);
    cloud_ = 0;
    return CPtxSvcApp::ExitInstance();
  }

 private:
  DWORD cloud_ = 0;
};

CNimbexApp theApp;

}  // namespace

PAVENTO_SVC_MODULE(theApp, nimbex::module_info())
