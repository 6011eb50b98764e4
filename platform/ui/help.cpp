/*
 * Finds the help topic nearest to a window and passes it to a single process-wide handler, which a
 * mutex guards.
 */
#include "platform/ui/help.h"

#include <mutex>

namespace ui {

namespace {

struct HelpState {
  std::mutex m;
  HelpHandler handler;
};

HelpState& help_state() {
  static HelpState s;
  return s;
}

}  // namespace

void SetHelpHandler(HelpHandler handler) {
  HelpState& s = help_state();
  std::lock_guard g(s.m);
  s.handler = std::move(handler);
}

std::wstring FindHelpTopic(const CWnd* wnd) {
  for (const CWnd* w = wnd; w; w = w->GetParent()) {
    if (const wchar_t* t = w->GetHelpTopic(); t && *t) return t;
    if (const std::wstring& t = w->HelpTopic(); !t.empty()) return t;
    // The climb ends at the first non-child window, even if that one has a parent.
    if (!w->IsChild()) break;
  }
  return {};
}

bool RequestHelp(CWnd& wnd) {
  const std::wstring topic = FindHelpTopic(&wnd);
  if (topic.empty()) return false;
  HelpHandler handler;
  {
    HelpState& s = help_state();
    std::lock_guard g(s.m);
    // Calling a copy after unlocking lets the handler itself call SetHelpHandler without deadlock.
    handler = s.handler;
  }
  if (!handler) return false;
  CWnd* owner = &wnd;
  while (owner->GetParent() && owner->IsChild()) owner = owner->GetParent();
  handler(owner, topic);
  return true;
}

}  // namespace ui
