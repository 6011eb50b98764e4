// The selection list of payroll lists and its window: the lists in a grid,
// one to be chosen; the chosen list is shown by its number. "Dodaj" makes a
// list through its parameters' window and its own; once saved the grid is
// read again. The grid grows with the window, the date box keeps to its
// right edge.
#pragma once

#include <span>

#include "base/service/lookup.h"
#include "payroll/bank/flex.h"
#include "platform/com/com.h"

struct IListaPlacLookup : IUnknown {
 protected:
  ~IListaPlacLookup() = default;
};
PAVENTO_IID(IListaPlacLookup, "{95C830B6-69EE-4DC1-91C5-59BB0B722A4D}");

namespace vedor::payroll {

constexpr UINT IDC_LISTY_GRID = 16738;
constexpr UINT IDC_LISTY_DATE = 16553;
constexpr UINT ID_LISTY_ADD = 16580;

class CListaPlacLookupDlg : public CPtxLookupDlg {
 public:
  CListaPlacLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent);
  void SetupGrid() override;
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;
  void AddFlexConstraints() override;
  void Resize(int width, int height) { flex_.Resize(*this, width, height); }
  // "Dodaj": S_OK when a list was saved and the grid read again.
  HRESULT AddList();

  static std::span<const CBroColInfo> Columns();
  static constexpr const wchar_t* kHelpTopic = L"Lookup_listy_plac";
  const std::wstring& HelpTopic() const override { return help_; }

 private:
  std::wstring help_ = kHelpTopic;
  ::payroll::bank::FlexLayout flex_;
};

class CCoListaPlacLookup final : public CComPtxLookup, public IListaPlacLookup {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }
  int ShowDialog(ui::CWnd* parent) override;
  // The chosen list's number goes to the result row's name.
  void FillResultRow(db::Recordset* row) override;
};
HRESULT CreateListaPlacLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
