// Test fixtures of objects with custom tabs: the host's product profile, and
// custom-tab data whose steps all succeed, for a fixture to build on.
#pragma once

#include <string>

#include "base/object/custom.h"
#include "platform/com/object.h"

namespace pavento::testing {

// The product of the host: an ERP one or not, custom tabs in its profile or not.
class ProductHost final : public com::Object<IHostProduct> {
 public:
  ProductHost(bool erp, bool customTabs) : erp_(erp), customTabs_(customTabs) {}
  HRESULT IsERP(VARIANT_BOOL* v) override { *v = erp_ ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
  HRESULT IsPK(VARIANT_BOOL* v) override { *v = VARIANT_FALSE; return S_OK; }
  HRESULT GetFlagCount(LONG* n) override { *n = 0; return S_OK; }
  HRESULT GetProgramDbVersion(BSTR* v) override { *v = nullptr; return E_NOTIMPL; }
  HRESULT HasProfileEntry(BSTR entry, VARIANT_BOOL* present) override {
    *present = customTabs_ && entry && std::wstring(entry) == kCustomTabsComponent ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  bool erp_;
  bool customTabs_;
};

class QuietTabData : public CCustomTabData {
 public:
  HRESULT InitNew() override { return S_OK; }
  HRESULT Load(LONG) override { return S_OK; }
  HRESULT CopyFrom(LONG) override { return S_OK; }
  HRESULT BeginEdit() override { return S_OK; }
  HRESULT CancelEdit() override { return S_OK; }
  HRESULT Validate() override { return S_OK; }
  HRESULT OnDataWritten() override { return S_OK; }
  HRESULT OnDataDeleted() override { return S_OK; }
};

}  // namespace pavento::testing
