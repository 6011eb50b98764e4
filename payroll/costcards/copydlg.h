// The parameters of copying a month of salary cost cards: the source and the
// target month, checked against the cards there.
#pragma once

#include "payroll/costcards/window.h"

namespace payroll::costcards {

class CKartyKosztowWynagrodzenPowielMiesiacParamDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30123, kSourceMonth = 2388, kSourceYear = 2392, kSourceSpin = 2393,
                        kTargetMonth = 2390, kTargetYear = 3047, kTargetSpin = 3050, kBackground = 2282;
  static constexpr int kMinYear = 1900, kMaxYear = 2100;

  // instance: the host instance (the skin, the connection of the checks).
  CKartyKosztowWynagrodzenPowielMiesiacParamDlg(IUnknown* instance, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Okno_Powiel_miesiac"; }
  ~CKartyKosztowWynagrodzenPowielMiesiacParamDlg() override;

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // The first days of the months chosen; valid after OK.
  DATE Source() const { return source_; }
  DATE Target() const { return target_; }

 private:
  com::ComPtr<IUnknown> instance_;
  LONG sourceYear_ = 0, sourceMonth_ = 0, targetYear_ = 0, targetMonth_ = 0;
  DATE source_ = 0, target_ = 0;
};

}  // namespace payroll::costcards
