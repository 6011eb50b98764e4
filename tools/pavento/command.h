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
//
// Its help stands beside it, added with PAVENTO_HELP: its group in
// pavento --help, its line there, a line for each option of its usage and an
// example (see CommandHelp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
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

// What a clerk does with a command: the groups of pavento --help, in order.
enum class Group { Company, Month, Bills, Bank, Vedor, Sms, Sync, Tools };

struct CommandHelp {
  const char* name;      // the command's
  Group group = Group::Tools;
  const char* line = "";  // what it does, for pavento --help (a few words)
  // One line per option of the usage: "--name\twhat it is\n" (a word the
  // usage names in place of an option, like "ID..." or "NAME", likewise).
  const char* options = "";
  const char* example = "";  // one or more command lines
  const char* notes = "";    // what else its user needs to know (may be empty)
};

bool add_help(const CommandHelp& help);
// The help of a command; null when it has none.
const CommandHelp* help_of(const std::string& name);
// pavento --help, and pavento help COMMAND (false when there is no such command).
void print_help(FILE* out);
bool print_command_help(const std::string& name, FILE* out);
// The actions a command's usage names first in each of its forms ("add",
// "approve", ...); empty for a command without actions.
std::vector<std::string> actions_of_command(const Command& command);
// The command whose name is nearest to name (for "did you mean").
std::string nearest_command(const std::string& name);
// The refusal of an argument a command does not take: a known option given
// twice or without its value, an unknown option with the nearest of options,
// or a stray word.
std::string unexpected_text(const std::string& arg, std::initializer_list<const char*> options);
// The nearest of names to name; empty when none is near.
std::string nearest_of(const std::string& name, const std::vector<std::string>& names);

// Makes the folder an --out DIR names, with its parents, when it does not
// exist yet; usage_error naming it when it cannot be made. Folders it made
// are removed again (when empty) if the command then fails.
std::filesystem::path out_folder(const std::filesystem::path& dir);
// Makes the folder of the file an --out FILE or --file PATH names, likewise.
std::filesystem::path out_file(const std::filesystem::path& file);
// Removes the empty folders out_folder and out_file made (the command failed).
void remove_made_folders();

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

// PAVENTO_HELP(id, {.name = "init", .group = ::pavento::Group::Company, ...});
#define PAVENTO_HELP(id, ...) \
  [[maybe_unused]] static const bool id##_help = ::pavento::add_help(::pavento::CommandHelp __VA_ARGS__)
