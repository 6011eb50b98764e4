#include <gtest/gtest.h>

#include "payroll/scripts/scripts_testing.h"
#include "payroll/scripts/tempfiles.h"

namespace payroll::scripts::testing {
namespace {

constexpr wchar_t kUsings[] = L"System\r\nSystem.Collections";

// Runs a key; the HRESULT and the value.
HRESULT run(IScriptManager_Run* runner, IScriptsCtx* ctx, const wchar_t* key, CY* value) {
  com::Bstr k(key);
  value->int64 = -1;
  return runner->Run(ctx, k.get(), value);
}

class ScriptPipeline : public ScriptsFixture {};

TEST_F(ScriptPipeline, SavedScriptsRunWithThePayoutsContext) {
  define(17, L"retValue = ctx.WartoscSkladnika(\"Płaca zasadnicza\") * 0.1M;");
  define(18, L"retValue = ctx.WartoscSkladnika(\"Brak\");");
  define(19, L"throw new System.InvalidOperationException(\"zły skrypt\");");
  define(20, L"retValue = ctx.WartoscSkladnika(\"Płaca zasadnicza\") + ctx.WartoscSkladnikaNom(\"Płaca zasadnicza\") +\n"
             L"  ctx.WartoscZmiennejInt(\"Dni\") + (ctx.WartoscZmiennejString(\"Miasto\") == \"Łódź\" ? 1 : 0);");
  define(21, L"retValue = 1000000000000000M;");  // beyond the currency range
  define(22, L"retValue = 0.00005M;");
  define(23, L"int n = 0;\nfor (int i = 0; i < 1500; i++)\n  n += ctx.WartoscZmiennejString(\"Miasto\").Length;\n"
             L"retValue = n;");
  auto settings = edit_settings();  // the seeded settings as they are
  ASSERT_EQ(settings->GetItem()->Save(), S_OK) << com::take_error_description();
  const std::string binary = stored_binary();
  ASSERT_GT(binary.size(), 1000u);
  EXPECT_EQ(binary.substr(0, 2), "MZ");
  EXPECT_EQ(temp_files(), 0u);  // the compile's files are gone

  // Two generations one after the other, each with its own DLL.
  ComPtr<IScriptManager_Run> first, second;
  std::wstring first_path, second_path;
  ASSERT_EQ(PrepareScriptRunner(provider(), first, first_path), S_OK) << com::take_error_description();
  ASSERT_EQ(PrepareScriptRunner(provider(), second, second_path), S_OK);
  EXPECT_NE(first_path, second_path);
  EXPECT_TRUE(first_path.find(L"/BrontelQv/PQV") != std::wstring::npos) << first_path;
  EXPECT_TRUE(std::filesystem::exists(first_path) && std::filesystem::exists(second_path));

  ComPtr<FakeContext> ctx(new FakeContext());
  ctx->values[L"Płaca zasadnicza"] = 50000000;  // 5000 zł
  CY value;
  EXPECT_EQ(run(first.get(), ctx.get(), L"17", &value), S_OK) << com::take_error_description();
  EXPECT_EQ(value.int64, 5000000);  // 10 %: 500 zł
  EXPECT_EQ(run(second.get(), ctx.get(), L"20", &value), S_OK) << com::take_error_description();
  EXPECT_EQ(value.int64, 100220000);  // 5000 + 5000 + 21 + 1
  EXPECT_EQ(ctx->References(), 1u);
  EXPECT_EQ(run(second.get(), ctx.get(), L"22", &value), S_OK);
  EXPECT_EQ(value.int64, 1);  // half away from zero at four decimals
  EXPECT_EQ(run(second.get(), ctx.get(), L"21", &value), DISP_E_OVERFLOW);
  com::take_error_description();
  // Answers of the context are managed strings made on the native side: 12 MB
  // of them start collections there, which must not stop the process.
  ctx->text.assign(2000, L'x');
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(run(second.get(), ctx.get(), L"23", &value), S_OK) << com::take_error_description();
    EXPECT_EQ(value.int64, int64_t{1500} * 2000 * 10000);
  }

