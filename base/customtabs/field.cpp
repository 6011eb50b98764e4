#include "base/customtabs/field.h"

#include <cwctype>
#include <mutex>

#include "base/customtabs/definition.h"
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

CComPtxObject* RecordBusinessObject(IUnknown* recordObject) {
  if (!recordObject) return nullptr;
  com::ComPtr<IUnknown> identity;
  recordObject->QueryInterface(IID_IUnknown, identity.put_void());
  return dynamic_cast<CComPtxObject*>(identity.get());
}

void SetFieldChecks(FieldChecks c) {
  std::lock_guard g(checks_mutex());
  checks() = std::move(c);
}

LONG CFactoryObjectFieldCommonBase::Mode() const { return definition_ ? definition_->GetMode() : 0; }

bool CFactoryObjectFieldCommonBase::IsVisibleOnTab() const {
  return Mode() == 2 ? IsVisibleAsParameter() : visible_on_tab_;
}

bool CFactoryObjectFieldCommonBase::IsWide() const { return Mode() == 2 || wide_; }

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
    if (!column) return DISP_E_MEMBERNOTFOUND;
    row->Fields()->Item(column)->Value(com::Variant(value));
    return S_OK;
  } catch (const com::com_error& e) {
    return e.hr();
  }
}

void CFactoryObjectFieldCommonBase::NotifyPage() {
  if (IsWindow(window_)) SendMessage(window_, WM_FIELD_SHOW_VALUE, 0, 0);
}

void CFactoryObjectFieldCommonBase::NotifyChoicesChanged() {
  if (IsWindow(window_)) SendMessage(window_, WM_FIELD_RELOAD_CHOICES, 0, 0);
}

LONG CFactoryObjectFieldCommonBase::GetErrorControlId() {
  return IsWindow(window_) ? static_cast<LONG>(SendMessage(window_, WM_FIELD_CONTROL_ID, 0, 0)) : 0;
}

LONG CFactoryObjectFieldCommonBase::GetMainControlId() {
  return IsWindow(window_) ? static_cast<LONG>(SendMessage(window_, WM_FIELD_CONTROL_ID, 1, 0)) : 0;
}

void CFactoryObjectFieldCommonBase::OnMainObjectFieldChanged(IFactoryObjectData*, const std::wstring& table,
                                                              const std::wstring& column) {
  const LONG mode = Mode();
  if (mode == 1 || mode == 2) return;
  const std::wstring* sql = SelectSql();
  if (sql && sql->find(L"{" + table + L"." + column + L"}") != std::wstring::npos) NotifyChoicesChanged();
}

void CFactoryObjectFieldCommonBase::OnEvent(IFactoryObjectData*, LONG eventBits) {
  const LONG mode = Mode();
  if (mode == 1 || mode == 2) return;
  if (SelectSql() && (eventBits & ~sql_events_) == 0) NotifyChoicesChanged();
}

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
    std::lock_guard g(checks_mutex());
    c = checks();
  }
  auto run = [&](const std::function<HRESULT(IUnknown*, IFactoryObjectField&)>& check) {
    const HRESULT hr = check ? check(recordObject, field) : E_NOTIMPL;
    if (FAILED(hr)) {
      const wchar_t* column = field.GetColumn();
      errorColumn = column ? column : L"";
      com::throw_error(hr, check ? L"" : L"The required and unique checks of custom fields are not installed.");
    }
  };
  if (required) run(c.required);
  if (unique) run(c.unique);
}

bool FieldsContainColumn(db::Fields* fields, std::wstring_view column) {
  if (!fields) return false;
  for (LONG i = 0, n = fields->Count(); i < n; ++i)
    if (fields->Item(i)->Name() == column) return true;
  return false;
}
