/*
 * Runs a window split in two by a draggable bar, fills the halves with grid lists, and docks a
 * property panel with a header and footer in its parent's free area. Sizes and mouse moves go to
 * the geometry object, and the panes are then moved to the rectangles it computed; nothing is
 * placed until creation has made both panes. In the grid window, creation, refreshes and filter
 * changes meet in ApplyFilter, which hands over the stored conditions before reading. Row
 * operations and row information follow list 1. The panel hands an object to its pages, which copy
 * it and refresh at once or when next activated.
 */
#include "place/splitview.h"

#include <optional>

#include "base/service/filterpanel.h"
#include "base/service/flagsupport.h"
#include "base/service/gridview.h"
#include "base/service/titlewnd.h"
#include "platform/db/ado.h"

namespace vedor {

namespace {

// The two 16-bit halves are signed, since a pointer above or left of the window has negative
// coordinates: a low word of 0xFFFB gives x = -5, where without the cast it would be 65531.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

constexpr LONG kVkReturn = 0x0D;
constexpr LONG kVkSpace = 0x20;
constexpr LRESULT kDlgCodeDefPush = 0x2010;

// The id as a 32-bit integer when it is one.
std::optional<LONG> IntegerId(const VARIANT& id) {
  switch (id.vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8:
      break;
    default:
      return std::nullopt;
  }
  com::Variant n;
  // The 64-bit and unsigned types can hold more than a LONG takes: a VT_I8 of 5000000000 fails the
  // conversion and counts as no id, rather than being cut down to some other row's id.
  if (FAILED(com::Variant(id).change_type(VT_I4, &n))) return std::nullopt;
  return n.lVal;
}

}  // namespace

CPtxSplitView::CPtxSplitView(CComPtxService* service, IUnknown* site, IUnknown* instance,
                             SplitOrientation orientation)
    : CPtxServiceView(service, site, instance), geometry_(orientation) {}

RECT CPtxSplitView::PaneArea() const {
  RECT r;
  GetClientRect(&r);
  return r;
}

BOOL CPtxSplitView::CreateView(ui::CWnd* parent) {
  if (!CPtxServiceView::CreateView(parent)) return FALSE;
  pane1_ = CreatePane1();
  pane2_ = pane1_ ? CreatePane2() : nullptr;
  // The base window exists by now, so a missing pane means taking it down again before FALSE is
  // returned. Pane 2 is not tried when pane 1 failed.
  if (!pane1_ || !pane2_) {
    pane1_ = pane2_ = nullptr;
    DestroyWindow();
    return FALSE;
  }
  pane1_->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
  pane2_->SetDlgCtrlID(AFX_IDW_PANE_SECOND);
  geometry_.create(PaneArea());
  laidOut_ = true;
  PlacePanes();
  return TRUE;
}

void CPtxSplitView::OnLayout() {
  // A WM_SIZE may come while the base window is still being created; PlacePanes would then call
  // through null pane pointers.
  if (!laidOut_) return;
  geometry_.resize(PaneArea());
  PlacePanes();
}

void CPtxSplitView::PlacePanes() {
  pane1_->MoveWindow(geometry_.rects().pane1);
  pane2_->MoveWindow(geometry_.rects().pane2);
}

int CPtxSplitView::CursorAt(POINT p) const {
  if (!geometry_.on_bar(p)) return 0;
  return geometry_.orientation() == SplitOrientation::Stacked ? 1 : 2;
}

LRESULT CPtxSplitView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      OnLayout();
      return 0;
    case WM_LBUTTONDOWN:
      geometry_.press(PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      // The geometry answers true when the bar moved, so pointer moves without a drag leave the
      // panes alone.
      if (laidOut_ && geometry_.move(PointOf(lParam))) PlacePanes();
      return 0;
    case WM_LBUTTONUP:
      geometry_.release();
      return 0;
    default:
      return CPtxServiceView::WindowProc(msg, wParam, lParam);
  }
}

// The lists are members and are constructed after the bases: the helper's constructor may bind
// these references but must not use the lists yet.
CPtxSplitGridView::CPtxSplitGridView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxSplitView(service, site, instance), CErpSplitGridHelper(list1_, list2_) {
  // Gives list 1 this window's BuildFilter; list 2 is given no helper here.
  list1_.SetFilterHelper(this);
}

BOOL CPtxSplitGridView::LoadViewState(IStream* stream) { return LoadListViewState(stream, GetFilterPane(), *this); }

HRESULT CPtxSplitGridView::SaveViewState(IStream* stream) {
  return SaveListViewState(stream, filterVersion_, GetFilterPane(), *this);
}

