/*
 * Makes the custom field objects from their type codes and does the database work that their
 * classes hand over. A type code picks a creator from a table built once; a code that has none
 * gives a null field. The select helpers and the Navuto search setup neutralise the filter tag in
 * the field's SQL before using it, so every candidate row stays in reach. The two value checks
 * turn raised errors into result codes through com::guard, while the cell, search and number
 * functions raise them to the caller. A clicked link catches COM errors itself and shows them as a
 * balloon.
 */
#include "base/customtabs/types.h"

#include <array>
#include <functional>

#include "base/customtabs/definition.h"
#include "base/customtabs/grid.h"
#include "base/object/connection.h"
#include "base/object/object.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/numbering.h"
#include "platform/com/classtable.h"
#include "varimo/dlg_tips.h"
#include "varimo/grid_cnt.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace {

// The link's messages on a failed query.
constexpr const wchar_t* kLinkServerError = L"Serwer SQL zwrócił błąd: \r\n";
constexpr const wchar_t* kLinkBadQuery = L"Zapytanie jest niepoprawne.";

template <class T>
std::shared_ptr<IFactoryObjectField> make_field() {
  return std::make_shared<T>();
}

using Creator = std::function<std::shared_ptr<IFactoryObjectField>()>;

// The creators by type code.
const std::array<Creator, kFieldLastType + 1>& creators() {
  // Built on the first call and shared afterwards; the language makes this initialisation
  // thread-safe. A slot that gets no creator stays an empty function, which CreateFieldByType
  // tests before calling.
  static const std::array<Creator, kFieldLastType + 1> table = [] {
    std::array<Creator, kFieldLastType + 1> t{};
    t[kFieldText] = [] {
      auto f = make_field<CFactoryObjectTextField>();
      f->SetSize(255);
      return f;
    };
    t[kFieldInt] = make_field<CFactoryObjectIntField>;
    t[kFieldCurrency] = [] {
      auto f = make_field<CFactoryObjectCurrencyField>();
      f->SetSize(2);
      return f;
    };
    t[kFieldDate] = make_field<CFactoryObjectDateField>;
    t[kFieldSelect] = make_field<CFactoryObjectSelectField<kFieldSelect>>;
    t[kFieldLabel] = make_field<CFactoryObjectLabelField>;
    t[kFieldEmpty] = make_field<CFactoryObjectEmptyField>;
    t[kFieldCheck] = make_field<CFactoryObjectCheckField>;
    t[kFieldLink] = make_field<CFactoryObjectLinkField>;
    t[kFieldNumber] = make_field<CFactoryObjectNumberField>;
    t[kFieldNavutoKh] = make_field<CFactoryObjectNavutoKhField>;
    t[kFieldNavutoTw] = make_field<CFactoryObjectNavutoTwField>;
    t[kFieldNavutoPk] = make_field<CFactoryObjectNavutoPkField>;
    t[kFieldNavutoPr] = make_field<CFactoryObjectNavutoPrField>;
    t[kFieldGrid] = make_field<CFactoryObjectGridField>;
    t[kFieldEditGrid] = make_field<CFactoryObjectEditGridField>;
    t[kFieldSubtypeGrid] = make_field<CFactoryObjectSubtypeGridField>;
    t[kFieldSubtypeEditGrid] = make_field<CFactoryObjectSubtypeEditGridField>;
    t[kFieldNavutoDok] = make_field<CFactoryObjectNavutoDokField>;
    t[kFieldSlownik] = make_field<CFactoryObjectSlownikField>;
    t[kFieldPersonel] = make_field<CFactoryObjectPersonelField>;
    return t;
  }();
  return table;
}

}  // namespace

// The search resumes after the inserted text, so a replacement that itself contained the tag could
// not loop forever. With "WHERE {filtr}" and "1 = 1" the tag is found at 6 and the next search
// starts at 11.
std::wstring ReplaceFilterTag(std::wstring text, std::wstring_view by) {
  static constexpr std::wstring_view kTag = L"{filtr}";
  for (size_t at = text.find(kTag); at != std::wstring::npos; at = text.find(kTag, at + by.size()))
    text.replace(at, kTag.size(), by);
  return text;
}

namespace {
// A select field's whole list, refused when it would change data.
std::wstring SelectListSql(const std::wstring& sql) {
  // The tag is replaced before the check, so the text that is judged is exactly the text that will
  // run.
  std::wstring text = ReplaceFilterTag(sql, L"1 = 1");
  if (!IsReadOnlyQuery(text)) com::throw_error(E_ACCESSDENIED, L"The list's SQL may only read.");
  return text;
}
}  // namespace

// The SQL text counts only while the list is null; once a list exists, later calls reuse it
// without looking at the text.
CGridCellControl* CreateSelectComboCell(const std::wstring& sql, std::unique_ptr<CCBSqlDataSrc>& list) {
  if (!list) {
    auto source = std::make_unique<CCBSqlDataSrc>(SelectListSql(sql), 0);
    source->SetConnection(CRtInstance::GetConnection().get());
    // Handed over only after the connection is set, so an error above leaves the list null and the
    // next call starts again.
    list = std::move(source);
  }
  // The cell receives a plain pointer while the caller's unique_ptr keeps ownership, so the list
  // must not be reset while cells still use it.
  return new CDataSrcBroGridComboBox(list.get(), 0x200243);
}

