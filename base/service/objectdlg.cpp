/*
 * Runs the edit dialog of one object by consulting the object's own interfaces at each stage of
 * the window's life. The constructors query the interfaces once; either may be missing, and the
 * later steps then fall back to the plain dialog behaviour. Window events, commands and messages
 * reach the object through ObjectWindow(), while state, validation and saving go through item_.
 * The flag told_ ties the opening event to the closing one.
 */
#include "base/service/objectdlg.h"

#include "base/object/errorlist.h"
#include "base/service/commop.h"
#include "base/service/service.h"
#include "platform/ui/dialog.h"
#include "varimo/stock.h"

CPtxObjectDlg::CPtxObjectDlg(IUnknown* object, UINT templateId, ui::CWnd* parent)
    : CPtxDialog(templateId, parent), object_(object) {
  AttachObject();
}

CPtxObjectDlg::CPtxObjectDlg(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent)
    : CPtxDialog(std::move(tmpl), parent), object_(object) {
  AttachObject();
}

// The query results are not checked: an object without one of the interfaces leaves that pointer
// null, which the other methods test.
void CPtxObjectDlg::AttachObject() {
  if (object_) {
    object_->QueryInterface(IID_IPtxItem, item_.put_void());
    object_->QueryInterface(IID_IPtxObjectWindow, objectWindow_.put_void());
  }
  MapCtlColors();
}

// Here wParam carries a pointer to the request, not a device context. A result of 1 says that the
// colours were filled in, 0 that the control keeps its own. OnCtlColor is virtual and runs when
// the message arrives, so an override takes effect although the mapping is made during
// construction.
void CPtxObjectDlg::MapCtlColors() {
  for (UINT msg : {ui::WM_CTLCOLORDLG, ui::WM_CTLCOLORSTATIC, ui::WM_CTLCOLOREDIT})
    MapMessage(msg, [this](WPARAM wParam, LPARAM) -> LRESULT {
      auto* request = reinterpret_cast<ui::CtlColorRequest*>(wParam);
      return request && OnCtlColor(*request) ? 1 : 0;
    });
}

BOOL CPtxObjectDlg::OnCtlColor(ui::CtlColorRequest& request) {
  return StockCtlColors(CHookSupp::GetVisualStyle(this), request);
}

BOOL CPtxObjectDlg::StockCtlColors(int visualStyle, ui::CtlColorRequest& request) {
  StockColor back, text;
  if (request.message == ui::WM_CTLCOLORDLG) {
    back = StockColor::DialogBack;
    text = StockColor::DialogText;
  } else if (request.message == ui::WM_CTLCOLORSTATIC && request.control) {
    // An edit asks as a static while it is read-only or disabled.
    const bool edit = request.control->GetKind() != ui::Kind::Static;
    back = edit ? StockColor::ReadOnlyBack : StockColor::DialogBack;
    text = edit ? StockColor::ReadOnlyText : StockColor::DialogText;
  } else {
    // WM_CTLCOLOREDIT ends here, which is how an editable edit keeps its colours; the request is
    // left untouched.
    return FALSE;
  }
  request.back = CBroStock::GetColor(back, visualStyle);
  request.text = CBroStock::GetColor(text, visualStyle);
  return TRUE;
}

CPtxObjectDlg::~CPtxObjectDlg() = default;

LONG CPtxObjectDlg::GetObjectState() const {
  LONG state = PTX_STATE_NONE;
  // A failed GetState counts as no state, so OnInitDialog makes the dialog read-only and
  // HandleApply saves nothing.
  if (item_ && FAILED(item_->GetState(&state))) state = PTX_STATE_NONE;
  return state;
}

BOOL CPtxObjectDlg::OnInitDialog() {
  IPtxObjectWindow* ow = ObjectWindow();
  if (ow) {
    ui::CMenu menu;
    menu.CreateMenu();
    const HRESULT hr = ow->GetWindowMenu(&menu);
    // Only S_OK attaches the menu; another success code, such as S_FALSE, leaves the window
    // without the object's menu. The menu moves into the member first because the window goes on
    // using it after this method returns.
    if (hr == S_OK) {
      objectMenu_ = std::move(menu);
      SetMenu(&objectMenu_);
    } else if (FAILED(hr)) {
      com::take_error_description();
    }
  }
  if (item_) {
    const LONG state = GetObjectState();
    // Set before the base initialisation, so that the base already runs with the right mode.
    // Without an item the flag is left as it was.
    SetReadOnly(state != PTX_STATE_NEW && state != PTX_STATE_EDIT);
  }
  CPtxDialog::OnInitDialog();
  if (std::wstring caption = GetCaption(); !caption.empty()) SetWindowText(caption);
  // If the base initialisation has already ended the dialog, the object hears of neither the
  // opening nor the closing.
  if (ow && !IsEnded()) {
    LONG answer = 0;
    const HRESULT hr = ow->WindowEvent(PTX_WND_OPENED, GetSafeHwnd(), &answer);
    // Set before the answer is examined: an object that returns S_OK and cancels the opening still
    // gets PTX_WND_CLOSED from OnDestroy.
    told_ = hr == S_OK;
    if (FAILED(hr)) {
      ShowObjectWindowError(hr);
      EndDialog(IDCANCEL);
    } else if (hr == S_OK && answer == PTX_WND_ANSWER_CANCEL) {
      EndDialog(IDCANCEL);
    }
  }
  return TRUE;
}

