// For tests: a company database of the test's own, a connection to it and
// the host instance over it (opened by the fixture), with the small SQL
// helpers the fixtures use on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/calls.h"

namespace host::testing {

class CompanyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    host::payroll::clear_failures();
    instance.reset();
  }

  void exec(const std::wstring& sql, const std::vector<com::Variant>& params = {}) {
    if (params.empty()) connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    else connection->Execute(sql, params);
  }
  // The first column of the first row; empty when there is none.
  com::Variant scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs->EndOfFile() ? com::Variant() : com::Variant(rs->Fields()->Item(LONG{0})->Value());
  }
  // The same as text, "(null)" for none.
  std::wstring text(const std::wstring& sql) {
    const com::Variant v = scalar(sql);
    return v.is_empty_or_null() ? L"(null)" : v.to_wstring();
  }
  // Refuses a host operation (kind 0) or function (kind 1) of the user.
  void refuse(LONG kind, LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (?, ?, 0)",
         {com::Variant(int32_t{kind}), com::Variant(int32_t{number})});
  }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  TestDatabase db;
  com::ComPtr<db::Connection> connection = db.connect();
  com::ComPtr<HostInstance> instance;
};

}  // namespace host::testing
