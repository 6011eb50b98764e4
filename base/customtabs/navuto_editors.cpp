/*
 * Sets up a search control on an editor's value control and moves the chosen record's id between
 * that control and the field. The field and the row object arrive through SetField and SetElement,
 * and both are handed on to the search control. SubclassControls then builds the search query from
 * them, while ShowDictWnd builds the list's condition from the same pair.
 */
#include "base/customtabs/navuto_editors.h"

#include "base/customtabs/editors.h"
#include "varimo/rtinstance.h"

// The condition is filled anew on each opening, so the list follows the row's present data. It has
// to be set before the base call, which opens the list. Without a field the filter is empty.
BOOL CNavutoSearchControl::ShowDictWnd() {
  std::wstring filter;
  if (field_) filter = FillSelectSql(*field_, data_.get(), data_ != nullptr, L"1 = 1");
  last_filter_ = filter;
  SetLookupExternalFilter(filter);
  return CBroSenseSubExtFilter::ShowDictWnd();
}

CFactoryObjectFieldNavutoBaseDlg::CFactoryObjectFieldNavutoBaseDlg(const NavutoKind& kind, com::Variant parameter)
    : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_EDIT"), kind_(kind), parameter_(std::move(parameter)) {
  MapControl(IDC_FIELD_VALUE, BSN_SELCHANGE, [this] {
    SetModified(TRUE);
    OnValueChanged();
  });
}

CFactoryObjectFieldNavutoBaseDlg::~CFactoryObjectFieldNavutoBaseDlg() {
  search_.SetRowData(nullptr);
  parameter_ = com::Variant();
}

void CFactoryObjectFieldNavutoBaseDlg::SetField(IFactoryObjectField* field) {
  CFactoryObjectFieldBaseDlg::SetField(field);
  search_.SetFieldOf(field);
}

void CFactoryObjectFieldNavutoBaseDlg::SetElement(IUnknown* rowObject) {
  CFactoryObjectFieldBaseDlg::SetElement(rowObject);
  com::ComPtr<IFactoryObjectData> data;
  // A row object without the interface, or no row at all, leaves data null, and that null replaces
  // the row data of an earlier element.
  if (rowObject) {
    const HRESULT hr = rowObject->QueryInterface(IID_IFactoryObjectData, data.put_void());
    if (hr != E_NOINTERFACE) com::throw_if_failed(hr);
  }
  search_.SetRowData(data.get());
}

// Needs the field and the element set beforehand: without a field the query is empty, and without
// row data the tags are filled from none.
void CFactoryObjectFieldNavutoBaseDlg::SubclassControls() {
  // Every tag of the field's SQL filled for the row; typing searches without
  // the condition.
  const std::wstring query = GetField() ? FillSelectSql(*GetField(), search_.GetRowData(), false, L"1=1") : std::wstring();
  auto factory = CRtInstance::GetDataFactory();
  search_.Init(static_cast<IUnknown*>(factory.get()), *kind_.searchClass, 20, com::Variant(query), nullptr);
  search_.Init(*kind_.searchClass, GUID_NULL, com::Variant(), *kind_.lookupClass, parameter_, GUID_NULL, GUID_NULL);
  search_.Install(GetDlgItem(GetValueCtrlId()));
  // The owner's custom fields, without a reference: the row object lives
  // as long as the editor.
  com::ComPtr<IPtxPolaWlasne> fields;
  if (IUnknown* row = GetElement(); row && SUCCEEDED(row->QueryInterface(IID_IPtxPolaWlasne, fields.put_void())))
    search_.SetCustomFields(fields.get());
}

void CFactoryObjectFieldNavutoBaseDlg::ValueToControl(CPtxDataExchange&, const VARIANT& value) {
  search_.SetText(value);
}

bool CFactoryObjectFieldNavutoBaseDlg::ControlToValue(CPtxDataExchange&, com::Variant& value) {
  // An id of 7 held as VT_I4 is kept; 0, -1 or a value of another type becomes NULL. The result is
  // true in each case, so an empty choice does not stop a save.
  const com::Variant id = search_.GetId();
  value = id.vt == VT_I4 && id.lVal > 0 ? id : com::Variant::null();
  return true;
}

std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateNavutoFieldEditor(IFactoryObjectField& field) {
  switch (field.GetType()) {
    case kFieldNavutoKh: return std::make_unique<CFactoryObjectFieldNavutoKhDlg>();
    case kFieldNavutoTw: return std::make_unique<CFactoryObjectFieldNavutoTwDlg>();
    case kFieldNavutoPk: return std::make_unique<CFactoryObjectFieldNavutoPkDlg>();
    case kFieldNavutoPr: return std::make_unique<CFactoryObjectFieldNavutoPrDlg>();
    case kFieldNavutoDok: return std::make_unique<CFactoryObjectFieldNavutoDokDlg>();
    default: return nullptr;
  }
}
