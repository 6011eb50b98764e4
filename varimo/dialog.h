// CPtxDialog: the dialog of the dialog library, on the UI model's CDialog.
//
// Opening (OnInitDialog): SubclassControls, AddFlexConstraints, LoadData
// (OnLoadData with a loading exchange), the read-only pass when the dialog is
// read-only; the dialog starts unmodified.
// OK: HandleApply: SaveData (OnSaveData with a saving exchange; its errors
// are shown at their controls and keep the dialog open), then BeforeUpdate;
// when both agree the dialog ends with IDOK. A read-only dialog applies
// nothing. Cancel: HandleCancel, then IDCANCEL.
//
// Errors are shown at their controls: each control gets the error's
// information icon, the first one also a balloon and the focus; an error that
// names no control the dialog has is shown in a message box.
//
// Read-only pass: every control except statics, Cancel, Help, the controls
// given to AddCtrlNoDisable and those OnSetCtrlsReadOnly refuses is disabled,
// and OK is hidden unless given to AddCtrlNoDisable (it then closes the
// dialog without saving); leaving read-only undoes what the pass did.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_cfg.h"
#include "varimo/dlg_exchange.h"

// A control and the notification of it that marks the dialog modified.
struct CTRL_ID_TO_CMD {
  UINT nCtrlId;
  int nCode;
};

constexpr UINT ID_HELP = 0xE146;  // 57670, the "Pomoc" button

class PAVENTO_API CPtxDialog : public ui::CDialog {
 public:
  explicit CPtxDialog(UINT templateId = 0, ui::CWnd* parent = nullptr);
  explicit CPtxDialog(ui::DialogTemplate tmpl, ui::CWnd* parent = nullptr);
  ~CPtxDialog() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;

  // Hooks of the derived dialogs.
  virtual void SubclassControls() {}
  virtual void AddFlexConstraints() {}
  virtual void OnLoadData(CPtxDataExchange& dx);
  virtual void OnSaveData(CPtxDataExchange& dx);
  // Asked after a save without errors; FALSE keeps the dialog open.
  virtual BOOL BeforeUpdate() { return TRUE; }
  // The apply of OK (and of an Apply button): TRUE when the dialog may close.
  virtual BOOL HandleApply();
  virtual BOOL HandleCancel() { return TRUE; }
  // Whether the read-only pass acts on the control; the default answers
  // TRUE except for the controls given to AddCtrlNoDisable.
  virtual BOOL OnSetCtrlsReadOnly(ui::CWnd* ctrl, BOOL readOnly);

  // Runs the exchange; FALSE when it gave errors (they are shown). A
  // com_error inside becomes an error without a control.
  BOOL LoadData();
  BOOL SaveData();

  // Errors of the last exchange, and the showing and removing of error marks.
  const PtxErrorList& GetErrors() const { return errors_; }
  void ShowErrors(const PtxErrorList& errors);
  // Removes the error marks of the control wnd, or of every control when null,
  // and their entries.
  void RemoveErrorsFromWnd(ui::CWnd* wnd = nullptr);
  bool HasErrorMark(UINT id) const { return marked_.count(id) != 0; }

  // Read-only state of the whole dialog (applied at once when it is open).
  BOOL SetReadOnly(BOOL readOnly = TRUE) override;
  BOOL GetReadOnly() const { return readOnly_; }
  void AddCtrlNoDisable(UINT id) { noDisable_.insert(id); }

  // Modified tracking: the registered notifications mark the dialog modified
  // (not while it loads); so does SetModified.
  void SetModified(BOOL modified = TRUE);
  BOOL IsModified() const { return modified_; }
  void SetCtrlIdsForModified(std::initializer_list<CTRL_ID_TO_CMD> pairs);
  void SetCtrlIdsForModified(const CTRL_ID_TO_CMD* pairs, size_t count);
  bool IsLoading() const { return loading_; }

  // The information strip along the dialog's top: a title, a text and an
  // icon type (an MB_ICON value, 48 the warning), asked after every load of
  // the data; shown while the text is not empty.
  virtual std::wstring GetInfoTitle() { return {}; }
  virtual std::wstring GetInfoText() { return {}; }
  virtual UINT GetInfoType() { return 0; }
  struct InfoStrip {
    bool shown = false;
    std::wstring title, text;
    UINT type = 0;
  };
  const InfoStrip& GetInfoStrip() const { return strip_; }

  // Looks, kept for the callers (nothing is painted).
  void SetBold(UINT id, BOOL bold = TRUE);
  bool IsBold(UINT id) const { return bold_.count(id) != 0; }
  void SetColorWindowBkgnd(UINT id) { background_ = id; }
  UINT GetColorWindowBkgnd() const { return background_; }
  void SetFlxProfileSection(std::wstring_view section) { profileSection_ = std::wstring(section); }
  const std::wstring& GetFlxProfileSection() const { return profileSection_; }
  void SetSkin(IUnknown* skin) { skin_ = skin; }
  IUnknown* GetSkin() const { return skin_.get(); }

  // The dialog's configuration stream in the store of varimo/dlg_cfg.h: the
  // stored stream goes to LoadDlgCfg before the first LoadData (not when none
  // is stored), and SaveDlgCfg's is stored after an OK that closes the dialog.
  // A non-zero version is stored with the bytes and read back into the
  // stream's Version (a stored stream too short to hold one is not read).
  void SetDataForCfgSave(IUnknown* instance, std::wstring_view key, LONG version = 0);
  // Stores SaveDlgCfg's stream now (OnOK does it; a dialog that closes by
  // other means calls it itself).
  void StoreDlgCfg();
  virtual void LoadDlgCfg(CDlgCfgStream&) {}
  virtual void SaveDlgCfg(CDlgCfgStream&) {}

 private:
  void ApplyReadOnly();
  void MarkError(ui::CWnd* ctrl, const PTX_OBJECT_ERROR_INFO& entry, bool first);
  void Reset();

  PtxErrorList errors_;
  InfoStrip strip_;
  std::set<UINT> marked_;
  std::set<UINT> noDisable_;
  std::set<ui::CWnd*> disabledByPass_;
  bool okHiddenByPass_ = false;
  std::vector<CTRL_ID_TO_CMD> modifiedBy_;
  std::set<UINT> bold_;
  UINT background_ = 0;
  std::wstring profileSection_;
  com::ComPtr<IUnknown> skin_;
  com::ComPtr<IUnknown> cfgInstance_;
  std::wstring cfgKey_;
  LONG cfgVersion_ = 0;
  BOOL readOnly_ = FALSE;
  BOOL modified_ = FALSE;
  bool loading_ = false;
};
