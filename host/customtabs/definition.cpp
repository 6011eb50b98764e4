/*
 * Serves one custom-tab definition from memory: Load runs three queries and keeps their
 * recordsets, and the later calls answer from those. The row in row_ doubles as the loaded flag
 * that GetState, GetId, GetRecordset and the column getters test. Those getters differ only in
 * column name and go through number() or text(). The object is read-only, so New, Edit, Save and
 * Delete return E_NOTIMPL while CanEdit and CanDelete answer S_FALSE. The registration function at
 * the end puts this class in the class table with the record, grid and search classes.
 */
#include "host/customtabs/definition.h"

#include "host/customtabs/griddef.h"
#include "host/customtabs/record.h"
#include "host/customtabs/search.h"

#include "base/object/connection.h"
#include "platform/com/classtable.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace host::customtabs {

namespace {

class Definition final
    : public com::Object<IPtxItem, IPtxData, IFactoryObjectDefinitionInfo,
                         com::SupportErrorInfo<IPtxItem, IPtxData, IFactoryObjectDefinitionInfo>> {
 public:
  // IPtxItem
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    return com::guard([&]() -> HRESULT {
      com::Variant v(id);
      // The conversion is done in place, so a text id such as "7" becomes the VT_I4 value 7; one
      // that does not convert throws here, before any query. The rest of Load relies on v.lVal
      // being valid.
      if (v.vt != VT_I4) com::throw_if_failed(VariantChangeType(&v, &v, 0, VT_I4));
      auto c = pavento::RequireFactoryConnection(provider, pavento::ConnectionKind::kQuery);
      auto row = c->Execute(L"SELECT * FROM fo_ObiektDefinicja WHERE fod_Id = ?", {v});
      if (!row || row->EndOfFile())
        com::throw_error(E_INVALIDARG, L"No custom-tab definition " + std::to_wstring(v.lVal) + L".");
      // foz_Id settles the order of tabs that share a foz_Kolejnosc: ids 9 and 4, both at position
      // 1, come out as 4, 9.
      auto tabs = c->Execute(L"SELECT * FROM fo_Zakladka WHERE foz_IdDefinicji = ? ORDER BY foz_Kolejnosc, foz_Id",
                             {v});
      // A field is tied to the definition only through its tab here, hence the join; p.* keeps the
      // tab's own columns out of the result.
      auto fields = c->Execute(
          L"SELECT p.* FROM fo_Pole p JOIN fo_Zakladka z ON z.foz_Id = p.fop_IdZakladki "
          L"WHERE z.foz_IdDefinicji = ? ORDER BY p.fop_Id",
          {v});
      // The members change only after all three queries have succeeded, so a Load that throws
      // leaves the earlier definition, or the unloaded state, as it was.
      row_ = row;
      tabs_ = tabs;
      fields_ = fields;
      id_ = v.lVal;
      return S_OK;
    }, IID_IPtxItem);
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return E_NOTIMPL; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return S_OK; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return S_FALSE; }
  HRESULT CanDelete() override { return S_FALSE; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG value) override {
    load_option_ = value;
    return S_OK;
  }
  HRESULT GetState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = row_ ? PTX_STATE_LOADED : PTX_STATE_NONE;
    return S_OK;
  }
  HRESULT GetKeptText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return S_OK;
  }

  // IPtxData
  HRESULT GetId(VARIANT* id) override {
    if (!id) return E_POINTER;
    // VariantInit overwrites without freeing, so the caller must pass a variant that owns nothing.
    // Before Load the result stays VT_EMPTY and the call still returns S_OK.
    VariantInit(id);
    if (row_) {
      id->vt = VT_I4;
      id->lVal = id_;
    }
    return S_OK;
  }
  HRESULT IsLocked(LONG* locked) override {
    if (!locked) return E_POINTER;
    *locked = 0;
    return S_OK;
  }
  HRESULT GetRecordset(LONG dataSet, IUnknown** recordset) override {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    if (!row_) return E_UNEXPECTED;
    // 0 is the definition row itself; a number other than 0, 1 or 2 gives a null rs and
    // E_INVALIDARG. Callers receive the member's own recordset, not a copy, so they share one
    // cursor position.
    db::Recordset* rs = dataSet == 0 ? row_.get() : dataSet == 1 ? tabs_.get() : dataSet == 2 ? fields_.get() : nullptr;
    if (!rs) return E_INVALIDARG;
    // This reference belongs to the caller, who must release it; the member keeps its own.
    rs->AddRef();
    *recordset = rs;
    return S_OK;
  }

  // IFactoryObjectDefinitionInfo
  HRESULT GetNumber1(LONG* v) override { return number(L"fod_Typ", v); }
  HRESULT GetText1(BSTR* v) override { return text(L"fod_Nazwa", v); }
  HRESULT GetDataTable(BSTR* v) override { return text(L"fod_Tabela", v); }
  HRESULT GetIdColumn(BSTR* v) override { return text(L"fod_KolumnaId", v); }
  HRESULT GetText5(BSTR* v) override { return text(L"fod_TabelaWyniku", v); }
  HRESULT GetText6(BSTR* v) override { return text(L"fod_Tekst6", v); }
  HRESULT GetText7(BSTR* v) override { return text(L"fod_Tekst7", v); }
  HRESULT GetNumber11(LONG* v) override { return number(L"fod_Liczba11", v); }
  HRESULT GetText8(BSTR* v) override { return text(L"fod_Tekst8", v); }
  HRESULT GetNumber7(LONG* v) override { return number(L"fod_Liczba7", v); }
  HRESULT GetNumber8(LONG* v) override { return number(L"fod_Liczba8", v); }
  HRESULT GetNumber10(LONG* v) override { return number(L"fod_Liczba10", v); }
  HRESULT GetNumber9(LONG* v) override { return number(L"fod_Liczba9", v); }
  // The parameters run 2, 3, 5, 4, 6, and since all are LONG* a swapped pair would compile
  // unnoticed. The loop stops at the first failure: a null n5 gives E_POINTER after n2 and n3 have
  // been written.
  HRESULT GetNumbers(LONG* n2, LONG* n3, LONG* n5, LONG* n4, LONG* n6) override {
    HRESULT hr = S_OK;
    for (auto [column, out] : {std::pair{L"fod_Liczba2", n2}, std::pair{L"fod_Liczba3", n3},
                               std::pair{L"fod_Liczba5", n5}, std::pair{L"fod_Liczba4", n4},
                               std::pair{L"fod_Liczba6", n6}})
      if (FAILED(hr = number(column, out))) return hr;
    return S_OK;
  }
  HRESULT GetNumber12(LONG* v) override { return number(L"fod_Liczba12", v); }
  HRESULT GetText4(BSTR* v) override { return text(L"fod_KluczKonfiguracji", v); }
  HRESULT GetNumber13(LONG* v) override { return number(L"fod_Liczba13", v); }

 private:
  // Backs the numeric getters. A database NULL is reported as 0, so a caller cannot tell an unset
  // column from a stored 0.
  HRESULT number(const wchar_t* column, LONG* out) {
    return com::guard([&]() -> HRESULT {
      if (!out) return E_POINTER;
      if (!row_) return E_UNEXPECTED;
      const com::Variant v = row_->Fields()->Item(column)->Value();
      *out = v.is_empty_or_null() ? 0 : v.to_long();
      return S_OK;
    }, IID_IFactoryObjectDefinitionInfo);
  }
  // Backs the text getters. The output is cleared before the loaded check, so a failed call leaves
  // null there and not a stale pointer. A database NULL comes back as an allocated empty string,
  // and the caller frees the result in either case.
  HRESULT text(const wchar_t* column, BSTR* out) {
    return com::guard([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (!row_) return E_UNEXPECTED;
      const com::Variant v = row_->Fields()->Item(column)->Value();
      *out = SysAllocString(v.is_empty_or_null() ? L"" : v.to_wstring().c_str());
      return S_OK;
    }, IID_IFactoryObjectDefinitionInfo);
  }

  // Load replaces the three together, so they belong to the same definition.
  com::ComPtr<db::Recordset> row_, tabs_, fields_;
  LONG id_ = 0;
  LONG load_option_ = 0;
};

}  // namespace

