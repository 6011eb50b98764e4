// The window's side of the service control: the programs run and their
// outcome told.
#include "base/service/service.h"
#include "nimbex/ui/servicectl.h"
#include "platform/com/api.h"
#include "platform/ui/dialog.h"

namespace nimbex {

int RunAndReport(const std::vector<std::string>& argv, std::wstring_view word, ::ui::CWnd* owner) {
  int status = -1;
  {
    // The inner scope ends the wait cursor before the message box opens; otherwise it would stay
    // until the user answered.
    CWaitCursor wait;
    status = RunProgram(argv);
  }
  if (status < 0) return -1;
  // Messages are looked up by the full code, so status 56 becomes 1056 first.
  const int exitCode = ServiceCodeOfExitStatus(status);
  if (auto outcome = ServiceOutcomeOf(word, exitCode)) {
    const UINT style = MB_OK | (outcome->success ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
    if (owner) owner->MessageBox(outcome->message, {}, style);
    else ::ui::AfxMessageBox(outcome->message, style);
  }
  return exitCode;
}

int RunSyncServiceExe(std::wstring_view word, std::wstring_view database, ::ui::CWnd* owner) {
  // The word is both an argument of the program and the key to the message.
  return RunAndReport({GetSyncServiceExePath().string(), "sync-control", com::to_utf8(word), com::to_utf8(database)}, word, owner);
}

}  // namespace nimbex
