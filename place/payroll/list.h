// CCoListaPlac: a payroll list of the basic payroll, one row of pl_ListaPlac
// (object type 106) grouping the payouts of one month, main or additional.
//
// A new list takes its month and main flag from the new-list parameters
// (creation VARIANT 1: their window; or the parameters object itself) and
// offers, all chosen, the employment contracts in force in its month (for a
// main list only those without a main payout yet). Its save writes the row
// and, inside the same transaction, one payout per chosen contract
// (CoWyplata made with CoWyplataNowaParam) under the host's progress window:
// a payout that fails takes the whole list back. Deleting a list deletes its
// payouts one by one and tells the host's accounting component (kinds 106,
// 111, 545), inside the delete.
//
// The hand-over states (lp_StatusImportu, lp_StatusImportuSkladek) are not
// part of the list's data set: the guards read them from the database, and
// the save of an edited list moves a state 1 to 2 with one conditional
// UPDATE, so that a hand-over made meanwhile is never written back.
#pragma once

#include "base/object/object.h"
#include "host/itf/listsums.h"
#include "place/payroll/importable.h"
#include "platform/com/com.h"

struct IListaPlac : IUnknown {
  // 3: prints the transfers of the list's payouts silently, counting those
  // printed and those failed; a payout with nothing to transfer (paid in
  // cash) is neither.
  virtual HRESULT DrukujPrzelewy(LONG* pOK, LONG* pFailed) = 0;

 protected:
  ~IListaPlac() = default;
};
PAVENTO_IID(IListaPlac, "{F01FA990-EFD7-49F9-886E-33E9138E3921}");

namespace vedor::payroll {

inline constexpr LONG kListObjectType = 106;
inline constexpr LONG kHandOverRight = 1027;
inline constexpr HRESULT LP_E_APPROVED_EDIT = static_cast<HRESULT>(0x80040FD7L);
inline constexpr HRESULT LP_E_APPROVED_DELETE = static_cast<HRESULT>(0x80040FD8L);
inline constexpr HRESULT LP_E_POSTED_DELETE = static_cast<HRESULT>(0x80040F6BL);
inline constexpr HRESULT LP_E_CREATION = static_cast<HRESULT>(0x80040FE9L);

// Document kinds the accounting component is told after a delete.
inline constexpr LONG kListDeletedKinds[] = {106, 111, 545};

class CCoListaPlac
    : public CComPtxObjectWith<CComPtxObject, IListaPlac, IDokImportowalny, ILP_DaneKastela, IListaPlacKwota> {
 public:
  CCoListaPlac();
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;
  HRESULT CanEdit() override;
  HRESULT CanDelete() override;
  LONG ConfirmDelete(HWND parent) override;
  // The list's window, CListaPlacNowaDlg (newlist_dlg.cpp).
  LONG ShowDialog(HWND parent) override;
  std::wstring GetObjectText() const override;
  // After the row is written: the payouts of a new list, the hand-over
  // move of an edited one.
  HRESULT OnAfterWrite() override;
  // Opened with the follow-up updates off (approval and its cancellation),
  // the save leaves the hand-over states alone.
  HRESULT OnBeginEdit() override;
  // The list's payouts, deleted with it.
  HRESULT OnDataDeleted() override;
  // The accounting component told of the deletion.
  HRESULT OnAfterDelete() override;

  HRESULT DrukujPrzelewy(LONG* pOK, LONG* pFailed) override;
  // After DrukujPrzelewy: each payout not printed, "employee: reason".
  const std::vector<std::wstring>& NotPrinted() const { return not_printed_; }

  // The hand-over states of any list (kind 106: wages, else contributions);
  // every setter takes the list's edit lock unless this object holds it.
  HRESULT SetTransferred(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT SetImportPending(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT SetPosted(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT GetImportState(IUnknown* dataFactory, LONG documentKind, VARIANT documentId, LONG* state,
                         VARIANT* accountingDocumentId) override;
  HRESULT ClearImportState(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT SetImportLock(IUnknown* dataFactory, LONG documentKind, VARIANT documentId, VARIANT_BOOL lock) override;

  // The booking data of any list.
  HRESULT GetBookingGross(IUnknown* dataFactory, LONG listId, DATE* month, DATE* paymentDate, CY* amount,
                          VARIANT* categoryId, void* reserved) override;
  HRESULT GetBookingEmployerZus(IUnknown* dataFactory, LONG listId, DATE* month, DATE* paymentDate, DATE* zusDate,
                                CY* amount, VARIANT* categoryId, void* reserved) override;
  // Not given for booking (E_NOTIMPL, nothing written).
  HRESULT GetBookingTaxAdvances(IUnknown*, LONG, DATE*, DATE*, DATE*, CY*, VARIANT*, void*) override;

  // The list's sums, whole or per employee, and its employees: detached
  // read-only snapshots.
  HRESULT PodajWartosc(VARIANT_BOOL vbGrupuj, IUnknown** ppRsWynik) override;
  HRESULT get_Pracownicy(IUnknown** pprsPrac) override;

  // The contract choice: Id, Wybrany, Umowa, Pracownik.
  db::Recordset* ContractChoice() const { return choice_.get(); }

 private:
  std::vector<std::wstring> not_printed_;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  HRESULT BuildContractChoice();
  HRESULT GeneratePayouts();
  HRESULT CreatePayoutForContract(LONG contractId);
  // The list's two hand-over states as the database holds them.
  HRESULT ReadStates(bool* posted, bool* handedOver);
  com::ComPtr<db::Recordset> choice_;
  bool keepStates_ = false;
};
HRESULT CreateListaPlac(IUnknown* outer, REFIID riid, void** ppv);

// The texts the list tells.
inline constexpr wchar_t kNumberRequired[] = L"Proszę wpisać numer listy płac.";
inline constexpr wchar_t kNumberUnique[] = L"Proszę wpisać unikalny numer listy płac.";
// Each handed-over part (state 1) of the list becomes changed (2); a part
// accounting has posted or taken back meanwhile keeps its state. Throws.
void MarkHandedOverListChanged(db::Connection* c, LONG listId);

inline constexpr wchar_t kNoContractChosen[] = L"Nie wybrano żadnej umowy.";
inline constexpr wchar_t kListPostedWarning[] = L"Lista płac została zaksięgowana, nie można jej edytować.";
inline constexpr wchar_t kListHandedOverWarning[] = L"Lista płac została przekazana do księgowości.";
inline constexpr wchar_t kDeleteHandedOverQuestion[] =
    L"Lista płac została przekazana do księgowości. Czy na pewno ją usunąć?";

}  // namespace vedor::payroll
