/*
 * Keeps a grid of sub-rows in step with the recordset under it, the sub-objects behind its rows
 * and the field that owns them. Typed text, check box clicks, drop-down choices and record
 * searches all end in StoreCell, which converts the text, asks the event sink, writes the row,
 * passes it through the sub-object and redraws. The add and edit commands instead open the
 * sub-object's own view and copy its fields into the row. The recordset's cursor is shared by
 * these steps, so a row is located again with MoveToRow before it is used. Cell controls belong to
 * one recordset and are rebuilt when GetRows returns another.
 */
#include "base/customtabs/subgrid.h"

#include <cwctype>

#include "base/customtabs/preview.h"
#include "base/customtabs/types.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "varimo/rtinstance.h"

namespace {

// Text of nothing but white space comes back empty, which StoreCell treats as a cleared cell.
std::wstring trimmed(std::wstring_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::iswspace(text[b])) ++b;
  while (e > b && std::iswspace(text[e - 1])) --e;
  return std::wstring(text.substr(b, e - b));
}

// A string_view need not end in a zero, so the text is copied into a wstring before it becomes a
// BSTR.
com::Bstr bstr(std::wstring_view text) { return com::Bstr(std::wstring(text)); }

com::Variant text_variant(std::wstring_view text) { return com::Variant(std::wstring(text)); }

// The VARTYPE a recordset field of that ADO type holds.
VARTYPE vartype_of(LONG adoType) {
  switch (adoType) {
    case db::adSmallInt: return VT_I2;
    case db::adInteger: return VT_I4;
    case db::adTinyInt:
    case db::adUnsignedTinyInt: return VT_UI1;
    case db::adBigInt: return VT_I8;
    case db::adSingle:
    case db::adDouble: return VT_R8;
    case db::adCurrency:
    case db::adNumeric: return VT_CY;
    case db::adDate:
    case db::adDBDate:
    case db::adDBTimeStamp: return VT_DATE;
    case db::adBoolean: return VT_BOOL;
    // Types not listed are treated as text, so StoreCell keeps what was typed for them.
    default: return VT_BSTR;
  }
}

// Whether two keys are the same 32-bit integer (or the same text).
bool same_key(const VARIANT& a, const VARIANT& b) {
  com::Variant x(a), y(b);
  // A missing key matches nothing, not even another missing key. Otherwise new rows without an id
  // would be taken for one another.
  if (x.is_empty_or_null() || y.is_empty_or_null()) return false;
  com::Variant i, j;
  // Numbers are compared first, so the text "007" equals the integer 7. A key that does not fit 32
  // bits, or is no number, such as "A1", falls through to the text comparison.
  if (SUCCEEDED(VariantChangeType(&i, &x, 0, VT_I4)) && SUCCEEDED(VariantChangeType(&j, &y, 0, VT_I4)))
    return i.lVal == j.lVal;
  return x.to_wstring() == y.to_wstring();
}

// Column names are compared without regard to case and the first match wins. The result is -1 for
// no recordset, an empty name or an unknown column.
LONG field_index(db::Recordset* rows, std::wstring_view name) {
  if (!rows || name.empty()) return -1;
  auto fields = rows->Fields();
  for (LONG i = 0; i < fields->Count(); ++i)
    if (com::iequals(fields->Item(i)->Name(), name)) return i;
  return -1;
}

// Fetches the recordset inside a sub-object through IPtxData. Each failure is thrown as a
// com_error, so callers must run inside a try block or com::guard.
com::ComPtr<db::Recordset> object_rows(IUnknown* object) {
  if (!object) com::throw_error(E_POINTER, L"No sub-object.");
  com::ComPtr<IPtxData> data;
  com::throw_if_failed(object->QueryInterface(IID_IPtxData, data.put_void()));
  com::ComPtr<IUnknown> rs;
  com::throw_if_failed(data->GetRecordset(0, rs.put()));
  auto out = rs.query<db::Recordset>();
  if (!out) com::throw_error(E_NOINTERFACE, L"The sub-object's data is no recordset.");
  return out;
}

void commit_edit(db::Recordset* rows) {
  // Update is called only while an edit or a new row is pending, so this may also follow a copy
  // that wrote no field.
  if (rows->EditMode() != db::adEditNone) rows->Update();
}

