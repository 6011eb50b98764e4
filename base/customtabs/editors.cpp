/*
 * Implements the dialogs that show and edit a single field of a custom object: text, money, dates,
 * choices, check boxes, labels, links, buttons and numbers. They build on a common base dialog;
 * most override ValueToControl to show a value, and several override ControlToValue to read it
 * back. Select lists and link actions start from the field's own SQL, whose tags are filled from
 * the current row, and list SQL is run only if it passes the read-only test. Order matters in
 * OnInitDialog: select lists are filled before the base's opening, while messages to subclassed
 * controls are sent after it.
 */
#include "base/customtabs/editors.h"


#include "base/customtabs/definition.h"
#include "base/customtabs/types.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "varimo/dlg_addbutton.h"
#include "varimo/fillers.h"
#include "varimo/rtinstance.h"

namespace {

// The currency edit of the integer and money editors: message 32771 sets
// its decimals (wParam) and unit text (lParam, unused here).
constexpr UINT WM_CURRENCY_SETFORMAT = 32771;
class CFieldCurrencyEdit : public ui::CCurrencyEdit {
 public:
  // The format message is answered here and not passed on. Its number is WM_APP + 3, inside the
  // range Windows leaves to applications for private messages.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CURRENCY_SETFORMAT) {
      SetDecimals(static_cast<int>(wParam));
      return TRUE;
    }
    return ui::CCurrencyEdit::WindowProc(msg, wParam, lParam);
  }
};

// Null for a field kind that has no SQL parameters to fill; callers must test the result.
IFieldWithDynamicSqlCalc* CalcOf(IFactoryObjectField& field) { return dynamic_cast<IFieldWithDynamicSqlCalc*>(&field); }

// Fills the tags of sql in place from the row. Without a row, or for a field without the
// calculation interface, the text stays as it is, tags included. A failing fill throws.
void Fill(IFactoryObjectField& field, IFactoryObjectData* row, std::wstring& sql) {
  auto* calc = CalcOf(field);
  if (calc && row) com::throw_if_failed(calc->FillSqlParameters(row, sql));
}

// Returns null, without touching the database, when the query is refused as not read-only, so each
// caller tests the result before use. Errors raised by ADO pass through: LookupChoiceText turns
// them into "no text", FillChoices lets them out.
com::ComPtr<db::Recordset> OpenReadOnly(const std::wstring& sql, db::Connection* connection) {
  if (!IsReadOnlyQuery(sql)) return nullptr;  // user SQL of a list only reads
  auto rs = db::Recordset::Create();
  // The cursor location has to be set before Open. A client-side static cursor knows its exact
  // RecordCount, which LookupChoiceText relies on; a forward-only one would report -1.
  rs->CursorLocation(db::adUseClient);
  rs->Open(sql, connection, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
  return rs;
}

}  // namespace

// Builds the list query of a select field, or an empty string for another kind of field. The
// filter tag is replaced by the field's filled condition, or by emptyCondition when the condition
// is not wanted, there is no row to fill it from, or it comes out empty. In those cases
// emptyCondition must not be null, since a string view is made from it.
std::wstring FillSelectSql(IFactoryObjectField& field, IFactoryObjectData* row, bool withCondition,
                           const wchar_t* emptyCondition) {
  const auto* select = dynamic_cast<const IFactoryObjectFieldSelect*>(&field);
  if (!select) return {};
  const CFactoryObjectDefinition* definition = field.GetDefinition();
  // In definition mode 1 the row is ignored even if one is passed: the tags stay unfilled and the
  // condition is dropped. A field without a definition uses the row as given.
  IFactoryObjectData* context = definition && definition->GetMode() == 1 ? nullptr : row;
  // The field's own tags first, the condition (filled on its own) after, so
  // that no value is read as a tag.
  std::wstring sql = select->GetSql();
  Fill(field, context, sql);
  std::wstring condition;
  if (withCondition && context) {
    condition = select->GetCondition();
    Fill(field, context, condition);
  }
  // Both branches end as a string view, so the view may point into condition, which has to live
  // until the call returns.
  return ReplaceFilterTag(std::move(sql), condition.empty() ? std::wstring_view(emptyCondition) : condition);
}

