// The definition of a module window as the ui_ tables hold it: the module's
// title and template, the menu (ui_Funkcja), the operations that map to
// window commands (ui_Operacja with ui_OperacjaModul), the shortcuts
// (ui_SkrotModul), the named filters (ui_Filtr with ui_FiltrModul) and the
// related modules (ui_ModulPowiazany). Menus, operations, shortcuts and
// filters belong to the module's template (uim_IdWzorca, the module itself
// when it names none); related modules to the module.
#pragma once

#include <string>
#include <vector>

#include "platform/com/types.h"
#include "platform/ui/menu.h"

namespace db {
class Connection;
}

namespace svc {

struct ModuleMenuItem {
  LONG id = 0;
  LONG parent = 0;       // 0: top level
  std::wstring text;     // empty with no command: a separator
  UINT command = 0;      // 0: a popup (when it has items) or a separator
};

struct ModuleOperation {
  LONG id = 0;
  std::wstring strId;    // "#<command>" or a command name
  LONG type = 0;         // 1 named, 11 by number
};

struct ModuleShortcut {
  LONG key = 0;          // virtual key
  LONG modifiers = 0;    // 1 Shift, 2 Ctrl, 4 Alt
  UINT command = 0;
};

struct ModuleFilter {
  LONG id = 0;
  std::wstring name;
  std::wstring condition;  // SQL written by a user who may define filters
};

struct RelatedModule {
  LONG id = 0;
  std::wstring title;
};

struct ModuleDefinition {
  LONG id = 0;
  LONG templateId = 0;
  std::wstring title;
  std::wstring progId;
  std::vector<ModuleMenuItem> menu;          // parents before their items, in uif_Lp order
  std::vector<ModuleOperation> operations;   // the template's window operations (types 1 and 11)
  std::vector<ModuleShortcut> shortcuts;
  std::vector<ModuleFilter> filters;         // everyone's and the user's, in uifm_Lp order
  std::vector<RelatedModule> related;

  // Reads the module; com_error E_INVALIDARG when ui_Modul has no such
  // module, or the data layer's error.
  static ModuleDefinition Read(db::Connection& connection, LONG moduleId, LONG userId);

  // The menu of the ui_Funkcja items: popups for items with items.
  ui::CMenu BuildMenu() const;
  // Every command the definition names: menu items and shortcuts, once each
  // in that order, with the text that names it.
  std::vector<std::pair<UINT, std::wstring>> Commands() const;
};

}  // namespace svc
