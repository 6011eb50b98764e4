// The column window of a list grid: for each shown column of the container
// the user chooses the cell control that shows it, among the grid's choices,
// or the program's own ("Domyślne"). The window opens with the entries the
// user has (an entry with its override flag set, or naming no choice, shows
// as "Domyślne") on the column given (else the first). OK writes the entry of
// each column whose choice changed (the class name, empty for the program's
// own; the override flag cleared) under the container's configuration name
// and user; a failure to write is shown and keeps the window open. Cancel
// writes nothing. Entries that cannot be read are said, and the window closes
// as cancelled.
#pragma once

#include <map>
#include <vector>

#include "varimo/dialog.h"
#include "varimo/grid_colcfg.h"

class CBaseCnt;

class PAVENTO_API CGridColumnCfgDlg : public CPtxDialog {
 public:
  static constexpr UINT IDC_KOLUMNA = 2601;
  static constexpr UINT IDC_KONTROLKA = 2602;

  CGridColumnCfgDlg(CBaseCnt& cnt, std::vector<varimo::GridCellChoice> choices, LONG columnId,
                    ui::CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  LONG CurrentColumn() const;
  void ShowChoice();
  void TakeChoice();

  CBaseCnt& cnt_;
  std::vector<varimo::GridCellChoice> choices_;
  LONG start_;
  std::vector<LONG> columns_;               // by item of IDC_KOLUMNA
  std::map<LONG, std::wstring> stored_, chosen_;
};