  // A failing context call and a throwing script fail; neither pays 0.
  EXPECT_EQ(run(first.get(), ctx.get(), L"18", &value), E_FAIL);
  EXPECT_EQ(value.int64, -1);
  const std::wstring why = com::take_error_description();
  EXPECT_NE(why.find(L"Nieznany składnik: Brak"), std::wstring::npos) << why;
  EXPECT_EQ(run(first.get(), ctx.get(), L"19", &value), E_FAIL);
  EXPECT_NE(com::take_error_description().find(L"zły skrypt"), std::wstring::npos);
  EXPECT_EQ(run(first.get(), ctx.get(), L"99", &value), E_FAIL);  // no such definition
  EXPECT_NE(com::take_error_description().find(L"-10000012"), std::wstring::npos);
  EXPECT_EQ(ctx->References(), 1u);
  EXPECT_EQ(value.int64, -1);

  FinishScriptRunner(first.get(), first_path);
  FinishScriptRunner(second.get(), second_path);
  EXPECT_FALSE(std::filesystem::exists(first_path) || std::filesystem::exists(second_path));
  EXPECT_EQ(temp_files(), 0u);
  EXPECT_EQ(run(first.get(), ctx.get(), L"17", &value), E_UNEXPECTED);  // cleaned
}

TEST_F(ScriptPipeline, ACompileErrorKeepsTheStoredAssembly) {
  exec(L"UPDATE plb_SkryptParametr SET skrp_Binaria = ?", {bytes("OLD")});
  define(17, L"retValue = nie ma takiej zmiennej;");
  auto settings = edit_settings();
  ASSERT_EQ(settings->PutFieldString(L"skrp_Using", kUsings), S_OK);
  EXPECT_EQ(settings->GetItem()->Save(), SKR_E_SAVE);
  const std::wstring why = com::take_error_description();
  EXPECT_NE(why.find(L"error CS"), std::wstring::npos) << why;
  EXPECT_EQ(stored_binary(), "OLD");
  EXPECT_EQ(temp_files(), 0u);
}

TEST_F(ScriptPipeline, VisualBasicCompilesToAClearError) {
  exec(L"UPDATE plb_SkryptParametr SET skrp_Binaria = ?", {bytes("OLD")});
  EXPECT_EQ(CCoParametrySkrypty::CompileScriptSource(L"imports System\n", L"", L"/tmp/x.dll", 1), SKR_E_COMPILE);
  EXPECT_EQ(com::take_error_description(), kNoVisualBasic);
  auto settings = edit_settings();
  ASSERT_EQ(settings->PutFieldLong(L"skrp_Jezyk", 1), S_OK);
  EXPECT_EQ(settings->GetItem()->Save(), SKR_E_SAVE);
  EXPECT_NE(com::take_error_description().find(kNoVisualBasic), std::wstring::npos);
  EXPECT_EQ(stored_binary(), "OLD");
  EXPECT_EQ(temp_files(), 0u);
}

TEST_F(ScriptPipeline, ACorruptedStoredAssemblyIsRecompiledOnce) {
  exec(L"UPDATE plb_SkryptParametr SET skrp_Using = ?, skrp_Binaria = ?",
       {Variant(std::wstring(kUsings)), bytes("MZ garbage")});
  define(17, L"retValue = 250M;");
  ComPtr<IScriptManager_Run> runner;
  std::wstring path;
  ASSERT_EQ(PrepareScriptRunner(provider(), runner, path), S_OK) << com::take_error_description();
  EXPECT_EQ(stored_binary().substr(0, 2), "MZ");
  EXPECT_GT(stored_binary().size(), 1000u);
  ComPtr<FakeContext> ctx(new FakeContext());
  CY value;
  EXPECT_EQ(run(runner.get(), ctx.get(), L"17", &value), S_OK);
  EXPECT_EQ(value.int64, 2500000);
  FinishScriptRunner(runner.get(), path);
  EXPECT_EQ(temp_files(), 0u);
}

// The settings as a stand-in: KompilujSkrypty counts and stores what it is told.
class StubSettings final : public com::Object<IParametrySkrypty> {
 public:
  static inline int compiled = 0;
  static inline HRESULT result = S_OK;
  static inline db::Connection* connection = nullptr;
  HRESULT WriteBinariesToField(BSTR) override { return E_NOTIMPL; }
  HRESULT KompilujSkrypty(IUnknown*) override {
    ++compiled;
    connection->Execute(L"UPDATE plb_SkryptParametr SET skrp_Binaria = ?", {bytes("still bad")});
    return result;
  }
};

TEST_F(ScriptPipeline, AnAssemblyStillUnusableAfterTheRecompile) {
  exec(L"UPDATE plb_SkryptParametr SET skrp_Binaria = ?", {bytes("bad")});
  StubSettings::connection = connection.get();
  const DWORD stub = com::register_class(components::CLSID_CoParametrySkrypty, L"", L"", [](REFIID r, void** p) {
    return com::create_instance<StubSettings>(nullptr, r, p);
  });
  struct Case {
    HRESULT recompile, expected;
  } cases[] = {{S_OK, SKR_E_ASSEMBLY}, {SKR_E_SAVE, SKR_E_SAVE}};
  for (const Case& c : cases) {
    StubSettings::compiled = 0;
    StubSettings::result = c.recompile;
    ComPtr<IScriptManager_Run> runner;
    std::wstring path;
    EXPECT_EQ(PrepareScriptRunner(provider(), runner, path), c.expected);
    EXPECT_EQ(StubSettings::compiled, 1);
    EXPECT_FALSE(runner);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(temp_files(), 0u);
  }
  com::revoke_class(stub);
}

TEST_F(ScriptPipeline, WithoutDotNet) {
  setenv("PAVENTO_DOTNET", "", 1);
  auto settings = edit_settings();
  EXPECT_EQ(settings->GetItem()->Save(), SKR_E_NODOTNET);
  ASSERT_EQ(settings->GetErrorCount(), 1u);
  EXPECT_EQ(settings->GetErrorText(0), L"Skrypty składników są wyłączone: PAVENTO_DOTNET jest puste.");
  EXPECT_EQ(settings->KompilujSkrypty(provider()), SKR_E_NODOTNET);

  ComPtr<IScriptManager_Run> runner;
  std::wstring path;
  EXPECT_EQ(PrepareScriptRunner(provider(), runner, path), S_FALSE);
  EXPECT_FALSE(runner);
  bool exist = true;
  EXPECT_EQ(CheckScriptsRunnable(connection.get(), &exist), S_OK);  // nothing to run
  EXPECT_FALSE(exist);
  // A script of a component no pay set holds stops nothing.
  define(17, L"retValue = 1M;");
  EXPECT_EQ(CheckScriptsRunnable(connection.get(), &exist), S_OK);
  EXPECT_FALSE(exist);
  exec(L"INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (1, 1, 3)");
  EXPECT_EQ(CheckScriptsRunnable(connection.get(), &exist), SKR_E_NODOTNET);
  EXPECT_EQ(QueryScriptDefinitionsExist(connection.get(), &exist), S_OK);
  EXPECT_TRUE(exist);

  // Not registered and no .NET: no registration is tried.
  UnregisterScriptManagerAssembly();
  ComPtr<IScriptManager_Compile> compiler;
  EXPECT_EQ(CreateScriptCompileManager(nullptr, compiler), SKR_E_NODOTNET);
  setenv("PAVENTO_DOTNET", kMonoFolder, 1);
  EXPECT_EQ(CreateScriptCompileManager(nullptr, compiler), S_OK);  // registered, then made
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(kRunProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ScriptManager_Run);
}

TEST_F(ScriptPipeline, TemporaryPathsAreUniqueAndPrivate) {
  std::wstring a, b;
  ASSERT_EQ(MakeScriptDllTempPath(&a), S_OK);
  ASSERT_EQ(MakeScriptDllTempPath(&b), S_OK);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.ends_with(L".tmp.dll"));
  EXPECT_EQ(temp_files(), 2u);  // the name holders
  EXPECT_EQ(std::filesystem::status(tmp_ / "BrontelQv").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  RemoveScriptDllTempPath(a);
  RemoveScriptDllTempPath(b);
  EXPECT_EQ(temp_files(), 0u);
  // A folder open to others is refused.
  std::filesystem::permissions(tmp_ / "BrontelQv", std::filesystem::perms::all);
  EXPECT_EQ(MakeScriptDllTempPath(&a), E_FAIL);
}

}  // namespace
}  // namespace payroll::scripts::testing
