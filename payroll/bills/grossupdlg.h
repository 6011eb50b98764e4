// "Przelicz kwotę do wypłaty" (CRachOkraglyDlg, dialog 30112): asks for what
// the contractor is to receive; the bill's amount-paid page then grosses the
// bill up to it.
#pragma once

#include "varimo/dialog.h"

namespace payroll::bills {

class CCoRachunekDoUmowyCPPQV;

class CRachOkraglyDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30112, kAmount = 2011, kBand = 2023;

  // The target starts as what the bill's contractor receives now.
  CRachOkraglyDlg(CCoRachunekDoUmowyCPPQV& bill, ::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  CY Amount() const { return amount_; }

 private:
  CY amount_{0};
};

// The page's command: for a new bill or one in edit, the dialog, then the
// gross-up to the amount entered; a failure is shown through the host under
// "Przeliczanie kwoty do wypłaty". S_OK grossed up, S_FALSE cancelled or a
// bill not open for changes, else the gross-up's failure.
HRESULT GrossUpThroughDialog(CCoRachunekDoUmowyCPPQV& bill, ::ui::CWnd* parent);

}  // namespace payroll::bills
