// A settings store of a test's own: PAVENTO_HOME names a fresh temporary
// folder for the life of the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/settings/settings.h"

namespace settings::testing {

class TempHome {
 public:
  // The folder is made in the temporary folder as name-XXXXXX.
  explicit TempHome(const std::string& name) {
    std::string templ = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(templ.data())) return;
    dir_ = templ;
    ::setenv("PAVENTO_HOME", templ.c_str(), 1);
    settings::reset_store();
  }
  // The store is dropped, PAVENTO_HOME unset and the folder removed.
  ~TempHome() {
    if (dir_.empty()) return;
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // False when the folder could not be made (nothing was changed then).
  bool made() const { return !dir_.empty(); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace settings::testing
