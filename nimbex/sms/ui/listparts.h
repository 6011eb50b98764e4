// Parts the list windows of Nimbex share: the template of a one-line filter
// panel and the list record of a plain grid.
#pragma once

#include <initializer_list>
#include <utility>

#include "platform/ui/dialog.h"
#include "varimo/grid_config.h"

namespace nimbex {

// A text and a drop-down link for each line, in order.
ui::DialogTemplate LinkPanelTemplate(std::initializer_list<std::pair<const wchar_t*, UINT>> lines);
// Sorted ascending by no column, rows and header 18 high, the title given.
CBroListInfo PlainListInfo(const wchar_t* title);

}  // namespace nimbex
