// CSzablonZPDlg, "Definicja zestawu płacowego": the tabbed window of one
// pay-set template (template 16638) with its name above the pages
// "Podstawowe" (16640: description, settlement switches, the minimum-wage
// switch, the payroll-list template or "(brak)", the months) and "Składniki"
// (16641: the components, added through the pay-component selection list and
// removed after a question, straight in the template's data set 1).
//
// The overtime switch (NAdR) goes with the time-records switch (ECP): it is
// enabled only while ECP is ticked and is stored false without it. A window
// that only shows its template (state 3) adds and removes nothing.
#pragma once

#include <memory>

#include "base/service/propsheet.h"
#include "payroll/lists/szablonzp.h"
#include "varimo/dlg_addbutton.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

struct IPtxLookupCallback;

namespace payroll::lists {

namespace zpdlg {
inline constexpr UINT kNameLabel = 2128, kName = 2028, kPageArea = 2023;
// "Podstawowe"
inline constexpr UINT kBasicPage = 16640, kListTemplate = 2030, kAddListTemplate = 2324;
inline constexpr UINT kEcp = 2002, kOvertime = 2003, kPiecework = 2004, kCommission = 2005, kAccruals = 2006;
inline constexpr UINT kBailiff = 2020, kMinimumWage = 2007, kCheckAll = 2126, kUncheckAll = 2047, kDescription = 2043;
// The month boxes, January to December.
inline constexpr UINT kMonths[12] = {2008, 2009, 2010, 2011, 2012, 2016, 2014, 2015, 2013, 2017, 2018, 2019};
// "Składniki"
inline constexpr UINT kComponentsPage = 16641, kAdd = 2046, kRemove = 13313, kGrid = 2027;
inline constexpr wchar_t kRemoveQuestion[] = L"Czy na pewno usunąć ?";
inline constexpr wchar_t kAddedTitle[] = L"Dodano składnik:";
}  // namespace zpdlg

class CSzablonZPDlg;

class CSzablonZPPPPodst : public CPtxObjectPropertyPage {
 public:
  explicit CSzablonZPPPPodst(CCoSzablonZP& templ);
  void AddFlexConstraints() override;
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  CBroAddButton& AddListTemplate() { return addList_; }

 private:
  ::ui::FlexLayout flex_;
  void OnClickedEcp();
  void CheckMonths(bool checked);
  CCoSzablonZP& templ_;
  CBroAddButton addList_;
};

class CSzablonZPPPSkladniki : public CPtxObjectPropertyPage {
 public:
  explicit CSzablonZPPPSkladniki(CCoSzablonZP& templ);
  void AddFlexConstraints() override;
  ~CSzablonZPPPSkladniki() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  BOOL DestroyWindow() override;

  void SetWindow(CSzablonZPDlg* dlg) { dlg_ = dlg; }
  CListCnt& Container() { return cnt_; }
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }
  // The page as the selection list's owner (IPtxWnd and IPtxLookupCallback).
  IUnknown* Site() const;

  void OnAddComponent();
  void OnDeleteComponent();
  // A chosen row: E_INVALIDARG for null, E_POINTER for no recordset, else
  // the result of adding its component.
  HRESULT OnComponentChosen(IUnknown* row);

 private:
  ::ui::FlexLayout flex_;
  HRESULT AddChosenComponent(db::Recordset& row);
  bool Shown() const;
  void Changed();
  CCoSzablonZP& templ_;
  CListCnt cnt_;
  bool attached_ = false;
  CSzablonZPDlg* dlg_ = nullptr;
  com::ComPtr<IUnknown> site_;
};

class CSzablonZPDlg : public CPtxObjectPropertyDlg {
 public:
  CSzablonZPDlg(CCoSzablonZP& templ, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Szablon_zestawu_placowego"; }
  void AddFlexConstraints() override;
  ~CSzablonZPDlg() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The window or one of its pages was changed.
  BOOL IsWindowModified() const { return IsModified() || basic.IsModified() || components.IsModified(); }

  CSzablonZPPPPodst basic;
  CSzablonZPPPSkladniki components;

 private:
  ::ui::FlexLayout flex_;
  CCoSzablonZP& templ_;
};

}  // namespace payroll::lists
