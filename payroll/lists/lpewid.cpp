/*
 * Shows the register of payroll lists in a dialog and runs edit, show, delete, print, approve and
 * cancel-approval on the rows picked there; it can also close with one list chosen. The
 * constructor connects and configures the grid container and maps links and grid notifications to
 * the handlers, and the first data load attaches the grid to its window. Commands for a single
 * list get their id through OneList, while the two approval commands loop over the whole
 * selection. After a successful change the handler posts the row to the grid instead of refreshing
 * everything, and failures are shown through TellError and Tell.
 */
#include "payroll/lists/lpewid.h"

#include "base/object/connection.h"
#include "base/object/rights.h"
#include "base/service/commop.h"
#include "base/service/service.h"
#include "base/service/stateguard.h"
#include "host/itf/item.h"
#include "host/itf/itf.h"
#include "payroll/components/probes.h"
#include "payroll/lists/faces.h"
#include "payroll/lists/grids.h"
#include "payroll/lists/lista.h"
#include "payroll/print/listprint.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"

namespace payroll::lists {

using com::ComPtr;
using com::Variant;
using ::ui::Kind;

namespace {

constexpr UINT kVkF5 = 0x74;
// Notification codes from the grid control. The constructor maps them to the same handlers as the
// links.
constexpr int kGridEdit = 0x3410, kGridDelete = 0x3420, kGridShow = 0x3440;

::ui::DialogTemplate RegisterTemplate() {
  ::ui::DialogTemplate t;
  t.caption = L"Ewidencja list płac";
  t.rect = {0, 0, 520, 300};
  // Each link is 10 units high in one column: the edit link with top 10 covers 10 to 20, and the
  // next starts at 24.
  auto link = [](UINT id, const wchar_t* text, int top) {
    return ::ui::DialogItem(Kind::Hyperlink, id, text, 0, RECT{450, top, 510, top + 10});
  };
  // The grid entry is only a static placeholder, which OnLoadData hands to the container.
  t.controls = {{Kind::Static, lpewid::kStrip, L"", 0, RECT{0, 0, 6, 300}},
                {Kind::Static, lpewid::kGrid, L"", 0, RECT{10, 10, 440, 260}},
                link(lpewid::kEdit, L"Popraw", 10),
                link(lpewid::kDelete, L"Usuń", 24),
                link(lpewid::kShow, L"Pokaż", 38),
                link(lpewid::kPrint, L"Drukuj", 52),
                link(lpewid::kApprove, L"Zatwierdź", 66),
                link(lpewid::kCancel, L"Anuluj", 80),
                {Kind::Button, lpewid::kChoose, L"Zamknij i filtruj wg wybranej listy płac", 0, RECT{10, 270, 200, 284}},
                {Kind::Button, static_cast<UINT>(IDOK), L"Zamknij", BS_DEFPUSHBUTTON, RECT{350, 270, 400, 284}},
                {Kind::Button, ID_HELP, L"Pomoc", 0, RECT{410, 270, 460, 284}}};
  return t;
}

}  // namespace

// A null instance is accepted here, and OnLoadData then closes the dialog. A grid that can't be
// configured makes the constructor throw.
CLpEwidDlg::CLpEwidDlg(IUnknown* instance, ::ui::CWnd* parent)
    : CPtxDialog(RegisterTemplate(), parent), instance_(instance) {
  SetColorWindowBkgnd(lpewid::kStrip);
  // The skin is optional: an instance that doesn't offer one leaves the dialog without it.
  ComPtr<IPtxSkin> skin;
  if (instance_ && SUCCEEDED(instance_->QueryInterface(iid_of<IPtxSkin>(), skin.put_void())) && skin)
    SetSkin(skin.get());
  SetFlxProfileSection(L"CLpEwidDlg");
  if (ComPtr<db::Connection> c = pavento::FactoryConnection(instance_.get())) {
    // The user id stays 0 when the instance gives no user information.
    LONG user = 0;
    ComPtr<IHostUserInfo> info;
    if (SUCCEEDED(instance_->QueryInterface(IID_IHostUserInfo, info.put_void())) && info) info->GetUserId(&user);
    cnt_.SetConnection(c.get(), user);
  }
  com::throw_if_failed(ConfigureGrid(cnt_, LpEwidGrid(), instance_.get()));
  cnt_.SetTitle(LpEwidGrid().configName);
  MapControl(lpewid::kEdit, HLN_CLICKED, [this] { Edit(); });
  MapControl(lpewid::kShow, HLN_CLICKED, [this] { Show(); });
  MapControl(lpewid::kDelete, HLN_CLICKED, [this] { Delete(); });
  MapControl(lpewid::kApprove, HLN_CLICKED, [this] { Approve(); });
  MapControl(lpewid::kCancel, HLN_CLICKED, [this] { CancelApproval(); });
  MapControl(lpewid::kPrint, HLN_CLICKED, [this] { Print(); });
  MapCommand(lpewid::kEdit, [this] { Edit(); });
  MapControl(lpewid::kGrid, kGridShow, [this] { Show(); });
  MapControl(lpewid::kGrid, kGridDelete, [this] { Delete(); });
  MapControl(lpewid::kGrid, kGridEdit, [this] { Edit(); });
  MapCommand(lpewid::kChoose, [this] { ChooseAndClose(); });
}

CLpEwidDlg::~CLpEwidDlg() = default;

// Data loading may run more than once, but attached_ lets only the first call attach the grid and
// fill it. The flag is set before the work, so a later load doesn't repeat Init even if the
// refresh threw.
void CLpEwidDlg::OnLoadData(CPtxDataExchange&) {
  if (!instance_) {
    EndDialog(IDCANCEL);
    return;
  }
  if (attached_) return;
  attached_ = true;
  cnt_.Init(GetDlgItem(lpewid::kGrid));
  com::throw_if_failed(cnt_.Refresh());
}

// Falls back to the dialog's own window while there is no grid.
HWND CLpEwidDlg::GridWindow() const { return Grid() ? Grid()->GetSafeHwnd() : GetSafeHwnd(); }

// The host instance shows the message when it can, placed at the given owner or else at the grid.
// Otherwise a plain message box on this dialog is used.
void CLpEwidDlg::Tell(const std::wstring& text, ::ui::CWnd* owner) {
  ComPtr<IPtxInstance> instance;
  const HWND at = owner ? owner->GetSafeHwnd() : GridWindow();
  if (instance_ && SUCCEEDED(instance_->QueryInterface(IID_IPtxInstance, instance.put_void())) && instance)
    instance->ShowMessage(com::Bstr(lpewid::kTitle).get(), com::Bstr(text).get(), at);
  else
    ::ui::ShowMessageBox(this, text, lpewid::kTitle, MB_OK | MB_ICONINFORMATION);
}

void CLpEwidDlg::TellError(HRESULT hr, IUnknown* object, REFIID iid) { Tell(ErrorText(hr, object, iid)); }

// Several selected rows give a message, and an empty selection returns false silently. The id then
// comes from the grid's current row, not from the selection list, and *id is written only on
// success. With wait, the wait cursor lasts until the method returns.
bool CLpEwidDlg::OneList(LONG* id, bool wait) {
  std::vector<LONG> ids;
  cnt_.GetSelectedRowIDs(ids);
  if (ids.size() > 1) {
    Tell(lpewid::kChooseOne);
    return false;
  }
  if (ids.empty()) return false;
  std::optional<CWaitCursor> cursor;
  if (wait) cursor.emplace();
  Variant current;
  if (!Grid() || !Grid()->GetID(&current) || current.is_empty_or_null()) {
    Tell(lpewid::kChooseList);
    return false;
  }
  *id = current.to_long();
  return true;
}

// Takes the current row without looking at how many are selected. chosen_ is set before the dialog
// ends with IDOK, and with no current row the dialog stays open.
void CLpEwidDlg::ChooseAndClose() {
  Variant current;
  if (!Grid() || !Grid()->GetID(&current) || current.is_empty_or_null()) {
    Tell(lpewid::kChooseList, GetDlgItem(lpewid::kChoose));
    return;
  }
  chosen_ = current.to_long();
  EndDialog(IDOK);
}

// The right is checked before the selection is read. Once item->Edit has succeeded, each way out
// goes through CancelEdit, so the list isn't left in its edit state.
void CLpEwidDlg::Edit() {
  if (FAILED(CheckOperationRight(instance_.get(), lpewid::kEditList, GetSafeHwnd()))) return;
  LONG id = 0;
  if (!OneList(&id, true)) return;
  ComPtr<IPtxItem> item;
  HRESULT hr = CoCreateInstance(CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
  if (FAILED(hr)) return TellError(hr, nullptr, IID_NULL);
  const Variant key(int32_t{id});
  if (FAILED(hr = item->Load(instance_.get(), key)) || FAILED(hr = item->Edit()))
    return TellError(hr, item.get(), IID_IPtxItem);
  ComPtr<IPtxItemView> view;
  if (FAILED(hr = item->QueryInterface(IID_IPtxItemView, view.put_void()))) {
    item->CancelEdit();
    return TellError(hr, item.get(), IID_IPtxItem);
  }
  hr = view->OpenView(nullptr, instance_.get());
  if (FAILED(hr)) {
    item->CancelEdit();
    return TellError(hr, view.get(), IID_IPtxItemView);
  }
  // Only S_OK updates the row; another success code, such as S_FALSE, leaves the grid as it is.
  if (hr == S_OK && Grid()) Grid()->PostEdit(key);
  if (FAILED(hr = item->CancelEdit())) TellError(hr, item.get(), IID_IPtxItem);
}

// Each step runs only if the one before succeeded, so hr holds the first failure. Whether view was
// obtained tells which interface the error is reported for.
void CLpEwidDlg::Show() {
  LONG id = 0;
  if (!OneList(&id, true)) return;
  ComPtr<IUnknown> object;
  ComPtr<IPtxItem> item;
  ComPtr<IPtxItemView> view;
  HRESULT hr = CoCreateInstance(CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void());
  if (SUCCEEDED(hr)) hr = OleRun(object.get());
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IPtxItem, item.put_void());
  if (SUCCEEDED(hr)) hr = item->Load(instance_.get(), Variant(int32_t{id}));
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IPtxItemView, view.put_void());
  if (SUCCEEDED(hr)) hr = view->ShowModalView(nullptr, instance_.get());
  if (FAILED(hr)) TellError(hr, object.get(), view ? IID_IPtxItemView : IID_IPtxItem);
}

