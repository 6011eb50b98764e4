/*
 * Keeps an in-memory recordset of chosen pay sets, each row holding a status worked out for one
 * month and list template. Prepare must come first, since it appends the fields and opens the
 * recordset that the other methods use. Add reads one pay set from the database, checks it, works
 * out the status and appends the row. Load queries the pay sets of a template and sends each one
 * not yet present through Add. The methods share one recordset and its current row, so a search or
 * a removal moves the position for the next caller.
 */
#include "payroll/generators/paysets.h"

#include "payroll/components/probes.h"
#include "payroll/generators/core.h"
#include "payroll/generators/faces.h"
#include "platform/com/datetime.h"
#include "varimo/dates.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payroll::generators {

using com::ComPtr;
using com::Variant;

namespace {

// The same type and, for a long, the same value; two empties or two nulls
// are equal.
bool SameVariant(const VARIANT& a, const VARIANT& b) {
  // Types are compared before values, so a short 5 and a long 5 count as different, and in Add
  // such a pair leads to status 8.
  if (a.vt != b.vt) return false;
  if (a.vt == VT_EMPTY || a.vt == VT_NULL) return true;
  if (a.vt == VT_I4) return a.lVal == b.lVal;
  return Variant(a).to_wstring() == Variant(b).to_wstring();
}

// The data set's switch columns and the pay-set columns they show.
constexpr std::pair<const wchar_t*, const wchar_t*> kSwitches[] = {
    {L"ECP", L"upz_RozliczacECP"},
    {L"GDR", L"upz_RozliczacNadgodziny"},
    {L"EA", L"upz_RozliczacAkordy"},
    {L"EP", L"upz_RozliczacProwizje"},
    {L"ENP", L"upz_RozliczacnaliczeniaPotracenia"},
    {L"U", L"upz_UzupelniacDoMinimalnej"},
};

const wchar_t* ContractJoin(ContractSource s) { return s == ContractSource::View ? L"vwPavUmowy" : L"plb_Umowa"; }

}  // namespace

// The recordset starts without fields, which is how Prepared tells that Prepare has not run yet.
PaySetTable::PaySetTable() : rs_(db::Recordset::Create()) {}

void PaySetTable::Prepare() {
  com::guard([&] {
    if (rs_->Fields()->Count() > 0) {
      if (rs_->State() != db::adStateClosed) rs_->Close();
      // A fresh object replaces the old one because ADO takes new fields only while a recordset is
      // closed. Whoever got the earlier one through Give still holds that object and sees none of
      // the later rows.
      rs_ = db::Recordset::Create();
    }
    auto f = rs_->Fields();
    f->Append(L"Id", db::adInteger, 0, 68);
    f->Append(L"IdUmowy", db::adInteger, 0, 68);
    f->Append(L"Status", db::adInteger, 0, 68);
    f->Append(L"Zatrudnienie", db::adVarChar, 102, 68);
    f->Append(L"Zestaw", db::adVarChar, 51, 68);
    // Add fills the switches from this same table, so a new pair there reaches both the field list
    // and the copying.
    for (const auto& [field, column] : kSwitches) f->Append(field, db::adBoolean, 0, 68);
    rs_->Open();
    return S_OK;
  });
}

bool PaySetTable::Prepared() const { return rs_->Fields()->Count() > 0; }

