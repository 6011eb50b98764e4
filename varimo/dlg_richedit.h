// CRichEditDlg: a dialog around a rich text edit bound to a text field. The
// field's text is loaded when the dialog opens and written back on OK; every
// text loaded goes through the tag hook first.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "varimo/dialog.h"

class PAVENTO_API CRichEditDlg : public CPtxDialog {
 public:
  static constexpr int RTF_REPLACE = 0;
  static constexpr int RTF_APPEND = 1;

  // field: the text field (a db::Field, or a record with the column's name).
  CRichEditDlg(UINT templateId, UINT richEditId, CPtxFields field, std::wstring column = {},
               ui::CWnd* parent = nullptr);
  CRichEditDlg(ui::DialogTemplate tmpl, UINT richEditId, CPtxFields field, std::wstring column = {},
               ui::CWnd* parent = nullptr);

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // Loads a text (RTF, or plain text made into RTF) into the editor: flag
  // RTF_REPLACE replaces what it holds, RTF_APPEND adds it as a new paragraph.
  void LoadText(std::wstring text, int flag = RTF_REPLACE);
  // The same from a field (NULL loads nothing).
  void LoadFromField(const CPtxFields& field, int flag = RTF_APPEND);
  std::wstring GetRTF() const;
  UINT GetRichEditId() const { return richEditId_; }

 protected:
  // Fills the tags of a text about to be loaded, in place.
  virtual void OnFillTags(std::wstring& text);

 private:
  ui::CRichEditCtrl& Editor() const;
  UINT richEditId_;
  CPtxFields field_;
  std::wstring column_;
};
