// The window of the selection list of pay-component templates: the rows of
// sl_WzorzecSkladnikaPlacowego in a grid, one to be chosen.
#pragma once

#include <span>

#include "base/service/lookup.h"
#include "platform/ui/flex.h"

namespace vedor {

constexpr UINT IDC_WZORCE_GRID = 16738;

class CWzorceSklPlacLookupDlg : public CPtxLookupDlg {
 public:
  CWzorceSklPlacLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent);
  void AddFlexConstraints() override;
  void SetupGrid() override;

  // The grid's columns and its per-user configuration key.
  static std::span<const CBroColInfo> Columns();
  static constexpr const wchar_t* kConfigKey = L"Lookup_skl_plac";
  static constexpr const wchar_t* kHelpTopic = L"Lista_wzorcow_skladnikow_placowych";
  const std::wstring& HelpTopic() const override { return help_; }
  // The host instance, held while the window lives.
  void SetInstance(com::ComPtr<IUnknown> instance) { instance_ = std::move(instance); }
  IUnknown* Instance() const { return instance_.get(); }

 private:
  ::ui::FlexLayout flex_;
  std::wstring help_ = kHelpTopic;
  com::ComPtr<IUnknown> instance_;
};

}  // namespace vedor

// The face of the template selection list; no members of its own.
struct IWzSklPlacLookup : IUnknown {
 protected:
  ~IWzSklPlacLookup() = default;
};
PAVENTO_IID(IWzSklPlacLookup, "{E9D551F6-7BBC-4604-9BBE-CD93F035967B}");

namespace vedor {

// The selection list of pay-component templates: shows the window above
// modally; the result row carries the chosen template's id and name. It may
// be made as a part of an outer object.
class CoWzSklPlacLookup : public CComPtxLookup, public IWzSklPlacLookup {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }
  int ShowDialog(ui::CWnd* parent) override;
  void FillResultRow(db::Recordset* row) override;
};

HRESULT CreateWzSklPlacLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor
