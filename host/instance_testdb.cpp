#include "host/instance_testdb.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "host/rates/seed.h"
#include "platform/com/error.h"

#ifdef PAVENTO_HAVE_SCHEMA
#include "schema/database.h"
#endif

namespace host::testing {

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) com::throw_error(E_FAIL, L"cannot read " + com::from_utf8(path));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has_table(db::Connection& c, const wchar_t* table) {
  auto rs = c.Execute(L"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                      {com::Variant(std::wstring(table))});
  constexpr LONG first = 0;
  return rs && !rs->EndOfFile() && rs->Fields()->Item(first)->Value().to_long() > 0;
}

void seed_rates(db::Connection& c) {
  const std::wstring insert =
      L"INSERT INTO host_Stawka (hs_Nazwa, hs_DataOd, hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, hs_Tekst, "
      L"hs_Uwagi) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
  for (const auto& row : rates::load_builtin_seed()) {
    std::vector<com::Variant> p(8, com::Variant::null());
    p[0] = com::Variant(row.name);
    p[1] = com::Variant::from_date(row.from);
    p[2] = com::Variant(static_cast<int32_t>(row.rate->type));
    p[3 + (row.rate->type == rates::ValueType::Text ? 3 : static_cast<int>(row.rate->type))] = row.value;
    if (!row.note.empty()) p[7] = com::Variant(row.note);
    c.Execute(insert, p, nullptr, db::adExecuteNoRecords);
  }
}

void make(db::Connection& c) {
#ifdef PAVENTO_HAVE_SCHEMA
  schema::create_database(c);
#else
  c.Execute(com::from_utf8(read_file(PAVENTO_RATES_SQL)), nullptr, db::adExecuteNoRecords);
  c.BeginTrans();
  seed_rates(c);
  c.CommitTrans();
#endif
  if (!has_table(c, L"host_Uprawnienie"))
    c.Execute(com::from_utf8(read_file(PAVENTO_HOST_SQL)), nullptr, db::adExecuteNoRecords);
}

}  // namespace

TestDatabase::TestDatabase() {
  static std::atomic<int> n{0};
  folder_ = std::filesystem::temp_directory_path() /
            ("pavento_host_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  file_ = folder_ / "firma.db";
  auto c = connect();
  make(*c);
  c->Close();
}

TestDatabase::~TestDatabase() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

com::ComPtr<db::Connection> TestDatabase::connect() const {
  auto c = db::Connection::Create();
  c->Open(com::from_utf8(file_.string()));
  return c;
}

}  // namespace host::testing
