// For the custom-tab tests: a company database with a running host instance
// (its data factory) and the host's definition object registered; a data
// object that records what it is told; a window that records the field
// messages and answers 0x83EC.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/customtabs/definition.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "platform/com/classtable.h"
#include "platform/com/object.h"
#include "platform/settings/settings.h"
#include "platform/ui/wnd.h"
#include "varimo/rtinstance.h"

namespace customtabs::testing {

// Derived fixtures call SetUp of this class before adding their own tables, since exec needs the
// connection made here, and call its TearDown last.
class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("customtabs_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    // Reset once PAVENTO_HOME names the new directory, and again in TearDown once it is unset, so
    // that no settings state passes from one test to the next.
    settings::reset_store();
    connection = db.connect();
    // This user's id is the 1 that Open gets below. The computation test counts on it: 1000 plus
    // user 1 gives 1001.
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    host::data::install();
    instance = host::HostInstance::Open(db.path(), 1);
    CRtInstance::SetInstance(instance.get());
    cookies_ = host::customtabs::register_customtab_classes();
  }
  void TearDown() override {
    for (DWORD c : cookies_) com::revoke_class(c);
    // Cleared before the fixture drops its own reference, so that CRtInstance does not name an
    // instance that is already gone.
    CRtInstance::SetInstance(nullptr);
    instance.reset();
    host::set_data_provider_maker({});
    connection.reset();
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    // With an error code, remove_all reports a failure there and does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void exec(const std::wstring& sql) { connection->Execute(sql); }
  // For tests that go on without the registered classes. Emptying the list keeps TearDown from
  // revoking the same cookies a second time.
  void revoke_classes() {
    for (DWORD c : cookies_) com::revoke_class(c);
    cookies_.clear();
  }

  // Declared ahead of the connection and the instance, so it is destroyed after both of them.
  host::testing::TestDatabase db;
  com::ComPtr<db::Connection> connection;
  com::ComPtr<host::HostInstance> instance;

 private:
  std::filesystem::path dir_;
  std::vector<DWORD> cookies_;
};

// The record's data: recordset 0 is the given row; every call of the data
// interface is written to the log.
class RecordingData final : public com::Object<IFactoryObjectData, IPtxData> {
 public:
  explicit RecordingData(db::Recordset* row = nullptr) : row_(row) {}
  std::vector<std::wstring> log;
  VARIANT_BOOL affected = VARIANT_FALSE;
  // FieldChanged returns this after logging the call, so a test can make the change fail and still
  // find it in the log.
  HRESULT fail_changed = S_OK;

  HRESULT SetMainObject(LONG, LONG) override { return note(L"SetMainObject"); }
  // The getters for the error column, main object, parent data, subtype row, SQL value and
  // untouched state give fixed answers and leave no log entry.
  HRESULT GetErrorColumn(BSTR* c) override {
    *c = nullptr;
    return S_OK;
  }
  HRESULT SetOwner(IUnknown*) override { return note(L"SetOwner"); }
  HRESULT GetMainObject(IUnknown** o) override {
    *o = nullptr;
    return S_OK;
  }
  HRESULT IsUntouched(VARIANT_BOOL* u) override {
    *u = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetParentData(IFactoryObjectData** p) override {
    *p = nullptr;
    return S_OK;
  }
  HRESULT GetSubtypeRowData(BSTR, LONG, IFactoryObjectData** r) override {
    *r = nullptr;
    return S_OK;
  }
  HRESULT GetFieldValueAsSql(BSTR, BSTR* s) override {
    *s = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FieldChanged(BSTR name) override {
    note(L"FieldChanged " + std::wstring(name));
    return fail_changed;
  }
  HRESULT MainObjectFieldChanged(BSTR table, BSTR column) override {
    return note(L"MainObjectFieldChanged " + std::wstring(table) + L"." + std::wstring(column));
  }
  HRESULT ComputedValueChanged(BSTR) override { return note(L"ComputedValueChanged"); }
  HRESULT IsSubtypeAffected(BSTR, VARIANT_BOOL* a) override {
    *a = affected;
    return note(L"IsSubtypeAffected");
  }
  HRESULT PrepareFieldChange() override { return note(L"PrepareFieldChange"); }
  HRESULT Reset() override { return note(L"Reset"); }

  HRESULT GetId(VARIANT* id) override {
    VariantInit(id);
    return S_OK;
  }
  HRESULT IsLocked(LONG* l) override {
    *l = 0;
    return S_OK;
  }
  HRESULT GetRecordset(LONG set, IUnknown** rs) override {
    *rs = nullptr;
    // Only set 0 exists, and only if a row was given. The out pointer is already null when the
    // call is refused.
    if (set != 0 || !row_) return E_INVALIDARG;
    // The returned pointer carries a reference that the caller has to release; row_ keeps its own.
    row_->AddRef();
    *rs = row_.get();
    return S_OK;
  }

 private:
  HRESULT note(std::wstring what) {
    log.push_back(std::move(what));
    return S_OK;
  }
  com::ComPtr<db::Recordset> row_;
};

// A field's dialog: records the messages it gets, answers 0x83EC with 1010
// (wParam 0) or 1001 (wParam 1), and holds the main control 1001.
class FieldWindow : public ui::CWnd {
 public:
  FieldWindow() {
    Create(nullptr, 0);
    main = &AddControl<ui::CWnd>(1001);
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Keeps the message and wParam but not lParam. Of the four messages only 0x83EC gets an answer
    // other than 0, and the rest of the traffic goes on to CWnd.
    if (msg >= 0x83E9 && msg <= 0x83EC) {
      messages.push_back({msg, wParam});
      if (msg == 0x83EC) return wParam ? 1001 : 1010;
      return 0;
    }
    return ui::CWnd::WindowProc(msg, wParam, lParam);
  }
  std::vector<std::pair<UINT, WPARAM>> messages;
  ui::CWnd* main = nullptr;
};

}  // namespace customtabs::testing
