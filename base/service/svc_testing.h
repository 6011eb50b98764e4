// Test fixtures of the list-service layer: a host instance over a company
// database in memory, a business object over the table tst_Pozycja with its
// edit dialog, and a list service of those objects with its grid window,
// registered under ProgIDs in the program's class table.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "base/service/cmdhash.h"
#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/objectdlg.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "host/itf/itf.h"
#include "platform/com/classtable.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/settings/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing.h"
#include "schema/database.h"
#include "varimo/dlg_exchange.h"
#include "varimo/grid_testing.h"

namespace svctest {

inline constexpr CLSID CLSID_TestItem = make_guid("{7B0C2E41-5A6D-4C1F-8E93-1D2A3B4C5D01}");
inline constexpr CLSID CLSID_TestList = make_guid("{7B0C2E41-5A6D-4C1F-8E93-1D2A3B4C5D02}");
inline constexpr CLSID CLSID_OtherItem = make_guid("{7B0C2E41-5A6D-4C1F-8E93-1D2A3B4C5D03}");

constexpr UINT IDC_NAME = 1001;
constexpr UINT IDC_AMOUNT = 1002;
constexpr UINT IDC_ONLY_AMOUNT = 1101;  // filter panel: rows with an amount
constexpr UINT IDC_TITLE = 1201;
constexpr UINT IDC_INFO = 1202;
constexpr UINT IDC_LINK = 1203;
// 0x5000 is 20480, the command number of the function 'Nieobsługiwane' that MakeDatabase puts into
// ui_Funkcja; change both together.
constexpr UINT ID_CMD_NOT_DONE = 0x5000;


// The host instance: connection, user 1, rights, messages and the fan-out of
// change notifications to the services that listen.
class FakeHost final : public com::Object<IPtxInstance, IPtxDataFactory, IHostUserInfo> {
 public:
  explicit FakeHost(db::Connection* c) : connection_(c) {}


