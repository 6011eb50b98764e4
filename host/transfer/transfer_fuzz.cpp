// The bank run's account check and the transfer writers over any input: an
// account number is refused or comes back as 26 digits that check again;
// the Elixir-O file is refused whole or has one line for each transfer,
// whatever its texts, amount and date; the printout and forms are laid out.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "host/payroll/records.h"
#include "host/transfer/elixir.h"
#include "host/transfer/transfer.h"
#include "platform/com/error.h"
#include "platform/com/fuzzing.h"

using host::transfer::Transfer;

namespace {

// The accounts of the tests, then transfers as the bank run hands them in:
// the texts, as the provider reads them, each ended by a zero byte.
std::vector<std::string> seeds() {
  std::vector<std::string> out;
  for (const char* a : {"61109010140000071219812874", "PL61 1090 1014 0000 0712 1981 2874",
                        " PL 61 1090 1014 0000 0712 1981 2874 ", "62109010140000071219812874",
                        "61-1090-1014-0000-0712-1981-2874", "6110901014000007121981287X"})
    out.push_back(std::string(a));
  std::string t = std::string("Jan Nowak\\61109010140000071219812874\\przelew\\PLN\\Firma Sp. z o.o.\\"
                              "PL61 1090 1014 0000 0712 1981 2874\\Wynagrodzenie za 03/2026 \"Łódź\"\t\n\\");
  t += std::string("\x10\x27\x00\x00\x00\x00\x00\x00", 8);  // 10000 in ten-thousandths: 1.00
  t += std::string("\x00\x00\x00\x00\x80\x2b\xe6\x40", 8);  // 2026-03-05 as a date
  out.push_back(t);
  return out;
}

std::wstring text(FuzzedDataProvider& in) { return com::from_utf8(in.ConsumeRandomLengthString(200)); }

void check_account(const std::wstring& given) {
  const std::wstring digits = host::payroll::account_number(given);
  if (digits.empty()) return;
  if (digits.size() != 26 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
    fuzzing::broken("an account number comes back as other than 26 digits: " + com::to_utf8(given));
  if (host::payroll::account_number(digits) != digits || host::payroll::account_number(L"PL" + digits) != digits)
    fuzzing::broken("a checked account number does not check again: " + com::to_utf8(digits));
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_account(fuzzing::text_of(data, size));
  FuzzedDataProvider in(data, size);
  std::vector<Transfer> transfers;
  while (in.remaining_bytes() > 0 && transfers.size() < 8) {
    Transfer t;
    t.payee = text(in);
    t.payeeAccount = text(in);
    t.kind = text(in);
    t.currency = text(in);
    t.payer = text(in);
    t.payerAccount = text(in);
    t.title = text(in);
    t.amount.int64 = in.ConsumeIntegral<int64_t>();
    t.date = in.ConsumeFloatingPoint<double>();
    t.flag = in.ConsumeIntegral<LONG>();
    check_account(t.payeeAccount);
    transfers.push_back(t);
  }
  // The Elixir-O file: refused as a whole for a bad account, else one CR LF
  // ended line of 16 fields for each transfer.
  std::string file;
  bool refused = false;
  try {
    std::vector<std::wstring> notes;
    file = host::transfer::elixir_file(transfers, &notes);
  } catch (const com::com_error&) {
    refused = true;
  }
  if (!refused) {
    size_t lines = 0;
    for (size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    if (lines != transfers.size()) fuzzing::broken("the transfer file has other than a line for each transfer");
  }
  (void)host::doc::html(host::transfer::PrintoutDocument(transfers));
  for (const Transfer& t : transfers) (void)host::doc::html(host::transfer::FormDocument(t));
  return 0;
}
