// The extension tables, the extension set and its handlers, and host
// operations of a module.
#include "base/service/ox2.h"

#include <gtest/gtest.h>

#include "base/service/ox2_testing.h"
#include "host/itf/instance.h"

using namespace ox2test;
using com::ComPtr;

namespace {

class Extensions : public ::testing::Test {
 protected:
  void SetUp() override { log() = Log{}; }
  void TearDown() override { EXPECT_EQ(log().live, 0) << "a component was not released"; }

  LONG add(Registered& r, std::vector<Ox2HandlerDef> handlers, std::vector<Ox2OperationDef> ops = {}) {
    Ox2ExtensionDef d;
    d.name = r.progid();
    d.progid = r.progid();
    d.handlers = std::move(handlers);
    d.operations = std::move(ops);
    return RegisterExtension(*db, d);
  }

  ComPtr<db::Connection> db = company();
  Registered a{L"A", CLSID_ExtA};
  Registered b{L"B", CLSID_ExtB};
};

TEST_F(Extensions, RegistrationRefusesWhatCannotRunAndWritesNothing) {
  Ox2ExtensionDef script;
  script.name = L"Skrypt płac";
  script.kind = OX2_KIND_SCRIPT;
  script.script = L"Sub PrzedZapisemObiektu(stan)\nEnd Sub";
  script.handlers = {{L"PrzedZapisemObiektu"}};
  auto [hr, text] = outcome([&] { RegisterExtension(*db, script); });
  EXPECT_EQ(hr, E_NOTIMPL);
  EXPECT_NE(text.find(L"\"Skrypt płac\""), std::wstring::npos) << com::to_utf8(text);
  EXPECT_NE(text.find(L"VBScript"), std::wstring::npos) << com::to_utf8(text);

  Ox2ExtensionDef missing{L"Brak", OX2_KIND_COMPONENT, L"No.Such.Component", {}, true, {{L"PoOdczycieObiektu"}}, {}};
  auto [hr2, text2] = outcome([&] { RegisterExtension(*db, missing); });
  EXPECT_TRUE(FAILED(hr2));
  EXPECT_NE(text2.find(L"No.Such.Component"), std::wstring::npos) << com::to_utf8(text2);

  a.behaviour.unknown = {L"PoZapisieObiektu"};
  auto [hr3, text3] = outcome([&] { add(a, {{L"PrzedZapisemObiektu"}, {L"PoZapisieObiektu"}}); });
  EXPECT_EQ(hr3, DISP_E_UNKNOWNNAME);
  EXPECT_NE(text3.find(L"PoZapisieObiektu"), std::wstring::npos) << com::to_utf8(text3);

  Ox2ExtensionDef bad_kind{L"X", 7, L"Test.B", {}, true, {}, {}};
  EXPECT_EQ(outcome([&] { RegisterExtension(*db, bad_kind); }).first, E_INVALIDARG);

  EXPECT_EQ(count(*db, L"ox2_Rozszerzenie"), 0);
  EXPECT_EQ(count(*db, L"ox2_Zdarzenie"), 0);
}

TEST_F(Extensions, RegistrationWritesRowsAndUnregistrationRemovesThem) {
  LONG id = add(a, {{L"PoOdczycieObiektu", 105}, {L"PrzedZapisemObiektu", 105, std::nullopt, 2}},
                {{L"Przelicz", L"Przelicz", 105}});
  EXPECT_EQ(count(*db, L"ox2_Rozszerzenie"), 1);
  EXPECT_EQ(count(*db, L"ox2_Zdarzenie"), 2);
  EXPECT_EQ(count(*db, L"ox2_Operacja"), 1);
  auto rs = db->Execute(L"SELECT ox2r_Rodzaj, ox2r_ProgId FROM ox2_Rozszerzenie WHERE ox2r_Id = ?", {com::Variant(id)});
  EXPECT_EQ(rs->Fields()->Item(L"ox2r_Rodzaj")->Value().to_long(), OX2_KIND_COMPONENT);
  EXPECT_EQ(rs->Fields()->Item(L"ox2r_ProgId")->Value().to_wstring(), L"Test.A");
  // The name is unique.
  EXPECT_TRUE(FAILED(outcome([&] { add(a, {}); }).first));

  EXPECT_TRUE(UnregisterExtension(*db, id));
  EXPECT_FALSE(UnregisterExtension(*db, id));
  EXPECT_EQ(count(*db, L"ox2_Zdarzenie"), 0);
  EXPECT_EQ(count(*db, L"ox2_Operacja"), 0);
}

TEST_F(Extensions, HandlersOfTheKindAndModuleInRegistrationOrder) {
  add(a, {{L"PoZaladowaniu", std::nullopt, 7, 1}, {L"PoAktywacji", std::nullopt, 8}});
  add(b, {{L"PoZaladowaniu", std::nullopt, std::nullopt, 0}, {L"poZALADOWANIU", 105, 7, 5}});
  COx2Extensions set;
  std::vector<ComPtr<IUnknown>> found;
  EXPECT_EQ(set.FindHandlers(L"PoZaladowaniu", found), S_FALSE);  // off until loaded
  EXPECT_TRUE(found.empty());

  log().created = 0;
  set.Load(*db, std::nullopt, 7);
  ASSERT_EQ(set.FindHandlers(L"POZALADOWANIU", found), S_OK);
  // B for any module (Lp 0), then A for module 7 (Lp 1); B's row for kind 105 is not for this set.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(log().created, 2);
  LONG answer = 0;
  EXPECT_EQ(set.RaiseEvent(L"PoZaladowaniu", &answer), S_OK);
  EXPECT_EQ(log().calls, (std::vector<std::wstring>{L"B:PoZaladowaniu:1", L"A:PoZaladowaniu:1"}));
  std::vector<ComPtr<IUnknown>> none;
  EXPECT_EQ(set.FindHandlers(L"PoAktywacji", none), S_OK);
  EXPECT_TRUE(none.empty());  // module 8 only

  // The same component serves all its handlers; found references keep it.
  set.Terminate();
  EXPECT_EQ(log().live, 2);
  found.clear();
  EXPECT_EQ(log().live, 0);

  // A switched-off extension is not loaded.
  db->Execute(L"UPDATE ox2_Rozszerzenie SET ox2r_Aktywne = 0 WHERE ox2r_ProgId = 'Test.B'");
  set.Load(*db, 105, 7);
  set.FindHandlers(L"PoZaladowaniu", found);
  EXPECT_EQ(found.size(), 1u);
}

TEST_F(Extensions, AnswersEndTheChainAndAFailedHandlerIsReported) {
  add(a, {{L"PrzedZaladowaniem", std::nullopt, std::nullopt, 0}});
  add(b, {{L"PrzedZaladowaniem", std::nullopt, std::nullopt, 1}});
  COx2Extensions set;
  set.Load(*db, std::nullopt, std::nullopt);

  struct Case {
    const wchar_t* what;
    LONG a_answer;      // written by A (0: none)
    LONG a_returned;    // returned by A (0: none)
    bool a_fails;
    HRESULT hr;
    LONG answer;
    std::vector<std::wstring> calls;
  };
  const Case cases[] = {
      {L"both run", 0, 0, false, S_OK, 1, {L"A:PrzedZaladowaniem:1", L"B:PrzedZaladowaniem:1"}},
      {L"2 cancels", 2, 0, false, S_OK, 2, {L"A:PrzedZaladowaniem:1"}},
      {L"3 ends", 3, 0, false, S_OK, 3, {L"A:PrzedZaladowaniem:1"}},
      {L"2 as result", 0, 2, false, S_OK, 2, {L"A:PrzedZaladowaniem:1"}},
      {L"failure", 0, 0, true, OX2_E_HANDLERFAILED, 1, {L"A:PrzedZaladowaniem:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.what));
    a.behaviour = {};
    if (c.a_answer) a.behaviour.answers[L"PrzedZaladowaniem"] = c.a_answer;
    if (c.a_returned) a.behaviour.returned[L"PrzedZaladowaniem"] = c.a_returned;
    if (c.a_fails) a.behaviour.failing.insert(L"PrzedZaladowaniem");
    log().calls.clear();
    LONG answer = 0;
    EXPECT_EQ(set.RaiseEvent(L"PrzedZaladowaniem", &answer), c.hr);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(log().calls, c.calls);
    if (FAILED(c.hr)) {
      std::wstring text = com::take_error_description();
      EXPECT_NE(text.find(L"\"Test.A\""), std::wstring::npos) << com::to_utf8(text);
    }
  }
}

TEST_F(Extensions, AScriptInTheTablesStopsTheLoadNamingIt) {
  add(a, {{L"PoZaladowaniu"}});
  db->Execute(
      L"INSERT INTO ox2_Rozszerzenie (ox2r_Id, ox2r_Nazwa, ox2r_Rodzaj, ox2r_Skrypt) VALUES (50, 'Makro', 1, 'x')");
  db->Execute(L"INSERT INTO ox2_Zdarzenie (ox2z_Id, ox2z_IdRozszerzenia, ox2z_Nazwa) VALUES (50, 50, 'PoZaladowaniu')");
  COx2Extensions set;
  auto [hr, text] = outcome([&] { set.Load(*db, std::nullopt, std::nullopt); });
  EXPECT_EQ(hr, E_NOTIMPL);
  EXPECT_NE(text.find(L"\"Makro\""), std::wstring::npos) << com::to_utf8(text);
  EXPECT_FALSE(set.Active());
  EXPECT_EQ(log().live, 0);  // what was made before is let go
}

TEST_F(Extensions, UserOperationsRunTheirFunctionWithTheContext) {
  a.behaviour.failing = {L"Zamknij"};
  add(a, {}, {{L"Przelicz listę", L"Przelicz", std::nullopt, 3, 2}, {L"Zamknij", L"Zamknij", std::nullopt, 3, 1}});
  COx2Extensions set;
  EXPECT_EQ(set.RunOperation(1, nullptr), S_FALSE);
  set.Load(*db, std::nullopt, 3);
  ASSERT_EQ(set.Operations().size(), 2u);
  EXPECT_EQ(set.Operations()[0].text, L"Zamknij");  // menu order
  const LONG przelicz = set.Operations()[1].id;
  ComPtr<IDispatch> context = com::make<Extension>(L"ctx", &b.behaviour);
  EXPECT_EQ(set.RunOperation(przelicz, context.get()), S_OK);
  EXPECT_EQ(log().calls, std::vector<std::wstring>{L"A:Przelicz:context"});
  EXPECT_EQ(set.RunOperation(set.Operations()[0].id, nullptr), E_FAIL);
  EXPECT_NE(com::take_error_description().find(L"Zamknij"), std::wstring::npos);
  EXPECT_EQ(set.RunOperation(9999, nullptr), E_INVALIDARG);
}

// The host's operation runner behind its window object (slot 34).
class Runner final : public com::Object<IOx2OperationRunner> {
 public:
  HRESULT Slot3Reserved() override { return E_NOTIMPL; }
  HRESULT Slot4Reserved() override { return E_NOTIMPL; }
  HRESULT Slot5Reserved() override { return E_NOTIMPL; }
  HRESULT Slot6Reserved() override { return E_NOTIMPL; }
  HRESULT RunOperation(LONG kind, LONG id, BSTR key, LONG reserved) override {
    runs.push_back(std::to_wstring(kind) + L"," + std::to_wstring(id) + L"," + key + L"," + std::to_wstring(reserved));
    return S_OK;
  }
  std::vector<std::wstring> runs;
};

}  // namespace

// A host instance whose slot 34 gives the runner.
#include "base/service/rights_testing.h"

TEST_F(Extensions, ModuleOperationsAreCheckedAgainstTheModuleTemplate) {
  db->Execute(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa) VALUES (10, 3, 'Listy płac')");
  db->Execute(L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (100, 'LP.Nowa', 1)");
  db->Execute(L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (101, 'LP.Obca', 11)");
  db->Execute(L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (102, 'Host.Raport', 5)");
  db->Execute(L"INSERT INTO ui_OperacjaModul (uiom_IdOperacji, uiom_IdWzorcaModulu) VALUES (100, 3)");
  db->Execute(L"INSERT INTO ui_OperacjaModul (uiom_IdOperacji, uiom_IdWzorcaModulu) VALUES (101, 4)");
  auto runner = com::make<Runner>();
  auto host = com::make<ox2test::HostInstance>();
  host->host_object = runner.get();

  struct Case {
    LONG operation;
    HRESULT hr;
  } const cases[] = {{100, S_OK}, {101, OX2_E_OPERATIONNOTALLOWED}, {102, S_OK}, {999, OX2_E_OPERATIONNOTFOUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(RunModuleOperation(*db, host->unknown(), 10, c.operation), c.hr);
    if (FAILED(c.hr)) {
      EXPECT_FALSE(com::take_error_description().empty());
    }
  }
  EXPECT_EQ(runner->runs, (std::vector<std::wstring>{L"1,100,LP.Nowa,0", L"5,102,Host.Raport,0"}));

  host->host_object = nullptr;
  EXPECT_EQ(RunModuleOperation(*db, host->unknown(), 10, 100), E_FAIL);
}
