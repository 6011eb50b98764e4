// CDataPZEditDlg: "Podaj datę przekazania", one date (16553) that may be
// left empty (no date). OK refuses a date earlier than the earliest allowed
// one with "<field> nie może byc wcześniejsza niż YYYY-MM-DD." at the box.
// The caller sets the chosen and earliest dates before DoModal and reads
// the chosen date after OK.
#pragma once

#include <optional>
#include <string>

#include "platform/com/ptr.h"
#include "varimo/dialog.h"

namespace vedor::payroll {

class CDataPZEditDlg : public CPtxDialog {
 public:
  static constexpr UINT kTemplate = 16654, kDate = 16553;

  CDataPZEditDlg(IUnknown* instance, std::wstring helpTopic, std::wstring fieldName, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  const std::wstring& HelpTopic() const override { return help_; }

  std::optional<DATE> chosen;    // none: no date
  std::optional<DATE> earliest;  // none: any date

 private:
  com::ComPtr<IUnknown> instance_;
  std::wstring help_;
  std::wstring field_;
};

}  // namespace vedor::payroll
