// For tests: a company database file of its own in a temporary folder, made
// by the schema applier as `pavento init` makes one (the statutory rates
// seeded), removed after.
#pragma once

#include <filesystem>

#include "platform/db/ado.h"

namespace host::testing {

class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::filesystem::path& path() const { return file_; }
  // A new connection to the database.
  com::ComPtr<db::Connection> connect() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace host::testing