// The question comes before the rights, with No as the default button.
void CLpEwidDlg::Delete() {
  LONG id = 0;
  if (!OneList(&id, true)) return;
  if (::ui::ShowMessageBox(this, lpewid::kDeleteQuestion, lpewid::kTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  HRESULT hr = S_OK;
  {
    // The guard covers the right checks and the deletion, and its block ends before the grid is
    // updated or an error is shown.
    HostStateGuard guard(HostStateGuard::CurrentWindow(instance_.get()).get());
    // All four rights must answer exactly S_OK. This is stricter than in Edit, where any success
    // code will do.
    for (LONG right : {lpewid::kDeletePayout, lpewid::kEditPayout, lpewid::kDeleteList, lpewid::kEditList})
      if (CheckOperationRight(instance_.get(), right, GetSafeHwnd()) != S_OK) return;
    hr = DeletePayrollListById(instance_.get(), id, true);
  }
  // A success code other than S_OK neither removes the row nor shows an error.
  if (hr == S_OK) {
    if (Grid()) Grid()->PostDel(Variant(int32_t{id}));
  } else if (FAILED(hr)) {
    TellError(hr, nullptr, IID_NULL);
  }
}

// Printing changes no row, so nothing is posted to the grid.
void CLpEwidDlg::Print() {
  LONG id = 0;
  if (!OneList(&id, false)) return;
  const HRESULT hr = payroll::print::PrintPayrollList(instance_.get(), payroll::print::kPrintPayrollList, id, 0);
  if (FAILED(hr)) TellError(hr, nullptr, IID_NULL);
}

namespace {

// Makes a new, running payroll list object for one operation. On failure list stays empty, and the
// callers pass that null on to TellError.
HRESULT ListObject(ComPtr<IListaPlacPQV>& list) {
  ComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void());
  if (SUCCEEDED(hr)) hr = OleRun(object.get());
  if (SUCCEEDED(hr)) hr = object->QueryInterface(iid_of<IListaPlacPQV>(), list.put_void());
  return hr;
}

}  // namespace

// Stops at the first failure without undoing earlier rows. With lists 5, 8 and 9 selected and 8
// failing, 5 stays approved and its row is updated, while 9 is not tried.
void CLpEwidDlg::Approve() {
  std::vector<LONG> ids;
  cnt_.GetSelectedRowIDs(ids);
  if (FAILED(CheckOperationRight(instance_.get(), kApproveRight, GetSafeHwnd()))) return;
  if (ids.empty()) return Tell(lpewid::kChooseList);
  for (LONG id : ids) {
    ComPtr<IListaPlacPQV> list;
    HRESULT hr = ListObject(list);
    if (SUCCEEDED(hr)) hr = list->Zatwierdz(instance_.get(), id);
    if (FAILED(hr)) return TellError(hr, list.get(), iid_of<IListaPlacPQV>());
    if (Grid()) Grid()->PostEdit(Variant(int32_t{id}));
  }
}

void CLpEwidDlg::CancelApproval() {
  if (FAILED(CheckOperationRight(instance_.get(), kApproveRight, GetSafeHwnd()))) return;
  std::vector<LONG> ids;
  cnt_.GetSelectedRowIDs(ids);
  if (ids.empty()) return Tell(lpewid::kChooseList);
  for (LONG id : ids) {
    ComPtr<IListaPlacPQV> list;
    HRESULT hr = ListObject(list);
    if (SUCCEEDED(hr)) hr = list->AnulujZatwierdzenie(instance_.get(), id);
    // Denied access concerns this list only, so the loop goes on with the next one, whereas any
    // other failure ends it. The right check is called for its effect and its result is ignored.
    if (hr == E_ACCESSDENIED) {
      com::take_error_description();
      CheckOperationRight(instance_.get(), kHandedOverRight, GridWindow());
      continue;
    }
    if (FAILED(hr)) return TellError(hr, list.get(), iid_of<IListaPlacPQV>());
    if (Grid()) Grid()->PostEdit(Variant(int32_t{id}));
  }
}

BOOL CLpEwidDlg::PreTranslateMessage(MSG* msg) {
  // Refreshes on plain F5 with the focus in the grid. GetKeyState is negative while a key is down,
  // so the three tests require Ctrl, Shift and Alt to be up; Ctrl+F5, for example, goes on to the
  // base class.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == kVkF5 && Grid() && msg->hwnd == Grid()->GetSafeHwnd() &&
      ::ui::GetKeyState(VK_CONTROL) >= 0 && ::ui::GetKeyState(VK_SHIFT) >= 0 && ::ui::GetKeyState(VK_MENU) >= 0) {
    if (FAILED(cnt_.Refresh())) TellError(E_FAIL, nullptr, IID_NULL);
    // TRUE marks the key as handled, so it isn't dispatched to the grid as well.
    return TRUE;
  }
  return CPtxDialog::PreTranslateMessage(msg);
}

void CLpEwidDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  // Drops the constraints present so far, so a repeated call doesn't add the same controls twice.
  flex_.Clear();
  namespace l = lpewid;
  // The grid takes up the extra space in both directions. The links follow the right edge, the
  // choose button the bottom edge, and Close and Help the bottom right corner.
  flex_.Add(l::kGrid, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {l::kEdit, l::kDelete, l::kShow, l::kPrint, l::kApprove, l::kCancel}) flex_.Add(id, f::kFlexMoveX);
  flex_.Add(l::kChoose, f::kFlexMoveY);
  for (UINT id : {static_cast<UINT>(IDOK), ID_HELP}) flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  // Comes last, when all the controls have been added.
  flex_.Capture(*this);
}

}  // namespace payroll::lists
