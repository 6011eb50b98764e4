/*
 * Keeps a pay-set template and its component rows as two linked recordsets over the base object,
 * which does the loading, saving and locking. This code adds what is particular to the template:
 * component names looked up after loading, a check for a unique name, printing, and the setters
 * for automation clients. The setters change only the recordsets in memory. Methods that walk the
 * component rows move their current position, so DodajSkladnik saves and restores it around such
 * calls.
 */
#include "payroll/lists/szablonzp.h"

#include "payroll/components/faces.h"
#include "payroll/lists/fields.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"

namespace payroll::lists {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

// The first set is the template row, the second its components, tied to set 0 through
// szsk_IdSzablonu. The braces in the column list add Skladnik, a text column of up to 255
// characters that the table does not have.
const PTX_TABLE_DESCRIPTOR kPaySetSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Szablon zestawu płacowego", L"plb_SzablonZP", L"zpl_Id", nullptr, L"*", nullptr, 0, 0},
    {1, PTX_DATASET_CHILD, 0, L"SzablonSkladnik", L"plb_SzablonZPSkladnik", L"szsk_Id", L"szsk_IdSzablonu",
     L"*,{Skladnik#adVarChar#255}", nullptr, 0, 0},
};

constexpr LONG kComponentSet = 1;

// VARIANT_TRUE is -1, so a set switch reaches its column as -1, not 1; a cleared one is 0.
SHORT AsShort(VARIANT_BOOL b) { return static_cast<SHORT>(b); }

// The connection of the object, or the error every caller reports.
ComPtr<db::Connection> RequireConnection(const CComPtxObject& o) {
  auto c = o.GetDataConnection();
  if (!c) com::throw_error(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
  return c;
}

// A client-side read-only recordset of the query with its parameters.
ComPtr<db::Recordset> Query(db::Connection* c, std::wstring_view sql, const std::vector<Variant>& params) {
  // Throws on failure and never returns null, so callers can use the result directly but have to
  // run inside com::guard.
  ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(c, rs.put(), sql, params));
  if (!rs) com::throw_error(E_FAIL);
  return rs;
}

}  // namespace

CCoSzablonZP::CCoSzablonZP() {
  // The count has to match the rows of kPaySetSets, and kComponentSet has to stay the index of the
  // component row.
  SetTableDescriptors(kPaySetSets, 2);
  SetObjectType(kSzablonZPLockType);
  SetFlagSupport(true, kSzablonZPFlagGroup);
  SetOperationRightIds(6402, 6403, 6404, 1, 0);
}

HRESULT CCoSzablonZP::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSzablonZP;
  return S_OK;
}

HRESULT CCoSzablonZP::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid != iid_of<ISzablonZP>()) return CComPtxObject::QueryExtraInterface(riid, ppv);
  *ppv = static_cast<ISzablonZP*>(this);
  // The caller receives its own reference and has to release it.
  AddRef();
  return S_OK;
}

// Reads the names once and then filters that result for each row, instead of running a query per
// row. The walk leaves the component set past its last row, so a caller that cares about the
// position has to restore it.
HRESULT CCoSzablonZP::FillComponentNames() {
  return com::guard([&] {
    auto rows = GetRecordset(kComponentSet);
    // Leaving here also means that a template without components needs no connection.
    if (rows->RecordCount() == 0) return S_OK;
    auto c = RequireConnection(*this);
    auto names = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), names.get(), L"SELECT sp_Id, sp_Nazwa FROM plb_Skladnik"));
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      const Variant id = rows->Fields()->Item(L"szsk_IdSkladnika")->Value();
      Variant name = Variant::null();
      if (!id.is_empty_or_null()) {
        // Each filter replaces the one before. For component 9 it is "sp_Id = 9"; no match leaves
        // the name null, which also overwrites an older name.
        names->Filter(Variant(L"sp_Id = " + std::to_wstring(id.to_long())));
        // A component deleted since leaves the name empty.
        if (names->RecordCount() > 0) {
          names->MoveFirst();
          name = names->Fields()->Item(L"sp_Nazwa")->Value();
        }
      }
      rows->Fields()->Item(L"Skladnik")->Value(name);
    }
    return S_OK;
  }, iid_of<ISzablonZP>());
}

HRESULT CCoSzablonZP::CopyDataSetsFrom(IPtxDataSet* source) {
  HRESULT hr = CComPtxObject::CopyDataSetsFrom(source);
  if (FAILED(hr)) return hr;
  return PutCopyName(*this, source, L"zpl_Nazwa");
}

