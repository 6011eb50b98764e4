#include "base/service/rowinfo.h"

std::wstring FormatGridInfo(const PtxGridInfo& info) {
  std::wstring text = L"Liczba pozycji: " + std::to_wstring(info.rows);
  if (info.selected > 1) text += L", zaznaczonych: " + std::to_wstring(info.selected);
  return text;
}
