// The selection list of active pay components: a grid of plb_Skladnik rows
// narrowed by the context parameter's type set, a type filter and a kind
// filter, with adding, editing and showing a component in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/service/lookup.h"
#include "payroll/components/skladnik.h"
#include "platform/ui/flex.h"

struct ISkladnikLookup : IUnknown {
  virtual HRESULT UstawFiltrTypSkladnika(LONG lTypSkladnika) = 0;
  virtual HRESULT UstawFiltrRodzajSkladnika(LONG lRodzajSkladnika) = 0;
};
PAVENTO_IID(ISkladnikLookup, "{E43A0BB5-F00A-40E7-A6BC-18A618723A2A}");

namespace payroll::ui {

inline constexpr CLSID CLSID_CoSkladnikLookup = make_guid("{E4220194-1DD9-4B84-B29D-4E5E942BF7D2}");

// The types the context parameter offers, in sp_Typ order.
std::vector<LONG> LookupTypes(const VARIANT& context);
// The list's condition: the type (or the context's types for -1), the kind
// when 0 or more, the extra condition in brackets.
std::wstring BuildSkladnikFilter(const VARIANT& context, LONG type, LONG kind, std::wstring_view extra);

class CCoSkladnikLookup;

class CSkladnikiLookupDlg : public CPtxLookupDlg {
 public:
  static constexpr UINT kTemplate = 16669;
  static constexpr UINT IDC_GRID = 2027;
  static constexpr UINT IDC_TYP = 2238;
  static constexpr UINT IDC_RODZAJ = 2239;
  static constexpr UINT IDC_DODAJ = 2240;
  static constexpr UINT IDC_POPRAW = 2320;
  static constexpr UINT IDC_POKAZ = 2319;
  static constexpr UINT IDC_HELP = 9;
  static constexpr UINT IDC_STRIP = 2282;

  CSkladnikiLookupDlg(CCoSkladnikLookup* lookup, ::ui::CWnd* parent, LONG type, LONG kind);
  void AddFlexConstraints() override;
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_Lista_skladniki_placowe"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void SetupGrid() override;
  std::wstring GetExtraCondition() override;

  LONG TypeFilter() const { return type_; }
  LONG KindFilter() const { return kind_; }

 private:
  ::ui::FlexLayout flex_;
  void OnFilterChanged(UINT id);
  void OnAdd();
  void OnEdit();
  void OnShow();
  // The id of the current grid row; false without one.
  bool CurrentId(LONG* id);
  // The component of the current row, loaded; null (a failure shown) when not.
  com::ComPtr<components::CCoSkladnikPlacowyPQV> LoadCurrent();
  void ShowFailure(HRESULT hr, IUnknown* object, REFIID iid);

  LONG type_;
  LONG kind_;
};

class CCoSkladnikLookup final : public CComPtxLookup, public ISkladnikLookup {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }

  HRESULT UstawFiltrTypSkladnika(LONG lTypSkladnika) override;
  HRESULT UstawFiltrRodzajSkladnika(LONG lRodzajSkladnika) override;

  int ShowDialog(::ui::CWnd* parent) override;
  void FillResultRow(db::Recordset* row) override;

  LONG TypeFilter() const { return type_; }
  LONG KindFilter() const { return kind_; }

 private:
  LONG type_ = -1;
  LONG kind_ = -1;
};

HRESULT CreateSkladnikLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::ui
