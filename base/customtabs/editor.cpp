/*
 * Builds the small dialogs that each edit one custom field on a tab page, and moves the value
 * between the dialog's control and a column of the row's recordset. A template name picks the
 * controls; SetField and SetElement must come before AttachToPage, since caption, mode and binding
 * are read from them. PlaceInPage then arranges the editors one by one in two columns, sharing a
 * FieldLayoutState. Once LoadValue has shown a value, a user's change goes through OnValueChanged
 * to the row and on to the fields computed from it. Messages sent to the window show the value
 * again or reload the choices.
 */
#include "base/customtabs/editor.h"

#include <algorithm>
#include <map>

#include "base/customtabs/definition.h"
#include "host/itf/instance.h"
#include "platform/db/ado.h"
#include "varimo/rtinstance.h"

namespace {

using ui::DialogItem;
using ui::Kind;

constexpr LONG kEditorWidth = 300, kEditorHeight = 24;
// The rectangles leave 4 units between neighbours: the caption ends at 100 and the value starts at
// 104, the narrowed value ends at 270 and the button starts at 274.
constexpr RECT kCaptionRect{0, 4, 100, 20};
constexpr RECT kValueRect{104, 2, 296, 22};
constexpr RECT kValueNarrowRect{104, 2, 270, 22};  // beside a button
constexpr RECT kButtonRect{274, 2, 296, 22};
constexpr RECT kWholeRect{0, 2, 296, 22};

ui::DialogTemplate Make(std::vector<DialogItem> controls) {
  ui::DialogTemplate t;
  t.rect = RECT{0, 0, kEditorWidth, kEditorHeight};
  t.controls = std::move(controls);
  return t;
}

DialogItem Caption() { return DialogItem(Kind::Static, IDC_FIELD_CAPTION, {}, 0, kCaptionRect); }
DialogItem Value(Kind kind, DWORD style = 0, RECT rect = kValueRect) {
  return DialogItem(kind, IDC_FIELD_VALUE, {}, style | WS_TABSTOP, rect);
}

// A grid field: the caption above the grid's place; with the sub-row
// commands below it.
ui::DialogTemplate Grid(bool commands) {
  ui::DialogTemplate t;
  // The height is the bottom of the lowest control plus 2: the grid's place ends at 100, the
  // commands at 120.
  t.rect = RECT{0, 0, kEditorWidth, commands ? LONG{122} : LONG{102}};
  t.controls = {DialogItem(Kind::Static, IDC_FIELD_CAPTION, {}, 0, RECT{0, 0, 296, 16}),
                DialogItem(Kind::Static, IDC_FIELD_VALUE, {}, WS_TABSTOP, RECT{0, 18, 296, 100})};
  if (commands) {
    t.controls.push_back(DialogItem(Kind::Hyperlink, 1410, L"Dodaj", WS_TABSTOP, RECT{0, 104, 60, 120}));
    t.controls.push_back(DialogItem(Kind::Hyperlink, 1405, L"Zmień", WS_TABSTOP, RECT{64, 104, 124, 120}));
    t.controls.push_back(DialogItem(Kind::Hyperlink, 1406, L"Usuń", WS_TABSTOP, RECT{128, 104, 188, 120}));
  }
  return t;
}

const std::map<std::wstring, ui::DialogTemplate>& Templates() {
  // Built at the first call and kept, so the reference stays valid. The two captions of
  // IDD_FACTORY_FIELD_NUMBER take the same rectangle under different ids, so just one of them can
  // be visible at a time.
  static const std::map<std::wstring, ui::DialogTemplate> t = {
      {L"IDD_FACTORY_FIELD_EDIT", Make({Caption(), Value(Kind::Edit)})},
      {L"IDD_FACTORY_FIELD_CURRENCY", Make({Caption(), Value(Kind::CurrencyEdit)})},
      {L"IDD_FACTORY_FIELD_DATE", Make({Caption(), Value(Kind::DateEdit)})},
      {L"IDD_FACTORY_FIELD_DATE_PARAM", Make({Caption(), Value(Kind::ComboBox, CBS_DROPDOWNLIST)})},
      {L"IDD_FACTORY_FIELD_SELECT", Make({Caption(), Value(Kind::ComboBox, CBS_DROPDOWNLIST)})},
      {L"IDD_FACTORY_FIELD_PERSONEL", Make({Caption(), Value(Kind::ComboBox, CBS_DROPDOWNLIST)})},
      {L"IDD_FACTORY_FIELD_SLOWNIK",
       Make({Caption(), Value(Kind::ComboBox, CBS_DROPDOWNLIST, kValueNarrowRect),
             DialogItem(Kind::Button, IDC_FIELD_ADD_ENTRY, L"+", BS_PUSHBUTTON | WS_TABSTOP, kButtonRect)})},
      {L"IDD_FACTORY_NUMBER_FORMAT",
       Make({Caption(), Value(Kind::ComboBox, CBS_DROPDOWNLIST, kValueNarrowRect),
             DialogItem(Kind::Button, IDC_FIELD_ADD_FORMAT, L"+", BS_PUSHBUTTON | WS_TABSTOP, kButtonRect)})},
      {L"IDD_FACTORY_FIELD_NUMBER",
       Make({DialogItem(Kind::ComboHyperlink, IDC_FIELD_CAPTION, {}, WS_TABSTOP, kCaptionRect),
             DialogItem(Kind::Static, IDC_FIELD_PLAIN_CAPTION, {}, 0, kCaptionRect, false), Value(Kind::Edit)})},
      {L"IDD_FACTORY_FIELD_LABEL", Make({DialogItem(Kind::Static, IDC_FIELD_VALUE, {}, 0, kWholeRect)})},
      {L"IDD_FACTORY_FIELD_CHECK", Make({Value(Kind::Button, BS_AUTOCHECKBOX, kWholeRect)})},
      {L"IDD_FACTORY_FIELD_BUTTON", Make({Value(Kind::Button, BS_PUSHBUTTON, RECT{0, 0, 80, 22})})},
      {L"IDD_FACTORY_FIELD_LINK", Make({Value(Kind::Hyperlink, 0, kWholeRect)})},
      {L"IDD_FACTORY_FIELD_GRID", Grid(false)},
      {L"IDD_FACTORY_FIELD_GRID_EX", Grid(true)},
  };
  return t;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// The presence of the interface is itself the answer; none of its methods is called. Without an
// instance the editors handle the keys themselves.
bool HostRoutesKeys() {
  auto instance = CRtInstance::GetInstance();
  if (!instance) return false;
  com::ComPtr<IUnknown> routing;
  return SUCCEEDED(instance->QueryInterface(IID_IHostKeyRouting, routing.put_void())) && routing;
}

}  // namespace

// An unknown name falls back to the plain edit box. That entry must stay in the table, because
// at() throws when it is absent. The caller gets its own copy.
ui::DialogTemplate FieldEditorTemplate(const std::wstring& name) {
  const auto& t = Templates();
  auto it = t.find(name);
  return it != t.end() ? it->second : t.at(L"IDD_FACTORY_FIELD_EDIT");
}

CFactoryObjectFieldBaseDlg::CFactoryObjectFieldBaseDlg(const wchar_t* templateName)
    : CPtxDialog(FieldEditorTemplate(templateName)), template_name_(templateName) {
  // One control id is listed with both edit and combo box notifications, so the same constructor
  // serves the templates of either kind; a control simply never sends the codes of the other.
  SetCtrlIdsForModified({{IDC_FIELD_VALUE, EN_CHANGE}, {IDC_FIELD_VALUE, CBN_SELCHANGE},
                         {IDC_FIELD_VALUE, CBN_EDITCHANGE}});
  MapMessage(WM_FIELD_CONTROL_ID, [this](WPARAM role, LPARAM) -> LRESULT { return GetCtrlIdByRole(role); });
  MapMessage(WM_FIELD_SHOW_VALUE, [this](WPARAM, LPARAM) -> LRESULT { return Refresh(); });
  MapMessage(WM_FIELD_RELOAD_CHOICES, [this](WPARAM, LPARAM) -> LRESULT { return RefreshList(); });
}

// The field may have been given another window in the meantime, so it is cleared only while it
// still holds this one. Without a field the cast yields null and nothing happens.
CFactoryObjectFieldBaseDlg::~CFactoryObjectFieldBaseDlg() {
  // The field outlives its editor: it forgets the window.
  if (auto* context = dynamic_cast<IFieldDialogContext*>(field_); context && context->GetWindow() == GetSafeHwnd())
    context->SetWindow(nullptr);
}

void CFactoryObjectFieldBaseDlg::SetElement(IUnknown* rowObject) { row_ = rowObject; }

// The pointer is not counted, so the field must outlive the editor, whose destructor still uses
// it.
void CFactoryObjectFieldBaseDlg::SetField(IFactoryObjectField* field) { field_ = field; }

// 0 stands for no field or no definition and matches none of the modes tested in this code.
LONG CFactoryObjectFieldBaseDlg::Mode() const {
  const CFactoryObjectDefinition* definition = field_ ? field_->GetDefinition() : nullptr;
  return definition ? definition->GetMode() : 0;
}

com::ComPtr<IFactoryObjectData> CFactoryObjectFieldBaseDlg::RowData() const { return row_.query<IFactoryObjectData>(); }

// Any missing link, from the row to its recordset 0, gives null, and LoadValue and SaveValue then
// do nothing.
com::ComPtr<db::Recordset> CFactoryObjectFieldBaseDlg::RowRecordset() const {
  auto data = row_.query<IPtxData>();
  if (!data) return nullptr;
  com::ComPtr<IUnknown> rs;
  if (FAILED(data->GetRecordset(0, rs.put())) || !rs) return nullptr;
  return rs.query<db::Recordset>();
}

// A field without a column has no value to load or save, and in mode 1 no field has one.
bool CFactoryObjectFieldBaseDlg::Bound() const {
  if (!row_ || !field_ || Mode() == 1) return false;
  const wchar_t* column = field_->GetColumn();
  return column && *column;
}

// state is meaningful only when the result is true; a row without IPtxItem leaves it untouched.
bool CFactoryObjectFieldBaseDlg::RowState(LONG& state) const {
  auto item = row_.query<IPtxItem>();
  return item && SUCCEEDED(item->GetState(&state));
}

void CFactoryObjectFieldBaseDlg::MapValueChange(int code) {
  MapControl(GetValueCtrlId(), code, [this] { OnValueChanged(); });
}

// Runs f with reloading_ set, so notifications caused by filling the control are not taken for the
// user's edits. The guard clears the flag even when f throws. It sets false and does not restore
// an earlier value, so calls are not to be nested.
template <class F>
void CFactoryObjectFieldBaseDlg::Reloading(F&& f) {
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{reloading_};
  reloading_ = true;
  f();
}

// The window must exist before its handle is given to the field and, in mode 3, to the row's data
// under the field's name. OnInitDialog runs here, ahead of both. The window is shown last, and a
// failing SetFieldWindow is thrown before that point.
void CFactoryObjectFieldBaseDlg::AttachToPage(ui::CWnd* page, int index) {
  SetParentWindow(page);
  CreateDialogWindow(page, true);
  OnInitDialog();
  SetDlgCtrlID(static_cast<UINT>(1000 + index));
  if (auto* context = dynamic_cast<IFieldDialogContext*>(field_)) context->SetWindow(GetSafeHwnd());
  if (Mode() == 3) {
    if (auto data = RowData())
      com::throw_if_failed(data->SetFieldWindow(com::Bstr(field_->GetName()), GetSafeHwnd()));
  }
  ShowWindow(SW_SHOW);
}

BOOL CFactoryObjectFieldBaseDlg::OnInitDialog() {
  if (auto* parent = dynamic_cast<CPtxDialog*>(GetParent())) SetSkin(parent->GetSkin());
  // Templates such as the check box have no separate caption control, hence the test. A required
  // field gets a bold caption, except in mode 2.
  if (GetDlgItem(GetLabelCtrlId()) && field_) {
    SetDlgItemText(GetLabelCtrlId(), GetCaptionText());
    if (field_->IsRequired() && Mode() != 2) SetBold(GetLabelCtrlId());
  }
  if (GetDlgItem(GetValueCtrlId())) GrowForLines();
  return CPtxDialog::OnInitDialog();
}

// The editor and its value control grow by the same amount: three lines add two line heights. It
// has to happen before PlaceInPage, which takes the editor's height as it finds it.
void CFactoryObjectFieldBaseDlg::GrowForLines() {
  const LONG lines = field_ ? field_->GetRows() : 1;
  if (lines < 2) return;
  const LONG extra = GetLineHeight() * (lines - 1);
  RECT r{};
  GetWindowRect(&r);
  MoveWindow(r.left, r.top, Width(r), Height(r) + extra);
  if (ui::CWnd* value = GetDlgItem(GetValueCtrlId())) {
    RECT v{};
    value->GetWindowRect(&v);
    value->MoveWindow(v.left, v.top, Width(v), Height(v) + extra);
  }
}

void CFactoryObjectFieldBaseDlg::AddFlexConstraints() { expanding_.push_back(GetValueCtrlId()); }

// Places one editor and advances the shared state, so the editors must be placed in their display
// order. Outside mode 3, a page 400 wide gives a narrow editor (400 - 10 - 10) / 2 = 190, at x 5
// or 205, and a wide one 390.
void CFactoryObjectFieldBaseDlg::PlaceInPage(FieldLayoutState& state) {
  if (!field_) return;
  const bool wide = field_->IsWide();
  state.column = state.nextColumn;
  if (wide) {
    state.nextColumn = 0;
    // A narrow editor already stands alone on the left, and a wide one cannot go beside it. The
    // open row is closed by its height and the wide editor starts the next one.
    if (state.column == 1) {
      state.y += state.rowHeight;
      state.column = 0;
    }
  } else {
    state.nextColumn = state.nextColumn == 0 ? 1 : 0;
  }
  RECT client{};
  if (ui::CWnd* parent = GetParent()) parent->GetClientRect(&client);
  RECT own{};
  GetWindowRect(&own);
  const LONG W = Width(client), h = Height(own);
  const bool objectData = Mode() == 3;
  const LONG m = objectData ? 1 : 5, g = objectData ? 1 : 10, s = wide ? 1 : 2;
  const LONG width = ((wide ? 0 : -g) - 2 * m + W) / s;
  MoveWindow((width + g) * state.column + m, state.y + m, width, h);

  // The controls follow the editor's new width.
  const LONG delta = width - Width(own);
  // delta is negative when the editor shrinks: from 300 to 190 it is -110, and a control 192 wide
  // becomes 82. The width stops at 0, and ids listed in fixed_ keep theirs.
  for (UINT id : expanding_) {
    if (std::find(fixed_.begin(), fixed_.end(), id) != fixed_.end()) continue;
    if (ui::CWnd* c = GetDlgItem(id)) {
      RECT r{};
      c->GetWindowRect(&r);
      c->MoveWindow(r.left, r.top, std::max<LONG>(0, Width(r) + delta), Height(r));
    }
  }
  // These controls keep their size and move with the right edge, as a button beside the value
  // must.
  for (UINT id : right_edge_) {
    if (ui::CWnd* c = GetDlgItem(id)) {
      RECT r{};
      c->GetWindowRect(&r);
      c->MoveWindow(r.left + delta, r.top, Width(r), Height(r));
    }
  }

  // y moves on only when a row is complete. A left editor just records its height; the right one
  // then adds the taller of the two, so 24 beside 50 adds 50. After a last editor on the left, y
  // still points at the top of its row.
  if (state.column == 1 || wide) {
    state.y += wide ? h : std::max(state.rowHeight, h);
    state.rowHeight = h;
  } else {
    state.rowHeight = h;
  }
}

void CFactoryObjectFieldBaseDlg::LoadValue() {
  if (!Bound()) return;
  auto rs = RowRecordset();
  if (!rs) return;
  const com::Variant value = rs->Fields()->Item(field_->GetColumn())->Value();
  CPtxDataExchange dx(this, false);
  ValueToControl(dx, value);
  // Set after the control is filled: until then OnValueChanged ignores notifications, so the first
  // display does not write the value back.
  loaded_ = true;
}

void CFactoryObjectFieldBaseDlg::SaveValue() {
  if (!Bound()) return;
  auto rs = RowRecordset();
  if (!rs) return;
  CPtxDataExchange dx(this, true);
  com::Variant value;
  // Unreadable input is shown at the control and also thrown with the first message, which stops
  // the caller's save. The column keeps its old value.
  if (!ControlToValue(dx, value)) {
    ShowErrors(dx.GetErrors());
    com::throw_error(DISP_E_TYPEMISMATCH, dx.GetErrors().empty() ? std::wstring() : dx.GetErrors().front().strMessage);
  }
  rs->Fields()->Item(field_->GetColumn())->Value(value);
}

// Handles a user's edit in a fixed order: read the control, ask the row through BeforeFieldChange,
// write, report through AfterFieldChange, then recalculate dependent fields. Input that cannot be
// read is only marked, not thrown, because the user may still be typing.
void CFactoryObjectFieldBaseDlg::OnValueChanged() {
  if (!loaded_ || !Bound() || reloading_) return;
  CPtxDataExchange dx(this, true);
  com::Variant value;
  if (!ControlToValue(dx, value)) {
    ShowErrors(dx.GetErrors());
    return;
  }
  RemoveErrorsFromWnd(GetDlgItem(GetValueCtrlId()));
  const com::Bstr name(field_->GetName());
  auto events = row_.query<IFactoryObjectFieldEvents>();
  if (events) {
    VARIANT_BOOL allow = VARIANT_TRUE;
    com::throw_if_failed(events->BeforeFieldChange(name, value, &allow));
    // The row refused the change, so its old value is put back into the control. Doing it under
    // Reloading keeps this from counting as another edit.
    if (allow == VARIANT_FALSE) {
      Reloading([&] { LoadValue(); });
      return;
    }
  }
  auto data = RowData();
  com::throw_if_failed(field_->WriteValue(data.get(), value));
  if (events) com::throw_if_failed(events->AfterFieldChange(name));
  // Comes last because the computed fields read the row, which must already hold the new value.
  if (CFactoryObjectDefinition* definition = field_->GetDefinition())
    definition->OnFieldValueChanged(data.get(), field_->GetName());
}

// The main object's change is passed on only after a value was loaded. The event is 32 for a row
// in the loaded state and 16 for any other; without a readable state no event is sent.
void CFactoryObjectFieldBaseDlg::NotifyChanged() {
  auto* notifier = dynamic_cast<IFieldChangeNotifier*>(field_);
  if (!notifier || !row_) return;
  auto data = RowData();
  if (loaded_) notifier->OnMainObjectChanged(data.get());
  LONG state = 0;
  if (!RowState(state)) return;
  notifier->OnEvent(data.get(), state == PTX_STATE_LOADED ? 32 : 16);
}

LRESULT CFactoryObjectFieldBaseDlg::Refresh() {
  if (row_ && Mode() != 1) Reloading([&] { LoadValue(); });
  return 0;
}

// Role 0 asks for the value control and role 1 for the caption; 0 as a result means there is no
// control for the role.
UINT CFactoryObjectFieldBaseDlg::GetCtrlIdByRole(WPARAM role) const {
  if (role == 0) return GetValueCtrlId();
  if (role == 1) return GetLabelCtrlId();
  return 0;
}

std::wstring CFactoryObjectFieldBaseDlg::GetCaptionText() const {
  return field_ ? field_->GetWindowCaption() : std::wstring();
}

void CFactoryObjectFieldBaseDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  DLX_Text(dx, GetValueCtrlId(), value);
}

