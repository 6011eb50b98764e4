// The contract pay-set selection list: CCoUmowaZpLookup on the selection-list
// base, and its modal window CUmowaZpLookupDlg, "Definicje wypłat z umów o
// pracę" (template 2054), over the view vwPavUpZpLookup.
//
// The window filters the pay sets by their contract's validity (any, today,
// not today, a chosen day, month or period) and by the contract kind; the
// filter is kept per user in the dialog configuration store (key
// "CUmowaZpLookupDlg", version 2, a 48-byte record). The links show the
// row's contract and the employee's information card, each after the host's
// operation right 1.
//
// Dates in the filter are whole days: a contract is in force on the day it
// ends, whatever time of day the chosen dates carry.
#pragma once

#include <string>

#include "base/service/lookup.h"
#include "platform/com/com.h"
#include "varimo/dates.h"
#include "platform/ui/flex.h"

struct IUmowaZpLookup : IUnknown {
  // 3, 4: a value the list keeps for its callers (dispatch id 0x60010000).
  virtual HRESULT get_IdZP(VARIANT* out) = 0;
  virtual HRESULT put_IdZP(VARIANT value) = 0;

 protected:
  ~IUmowaZpLookup() = default;
};
PAVENTO_IID(IUmowaZpLookup, "{FB5540F1-BA5F-4F28-89B1-8B2414C74F13}");

namespace payroll::lists {

inline constexpr CLSID CLSID_CoUmowaZpLookup = make_guid("{01363317-45B7-4B6E-A293-795F1F45FF02}");

namespace umowazp {
inline constexpr UINT kDialog = 2054;
inline constexpr UINT kStrip = 2023, kPeriod = 2360, kKind = 2361, kGrid = 2027, kShowContract = 2263,
                      kEmployeeInfo = 2264;
inline constexpr wchar_t kCaption[] = L"Definicje wypłat z umów o pracę";
inline constexpr wchar_t kCfgKey[] = L"CUmowaZpLookupDlg";
inline constexpr LONG kCfgVersion = 2;
inline constexpr size_t kCfgSize = 48;
inline constexpr LONG kAnyKind = -2;
// The host operation both links need.
inline constexpr LONG kShowRight = 1;
enum PeriodKind : LONG { kAll = 0, kToday = 1, kNotToday = 2, kOnDay = 3, kInMonth = 4, kInPeriod = 5 };
}  // namespace umowazp

class CCoUmowaZpLookup;

class CUmowaZpLookupDlg : public CPtxLookupDlg {
 public:
  CUmowaZpLookupDlg(CComPtxLookup* lookup, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Lista_zestawow_placowych_z_umow"; }
  void AddFlexConstraints() override;

  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void SetupGrid() override;
  std::wstring GetExtraCondition() override { return BuildFilter(); }
  void LoadDlgCfg(CDlgCfgStream& stream) override;
  void SaveDlgCfg(CDlgCfgStream& stream) override;

  // The 48-byte record; false (nothing changed) for another version or a
  // record too short.
  bool LoadDlgCfg(CDlgCfgStream& stream, LONG version);

  // The text of period kind 0..5; null for any other number.
  static const wchar_t* GetPeriodKindName(LONG kind);
  // Asks what the kind needs (a day, a month, a period): true when the kind
  // was taken, false when the question was cancelled (nothing changes).
  bool ChoosePeriod(LONG kind);
  // The period control's answer: 0 accepts the kind, -1 refuses it; the
  // grid is refreshed in both cases.
  LRESULT OnPeriodChanged(LONG kind);
  void OnContractKindChanged(LONG kind);
  void ShowContract();
  void ShowEmployeeInfo();

  // The WHERE fragment over the alias Z, with today given (or taken now).
  std::wstring BuildFilter(const CBroOleDateTime& today) const;
  std::wstring BuildFilter() const { return BuildFilter(CBroOleDateTime::GetCurrentDate()); }
  void ApplyFilter();
  void UpdatePeriodText();
  const std::wstring& PeriodText() const { return periodText_; }

  LONG m_nRodzajUmowy = umowazp::kAnyKind;
  LONG m_nOkres = umowazp::kAll;
  CBroOleDateTime m_dtDzien;
  LONG m_nRok = -1;
  LONG m_nMiesiac = -1;
  CBroOleDateTime m_dtOd;
  CBroOleDateTime m_dtDo;

 private:
  ::ui::FlexLayout flex_;
  // The value of the current row's column as a 32-bit integer; false
  // without a row or for another value.
  bool CurrentInt(const wchar_t* column, LONG* value);
  // The instance when there is a current row and the host allows operation 1.
  com::ComPtr<IPtxInstance> AllowedInstance();
  void Report(HRESULT hr);

  std::wstring periodText_;
  bool ready_ = false;
};

class CCoUmowaZpLookup final : public CComPtxLookup, public IUmowaZpLookup {
 public:
  CCoUmowaZpLookup() = default;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }

  HRESULT get_IdZP(VARIANT* out) override;
  HRESULT put_IdZP(VARIANT value) override;

  int ShowDialog(::ui::CWnd* parent) override;
  // The chosen row's upz_Nazwa goes to the result's name.
  void FillResultRow(db::Recordset* row) override;

 private:
  com::Variant IdZP;
};

// The creator of the class table: no aggregation.
HRESULT CreateUmowaZpLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::lists
