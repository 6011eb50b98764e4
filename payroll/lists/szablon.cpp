/*
 * Keeps one template row through the base object's field calls: the property methods hold no copy
 * of their own, they read and write columns by name. The base drives the rest through hooks, with
 * InitNew filling a new row, Validate gathering errors, CanDelete asking the tables that refer to
 * the row, and OnBeforeWrite refreshing the two example texts. Those come from RefreshExamples,
 * which sets this template's text on a temporary list and then hands that list to the numbering
 * component. SQL and COM work that may throw runs inside com::guard, which gives an HRESULT back.
 */
#include "payroll/lists/szablon.h"

#include "payroll/lists/fields.h"
#include "payroll/lists/lista.h"
#include "platform/com/error.h"

namespace payroll::lists {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

// The constructor passes the number of rows as a literal 1, so a second row here needs that number
// raised too.
const PTX_TABLE_DESCRIPTOR kTemplateSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"SzablonLP", L"plb_SzablonLP", L"slp_Id", nullptr, L"*", nullptr, 0, 0},
};

constexpr LONG kDefaultNameFormat = 6;
constexpr LONG kDefaultNumberFormat = 5;
constexpr LONG kDefaultPayDay = 0;
constexpr LONG kDefaultAdvancesDay = 120;
constexpr LONG kDefaultContributionsDay = 105;

// Whether the guard's batch gave a row set.
bool batch_gives_rows(db::Connection& c, const std::wstring& sql) {
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(sql, &c, db::adOpenStatic, db::adLockReadOnly);
  // When the IF EXISTS condition is false the batch runs no SELECT, so ADO leaves the recordset
  // closed. The open state is therefore the whole answer, and no row has to be read.
  return rs->State() == db::adStateOpen;
}

}  // namespace

CCoSzablonLP::CCoSzablonLP() {
  SetTableDescriptors(kTemplateSets, 1);
  SetObjectType(kSzablonLPLockType);
  SetFlagSupport(true, kSzablonLPFlagGroup);
  SetOperationRightIds(6392, 6393, 6394, 1, 0);
}

HRESULT CCoSzablonLP::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSzablonLP;
  return S_OK;
}

HRESULT CCoSzablonLP::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<ISzablonLP>()) *ppv = static_cast<ISzablonLP*>(this);
  else if (riid == iid_of<IDaneNumeracjiPQV>()) *ppv = static_cast<IDaneNumeracjiPQV*>(this);
  else return CComPtxObject::QueryExtraInterface(riid, ppv);
  // Reached only for the two interfaces given above. The base's answer has already returned, so
  // its reference is not counted a second time here.
  AddRef();
  return S_OK;
}

HRESULT CCoSzablonLP::InitNew(const VARIANT&) {
  PutFieldLong(L"slp_IdSzablonuNazwyLP", kDefaultNameFormat);
  PutFieldLong(L"slp_IdSzablonuNumeruLP", kDefaultNumberFormat);
  PutFieldString(L"slp_FormatNazwy", L"");
  PutFieldString(L"slp_FormatNumeru", L"");
  PutFieldLong(L"slp_IdKategorii", kNoCategory);
  PutFieldLong(L"slp_DataWyplaty", kDefaultPayDay);
  PutFieldLong(L"slp_DataPrzekazaniaZaliczek", kDefaultAdvancesDay);
  // Stays at 105 unless the company's row gives an integer: 115 there replaces it, while NULL or a
  // missing row leaves 105.
  LONG contributions = kDefaultContributionsDay;
  // The guard's result is not looked at: without a connection, or when the query fails, the new
  // template still gets the default day.
  com::guard([&] {
    auto c = GetDataConnection();
    if (!c) return S_OK;
    auto rs = db::Recordset::Create();
    // RecordCount below needs a cursor that knows its size; ADO answers -1 where it does not.
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT gp_DzienPrzekazaniaSkladek FROM plb_Parametr", c.get(), db::adOpenStatic, db::adLockReadOnly);
    if (rs->RecordCount() > 0) {
      const Variant v = rs->Fields()->Item(LONG{0})->Value();
      // A NULL column comes as VT_NULL and fails this test, so lVal is read only when it holds the
      // value.
      if (v.vt == VT_I4) contributions = v.lVal;
    }
    return S_OK;
  });
  PutFieldLong(L"slp_DataPrzekazaniaSkladek", contributions);
  return S_OK;
}

HRESULT CCoSzablonLP::CopyDataSetsFrom(IPtxDataSet* source) {
  HRESULT hr = CComPtxObject::CopyDataSetsFrom(source);
  if (FAILED(hr)) return hr;
  // Must follow the base's copy, or the copied columns could overwrite the new name.
  return PutCopyName(*this, source, L"slp_Nazwa");
}

