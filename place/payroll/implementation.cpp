/*
 * Reads and writes the first payout month and the year of converted balances, and keeps one
 * employee's opening balances consistent before they are saved. Both getters run one SQL text
 * through stored_value and hand back the first field. put_DPW runs its updates in one transaction,
 * which takes effect only if control reaches Commit. The employee object shares its lock type with
 * the reset in put_DPW, so an edit and a reset compete for the same lock. Its Validate settles the
 * totals before the base class checks the row.
 */
#include "place/payroll/implementation.h"

#include <array>

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "base/object/lock.h"
#include "place/payroll/balances.h"
#include "place/payroll/implementation_dlg.h"
#include "place/payroll/sql.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/wnd.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

const PTX_TABLE_DESCRIPTOR kSets[] = {{0, PTX_DATASET_MAIN, -1, L"DW", L"pr_BO", L"pbo_Id", nullptr, L"*", nullptr}};

// Throws instead of returning null, so callers need no null check but must run inside com::guard,
// as stored_value and put_DPW do.
ComPtr<db::Connection> instance_connection(IUnknown* instance) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(instance);
  if (!c) com::throw_error(E_POINTER, L"Brak połączenia z bazą danych.");
  return c;
}

// The first field of the first row of the text, as it is stored (VT_NULL without a row).
HRESULT stored_value(IUnknown* instance, const wchar_t* sql, VARIANT* out) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = instance_connection(instance);
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    HRESULT hr = OpenRS(c.get(), rs.get(), sql);
    if (FAILED(hr)) return hr;
    // LONG{0} selects the field by position; a query without rows gives VT_NULL rather than an
    // error.
    Variant v = rs->EndOfFile() ? Variant::null() : rs->Fields()->Item(LONG{0})->Value();
    // The caller's VARIANT is cleared only after the value has been read, so a failed query leaves
    // it untouched. It must be initialised, because VariantClear frees whatever it holds.
    VariantClear(out);
    return VariantCopy(out, &v);
  });
}

// Whether the instance answers IPtxInstance (the windows' host).
HRESULT require_instance(IUnknown* pInstance) {
  if (!pInstance) return E_POINTER;
  ComPtr<IPtxInstance> instance;
  HRESULT hr = pInstance->QueryInterface(IID_IPtxInstance, instance.put_void());
  // A host without the interface is reported just like a null pointer; other failures pass through
  // unchanged.
  return hr == E_NOINTERFACE ? E_POINTER : hr;
}

// Empty and NULL count as 0, and currency passes through without conversion. Other types are
// converted, and a value that cannot be converted throws, so this too needs a surrounding guard.
CY amount_or_zero(const Variant& v) {
  if (v.vt == VT_CY) return v.cyVal;
  if (v.is_empty_or_null()) return CY{};
  Variant c;
  com::throw_if_failed(VariantChangeType(&c, &v, 0, VT_CY));
  return c.cyVal;
}

}  // namespace

// ---- implementation data ---------------------------------------------------------

HRESULT CCoDaneWdrozeniowe::Show(IUnknown* pInstance) {
  HRESULT hr = require_instance(pInstance);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    return RunDaneWdrozenioweDlg(pInstance, nullptr) == IDOK ? S_OK : S_FALSE;
  });
}

HRESULT CCoDaneWdrozeniowe::UstawDPW(IUnknown* pInstance) {
  HRESULT hr = require_instance(pInstance);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    return RunDaneWdrozenioweDPWDlg(pInstance, nullptr) == IDOK ? S_OK : S_FALSE;
  });
}

HRESULT CCoDaneWdrozeniowe::get_DPW(IUnknown* pInstance, VARIANT* pVal) {
  return stored_value(pInstance, sql::kFirstPayoutMonth, pVal);
}

HRESULT CCoDaneWdrozeniowe::RokBoZulPav(IUnknown* pInstance, VARIANT* pVal) {
  return stored_value(pInstance, sql::kZulYear, pVal);
}

