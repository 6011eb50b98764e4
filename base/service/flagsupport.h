// CUtFlagSupport: the user flags of a list window's rows. It lists the flags
// of its group (fl__Flagi) for the window's flag filter, sets or changes the
// flag of the chosen rows (20160: the user picks the flag and a comment) and
// removes it (20161), through spFlaguj and spZdejmijFlage under its group and
// object type, all rows in one transaction. It gives the flag column of a
// grid (control 132) the texts of the group's flags. The list window owns it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/itf/itf.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"
#include "platform/ui/wnd.h"
#include "varimo/dialog.h"

class CBaseCnt;

constexpr UINT ID_PTX_FLAG_SET = 20160;
constexpr UINT ID_PTX_FLAG_REMOVE = 20161;
// The control identifier of a grid's flag column.
constexpr LONG PTX_FLAG_COLUMN_CONTROL = 132;
inline constexpr wchar_t kSetFlagCaption[] = L"Ustaw flagę";
inline constexpr wchar_t kRemoveFlagCaption[] = L"Usuń flagę";

// The chooser of 20160: the group's flags and a comment.
class CUtFlagDlg : public CPtxDialog {
 public:
  static constexpr UINT IDC_FLAG = 1301;
  static constexpr UINT IDC_COMMENT = 1302;

  CUtFlagDlg(std::vector<std::pair<LONG, std::wstring>> flags, ui::CWnd* parent);
  BOOL OnInitDialog() override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // In: the proposal (0: none); out: the choice.
  LONG flag = 0;
  std::wstring comment;

 private:
  std::vector<std::pair<LONG, std::wstring>> flags_;
};

class CUtFlagSupport {
 public:
  // The last argument is not used.
  CUtFlagSupport(IUnknown* instance, LONG group, LONG objectType, REFCLSID objectClass, LONG unused = 0);

  LONG GetGroup() const { return group_; }
  LONG GetObjectType() const { return objectType_; }
  const CLSID& GetObjectClass() const { return objectClass_; }

  // The flags of the group (id, text) in id order.
  std::vector<std::pair<LONG, std::wstring>> GetFlags() const;
  // 20160 on the rows: S_OK set, S_FALSE when the user cancelled or no row
  // is chosen. A failure is shown over parent and nothing is changed.
  HRESULT SetFlag(ui::CWnd* parent, const std::vector<LONG>& ids);
  // 20161 on the rows.
  HRESULT RemoveFlag(ui::CWnd* parent, const std::vector<LONG>& ids);

  // Gives the container's first column with control 132 the value-text
  // table of the flags: "(brak)" for 0, then a line for every flag number
  // from 1 to the host's number of flags with the text of the group's flag
  // of that number (the first by id), or a single blank when there is none;
  // its control properties become brel_lpszFlagiExt. Only the container's
  // own copy changes. S_FALSE when the container has no flag column, else
  // S_OK or the failure (the column keeps its texts).
  HRESULT UpdateFlagColumn(CBaseCnt* cnt) const;

  // The flags of the group changed: the count goes up and the owner is told
  // (it updates its flag column and its filter's flag part).
  void FlagsChanged();
  void SetOnFlagsChanged(std::function<void()> fn) { onChanged_ = std::move(fn); }
  // How many changes it was told of; a flag filter refills when it differs.
  unsigned GetChangeCount() const { return changes_; }

 private:
  com::ComPtr<db::Connection> Connection() const;
  LONG UserId() const;
  void ShowError(ui::CWnd* parent, HRESULT hr, std::wstring_view caption) const;

  com::ComPtr<IUnknown> instance_;
  LONG group_;
  LONG objectType_;
  CLSID objectClass_;
  unsigned changes_ = 0;
  std::function<void()> onChanged_;
};
