/*
 * Builds a tree of tab pages and typed fields from the two recordsets of a host definition object,
 * then answers lookups and passes changes through that tree. Load makes the host object and hands
 * it to FillFrom, which copies the texts and numbers, keeps both recordsets and starts LoadFrom;
 * the definition's CreateElement then narrows the shared field recordset to one tab and lets the
 * tab page build its fields. Two side lists hold the same field pointers for column work and
 * sub-type grids. Tabs and fields point back to their definition by raw pointer, so copying
 * redirects them. A chain of field changes is tracked through cascade_, which is set only while
 * OnFieldValueChanged runs.
 */
#include "base/customtabs/definition.h"

#include <algorithm>

#include "base/customtabs/grid.h"
#include "base/customtabs/types.h"
#include "platform/com/classtable.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace {

// The smallest LONG, -2147483648. Callers compare with this value; 0 does not mean "not found".
constexpr LONG kNoDefinition = static_cast<LONG>(0x80000000u);

// Raises the data layer's ADO_E_ITEMNOTFOUND for a column the row lacks.
com::Variant value_of(db::Fields* row, const wchar_t* name) { return row->Item(name)->Value(); }

// Strict on purpose of type: NULL and an integer 1 both read as false, because only a VT_BOOL
// holding VARIANT_TRUE (-1) counts.
bool flag_of(db::Fields* row, const wchar_t* name) {
  const com::Variant v = value_of(row, name);
  return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
}

// The column's 32-bit integer, converted; false for NULL or a value that
// is no integer.
bool number_of(db::Fields* row, const wchar_t* name, LONG& out) {
  com::Variant v = value_of(row, name);
  if (v.is_empty_or_null()) return false;
  // Converts in place, so a text "12" comes out as 12. On failure out keeps its former value,
  // which matters to callers that reuse one variable for several columns.
  if (v.vt != VT_I4 && FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return false;
  out = v.lVal;
  return true;
}

// The column's text when it holds a string.
bool text_of(db::Fields* row, const wchar_t* name, std::wstring& out) {
  const com::Variant v = value_of(row, name);
  if (v.vt != VT_BSTR) return false;
  // A null BSTR stands for the empty string in COM, so it yields true with empty text, while a
  // NULL column yields false above. The stored length is used, so embedded zero characters
  // survive.
  out = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  return true;
}

// Reads one text through a getter of the definition interface.
template <class Getter>
HRESULT read_text(Getter getter, std::wstring& out) {
  // Starts as null so that the unconditional SysFreeString below is harmless when the getter fails
  // without setting it.
  BSTR b = nullptr;
  const HRESULT hr = getter(&b);
  if (SUCCEEDED(hr)) out = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
  SysFreeString(b);
  return hr;
}

}  // namespace

// ---------------------------------------------------------------- tab page

CCustomTabField* CFactoryObjectTabPage::GetField(size_t index) {
  // Null both past the end and for an element that is not a CCustomTabField.
  return index < elements_.size() ? dynamic_cast<CCustomTabField*>(elements_[index].get()) : nullptr;
}

