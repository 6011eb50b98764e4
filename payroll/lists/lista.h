// The extended payroll list CCoListaPlacPQV: one row of plb_ListaPlac that
// groups the payouts of one payroll month (lp_Miesiac, the month's last
// day) under a name and a number, with its pay date, the transfer dates of
// contributions and tax advances, a category, the template it was made from,
// the approval flag and three accounting statuses.
//
// Life cycle (hooks of CComPtxObject):
//   - New with a text creation value is a letter of the payout-generation
//     wizard ("U" lists from contracts, "D" a free list, "W" lists from
//     contracts collectively, after host operation 28): the wizard runs, no
//     list is made and New answers S_FALSE (LP_E_NOGENERATIONRIGHT when 28
//     is refused). Any other creation value is the template id: the defaults
//     of a new list ("Tytul LP", "Numer LP", today's date, the last day of
//     today's month) are written.
//   - Validate requires the name, number, month and three dates ("Brak."),
//     checks the income year against the month's year; a new list with a
//     template id has its name and number made by the host's numbering
//     component from the template's formats (NazywajAutomatycznie,
//     NumerujAutomatycznie); then every list needs a name, a number, and a
//     number no other list has. It answers the error list's result.
//   - CanEdit gives view only for an approved list or one handed over to or
//     posted in accounting (with the warning), warns for one sent.
//   - CanDelete lets a list with payouts go only with UsuwajZWyplatami, and
//     then only while it is not approved; a posted part refuses, a part
//     handed over asks host operation 1027. Inside the deletion's
//     transaction the payouts are deleted newest first (data event 13) and
//     the host's accounting component is told of the three parts (14).
// IListaPlacPQV: approval and its cancellation on a second object of the
// list (host operation 4126), UsuwajZWyplatami, the pay-date window and
// printing to a file.
// IDokImportowalny: the host's accounting sets and reads the statuses of the
// list's three parts (kinds 106, 111, 545) under a temporary edit lock of
// the list, unless this object holds the edit lock of that list.
#pragma once

#include <functional>
#include <string>

#include "base/object/object.h"
#include "host/itf/accounting.h"
#include "payroll/lists/faces.h"
#include "payroll/lists/sums.h"

