// Test fixtures of the change capture: a company database of its own with
// the host instance running over it (current for CRtInstance), the Nimbex
// classes and the host's synchronised objects in the process's class table,
// the type table installed, an ERP host in head-office mode with branches 2
// and 3 (accounts 102 and 103) and branch 4 without an account.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/object/sync.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/sync/objects.h"
#include "nimbex/sync/change.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/divisions.h"
#include "nimbex/sync/types.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings.h"
#include "varimo/rtinstance.h"

namespace nimbex::testing {

using com::ComPtr;
using com::Variant;

class SyncTest : public ::testing::Test {
 protected:
  // Whether the Nimbex classes are served from this process (else from the
  // module, once registered).
  virtual bool serve_in_process() const { return true; }
  virtual void BeforeInstance() {}

  void SetUp() override {
    // Outside a test (a benchmark) the folder is named after the process alone.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("nimbex_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "run"));
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    settings::reset_store();
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"UPDATE host_Produkt SET hpd_ERP = 1");
    exec(L"UPDATE sy_SyncParams SET syp_PdmType = 1");
    exec(L"INSERT INTO sl_Oddzialy VALUES (2, N'B2', N'Oddział 2', 102, 1)");
    exec(L"INSERT INTO sl_Oddzialy VALUES (3, N'B3', N'Oddział 3', 103, 1)");
    exec(L"INSERT INTO sl_Oddzialy VALUES (4, N'B4', N'Oddział 4', NULL, 1)");
    BeforeInstance();
    host::data::install();
    instance = host::HostInstance::Open(db.path(), 1);
    CRtInstance::SetInstance(instance.get());
    if (serve_in_process()) cookies_ = register_classes_in_process();
    for (DWORD c : host::sync::register_objects()) cookies_.push_back(c);
    pavento::sync::SetSyncTypePredicate(&IsSyncType);
    SetSyncClock([this] { return clock; });
    SetSessionAccountIdSource([this](LONG* id) {
      *id = account;
      return S_OK;
    });
  }
  void TearDown() override {
    SetSessionAccountIdSource({});
    SetSyncClock({});
    pavento::sync::SetSyncTypePredicate(nullptr);
    for (DWORD c : cookies_) com::revoke_class(c);
    CRtInstance::SetInstance(nullptr);
    instance.reset();
    host::set_data_provider_maker({});
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void exec(const std::wstring& sql) {
    auto c = conn();
    c->Execute(sql, nullptr, db::adExecuteNoRecords);
  }
  // The instance's connection once it runs (it sees its own transaction).
  ComPtr<db::Connection> conn() {
    if (instance) return ComPtr<db::Connection>(&instance->connection());
    if (!setup_) setup_ = db.connect();
    return setup_;
  }
  LONG scalar(const std::wstring& sql) {
    auto rs = conn()->Execute(sql);
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.is_empty_or_null() ? 0 : v.to_long();
  }
  std::wstring text(const std::wstring& sql) {
    auto rs = conn()->Execute(sql);
    if (rs->EndOfFile()) return L"<none>";
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.is_empty_or_null() ? L"<null>" : v.to_wstring();
  }

  // A host object of the type made new, given its columns and saved.
  ComPtr<IPtxItem> create_object(REFCLSID clsid) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
    return unk.query<IPtxItem>();
  }
  static void put(IPtxItem* item, const wchar_t* column, const Variant& value) {
    ComPtr<IUnknown> rs;
    ASSERT_EQ(ComPtr<IPtxItem>(item).query<IPtxDataSet>()->GetRecordset(0, rs.put()), S_OK);
    rs.query<db::Recordset>()->Fields()->Item(column)->Value(value);
  }
  static LONG id_of(IPtxItem* item) {
    Variant id;
    ComPtr<IPtxItem>(item).query<IPtxDataSet>()->GetId(&id);
    return id.vt == VT_I4 ? id.lVal : 0;
  }
  ComPtr<IPtxItem> new_contractor(const wchar_t* symbol, HRESULT expected = S_OK) {
    auto item = create_object(host::sync::CLSID_Kontrahent);
    EXPECT_EQ(item->New(instance->unknown(), Variant()), S_OK);
    put(item, L"kh_Symbol", Variant(symbol));
    EXPECT_EQ(item->Save(), expected);
    return item;
  }

  // The state row of a change and a division: (sync, confirmation), or
  // (-1, -1) without a row.
  std::pair<LONG, LONG> state(LONG changeId, LONG division) {
    auto rs = conn()->Execute(
        L"SELECT sycs_SyncStatus, sycs_ConfirmationStatus FROM sy_SyncObjectChangeStatus WHERE sycs_ChangeId = ? "
        L"AND sycs_DivisionId = ?",
        {Variant(int32_t{changeId}), Variant(int32_t{division})});
    if (rs->EndOfFile()) return {-1, -1};
    return {rs->Fields()->Item(LONG{0})->Value().to_long(), rs->Fields()->Item(LONG{1})->Value().to_long()};
  }
  std::vector<LONG> divisions_of(LONG changeId) {
    std::vector<LONG> out;
    auto rs = conn()->Execute(
        L"SELECT sycs_DivisionId FROM sy_SyncObjectChangeStatus WHERE sycs_ChangeId = ? ORDER BY sycs_DivisionId",
        {Variant(int32_t{changeId})});
    for (; !rs->EndOfFile(); rs->MoveNext()) out.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    return out;
  }
  static DATE at(int y, int mo, int d, int h, int mi, int s) {
    DATE out = 0;
    com::date_from_parts(y, mo, d, h, mi, s, &out);
    return out;
  }

  host::testing::TestDatabase db;
  ComPtr<host::HostInstance> instance;
  DATE clock = at(2026, 3, 5, 10, 15, 0);
  LONG account = 102;

 private:
  std::filesystem::path dir_;
  ComPtr<db::Connection> setup_;
  std::vector<DWORD> cookies_;
};

}  // namespace nimbex::testing
