// For tests: the ids a grid shows.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "varimo/grid_cnt.h"

namespace varimo::testing {

// The ids of the grid's data rows in row order; none for no grid.
inline std::vector<LONG> RowIds(const CBaseGrid* grid) {
  std::vector<LONG> out;
  for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
    com::Variant id;
    EXPECT_TRUE(grid->GetIdFromRow(r, &id)) << "row " << r;
    out.push_back(id.to_long());
  }
  return out;
}

inline std::set<LONG> RowIdSet(const CBaseGrid* grid) {
  const std::vector<LONG> ids = RowIds(grid);
  return {ids.begin(), ids.end()};
}

}  // namespace varimo::testing
