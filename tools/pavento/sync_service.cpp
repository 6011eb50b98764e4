// pavento sync-service: one task of the synchronisation service of a
// company database, run through Nimbex's sync service object as the
// database's synchronisation service runs it beside the host program. The
// task ends when the process gets SIGTERM or SIGINT (which sets the task's
// stop event), or after its first round with --once.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "nimbex/service/service.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/event.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "varimo/rtinstance.h"

namespace {

namespace fs = std::filesystem;

std::atomic<com::NamedEvent*> g_stop{nullptr};
volatile std::sig_atomic_t g_stop_asked = 0;

extern "C" void on_stop_signal(int) {
  g_stop_asked = 1;
  if (com::NamedEvent* stop = g_stop.load()) stop->SetFromSignal();
}

// SIGTERM and SIGINT are taken for the whole command: one that comes while
// the database opens or the task ends does not kill the process, so the task
// still takes over (and then releases) the lock of a task killed before it.
struct StopSignals {
  StopSignals() {
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
  }
  ~StopSignals() {
    g_stop = nullptr;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// The log is neither the database nor a file of its own beside it nor a
// settings file (usage_error).
void check_log(const fs::path& db, const fs::path& log) {
  std::error_code ec;
  const fs::path d = fs::weakly_canonical(fs::absolute(db), ec), l = fs::weakly_canonical(fs::absolute(log), ec);
  const std::string ds = d.string(), ls = l.string();
  bool own = ls == ds;
  for (const char* suffix : {"-journal", "-wal", "-shm", ".locks", ".locks-journal", ".locks-wal", ".locks-shm"})
    own = own || ls == ds + suffix;
  own = own || ls.rfind(ds + ".new-", 0) == 0;
  if (own) throw pavento::usage_error("the log " + log.string() + " is a file of the database " + db.string());
  if (l.extension() == ".settings" || l.filename() == "settings.lock")
    throw pavento::usage_error("the log " + log.string() + " is a settings file");
}

// The log can be written (runtime_error).
void check_log_writable(const fs::path& log) {
  std::error_code ec;
  const fs::path l = fs::weakly_canonical(fs::absolute(log), ec);
  const bool exists = fs::exists(l, ec);
  if (exists ? (!fs::is_regular_file(l, ec) || ::access(l.c_str(), W_OK) != 0)
             : ::access(l.parent_path().c_str(), W_OK | X_OK) != 0)
    throw std::runtime_error("the log " + log.string() + " cannot be written");
}

}  // namespace

PAVENTO_HELP(cmd_sync_service, {.name = "sync-service",
                     .group = ::pavento::Group::Sync,
                     .line = "runs one task of the synchronisation service",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--task\tdata (processing), read or commands\n"
                     "--once\tone round, then ends\n"
                     "--log\tthe task's log file (default beside the database)\n",
                     .example =
                     "pavento sync-service --db firma.db --task data --once\n"});

PAVENTO_COMMAND(cmd_sync_service, "sync-service", "--db FILE --task data|read|commands [--once] [--log FILE]",
                "runs one task of the synchronisation service on the database until SIGTERM (or one round)") {
  StopSignals signals;
  fs::path file, log;
  std::string task;
  bool once = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) file = args[++i];
    else if (args[i] == "--task" && i + 1 < args.size() && task.empty()) task = args[++i];
    else if (args[i] == "--log" && i + 1 < args.size() && log.empty()) log = args[++i];
    else if (args[i] == "--once" && !once) once = true;
    else throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db", "--task", "--log", "--once"}));
  }
  if (file.empty()) throw pavento::usage_error("--db FILE is required");
  CloudSyncServiceTask kind;
  if (task == "data") kind = cssTaskDataProcess;
  else if (task == "read") kind = cssTaskDataRead;
  else if (task == "commands") kind = cssTaskCommand;
  else throw pavento::usage_error("--task takes data, read or commands");
  if (log.empty()) log = file.string() + "." + task + ".log";
  check_log(file, log);
  pavento::open_database(file)->Close();
  check_log_writable(log);
  pavento::check_settings();
  for (const auto& module : pavento::module_files()) {
    HRESULT hr = com::register_server(module);
    if (FAILED(hr)) {
      std::fprintf(stderr, "pavento: registering %s failed: %s\n", module.c_str(), pavento::hr_text(hr).c_str());
      return 1;
    }
  }

  host::data::install();
  com::ComPtr<host::HostInstance> instance = host::HostInstance::Open(file, 1);
  // Nobody sits at the windows of the service's process.
  instance->set_attended(false);
  CRtInstance::SetInstance(instance.get());
  int rc = 0;
  {
    com::ComPtr<ICloudSyncService> service;
    HRESULT hr = CoCreateInstance(nimbex::CLSID_CoCloudSyncService, nullptr, CLSCTX_ALL, iid_of<ICloudSyncService>(),
                                  service.put_void());
    if (FAILED(hr)) {
      std::fprintf(stderr, "pavento: cannot create the sync service object: %s\n", pavento::hr_text(hr).c_str());
      CRtInstance::SetInstance(nullptr);
      return 1;
    }
    const std::wstring stopName = L"pavento-sync-" + com::from_utf8(task) + L"-" + std::to_wstring(::getpid());
    auto stop = com::CreateNamedEvent(stopName);
    // One round: the task looks at the event before each row, and the event
    // sets itself when the task first waits on it between rounds.
    if (once) stop->SetAtFirstWait();
    g_stop = stop.get();
    if (g_stop_asked) stop->Set();
    com::Bstr name(stopName), logFile(com::from_utf8(log.string()));
    hr = service->StartServiceTask(kind, {name.get(), logFile.get()});
    g_stop = nullptr;
    if (hr == S_FALSE) {
      std::fprintf(stderr, "pavento: the %s task did not start: synchronisation is off here or the task is not "
                           "allowed\n", task.c_str());
      rc = 1;
    } else if (FAILED(hr)) {
      std::string why = com::to_utf8(com::take_error_description());
      std::fprintf(stderr, "pavento: the %s task ended with %s%s%s\n", task.c_str(), pavento::hr_text(hr).c_str(),
                   why.empty() ? "" : ": ", why.c_str());
      rc = 1;
    } else {
      std::printf("the %s task ended\n", task.c_str());
    }
  }
  CRtInstance::SetInstance(nullptr);
  return rc;
}
