/*
 * Makes one new list from the pay sets a caller has gathered, and previews numbering text through
 * a COM component. The caller attaches an instance first, then adds or loads pay sets into a
 * table, and the generating call passes that table's rows to the inherited run. Month, template
 * and connection are inherited and read at each add or load, so a row is judged by what they hold
 * at that moment.
 */
#include "payroll/generators/generators.h"
#include "payroll/generators/listdata.h"
#include "payroll/generators/paysets.h"

namespace payroll::generators {

HRESULT PreviewNumberingText(IUnknown* instance, IUnknown* document, LONG format, std::wstring& text) {
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> unk;
    HRESULT hr = CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = OleRun(unk.get()))) return hr;
    com::ComPtr<IPtxNumbering> numbering = unk.query<IPtxNumbering>();
    if (!numbering) return E_NOINTERFACE;
    BSTR b = nullptr;
    hr = numbering->PreviewNumber(instance, document, format, &b);
    // Takes hold of the string before the result is tested, so one handed back along with a
    // failure is released too.
    com::Bstr held = com::Bstr::attach(b);
    if (FAILED(hr)) return hr;
    // Reached on success alone, so a failed preview leaves the caller's old text as it was.
    text = std::wstring(held.view());
    return S_OK;
  });
}

namespace {

class CCoGeneratorWyplat1 : public ListDataGenerator<IDaneNumeracjiPQV, IGeneratorWyplat1, IGeneratorWyplat_Base,
                                                      IGeneratorWyplat_LP, IGeneratorWyplat_FromZP, IListaPlacDane> {
 public:
  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* instance) override {
    return com::guard([&]() -> HRESULT {
      const HRESULT hr = AttachForMonth(instance);
      if (FAILED(hr)) return hr;
      paySets_.Prepare();
      return S_OK;
    });
  }
  HRESULT Generate(VARIANT_BOOL, IUnknown* report) override {
    if (!SourcesReady()) return E_FAIL;
    return RunNewList(static_cast<IGeneratorWyplat1*>(this), paySets_.rows(), L"Id", 0, GEN_E_NOTHINGTOGENERATE,
                      report);
  }

  // IGeneratorWyplat_FromZP
  HRESULT GetPaySets(IUnknown** out) override {
    // Tested before attachment, so a null out gives E_INVALIDARG even on an unattached generator.
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!SourcesReady()) return E_FAIL;
    return paySets_.Give(out);
  }
  HRESULT AddPaySet(LONG id, VARIANT_BOOL onlyIfFree) override {
    if (!SourcesReady() || !connection_) return E_FAIL;
    return paySets_.Add(*connection_, ContractSource::View, id, onlyIfFree != VARIANT_FALSE, month_, templateId_);
  }
  HRESULT LoadPaySets(VARIANT_BOOL) override {
    if (!SourcesReady() || !connection_) return E_FAIL;
    return paySets_.Load(*connection_, ContractSource::View, instance_.get(), month_, templateId_);
  }
  HRESULT RemovePaySet(LONG id) override {
    if (!SourcesReady()) return E_FAIL;
    return paySets_.Remove(id);
  }
  HRESULT RemoveAllPaySets() override {
    if (!SourcesReady()) return E_FAIL;
    return paySets_.RemoveAll();
  }

 protected:
  // An instance alone is not enough: putref_Instance prepares the table after attaching, so a
  // failed first attach leaves it unprepared.
  bool SourcesReady() const override { return instance_ && paySets_.Prepared(); }
  HRESULT ClearSources() override { return RemoveAllPaySets(); }

 private:
  PaySetTable paySets_;
};

}  // namespace

HRESULT CreateGeneratorWyplat1(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat1>(outer, riid, ppv);
}

}  // namespace payroll::generators
