#include "host/sink.h"

#include "platform/ui/dialog.h"

namespace host {

int MessageSink::show(HostMessage message) {
  ui::CWnd* owner = message.owner ? ui::CWnd::FromHandle(message.owner) : nullptr;
  if (!owner) owner = fallback_;
  messages_.push_back(message);
  const size_t index = messages_.size() - 1;
  const int answer = ui::ShowMessageBox(owner, message.text, message.title, message.style);
  messages_[index].answer = answer;
  return answer;
}

}  // namespace host
