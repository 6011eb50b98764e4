// The host's message sink: every message the system reports to the host
// (slot 24 of the instance, and the refusals told through slots 13 and 16)
// is recorded and shown to the user as a message box of the UI model.
#pragma once

#include <string>
#include <vector>

#include "host/itf/constants.h"
#include "platform/ui/wnd.h"

namespace host {

struct HostMessage {
  enum class Source { Message, RefusedRight, RefusedFunction };
  Source source = Source::Message;
  std::wstring title;
  std::wstring text;
  HWND owner = nullptr;
  UINT style = 0;    // the message box style it was shown with
  int answer = 0;    // the button that closed it
};

class MessageSink {
 public:
  // Shown over owner; without one (or when it is gone) over fallback.
  explicit MessageSink(ui::CWnd* fallback = nullptr) : fallback_(fallback) {}
  void set_fallback(ui::CWnd* fallback) { fallback_ = fallback; }

  // Records the message, then shows it; returns the answer.
  int show(HostMessage message);

  const std::vector<HostMessage>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  ui::CWnd* fallback_;
  std::vector<HostMessage> messages_;
};

}  // namespace host
