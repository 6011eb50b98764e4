// Helpers of the recordset tests: a database in memory with a few rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ado.h"

namespace varimo::testing {

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = db::Connection::Create();
    conn_->Open(L":memory:");
    conn_->Execute(L"CREATE TABLE osoba (id int PRIMARY KEY, nazwa nvarchar(40), dzial int, pensja money, "
                   L"od datetime, aktywna bit)");
    conn_->Execute(L"INSERT INTO osoba VALUES "
                   L"(1, 'Anna', 1, 1234.5678, '2019-03-01 00:00:00', 1), "
                   L"(2, 'O''Brien', 1, 45.25, '2020-06-15 08:30:00', 0), "
                   L"(3, 'Żaneta', 2, NULL, NULL, 1), "
                   L"(4, 'Bartek', 2, 250, '2021-01-31 00:00:00', 1)");
  }

  com::ComPtr<db::Recordset> open(const wchar_t* sql, LONG lock = db::adLockReadOnly) {
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, conn_, db::adOpenStatic, lock, db::adCmdText);
    return rs;
  }

  static int32_t id_of(db::Recordset* rs) { return rs->Fields()->Item(L"id")->Value().to_long(); }

  // The ids of the visible rows from the first; the position is left at EOF.
  static std::vector<int32_t> ids(db::Recordset* rs, const wchar_t* column = L"id") {
    std::vector<int32_t> r;
    if (rs->RecordCount() == 0) return r;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) r.push_back(rs->Fields()->Item(column)->Value().to_long());
    return r;
  }

  com::ComPtr<db::Connection> conn_;
};

}  // namespace varimo::testing
