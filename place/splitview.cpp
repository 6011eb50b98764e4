#include "place/splitview.h"

#include "base/service/filterpanel.h"
#include "base/service/flagsupport.h"
#include "base/service/titlewnd.h"
#include "platform/db/ado.h"


namespace vedor {

namespace {

POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

constexpr LONG kVkReturn = 0x0D;
constexpr LONG kVkSpace = 0x20;
constexpr LRESULT kDlgCodeDefPush = 0x2010;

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
      if (laidOut_ && geometry_.move(PointOf(lParam))) PlacePanes();
      return 0;
    case WM_LBUTTONUP:
      geometry_.release();
      return 0;
    default:
      return CPtxServiceView::WindowProc(msg, wParam, lParam);
  }
}

CPtxSplitGridView::CPtxSplitGridView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxSplitView(service, site, instance) {
  list1_.SetFilterHelper(this);
}

ui::CWnd* CPtxSplitGridView::CreatePane1() {
  if (auto c = GetConnection()) list1_.SetConnection(c.get(), GetUserId());
  list1_.SetTitle(GetCaptionText());
  if (!list1_.Init(this, AFX_IDW_PANE_FIRST)) return nullptr;
  return list1_.GetGrid();
}

ui::CWnd* CPtxSplitGridView::CreatePane2() {
  if (auto c = GetConnection()) list2_.SetConnection(c.get(), GetUserId());
  list2_.SetTitle(GetCaptionText());
  if (!list2_.Init(this, AFX_IDW_PANE_SECOND)) return nullptr;
  return list2_.GetGrid();
}

void CPtxSplitGridView::SetFilterConditions(std::wstring first, std::wstring second) {
  first_ = std::move(first);
  second_ = std::move(second);
}

void CPtxSplitGridView::SetFilter() {
  list1_.SetUserWhere(first_);
  list2_.SetUserWhere(second_);
}

HRESULT CPtxSplitGridView::RefreshView() {
  SetFilter();
  HRESULT hr = list1_.GetGrid() ? list1_.Refresh() : S_FALSE;
  if (FAILED(hr)) return hr;
  return list2_.GetGrid() ? list2_.Refresh() : S_FALSE;
}

void CPtxSplitGridView::SelectAll() {
  CBaseGrid* g = list1_.GetGrid();
  if (!g) return;
  for (int r = 0; r < g->GetDataRowCount(); ++r) g->SelectRow(r);
}

BOOL CPtxSplitGridView::ToGrid(CBaseCnt& list, ui::CmdMsg& msg) {
  // Straight to the grid's own map: its route would lead back here.
  CBaseGrid* g = list.GetGrid();
  return g && g->OnCmdMsg(msg);
}

BOOL CPtxSplitGridView::OnCmdMsg(ui::CmdMsg& msg) {
  switch (msg.id) {
    case ID_PTX_FLAG_SET:
    case ID_PTX_FLAG_REMOVE:
      if (msg.code == CN_UPDATE_COMMAND_UI && !msg.probe && msg.cmdUI) msg.cmdUI->Enable(FALSE);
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
  if (!own.empty()) text = text.empty() ? own : L"(" + text + L") AND (" + own + L")";
  return text;
}

LRESULT CPtxPropGridHeadWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto click = [this] {
    if (ui::CWnd* parent = GetParent()) {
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
  firstHeight_ = r.Height();
  if (ui::CWnd* parent = GetParent()) {
    head_ = std::make_unique<CPtxPropGridHeadWnd>();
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
  const PropGridRects r = layout_prop_grid(freeArea, firstHeight_);
  if (foot_) foot_->MoveWindow(r.footer);
  MoveWindow(r.dialog);
  if (head_) head_->MoveWindow(r.header);
  return r.remaining;
}

}  // namespace vedor