// On false the reasons are left in dx, from where SaveValue and OnValueChanged show them.
bool CFactoryObjectFieldBaseDlg::ControlToValue(CPtxDataExchange& dx, com::Variant& value) {
  return DSX_Text(dx, GetValueCtrlId(), value, GetValueType());
}

// The editor sits on a page and the page on the object's window, so the window is two parents up.
// Null when either is not a CPtxDialog.
CPtxDialog* CFactoryObjectFieldBaseDlg::GetObjectWindow() const {
  auto* page = dynamic_cast<CPtxDialog*>(GetParent());
  return page ? dynamic_cast<CPtxDialog*>(page->GetParent()) : nullptr;
}

// When the host routes keys, the editor leaves the cancelling to it. Otherwise the object's window
// decides: it closes only if HandleCancel agrees.
void CFactoryObjectFieldBaseDlg::OnCancel() {
  if (HostRoutesKeys()) return;
  if (CPtxDialog* window = GetObjectWindow(); window && window->HandleCancel()) window->EndDialog(IDCANCEL);
}

void CFactoryObjectFieldBaseDlg::OnCtrlEnter() {
  if (HostRoutesKeys()) return;
  if (CPtxDialog* window = GetObjectWindow(); window && window->HandleApply()) window->EndDialog(1);
}

// Enter and Escape are consumed here, so the base class does not act on them as well. A negative
// key state means Ctrl is held down, which turns Enter from OnOK into applying the whole window.
BOOL CFactoryObjectFieldBaseDlg::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_RETURN) {
      if (ui::GetKeyState(VK_CONTROL) < 0) OnCtrlEnter();
      else OnOK();
      return TRUE;
    }
    if (msg->wParam == VK_ESCAPE) {
      OnCancel();
      return TRUE;
    }
  }
  return CPtxDialog::PreTranslateMessage(msg);
}
