/*
 * Answers the payroll's questions by filling dates and ids into SQL texts, opening them on the
 * host's connection and reading a cell or the row count; AddMissingAdvanceTransferRows is the one
 * function that writes rows. The functions that take a host test their output pointers first and
 * then work inside com::guard, so the helpers may raise errors and the caller still gets an
 * HRESULT. Flags, dates and reasons are assigned after the last step that can fail. The amount and
 * age helpers need no database.
 */
#include "place/payroll/queries.h"

#include <array>

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "place/payroll/implementation.h"
#include "place/payroll/sql.h"
#include "platform/com/error.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

// Arguments fill the placeholders by position, so callers pass the same date text once for each
// place it has in the statement.
template <class... Args>
std::wstring fmt(std::wstring_view format, const Args&... args) {
  const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
  return pavento::format_printf(format, list);
}

// Raises instead of giving null, so callers inside com::guard can use the connection without
// testing it. It must not be called outside a guard.
ComPtr<db::Connection> query_connection(IUnknown* host) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(host);
  if (!c) com::throw_error(E_POINTER, L"Brak połączenia z bazą danych.");
  return c;
}

// The text opened as a static, read-only recordset; a failure is raised.
ComPtr<db::Recordset> open(db::Connection* c, const std::wstring& sql) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c, rs.get(), sql));
  return rs;
}

// No row gives VT_EMPTY, which as_long reads as 0 and is_date refuses, so callers need no
// end-of-file test of their own.
Variant first_cell(db::Recordset* rs, LONG column = 0) {
  if (rs->EndOfFile()) return Variant();
  return rs->Fields()->Item(column)->Value();
}

// NULL and a missing row count as 0; a value that cannot be converted to a number raises an error.
LONG as_long(const Variant& v) {
  if (v.is_empty_or_null()) return 0;
  Variant l;
  com::throw_if_failed(VariantChangeType(&l, &v, 0, VT_I4));
  return l.to_long();
}

bool is_date(const Variant& v) { return v.vt == VT_DATE; }

// Shared body of the two range queries: the statement has to give the first date in column 0 and
// the last in column 1 of its first row.
HRESULT date_range(IUnknown* host, const wchar_t* sql, CBroOleDateTime* first, CBroOleDateTime* last) {
  if (!first || !last) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    ComPtr<db::Recordset> rs = open(c.get(), sql);
    const Variant lo = first_cell(rs.get(), 0), hi = first_cell(rs.get(), 1);
    // Both cells are tested before either output is written, so a caller never gets half a range.
    if (!is_date(lo) || !is_date(hi)) return E_FAIL;
    *first = CBroOleDateTime(static_cast<const VARIANT&>(lo).date);
    *last = CBroOleDateTime(static_cast<const VARIANT&>(hi).date);
    return S_OK;
  });
}

// Whether the statement gives at least one row.
bool any_row(db::Connection* c, const std::wstring& sql) { return open(c, sql)->RecordCount() > 0; }

// The list's two hand-over states.
std::array<LONG, 2> import_states(db::Connection* c, LONG listId) {
  // A list that does not exist reads as states 0 and 0, which neither the posted nor the passed
  // test accepts.
  ComPtr<db::Recordset> rs = open(c, fmt(sql::kListImportStates, listId));
  return {as_long(first_cell(rs.get(), 0)), as_long(first_cell(rs.get(), 1))};
}

// Whether either hand-over state of the list answers the test.
template <class Test>
HRESULT import_state_is(IUnknown* host, LONG listId, bool* out, Test test) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    const auto s = import_states(c.get(), listId);
    *out = test(s[0]) || test(s[1]);
    return S_OK;
  });
}

// A day of the month after the list date: + 40 days before the 16th, else + 20.
CBroOleDateTime next_month_day(const CBroOleDateTime& last) {
  CBroOleDateTime d = last;
  // Both steps land in the following month whatever its length: 1 March gives 10 April and 15
  // March 24 April, while 16 March gives 5 April and 31 March 20 April. A single step would not
  // do: 20 days from 1 March stay in March, and 40 days from 31 March reach May.
  d.AddDays(last.GetDay() < 16 ? 40 : 20);
  return d;
}

}  // namespace