HRESULT CCoSzablonLP::Validate() {
  // None of these calls returns early, so one pass reports every gap, in this order. On a template
  // fresh from InitNew only the name is missing, as the other four have defaults.
  RequireField(L"slp_Nazwa", 0, 0, L"Nie podano nazwy");
  RequireField(L"slp_IdSzablonuNazwyLP", kSzablonLPDialog, 2037, L"Nie podano formatu nazwy");
  RequireField(L"slp_IdSzablonuNumeruLP", kSzablonLPDialog, 2038, L"Nie podano formatu numeru");
  RequireField(L"slp_DataPrzekazaniaZaliczek", kSzablonLPDialog, 2138, L"Nie daty przekazania zaliczki");
  RequireField(L"slp_DataPrzekazaniaSkladek", kSzablonLPDialog, 2007, L"Nie daty przekazania składek");
  Variant name;
  HRESULT hr = GetFieldVariant(L"slp_Nazwa", &name);
  if (FAILED(hr)) return hr;
  // A NULL name is not a VT_BSTR. It was reported above and is not compared.
  if (name.vt == VT_BSTR) {
    // An empty name is still compared with the stored ones.
    hr = com::guard([&] {
      Variant key;
      com::throw_if_failed(GetFieldVariant(L"slp_Id", &key));
      auto c = GetReadConnection();
      if (!c) com::throw_error(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
      // The name is bound as a parameter, so an apostrophe in it stays part of the value.
      std::wstring sql = L"SELECT slp_Id FROM plb_SzablonLP WHERE slp_Nazwa = ?";
      std::vector<Variant> params{name};
      // Without a key the condition is left out: in SQL, slp_Id <> NULL is true for no row and
      // would hide every duplicate. With a key, the template's own row must not count against it.
      if (!key.is_empty_or_null()) {
        sql += L" AND slp_Id <> ?";
        params.push_back(key);
      }
      if (!c->Execute(sql, params)->EndOfFile())
        AddError(0, 0, L"Istnieje już definicja o nazwie: " + name.to_wstring(), E_FAIL);
      return S_OK;
    });
    // Only a failed lookup ends here. A duplicate name goes into the error list and comes back
    // through its result below.
    if (FAILED(hr)) return hr;
  }
  return Errors().Result();
}

HRESULT CCoSzablonLP::CanDelete() {
  HRESULT hr = ItemNoOp();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    auto c = GetDataConnection();
    if (!c) com::throw_error(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
    const std::wstring id = std::to_wstring(GetObjectIdLong());
    // The first hit decides: a template used in both tables answers LP_E_TEMPLATEINZP.
    if (batch_gives_rows(*c, L"IF EXISTS (SELECT zpl_Id FROM plb_SzablonZP WHERE zpl_IdSzablonuListPlac = " + id +
                                 L") SELECT 1"))
      return LP_E_TEMPLATEINZP;
    if (batch_gives_rows(*c, L"IF EXISTS (SELECT upz_Id FROM plb_UmowaZestaw WHERE upz_IdSzablonuLP = " + id +
                                 L") SELECT 1"))
      return LP_E_TEMPLATEINUPZ;
    return S_OK;
  });
}

HRESULT CCoSzablonLP::RefreshExamples() {
  return com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> factory = GetProviderUnknown();
    ComPtr<IUnknown> unk;
    HRESULT hr = CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void());
    if (FAILED(hr)) return hr;
    // Brings the object into the running state before its numbering interface is asked for.
    com::throw_if_failed(OleRun(unk.get()));
    ComPtr<IPtxNumbering> numbering;
    hr = unk->QueryInterface(iid_of<IPtxNumbering>(), numbering.put_void());
    // E_NOINTERFACE goes on with an empty pointer, which matters only once a format needs a
    // preview. With both formats at 0 or less the method still answers S_OK.
    if (FAILED(hr) && hr != E_NOINTERFACE) return hr;
    // The list the examples are made for: never saved, and made without the
    // user's right to add lists, which editing a template does not need.
    ComPtr<CCoListaPlacPQV> list(new CPtxComObject<CCoListaPlacPQV>());
    // Has to come before New, which refuses a user without the right to add lists.
    list->SetRightsChecking(false);
    if (FAILED(hr = list->GetItem()->New(factory.get(), Variant(int32_t{0})))) return hr;
    // Its template text is this template's, as for a list made from it.
    Bstr tekst;
    com::throw_if_failed(get_Tekst(tekst.put()));
    list->SetTemplateText(tekst.str());
    // Holds no reference of its own; list keeps the object alive until both previews are done.
    IUnknown* document = static_cast<IListaPlacPQV*>(list.get());
    struct Example {
      const wchar_t* format;
      const wchar_t* column;
    };
    for (const Example& e : {Example{L"slp_IdSzablonuNazwyLP", L"slp_FormatNazwy"},
                             Example{L"slp_IdSzablonuNumeruLP", L"slp_FormatNumeru"}}) {
      LONG format = 0;
      com::throw_if_failed(GetLongColumn(e.format, &format));
      // Stands before the test of numbering, so an unset format needs no component at all.
      if (format <= 0) continue;
      if (!numbering) return E_POINTER;
      Bstr text;
      // Compared with S_OK exactly, because S_FALSE also counts as success. A failed preview is
      // passed over too and does not stop the save.
      if (numbering->PreviewNumber(factory.get(), document, format, text.put()) == S_OK)
        com::throw_if_failed(PutFieldString(e.column, text.c_str()));
    }
    return S_OK;
  });
}

