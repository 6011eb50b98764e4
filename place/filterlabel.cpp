#include "place/filterlabel.h"

#include "varimo/line_layout.h"

namespace vedor {

void SetItemTextAndRelayout(ui::CWnd& window, UINT id, const std::wstring& text) {
  ui::CWnd* item = window.GetDlgItem(id);
  if (!item) return;
  item->SetWindowText(text);
  RECT rect{};
  item->GetWindowRect(&rect);
  VrmLineLayout(window, rect, 2);
}

}  // namespace vedor
