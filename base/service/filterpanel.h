// CPtxFilterDlg: the base of filter panels, a child dialog of a list window.
// The derived panel fills and reads its controls (OnLoadData, OnSaveData),
// gives its SQL condition (BuildFilterSql), goes back to its defaults
// (ResetFilter) and writes and reads its state in a stream, in the order it
// chooses. A notification of a control registered with
// SetCtrlIdsForModified reads the controls and tells the list window
// (SetOnChanged), which applies the new condition.
//
// CFilterFlagaImpl: the flag part of a panel: its combo chooses all rows
// (-2), rows without a flag (0x80000000) or one flag of the list window's
// flag support, and gives the condition on a flag column; its state is a
// 32-bit value written after the panel's own, read back from states of at
// least its version. The derived panel calls Load, Save and Condition from
// its own hooks.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/service/rowinfo.h"
#include "platform/ui/controls.h"
#include "varimo/dialog.h"

class CUtFlagSupport;

class CPtxFilterDlg : public CPtxDialog, public CGridInfoImpl {
 public:
  CPtxFilterDlg(UINT templateId, ui::CWnd* parent);
  CPtxFilterDlg(ui::DialogTemplate tmpl, ui::CWnd* parent);

  BOOL CreatePane(ui::CWnd* parent, UINT id);

  // Hooks of the derived panels.
  virtual std::wstring BuildFilterSql() { return {}; }
  virtual void ResetFilter() {}
  // The text shown under the grid's title (the panel's window text by default).
  virtual std::wstring GetFilterText() const { return GetWindowText(); }
  virtual void SaveFilterState(IStream* /*stream*/) {}
  virtual void LoadFilterState(IStream* /*stream*/, LONG /*version*/) {}

  // Back to the defaults: ResetFilter, the controls loaded again, the list told.
  void Clear();
  // Reads the controls (OnSaveData); false when they hold errors.
  bool ReadControls();
  void SetOnChanged(std::function<void()> fn) { onChanged_ = std::move(fn); }
  // The control that shows the row information; 0 none.
  void SetInfoControl(UINT id) { infoId_ = id; }

  BOOL OnCmdMsg(ui::CmdMsg& msg) override;

 protected:
  void ShowGridInfo(const std::wstring& text) override;
  void Changed();

 private:
  std::function<void()> onChanged_;
  UINT infoId_ = 0;
};

constexpr LONG PTX_FLAG_ALL = -2;
constexpr LONG PTX_FLAG_NONE = static_cast<LONG>(0x80000000u);

class CFilterFlagaImpl {
 public:
  explicit CFilterFlagaImpl(UINT controlId, LONG minVersion = 0) : controlId_(controlId), minVersion_(minVersion) {}

  // The flag support whose group's flags the combo offers (the list
  // window's, kept but not owned) and the state version from which the
  // choice is stored.
  void SetFlagSupport(CUtFlagSupport* flags, LONG minVersion);
  CUtFlagSupport* GetFlagSupport() const { return flags_; }

  // Fills the combo of the panel: all, without a flag, then the flags (id, name).
  void Fill(ui::CWnd& panel, const std::vector<std::pair<LONG, std::wstring>>& flags);
  // The same with the flags of the flag support's group, read now.
  void Fill(ui::CWnd& panel);
  // The load and save halves of the panel's exchange. With a flag support,
  // Load first fills the combo when it was not filled since the support was
  // last told of a change; a choice the combo does not offer (a flag
  // removed meanwhile) becomes all.
  void Load(CPtxDataExchange& dx);
  void Save(CPtxDataExchange& dx);
  // "col IS NULL", "col = <id>" or empty.
  std::wstring Condition(std::wstring_view column = L"flw_IdFlagi") const;
  void WriteState(IStream* stream) const;
  // Reads the value when the stored version is at least the part's own.
  void ReadState(IStream* stream, LONG version);
  LONG GetValue() const { return value_; }
  void SetValue(LONG value) { value_ = value; }
  void Reset() { value_ = PTX_FLAG_ALL; }

 private:
  void FillCombo(ui::CItemListWnd& combo, const std::vector<std::pair<LONG, std::wstring>>& flags);
  void FillFromSupport(ui::CItemListWnd& combo);

  UINT controlId_;
  LONG minVersion_;
  LONG value_ = PTX_FLAG_ALL;
  CUtFlagSupport* flags_ = nullptr;
  unsigned filledAt_ = 0;
};

// 32-bit values and counted texts in a state stream (little-endian; a text
// is its UTF-16 length and its UTF-16 units). Reads throw com_error at the
// end of the stream.
void WriteStateLong(IStream* stream, LONG value);
LONG ReadStateLong(IStream* stream);
void WriteStateText(IStream* stream, std::wstring_view text);
std::wstring ReadStateText(IStream* stream);