CGridCellControl* CreateSelectStaticCell(const std::wstring& sql) {
  const std::wstring text = SelectListSql(sql);
  auto c = pavento::RequireFactoryConnection(CRtInstance::GetDataFactory().get());
  auto* cell = new CStaticFromSqlCtrl(c.get(), text);
  cell->SetCellTips(true);
  return cell;
}

HRESULT CheckSelectValue(const std::wstring& sql, const VARIANT& value) {
  if (value.vt != VT_I4) return S_OK;
  return com::guard([&]() -> HRESULT {
    const std::wstring text = ReplaceFilterTag(sql, L"1 = 1");
    // Returned here, not raised as in SelectListSql, because the caller expects a result code.
    if (!IsReadOnlyQuery(text)) return E_ACCESSDENIED;
    auto c = pavento::RequireFactoryConnection(CRtInstance::GetDataFactory().get());
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(text, c.get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    // Both ends true at once means no rows. This has to be tested before MoveFirst, which fails on
    // an empty ADO recordset.
    if (rs->BOF() && rs->EndOfFile()) return PTX_E_NOT_ON_LIST;
    // An ADO field object follows the current record, so one fetched before the loop gives each
    // row's value in turn.
    auto id = rs->Fields()->Item(LONG{0});
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      const com::Variant v = id->Value();
      // Null ids are skipped before the conversion, so they match nothing, not even 0.
      if (!v.is_empty_or_null() && v.to_long() == value.lVal) return S_OK;
    }
    return PTX_E_NOT_ON_LIST;
  });
}

// The table and column names go into the SQL as they are, since identifiers cannot be bound; pass
// only constants such as those of NavutoKind. The id itself is bound as a parameter.
HRESULT CheckNavutoValue(const wchar_t* table, const wchar_t* idColumn, HRESULT missing, const VARIANT& value) {
  if (value.vt != VT_I4) return S_OK;
  return com::guard([&]() -> HRESULT {
    auto c = CRtInstance::GetConnection();
    auto rs = c->Execute(std::wstring(L"SELECT CASE WHEN EXISTS (SELECT * FROM ") + table + L" WHERE " + idColumn +
                             L" = ?) THEN 1 ELSE 0 END",
                         {com::Variant(int32_t{value.lVal})});
    if (!rs || rs->EndOfFile()) return missing;
    return rs->Fields()->Item(LONG{0})->Value().to_long() == 1 ? S_OK : missing;
  });
}

void PrepareNavutoSearch(CBroSenseSub& edit, const NavutoKind& kind, const std::wstring& sql, const VARIANT& parameter) {
  // One text serves as both the search's filter and the lookup's outside filter, so typing and
  // browsing are limited to the same records.
  const std::wstring text = ReplaceFilterTag(sql, L"1=1");
  const auto factory = CRtInstance::GetDataFactory();
  edit.Init(static_cast<IUnknown*>(factory.get()), *kind.searchClass, 15, com::Variant(text), nullptr);
  edit.Init(*kind.searchClass, GUID_NULL, com::Variant(int32_t{0}), *kind.lookupClass, parameter, GUID_NULL, GUID_NULL);
  edit.HideListBtn();
  edit.HideAddBtn();
  edit.HideEditBtn();
  edit.SetLookupExternalFilter(text);
}

void CommitNavutoCell(IFactoryObjectField& field, CBaseGrid* grid, CBroSenseSub& edit) {
  const wchar_t* column = field.GetColumn();
  // A missing grid, container or recordset each ends as a null rows pointer, so the single test
  // below covers all three.
  CBaseCnt* container = grid ? grid->GetContainer() : nullptr;
  db::Recordset* rows = container ? container->GetMainRecordset() : nullptr;
  if (!rows) com::throw_error(E_POINTER, L"The grid has no rows.");
  rows->Fields()->Item(column ? column : L"")->Value(edit.GetId());
  // The field's cells share this one edit, so an id left in it could carry over to another row. If
  // the write above raises, the id is kept.
  edit.SetID(com::Variant());
}

