// What the browser tests share: chromium required or the test skipped, and
// the folder of a test's screenshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "tools/browser/devtools.h"

namespace browser {

// A value as gtest prints it: its JSON.
inline void PrintTo(const Json& v, std::ostream* os) { *os << v.dump(); }

// True when PAVENTO_REQUIRE_BROWSER=1 asks the browser tests to fail, not skip, without chromium.
inline bool browser_required() {
  const char* v = std::getenv("PAVENTO_REQUIRE_BROWSER");
  return v && std::string(v) == "1";
}

// The screenshots of the running test: PAVENTO_SCREENSHOTS (else the build's
// screenshots folder) / Suite.Test, made empty.
inline std::filesystem::path screenshot_folder() {
  const char* env = std::getenv("PAVENTO_SCREENSHOTS");
  std::filesystem::path root = env && *env ? env : PAVENTO_SCREENSHOTS;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path folder = root / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace browser

// In a test's SetUp or body: skips it, with the reason, when chromium is not
// installed; fails instead when PAVENTO_REQUIRE_BROWSER=1.
#define PAVENTO_NEED_CHROMIUM()                                                                        \
  do {                                                                                               \
    if (::browser::find_chromium().empty()) {                                                        \
      if (::browser::browser_required())                                                             \
        FAIL() << "chromium is not installed and PAVENTO_REQUIRE_BROWSER=1 (tools/install-deps installs it)"; \
      GTEST_SKIP() << "chromium is not installed (tools/install-deps installs it): browser test skipped"; \
    }                                                                                                \
  } while (0)
