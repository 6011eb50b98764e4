// pavento sync-control: control of a company database's synchronisation
// service, named by the database's name (the file name without its
// extension): the start file that tells the service where the database is,
// the installation and removal of its user units, and starting, stopping
// and the state of its three task processes. The exit code is the
// service control's (nimbex/ui/servicectl.h): 0 done, 1 no rights or no
// such service, 2 failed, 5 access denied, 56 already running, 60 not
// installed, 62 not running.
#include <cstdio>
#include <filesystem>

#include "nimbex/ui/servicectl.h"
#include "platform/com/api.h"
#include "tools/pavento/command.h"

namespace {

namespace svc = nimbex;
namespace fs = std::filesystem;

}  // namespace

PAVENTO_HELP(cmd_sync_control, {.name = "sync-control",
                     .group = ::pavento::Group::Sync,
                     .line = "installs, starts and stops a database's synchronisation",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "NAME\tthe database's file name without its extension\n",
                     .example =
                     "pavento sync-control start-file --db firma.db\n"
                     "pavento sync-control -install firma\n"
                     "pavento sync-control start firma\n",
                     .notes = "Its own exit codes: 0 done, 1 no rights or no such service, 2 failed, 56 already running, 60 not installed, 62 not running."});

PAVENTO_COMMAND(cmd_sync_control, "sync-control", "start-file --db FILE | -install|-remove|start|stop|state NAME",
                "controls the synchronisation service of the database NAME") {
  if (args.size() == 3 && args[0] == "start-file" && args[1] == "--db") {
    const fs::path db = args[2];
    if (!fs::is_regular_file(db)) throw pavento::usage_error("no database \"" + db.string() + "\"");
    const std::wstring name = com::from_utf8(db.stem().string());
    if (!svc::WriteSyncServiceStartFile(name, db)) {
      std::fprintf(stderr, "pavento: cannot write the start file of \"%s\"\n", db.stem().c_str());
      return svc::service_code::kFailed;
    }
    std::printf("%s\n", svc::BuildSyncServiceStartFilePath(name).c_str());
    return 0;
  }
  if (args.size() != 2) throw pavento::usage_error("give an operation and the database's name");
  const std::wstring word = com::from_utf8(args[0]), name = com::from_utf8(args[1]);
  if (!svc::IsValidDatabaseName(name)) throw pavento::usage_error("\"" + args[1] + "\" cannot name a database");
  svc::SyncServiceController control(name);
  int code = 0;
  if (word == svc::kOpInstall) code = control.Install();
  else if (word == svc::kOpRemove) code = control.Remove();
  else if (word == svc::kOpStart) code = control.Start();
  else if (word == svc::kOpStop) code = control.Stop();
  else if (word == L"state") code = control.State();
  else throw pavento::usage_error("the operation is -install, -remove, start, stop or state");
  if (word == L"state") {
    const char* text = code == 0 ? "running" : code == svc::service_code::kNotRunning ? "stopped" : "not installed";
    std::printf("%s\n", code == svc::service_code::kFailed ? "unknown" : text);
  } else if (const auto outcome = svc::ServiceOutcomeOf(word, code)) {
    std::printf("%s\n", com::to_utf8(outcome->message).c_str());
  }
  for (const std::string& call : control.Calls()) std::printf("%s\n", call.c_str());
  const auto outcome = svc::ServiceOutcomeOf(word, code);
  if (word != L"state" && outcome && !outcome->success)
    std::fprintf(stderr, "pavento: %s of \"%s\" failed with %d\n", args[0].c_str(), args[1].c_str(), code);
  return svc::ServiceExitStatus(code);
}
