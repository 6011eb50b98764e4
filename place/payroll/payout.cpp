/*
 * Makes a payout from a list and a contract, recalculates it, and decides whether it may be saved,
 * edited or deleted. Creation stores the two links, refuses a closed list, reads the context
 * (employee, contract object, dates, main flag) and hands the payout to the process-wide
 * calculation, which works on that context and so must come after it. Loading a stored payout
 * rebuilds the context and rates from the links but leaves the amounts alone. Checks before
 * saving, editing or deleting ask the database for the list's state again, and a write or delete
 * passes the change on to the list.
 */
#include "place/payroll/payout.h"

#include <array>
#include <atomic>

#include "base/object/answers.h"
#include "base/object/errorlist.h"
#include "base/object/rights.h"
#include "place/payroll/calculation.h"
#include "place/payroll/list.h"
#include "place/payroll/payout_dlg.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/queries.h"
#include "place/payroll/sql.h"
#include "place/payroll/transfers.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

// The second set hangs on set 0 through wyps_IdWyplaty. Set 0 is the payout row itself, the one
// GetRecordset(0) returns throughout.
const PTX_TABLE_DESCRIPTOR kPayoutSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Wyp", L"pl_Wyplata", L"wyp_id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"Skl", L"pl_WyplataSkladnik", L"wyps_Id", L"wyps_IdWyplaty", L"*", nullptr}};

// The left join keeps the contract's row when the employee's record is missing; the insurance kind
// is then null, which ReadContext turns into 0.
constexpr wchar_t kContractEmployee[] =
    L"SELECT up_IdPracownika, pr_RodzajUbezp FROM pl_UmowaOPrace LEFT JOIN pr_Pracownik ON up_IdPracownika=pr_Id "
    L"WHERE up_Id=%ld";
// ReadContext takes these columns by position (0, 1, 2), so their order must not change without
// it.
constexpr wchar_t kListDates[] = L"SELECT lp_Data, lp_DataWyplaty, lp_GLowna FROM pl_ListaPlac WHERE lp_Id=%ld";
constexpr wchar_t kListApprovedNow[] = L"SELECT lp_Zatwierdzona FROM pl_ListaPlac WHERE lp_Id=%ld";
// DateDiff counts month boundaries, not days: lists of 2024-03-01 and 2024-03-31 give 0 and
// collide, while 2024-02-29 against 2024-03-01 gives 1 and does not.
constexpr wchar_t kMainPayoutOfMonth[] =
    L"SELECT wyp_Id FROM pl_Wyplata INNER JOIN pl_ListaPlac ON wyp_IdListyPlac=lp_Id AND lp_Glowna=1 WHERE "
    L"wyp_IdUmowy=%ld AND DateDiff(month,lp_Data,%ls)=0";

// The atomic covers the pointer, not the object behind it: whoever installs a calculation keeps it
// alive while payouts may still be using it.
std::atomic<PayoutCalculation*> g_calculation{&BasicCalculation()};

template <class... Args>
std::wstring sql_text(std::wstring_view format, const Args&... args) {
  const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
  return pavento::format_printf(format, list);
}

// The client cursor is chosen before opening, so that RecordCount gives a real count, which
// Validate relies on. A failed open is raised rather than returned, so callers have to run inside
// com::guard.
ComPtr<db::Recordset> query(db::Connection* c, const std::wstring& sql) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  com::throw_if_failed(OpenRS(c, rs.get(), sql));
  return rs;
}

// Empty, null or unconvertible values become 0, which as a DATE is 30 December 1899; callers get
// no other sign of a missing date.
DATE as_date(const Variant& v) {
  if (v.vt == VT_DATE) return static_cast<const VARIANT&>(v).date;
  Variant d;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return 0;
  return static_cast<const VARIANT&>(d).date;
}

}  // namespace

// After a null, creating, loading and recalculating a payout end in E_NOTIMPL with kNoCalculation.
void SetPayoutCalculation(PayoutCalculation* calculation) { g_calculation = calculation; }

