// CCoWyplata: a payout of the basic payroll, one row of pl_Wyplata (object
// type 105) with its pay-component rows in pl_WyplataSkladnik, the pay of one
// employment contract on one payroll list.
//
// A payout is made only from its creation parameters (list and contract): it
// takes the contract object (CoUmowaOPrace), the list's dates and main flag
// and the issuing user, zeroes its amounts and calculates itself through the
// payout calculation (rates, the contract's rows on a main list, the stages
// from 0); a calculation that fails fails the creation. A new payout of a
// contract that already has a main payout in the month is refused on a main
// list. Payouts of approved or posted lists are neither edited nor deleted;
// of handed-over lists only by a user with right 1027. Writing or deleting a
// payout moves a handed-over part of its list (1) to changed (2) while
// follow-up updates are on.
#pragma once

#include <memory>

#include "base/object/object.h"
#include "platform/com/com.h"

struct IWyplata : IUnknown {
  // 3: prints the payout's bank transfer (bSilent non-zero: without the
  // component's window); 0x80041024 when nothing is to be transferred.
  virtual HRESULT DrukujPrzelew(LONG bSilent) = 0;

 protected:
  ~IWyplata() = default;
};
PAVENTO_IID(IWyplata, "{E5E60914-A21B-4D72-A6DB-C8BFA56D2070}");

namespace vedor::payroll {

inline constexpr LONG kPayoutObjectType = 105;
inline constexpr HRESULT WYP_E_CREATION = static_cast<HRESULT>(0x80040FEAL);
inline constexpr HRESULT WYP_E_LIST_APPROVED = static_cast<HRESULT>(0x80040FDFL);
inline constexpr HRESULT WYP_E_LIST_POSTED = static_cast<HRESULT>(0x80040FE0L);
inline constexpr HRESULT WYP_E_SECOND_MAIN = static_cast<HRESULT>(0x80041048L);
inline constexpr HRESULT WYP_E_EDIT_APPROVED = static_cast<HRESULT>(0x80040FD9L);
inline constexpr HRESULT WYP_E_EDIT_POSTED = static_cast<HRESULT>(0x80040FDAL);
inline constexpr HRESULT WYP_E_DELETE_APPROVED = static_cast<HRESULT>(0x80040FDCL);
inline constexpr HRESULT WYP_E_DELETE_POSTED = static_cast<HRESULT>(0x80040FDDL);

class CCoWyplata;
struct PayoutCalcState;

// The payout's calculation: its rates, the rows taken from the contract and
// the stages. Until the calculation is installed a payout cannot be made.
class PayoutCalculation {
 public:
  virtual ~PayoutCalculation() = default;
  virtual HRESULT LoadRates(CCoWyplata& payout) = 0;
  virtual HRESULT BuildRowsFromContract(CCoWyplata& payout) = 0;
  virtual HRESULT Calculate(CCoWyplata& payout, LONG firstStage) = 0;
};
// The process's calculation (kept by the caller; null removes it).
void SetPayoutCalculation(PayoutCalculation* calculation);

class CCoWyplata : public CComPtxObjectWith<CComPtxObject, IWyplata> {
 public:
  CCoWyplata();
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT ReadData() override;
  HRESULT Validate() override;
  HRESULT CanEdit() override;
  HRESULT CanDelete() override;
  HRESULT OnAfterWrite() override;
  HRESULT OnDataDeleted() override;
  HRESULT DrukujPrzelew(LONG bSilent) override;
  // The payout window, modal.
  LONG ShowDialog(HWND parent) override;

  // Every currency column of the payout row becomes 0.
  HRESULT ResetAmounts();
  // A handed-over part of the list (1) becomes changed (2); S_FALSE while
  // follow-up updates are off.
  HRESULT UpdateListImportStatus();
  // Recalculates the payout from the stage on, and replaces its rows from
  // the contract, through the process's calculation.
  HRESULT Calculate(LONG firstStage);
  HRESULT BuildRowsFromContract();

  // The calculation context.
  LONG EmployeeId() const { return employee_; }
  LONG InsuranceKind() const { return insurance_; }
  IPtxItem* Contract() const { return contract_.get(); }
  DATE PayDate() const { return pay_date_; }
  DATE ListDate() const { return list_date_; }
  bool MainList() const { return main_; }
  // What the calculation keeps in the payout between its calls.
  std::shared_ptr<PayoutCalcState>& CalcState() { return calc_state_; }

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  // Employee, contract object and the list's dates from the stored links.
  HRESULT ReadContext(LONG listId, LONG contractId);
  HRESULT ListOf(LONG* listId);
  // The list's approval and hand-over as the database holds them.
  HRESULT ListStates(bool* approved, bool* posted, bool* handedOver);
  LONG employee_ = 0;
  LONG insurance_ = 0;
  com::ComPtr<IPtxItem> contract_;
  DATE pay_date_ = 0;
  DATE list_date_ = 0;
  bool main_ = false;
  std::shared_ptr<PayoutCalcState> calc_state_;
};
HRESULT CreateWyplata(IUnknown* outer, REFIID riid, void** ppv);

inline constexpr wchar_t kPayoutWithoutList[] = L"Nie można dodać wypłaty bez listy płac.";
inline constexpr wchar_t kPayoutWithoutContract[] = L"Nie można dodać wypłaty bez umowy.";
inline constexpr wchar_t kPayoutListDeleted[] =
    L"Zapisanie wypłaty jest niemożliwe.\nListy płac została usunięta w trakcie edycji wypłaty.";
inline constexpr wchar_t kPayoutListApproved[] =
    L"Zapisanie wypłaty jest niemożliwe.\nListy płac została zatwierdzona w trakcie edycji wypłaty.";
inline constexpr wchar_t kPayoutSecondMain[] =
    L"Zapisanie wypłaty jest niemożliwe.\nIstnieje już wypłata główna za ten miesiąc dla tego pracownika.";
inline constexpr wchar_t kPayoutContractNotInForce[] =
    L"Zapisanie wypłaty jest niemożliwe.\nUmowa nie obowiązuje w miesiącu listy płac.";
inline constexpr wchar_t kNoCalculation[] = L"Obliczanie wypłat jest niedostępne.";

}  // namespace vedor::payroll
