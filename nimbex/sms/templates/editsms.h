// CBroEditSMS, the multi-line edit of SMS texts in the SMS windows: it
// refuses keys that would take the text past its limit in SMS characters
// (characters per part times the part limit of the current tariff, set by
// the owning window), and paste and undo at the limit.
//
// A key's projected length is the text's SMS length plus 3 for Enter (a
// line end counts 3), plus 3 for each of ~ ^ | ] [ { } and backslash, plus
// 1 for any other character; the key passes when that does not exceed the
// limit, and Backspace and Ctrl combinations always pass. Typing and paste
// go in at the end of the text.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace nimbex {

// The context-menu commands the edit adds: template placement (sent to the
// parent) and the replacement of Polish letters.
inline constexpr UINT kSmsEditFromTemplate = 32868, kSmsEditFlatten = 32869;
// The edit commands of its context menu (the edit messages' numbers).
inline constexpr UINT kEditUndo = 0x00C7, kEditCut = 0x0300, kEditCopy = 0x0301, kEditPaste = 0x0302,
                      kEditClear = 0x0303, kEditSelectAll = 0x00B1;

class CBroEditSMS : public ui::CEdit {
 public:
  CBroEditSMS();

  void SetSmsLimit(UINT limit) { limit_ = limit; }
  UINT SmsLimit() const { return limit_; }
  // The SMS length of the text (a character code page 1250 cannot hold counts 1).
  LONG SmsLength() const;
  static LONG ProjectedLength(LONG current, wchar_t key);
  bool KeyPasses(wchar_t key, bool ctrl) const;
  // While the text is below the limit.
  bool CanGrow() const;
  bool CanPaste() const { return CanGrow(); }

  // A character key; false when it was swallowed.
  bool TypeKey(wchar_t key, bool ctrl = false);
  // Ctrl+V with the clipboard's text; false when nothing was pasted.
  bool Paste(std::wstring_view clipboard);
  // Ctrl+Z: the text before the last change; false when nothing was undone.
  bool Undo();
  bool CanUndo() const { return hasUndo_; }
  // Ctrl+A.
  void SelectAll();
  bool WhollySelected() const { return selectedAll_; }

  struct MenuItem {
    UINT command;  // 0: a separator
    std::wstring text;
    bool enabled;
  };
  // The context menu as it would open now; clipboardHasText tells the paste item.
  std::vector<MenuItem> ContextMenu(bool clipboardHasText) const;
  // Runs a command of the context menu; 32868 goes to the parent.
  void RunCommand(UINT command);

  std::wstring UserType(std::wstring_view text) override;

 protected:
  std::wstring CheckTyped(std::wstring_view text) const override;

 private:
  void Change(const std::wstring& text);

  UINT limit_ = 0;
  bool hasUndo_ = false, selectedAll_ = false;
  std::wstring undo_;
};

}  // namespace nimbex
