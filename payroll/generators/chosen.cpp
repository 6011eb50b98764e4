/*
 * Holds a user's choice of contracts and components in three recordsets without a database behind
 * them, the third being the pairing of the first two. Prepare gives the recordsets their fields
 * and opens them, and has to run before anything is added. AddContract and AddComponent read one
 * row from the database, refuse a duplicate, append the row and let AddValueRows pair it with the
 * rows of the other side. Removal goes through RemoveRows or RemoveAll, which also drop the value
 * rows concerned. LoadTemplate sends a template's components through AddComponent and then reads
 * its switches.
 */
#include "payroll/generators/chosen.h"

#include "payroll/generators/core.h"
#include "payroll/generators/faces.h"
#include "varimo/dates.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"

namespace payroll::generators {

using com::ComPtr;
using com::Variant;

namespace {


// The size counts for the text columns; the integer and currency columns pass 0.
struct FieldDef {
  const wchar_t* name;
  LONG type;
  LONG size;
};
constexpr FieldDef kContractFields[] = {{L"Id", db::adInteger, 0},
                                        {L"Status", db::adInteger, 0},
                                        {L"Umowa", db::adVarChar, 51},
                                        {L"Pracownik", db::adVarChar, 51},
                                        {L"Zatrudnienie", db::adVarChar, 102}};
constexpr FieldDef kComponentFields[] = {{L"Id", db::adInteger, 0}, {L"Skladnik", db::adVarChar, 60}};
// Zatrudnienie and Skladnik are copied here from the other two sets, so their sizes, 102 and 60,
// have to follow the sizes declared there.
constexpr FieldDef kValueFields[] = {{L"IdUmowy", db::adInteger, 0},    {L"IdSkladnika", db::adInteger, 0},
                                     {L"Zatrudnienie", db::adVarChar, 102}, {L"Skladnik", db::adVarChar, 60},
                                     {L"Status", db::adInteger, 0},     {L"Wartosc", db::adCurrency, 0}};

// N is deduced from the array, so a field added to a table needs no change here. The fields go in
// before Open, because ADO takes no new fields into a recordset that is already open.
template <size_t N>
ComPtr<db::Recordset> Build(const FieldDef (&defs)[N]) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  for (const FieldDef& d : defs) rs->Fields()->Append(d.name, d.type, d.size, kFieldAttributes);
  rs->Open();
  return rs;
}

// An empty set is answered before any search. Only S_OK counts as found; every other code answers
// false.
bool Has(db::Recordset& rs, const wchar_t* field, LONG id) {
  if (RsEmpty(rs)) return false;
  CBroRsPosKeeper keep(&rs, 0);
  return FindInRs(&rs, field, Variant(int32_t{id})) == S_OK;
}
// A null or empty column fails this test, so callers need no null check of their own.
bool IsDate(const Variant& v) { return v.vt == VT_DATE; }

// The six switches of a pay-set template, in the order of the generator's.
constexpr const wchar_t* kTemplateSwitches[] = {L"zpl_RozliczacECP",      L"zpl_RozliczacNadgodziny",
                                                L"zpl_RozliczacAkordy",   L"zpl_RozliczacProwizje",
                                                L"zpl_RozliczacNaliczeniaPotracenia",
                                                L"zpl_RozliczacPotraceniaKomornicze"};

}  // namespace

// The recordsets exist from the start but have no fields, so the accessors can be dereferenced
// before Prepare while Prepared still answers false.
ChosenTables::ChosenTables()
    : contracts_(db::Recordset::Create()), components_(db::Recordset::Create()), values_(db::Recordset::Create()) {}

// Each set is replaced by a new object, so a reference taken earlier from contracts(),
// components() or values() must be fetched again afterwards.
HRESULT ChosenTables::Prepare() {
  return com::guard([&] {
    contracts_ = Build(kContractFields);
    components_ = Build(kComponentFields);
    values_ = Build(kValueFields);
    return S_OK;
  });
}

bool ChosenTables::Prepared() const {
  return contracts_->Fields()->Count() > 0 && components_->Fields()->Count() > 0 && values_->Fields()->Count() > 0;
}

