// The script classes as the payout and the host reach them: by ProgID from
// the registered libdazirizedaror.so.
#include <cstdlib>
#include <filesystem>

#include "payroll/scripts/placeholders.h"
#include "payroll/scripts/scripts_testing.h"
#include "platform/settings/settings_testing.h"

namespace payroll::scripts::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScriptsModule, RegistersTheSettingsAndBothManagers) {
  settings::testing::TempHome home("scripts-module");
  ASSERT_TRUE(home.made());
  ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  struct Case {
    const wchar_t* progid;
    CLSID clsid;
    IID iid;
  } cases[] = {
      {L"Pavento.SkryptyParametry", components::CLSID_CoParametrySkrypty, iid_of<IParametrySkrypty>()},
      {kCompileProgId, CLSID_ScriptManager_Compile, iid_of<IScriptManager_Compile>()},
      {kRunProgId, CLSID_ScriptManager_Run, iid_of<IScriptManager_Run>()},
      {L"Pavento.SkryptyMgr_Kompiluj", CLSID_CoScriptManager_Compile, iid_of<IScriptManager_Compile>()},
      {L"Pavento.SkryptyMgr_Uruchom", CLSID_CoScriptManager_Run, iid_of<IScriptManager_Run>()},
      {L"Pavento.SkryptyCtx", CLSID_CoScriptsCtx, iid_of<IScriptsCtx>()},
  };
  for (const Case& c : cases) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK) << c.progid;
    EXPECT_EQ(clsid, c.clsid);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, c.iid, object.put_void()), S_OK) << c.progid;
  }

  // The placeholders answer without doing anything.
  ComPtr<IScriptsCtx> ctx;
  ASSERT_EQ(CoCreateInstance(CLSID_CoScriptsCtx, nullptr, CLSCTX_ALL, iid_of<IScriptsCtx>(), ctx.put_void()), S_OK);
  CY value{};
  com::Bstr name(L"Premia");
  EXPECT_EQ(ctx->WartoscSkladnika(name.get(), &value), S_OK);
  EXPECT_EQ(value.int64, 10000);
  EXPECT_EQ(ctx->WartoscSkladnikaNom(name.get(), &value), S_OK);
  EXPECT_EQ(value.int64, 20000);
  EXPECT_EQ(ctx->WartoscSkladnika(name.get(), nullptr), E_INVALIDARG);
  LONG n = 0;
  EXPECT_EQ(ctx->WartoscZmiennejInt(name.get(), &n), E_NOTIMPL);
  ComPtr<IScriptManager_Compile> compiler;
  ASSERT_EQ(CoCreateInstance(CLSID_CoScriptManager_Compile, nullptr, CLSCTX_ALL, iid_of<IScriptManager_Compile>(),
                             compiler.put_void()),
            S_OK);
  BSTR errors = SysAllocString(L"asdsad");
  EXPECT_EQ(compiler->Compile(&errors), S_OK);
  EXPECT_EQ(std::wstring(errors), L"asdsad");  // untouched
  SysFreeString(errors);
  EXPECT_EQ(compiler->get_ScriptsCode(nullptr), E_INVALIDARG);
  ComPtr<IUnknown> aggregate;
  EXPECT_EQ(CoCreateInstance(CLSID_CoScriptsCtx, ctx.get(), CLSCTX_ALL, IID_IUnknown, aggregate.put_void()),
            CLASS_E_NOAGGREGATION);
  ctx.reset();
  compiler.reset();
  CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace payroll::scripts::testing