// Finds the text of one id in a choice query by position: the first column is the id, the second
// the text. The result is empty if the query is refused, has fewer than two columns, raises a COM
// error, or does not match exactly one row. So nullopt means "no unique text found", not
// necessarily "id missing".
std::optional<std::wstring> LookupChoiceText(const std::wstring& query, LONG id) {
  try {
    auto rs = OpenReadOnly(query, CRtInstance::GetConnectionSelect().get());
    if (!rs) return std::nullopt;
    auto fields = rs->Fields();
    if (fields->Count() < 2) return std::nullopt;
    // With a first column named ID and id 7 the filter reads "ID = 7". RecordCount then counts
    // only the matching rows: 0 means not listed, 2 means the id is ambiguous, and both give no
    // text.
    rs->Filter(com::Variant(fields->Item(LONG{0})->Name() + L" = " + std::to_wstring(id)));
    if (rs->RecordCount() != 1) return std::nullopt;
    return rs->Fields()->Item(LONG{1})->Value().to_wstring();
  } catch (const com::com_error&) {
    return std::nullopt;
  }
}

// ---------------------------------------------------------------- text, money, dates

CFactoryObjectFieldEditDlg::CFactoryObjectFieldEditDlg() : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_EDIT") {
  MapValueChange(EN_CHANGE);
}

// The field size is the maximum number of characters here, so 50 limits the edit to 50. A size of
// 0 or less, or no field, sets no limit.
void CFactoryObjectFieldEditDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  const LONG size = GetField() ? GetField()->GetSize() : 0;
  if (size > 0) DLV_MaxChars(dx, GetValueCtrlId(), static_cast<UINT>(size));
  DLX_Text(dx, GetValueCtrlId(), value);
}

CFactoryObjectFieldCurrencyBaseDlg::CFactoryObjectFieldCurrencyBaseDlg()
    : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_CURRENCY") {
  MapValueChange(EN_CHANGE);
}

void CFactoryObjectFieldCurrencyBaseDlg::SubclassControls() {
  auto edit = std::make_unique<CFieldCurrencyEdit>();
  // Adopt takes over the edit object only once it is attached to the control; if subclassing
  // fails, the unique_ptr deletes it and the control keeps its plain behaviour.
  if (edit->SubclassDlgItem(GetValueCtrlId(), this)) Adopt(std::move(edit));
}

BOOL CFactoryObjectFieldCurrencyBaseDlg::OnInitDialog() {
  // The controls are subclassed by the base's opening, so the format is set
  // once they are.
  const BOOL result = CFactoryObjectFieldBaseDlg::OnInitDialog();
  // For money and integer fields the size means the number of decimals, not a length: 0 gives
  // whole numbers, and 2 is used when there is no field.
  const LONG decimals = GetField() ? GetField()->GetSize() : 2;
  if (ui::CWnd* value = GetDlgItem(GetValueCtrlId()))
    value->SendMessage(WM_CURRENCY_SETFORMAT, static_cast<WPARAM>(decimals), 0);
  return result;
}

CFactoryObjectFieldDateDlg::CFactoryObjectFieldDateDlg() : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_DATE") {
  MapValueChange(EN_CHANGE);
}

CFactoryObjectFieldDateParamDlg::CFactoryObjectFieldDateParamDlg()
    : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_DATE_PARAM") {}

BOOL CFactoryObjectFieldDateParamDlg::OnInitDialog() {
  CPtxDataExchange dx(this, false);
  // The entries are loaded first because ValueToControl selects by id, which works only for an
  // entry already in the list.
  CB_FillDataDomyslna(dx, GetValueCtrlId());
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldDateParamDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  DLX_CBIdent(dx, GetValueCtrlId(), value);
}

bool CFactoryObjectFieldDateParamDlg::ControlToValue(CPtxDataExchange& dx, com::Variant& value) {
  return DSX_CBIdent(dx, GetValueCtrlId(), value, VT_I4);
}

// ---------------------------------------------------------------- selections

CFactoryObjectFieldSelectDlg::CFactoryObjectFieldSelectDlg(const wchar_t* templateName)
    : CFactoryObjectFieldBaseDlg(templateName) {
  MapValueChange(CBN_SELCHANGE);
}

BOOL CFactoryObjectFieldSelectDlg::OnInitDialog() {
  // Filled before the base's opening so that the entries exist when a value is to be selected by
  // its id.
  FillChoices();
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

// Runs the list query again with the row's present values. The old entries are dropped and the
// selection is set again from the row's column, so a choice not yet stored in the row is not kept.
LRESULT CFactoryObjectFieldSelectDlg::RefreshList() {
  FillChoices();
  return 0;
}

void CFactoryObjectFieldSelectDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  DLX_CBIdent(dx, GetValueCtrlId(), value);
}

