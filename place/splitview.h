// The split list window (two panes and a bar), the split grid list window
// (a grid in each pane) and the property-grid panel docked under a list with
// its header and footer windows. Their geometry is splitlayout.h's.
#pragma once

#include <memory>
#include <string>

#include "base/service/commop.h"
#include "base/service/gridhelper.h"
#include "base/service/propsheet.h"
#include "base/service/rowinfo.h"
#include "base/service/view.h"
#include "place/splitlayout.h"
#include "varimo/grid_cnt.h"

namespace vedor {

constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT AFX_IDW_PANE_SECOND = 0xE901;
constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;
// Commands of the split grid window's lists: the first two go to list 1,
// the last to both.
constexpr UINT ID_SPLIT_LIST1_FIRST = 20465;
constexpr UINT ID_SPLIT_LIST1_SECOND = 20466;
constexpr UINT ID_SPLIT_BOTH_LISTS = 20469;

inline LPARAM PointParam(LONG x, LONG y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

class CPtxSplitView : public CPtxServiceView {
 public:
  CPtxSplitView(CComPtxService* service, IUnknown* site, IUnknown* instance,
                SplitOrientation orientation = SplitOrientation::Stacked);

  // Fails when the derived window gives either pane.
  BOOL CreateView(ui::CWnd* parent) override;
  void OnLayout() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The panes, made as child windows of this one; null when there is none.
  virtual ui::CWnd* CreatePane1() = 0;
  virtual ui::CWnd* CreatePane2() = 0;

  SplitGeometry& Geometry() { return geometry_; }
  ui::CWnd* GetPane1() const { return pane1_; }
  ui::CWnd* GetPane2() const { return pane2_; }
  bool IsCaptured() const { return geometry_.dragging(); }
  // The stock cursor over a point: 1 over a horizontal bar, 2 over a vertical one, else 0.
  int CursorAt(POINT p) const;

 protected:
  // The client area less the view's border.
  virtual RECT PaneArea() const;

 private:
  void PlacePanes();

  SplitGeometry geometry_;
  ui::CWnd* pane1_ = nullptr;
  ui::CWnd* pane2_ = nullptr;
  bool laidOut_ = false;
};

// A message of a list to its window: its control id (wParam) and the
// row's id (lParam). The property-grid panel takes the same message with the
// object to show (a VARIANT*, lParam).
constexpr UINT WM_PTX_ROWCHANGED = 0x8011;
// A list's message that the split grid window does not act on.
constexpr UINT WM_PTX_LIST_8032 = 0x8032;

// A grid list in each pane: list 1 (with the view's filter) above list 2.
// The row operations (commop.h) work on list 1. Grid 1 of the grid helper
// is list 1, grid 2 list 2. The filter state (the version, the panel's
// state, the active filters of both lists) is kept in the view
// configuration of list 1's configuration name.
class CPtxSplitGridView : public CPtxSplitView,
                          public CPtxGridViewCommOpHelper,
                          public CGridInfoSource,
                          public CErpSplitGridHelper,
                          protected IListCntFilter {
 public:
  CPtxSplitGridView(CComPtxService* service, IUnknown* site, IUnknown* instance);

  void SetFilterStateVersion(LONG version) { filterVersion_ = version; }
  LONG GetFilterStateVersion() const { return filterVersion_; }
  // The filter state in a stream, as the grid list window's (gridview.h).
  virtual BOOL LoadViewState(IStream* stream);
  virtual HRESULT SaveViewState(IStream* stream);

  CListCntEx& GetList1() { return list1_; }
  CListCnt& GetList2() { return list2_; }
  // The two conditions the lists are read with.
  void SetFilterConditions(std::wstring first, std::wstring second);
  // The view's own filter, added to what list 1 proposes.
  virtual std::wstring GetViewFilter() { return {}; }
  // List 1's subtitle: the filter panel's text; empty without a panel.
  virtual std::wstring GetFilterText();
  // A row of a list became current: the list's control id and the row's id.
  virtual void OnListRowChanged(UINT /*listId*/, LONG /*id*/) {}


  // List 1's current row id; VT_EMPTY when there is none.
  com::Variant GetCurrentId() const;

  // Restores the filter state and reads both lists; then, when list 1 has a
  // current row with an integer id, tells OnListRowChanged.
  BOOL CreateView(ui::CWnd* parent) override;
  // Keeps the filter state.
  void OnCloseView() override;
  CErpGridHelper* GetGridHelper() override { return this; }
  ui::CWnd* CreatePane1() override;
  ui::CWnd* CreatePane2() override;
  // Conditions, selections cleared, rows read again, list 1's subtitle.
  HRESULT RefreshView() override;
  // The same without reading the rows.
  void SetFilter();
  // Selects every row of list 1.
  void SelectAll();
  // The base view first, then the row-operation helper (its answer is
  // returned); a change of one row also updates the row information.
  HRESULT OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) override;
  // Offered to list 1's grid, then list 2's, then the base view.
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Row operations 0x3400-0x345F; 20465 and 20466 to list 1's grid, 20469 to
  // both grids; the flag commands (20160, 20161) disabled and doing nothing;
  // select-all on list 1; a list's row change.
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;
  // CGridInfoSource: list 1.
  PtxGridInfo GetGridInfo() const override;
  // CErpGridHelper
  IUnknown* GetGridInstance() const override { return GetInstanceUnknown(); }
  // The list alone; list 1's row information follows.
  HRESULT RefreshGrid(LONG index) override;

 protected:
  // CPtxGridViewCommOpHelper
  ui::CWnd* OpWindow() override { return this; }
  IUnknown* OpInstance() override { return GetInstanceUnknown(); }
  com::ComPtr<IUnknown> OpWindowObject() override { return GetWindowObject(); }
  CBaseGrid* OpGrid() override { return list1_.GetGrid(); }
  HRESULT OpRefreshAll() override { return RefreshView(); }
  void OpRowsChanged() override { UpdateRowInfo(); }
  // IListCntFilter
  std::wstring BuildFilter(std::wstring_view proposed) override;

 private:
  static BOOL ToGrid(CBaseCnt& list, ui::CmdMsg& msg);
  HRESULT ApplyFilter(bool read);
  // Tells OnListRowChanged of the list's current row when its id is an integer.
  void TellRowChanged(CBaseCnt& list);
  // Whether the pre-translate walk already passed the window on its way here.
  bool OfferedOnTheWay(const ui::CWnd* wnd, const MSG* msg) const;

  CListCntEx list1_;
  CListCnt list2_;
  std::wstring first_, second_;
  LONG filterVersion_ = 1;
};

// The header of the property-grid panel: its caption, a click (or Enter or
// Space) is a command of its id to the parent, which gets the focus.
class CPtxPropGridHeadWnd : public ui::CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CPtxPropGridFootWnd : public ui::CWnd {};

// A page of the property-grid panel: it keeps its copy of the object the
// panel shows; given one while hidden, it shows it when it is next shown.
class CPtxPropGridPage : public CPtxObjectPropertyPage {
 public:
  using CPtxObjectPropertyPage::CPtxObjectPropertyPage;

