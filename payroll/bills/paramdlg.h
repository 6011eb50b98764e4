// "Parametry generowania rachunku do umowy cywilnoprawnej"
// (CRachunek_ParamTworzeniaDlg, dialog 30095): the contract of a new bill,
// its date and what it settles. Working hours are settled only for a
// contract under minimum-rate control, and only with host operation 181.
#pragma once

#include "payroll/bills/params.h"
#include "varimo/dialog.h"
#include "varimo/dlg_sense.h"

namespace payroll::bills {

// The contract edit: a typed number searches the contracts; its list is the
// host's civil-law contract selection list.
class CContractSenseSub : public CBroSenseSub {
 public:
  void SetInstance(IUnknown* instance) { instance_ = com::ComPtr<IUnknown>(instance); }
  // The host's list shown: the first contract chosen becomes the edit's, as
  // if its number were typed. FALSE when none was chosen or the list failed.
  BOOL ShowDictWnd() override;

 private:
  com::ComPtr<IUnknown> instance_;
};

class CRachunek_ParamTworzeniaDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30095, kContract = 2321, kDate = 1122, kPiecework = 2329, kCommission = 2322,
                        kTimeRecords = 2323, kTimeRecordMonths = 2003, kHours = 30267, kHoursMonths = 30268,
                        kBand = 2282;
  static constexpr LONG kHoursOperation = 181;

  // instance: the host instance (skin, rights, connection); params: what is
  // shown and, after OK, what was chosen.
  CRachunek_ParamTworzeniaDlg(IUnknown* instance, CreationParams& params, ::ui::CWnd* parent);
  ~CRachunek_ParamTworzeniaDlg() override;

  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  CContractSenseSub& ContractEdit() { return contract_; }
  bool MinimumRate() const { return minimum_rate_; }

 private:
  void CheckContract();
  void EnableHours();

  com::ComPtr<IUnknown> instance_;
  CreationParams& params_;
  CContractSenseSub contract_;
  bool months_filled_ = false;
  bool hours_allowed_ = true;
  bool minimum_rate_ = false;
};

}  // namespace payroll::bills
