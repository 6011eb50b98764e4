// CPtxObjectDlg: the edit dialog of one business object, on the dialog
// library's CPtxDialog. It keeps the object for its life; the dialog is
// read-only unless the object is new (1) or in edit (2).
//
// Apply (OK): for an object in neither state nothing is saved and the dialog
// may close. Otherwise the controls are stored into the object (OnSaveData;
// its errors are shown at their controls and keep the dialog open), then,
// unless read-only, the validation step (Validate; by default the object's
// IPtxItem slot 10) whose failure is shown (ObjectErrors: the object's
// entries at the controls they name, the rest in a message box) and keeps the
// dialog open, then BeforeUpdate, then OnUpdate (the object's save, under a
// wait cursor, when save-on-OK is on), whose failure is shown and keeps the
// dialog open.
//
// The object in its window (IPtxObjectWindow, base/object/objectwnd.h): the
// object's menu becomes the window's when it opens; messages (before they
// are translated) and commands go to the object first, then to the dialog
// library; the object's window-event sink is told when the window opened
// (its cancel answer or a failure closes the window, a failure shown through
// the host), asked on OK before anything is applied (its cancel answer keeps
// the window open, a failure is shown through the host and keeps it open)
// and told when the window is gone. A window of a part of a window (a tab
// page) leaves this to its window.
//
// Colours: the dialog answers the colour messages of its statics, its
// read-only (or disabled) edits and of itself from the colour stock of its
// visual style (CHookSupp); editable edits keep their own. Number editors
// nested in child dialogs of the window reach the same handler.
#pragma once

#include "base/object/objectwnd.h"
#include "host/itf/itf.h"
#include "platform/com/ptr.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/menu.h"
#include "varimo/dialog.h"

class CPtxObjectDlg : public CPtxDialog {
 public:
  CPtxObjectDlg(IUnknown* object, UINT templateId, ui::CWnd* parent);
  CPtxObjectDlg(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent);
  ~CPtxObjectDlg() override;

  IUnknown* GetObject() const { return object_.get(); }
  IPtxItem* GetItem() const { return item_.get(); }
  // PTX_STATE_...; PTX_STATE_NONE without an object.
  LONG GetObjectState() const;
  void SetSaveOnOK(bool on) { saveOnOK_ = on; }
  bool GetSaveOnOK() const { return saveOnOK_; }

  BOOL OnInitDialog() override;
  BOOL HandleApply() override;
  void OnOK() override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The validation step: S_OK (or a success) lets the save go on.
  virtual HRESULT Validate();
  // Saves the object: its HRESULT; 1 without saving when save-on-OK is off;
  // 0 without an object.
  virtual HRESULT OnUpdate();
  // The entries that show a failure of the validation or the save; by
  // default the object's error list (IPtxObjectErrors) when its result is
  // the failure, else one entry without a control with the object's error
  // text.
  virtual PtxErrorList ObjectErrors(HRESULT hr, REFIID iid);
  // The caption of the window; the template's by default.
  virtual std::wstring GetCaption() const { return {}; }

  // A colour message of a control or of the dialog: TRUE when it set the
  // colours of the request.
  virtual BOOL OnCtlColor(ui::CtlColorRequest& request);
  // The stock colours of a visual style for a request (statics, read-only
  // edits, dialogs); FALSE for any other request.
  static BOOL StockCtlColors(int visualStyle, ui::CtlColorRequest& request);

 protected:
  // Shows the entries of a failure; the tabbed window turns to their pages first.
  virtual void ShowObjectErrors(const PtxErrorList& errors) { ShowErrors(errors); }
  void OnDestroy() override;
  // Whether this window offers its menu, messages, commands and events to
  // the object (on unless it is a part of another window).
  void SetOffersToObject(bool on) { offers_ = on; }
  IPtxObjectWindow* ObjectWindow() const { return offers_ ? objectWindow_.get() : nullptr; }

 private:
  // A failure of the object's window calls, through the host of the object.
  void ShowObjectWindowError(HRESULT hr);
  // The object's interfaces and the colour messages, for both constructors.
  void AttachObject();
  void MapCtlColors();

  com::ComPtr<IUnknown> object_;
  com::ComPtr<IPtxItem> item_;
  com::ComPtr<IPtxObjectWindow> objectWindow_;
  ui::CMenu objectMenu_;
  bool saveOnOK_ = true;
  bool offers_ = true;
  bool told_ = false;  // the sink took the opening: it is told the closing
};
