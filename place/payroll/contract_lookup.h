// The selection list of employment contracts for a new payout: the contracts
// in force in a payroll list's month without a payout yet (on that list, or
// for a main list on any list of the month), with "Dodaj" making a contract
// through its window.
#pragma once

#include <span>

#include "base/service/lookup.h"
#include "platform/com/com.h"
#include "platform/ui/flex.h"

struct IUmowaOPraceLookup : IUnknown {
 protected:
  ~IUmowaOPraceLookup() = default;
};
PAVENTO_IID(IUmowaOPraceLookup, "{A831793F-B0D9-4AA1-BD7C-1CAA02F133CB}");

namespace vedor::payroll {

// A new object of the class made in the lookup's instance and its window
// opened with the lookup as owner ("Dodaj" of the contracts' selection lists).
HRESULT NewObjectThroughItsWindow(CComPtxLookup* lookup, REFCLSID clsid);

constexpr UINT IDC_UOP_LOOKUP_GRID = 16738;
constexpr UINT IDC_UOP_LOOKUP_TEXT = 16768;
constexpr UINT IDC_UOP_LOOKUP_PANEL = 16572;
constexpr UINT ID_UOP_LOOKUP_ADD = 16580;

inline constexpr wchar_t kPayoutsHeadline[] = L"Wypłaty.";
inline constexpr wchar_t kListUnreadable[] = L"Nie można odczytać listy płac.";

// What the list keeps of its payroll list.
struct ContractLookupList {
  LONG id = 0;
  std::wstring number;
  DATE date = 0;
  bool dateValid = false;
  bool main = false;
};

class CUmowaOPraceLookupDlg : public CPtxLookupDlg {
 public:
  CUmowaOPraceLookupDlg(CComPtxLookup* lookup, const ContractLookupList& list, ui::CWnd* parent);
  void AddFlexConstraints() override;
  void SetupGrid() override;
  std::wstring GetExtraCondition() override;
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;

  // "Lista płac główna 'LP/1' za miesiąc marzec 2025".
  static std::wstring Description(const ContractLookupList& list);
  // The contracts offered for the list.
  static std::wstring Condition(const ContractLookupList& list);
  static std::span<const CBroColInfo> Columns();
  static constexpr const wchar_t* kHelpTopic = L"Lista_umow_o_prace";
  const std::wstring& HelpTopic() const override { return help_; }

 private:
  ::ui::FlexLayout flex_;
  void AddContract();
  ContractLookupList list_;
  std::wstring help_ = kHelpTopic;
};

class CCoUmowaOPraceLookup final : public CComPtxLookup, public IUmowaOPraceLookup {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }
  // Reads the payroll list of the parameter and shows the window; 2 with a
  // stop message when the list is missing or cannot be read.
  int ShowDialog(ui::CWnd* parent) override;
  // The chosen contract's number goes to the result row's name.
  void FillResultRow(db::Recordset* row) override;

 private:
  ContractLookupList list_;
};
HRESULT CreateUmowaOPraceLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