Variant MulRoundCurrencyToVariant(const VARIANT& a, const VARIANT& b, LONG decimals) {
  Variant ca, cb;
  // Both operands become currency before the product, so each keeps four decimals: a factor of
  // 0.33333 multiplies as 0.3333.
  if (FAILED(VariantChangeType(&ca, &a, 0, VT_CY)) || FAILED(VariantChangeType(&cb, &b, 0, VT_CY))) return Variant();
  CY product{};
  if (FAILED(BroMulRound64C(ca.cyVal, cb.cyVal, &product, decimals))) return Variant();
  return Variant(product);
}

// The difference of the years decides unless it equals `years`; only then do month and day count.
// Somebody born on 29 February reaches the age on 1 March of an ordinary year, because 28 February
// still compares as the smaller day.
bool IsAgeBelow(const CBroOleDateTime& birth, const CBroOleDateTime& reference, int years) {
  const int k = reference.GetYear() - birth.GetYear();
  if (k > years) return false;
  if (k < years) return true;
  const int m = reference.GetMonth(), bm = birth.GetMonth();
  return m < bm || (m == bm && reference.GetDay() < birth.GetDay());
}

HRESULT GetPayoutDateRange(IUnknown* host, CBroOleDateTime* first, CBroOleDateTime* last) {
  return date_range(host, sql::kPayoutDateRange, first, last);
}

HRESULT GetBillIssueDateRange(IUnknown* host, CBroOleDateTime* first, CBroOleDateTime* last) {
  return date_range(host, sql::kBillIssueDateRange, first, last);
}

HRESULT HasPayrollData(IUnknown* host, bool* any, bool listsOnly) {
  if (!any) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    bool found = as_long(first_cell(open(c.get(), sql::kCountLists).get())) > 0;
    // Bills are counted only when no list was found and the caller wants them, so one list saves
    // the second statement.
    if (!found && !listsOnly) found = as_long(first_cell(open(c.get(), sql::kCountBills).get())) > 0;
    *any = found;
    return S_OK;
  });
}

bool FindActiveEmploymentContract(db::Connection* connection, LONG employee, DATE date) {
  if (!connection) return false;
  bool found = false;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    const std::wstring day = SqlOkDateW(date);
    found = any_row(connection, fmt(sql::kActiveEmploymentContract, employee, day, day, day));
    return S_OK;
  });
  return SUCCEEDED(hr) && found;
}

HRESULT FindListMonthContracts(IUnknown* host, DATE month, bool excludeMainPaid, bool idsOnly, db::Recordset* rs) {
  if (!rs) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    const std::wstring m = SqlOkDateW(month);
    // The in-force condition is built once and put into whichever outer statement is chosen, so
    // both variants follow the same rule. The caller creates rs and this function opens it.
    const std::wstring inForce = fmt(sql::kInForceInMonth, m, m, m);
    std::wstring text;
    if (excludeMainPaid) {
      const std::wstring unpaid = fmt(sql::kNoMainPayoutInMonth, m);
      text = fmt(idsOnly ? sql::kMonthContractIdsBoth : sql::kMonthContractsBoth, inForce, unpaid);
    } else {
      text = fmt(idsOnly ? sql::kMonthContractIdsOne : sql::kMonthContractsOne, inForce);
    }
    return OpenRS(c.get(), rs, text);
  });
}

HRESULT HasUnapprovedListInMonth(IUnknown* host, DATE month, bool* out) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    *out = any_row(c.get(), fmt(sql::kUnapprovedListInMonth, SqlOkDateW(month)));
    return S_OK;
  });
}

HRESULT HasListOfLaterMonth(IUnknown* host, LONG listId, bool* out) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    *out = any_row(c.get(), fmt(sql::kListOfLaterMonth, listId));
    return S_OK;
  });
}

HRESULT IsListApproved(IUnknown* host, LONG listId, bool* out) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    // A missing list or a NULL state counts as not approved.
    const Variant v = first_cell(open(c.get(), fmt(sql::kListApproved, listId)).get());
    *out = !v.is_empty_or_null() && v.to_bool();
    return S_OK;
  });
}

HRESULT IsListPosted(IUnknown* host, LONG listId, bool* out) {
  return import_state_is(host, listId, out, [](LONG v) { return v == 3; });
}

// The two states are tested independently of IsListPosted, so a list with states 3 and 1 is both
// posted and passed.
HRESULT IsListPassedToAccounting(IUnknown* host, LONG listId, bool* out) {
  return import_state_is(host, listId, out, [](LONG v) { return v == 1 || v == 4 || v == 2; });
}