// Sets the sub-object's window flag back when the command ends.
struct WindowFlag {
  com::ComPtr<IFactoryObjectData> data;
  explicit WindowFlag(IUnknown* object) {
    // An object without IFactoryObjectData is accepted: data stays null and the destructor then
    // does nothing. If SetWindowClosed fails here, the constructor throws and the destructor does
    // not run.
    if (object && SUCCEEDED(object->QueryInterface(IID_IFactoryObjectData, data.put_void())) && data)
      com::throw_if_failed(data->SetWindowClosed(0));
  }
  ~WindowFlag() {
    if (data) data->SetWindowClosed(VARIANT_TRUE);
  }
};

// Only the exact value VARIANT_TRUE, which is -1, lets a command go on. An event handler that
// writes 1 has refused it.
bool allowed(VARIANT_BOOL allow) { return allow == VARIANT_TRUE; }

}  // namespace

// ---------------------------------------------------------------- columns and controls

db::Recordset* CFactoryObjectSubtypeGridPart::GetRows() const {
  // The container's main recordset takes precedence, and the field's own is used only without one.
  // The pointer is borrowed, so callers do not release it, and it may be null.
  CBaseCnt* container = grid_.GetContainer();
  if (db::Recordset* rs = container ? container->GetMainRecordset() : nullptr) return rs;
  return field_ ? field_->GetRecordset().get() : nullptr;
}

// A column id is not a position in the recordset. It leads to the column's definition, then to its
// field name and from there to the index; -1 means one of these is missing.
LONG CFactoryObjectSubtypeGridPart::GetRecordsetColumn(LONG columnId) const {
  CBaseCnt* container = grid_.GetContainer();
  const varimo::GridColumnDef* def = container ? container->ColumnById(columnId) : nullptr;
  return def ? field_index(GetRows(), def->FieldName()) : -1;
}

std::shared_ptr<IFactoryObjectField> CFactoryObjectSubtypeGridPart::GetColumnField(LONG columnId) const {
  db::Recordset* rows = GetRows();
  const LONG index = GetRecordsetColumn(columnId);
  if (!field_ || !rows || index < 0 || index >= rows->Fields()->Count()) return nullptr;
  const std::wstring name = rows->Fields()->Item(index)->Name();
  const CFactoryObjectDefinition& d = field_->GetItemDefinition();
  // The definition is searched by database column first and by field name second.
  // RegisterUserControls uses the same order, so a cell's field and its control agree.
  if (auto f = d.FindFieldByColumn(name)) return f;
  return d.FindFieldByName(name);
}

CGridCellControl* CFactoryObjectSubtypeGridPart::GetCellControl(UINT id) const {
  for (const auto& c : controls_)
    if (c.first == id) return c.second.get();
  return nullptr;
}

void CFactoryObjectSubtypeGridPart::RegisterUserControls() {
  db::Recordset* rows = GetRows();
  // This destroys the old controls, so a pointer obtained from GetCellControl must not be kept
  // across a registration.
  controls_.clear();
  control_ids_.clear();
  // Noted before the early return below, so EnsureControls does not try again for the same
  // recordset when there is no field.
  registered_for_ = rows;
  if (!rows || !field_) return;
  auto fields = rows->Fields();
  // Holds one entry per recordset field, with 0 meaning no control. Control ids follow the field's
  // index, not the number of controls made: the field at index 2 gets kSubtypeCellControlBase + 2
  // even if the first two have none.
  control_ids_.assign(static_cast<size_t>(fields->Count()), 0);
  const CFactoryObjectDefinition& d = field_->GetItemDefinition();
  for (LONG i = 0; i < fields->Count(); ++i) {
    const std::wstring name = fields->Item(i)->Name();
    auto field = d.FindFieldByColumn(name);
    if (!field) field = d.FindFieldByName(name);
    auto* context = FieldAs<IFieldGridColumnContext>(field);
    if (!context) continue;
    const UINT id = kSubtypeCellControlBase + static_cast<UINT>(i);
    try {
      // An edit control is made only in an editing grid and for a field that may be written. Other
      // cells get the static control, which just displays.
      CGridCellControl* control = edit_ && !field->IsReadOnly() ? context->CreateCellEditControl(&grid_)
                                                                 : context->CreateCellStaticControl(&grid_);
      if (!control) continue;
      controls_.emplace_back(id, std::unique_ptr<CGridCellControl>(control));
      control_ids_[static_cast<size_t>(i)] = id;
    } catch (const com::com_error&) {
      // A field whose list cannot be read shows its raw values.
    }
  }
}

