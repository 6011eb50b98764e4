// The extension-aware object and list-service bases over fixture bases that
// behave as the business-object and list-service bases do: a save writes in
// its own transaction and calls the after-write callback before the commit.
#include "base/service/ox2impl.h"

#include <gtest/gtest.h>

#include "base/service/ox2_testing.h"

using namespace ox2test;
using com::ComPtr;

namespace {

// A host data provider: its connections and its host object (slot 35).
class Provider final : public com::Object<IPtxDataFactory> {
 public:
  explicit Provider(db::Connection* c) : c_(c) {}
// Stubs are named by slot number, and the list skips 11, 12, 15 and 35; the four named methods
// below complete the interface.
#define RESERVED(n) \
  HRESULT Slot##n##Reserved() override { return E_NOTIMPL; }
  RESERVED(3) RESERVED(4) RESERVED(5) RESERVED(6) RESERVED(7) RESERVED(8) RESERVED(9) RESERVED(10) RESERVED(13)
  RESERVED(14) RESERVED(16) RESERVED(17) RESERVED(18) RESERVED(19) RESERVED(20) RESERVED(21) RESERVED(22)
  RESERVED(23) RESERVED(24) RESERVED(25) RESERVED(26) RESERVED(27) RESERVED(28) RESERVED(29) RESERVED(30)
  RESERVED(31) RESERVED(32) RESERVED(33) RESERVED(34)
#undef RESERVED
  HRESULT GetConnection(IUnknown** out) override { return c_->QueryInterface(IID_IUnknown, (void**)out); }
  // Queries and writes share one connection, so a row written in an open transaction is visible to
  // later reads before the commit.
  HRESULT GetQueryConnection(IUnknown** out) override { return GetConnection(out); }
  HRESULT ReserveIds(BSTR, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetHostObject(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = host_object;
    // The caller receives a reference of its own. A null host object is answered with S_OK and a
    // null pointer, the case set up by the test without a host context.
    if (host_object) host_object->AddRef();
    return S_OK;
  }
  // Borrowed and not counted: whoever sets it keeps the object alive for as long as the provider
  // may be asked for it.
  IUnknown* host_object = nullptr;

 private:
  ComPtr<db::Connection> c_;
};

// The business-object base as _Ox2PtxImpl uses it: a row of t_Obiekt.
class FakeObject : public com::Object<IPersist> {
 public:
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }

  // Leaves id_ alone, so a test sets the id between New and Save. State 1 makes the next Save an
  // INSERT.
  virtual HRESULT New(IUnknown* provider, VARIANT) {
    log().calls.push_back(L"base:New");
    take(provider);
    state = 1;
    return S_OK;
  }
  // A missing row gives E_FAIL before id_, name and state are assigned, so the object keeps its
  // earlier values, though its connection has already been replaced.
  virtual HRESULT Load(IUnknown* provider, VARIANT id) {
    log().calls.push_back(L"base:Load");
    take(provider);
    auto rs = c_->Execute(L"SELECT nazwa FROM t_Obiekt WHERE id = ?", {com::Variant(id)});
    if (rs->EndOfFile()) return E_FAIL;
    id_ = com::Variant(id).to_long();
    name = rs->Fields()->Item(L"nazwa")->Value().to_wstring();
    state = 3;
    return S_OK;
  }
  // The hook runs between the write and the commit, so a failure it returns takes the row back.
  // After a rollback state is unchanged: a new object stays at 1 and would be inserted again, not
  // updated.
  virtual HRESULT Save() {
    log().calls.push_back(L"base:Save");
    c_->BeginTrans();
    if (state == 1) c_->Execute(L"INSERT INTO t_Obiekt (id, nazwa) VALUES (?, ?)", {com::Variant(id_), com::Variant(name)});
    else c_->Execute(L"UPDATE t_Obiekt SET nazwa = ? WHERE id = ?", {com::Variant(name), com::Variant(id_)});
    HRESULT hr = OnAfterWrite();
    if (FAILED(hr)) {
      c_->RollbackTrans();
      return hr;
    }
    c_->CommitTrans();
    state = 3;
    return S_OK;
  }
  // As in Save, the hook decides between commit and rollback, and its result becomes the result of
  // the deletion.
  virtual HRESULT Delete() {
    c_->BeginTrans();
    c_->Execute(L"DELETE FROM t_Obiekt WHERE id = ?", {com::Variant(id_)});
    HRESULT hr = OnAfterDelete();
    if (FAILED(hr)) c_->RollbackTrans();
    else c_->CommitTrans();
    return hr;
  }
  // These defaults accept the operation. A derived class overrides them to act inside the open
  // transaction, where an error code still undoes the write.
  virtual HRESULT OnAfterWrite() { return S_OK; }
  virtual HRESULT OnAfterDelete() { return S_OK; }