// fop_Typ picks the field's class and the other columns are then applied to it. A null result
// makes LoadFrom skip the row. Settings read under an "if" keep the new field's default when the
// column has no usable value, whereas those read through flag_of are always set, with NULL
// becoming false.
std::shared_ptr<IFactoryObjectField> CFactoryObjectTabPage::CreateElement(db::Fields* row) {
  LONG n = 0;
  if (!number_of(row, L"fop_Typ", n)) return nullptr;
  std::shared_ptr<IFactoryObjectField> field = CreateFieldByType(n);
  if (!field) return nullptr;
  // The tab's own definition pointer must be set before LoadFrom runs, since it is passed on here
  // and needed again by the grid branch.
  field->SetDefinition(definition_);

  std::wstring text;
  if (number_of(row, L"fop_Id", n)) field->SetId(n);
  if (text_of(row, L"fop_Nazwa", text)) field->SetName(text);
  if (text_of(row, L"fop_NazwaOkno", text)) field->SetWindowCaption(text);
  if (text_of(row, L"fop_NazwaGrid", text)) field->SetGridCaption(text);
  field->SetRequired(flag_of(row, L"fop_Wymagane"));
  field->SetUnique(flag_of(row, L"fop_Unikalne"));
  field->SetVisibleOnTab(flag_of(row, L"fop_WidocznoscZakladka"));
  if (number_of(row, L"fop_WidocznoscModul", n)) field->SetModuleVisibility(n);
  field->SetWide(flag_of(row, L"fop_Szeroka"));
  if (number_of(row, L"fop_Wiersze", n)) field->SetRows(n);
  if (number_of(row, L"fop_Rozmiar", n)) field->SetSize(n);
  field->SetVisibleAsParameter(flag_of(row, L"fop_WidocznoscParametr"));
  field->SetReadOnly(flag_of(row, L"fop_TylkoDoOdczytu"));
  if (text_of(row, L"fop_WyliczanieSql", text)) field->SetSqlCalculation(text);
  {
    // Stricter than number_of: nothing is converted, so a value that is not already VT_I4 leaves
    // the event unset.
    const com::Variant v = value_of(row, L"fop_WyliczanieSqlZdarzenie");
    if (v.vt == VT_I4) field->SetSqlCalculationEvent(v.lVal);
  }
  // The type is tested before the column is read, so fop_Tekst is looked up only for labels. The
  // branches below follow the same order.
  if (auto* label = FieldAs<IFactoryObjectFieldLabel>(field); label && text_of(row, L"fop_Tekst", text))
    label->SetText(text);
  if (auto* select = FieldAs<IFactoryObjectFieldSelect>(field)) {
    if (text_of(row, L"fop_Sql", text)) select->SetSql(text);
    if (text_of(row, L"fop_WarunekSql", text)) select->SetCondition(text);
  }
  if (auto* dictionary = FieldAs<IFactoryObjectFieldSlownik>(field); dictionary && number_of(row, L"fop_SlownikId", n))
    dictionary->SetDictionaryId(n);
  if (auto* link = FieldAs<IFactoryObjectFieldLink>(field)) {
    // flag_of would turn NULL into false; here a NULL leaves the link's own default in place.
    const com::Variant v = value_of(row, L"fop_LinkJakoPrzycisk");
    if (v.vt == VT_BOOL) link->SetAsButton(v.boolVal != VARIANT_FALSE);
  }
  if (auto* grid = FieldAs<IFactoryObjectFieldGrid>(field)) {
    if (auto* sub = FieldAs<IFactoryObjectFieldSubtypeGrid>(field); sub && text_of(row, L"fop_PozycjaIdent", text))
      sub->SetItemIdent(text);
    // Without a configuration text the grid is left unopened and its summary flag is not read.
    // With one, the columns are read before the data is opened.
    if (text_of(row, L"fop_GridCfg", text) && !text.empty()) {
      grid->SetGridConfig(text);
      if (!definition_) com::throw_error(E_POINTER, L"A grid field without its definition.");
      // This is the recordset whose rows LoadFrom is walking at this moment. Its position, filter
      // and sort must be the same after the call, or rows of this tab would be skipped or
      // repeated.
      grid->ReadGridColumns(definition_->GetFieldRecordset().get());
      grid->SetSummary(flag_of(row, L"fop_Podsumowanie"));
      grid->OpenGridData(nullptr);
    }
  }
  // A non-empty column is what later puts the field into the definition's data field list.
  if (text_of(row, L"fop_Kolumna", text)) field->SetColumn(text);
  if (text_of(row, L"fop_KolumnaParametr", text)) field->SetColumnParameter(text);
  return field;
}

// ---------------------------------------------------------------- definition