bool CFactoryObjectFieldSelectDlg::ControlToValue(CPtxDataExchange& dx, com::Variant& value) {
  return DSX_CBIdent(dx, GetValueCtrlId(), value, VT_I4);
}

// Reloads the combo box and selects the row's stored id. A stored id that the condition filters
// out still gets an entry, so that an old value stays visible. The value and its text are looked
// up before the combo box is emptied; the entries are then loaded, the extra one added, and the
// selection made last.
void CFactoryObjectFieldSelectDlg::FillChoices() {
  IFactoryObjectField* field = GetField();
  if (!field) return;
  auto row = RowData();
  com::Variant value;
  std::wstring extra;
  const std::wstring list = FillSelectSql(*field, row.get(), true);
  // In mode 1, or for a field without a column name, there is no stored value to read, so the list
  // is filled without a selection.
  if (Mode() != 1 && field->GetColumn() && *field->GetColumn()) {
    auto rs = RowRecordset();
    if (!rs) com::throw_error(E_POINTER, L"The row object has no row.");
    value = rs->Fields()->Item(field->GetColumn())->Value();
  }
  if (value.vt == VT_I4) {
    // The same query without the condition, to find the text even of an id that the filtered list
    // leaves out. Say the row holds 7, the full query gives "Old" for it and the filtered one has
    // no 7: extra stays "Old" and is added below. If the filtered list has 7 as well, extra is
    // cleared, or the entry would appear twice.
    const std::wstring full = FillSelectSql(*field, row.get(), false);
    if (auto text = LookupChoiceText(full, value.lVal)) {
      extra = *text;
      if (LookupChoiceText(list, value.lVal)) extra.clear();  // listed: no entry of its own
    }
  }
  CPtxDataExchange dx(this, false);
  CB_ResetContent(dx, GetValueCtrlId());
  if (auto rs = OpenReadOnly(list, CRtInstance::GetConnection().get())) {
    auto fields = rs->Fields();
    // The id and text columns are taken by position and handed on by name; a query with fewer than
    // two columns leaves the list empty.
    if (fields->Count() >= 2)
      CB_FillRS(dx, GetValueCtrlId(), rs.get(), fields->Item(LONG{1})->Name(), fields->Item(LONG{0})->Name(), TRUE);
  }
  // Only a 32-bit integer counts as an id. A null or any other type adds nothing and selects
  // nothing here.
  if (value.vt == VT_I4) {
    if (!extra.empty()) CB_Add(dx, GetValueCtrlId(), extra, value.lVal);
    DLX_CBIdent(dx, GetValueCtrlId(), value);
  }
}

CFactoryObjectFieldSlownikDlg::CFactoryObjectFieldSlownikDlg()
    : CFactoryObjectFieldSelectDlg(L"IDD_FACTORY_FIELD_SLOWNIK") {
  MapControl(IDC_FIELD_ADD_ENTRY, BN_CLICKED, [this] { OnAddEntry(); });
}

void CFactoryObjectFieldSlownikDlg::AddFlexConstraints() {
  CFactoryObjectFieldSelectDlg::AddFlexConstraints();
  MoveWithRightEdge(IDC_FIELD_ADD_ENTRY);
}

