/*
 * Keeps a style number for each window handle in a map behind a mutex, and looks up the colour for
 * a style in a fixed table. A window without an entry gets the system style.
 */
#include "varimo/stock.h"

#include <iterator>
#include <mutex>
#include <unordered_map>

namespace {

// By style, in StockColor order.
constexpr COLORREF kStock[][4] = {
    {0xF0F0F0, 0x000000, 0xF0F0F0, 0x6D6D6D},   // system
    {0xFFFFFF, 0x3C3C3C, 0xF7F1EB, 0x5A4A3C},   // base library
};

std::mutex& styles_mutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<HWND, int>& styles() {
  static std::unordered_map<HWND, int> s;
  return s;
}

}  // namespace

COLORREF CBroStock::GetColor(StockColor color, int visualStyle) {
  // With two rows in the table, styles -1 and 2 both become 0, so the index stays inside it.
  if (visualStyle < 0 || visualStyle >= static_cast<int>(std::size(kStock))) visualStyle = kVisualStyleSystem;
  return kStock[visualStyle][static_cast<int>(color)];
}

void CHookSupp::SetVisualStyle(ui::CWnd* wnd, int style) {
  if (!wnd || !wnd->IsWindow()) return;
  std::lock_guard g(styles_mutex());
  auto& s = styles();
  // Handles are not used again, so the styles of windows gone can go.
  std::erase_if(s, [](const auto& e) { return !::IsWindow(e.first); });
  // A later call for the same window replaces its style.
  s[wnd->GetSafeHwnd()] = style;
}

int CHookSupp::GetVisualStyle(const ui::CWnd* wnd) {
  if (!wnd || !wnd->IsWindow()) return kVisualStyleSystem;
  std::lock_guard g(styles_mutex());
  // Uses find because operator[] would add an entry for each window merely asked about.
  auto it = styles().find(wnd->GetSafeHwnd());
  return it == styles().end() ? kVisualStyleSystem : it->second;
}
