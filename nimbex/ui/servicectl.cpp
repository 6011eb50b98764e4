/*
 * Installs, starts, stops and removes the synchronisation service of one database, which runs as
 * three processes, one for each task. With systemd present they are user units driven through
 * systemctl; without it the unit files are still written, but the processes are spawned here and
 * tracked in a pid file. WriteSyncServiceStartFile has to come first, because Install and the
 * direct start read the database path from its file. Start, Stop and Remove ask State what is
 * possible and return a service code, and ServiceOutcomeOf turns a word and a code into the user's
 * message.
 */
#include "nimbex/ui/servicectl.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/com/api.h"

extern char** environ;

namespace nimbex {

namespace fs = std::filesystem;
namespace code = service_code;

namespace {

// Guards g_exe, which is read and replaced from free functions. An empty path means that none was
// set.
std::mutex g_exe_mu;
fs::path g_exe;

// Each name goes into a unit's file name and into the --task argument. State requires a unit file
// for every entry, and Remove deletes only the units of these names.
constexpr const char* kTasks[] = {"data", "read", "commands"};

const wchar_t kRightsHint[] =
    L" Proszę uruchomić Corvanta z prawami administratora systemu operacyjnego (poleceniem \"Uruchom jako "
    L"administrator\").";

// One answer to the user for a word and a code. message is a borrowed pointer, so its text has to
// live as long as the table.
struct OutcomeRow {
  const wchar_t* word;
  int code;  // -1: any other
  bool success;
  const wchar_t* message;
};
// These strings must stay above kOutcomes: objects of one source file are initialised in the order
// they are defined, and the table keeps pointers into their buffers.
const std::wstring kInstallRights = std::wstring(L"Nie udało się utworzyć usługi.") + kRightsHint;
const std::wstring kStartRights = std::wstring(L"Nie udało się uruchomić usługi.") + kRightsHint;
const std::wstring kStopRights = std::wstring(L"Nie udało się zatrzymać usługi.") + kRightsHint;
// The row with -1 answers for every code its word does not list. Starting a running service and
// stopping a stopped one count as success, because the wanted state is reached.
const OutcomeRow kOutcomes[] = {
    {kOpInstall, code::kOk, true, L"Usługa została utworzona pomyślnie."},
    {kOpInstall, code::kNoRights, false, kInstallRights.c_str()},
    {kOpInstall, -1, false, L"Nie udało się utworzyć usługi."},
    {kOpStart, code::kOk, true, L"Uruchomiono usługę."},
    {kOpStart, code::kAlreadyRunning, true, L"Uruchomiono usługę."},
    {kOpStart, code::kAccessDenied, false, kStartRights.c_str()},
    {kOpStart, code::kMarkedForDelete, false,
     L"Uruchomienie usługi nie powiodło się, ponieważ jest ona przeznaczona do usunięcia."},
    {kOpStart, code::kNotInstalled, false, L"Uruchomienie usługi nie powiodło się, ponieważ nie została ona utworzona."},
    {kOpStart, -1, false, L"Nie udało się uruchomić usługi."},
    {kOpStop, code::kOk, true, L"Zatrzymano usługę."},
    {kOpStop, code::kNotRunning, true, L"Zatrzymano usługę."},
    {kOpStop, code::kAccessDenied, false, kStopRights.c_str()},
    {kOpStop, code::kNotInstalled, false, L"Zatrzymanie usługi nie powiodło się, ponieważ nie została ona utworzona."},
    {kOpStop, -1, false, L"Nie udało się zatrzymać usługi."},
    {kOpRemove, code::kOk, true, L"Usługa została usunięta."},
    {kOpRemove, code::kNoRights, false,
     L"Nie udało się usunąć usługi. Usługa nie istnieje lub Corvanta został uruchomiony bez praw administratora "
     L"systemu."},
    {kOpRemove, -1, false, L"Nie udało się usunąć usługi."},
};

// A variable that is set but empty counts as unset. With HOME=/home/u and ".config" the result is
// /home/u/.config, and without HOME it is /tmp/.config. The fallback must be relative, as an
// absolute one would replace the home folder when joined.
fs::path env_dir(const char* name, const char* fallbackUnderHome) {
  if (const char* v = std::getenv(name); v && *v) return v;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / fallbackUnderHome;
}

fs::path data_folder() {
  if (const char* v = std::getenv("PAVENTO_HOME"); v && *v) return v;
  return env_dir("XDG_DATA_HOME", ".local/share");
}

std::string utf8(std::wstring_view s) { return com::to_utf8(s); }

// The name as a file-name part: bytes outside [A-Za-z0-9_.] as \xNN, as
// systemd-escape writes them.
std::string escape_name(std::wstring_view name) {
  std::string out;
  // The bytes are taken as unsigned, as isalnum requires and so that %02x prints two digits. "Ż"
  // becomes \xc5\xbb, and a hyphen becomes \x2d, which keeps it apart from the hyphens UnitName
  // puts between its parts.
  for (unsigned char c : utf8(name)) {
    if (std::isalnum(c) || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// A word of a unit file's command line, in systemd's double quotes.
std::string unit_quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    // On a command line systemd expands % specifiers and $ variables; doubled, they stand for
    // themselves. The path /srv/50%/a b is written as "/srv/50%%/a b".
    if (c == '%') out += '%';
    if (c == '$') out += '$';
    out += c;
  }
  return out + "\"";
}
// Plain text of a unit file (a description): specifiers doubled.
std::string unit_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Spawns without a shell; stdin, stdout and stderr on /dev/null when quiet.
pid_t spawn(const std::vector<std::string>& argv, bool quiet, bool newSession) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the call. posix_spawn wants char* but
  // does not change the text, and it finds the end of the list by the null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // In a session of its own the child is detached from the caller's terminal, so a Ctrl+C or
  // hang-up there does not reach it.
  if (newSession) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  // A bare name such as "systemctl" is searched for in PATH; a name with a slash is used as the
  // path it is.
  const bool byPath = argv[0].find('/') == std::string::npos;
  const int rc = byPath ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                        : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so rc is tested and not errno.
  return rc == 0 ? pid : -1;
}

int wait_exit(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait without the child having ended, so EINTR waits again. A child
  // killed by a signal has no exit status and gives -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A program that cannot be run ends with 127 from the spawned child.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child of this process is told apart because its id cannot be reused before it has been waited
// for, and because it may be seen before its exec is done.
enum class Liveness { Gone, OurChild, Other };

Liveness liveness(pid_t pid) {
  int status = 0;
  // Also collects a child that has ended. Left uncollected it would stay as a zombie and still
  // answer kill(pid, 0) as if it were running.
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) return Liveness::Gone;  // our child, just ended
  // A live child of ours: its id cannot have been taken by another program.
  if (r == 0) return Liveness::OurChild;
  // Signal 0 sends nothing and only tests the id. EPERM means that the process exists but belongs
  // to another user.
  return kill(pid, 0) == 0 || errno == EPERM ? Liveness::Other : Liveness::Gone;
}

std::string read_cmdline(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The kernel separates the arguments with null bytes. As spaces they leave one text that
  // LivePids can search; a process that has gone gives an empty one.
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

}  // namespace

std::wstring BuildSyncServiceName(std::wstring_view database) {
  return L"Quenby - synchronizacja podmiotu " + std::wstring(database);
}

// The name becomes part of a file name, so it has to pass IsValidDatabaseName first; a slash would
// lead into another folder. "Firma" gives sync_service_Firma.kzf.
fs::path BuildSyncServiceStartFilePath(std::wstring_view database) {
  return data_folder() / "Brontel" / ("sync_service_" + utf8(database) + ".kzf");
}

fs::path GetSyncServiceExePath() {
  {
    std::lock_guard g(g_exe_mu);
    if (!g_exe.empty()) return g_exe;
  }
  // Without a path set, the program is expected beside the running executable, or in the current
  // folder when the link cannot be read.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path(".") : self.parent_path()) / "pavento";
}

void SetSyncServiceExePath(fs::path path) {
  std::lock_guard g(g_exe_mu);
  g_exe = std::move(path);
}

bool IsValidDatabaseName(std::wstring_view database) {
  if (database.empty() || database == L"." || database == L"..") return false;
  for (wchar_t c : database)
    if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

std::optional<ServiceOutcome> ServiceOutcomeOf(std::wstring_view word, int exitCode) {
  // Keeps the word's -1 row while the loop still looks for an exact code. An unknown word finds
  // neither and gives nullopt.
  const OutcomeRow* other = nullptr;
  for (const OutcomeRow& r : kOutcomes) {
    if (word != r.word) continue;
    if (r.code == exitCode) return ServiceOutcome{r.success, r.message};
    if (r.code == -1) other = &r;
  }
  if (!other) return std::nullopt;
  return ServiceOutcome{other->success, other->message};
}

// Runs quietly and waits for the end. The result is the exit status, or -1 when the program was
// not started or was killed by a signal.
int RunProgram(const std::vector<std::string>& argv) {
  const pid_t pid = spawn(argv, true, false);
  return pid < 0 ? -1 : wait_exit(pid);
}

// An exit status holds only 8 bits, so a code such as 1060 would reach the caller as 36. The four
// named codes are lowered by 1000, values from 0 to 49 pass unchanged and the rest become kFailed.
int ServiceExitStatus(int serviceCode) {
  switch (serviceCode) {
    case code::kAlreadyRunning:
    case code::kMarkedForDelete:
    case code::kNotInstalled:
    case code::kNotRunning:
      return serviceCode - 1000;
    default:
      return serviceCode >= 0 && serviceCode < 50 ? serviceCode : code::kFailed;
  }
}

// Adds the 1000 back: 60 becomes 1060, while 5 stays 5.
int ServiceCodeOfExitStatus(int status) {
  switch (status) {
    case 56:
    case 58:
    case 60:
    case 62:
      return status + 1000;
    default:
      return status;
  }
}

bool WriteSyncServiceStartFile(std::wstring_view database, const fs::path& databasePath) {
  if (!IsValidDatabaseName(database)) return false;
  const fs::path file = BuildSyncServiceStartFilePath(database);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Stored as an absolute path, because the tasks may run in another working folder than the
  // caller. DatabasePath reads back this first line.
  out << fs::absolute(databasePath, ec).string() << "\n";
  // The text may still be in the buffer, so a full disk can show only at the flush; its result
  // decides.
  return static_cast<bool>(out.flush());
}

// ---- the controller

SyncServiceController::SyncServiceController(std::wstring database) : database_(std::move(database)) {}

bool SyncServiceController::SystemdPresent() const {
  std::error_code ec;
  return fs::is_directory(systemdRun_, ec);
}

fs::path SyncServiceController::UnitFolder() const { return env_dir("XDG_CONFIG_HOME", ".config") / "systemd" / "user"; }

// For the database "Firma 1" and the task "read" the name is pavento-sync-Firma\x201-read.service.
std::string SyncServiceController::UnitName(const char* task) const {
  return "pavento-sync-" + escape_name(database_) + "-" + task + ".service";
}

std::vector<fs::path> SyncServiceController::UnitFiles() const {
  std::vector<fs::path> out;
  for (const char* t : kTasks) out.push_back(UnitFolder() / UnitName(t));
  return out;
}

// Lies beside the start file and differs only in its extension: sync_service_Firma.kzf has
// sync_service_Firma.pids.
fs::path SyncServiceController::PidFile() const {
  return BuildSyncServiceStartFilePath(database_).replace_extension(".pids");
}

std::optional<fs::path> SyncServiceController::DatabasePath() const {
  std::ifstream in(BuildSyncServiceStartFilePath(database_), std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line.empty()) return std::nullopt;
  return fs::path(line);
}

// The three units differ only in the task. A path set on this controller goes before the common
// one, here as in Start.
std::string SyncServiceController::UnitText(const char* task, const fs::path& db) const {
  const fs::path program = program_.empty() ? GetSyncServiceExePath() : program_;
  std::ostringstream u;
  u << "[Unit]\nDescription=" << unit_text(utf8(BuildSyncServiceName(database_))) << " (" << task << ")\n\n"
    << "[Service]\nType=simple\nExecStart=" << unit_quote(program.string()) << " sync-service --db "
    << unit_quote(db.string()) << " --task " << task << "\nKillSignal=SIGTERM\n\n"
    << "[Install]\nWantedBy=default.target\n";
  return u.str();
}

int SyncServiceController::Systemctl(const std::vector<std::string>& args) {
  std::string line = "systemctl --user";
  for (const std::string& a : args) line += " " + a;
  // Without systemd the call is only recorded and counts as successful, so Install and Remove can
  // finish with the unit files alone.
  if (!SystemdPresent()) {
    calls_.push_back("skipped: " + line);
    return 0;
  }
  calls_.push_back(line);
  std::vector<std::string> argv{systemctl_.string(), "--user"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

// Writes the units over any present ones but does not start them. It fails when the start file is
// missing, since each unit carries the database path.
int SyncServiceController::Install() {
  if (!IsValidDatabaseName(database_)) return code::kFailed;
  const auto db = DatabasePath();
  if (!db) return code::kFailed;
  std::error_code ec;
  fs::create_directories(UnitFolder(), ec);
  if (ec) return ec == std::errc::permission_denied ? code::kNoRights : code::kFailed;
  for (const char* t : kTasks) {
    const fs::path file = UnitFolder() / UnitName(t);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The stream does not say why it could not be opened, so write access to the folder decides
    // between missing rights and another failure.
    if (!out) return access(UnitFolder().c_str(), W_OK) != 0 ? code::kNoRights : code::kFailed;
    out << UnitText(t, *db);
    if (!out.flush()) return code::kFailed;
  }
  return Systemctl({"daemon-reload"}) == 0 ? code::kOk : code::kFailed;
}

int SyncServiceController::Remove() {
  if (!IsValidDatabaseName(database_)) return code::kFailed;
  // A missing service is reported as kNoRights because the message for that code covers both
  // cases: the service does not exist or the rights are lacking.
  if (State() == code::kNotInstalled) return code::kNoRights;
  // Stopping has to come before the files are deleted: without them State says kNotInstalled, and
  // Stop would return without ending the processes.
  if (State() == code::kOk && Stop() != code::kOk) return code::kFailed;
  for (const fs::path& f : UnitFiles()) {
    std::error_code ec;
    fs::remove(f, ec);
    if (ec) return ec == std::errc::permission_denied ? code::kNoRights : code::kFailed;
  }
  return Systemctl({"daemon-reload"}) == 0 ? code::kOk : code::kFailed;
}

std::vector<int> SyncServiceController::LivePids() const {
  std::vector<int> out;
  std::ifstream in(PidFile());
  const auto db = DatabasePath();
  int pid = 0;
  while (in >> pid) {
    // Ids up to 1 must not get through to Stop: kill takes 0 and negative numbers as process
    // groups, and 1 is the system's first process.
    if (pid <= 1) continue;
    const Liveness l = liveness(pid);
    if (l == Liveness::Gone) continue;
    // A reused id belongs to another program: only the task of this database counts. A child of ours
    // just started can still be inside its exec, with no command line yet.
    const std::string cmd = read_cmdline(pid);
    const bool starting = l == Liveness::OurChild && cmd.empty();
    // The command line must name both sync-service and this database's path. When the start file
    // is gone, the first alone decides.
    if (!starting &&
        (cmd.find("sync-service") == std::string::npos || (db && cmd.find(db->string()) == std::string::npos)))
      continue;
    out.push_back(pid);
  }
  return out;
}

int SyncServiceController::State() {
  if (!IsValidDatabaseName(database_)) return code::kFailed;
  std::error_code ec;
  // One missing unit is enough for kNotInstalled, with or without systemd.
  for (const fs::path& f : UnitFiles())
    if (!fs::exists(f, ec)) return code::kNotInstalled;
  if (SystemdPresent()) {
    std::vector<std::string> args{systemctl_.string(), "--user", "is-active", "--quiet"};
    for (const char* t : kTasks) args.push_back(UnitName(t));
    calls_.push_back("systemctl --user is-active");
    // is-active succeeds when at least one of the units is active, so kOk means that some task
    // runs, not that all three do. The pid branch below counts the same way.
    return RunProgram(args) == 0 ? code::kOk : code::kNotRunning;
  }
  return LivePids().empty() ? code::kNotRunning : code::kOk;
}

int SyncServiceController::Start() {
  const int state = State();
  // Only an installed and stopped service is started; another state goes back to the caller, with
  // kOk turned into kAlreadyRunning.
  if (state != code::kNotRunning) return state == code::kOk ? code::kAlreadyRunning : state;
  if (SystemdPresent()) {
    std::vector<std::string> args{"start"};
    for (const char* t : kTasks) args.push_back(UnitName(t));
    return Systemctl(args) == 0 ? code::kOk : code::kFailed;
  }
  calls_.push_back("skipped: systemctl --user start");
  const auto db = DatabasePath();
  if (!db) return code::kFailed;
  const fs::path program = program_.empty() ? GetSyncServiceExePath() : program_;
  std::vector<int> pids;
  for (const char* t : kTasks) {
    const pid_t pid = spawn({program.string(), "sync-service", "--db", db->string(), "--task", t}, true, true);
    if (pid < 0) {
      // The tasks belong together, so those already started are asked to end when a later one
      // cannot be spawned.
      for (int p : pids) kill(p, SIGTERM);
      return code::kFailed;
    }
    pids.push_back(pid);
  }
  // Replaces the old list. A controller in a later run finds the processes through this file
  // alone.
  std::ofstream out(PidFile(), std::ios::trunc);
  for (int p : pids) out << p << "\n";
  return out.flush() ? code::kOk : code::kFailed;
}

int SyncServiceController::Stop() {
  const int state = State();
  // A service that is not running gives kNotRunning here, which the outcome table shows as a
  // successful stop.
  if (state != code::kOk) return state;
  if (SystemdPresent()) {
    std::vector<std::string> args{"stop"};
    for (const char* t : kTasks) args.push_back(UnitName(t));
    return Systemctl(args) == 0 ? code::kOk : code::kFailed;
  }
  calls_.push_back("skipped: systemctl --user stop");
  for (int pid : LivePids())
    if (kill(pid, SIGTERM) != 0 && errno == EPERM) return code::kAccessDenied;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stopTimeoutMs_);
  // SIGTERM only asks, so the end is awaited in steps of 20 ms. Each LivePids call also collects
  // ended children. On a timeout the pid file stays, so that a later Stop can still find the
  // processes.
  while (!LivePids().empty()) {
    if (std::chrono::steady_clock::now() > until) return code::kFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::error_code ec;
  fs::remove(PidFile(), ec);
  return code::kOk;
}

}  // namespace nimbex
