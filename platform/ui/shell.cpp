/*
 * Records the addresses given to ShellOpen() in one list for the whole process; one mutex guards
 * adding, copying out and clearing, so callers on several threads get a consistent snapshot.
 */
#include "platform/ui/shell.h"

#include <mutex>

namespace ui {

namespace {
std::mutex& guard() {
  static std::mutex m;
  return m;
}
std::vector<std::wstring>& opened() {
  static std::vector<std::wstring> v;
  return v;
}
}  // namespace

HRESULT ShellOpen(const std::wstring& address) {
  if (address.empty()) return E_INVALIDARG;
  std::lock_guard lock(guard());
  opened().push_back(address);
  return S_OK;
}

std::vector<std::wstring> ShellOpenedAddresses() {
  std::lock_guard lock(guard());
  return opened();
}

void ClearShellOpenedAddresses() {
  std::lock_guard lock(guard());
  opened().clear();
}

}  // namespace ui
