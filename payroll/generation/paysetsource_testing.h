// For tests of a payout's generation from a pay set: the answers a pay-set
// generator gives the payout it makes while its run stands at one pay set
// (the list, the pay set, no script runner, whether time records may be
// settled), without the run around it.
#pragma once

#include "payroll/generators/faces.h"
#include "platform/com/object.h"

namespace payroll::testing {

class PaySetSource : public com::Object<IGeneratorWyplat_Base, IGeneratorWyplat_FromZP> {
 public:
  PaySetSource(LONG list, LONG paySet, bool allowTimeRecords = true)
      : list_(list), paySet_(paySet), allow_(allowTimeRecords) {}

  HRESULT get_IdBiezacegoObiektu(LONG* id) override { return Give(id, paySet_); }
  HRESULT get_ScriptsRunner(IUnknown** runner) override { return runner ? S_OK : E_INVALIDARG; }
  HRESULT get_IdListyPlac(LONG* id) override { return Give(id, list_); }
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* on) override {
    if (!on) return E_INVALIDARG;
    *on = allow_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  static HRESULT Give(LONG* out, LONG value) {
    if (!out) return E_INVALIDARG;
    *out = value;
    return S_OK;
  }
  LONG list_, paySet_;
  bool allow_;
};

// The source as the creation argument of a payout's New.
inline com::ComPtr<IUnknown> MakePaySetSource(LONG list, LONG paySet) {
  auto s = com::make<PaySetSource>(list, paySet);
  return com::ComPtr<IUnknown>(static_cast<IGeneratorWyplat_Base*>(s.get()));
}

}  // namespace payroll::testing
