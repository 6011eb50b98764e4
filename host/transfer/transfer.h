// The host stand-in of the bank-transfer component (itf.h). It keeps every
// transfer handed to it and, when told to print, writes each as an HTML
// transfer form into its folder (a PDF beside it when PAVENTO_PDF_CONVERTER
// names a converter taking the HTML and PDF paths). A slot can be told to
// fail.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/transfer/itf.h"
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
  std::vector<LONG> prints;        // 3 or 4, per print call
  std::vector<std::filesystem::path> files;  // forms written
};
Record recorded();
void clear_record();

// Slot 3, 4, 5 or 12 answers code doing nothing (S_OK: it works again).
void fail_slot(int slot, HRESULT code);
void clear_failures();

// The folder the forms go to; empty: the settings folder's "przelewy".
void set_folder(std::filesystem::path folder);

// The HTML form of one transfer.
std::wstring FormHtml(const Transfer& t);

}  // namespace host::transfer
