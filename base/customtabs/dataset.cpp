/*
 * Takes a business object's custom-tab records through its life cycle. New, load and copy rebuild
 * the record list from the link table, prepare each record and then start, load or copy its row;
 * the later steps walk the list built there. FindRow's row id chooses between an existing row and
 * a new one on opening, and tells the delete step which records to pass over. Failures are raised
 * as exceptions inside the steps, and com::guard turns them into the HRESULT that the owner gets.
 */
#include "base/customtabs/dataset.h"

#include "base/customtabs/checks.h"
#include "base/customtabs/page.h"
#include "platform/com/classtable.h"
#include "varimo/rtinstance.h"

namespace {

com::Variant id_variant(LONG id) { return com::Variant(int32_t{id}); }

// The item of a record's data object; E_POINTER raised without one.
com::ComPtr<IPtxItem> item_of(CFactoryObjectWithDef& record) {
  com::ComPtr<IPtxItem> item = record.GetDataObject();
  if (!item) com::throw_error(E_POINTER, L"The custom-tab record has no data object.");
  return item;
}

}  // namespace

CFactoryObjectWithDef::CFactoryObjectWithDef(LONG definitionId) : definition_id_(definitionId) {
  definition_.SetMode(3);
  com::ComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                object.put_void());
  if (SUCCEEDED(hr)) hr = OleRun(object.get());
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IFactoryObjectData, data_.put_void());
  // E_NOINTERFACE is let through with data_ empty. The object can then still be constructed, and
  // Prepare answers E_POINTER for it.
  if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
}

com::ComPtr<IPtxItem> CFactoryObjectWithDef::GetDataObject() {
  com::ComPtr<IPtxItem> item;
  // The result is null both without a data object and when that object offers no IPtxItem. Callers
  // in this file go through item_of, which raises E_POINTER for either.
  if (data_) data_->QueryInterface(IID_IPtxItem, item.put_void());
  return item;
}

// Has to run before FindRow, which builds its query from the table and id column of the definition
// loaded here.
HRESULT CFactoryObjectWithDef::Prepare(IUnknown* owner) {
  HRESULT hr = definition_.Load(definition_id_);
  if (FAILED(hr)) return hr;
  if (!data_) return E_POINTER;
  if (FAILED(hr = data_->SetOwner(owner))) return hr;
  if (FAILED(hr = data_->Reset())) return hr;
  com::ComPtr<IFactoryObjectDataDefinition> d;
  if (FAILED(hr = data_->QueryInterface(IID_IFactoryObjectDataDefinition, d.put_void()))) return hr;
  return d->SetDefinitionId(definition_id_);
}

void CFactoryObjectWithDef::FindRow(LONG mainId, LONG mainType) {
  // Cleared first, so that an id from an earlier search does not survive when this one finds
  // nothing.
  row_id_ = 0;
  auto rs = CRtInstance::GetConnectionSelect()->Execute(
      L"SELECT " + definition_.GetIdColumn() + L" FROM " + definition_.GetDataTable() +
          L" WHERE fo_ObiektGlownyId = ? AND fo_ObiektGlownyTyp = ?",
      {id_variant(mainId), id_variant(mainType)});
  if (!rs || rs->EndOfFile()) return;
  const com::Variant v = rs->Fields()->Item(LONG{0})->Value();
  // Only the first match is read. An id column of a type other than VT_I4 leaves 0, which Open
  // treats as no row.
  if (v.vt == VT_I4) row_id_ = v.lVal;
}

void CCustomTabDataSet::Reload() {
  // Destroys the earlier records, so pointers obtained from GetRecordAt are no longer valid after
  // this.
  records_.clear();
  auto rs = CRtInstance::GetConnectionSelect()->Execute(
      L"SELECT DISTINCT fozp_IdDefinicji FROM fo_ZakladkaWlasnaPowiazanie WHERE fozp_ObiektTyp = ? AND "
      L"fozp_ObiektTypEx = ?",
      {id_variant(owner_.GetObjectTypeValue()), id_variant(owner_.GetObjectTypeEx())});
  // DISTINCT in the query gives one record per definition even if the link table names it twice. A
  // null recordset leaves the list empty.
  for (; rs && !rs->EndOfFile(); rs->MoveNext())
    records_.push_back(std::make_unique<CFactoryObjectWithDef>(rs->Fields()->Item(LONG{0})->Value().to_long()));
}

HRESULT CCustomTabDataSet::InitNew() {
  return com::guard([&]() -> HRESULT {
    Reload();
    const auto factory = CRtInstance::GetDataFactory();
    for (auto& r : records_) {
      com::throw_if_failed(r->Prepare(owner_.GetUnknown()));
      com::throw_if_failed(item_of(*r)->New(factory.get(), com::Variant::null()));
    }
    return S_OK;
  });
}

HRESULT CCustomTabDataSet::Open(LONG id, bool copy) {
  return com::guard([&]() -> HRESULT {
    Reload();
    const auto factory = CRtInstance::GetDataFactory();
    for (auto& r : records_) {
      com::throw_if_failed(r->Prepare(owner_.GetUnknown()));
      // For a copy, id is the source object's, so the row found is the one to copy from.
      r->FindRow(id, owner_.GetObjectTypeValue());
      auto item = item_of(*r);
      // A source or loaded object without a row is no failure: its record starts as a new one, as
      // in InitNew.
      if (r->GetRowId() >= 1)
        com::throw_if_failed(copy ? item->CopyAsNew(factory.get(), id_variant(r->GetRowId()))
                                  : item->Load(factory.get(), id_variant(r->GetRowId())));
      else
        com::throw_if_failed(item->New(factory.get(), com::Variant::null()));
    }
    return S_OK;
  });
}