void CFactoryObjectSubtypeGridPart::EnsureControls() {
  db::Recordset* rows = GetRows();
  // Recordsets are compared by address. A new one triggers registration, while a missing one
  // leaves the present controls alone.
  if (rows && rows != registered_for_) RegisterUserControls();
}

void CFactoryObjectSubtypeGridPart::Customize(const varimo::GridColumnDef& column, ui::CellStyle& style) {
  EnsureControls();
  const LONG index = field_index(GetRows(), column.FieldName());
  if (index < 0) return;
  const auto field = GetColumnField(column.columnId);
  // The size check is needed because the id table is empty when registration found no field.
  const UINT id = static_cast<size_t>(index) < control_ids_.size() ? control_ids_[static_cast<size_t>(index)] : 0;
  // The id travels in the cell style, and ControlText later uses it to find the control that turns
  // the value into text.
  if (field && id) style.control = static_cast<int>(id);
  if (field && field->IsReadOnly()) {
    style.readOnly = true;
    if (field->GetType() == kFieldSelect && id) style.textColor = kButtonShadowColor;
  }
}

bool CFactoryObjectSubtypeGridPart::ControlText(const ui::CellStyle& style, const VARIANT& value, std::wstring& text) {
  // Ids below the base were not handed out here. False tells the caller that no text was supplied.
  if (style.control < static_cast<int>(kSubtypeCellControlBase)) return false;
  CGridCellControl* control = GetCellControl(static_cast<UINT>(style.control));
  if (!control) return false;
  text = control->DisplayText(value);
  return true;
}

// ---------------------------------------------------------------- rows and sub-objects

bool CFactoryObjectSubtypeGridPart::MoveToRow(db::Recordset* rows, int row) const {
  if (!rows || row < 0 || row >= grid_.GetDataRowCount() || rows->RecordCount() <= 0) return false;
  com::Variant id;
  // A row with an id is found by comparing it with the first column, so the grid and the recordset
  // need not be in the same order. An id that is not found gives false and does not fall back to
  // the position.
  if (grid_.GetIdFromRow(row, &id) && !id.is_empty_or_null()) {
    auto key = rows->Fields()->Item(LONG{0});
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext())
      if (same_key(key->Value(), id)) return true;
    return false;
  }
  if (row >= rows->RecordCount()) return false;
  // Grid rows count from 0 and AbsolutePosition from 1, so grid row 0 is position 1.
  rows->AbsolutePosition(row + 1);
  return !rows->EndOfFile();
}

com::ComPtr<IFactoryObjectData> CFactoryObjectSubtypeGridPart::RowData() const {
  com::ComPtr<IFactoryObjectData> data;
  // The event sink is also asked for the record's data. The result is null if there is no sink or
  // it does not offer that interface.
  if (events_) events_->QueryInterface(IID_IFactoryObjectData, data.put_void());
  return data;
}

void CFactoryObjectSubtypeGridPart::RowsChanged() {
  if (!field_) return;
  // With the record at hand the field refreshes its sub-type through it. Without it, only a
  // temporary table that already exists is dropped and filled again.
  if (auto data = RowData()) {
    field_->RefreshSubtype(data.get());
  } else if (field_->TempTableExists()) {
    // No record to tell: the rows' table is made again all the same.
    field_->DropTempTable();
    field_->FillTempTable();
  }
}

// Finds the sub-object by the key in the current row's first column. A key that is null or no
// 32-bit number is passed on as id 0. Failures give null, so callers treat them as a row without
// an object.
com::ComPtr<IUnknown> CFactoryObjectSubtypeGridPart::GetRowObject(db::Recordset* rows) {
  if (!handler_ || !rows) return nullptr;
  try {
    com::Variant key = rows->Fields()->Item(LONG{0})->Value();
    LONG id = 0;
    com::Variant n;
    if (!key.is_empty_or_null() && SUCCEEDED(VariantChangeType(&n, &key, 0, VT_I4))) id = n.lVal;
    com::ComPtr<IUnknown> object;
    if (FAILED(handler_->GetSubObject(id, object.put()))) return nullptr;
    return object;
  } catch (const com::com_error&) {
    return nullptr;
  }
}

