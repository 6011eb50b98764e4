/*
 * Implements four stored procedures in C++ on top of plain SELECT statements. Each handler reads
 * its inputs by name through arg or date_arg, lets the database count or fetch rows, writes its
 * answer with set_out and returns no recordset. The two checks for other contracts share the
 * kOthers query, whose positional markers others_params fills before further conditions and values
 * are added. register_procedures binds the handlers to their names and has to run before a command
 * calls one of them.
 */
#include "schema/procedures.h"

#include <mutex>
#include <string>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/com/datetime.h"

namespace schema {

namespace {

using com::ComPtr;
using com::Variant;

// Throws when the caller did not append the parameter. One that was appended but never given a
// value comes back as NULL, so the handlers and the SQL test "? IS NULL" meet one kind of absence.
Variant arg(db::Parameters& p, const wchar_t* name) {
  ComPtr<db::Parameter> item = p.Item(name);
  if (!item) com::throw_error(db::DB_E_PARAMNOTOPTIONAL, std::wstring(L"Brak parametru procedury: ") + name + L".");
  const Variant& v = item->Value();
  return v.is_empty() ? Variant::null() : v;
}

// Output parameters must be appended by the caller too; a missing one throws here, after the
// queries have already run.
void set_out(db::Parameters& p, const wchar_t* name, const Variant& value) {
  ComPtr<db::Parameter> item = p.Item(name);
  if (!item) com::throw_error(db::DB_E_PARAMNOTOPTIONAL, std::wstring(L"Brak parametru procedury: ") + name + L".");
  item->Value(value);
}

// A required date parameter as a date.
DATE date_arg(db::Parameters& p, const wchar_t* name) {
  Variant v = arg(p, name), d;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&d, &v, 0, VT_DATE)))
    com::throw_error(E_INVALIDARG, std::wstring(L"Parametr procedury ") + name + L" musi być datą.");
  return static_cast<const VARIANT&>(d).date;
}

// The first day of the date's month, and of the month after.
DATE month_start(DATE d, int monthsAfter) {
  com::DateParts t{};
  if (!com::parts_from_date(d, &t)) com::throw_error(E_INVALIDARG, L"Nieprawidłowa data parametru procedury.");
  // December plus 1 gives month 13, carried to month 1 of the next year. Only months above 12 are
  // carried, so monthsAfter must not be negative. Building the date from day 1 avoids a day the
  // later month lacks, as with 31 January plus one month.
  int y = t.year, m = t.month + monthsAfter;
  while (m > 12) { m -= 12; ++y; }
  DATE out = 0;
  com::date_from_parts(y, m, 1, 0, 0, 0, &out);
  return out;
}

// The statement must be a SELECT COUNT(*): it yields exactly one row even when nothing matches,
// which is why the row is read without an end-of-file test.
LONG count(db::Connection& c, const std::wstring& sql, const std::vector<Variant>& params) {
  ComPtr<db::Recordset> rs = c.Execute(sql, params);
  // LONG{0} asks for the column by position; a bare 0 could also be taken as a null name pointer.
  Variant v = rs->Fields()->Item(LONG{0})->Value(), l;
  com::throw_if_failed(VariantChangeType(&l, &v, 0, VT_I4));
  return static_cast<const VARIANT&>(l).lVal;
}