  LONG LoadOption() const { return load_option; }
  ComPtr<db::Connection> GetDataConnection() const { return c_; }
  LONG GetObjectKind() const { return 105; }
  IUnknown* GetUnknown() { return unknown(); }

  // 0 before first use, 1 after New, 3 after a Load or a committed Save. Save compares it with 1
  // to choose INSERT or UPDATE.
  LONG state = 0;
  LONG load_option = 0;
  LONG id_ = 1;
  std::wstring name;

 private:
  void take(IUnknown* provider) { c_ = Ox2ProviderConnection(provider); }
  ComPtr<db::Connection> c_;
};

using Obiekt = _Ox2PtxImpl<FakeObject>;

// Gives each test a table holding row 7 and two registered extensions: one listening to six events
// of kind 105, which FakeObject reports, and one listening to kind 104, which must stay silent.
class ObjectEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    log() = Log{};
    db->Execute(L"CREATE TABLE t_Obiekt (id int PRIMARY KEY, nazwa nvarchar(50))");
    db->Execute(L"INSERT INTO t_Obiekt (id, nazwa) VALUES (7, N'Lista 1/2024')");
    Ox2ExtensionDef d{L"Kontrola", OX2_KIND_COMPONENT, ext.progid(), {}, true, {}, {}};
    for (const wchar_t* e : {kOx2PoInicjalizacjiObiektu, kOx2PrzedOdczytemObiektu, kOx2PoOdczycieObiektu,
                             kOx2PrzedZapisemObiektu, kOx2PoZapisieObiektu, kOx2PoUsunieciuObiektu})
      d.handlers.emplace_back(e, 105);
    RegisterExtension(*db, d);
    // Another kind's handler is never called.
    Ox2ExtensionDef other{L"Inny", OX2_KIND_COMPONENT, other_ext.progid(), {}, true, {{kOx2PrzedZapisemObiektu, 104}}, {}};
    RegisterExtension(*db, other);
    // The expected call lists are compared exactly, so the log has to be empty when the test body
    // starts, whatever the registration left in it.
    log() = Log{};
  }
  // The locals of the test body are gone by now, so a component still counted as live was not
  // released with its object.
  void TearDown() override { EXPECT_EQ(log().live, 0); }

  LONG rows(LONG id) {
    return db->Execute(L"SELECT COUNT(*) AS n FROM t_Obiekt WHERE id = ?", {com::Variant(id)})
        ->Fields()->Item(L"n")->Value().to_long();
  }

  ComPtr<db::Connection> db = company();
  ComPtr<Provider> provider = com::make<Provider>(db.get());
  Registered ext{L"Ext", CLSID_ExtA};
  Registered other_ext{L"Other", CLSID_ExtB};
};

// The after-save event follows base:Save in the log because it is raised from the hook inside it,
// while the before-save event precedes it. The inner block ends the object's life so that the
// release of its component can be checked afterwards.
TEST_F(ObjectEvents, LoadAndSaveRaiseTheirEventsInOrder) {
  {
    auto o = com::make<Obiekt>();
    ASSERT_EQ(o->New(provider->unknown(), com::Variant()), S_OK);
    o->id_ = 8;
    o->name = L"Lista 2/2024";
    ASSERT_EQ(o->Save(), S_OK);
    EXPECT_EQ(rows(8), 1);
    ASSERT_EQ(o->Load(provider->unknown(), com::Variant(7)), S_OK);
    EXPECT_EQ(o->name, L"Lista 1/2024");
    EXPECT_EQ(log().live, 1) << "one component for the object's handlers";
  }
  EXPECT_EQ(log().calls, (std::vector<std::wstring>{
                             L"base:New", L"Ext:PoInicjalizacjiObiektu:1:object",
                             L"Ext:PrzedZapisemObiektu:1:object", L"base:Save", L"Ext:PoZapisieObiektu:1:object",
                             L"Ext:PrzedOdczytemObiektu:1:object", L"base:Load", L"Ext:PoOdczycieObiektu:1:object"}));
  EXPECT_EQ(log().live, 0) << "released with the object";
}

