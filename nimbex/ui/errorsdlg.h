// CSyncErrorsDlg: "Błędy synchronizacji", a text of synchronisation errors
// in a read-only multi-line edit over a coloured upper area, closed by
// "Zamknij" (the cancel button) or the window's close box.
#pragma once

#include <string>

#include "varimo/dialog.h"
#include "platform/ui/flex.h"

namespace nimbex {

namespace errors_ids {
inline constexpr UINT kDialog = 16743, kText = 3037, kBackground = 13108;
}  // namespace errors_ids

class CSyncErrorsDlg : public CPtxDialog {
 public:
  CSyncErrorsDlg(std::wstring text, ui::CWnd* parent);
  void AddFlexConstraints() override;
  ~CSyncErrorsDlg() override;

  void OnLoadData(CPtxDataExchange& dx) override;
  const std::wstring& Text() const { return text_; }

 private:
  ::ui::FlexLayout flex_;
  std::wstring text_;
};

}  // namespace nimbex