HRESULT CCoSzablonLP::OnBeforeWrite() {
  HRESULT hr = RefreshExamples();
  if (FAILED(hr)) return hr;
  return DataCallbackNoOp();
}

HRESULT CCoSzablonLP::GetText(LONG, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  return GetTextOrEmpty(*this, L"slp_Nazwa", text);
}

// ---- ISzablonLP ----

HRESULT CCoSzablonLP::GetLongColumn(const wchar_t* column, LONG* value) {
  if (!value) return E_INVALIDARG;
  Variant v;
  HRESULT hr = GetFieldVariant(column, &v);
  // On a failed read the caller's value is left as it was. A NULL column reads as 0 below, which
  // RefreshExamples takes as no format.
  if (FAILED(hr)) return hr;
  return com::guard([&] {
    *value = v.is_empty_or_null() ? 0 : v.to_long();
    return S_OK;
  });
}

HRESULT CCoSzablonLP::get_SzablonNumeruListyPlac(LONG* value) { return GetLongColumn(L"slp_IdSzablonuNumeruLP", value); }
HRESULT CCoSzablonLP::put_SzablonNumeruListyPlac(LONG value) { return PutFieldLong(L"slp_IdSzablonuNumeruLP", value); }
HRESULT CCoSzablonLP::get_SzablonNazwyListyPlac(LONG* value) { return GetLongColumn(L"slp_IdSzablonuNazwyLP", value); }
HRESULT CCoSzablonLP::put_SzablonNazwyListyPlac(LONG value) { return PutFieldLong(L"slp_IdSzablonuNazwyLP", value); }
HRESULT CCoSzablonLP::get_Tekst(BSTR* value) { return GetTextOrEmpty(*this, L"slp_Tekst", value); }
HRESULT CCoSzablonLP::put_Tekst(BSTR value) { return PutFieldString(L"slp_Tekst", value); }
HRESULT CCoSzablonLP::get_Nazwa(BSTR* value) { return GetTextOrEmpty(*this, L"slp_Nazwa", value); }
HRESULT CCoSzablonLP::put_Nazwa(BSTR value) { return PutFieldString(L"slp_Nazwa", value); }
HRESULT CCoSzablonLP::get_Opis(BSTR* value) { return GetTextOrEmpty(*this, L"slp_Opis", value); }
HRESULT CCoSzablonLP::put_Opis(BSTR value) { return PutFieldString(L"slp_Opis", value); }
HRESULT CCoSzablonLP::get_PrzykladNazwyLP(BSTR* value) { return GetTextOrEmpty(*this, L"slp_FormatNazwy", value); }
HRESULT CCoSzablonLP::put_PrzykladNazwyLP(BSTR value) { return PutFieldString(L"slp_FormatNazwy", value); }
HRESULT CCoSzablonLP::get_PrzykladNumeruLP(BSTR* value) { return GetTextOrEmpty(*this, L"slp_FormatNumeru", value); }
HRESULT CCoSzablonLP::put_PrzykladNumeruLP(BSTR value) { return PutFieldString(L"slp_FormatNumeru", value); }

HRESULT CCoSzablonLP::get_IdKategorii(VARIANT* value) { return GetStored(*this, L"slp_IdKategorii", value); }
HRESULT CCoSzablonLP::put_IdKategorii(VARIANT value) { return PutFieldVariant(L"slp_IdKategorii", value); }

HRESULT CCoSzablonLP::GetNumberingValue(LONG kind, VARIANT* value) {
  if (!value) return E_INVALIDARG;
  // Set before the kind is judged, so a refused kind leaves VT_EMPTY. VariantInit frees nothing,
  // so the caller must pass a variant that owns no content.
  VariantInit(value);
  if (kind != 7) return NUM_E_NOVALUE;
  return GetFieldVariant(L"slp_Tekst", value);
}

}  // namespace payroll::lists
