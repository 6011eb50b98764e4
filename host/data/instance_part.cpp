#include "host/data/instance_part.h"

#include "host/data/provider.h"
#include "platform/com/error.h"

namespace host::data {

namespace {

class ProviderPart final : public host::InstancePart {
 public:
  explicit ProviderPart(host::HostInstance& instance) : InstancePart(instance) {
    com::throw_if_failed(create_data_provider(&instance.connection(), &instance.connection_select(), outer(),
                                              inner_.put()));
  }
  IUnknown* find(REFIID riid) override {
    if (riid == IID_IUnknown) return nullptr;
    IUnknown* p = nullptr;
    if (FAILED(inner_->QueryInterface(riid, reinterpret_cast<void**>(&p))) || !p) return nullptr;
    p->Release();  // the reference went to the instance, which outlives the call
    return p;
  }

 private:
  com::ComPtr<IUnknown> inner_;
};

}  // namespace

std::unique_ptr<host::InstancePart> make_instance_part(host::HostInstance& instance) {
  return std::make_unique<ProviderPart>(instance);
}

void install() { host::set_data_provider_maker(&make_instance_part); }

}  // namespace host::data