  // IPtxInstance
  HRESULT NotifyObjectsChanged(REFCLSID cls, LONG kind, VARIANT id) override {
    // Sinks are called in the order they were added, and their results are ignored. A sink must
    // not call Listen or StopListening from here, because either changes the vector being walked.
    for (auto& s : sinks_) s->ObjectChanged(cls, kind, id);
    return S_OK;
  }
  HRESULT GetDataObject(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetParameterRecord(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT QueryRight(LONG operation, BSTR* refusal) override {
    // Only the presence of the key counts, not the stored bool. An operation never passed to
    // Refuse is allowed, and the refusal text is then left untouched.
    if (!refused_.count(operation)) return S_OK;
    if (refusal) *refusal = SysAllocString(L"Brak uprawnień do otwarcia modułu.");
    return E_ACCESSDENIED;
  }
  HRESULT ReportRefusedRight(LONG, HWND) override { return S_OK; }
  HRESULT QueryFunction(LONG, BSTR*) override { return S_OK; }
  HRESULT ReportRefusedFunction(LONG, HWND) override { return S_OK; }
  HRESULT GetIssuerId(LONG* id) override { *id = 1; return S_OK; }
  HRESULT ShowMessage(BSTR title, BSTR text, HWND owner) override {
    // The text is recorded before the box opens, so a test can read it from Messages() while the
    // box is still up. A null BSTR counts as empty text.
    messages_.push_back(text ? text : L"");
    ui::ShowMessageBox(ui::CWnd::FromHandle(owner), text ? text : L"", title ? title : L"", MB_OK);
    return S_OK;
  }
  // This host has no window object, so HostStateGuard::CurrentWindow gives null for it and a guard
  // built on that does nothing.
  HRESULT GetHostObject(IUnknown** o) override { *o = nullptr; return E_NOTIMPL; }
  HRESULT NotifyComponentState(REFCLSID, LONG, VARIANT) override { return S_OK; }
  // IPtxDataFactory
  HRESULT GetConnection(IUnknown** c) override {
    *c = static_cast<IUnknown*>(connection_.get());
    (*c)->AddRef();
    return S_OK;
  }
  // Queries share the one connection with writes, so a row that TestItem has just saved is visible
  // to the next query.
  HRESULT GetQueryConnection(IUnknown** c) override { return GetConnection(c); }
  HRESULT ReserveIds(BSTR, LONG, LONG*) override { return E_NOTIMPL; }
  // IHostUserInfo
  HRESULT GetDatabaseName(BSTR* n) override { *n = SysAllocString(L"test"); return S_OK; }
  HRESULT GetUserId(LONG* id) override { *id = 1; return S_OK; }
  HRESULT QueryFeature(LONG) override { return E_FAIL; }

  // The host keeps a reference to the sink until StopListening, so a service left listening
  // outlives the test's own pointer. A sink added twice is notified twice.
  void Listen(IPtxRefresh* sink) { sinks_.emplace_back(sink); }
  void StopListening() { sinks_.clear(); }
  void Refuse(LONG operation) { refused_[operation] = true; }
  const std::vector<std::wstring>& Messages() const { return messages_; }
  db::Connection* Db() const { return connection_.get(); }

 private:
  com::ComPtr<db::Connection> connection_;
  std::vector<com::ComPtr<IPtxRefresh>> sinks_;
  std::map<LONG, bool> refused_;
  std::vector<std::wstring> messages_;
};

inline std::vector<std::wstring>& PrintLog() {
  // One log serves the whole process, because items are created by the service as well as by
  // tests. ServiceFixture::SetUp empties it.
  static std::vector<std::wstring> log;
  return log;
}

// Declared ahead because the dialog points to its item while the item creates the dialog. The
// dialog's bodies follow TestItem, since they use its members.
class TestItem;

// The edit window of a TestItem: its name and amount.
class TestItemDlg : public CPtxObjectDlg {
 public:
  TestItemDlg(TestItem* item, ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // A failure of the object's validation is shown at the name.
  PtxErrorList ObjectErrors(HRESULT hr, REFIID iid) override;

 private:
  // Not owned: the item creates the dialog on the stack of its own ShowModalView or OpenView, so
  // it outlives the dialog.
  TestItem* item_;
};

// A business object over one row of tst_Pozycja.
class TestItem final : public com::Object<IPtxItem, IPtxItemView, IPtxData,
                                          com::SupportErrorInfo<IPtxItem, IPtxItemView, IPtxData>> {
 public:

  // Clears what an earlier Load left, so one object can be reused. Id 0 means not saved yet: GetId
  // then returns an empty variant, and Save chooses the number.
  HRESULT New(IUnknown* provider, VARIANT) override {
    provider_ = provider;
    id_ = 0;
    name_.clear();
    amount_.reset();
    state_ = PTX_STATE_NEW;
    return S_OK;
  }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    // Set before the query because Db() gets its connection through the provider.
    provider_ = provider;
    return com::guard([&]() -> HRESULT {
      const LONG want = com::Variant(id).to_long();
      auto rs = Db()->Execute(L"SELECT tp_Nazwa, tp_Kwota FROM tst_Pozycja WHERE tp_Id = ?", {com::Variant(want)});
      // A missing row leaves the earlier id, name and amount in place but sets PTX_STATE_NONE,
      // from which Edit refuses and Save writes nothing.
      if (!rs || rs->EndOfFile()) {
        state_ = PTX_STATE_NONE;
        return com::set_error_info(E_FAIL, L"Nie ma pozycji o tym numerze.", IID_IPtxItem);
      }
      id_ = want;
      name_ = rs->Fields()->Item(LONG{0})->Value().to_wstring();
      com::Variant a = rs->Fields()->Item(LONG{1})->Value();
      // NULL becomes an empty optional and stays distinct from a zero amount: row 1 loads as 100,
      // row 2 as no amount. Save writes the empty optional back as NULL.
      amount_ = a.is_empty_or_null() ? std::optional<CY>() : std::optional<CY>(a.to_cy());
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
  }
  // Loads the source row and then drops its identity, so Save inserts instead of updating. A copy
  // of row 1 in the fresh database keeps 'Pierwsza' and 100 and is saved as row 3.
  HRESULT CopyAsNew(IUnknown* provider, VARIANT source) override {
    HRESULT hr = Load(provider, source);
    if (FAILED(hr)) return hr;
    id_ = 0;
    state_ = PTX_STATE_NEW;
    return S_OK;
  }
  HRESULT Edit() override {
    if (state_ != PTX_STATE_LOADED) return E_UNEXPECTED;
    state_ = PTX_STATE_EDIT;
    return S_OK;
  }
  HRESULT CancelEdit() override {
    // Other states are left alone and the call still succeeds, so OpenView can use it after a
    // cancelled new item, which stays PTX_STATE_NEW.
    if (state_ == PTX_STATE_EDIT) state_ = PTX_STATE_LOADED;
    return S_OK;
  }
  HRESULT Validate() override {
    if (name_.empty()) return com::set_error_info(E_INVALIDARG, L"Nazwa jest wymagana.", IID_IPtxItem);
    return S_OK;
  }
  HRESULT Save() override {
    // Validation runs before the forced failure, so an empty name gives E_INVALIDARG even while
    // failSave_ is set.
    if (HRESULT hr = Validate(); FAILED(hr)) return hr;
    return com::guard([&]() -> HRESULT {
      if (failSave_) return com::set_error_info(E_FAIL, L"Zapis się nie udał.", IID_IPtxItem);
      const com::Variant amount = amount_ ? com::Variant(*amount_) : com::Variant::null();
      LONG kind = PTX_CHANGE_CHANGED;
      if (state_ == PTX_STATE_NEW) {
        auto rs = Db()->Execute(L"SELECT MAX(tp_Id) FROM tst_Pozycja");
        com::Variant m = rs->Fields()->Item(LONG{0})->Value();
        // MAX over an empty table is NULL, which counts as 0 and gives id 1; with the two fixture
        // rows it gives 2 + 1 = 3. Deleting the highest row makes its number available again.
        id_ = (m.is_empty_or_null() ? 0 : m.to_long()) + 1;
        Db()->Execute(L"INSERT INTO tst_Pozycja (tp_Id, tp_Nazwa, tp_Kwota) VALUES (?, ?, ?)",
                      {com::Variant(id_), com::Variant(name_), amount});
        kind = PTX_CHANGE_ADDED;
      } else if (state_ == PTX_STATE_EDIT) {
        Db()->Execute(L"UPDATE tst_Pozycja SET tp_Nazwa = ?, tp_Kwota = ? WHERE tp_Id = ?",
                      {com::Variant(name_), amount, com::Variant(id_)});
      } else {
        // Reached from PTX_STATE_LOADED or PTX_STATE_NONE, so a second Save without Edit in
        // between is refused.
        return E_UNEXPECTED;
      }
      // The state changes before the notification, so a listener that asks this item finds it
      // loaded and no longer locked.
      state_ = PTX_STATE_LOADED;
      Notify(kind);
      return S_OK;
    });
  }
  HRESULT Delete(IUnknown* provider, VARIANT id) override {
    provider_ = provider;
    return com::guard([&]() -> HRESULT {
      // The object need not be loaded. The id is stored because Notify reports id_, and the number
      // of deleted rows is not checked, so an unknown id is announced as deleted too.
      id_ = com::Variant(id).to_long();
      Db()->Execute(L"DELETE FROM tst_Pozycja WHERE tp_Id = ?", {com::Variant(id_)});
      Notify(PTX_CHANGE_DELETED);
      state_ = PTX_STATE_NONE;
      return S_OK;
    });
  }
  HRESULT CanEdit() override { return S_OK; }
  HRESULT CanDelete() override { return S_OK; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG* s) override { *s = state_; return S_OK; }
  HRESULT GetKeptText(BSTR* t) override { *t = nullptr; return S_OK; }

  // IPtxItemView
  HRESULT ShowModalView(IUnknown* owner, IUnknown*) override {
    TestItemDlg dlg(this, OwnerWnd(owner));
    dlg.DoModal();
    // The result is the same however the dialog was closed; only OpenView tells its caller whether
    // OK was chosen.
    return S_FALSE;
  }
  HRESULT OpenView(IUnknown* owner, IUnknown*) override {
    // A loaded item must enter PTX_STATE_EDIT first, or Save would refuse it. A new item keeps its
    // state, so that Save takes the INSERT branch.
    if (state_ == PTX_STATE_LOADED) Edit();
    TestItemDlg dlg(this, OwnerWnd(owner));
    if (dlg.DoModal() == IDOK) return S_OK;
    CancelEdit();
    return S_FALSE;
  }
  HRESULT DeleteWithConfirmation(IUnknown* owner, IUnknown* provider) override {
    // The question and the deletion use name_ and id_ as they stand, so the item has to be loaded
    // first. An answer other than Yes returns S_FALSE and deletes nothing.
    if (ui::ShowMessageBox(OwnerWnd(owner), L"Czy na pewno usunąć " + name_ + L"?", L"", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return S_FALSE;
    return Delete(provider, com::Variant(id_));
  }
  HRESULT Print(IUnknown*, IUnknown*) override {
    PrintLog().push_back(name_);
    return S_OK;
  }
  // IPtxData
  HRESULT GetId(VARIANT* id) override {
    // The caller's variant may hold garbage, so it is initialised first; an unsaved item leaves it
    // VT_EMPTY.
    VariantInit(id);
    if (id_) {
      id->vt = VT_I4;
      id->lVal = id_;
    }
    return S_OK;
  }
  HRESULT IsLocked(LONG* l) override { *l = state_ == PTX_STATE_EDIT; return S_OK; }
  HRESULT GetRecordset(LONG, IUnknown**) override { return E_NOTIMPL; }

  std::wstring name_;
  std::optional<CY> amount_;
  LONG state_ = PTX_STATE_NONE;
  LONG id_ = 0;
  // Shared by all items, so it also reaches those the service creates itself.
  // ServiceFixture::SetUp switches it off again for the next test.
  static inline bool failSave_ = false;

  // The returned cookie has to go to com::revoke_class; ServiceFixture collects the cookies and
  // does so in TearDown.
  static DWORD Register() {
    return com::register_class(CLSID_TestItem, L"Pavento.TestItem.1", L"Pavento.TestItem",
                               [](REFIID riid, void** ppv) { return com::create_instance<TestItem>(nullptr, riid, ppv); });
  }

 private:
  // Asks the provider again on each call and keeps the reference in conn_, so the returned raw
  // pointer is valid until the next call. It throws without a usable provider, so callers run it
  // inside com::guard.
  db::Connection* Db() {
    com::ComPtr<IPtxDataFactory> f;
    if (!provider_ || FAILED(provider_->QueryInterface(IID_IPtxDataFactory, f.put_void())))
      throw com::com_error(E_UNEXPECTED, L"no provider");
    com::ComPtr<IUnknown> u;
    f->GetConnection(u.put());
    conn_.reset();
    u->QueryInterface(iid_of<db::Connection>(), conn_.put_void());
    return conn_.get();
  }
  void Notify(LONG kind) {
    com::ComPtr<IPtxInstance> inst;
    // A provider without IPtxInstance is accepted: the change is stored and nobody is told.
    if (provider_ && SUCCEEDED(provider_->QueryInterface(IID_IPtxInstance, inst.put_void())))
      inst->NotifyObjectsChanged(CLSID_TestItem, kind, com::Variant(id_));
  }
  static ui::CWnd* OwnerWnd(IUnknown* owner) {
    com::ComPtr<IOleWindow> w;
    HWND h = nullptr;
    // A null owner, or one without IOleWindow, leaves the handle null instead of failing.
    if (owner && SUCCEEDED(owner->QueryInterface(iid_of<IOleWindow>(), w.put_void())) && w) w->GetWindow(&h);
    return ui::CWnd::FromHandle(h);
  }
  com::ComPtr<IUnknown> provider_;
  com::ComPtr<db::Connection> conn_;
};

inline ui::DialogTemplate ItemTemplate() {
  return ui::testing::OkCancelTemplate(L"Pozycja", {{ui::Kind::Edit, IDC_NAME}, {ui::Kind::CurrencyEdit, IDC_AMOUNT}});
}

inline TestItemDlg::TestItemDlg(TestItem* item, ui::CWnd* parent)
    : CPtxObjectDlg(static_cast<IPtxItem*>(item), ItemTemplate(), parent), item_(item) {}

inline void TestItemDlg::OnLoadData(CPtxDataExchange& dx) {
  DLX_Text(dx, IDC_NAME, item_->name_);
  // An item without an amount writes nothing to the control, so that no amount is not shown as
  // zero.
  if (item_->amount_) DLX_Text(dx, IDC_AMOUNT, *item_->amount_);
}

inline void TestItemDlg::OnSaveData(CPtxDataExchange& dx) {
  DSX_Text(dx, IDC_NAME, item_->name_);
  CY a{};
  // Read into a local first, so amount_ changes only when DSX_Text returns true.
  if (DSX_Text(dx, IDC_AMOUNT, a)) item_->amount_ = a;
}

inline PtxErrorList TestItemDlg::ObjectErrors(HRESULT hr, REFIID iid) {
  PtxErrorList list = CPtxObjectDlg::ObjectErrors(hr, iid);
  // E_INVALIDARG is what Validate returns for an empty name, so that error goes to the name field.
  // Others, such as the E_FAIL of a forced save failure, stay where the base class put them. The
  // base list must have at least one entry here.
  if (hr == E_INVALIDARG) list[0].nCtrlId = IDC_NAME;
  return list;
}

// ---- the list service

using varimo::testing::Col;
using varimo::testing::kD;
using varimo::testing::kList;
using varimo::testing::kTables;

// TestListView passes the length of this array as a literal 3, so a new column needs that number
// changed too. GridNames reads the names through the field name tp_Nazwa.
inline const CBroColInfo kCols[] = {Col(1, L"tp_Id", L"Id", bftText, 0), Col(2, L"tp_Nazwa", L"Nazwa", bftText, 100),
                                    Col(3, L"tp_Kwota", L"Kwota", bftCurrency, 60)};

// A panel with one check box. OnSaveData copies the box into onlyAmount_, and BuildFilterSql turns
// that into a condition. With the box ticked, the fixture rows shrink to 'Pierwsza', because the
// amount of 'Druga' is NULL.
class TestFilter : public CPtxFilterDlg {
 public:
  explicit TestFilter(ui::CWnd* parent) : CPtxFilterDlg(Template(), parent) {
    SetCtrlIdsForModified({{IDC_ONLY_AMOUNT, BN_CLICKED}});
    SetInfoControl(IDC_INFO);
  }
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.controls = {{ui::Kind::Button, IDC_ONLY_AMOUNT, L"Tylko z kwotą", BS_AUTOCHECKBOX}, {ui::Kind::Static, IDC_INFO}};
    return t;
  }
  void OnLoadData(CPtxDataExchange& dx) override { DLX_Check(dx, IDC_ONLY_AMOUNT, onlyAmount_); }
  void OnSaveData(CPtxDataExchange& dx) override { DSX_Check(dx, IDC_ONLY_AMOUNT, onlyAmount_); }
  std::wstring BuildFilterSql() override { return onlyAmount_ ? L"tp_Kwota IS NOT NULL" : L""; }
  void ResetFilter() override { onlyAmount_ = false; }
  void SaveFilterState(IStream* s) override { WriteStateLong(s, onlyAmount_ ? 1 : 0); }
  // Must read exactly what SaveFilterState wrote, one long, or whatever follows in the stream is
  // read from the wrong place. A nonzero value counts as ticked.
  void LoadFilterState(IStream* s, LONG) override { onlyAmount_ = ReadStateLong(s) != 0; }
  bool onlyAmount_ = false;
};

class TestTitle : public CPtxTitleWnd {
 public:
  explicit TestTitle(ui::CWnd* parent) : CPtxTitleWnd(Template(), parent) {
    SetTitleControl(IDC_TITLE);
    SetInfoControl(IDC_INFO);
  }
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.controls = {{ui::Kind::Static, IDC_TITLE}, {ui::Kind::Static, IDC_INFO},
                  {ui::Kind::Hyperlink, ID_PTX_OBJECT_NEW, L"Dodaj"}};
    return t;
  }
};

class TestListView : public CPtxGridView {
 public:
  TestListView(CComPtxService* s, IUnknown* site, IUnknown* instance) : CPtxGridView(s, site, instance) {
    SetGridConfig(&kList, kCols, 3, kTables, 1, L"Test.Pozycje");
    // Ties index 0 to the class under which TestItem registers and sends its change notifications;
    // the two must stay the same CLSID.
    SetObjectClass(0, CLSID_TestItem);
  }
  std::wstring GetCaptionText() const override { return L"Pozycje testowe"; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override { return std::make_unique<TestTitle>(this); }
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override { return std::make_unique<TestFilter>(this); }
  HRESULT OnOpenRelatedModule(LONG moduleId) override {
    // Records the request and reports success without opening anything, so a test checks
    // openedModules.
    openedModules.push_back(moduleId);
    return S_OK;
  }
  std::vector<LONG> openedModules;
};

inline const PTX_TOOLBAR_BUTTON kButtons[] = {{ID_PTX_OBJECT_NEW, 5, 0, 0, L"Dodaj", PTX_TB_SEPARATOR},
                                              {ID_PTX_OBJECT_EDIT, 6, 0, 0, L"Zmień", 0}};

class TestListSvc : public CComPtxService {
 public:
  TestListSvc() : CComPtxService(6121, 64) {}
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override {
    return std::make_unique<TestListView>(this, site, instance);
  }
  CLSID GetServiceClassId() const override { return CLSID_TestList; }
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override { return kButtons; }
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override {
    // Static because the returned span only points at the rows, which must outlive the call. The
    // hash and the text in a row have to come from the same name.
    static const PTX_NAMED_COMMAND table[] = {{CommandNameHash(L"DODAJ"), L"DODAJ", ID_PTX_OBJECT_NEW},
                                              {CommandNameHash(L"USUŃ"), L"USUŃ", ID_PTX_OBJECT_DELETE}};
    return table;
  }
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* position) override {
    *position = 0;
    std::vector<PTX_PARAM_MENU_ENTRY> e;
    // ServiceFixture registers no class for CLSID_OtherItem, so of these entries only the last
    // names a class that can be created there; its id 1 is the row 'Pierwsza'.
    e.push_back({L"Słownik kategorii", CLSID_OtherItem, com::Variant(int32_t{7}), false});
    e.push_back({nullptr, CLSID_NULL, com::Variant(), false});
    e.push_back({L"Parametry pozycji", CLSID_TestItem, com::Variant(int32_t{1}), true});
    return e;
  }
  LONG GetOpenOperation() const override { return openOperation; }
  // A test sets this and passes the same number to FakeHost::Refuse, so that QueryRight answers
  // E_ACCESSDENIED for it.
  LONG openOperation = 0;

  static DWORD Register() {
    // The first ProgID must match uim_ProgId of module 1 in MakeDatabase, which names the service
    // by that text.
    return com::register_class(CLSID_TestList, L"Pavento.TestList.1", L"Pavento.TestList",
                               [](REFIID riid, void** ppv) { return com::create_instance<TestListSvc>(nullptr, riid, ppv); });
  }
};

// A company database in memory with the module definition and the rows of the fixtures.
inline com::ComPtr<db::Connection> MakeDatabase() {
  auto c = db::Connection::Create();
  c->Open(L":memory:");
  // Has to run before the inserts below, which fill ui_ tables that the list itself does not
  // create.
  schema::create_database(*c);
  // The statements run in this order, so the table comes before its rows. The filter 'Duże'
  // matches neither fixture row: 100 is not above 500, and a comparison with NULL is not true.
  for (const wchar_t* sql : {
           L"CREATE TABLE tst_Pozycja (tp_Id int PRIMARY KEY, tp_Nazwa nvarchar(400) NOT NULL, tp_Kwota money NULL)",
           L"INSERT INTO tst_Pozycja VALUES (1, 'Pierwsza', 100)",
           L"INSERT INTO tst_Pozycja VALUES (2, 'Druga', NULL)",
           L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, 'Pozycje testowe', 'Pavento.TestList.1')",
           L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (2, NULL, 'Kategorie', NULL)",
           L"INSERT INTO ui_Funkcja VALUES (1, 1, NULL, 'Pozycja', NULL, 1)",
           L"INSERT INTO ui_Funkcja VALUES (2, 1, 1, 'Dodaj', 13312, 1)",
           L"INSERT INTO ui_Funkcja VALUES (3, 1, 1, 'Zmień', 13328, 2)",
           L"INSERT INTO ui_Funkcja VALUES (4, 1, 1, NULL, NULL, 3)",
           L"INSERT INTO ui_Funkcja VALUES (5, 1, 1, 'Nieobsługiwane', 20480, 4)",
           L"INSERT INTO ui_Operacja VALUES (1, '#13312', 1, 'Dodaj', NULL)",
           L"INSERT INTO ui_Operacja VALUES (2, 'Dodaj', 1, 'Dodaj po nazwie', NULL)",
           L"INSERT INTO ui_Operacja VALUES (3, '#13344', 1, 'Usuń', NULL)",
           L"INSERT INTO ui_OperacjaModul VALUES (1, 1)",
           L"INSERT INTO ui_OperacjaModul VALUES (2, 1)",
           L"INSERT INTO ui_SkrotModul VALUES (1, 1, 45, 0, 13312)",
           L"INSERT INTO ui_Filtr VALUES (1, 'Duże', 'tp_Kwota > 500', NULL)",
           L"INSERT INTO ui_Filtr VALUES (2, 'Cudze', 'tp_Id < 0', 9)",
           L"INSERT INTO ui_FiltrModul VALUES (1, 1, 1)",
           L"INSERT INTO ui_FiltrModul VALUES (2, 1, 2)",
           L"INSERT INTO ui_ModulPowiazany VALUES (1, 2, 1)",
       })
    c->Execute(sql, nullptr, db::adCmdText);
  return c;
}

// The names in the database, in id order.
inline std::vector<std::wstring> Names(db::Connection& c) {
  std::vector<std::wstring> out;
  auto rs = c.Execute(L"SELECT tp_Nazwa FROM tst_Pozycja ORDER BY tp_Id");
  // Reads the table directly, so it shows what was stored whatever the grid filters or sorts. A
  // fresh database gives Pierwsza, Druga.
  for (; rs && !rs->EndOfFile(); rs->MoveNext()) out.push_back(rs->Fields()->Item(LONG{0})->Value().to_wstring());
  return out;
}

// The names the grid shows, in grid order.
inline std::vector<std::wstring> GridNames(const CBaseGrid& g) {
  std::vector<std::wstring> out;
  for (int r = 0; r < g.GetDataRowCount(); ++r) {
    com::Variant v;
    g.GetValueFromRow(r, L"tp_Nazwa", &v);
    out.push_back(v.to_wstring());
  }
  return out;
}

// A settings folder of its own for the length of a test (the class table and
// the user's settings), named after the test; removed after.
class SettingsFolder {
 public:
  explicit SettingsFolder(const char* tag = "svc") {
    // Needs a running test, since current_test_info() is null outside one; SetUp is early enough,
    // a static object is not. The process id keeps parallel runs of the same test apart.
    dir_ = std::filesystem::temp_directory_path() / ("pavento_" + std::string(tag) + "_" + std::to_string(::getpid()) +
                                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    ::setenv("PAVENTO_APPDATA", (dir_ / "appdata").c_str(), 1);
    // Comes after both variables are set, so that settings kept from an earlier folder are not
    // used with the new one.
    settings::reset_store();
  }
  // The variables are removed, not put back to earlier values, so two of these objects must not
  // overlap. The store is reset before its folder is deleted.
  ~SettingsFolder() {
    ::unsetenv("PAVENTO_APPDATA");
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, and an exception leaving
    // a destructor would end the program.
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A settings folder of its own for the class table, and the fixture classes.
class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: registration writes to the class table, which has to lie in this test's
    // folder by then.
    settings_.emplace();
    cookies_.push_back(TestItem::Register());
    cookies_.push_back(TestListSvc::Register());
    conn = MakeDatabase();
    host = com::make<FakeHost>(conn.get());
    PrintLog().clear();
    TestItem::failSave_ = false;
  }
  void TearDown() override {
    // Drops the host's references to listening services while their classes are still registered.
    // The host is null if SetUp stopped early.
    if (host) host->StopListening();
    for (DWORD c : cookies_) com::revoke_class(c);
    // Last, because revoking the classes still needs the class table in this folder.
    settings_.reset();
  }
  // FakeHost has several COM bases, so a direct conversion to IUnknown would be ambiguous; the
  // cast picks one. The pointer is borrowed, without an added reference.
  IUnknown* Host() const { return static_cast<IPtxInstance*>(host.get()); }

  com::ComPtr<db::Connection> conn;
  com::ComPtr<FakeHost> host;
  std::vector<DWORD> cookies_;
  // Optional so that SetUp and TearDown decide when the folder appears and goes, rather than the
  // fixture's constructor and destructor.
  std::optional<SettingsFolder> settings_;
};

}  // namespace svctest
