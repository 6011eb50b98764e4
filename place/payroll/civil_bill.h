// CCoRachunekDoUmowyCP: a bill of a civil-law contract of the basic payroll,
// one row of pl_RachunekDoUmowyCP (object type 104) tied to one contract of
// pl_UmowaCP and through it to one person.
//
// A new bill takes its contract from the creation value (a contract id) or,
// without one, from the contract selection list (a cancelled choice makes
// nothing), copies the contract's amount, dates itself today, is issued by
// the signed-in user and is calculated from stage 0; a calculation that
// fails fails the creation. A read bill keeps its stored amounts and loads
// only its calculation context. The save requires a unique number, gives a
// new bill its issue date as the contributions' date, and asks before
// saving a flat-rate bill above the flat-rate limit (once: a validation
// before the save does not ask again for the same amount and limit); a bill
// whose last calculation failed is not saved.
//
// The hand-over states are not part of the bill's data set: the guards read
// them from the database and the save of an edited bill moves a state 1 to
// 2 with one conditional UPDATE. A posted bill can be neither edited nor
// deleted; a handed-over one only with the host's right 1027. After a
// delete the host's accounting component is told (kinds 104, 112, 547).
// Printout 306 of the host's print component shows the bill; a print that
// fails is told and answered as not printed.
//
// For the host the bill also gives its text from a bill template (the tag
// filler with the contract as group 3 and the bill as group 4), its bank
// transfer, its amounts and employee, its booking data and its hand-over
// states (the list's protocol over ru_StatusImportu, kind 104, and
// ru_StatusImportuSkladek, any other kind).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "base/object/object.h"
#include "host/itf/accounting.h"
#include "payroll/bills/faces.h"
#include "platform/com/com.h"

// The bill's text and transfer.
struct IRachunekDoUmowyCP : IUnknown {
  // 3: the text of the bill from template lIdSzablonu of
  // sl_SzablonRachunku: a new one-row recordset with the field "tresc"
  // (adLongVarChar) holding the filled RTF; a null ppRs gives E_INVALIDARG.
  virtual HRESULT PodajTekstRachunku(LONG lIdSzablonu, IUnknown** ppRs) = 0;
  // 4: prints the transfer of the bill's bank part (ru_Przelew), without
  // the component's window when bSilent is not 0.
  virtual HRESULT DrukujPrzelew(VARIANT_BOOL bSilent) = 0;

 protected:
  ~IRachunekDoUmowyCP() = default;
};
PAVENTO_IID(IRachunekDoUmowyCP, "{1FA03B1A-ACED-4E42-9F96-0DDD00BDB5D6}");