HRESULT CPtxSplitGridView::RefreshGrid(LONG index) {
  const HRESULT hr = CErpSplitGridHelper::RefreshGrid(index);
  // The row information describes list 1 (see GetGridInfo), so reading list 2 alone does not
  // change it.
  if (index == 1) UpdateRowInfo();
  return hr;
}

std::wstring CPtxSplitGridView::GetFilterText() { return FilterPaneText(*this); }

ui::CWnd* CPtxSplitGridView::CreatePane1() {
  if (auto c = GetConnection()) list1_.SetConnection(c.get(), GetUserId());
  list1_.SetTitle(GetCaptionText());
  list1_.SetSubTitle(GetFilterText());
  // Comes after the connection and the titles are set. A null pane from here makes
  // CPtxSplitView::CreateView destroy the window and fail.
  if (!list1_.Init(this, AFX_IDW_PANE_FIRST)) return nullptr;
  return list1_.GetGrid();
}

ui::CWnd* CPtxSplitGridView::CreatePane2() {
  if (auto c = GetConnection()) list2_.SetConnection(c.get(), GetUserId());
  list2_.SetTitle(GetCaptionText());
  if (!list2_.Init(this, AFX_IDW_PANE_SECOND)) return nullptr;
  return list2_.GetGrid();
}

BOOL CPtxSplitGridView::CreateView(ui::CWnd* parent) {
  if (!CPtxSplitView::CreateView(parent)) return FALSE;
  if (CPtxTitleWnd* t = GetTitlePane()) {
    t->SetTitle(GetCaptionText());
    t->SetGridInfo(this);
  }
  if (CPtxFilterDlg* f = GetFilterPane()) {
    f->SetGridInfo(this);
    f->SetOnChanged([this] { RefreshView(); });
  }
  // Restored before the first read, so that the lists are read once with the kept filter already
  // in place.
  RestoreListViewState(*this, list1_.GetConfigName(), [this](IStream* s) { return LoadViewState(s); });
  if (FAILED(RefreshView())) {
    DestroyWindow();
    return FALSE;
  }
  // Needs the rows that RefreshView has just read, so it comes last.
  TellRowChanged(list1_);
  return TRUE;
}

void CPtxSplitGridView::OnCloseView() {
  try {
    // Stored under list 1's configuration name, the same key CreateView restores from.
    StoreListViewState(*this, list1_.GetConfigName(), [this](IStream* s) { return SaveViewState(s); });
  } catch (const com::com_error&) {
    // The view closes all the same; the filter starts from its defaults next time.
  }
}

void CPtxSplitGridView::SetFilterConditions(std::wstring first, std::wstring second) {
  // Nothing is read or handed to the lists here; the conditions take effect at the next SetFilter
  // or RefreshView.
  first_ = std::move(first);
  second_ = std::move(second);
}

HRESULT CPtxSplitGridView::ApplyFilter(bool read) {
  // The sums of the chosen rows follow the choice: a new filter starts with none.
  HRESULT hr = S_OK;
  // The condition goes in before Refresh, which has to read with it.
  list1_.SetUserWhere(first_);
  if (CBaseGrid* g = list1_.GetGrid()) {
    g->ClearSelection();
    if (read) hr = list1_.Refresh();
  }
  list1_.SetSubTitle(GetFilterText());
  list2_.SetUserWhere(second_);
  if (CBaseGrid* g = list2_.GetGrid()) {
    g->ClearSelection();
    if (read) {
      // List 2 is read even when list 1 failed, but the first failure is kept: E_FAIL from list 1
      // and S_OK from list 2 give E_FAIL.
      const HRESULT hr2 = list2_.Refresh();
      if (SUCCEEDED(hr)) hr = hr2;
    }
  }
  UpdateRowInfo();
  return hr;
}

void CPtxSplitGridView::SetFilter() { ApplyFilter(false); }

HRESULT CPtxSplitGridView::RefreshView() { return ApplyFilter(true); }

void CPtxSplitGridView::SelectAll() {
  CBaseGrid* g = list1_.GetGrid();
  if (!g) return;
  for (int r = 0; r < g->GetDataRowCount(); ++r) g->SelectRow(r);
  UpdateRowInfo();
}

com::Variant CPtxSplitGridView::GetCurrentId() const {
  com::Variant id;
  if (CBaseGrid* g = list1_.GetGrid()) g->GetID(&id);
  return id;
}

PtxGridInfo CPtxSplitGridView::GetGridInfo() const { return GridInfoOf(list1_.GetGrid()); }

