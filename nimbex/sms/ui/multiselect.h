// CWybraneDlg: the user ticks any number of the caller's entries; OK needs
// at least one shown entry ticked and writes the ticks back (1 or 0) into
// the caller's array, Cancel changes nothing. Hidden entries are not shown
// and keep their ticks. The link 1015 opens a menu that ticks, clears or
// inverts every enabled entry of the list.
//
// The list 1022 is a check list: an item's tick is its selection in a
// multiple-selection list box; items can be disabled as in a check list.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "varimo/dialog.h"

namespace nimbex {

struct WybraneEntry {
  std::wstring text;
  LONG ticked = 0;
  std::wstring text2;  // not used by the dialog
  bool hidden = false;
  LONG data = 0;       // the caller's (a user id, for example)
};

namespace wybrane_ids {
inline constexpr UINT kList = 1022, kMenuLink = 1015, kBackground = 3020;
inline constexpr UINT kTickAll = 1, kClearAll = 2, kInvert = 3;
}  // namespace wybrane_ids

inline constexpr wchar_t kChooseAtLeastOne[] = L"Należy wybrać co najmniej jeden element.";

class CWybraneDlg : public CPtxDialog {
 public:
  CWybraneDlg(std::wstring caption, WybraneEntry* entries, int count, ui::CWnd* parent);
  ~CWybraneDlg() override;

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL OnInitDialog() override;

  // The check list: its items' ticks and enabled state.
  bool IsTicked(int item) const;
  void SetTicked(int item, bool ticked);
  bool IsItemEnabled(int item) const;
  void EnableItem(int item, bool enabled);
  int GetItemCount() const;

  // The selection menu's command on every enabled item.
  void ApplyMenuCommand(UINT command);

 private:
  void OnMenuLink();
  ui::CListBox* List() const;

  std::wstring caption_;
  WybraneEntry* entries_;
  int count_;
  bool requireOne_ = true;
  std::vector<bool> disabled_;
};

}  // namespace nimbex
