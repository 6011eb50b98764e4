// CSzablonLPDlg, "Definicja listy płac": the window of one payroll-list
// template (template 16637): name, description, text, category, the three
// day codes and the name and number formats with their examples. The
// examples are never typed: the template computes them, at once when a
// format is chosen and when the text field is left (not while the text is
// typed, nor on a change of category or day); a failing refresh keeps the
// examples shown. Three add buttons make a numbering format (beside the two
// format lists) or a category in the host's dictionaries and offer it.
#pragma once

#include "base/service/objectdlg.h"
#include "payroll/lists/szablon.h"
#include "varimo/dlg_addbutton.h"

namespace payroll::lists {

namespace szablondlg {
inline constexpr UINT kStrip = 2023, kNameLabel = 2192, kName = 2043, kDescription = 2006, kText = 2036;
inline constexpr UINT kCategory = 2247, kAddCategory = 2128, kPayDay = 2004, kAdvancesDay = 2138;
inline constexpr UINT kContributionsDay = 2007, kNameFormat = 2037, kAddNameFormat = 2127, kNameExample = 2013;
inline constexpr UINT kNumberFormat = 2038, kAddNumberFormat = 2326, kNumberExample = 2015;
// The one tax-advance day: the 20th of the month after the pay date's.
inline constexpr LONG kAdvancesDayCode = 120;
inline constexpr wchar_t kAdvancesDayText[] = L" 20 ( 20 dzień następnego miesiąca)";
}  // namespace szablondlg

class CSzablonLPDlg : public CPtxObjectDlg {
 public:
  explicit CSzablonLPDlg(CCoSzablonLP& templ);
  const wchar_t* GetHelpTopic() const override { return L"Szablon_listy_plac"; }
  ~CSzablonLPDlg() override;

  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  CBroAddButton& AddNameFormat() { return addName_; }
  CBroAddButton& AddNumberFormat() { return addNumber_; }
  CBroAddButton& AddCategory() { return addCategory_; }
  int ExampleRefreshes() const { return refreshes_; }

 private:
  void RefreshExamples();
  CCoSzablonLP& templ_;
  CBroAddButton addName_, addNumber_, addCategory_;
  int refreshes_ = 0;
};

}  // namespace payroll::lists
