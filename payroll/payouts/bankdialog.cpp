/*
 * Sends each bank-operations request to the installed dialog or, while none is installed, to a
 * recorder that keeps the request and answers with a chosen result. The dialog, the recorded
 * requests and the pending failure live in one function-local static, and the functions that touch
 * them take its mutex.
 */
#include "payroll/payouts/bankdialog.h"

#include <mutex>

#include "payroll/bank/positions.h"
#include "platform/com/error.h"

namespace payroll::payouts {

namespace {

struct Recorder {
  std::mutex lock;
  std::vector<BankOperationsRequest> requests;
  HRESULT failure = S_OK;
  BankOperationsDialog dialog;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

HRESULT Record(const BankOperationsRequest& request) {
  Recorder& r = recorder();
  std::lock_guard guard(r.lock);
  r.requests.push_back(request);
  const HRESULT hr = r.failure;
  // A failure set by FailNextBankOperations serves one request: the next call answers S_OK again
  // unless it is set anew.
  r.failure = S_OK;
  if (FAILED(hr)) return com::set_error_info(hr, L"Operacje bankowe są niedostępne.");
  return hr;
}

}  // namespace

HRESULT RunBankOperations(IUnknown* instance, const BankOperationsRequest& request) {
  // Copied out under the lock and called after it is released: Record locks the same non-recursive
  // mutex, and a modal dialog would otherwise block other callers while it is open.
  BankOperationsDialog dialog;
  {
    std::lock_guard guard(recorder().lock);
    dialog = recorder().dialog;
  }
  return dialog ? dialog(instance, request) : Record(request);
}

void SetBankOperationsDialog(BankOperationsDialog dialog) {
  std::lock_guard guard(recorder().lock);
  recorder().dialog = std::move(dialog);
}

std::vector<BankOperationsRequest> RecordedBankOperations() {
  std::lock_guard guard(recorder().lock);
  return recorder().requests;
}

void ClearRecordedBankOperations() {
  std::lock_guard guard(recorder().lock);
  recorder().requests.clear();
  recorder().failure = S_OK;
}

HRESULT OpenBankOperationsDialog(IUnknown* instance, const BankOperationsRequest& request) {
  return com::guard([&]() -> HRESULT {
    bank::CDopisywanieOperBankDlg dlg(request.mode, instance, request.ids, request.parent, request.rowKind,
                                      request.forEmployeeOnly, request.forInstitutionOnly);
    return dlg.DoModal() == IDOK ? S_OK : S_FALSE;
  });
}

void InstallBankOperationsDialog() { SetBankOperationsDialog(&OpenBankOperationsDialog); }

void FailNextBankOperations(HRESULT hr) {
  std::lock_guard guard(recorder().lock);
  recorder().failure = hr;
}

}  // namespace payroll::payouts
