/*
 * Implements what the custom fields have in common: reading and writing their column in the
 * record's row, recomputing values from SQL, and checking required and unique fields.
 * PrepareSqlDependencies collects the tags of a field's SQL texts, which FillSqlParameters later
 * replaces for a row. When a field, the main object or an event changes, the handlers reload the
 * choices, recalculate the value or do both; a value that really changed is then reported to the
 * editor window, the definition and the data object, which can set off further fields. The
 * installed checks are shared by all fields and guarded by a mutex.
 */
#include "base/customtabs/field.h"

#include <cwctype>
#include <mutex>

#include "base/customtabs/definition.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
#include "varimo/rtinstance.h"
#include "base/object/object.h"

namespace {

std::mutex& checks_mutex() {
  static std::mutex m;
  return m;
}
FieldChecks& checks() {
  static FieldChecks c;
  return c;
}

// The record's row: recordset 0 of the data object.
HRESULT row_of(IFactoryObjectData* dataObject, com::ComPtr<db::Recordset>& row) {
  if (!dataObject) return E_POINTER;
  com::ComPtr<IPtxData> data;
  if (FAILED(dataObject->QueryInterface(IID_IPtxData, data.put_void())) || !data) return E_POINTER;
  com::ComPtr<IUnknown> unk;
  HRESULT hr = data->GetRecordset(0, unk.put());
  if (FAILED(hr)) return hr;
  row = unk.query<db::Recordset>();
  return row ? S_OK : E_NOINTERFACE;
}

}  // namespace

// Asks for IUnknown first because only that pointer is the same for every interface of a COM
// object, then casts to the C++ class. The result is not counted: it is valid only while the
// caller holds recordObject. Null when the object is of another class.
CComPtxObject* RecordBusinessObject(IUnknown* recordObject) {
  if (!recordObject) return nullptr;
  com::ComPtr<IUnknown> identity;
  recordObject->QueryInterface(IID_IUnknown, identity.put_void());
  return dynamic_cast<CComPtxObject*>(identity.get());
}

// A field the user cannot see gets a wording that does not point at it. Any other error code
// leaves text as it was, so the caller can pass in a default.
void ValidationMessage(IFactoryObjectField& field, HRESULT hr, std::wstring& text) {
  const bool shown = field.IsVisibleOnTab();
  if (hr == FO_E_REQUIRED) text = shown ? L"Pole jest wymagane" : L"Należy wypełnić wszystkie wymagane pola";
  else if (hr == FO_E_NOT_UNIQUE) text = L"Wartość pola musi być unikalna";
  else if (hr == FO_E_NUMBER_USED)
    text = shown ? L"Podany numer jest już wykorzystywany." : L"Nadany numer jest już wykorzystywany.";
}

void SetFieldChecks(FieldChecks c) {
  std::lock_guard g(checks_mutex());
  checks() = std::move(c);
}

// Without a definition the mode is 0, which the change handlers treat as a working mode: only 1
// and 2 stop them.
LONG CFactoryObjectFieldCommonBase::Mode() const { return definition_ ? definition_->GetMode() : 0; }

bool CFactoryObjectFieldCommonBase::IsVisibleOnTab() const {
  return Mode() == 2 ? IsVisibleAsParameter() : visible_on_tab_;
}

bool CFactoryObjectFieldCommonBase::IsWide() const { return Mode() == 2 || wide_; }

// Lets a calculation be written as a bare expression: "1 + 2" is stored as "select 1 + 2", while "
// SELECT 3" is kept as it is, since leading white space and case are ignored. Empty or blank text
// gets no prefix, so an empty calculation stays empty and RecalculateValue skips it.
void CFactoryObjectFieldCommonBase::SetSqlCalculation(std::wstring_view text) {
  sql_calculation_.clear();
  size_t first = 0;
  while (first < text.size() && std::iswspace(text[first])) ++first;
  static constexpr std::wstring_view kSelect = L"select";
  bool select = text.size() - first >= kSelect.size();
  for (size_t i = 0; select && i < kSelect.size(); ++i)
    select = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[first + i]))) == kSelect[i];
  if (first < text.size() && !select) sql_calculation_ = L"select ";
  sql_calculation_ += text;
}

// A field without a column, or whose column is not in the row, reads as Null and succeeds. The
// caller's variant must be initialized, as it is cleared before it takes over the new value; on
// failure it is left untouched.
HRESULT CFactoryObjectFieldCommonBase::ReadValue(IFactoryObjectData* dataObject, VARIANT* value) {
  if (!value) return E_POINTER;
  try {
    com::ComPtr<db::Recordset> row;
    HRESULT hr = row_of(dataObject, row);
    if (FAILED(hr)) return hr;
    auto fields = row->Fields();
    const wchar_t* column = GetColumn();
    com::Variant v = com::Variant::null();
    if (column && FieldsContainColumn(fields.get(), column)) v = fields->Item(column)->Value();
    VariantClear(value);
    *value = v.detach();
    return S_OK;
  } catch (const com::com_error& e) {
    return e.hr();
  }
}