  const com::Variant& GetShownObject() const { return shown_; }
  bool IsRefreshPending() const { return pending_; }
  // Shows the object again; by default the page's controls are loaded again.
  virtual void RefreshPage();
  // A pending refresh is done first.
  BOOL OnSetActive() override;

 private:
  friend class CPtxPropGridDlg;
  void TakeObject(const VARIANT& object);

  com::Variant shown_;
  bool pending_ = false;
};

constexpr UINT ID_PROPGRID_HEAD = 0xFFFE;
constexpr UINT ID_PROPGRID_FOOT = 0xFFFF;
inline constexpr wchar_t kPropGridCaption[] = L"Dodatkowe informacje";

class CPtxPropGridDlg : public CPtxPropertyDlg {
 public:
  CPtxPropGridDlg(ui::DialogTemplate tmpl, ui::CWnd* parent);
  ~CPtxPropGridDlg() override;

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  // The parent's layout: places the footer, the dialog and the header at the
  // bottom of the free area and gives back what is left of it.
  RECT LayoutIn(const RECT& freeArea);
  // WM_PTX_ROWCHANGED: every page of the panel's kind gets a copy of the object.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  CPtxPropGridHeadWnd* GetHeader() const { return head_.get(); }
  CPtxPropGridFootWnd* GetFooter() const { return foot_.get(); }
  const std::wstring& GetCaption() const { return caption_; }

 private:
  std::unique_ptr<CPtxPropGridHeadWnd> head_;
  std::unique_ptr<CPtxPropGridFootWnd> foot_;
  std::wstring caption_;
  LONG firstHeight_ = 0;
};

}  // namespace vedor
