// The grid helpers of list windows and selection windows: the number of a
// window's grids, each grid by its 1-based index as its automation object
// (QVA::Grid), and the user's active saved filter of every grid.
//
// Active filters are the saved filters the host instance keeps for the user
// (IHostSavedFilters), one per grid at most, named after the grid
// configuration. In a view-state stream the helper writes, for each grid from
// 1 to the count, the active filter's name and its condition, each a counted
// text (a 32-bit count of UTF-16 units, then the units). Restoring takes a
// stored name only when the host still has that filter for the user and
// uses the host's condition, never the stream's text; a name the host no
// longer has leaves the grid without a filter. Without the host's saved
// filters nothing is written or read.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

class CBaseCnt;
class CErpGridHelper;

// What a grid's automation object reaches: its helper and index, until the
// helper goes (helper null afterwards).
struct GridLink {
  CErpGridHelper* helper = nullptr;
  LONG index = 0;
};

// Makes the automation object of a grid; set by the automation model
// (qva::EnableGridObjects in base/automation/grid.h).
using GridObjectFactory = HRESULT (*)(std::shared_ptr<GridLink> link, IDispatch** out);
void SetGridObjectFactory(GridObjectFactory factory);

class CErpGridHelper {
 public:
  CErpGridHelper() = default;
  CErpGridHelper(const CErpGridHelper&) = delete;
  CErpGridHelper& operator=(const CErpGridHelper&) = delete;
  // Cuts the grids' automation objects off: they answer "not connected".
  virtual ~CErpGridHelper();

  virtual LONG GetGridCount() const = 0;
  // The container of the grid; null outside 1 to the count.
  virtual CBaseCnt* GetGridContainer(LONG index) const = 0;
  // The host instance that offers the saved filters; null when none.
  virtual IUnknown* GetGridInstance() const = 0;
  // Reads the grid's rows again (the container's refresh by default).
  virtual HRESULT RefreshGrid(LONG index);

  // The count; E_POINTER for a null out.
  HRESULT GetGridCount(LONG* count) const;
  // The grid as its automation object; E_INVALIDARG outside 1 to the count,
  // E_NOTIMPL when the automation model is not there.
  HRESULT GetGridAutomation(LONG index, IDispatch** out);

  // Makes the user's saved filter of that name the grid's active filter
  // (empty name: none) and reads the rows again. E_INVALIDARG for a grid
  // outside 1 to the count or a name the host does not have for the user,
  // E_NOTIMPL without the host's saved filters.
  HRESULT ApplySavedFilter(LONG index, std::wstring_view name);

  // S_FALSE when the host offers no saved filters (nothing read or written).
  // A stream that ends before every grid's texts leaves the remaining grids
  // as they are (a state saved without filters).
  HRESULT RestoreActiveFilters(IStream* stream);
  HRESULT SaveActiveFilters(IStream* stream);

 private:
  std::vector<std::shared_ptr<GridLink>> links_;
};

// One grid: the window's own container.
class CErpSingleGridHelper : public CErpGridHelper {
 public:
  explicit CErpSingleGridHelper(CBaseCnt& container) : cnt_(container) {}
  using CErpGridHelper::GetGridCount;
  LONG GetGridCount() const override { return 1; }
  CBaseCnt* GetGridContainer(LONG index) const override { return index == 1 ? &cnt_ : nullptr; }

 private:
  CBaseCnt& cnt_;
};

// Two grids of a split list view: grid 1 is list 1 (the upper or left pane),
// grid 2 is list 2.
class CErpSplitGridHelper : public CErpGridHelper {
 public:
  CErpSplitGridHelper(CBaseCnt& list1, CBaseCnt& list2) : list1_(list1), list2_(list2) {}
  using CErpGridHelper::GetGridCount;
  LONG GetGridCount() const override { return 2; }
  CBaseCnt* GetGridContainer(LONG index) const override {
    return index == 1 ? &list1_ : index == 2 ? &list2_ : nullptr;
  }

 private:
  CBaseCnt& list1_;
  CBaseCnt& list2_;
};