HRESULT CFactoryObjectFieldCommonBase::WriteValue(IFactoryObjectData* dataObject, const VARIANT& value) {
  try {
    com::ComPtr<db::Recordset> row;
    HRESULT hr = row_of(dataObject, row);
    if (FAILED(hr)) return hr;
    const wchar_t* column = GetColumn();
    // Unlike reading, writing to a field without a column is an error, so a value is not lost
    // silently.
    if (!column) return DISP_E_MEMBERNOTFOUND;
    row->Fields()->Item(column)->Value(com::Variant(value));
    return S_OK;
  } catch (const com::com_error& e) {
    return e.hr();
  }
}

void CFactoryObjectFieldCommonBase::NotifyPage() {
  // SendMessage returns only after the window has handled the message, so the new value must
  // already be in the row when this is called.
  if (IsWindow(window_)) SendMessage(window_, WM_FIELD_SHOW_VALUE, 0, 0);
}

void CFactoryObjectFieldCommonBase::NotifyChoicesChanged() {
  if (IsWindow(window_)) SendMessage(window_, WM_FIELD_RELOAD_CHOICES, 0, 0);
}

LONG CFactoryObjectFieldCommonBase::GetErrorControlId() {
  // The first message argument selects the control: 0 asks for the one to show an error at, 1 for
  // the main one. Without a window the answer is 0.
  return IsWindow(window_) ? static_cast<LONG>(SendMessage(window_, WM_FIELD_CONTROL_ID, 0, 0)) : 0;
}

LONG CFactoryObjectFieldCommonBase::GetMainControlId() {
  return IsWindow(window_) ? static_cast<LONG>(SendMessage(window_, WM_FIELD_CONTROL_ID, 1, 0)) : 0;
}

namespace {
// The select part (select, dictionary, personnel and link fields) of a field.
const IFactoryObjectFieldSelect* SelectPart(const CFactoryObjectFieldCommonBase* field) {
  return dynamic_cast<const IFactoryObjectFieldSelect*>(field);
}
}  // namespace

void CFactoryObjectFieldCommonBase::PrepareSqlDependencies() {
  if (!definition_) return;
  parameters_.Parse(sql_calculation_);
  if (const auto* select = SelectPart(this)) {
    parameters_.Parse(select->GetCondition());
    // The SQL's own tags too; "{filtr}" is the condition's place, no tag.
    std::wstring sql = select->GetSql();
    // Seven is the length of "{filtr}". Each pass shortens the text, so the loop ends when no
    // placeholder is left.
    for (size_t at; (at = sql.find(L"{filtr}")) != std::wstring::npos;) sql.erase(at, 7);
    parameters_.Parse(sql);
  }
}

HRESULT CFactoryObjectFieldCommonBase::GetValueAsSql(IFactoryObjectData* dataObject, std::wstring& sql) {
  com::Variant value;
  HRESULT hr = ReadValue(dataObject, &value);
  if (FAILED(hr)) return hr;
  sql = SqlLiteral(value, type_ == kFieldDate);
  return S_OK;
}

HRESULT CFactoryObjectFieldCommonBase::FillSqlParameters(IFactoryObjectData* dataObject, std::wstring& sql) {
  return com::guard([&]() -> HRESULT {
    parameters_.ApplyAll(dataObject, sql);
    return S_OK;
  });
}

// A text depends on the field when it holds the plain tag or the start of an indexed one: for a
// field "Cena" both "{Cena}" and "{Cena[" match, but "{Cena2}" does not. The comparison is
// case-sensitive.
void CFactoryObjectFieldCommonBase::OnFieldChanged(IFactoryObjectData* dataObject, const std::wstring& fieldName) {
  const LONG mode = Mode();
  if (mode == 1 || mode == 2) return;
  const std::wstring tag = L"{" + fieldName + L"}";
  const std::wstring cell = L"{" + fieldName + L"[";
  auto names = [&](const std::wstring& text) {
    return text.find(tag) != std::wstring::npos || text.find(cell) != std::wstring::npos;
  };
  if (const auto* select = SelectPart(this); select && names(select->GetCondition())) NotifyChoicesChanged();
  if (names(sql_calculation_)) RecalculateValue(dataObject);
}

void CFactoryObjectFieldCommonBase::OnMainObjectFieldChanged(IFactoryObjectData* dataObject, const std::wstring& table,
                                                              const std::wstring& column) {
  const LONG mode = Mode();
  if (mode == 1 || mode == 2) return;
  const std::wstring tag = L"{" + table + L"." + column + L"}";
  if (const auto* select = SelectPart(this); select && select->GetCondition().find(tag) != std::wstring::npos)
    NotifyChoicesChanged();
  if (sql_calculation_.find(tag) != std::wstring::npos) RecalculateValue(dataObject);
}

void CFactoryObjectFieldCommonBase::OnEvent(IFactoryObjectData* dataObject, LONG eventBits) {
  const LONG mode = Mode();
  if (mode == 1 || mode == 2) return;
  // Every bit of the event must be among the field's own: with sql_events_ 5, event 4 goes on, but
  // event 6 stops because bit 2 is not included.
  if ((eventBits & ~sql_events_) != 0) return;
  if (SelectPart(this)) NotifyChoicesChanged();
  if (!sql_calculation_.empty()) RecalculateValue(dataObject);
}