CFactoryObjectDefinition::CFactoryObjectDefinition(const CFactoryObjectDefinition& other)
    : CFactoryObjectCollection(other),
      CCustomTabDefinition(other),
      mode_(other.mode_),
      id_(other.id_),
      tab_rs_(other.tab_rs_),
      field_rs_(other.field_rs_),
      texts_(other.texts_),
      numbers_(other.numbers_),
      data_fields_(other.data_fields_),
      subtype_fields_(other.subtype_fields_) {
  // cascade_ is left out of the list above and stays null: it points to a local vector of a call
  // running on the other object and must not be shared.
  Rebind();
}

CFactoryObjectDefinition& CFactoryObjectDefinition::operator=(const CFactoryObjectDefinition& other) {
  if (this == &other) return *this;
  elements_ = other.elements_;
  mode_ = other.mode_;
  id_ = other.id_;
  tab_rs_ = other.tab_rs_;
  field_rs_ = other.field_rs_;
  texts_ = other.texts_;
  numbers_ = other.numbers_;
  data_fields_ = other.data_fields_;
  subtype_fields_ = other.subtype_fields_;
  Rebind();
  return *this;
}

// The shared tabs and fields reach the newest copy: an older one may be gone
// (a list of definitions held by value moves them).
void CFactoryObjectDefinition::Rebind() {
  // Copies share their tabs, so the last one made wins: after B is copied from A, fields reached
  // through A point to B too.
  for (auto& tab : elements_) {
    tab->SetDefinition(this);
    for (auto& f : tab->GetFields()) f->SetDefinition(this);
  }
}

HRESULT CFactoryObjectDefinition::Load(LONG definitionId) {
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(CLSID_FactoryObjectDefinition, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  object.put_void());
    // The original error code is dropped: failing to create or to run the object both end as
    // E_FAIL.
    if (FAILED(hr) || !object || FAILED(OleRun(object.get()))) return E_FAIL;
    com::ComPtr<IPtxItem> item;
    hr = object->QueryInterface(IID_IPtxItem, item.put_void());
    if (FAILED(hr) || !item) return hr == E_NOINTERFACE || SUCCEEDED(hr) ? E_FAIL : hr;
    // The option has to be set before Load, which is the call it applies to.
    hr = item->SetLoadOption(1);
    if (FAILED(hr)) return hr;
    const com::ComPtr<IPtxDataFactory> factory = CRtInstance::GetDataFactory();
    com::Variant id(int32_t{definitionId});
    hr = item->Load(factory.get(), id);
    if (FAILED(hr)) return hr;
    hr = FillFrom(item.get());
    // Set only after a complete fill, so a failed Load leaves the previous id standing.
    if (SUCCEEDED(hr)) id_ = definitionId;
    return hr;
  });
}

