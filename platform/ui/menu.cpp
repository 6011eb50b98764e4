/*
 * Implements menus as trees whose items own their popups, and toolbars as flat lists of buttons.
 * Menu items are looked up through Locate, either by position in one menu or by command id through
 * its popups as well, and the edits then work on the vector it reports. TrackPopupMenu has the
 * owner refresh the item states, asks the thread's driver for a choice, and returns or posts the
 * command. A toolbar takes its button states from a target window's command handling and sends
 * clicks to its owner.
 */
#include "platform/ui/menu.h"

#include <map>
#include <mutex>

#include "platform/ui/driver.h"

namespace ui {

namespace {

struct MenuTemplates {
  std::mutex m;
  std::map<UINT, CMenu> map;
};

MenuTemplates& menuTemplates() {
  static MenuTemplates t;
  return t;
}

// An item owns its popup through a unique_ptr, so a copy needs a new CMenu. That constructor calls
// back here for each item, which copies the whole tree.
CMenu::Item CopyItem(const CMenu::Item& i) {
  CMenu::Item c{i.flags, i.id, i.text, nullptr};
  if (i.popup) c.popup = std::make_unique<CMenu>(*i.popup);
  return c;
}

}  // namespace

void RegisterMenuTemplate(UINT resourceId, CMenu menu) {
  auto& t = menuTemplates();
  std::lock_guard lock(t.m);
  // Registering an id again replaces the earlier menu; menus already loaded are separate copies
  // and do not change.
  t.map[resourceId] = std::move(menu);
}

CMenu::CMenu(const CMenu& other) {
  for (const Item& i : other.items_) items_.push_back(CopyItem(i));
}

CMenu& CMenu::operator=(const CMenu& other) {
  if (this != &other) {
    // The copy is finished before the old items are released, so a menu can be assigned from one
    // of its own popups.
    CMenu copy(other);
    items_ = std::move(copy.items_);
  }
  return *this;
}

BOOL CMenu::LoadMenu(UINT resourceId) {
  auto& t = menuTemplates();
  std::lock_guard lock(t.m);
  auto it = t.map.find(resourceId);
  // A failed load leaves the menu's present items in place.
  if (it == t.map.end()) return FALSE;
  *this = it->second;
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, std::wstring_view text) {
  if (flags & MF_POPUP) return FALSE;  // popups come with their menu
  // MF_BYPOSITION says how to find an item and is not part of its state, so it is never stored.
  items_.push_back(Item{flags & ~MF_BYPOSITION, (flags & MF_SEPARATOR) ? 0 : id, std::wstring(text), nullptr});
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, CMenu popup, std::wstring_view text) {
  items_.push_back(Item{(flags & ~MF_BYPOSITION) | MF_POPUP, 0, std::wstring(text), std::make_unique<CMenu>(std::move(popup))});
  return TRUE;
}

// A position counts in this menu only, while a command id is searched depth first: an id inside
// the popup at position 0 is found before the same id at position 1. The optional outputs give the
// vector that holds the item and its index there, which callers need to insert or erase beside it.
// The returned pointer lasts only until that vector changes.
CMenu::Item* CMenu::Locate(UINT item, UINT flags, std::vector<Item>** inVector, size_t* index) {
  if (flags & MF_BYPOSITION) {
    if (item >= items_.size()) return nullptr;
    if (inVector) *inVector = &items_;
    if (index) *index = item;
    return &items_[item];
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    // A popup's own entry is never matched by id, only its contents, so the entry itself can be
    // reached only by position.
    if (it.popup) {
      if (Item* found = it.popup->Locate(item, flags, inVector, index)) return found;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      if (inVector) *inVector = &items_;
      if (index) *index = i;
      return &it;
    }
  }
  return nullptr;
}

const CMenu::Item* CMenu::Locate(UINT item, UINT flags) const {
  return const_cast<CMenu*>(this)->Locate(item, flags, nullptr, nullptr);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT id, std::wstring_view text) {
  if (flags & MF_POPUP) return FALSE;
  Item item{flags & ~MF_BYPOSITION, (flags & MF_SEPARATOR) ? 0 : id, std::wstring(text), nullptr};
  if (flags & MF_BYPOSITION) {
    // Position is unsigned, so -1 becomes the largest UINT and lands at the end: with 3 items, at
    // is 3.
    size_t at = position >= items_.size() ? items_.size() : position;
    items_.insert(items_.begin() + at, std::move(item));
    return TRUE;
  }
  std::vector<Item>* vec = nullptr;
  size_t index = 0;
  if (!Locate(position, MF_BYCOMMAND, &vec, &index)) return FALSE;
  // The vector may belong to a nested popup, in which case the new item goes there and not into
  // this menu.
  vec->insert(vec->begin() + index, std::move(item));
  return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, CMenu popup, std::wstring_view text) {
  // The popup moves into the item before the lookup, so it is destroyed with the item when the
  // command id is not found.
  Item item{(flags & ~MF_BYPOSITION) | MF_POPUP, 0, std::wstring(text), std::make_unique<CMenu>(std::move(popup))};
  if (flags & MF_BYPOSITION) {
    size_t at = position >= items_.size() ? items_.size() : position;
    items_.insert(items_.begin() + at, std::move(item));
    return TRUE;
  }
  std::vector<Item>* vec = nullptr;
  size_t index = 0;
  if (!Locate(position, MF_BYCOMMAND, &vec, &index)) return FALSE;
  vec->insert(vec->begin() + index, std::move(item));
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT id, std::wstring_view text) {
  Item* it = Locate(position, flags, nullptr, nullptr);
  if (!it || (flags & MF_POPUP)) return FALSE;
  // The flags are replaced, not merged: a check mark or grayed state is lost unless the caller
  // passes it again.
  it->flags = flags & ~MF_BYPOSITION;
  it->id = (flags & MF_SEPARATOR) ? 0 : id;
  it->text = std::wstring(text);
  // The item becomes a plain command or separator, and any popup it had is destroyed with its
  // contents.
  it->popup.reset();
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
  std::vector<Item>* vec = nullptr;
  size_t index = 0;
  if (!Locate(position, flags, &vec, &index)) return FALSE;
  vec->erase(vec->begin() + index);
  return TRUE;
}

UINT CMenu::GetMenuItemID(int position) const {
  if (position < 0 || position >= GetMenuItemCount()) return static_cast<UINT>(-1);
  const Item& it = items_[position];
  if (it.popup) return static_cast<UINT>(-1);
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

// The menu keeps ownership; the pointer is good only while the item and its popup exist.
CMenu* CMenu::GetSubMenu(int position) const {
  if (position < 0 || position >= GetMenuItemCount()) return nullptr;
  return items_[position].popup.get();
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  const Item* it = Locate(item, flags);
  return it ? it->flags : 0xFFFFFFFF;
}

int CMenu::GetMenuString(UINT item, std::wstring& text, UINT flags) const {
  const Item* it = Locate(item, flags);
  // The text is cleared when no item is found, so a result of 0 means either a missing item or an
  // empty text.
  text = it ? it->text : std::wstring();
  return static_cast<int>(text.size());
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
  // The one argument carries both the way to look up the item and the new state.
  Item* it = Locate(item, check, nullptr, nullptr);
  if (!it) return 0xFFFFFFFF;
  UINT prev = it->flags & MF_CHECKED;
  it->flags = (check & MF_CHECKED) ? (it->flags | MF_CHECKED) : (it->flags & ~MF_CHECKED);
  return prev;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  Item* it = Locate(item, enable, nullptr, nullptr);
  if (!it) return 0xFFFFFFFF;
  UINT prev = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so passing neither enables the item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return prev;
}

CMenu::Item* CMenu::FindItem(UINT id) { return Locate(id, MF_BYCOMMAND, nullptr, nullptr); }

const CMenu::Item* CMenu::FindItem(UINT id) const { return Locate(id, MF_BYCOMMAND); }

BOOL CMenu::TrackPopupMenu(UINT flags, int, int, CWnd* owner) {
  // This comes before the driver is asked, so that it chooses from up-to-date item states.
  if (owner) owner->UpdateMenu(*this);
  UINT id = CurrentDriver().ChooseMenuItem(*this, owner);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  // The command is posted, not sent, so its handler does not run inside this call. The id travels
  // in the low 16 bits of wParam.
  if (id && owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return id != 0;
}

// ---- CToolBar ------------------------------------------------------------------

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  buttons_.clear();
  // A null ids leaves the toolbar empty, whatever the count.
  for (int i = 0; ids && i < count; ++i) {
    Button b;
    b.id = ids[i];
    buttons_.push_back(b);
  }
  return TRUE;
}

int CToolBar::AddButton(UINT id, std::wstring_view text, std::wstring_view image) {
  Button b;
  b.id = id;
  b.text = std::wstring(text);
  b.image = std::wstring(image);
  buttons_.push_back(b);
  return GetCount() - 1;
}

UINT CToolBar::GetItemID(int index) const {
  return index < 0 || index >= GetCount() ? 0 : buttons_[index].id;
}

int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (!buttons_[i].separator() && buttons_[i].id == id) return i;
  return -1;
}

BOOL CToolBar::SetButtonText(int index, std::wstring_view text) {
  if (index < 0 || index >= GetCount()) return FALSE;
  buttons_[index].text = std::wstring(text);
  return TRUE;
}

std::wstring CToolBar::GetButtonText(int index) const {
  return index < 0 || index >= GetCount() ? std::wstring() : buttons_[index].text;
}

CToolBar::Button* CToolBar::Find(UINT id) {
  int i = CommandToIndex(id);
  return i < 0 ? nullptr : &buttons_[i];
}

const CToolBar::Button* CToolBar::FindButton(UINT id) const { return const_cast<CToolBar*>(this)->Find(id); }

BOOL CToolBar::EnableButton(UINT id, bool enable) {
  Button* b = Find(id);
  if (!b) return FALSE;
  b->enabled = enable;
  return TRUE;
}

BOOL CToolBar::CheckButton(UINT id, bool check) {
  Button* b = Find(id);
  if (!b) return FALSE;
  b->checked = check;
  return TRUE;
}

BOOL CToolBar::HideButton(UINT id, bool hide) {
  Button* b = Find(id);
  if (!b) return FALSE;
  b->visible = !hide;
  return TRUE;
}

void CToolBar::OnUpdateCmdUI(CWnd* target, bool disableIfNoHandler) {
  if (!target) return;
  for (Button& b : buttons_) {
    if (b.separator()) continue;
    CCmdUI cmdUI(b.id);
    target->UpdateCmdUI(cmdUI);
    // An explicit Enable from an update handler decides first. Failing that, a probe along the
    // command route tells whether the command is handled, and with disableIfNoHandler false the
    // button keeps its present state.
    if (cmdUI.enabled()) {
      b.enabled = *cmdUI.enabled();
    } else if (disableIfNoHandler) {
      CmdMsg probe;
      probe.id = b.id;
      probe.probe = true;
      b.enabled = target->RouteCmdMsg(probe) != FALSE;
    }
    // Check and text change only if the handler set them; any nonzero check, such as 2, counts as
    // checked.
    if (cmdUI.check()) b.checked = *cmdUI.check() != 0;
    if (cmdUI.text()) b.text = *cmdUI.text();
  }
}

BOOL CToolBar::ClickButton(UINT id) {
  Button* b = Find(id);
  // A hidden or disabled button takes no click, so no command is sent.
  if (!b || !b->enabled || !b->visible) return FALSE;
  CWnd* owner = GetOwner();
  return owner ? owner->SendCommand(id, CN_COMMAND) : FALSE;
}

}  // namespace ui