HRESULT CCoDaneWdrozeniowe::put_DPW(IUnknown* pInstance, VARIANT newVal, VARIANT_BOOL bZerujBO) {
  // Both accepted types hold the same day count as a double, so either can be used without
  // conversion. The type is checked before a connection is requested.
  if (newVal.vt != VT_DATE && newVal.vt != VT_R8) return E_INVALIDARG;
  const DATE month = newVal.vt == VT_DATE ? newVal.date : newVal.dblVal;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = instance_connection(pInstance);
    db::TransactionScope scope(*c);
    CObjectLock lock(varimo::BRO_E_LOCKED);
    HRESULT hr = lock.Lock(pInstance, kImplementationDataLockType, 1, 0);
    if (FAILED(hr)) return hr;
    {
      const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(SqlOkDateW(month))};
      c->Execute(pavento::format_printf(sql::kSetFirstPayoutMonth, args), nullptr, db::adExecuteNoRecords);
    }
    lock.Unlock();
    if (bZerujBO != VARIANT_FALSE) {
      // With the reset, the employees are locked before the zeroing statement runs. If a lock is
      // refused, the early return skips Commit, so the month written above is dropped as well.
      CObjectLockSet employees(varimo::BRO_E_LOCKED);
      if (FAILED(hr = employees.Init(pInstance, kEmployeeLockType))) return hr;
      ComPtr<db::Recordset> rs = db::Recordset::Create();
      if (FAILED(hr = OpenRS(c.get(), rs.get(), sql::kAllEmployees))) return hr;
      if (FAILED(hr = employees.LockRecordset(rs.get()))) return hr;
      c->Execute(ZeroBalancesStatement(), nullptr, db::adExecuteNoRecords);
      employees.UnlockAll();
    }
    scope.Commit();
    return S_OK;
  }, iid_of<IDaneWdrozeniowe>());
}

HRESULT CreateDaneWdrozeniowe(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoDaneWdrozeniowe>(outer, riid, ppv);
}

// ---- one employee's opening balances -------------------------------------------

CCoDaneWdrozeniowePracownika::CCoDaneWdrozeniowePracownika() {
  SetTableDescriptors(kSets, 1);
  pavento::set_type(*this, kEmployeeLockType);
}

HRESULT CCoDaneWdrozeniowePracownika::GetClassId(CLSID* clsid) {
  return pavento::class_id(clsid, CLSID_CoDaneWdrozeniowePracownika);
}

HRESULT CCoDaneWdrozeniowePracownika::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IDaneWdrozeniowePracownika>(this, riid, ppv);
  // Only E_NOINTERFACE moves on to the base class; success or another error from the first lookup
  // is final.
  return hr == E_NOINTERFACE ? CComPtxObjectWith::QueryExtraInterface(riid, ppv) : hr;
}

LONG CCoDaneWdrozeniowePracownika::GetObjectIdForLock() const {
  LONG employee = 0;
  // Without a readable employee id the lock falls back to the object's own id.
  if (FAILED(const_cast<CCoDaneWdrozeniowePracownika*>(this)->GetFieldLong(L"pbo_IdPracownika", &employee)))
    return GetObjectIdLong();
  return employee;
}

LONG CCoDaneWdrozeniowePracownika::ShowDialog(HWND parent) {
  return static_cast<LONG>(
      RunDaneWdrozeniowePracownikaDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

HRESULT CCoDaneWdrozeniowePracownika::SettleTotals() {
  return com::guard([&]() -> HRESULT {
    for (const BalanceGroup& g : kBalanceGroups) {
      Variant w, r, total;
      HRESULT hr = GetFieldVariant(g.w, &w);
      if (SUCCEEDED(hr)) hr = GetFieldVariant(g.r, &r);
      if (SUCCEEDED(hr)) hr = GetFieldVariant(g.total, &total);
      if (FAILED(hr)) return hr;
      // A NULL or otherwise typed part is written back as currency, so the row ends up with a
      // number there, not just in the sum.
      if (w.vt != VT_CY && FAILED(hr = PutFieldCurrency(g.w, amount_or_zero(w)))) return hr;
      if (r.vt != VT_CY && FAILED(hr = PutFieldCurrency(g.r, amount_or_zero(r)))) return hr;
      CY sum{};
      // CY is an integer of ten-thousandths, so the addition is exact: 100.50 + 20.25 is 1005000 +
      // 202500 = 1207500, or 120.75. A sum outside 64 bits fails instead of wrapping.
      if (__builtin_add_overflow(amount_or_zero(w).int64, amount_or_zero(r).int64, &sum.int64)) return DISP_E_OVERFLOW;
      // The total is written only when its type or value differs, so a settled row is not touched
      // again.
      if (total.vt != VT_CY || total.cyVal.int64 != sum.int64)
        if (FAILED(hr = PutFieldCurrency(g.total, sum))) return hr;
    }
    return S_OK;
  }, iid_of<IDaneWdrozeniowePracownika>());
}

HRESULT CCoDaneWdrozeniowePracownika::Validate() {
  // Settling comes first so that the base validation sees the final totals; if it fails, the base
  // is not called.
  HRESULT hr = SettleTotals();
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::Validate();
}

}  // namespace vedor::payroll