com::ComPtr<IUnknown> CFactoryObjectSubtypeGridPart::NewRowObject() {
  if (!handler_) return nullptr;
  com::ComPtr<IUnknown> object;
  // Unlike in GetRowObject, a failure is thrown here. Null means only that there is no handler or
  // that it returned no object.
  com::throw_if_failed(handler_->CreateSubObject(object.put()));
  return object;
}

// The handler takes the object first and the row is begun afterwards. CopyObjectToRow then fills
// and commits it. The new row stays current, and StoreCell relies on that to write the typed value
// into it.
HRESULT CFactoryObjectSubtypeGridPart::AddRowFromObject(db::Recordset* rows, IUnknown* object) {
  if (!handler_) return S_FALSE;
  HRESULT hr = handler_->AddSubObject(object);
  if (FAILED(hr)) return hr;
  hr = com::guard([&]() -> HRESULT {
    if (!rows) return E_POINTER;
    rows->AddNew();
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CopyObjectToRow(rows, object);
}

void CFactoryObjectSubtypeGridPart::CopyRowToObject(db::Recordset* rows, IUnknown* object) {
  try {
    auto target = object_rows(object)->Fields();
    auto source = rows->Fields();
    for (LONG i = 0; i < source->Count(); ++i) {
      db::Field* from = source->Item(i);
      // Fields are matched by name, so the two recordsets may order their columns differently.
      target->Item(from->Name())->Value(from->Value());
    }
  } catch (const com::com_error&) {
    // What was copied stays; the rest is not reported.
  }
}

HRESULT CFactoryObjectSubtypeGridPart::CopyObjectToRow(db::Recordset* rows, IUnknown* object) {
  if (!handler_) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    if (!rows) return E_POINTER;
    auto source = object_rows(object)->Fields();
    auto target = rows->Fields();
    for (LONG i = 0; i < source->Count(); ++i) {
      db::Field* from = source->Item(i);
      // An object may have more fields than the grid's rows. Those without a column are skipped,
      // because asking Item for an unknown name would throw and end the copy.
      if (field_index(rows, from->Name()) >= 0) target->Item(from->Name())->Value(from->Value());
    }
    commit_edit(rows);
    return S_OK;
  });
}

void CFactoryObjectSubtypeGridPart::RefreshRowsFromObjects() {
  db::Recordset* rows = GetRows();
  if (!rows || rows->RecordCount() <= 0) return;
  // A bookmark exists only on a row, so at either end of the recordset nothing is remembered and
  // nothing is restored.
  const com::Variant mark = rows->EndOfFile() || rows->BOF() ? com::Variant() : rows->Bookmark();
  struct Restore {
    db::Recordset* rows;
    const com::Variant& mark;
    // Runs when a copy in the loop throws as well. Its own error is swallowed, because an
    // exception leaving a destructor would end the program.
    ~Restore() {
      try {
        if (!mark.is_empty_or_null()) rows->Bookmark(mark);
      } catch (const com::com_error&) {
      }
    }
  } restore{rows, mark};
  for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
    auto object = GetRowObject(rows);
    if (object) com::throw_if_failed(CopyObjectToRow(rows, object.get()));
  }
}

void CFactoryObjectSubtypeGridPart::Redraw() {
  db::Recordset* rows = GetRows();
  if (CBaseCnt* container = grid_.GetContainer(); container && container->GetMainRecordset())
    com::throw_if_failed(container->Refresh());
  if (rows && rows->RecordCount() > 0) {
    // Redrawing leaves both the cursor and the grid on the first row. A caller that wants another
    // row selected must do so afterwards, as StoreCell does.
    rows->MoveFirst();
    grid_.SetCurrentRow(0);
  }
}

// ---------------------------------------------------------------- the cell cycle

