#include "payroll/generators/faces.h"
#include "payroll/generators/generators.h"
#include "platform/com/object.h"

namespace payroll::generators {

namespace {

// The creation parameter of a payroll-calculator payout: its contract and,
// when the host sets one, its list; it generates nothing itself.
class CCoGeneratorWyplatKalkulatorPlacowy
    : public com::Object<IGeneratorWyplatKalkulatorPlacowy, IGeneratorWyplat_Base> {
 public:
  // IGeneratorWyplatKalkulatorPlacowy
  HRESULT put_IdUmowy(LONG id) override {
    contract_ = id;
    return S_OK;
  }
  HRESULT get_IdUmowy(LONG* id) override {
    if (!id) return E_INVALIDARG;
    *id = contract_;
    return S_OK;
  }

  // IGeneratorWyplat_Base: what the calculator payout reads, the rest E_NOTIMPL
  HRESULT get_IdBiezacegoObiektu(LONG* id) override { return get_IdUmowy(id); }
  HRESULT get_ScriptsRunner(IUnknown** runner) override { return runner ? E_NOTIMPL : E_INVALIDARG; }
  HRESULT get_IdListyPlac(LONG* id) override {
    if (!id) return E_INVALIDARG;
    *id = list_;
    return S_OK;
  }
  HRESULT put_IdListyPlac(LONG id) override {
    list_ = id;
    return S_OK;
  }
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* on) override {
    if (!on) return E_INVALIDARG;
    *on = VARIANT_FALSE;
    return S_OK;
  }

 private:
  LONG contract_ = 0;
  LONG list_ = -1;
};

}  // namespace

HRESULT CreateGeneratorWyplatKalkulatorPlacowy(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplatKalkulatorPlacowy>(outer, riid, ppv);
}

}  // namespace payroll::generators