CCoWyplata::CCoWyplata() {
  SetTableDescriptors(kPayoutSets, 2);
  pavento::set_type(*this, kPayoutObjectType);
  SetOperationRightIds(4129, 4130, 4131, 1, 0);
}

HRESULT CCoWyplata::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoWyplata); }

// The base is asked only on E_NOINTERFACE; success or another failure from the first answer is
// returned as it is.
HRESULT CCoWyplata::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IWyplata>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObjectWith::QueryExtraInterface(riid, ppv) : hr;
}

HRESULT CCoWyplata::DrukujPrzelew(LONG bSilent) {
  return com::guard([&]() -> HRESULT {
    Variant amount;
    GetFieldVariant(L"wyp_Przelew", &amount);
    // A null amount has a type other than VT_CY, so it is refused here together with zero and
    // negative ones.
    if (amount.vt != VT_CY || static_cast<const VARIANT&>(amount).cyVal.int64 <= 0)
      return com::set_error_info(WYP_E_NO_TRANSFER, kNoTransferAmount, iid_of<IWyplata>());
    LONG listId = 0, contractId = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_IdListyPlac", &listId));
    com::throw_if_failed(GetFieldLong(L"wyp_IdUmowy", &contractId));
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> list = query(c.get(), sql_text(L"SELECT lp_Data, lp_DataWyplaty FROM pl_ListaPlac WHERE lp_Id=%ld", listId));
    if (list->EndOfFile()) com::throw_error(E_FAIL, kPayoutListDeleted);
    ComPtr<db::Recordset> who =
        query(c.get(), sql_text(L"SELECT up_IdPracownika FROM pl_UmowaOPrace WHERE up_Id=%ld", contractId));
    if (who->EndOfFile()) com::throw_error(E_FAIL, kPayoutWithoutContract);
    TransferOrder order;
    order.amount = static_cast<const VARIANT&>(amount).cyVal;
    order.employee = who->Fields()->Item(LONG{0})->Value().to_long();
    // The two dates have separate uses: lp_Data goes into the title, lp_DataWyplaty becomes the
    // order's date.
    order.title = PayoutTransferTitle(as_date(list->Fields()->Item(LONG{0})->Value()));
    order.date = as_date(list->Fields()->Item(LONG{1})->Value());
    return PrintTransfer(c.get(), GetProviderUnknown().get(), order, bSilent != 0);
  }, iid_of<IWyplata>());
}

// Fills the context members that the calculation and Validate read later. Its queries raise on
// failure, so it must be called under com::guard, as InitNew and ReadData do.
HRESULT CCoWyplata::ReadContext(LONG listId, LONG contractId) {
  ComPtr<db::Connection> c = GetDataConnection();
  if (!c) return E_POINTER;
  ComPtr<db::Recordset> who = query(c.get(), sql_text(kContractEmployee, contractId));
  // Without a contract row both members keep their previous values, and the outcome rests on
  // loading the contract object below.
  if (!who->EndOfFile()) {
    employee_ = who->Fields()->Item(LONG{0})->Value().to_long();
    const Variant kind = who->Fields()->Item(LONG{1})->Value();
    insurance_ = kind.is_empty_or_null() ? 0 : kind.to_long();
  }
  HRESULT hr = CoCreateInstance(CLSID_CoUmowaOPrace, nullptr, CLSCTX_ALL, IID_IPtxItem, contract_.put_void());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = contract_->Load(GetProviderUnknown().get(), Variant(int32_t{contractId})))) return hr;
  ComPtr<db::Recordset> list = query(c.get(), sql_text(kListDates, listId));
  if (list->EndOfFile()) return com::set_error_info(E_FAIL, kPayoutListDeleted, IID_IPtxItem);
  list_date_ = as_date(list->Fields()->Item(LONG{0})->Value());
  pay_date_ = as_date(list->Fields()->Item(LONG{1})->Value());
  const Variant main = list->Fields()->Item(LONG{2})->Value();
  // A null flag counts as not main.
  main_ = !main.is_empty_or_null() && main.to_bool();
  return S_OK;
}

