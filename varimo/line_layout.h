// VrmLineLayout: lays out again one line of a window's controls, the
// children whose rectangles meet the line's rows. Mode 2 places them left
// to right from the line's leftmost control, in their present order, each
// as wide as its text (kLineCharWidth per character and kLinePadding),
// with their tops and heights kept. Other modes change nothing (FALSE).
#pragma once

#include <string_view>

#include "platform/ui/wnd.h"

inline constexpr int kLineCharWidth = 6;
inline constexpr int kLinePadding = 4;

// The width a text takes in a line.
PAVENTO_API int LineTextWidth(std::wstring_view text);
PAVENTO_API BOOL VrmLineLayout(ui::CWnd& parent, const RECT& line, int mode);
