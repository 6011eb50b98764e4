#include "nimbex/sms/templates/editsms.h"

#include "nimbex/sms/messages/limits.h"
#include "platform/ui/clipboard.h"

namespace nimbex {

namespace {

constexpr wchar_t kDoubled[] = L"~^|][{}\\";
constexpr wchar_t kBackspace = L'\b', kEnter = L'\r';

}  // namespace

CBroEditSMS::CBroEditSMS() { style_ |= ES_MULTILINE; }

LONG CBroEditSMS::SmsLength() const {
  const std::wstring text = GetWindowText();
  std::string narrow;
  if (!ToSmsText(text, &narrow)) {
    // Count what cannot be converted as one character each.
    narrow.clear();
    for (wchar_t c : text) {
      std::string one;
      narrow += ToSmsText(std::wstring_view(&c, 1), &one) ? one : std::string("?");
    }
  }
  return GetSmsTextLength(narrow);
}

LONG CBroEditSMS::ProjectedLength(LONG current, wchar_t key) {
  // Enter adds a line end, which counts 3 (CR 1, LF 2).
  if (key == kEnter || key == L'\n') return current + 3;
  if (std::wstring_view(kDoubled).find(key) != std::wstring_view::npos) return current + 3;
  return current + 1;
}

bool CBroEditSMS::KeyPasses(wchar_t key, bool ctrl) const {
  if (key == kBackspace || ctrl) return true;
  return ProjectedLength(SmsLength(), key) <= static_cast<LONG>(limit_);
}

bool CBroEditSMS::CanGrow() const { return SmsLength() < static_cast<LONG>(limit_); }

void CBroEditSMS::Change(const std::wstring& text) {
  undo_ = GetWindowText();
  hasUndo_ = true;
  selectedAll_ = false;
  SetWindowText(text);
  NotifyParent(EN_CHANGE);
}

bool CBroEditSMS::TypeKey(wchar_t key, bool ctrl) {
  if (IsReadOnly() || !KeyPasses(key, ctrl)) return false;
  if (ctrl) return true;  // a Ctrl combination is a command, not text
  std::wstring text = selectedAll_ ? std::wstring() : GetWindowText();
  if (key == kBackspace) {
    if (!text.empty()) {
      const bool lineEnd = text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0;
      text.resize(text.size() - (lineEnd ? 2 : 1));
    }
  } else if (key == kEnter || key == L'\n') {
    text += L"\r\n";
  } else {
    text += key;
  }
  Change(text);
  return true;
}

bool CBroEditSMS::Paste(std::wstring_view clipboard) {
  if (IsReadOnly() || clipboard.empty() || !CanPaste()) return false;
  Change((selectedAll_ ? std::wstring() : GetWindowText()) + std::wstring(clipboard));
  return true;
}

bool CBroEditSMS::Undo() {
  if (IsReadOnly() || !hasUndo_ || !CanGrow()) return false;
  const std::wstring before = undo_;
  Change(before);
  return true;
}

void CBroEditSMS::SelectAll() { selectedAll_ = !GetWindowText().empty(); }

std::vector<CBroEditSMS::MenuItem> CBroEditSMS::ContextMenu(bool clipboardHasText) const {
  const bool readOnly = IsReadOnly(), selected = selectedAll_, empty = GetWindowText().empty();
  return {
      {kEditUndo, L"C&ofnij\tCtrl+Z", hasUndo_ && !readOnly && CanGrow()},
      {0, L"", false},
      {kEditCopy, L"&Kopiuj\tCtrl+C", selected},
      {kEditCut, L"Wy&tnij\tCtrl+X", selected && !readOnly},
      {kEditClear, L"&Usuń", selected && !readOnly},
      {kEditPaste, L"Wkl&ej\tCtrl+V", clipboardHasText && CanPaste() && !readOnly},
      {0, L"", false},
      {kEditSelectAll, L"Z&aznacz wszystko\tCtrl+A", !empty && !selected},
      {0, L"", false},
      {kSmsEditFromTemplate, L"&Dopisz z szablonu", !readOnly},
      {kSmsEditFlatten, L"&Zastąp polskie znaki", !readOnly},
  };
}

void CBroEditSMS::RunCommand(UINT command) {
  switch (command) {
    case kSmsEditFromTemplate:
      if (GetParent()) GetParent()->SendMessage(kSmsEditFromTemplate);
      break;
    case kSmsEditFlatten: {
      std::string narrow;
      if (!ToSmsText(GetWindowText(), &narrow)) break;
      if (FlattenPolishLetters(narrow) > 0) Change(FromSmsText(narrow));
      break;
    }
    case kEditUndo: Undo(); break;
    case kEditSelectAll: SelectAll(); break;
    case kEditCopy:
      if (selectedAll_) ui::SetClipboardText(GetWindowText());
      break;
    case kEditCut:
      if (selectedAll_ && !IsReadOnly()) {
        ui::SetClipboardText(GetWindowText());
        Change(L"");
      }
      break;
    case kEditClear:
      if (selectedAll_ && !IsReadOnly()) Change(L"");
      break;
    case kEditPaste: Paste(ui::GetClipboardText()); break;
    default: break;
  }
}

std::wstring CBroEditSMS::CheckTyped(std::wstring_view text) const {
  std::wstring why = CEdit::CheckTyped(text);
  if (!why.empty()) return why;
  std::string narrow;
  if (ToSmsText(text, &narrow) && GetSmsTextLength(narrow) > static_cast<LONG>(limit_))
    return L"the text of " + std::to_wstring(GetSmsTextLength(narrow)) + L" SMS characters is longer than its limit of " +
           std::to_wstring(limit_);
  return {};
}

std::wstring CBroEditSMS::UserType(std::wstring_view text) {
  const std::wstring before = GetWindowText();
  std::wstring why = CEdit::UserType(text);
  if (why.empty()) {
    undo_ = before;
    hasUndo_ = true;
    selectedAll_ = false;
  }
  return why;
}

}  // namespace nimbex
