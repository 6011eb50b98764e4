// The basic payroll's shared queries and helpers: the list-state queries, the
// contracts of a list month, the date ranges of payouts and bills, whether
// any list or bill exists, the month proposed for a new list, whether an
// employee has an employment contract in force, the age test, the product of
// two amounts, and the completion of the tax-advance transfer dates.
//
// They hold no state. A host object is anything that answers
// IPtxDataFactory (or a db::Connection): its write connection (slot 11) is
// used; none gives E_POINTER. Every query is opened as a static, read-only
// recordset and released before the function returns. A function that fails
// returns the failing call's HRESULT, writes none of its outputs and shows no
// message; the callers decide what to tell.
#pragma once

#include "platform/com/com.h"
#include "platform/db/ado.h"
#include "varimo/dates.h"

namespace vedor::payroll {

// a × b (two values holding amounts, converted to currency) rounded to the
// decimals, as a VT_CY value; a value that cannot be made an amount, or a
// product that does not fit, gives VT_EMPTY.
com::Variant MulRoundCurrencyToVariant(const VARIANT& a, const VARIANT& b, LONG decimals);

// True when fewer than `years` full years have passed from the birth date to
// the reference date: on the birthday itself the person is no longer below
// the age. A date that is not valid counts each of its parts as -1.
bool IsAgeBelow(const CBroOleDateTime& birth, const CBroOleDateTime& reference, int years);

// The first and last payout date of all payroll lists / issue date of all
// bills: S_OK with both set (valid); E_FAIL when there is none, the outputs
// untouched.
HRESULT GetPayoutDateRange(IUnknown* host, CBroOleDateTime* first, CBroOleDateTime* last);
HRESULT GetBillIssueDateRange(IUnknown* host, CBroOleDateTime* first, CBroOleDateTime* last);

// Whether a payroll list exists, or, with listsOnly false, a list or a bill.
HRESULT HasPayrollData(IUnknown* host, bool* any, bool listsOnly);

// Whether at least one employment contract of the employee is in force on the
// date (started, not ended and not terminated before it). Every failure
// answers false.
bool FindActiveEmploymentContract(db::Connection* connection, LONG employee, DATE date);

// The employment contracts in force in the month of `month`, optionally
// without those that have a payout on a main list of that month, opened
// into rs: with idsOnly the one column up_Id, else Id, Umowa (the number)
// and Pracownik (surname and first name).
HRESULT FindListMonthContracts(IUnknown* host, DATE month, bool excludeMainPaid, bool idsOnly, db::Recordset* rs);

// The list-state queries.
HRESULT HasUnapprovedListInMonth(IUnknown* host, DATE month, bool* out);
HRESULT HasListOfLaterMonth(IUnknown* host, LONG listId, bool* out);
HRESULT IsListApproved(IUnknown* host, LONG listId, bool* out);
// Posted: either hand-over state is 3. Passed to accounting: either is 1, 2 or 4.
HRESULT IsListPosted(IUnknown* host, LONG listId, bool* out);
HRESULT IsListPassedToAccounting(IUnknown* host, LONG listId, bool* out);

// Gives every employee with a payout one pl_WyplataDataZaliczki row per
// payout month (year and month of the list's payout date) that has none yet,
// with the ids reserved through the host (IPtxDataFactory slot 15) first and
// all rows sent in one batch. Nothing is written when the reservation fails.
HRESULT AddMissingAdvanceTransferRows(IUnknown* host);

// Why ProposeNewListMonth proposed its month.
struct ProposalReasons {
  bool contractsWithoutMainPayout = false;  // the last list month still lacks a main payout
  bool unapprovedLists = false;             // the last list month has an unapproved list
  bool fromImplementationData = false;      // no list yet: the first payout month
};

// The month for a new payroll list: without lists the first payout month of
// the implementation data; the last list month while it lacks a main payout
// of a contract in force or has an unapproved list; else a day of the next
// month in which a contract is in force (the last list date + 40 days when
// its day is below 16, else + 20), or the first later contract start. The
// month is left invalid when no list exists and no first payout month is
// stored.
HRESULT ProposeNewListMonth(IUnknown* host, CBroOleDateTime* month, ProposalReasons* reasons);

}  // namespace vedor::payroll
