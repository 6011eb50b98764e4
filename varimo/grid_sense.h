// Grid cells bound to a selection edit (dlg_sense.h): a cell shows the text
// of its record id; the edit cell takes typed text through the edit's
// search. The edit stays the caller's and must outlive the cells.
#pragma once

#include <map>

#include "varimo/dlg_sense.h"
#include "varimo/grid_cells.h"

// The id-to-text cache of the two cells: an id is asked of the edit once.
class PAVENTO_API CBroInteliSenseCtrlImpl {
 public:
  // The text of the cell's raw value: "" for an id of 0 or below (the edit
  // not asked); else the cached text, asked of the edit the first time.
  std::wstring CachedText(CBroSenseSub& edit, const VARIANT& value);
  size_t GetCachedCount() const { return cache_.size(); }

 private:
  std::map<LONG, std::wstring> cache_;
};

class PAVENTO_API CBroInteliSenseCtrlStatic : public CGridCellControl, public CBroInteliSenseCtrlImpl {
 public:
  explicit CBroInteliSenseCtrlStatic(CBroSenseSub& edit) : edit_(edit) {}
  CBroSenseSub& GetSenseEdit() const { return edit_; }
  // The record's text (CachedText); "" for NULL, no id or no record.
  std::wstring DisplayText(const VARIANT& value) override;
  // Refuses every value: the cell is read-only.
  std::wstring UserValue(std::wstring_view text, com::Variant* value) override;
  bool TakesValues() const override { return false; }

 private:
  CBroSenseSub& edit_;
};

class PAVENTO_API CBroInteliSenseCtrlEdit : public CBroInteliSenseCtrlStatic {
 public:
  using CBroInteliSenseCtrlStatic::CBroInteliSenseCtrlStatic;
  // The typed text searched by the edit: the record it chooses gives the
  // value (its id); an empty text NULL; a text that chooses none is refused.
  std::wstring UserValue(std::wstring_view text, com::Variant* value) override;
  bool TakesValues() const override { return true; }
};