void CFactoryObjectSubtypeGridPart::SetCellControlText(int row, LONG columnId, std::wstring text) {
  // The text is only remembered with its cell here. Nothing reaches the row until OnValidateCell
  // or CommitActiveCell hands it to StoreCell.
  active_ = Active{true, row, columnId, std::move(text)};
}

// Three outcomes are told apart: yes for a stored value, no for a text or cell that was refused,
// and failed for an error thrown on the way.
CFactoryObjectSubtypeGridPart::Stored CFactoryObjectSubtypeGridPart::StoreCell(int row, LONG columnId,
                                                                               std::wstring_view typed) {
  // Cleared before anything else, so a refused or failed text is not stored a second time by a
  // later validation.
  active_.on = false;
  if (read_only_) return Stored::no;
  try {
    const std::wstring text = trimmed(typed);
    db::Recordset* rows = GetRows();
    const LONG index = GetRecordsetColumn(columnId);
    if (!rows || index < 0) com::throw_error(E_INVALIDARG, L"The grid has no such cell.");
    const std::wstring column = rows->Fields()->Item(index)->Name();
    const auto field = GetColumnField(columnId);
    if (FieldIsReadOnly(field.get())) return Stored::no;

    // The cell's value of the text: its control's, else the column's type.
    EnsureControls();
    com::Variant value;
    const UINT id = static_cast<size_t>(index) < control_ids_.size() ? control_ids_[static_cast<size_t>(index)] : 0;
    if (CGridCellControl* control = id ? GetCellControl(id) : nullptr) {
      // UserValue returns a message when it rejects the text. The message is not passed on; the
      // outcome is simply no.
      if (!control->UserValue(text, &value).empty()) return Stored::no;
    } else if (text.empty()) {
      value = com::Variant::null();
    } else {
      com::Variant source = text_variant(text);
      const VARTYPE vt = vartype_of(rows->Fields()->Item(index)->Type());
      // A check box click arrives as "1" or "0" and becomes true or false directly. Other text
      // must be convertible to the column's type or it is refused.
      if (vt == VT_BOOL && (text == L"1" || text == L"0")) value = com::Variant(text == L"1");
      else if (FAILED(VariantChangeType(&value, &source, 0, vt))) return Stored::no;
    }

    // The line after the last data row adds a row. With three data rows, rows 0 to 2 are edited
    // and row 3 appends.
    const bool append = row == grid_.GetDataRowCount();
    if (!append && !MoveToRow(rows, row)) com::throw_error(E_INVALIDARG, L"The grid has no such row.");
    const com::Variant columnName = text_variant(field ? field->GetName() : column);
    if (events_) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      const com::Bstr name = bstr(name_);
      // The sink is asked before anything is written, so a refusal leaves the row and the
      // sub-object as they were. Row numbers given to events count from 1.
      com::throw_if_failed(append ? events_->BeforeNewRowCell(name.get(), columnName, text_variant(text), &allow)
                                  : events_->BeforeRowCell(name.get(), row + 1, columnName, text_variant(text), &allow));
      if (!allowed(allow)) return Stored::no;
    }
    if (append) {
      auto object = NewRowObject();
      if (!object) com::throw_error(E_POINTER, L"The sub-type gave no new sub-row.");
      com::throw_if_failed(AddRowFromObject(rows, object.get()));
    }
    rows->Fields()->Item(index)->Value(value);
    // The field's own commit comes after the plain write, so a search field can put its chosen id
    // into the cell. Whatever is still pending is then committed by the next line.
    if (auto* context = FieldAs<IFieldGridColumnContext>(field)) context->CommitCellValue(&grid_, 0);
    commit_edit(rows);
    // Counted after the commit, so an appended row is included: adding to three rows gives number
    // 4, which is grid row 3.
    const LONG number = append ? rows->RecordCount() : row + 1;
    if (events_) {
      const com::Bstr name = bstr(name_);
      com::throw_if_failed(append ? events_->AfterNewRowCell(name.get(), number)
                                  : events_->AfterRowCell(name.get(), number));
    }
    // The row goes into the sub-object, the definition reacts to the changed field, and the object
    // is copied back. Other fields that the reaction changed thus reach the row too.
    if (auto object = GetRowObject(rows)) {
      CopyRowToObject(rows, object.get());
      if (field) {
        com::ComPtr<IFactoryObjectData> data;
        object->QueryInterface(IID_IFactoryObjectData, data.put_void());
        CFactoryObjectDefinition* d = field->GetDefinition();
        if (d && data) d->OnFieldValueChanged(data.get(), field->GetName());
        com::throw_if_failed(CopyObjectToRow(rows, object.get()));
      }
    }
    // While this is set, Refresh returns at once, so a refresh triggered by the steps below does
    // not copy the objects over the rows in the middle of the command. Clear resets it even if one
    // of them throws.
    busy_ = true;
    struct Clear {
      bool& busy;
      ~Clear() { busy = false; }
    } clear{busy_};
    RowsChanged();
    Redraw();
    // Redraw has selected the first row, so the stored row is selected again as the last step.
    grid_.SetCurrentRow(number - 1);
    return Stored::yes;
  } catch (const com::com_error&) {
    return Stored::failed;
  }
}

