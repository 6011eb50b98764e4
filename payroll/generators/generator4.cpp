/*
 * Pays contracts and components picked by the caller onto a payroll list that already exists. The
 * order is attach, choose the list, pick contracts and components, then generate; the tables
 * prepared on attaching carry the choices to the run.
 */
#include "payroll/generators/chosen.h"
#include "payroll/generators/generators.h"
#include "varimo/messages.h"

namespace payroll::generators {

namespace {

using Generator4Base =
    GeneratorBaseObject<IGeneratorWyplat4, IGeneratorWyplat_Base, IGeneratorWyplat_Wyp, IGeneratorWyplat_FromSP>;

class CCoGeneratorWyplat4 : public ChosenSource<Generator4Base> {
 public:
  // IGeneratorWyplat4
  HRESULT put_IdUmowy(LONG id) override {
    sourceId_ = id;
    return S_OK;
  }
  HRESULT get_IdUmowy(LONG* id) override { return get_IdBiezacegoObiektu(id); }
  HRESULT put_Ekzo(IUnknown* runner) override { return HandRunner(runner); }

  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* instance) override {
    return com::guard([&]() -> HRESULT {
      HRESULT hr = AttachConnection(instance);
      if (FAILED(hr)) return hr;
      return tables_.Prepare();
    });
  }
  HRESULT put_IdListyPlac(LONG id) override { return ChooseExistingList(id); }
  HRESULT GetListNumber(BSTR* number) override { return GiveListNumber(number); }
  HRESULT Generate(VARIANT_BOOL, IUnknown* report) override {
    if (!IsReady()) return E_FAIL;
    // A list that choosing it refused takes no payouts, whoever chose it.
    if (HRESULT refused = ListRefusal(); FAILED(refused)) return refused;
    return RunIntoList(static_cast<IGeneratorWyplat4*>(this), tables_.contracts(), L"Id", 3, GEN_E_NOCONTRACT,
                       report);
  }

 protected:
  // Unlike generator 2, this also asks for a list id of at least 1. A refused list keeps its id
  // and so passes here, which is why Generate checks ListRefusal separately.
  bool IsReady() const override { return instance_ && tables_.Prepared() && listId_ >= 1; }
};

}  // namespace

HRESULT CreateGeneratorWyplat4(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat4>(outer, riid, ppv);
}

}  // namespace payroll::generators
