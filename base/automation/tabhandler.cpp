/*
 * Turns the loosely typed VARIANT arguments of a script into typed calls on the tabs of an object
 * window. Each operation converts its inputs, calls the window and, where it has an out argument,
 * writes it only after the call succeeded. The conversion helpers throw on failure, so they must
 * be called inside com::guard.
 */
#include "base/automation/tabhandler.h"

#include "base/service/propsheet.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace qva {

namespace {

// Follows one level of reference, the form in which scripts pass variables. The result points into
// the caller's data and is valid only as long as the argument.
const VARIANT& deref(const VARIANT& v) {
  return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v;
}

// The text "12" gives 12 and an empty VARIANT gives 0, but an omitted argument cannot be converted
// and throws, unlike in to_text.
LONG to_long(const VARIANT& v) {
  com::Variant c;
  com::throw_if_failed(VariantChangeType(&c, &deref(v), 0, VT_I4));
  return c.lVal;
}

// Empty, null and omitted arguments all become an empty Bstr; the number 5 becomes "5".
com::Bstr to_text(const VARIANT& v) {
  const VARIANT& d = deref(v);
  if (d.vt == VT_EMPTY || d.vt == VT_NULL || (d.vt == VT_ERROR && d.scode == DISP_E_PARAMNOTFOUND)) return {};
  com::Variant c;
  com::throw_if_failed(VariantChangeType(&c, &d, 0, VT_BSTR));
  return com::Bstr(c.bstrVal);
}

// A long out argument: a VT_BYREF VT_I4, or a VT_BYREF VARIANT that gets one.
HRESULT put_long(const VARIANT& out, LONG value) {
  if (out.vt == (VT_BYREF | VT_I4) && out.plVal) {
    *out.plVal = value;
    return S_OK;
  }
  if (out.vt == (VT_BYREF | VT_VARIANT) && out.pvarVal) {
    // Frees a string or object the script's variable still held before the type is overwritten.
    VariantClear(out.pvarVal);
    out.pvarVal->vt = VT_I4;
    out.pvarVal->lVal = value;
    return S_OK;
  }
  // Reached when the script passed a plain value, which leaves nowhere to write.
  return E_POINTER;
}

// The control of a new page handed to an optional out argument.
void put_control(const VARIANT& out, IDispatch* control) {
  if (out.vt == (VT_BYREF | VT_DISPATCH) && out.ppdispVal) {
    if (*out.ppdispVal) (*out.ppdispVal)->Release();
    *out.ppdispVal = control;
    if (control) control->AddRef();
  } else if (out.vt == (VT_BYREF | VT_VARIANT) && out.pvarVal) {
    VariantClear(out.pvarVal);
    out.pvarVal->vt = VT_DISPATCH;
    out.pvarVal->pdispVal = control;
    // The variable needs its own reference, since the caller's made pointer releases its one when
    // the operation ends.
    if (control) control->AddRef();
  }
}

class TabHandler final : public com::Object<IQVATabHandler> {
 public:
  // Stores a plain pointer that does not keep the window alive.
  explicit TabHandler(CPtxObjectPropertyOkno* tabs) : tabs_(tabs) {}

  HRESULT Operation1(VARIANT type, VARIANT progId, VARIANT caption, VARIANT argument, VARIANT control,
                     VARIANT position) override {
    return com::guard([&]() -> HRESULT {
      com::ComPtr<IDispatch> made;
      com::Variant arg;
      // Copies the value behind a reference, so AddPage does not receive a pointer to the script's
      // variable.
      com::throw_if_failed(VariantCopyInd(&arg, &argument));
      HRESULT hr = tabs_->AddPage(to_long(type), to_text(progId), to_text(caption), to_long(position), arg,
                                  made.put());
      if (SUCCEEDED(hr)) put_control(control, made.get());
      return hr;
    });
  }
  HRESULT Operation2(VARIANT caption, VARIANT position, VARIANT progId, VARIANT argument,
                     VARIANT control) override {
    return com::guard([&]() -> HRESULT {
      com::ComPtr<IDispatch> made;
      com::Variant arg;
      com::throw_if_failed(VariantCopyInd(&arg, &argument));
      HRESULT hr = tabs_->AddCaptionedPage(to_text(caption), to_long(position), to_text(progId), arg, made.put());
      if (SUCCEEDED(hr)) put_control(control, made.get());
      return hr;
    });
  }
  HRESULT Operation3(VARIANT index) override {
    return com::guard([&] { return tabs_->RemovePage(to_long(index)); });
  }
  HRESULT Operation4(VARIANT out) override {
    return com::guard([&]() -> HRESULT {
      LONG index = 0;
      HRESULT hr = tabs_->GetActivePage(&index);
      // A bad out argument yields E_POINTER even though the window answered.
      return FAILED(hr) ? hr : put_long(out, index);
    });
  }
  HRESULT Operation5(VARIANT index) override {
    return com::guard([&] { return tabs_->SetActivePage(to_long(index)); });
  }
  HRESULT Operation6(VARIANT out) override {
    return com::guard([&]() -> HRESULT {
      LONG count = 0;
      HRESULT hr = tabs_->GetPageCount(&count);
      return FAILED(hr) ? hr : put_long(out, count);
    });
  }

 private:
  CPtxObjectPropertyOkno* tabs_;
};

}  // namespace

com::ComPtr<IUnknown> MakeTabHandler(CPtxObjectPropertyOkno* tabs) {
  if (!tabs) return {};
  com::ComPtr<TabHandler> handler = com::make<TabHandler>(tabs);
  // Going through IQVATabHandler settles which IUnknown base is meant.
  return com::ComPtr<IUnknown>(static_cast<IUnknown*>(static_cast<IQVATabHandler*>(handler.get())));
}

}  // namespace qva