BOOL CFactoryObjectSubtypeGridPart::OnValidateCell(int row, LONG columnId) {
  if (!active_.on || active_.row != row || active_.column != columnId) return TRUE;
  // Only an error keeps the user in the cell. A refused text gives TRUE, so the cell can be left
  // and the old value stays.
  return StoreCell(row, columnId, active_.text) == Stored::failed ? FALSE : TRUE;
}

HRESULT CFactoryObjectSubtypeGridPart::CommitActiveCell() {
  // With no text waiting there is nothing to commit, and that counts as success.
  if (!active_.on) return S_OK;
  return OnValidateCell(active_.row, active_.column) ? S_OK : E_FAIL;
}

HRESULT CFactoryObjectSubtypeGridPart::UserSetCell(int row, LONG columnId, std::wstring_view text) {
  switch (StoreCell(row, columnId, text)) {
    case Stored::yes: return S_OK;
    case Stored::no: return S_FALSE;
    default: return E_FAIL;
  }
}

// ---------------------------------------------------------------- keys and mouse

bool CFactoryObjectSubtypeGridPart::CurrentCell(int* row, LONG* columnId) const {
  int r = -1, c = -1;
  CBaseCnt* container = grid_.GetContainer();
  if (!container || !grid_.GetCurrentCell(&r, &c) || r < 0 || c < 0) return false;
  // The grid counts shown columns only. If column 0 is hidden, shown[0] is 1, and the id must be
  // read from Columns()[1].
  const auto& shown = container->ShownColumns();
  if (static_cast<size_t>(c) >= shown.size()) return false;
  *row = r;
  *columnId = container->Columns()[static_cast<size_t>(shown[static_cast<size_t>(c)])].columnId;
  return true;
}

BOOL CFactoryObjectSubtypeGridPart::PreTranslateMessage(MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)) return FALSE;
  int row = -1;
  LONG column = 0;
  if (!CurrentCell(&row, &column)) return FALSE;
  const auto field = GetColumnField(column);
  if (FieldIsReadOnly(field.get())) return TRUE;
  const LONG type = field ? field->GetType() : -1;
  if (msg->message == WM_KEYUP) {
    // The box is toggled when the key is released, so holding the space bar down, which repeats
    // WM_KEYDOWN, changes it only once.
    if (msg->wParam == VK_SPACE && type == kFieldCheck) DoLButtonUp(row, column);
    return FALSE;
  }
  // Enter in a date cell stores the waiting text at once and is consumed, whatever the outcome of
  // the validation.
  if (msg->wParam == VK_RETURN && type == kFieldDate && active_.on) {
    OnValidateCell(active_.row, active_.column);
    return TRUE;
  }
  if (msg->wParam == VK_F2 && edit_ && FieldAs<IFactoryObjectFieldNavutoKind>(field)) {
    DoLButtonDblClk(row, column);
    return TRUE;
  }
  return FALSE;
}