void CPtxSplitGridView::TellRowChanged(CBaseCnt& list) {
  CBaseGrid* g = list.GetGrid();
  com::Variant id;
  if (!g || !g->GetID(&id)) return;
  if (auto n = IntegerId(id)) OnListRowChanged(g->GetDlgCtrlID(), *n);
}

HRESULT CPtxSplitGridView::OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) {
  HRESULT hr = CPtxSplitView::OnObjectNotify(objectClass, kind, id, queued);
  if (FAILED(hr)) return hr;
  // Reached when the base view has succeeded. The helper takes the kind before the class, the
  // reverse of this method's own order.
  hr = OnObjectChanged(kind, objectClass, id);
  if (kind != PTX_CHANGE_REFRESH) UpdateRowInfo();
  return hr;
}

bool CPtxSplitGridView::OfferedOnTheWay(const ui::CWnd* wnd, const MSG* msg) const {
  // Climbs from the message's window to this one. For a key in list 2's grid the climb meets that
  // grid, so it is not offered the key twice, while list 1's grid is not on the path and still
  // gets it.
  for (const ui::CWnd* w = ui::CWnd::FromHandle(msg->hwnd); w && w != this; w = w->GetParent())
    if (w == wnd) return true;
  return false;
}

BOOL CPtxSplitGridView::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  // The lists have different types; the casts give the braces one common type to loop over.
  for (CBaseCnt* list : {static_cast<CBaseCnt*>(&list1_), static_cast<CBaseCnt*>(&list2_)}) {
    CBaseGrid* g = list->GetGrid();
    if (g && g->IsWindow() && !OfferedOnTheWay(g, msg) && g->PreTranslateMessage(msg)) return TRUE;
  }
  return CPtxSplitView::PreTranslateMessage(msg);
}

LRESULT CPtxSplitGridView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PTX_ROWCHANGED:
      OnListRowChanged(static_cast<UINT>(wParam), static_cast<LONG>(lParam));
      return 0;
    // Answered here, so the message does not reach the base window's handling.
    case WM_PTX_LIST_8032:
      return 0;
    default:
      return CPtxSplitView::WindowProc(msg, wParam, lParam);
  }
}

BOOL CPtxSplitGridView::ToGrid(CBaseCnt& list, ui::CmdMsg& msg) {
  // Straight to the grid's own map: its route would lead back here.
  CBaseGrid* g = list.GetGrid();
  return g && g->OnCmdMsg(msg);
}

BOOL CPtxSplitGridView::OnCmdMsg(ui::CmdMsg& msg) {
  if (OnRowCommandMsg(msg)) return TRUE;
  // In this method a probe gets an answer without an effect, so it must not tell of a row change.
  if (msg.code == GN_ROWCHANGED && !msg.probe) {
    for (CBaseCnt* list : {static_cast<CBaseCnt*>(&list1_), static_cast<CBaseCnt*>(&list2_)}) {
      CBaseGrid* g = list->GetGrid();
      if (!g || msg.id != g->GetDlgCtrlID()) continue;
      TellRowChanged(*list);
      if (list == &list1_) UpdateRowInfo();
      return TRUE;
    }
  }
  switch (msg.id) {
    case ID_PTX_FLAG_SET:
    case ID_PTX_FLAG_REMOVE:
      if (msg.code == CN_UPDATE_COMMAND_UI && !msg.probe && msg.cmdUI) msg.cmdUI->Enable(FALSE);
      // Returned for whatever code arrives, so the flag commands end here and are not passed on to
      // the base view.
      return TRUE;
    case ID_EDIT_SELECT_ALL:
      if (msg.code == CN_UPDATE_COMMAND_UI) {
        if (!msg.probe && msg.cmdUI) msg.cmdUI->Enable(list1_.GetGrid() && list1_.GetGrid()->GetDataRowCount() > 0);
        return TRUE;
      }
      if (msg.code == CN_COMMAND) {
        if (!msg.probe) SelectAll();
        return TRUE;
      }
      break;
    case ID_SPLIT_LIST1_FIRST:
    case ID_SPLIT_LIST1_SECOND:
      if (ToGrid(list1_, msg)) return TRUE;
      break;
    case ID_SPLIT_BOTH_LISTS: {
      // Kept in a variable so that list 2 gets the command whatever list 1 answered; joining the
      // two calls with || would stop at list 1.
      const BOOL first = ToGrid(list1_, msg);
      if (ToGrid(list2_, msg) || first) return TRUE;
      break;
    }
    default:
      break;
  }
  return CPtxSplitView::OnCmdMsg(msg);
}

