#include "host/provider_faces.h"

#include <mutex>

#include "host/itf/parameters.h"
#include "host/payroll/itf.h"

namespace host {

namespace {

struct SwitchLog {
  std::mutex lock;
  std::vector<LONG> employees;
};
SwitchLog& switch_log() {
  static SwitchLog log;
  return log;
}

class ProviderFaces
    : public InstancePartOf<IHostProviderFep, IHostProviderTransferA, IHostProviderTransferB, IHostContextSwitch> {
 public:
  using InstancePartOf::InstancePartOf;

  IUnknown* find(REFIID riid) override {
    IUnknown* face = InstancePartOf::find(riid);
    if (riid == iid_of<IHostContextSwitch>()) return face;
    if (!face || !in_profile(riid)) return nullptr;
    return face;
  }

  // IHostContextSwitch: recorded; the host's windows are not here.
  HRESULT SwitchToEmployee(LONG employee) override {
    std::lock_guard guard(switch_log().lock);
    switch_log().employees.push_back(employee);
    return S_OK;
  }

 private:
  // A profile that cannot be read offers nothing.
  bool in_profile(REFIID riid) const {
    VARIANT_BOOL present = VARIANT_FALSE;
    com::Bstr entry(com::to_wstring(riid));
    return SUCCEEDED(instance().HasProfileEntry(entry, &present)) && present == VARIANT_TRUE;
  }
};

}  // namespace

std::vector<LONG> employee_context_switches() {
  std::lock_guard guard(switch_log().lock);
  return switch_log().employees;
}

void clear_employee_context_switches() {
  std::lock_guard guard(switch_log().lock);
  switch_log().employees.clear();
}

std::unique_ptr<InstancePart> make_provider_faces(HostInstance& instance) {
  return std::make_unique<ProviderFaces>(instance);
}

}  // namespace host