HRESULT CCustomTabDataSet::Load(LONG id) { return Open(id, false); }
HRESULT CCustomTabDataSet::CopyFrom(LONG sourceId) { return Open(sourceId, true); }

HRESULT CCustomTabDataSet::BeginEdit() {
  return com::guard([&]() -> HRESULT {
    for (auto& r : records_) com::throw_if_failed(item_of(*r)->Edit());
    return S_OK;
  });
}

HRESULT CCustomTabDataSet::CancelEdit() {
  return com::guard([&]() -> HRESULT {
    for (auto& r : records_) com::throw_if_failed(item_of(*r)->CancelEdit());
    return S_OK;
  });
}

HRESULT CCustomTabDataSet::Validate() {
  return com::guard([&]() -> HRESULT {
    for (auto& r : records_) {
      const HRESULT hr = item_of(*r)->Validate();
      if (SUCCEEDED(hr)) continue;
      com::Bstr column;
      r->GetData()->GetErrorColumn(column.put());
      // Without an error column, or with one that belongs to no field of the definition, the code
      // is still returned but the owner gets no entry from here.
      if (!column.str().empty()) {
        if (auto field = r->GetDefinition().FindFieldByColumn(column.str())) {
          std::wstring text;
          ValidationMessage(*field, hr, text);
          auto* context = FieldAs<IFieldDialogContext>(field);
          // ValidationMessage leaves the text as it was for a code it has no message for, E_FAIL
          // for example, so an empty text means there is nothing to show.
          if (!text.empty() && context) {
            // The page asked only for its control's id: nothing is stored.
            const LONG control = field->IsVisibleOnTab() ? context->GetErrorControlId() : 0;
            owner_.AddErrorEx(context->GetPageReference(), 0, control, text, hr);
          }
        }
      }
      return hr;
    }
    return S_OK;
  });
}

HRESULT CCustomTabDataSet::OnDataWritten() {
  return com::guard([&]() -> HRESULT {
    // The owner's id as its row was written (its own id is set after the save).
    LONG mainId = -1;
    com::throw_if_failed(owner_.GetFieldLong(owner_.GetTableDescriptor(0).key, &mainId, 0));
    const LONG mainType = owner_.GetObjectTypeValue();
    for (auto& r : records_) {
      auto item = item_of(*r);
      com::ComPtr<IPtxData> data;
      com::throw_if_failed(item->QueryInterface(IID_IPtxData, data.put_void()));
      com::ComPtr<IUnknown> unk;
      com::throw_if_failed(data->GetRecordset(0, unk.put()));
      LONG state = PTX_STATE_NONE;
      com::throw_if_failed(item->GetState(&state));
      if (state == PTX_STATE_LOADED) continue;
      if (state == PTX_STATE_NEW) {
        VARIANT_BOOL untouched = VARIANT_FALSE;
        com::throw_if_failed(r->GetData()->IsUntouched(&untouched));
        // Both conditions must hold to skip the row. A new record with d_Opis set to uwagi is not
        // empty and goes on to Save.
        if (r->GetDefinition().IsEmpty(unk.query<db::Recordset>().get()) && untouched == VARIANT_TRUE) continue;
      }
      // Must come before Save: these two values are what FindRow later searches by. A document of
      // type 901 finds its row again by its own id and 901.
      com::throw_if_failed(r->GetData()->SetMainObject(mainId, mainType));
      // Set before Save so that the item does not open a transaction of its own, and a rollback by
      // the owner takes this row back too.
      com::throw_if_failed(item->SetOwnTransaction(0));
      com::throw_if_failed(item->Save());
    }
    return S_OK;
  });
}

HRESULT CCustomTabDataSet::OnDataDeleted() {
  return com::guard([&]() -> HRESULT {
    const auto factory = CRtInstance::GetDataFactory();
    for (auto& r : records_) {
      if (r->GetRowId() < 1) continue;
      auto item = item_of(*r);
      com::throw_if_failed(item->SetOwnTransaction(0));
      com::throw_if_failed(item->Delete(factory.get(), id_variant(r->GetRowId())));
    }
    return S_OK;
  });
}

void CFactoryObjRecordsetEvents::OnFieldChanged(const std::wstring& fieldName) {
  if (!enabled_) return;
  // The records are fetched from the set at each change and not kept, so the sink goes on working
  // after Reload has replaced them.
  for (size_t i = 0; i < set_.GetRecordCount(); ++i) {
    CFactoryObjectWithDef* record = set_.GetRecordAt(i);
    if (record && record->GetData())
      record->GetDefinition().OnMainObjectFieldChanged(record->GetData(), GetTableName(), fieldName);
  }
}

std::unique_ptr<CCustomTabRecordsetSink> CCustomTabDataSet::MakeRecordsetSink(db::Recordset* recordset,
                                                                             const std::wstring& table) {
  // The sink keeps a reference to this set and must not outlive it.
  return std::make_unique<CFactoryObjRecordsetEvents>(recordset, table, *this);
}

void InstallCustomTabs() {
  InstallFieldChecks();
  SetCustomTabPageMaker([](IPtxItem* dataObject) -> std::unique_ptr<CCustomTabPage> {
    return std::make_unique<CFactoryObjectCustomPage>(dataObject);
  });
  // The data set keeps the owner by reference, so the owner has to live at least as long as the
  // data set made here.
  CComPtxObjectFO::SetTabDataFactory(
      [](CComPtxObjectFO& owner) -> std::unique_ptr<CCustomTabData> { return std::make_unique<CCustomTabDataSet>(owner); });
}