// Creates a new dictionary entry, lets the user edit it in its own view, and reloads the list if
// it was saved. The dictionary service supplies the class of the entry and the value its New call
// needs, so this code need not know the concrete type. The row itself is not written here.
void CFactoryObjectFieldSlownikDlg::OnAddEntry() {
  auto* dictionaryField = dynamic_cast<IFactoryObjectFieldSlownik*>(GetField());
  if (!dictionaryField) return;
  const LONG dictionary = dictionaryField->GetDictionaryId();
  com::ComPtr<IUnknown> unknown;
  com::throw_if_failed(CoCreateInstance(CLSID_DictionaryService, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void()));
  // OleRun brings the object into its running state before other interfaces are asked for.
  com::throw_if_failed(OleRun(unknown.get()));
  com::ComPtr<IDictionaryService> service;
  const HRESULT hr = unknown->QueryInterface(IID_IDictionaryService, service.put_void());
  // A service without this interface ends the action silently; any other failure throws.
  if (hr == E_NOINTERFACE) return;
  com::throw_if_failed(hr);
  auto instance = CRtInstance::GetInstance();
  com::throw_if_failed(service->OpenDictionary(dictionary));
  CLSID entryClass{};
  com::Variant creation;
  com::throw_if_failed(
      service->GetEntryClass(dictionary, static_cast<IUnknown*>(instance.get()), &entryClass, &creation));

  com::ComPtr<IUnknown> entryUnknown;
  com::throw_if_failed(CoCreateInstance(entryClass, nullptr, CLSCTX_ALL, IID_IUnknown, entryUnknown.put_void()));
  com::throw_if_failed(OleRun(entryUnknown.get()));
  auto entry = entryUnknown.query<IPtxItem>();
  if (!entry) com::throw_error(E_NOINTERFACE, L"The dictionary entry is no object.");
  // The interface is optional for an entry, but where it exists the dictionary has to be set
  // before New runs.
  if (auto face = entryUnknown.query<IDictionaryEntry>()) com::throw_if_failed(face->SetDictionary(dictionary));
  auto factory = CRtInstance::GetDataFactory();
  // Anything but S_OK from CanEdit counts as a refusal, S_FALSE included, and New is then not
  // called. A failing New shows the same message.
  if (entry->CanEdit() != S_OK || FAILED(entry->New(static_cast<IUnknown*>(factory.get()), creation))) {
    MessageBox(kNoDictionaryRight, {}, MB_OK);
    return;
  }
  auto view = entryUnknown.query<IPtxItemView>();
  if (!view || view->OpenView(nullptr, static_cast<IUnknown*>(instance.get())) != S_OK) return;  // not saved
  FillChoices();
  // The saved entry is chosen; it reaches the row with SaveValue.
  com::Variant id;
  if (auto data = entryUnknown.query<IPtxData>()) data->GetId(&id);
  auto* combo = GetDlgItemAs<ui::CItemListWnd>(GetValueCtrlId());
  if (!combo) return;
  int index = id.vt == VT_I4 ? combo->FindItemData(static_cast<DWORD_PTR>(static_cast<ULONG>(id.lVal))) : -1;
  // If the entry gives no integer id, or the reloaded list lacks it, for instance because the
  // condition filters it out, the last entry is chosen. In an empty list this gives 0 - 1 = -1,
  // which tells the combo box to select nothing.
  if (index < 0) index = combo->GetCount() - 1;
  // Windows sends no CBN_SELCHANGE for a selection made by message, so the value-change handler
  // mapped to it does not run from here.
  combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

// Asks the host for the current user's id once, when the dialog is created. If the host is absent,
// lacks the interface or fails the call, user_ keeps its initial value and no error is raised.
CFactoryObjectFieldPersonelDlg::CFactoryObjectFieldPersonelDlg()
    : CFactoryObjectFieldSelectDlg(L"IDD_FACTORY_FIELD_PERSONEL") {
  if (auto instance = CRtInstance::GetInstance()) {
    com::ComPtr<IHostUserInfo> info;
    if (SUCCEEDED(instance->QueryInterface(IID_IHostUserInfo, info.put_void())) && info) {
      LONG id = 0;
      if (SUCCEEDED(info->GetUserId(&id))) user_ = id;
    }
  }
}

// An empty or null value is shown as the current user; this only selects the entry and does not
// write to the row. FillChoices does not come through here, and it selects only integer ids, so it
// never applies this default.
void CFactoryObjectFieldPersonelDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) DLX_CBIdent(dx, GetValueCtrlId(), user_);
  else DLX_CBIdent(dx, GetValueCtrlId(), value);
}

// ---------------------------------------------------------------- label, check box, links

CFactoryObjectFieldLabelDlg::CFactoryObjectFieldLabelDlg() : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_LABEL") {}

std::wstring CFactoryObjectFieldLabelDlg::GetCaptionText() const {
  const auto* label = dynamic_cast<const IFactoryObjectFieldLabel*>(GetField());
  const wchar_t* text = label ? label->GetText() : nullptr;
  // A std::wstring must not be built from a null pointer, so a missing label or text becomes an
  // empty string.
  return text ? std::wstring(text) : std::wstring();
}

CFactoryObjectFieldCheckDlg::CFactoryObjectFieldCheckDlg() : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_CHECK") {
  MapValueChange(BN_CLICKED);
}

void CFactoryObjectFieldCheckDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  DLX_Check(dx, GetValueCtrlId(), value);
}

// Returns false and leaves value untouched when the check box cannot be read.
bool CFactoryObjectFieldCheckDlg::ControlToValue(CPtxDataExchange& dx, com::Variant& value) {
  bool checked = false;
  if (!DSX_Check(dx, GetValueCtrlId(), checked)) return false;
  value = com::Variant(checked);
  return true;
}

CFactoryObjectLinkBaseDlg::CFactoryObjectLinkBaseDlg(const wchar_t* templateName)
    : CFactoryObjectFieldBaseDlg(templateName) {}

// Shared by the link and the button. The row's event interface, if it has one, hears of the click,
// may veto the action, and is told the outcome. The action text is the field's SQL with its tags
// filled from the row; it is not executed here but passed to the field's click notifier.
void CFactoryObjectLinkBaseDlg::OnLinkClicked() {
  IFactoryObjectField* field = GetField();
  if (!field) return;
  const com::Bstr name(field->GetName());
  com::ComPtr<IUnknown> row(GetElement());
  auto events = row.query<IFactoryObjectFieldEvents>();
  if (events) com::throw_if_failed(events->LinkClicked(name));
  // LinkClicked has already been raised, so in mode 1 the event is the whole effect of a click.
  // The action also needs a row whose state can be read.
  if (Mode() == 1) return;
  LONG state = 0;
  if (!RowState(state)) return;
  auto data = RowData();
  const auto* select = dynamic_cast<const IFactoryObjectFieldSelect*>(field);
  std::wstring action = select ? select->GetSql() : std::wstring();
  Fill(*field, data.get(), action);
  if (events) {
    // Starts as allowed, so a handler that leaves the flag alone does not block the action.
    VARIANT_BOOL allow = VARIANT_TRUE;
    com::throw_if_failed(events->BeforeLinkAction(name, com::Bstr(action), &allow));
    if (allow == VARIANT_FALSE) {
      Refresh();
      return;
    }
  }
  // Stays false for a field without a notifier; AfterLinkAction is still raised and then reports
  // that nothing was done.
  bool done = false;
  if (auto* notifier = dynamic_cast<ILinkClickedNotifier*>(field)) notifier->OnLinkClicked(data.get(), action, done);
  if (events) com::throw_if_failed(events->AfterLinkAction(name, com::Bstr(action), done ? VARIANT_TRUE : VARIANT_FALSE));
}

CFactoryObjectFieldLinkDlg::CFactoryObjectFieldLinkDlg() : CFactoryObjectLinkBaseDlg(L"IDD_FACTORY_FIELD_LINK") {
  MapNotify(IDC_FIELD_VALUE, HLN_CLICKED, [this]() -> LRESULT {
    OnLinkClicked();
    return 0;
  });
}

CFactoryObjectFieldButtonDlg::CFactoryObjectFieldButtonDlg() : CFactoryObjectLinkBaseDlg(L"IDD_FACTORY_FIELD_BUTTON") {
  MapControl(IDC_FIELD_VALUE, BN_CLICKED, [this] { OnLinkClicked(); });
}

// An estimate of 6 units per character and a fixed height of 13, without measuring the font.
// "Open" gives 24 by 13, an empty text 0 by 13.
FieldTextSize FieldTextExtent(const std::wstring& text) {
  return {static_cast<LONG>(text.size()) * 6, 13};
}

BOOL CFactoryObjectFieldButtonDlg::OnInitDialog() {
  const FieldTextSize size = FieldTextExtent(GetCaptionText());
  // Adds 20 to the width and 10 to the height as room around the caption: "Open" makes a button of
  // 44 by 23.
  if (ui::CWnd* button = GetDlgItem(GetValueCtrlId())) button->MoveWindow(0, 0, size.cx + 20, size.cy + 10);
  return CFactoryObjectLinkBaseDlg::OnInitDialog();
}

// ---------------------------------------------------------------- numbers

CFactoryObjectFieldNumberParamDlg::CFactoryObjectFieldNumberParamDlg()
    : CFactoryObjectNumberEditorBase(L"IDD_FACTORY_NUMBER_FORMAT") {
  MapValueChange(CBN_SELCHANGE);
}

