/*
 * Takes an amount typed in a payroll window into the object behind it, recalculates that object
 * and shows the result, and gives those windows their common start. An amount goes through one
 * shared exchange, with the payout or the bill supplying its own calculation. An object in the
 * loaded state is treated as read-only throughout: its window opens that way and the exchange
 * leaves it alone.
 */
#include "place/payroll/page_base.h"

#include <mutex>
#include <set>
#include <string>

#include "host/itf/instance.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/payout.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_exchange.h"
#include "varimo/messages.h"

namespace vedor::payroll {

namespace {

constexpr UINT kEmSetSel = 0x00B1;

// False for a null object too, so callers that need an object test for null themselves.
bool Loaded(const CComPtxObject* object) { return object && object->GetObjectState() == PTX_STATE_LOADED; }

// The exchange of both objects; `recalculate` runs the object's calculation,
// a failure is told under the caption.
template <class Recalculate>
void ExchangeCurrencyField(CComPtxObject* object, CPtxDialog* dlg, UINT id, const wchar_t* column, LONG stage,
                           BOOL negativeAllowed, Recalculate recalculate, const wchar_t* caption) {
  if (!object || !dlg || Loaded(object)) return;
  CPtxDataExchange dx(dlg, true);
  com::Variant typed;
  if (!DSX_Text(dx, id, typed, VT_CY)) {
    dlg->ShowErrors(dx.GetErrors());
    return;
  }
  // Text accepted without yielding an amount counts as zero.
  CY value{};
  if (typed.vt == VT_CY) value = static_cast<const VARIANT&>(typed).cyVal;
  if (ui::CWnd* box = dlg->GetDlgItem(id)) dlg->RemoveErrorsFromWnd(box);

  com::ComPtr<db::Recordset> record;
  if (FAILED(object->TryGetRecordset(0, record)) || !record) return;
  // An unchanged amount ends here, with no recalculation and no modified mark. An empty stored
  // field is not compared, so a typed 0 is still written to it.
  const com::Variant stored = record->Fields()->Item(column)->Value();
  if (stored.vt != VT_NULL && stored.vt != VT_EMPTY) {
    com::Variant cy;
    if (SUCCEEDED(VariantChangeType(&cy, &stored, 0, VT_CY)) && static_cast<const VARIANT&>(cy).cyVal.int64 == value.int64)
      return;
  }
  // Must follow the comparison: with 0 stored, a typed -5 differs, becomes 0 and goes on to
  // LoadData, which replaces the -5 in the box.
  if (!negativeAllowed && value.int64 < 0) value.int64 = 0;
  if (FAILED(object->PutFieldCurrency(column, value))) return;
  const HRESULT hr = recalculate(stage);
  // Reloads even after a failed calculation, so the window shows what the object now holds; the
  // failure is told last.
  dlg->LoadData();
  auto* owner = dynamic_cast<CPtxDialog*>(dlg->GetParent());
  if (dynamic_cast<CPlaceUtDlg*>(dlg) && owner)
    owner->SetModified(TRUE);
  else
    dlg->SetModified(TRUE);
  // 0 to -1 selects the whole text, so the next key replaces it.
  if (ui::CWnd* focus = ui::CWnd::GetFocus()) focus->SendMessage(kEmSetSel, 0, static_cast<LPARAM>(-1));
  if (FAILED(hr)) TellCalculationFailure(*object, hr, dlg, caption);
}

}  // namespace

// Prefers the pending error description and falls back to the text for hr. Without a host the
// message box is shown directly.
void TellCalculationFailure(CComPtxObject& object, HRESULT hr, ui::CWnd* owner, const wchar_t* caption) {
  std::wstring description = com::take_error_description();
  if (description.empty()) description = varimo::message_text(hr);
  const std::wstring text = L".\n" + description;
  com::ComPtr<IPtxInstance> host = object.GetInstance();
  if (!host) {
    ui::ShowMessageBox(owner, text, caption, MB_OK | MB_ICONERROR);
    return;
  }
  host->ShowMessage(com::Bstr(caption).get(), com::Bstr(text).get(), owner ? owner->GetSafeHwnd() : nullptr);
}

CPlaceUtDlg::CPlaceUtDlg(CComPtxObject* object, UINT templateId, ui::CWnd* parent)
    : CPtxDialog(templateId, parent), object_(object) {
  if (!object_) return;
  com::ComPtr<IPtxInstance> instance = object_->GetInstance();
  if (!instance) return;
  com::ComPtr<IPtxSkin> skin;
  // A host without skins is accepted; any other failure throws out of the constructor.
  const HRESULT hr = instance->QueryInterface(iid_of<IPtxSkin>(), skin.put_void());
  if (hr == E_NOINTERFACE) return;
  com::throw_if_failed(hr);
  SetSkin(skin.get());
}

bool CPlaceUtDlg::ObjectReadOnly() const { return Loaded(object_); }

BOOL CPlaceUtDlg::OnInitDialog() {
  const bool readOnly = ObjectReadOnly();
  // Set before the base class initialises the window, so the mode is already known there.
  SetReadOnly(readOnly);
  CPtxDialog::OnInitDialog();
  if (readOnly)
    if (ui::CWnd* close = GetDlgItem(IDOK)) close->ShowWindow(SW_SHOWNORMAL);
  return TRUE;
}

void ExchangePayoutCurrencyField(CCoWyplata* payout, CPtxDialog* dlg, UINT id, const wchar_t* column, LONG stage,
                                 BOOL negativeAllowed) {
  // The exchange returns early on a null payout, so the lambda never runs with one.
  ExchangeCurrencyField(
      payout, dlg, id, column, stage, negativeAllowed, [payout](LONG first) { return payout->Calculate(first); },
      kCalcErrorCaption);
}

void ExchangeBillCurrencyField(CCoRachunekDoUmowyCP* bill, CPtxDialog* dlg, UINT id, const wchar_t* column,
                               LONG stage, BOOL negativeAllowed) {
  ExchangeCurrencyField(
      bill, dlg, id, column, stage, negativeAllowed, [bill](LONG first) { return bill->Calculate(first); },
      kBillCalcErrorCaption);
}

void ExchangeBillCurrencyField(CCoRachunekDoUmowyCP* bill, CPtxDialog* dlg, UINT id, const wchar_t* column,
                               LONG stage, BOOL negativeAllowed, const std::function<HRESULT(LONG)>& recalculate) {
  ExchangeCurrencyField(bill, dlg, id, column, stage, negativeAllowed, recalculate, kBillCalcErrorCaption);
}

// On success the recordset stays on the record found. Values that do not convert to a number, such
// as null, are passed over.
HRESULT LocateRecordByLong(db::Recordset* rs, const wchar_t* field, LONG value) {
  if (!rs || rs->RecordCount() < 1) return E_FAIL;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    com::Variant v = rs->Fields()->Item(field)->Value(), l;
    if (SUCCEEDED(VariantChangeType(&l, &v, 0, VT_I4)) && l.to_long() == value) return S_OK;
  }
  return E_FAIL;
}

// make runs once per id, under the lock, so it must not call this function itself. Returning the
// id lets the call stand where a template id is expected.
UINT RegisteredTemplate(UINT id, ui::DialogTemplate (*make)()) {
  static std::mutex lock;
  static std::set<UINT> done;
  std::lock_guard<std::mutex> hold(lock);
  if (done.insert(id).second) ui::RegisterDialogTemplate(id, make());
  return id;
}

}  // namespace vedor::payroll
