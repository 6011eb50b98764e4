// GoogleTest support: a scripted user for the length of a test. Every driver
// error, and every script step left unused, becomes a test failure at the
// place the ScriptedUser was made.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/driver.h"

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

}  // namespace ui::testing
