// The host stand-in of the bank-transfer component (itf.h). It keeps every
// transfer handed to it and, when told to print, writes each as an HTML
// transfer form into its folder (a PDF beside it when PAVENTO_PDF_CONVERTER
// names a converter taking the HTML and PDF paths). Slot 9 writes one HTML
// printout of all the transfers given and a transfer file beside it
// (TransferFileText). A slot can be told to fail.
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
  std::vector<LONG> prints;        // 3, 4 or 9, per print call
  LONG starts = 0;                 // slot 8 calls
  std::vector<std::filesystem::path> files;  // forms written
};
Record recorded();
void clear_record();

// Slot 3, 4, 5, 8, 9 or 12 answers code doing nothing (S_OK: it works again).
void fail_slot(int slot, HRESULT code);
void clear_failures();

// The folder the forms go to; empty: the settings folder's "przelewy".
void set_folder(std::filesystem::path folder);

// The HTML form of one transfer.
std::wstring FormHtml(const Transfer& t);
// The printout of many transfers: one table row each.
std::wstring PrintoutHtml(const std::vector<Transfer>& transfers);
// The transfer file: a header line, then one tab-separated line per
// transfer: payee, payee account, kind, currency, amount (two decimals,
// "."), payer account, payer, title, date (YYYY-MM-DD). Tabs and line
// breaks inside a field become blanks.
std::wstring TransferFileText(const std::vector<Transfer>& transfers);

}  // namespace host::transfer