// Members are overwritten step by step, so a failure midway leaves a mix of old and new content.
// The order is fixed: texts and numbers, recordsets, tabs with fields, side lists, SQL
// dependencies.
HRESULT CFactoryObjectDefinition::FillFrom(IUnknown* definitionObject) {
  return com::guard([&]() -> HRESULT {
    if (!definitionObject) return E_POINTER;
    com::ComPtr<IFactoryObjectDefinitionInfo> info;
    HRESULT hr = definitionObject->QueryInterface(IID_IFactoryObjectDefinitionInfo, info.put_void());
    if (FAILED(hr)) return hr;
    IFactoryObjectDefinitionInfo* d = info.get();
    // Texts and numbers are counted from 1 and stored from 0: text 2, the data table, lands in
    // texts_[1], where GetDataTable reads it.
    auto text = [&](auto getter, int n) { return read_text([&](BSTR* b) { return (d->*getter)(b); }, texts_[n - 1]); };
    auto number = [&](auto getter, int n) { return (d->*getter)(&numbers_[n - 1]); };
    using I = IFactoryObjectDefinitionInfo;
    // The getters run in this order and the first failure ends the fill. GetNumbers delivers
    // numbers 2 to 6 in one call, with its third result going to number 5 and its fourth to number
    // 4, so its arguments must not be sorted.
    const std::function<HRESULT()> steps[] = {
        [&] { return number(&I::GetNumber1, 1); },
        [&] { return text(&I::GetText1, 1); },
        [&] { return text(&I::GetDataTable, 2); },
        [&] { return text(&I::GetIdColumn, 3); },
        [&] { return text(&I::GetText4, 4); },
        [&] { return text(&I::GetText5, 5); },
        [&] { return text(&I::GetText6, 6); },
        [&] { return text(&I::GetText7, 7); },
        [&] { return number(&I::GetNumber7, 7); },
        [&] { return number(&I::GetNumber8, 8); },
        [&] { return number(&I::GetNumber9, 9); },
        [&] { return number(&I::GetNumber11, 11); },
        [&] { return text(&I::GetText8, 8); },
        [&] { return d->GetNumbers(&numbers_[1], &numbers_[2], &numbers_[4], &numbers_[3], &numbers_[5]); },
        [&] { return number(&I::GetNumber12, 12); },
        [&] { return number(&I::GetNumber10, 10); },
        [&] { return number(&I::GetNumber13, 13); },
    };
    for (const auto& step : steps)
      if (FAILED(hr = step())) return hr;

    com::ComPtr<IPtxData> data;
    hr = definitionObject->QueryInterface(IID_IPtxData, data.put_void());
    if (FAILED(hr)) return hr;
    com::ComPtr<IUnknown> tabs, fields;
    if (FAILED(hr = data->GetRecordset(1, tabs.put()))) return hr;
    if (FAILED(hr = data->GetRecordset(2, fields.put()))) return hr;
    // Both members must be set before LoadFrom, because CreateElement filters field_rs_ for each
    // tab row.
    tab_rs_ = tabs.query<db::Recordset>();
    field_rs_ = fields.query<db::Recordset>();
    if (!tab_rs_ || !field_rs_) return E_NOINTERFACE;

    LoadFrom(tab_rs_.get());

    // Rebuilt after the tabs, since the lists share ownership of the fields and would otherwise
    // keep those of an earlier load. One field can be in both lists.
    data_fields_.clear();
    subtype_fields_.clear();
    ForEachField([&](const std::shared_ptr<IFactoryObjectField>& f) {
      const wchar_t* column = f->GetColumn();
      if (column && *column) data_fields_.push_back(f);
      if (f->GetType() == 16 || f->GetType() == 17) subtype_fields_.push_back(f);
    });
    // A separate pass, so that all tabs and both side lists are complete when a field prepares its
    // dependencies, even if it belongs to the first tab.
    ForEachField([](const std::shared_ptr<IFactoryObjectField>& f) {
      if (auto* calc = FieldAs<IFieldWithDynamicSqlCalc>(f)) calc->PrepareSqlDependencies();
    });
    return S_OK;
  });
}

std::shared_ptr<CFactoryObjectTabPage> CFactoryObjectDefinition::CreateElement(db::Fields* row) {
  // Filtering and walking below disturb the shared field recordset. The guard restores it on every
  // way out, including an exception, and runs before keep is destroyed.
  varimo::RsPosition keep(field_rs_.get(), true);
  struct Restore {
    varimo::RsPosition& p;
    ~Restore() { p.Restore(); }
  } restore{keep};
  LONG id = 0;
  // Unlike a field row without a type, a tab row without an id is not skipped: the exception ends
  // the whole load.
  if (!number_of(row, L"foz_Id", id)) com::throw_error(DISP_E_TYPEMISMATCH, L"A tab without its id (foz_Id).");
  // For tab id 7 the filter reads "fop_IdZakladki = 7". A tab with no matching rows is still
  // returned, with an empty field list.
  field_rs_->Filter(com::Variant(L"fop_IdZakladki = " + std::to_wstring(id)));
  field_rs_->Sort(L"fop_Kolejnosc ASC");
  auto tab = std::make_shared<CFactoryObjectTabPage>();
  // Must come before LoadFrom, which hands this pointer on to the fields it creates.
  tab->SetDefinition(this);
  tab->SetTabId(id);
  std::wstring caption;
  if (text_of(row, L"foz_Nazwa", caption)) tab->SetCaption(caption);
  tab->LoadFrom(field_rs_.get());
  return tab;
}