void CPtxObjectDlg::OnOK() {
  if (IPtxObjectWindow* ow = ObjectWindow()) {
    LONG answer = 0;
    const HRESULT hr = ow->WindowEvent(PTX_WND_CLOSING, GetSafeHwnd(), &answer);
    if (FAILED(hr)) {
      ShowObjectWindowError(hr);
      return;
    }
    // The answer counts only together with S_OK; any other success code lets OK go on. Returning
    // before the base call is what keeps the window open.
    if (hr == S_OK && answer == PTX_WND_ANSWER_CANCEL) return;
  }
  CPtxDialog::OnOK();
}

BOOL CPtxObjectDlg::OnCmdMsg(ui::CmdMsg& msg) {
  if (IPtxObjectWindow* ow = ObjectWindow()) {
    const HRESULT hr = ow->WindowCommand(GetSafeHwnd(), &msg);
    // S_OK ends the routing; other success codes pass the command on to the base class.
    if (hr == S_OK) return TRUE;
    if (FAILED(hr)) {
      // A command of the object that failed is shown; a failed probe or
      // state update leaves the command to the window.
      if (msg.probe || msg.code != CN_COMMAND) {
        com::take_error_description();
      } else {
        ShowObjectWindowError(hr);
        // The command counts as handled although it failed, so the base class does not go on to
        // run it as well.
        return TRUE;
      }
    }
  }
  return CPtxDialog::OnCmdMsg(msg);
}

BOOL CPtxObjectDlg::PreTranslateMessage(MSG* msg) {
  if (IPtxObjectWindow* ow = ObjectWindow(); ow && msg) {
    const HRESULT hr = ow->PreTranslateWindowMessage(GetSafeHwnd(), msg);
    if (hr == S_OK) return TRUE;
    if (FAILED(hr)) com::take_error_description();
  }
  return CPtxDialog::PreTranslateMessage(msg);
}

void CPtxObjectDlg::OnDestroy() {
  if (told_) {
    // Cleared before the call so that a nested destroy cannot send the event twice. The call uses
    // objectWindow_ directly, so the event is delivered even if SetOffersToObject(false) came
    // after the opening; told_ is set only after a successful call through that pointer.
    told_ = false;
    LONG answer = 0;
    if (FAILED(objectWindow_->WindowEvent(PTX_WND_CLOSED, GetSafeHwnd(), &answer))) com::take_error_description();
  }
  CPtxDialog::OnDestroy();
}

// Looks for the host by way of the object's data factory. If any step of that chain yields
// nothing, the error goes to a plain message box instead.
void CPtxObjectDlg::ShowObjectWindowError(HRESULT hr) {
  com::ComPtr<IUnknown> host;
  com::ComPtr<IBroSpyObjTables> tables;
  if (object_ && SUCCEEDED(object_->QueryInterface(IID_IBroSpyObjTables, tables.put_void())) && tables)
    tables->GetDataFactory(host.put());
  com::ComPtr<IPtxInstance> instance;
  if (host) host->QueryInterface(IID_IPtxInstance, instance.put_void());
  if (instance) {
    ReportErrorToHost(instance.get(), GetSafeHwnd(), hr, object_.get(), IID_IPtxObjectWindow);
    return;
  }
  ui::ShowMessageBox(this, ErrorText(hr, object_.get(), IID_IPtxObjectWindow), L"Błąd", MB_OK | MB_ICONERROR);
}

HRESULT CPtxObjectDlg::Validate() { return item_ ? item_->Validate() : S_OK; }

HRESULT CPtxObjectDlg::OnUpdate() {
  if (!item_) return 0;
  // 1 is a success code, so HandleApply still clears the modified mark and returns TRUE although
  // Save was not called.
  if (!saveOnOK_) return 1;
  CWaitCursor wait;
  return item_->Save();
}

PtxErrorList CPtxObjectDlg::ObjectErrors(HRESULT hr, REFIID iid) {
  com::ComPtr<IPtxObjectErrors> list;
  if (object_ && SUCCEEDED(object_->QueryInterface(IID_IPtxObjectErrors, list.put_void()))) {
    PtxErrorList entries;
    HRESULT result = S_OK;
    // The comparison with hr keeps entries left from a different failure from being shown for this
    // one.
    if (SUCCEEDED(list->GetErrorEntries(&entries, &result)) && !entries.empty() && result == hr) return entries;
  }
  PTX_OBJECT_ERROR_INFO e;
  e.hr = hr;
  e.strMessage = ErrorText(hr, item_.get(), iid);
  return {e};
}

// The order matters: SaveData moves the controls' values into the object first, because Validate
// and Save work on the object and not on the controls. Without an item the state test is skipped,
// and the default Validate and OnUpdate both succeed.
BOOL CPtxObjectDlg::HandleApply() {
  const LONG state = GetObjectState();
  if (item_ && state != PTX_STATE_NEW && state != PTX_STATE_EDIT) return TRUE;
  if (!SaveData()) return FALSE;
  if (!GetReadOnly()) {
    const HRESULT hr = Validate();
    if (FAILED(hr)) {
      ShowObjectErrors(ObjectErrors(hr, IID_IPtxItem));
      return FALSE;
    }
  }
  if (!BeforeUpdate()) return FALSE;
  const HRESULT hr = OnUpdate();
  if (FAILED(hr)) {
    ShowObjectErrors(ObjectErrors(hr, IID_IPtxItem));
    return FALSE;
  }
  // Reached only after OnUpdate succeeded, so a failed save leaves the modified mark in place.
  SetModified(FALSE);
  return TRUE;
}
