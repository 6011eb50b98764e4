// The transfer file and the printout of many transfers: a line of nine
// fields per transfer whatever its texts, and amounts to the edges of the
// currency type (a sum beyond it too) with two decimals.
#include "host/transfer/transfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace host::transfer {
namespace {

Transfer transfer(int64_t amount) {
  Transfer t;
  t.payee = L"Jan\tNowak\r\n";
  t.payeeAccount = L"61109010140000071219812874";
  t.kind = L"przelew";
  t.currency = L"PLN";
  t.amount.int64 = amount;
  t.title = L"Wynagrodzenie\n03/2026";
  t.date = 46086;  // 2026-03-05
  return t;
}

TEST(TransferFile, AmountsToTheEdgesOfTheCurrencyAndFieldsWithoutBreaks) {
  const std::pair<int64_t, const wchar_t*> cases[] = {
      {0, L"0.00"},          {49, L"0.00"},           {50, L"0.01"},
      {-50, L"-0.01"},       {12345678, L"1234.57"},  {std::numeric_limits<int64_t>::max(), L"922337203685477.58"},
      {std::numeric_limits<int64_t>::min(), L"-922337203685477.58"},
  };
  for (const auto& [amount, text] : cases) {
    const std::wstring file = TransferFileText({transfer(amount)});
    const std::wstring line = file.substr(file.find(L'\n') + 1);
    EXPECT_EQ(line, std::wstring(L"Jan Nowak  \t61109010140000071219812874\tprzelew\tPLN\t") + text +
                        L"\t\t\tWynagrodzenie 03/2026\t2026-03-05\n")
        << amount;
  }
}

TEST(TransferFile, ThePrintoutsSumMayLieBeyondOneAmount) {
  const int64_t top = std::numeric_limits<int64_t>::max();
  EXPECT_NE(PrintoutHtml({transfer(top), transfer(top)}).find(L"razem: 1844674407370955.16"), std::wstring::npos);
  const int64_t bottom = std::numeric_limits<int64_t>::min();
  EXPECT_NE(PrintoutHtml({transfer(bottom), transfer(-1)}).find(L"razem: -922337203685477.58"), std::wstring::npos);
}

}  // namespace
}  // namespace host::transfer
