// The one way into the bank-operations dialog of the payout and bill
// windows: the dialog is handed the mode (1 cash documents, 2 bank
// operations, 4 transfer printouts), the host instance, the id list, the
// row kind (0 payouts, 1 bills) and the two transfer flags, and runs
// modally. The module installs the bank-operations dialog
// (InstallBankOperationsDialog); until then, and in tests that install none,
// a recorder answers: it keeps every request and answers S_OK, or the
// failure it was told to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace ui {
class CWnd;
}

namespace payroll::payouts {

struct BankOperationsRequest {
  LONG mode = 0;
  std::wstring ids;
  LONG rowKind = 0;
  bool forEmployeeOnly = false;
  bool forInstitutionOnly = false;
  ui::CWnd* parent = nullptr;
};

using BankOperationsDialog = std::function<HRESULT(IUnknown* instance, const BankOperationsRequest& request)>;

// Runs the dialog installed, the recorder when none is.
HRESULT RunBankOperations(IUnknown* instance, const BankOperationsRequest& request);
// Installs the dialog (an empty one puts the recorder back).
void SetBankOperationsDialog(BankOperationsDialog dialog);
// The bank-operations dialog of the request, run modally: S_OK after OK,
// S_FALSE after Cancel.
HRESULT OpenBankOperationsDialog(IUnknown* instance, const BankOperationsRequest& request);
// Installs OpenBankOperationsDialog.
void InstallBankOperationsDialog();

// The recorder: the requests it answered since the last clear, and the
// failure it answers next (S_OK for none).
std::vector<BankOperationsRequest> RecordedBankOperations();
void ClearRecordedBankOperations();
void FailNextBankOperations(HRESULT hr);

}  // namespace payroll::payouts
