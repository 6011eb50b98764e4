#include "host/cashdoc.h"

#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/controls.h"

namespace host {

namespace {

class CashDocument final : public com::Object<IHostCashDocument, IPtxItem, IPtxData> {
 public:
  // IPtxItem
  HRESULT New(IUnknown* provider, VARIANT creation) override {
    if (!provider) return E_POINTER;
    is_new_ = true;
    Note(L"New " + com::Variant(creation).to_wstring());
    return S_OK;
  }
  HRESULT Load(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return S_OK; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return S_OK; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return S_FALSE; }
  HRESULT CanDelete() override { return S_FALSE; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = is_new_ ? 1 : 0;
    return S_OK;
  }
  HRESULT GetKeptText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return S_OK;
  }
  // IPtxData: never stored.
  HRESULT GetId(VARIANT* id) override {
    if (!id) return E_POINTER;
    VariantInit(id);
    return S_OK;
  }
  HRESULT IsLocked(LONG* locked) override {
    if (!locked) return E_POINTER;
    *locked = 0;
    return S_OK;
  }
  HRESULT GetRecordset(LONG, IUnknown**) override { return E_NOTIMPL; }
  // IHostCashDocument
  HRESULT SetDate(DATE date) override { return Set(L"5 " + com::date_to_iso(date).substr(0, 10)); }
  HRESULT SetKind(LONG kind) override { return Set(L"12 " + std::to_wstring(kind)); }
  HRESULT SetDirection(LONG direction) override { return Set(L"14 " + std::to_wstring(direction)); }
  HRESULT SetAmount(CY amount) override { return Set(L"18 " + ui::CCurrencyEdit::Format(amount, 2)); }
  HRESULT Describe(BSTR* text) override {
    if (!text) return E_POINTER;
    std::wstring t;
    for (const std::wstring& line : journal_) t += line + L"\n";
    *text = SysAllocString(t.c_str());
    return S_OK;
  }

 private:
  HRESULT Set(std::wstring line) {
    if (!is_new_) return E_UNEXPECTED;
    Note(std::move(line));
    return S_OK;
  }
  void Note(std::wstring line) { journal_.push_back(std::move(line)); }

  bool is_new_ = false;
  std::vector<std::wstring> journal_;
};

}  // namespace

DWORD register_cash_document() {
  return com::register_class(CLSID_HostCashDocument, L"Host.DokumentKasowy.1", L"Host.DokumentKasowy",
                             [](REFIID r, void** p) { return com::create_instance<CashDocument>(nullptr, r, p); });
}

}  // namespace host
