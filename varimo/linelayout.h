// VrmLineLayout: lays out a line of controls of a window (a sentence of
// labels and links, as the filter panels show it). The line is the controls
// whose rectangles meet the vertical band of the given rectangle; they keep
// their order from left to right and their tops and heights, and each gets
// the width of its text, one after another from the line's leftmost left
// edge.
#pragma once

#include "platform/ui/wnd.h"

namespace varimo {

// Width of a text in dialog units: kLineCharWidth per character plus kLinePadding.
inline constexpr int kLineCharWidth = 4;
inline constexpr int kLinePadding = 2;
PAVENTO_API int LineTextWidth(const ui::CWnd& ctrl);

}  // namespace varimo

// Mode 2 is the only mode here: widths from the texts. Another mode changes
// nothing and gives FALSE.
PAVENTO_API BOOL VrmLineLayout(ui::CWnd* wnd, const RECT& line, int mode = 2);
