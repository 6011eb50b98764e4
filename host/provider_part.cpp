/*
 * Joins the data provider to the instance by COM aggregation: the part owns the inner object,
 * which gets the instance as its outer one, and find hands out its interfaces.
 */
#include "host/provider_part.h"

#include "host/data/provider.h"
#include "platform/com/error.h"

namespace host {

namespace {

class ProviderPart final : public InstancePart {
 public:
  explicit ProviderPart(HostInstance& instance) : InstancePart(instance) {
    com::throw_if_failed(data::create_data_provider(&instance.connection(), &instance.connection_select(),
                                                    outer(), inner_.put()));
  }
  ~ProviderPart() override { inner_.reset(); }

  IUnknown* find(REFIID riid) override {
    // Other ids are refused before the inner object is asked, so the instance offers nothing else
    // the provider may implement.
    if (!(riid == IID_IPtxDataFactory) && !(riid == IID_IHostDataSets)) return nullptr;
    void* p = nullptr;
    if (FAILED(inner_->QueryInterface(riid, &p)) || !p) return nullptr;
    auto* unknown = static_cast<IUnknown*>(p);
    unknown->Release();  // the reference went to the instance; the part lives as long
    return unknown;
  }

 private:
  com::ComPtr<IUnknown> inner_;
};

}  // namespace

std::unique_ptr<InstancePart> make_data_provider_part(HostInstance& instance) {
  return std::make_unique<ProviderPart>(instance);
}

void use_host_data_provider() { set_data_provider_maker(&make_data_provider_part); }

}  // namespace host