std::shared_ptr<IFactoryObjectField> CreateFieldByType(LONG type) {
  try {
    // The cast turns a negative code into a huge index, so at() rejects -1 just as it rejects a
    // code past the end; the exception then becomes a null field.
    const Creator creator = creators().at(static_cast<size_t>(type));
    return creator ? creator() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

com::Variant CFactoryObjectDateField::GetValueToStore(IUnknown*) {
  // The field itself keeps the day number and only the stored value is a date, so 15 stored in May
  // and again in June gives two different dates.
  if (data_.value.vt == VT_I4) return DayNumberToDate(data_.value.lVal);
  return data_.value;
}

com::Variant CFactoryObjectNumberField::GetValueToStore(IUnknown* recordObject) {
  if (!recordObject || data_.value.vt != VT_I4) return com::Variant::null();
  com::ComPtr<IUnknown> component;
  com::throw_if_failed(CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        component.put_void()));
  // Puts the new component into the running state before its numbering interface is asked for.
  com::throw_if_failed(OleRun(component.get()));
  com::ComPtr<IPtxNumbering> numbering;
  const HRESULT hr = component->QueryInterface(iid_of<IPtxNumbering>(), numbering.put_void());
  if (hr == E_NOINTERFACE || !numbering) com::throw_error(E_POINTER, L"The numbering component gives no numbers.");
  com::throw_if_failed(hr);
  com::ComPtr<IUnknown> provider;
  // A record that belongs to a business object is numbered through that object's own provider; the
  // host's data factory stands in when there is none.
  if (CComPtxObject* owner = RecordBusinessObject(recordObject)) provider = owner->GetProviderUnknown();
  else provider = com::ComPtr<IUnknown>(CRtInstance::GetDataFactory().get());
  com::ComPtr<IPtxItem> item;
  com::throw_if_failed(recordObject->QueryInterface(IID_IPtxItem, item.put_void()));
  com::Bstr number;
  com::throw_if_failed(numbering->TakeNumber(provider.get(), item.get(), data_.value.lVal, number.put()));
  return com::Variant(number.str());
}

void CFactoryObjectNumberField::Validate(IUnknown* recordObject, std::wstring& errorColumn) {
  data_.Validate(*this, recordObject, errorColumn);
  CComPtxObject* owner = RecordBusinessObject(recordObject);
  if (!owner) com::throw_error(E_POINTER, L"The record object is no business object.");
  const wchar_t* column = GetColumn();
  const bool shown = IsVisibleOnTab();
  std::wstring text;
  ValidationMessage(*this, FO_E_NUMBER_USED, text);
  // Page and control are passed only for a field visible on the tab; a hidden one passes 0 for
  // both, as there is no control to point at.
  const HRESULT hr = owner->RequireUniqueEx(column, shown ? GetPageReference() : 0, 0, shown ? GetErrorControlId() : 0,
                                            text, FO_E_NUMBER_USED);
  if (FAILED(hr)) {
    // Set before raising, because the caller can learn the column only from this argument once the
    // exception has left the method.
    errorColumn = column;
    com::throw_error(hr);
  }
}

std::wstring LinkQueryErrorText(const std::wstring& description) {
  return description.empty() ? std::wstring(kLinkBadQuery) : kLinkServerError + description;
}

void CFactoryObjectLinkField::OnLinkClicked(IFactoryObjectData* dataObject, const std::wstring& sql,
                                            bool& handled) {
  // Cleared first, so each early return and each failure leaves the click unhandled.
  handled = false;
  CFactoryObjectDefinition* definition = GetDefinition();
  const LONG mode = Mode();
  if (mode == 1 || mode == 2) return;
  ui::CWnd* window = ui::CWnd::FromHandle(GetWindow());
  // Evaluated anew for each balloon, because the window may have been destroyed while the SQL ran;
  // the balloon then gets a null anchor.
  auto anchor = [&]() -> ui::CWnd* {
    if (!window || !IsWindow(GetWindow())) return nullptr;
    return window->GetDlgItem(static_cast<UINT>(GetMainControlId()));
  };
  try {
    if (!sql.empty()) {
      auto command = db::Command::Create();
      command->ActiveConnection(CRtInstance::GetConnectionSelect().get());
      command->CommandText(sql);
      command->CommandType(db::adCmdText);
      command->Execute(nullptr, db::adCmdText);
    }
    const std::wstring table = definition ? definition->GetText(5) : std::wstring();
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(CRtInstance::GetConnection().get(), rs.get(), L"SELECT * FROM " + table,
                                db::adOpenStatic, db::adLockReadOnly));
    // The order matters: a closed recordset has no position to test, and Item may be asked only
    // for a column that exists. Only the first row is read.
    if (rs->State() != db::adStateClosed && !rs->EndOfFile() && FieldsContainColumn(rs->Fields().get(), column_parameter_)) {
      const com::Variant v = rs->Fields()->Item(column_parameter_)->Value();
      // A null bstrVal is a valid empty BSTR and is shown as empty text; a value of another type
      // shows no balloon.
      if (v.vt == VT_BSTR) TipMsgBox(anchor(), v.bstrVal ? v.bstrVal : L"", L"", MB_ICONINFORMATION);
    }
  } catch (const com::com_error& e) {
    TipMsgBox(anchor(), LinkQueryErrorText(e.description()), L"", MB_ICONERROR);
    return;
  }
  // Stands outside the try block, so it runs only after the SQL and the read succeeded, and an
  // error raised here is not reported as a failed query.
  if (definition) definition->OnFieldValueChanged(dataObject, GetName());
  handled = true;
}
