// pavento: the host program. Runs one command: pavento <command> [args...].
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/memory.h"
#include "platform/settings/settings.h"
#include "platform/com/error.h"
#include "schema/database.h"
#include "tools/pavento/database.h"
#include "tools/pavento/command.h"
#include "tools/pavento/payroll_input.h"

namespace pavento {

namespace {
// The vector lives inside the function so that it is built at the first call: an add_command that
// runs during static initialization finds it ready, whatever order the source files are
// initialized in.
std::vector<Command>& table() {
  static std::vector<Command> t;
  return t;
}

bool asks_help(const Args& args) {
  // "pavento bill --help" and "pavento bill add --help".
  for (size_t i = 0; i < args.size() && i < 2; ++i) {
    if (args[i] == "--help" || args[i] == "-h") return true;
    // The first option ends the search, since a later word may be its value: in "payout --db
    // --help" the --help belongs to --db.
    if (args[i].rfind("-", 0) == 0) break;
  }
  return false;
}

// Turns what a command throws into one message and an exit code: 2 for bad usage or settings, 1
// for any other std::exception. Commands can therefore throw from any depth and leave the printing
// to this place.
int run(const Command& c, const Args& args) {
  try {
    return c.run(args);
  } catch (const usage_error& e) {
    // An action the command does not have: named, with the nearest it has.
    const auto actions = actions_of_command(c);
    // Blames the action only when the command has actions and the first word is neither an option
    // nor one of them; otherwise the exception's own text is printed below.
    if (!args.empty() && !actions.empty() && args[0].rfind("-", 0) != 0 &&
        std::find(actions.begin(), actions.end(), args[0]) == actions.end()) {
      const std::string near = nearest_of(args[0], actions);
      std::fprintf(stderr, "pavento %s: no such action %s%s; the actions are", c.name, shown(args[0]).c_str(),
                   near.empty() ? "" : (" (did you mean " + near + "?)").c_str());
      for (size_t i = 0; i < actions.size(); ++i) std::fprintf(stderr, "%s %s", i ? "," : "", actions[i].c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
    std::fprintf(stderr, "pavento %s: %s\n", c.name, e.what());
    return 2;
  } catch (const settings::error& e) {
    std::fprintf(stderr, "pavento %s: %s\n", c.name, e.what());
    return 2;
  } catch (const std::exception& e) {
    // A table the database lacks: a database of another schema version.
    const std::string what = e.what();
    const std::string missing = "no such table: ";
    if (const size_t at = what.find(missing); at != std::string::npos) {
      const size_t from = at + missing.size();
      // The name ends at the first blank, tab or line break. When there is none, npos minus from
      // is still a huge count and substr stops at the end of the text.
      const std::string table = what.substr(from, what.find_first_of(" \t\n", from) - from);
      std::fprintf(stderr, "pavento %s: the database is of another schema version: it has no table %s\n", c.name,
                   table.c_str());
      return 1;
    }
    // The reason, never the statement the data layer quotes.
    const auto* failed = dynamic_cast<const com::com_error*>(&e);
    // A com_error carries a description and an HRESULT, which reason_text joins; other exceptions
    // have just their what().
    std::string why = failed ? reason_text(failed->description(), failed->hr()) : what;
    if (const size_t at = why.find(" Statement: "); at != std::string::npos) why.erase(at);
    std::fprintf(stderr, "pavento %s: %s\n", c.name, why.c_str());
    return 1;
  }
}

std::string unknown_command_text(const std::string& name) {
  const std::string near = nearest_command(name);
  return "unknown command " + shown(name) + (near.empty() ? "" : " (did you mean " + near + "?)") +
         "; pavento --help lists them";
}
}  // namespace

bool add_command(const Command& command) {
  table().push_back(command);
  return true;
}

const std::vector<Command>& commands() { return table(); }

std::filesystem::path module_dir() {
  // A variable that is set but empty counts as not set.
  if (const char* d = std::getenv("PAVENTO_MODULE_DIR"); d && *d) return d;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw usage_error("cannot find the program's folder; set PAVENTO_MODULE_DIR");
  // Two steps up from the executable: /opt/app/bin/pavento gives /opt/app/modules.
  return exe.parent_path().parent_path() / "modules";
}

std::vector<std::filesystem::path> module_files() {
  auto dir = module_dir();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) throw usage_error("module folder " + dir.string() + " not found");
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".so") out.push_back(e.path());
  // A folder that cannot be opened yields an end iterator, so the loop is skipped and only ec
  // tells. It is tested before the empty list, which would otherwise give the wrong reason.
  if (ec) throw usage_error("cannot read module folder " + dir.string() + ": " + ec.message());
  if (out.empty()) throw usage_error("no modules in " + dir.string());
  // Directory order is unspecified; sorting makes make_module_object register the modules in the
  // same order on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// The answers of both lookups are dropped. They are made so that a settings::error comes out here,
// as a usage_error, before CompanySession starts a transaction or adds a user.
void check_settings() {
  try {
    auto& s = settings::store();
    s.key_exists(settings::Root::ClassesRoot, L"CLSID");
    s.key_exists(settings::Root::CurrentUser, L"");
  } catch (const settings::error& e) {
    throw usage_error(e.what());
  }
}

std::string hr_text(HRESULT hr) {
  static const struct {
    HRESULT hr;
    const char* name;
  } names[] = {
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"}, {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
      {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},       {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
      {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},         {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
      {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},     {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_UNEXPECTED, "E_UNEXPECTED"},               {E_FAIL, "E_FAIL"},
  };
  // "0x", eight digits and the terminator take 11 of the 16 bytes. A listed code gets its name
  // appended, as in "0x80040154 REGDB_E_CLASSNOTREG"; others stay a bare number.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  std::string out = buf;
  for (const auto& n : names)
    if (n.hr == hr) out += std::string(" ") + n.name;
  return out;
}

}  // namespace pavento

// The built-in words are tested before the command table, so a registered command called "help" or
// "--version" would not be reached. Exit code 0 means done, 2 a wrong call, and otherwise the code
// is what run returns.
int main(int argc, char** argv) {
  using namespace pavento;
  host::keep_freed_memory();
  std::string name = argc > 1 ? argv[1] : "";
  // With no words after the command both ends are argv + argc, which gives an empty list instead
  // of a range starting past the end.
  const Args args(argc > 2 ? argv + 2 : argv + argc, argv + argc);
  if (name == "--help" || name == "-h" || (name == "help" && args.empty())) {
    print_help(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("pavento %s (company database schema version %d)\n", PAVENTO_VERSION, static_cast<int>(schema::kVersion));
    return 0;
  }
  if (name == "help") {
    if (args.size() == 1 && args[0] == "help") {
      print_help(stdout);
      return 0;
    }
    if (args.size() == 1 && print_command_help(args[0], stdout)) return 0;
    std::fprintf(stderr, "pavento help: %s\n",
                 args.size() == 1 ? unknown_command_text(args[0]).c_str() : "takes one command's name");
    return 2;
  }
  if (name.empty()) {
    std::fprintf(stderr, "pavento: no command given (pavento --help lists them)\n");
    return 2;
  }
  for (const Command& c : commands()) {
    if (name != c.name) continue;
    if (asks_help(args)) {
      print_command_help(c.name, stdout);
      return 0;
    }
    const int rc = run(c, args);
    // Runs after bad usage as well as after a failure, because run has already turned the
    // exception into a code.
    if (rc != 0) remove_made_folders();
    return rc;
  }
  std::fprintf(stderr, "pavento: %s\n", unknown_command_text(name).c_str());
  return 2;
}