HRESULT PaySetTable::Give(IUnknown** out) const {
  // QueryInterface adds a reference, which the receiver must release.
  return rs_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

bool PaySetTable::Has(LONG id) {
  // The count is tested first so that an empty recordset is not searched. Remove deletes the row
  // that FindInRs makes current, so a hit here moves the current row too.
  return rs_->RecordCount() > 0 && FindInRs(rs_.get(), L"Id", Variant(int32_t{id})) == S_OK;
}

HRESULT PaySetTable::Add(db::Connection& c, ContractSource source, LONG id, bool onlyIfFree, DATE month,
                         const VARIANT& templateId) {
  // Refusals come first: unknown id, contract starting too late, pay set already in the table,
  // failed payout lookup. Only then is the status settled, and nothing is written before that.
  return com::guard([&]() -> HRESULT {
    const std::wstring employment = source == ContractSource::View
                                        ? L"ZatrudnienieKrotkie AS Zatrudnienie, "
                                        : L"";
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(
        &c, rs.put(),
        L"SELECT plb_UmowaZestaw.*, up_Numer, pr_Pracownik.pr_Nazwisko+' '+pr_Imie AS Pracownik, " + employment +
            L"up_DataOd AS DataOd, CASE WHEN up_DataRozwiazania IS NULL THEN up_DataDo ELSE up_DataRozwiazania END AS "
            L"DataDo FROM plb_UmowaZestaw INNER JOIN " + ContractJoin(source) +
            L" ON upz_IdUmowy=up_Id INNER JOIN pr_Pracownik ON up_IdPracownika=pr_Pracownik.pr_Id WHERE upz_Id=?",
        {Variant(int32_t{id})});
    if (FAILED(hr)) return hr;
    if (!rs || rs->EndOfFile()) return com::set_error_info(E_INVALIDARG, L"Nie ma takiego zestawu płacowego.");
    auto f = rs->Fields();
    // The start compared with the month's last day, whatever day was put.
    const Variant from = f->Item(L"DataOd")->Value();
    // For any day in March 2024, a contract starting on 31 March passes and one starting on 1
    // April is refused, as is one without a start date.
    if (from.is_empty_or_null() || GetDateOnly(GDO_DATE, from.to_date()) > MonthEnd(month))
      return com::set_error_info(GEN_E_CONTRACTSTART, varimo::message_text(GEN_E_CONTRACTSTART));
    if (Has(id)) return com::set_error_info(GEN_E_PAYSETCHOSEN, varimo::message_text(GEN_E_PAYSETCHOSEN));
    com::DateParts p;
    com::parts_from_date(month, &p);
    hr = FindPayoutOfSetInMonth(&c, p.year, p.month, id);
    if (FAILED(hr)) return hr;
    // S_OK from the lookup means a payout was found. The 1024 stands only if none of the tests
    // below assigns another code, as the status holds one code and not a sum.
    LONG status = hr == S_OK ? 1024 : 0;
    const Variant to = f->Item(L"DataDo")->Value();
    // DataDo is the termination date where there is one, else the planned end; empty means no end.
    // For March, an end on 1 March passes and one on the last day of February gives 2.
    if (!to.is_empty_or_null() && GetDateOnly(GDO_DATE, to.to_date()) < GetDateOnly(GDO_MONTH_FIRST, month)) {
      status = 2;
    } else if (f->Item((L"upz_McWyplacania" + std::to_wstring(p.month)).c_str())->Value().to_long() == 0) {
      // The column name is built from the month number, so March reads upz_McWyplacania3.
      status = 4;
    } else {
      const Variant own = f->Item(L"upz_IdSzablonuLP")->Value();
      // Template 7 against the pay set's own 9 gives 8. Two nulls are equal but not a long, which
      // gives 1. Template 7 against 7 leaves the status as it was.
      if (!SameVariant(templateId, own)) status = 8;
      else if (templateId.vt != VT_I4) status = 1;
    }
    // Leaving before AddNew means a skipped pay set leaves no half-filled row.
    if (onlyIfFree && status != 0) return S_FALSE;
    Variant employee;
    if (source == ContractSource::View) {
      employee = f->Item(L"Zatrudnienie")->Value();
    } else {
      const Variant who = f->Item(L"Pracownik")->Value(), number = f->Item(L"up_Numer")->Value();
      employee = Variant((who.is_empty_or_null() ? L"" : who.to_wstring()) + L", " +
                         (number.is_empty_or_null() ? L"" : number.to_wstring()));
    }
    auto d = rs_->Fields();
    rs_->AddNew();
    d->Item(L"Id")->Value(f->Item(L"upz_Id")->Value());
    d->Item(L"IdUmowy")->Value(f->Item(L"upz_IdUmowy")->Value());
    d->Item(L"Status")->Value(Variant(int32_t{status}));
    d->Item(L"Zatrudnienie")->Value(employee);
    d->Item(L"Zestaw")->Value(f->Item(L"upz_Nazwa")->Value());
    for (const auto& [field, column] : kSwitches) {
      const Variant x = f->Item(column)->Value();
      // A null switch is stored as false, so the boolean fields never receive a null here.
      d->Item(field)->Value(Variant(!x.is_empty_or_null() && x.to_long() != 0));
    }
    rs_->Update();
    return S_OK;
  });
}

HRESULT PaySetTable::Load(db::Connection& c, ContractSource source, IUnknown* instance, DATE month,
                          const VARIANT& templateId) {
  return com::guard([&]() -> HRESULT {
    const std::wstring condition =
        templateId.vt == VT_I4 ? L"=" + std::to_wstring(templateId.lVal) : std::wstring(L" Is Null");
    const std::wstring employment =
        source == ContractSource::View ? L"ZatrudnienieKrotkie AS Zatrudnienie, " : L"";
    const std::wstring sql =
        L"SELECT plb_UmowaZestaw.*, up_Numer, " + employment +
        L" pr_Pracownik.pr_Nazwisko+' '+pr_Imie AS Pracownik, slp_Nazwa FROM plb_UmowaZestaw INNER JOIN "
        L"plb_SzablonLP ON upz_IdSzablonuLP=slp_Id INNER JOIN " + ContractJoin(source) +
        L" ON upz_IdUmowy=up_Id INNER JOIN pr_Pracownik ON up_IdPracownika=pr_Pracownik.pr_Id WHERE "
        L"(upz_IdSzablonuLP" + condition + L") AND " + PaidInMonthCondition(month) + L" AND " +
        ActiveContractCondition(month);
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    HRESULT hr = OpenRS(&c, rs.get(), sql);
    if (FAILED(hr)) return hr;
    if (rs->State() == db::adStateClosed || rs->EndOfFile()) return S_OK;
    // Going to the last row and back makes the cursor fetch everything, so RecordCount gives the
    // progress its full number of steps.
    rs->MoveLast();
    rs->MoveFirst();
    RunProgress progress(instance, L"Dodawanie definicji wypłat", rs->RecordCount());
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const LONG id = rs->Fields()->Item(L"upz_Id")->Value().to_long();
      // Testing Has first spares the query and the error of a duplicate. Add's result is not
      // looked at, so a pay set that is refused or not free is passed over and the loop goes on.
      if (!Has(id)) Add(c, source, id, true, month, templateId);
      progress.Step();
    }
    return S_OK;
  });
}

HRESULT PaySetTable::Remove(LONG id) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = FindInRs(rs_.get(), L"Id", Variant(int32_t{id}));
    if (FAILED(hr)) return hr;
    rs_->Delete(db::adAffectCurrent);
    // ADO keeps a deleted row current until the position moves, so this step leaves it behind.
    rs_->MoveNext();
    return S_OK;
  });
}

HRESULT PaySetTable::RemoveAll() {
  return com::guard([&]() -> HRESULT {
    // MoveFirst fails on an empty recordset, hence the count.
    if (rs_->RecordCount() > 0) rs_->MoveFirst();
    while (!rs_->EndOfFile()) {
      rs_->Delete(db::adAffectCurrent);
      rs_->MoveNext();
    }
    return S_OK;
  });
}

}  // namespace payroll::generators