void CFactoryObjectFieldCommonBase::OnMainObjectChanged(IFactoryObjectData*) {
  if (Mode() != 3) return;
  if (SelectPart(this) && parameters_.HasMainObjectTag()) NotifyChoicesChanged();
}

void CFactoryObjectFieldCommonBase::RecalculateValue(IFactoryObjectData* dataObject) {
  if (sql_calculation_.empty()) return;
  // The definition can refuse the field a place in the running cascade; the chain of
  // recalculations then ends here.
  if (definition_ && !definition_->JoinCascade(this)) return;
  // Tags are filled in a copy, because the stored text must keep them for the next row.
  std::wstring sql = sql_calculation_;
  com::throw_if_failed(FillSqlParameters(dataObject, sql));
  // An unchanged value ends the chain too: dependent fields are not told and do not recalculate.
  if (!EvaluateSql(dataObject, sql)) return;
  NotifyPage();
  if (definition_) definition_->OnFieldValueChanged(dataObject, name_);
  com::throw_if_failed(dataObject->ComputedValueChanged(com::Bstr(name_)));
}

// Returns true only when the stored value has changed. A failing query, a closed result or one
// without rows gives false, and in these cases the old value stays in the row.
bool CFactoryObjectFieldCommonBase::EvaluateSql(IFactoryObjectData* dataObject, const std::wstring& sql) {
  try {
    // User-written SQL that computes only reads.
    if (!IsReadOnlyQuery(sql)) return false;
    com::ComPtr<db::Command> command = db::Command::Create();
    std::wstring prefix;
    if (auto custom = com::ComPtr<IUnknown>(dataObject).query<IPtxPolaWlasne>()) {
      com::Bstr text;
      com::throw_if_failed(custom->AddSqlPrefix(text.put(), static_cast<IUnknown*>(command.get())));
      prefix = text.str();
    }
    command->CommandText(prefix + sql);
    command->ActiveConnection(CRtInstance::GetConnectionSelect().get());
    com::ComPtr<db::Recordset> rs = command->Execute();
    if (!rs || rs->State() == db::adStateClosed || rs->EndOfFile()) return false;
    com::Variant value = rs->Fields()->Item(LONG{0})->Value();
    com::Variant old;
    com::throw_if_failed(ReadValue(dataObject, &old));
    com::throw_if_failed(WriteValue(dataObject, value));
    // Compared as stored: the column's type, not the query's.
    com::Variant stored;
    // The value is read back because the column may convert it: if it keeps 1.234 as 1.23 and held
    // 1.23 before, nothing changed, though the query's result differs from the old value.
    com::throw_if_failed(ReadValue(dataObject, &stored));
    return !(old == stored);
  } catch (const com::com_error&) {
    return false;
  }
}

// Takes the field's starting value from the named column of the source row. An empty or Null
// source value leaves the record's column alone; otherwise the record receives what
// GetValueToStore returns.
void FieldDataPart::Attach(IFactoryObjectField& field, IUnknown* recordObject, db::Recordset* source) {
  if (column_parameter.empty()) return;
  if (!source) com::throw_error(E_POINTER, L"No source recordset.");
  value = source->Fields()->Item(column_parameter)->Value();
  if (value.is_empty_or_null()) return;
  CComPtxObject* owner = RecordBusinessObject(recordObject);
  if (!owner) com::throw_error(E_POINTER, L"The record object is no business object.");
  const wchar_t* column = field.GetColumn();
  com::throw_if_failed(owner->PutFieldVariant(column ? column : L"", field.GetValueToStore(recordObject), 0));
}

void FieldDataPart::Validate(IFactoryObjectField& field, IUnknown* recordObject, std::wstring& errorColumn) const {
  FieldChecks c;
  {
    // The checks are copied under the lock and run outside it, so a check may itself call
    // SetFieldChecks without a deadlock.
    std::lock_guard g(checks_mutex());
    c = checks();
  }
  auto run = [&](const std::function<HRESULT(IUnknown*, IFactoryObjectField&)>& check) {
    // A check that is not installed counts as failed, so a required or unique field cannot pass
    // unchecked.
    const HRESULT hr = check ? check(recordObject, field) : E_NOTIMPL;
    if (FAILED(hr)) {
      const wchar_t* column = field.GetColumn();
      errorColumn = column ? column : L"";
      com::throw_error(hr, check ? L"" : L"The required and unique checks of custom fields are not installed.");
    }
  };
  // The first failure throws, so uniqueness is tested only after the required check has passed.
  if (required) run(c.required);
  if (unique) run(c.unique);
}

// Looks through the names one by one, so a missing column gives false instead of an error. Names
// must match exactly, including case.
bool FieldsContainColumn(db::Fields* fields, std::wstring_view column) {
  if (!fields) return false;
  for (LONG i = 0, n = fields->Count(); i < n; ++i)
    if (fields->Item(i)->Name() == column) return true;
  return false;
}
