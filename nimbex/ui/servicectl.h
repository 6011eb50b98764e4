// Control of a company database's synchronisation service: the three task
// processes of `pavento sync-service` (data, read, commands) run for the
// database named in the service's start file.
//
// Names: the service is "Quenby - synchronizacja podmiotu <database>"; its
// start file is "<data folder>/Brontel/sync_service_<database>.kzf" and holds
// the database's path; the data folder is $PAVENTO_HOME, else
// $XDG_DATA_HOME, else ~/.local/share. Installing writes one systemd user
// unit per task into $XDG_CONFIG_HOME/systemd/user (else
// ~/.config/systemd/user); removing deletes them.
//
// Where systemd runs (/run/systemd/system exists) the units are started,
// stopped and reloaded through `systemctl --user`; elsewhere those calls are
// recorded as skipped, and starting spawns the task processes itself (their
// ids kept beside the start file), stopping ends them with SIGTERM.
//
// Every operation answers with the codes of the service control tools the
// window knows: 0 success, 1 (install, remove) no rights or no such
// service, 5 access denied, 1056 already running, 1060 not installed, 1062
// not running, 2 any other failure. Programs are run from argument vectors,
// never through a shell; the database name only ever names files after it
// was checked (no path separator, no control character, not "." or "..").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

namespace nimbex {

namespace service_code {
inline constexpr int kOk = 0;
inline constexpr int kNoRights = 1;   // install, remove
inline constexpr int kFailed = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kAlreadyRunning = 1056;
inline constexpr int kMarkedForDelete = 1058;
inline constexpr int kNotInstalled = 1060;
inline constexpr int kNotRunning = 1062;
}  // namespace service_code

// The operation words of the window's links.
inline constexpr wchar_t kOpInstall[] = L"-install";
inline constexpr wchar_t kOpRemove[] = L"-remove";
inline constexpr wchar_t kOpStart[] = L"start";
inline constexpr wchar_t kOpStop[] = L"stop";

std::wstring BuildSyncServiceName(std::wstring_view database);
std::filesystem::path BuildSyncServiceStartFilePath(std::wstring_view database);
// `pavento` in the host process's program folder, unless set.
std::filesystem::path GetSyncServiceExePath();
void SetSyncServiceExePath(std::filesystem::path path);
// Whether the name may name the service's files.
bool IsValidDatabaseName(std::wstring_view database);

// The message of an operation's exit code and whether it tells success;
// nothing for a word the table does not have.
struct ServiceOutcome {
  bool success;
  const wchar_t* message;
};
std::optional<ServiceOutcome> ServiceOutcomeOf(std::wstring_view word, int code);

// Process exit statuses are 8 bits: the codes above 1000 cross the process
// boundary as the code less 1000 (56, 58, 60, 62); anything else above 49
// as 2.
int ServiceExitStatus(int serviceCode);
int ServiceCodeOfExitStatus(int status);

// Runs the program with its arguments (argv[0] the program) and waits for
// it: its exit code, or -1 when it could not be started or did not exit.
int RunProgram(const std::vector<std::string>& argv);

// Runs the program under the wait cursor and shows the message of its exit
// code for the operation word (the first argument after the program's
// command word): information for success, exclamation for failure; nothing
// when it could not be started. The exit code, or -1.
int RunAndReport(const std::vector<std::string>& argv, std::wstring_view word, ::ui::CWnd* owner);
// The service executable with "sync-control", the word and the database name.
int RunSyncServiceExe(std::wstring_view word, std::wstring_view database, ::ui::CWnd* owner);

// Writes the start file of the database: its path.
bool WriteSyncServiceStartFile(std::wstring_view database, const std::filesystem::path& databasePath);

class SyncServiceController {
 public:
  explicit SyncServiceController(std::wstring database);

  // Where systemd is looked for and which systemctl runs (tests give fakes).
  void SetSystemdRunDir(std::filesystem::path dir) { systemdRun_ = std::move(dir); }
  void SetSystemctl(std::filesystem::path program) { systemctl_ = std::move(program); }
  void SetProgram(std::filesystem::path pavento) { program_ = std::move(pavento); }
  // How long Stop waits for the tasks to end.
  void SetStopTimeoutMs(int ms) { stopTimeoutMs_ = ms; }

  int Install();
  int Remove();
  int Start();
  int Stop();
  // 0 running, 1062 not running, 1060 not installed.
  int State();

  bool SystemdPresent() const;
  std::filesystem::path UnitFolder() const;
  std::vector<std::filesystem::path> UnitFiles() const;
  std::filesystem::path PidFile() const;
  // The systemctl calls made ("systemctl --user ..."), or skipped ("skipped: ...").
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  std::optional<std::filesystem::path> DatabasePath() const;
  std::vector<int> LivePids() const;
  int Systemctl(const std::vector<std::string>& args);
  std::string UnitName(const char* task) const;
  std::string UnitText(const char* task, const std::filesystem::path& db) const;

  std::wstring database_;
  std::filesystem::path systemdRun_ = "/run/systemd/system";
  std::filesystem::path systemctl_ = "systemctl";
  std::filesystem::path program_;
  int stopTimeoutMs_ = 10000;
  std::vector<std::string> calls_;
};

}  // namespace nimbex