std::wstring CPtxSplitGridView::BuildFilter(std::wstring_view proposed) {
  std::wstring text(proposed);
  const std::wstring own = GetViewFilter();
  // The brackets keep an OR inside either part from escaping: "a = 1 OR a = 2" with the own filter
  // "b = 3" gives "(a = 1 OR a = 2) AND (b = 3)". When one part is empty the other stands alone.
  if (!own.empty()) text = text.empty() ? own : L"(" + text + L") AND (" + own + L")";
  return text;
}

// ---- property-grid panel

void CPtxPropGridPage::RefreshPage() {
  if (IsWindow()) LoadData();
}

BOOL CPtxPropGridPage::OnSetActive() {
  if (pending_) {
    pending_ = false;
    RefreshPage();
  }
  return TRUE;
}

void CPtxPropGridPage::TakeObject(const VARIANT& object) {
  // The copy is needed because the sender's VARIANT may be gone by the time a hidden page is
  // shown.
  shown_ = object;
  if (IsWindow() && IsWindowVisible()) {
    pending_ = false;
    RefreshPage();
  } else {
    // One flag stands for however many objects came while hidden: after 7 and then 8 the page
    // refreshes once, with 8.
    pending_ = true;
  }
}

LRESULT CPtxPropGridHeadWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto click = [this] {
    if (ui::CWnd* parent = GetParent()) {
      // The id alone fills wParam, leaving the high word zero.
      parent->SendMessage(WM_COMMAND, GetDlgCtrlID());
      parent->SetFocus();
    }
  };
  switch (msg) {
    case WM_GETDLGCODE:
      return kDlgCodeDefPush;
    case WM_LBUTTONDOWN:
      click();
      return 0;
    case WM_KEYDOWN:
      if (static_cast<LONG>(wParam) == kVkReturn || static_cast<LONG>(wParam) == kVkSpace) {
        click();
        return 0;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

CPtxPropGridDlg::CPtxPropGridDlg(ui::DialogTemplate tmpl, ui::CWnd* parent) : CPtxPropertyDlg(std::move(tmpl), parent) {}

CPtxPropGridDlg::~CPtxPropGridDlg() = default;

BOOL CPtxPropGridDlg::OnInitDialog() {
  CPtxPropertyDlg::OnInitDialog();
  caption_ = GetWindowText();
  if (caption_.empty()) caption_ = kPropGridCaption;
  RECT r;
  GetWindowRect(&r);
  // Remembered now because LayoutIn may later give the dialog no height, and the panel must be
  // able to come back at its first size.
  firstHeight_ = r.Height();
  if (ui::CWnd* parent = GetParent()) {
    head_ = std::make_unique<CPtxPropGridHeadWnd>();
    // Header and footer are children of the dialog's parent, beside the dialog and not inside it.
    // That is why the clicks reach the parent and why DestroyWindow has to take them down itself.
    head_->Create(parent, ID_PROPGRID_HEAD, caption_, WS_VISIBLE | WS_TABSTOP);
    foot_ = std::make_unique<CPtxPropGridFootWnd>();
    foot_->Create(parent, ID_PROPGRID_FOOT, {}, WS_VISIBLE);
  }
  return TRUE;
}

BOOL CPtxPropGridDlg::DestroyWindow() {
  if (head_ && head_->IsWindow()) head_->DestroyWindow();
  if (foot_ && foot_->IsWindow()) foot_->DestroyWindow();
  return CPtxPropertyDlg::DestroyWindow();
}

RECT CPtxPropGridDlg::LayoutIn(const RECT& freeArea) {
  // With a first height of 200, an area 600 high puts the dialog at 400 to 600 and the header at
  // 385 to 400, and leaves 0 to 383. An area 299 high is below 200 + 100, so both get no height.
  const PropGridRects r = layout_prop_grid(freeArea, firstHeight_);
  if (foot_) foot_->MoveWindow(r.footer);
  MoveWindow(r.dialog);
  if (head_) head_->MoveWindow(r.header);
  return r.remaining;
}

LRESULT CPtxPropGridDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PTX_ROWCHANGED) return CPtxPropertyDlg::WindowProc(msg, wParam, lParam);
  // The pointer is the sender's and is read during the call, so the message must be sent, not
  // posted. Null changes nothing, and pages of other kinds are skipped.
  if (const auto* object = reinterpret_cast<const VARIANT*>(lParam)) {
    for (CPtxObjectPropertyPage* p : GetPropertyTab().Pages())
      if (auto* page = dynamic_cast<CPtxPropGridPage*>(p)) page->TakeObject(*object);
  }
  return 0;
}

}  // namespace vedor