void CFactoryObjectDefinition::ForEachField(
    const std::function<void(const std::shared_ptr<IFactoryObjectField>&)>& action) const {
  // Walks the live vectors, so the action must not add or remove tabs or fields.
  for (const auto& tab : elements_)
    for (const auto& f : tab->GetFields()) action(f);
}

std::shared_ptr<IFactoryObjectField> CFactoryObjectDefinition::FindFieldByName(std::wstring_view name) const {
  for (const auto& tab : elements_)
    for (const auto& f : tab->GetFields())
      if (f->GetName() == name) return f;
  return nullptr;
}

std::shared_ptr<IFactoryObjectField> CFactoryObjectDefinition::FindFieldByColumn(std::wstring_view column) const {
  for (const auto& tab : elements_)
    for (const auto& f : tab->GetFields()) {
      const wchar_t* c = f->GetColumn();
      if (c && *c && column == c) return f;
    }
  return nullptr;
}

bool CFactoryObjectDefinition::IsEmpty(db::Recordset* data) const {
  if (!data) return true;
  auto fields = data->Fields();
  for (const auto& f : data_fields_) {
    const wchar_t* column = f->GetColumn();
    // The id column is left out because an id alone does not make a row filled. Columns the
    // recordset lacks are passed over, so a narrower query is judged by the columns it has.
    if (!column || GetIdColumn() == column || !FieldsContainColumn(fields.get(), column)) continue;
    const com::Variant v = fields->Item(column)->Value();
    if (!v.is_empty_or_null()) return false;
  }
  return true;
}

// Replaces the content of out. Columns follow tab and field order, because that is how
// data_fields_ was filled; that list admits only fields with a non-empty column, so GetColumn can
// be appended without a test.
void CFactoryObjectDefinition::BuildColumnList(std::wstring& out, bool aliases) const {
  out = GetIdColumn();
  if (aliases) out += L" ID_POZYCJI";
  for (const auto& f : data_fields_) {
    out += L", ";
    out += f->GetColumn();
    if (aliases) out += L" [" + f->GetName() + L"]";
  }
}

void CFactoryObjectDefinition::OnMainObjectFieldChanged(IFactoryObjectData* dataObject, const std::wstring& table,
                                                        const std::wstring& column) {
  // Fields are told before the data object is checked, so they have already reacted when a null
  // data object or a failing call raises.
  ForEachField([&](const std::shared_ptr<IFactoryObjectField>& f) {
    if (auto* n = FieldAs<IFieldChangeNotifier>(f)) n->OnMainObjectFieldChanged(dataObject, table, column);
  });
  if (!dataObject) com::throw_error(E_POINTER, L"No custom-tab data object.");
  com::throw_if_failed(dataObject->MainObjectFieldChanged(com::Bstr(table), com::Bstr(column)));
}

bool CFactoryObjectDefinition::JoinCascade(const IFactoryObjectField* field) {
  if (!cascade_) return true;
  // Fields are compared by address, so two fields of the same name count separately.
  for (const IFactoryObjectField* f : *cascade_)
    if (f == field) return false;
  cascade_->push_back(field);
  return true;
}

