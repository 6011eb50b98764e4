#include "platform/ui/clipboard.h"

#include <mutex>

namespace ui {

namespace {
std::mutex& clipboard_guard() {
  static std::mutex m;
  return m;
}
std::wstring& clipboard_text() {
  static std::wstring text;
  return text;
}
}  // namespace

void SetClipboardText(std::wstring text) {
  std::lock_guard lock(clipboard_guard());
  clipboard_text() = std::move(text);
}

std::wstring GetClipboardText() {
  std::lock_guard lock(clipboard_guard());
  return clipboard_text();
}

bool IsClipboardTextAvailable() {
  std::lock_guard lock(clipboard_guard());
  return !clipboard_text().empty();
}

void EmptyClipboard() {
  std::lock_guard lock(clipboard_guard());
  clipboard_text().clear();
}

}  // namespace ui