BOOL CFactoryObjectSubtypeGridPart::DoLButtonUp(int row, LONG columnId) {
  const auto field = GetColumnField(columnId);
  if (!field || field->GetType() != kFieldCheck || field->IsReadOnly()) return FALSE;
  db::Recordset* rows = GetRows();
  const LONG index = GetRecordsetColumn(columnId);
  bool checked = false;
  if (rows && index >= 0 && MoveToRow(rows, row)) {
    const com::Variant v = rows->Fields()->Item(index)->Value();
    // A null or empty value counts as unchecked, and so does a row that cannot be reached.
    // Clicking the box in the line after the last row therefore adds a row with the box ticked.
    checked = v.vt == VT_BOOL ? v.boolVal != VARIANT_FALSE : !v.is_empty_or_null() && v.to_long() != 0;
  }
  return StoreCell(row, columnId, checked ? L"0" : L"1") == Stored::yes;
}

BOOL CFactoryObjectSubtypeGridPart::DoLButtonDblClk(int row, LONG columnId) {
  if (!edit_ || read_only_) return FALSE;
  const auto field = GetColumnField(columnId);
  auto* search = FieldAs<IFactoryObjectFieldNavutoKind>(field);
  if (!search || field->IsReadOnly()) return FALSE;
  try {
    // The search edit is prepared on first use only, and an edit that is already prepared is used
    // again.
    if (!search->IsSearchPrepared()) search->PrepareSearchEdit();
    CBroSenseSub& edit = search->GetSearchEdit();
    if (!edit.ShowDictWnd()) return FALSE;
    const com::Variant id = edit.GetId();
    com::Variant n;
    if (id.is_empty_or_null() || FAILED(VariantChangeType(&n, &id, 0, VT_I4))) return FALSE;
    // StoreCell takes text, so the chosen record is handed over as its text and the cell's control
    // finds the value for it, just as if it had been typed.
    return StoreCell(row, columnId, edit.TextOfId(n.lVal).value_or(std::wstring())) == Stored::yes;
  } catch (const com::com_error&) {
    return FALSE;
  }
}

BOOL CFactoryObjectSubtypeGridPart::OnDropDownSelected(int row, LONG columnId, std::wstring_view text) {
  const auto field = GetColumnField(columnId);
  if (!field || field->IsReadOnly()) return FALSE;
  // Goes the same way as typed text. A refusal and an error both come back as FALSE.
  return StoreCell(row, columnId, text) == Stored::yes;
}

// ---------------------------------------------------------------- row commands

int CFactoryObjectSubtypeGridPart::SelectedRow() const {
  const auto selected = grid_.GetSelectedRows();
  // Edit and delete work on a single row. With none or several selected the result is -1, and
  // those commands then do nothing.
  return selected.size() == 1 ? selected.front() : -1;
}

HRESULT CFactoryObjectSubtypeGridPart::AddSubRow() {
  if (read_only_) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    auto object = NewRowObject();
    if (!object) return S_FALSE;
    HRESULT result = S_FALSE;
    {
      // The preview and the window flag live in this inner block, so both are gone before the grid
      // is redrawn, also when the command ends early.
      auto preview = MakeSubRowPreview(object.get(), field_);
      WindowFlag flag(object.get());
      com::ComPtr<IPtxItemView> view;
      com::throw_if_failed(object->QueryInterface(IID_IPtxItemView, view.put_void()));
      // S_OK means the user accepted the view. Any other success code counts as cancelled: the
      // object is not added and the command returns S_FALSE.
      const HRESULT shown = view->OpenView(nullptr, CRtInstance::GetInstance().get());
      if (FAILED(shown)) return shown;
      VARIANT_BOOL allow = VARIANT_TRUE;
      if (shown == S_OK && events_)
        com::throw_if_failed(events_->BeforeAddSubRow(bstr(name_).get(), preview.get(), &allow));
      if (shown == S_OK && allowed(allow)) {
        db::Recordset* rows = GetRows();
        com::throw_if_failed(AddRowFromObject(rows, object.get()));
        RowsChanged();
        if (events_)
          com::throw_if_failed(events_->AfterAddSubRow(bstr(name_).get(), (rows ? rows->RecordCount() : 0) + 1));
        result = S_OK;
      }
    }
    // Reached after a cancelled or refused command as well, so the grid goes back to its first row
    // in those cases too.
    Redraw();
    return result;
  });
}

