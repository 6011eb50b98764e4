// Menus and popups with command ids, separators and check marks; command-state
// updates (CCmdUI); toolbars with buttons by command id.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

// The state of one command that an update handler sets.
class PAVENTO_API CCmdUI {
 public:
  explicit CCmdUI(UINT id) : m_nID(id) {}
  UINT m_nID;
  void Enable(BOOL on = TRUE) { enabled_ = on != FALSE; }
  void SetCheck(int check = 1) { check_ = check; }
  void SetText(std::wstring_view text) { text_ = std::wstring(text); }
  const std::optional<bool>& enabled() const { return enabled_; }
  const std::optional<int>& check() const { return check_; }
  const std::optional<std::wstring>& text() const { return text_; }

 private:
  std::optional<bool> enabled_;
  std::optional<int> check_;
  std::optional<std::wstring> text_;
};

class PAVENTO_API CMenu {
 public:
  struct Item {
    UINT flags = 0;                  // MF_SEPARATOR, MF_POPUP, MF_CHECKED, MF_GRAYED, MF_DISABLED
    UINT id = 0;                     // command id (0 for separators and popups)
    std::wstring text;
    std::unique_ptr<CMenu> popup;
  };

  CMenu() = default;
  CMenu(const CMenu& other);
  CMenu& operator=(const CMenu& other);
  CMenu(CMenu&&) noexcept = default;
  CMenu& operator=(CMenu&&) noexcept = default;

  BOOL CreateMenu() { items_.clear(); return TRUE; }
  BOOL CreatePopupMenu() { items_.clear(); return TRUE; }
  // A copy of the menu registered under a resource id; false when none.
  BOOL LoadMenu(UINT resourceId);
  BOOL DestroyMenu() { items_.clear(); return TRUE; }

  BOOL AppendMenu(UINT flags, UINT id = 0, std::wstring_view text = {});
  BOOL AppendMenu(UINT flags, CMenu popup, std::wstring_view text);
  // Before the item at a position (MF_BYPOSITION; -1 or past the end appends)
  // or before the item of a command id.
  BOOL InsertMenu(UINT position, UINT flags, UINT id = 0, std::wstring_view text = {});
  BOOL InsertMenu(UINT position, UINT flags, CMenu popup, std::wstring_view text);
  BOOL ModifyMenu(UINT position, UINT flags, UINT id, std::wstring_view text);
  // Deletes (with its popup) / removes an item by position or command id.
  BOOL DeleteMenu(UINT position, UINT flags);
  BOOL RemoveMenu(UINT position, UINT flags) { return DeleteMenu(position, flags); }

  int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
  // Command id at a position: 0 for a separator, -1 (as UINT) for a popup or a bad position.
  UINT GetMenuItemID(int position) const;
  CMenu* GetSubMenu(int position) const;
  // Flags of an item, or 0xFFFFFFFF when there is none.
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuString(UINT item, std::wstring& text, UINT flags) const;
  // Previous check / enable state, or 0xFFFFFFFF when there is no such item.
  UINT CheckMenuItem(UINT item, UINT check);
  UINT EnableMenuItem(UINT item, UINT enable);
  // A command item anywhere in the menu and its popups; null when none.
  Item* FindItem(UINT id);
  const Item* FindItem(UINT id) const;
  const std::vector<Item>& Items() const { return items_; }
  std::vector<Item>& Items() { return items_; }

  // Shows the menu as a popup for owner (its command states updated first) and
  // lets the Driver choose. With TPM_RETURNCMD the chosen command id is
  // returned (0 when none); otherwise the command is posted to owner as
  // WM_COMMAND and the result is whether one was chosen.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);

 private:
  Item* Locate(UINT item, UINT flags, std::vector<Item>** inVector, size_t* index);
  const Item* Locate(UINT item, UINT flags) const;
  std::vector<Item> items_;
};

// Registers a menu under a resource id for CMenu::LoadMenu.
PAVENTO_API void RegisterMenuTemplate(UINT resourceId, CMenu menu);

// A toolbar: buttons by command id, separators (ID_SEPARATOR), text and image
// names ("#%d", "skin://#%d"), enabled and checked state.
class PAVENTO_API CToolBar : public CWnd {
 public:
  struct Button {
    UINT id = ID_SEPARATOR;
    std::wstring text;
    std::wstring image;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    bool separator() const { return id == ID_SEPARATOR; }
  };
  Kind GetKind() const override { return Kind::ToolBar; }
  std::wstring KindName() const override { return L"toolbar"; }

  BOOL SetButtons(const UINT* ids, int count);
  int AddButton(UINT id, std::wstring_view text = {}, std::wstring_view image = {});
  int GetCount() const { return static_cast<int>(buttons_.size()); }
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  BOOL SetButtonText(int index, std::wstring_view text);
  std::wstring GetButtonText(int index) const;
  BOOL EnableButton(UINT id, bool enable = true);
  BOOL CheckButton(UINT id, bool check = true);
  BOOL HideButton(UINT id, bool hide = true);
  const Button* FindButton(UINT id) const;
  const std::vector<Button>& Buttons() const { return buttons_; }
  // Sets every button's state from the update handlers along target's route;
  // a button without one is enabled when a window handles its command,
  // else disabled when disableIfNoHandler.
  void OnUpdateCmdUI(CWnd* target, bool disableIfNoHandler = true);
  // The user clicks a button: its command goes to the toolbar's owner.
  BOOL ClickButton(UINT id);
  void SetOwner(CWnd* owner) { owner_ = owner; }
  CWnd* GetOwner() const { return owner_ ? owner_ : GetParent(); }

 private:
  Button* Find(UINT id);
  std::vector<Button> buttons_;
  CWnd* owner_ = nullptr;
};

}  // namespace ui
