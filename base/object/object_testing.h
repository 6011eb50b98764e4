// Test fixtures of the business-object core: a host instance over a company
// database (with the data provider aggregated) and a business object of a
// main and a child data set that logs its hooks and events.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/object.h"
#include "host/data/provider.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/db_testing.h"
#include "schema/database.h"

namespace pavento::testing {

using com::ComPtr;
using com::Variant;

class TempFolder : public db::testing::TempFolder {
 public:
  TempFolder() : db::testing::TempFolder("pavento_object") {}
};

inline ComPtr<db::Connection> connect(const std::wstring& path, LONG busy = 2000) {
  auto c = db::Connection::Create();
  c->BusyTimeout(busy);
  c->Open(path);
  return c;
}

inline LONG scalar(db::Connection* c, const std::wstring& sql, const std::vector<Variant>& params = {}) {
  auto rs = c->Execute(sql, params);
  Variant v = rs->Fields()->Item(LONG{0})->Value();
  return v.is_empty_or_null() ? 0 : v.to_long();
}

// A company database with the fixture tables.
inline void make_company(const std::wstring& path) {
  auto c = connect(path);
  schema::create_database(*c);
  c->Execute(L"CREATE TABLE tst_Dok (td_Id int PRIMARY KEY, td_Numer nvarchar(50), td_Kwota money, td_Opis nvarchar(200))",
             nullptr, db::adExecuteNoRecords);
  c->Execute(L"CREATE TABLE tst_DokPoz (tdp_Id int PRIMARY KEY, tdp_IdDok int NOT NULL, tdp_Opis nvarchar(50), tdp_Kwota money, "
             L"CONSTRAINT UQ_tst_DokPoz_Dok UNIQUE (tdp_IdDok, tdp_Id))",
             nullptr, db::adExecuteNoRecords);
}

// The running host instance as the objects see it: IPtxInstance and
// IHostUserInfo, with the data provider aggregated.
class FixtureHost final : public com::Object<IPtxInstance, IHostUserInfo> {
 public:
  FixtureHost(const std::wstring& path, LONG user) : user_(user) {
    write_ = connect(path);
    read_ = connect(path);
    if (FAILED(host::data::create_data_provider(write_, read_, unknown(), provider_.put())))
      throw std::runtime_error("provider");
  }
  db::Connection* write() const { return write_.get(); }
  db::Connection* read() const { return read_.get(); }

  struct Message {
    std::wstring title, text;
  };
  std::vector<Message> messages;
  std::map<LONG, HRESULT> refused;  // operation -> refusal
  LONG pdm_type = 0;                // syp_PdmType of the parameter record 716

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    HRESULT hr = Object::QueryInterface(riid, ppv);
    if (hr == E_NOINTERFACE && provider_ && !(riid == IID_IUnknown)) hr = provider_->QueryInterface(riid, ppv);
    return hr;
  }

  HRESULT NotifyObjectsChanged(REFCLSID, LONG kind, VARIANT) override {
    notices.push_back(kind);
    return S_OK;
  }
  std::vector<LONG> notices;
  HRESULT GetDataObject(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetParameterRecord(LONG kind, IUnknown** record) override {
    if (kind != 716) return E_INVALIDARG;
    auto rs = db::Recordset::Create();
    rs->Fields()->Append(L"syp_PdmType", db::adInteger);
    rs->Open();
    rs->AddNew();
    rs->Fields()->Item(L"syp_PdmType")->Value(Variant(int32_t{pdm_type}));
    rs->Update();
    return rs->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(record));
  }
  HRESULT QueryRight(LONG operation, BSTR* refusal) override {
    auto it = refused.find(operation);
    if (it == refused.end()) return S_OK;
    if (refusal) *refusal = SysAllocString(L"Brak prawa do operacji.");
    return it->second;
  }
  HRESULT ReportRefusedRight(LONG, HWND) override { return S_OK; }
  HRESULT QueryFunction(LONG, BSTR*) override { return S_OK; }
  HRESULT ReportRefusedFunction(LONG, HWND) override { return S_OK; }
  HRESULT GetIssuerId(LONG* id) override { *id = user_; return S_OK; }
  HRESULT ShowMessage(BSTR title, BSTR text, HWND) override {
    messages.push_back({com::Bstr(title).str(), com::Bstr(text).str()});
    return S_OK;
  }
  HRESULT GetHostObject(IUnknown**) override { return E_NOTIMPL; }
  HRESULT NotifyComponentState(REFCLSID, LONG, VARIANT) override { return S_OK; }
  HRESULT GetDatabaseName(BSTR* name) override { *name = SysAllocString(L"test"); return S_OK; }
  HRESULT GetUserId(LONG* id) override { *id = user_; return S_OK; }
  HRESULT QueryFeature(LONG) override { return E_FAIL; }

  ~FixtureHost() override {
    // The provider part goes before the connections it holds.
    provider_.reset();
  }

 private:
  LONG user_;
  ComPtr<db::Connection> write_, read_;
  ComPtr<IUnknown> provider_;
};

