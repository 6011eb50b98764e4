/*
 * Builds the list of 61 names (one, then six families of ten) on first use and returns that same
 * vector to each caller.
 */
#include "base/service/customcolumns.h"

const std::vector<std::wstring>& CustomFieldColumnNames() {
  static const std::vector<std::wstring> names = [] {
    std::vector<std::wstring> out{L"pwd_TypObiektu"};
    for (const wchar_t* family : {L"pwd_Tekst", L"pwd_Liczba", L"pwd_Data", L"pwd_Kwota", L"pwd_Fk", L"pwd_Flaga"})
      for (int n = 1; n <= 10; ++n) out.push_back(family + std::wstring(n < 10 ? L"0" : L"") + std::to_wstring(n));
    return out;
  }();
  return names;
}