// Runs a save of row 8 and a load of row 7 for each event, cancelling one of them. With the
// before-load event, for example, the save succeeds and leaves one row, then the load stops before
// base:Load and returns the load code.
TEST_F(ObjectEvents, AnswerTwoCancelsWithTheCodeOfTheOperation) {
  struct Case {
    const wchar_t* event;
    HRESULT hr;
    LONG rows_of_8;  // the new row is written only when the save goes through
    // Whether the base load ran. It is false just for the before-load event; an answer given after
    // the load comes too late to prevent the reading.
    bool loaded;
  } const cases[] = {
      {kOx2PrzedZapisemObiektu, OX2_E_SAVECANCELLED, 0, true},
      {kOx2PoZapisieObiektu, OX2_E_SAVECANCELLED, 0, true},  // inside the save: rolled back
      {kOx2PrzedOdczytemObiektu, OX2_E_LOADCANCELLED, 1, false},
      {kOx2PoOdczycieObiektu, OX2_E_LOADCANCELLED, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.event));
    // The load cases leave row 8 behind, and its primary key would refuse the INSERT of the next
    // round.
    db->Execute(L"DELETE FROM t_Obiekt WHERE id = 8");
    ext.behaviour = {};
    ext.behaviour.answers[c.event] = OX2_ANSWER_CANCEL;
    auto o = com::make<Obiekt>();
    o->New(provider->unknown(), com::Variant());
    o->id_ = 8;
    HRESULT save = o->Save();
    // Taken before Load runs, so that the texts of the two operations cannot be mixed up.
    std::wstring save_text = com::take_error_description();
    EXPECT_EQ(rows(8), c.rows_of_8);
    // The search for base:Load below must see the calls of this load alone.
    log().calls.clear();
    HRESULT load = o->Load(provider->unknown(), com::Variant(7));
    std::wstring load_text = com::take_error_description();
    const bool base_loaded = std::find(log().calls.begin(), log().calls.end(), L"base:Load") != log().calls.end();
    EXPECT_EQ(base_loaded, c.loaded);
    // The expected code tells which operation the event belongs to. That one must fail with the
    // code and name the event in its error text; the other must return S_OK.
    const bool saving = c.hr == OX2_E_SAVECANCELLED;
    EXPECT_EQ(saving ? save : load, c.hr);
    EXPECT_NE((saving ? save_text : load_text).find(c.event), std::wstring::npos);
    EXPECT_EQ(saving ? load : save, S_OK);
  }
}

// A cancelled New does not spoil the object: the same instance then loads row 7. Its deletion
// executes the DELETE, the hook returns the cancel code, and the rollback brings the row back, so
// the count is 1.
TEST_F(ObjectEvents, NewAndDeleteAnswers) {
  ext.behaviour.answers[kOx2PoInicjalizacjiObiektu] = OX2_ANSWER_CANCEL;
  ext.behaviour.answers[kOx2PoUsunieciuObiektu] = OX2_ANSWER_CANCEL;
  auto o = com::make<Obiekt>();
  EXPECT_EQ(o->New(provider->unknown(), com::Variant()), OX2_E_NEWCANCELLED);
  ASSERT_EQ(o->Load(provider->unknown(), com::Variant(7)), S_OK);
  EXPECT_EQ(o->Delete(), OX2_E_DELETECANCELLED);
  EXPECT_EQ(rows(7), 1) << "the deletion is rolled back";
}

// With load option 1 no component is even created. Setting the option back to 0 on the same object
// brings the events back, and clearing the handlers releases the component while the object still
// lives.
TEST_F(ObjectEvents, NoEventsWithLoadOptionOneOrAfterTheHandlersWereCleared) {
  auto o = com::make<Obiekt>();
  o->load_option = 1;
  ASSERT_EQ(o->Load(provider->unknown(), com::Variant(7)), S_OK);
  EXPECT_EQ(log().calls, std::vector<std::wstring>{L"base:Load"});
  EXPECT_EQ(log().created, 0);

  o->load_option = 0;
  ASSERT_EQ(o->Load(provider->unknown(), com::Variant(7)), S_OK);
  EXPECT_EQ(log().live, 1);
  o->ClearOx2Handlers();  // hook 48
  EXPECT_EQ(log().live, 0);
}

