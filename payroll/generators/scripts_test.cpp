#include "payroll/generators/generators_testing.h"
#include "payroll/scripts/scripts_testing.h"
#include "payroll/scripts/settings.h"

namespace payroll::generators::testing {
namespace {

using payroll::scripts::testing::ScriptEnvironment;

// A month generator over a company with a scripted component definition:
// the runner prepared by its first run is handed to every payout and kept,
// with its temporary DLL, for the generator's later runs, and goes with it.
class ScriptedGeneration : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    cookie = com::register_class(components::CLSID_CoParametrySkrypty, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<CPtxComObject<scripts::CCoParametrySkrypty>>(nullptr, r, p);
    });
    Template(1, L"Etat", 0, 110, 120);
    PaySet(L"Nowak", 1);
    connection->Execute(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ, "
                        L"spd_Skrypt) VALUES (9001, 1, 1, 2, ?)",
                        {Variant(L"retValue = 1M;")});
    ComPtr<scripts::CCoParametrySkrypty> s(new CPtxComObject<scripts::CCoParametrySkrypty>());
    HRESULT hr = s->GetItem()->Load(provider(), Variant(int32_t{1}));
    if (SUCCEEDED(hr)) hr = s->GetItem()->Edit();
    if (SUCCEEDED(hr)) hr = s->GetItem()->Save();
    ASSERT_EQ(hr, S_OK) << com::take_error_description();
  }
  void TearDown() override {
    com::revoke_class(cookie);
    GeneratorFixture::TearDown();
  }
  ScriptEnvironment environment;
  DWORD cookie = 0;
};

TEST_F(ScriptedGeneration, TheRunnerAndItsDllLastAsLongAsTheGenerator) {
  FakePayouts();
  ASSERT_EQ(environment.temp_files(), 0u);
  {
    auto g = Make<IGeneratorWyplat0>(CLSID_CoGeneratorWyplat0);
    ComPtr<IGeneratorWyplat_Base> base = g.query<IGeneratorWyplat_Base>();
    ASSERT_EQ(base->putref_Instance(provider()), S_OK);
    auto report = Report();
    ASSERT_EQ(base->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get())), S_OK)
        << com::take_error_description();
    ASSERT_EQ(FakePayout::made.size(), 1u);
    EXPECT_TRUE(FakePayout::made[0].runner);
    const size_t kept = environment.temp_files();
    EXPECT_GT(kept, 0u);  // the DLL stays for the runner
    ComPtr<IUnknown> first;
    ASSERT_EQ(base->get_ScriptsRunner(first.put()), S_OK);
    ASSERT_TRUE(first);

    // A second run: the same runner, no new DLL.
    ASSERT_EQ(g->UstawMiesiac(2025, 4), S_OK);
    auto second = Report();
    ASSERT_EQ(base->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(second.get())), S_OK)
        << com::take_error_description();
    ASSERT_EQ(FakePayout::made.size(), 2u);
    EXPECT_TRUE(FakePayout::made[1].runner);
    EXPECT_EQ(environment.temp_files(), kept);
    ComPtr<IUnknown> again;
    ASSERT_EQ(base->get_ScriptsRunner(again.put()), S_OK);
    EXPECT_EQ(again.get(), first.get());
  }
  // The generator released: the DLL is gone.
  EXPECT_EQ(environment.temp_files(), 0u);
}

TEST_F(ScriptedGeneration, ARunThatStopsKeepsNoDllWithoutItsGenerator) {
  FakePayouts();
  {
    auto g = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat0);
    ASSERT_EQ(g->putref_Instance(provider()), S_OK);
    // The payout object cannot be made: the run stops after the runner was prepared.
    com::revoke_class(payout_cookie);
    payout_cookie = com::register_class(payout::CLSID_CoWyplataPQV, L"", L"",
                                        [](REFIID, void** p) { return *p = nullptr, E_OUTOFMEMORY; });
    auto report = Report();
    EXPECT_EQ(g->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get())), E_FAIL);
    EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 0);  // the list in hand rolled back
  }
  EXPECT_EQ(environment.temp_files(), 0u);
}

// A runner made elsewhere, as the payout hands its own to generator 4.
class HandedRunner : public com::Object<IScriptManager_Run> {
 public:
  HRESULT get_ScriptsBinariesPath(BSTR* p) override {
    *p = nullptr;
    return S_OK;
  }
  HRESULT put_ScriptsBinariesPath(BSTR) override { return S_OK; }
  HRESULT Run(IUnknown*, BSTR, CY*) override { return E_NOTIMPL; }
  HRESULT Clean() override {
    ++cleaned;
    return S_OK;
  }
  int cleaned = 0;
};

TEST_F(ScriptedGeneration, ARunnerHandedToTheGeneratorOfChosenComponentsIsUsedAsItIs) {
  FakePayouts();
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES (50, N'R/1', N'T', " +
       SqlDay(2025, 3, 31) + L", " + SqlDay(2025, 3, 31) + L")");
  auto runner = com::make<HandedRunner>();
  {
    auto g = Make<IGeneratorWyplat4>(CLSID_CoGeneratorWyplat4);
    auto base = g.query<IGeneratorWyplat_Base>();
    ASSERT_EQ(base->putref_Instance(provider()), S_OK);
    ASSERT_EQ(base->put_IdListyPlac(50), S_OK);
    // Neither a null runner nor an object without the interface is a runner.
    for (IUnknown* none : {static_cast<IUnknown*>(nullptr), static_cast<IUnknown*>(connection.get())}) {
      ASSERT_EQ(g->put_Ekzo(none), S_OK);
      ComPtr<IUnknown> held;
      ASSERT_EQ(base->get_ScriptsRunner(held.put()), S_OK);
      EXPECT_FALSE(held);
    }
    ASSERT_EQ(g->put_Ekzo(static_cast<IScriptManager_Run*>(runner.get())), S_OK);
    ASSERT_EQ(g.query<IGeneratorWyplat_FromSP>()->DodajUmowe(1), S_OK) << com::take_error_description();
    auto report = Report();
    ASSERT_EQ(base->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get())), S_OK)
        << com::take_error_description();
    ASSERT_EQ(FakePayout::made.size(), 1u);
    EXPECT_TRUE(FakePayout::made[0].runner);
    EXPECT_EQ(environment.temp_files(), 0u);  // no DLL of its own
    ComPtr<IUnknown> held;
    ASSERT_EQ(base->get_ScriptsRunner(held.put()), S_OK);
    EXPECT_EQ(held.get(), static_cast<IUnknown*>(static_cast<IScriptManager_Run*>(runner.get())));
  }
  EXPECT_EQ(environment.temp_files(), 0u);
  // The generator gone, the runner is its owner's still: not cleaned.
  EXPECT_EQ(runner->cleaned, 0);
}

}  // namespace
}  // namespace payroll::generators::testing