// Can be entered again while it runs, when a reaction to one change changes another field. The
// outermost call owns the list of done fields; inner calls find cascade_ set, add to that same
// list and leave their own vector unused.
void CFactoryObjectDefinition::OnFieldValueChanged(IFactoryObjectData* dataObject, const std::wstring& fieldName) {
  std::vector<const IFactoryObjectField*> done;
  // Ends the chain on return or exception, but only for the call that began it. Otherwise cascade_
  // would point to a vector that no longer exists. The outer flag is taken before cascade_ is set
  // below.
  struct Chain {
    std::vector<const IFactoryObjectField*>*& at;
    bool outer;
    ~Chain() {
      if (outer) at = nullptr;
    }
  } chain{cascade_, cascade_ == nullptr};
  if (chain.outer) {
    cascade_ = &done;
    if (auto f = FindFieldByName(fieldName)) done.push_back(f.get());
  }
  ForEachField([&](const std::shared_ptr<IFactoryObjectField>& f) {
    // Compared by name, so the changed field does not hear of its own change.
    if (f->GetName() == fieldName) return;
    if (auto* n = FieldAs<IFieldChangeNotifier>(f)) n->OnFieldChanged(dataObject, fieldName);
  });
  // The name only has to contain this text. The fields have been told by now; the data object and
  // the grids are left out.
  if (fieldName.find(L"OBIEKT_GLOWNY") != std::wstring::npos) return;
  if (!dataObject) com::throw_error(E_POINTER, L"No custom-tab data object.");
  // The data object is prepared, then told of the change, and only afterwards asked which sub-type
  // grids are affected.
  com::throw_if_failed(dataObject->PrepareFieldChange());
  com::throw_if_failed(dataObject->FieldChanged(com::Bstr(fieldName)));
  for (const auto& f : subtype_fields_) {
    // A grid refreshed once in a chain of changes, even when its own change
    // names it again.
    if (std::find(cascade_->begin(), cascade_->end(), f.get()) != cascade_->end()) continue;
    VARIANT_BOOL affected = VARIANT_FALSE;
    com::throw_if_failed(dataObject->IsSubtypeAffected(com::Bstr(f->GetName()), &affected));
    if (affected != VARIANT_TRUE) continue;
    // Marked before the refresh: if refreshing leads back into this method, the grid is found done
    // and is not refreshed a second time.
    cascade_->push_back(f.get());
    auto* context = FieldAs<IFieldDialogContext>(f);
    // The page is notified on both sides of the refresh; a grid without a dialog context is
    // refreshed without either call.
    if (context) context->NotifyPage();
    if (auto* grid = FieldAs<IFactoryObjectFieldSubtypeGrid>(f)) grid->RefreshSubtype(dataObject);
    if (context) context->NotifyPage();
  }
}

// Goes through data_fields_ only, so a field without a column gets no event.
void CFactoryObjectDefinition::NotifyEvent(IFactoryObjectData* dataObject, LONG eventBits) {
  for (const auto& f : data_fields_)
    if (auto* n = FieldAs<IFieldChangeNotifier>(f)) n->OnEvent(dataObject, eventBits);
}

LONG FindDefinitionIdByIdentifier(const std::wstring& identifier) {
  if (identifier.empty()) return kNoDefinition;
  try {
    com::ComPtr<db::Recordset> rs;
    // The tests rely on their order: rs is checked for null before EndOfFile is called on it. If
    // several rows match, the first one delivered is used.
    if (FAILED(OpenRS(CRtInstance::GetConnectionSelect().get(), rs.put(),
                      L"SELECT fod_Id FROM fo_ObiektDefinicja WHERE fod_Identyfikator = ?",
                      {com::Variant(identifier)})) ||
        !rs || rs->EndOfFile())
      return kNoDefinition;
    const com::Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.vt == VT_I4 ? v.lVal : kNoDefinition;
  } catch (const com::com_error&) {
    // A raised data layer error looks the same to the caller as an unknown identifier; exceptions
    // of other types pass through.
    return kNoDefinition;
  }
}
