// pavento init --db FILE [--force]: makes a company database from the schema.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/com/error.h"
#include "schema/database.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

namespace fs = std::filesystem;

// The database file and SQLite's files beside it.
void remove_database(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
}

// The files of a making of FILE that a process left when it ended before
// moving them into place (FILE.new-PID of a process no longer running).
void remove_stale(const fs::path& file) {
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string prefix = file.filename().string() + ".new-";
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) != 0) continue;
    const std::string pid = n.substr(prefix.size());
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) remove_database(e.path());
  }
}

}  // namespace

PAVENTO_COMMAND(cmd_init, "init", "--db FILE [--force]",
                "makes a company database FILE from the schema (--force replaces an existing file)") {
  fs::path file;
  bool force = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
    } else if (args[i] == "--force") {
      force = true;
    } else {
      throw pavento::usage_error("unexpected argument " + pavento::shown(args[i]) +
                                 " (usage: init --db FILE [--force])");
    }
  }
  if (file.empty()) throw pavento::usage_error("no database file given (usage: init --db FILE [--force])");
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) throw pavento::usage_error(file.string() + " is a folder");
    if (!force) throw pavento::usage_error(file.string() + " exists; --force replaces it");
  }

  std::vector<schema::File> files;
  try {
    files = schema::files();
  } catch (const com::com_error& e) {
    throw pavento::usage_error(pavento::one_line(e.description()));
  }

  // Made beside the target and moved into place only when complete, so that a
  // failure leaves no half-made database and keeps the file --force replaces.
  const fs::path made = file.string() + ".new-" + std::to_string(::getpid());
  remove_stale(file);
  remove_database(made);
  LONG version = 0;
  try {
    auto c = db::Connection::Create();
    c->Open(pavento::connection_string(made));
    schema::create_database(*c, files);
    version = schema::recorded_version(*c);
    c->Close();
  } catch (const com::com_error& e) {
    remove_database(made);
    throw std::runtime_error("cannot make " + file.string() + ": " + pavento::one_line(e.description()));
  } catch (...) {
    remove_database(made);
    throw;
  }
  if (force) {
    remove_database(file);
    if (std::rename(made.c_str(), file.c_str()) != 0) {
      int err = errno;
      remove_database(made);
      throw pavento::usage_error("cannot write " + file.string() + ": " + std::strerror(err));
    }
  } else {
    // link refuses a file that appeared in the meantime.
    int rc = ::link(made.c_str(), file.c_str());
    int err = errno;
    remove_database(made);
    if (rc != 0) {
      if (err == EEXIST) throw pavento::usage_error(file.string() + " exists; --force replaces it");
      throw pavento::usage_error("cannot write " + file.string() + ": " + std::strerror(err));
    }
  }
  std::printf("made company database %s (schema version %d)\n", file.c_str(), static_cast<int>(version));
  return 0;
}
