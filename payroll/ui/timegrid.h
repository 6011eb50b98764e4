// CTimeDGMListGrid: a list grid whose columns a user can show as times.
//
// Besides the list grid's own cell controls it registers the three time
// controls of varimo/grid_timecells.h. A column whose entry in the user's
// column configuration (varimo/grid_colcfg.h, under the container's
// configuration name) names one of their classes, with the entry's override
// flag not set, shows through that control; other columns as the list grid
// shows them. The user's entries are read once, when a cell first needs them;
// a failure to read them leaves every column as it is.
#pragma once

#include <optional>
#include <vector>

#include "varimo/grid_cnt.h"
#include "varimo/grid_colcfg.h"

namespace payroll::ui {

class CTimeDGMListGrid : public CListGrid {
 public:
  std::vector<varimo::GridCellChoice> CellControlChoices() const override;

 protected:
  void OnColumnEntriesSaved() override { entries_.reset(); }
  void RegisterUserControls() override;
  HRESULT CustomizeListColumn(const varimo::GridColumnDef& column, ::ui::CellStyle& style) override;

 private:
  const std::vector<varimo::GridColumnEntry>& Entries();
  std::optional<std::vector<varimo::GridColumnEntry>> entries_;
};

}  // namespace payroll::ui
