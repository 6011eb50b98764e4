// The multi-line edits of the SMS windows, in three layers:
//
// CBroEdit: an edit with a context menu (undo, copy, cut, delete, paste,
// select all, then the items of a derived edit), Ctrl+A, and the hooks
// CanGrow and CanPaste (true here) that grey undo and paste. Typing and
// paste go in at the end of the text; there is one undo level.
//
// CBroResizableEdit: chosen borders can be dragged (IResizeControl). A
// border is hit within kResizeBorder pixels of the edge, and a corner only
// when both its borders are draggable; a drag keeps the size within the
// bounds, asks the parent (kEditMayMoveTo with the new left and top;
// non-zero allows) and, when the parent is to be told, posts
// kEditBorderMoved with the old width and height.
//
// CBroEditSMS: only the left border draggable, width and height between 200
// and 10000 pixels, the parent told; it refuses keys that would take the
// text past its limit in SMS characters (characters per part times the part
// limit of the current tariff, set by the owning window), and paste and undo
// at the limit. A key's projected length is the text's SMS length plus 3
// for Enter (a line end counts 3), plus 3 for each of ~ ^ | ] [ { } and
// backslash, plus 1 for any other character; the key passes when that does
// not exceed the limit, and Backspace and Ctrl combinations always pass.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace nimbex {

// The context-menu commands the SMS edit adds: template placement (sent to
// the parent) and the replacement of Polish letters.
inline constexpr UINT kSmsEditFromTemplate = 32868, kSmsEditFlatten = 32869;
// The edit commands of the context menu (the edit messages' numbers).
inline constexpr UINT kEditUndo = 0x00C7, kEditCut = 0x0300, kEditCopy = 0x0301, kEditPaste = 0x0302,
                      kEditClear = 0x0303, kEditSelectAll = 0x00B1;
// To the parent of a resizable edit: a border was dragged (wParam the old
// width, lParam the old height; posted), and may the edit stand at
// (wParam x, lParam y) (sent; non-zero allows).
inline constexpr UINT kEditBorderMoved = 32968, kEditMayMoveTo = 32969;

class CBroEdit : public ui::CEdit {
 public:
  CBroEdit();

  virtual bool CanGrow() const { return true; }
  virtual bool CanPaste() const { return true; }
  // Whether a character key goes in (Ctrl held: a command, never text).
  virtual bool KeyPasses(wchar_t /*key*/, bool /*ctrl*/) const { return true; }

  // A character key; false when it was swallowed.
  bool TypeKey(wchar_t key, bool ctrl = false);
  // Ctrl+V with the clipboard's text; false when nothing was pasted.
  bool Paste(std::wstring_view clipboard);
  // Ctrl+Z: the text before the last change; false when nothing was undone.
  bool Undo();
  bool CanUndo() const { return hasUndo_; }
  // Puts text in place of the selection (the whole text when it is wholly
  // selected) or at the caret; the caret stands after it.
  void ReplaceSelection(std::wstring_view text);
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
  // Runs a command of the context menu.
  virtual void RunCommand(UINT command);

  std::wstring UserType(std::wstring_view text) override;

 protected:
  // The derived edit's items, after the base's.
  virtual void AddMenuItems(std::vector<MenuItem>& /*items*/) const {}
  void Change(const std::wstring& text);

 private:
  bool hasUndo_ = false, selectedAll_ = false;
  std::wstring undo_;
};

// The border codes of a hit test.
enum ResizeBorder : LONG {
  kBorderNone = 0, kBorderTop = 1, kBorderTopLeft = 2, kBorderLeft = 3, kBorderBottomLeft = 4, kBorderBottom = 5,
  kBorderBottomRight = 6, kBorderRight = 7, kBorderTopRight = 8,
};
inline constexpr LONG kResizeBorder = 4;

class IResizeControl {
 public:
  virtual ~IResizeControl() = default;
  // The border of a point of the parent's client area within the rectangle.
  virtual LONG HitTest(POINT point, const RECT& rect) const;
  virtual bool CanResizeTo(LONG /*left*/, LONG /*top*/) { return true; }
  // The rectangle dragging the border to point gives; false when refused.
  virtual bool ComputeRect(POINT point, const RECT& old, RECT* out) const;

  bool topDraggable = false, leftDraggable = false, bottomDraggable = false, rightDraggable = false;
  bool dragging = false, notifyParent = false;
  LONG border = kBorderNone;
  LONG minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};

class CBroResizableEdit : public CBroEdit, public IResizeControl {
 public:
  CBroResizableEdit() = default;

  // The mouse over the edit's border (a point of the parent's client area):
  // the border code, remembered for a drag.
  LONG OnNcHitTest(POINT point);
  // The left button pressed on the border: the drag starts (false off it).
  bool OnNcLButtonDown();
  // The mouse moved to a point of the parent's client area while dragging:
  // true when the edit moved.
  bool OnMouseMove(POINT point);
  void OnLButtonUp();
  // The whole drag: hit at `from`, pressed, moved to `to`, released.
  bool DragBorder(POINT from, POINT to);

  bool CanResizeTo(LONG left, LONG top) override;
};

class CBroEditSMS : public CBroResizableEdit {
 public:
  CBroEditSMS();

  void SetSmsLimit(UINT limit) { limit_ = limit; }
  UINT SmsLimit() const { return limit_; }
  // The SMS length of the text (a character code page 1250 cannot hold counts 1).
  LONG SmsLength() const;
  static LONG ProjectedLength(LONG current, wchar_t key);
  bool KeyPasses(wchar_t key, bool ctrl) const override;
  // While the text is below the limit.
  bool CanGrow() const override;
  bool CanPaste() const override { return CanGrow(); }

  // 32868 goes to the parent.
  void RunCommand(UINT command) override;

 protected:
  void AddMenuItems(std::vector<MenuItem>& items) const override;
  std::wstring CheckTyped(std::wstring_view text) const override;

 private:
  UINT limit_ = 0;
};

}  // namespace nimbex