// Two kinds of failure are kept apart: a missing or duplicate name goes to the error list and is
// answered at the end, while a failing read or query returns its own code at once. An empty name
// skips the query, as it is already reported.
HRESULT CCoSzablonZP::Validate() {
  RequireField(L"zpl_Nazwa", 0, kSzablonZPNameControl, L"Nie podano nazwy");
  Variant name;
  HRESULT hr = GetFieldVariant(L"zpl_Nazwa", &name);
  if (FAILED(hr)) return hr;
  if (name.vt == VT_BSTR && name.bstrVal && *name.bstrVal) {
    hr = com::guard([&] {
      auto c = GetReadConnection();
      if (!c) com::throw_error(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
      std::wstring sql = L"SELECT zpl_Id FROM plb_SzablonZP WHERE zpl_Nazwa = ?";
      std::vector<Variant> params{name};
      // A stored template would otherwise find its own row and could never be saved again under
      // the same name. The parameters follow the order of the question marks.
      if (IsStored()) {
        sql += L" AND zpl_Id <> ?";
        params.push_back(GetId());
      }
      if (!c->Execute(sql, params)->EndOfFile())
        AddError(0, 0, L"Istnieje już definicja o nazwie: " + name.to_wstring(), E_FAIL);
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  return Errors().Result();
}

LONG CCoSzablonZP::Print(HWND) {
  if (!IsStored()) return 2;
  // Stays 2 through the early exits and when an error is thrown; only reaching the end of the
  // print sequence makes it 1.
  LONG result = 2;
  com::guard([&] {
    ComPtr<IHostPrintComponent> print;
    if (FAILED(CoCreateInstance(components::CLSID_HostPrint, nullptr, CLSCTX_ALL, iid_of<IHostPrintComponent>(),
                                print.put_void())) ||
        !print)
      return S_OK;
    OleRun(print.get());
    auto c = GetDataConnection();
    if (!c) return S_OK;
    const std::vector<Variant> id{GetId()};
    ComPtr<db::Recordset> paySet, components;
    if (FAILED(OpenRS(c.get(), paySet.put(), L"SELECT * FROM vwPavCRZestawPlacowy WHERE ZP_ID = ?", id)) || !paySet ||
        FAILED(OpenRS(c.get(), components.put(), L"SELECT * FROM vwPavCRZestawPlacowySkladniki WHERE ID_ZP = ?", id)) ||
        !components)
      return S_OK;
    // Detached from the connection, both recordsets carry their rows with them, so the print
    // component can read them without the database.
    paySet->ActiveConnection(nullptr);
    components->ActiveConnection(nullptr);
    // The print component's own answers are not looked at.
    print->SetDataFactory(GetProviderUnknown().get());
    print->AddDataSource(static_cast<IUnknown*>(paySet.get()), Bstr(L"ZestawPlacowy").get(), Bstr(L"").get());
    print->AddDataSource(static_cast<IUnknown*>(components.get()), Bstr(L"ZestawPlacowySkladniki").get(),
                         Bstr(L"").get());
    print->SelectDefinition(kSzablonZPPrintKind);
    print->Run();
    result = 1;
    return S_OK;
  });
  return result;
}

HRESULT CCoSzablonZP::GetText(LONG, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  return GetTextOrEmpty(*this, L"zpl_Nazwa", text);
}

// ---- ISzablonZP ----

HRESULT CCoSzablonZP::DodajSkladnik(LONG lIdSkladnika) {
  // Checks for a duplicate first, then that the component exists, and only then adds a row, so a
  // refused call leaves the set as it was. Adding takes three steps: the row, its component id,
  // and the names.
  return com::guard([&]() -> HRESULT {
    auto rows = GetRecordset(kComponentSet);
    varimo::RsPosition keep(rows.get(), false);
    const Variant component(int32_t{lIdSkladnika});
    if (rows->RecordCount() > 0 && FindInRs(rows.get(), L"szsk_IdSkladnika", component) == S_OK) {
      keep.Restore();
      return com::set_error_info(E_FAIL, L"Składnik jest już w zestawie.", iid_of<ISzablonZP>());
    }
    // The search moved the current row even though it found nothing.
    keep.Restore();
    auto c = RequireConnection(*this);
    if (Query(c.get(), L"SELECT sp_Id FROM plb_Skladnik WHERE sp_Id = ?", {component})->EndOfFile())
      return com::set_error_info(E_INVALIDARG,
                                 L"Nie ma składnika płacowego o identyfikatorze " + std::to_wstring(lIdSkladnika) + L".",
                                 iid_of<ISzablonZP>());
    Variant key;
    com::throw_if_failed(AddChildRowWithId(kComponentSet, &key));
    // No row is named here, so the value goes to the current row, which has to be the one just
    // added.
    HRESULT hr = PutFieldLong(L"szsk_IdSkladnika", lIdSkladnika, kComponentSet);
    if (SUCCEEDED(hr)) hr = FillComponentNames();
    // A row that could not be completed is taken back.
    if (FAILED(hr)) DeleteRowByKey(kComponentSet, key);
    // FillComponentNames walked through the whole set, so the caller's position is put back on
    // success and on failure alike.
    keep.Restore();
    return hr;
  }, iid_of<ISzablonZP>());
}

HRESULT CCoSzablonZP::UsunSkladnik(LONG lIdSkladnika) {
  return DeleteRowByKey(kComponentSet, Variant(int32_t{lIdSkladnika}));
}

// The name is written first; if that fails, the description stays unchanged.
HRESULT CCoSzablonZP::UstawNazwe(BSTR bstrNazwa, BSTR bstrOpis) {
  HRESULT hr = PutFieldString(L"zpl_Nazwa", bstrNazwa);
  if (FAILED(hr)) return hr;
  return PutFieldString(L"zpl_Opis", bstrOpis);
}

HRESULT CCoSzablonZP::UstawZnacznikiRozliczen(VARIANT_BOOL bECP, VARIANT_BOOL bNadgodziny, VARIANT_BOOL bAkordy,
                                              VARIANT_BOOL bProwizje, VARIANT_BOOL bNalPotr, VARIANT_BOOL /*bPKZP*/,
                                              VARIANT_BOOL bRozlPotKom) {
  // Overtime depends on bECP: with bECP false and bNadgodziny true, zpl_RozliczacNadgodziny still
  // gets 0, which also clears an earlier setting.
  const std::pair<const wchar_t*, SHORT> values[] = {
      {L"zpl_RozliczacECP", AsShort(bECP)},
      {L"zpl_RozliczacNadgodziny", bECP ? AsShort(bNadgodziny) : SHORT{0}},
      {L"zpl_RozliczacAkordy", AsShort(bAkordy)},
      {L"zpl_RozliczacProwizje", AsShort(bProwizje)},
      {L"zpl_RozliczacNaliczeniaPotracenia", AsShort(bNalPotr)},
      {L"zpl_RozliczacPotraceniaKomornicze", AsShort(bRozlPotKom)},
  };
  // The first failure ends the loop; columns written before it keep their new values.
  for (const auto& [column, value] : values) {
    HRESULT hr = PutFieldShort(column, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CCoSzablonZP::UstawListePlac(LONG lIdListyPlac) {
  return PutFieldLong(L"zpl_IdSzablonuListPlac", lIdListyPlac);
}

HRESULT CCoSzablonZP::UstawMiesiaceObowiazywania(VARIANT_BOOL bStyczen, VARIANT_BOOL bLuty, VARIANT_BOOL bMarzec,
                                                 VARIANT_BOOL bKwiecien, VARIANT_BOOL bMaj, VARIANT_BOOL bCzerwiec,
                                                 VARIANT_BOOL bLipiec, VARIANT_BOOL bSierpien,
                                                 VARIANT_BOOL bWrzesien, VARIANT_BOOL bPazdziernik,
                                                 VARIANT_BOOL bListopad, VARIANT_BOOL bGrudzien) {
  // The position gives the column number, so the calendar order must hold: bStyczen at index 0
  // goes to zpl_McWyplacania1 and bGrudzien at index 11 to zpl_McWyplacania12.
  const VARIANT_BOOL months[] = {bStyczen, bLuty,     bMarzec,      bKwiecien, bMaj,      bCzerwiec,
                                 bLipiec,  bSierpien, bWrzesien,    bPazdziernik, bListopad, bGrudzien};
  for (int m = 0; m < 12; ++m) {
    const std::wstring column = L"zpl_McWyplacania" + std::to_wstring(m + 1);
    HRESULT hr = PutFieldShort(column.c_str(), AsShort(months[m]));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace payroll::lists
