/*
 * Validates a custom field's value against the record that owns it, for a missing value or one
 * that another row already holds. Both checks resolve the owner to its business object and do the
 * rest inside com::guard. The required check leaves the test and the error entry to
 * RequireFieldEx, while the unique check reads the value, counts equal ones in the data table and
 * adds its own entry.
 */
#include "base/customtabs/checks.h"

#include "base/customtabs/definition.h"
#include "base/object/connection.h"
#include "base/object/object.h"

namespace {

// The page, template and control of the field's error entry.
struct Place {
  LONG page = 0, control1 = 0, control2 = 0;
};
// The place is all zero for a field that has no dialog context or is hidden on its tab; control1
// is 0 in either case.
Place place_of(IFactoryObjectField& field) {
  auto* context = dynamic_cast<IFieldDialogContext*>(&field);
  if (!context || !field.IsVisibleOnTab()) return {};
  return {context->GetPageReference(), 0, context->GetErrorControlId()};
}

}  // namespace

HRESULT CheckRequiredField(IUnknown* owner, IFactoryObjectField& field) {
  CComPtxObject* object = RecordBusinessObject(owner);
  if (!object) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::wstring text;
    ValidationMessage(field, FO_E_REQUIRED, text);
    const Place p = place_of(field);
    const wchar_t* column = field.GetColumn();
    return object->RequireFieldEx(column ? column : L"", p.page, p.control1, p.control2, text, 0, FO_E_REQUIRED);
  });
}

HRESULT CheckUniqueField(IUnknown* owner, IFactoryObjectField& field) {
  CComPtxObject* object = RecordBusinessObject(owner);
  if (!object) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const wchar_t* column = field.GetColumn();
    CFactoryObjectDefinition* definition = field.GetDefinition();
    if (!column || !*column || !definition) return E_UNEXPECTED;
    com::Variant value;
    HRESULT hr = object->GetDataSetFieldValue(column, &value, 0);
    if (FAILED(hr)) return hr;
    if (value.is_empty_or_null()) return S_OK;
    auto connection = pavento::RequireFactoryConnection(object->GetProviderUnknown().get(),
                                                         pavento::ConnectionKind::kQuery);
    // With table fo_Dane1, column d_Kwota and id column d_Id, this counts rows where d_Kwota = ?
    // and d_Id <> ?. The value binds first and the owner's id second.
    const std::wstring sql = L"SELECT COUNT(*) FROM " + definition->GetDataTable() + L" WHERE " + column +
                             L" = ? AND " + definition->GetIdColumn() + L" <> ?";
    auto rs = connection->Execute(sql, {value, com::Variant(int32_t{object->GetObjectIdLong()})});
    if (rs->Fields()->Item(LONG{0})->Value().to_long() == 0) return S_OK;
    if (auto* context = dynamic_cast<IFieldDialogContext*>(&field); context && field.IsVisibleOnTab()) {
      std::wstring text;
      ValidationMessage(field, FO_E_NOT_UNIQUE, text);
      const Place p = place_of(field);
      object->AddErrorEx(p.page, p.control1, p.control2, text, FO_E_NOT_UNIQUE);
    }
    return FO_E_NOT_UNIQUE;
  });
}

void InstallFieldChecks() { SetFieldChecks({&CheckRequiredField, &CheckUniqueField}); }