Variant boolean(bool b) {
  Variant v;
  v.vt = VT_BOOL;
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Other contracts of the employee than idUmowy (every one when it is NULL).
constexpr wchar_t kOthers[] =
    L"SELECT COUNT(*) FROM pl_UmowaOPrace WHERE up_IdPracownika = ? AND (? IS NULL OR up_Id <> ?)";
// The end of a contract's period: the earlier of its end and its termination.
constexpr wchar_t kEffectiveEnd[] =
    L"(CASE WHEN up_DataRozwiazania IS NOT NULL AND (up_DataDo IS NULL OR up_DataRozwiazania < up_DataDo) "
    L"THEN up_DataRozwiazania ELSE up_DataDo END)";

// The values for the three markers of kOthers, in their order. The id goes in twice because
// markers are positional: once for the NULL test and once for the comparison. Callers append the
// values of their own conditions behind these.
std::vector<Variant> others_params(db::Parameters& p) {
  const Variant employee = arg(p, L"idPracownika"), id = arg(p, L"idUmowy");
  return {employee, id, id};
}

// Compares list dates with month boundaries, not with the days given. For 2024-04-01 to
// 2024-07-31, lists before 2024-04-01 count as before and lists from 2024-08-01 on count as after.
ComPtr<db::Recordset> CheckPayoutDates(db::Connection& c, db::Parameters& p) {
  const Variant id = arg(p, L"idUmowy");
  const DATE from = date_arg(p, L"dataOd");
  const Variant to = arg(p, L"dataDo");
  bool before = false, after = false;
  // Without a contract id no query runs and both answers stay false, yet dataOd has already been
  // checked and must be a date.
  if (!id.is_empty_or_null()) {
    constexpr wchar_t kPayouts[] =
        L"SELECT COUNT(*) FROM pl_Wyplata INNER JOIN pl_ListaPlac ON lp_Id = wyp_IdListyPlac WHERE wyp_IdUmowy = ? ";
    before = count(c, std::wstring(kPayouts) + L"AND lp_Data < ?", {id, Variant::from_date(month_start(from, 0))}) > 0;
    if (!to.is_empty_or_null())
      after = count(c, std::wstring(kPayouts) + L"AND lp_Data >= ?",
                    {id, Variant::from_date(month_start(date_arg(p, L"dataDo"), 1))}) > 0;
  }
  set_out(p, L"saWyplatyPrzed", boolean(before));
  set_out(p, L"saWyplatyPo", boolean(after));
  return nullptr;
}

ComPtr<db::Recordset> CheckOtherFixedTerm(db::Connection& c, db::Parameters& p) {
  const DATE from = date_arg(p, L"dataOd");
  const Variant to = arg(p, L"dataDo");
  std::vector<Variant> params = others_params(p);
  // Two periods meet when each starts no later than the other ends, both days included. An
  // effective end of NULL means no end and passes this half. kEffectiveEnd appears twice but holds
  // no marker, so one date is enough.
  std::wstring sql = std::wstring(kOthers) + L" AND (" + kEffectiveEnd + L" IS NULL OR " + kEffectiveEnd + L" >= ?)";
  params.push_back(Variant::from_date(from));
  if (!to.is_empty_or_null()) {
    sql += L" AND up_DataOd <= ?";
    params.push_back(Variant::from_date(date_arg(p, L"dataDo")));
  }
  set_out(p, L"saUmowy", boolean(count(c, sql, params) > 0));
  return nullptr;
}

// The first query ignores dataOd, so answer 1 holds however early the new contract starts. The
// date is still read first, which refuses a missing one in every case.
ComPtr<db::Recordset> CheckOtherOpenEnded(db::Connection& c, db::Parameters& p) {
  const DATE from = date_arg(p, L"dataOd");
  LONG answer = 0;
  if (count(c, std::wstring(kOthers) + L" AND up_Rodzaj = 1 AND up_Rozwiazana = 0 AND up_DataRozwiazania IS NULL",
            others_params(p)) > 0) {
    answer = 1;
  } else {
    std::vector<Variant> params = others_params(p);
    params.push_back(Variant::from_date(from));
    // There is no upper limit on up_DataOd, so a contract starting after dataOd counts as well.
    if (count(c, std::wstring(kOthers) + L" AND (" + kEffectiveEnd + L" IS NULL OR " + kEffectiveEnd + L" >= ?)",
              params) > 0)
      answer = 2;
  }
  set_out(p, L"saUmowy", Variant(int32_t{answer}));
  return nullptr;
}

// The name and address of an address history row, as one line of at most
// 100 characters: "name, street number, postcode town" without the empty
// parts; NULL when there is no such row.
ComPtr<db::Recordset> HistoricalAddress(db::Connection& c, db::Parameters& p) {
  const Variant id = arg(p, L"IdAdresu");
  Variant text = Variant::null();
  if (!id.is_empty_or_null()) {
    ComPtr<db::Recordset> rs = c.Execute(
        L"SELECT adrh_Nazwa, adrh_Ulica, adrh_NrDomu, adrh_Kod, adrh_Miejscowosc FROM adr_Historia WHERE adrh_Id = ?",
        {id});
    if (rs && !rs->EndOfFile()) {
      auto part = [&](const wchar_t* name) {
        const Variant v = rs->Fields()->Item(name)->Value();
        return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
      };
      // Puts the separator only between two non-empty parts: with no name, "Polna", "1", "00-001"
      // and "Warszawa" become "Polna 1, 00-001 Warszawa".
      auto join = [](std::wstring a, const std::wstring& sep, const std::wstring& b) {
        return a.empty() ? b : b.empty() ? a : a + sep + b;
      };
      std::wstring line = join(join(part(L"adrh_Nazwa"), L", ", join(part(L"adrh_Ulica"), L" ", part(L"adrh_NrDomu"))),
                               L", ", join(part(L"adrh_Kod"), L" ", part(L"adrh_Miejscowosc")));
      if (line.size() > 100) line.resize(100);
      text = Variant(line);
    }
  }
  set_out(p, L"Dane", text);
  return nullptr;
}

}  // namespace

void register_procedures() {
  static std::once_flag once;
  // Concurrent first callers wait here until the registration is done; if it throws, the next call
  // runs the whole block again.
  std::call_once(once, [] {
    db::RegisterProcedure(L"spWzt_SprawdzDatyWyplat", &CheckPayoutDates);
    db::RegisterProcedure(L"spWzt_SprawdzInneUmowyOkr", &CheckOtherFixedTerm);
    db::RegisterProcedure(L"spWzt_SprawdzInneUmowyNieokr", &CheckOtherOpenEnded);
    db::RegisterProcedure(L"spAdr_DaneHistoryczne", &HistoricalAddress);
  });
}

}  // namespace schema
