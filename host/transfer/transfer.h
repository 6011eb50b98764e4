// The host stand-in of the bank-transfer component (itf.h). It keeps every
// transfer handed to it and, when told to print, writes each as a transfer
// form into its folder (HTML with its PDF) with its transfer file in
// Elixir-O beside ("przelew.pli"). Slot 9 writes one printout of all the
// transfers given with their transfer file ("przelewy.pli"). An account with
// wrong check digits fails the print before anything is written; a title cut
// to fit the file is told through the host's message and kept in the
// record. A slot can be told to fail.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/itf/transfer.h"
#include "platform/com/variant.h"

namespace host::transfer {

// Registers the component under its class id ("Pavento.HostPrzelew.1"); the
// cookie for com::revoke_class.
DWORD register_bank_transfer();

struct Transfer {
  std::wstring payee, payeeAccount, kind, currency;
  CY amount{};
  std::wstring payerAccount, payer, title;
  DATE date = 0;
  LONG flag = 0;
};

// What the components of the process were given and wrote, in order.
struct Record {
  std::vector<Transfer> given;     // slot 5
  std::vector<LONG> prints;        // 3, 4 or 9, per print call
  LONG starts = 0;                 // slot 8 calls
  std::vector<std::filesystem::path> files;  // forms, printouts and transfer files written
  std::vector<std::wstring> notes;           // what the transfer files changed (titles cut)
};
Record recorded();
void clear_record();

// Slot 3, 4, 5, 8, 9 or 12 answers code doing nothing (S_OK: it works again).
void fail_slot(int slot, HRESULT code);
void clear_failures();

// The folder the forms go to; empty: the settings folder's "przelewy".
void set_folder(std::filesystem::path folder);

// The form of one transfer; the printout of many: one table row each, with
// the count and the total.
doc::Document FormDocument(const Transfer& t);
doc::Document PrintoutDocument(const std::vector<Transfer>& transfers);

}  // namespace host::transfer
