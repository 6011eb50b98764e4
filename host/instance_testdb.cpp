/*
 * The constructor builds the schema over a connection it closes again, so connect() later opens a
 * finished file.
 */
#include "host/instance_testdb.h"

#include <unistd.h>

#include <atomic>

#include "schema/database.h"

namespace host::testing {

TestDatabase::TestDatabase() {
  static std::atomic<int> n{0};
  // In process 4711 the second instance gets pavento_host_4711_1.
  folder_ = std::filesystem::temp_directory_path() /
            ("pavento_host_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  // A reused process id can meet a killed run's leftovers.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  file_ = folder_ / "firma.db";
  auto c = connect();
  schema::create_database(*c);
  c->Close();
}

TestDatabase::~TestDatabase() {
  // Keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

com::ComPtr<db::Connection> TestDatabase::connect() const {
  auto c = db::Connection::Create();
  c->Open(com::from_utf8(file_.string()));
  return c;
}

}  // namespace host::testing
