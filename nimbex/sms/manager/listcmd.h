// The row commands of the SMS list windows: one operation over the rows
// chosen in a window (one message through its own object, several through
// the manager with its progress window and its summary), and deleting them.
// The window's command-running mark is set while a command runs and cleared
// on every way out, an error raised inside included.
#pragma once

#include <functional>

#include "nimbex/sms/manager/manager.h"
#include "varimo/grid_cnt.h"

namespace ui {
class CWnd;
}

namespace nimbex {

struct SmsListCommandContext {
  CBaseCnt* grid = nullptr;       // the window's grid container
  ui::CWnd* window = nullptr;     // the list window, parent of the messages
  bool* running = nullptr;        // the window's command-running mark
  IUnknown* site = nullptr;       // the host site; its slot 24 shows messages
  IUnknown* service = nullptr;    // the list service the refresh guard holds
};

using SmsSingleOperation = HRESULT (ISMS::*)();
using SmsManyOperation = HRESULT (ISMSManager::*)(SAFEARRAY*);

// One chosen row: the operation on the loaded message; a failure but the
// missing-account codes is shown ("Informacja", its description). Several:
// the manager's operation under the refresh guard, its summary shown unless
// it answered a missing-account code. 0 when nothing is chosen; else the
// operation's result, or the HRESULT of an error raised inside.
HRESULT RunSmsListCommand(const SmsListCommandContext& context, SmsSingleOperation single, SmsManyOperation many);

// One chosen row: the message's own delete with its confirmation. Several:
// "Czy chcesz usunąć wybrane pozycje (%ld) ?" (No: 0), then the manager's
// delete under the refresh guard, its summary shown whatever the result.
HRESULT DeleteSelectedSmsMessages(const SmsListCommandContext& context);

// The host business object of a recipient kind 1 to 6, queried for the
// interface its kind answers, as IPtxItem, with the number of its first data
// set (the recipient's address) and of the data set of its phone numbers;
// any other kind, or a class without that interface, makes nothing and
// leaves the outputs as they are. Any other failed creation raises a
// com_error.
void CreateRecipientObject(LONG kind, com::ComPtr<IPtxItem>* object, LONG* firstDataSet, LONG* phoneDataSet);

}  // namespace nimbex
