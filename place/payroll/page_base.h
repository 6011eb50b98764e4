// CPlaceUtDlg: the small detail dialogs of a payout or a bill, on which the
// user corrects single amounts. The dialog keeps a plain pointer to the
// object (its owner window holds it), takes the host's skin and is read-only
// with its closing button (1) shown when the object is only loaded.
//
// ExchangePayoutCurrencyField / ExchangeBillCurrencyField: the focus-lost
// exchange of one currency box. A changed value (NULL to 0 is a change) goes
// into the object's main record, a negative one as 0 unless the box allows
// it; the object is recalculated from the box's stage, the dialog reloaded,
// its owner (or the dialog itself) marked modified and the focus box's text
// selected. A failed recalculation is told through the object's host, a
// payout's under "Ewidencja osobowa.", a bill's under "Rachunki.". Nothing
// happens on a loaded object; a text that is no amount is marked at its box
// and the record keeps its value.
#pragma once

#include <functional>

#include "base/object/object.h"
#include "varimo/dialog.h"

namespace vedor::payroll {

class CCoWyplata;
class CCoRachunekDoUmowyCP;

inline constexpr wchar_t kCalcErrorCaption[] = L"Ewidencja osobowa.";
inline constexpr wchar_t kBillCalcErrorCaption[] = L"Rachunki.";

class CPlaceUtDlg : public CPtxDialog {
 public:
  // Raises a failure of the skin query other than E_NOINTERFACE.
  CPlaceUtDlg(CComPtxObject* object, UINT templateId, ui::CWnd* parent);
  BOOL OnInitDialog() override;
  CComPtxObject* GetObject() const { return object_; }
  bool ObjectReadOnly() const;

 private:
  CComPtxObject* object_;
};

void ExchangePayoutCurrencyField(CCoWyplata* payout, CPtxDialog* dlg, UINT id, const wchar_t* column, LONG stage,
                                 BOOL negativeAllowed);
void ExchangeBillCurrencyField(CCoRachunekDoUmowyCP* bill, CPtxDialog* dlg, UINT id, const wchar_t* column,
                               LONG stage, BOOL negativeAllowed);
// The same with the bill's recalculation given (a window that keeps track of it).
void ExchangeBillCurrencyField(CCoRachunekDoUmowyCP* bill, CPtxDialog* dlg, UINT id, const wchar_t* column,
                               LONG stage, BOOL negativeAllowed, const std::function<HRESULT(LONG)>& recalculate);

// A failed recalculation as the exchange tells it: ".\n" and the error's
// description through the object's host (over the owner; a message box when
// the object has no host).
void TellCalculationFailure(CComPtxObject& object, HRESULT hr, ui::CWnd* owner, const wchar_t* caption);

// Moves the recordset to the first row whose field holds the value: S_OK
// there, E_FAIL when none does or the recordset is empty.
HRESULT LocateRecordByLong(db::Recordset* rs, const wchar_t* field, LONG value);

// The template registered under its id on first use.
UINT RegisteredTemplate(UINT id, ui::DialogTemplate (*make)());

}  // namespace vedor::payroll