// The add button has to be subclassed before OnInitDialog sends it BRO_ADDBTN_BIND. The object is
// handed over only if attaching succeeded; otherwise it is deleted here.
void CFactoryObjectFieldNumberParamDlg::SubclassControls() {
  auto button = std::make_unique<CBroAddButton>();
  if (button->SubclassDlgItem(IDC_FIELD_ADD_FORMAT, this)) Adopt(std::move(button));
}

BOOL CFactoryObjectFieldNumberParamDlg::OnInitDialog() {
  const BOOL result = CFactoryObjectNumberEditorBase::OnInitDialog();  // the add button is subclassed there
  const CFactoryObjectDefinition* definition = GetField() ? GetField()->GetDefinition() : nullptr;
  // The formats of the definition's object type (number 1) are its kind.
  const LONG kind = definition ? definition->GetNumber(1) : 0;
  CPtxDataExchange dx(this, false);
  CB_FillFormatNumeracji(CRtInstance::GetConnection().get(), dx, GetValueCtrlId(), kind, 0);
  if (ui::CWnd* button = GetDlgItem(IDC_FIELD_ADD_FORMAT); button && GetDlgItem(GetValueCtrlId())) {
    auto factory = CRtInstance::GetDataFactory();
    BRO_ADDBTN_INFO info;
    info.hwndCombo = GetDlgItem(GetValueCtrlId())->GetSafeHwnd();
    info.clsid = CLSID_NumberingFormatEntry;
    com::Variant creation(int32_t{kind});
    info.creation = creation;
    info.provider = static_cast<IUnknown*>(factory.get());
    // SendMessage returns only after the message has been handled, so the local info and the
    // objects it refers to are alive throughout. A posted message would arrive with a dangling
    // pointer.
    button->SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  }
  return result;
}

void CFactoryObjectFieldNumberParamDlg::AddFlexConstraints() {
  CFactoryObjectNumberEditorBase::AddFlexConstraints();
  MoveWithRightEdge(IDC_FIELD_ADD_FORMAT);
}

void CFactoryObjectFieldNumberParamDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  DLX_CBIdent(dx, GetValueCtrlId(), value);
}

bool CFactoryObjectFieldNumberParamDlg::ControlToValue(CPtxDataExchange& dx, com::Variant& value) {
  return DSX_CBIdent(dx, GetValueCtrlId(), value, VT_I4);
}

// Creates the numbering component together with the dialog. If the component lacks the interface,
// numbering_ stays empty and the methods here skip previews and number taking; any other failure
// throws out of the constructor.
CFactoryObjectFieldNumberDlg::CFactoryObjectFieldNumberDlg()
    : CFactoryObjectNumberEditorBase(L"IDD_FACTORY_FIELD_NUMBER") {
  MapValueChange(EN_CHANGE);
  MapControl(IDC_FIELD_CAPTION, CBN_SELCHANGE, [this] {
    auto* chooser = GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_CAPTION);
    // An index below 0 means that no method is selected. The item data, not the position in the
    // list, is the method number passed on.
    if (chooser && chooser->GetCurSel() >= 0)
      OnMethodChosen(static_cast<LONG>(chooser->GetItemData(chooser->GetCurSel())));
  });
  com::ComPtr<IUnknown> component;
  com::throw_if_failed(CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, component.put_void()));
  com::throw_if_failed(OleRun(component.get()));
  const HRESULT hr = component->QueryInterface(iid_of<IPtxNumbering>(), numbering_.put_void());
  if (hr != E_NOINTERFACE) com::throw_if_failed(hr);
}

CFactoryObjectFieldNumberDlg::~CFactoryObjectFieldNumberDlg() = default;

// A new row gets the method chooser in place of the plain caption; an existing row, or no row at
// all, gets the plain caption. caption_ and the visible control are switched together, before the
// base's opening runs.
BOOL CFactoryObjectFieldNumberDlg::OnInitDialog() {
  LONG state = 0;
  const bool fresh = GetElement() && RowState(state) && state == PTX_STATE_NEW;
  ui::CWnd* chooser = GetDlgItem(IDC_FIELD_CAPTION);
  ui::CWnd* plain = GetDlgItem(IDC_FIELD_PLAIN_CAPTION);
  if (fresh) {
    caption_ = IDC_FIELD_CAPTION;
    CPtxDataExchange dx(this, false);
    LB_FillMetodaEdycjiNumeru(dx, IDC_FIELD_CAPTION);
    if (chooser) chooser->ShowWindow(SW_SHOW);
    if (plain) plain->ShowWindow(SW_HIDE);
  } else {
    caption_ = IDC_FIELD_PLAIN_CAPTION;
    if (chooser) chooser->ShowWindow(SW_HIDE);
    if (plain) plain->ShowWindow(SW_SHOW);
  }
  return CFactoryObjectNumberEditorBase::OnInitDialog();
}