// A company database in a folder of its own and a host instance (user 5)
// over it, for a test to build on.
class CompanyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("company.db");
    make_company(path_);
    host_ = com::make<FixtureHost>(path_, 5);
  }
  TempFolder folder_;
  std::wstring path_;
  ComPtr<FixtureHost> host_;
};

inline const PTX_TABLE_DESCRIPTOR kDocSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"Pozycje", L"tst_DokPoz", L"tdp_Id", L"tdp_IdDok", L"*", L"ORDER BY tdp_Id"},
};
constexpr LONG kDocType = 901;
constexpr LONG kDocFlagGroup = 7;
inline constexpr CLSID CLSID_FixtureDoc = make_guid("{1F70F2D9-8D7F-4137-A008-B58CEDC523F3}");

// A business object of a main row and its child rows that logs the hooks
// and events it sees; fail[name] makes that step fail.
class FixtureDoc : public CComPtxObject {
 public:
  FixtureDoc() {
    SetTableDescriptors(kDocSets, 2);
    SetObjectType(kDocType);
    SetObjectTypeValue(-kDocType);
    SetFlagSupport(true, kDocFlagGroup);
  }
  std::vector<std::string> log;
  std::map<std::string, HRESULT> fail;
  bool require_unique = true;

  HRESULT step(const char* name) {
    log.push_back(name);
    auto it = fail.find(name);
    return it == fail.end() ? S_OK : it->second;
  }
  HRESULT GetClassId(CLSID* clsid) override { *clsid = CLSID_FixtureDoc; return S_OK; }
  HRESULT InitNew(const VARIANT&) override { return step("InitNew"); }
  HRESULT ReadData() override { return step("ReadData"); }
  HRESULT OnBeginEdit() override { return step("BeginEdit"); }
  HRESULT AfterCancelEdit() override { return step("AfterCancel"); }
  HRESULT CanDelete() override { return step("CanDelete"); }
  HRESULT Validate() override {
    log.push_back("Validate");
    RequireField(L"td_Numer", 1, 1001, L"Numer jest wymagany.", 0, E_INVALIDARG);
    if (require_unique) RequireUnique(L"td_Numer", 1, 1001, L"Numer musi być unikalny.", 0, PAVENTO_HR(0x80041200));
    auto it = fail.find("Validate");
    if (it != fail.end()) AddError(1, 1002, L"Błąd wstrzyknięty.", it->second);
    return CComPtxObject::Validate();
  }
  HRESULT OnBeforeWrite() override {
    HRESULT hr = step("cb8");
    return FAILED(hr) ? hr : CComPtxObject::OnBeforeWrite();
  }
  HRESULT OnDataWritten() override {
    HRESULT hr = step("cb9");
    return FAILED(hr) ? hr : CComPtxObject::OnDataWritten();
  }
  HRESULT OnAfterWrite() override {
    HRESULT hr = step("cb10");
    return FAILED(hr) ? hr : CComPtxObject::OnAfterWrite();
  }
  HRESULT OnAfterCommit() override {
    HRESULT hr = step("cb11");
    return FAILED(hr) ? hr : CComPtxObject::OnAfterCommit();
  }
  HRESULT OnDataDeleted() override {
    HRESULT hr = step("cb13");
    return FAILED(hr) ? hr : CComPtxObject::OnDataDeleted();
  }
  HRESULT OnAfterDelete() override {
    HRESULT hr = step("cb14");
    return FAILED(hr) ? hr : CComPtxObject::OnAfterDelete();
  }
  std::wstring GetObjectText() const override { return L"dokument"; }
  HRESULT OnBeforeShowDialog() override { return step("BeforeShow"); }
  // The window: fail["ShowDialog"] raises that code from it.
  LONG ShowDialog(HWND) override {
    log.push_back("ShowDialog");
    auto it = fail.find("ShowDialog");
    if (it != fail.end()) com::throw_error(it->second, L"Okno nie działa.");
    return window_result;
  }
  HRESULT CheckProductRight() override { return step("ProductRight"); }
  LONG window_result = 1;

};

// An observer of saves whose before-save and after-write steps answer what
// the test sets; it counts the failed saves it heard of.
class FixtureObserver final : public com::Object<IStateChangeObserver> {
 public:
  HRESULT before = S_OK, after_write = S_OK;
  int failed = 0;
  HRESULT OnBeforeSave(IUnknown*) override { return before; }
  HRESULT OnAfterWrite(IUnknown*) override { return after_write; }
  HRESULT OnAfterSave(IUnknown*) override { return S_OK; }
  HRESULT OnSaveFailed(IUnknown*, HRESULT) override { ++failed; return S_OK; }
  HRESULT OnAfterDelete(IUnknown*) override { return S_OK; }
};

inline ComPtr<FixtureDoc> make_doc() { return ComPtr<FixtureDoc>(new FixtureDoc); }

inline Variant id_variant(LONG id) { return Variant(int32_t{id}); }

}  // namespace pavento::testing