// Goes by column type, not by a list of names, so a currency column added to pl_Wyplata is zeroed
// without a change here.
HRESULT CCoWyplata::ResetAmounts() {
  return com::guard([&]() -> HRESULT {
    auto fields = GetRecordset(0)->Fields();
    for (LONG i = 0; i < fields->Count(); ++i) {
      if (fields->Item(i)->Type() != db::adCurrency) continue;
      HRESULT hr = PutFieldCurrency(fields->Item(i)->Name().c_str(), CY{});
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }, IID_IPtxItem);
}

HRESULT CCoWyplata::InitNew(const VARIANT& creation) {
  return com::guard([&]() -> HRESULT {
    GetRecordset(0);
    // The creation value must be a non-null object that offers IWyplataNowaParam. Lack of that
    // interface gives the same WYP_E_CREATION, while other query failures are raised unchanged.
    if (creation.vt != VT_UNKNOWN || !creation.punkVal) return WYP_E_CREATION;
    ComPtr<IWyplataNowaParam> params;
    HRESULT hr = creation.punkVal->QueryInterface(iid_of<IWyplataNowaParam>(), params.put_void());
    if (hr == E_NOINTERFACE) return WYP_E_CREATION;
    com::throw_if_failed(hr);
    LONG listId = 0, contractId = 0;
    params->get_IdLP(&listId);
    params->get_IdUmowy(&contractId);
    if (FAILED(hr = PutFieldLong(L"wyp_IdListyPlac", listId))) return hr;
    if (FAILED(hr = PutFieldLong(L"wyp_IdUmowy", contractId))) return hr;
    bool approved = false, posted = false;
    // The list is checked before ReadContext, so a closed list is refused without loading the
    // contract object.
    if (FAILED(hr = IsListApproved(GetProviderUnknown().get(), listId, &approved))) return hr;
    if (approved) return WYP_E_LIST_APPROVED;
    if (FAILED(hr = IsListPosted(GetProviderUnknown().get(), listId, &posted))) return hr;
    if (posted) return WYP_E_LIST_POSTED;
    if (FAILED(hr = ReadContext(listId, contractId))) return hr;
    // Stays 0 when the provider offers no IPtxInstance; creation goes on.
    LONG issuer = 0;
    if (ComPtr<IPtxInstance> instance = GetProvider<IPtxInstance>()) instance->GetIssuerId(&issuer);
    if (FAILED(hr = PutFieldLong(L"wyp_IdOsobyWyst", issuer))) return hr;
    // Zeroed before the calculation runs, since a later reset would wipe out its results.
    if (FAILED(hr = ResetAmounts())) return hr;
    PayoutCalculation* calculation = g_calculation.load();
    if (!calculation) return com::set_error_info(E_NOTIMPL, kNoCalculation, IID_IPtxItem);
    if (FAILED(hr = calculation->LoadRates(*this))) return hr;
    // Rates come first, then the contract's rows, then the stages from 0. Off a main list the
    // contract's rows are left out and the stages run without them.
    if (main_ && FAILED(hr = calculation->BuildRowsFromContract(*this))) return hr;
    return calculation->Calculate(*this, 0);
  }, IID_IPtxItem);
}

LONG CCoWyplata::ShowDialog(HWND parent) {
  return static_cast<LONG>(RunWyplataDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

HRESULT CCoWyplata::Calculate(LONG firstStage) {
  // The pointer is read once, so the null test and the call see the same object even if another
  // thread installs a different one in between.
  PayoutCalculation* calculation = g_calculation.load();
  if (!calculation) return com::set_error_info(E_NOTIMPL, kNoCalculation, IID_IPtxItem);
  return com::guard([&] { return calculation->Calculate(*this, firstStage); }, IID_IPtxItem);
}

HRESULT CCoWyplata::BuildRowsFromContract() {
  PayoutCalculation* calculation = g_calculation.load();
  if (!calculation) return com::set_error_info(E_NOTIMPL, kNoCalculation, IID_IPtxItem);
  return com::guard([&] { return calculation->BuildRowsFromContract(*this); }, IID_IPtxItem);
}

// The context and rates are not columns of the payout row, so they are rebuilt here; a later
// Calculate from some stage depends on them.
HRESULT CCoWyplata::ReadData() {
  return com::guard([&]() -> HRESULT {
    LONG listId = 0, contractId = 0;
    HRESULT hr = GetFieldLong(L"wyp_IdListyPlac", &listId);
    if (SUCCEEDED(hr)) hr = GetFieldLong(L"wyp_IdUmowy", &contractId);
    if (FAILED(hr) || FAILED(hr = ReadContext(listId, contractId))) return hr;
    PayoutCalculation* calculation = g_calculation.load();
    if (!calculation) return com::set_error_info(E_NOTIMPL, kNoCalculation, IID_IPtxItem);
    return calculation->LoadRates(*this);
  }, IID_IPtxItem);
}

HRESULT CCoWyplata::Validate() {
  return com::guard([&]() -> HRESULT {
    auto rs = GetRecordset(0);
    // Both ends are true at once only for an empty recordset, where MoveFirst would fail.
    if (!rs->BOF() || !rs->EndOfFile()) rs->MoveFirst();
    // Both links are tested before returning, so a payout lacking both gets both messages in one
    // attempt.
    const HRESULT a = RequireField(L"wyp_idListyPlac", 0, 0, kPayoutWithoutList);
    const HRESULT b = RequireField(L"wyp_idUmowy", 0, 0, kPayoutWithoutContract);
    if (FAILED(a) || FAILED(b)) return E_FAIL;
    LONG listId = 0, contractId = 0;
    GetFieldLong(L"wyp_IdListyPlac", &listId);
    GetFieldLong(L"wyp_IdUmowy", &contractId);
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    // Asked afresh because the list may have been approved or deleted since the payout was created
    // or loaded.
    ComPtr<db::Recordset> list = query(c.get(), sql_text(kListApprovedNow, listId));
    if (list->EndOfFile()) {
      AddError(0, 0, kPayoutListDeleted, E_FAIL);
      return E_FAIL;
    }
    const Variant approved = list->Fields()->Item(LONG{0})->Value();
    if (!approved.is_empty_or_null() && approved.to_bool()) {
      AddError(0, 0, kPayoutListApproved, E_FAIL);
      return E_FAIL;
    }
    // A new payout needs its contract in force in the list's month, on
    // any list: a payout of a contract that ended or has not begun pays
    // nothing and blocks nothing.
    if (GetState() == PTX_STATE_NEW) {
      // The list's date comes from ReadContext and fills the three places of the condition.
      const std::wstring month = SqlOkDateW(list_date_);
      const std::wstring inForce = sql_text(sql::kInForceInMonth, month.c_str(), month.c_str(), month.c_str());
      if (query(c.get(), L"SELECT up_Id FROM pl_UmowaOPrace WHERE up_Id=" + std::to_wstring(contractId) + L" AND " +
                             inForce)
              ->EndOfFile()) {
        AddError(0, 0, kPayoutContractNotInForce, E_FAIL);
        return E_FAIL;
      }
    }
    // Limited to new payouts, because a stored main payout would find its own row and refuse
    // itself.
    if (GetState() == PTX_STATE_NEW && main_) {
      if (query(c.get(), sql_text(kMainPayoutOfMonth, contractId, SqlOkDateW(list_date_)))->RecordCount() > 0) {
        AddError(0, 0, kPayoutSecondMain, E_FAIL);
        // Returns its own code, unlike the E_FAIL of the other refusals, so a caller can tell this
        // case apart.
        return WYP_E_SECOND_MAIN;
      }
    }
    return S_OK;
  }, IID_IPtxItem);
}

HRESULT CCoWyplata::ListOf(LONG* listId) { return GetFieldLong(L"wyp_IdListyPlac", listId); }

// The first failure ends the chain and leaves the later flags untouched. Callers therefore start
// them at false and look at the result before the flags.
HRESULT CCoWyplata::ListStates(bool* approved, bool* posted, bool* handedOver) {
  LONG listId = 0;
  HRESULT hr = ListOf(&listId);
  ComPtr<IUnknown> host = GetProviderUnknown();
  if (SUCCEEDED(hr)) hr = IsListApproved(host.get(), listId, approved);
  if (SUCCEEDED(hr)) hr = IsListPosted(host.get(), listId, posted);
  if (SUCCEEDED(hr)) hr = IsListPassedToAccounting(host.get(), listId, handedOver);
  return hr;
}

HRESULT CCoWyplata::CanEdit() {
  return com::guard([&]() -> HRESULT {
    bool approved = false, posted = false, handedOver = false;
    HRESULT hr = ListStates(&approved, &posted, &handedOver);
    if (FAILED(hr)) return hr;
    if (approved) return WYP_E_EDIT_APPROVED;
    if (posted) return WYP_E_EDIT_POSTED;
    if (!handedOver) return S_OK;
    // The notice is filled in before the right is asked, so it is set whether the edit is then
    // allowed or not.
    m_strNoticeCaption = L"Ostrzeżenie";
    m_nNoticeStyle = 0x30;
    m_strNoticeText = kListHandedOverWarning;
    // As for its list: a handed-over payout is edited only with right 1027.
    return AskOperationRight(GetProviderUnknown().get(), kHandOverRight) >= 0 ? S_OK : S_FALSE;
  }, IID_IPtxItem);
}

HRESULT CCoWyplata::CanDelete() {
  return com::guard([&]() -> HRESULT {
    bool approved = false, posted = false, handedOver = false;
    HRESULT hr = ListStates(&approved, &posted, &handedOver);
    if (FAILED(hr)) return hr;
    if (approved) return WYP_E_DELETE_APPROVED;
    if (posted) return WYP_E_DELETE_POSTED;
    if (!handedOver) return S_OK;
    hr = AskOperationRight(GetProviderUnknown().get(), kHandOverRight);
    // Unlike CanEdit, a missing right comes back as the failure itself, and no notice is prepared.
    return hr >= 0 ? S_OK : hr;
  }, IID_IPtxItem);
}

HRESULT CCoWyplata::UpdateListImportStatus() {
  if (!FollowUpUpdates()) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    LONG listId = 0;
    HRESULT hr = ListOf(&listId);
    if (FAILED(hr)) return hr;
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    MarkHandedOverListChanged(c.get(), listId);
    return S_OK;
  }, IID_IPtxItem);
}

HRESULT CCoWyplata::OnAfterWrite() {
  HRESULT hr = CComPtxObjectWith::OnAfterWrite();
  if (FAILED(hr)) return hr;
  // Runs only after the base step succeeded. S_FALSE, meaning follow-up updates are off, is turned
  // into S_OK, while a failure to mark the list is returned to the caller.
  hr = UpdateListImportStatus();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CCoWyplata::OnDataDeleted() {
  HRESULT hr = CComPtxObjectWith::OnDataDeleted();
  if (FAILED(hr)) return hr;
  // The list's id is taken from the payout's own record, so wyp_IdListyPlac must still be readable
  // after the base step.
  hr = UpdateListImportStatus();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CreateWyplata(IUnknown* outer, REFIID riid, void** ppv) {
  return CPtxComObject<CCoWyplata>::CreateInstance(outer, riid, ppv);
}

}  // namespace vedor::payroll