namespace vedor::payroll {

inline constexpr LONG kBillObjectType = 104;
inline constexpr LONG kBillPrintout = 306;
inline constexpr HRESULT RU_E_POSTED_DELETE = static_cast<HRESULT>(0x80040F6BL);
inline constexpr HRESULT RU_E_HANDED_OVER_DELETE = static_cast<HRESULT>(0x80041337L);
// Document kinds the accounting component is told after a delete.
inline constexpr LONG kBillDeletedKinds[] = {104, 112, 547};

// The bill window and the controls its entries name.
inline constexpr LONG kBillWindow = 16617, kBillCtlNumber = 16552, kBillCtlAmount = 16648;

inline constexpr wchar_t kBillNumberRequired[] = L"Proszę wpisać numer rachunku.";
inline constexpr wchar_t kBillNumberUnique[] = L"Proszę wpisać unikalny numer rachunku.";
inline constexpr wchar_t kBillOverLimitQuestion[] =
    L"Kwota brutto (duże) jest wyższa niż limit rachunków ryczałtowych. Czy pomimo to zapisać rachunek?";
inline constexpr wchar_t kBillOverLimit[] = L"Kwota brutto (duże) jest wyższa niż limit rachunków ryczałtowych.";
inline constexpr wchar_t kBillDeleteHandedOverQuestion[] =
    L"Rachunek został przekazany do księgowości. Czy na pewno go usunąć?";
inline constexpr wchar_t kBillPostedWarning[] = L"Rachunek został zaksięgowany, nie można go edytować.";
inline constexpr wchar_t kBillHandedOverWarning[] = L"Rachunek został przekazany do księgowości.";
inline constexpr wchar_t kFlatRateLimit[] = L"Limit rachunków ryczałtowych";
inline constexpr wchar_t kNoBillTemplate[] = L"Nie ma szablonu rachunku o numerze %ld.";

struct BillCalcState;

class CCoRachunekDoUmowyCP
    : public CComPtxObjectWith<CComPtxObject, IRachunekDoUmowyCP, IRachunekDoUmowyCPKwota, IRachunek_DaneKastela,
                               IDokImportowalny> {
 public:
  CCoRachunekDoUmowyCP();
  ~CCoRachunekDoUmowyCP() override;
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT ReadData() override;
  HRESULT Validate() override;
  // The base's save; the limit answer given for it is forgotten afterwards.
  HRESULT Save() override;
  HRESULT AfterCancelEdit() override;
  HRESULT CanEdit() override;
  HRESULT CanDelete() override;
  LONG ConfirmDelete(HWND parent) override;
  // The hand-over move of an edited bill.
  HRESULT OnAfterWrite() override;
  // The accounting component told of the deletion.
  HRESULT OnAfterDelete() override;
  // 1 printed; otherwise 2 with the reason in the error information.
  using CComPtxObject::Print;
  LONG Print(HWND parent) override;
  std::wstring GetObjectText() const override;
  // The bill window (bill_dlg.h), modal; its result.
  LONG ShowDialog(HWND parent) override;
  // The bill's number (empty while unset); a null pointer gives E_INVALIDARG.
  HRESULT GetText(LONG unused, BSTR* text) override;

  // The text and transfer (civil_bill_texts.cpp).
  HRESULT PodajTekstRachunku(LONG lIdSzablonu, IUnknown** ppRs) override;
  HRESULT DrukujPrzelew(VARIANT_BOOL bSilent) override;

  // The amounts (one row, detached) and the contract's employee (-1 and
  // E_INVALIDARG without a contract, E_FAIL without its row).
  HRESULT PodajWartosc(IUnknown** ppRsWynik) override;
  HRESULT PodajIdPracownika(LONG* plIdPracownika) override;
  // The booking data of any bill, with the newest address-history id of its
  // employee's address; the tax advances are not given (E_NOTIMPL).
  HRESULT GetBookingGross(IUnknown* dataFactory, LONG billId, DATE* issueDate, CY* amount, VARIANT* categoryId,
                          void* reserved, VARIANT* addressHistoryId) override;
  HRESULT GetBookingEmployerZus(IUnknown* dataFactory, LONG billId, DATE* issueDate, DATE* zusDate, CY* amount,
                                VARIANT* categoryId, void* reserved, VARIANT* addressHistoryId) override;
  HRESULT GetBookingTaxAdvances(IUnknown*, LONG, DATE*, DATE*, CY*, VARIANT*, void*, VARIANT*) override;
  // The hand-over states of any bill (kind 104: the amount, else the
  // contributions); every setter takes the bill's edit lock unless this
  // object holds it.
  HRESULT SetTransferred(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT SetImportPending(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT SetPosted(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT GetImportState(IUnknown* dataFactory, LONG documentKind, VARIANT documentId, LONG* state,
                         VARIANT* accountingDocumentId) override;
  HRESULT ClearImportState(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) override;
  HRESULT SetImportLock(IUnknown* dataFactory, LONG documentKind, VARIANT documentId, VARIANT_BOOL lock) override;

  // Recalculates the amounts from the stage (0 to 7) on; stops at the first
  // failing step, naming it in the error information. A stage above 7 does
  // nothing.
  HRESULT Calculate(LONG firstStage);
  // The calculation context of the issue date (stage 0).
  HRESULT LoadRates();

  LONG PersonId() const { return person_; }
  IPtxItem* Contract() const { return contract_.get(); }
  DATE IssueDate();
  LONG OwnId();

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  HRESULT ChooseContract(LONG* contractId);
  HRESULT LoadContract();
  HRESULT ReadStates(LONG* amountPart, LONG* contributionPart);

  com::ComPtr<IPtxItem> contract_;
  LONG person_ = 0;
  std::shared_ptr<BillCalcState> state_;
  // The last calculation's failure (S_OK: none) with its text.
  HRESULT lastCalc_ = S_OK;
  std::wstring lastCalcText_;
  // The amount and limit the user agreed to save above the limit, until the save ends.
  std::optional<std::pair<int64_t, int64_t>> overLimitAgreed_;
};
HRESULT CreateRachunekDoUmowyCP(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
