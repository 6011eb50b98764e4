// The window of the selection list of pay-component templates: the rows of
// sl_WzorzecSkladnikaPlacowego in a grid, one to be chosen.
#pragma once

#include <span>

#include "base/service/lookup.h"

namespace vedor {

constexpr UINT IDC_WZORCE_GRID = 16738;

class CWzorceSklPlacLookupDlg : public CPtxLookupDlg {
 public:
  CWzorceSklPlacLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent);
  void SetupGrid() override;

  // The grid's columns and its per-user configuration key.
  static std::span<const CBroColInfo> Columns();
  static constexpr const wchar_t* kConfigKey = L"Lookup_skl_plac";
  static constexpr const wchar_t* kHelpTopic = L"Lista_wzorcow_skladnikow_placowych";
  const std::wstring& HelpTopic() const { return help_; }

 private:
  std::wstring help_ = kHelpTopic;
};

}  // namespace vedor
