// The dialog library's looks: the visual style of a window (CHookSupp) and
// the colour stock of each style (CBroStock).
#pragma once

#include "platform/ui/wnd.h"

// Visual styles: 0 the system's colours, 1 the base library's look. A window
// nobody gave a style has 0; an unknown style paints as 0.
constexpr int kVisualStyleSystem = 0;
constexpr int kVisualStyleBase = 1;

enum class StockColor {
  DialogBack,     // background of dialogs and pages, and behind statics
  DialogText,     // text of dialogs and statics
  ReadOnlyBack,   // background of read-only and disabled edits
  ReadOnlyText,   // their text
};

class PAVENTO_API CBroStock {
 public:
  static COLORREF GetColor(StockColor color, int visualStyle);
};

class PAVENTO_API CHookSupp {
 public:
  // The style of a window (kept while the window exists; none for a window
  // without a handle).
  static void SetVisualStyle(ui::CWnd* wnd, int style);
  static int GetVisualStyle(const ui::CWnd* wnd);
};
