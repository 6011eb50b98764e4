/*
 * Runs the service control functions and the controller against real files and processes in a
 * scratch folder, with shell scripts in place of `pavento` and `systemctl`. Environment variables
 * point the start files and units into that folder, so the fixture must set them before a path is
 * built. Installing needs the start file, so the controller tests write it before they expect an
 * install to succeed. Without a systemd folder the tests follow the spawned processes through the
 * pid file; with one they compare the log written by the fake `systemctl`.
 */
#include "nimbex/ui/servicectl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/dialog.h"
#include "platform/ui/testing.h"

namespace nimbex {
namespace {

namespace fs = std::filesystem;
namespace code = service_code;
using ::ui::testing::ScriptedUser;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ServiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test programs running at the same time out of
    // each other's folders.
    dir = fs::temp_directory_path() / ("nimbex_svc_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an aborted run could carry the same name.
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    ::setenv("PAVENTO_HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("PAVENTO_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    // The program path is set through a free function and outlives the fixture; a script path left
    // here would point the next test into a deleted folder.
    SetSyncServiceExePath({});
    fs::remove_all(dir);
  }
  fs::path script(const std::string& name, const std::string& body) {
    const fs::path p = dir / name;
    // The temporary stream closes the file at the end of this statement. Linux can refuse to
    // execute a file that is still open for writing, so the script must be closed before it is
    // run.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
  }
  fs::path dir;
};

TEST_F(ServiceControlTest, NamesOfTheServiceItsStartFileAndItsProgram) {
  EXPECT_EQ(BuildSyncServiceName(L"Firma ABC"), L"Quenby - synchronizacja podmiotu Firma ABC");
  EXPECT_EQ(BuildSyncServiceStartFilePath(L"Firma ABC"), dir / "home" / "Brontel" / "sync_service_Firma ABC.kzf");
  // Beside the host program, whatever it is called.
  char self[4096] = {};
  // readlink adds no terminator: the zeroed buffer and the size less one leave a zero byte at the
  // end.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(GetSyncServiceExePath(), fs::path(self).parent_path() / "pavento");
  for (const wchar_t* bad : {L"", L".", L"..", L"a/b", L"a\\b", L"a\nb"}) EXPECT_FALSE(IsValidDatabaseName(bad));
  // Spaces, quotes and percent signs are legal in a name, so the arguments, unit names and unit
  // texts built from it have to escape them or pass them whole.
  EXPECT_TRUE(IsValidDatabaseName(L"Firma \"ABC\" 100%"));
}

TEST_F(ServiceControlTest, EachExitCodeOfEachOperationHasItsMessage) {
  struct Case {
    const wchar_t* word;
    int code;
    bool success;
    const wchar_t* begins;
  };
  // A code has its meaning only together with the word: 1056 is success for start and failure for
  // stop, 1062 the other way round. Codes without a message of their own, such as 7 for remove,
  // get the operation's general failure text.
  const Case cases[] = {
      {kOpInstall, 0, true, L"Usługa została utworzona pomyślnie."},
      {kOpInstall, 1, false, L"Nie udało się utworzyć usługi. Proszę uruchomić"},
      {kOpInstall, 2, false, L"Nie udało się utworzyć usługi."},
      {kOpStart, 0, true, L"Uruchomiono usługę."},
      {kOpStart, 1056, true, L"Uruchomiono usługę."},
      {kOpStart, 5, false, L"Nie udało się uruchomić usługi. Proszę"},
      {kOpStart, 1058, false, L"Uruchomienie usługi nie powiodło się, ponieważ jest ona przeznaczona do usunięcia."},
      {kOpStart, 1060, false, L"Uruchomienie usługi nie powiodło się, ponieważ nie została ona utworzona."},
      {kOpStart, 1062, false, L"Nie udało się uruchomić usługi."},
      {kOpStop, 0, true, L"Zatrzymano usługę."},
      {kOpStop, 1062, true, L"Zatrzymano usługę."},
      {kOpStop, 5, false, L"Nie udało się zatrzymać usługi. Proszę"},
      {kOpStop, 1060, false, L"Zatrzymanie usługi nie powiodło się, ponieważ nie została ona utworzona."},
      {kOpStop, 1056, false, L"Nie udało się zatrzymać usługi."},
      {kOpRemove, 0, true, L"Usługa została usunięta."},
      {kOpRemove, 1, false, L"Nie udało się usunąć usługi. Usługa nie istnieje"},
      {kOpRemove, 7, false, L"Nie udało się usunąć usługi."},
  };
  // Each through a program that ends with the code, as the window runs it.
  ::ui::CDialog owner(::ui::testing::OkCancelTemplate(L"Synchronizacja on-line"));
  owner.Create(nullptr);
  for (const Case& c : cases) {
    const auto outcome = ServiceOutcomeOf(c.word, c.code);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->success, c.success);
    // rfind from position 0 can match only at the start, so this is a prefix test; the cases hold
    // just the beginnings of the longer messages.
    EXPECT_EQ(std::wstring(outcome->message).rfind(c.begins, 0), 0u) << c.code;
    // The script ends with the 8-bit status: 1056 leaves as 56 and must come back from
    // RunAndReport as 1056, while 7 passes unchanged.
    const fs::path program = script("exit" + std::to_string(c.code), "exit " + std::to_string(ServiceExitStatus(c.code)));
    owner.ClearShownLog();
    ScriptedUser user;
    user.Answer(IDOK, c.begins);
    EXPECT_EQ(RunAndReport({program.string(), "sync-control"}, c.word, &owner), c.code);
    ASSERT_EQ(owner.ShownLog().size(), 1u);
    EXPECT_EQ(owner.ShownLog()[0].icon, c.success ? ::ui::IconKind::Information : ::ui::IconKind::Warning);
  }
  // A word outside the table, and a program that cannot start: nothing shown.
  EXPECT_FALSE(ServiceOutcomeOf(L"START", 0));
  owner.ClearShownLog();
  // The 0 is the program's own exit code, returned even though the word has no message; the -1
  // below means that no program ran.
  EXPECT_EQ(RunAndReport({script("ok", "exit 0").string()}, L"restart", &owner), 0);
  EXPECT_EQ(RunAndReport({(dir / "missing").string()}, kOpStart, &owner), -1);
  EXPECT_TRUE(owner.ShownLog().empty());
  owner.DestroyWindow();
}

TEST_F(ServiceControlTest, TheDatabaseNameReachesTheProgramAsOneArgument) {
  const fs::path args = dir / "args";
  // Each argument is written in brackets on its own line, so a name split at its spaces would show
  // as several lines.
  SetSyncServiceExePath(script("pavento", "for a in \"$@\"; do echo \"[$a]\"; done > '" + args.string() + "'"));
  ScriptedUser user;
  user.Answer(IDOK, L"Usługa została utworzona pomyślnie.");
  EXPECT_EQ(RunSyncServiceExe(kOpInstall, L"Firma \"A\" $(touch x); B", nullptr), 0);
  EXPECT_EQ(slurp(args), "[sync-control]\n[-install]\n[Firma \"A\" $(touch x); B]\n");
  // Had a shell expanded the name, `$(touch x)` would have created this file in the working folder
  // that the child inherits.
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

// A stand-in of the task processes: runs until SIGTERM.
const char kFakeTask[] = "trap 'exit 0' TERM\nwhile :; do sleep 0.05; done";

// Every task process ended, none left behind: our own children, reaped here once they have ended.
// One still running is killed after the check.
void ExpectEnded(const std::vector<int>& pids) {
  for (int pid : pids) {
    bool gone = false;
    // At most 100 polls 20 ms apart, about two seconds for each process.
    for (int i = 0; i < 100 && !gone; ++i) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      // waitpid gives the id once it has reaped the child and 0 while the child runs. An error
      // together with a failing kill means that the process was already reaped elsewhere, which
      // counts as ended too.
      gone = r == pid || (r < 0 && ::kill(pid, 0) != 0);
      if (!gone) ::usleep(20000);
    }
    EXPECT_TRUE(gone) << pid;
    if (!gone) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
}

std::vector<int> PidsOf(const SyncServiceController& svc) {
  std::vector<int> pids;
  std::ifstream in(svc.PidFile());
  for (int pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

TEST_F(ServiceControlTest, OutcomesAgainstRunningProcessesWithoutSystemd) {
  const std::wstring name = L"Firma 100% \"A\"";
  SyncServiceController svc(name);
  // This folder is never created, which puts the controller on its path without systemd.
  svc.SetSystemdRunDir(dir / "no-systemd");
  svc.SetProgram(script("pavento", kFakeTask));
  const fs::path db = dir / "firma one.db";
  struct Step {
    const char* what;
    int (SyncServiceController::*op)();
    int expected;
  };
  using S = SyncServiceController;
  // Before the start file and the units exist.
  for (const Step& s : {Step{"start", &S::Start, code::kNotInstalled}, Step{"stop", &S::Stop, code::kNotInstalled},
                        Step{"remove", &S::Remove, code::kNoRights}, Step{"install", &S::Install, code::kFailed}})
    EXPECT_EQ((svc.*s.op)(), s.expected) << s.what;
  ASSERT_TRUE(WriteSyncServiceStartFile(name, db));
  EXPECT_EQ(slurp(BuildSyncServiceStartFilePath(name)), db.string() + "\n");
  // The order matters: each expected code rests on the state left by the steps before it.
  const Step steps[] = {
      {"install", &S::Install, code::kOk},   {"state", &S::State, code::kNotRunning},
      {"stop", &S::Stop, code::kNotRunning}, {"start", &S::Start, code::kOk},
      {"state", &S::State, code::kOk},       {"start again", &S::Start, code::kAlreadyRunning},
      {"stop", &S::Stop, code::kOk},         {"state", &S::State, code::kNotRunning},
      {"start", &S::Start, code::kOk},       {"remove while running", &S::Remove, code::kOk},
      {"state", &S::State, code::kNotInstalled},
  };
  std::vector<int> started;
  for (const Step& s : steps) {
    EXPECT_EQ((svc.*s.op)(), s.expected) << s.what;
    if (std::string(s.what) == "install") {
      const auto units = svc.UnitFiles();
      ASSERT_EQ(units.size(), 3u);
      // Bytes not allowed in a unit name are written as \x and two hex digits: the space as \x20,
      // the percent sign as \x25, the quote as \x22.
      EXPECT_EQ(units[0].filename(), "pavento-sync-Firma\\x20100\\x25\\x20\\x22A\\x22-data.service");
      const std::string text = slurp(units[1]);
      // systemd expands percent specifiers in unit files, so a literal percent sign has to be
      // doubled.
      EXPECT_NE(text.find("Description=Quenby - synchronizacja podmiotu Firma 100%% \"A\" (read)"), std::string::npos)
          << text;
      EXPECT_NE(text.find("ExecStart=\"" + (dir / "pavento").string() + "\" sync-service --db \"" + db.string() +
                          "\" --task read\n"),
                std::string::npos)
          << text;
    }
    // The exact match leaves out "start again", which spawns nothing. Two successful starts of
    // three tasks give the six ids expected below.
    if (std::string(s.what) == "start" && s.expected == code::kOk) {
      const std::vector<int> pids = PidsOf(svc);
      started.insert(started.end(), pids.begin(), pids.end());
    }
  }
  ASSERT_EQ(started.size(), 6u);
  // The second three were never stopped by a stop step, so this also proves that removing a
  // running service ends its tasks.
  ExpectEnded(started);
  for (const std::string& c : svc.Calls()) EXPECT_EQ(c.rfind("skipped: ", 0), 0u) << c;
  EXPECT_FALSE(fs::exists(svc.UnitFolder() / svc.UnitFiles()[0].filename()));
}

// A task just spawned can still be inside its exec, with no command line yet: the stop must reach it.
TEST_F(ServiceControlTest, AStopStraightAfterTheStartEndsEveryTask) {
  SyncServiceController svc(L"F");
  svc.SetSystemdRunDir(dir / "no-systemd");
  svc.SetProgram(script("pavento", kFakeTask));
  svc.SetStopTimeoutMs(3000);
  ASSERT_TRUE(WriteSyncServiceStartFile(L"F", dir / "f.db"));
  ASSERT_EQ(svc.Install(), code::kOk);
  std::vector<int> started;
  // The race depends on timing, so one round could pass by luck; ten make a miss likelier to show.
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(svc.Start(), code::kOk) << round;
    const std::vector<int> pids = PidsOf(svc);
    started.insert(started.end(), pids.begin(), pids.end());
    const int stopped = svc.Stop();
    EXPECT_EQ(stopped, code::kOk) << round;
    // Another round would fail its start assertion and leave the test before ExpectEnded could
    // kill the remaining tasks.
    if (stopped != code::kOk) break;
  }
  ExpectEnded(started);
  EXPECT_EQ(svc.Remove(), code::kOk);
}

TEST_F(ServiceControlTest, WithSystemdTheUnitsGoThroughSystemctl) {
  // The folder's existence alone switches the controller to systemctl.
  fs::create_directories(dir / "run-systemd");
  const fs::path log = dir / "systemctl.log";
  // is-active answers by a marker file that start and stop set.
  const fs::path active = dir / "active";
  SyncServiceController svc(L"F");
  svc.SetSystemdRunDir(dir / "run-systemd");
  // The first argument is `--user`, so `$2` is the verb. For is-active the result of the file test
  // becomes the script's exit status: 0 while the marker exists.
  svc.SetSystemctl(script("systemctl", "echo \"$*\" >> '" + log.string() + "'\ncase \"$2\" in\n  is-active) [ -e '" +
                                           active.string() + "' ];;\n  start) touch '" + active.string() +
                                           "';;\n  stop) rm -f '" + active.string() + "';;\nesac"));
  ASSERT_TRUE(WriteSyncServiceStartFile(L"F", dir / "f.db"));
  EXPECT_EQ(svc.Install(), code::kOk);
  EXPECT_EQ(svc.Start(), code::kOk);
  EXPECT_EQ(svc.Start(), code::kAlreadyRunning);
  EXPECT_EQ(svc.Stop(), code::kOk);
  EXPECT_EQ(svc.Stop(), code::kNotRunning);
  EXPECT_EQ(svc.Remove(), code::kOk);
  const std::string units = "pavento-sync-F-data.service pavento-sync-F-read.service pavento-sync-F-commands.service";
  // The log fixes the order of the calls. The repeated start and the repeated stop add only an
  // is-active query, with no second start or stop line.
  EXPECT_EQ(slurp(log), "--user daemon-reload\n--user is-active --quiet " + units + "\n--user start " + units +
                            "\n--user is-active --quiet " + units + "\n--user is-active --quiet " + units +
                            "\n--user stop " + units + "\n--user is-active --quiet " + units +
                            "\n--user is-active --quiet " + units + "\n--user is-active --quiet " + units +
                            "\n--user daemon-reload\n");
}

}  // namespace
}  // namespace nimbex
