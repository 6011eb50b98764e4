// pavento register / unregister: every module of the module folder.
#include <cstdio>

#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "tools/pavento/command.h"

namespace {

// Registers or unregisters the module files one after another; both commands call this one
// function and differ only in the flag, which also picks the wording. The settings are checked
// before the first module is touched. A module that fails is reported on stderr and the loop goes
// on, so the others are still handled. The result is 1 when at least one failed, and 0 otherwise,
// even when there are no module files.
int run(const pavento::Args& args, bool unregister) {
  if (!args.empty()) throw pavento::usage_error("takes no arguments");
  pavento::check_settings();
  int rc = 0;
  for (const auto& file : pavento::module_files()) {
    HRESULT hr = com::register_server(file, unregister);
    if (FAILED(hr)) {
      // Taken straight after the failed call, while the error text still belongs to this module;
      // an empty text also drops the ": " before it.
      std::string why = com::to_utf8(com::take_error_description());
      std::fprintf(stderr, "pavento: %s %s failed: %s%s%s\n", unregister ? "unregistering" : "registering",
                   file.c_str(), pavento::hr_text(hr).c_str(), why.empty() ? "" : ": ", why.c_str());
      rc = 1;
    } else {
      std::printf("%s %s\n", unregister ? "unregistered" : "registered", file.c_str());
    }
  }
  return rc;
}

}  // namespace

PAVENTO_HELP(cmd_register, {.name = "register",
                     .group = ::pavento::Group::Tools,
                     .line = "registers the modules of the module folder",
                     .options = "",
                     .example =
                     "pavento register\n",
                     .notes = "Commands register the modules themselves when they need them."});

PAVENTO_COMMAND(cmd_register, "register", "", "registers every module of the module folder") {
  return run(args, false);
}

PAVENTO_HELP(cmd_unregister, {.name = "unregister",
                     .group = ::pavento::Group::Tools,
                     .line = "removes the modules' registration",
                     .options = "",
                     .example =
                     "pavento unregister\n"});

PAVENTO_COMMAND(cmd_unregister, "unregister", "", "removes the registration of every module of the module folder") {
  return run(args, true);
}
