// A valid account number (26 digits with their check digits) of a
// demonstration bank, the n-th: the bank's routing number and the account's
// sixteen digits; the check digits make the number with "PL" (25 21) and
// them equal 1 modulo 97.
#pragma once

#include <cstdio>
#include <string>

namespace pavento::demo {

inline std::string account_number(int n) {
  char bban[40];
  std::snprintf(bban, sizeof bban, "10901014%016d", n);
  int rest = 0;
  for (const char* p = bban; *p; ++p) rest = (rest * 10 + (*p - '0')) % 97;
  for (const char* p = "252100"; *p; ++p) rest = (rest * 10 + (*p - '0')) % 97;
  char out[48];
  std::snprintf(out, sizeof out, "%02d%s", 98 - rest, bban);
  return out;
}

}  // namespace pavento::demo