namespace payroll::lists {

// Refusals of approval, its cancellation and deletion.
constexpr HRESULT LP_E_PAYOUTSWITHSTATUS = PAVENTO_HR(0x800412C2);
constexpr HRESULT LP_E_APPROVED = PAVENTO_HR(0x800412C7);
constexpr HRESULT LP_E_NOTAPPROVED = PAVENTO_HR(0x800412C8);
constexpr HRESULT LP_E_POSTEDCANCEL = PAVENTO_HR(0x800412CB);
constexpr HRESULT LP_E_POSTEDDELETE = PAVENTO_HR(0x800412CA);
constexpr HRESULT LP_E_APPROVEDDELETE = PAVENTO_HR(0x800412E5);
constexpr HRESULT LP_E_PAYOUTLOCKED = PAVENTO_HR(0x8004155A);
// The hand-over: not exactly one row changed; the status not readable.
constexpr HRESULT LP_E_STATUSNOTCHANGED = PAVENTO_HR(0x80040FF6);
constexpr HRESULT LP_E_STATUSNOTREAD = PAVENTO_HR(0x80040FF7);
// Host operations: approving and cancelling; cancelling or deleting a list
// handed over to accounting.
constexpr LONG kApproveRight = 4126;
constexpr LONG kHandedOverRight = 1027;

// The list's object type (edit locks) and its window's controls.
constexpr LONG kListaPlacLockType = 505;
constexpr LONG kCtlName = 2028;
constexpr LONG kCtlNumber = 2014;
constexpr LONG kCtlPayDate = 2050;
constexpr LONG kCtlContributionsDate = 2051;
constexpr LONG kCtlAdvancesDate = 2052;
constexpr LONG kCtlIncomeYear = 2471;

class CCoListaPlacPQV
    : public CComPtxObjectWith<CComPtxObject, IListaPlacPQV, IListaPlacDane, IDaneNumeracjiPQV, IDokImportowalny,
                               IListaPlacKwota, IWartoscSkladnikaPlacowego, ILP_DaneKastela, IExListaPlacPQV_Kwoty> {
 public:
  CCoListaPlacPQV();

  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;
  HRESULT CanEdit() override;
  HRESULT CanDelete() override;
  HRESULT OnDataDeleted() override;
  HRESULT OnAfterDelete() override;
  std::wstring GetObjectText() const override;
  // The list's window (CListaPlacDlg), run modally: IDOK or IDCANCEL.
  LONG ShowDialog(HWND parent) override;

  bool DeletesPayouts() const { return with_payouts_; }
  const std::wstring& TemplateText() const { return template_text_; }
  // The template text given to the numbering component (value kind 7) until
  // a validation reads the template's own.
  void SetTemplateText(std::wstring text) {
    template_text_ = std::move(text);
    has_template_text_ = true;
  }

  // IListaPlacPQV
  HRESULT AnulujZatwierdzenie(IUnknown* pDF, LONG lId) override;
  HRESULT Zatwierdz(IUnknown* pDF, LONG lId) override;
  HRESULT put_UsuwajZWyplatami(VARIANT_BOOL value) override;
  HRESULT CzyDataWyplatyWDozwolonymOkresie(DATE* pdtDolneOgraniczenie, DATE* pdtGorneOgraniczenie) override;
  HRESULT DrukujDoPliku(VARIANT vId, BSTR bstrPlik, ListaPlacWydrParams params) override;

  // IDokImportowalny (handover.cpp)
  HRESULT SetTransferred(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT SetImportPending(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT SetPosted(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT GetImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId, LONG* status,
                         VARIANT* accountingId) override;
  HRESULT ClearImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT SetImportLock(IUnknown* dataFactory, LONG kind, VARIANT documentId, VARIANT_BOOL lock) override;

  // The sums for the host (sums.cpp).
  HRESULT PodajWartosc(VARIANT_BOOL vbGrupuj, IUnknown** ppRsWynik) override;
  HRESULT get_Pracownicy(IUnknown** pprsPrac) override;
  HRESULT GetComponentSums(VARIANT_BOOL vbPracownik, IUnknown** ppRs) override;
  HRESULT GetBookingGross(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty, CY* pcyKwota,
                          VARIANT* pvKategoria, void* pReserved) override;
  HRESULT GetBookingEmployerZus(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty, DATE* pdtDataSkladek,
                                CY* pcyKwota, VARIANT* pvKategoria, void* pReserved) override;
  HRESULT GetBookingTaxAdvances(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty,
                                DATE* pdtDataZaliczek, CY* pcyKwota, VARIANT* pvKategoria, void* pReserved) override;
  HRESULT GetAmountByCode(LONG lKod, VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                          IUnknown** ppRs) override;
  HRESULT GetComponentSumsGrouped(VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                                  IUnknown** ppRs) override;
  HRESULT GetGroupingKeys(VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                          IUnknown** ppRs) override;

  // IListaPlacDane
  HRESULT get_Miesiac(DATE* value) override;
  HRESULT put_Miesiac(DATE value) override;
  HRESULT get_DataWyplaty(DATE* value) override;
  HRESULT put_DataWyplaty(DATE value) override;
  HRESULT get_DataZaliczek(DATE* value) override;
  HRESULT put_DataZaliczek(DATE value) override;
  HRESULT get_DataSkladek(DATE* value) override;
  HRESULT put_DataSkladek(DATE value) override;
  HRESULT get_Tytul(BSTR* value) override;
  HRESULT put_Tytul(BSTR value) override;
  HRESULT get_TytulWgSzablonu(BSTR* value) override;
  HRESULT get_Numer(BSTR* value) override;
  HRESULT put_Numer(BSTR value) override;
  HRESULT get_NumerWgSzablonu(BSTR* value) override;
  HRESULT get_IdDefinicjiLP(VARIANT* value) override;
  HRESULT put_IdDefinicjiLP(VARIANT value) override;
  HRESULT get_Automatyczna(SHORT* value) override;
  HRESULT put_Automatyczna(SHORT value) override;
  HRESULT get_IdKategorii(VARIANT* value) override;
  HRESULT put_IdKategorii(VARIANT value) override;
  HRESULT get_NumerujAutomatycznie(LONG* value) override;
  HRESULT put_NumerujAutomatycznie(LONG value) override;
  HRESULT get_NazywajAutomatycznie(LONG* value) override;
  HRESULT put_NazywajAutomatycznie(LONG value) override;
  HRESULT get_CzyPrzychodZaInnyRok(BOOL* value) override;
  HRESULT put_CzyPrzychodZaInnyRok(BOOL value) override;
  HRESULT get_RokPrzychodu(VARIANT* value) override;
  HRESULT put_RokPrzychodu(VARIANT value) override;

  // IDaneNumeracjiPQV: 2 and 3 lp_Miesiac as stored, 7 the template text
  // the last validation read (a null BSTR before).
  HRESULT GetNumberingValue(LONG kind, VARIANT* value) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  // The list's id for the sums: E_FAIL when it has none.
  HRESULT SumsListId(LONG* id);
  HRESULT OnSumsConnection(IUnknown** ppRs, const std::function<HRESULT(db::Connection&)>& body);
  HRESULT ChangeImportState(IUnknown* dataFactory, LONG kind, const VARIANT& documentId, LONG status,
                            std::initializer_list<LONG> from);
  HRESULT GetDate(const wchar_t* column, DATE* value);
  HRESULT PutDate(const wchar_t* column, DATE value);
  // Name and number from the template's formats; the first failure that
  // is not an entry of the error list.
  HRESULT NumberFromTemplate(const VARIANT& templateId);
  void RequireNameAndNumber();

  std::wstring template_text_;
  bool has_template_text_ = false;
  LONG number_automatically_ = 1;
  LONG name_automatically_ = 1;
  // The new list's name and number were given by the numbering: a later
  // validation (Save's) keeps them, so that no second number is taken.
  bool numbered_ = false;
  bool with_payouts_ = false;
};

}  // namespace payroll::lists
