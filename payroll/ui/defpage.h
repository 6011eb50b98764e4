// The "Wartości" page of the pay-component window: the component's value
// definitions (its data set 1 itself, saved or not) in a grid, with links to
// add an amount, an expression or a script, to edit, show and delete the
// selected definition, to change its kind and to preview its script; and the
// switch that compares the amount with the employee's grade rate.
//
// Every change goes through the component's own methods, which open their
// editors; the page posts the result into the grid, marks the window
// modified and has the window's value header redrawn. A component shown
// without edit (state 3) only shows and previews. A method's failure is
// reported to the host at the control of the command; a success other than
// S_OK from an editor changes nothing.
#pragma once

#include <string>

#include "base/service/propsheet.h"
#include "payroll/components/skladnik.h"
#include "platform/ui/menu.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace payroll::ui {

using components::CCoSkladnikPlacowyPQV;

namespace def_ids {
inline constexpr UINT kPage = 16628;
inline constexpr UINT kGrid = 2027, kAddAmount = 2265, kAddExpression = 2244, kAddScript = 2245;
inline constexpr UINT kEdit = 2267, kShow = 2269, kDelete = 2266, kChangeKind = 2268, kShowScript = 2271;
inline constexpr UINT kCompareGrade = 2002;
// The kind menu and the grid's context menu.
inline constexpr UINT kToAmount = 16694, kToExpression = 16695, kToScript = 16696;
inline constexpr UINT kMenuAdd = 13312, kMenuEdit = 13328, kMenuDelete = 13344;
// The grid's notifications.
inline constexpr int kGridAdd = 0x3400, kGridEdit = 0x3410, kGridDelete = 0x3420, kGridShow = 0x3440;
// The script preview.
inline constexpr UINT kPreview = 16673, kPreviewText = 2013, kPreviewStrip = 2023;
}  // namespace def_ids

class CSkladnikPlacowyDlg;

// The read-only preview of one definition's script.
class CSkladnikPlacowyDef_Skrypt : public CPtxDialog {
 public:
  CSkladnikPlacowyDef_Skrypt(std::wstring script, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  const std::wstring& Script() const { return script_; }

 private:
  ::ui::FlexLayout flex_;
  std::wstring script_;
};

class CSkladnikPlacowyPP_Def : public CPtxObjectPropertyPage {
 public:
  explicit CSkladnikPlacowyPP_Def(CCoSkladnikPlacowyPQV& object);
  ~CSkladnikPlacowyPP_Def() override;

  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL DestroyWindow() override;

  void SetWindow(CSkladnikPlacowyDlg* dlg) { dlg_ = dlg; }
  bool GradeSwitchHidden() const { return gradeHidden_; }
  CListCnt& Container() { return cnt_; }
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }
  // Reads the definitions into the grid again.
  void RefreshGrid();

  // The commands (a kind 0 amount, 1 expression, 2 script).
  void Add(LONG kind);
  void Edit();
  void Show();
  void Delete();
  void ChangeKind(LONG kind);
  void PreviewScript();
  // The grid's context menu, shown on a right click on the grid: the
  // command chosen is run.
  void ShowContextMenu();

 private:
  bool Editable() const;
  bool SelectedId(LONG* id) const;
  void Report(HRESULT hr, UINT control);
  void Changed();
  void ChooseKindFromMenu();

  CCoSkladnikPlacowyPQV& object_;
  CSkladnikPlacowyDlg* dlg_ = nullptr;
  CListCnt cnt_;
  ::ui::CMenu kindMenu_;
  ::ui::CMenu contextMenu_;
  bool gradeHidden_ = false;
  bool gridMade_ = false;
};

}  // namespace payroll::ui
