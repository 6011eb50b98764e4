// GoogleTest support: a scripted user for the length of a test. Every driver
// error, and every script step left unused, becomes a test failure at the
// place the ScriptedUser was made.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
#include "platform/ui/menu.h"

namespace ui::testing {

class ScriptedUser : public ScriptDriver {
 public:
  explicit ScriptedUser(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : scope_(*this), file_(file), line_(line) {}
  ~ScriptedUser() override { Check(); }

  // Reports the failures so far as test failures; true when there were none.
  bool Check() {
    bool ok = true;
    for (const std::wstring& f : TakeFailures()) {
      ADD_FAILURE_AT(file_, line_) << "UI script: " << Utf8(f);
      ok = false;
    }
    return ok;
  }

 private:
  DriverScope scope_;
  const char* file_;
  int line_;
};

// A scripted user who also notes, for each popup menu shown, its commands
// (those of its drop-downs too) and whether each was enabled.
class MenuWatchingUser : public ScriptedUser {
 public:
  using ScriptedUser::ScriptedUser;
  using ScriptDriver::ChooseMenuItem;
  UINT ChooseMenuItem(const CMenu& menu, CWnd* owner) override {
    std::map<UINT, bool> items;
    Note(menu, items);
    shown.push_back(std::move(items));
    return ScriptDriver::ChooseMenuItem(menu, owner);
  }
  std::vector<std::map<UINT, bool>> shown;

 private:
  static void Note(const CMenu& menu, std::map<UINT, bool>& items) {
    for (const auto& i : menu.Items()) {
      if (i.popup) Note(*i.popup, items);
      if (i.id) items[i.id] = !(i.flags & (MF_GRAYED | MF_DISABLED));
    }
  }
};

// A dialog template of `controls` followed by the OK and Anuluj buttons.
inline DialogTemplate OkCancelTemplate(std::wstring caption, std::vector<DialogItem> controls = {}) {
  DialogTemplate t;
  t.caption = std::move(caption);
  t.controls = std::move(controls);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK");
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  return t;
}

// A property sheet's template: the tab control, OK and Anuluj.
inline DialogTemplate SheetTemplate(std::wstring caption) {
  return OkCancelTemplate(std::move(caption), {{Kind::Tab, AFX_IDC_TAB_CONTROL}});
}

}  // namespace ui::testing