// The failure comes before the base save, so row 9 is never written. The error text names the
// extension by its registered name, in quotation marks.
TEST_F(ObjectEvents, AFailingHandlerFailsTheOperation) {
  ext.behaviour.failing = {kOx2PrzedZapisemObiektu};
  auto o = com::make<Obiekt>();
  o->New(provider->unknown(), com::Variant());
  o->id_ = 9;
  EXPECT_EQ(o->Save(), OX2_E_HANDLERFAILED);
  EXPECT_EQ(rows(9), 0);
  std::wstring text = com::take_error_description();
  EXPECT_NE(text.find(L"\"Kontrola\""), std::wstring::npos) << com::to_utf8(text);
}

// A handler that loads the object again while it is told of its load: the
// object's events are not raised again while it runs.
TEST_F(ObjectEvents, AHandlerUsingTheObjectDoesNotRecurse) {
  auto o = com::make<Obiekt>();
  // Starts as an error, so S_OK below proves that the handler ran and that its own load succeeded.
  HRESULT inner = E_UNEXPECTED;
  ext.behaviour.actions[kOx2PoOdczycieObiektu] = [&] { inner = o->Load(provider->unknown(), com::Variant(7)); };
  ASSERT_EQ(o->Load(provider->unknown(), com::Variant(7)), S_OK);
  EXPECT_EQ(inner, S_OK);
  // The second base:Load has no events around it: the nested call reaches the base directly.
  EXPECT_EQ(log().calls, (std::vector<std::wstring>{L"Ext:PrzedOdczytemObiektu:1:object", L"base:Load",
                                                    L"Ext:PoOdczycieObiektu:1:object", L"base:Load"}));
}

// ---- List service ----

class ExtensionContext final : public com::Object<IOx2ExtensionContext> {
 public:
  HRESULT Slot3Reserved() override { return E_NOTIMPL; }
  HRESULT SetExtensionObject(IUnknown* object) override {
    // Kept without a reference, for comparison while the service is alive; it must not be used
    // after that.
    given = object;
    return S_OK;
  }
  IUnknown* given = nullptr;
};

// Stands in for the window steps: each logs its name and returns a preset result, so a test can
// make the activation fail through activate_hr.
class FakeService : public com::Object<IPersist> {
 public:
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  virtual HRESULT CreateView(IUnknown*, IUnknown*) { return step(L"base:CreateView", create_hr); }
  virtual HRESULT CloseView() { return step(L"base:CloseView", S_OK); }
  virtual HRESULT Activate() { return step(L"base:Activate", activate_hr); }
  virtual HRESULT Deactivate() { return step(L"base:Deactivate", S_OK); }
  HRESULT GetModuleId(LONG* id) {
    *id = module;
    return S_OK;
  }
  IUnknown* GetUnknown() { return unknown(); }
  // The ui_Modul row inserted by the fixture has this id and uim_IdWzorca 3. The handlers are
  // registered with 3, so their events arrive through that row and not through the number 10
  // itself.
  LONG module = 10;
  HRESULT create_hr = S_OK, activate_hr = S_OK;

 private:
  static HRESULT step(const wchar_t* what, HRESULT hr) {
    log().calls.push_back(what);
    return hr;
  }
};

// Offers the service itself as the extension object; the window test expects the host context to
// receive exactly this pointer.
class Service final : public _Ox2ServiceImpl<FakeService> {
 protected:
  IUnknown* GetOx2ExtensionObject() override { return GetUnknown(); }
};

class ServiceEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    db->Execute(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa) VALUES (10, 3, N'Wypłaty')");
    Ox2ExtensionDef d{L"Okno", OX2_KIND_COMPONENT, ext.progid(), {}, true, {}, {{L"Raport", L"Raport", std::nullopt, 3}}};
    for (const wchar_t* e : {kOx2PrzedZaladowaniem, kOx2PoZaladowaniu, kOx2PrzedRozladowaniem, kOx2PoRozladowaniu,
                             kOx2PoAktywacji, kOx2PoDeaktywacji})
      d.handlers.emplace_back(e, std::nullopt, 3);
    RegisterExtension(*db, d);
    // Has to be in place before CreateView, which is where the service looks for the host context.
    // The fixture's own pointer keeps the context alive.
    provider->host_object = context->unknown();
    log() = Log{};
  }
  void TearDown() override { EXPECT_EQ(log().live, 0); }

  ComPtr<db::Connection> db = company();
  ComPtr<Provider> provider = com::make<Provider>(db.get());
  ComPtr<ExtensionContext> context = com::make<ExtensionContext>();
  Registered ext{L"Ext", CLSID_ExtA};
};

// A base step that fails raises no after-event, hence the lone second base:Activate in the list.
// The user operation still runs after CloseView, so closing the view does not end the extensions;
// they go with the service.
TEST_F(ServiceEvents, WindowEventsAroundTheBase) {
  {
    auto s = com::make<Service>();
    ASSERT_EQ(s->CreateView(nullptr, provider->unknown()), S_OK);
    EXPECT_EQ(context->given, s->GetUnknown());
    ASSERT_EQ(s->Activate(), S_OK);
    ASSERT_EQ(s->Deactivate(), S_OK);
    s->activate_hr = E_FAIL;
    EXPECT_EQ(s->Activate(), E_FAIL);  // no event after a failed activation
    ASSERT_EQ(s->CloseView(), S_OK);
    EXPECT_EQ(s->RunUserOperation(s->Ox2Extensions().Operations().at(0).id), S_OK);
  }
  EXPECT_EQ(log().calls,
            (std::vector<std::wstring>{L"Ext:PrzedZaladowaniem:1", L"base:CreateView", L"Ext:PoZaladowaniu:1",
                                       L"base:Activate", L"Ext:PoAktywacji:1", L"base:Deactivate",
                                       L"Ext:PoDeaktywacji:1", L"base:Activate", L"Ext:PrzedRozladowaniem:1",
                                       L"base:CloseView", L"Ext:PoRozladowaniu:1", L"Ext:Raport:context"}));
}

// Opens one service three times: an answer of 2 gives E_FAIL, a failing handler gives its own
// code, and neither reaches the base. The third attempt succeeds, and the close then runs to its
// last event although its first handler answers 2.
TEST_F(ServiceEvents, OpeningIsCancelledByTwoOrAFailedHandlerButClosingIsNot) {
  auto s = com::make<Service>();
  ext.behaviour.answers[kOx2PrzedZaladowaniem] = OX2_ANSWER_CANCEL;
  ext.behaviour.answers[kOx2PrzedRozladowaniem] = OX2_ANSWER_CANCEL;
  EXPECT_EQ(s->CreateView(nullptr, provider->unknown()), E_FAIL);
  // The answer is removed first, so that the next refusal can come from the failing handler alone.
  ext.behaviour.answers.erase(kOx2PrzedZaladowaniem);
  ext.behaviour.failing = {kOx2PrzedZaladowaniem};
  EXPECT_EQ(s->CreateView(nullptr, provider->unknown()), OX2_E_HANDLERFAILED);
  EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), L"base:CreateView"), 0);
  ext.behaviour.failing.clear();
  ASSERT_EQ(s->CreateView(nullptr, provider->unknown()), S_OK);
  EXPECT_EQ(s->CloseView(), S_OK);
  EXPECT_EQ(log().calls.back(), L"Ext:PoRozladowaniu:1");
}

// A missing host object is not an error: the view opens, no component is created, and running an
// operation returns S_OK without calling anything.
TEST_F(ServiceEvents, WithoutTheHostContextThereAreNoExtensions) {
  auto s = com::make<Service>();
  provider->host_object = nullptr;
  ASSERT_EQ(s->CreateView(nullptr, provider->unknown()), S_OK);
  EXPECT_FALSE(s->Ox2Extensions().Active());
  EXPECT_EQ(s->RunUserOperation(1), S_OK);
  EXPECT_EQ(log().calls, std::vector<std::wstring>{L"base:CreateView"});
  EXPECT_EQ(log().created, 0);
}

}  // namespace