HRESULT CFactoryObjectSubtypeGridPart::EditSubRow() {
  if (read_only_) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    const int row = SelectedRow();
    db::Recordset* rows = GetRows();
    if (row < 0 || !MoveToRow(rows, row)) return S_FALSE;
    auto object = GetRowObject(rows);
    if (!object) return S_FALSE;
    HRESULT result = S_FALSE;
    {
      auto preview = MakeSubRowPreview(object.get(), field_);
      WindowFlag flag(object.get());
      com::ComPtr<IPtxItemView> view;
      com::throw_if_failed(object->QueryInterface(IID_IPtxItemView, view.put_void()));
      const HRESULT shown = view->OpenView(nullptr, CRtInstance::GetInstance().get());
      if (FAILED(shown)) return shown;
      VARIANT_BOOL allow = VARIANT_TRUE;
      if (shown == S_OK && events_)
        com::throw_if_failed(events_->BeforeEditSubRow(bstr(name_).get(), row + 1, preview.get(), &allow));
      if (shown == S_OK && allowed(allow)) {
        // The cursor may have moved while the view was open or the event handler ran. Without
        // finding the row again, the object could be copied into another one.
        if (!MoveToRow(rows, row)) return E_FAIL;
        com::throw_if_failed(CopyObjectToRow(rows, object.get()));
        RowsChanged();
        if (events_) com::throw_if_failed(events_->AfterEditSubRow(bstr(name_).get(), row + 1));
        result = S_OK;
      }
    }
    Redraw();
    return result;
  });
}

// The row is removed from the recordset and RowsChanged then carries the change on. Both events
// get the number the row had before the deletion.
HRESULT CFactoryObjectSubtypeGridPart::DeleteSubRow() {
  if (read_only_) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    const int row = SelectedRow();
    db::Recordset* rows = GetRows();
    if (row < 0 || !MoveToRow(rows, row)) return S_FALSE;
    if (events_) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      com::throw_if_failed(events_->BeforeDeleteSubRow(bstr(name_).get(), row + 1, &allow));
      if (!allowed(allow)) return S_FALSE;
    }
    rows->Delete(db::adAffectCurrent);
    RowsChanged();
    if (events_) com::throw_if_failed(events_->AfterDeleteSubRow(bstr(name_).get(), row + 1));
    Redraw();
    return S_OK;
  });
}

BOOL CFactoryObjectSubtypeGridPart::OnDeleteRow(int row) {
  if (!edit_ || read_only_) return FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    db::Recordset* rows = GetRows();
    // The line after the last row holds no data, so it cannot be deleted. S_FALSE makes the method
    // answer FALSE.
    if (row < 0 || row >= grid_.GetDataRowCount() || !MoveToRow(rows, row)) return S_FALSE;
    if (events_) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      com::throw_if_failed(events_->BeforeGridDeleteRow(bstr(name_).get(), row + 1, &allow));
      if (!allowed(allow)) return S_FALSE;
    }
    rows->Delete(db::adAffectCurrent);
    Redraw();
    if (events_) com::throw_if_failed(events_->AfterGridDeleteRow(bstr(name_).get(), row + 1));
    RowsChanged();
    return S_OK;
  });
  // Only a completed deletion gives TRUE. A refusal by the sink and an error both give FALSE.
  return hr == S_OK;
}

LRESULT CFactoryObjectSubtypeGridPart::Refresh() {
  if (busy_) return 0;
  // Errors end in guard and its result is dropped, so the caller gets 0 in any case.
  com::guard([&]() -> HRESULT {
    RefreshRowsFromObjects();
    Redraw();
    return S_OK;
  });
  return 0;
}

// ---------------------------------------------------------------- construction

std::unique_ptr<CFactoryObjectSubtypeListGrid> MakeSubtypeListGrid(CBaseCnt& container) {
  auto grid = std::make_unique<CFactoryObjectSubtypeListGrid>();
  // The container receives only a raw pointer. The returned unique_ptr owns the grid, so the
  // caller must keep it for as long as the container uses it.
  container.AttachGrid(grid.get());
  return grid;
}

std::unique_ptr<CFactoryObjectSubtypeEditGrid> MakeSubtypeEditGrid(CBaseCnt& container) {
  auto grid = std::make_unique<CFactoryObjectSubtypeEditGrid>();
  // Ownership is as in MakeSubtypeListGrid: the caller holds the grid, the container only refers
  // to it.
  container.AttachGrid(grid.get());
  return grid;
}