// QueryInterface adds a reference, which the caller has to release.
HRESULT ChosenTables::Give(db::Recordset& rs, IUnknown** out) {
  return rs.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

HRESULT ChosenTables::AddContract(db::Connection& c, LONG id, DATE month) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(&c, rs.put(),
                        L"SELECT up_Id, up_Numer, Pracownik, up_DataOd, up_DataDo, up_DataRozwiazania, "
                        L"ZatrudnienieKrotkie AS Zatrudnienie FROM vwPavUmowy WHERE up_Id=?",
                        {Variant(int32_t{id})});
    if (FAILED(hr)) return hr;
    if (!rs || rs->EndOfFile())
      return com::set_error_info(varimo::BRO_E_DB_NORECORD, L"Nie ma umowy o identyfikatorze " + std::to_wstring(id) + L".");
    // The start compared with the month's last day, whatever day the month holds.
    const Variant from = RsValue(*rs, L"up_DataOd");
    // For a month given as 10 February 2024 the limit is 29 February: a start on the 29th passes,
    // one on 1 March is refused. A missing start gets the same error.
    if (!IsDate(from) || GetDateOnly(GDO_DATE, from.to_date()) > MonthEnd(month))
      return com::set_error_info(GEN_E_CONTRACTSTART, varimo::message_text(GEN_E_CONTRACTSTART));
    // Refusals come before AddNew, so a refused contract leaves all three sets as they were.
    if (Has(*contracts_, L"Id", id))
      return com::set_error_info(GEN_E_CONTRACTCHOSEN, varimo::message_text(GEN_E_CONTRACTCHOSEN));
    const DATE first = GetDateOnly(GDO_MONTH_FIRST, month);
    const Variant ended = RsValue(*rs, L"up_DataRozwiazania"), to = RsValue(*rs, L"up_DataDo");
    LONG status = 0;
    // A termination date takes precedence over the planned end, even when the planned end is
    // earlier. For March 2024 an end on 29 February gives status 1 and an end on 1 March gives 0;
    // with neither date the status stays 0.
    if (IsDate(ended))
      status = GetDateOnly(GDO_DATE, ended.to_date()) < first ? 1 : 0;
    else if (IsDate(to))
      status = GetDateOnly(GDO_DATE, to.to_date()) < first ? 1 : 0;
    auto f = contracts_->Fields();
    contracts_->AddNew();
    f->Item(L"Id")->Value(RsValue(*rs, L"up_Id"));
    f->Item(L"Umowa")->Value(RsValue(*rs, L"up_Numer"));
    f->Item(L"Pracownik")->Value(RsValue(*rs, L"Pracownik"));
    f->Item(L"Zatrudnienie")->Value(RsValue(*rs, L"Zatrudnienie"));
    f->Item(L"Status")->Value(Variant(int32_t{status}));
    contracts_->Update();
    // The contract row must be saved by now, because AddValueRows looks it up by its id.
    return AddValueRows(true, id);
  });
}

HRESULT ChosenTables::AddComponent(db::Connection& c, LONG id) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(&c, rs.put(), L"SELECT sp_Id, sp_Nazwa FROM plb_Skladnik WHERE sp_Id=?", {Variant(int32_t{id})});
    if (FAILED(hr)) return hr;
    if (!rs || rs->EndOfFile())
      return com::set_error_info(varimo::BRO_E_DB_NORECORD,
                                 L"Nie ma składnika o identyfikatorze " + std::to_wstring(id) + L".");
    if (Has(*components_, L"Id", id))
      return com::set_error_info(GEN_E_COMPONENTCHOSEN, varimo::message_text(GEN_E_COMPONENTCHOSEN));
    auto f = components_->Fields();
    components_->AddNew();
    f->Item(L"Id")->Value(RsValue(*rs, L"sp_Id"));
    f->Item(L"Skladnik")->Value(RsValue(*rs, L"sp_Nazwa"));
    components_->Update();
    return AddValueRows(false, id);
  });
}

