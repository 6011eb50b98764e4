/*
 * Two stateless builders, each returning a fresh value that the caller can still adjust.
 */
#include "nimbex/sms/ui/listparts.h"

namespace nimbex {

ui::DialogTemplate LinkPanelTemplate(std::initializer_list<std::pair<const wchar_t*, UINT>> lines) {
  ui::DialogTemplate t;
  for (const auto& [text, id] : lines) {
    // Each pair adds two controls, so two lines give static, link, static, link, and just the link
    // carries the pair's id.
    t.controls.emplace_back(ui::Kind::Static, IDC_STATIC, text);
    t.controls.emplace_back(ui::Kind::ComboHyperlink, id, L"");
  }
  return t;
}

CBroListInfo PlainListInfo(const wchar_t* title) {
  constexpr COLORREF kColour = 0xFF000000;
  CBroListInfo l{};
  l.nSortAscending = 1;
  l.nRowHeight = 18;
  l.nHeaderHeight = 18;
  l.nRowHeaderWidth = 15;
  l.lpszTitle = title;
  l.clrColor1 = l.clrColor2 = kColour;
  l.lpszText1 = l.lpszText2 = l.lpszText3 = l.lpszText4 = L"";
  return l;
}

}  // namespace nimbex
