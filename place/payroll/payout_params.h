// The creation parameters of a payout: the payroll list and the employment
// contract it is made for. A new object holds 0 for both.
#pragma once

#include "platform/com/com.h"
#include "platform/com/object.h"

struct IWyplataNowaParam : IUnknown {
  virtual HRESULT get_IdLP(LONG* pVal) = 0;      // 3
  virtual HRESULT put_IdLP(LONG newVal) = 0;     // 4
  virtual HRESULT get_IdUmowy(LONG* pVal) = 0;   // 5
  virtual HRESULT put_IdUmowy(LONG newVal) = 0;  // 6

 protected:
  ~IWyplataNowaParam() = default;
};
PAVENTO_IID(IWyplataNowaParam, "{95B82B0B-C8FA-48CB-A193-943467702ABF}");

namespace vedor::payroll {

class CCoWyplataNowaParam final : public com::Object<IWyplataNowaParam> {
 public:
  HRESULT get_IdLP(LONG* pVal) override { return copy(list_, pVal); }
  HRESULT put_IdLP(LONG newVal) override {
    list_ = newVal;
    return S_OK;
  }
  HRESULT get_IdUmowy(LONG* pVal) override { return copy(contract_, pVal); }
  HRESULT put_IdUmowy(LONG newVal) override {
    contract_ = newVal;
    return S_OK;
  }

 private:
  static HRESULT copy(LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  LONG list_ = 0;
  LONG contract_ = 0;
};

inline HRESULT CreateWyplataNowaParam(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoWyplataNowaParam>(outer, riid, ppv);
}

}  // namespace vedor::payroll
