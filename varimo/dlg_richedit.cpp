/*
 * Moves text between a text field and a rich text edit. Loading reads the field, passes the text
 * through OnFillTags, turns plain text into RTF, and then replaces the editor's document or
 * splices the new one into it. Saving stores the editor's current RTF under the same field and
 * column. The edit is looked up by id on each use, and a missing one raises E_INVALIDARG.
 */
#include "varimo/dlg_richedit.h"

#include "platform/com/error.h"
#include "platform/ui/controls.h"

namespace {

bool IsRtf(std::wstring_view text) { return text.starts_with(L"{\\rtf"); }

}  // namespace

CRichEditDlg::CRichEditDlg(UINT templateId, UINT richEditId, CPtxFields field, std::wstring column, ui::CWnd* parent)
    : CPtxDialog(templateId, parent), richEditId_(richEditId), field_(std::move(field)), column_(std::move(column)) {}

CRichEditDlg::CRichEditDlg(ui::DialogTemplate tmpl, UINT richEditId, CPtxFields field, std::wstring column,
                           ui::CWnd* parent)
    : CPtxDialog(std::move(tmpl), parent), richEditId_(richEditId), field_(std::move(field)), column_(std::move(column)) {}

ui::CRichEditCtrl& CRichEditDlg::Editor() const {
  auto* e = dynamic_cast<ui::CRichEditCtrl*>(FindDescendant(richEditId_));
  if (!e) com::throw_error(E_INVALIDARG, Describe() + L" has no rich text edit " + std::to_wstring(richEditId_));
  return *e;
}

void CRichEditDlg::OnFillTags(std::wstring&) {}

void CRichEditDlg::LoadText(std::wstring text, int flag) {
  OnFillTags(text);
  std::wstring rtf = IsRtf(text) ? std::move(text) : ui::CRichEditCtrl::MakeRtf(text);
  ui::CRichEditCtrl& editor = Editor();
  const std::wstring& old = editor.GetRTF();
  // Added to an empty editor, the text stands alone (no empty paragraph before it).
  if (flag != RTF_APPEND || !IsRtf(old) || old.size() < 2 || old.back() != L'}' ||
      ui::CRichEditCtrl::PlainText(old).empty()) {
    editor.SetRTF(rtf);
    return;
  }
  // The new document goes in as a group of its own, after a paragraph break.
  std::wstring body = rtf.substr(1, rtf.size() - (rtf.back() == L'}' ? 2 : 1));
  // Old {\rtf1 A} and new {\rtf1 B} give {\rtf1 A\par {\rtf1 B}}: the old closing brace is cut off
  // and written again at the end, after the one that closes the inner group.
  editor.SetRTF(old.substr(0, old.size() - 1) + L"\\par {" + body + L"}}");
}

void CRichEditDlg::LoadFromField(const CPtxFields& field, int flag) {
  com::Variant v = field.Get(L"");
  if (v.is_empty_or_null()) return;
  LoadText(v.to_wstring(), flag);
}

void CRichEditDlg::OnLoadData(CPtxDataExchange&) {
  com::Variant v = field_.Get(column_);
  // Unlike in LoadFromField, NULL is loaded as an empty text, so the hook still runs and the
  // editor is overwritten.
  LoadText(v.is_empty_or_null() ? std::wstring() : v.to_wstring(), RTF_REPLACE);
}

void CRichEditDlg::OnSaveData(CPtxDataExchange&) { field_.Put(column_, com::Variant(Editor().GetRTF())); }

std::wstring CRichEditDlg::GetRTF() const { return Editor().GetRTF(); }