HRESULT create_definition_object(REFIID riid, void** ppv) {
  auto object = com::make<Definition>();
  return object->QueryInterface(riid, ppv);
}

std::vector<DWORD> register_customtab_classes() {
  // The search cookies lead the list and the four registered below follow in written order. A
  // class added here must have its cookie in the returned vector, since revoking it needs that
  // cookie.
  std::vector<DWORD> cookies = register_search_classes();
  for (DWORD c : {com::register_class(CLSID_FactoryObjectDefinition, L"Pavento.HostDefinicjaObiektu.1",
                              L"Pavento.HostDefinicjaObiektu",
                              [](REFIID riid, void** ppv) { return create_definition_object(riid, ppv); }),
          com::register_class(CLSID_FactoryObjectData, L"Pavento.HostObiektZakladki.1", L"Pavento.HostObiektZakladki",
                              [](REFIID riid, void** ppv) { return create_record_object(riid, ppv); }),
          com::register_class(CLSID_CustomGridDefinition, L"Pavento.HostDefinicjaSiatki.1", L"Pavento.HostDefinicjaSiatki",
                              [](REFIID riid, void** ppv) { return create_grid_definition(riid, ppv); }),
          com::register_class(CLSID_CustomGridFilterPanel, L"Pavento.HostPanelFiltrowSiatki.1",
                              L"Pavento.HostPanelFiltrowSiatki",
                              [](REFIID riid, void** ppv) { return create_grid_filter_panel(riid, ppv); })})
    cookies.push_back(c);
  return cookies;
}

}  // namespace host::customtabs