// For a null value the edit shows a preview of the number; if the format or the preview cannot be
// had, the control is left unchanged. Any other value, VT_EMPTY included, is shown as it is. On a
// new row the edit is then locked until method 0 is chosen in OnMethodChosen.
void CFactoryObjectFieldNumberDlg::ValueToControl(CPtxDataExchange& dx, const VARIANT& value) {
  auto data = RowData();
  if (value.vt == VT_NULL) {
    LONG format = -1;
    if (data && numbering_ && SUCCEEDED(data->GetNumberingFormat(&format))) {
      com::Bstr text;
      auto factory = CRtInstance::GetDataFactory();
      // The number the format would give now; shown only, nothing is taken.
      if (SUCCEEDED(numbering_->PreviewNumber(static_cast<IUnknown*>(factory.get()), data.get(), format, text.put())))
        DLX_Text(dx, GetValueCtrlId(), text.str());
    }
  } else {
    DLX_Text(dx, GetValueCtrlId(), value);
  }
  LONG state = 0;
  if (RowState(state) && state == PTX_STATE_NEW)
    if (ui::CWnd* c = GetDlgItem(GetValueCtrlId())) c->EnableWindow(FALSE);
}

// Shows the message through the host, placed at the value control if there is one. Without a host
// instance nothing is shown.
void CFactoryObjectFieldNumberDlg::Balloon(const std::wstring& title, const std::wstring& text) {
  auto instance = CRtInstance::GetInstance();
  ui::CWnd* value = GetDlgItem(GetValueCtrlId());
  if (instance) instance->ShowMessage(com::Bstr(title), com::Bstr(text), value ? value->GetSafeHwnd() : nullptr);
}

// Applies the numbering method chosen for the row. Method 0 proposes the preview and unlocks the
// edit for typing; method 1 takes a number for real and locks the edit; method 2 only shows the
// predicted number in a balloon and locks the edit, leaving its text and the row's method alone.
// Other numbers do nothing.
void CFactoryObjectFieldNumberDlg::OnMethodChosen(LONG method) {
  try {
    auto data = RowData();
    if (!data || !numbering_) return;
    LONG format = -1;
    if (FAILED(data->GetNumberingFormat(&format))) return;
    const CFactoryObjectDefinition* definition = GetField() ? GetField()->GetDefinition() : nullptr;
    const std::wstring title = definition ? definition->GetText(1) : std::wstring();
    ui::CWnd* value = GetDlgItem(GetValueCtrlId());
    // A negative format means that none is set. Only the methods that need one complain; method 0
    // returns without a message, and nothing is changed in either case.
    if (format < 0) {
      if (method != 0) Balloon(title, kNoNumberingFormat);
      return;
    }
    auto factory = CRtInstance::GetDataFactory();
    IUnknown* provider = static_cast<IUnknown*>(factory.get());
    com::Bstr text;
    CPtxDataExchange dx(this, false);
    if (method == 0) {
      com::throw_if_failed(numbering_->PreviewNumber(provider, data.get(), format, text.put()));
      // If the row refuses the method, the text and the locked state stay as they were, since both
      // are changed only afterwards.
      if (FAILED(data->SetNumberingMethod(0))) return;
      DLX_Text(dx, GetValueCtrlId(), text.str());
      if (value) value->EnableWindow(TRUE);
      OnValueChanged();
    } else if (method == 1) {
      com::throw_if_failed(numbering_->TakeNumber(provider, data.get(), format, text.put()));
      // The row stores -1 for this method, not the chooser's 1, so the two numberings must not be
      // mixed up.
      if (FAILED(data->SetNumberingMethod(-1))) return;
      DLX_Text(dx, GetValueCtrlId(), text.str());
      if (value) value->EnableWindow(FALSE);
      OnValueChanged();
    } else if (method == 2) {
      com::throw_if_failed(numbering_->PreviewNumber(provider, data.get(), format, text.put()));
      Balloon(kPredictedNumber, text.str());
      if (value) value->EnableWindow(FALSE);
    }
  } catch (const com::com_error&) {
    // The handling ends; the value stays as it is.
  }
}
