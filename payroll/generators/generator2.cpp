/*
 * Pays contracts and components picked by the caller onto one payroll list that the run itself
 * makes. Attaching must come first: it prepares the tables that the choices, the readiness checks
 * and the run share, and until then Generate returns E_FAIL. The base templates hold the month,
 * the list data and the run.
 */
#include "payroll/generators/chosen.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/listdata.h"

namespace payroll::generators {

namespace {

using Generator2Base = ListDataGenerator<IDaneNumeracjiPQV, IGeneratorWyplat2, IGeneratorWyplat_Base,
                                         IGeneratorWyplat_LP, IGeneratorWyplat_FromSP, IListaPlacDane>;

class CCoGeneratorWyplat2 : public ChosenSource<Generator2Base> {
 public:
  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* instance) override {
    return com::guard([&]() -> HRESULT {
      const HRESULT hr = AttachForMonth(instance);
      if (FAILED(hr)) return hr;
      return tables_.Prepare();
    });
  }
  HRESULT Generate(VARIANT_BOOL, IUnknown* report) override {
    if (!IsReady()) return E_FAIL;
    return RunNewList(static_cast<IGeneratorWyplat2*>(this), tables_.contracts(), L"Id", 2, GEN_E_NOCONTRACT, report);
  }
  // Income of another year is not the current payroll month's.
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* on) override {
    if (!on) return E_INVALIDARG;
    *on = currentMonth_ && !incomeOtherYear_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 protected:
  bool IsReady() const override { return instance_ && tables_.Prepared(); }
  bool SourcesReady() const override { return IsReady(); }
  HRESULT ClearSources() override {
    // Contracts go first; if that fails, its error is returned and the chosen components are left
    // as they were, since the second call is not made.
    HRESULT hr = UsunUmowy();
    return FAILED(hr) ? hr : UsunSkladniki();
  }
};

}  // namespace

HRESULT CreateGeneratorWyplat2(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat2>(outer, riid, ppv);
}

}  // namespace payroll::generators