// Serves both directions: own holds the row just added and stays on it, while other is walked from
// its first row. With two components chosen, a third contract brings two value rows, making six in
// all.
HRESULT ChosenTables::AddValueRows(bool forContract, LONG id) {
  db::Recordset& own = forContract ? *contracts_ : *components_;
  db::Recordset& other = forContract ? *components_ : *contracts_;
  // All three cursors move below: own in the search, other in the loop and values with AddNew.
  CBroRsPosKeeper keepOwn(&own, 0), keepOther(&other, 0), keepValues(values_.get(), 0);
  HRESULT hr = FindInRs(&own, L"Id", Variant(int32_t{id}));
  if (FAILED(hr)) return hr;
  // With nothing on the other side there is no pair yet; the pairs arise when that side gets its
  // first row.
  if (RsEmpty(other)) return S_OK;
  auto v = values_->Fields();
  for (other.MoveFirst(); !other.EndOfFile(); other.MoveNext()) {
    // Puts the two sides back into their roles, so the columns are filled alike whichever side was
    // added.
    db::Recordset& contract = forContract ? own : other;
    db::Recordset& component = forContract ? other : own;
    values_->AddNew();
    v->Item(L"IdUmowy")->Value(RsValue(contract, L"Id"));
    v->Item(L"IdSkladnika")->Value(RsValue(component, L"Id"));
    v->Item(L"Zatrudnienie")->Value(RsValue(contract, L"Zatrudnienie"));
    v->Item(L"Skladnik")->Value(RsValue(component, L"Skladnik"));
    v->Item(L"Status")->Value(Variant(int32_t{0}));
    // Null keeps a pair without an amount distinct from one whose amount is zero.
    v->Item(L"Wartosc")->Value(Variant::null());
    values_->Update();
  }
  return S_OK;
}

// valueField is the column of the values that refers to ids of rs; the two must be passed as a
// matching pair. An id not in the set is an error, and no value row is touched then.
HRESULT ChosenTables::RemoveRows(db::Recordset& rs, LONG id, const wchar_t* valueField) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = RsEmpty(rs) ? varimo::BRO_E_DB_NORECORD : FindInRs(&rs, L"Id", Variant(int32_t{id}));
    if (FAILED(hr)) return hr;
    rs.Delete(db::adAffectCurrent);
    // ADO leaves the cursor on the deleted row, whose fields can no longer be read, so it is moved
    // off.
    rs.MoveNext();
    if (RsEmpty(*values_)) return S_OK;
    // Since a deletion does not advance the cursor, MoveNext skips no row after one.
    for (values_->MoveFirst(); !values_->EndOfFile(); values_->MoveNext())
      if (RsLong(*values_, valueField) == id) values_->Delete(db::adAffectCurrent);
    return S_OK;
  });
}

HRESULT ChosenTables::RemoveContract(LONG id) { return RemoveRows(*contracts_, id, L"IdUmowy"); }
HRESULT ChosenTables::RemoveComponent(LONG id) { return RemoveRows(*components_, id, L"IdSkladnika"); }

HRESULT ChosenTables::RemoveAll(db::Recordset& rows) {
  return com::guard([&] {
    // Every value row needs both a contract and a component, so emptying either side empties the
    // values too. MoveFirst fails on an empty ADO recordset, hence the check.
    for (db::Recordset* rs : {values_.get(), &rows}) {
      if (RsEmpty(*rs)) continue;
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) rs->Delete(db::adAffectCurrent);
    }
    return S_OK;
  });
}

HRESULT ChosenTables::RemoveContracts() { return RemoveAll(*contracts_); }
HRESULT ChosenTables::RemoveComponents() { return RemoveAll(*components_); }

// The template adds to the components already chosen. Components added before a failure stay,
// while the switches are written only once the template row has been found.
HRESULT ChosenTables::LoadTemplate(db::Connection& c, LONG id, std::array<VARIANT_BOOL, 7>& switches) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(&c, rs.put(), L"SELECT szsk_IdSkladnika from plb_SzablonZPSkladnik WHERE szsk_IdSzablonu=?",
                        {Variant(int32_t{id})});
    if (FAILED(hr)) return hr;
    // A component chosen already stays as it is; the rest of the template
    // is still taken.
    for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
      const LONG component = RsLong(*rs, L"szsk_IdSkladnika");
      // Without this test AddComponent would refuse the duplicate and end the loading.
      if (Has(*components_, L"Id", component)) continue;
      if (FAILED(hr = AddComponent(c, component))) return hr;
    }
    ComPtr<db::Recordset> t;
    hr = OpenRS(&c, t.put(), L"SELECT * from plb_SzablonZP WHERE zpl_Id=?", {Variant(int32_t{id})});
    if (FAILED(hr)) return hr;
    if (!t || t->EndOfFile())
      return com::set_error_info(varimo::BRO_E_DB_NORECORD,
                                 L"Nie ma szablonu zestawu płacowego o identyfikatorze " + std::to_wstring(id) + L".");
    // Sets indexes 0 to 5 of the seven; index 6 keeps the value it had.
    for (size_t i = 0; i < std::size(kTemplateSwitches); ++i) {
      const Variant x = RsValue(*t, kTemplateSwitches[i]);
      switches[i] = !x.is_empty_or_null() && x.to_long() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  });
}

}  // namespace payroll::generators
