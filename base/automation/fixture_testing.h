// Test fixtures of the automation model: a host instance over a database
// file, a business object over fx_Obiekt (main row) and fx_Pozycja (child
// rows) that implements the host interfaces over db::Recordset, its object
// face, dataset, collection and manager, and a list service with its module.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/automation/collection.h"
#include "base/automation/module.h"
#include "base/automation/object.h"
#include "base/automation/static.h"
#include "base/automation/calls_testing.h"
#include "platform/com/classtable.h"
#include "platform/com/dispatch.h"
#include "platform/db/db_testing.h"

// Runs the automation model against a real database file with no product around it. CCoFixture
// takes its connection from Host, holds one main row and its child rows in two batch recordsets,
// and sends them to the database only in Save. CQVAFixture, its dataset and its items are the
// script-facing side: their properties become column reads and writes on those recordsets, so New
// or Load has to come first. The business classes also record what was asked of them in public
// counters and vectors, and public switches steer their answers. Locks of other users sit in one
// map shared by all business objects. The list service and its module form a second, independent
// pair.
PAVENTO_INTERFACE_PARENT(IPtxDataSet, IPtxData);


namespace fx {

using com::ComPtr;
using com::Variant;

// Validate returns this code for a missing or empty name, so a test can tell that refusal from a
// database error.
constexpr HRESULT FX_E_NAME_REQUIRED = PAVENTO_HR(0x80041775);

// Calls by name as a script would.
using qva::testing::CALL;
using qva::testing::GET;
using qva::testing::PUT;
using qva::testing::call;
using qva::testing::disp;
using qva::testing::failure;

// The host instance and data provider: one connection for the data, one for queries.
class Host final : public com::Object<IPtxInstance, IPtxDataFactory> {
 public:
  // Both connections open the same database but stay separate, so a transaction begun on
  // connection does not include work done through query.
  explicit Host(const std::wstring& path) {
    connection = db::testing::connect(path);
    query = db::testing::connect(path);
  }
  HRESULT NotifyObjectsChanged(REFCLSID, LONG, VARIANT) override { return S_OK; }
  HRESULT GetDataObject(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetParameterRecord(LONG, IUnknown**) override { return E_NOTIMPL; }
  // The operation is recorded before the answer is chosen, so refused requests show up in
  // asked_rights too. Putting an operation number into refused makes this call fail for it; every
  // other number is granted.
  HRESULT QueryRight(LONG operation, BSTR*) override {
    asked_rights.push_back(operation);
    return refused.count(operation) ? PAVENTO_HR(0x800413F6) : S_OK;
  }
  HRESULT ReportRefusedRight(LONG, HWND) override { return S_OK; }
  HRESULT QueryFunction(LONG, BSTR*) override { return S_OK; }
  HRESULT ReportRefusedFunction(LONG, HWND) override { return S_OK; }
  HRESULT GetIssuerId(LONG* id) override { *id = 1; return S_OK; }
  HRESULT ShowMessage(BSTR, BSTR, HWND) override { return S_OK; }
  HRESULT GetHostObject(IUnknown** out) override { *out = nullptr; return S_OK; }
  HRESULT NotifyComponentState(REFCLSID, LONG, VARIANT) override { return S_OK; }
  // The caller receives a reference of its own, hence the AddRef: the raw pointer from get() does
  // not add one, and the caller's Release would otherwise take away the host's.
  HRESULT GetConnection(IUnknown** out) override {
    *out = static_cast<IUnknown*>(connection.get());
    connection->AddRef();
    return S_OK;
  }
  HRESULT GetQueryConnection(IUnknown** out) override {
    *out = static_cast<IUnknown*>(query.get());
    query->AddRef();
    return S_OK;
  }
  HRESULT ReserveIds(BSTR, LONG, LONG*) override { return E_NOTIMPL; }

  ComPtr<db::Connection> connection, query;
  std::set<LONG> refused;
  std::vector<LONG> asked_rights;
};

// Locks that other users hold: object id -> holder.
inline std::map<LONG, std::wstring>& others_locks() {
  // One map serves the whole process, so an entry outlives the test that made it until it is
  // erased. The keys are compared with the object's fx_Id by Edit, CanEdit and GetLockHolderText.
  static std::map<LONG, std::wstring> m;
  return m;
}

// Declared ahead because the business object and its face name each other: CCoFixture derives from
// Half of the face, and the face takes CCoFixture as a template argument.
class CQVAFixture;

// The business object.
class CCoFixture : public com::Object<IPtxItem, IPtxItemView, IPtxDataSet, IQVAObjectSupport>,
                   public ox2::Half<CQVAFixture> {
 public:
  HRESULT New(IUnknown* provider, VARIANT creation) override {
    return com::guard([&]() -> HRESULT {
      attach(provider);
      // The condition 1 = 0 matches no row, so both recordsets come back empty but with their
      // columns, which is what AddNew needs to build a row.
      open(L"WHERE 1 = 0", L"WHERE 1 = 0");
      rs_[0]->AddNew();
      // Only a string is taken as the name; any other creation value is ignored and the column
      // stays as AddNew left it. The id also stays empty here, since Save is what assigns it.
      if (creation.vt == VT_BSTR) rs_[0]->Fields()->Item(L"fx_Nazwa")->Value(Variant(creation));
      id_ = Variant();
      state_ = PTX_STATE_NEW;
      return S_OK;
    });
  }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    HRESULT hr = com::guard([&]() -> HRESULT {
      attach(provider);
      // The id becomes a number before it enters the SQL text, so the condition can hold only
      // digits and a sign. Id 5 gives WHERE fx_Id = 5 for the main row and WHERE fxp_IdObiektu = 5
      // for the children.
      LONG n = Variant(id).to_long();
      open(L"WHERE fx_Id = " + std::to_wstring(n), L"WHERE fxp_IdObiektu = " + std::to_wstring(n));
      // A query without rows is no error to the database, so a missing id has to be turned into a
      // failure here, before the object counts as loaded.
      if (rs_[0]->EndOfFile()) return E_FAIL;
      id_ = Variant(static_cast<int32_t>(n));
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
    // Every failure ends here, the missing row as well as a bad provider: the state falls back to
    // none and the description becomes the general read error, while the code itself is passed on
    // unchanged.
    if (FAILED(hr)) {
      state_ = PTX_STATE_NONE;
      com::set_error_info(hr, L"Błąd odczytu z bazy danych.");
    }
    return hr;
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override {
    // An object without a 32-bit integer id, such as a new one before its first save, is looked up
    // as id 0.
    LONG id = id_.vt == VT_I4 ? id_.lVal : 0;
    // The conflict is answered before anything changes, so after a refused edit the state, the
    // lock flag and the edits counter are as they were.
    if (others_locks().count(id)) return com::set_error_info(PAVENTO_HR(0x80040F19), L"Zablokowany.");
    locked_ = true;
    state_ = PTX_STATE_EDIT;
    ++edits;
    return S_OK;
  }
  HRESULT CancelEdit() override {
    return com::guard([&]() -> HRESULT {
      // CancelBatch drops the changes that have not been sent by UpdateBatch, in the main row and
      // the child rows alike. The test for null covers an object whose recordsets were never
      // opened.
      for (auto& rs : rs_)
        if (rs) rs->CancelBatch();
      locked_ = false;
      state_ = PTX_STATE_LOADED;
      ++cancels;
      return S_OK;
    });
  }
  HRESULT Save() override {
    // Recorded before the work starts, so a save that fails leaves its entry too. The value shows
    // whether the object was to run its own transaction or join one of the caller.
    transaction_on_save.push_back(own_transaction_);
    ComPtr<db::Connection> c = conn_;
    // The connection and the flag are read once, outside the guarded block, because the failure
    // path after it needs both: begin, commit and rollback must all follow the same decision.
    bool own = own_transaction_ != 0;
    HRESULT hr = com::guard([&]() -> HRESULT {
      if (!c) return E_UNEXPECTED;
      if (own) c->BeginTrans();
      if (state_ == PTX_STATE_NEW) {
        // The new id is one above the highest in the table: with ids up to 7 the object gets 8. On
        // an empty table MAX yields NULL and the first id is 1.
        auto max = c->Execute(L"SELECT MAX(fx_Id) AS m FROM fx_Obiekt");
        Variant m = max->Fields()->Item(L"m")->Value();
        int32_t id = m.is_null() ? 1 : m.to_long() + 1;
        rs_[0]->Fields()->Item(L"fx_Id")->Value(Variant(id));
        // In batch mode Update only completes the row in memory; the UpdateBatch that follows
        // writes it to the database. The id must be set before that, as the row is inserted with
        // it.
        rs_[0]->Update();
        id_ = Variant(id);
      }
      rs_[0]->UpdateBatch();
      // MoveFirst fails on an empty recordset, so the count is tested first. The loop then gives
      // every child row the object's id, because rows added before the first save were created
      // while that id was still empty. It leaves the recordset behind its last row.
      if (rs_[1]->RecordCount() > 0) {
        for (rs_[1]->MoveFirst(); !rs_[1]->EndOfFile(); rs_[1]->MoveNext())
          rs_[1]->Fields()->Item(L"fxp_IdObiektu")->Value(id_);
      }
      rs_[1]->UpdateBatch();
      if (own) c->CommitTrans();
      locked_ = false;
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
    if (FAILED(hr)) {
      // Rolls back only a transaction that this call began. One held by the caller is left to the
      // caller, and the InTransaction test covers failures that came before BeginTrans took
      // effect.
      if (own && c && c->InTransaction()) c->RollbackTrans();
      com::set_error_info(hr, L"Błąd zapisu do bazy danych.");
    }
    return hr;
  }
  HRESULT Validate() override {
    return com::guard([&]() -> HRESULT {
      // A NULL column does not arrive as VT_BSTR, so the type test must come before the length
      // test, which reads bstrVal. NULL and the empty string are refused alike.
      Variant name = rs_[0]->Fields()->Item(L"fx_Nazwa")->Value();
      if (name.vt != VT_BSTR || SysStringLen(name.bstrVal) == 0)
        return com::set_error_info(FX_E_NAME_REQUIRED, L"Nazwa jest wymagana.");
      return S_OK;
    });
  }
  HRESULT Delete(IUnknown* provider, VARIANT id) override {
    return com::guard([&]() -> HRESULT {
      // The provider is attached here as well, so an object can be deleted by id without having
      // been loaded.
      attach(provider);
      LONG n = Variant(id).to_long();
      if (own_transaction_) conn_->BeginTrans();
      // Child rows go first, so that no step leaves rows whose fxp_IdObiektu points to a deleted
      // object.
      conn_->Execute(L"DELETE FROM fx_Pozycja WHERE fxp_IdObiektu = " + std::to_wstring(n), nullptr,
                     db::adExecuteNoRecords);
      conn_->Execute(L"DELETE FROM fx_Obiekt WHERE fx_Id = " + std::to_wstring(n), nullptr, db::adExecuteNoRecords);
      if (own_transaction_) conn_->CommitTrans();
      state_ = PTX_STATE_NONE;
      return S_OK;
    });
  }
  HRESULT CanEdit() override {
    LONG id = id_.vt == VT_I4 ? id_.lVal : 0;
    // Each call notes the flag last set through SetAutomationCall, so a test can check that it was
    // on at the time of the question.
    automation_call_seen.push_back(automation_call_);
    // A preset answer wins over the lock map. Without one, a lock of another user gives S_FALSE,
    // which is a success code: callers have to compare with S_OK, as FAILED does not catch it.
    if (can_edit_answer) return *can_edit_answer;
    return others_locks().count(id) ? S_FALSE : S_OK;
  }
  HRESULT CanDelete() override { return S_OK; }
  HRESULT SetOwnTransaction(LONG on) override {
    // Besides storing the flag, every switch is logged in order, so a guard that turns the
    // transaction off and on again can be seen as two entries.
    own_transaction_ = on;
    transaction_switches.push_back(on);
    return S_OK;
  }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG* state) override { *state = state_; return S_OK; }
  HRESULT GetKeptText(BSTR* text) override { *text = SysAllocString(L"Obiekt testowy"); return S_OK; }

  // IPtxItemView
  HRESULT ShowModalView(IUnknown*, IUnknown*) override { ++views; return S_OK; }
  HRESULT OpenView(IUnknown*, IUnknown*) override { ++views; return S_OK; }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown* provider) override {
    // Stands in for the user's answer to the question: a refusal returns S_FALSE and leaves the
    // database untouched, while consent deletes the object under its current id.
    if (!confirm_delete) return S_FALSE;
    return Delete(provider, id_);
  }
  HRESULT Print(IUnknown*, IUnknown*) override { return S_OK; }

  // IPtxData, IPtxDataSet
  HRESULT GetId(VARIANT* id) override { VariantInit(id); return VariantCopy(id, &id_); }
  HRESULT IsLocked(LONG* locked) override { *locked = locked_ ? 1 : 0; return S_OK; }
  HRESULT GetRecordset(LONG set, IUnknown** out) override {
    *out = nullptr;
    // Set 0 is the main row and set 1 the child rows. A number outside that range is a wrong
    // argument, while a valid set that New or Load has not opened yet gives E_FAIL; the out
    // pointer is null in both cases.
    if (set < 0 || set > 1) return E_INVALIDARG;
    if (!rs_[set]) return E_FAIL;
    *out = static_cast<IUnknown*>(rs_[set].get());
    rs_[set]->AddRef();
    return S_OK;
  }
  HRESULT AddChildRow(LONG) override { return E_NOTIMPL; }
  HRESULT AddChildRowWithId(LONG set, VARIANT* id) override {
    // Only set 1 takes child rows. The main set exists but cannot have any, so it answers E_FAIL,
    // and unknown sets answer E_INVALIDARG.
    if (set != 1) return set == 0 ? E_FAIL : E_INVALIDARG;
    return com::guard([&]() -> HRESULT {
      // Provisional ids count down from -1, so the first two rows added get -1 and -2 and no two
      // rows added through this object share one. The caller gets the id back to find its row.
      int32_t provisional = next_child_id_--;
      rs_[1]->AddNew();
      rs_[1]->Fields()->Item(L"fxp_Id")->Value(Variant(provisional));
      rs_[1]->Fields()->Item(L"fxp_IdObiektu")->Value(id_);
      rs_[1]->Update();
      VariantInit(id);
      *id = Variant(provisional).detach();
      return S_OK;
    });
  }
  HRESULT AddRow(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT AddRowWithKey(LONG, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT DeleteRow(LONG, VARIANT) override { return E_NOTIMPL; }

  // IQVAObjectSupport
  HRESULT CheckProductRight() override { return product_right ? S_OK : E_ACCESSDENIED; }
  HRESULT SetAutomationCall(BOOL on) override { automation_call_ = on; return S_OK; }
  HRESULT GetLockHolderText(BSTR* text) override {
    // The map is indexed only after count has found the id. Indexing a missing key would insert an
    // empty entry, and Edit would then take the object for locked.
    LONG id = id_.vt == VT_I4 ? id_.lVal : 0;
    *text = SysAllocString(others_locks().count(id) ? others_locks()[id].c_str() : L"");
    return S_OK;
  }
  HRESULT GetOwnTransaction(LONG* on) override { *on = own_transaction_; return S_OK; }
  HRESULT GetEditOperation(LONG* op) override { *op = edit_operation; return S_OK; }
  HRESULT StoreFlag() override { return S_OK; }
  HRESULT GetTag(BSTR* text) override { *text = tag_.copy(); return S_OK; }
  HRESULT PutTag(BSTR text) override { tag_ = com::Bstr(com::Bstr(text).view()); return S_OK; }
  HRESULT GetTagValue(VARIANT* value) override { VariantInit(value); return VariantCopy(value, &tag_value_); }
  HRESULT PutTagValue(const VARIANT* value) override { tag_value_ = *value; return S_OK; }
  HRESULT GetDataProvider(IUnknown** provider) override {
    *provider = provider_.get();
    // Before New, Load or Delete has attached a provider, the result is S_OK with a null pointer,
    // so the pointer has to be checked as well as the code.
    if (provider_) provider_->AddRef();
    return S_OK;
  }
  HRESULT GetSetting(LONG, BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetSetting(LONG, BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT AttachObject(IDispatch*) override { return E_NOTIMPL; }
  HRESULT GetTabHandler(IUnknown** handler) override { *handler = nullptr; return S_OK; }
  // Only the column fx_Ilosc can be locked, and only while lock_ilosc is set; the name is compared
  // without regard to case.
  HRESULT IsFieldLocked(BSTR column, LONG* flags, LONG* locked) override {
    *flags = 0;
    *locked = com::iequals(com::Bstr(column).view(), L"fx_Ilosc") && lock_ilosc ? 1 : 0;
    return S_OK;
  }
  HRESULT GetFlagName(BSTR*) override { return PAVENTO_HR(0x80041480); }
  HRESULT SetFlagByName(BSTR) override { return PAVENTO_HR(0x80041480); }
  HRESULT GetFlagComment(BSTR*) override { return PAVENTO_HR(0x80041480); }
  HRESULT SetFlagComment(BSTR) override { return PAVENTO_HR(0x80041480); }
  HRESULT GetWindow(HWND* w) override { *w = nullptr; return S_OK; }
  HRESULT GetOwnId(LONG* id) override { *id = id_.vt == VT_I4 ? id_.lVal : 0; return S_OK; }
  HRESULT ClearExtensionHandlers() override { return S_OK; }

  // Switches for tests. With product_right off CheckProductRight answers E_ACCESSDENIED, and with
  // confirm_delete off DeleteWithConfirmation stops before deleting.
  bool product_right = true;
  bool confirm_delete = true;
  bool lock_ilosc = false;
  LONG edit_operation = 0;
  // What CanEdit answers, when set (else by others_locks).
  std::optional<HRESULT> can_edit_answer;
  int edits = 0, cancels = 0, views = 0;
  std::vector<LONG> transaction_switches, transaction_on_save;
  std::vector<BOOL> automation_call_seen;

 private:
  // Throws on a null provider, on one that is no data factory and on a failed connection, so it
  // must be called inside com::guard, as New, Load and Delete do. It has to run before open, which
  // uses the connection stored here.
  void attach(IUnknown* provider) {
    ComPtr<IPtxDataFactory> factory;
    if (!provider || provider->QueryInterface(iid_of<IPtxDataFactory>(), factory.put_void()) != S_OK)
      com::throw_error(E_INVALIDARG, L"No data provider.");
    provider_ = provider;
    ComPtr<IUnknown> c;
    com::throw_if_failed(factory->GetConnection(c.put()));
    conn_ = qva::AsConnection(c);
  }
  // The client cursor with batch locking keeps edits in memory until UpdateBatch, which is what
  // lets CancelEdit discard them. Each call creates new recordsets, so pointers handed out earlier
  // by GetRecordset still refer to the old ones.
  void open(const std::wstring& main, const std::wstring& child) {
    for (int i = 0; i < 2; ++i) {
      rs_[i] = db::Recordset::Create();
      rs_[i]->CursorLocation(db::adUseClient);
      rs_[i]->Open((i == 0 ? L"SELECT * FROM fx_Obiekt " + main : L"SELECT * FROM fx_Pozycja " + child + L" ORDER BY fxp_Id"),
                   conn_, db::adOpenStatic, db::adLockBatchOptimistic);
    }
  }

  ComPtr<IUnknown> provider_;
  ComPtr<db::Connection> conn_;
  // Index 0 is the row of fx_Obiekt and index 1 its rows of fx_Pozycja; both are null until open
  // has run.
  ComPtr<db::Recordset> rs_[2];
  LONG state_ = PTX_STATE_NONE;
  Variant id_;
  bool locked_ = false;
  // On from the start: an object saves in a transaction of its own unless SetOwnTransaction turns
  // this off.
  LONG own_transaction_ = 1;
  BOOL automation_call_ = FALSE;
  com::Bstr tag_;
  Variant tag_value_;
  int32_t next_child_id_ = -1;
};

}  // namespace fx

namespace QVA {

// The fixtures' class interfaces. A card: a name, an amount, a count and a flag.
struct IFxKarta : _Obiekt {
  // The trailing numbers are the slots, which follow from the order of declaration. KartaMembers
  // repeats them by hand, so moving or inserting a function here means changing the numbers there.
  virtual HRESULT put_Nazwa(BSTR value) = 0;            // 22
  virtual HRESULT get_Nazwa(BSTR* out) = 0;             // 23
  virtual HRESULT put_Kwota(CY value) = 0;              // 24
  virtual HRESULT get_Kwota(CY* out) = 0;               // 25
  virtual HRESULT put_Ilosc(LONG value) = 0;            // 26
  virtual HRESULT get_Ilosc(LONG* out) = 0;             // 27
  virtual HRESULT put_Aktywny(VARIANT_BOOL value) = 0;  // 28
  virtual HRESULT get_Aktywny(VARIANT_BOOL* out) = 0;   // 29
 protected:
  // Protected and not virtual, so nobody can delete an object through an interface pointer;
  // lifetime goes through Release.
  ~IFxKarta() = default;
};
struct IFixture : IFxKarta {
  virtual HRESULT get_Pozycje(IDispatch** out) = 0;  // 30
 protected:
  ~IFixture() = default;
};
struct IFxPozycje : _Kolekcja {
 protected:
  ~IFxPozycje() = default;
};
struct IFxPozycja : _QVA {
  virtual HRESULT get_Id(LONG* out) = 0;             // 12
  virtual HRESULT put_Opis(VARIANT value) = 0;       // 13
  virtual HRESULT get_Opis(VARIANT* out) = 0;        // 14
  virtual HRESULT put_Wartosc(CY value) = 0;         // 15
  virtual HRESULT get_Wartosc(CY* out) = 0;          // 16
  virtual HRESULT Usun() = 0;                        // 17
 protected:
  ~IFxPozycja() = default;
};
struct IFxKolekcja : _Kolekcja {
 protected:
  ~IFxKolekcja() = default;
};
struct IFxManager : _QVA {
  virtual HRESULT Kolekcja(VARIANT filter, VARIANT order, IFxKolekcja** out) = 0;  // 12
  virtual HRESULT Istnieje(VARIANT key, VARIANT_BOOL* out) = 0;                   // 13
  virtual HRESULT Otworz(VARIANT key, IFixture** out) = 0;                        // 14
  virtual HRESULT Utworz(VARIANT name, IFixture** out) = 0;                       // 15
 protected:
  ~IFxManager() = default;
};

}  // namespace QVA

PAVENTO_IID(QVA::IFxKarta, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E106}");
PAVENTO_IID(QVA::IFixture, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E101}");
PAVENTO_IID(QVA::IFxPozycje, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E102}");
PAVENTO_IID(QVA::IFxPozycja, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E103}");
PAVENTO_IID(QVA::IFxKolekcja, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E104}");
PAVENTO_IID(QVA::IFxManager, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E105}");
// These pairs repeat the C++ bases of the interfaces declared above and have to be changed
// together with them.
PAVENTO_INTERFACE_PARENT(QVA::IFxKarta, QVA::_Obiekt);
PAVENTO_INTERFACE_PARENT(QVA::IFixture, QVA::IFxKarta);
PAVENTO_INTERFACE_PARENT(QVA::IFxPozycje, QVA::_Kolekcja);
PAVENTO_INTERFACE_PARENT(QVA::IFxPozycja, QVA::_QVA);
PAVENTO_INTERFACE_PARENT(QVA::IFxKolekcja, QVA::_Kolekcja);
PAVENTO_INTERFACE_PARENT(QVA::IFxManager, QVA::_QVA);

namespace fx {

// The manager names the classes it creates by these ids, not by C++ type: the first as
// kObjectClass, the second in its call to MakeCollection.
inline constexpr CLSID CLSID_QVAFixture = make_guid("{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E201}");
inline constexpr CLSID CLSID_QVAFxKolekcja = make_guid("{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E202}");
inline constexpr CLSID CLSID_QVAFxManager = make_guid("{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E203}");

// The template argument 1 agrees with kTable of CQVAFxPozycje and with the index of the fx_Pozycja
// recordset in CCoFixture.
class CQVAFxPozycja final : public QVADataItem<CQVAFxPozycja, QVA::IFxPozycja, 1> {
 public:
  HRESULT get_Id(LONG* out) override { return GetLong(L"fxp_Id", out); }
  HRESULT put_Opis(VARIANT v) override { return PutValue(L"fxp_Opis", v); }
  HRESULT get_Opis(VARIANT* out) override { return GetValue(L"fxp_Opis", out); }
  HRESULT put_Wartosc(CY v) override { return PutValue(L"fxp_Wartosc", Variant(v)); }
  HRESULT get_Wartosc(CY* out) override { return GetCurrency(L"fxp_Wartosc", out); }
  HRESULT Usun() override { return DeleteRow(); }
  // The unused parameter only selects the overload for an interface. Reading and writing a
  // property share one number, that of the put slot: Opis is 13 both ways, although get_Opis sits
  // in slot 14.
  static const qva::Table<CQVAFxPozycja>& dispatch_table(std::type_identity<QVA::IFxPozycja>) {
    using T = CQVAFxPozycja;
    using I = QVA::IFxPozycja;
    static const qva::Table<T> table{qva::QVAMembers<T>(),
                                     {qva::member<T>(L"Id", 12, qva::get, &I::get_Id),
                                      qva::member<T>(L"Opis", 13, qva::put, &I::put_Opis),
                                      qva::member<T>(L"Opis", 13, qva::get, &I::get_Opis),
                                      qva::member<T>(L"Wartosc", 15, qva::put, &I::put_Wartosc),
                                      qva::member<T>(L"Wartosc", 15, qva::get, &I::get_Wartosc),
                                      qva::member<T>(L"Usun", 17, qva::method, &I::Usun)}};
    return table;
  }
};

class CQVAFxPozycje final : public QVADataSet<CQVAFxPozycje, QVA::IFxPozycje, CQVAFxPozycja> {
 public:
  static constexpr LONG kTable = 1;
  // Writes to whichever row is current, so the recordset must already stand on the new row. Only
  // the text is used, and the first argument is ignored.
  HRESULT WriteNewRow(const VARIANT&, const std::wstring& text) {
    qva_recordset()->Fields()->Item(L"fxp_Opis")->Value(Variant(text));
    return S_OK;
  }
  static const qva::Table<CQVAFxPozycje>& dispatch_table(std::type_identity<QVA::IFxPozycje>) {
    static const qva::Table<CQVAFxPozycje> table{qva::KolekcjaMembers<CQVAFxPozycje>()};
    return table;
  }
};

// The card's properties of an object face, over the columns T::kPrefix +
// Nazwa, Kwota, Ilosc and Aktywny of the object's main table.
template <class T, class Itf, class Biz>
class CQVAFxKartaImpl : public _Ox2ObiektImpl<T, Itf, Biz> {
 public:
  // The this-> is required: the base class depends on template parameters, so the compiler does
  // not look there for an unqualified name.
  HRESULT put_Nazwa(BSTR v) override { return this->PutFieldValue(0, column(L"Nazwa"), Variant(com::Bstr(v).view())); }
  HRESULT get_Nazwa(BSTR* out) override { return this->GetString(0, column(L"Nazwa"), out); }
  HRESULT put_Kwota(CY v) override { return this->PutFieldValue(0, column(L"Kwota"), Variant(v)); }
  HRESULT get_Kwota(CY* out) override { return this->GetCurrency(0, column(L"Kwota"), out); }
  HRESULT put_Ilosc(LONG v) override {
    return this->PutFieldValue(0, column(L"Ilosc"), Variant(static_cast<int32_t>(v)));
  }
  HRESULT get_Ilosc(LONG* out) override { return this->GetPropertyAsLong(0, column(L"Ilosc"), out); }
  HRESULT put_Aktywny(VARIANT_BOOL v) override {
    // Only VARIANT_TRUE, which is -1, is stored as true; any other number counts as false.
    return this->PutFieldValue(0, column(L"Aktywny"), Variant(v == VARIANT_TRUE));
  }
  HRESULT get_Aktywny(VARIANT_BOOL* out) override { return this->GetBool(0, column(L"Aktywny"), out); }

  // The card's entries of the dispatch table, slots 22 to 29.
  static qva::Members<T> KartaMembers() {
    using I = QVA::IFxKarta;
    // The numbers go up in twos because each put and get pair shares the put slot's number: 22,
    // 24, 26 and 28 cover slots 22 to 29.
    return {qva::member<T>(L"Nazwa", 22, qva::put, &I::put_Nazwa),
            qva::member<T>(L"Nazwa", 22, qva::get, &I::get_Nazwa),
            qva::member<T>(L"Kwota", 24, qva::put, &I::put_Kwota),
            qva::member<T>(L"Kwota", 24, qva::get, &I::get_Kwota),
            qva::member<T>(L"Ilosc", 26, qva::put, &I::put_Ilosc),
            qva::member<T>(L"Ilosc", 26, qva::get, &I::get_Ilosc),
            qva::member<T>(L"Aktywny", 28, qva::put, &I::put_Aktywny),
            qva::member<T>(L"Aktywny", 28, qva::get, &I::get_Aktywny)};
  }

 private:
  // The prefix comes from the derived class, so one set of properties serves tables with different
  // column prefixes: for CQVAFixture, Nazwa becomes fx_Nazwa. The conversion to wstring is needed
  // because two plain character pointers cannot be added.
  static std::wstring column(const wchar_t* name) { return T::kPrefix + std::wstring(name); }
};

class CQVAFixture : public CQVAFxKartaImpl<CQVAFixture, QVA::IFixture, CCoFixture> {
 public:
  static constexpr const wchar_t* kPrefix = L"fx_";
  HRESULT get_Pozycje(IDispatch** out) override {
    // The slot is a member of the face, so repeated calls hand the same one to the dataset's Get.
    return qva::entry(*this, [&] { return CQVAFxPozycje::Get(positions_, this, qva_object(), out); });
  }

  static const qva::Table<CQVAFixture>& dispatch_table(std::type_identity<QVA::IFixture>) {
    using T = CQVAFixture;
    // Three lists make up the table: the members common to objects, the card's slots 22 to 29, and
    // slot 30, which this interface adds after them.
    static const qva::Table<T> table{qva::ObiektMembers<T>(), KartaMembers(),
                                     {qva::member<T>(L"Pozycje", 30, qva::get, &QVA::IFixture::get_Pozycje)}};
    return table;
  }
  static const qva::Table<CQVAFixture>& dispatch_table(std::type_identity<QVA::Obiekt2>) { return obiekt2_table(); }

 private:
  qva::DataSetSlot positions_;
};

class CQVAFxKolekcja final : public QVAObjectSet<CQVAFxKolekcja, QVA::IFxKolekcja> {
 public:
  // Selects nothing but the id, under an alias that needs its brackets because of the # sign. The
  // two %ls places come after the table name, where a condition and an order can follow.
  static constexpr const wchar_t* kQuery = L"SELECT fx_Id AS [#id] FROM fx_Obiekt  %ls %ls";
  static const qva::Table<CQVAFxKolekcja>& dispatch_table(std::type_identity<QVA::IFxKolekcja>) {
    static const qva::Table<CQVAFxKolekcja> table{qva::KolekcjaMembers<CQVAFxKolekcja>()};
    return table;
  }
};

class CQVAFxManager final : public QVAObjectManager<CQVAFxManager, QVA::IFxManager> {
 public:
  // These constants tie the manager to the fixture: the class it creates, the table and the key
  // column. The last two must match the names CCoFixture uses in its own SQL.
  static constexpr CLSID kObjectClass = CLSID_QVAFixture;
  static constexpr const wchar_t* kTable = L"fx_Obiekt";
  static constexpr const wchar_t* kKeyColumn = L"fx_Id";
  static constexpr const wchar_t* kLookupQuery = L"";

  HRESULT Kolekcja(VARIANT filter, VARIANT order, QVA::IFxKolekcja** out) override {
    return MakeCollection(CLSID_QVAFxKolekcja, filter, order, out);
  }
  HRESULT Istnieje(VARIANT key, VARIANT_BOOL* out) override { return Exists(key, out); }
  HRESULT Otworz(VARIANT key, QVA::IFixture** out) override { return Open(key, out); }
  HRESULT Utworz(VARIANT name, QVA::IFixture** out) override { return Create(name, out); }

  static const qva::Table<CQVAFxManager>& dispatch_table(std::type_identity<QVA::IFxManager>) {
    using T = CQVAFxManager;
    using I = QVA::IFxManager;
    static const qva::Table<T> table{qva::QVAMembers<T>(),
                                     {qva::member<T>(L"Kolekcja", 12, qva::method, &I::Kolekcja, 2),
                                      qva::member<T>(L"Istnieje", 13, qva::method, &I::Istnieje),
                                      qva::member<T>(L"Otworz", 14, qva::method, &I::Otworz),
                                      qva::member<T>(L"Utworz", 15, qva::method, &I::Utworz)}};
    return table;
  }
};

// The list service with its command table, and its module.
class CQVAFxModul;
class CCoFxSvc : public com::Object<IErpService, IPtxRefresh, IQVAListSupport>, public ox2::Half<CQVAFxModul> {
 public:
  static const qva::QVACommandTable& commands() {
    static const qva::QVACommandTable table{{L"Dodaj obiekt", 0x3400}, {L"Popraw obiekt", 0x3410},
                                            {L"Usuń flagę", 20161}, {L"Powiel kartę", 16830}};
    return table;
  }
  HRESULT SetModuleId(LONG id) override { module_id = id; return S_OK; }
  HRESULT GetModuleId(LONG* id) override { *id = module_id; return S_OK; }
  HRESULT GetWindowNumber(LONG*) override { return E_FAIL; }
  HRESULT GetModuleTitle(BSTR* t) override { *t = SysAllocString(L"Obiekty"); return S_OK; }
  HRESULT RunNamedCommand(LONG kind, BSTR text) override {
    // The command is only resolved and noted, never carried out: a text that resolves to Dodaj
    // obiekt adds 0x3400 to run. An unknown text gives E_FAIL and adds nothing.
    UINT id = 0;
    if (!commands().Resolve(kind, com::Bstr(text).view(), &id)) return E_FAIL;
    run.push_back(id);
    return S_OK;
  }
  // Counts only the calls that switch refreshing on; switching it off succeeds without leaving a
  // trace.
  HRESULT SetAutoRefresh(BOOL on) override { refreshes += on ? 1 : 0; return S_OK; }
  HRESULT ObjectChanged(REFCLSID, LONG, VARIANT) override { return S_OK; }
  HRESULT GetGridObject(LONG, VARIANT, IDispatch**) override { return E_NOTIMPL; }
  HRESULT RunModuleOperation(LONG operation) override {
    // Operation 1 is the one that exists here, so any other number lets a test reach the error for
    // an unknown operation.
    return operation == 1 ? S_OK : qva::QVA_E_NOOPERATION;
  }
  HRESULT GetWindow(HWND* w) override { *w = nullptr; return S_OK; }

  LONG module_id = 77;
  int refreshes = 0;
  std::vector<UINT> run;
};

class CQVAFxModul : public _Ox2QVAModul<CQVAFxModul, CCoFxSvc> {
 public:
  static const qva::Table<CQVAFxModul>& dispatch_table(std::type_identity<QVA::Modul>) {
    static const qva::Table<CQVAFxModul> table{qva::ModulMembers<CQVAFxModul>()};
    return table;
  }
};

}  // namespace fx
