// The commands of the pavento program. Each command is a file of its own that
// adds itself with PAVENTO_COMMAND:
//
//   PAVENTO_COMMAND(cmd_init, "init", "<folder>", "makes a company database") {
//     ...  // args: the words after the command's name
//     return 0;
//   }
//
// A command returns its exit code: 0 done, 1 failed. Bad input (an unknown
// name, a file that cannot be read) is thrown as usage_error and ends the
// program with exit code 2 and its one-line message.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

namespace pavento {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;    // the arguments, as shown by --help
  const char* summary;  // one line
  int (*run)(const Args& args);
};

class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool add_command(const Command& command);
const std::vector<Command>& commands();

// The folder of the system's modules: $PAVENTO_MODULE_DIR, else the folder
// "modules" beside the program's folder (<bindir>/../modules).
std::filesystem::path module_dir();
// The module files (*.so) of that folder, sorted; usage_error when there is
// no such folder or no module in it.
std::vector<std::filesystem::path> module_files();
// Reads the settings store once, so that a damaged file is bad input.
void check_settings();

// "0x80040154 REGDB_E_CLASSNOTREG" and the like.
std::string hr_text(HRESULT hr);

}  // namespace pavento

#define PAVENTO_COMMAND(id, name, usage, summary)                                   \
  static int id(const ::pavento::Args& args);                                       \
  [[maybe_unused]] static const bool id##_added =                                   \
      ::pavento::add_command({name, usage, summary, &id});                          \
  static int id([[maybe_unused]] const ::pavento::Args& args)