HRESULT AddMissingAdvanceTransferRows(IUnknown* host) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    ComPtr<db::Recordset> source = open(c.get(), sql::kMissingAdvanceRows);
    const LONG count = source->RecordCount();
    // Leaves before the factory is asked, so no ids are reserved when nothing is missing.
    if (count < 1) return S_OK;
    source->MoveLast();
    ComPtr<IPtxDataFactory> factory;
    HRESULT hr = host->QueryInterface(IID_IPtxDataFactory, factory.put_void());
    if (hr == E_NOINTERFACE) return E_POINTER;
    if (FAILED(hr)) return hr;
    LONG next = 0;
    // Reserves one id per missing row; `next` receives the first and the loop counts up from it,
    // so 3 rows starting at 41 get 41, 42 and 43.
    if (FAILED(hr = factory->ReserveIds(com::Bstr(sql::kAdvanceRowsTable), count, &next))) return hr;

    ComPtr<db::Recordset> rows = db::Recordset::Create();
    // With the batch lock the added rows stay in the recordset until UpdateBatch sends them.
    if (FAILED(hr = OpenRS(c.get(), rows.get(), sql::kAdvanceRows, db::adOpenStatic, db::adLockBatchOptimistic)))
      return hr;
    // The cursor stands on the last row after MoveLast above, so without this step only that row
    // would be copied.
    source->MoveFirst();
    while (!source->EndOfFile()) {
      rows->AddNew();
      auto f = rows->Fields();
      f->Item(L"wdz_Id")->Value(Variant(int32_t{next++}));
      f->Item(L"wdz_IdPracownika")->Value(source->Fields()->Item(L"Pracownik")->Value());
      f->Item(L"wdz_Rok")->Value(source->Fields()->Item(L"Rok")->Value());
      f->Item(L"wdz_Miesiac")->Value(source->Fields()->Item(L"Miesiac")->Value());
      f->Item(L"wdz_Data")->Value(Variant::null());
      source->MoveNext();
    }
    rows->UpdateBatch(db::adAffectAll);
    return S_OK;
  });
}

HRESULT ProposeNewListMonth(IUnknown* host, CBroOleDateTime* month, ProposalReasons* reasons) {
  if (!month || !reasons) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = query_connection(host);
    ProposalReasons why;
    const Variant lastList = first_cell(open(c.get(), sql::kLastListMonth).get());
    Variant stored;
    ComPtr<IDaneWdrozeniowe> data;
    // Read before the last list is examined, so a failure here fails the proposal even when lists
    // exist.
    HRESULT hr = CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowe>(), data.put_void());
    if (SUCCEEDED(hr)) hr = data->get_DPW(host, &stored);
    if (FAILED(hr)) return hr;

    if (!is_date(lastList)) {
      CBroOleDateTime proposal(stored);
      if (is_date(stored)) proposal.SetStatus(CBroOleDateTime::valid);
      why.fromImplementationData = true;
      *month = proposal;
      *reasons = why;
      return S_OK;
    }

    const CBroOleDateTime last(static_cast<const VARIANT&>(lastList).date);
    // Only the number of rows matters here, hence the ids alone.
    ComPtr<db::Recordset> open_contracts = db::Recordset::Create();
    if (FAILED(hr = FindListMonthContracts(host, last, true, true, open_contracts.get()))) return hr;
    why.contractsWithoutMainPayout = open_contracts->RecordCount() > 0;
    if (FAILED(hr = HasUnapprovedListInMonth(host, last, &why.unapprovedLists))) return hr;

    CBroOleDateTime proposal = last;
    // Either reason keeps the last list month as the proposal, and both can be set at once.
    if (!why.contractsWithoutMainPayout && !why.unapprovedLists) {
      const std::wstring l = SqlOkDateW(last);
      if (any_row(c.get(), fmt(sql::kContractInNextMonth, l, l, l))) {
        proposal = next_month_day(last);
      } else {
        // With the last list on 1 March, no contract in April and one from 12 June, the proposal
        // is 12 June; without any later start it falls back to 10 April.
        const Variant start = first_cell(open(c.get(), fmt(sql::kFirstLaterContractStart, l)).get());
        proposal = is_date(start) ? CBroOleDateTime(static_cast<const VARIANT&>(start).date) : next_month_day(last);
      }
    }
    *month = proposal;
    *reasons = why;
    return S_OK;
  });
}

}  // namespace vedor::payroll
