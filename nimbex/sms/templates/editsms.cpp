/*
 * Applies keys, paste, undo and menu commands to an edit's text, and drags its borders. These text
 * changes end in CBroEdit::Change, which checks neither read-only nor limit, so each caller must
 * do so first. The base asks the virtual KeyPasses, CanGrow and CanPaste, through which the SMS
 * edit brings in its limit. A drag runs as hit test, button down, moves and button up, with border
 * and dragging carrying the state between the calls.
 */
#include "nimbex/sms/templates/editsms.h"

#include "nimbex/sms/messages/limits.h"
#include "platform/ui/clipboard.h"

namespace nimbex {

namespace {

constexpr wchar_t kDoubled[] = L"~^|][{}\\";
constexpr wchar_t kBackspace = L'\b', kEnter = L'\r';

}  // namespace

// ---- CBroEdit

CBroEdit::CBroEdit() { style_ |= ES_MULTILINE; }

void CBroEdit::Change(const std::wstring& text) {
  // Must be read before SetWindowText, or undo would hold the new text.
  undo_ = GetWindowText();
  hasUndo_ = true;
  selectedAll_ = false;
  SetWindowText(text);
  NotifyParent(EN_CHANGE);
}

bool CBroEdit::TypeKey(wchar_t key, bool ctrl) {
  // Backspace and Ctrl combinations skip KeyPasses, so a full text can still be shortened.
  if (IsReadOnly() || !(key == kBackspace || ctrl || KeyPasses(key, ctrl))) return false;
  if (ctrl) return true;  // a Ctrl combination is a command, not text
  // A wholly selected text is replaced: a character then stands alone, and Backspace leaves
  // nothing.
  std::wstring text = selectedAll_ ? std::wstring() : GetWindowText();
  if (key == kBackspace) {
    if (!text.empty()) {
      // A line end goes as a pair, so "a\r\n" becomes "a" and no lone CR remains. The size test
      // keeps size - 2 from wrapping round on a single character.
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

bool CBroEdit::Paste(std::wstring_view clipboard) {
  // CanPaste judges the text as it stands, not the result. With an SMS limit of 6, "abcd" pasted
  // after "abcd" goes in whole, and only the next paste is refused.
  if (IsReadOnly() || clipboard.empty() || !CanPaste()) return false;
  Change((selectedAll_ ? std::wstring() : GetWindowText()) + std::wstring(clipboard));
  return true;
}

bool CBroEdit::Undo() {
  if (IsReadOnly() || !hasUndo_ || !CanGrow()) return false;
  // The copy is needed: Change takes a reference and overwrites undo_ first, so passing undo_
  // itself would set the current text again. As Change also stores the current text, a second Undo
  // brings back what the first one took away.
  const std::wstring before = undo_;
  Change(before);
  return true;
}

// Tests neither read-only nor the limit; that is left to the caller.
void CBroEdit::ReplaceSelection(std::wstring_view text) {
  // The Ctrl+A flag is kept apart from the control's own selection and goes before it.
  if (selectedAll_) {
    Change(std::wstring(text));
    return;
  }
  std::wstring all = GetWindowText();
  int start = 0, end = 0;
  GetSel(start, end);
  // With start equal to end this is a plain insertion at the caret.
  all.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  Change(all);
  // Replacing 1 to 3 of "abcd" with "XYZ" gives "aXYZd" and the caret at 4. It is set after
  // Change, which puts in the whole text anew.
  const int caret = start + static_cast<int>(text.size());
  SetSel(caret, caret);
}

// An empty text never counts as selected, so copy and cut cannot put an empty text on the
// clipboard.
void CBroEdit::SelectAll() { selectedAll_ = !GetWindowText().empty(); }

std::vector<CBroEdit::MenuItem> CBroEdit::ContextMenu(bool clipboardHasText) const {
  const bool readOnly = IsReadOnly(), selected = selectedAll_, empty = GetWindowText().empty();
  std::vector<MenuItem> items{
      {kEditUndo, L"C&ofnij\tCtrl+Z", hasUndo_ && !readOnly && CanGrow()},
      {0, L"", false},
      {kEditCopy, L"&Kopiuj\tCtrl+C", selected},
      {kEditCut, L"Wy&tnij\tCtrl+X", selected && !readOnly},
      {kEditClear, L"&Usuń", selected && !readOnly},
      {kEditPaste, L"Wkl&ej\tCtrl+V", clipboardHasText && CanPaste() && !readOnly},
      {0, L"", false},
      {kEditSelectAll, L"Z&aznacz wszystko\tCtrl+A", !empty && !selected},
  };
  AddMenuItems(items);
  return items;
}

// Repeats the conditions that grey the menu items, since a command can also arrive without the
// menu having been opened.
void CBroEdit::RunCommand(UINT command) {
  switch (command) {
    case kEditUndo: Undo(); break;
    case kEditSelectAll: SelectAll(); break;
    case kEditCopy:
      if (selectedAll_) ui::SetClipboardText(GetWindowText());
      break;
    case kEditCut:
      if (selectedAll_ && !IsReadOnly()) {
        // The clipboard takes the text before Change empties it.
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

std::wstring CBroEdit::UserType(std::wstring_view text) {
  // Taken before the base call, which may replace the text. An empty reply means accepted; after a
  // refusal the undo level and selection stay as they were.
  const std::wstring before = GetWindowText();
  std::wstring why = CEdit::UserType(text);
  if (why.empty()) {
    undo_ = before;
    hasUndo_ = true;
    selectedAll_ = false;
  }
  return why;
}

// ---- IResizeControl

LONG IResizeControl::HitTest(POINT p, const RECT& r) const {
  // Both ends count: an edge at 300 is hit from 296 to 304.
  auto near = [](LONG v, LONG edge) { return v >= edge - kResizeBorder && v <= edge + kResizeBorder; };
  const bool inX = p.x >= r.left - kResizeBorder && p.x <= r.right + kResizeBorder;
  const bool inY = p.y >= r.top - kResizeBorder && p.y <= r.bottom + kResizeBorder;
  if (!inX || !inY) return kBorderNone;
  // In a rectangle at most 8 pixels high a point can be near both edges; top then wins over
  // bottom, and likewise left over right.
  const bool top = near(p.y, r.top), bottom = !top && near(p.y, r.bottom);
  const bool left = near(p.x, r.left), right = !left && near(p.x, r.right);
  // A corner counts only when both of its borders may be dragged.
  if (top && left) return topDraggable && leftDraggable ? kBorderTopLeft : kBorderNone;
  if (bottom && left) return bottomDraggable && leftDraggable ? kBorderBottomLeft : kBorderNone;
  if (bottom && right) return bottomDraggable && rightDraggable ? kBorderBottomRight : kBorderNone;
  if (top && right) return topDraggable && rightDraggable ? kBorderTopRight : kBorderNone;
  // Single borders come after the corners, because a corner point is near two borders and would
  // otherwise be taken for one of them.
  if (top) return topDraggable ? kBorderTop : kBorderNone;
  if (bottom) return bottomDraggable ? kBorderBottom : kBorderNone;
  if (left) return leftDraggable ? kBorderLeft : kBorderNone;
  if (right) return rightDraggable ? kBorderRight : kBorderNone;
  return kBorderNone;
}

bool IResizeControl::ComputeRect(POINT p, const RECT& r, RECT* out) const {
  *out = r;
  // Uses the border stored by the last hit test. A corner is both horizontal and vertical;
  // kBorderNone is neither, so the result is false.
  const bool horizontal = border == kBorderLeft || border == kBorderRight || border == kBorderTopLeft ||
                          border == kBorderBottomLeft || border == kBorderTopRight || border == kBorderBottomRight;
  const bool vertical = border == kBorderTop || border == kBorderBottom || border == kBorderTopLeft ||
                        border == kBorderBottomLeft || border == kBorderTopRight || border == kBorderBottomRight;
  const bool fromLeft = border == kBorderLeft || border == kBorderTopLeft || border == kBorderBottomLeft;
  const bool fromTop = border == kBorderTop || border == kBorderTopLeft || border == kBorderTopRight;
  bool widthTaken = false, heightTaken = false;
  if (horizontal) {
    // Measured from the opposite edge, which stays put. With right at 600 and a minimum of 200, x
    // = 400 gives 200 and is taken, while x = 401 gives 199 and leaves the old left edge in out.
    const LONG width = fromLeft ? r.right - p.x : p.x - r.left;
    if (width >= minWidth && width <= maxWidth) {
      widthTaken = true;
      if (fromLeft) out->left = p.x;
      else out->right = p.x;
    }
  }
  if (vertical) {
    const LONG height = fromTop ? r.bottom - p.y : p.y - r.top;
    if (height >= minHeight && height <= maxHeight) {
      heightTaken = true;
      if (fromTop) out->top = p.y;
      else out->bottom = p.y;
    }
  }
  // A corner moves when one of its dimensions fits; a border when its own does.
  return widthTaken || heightTaken;
}

// ---- CBroResizableEdit

LONG CBroResizableEdit::OnNcHitTest(POINT point) {
  RECT r{};
  GetWindowRect(&r);
  border = HitTest(point, r);
  return border;
}

bool CBroResizableEdit::OnNcLButtonDown() {
  if (border == kBorderNone) return false;
  dragging = true;
  return true;
}

bool CBroResizableEdit::OnMouseMove(POINT point) {
  if (!dragging) return false;
  RECT old{}, moved{};
  // Each move starts from the current rectangle, not from the one at the button press.
  GetWindowRect(&old);
  // The parent is asked last, so only about a rectangle whose size already fits.
  if (!ComputeRect(point, old, &moved) || !CanResizeTo(moved.left, moved.top)) return false;
  MoveWindow(moved);
  // The old size travels in the message because the edit has already moved when the posted message
  // is handled.
  if (notifyParent && GetParent())
    GetParent()->PostMessage(kEditBorderMoved, static_cast<WPARAM>(old.Width()), static_cast<LPARAM>(old.Height()));
  return true;
}

void CBroResizableEdit::OnLButtonUp() { dragging = false; }

bool CBroResizableEdit::DragBorder(POINT from, POINT to) {
  OnNcHitTest(from);
  if (!OnNcLButtonDown()) return false;
  const bool moved = OnMouseMove(to);
  // Released even when the move was refused, so no drag stays open.
  OnLButtonUp();
  return moved;
}

bool CBroResizableEdit::CanResizeTo(LONG left, LONG top) {
  // Without a parent the answer is no, unlike the base, which allows any place.
  return GetParent() && GetParent()->SendMessage(kEditMayMoveTo, static_cast<WPARAM>(left), static_cast<LPARAM>(top)) != 0;
}

// ---- CBroEditSMS

CBroEditSMS::CBroEditSMS() {
  // The other three borders keep their false default, so the hit test reports only the left one.
  // limit_ starts at 0, so until SetSmsLimit is called text keys, paste and undo are refused.
  leftDraggable = true;
  notifyParent = true;
  minWidth = minHeight = 200;
  maxWidth = maxHeight = 10000;
}

LONG CBroEditSMS::SmsLength() const {
  const std::wstring text = GetWindowText();
  std::string narrow;
  if (!ToSmsText(text, &narrow)) {
    // Count what cannot be converted as one character each.
    narrow.clear();
    // Going character by character keeps the proper weight of those that do convert; only the
    // failing ones become "?".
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
  // Reaching the limit exactly is allowed. At a limit of 10, "[" after 7 characters gives 10 and
  // passes; after 8 it gives 11 and is refused.
  return ProjectedLength(SmsLength(), key) <= static_cast<LONG>(limit_);
}

// Strictly below: at 9 of 10 there is room, at 10 of 10 there is none.
bool CBroEditSMS::CanGrow() const { return SmsLength() < static_cast<LONG>(limit_); }

void CBroEditSMS::AddMenuItems(std::vector<MenuItem>& items) const {
  const bool readOnly = IsReadOnly();
  items.push_back({0, L"", false});
  items.push_back({kSmsEditFromTemplate, L"&Dopisz z szablonu", !readOnly});
  items.push_back({kSmsEditFlatten, L"&Zastąp polskie znaki", !readOnly});
}

void CBroEditSMS::RunCommand(UINT command) {
  switch (command) {
    case kSmsEditFromTemplate:
      if (GetParent()) GetParent()->SendMessage(kSmsEditFromTemplate);
      break;
    case kSmsEditFlatten: {
      std::string narrow;
      // A text that does not convert as a whole is left alone, since converting back would lose
      // characters.
      if (!ToSmsText(GetWindowText(), &narrow)) break;
      // Change runs only when a letter was replaced; otherwise the undo level and the selection
      // survive.
      if (FlattenPolishLetters(narrow) > 0) Change(FromSmsText(narrow));
      break;
    }
    default: CBroEdit::RunCommand(command); break;
  }
}

std::wstring CBroEditSMS::CheckTyped(std::wstring_view text) const {
  // The base's reason goes first. The text is then measured by itself, not added to what the edit
  // holds: at a limit of 6, "{}a" passes and "{}{}" does not.
  std::wstring why = CEdit::CheckTyped(text);
  if (!why.empty()) return why;
  std::string narrow;
  if (ToSmsText(text, &narrow) && GetSmsTextLength(narrow) > static_cast<LONG>(limit_))
    return L"the text of " + std::to_wstring(GetSmsTextLength(narrow)) + L" SMS characters is longer than its limit of " +
           std::to_wstring(limit_);
  return {};
}

}  // namespace nimbex
