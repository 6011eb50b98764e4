// Bstr and Variant: owning wrappers of BSTR and VARIANT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/api.h"

namespace com {

class PAVENTO_API Bstr {
 public:
  Bstr() = default;
  Bstr(const wchar_t* text) : s_(text ? SysAllocString(text) : nullptr) {}
  Bstr(std::wstring_view text) : s_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr(const std::wstring& text) : Bstr(std::wstring_view(text)) {}
  Bstr(const Bstr& o) : s_(o.s_ ? SysAllocStringLen(o.s_, SysStringLen(o.s_)) : nullptr) {}
  Bstr(Bstr&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  ~Bstr() { SysFreeString(s_); }
  Bstr& operator=(Bstr o) noexcept { std::swap(s_, o.s_); return *this; }

  static Bstr attach(BSTR s) { Bstr b; b.s_ = s; return b; }
  BSTR detach() { return std::exchange(s_, nullptr); }
  BSTR copy() const { return s_ ? SysAllocStringLen(s_, SysStringLen(s_)) : nullptr; }
  BSTR get() const { return s_; }
  BSTR* put() { SysFreeString(s_); s_ = nullptr; return &s_; }
  UINT length() const { return SysStringLen(s_); }
  bool empty() const { return length() == 0; }
  std::wstring str() const { return s_ ? std::wstring(s_, SysStringLen(s_)) : std::wstring(); }
  std::wstring_view view() const { return s_ ? std::wstring_view(s_, SysStringLen(s_)) : std::wstring_view(); }
  const wchar_t* c_str() const { return s_ ? s_ : L""; }
  operator BSTR() const { return s_; }

 private:
  BSTR s_ = nullptr;
};

// A wide text kept behind room for a BSTR's length word, so that it can be
// lent as a BSTR with no copy made. The room comes first in chars(); write
// the text after it.
class PAVENTO_API LendableText {
 public:
  static constexpr size_t kRoom = sizeof(uint64_t) / sizeof(wchar_t);
  LendableText() : s_(kRoom, L'\0') {}
  std::wstring& chars() { return s_; }
  std::wstring_view view() const { return std::wstring_view(s_).substr(kRoom); }
  bool empty() const { return s_.size() <= kRoom; }
  // The text as a BSTR, valid until the text next changes or moves; it is
  // never to be freed (lend it by reference: VT_BYREF | VT_BSTR).
  BSTR lend();

 private:
  std::wstring s_;
};

// Variant: a VARIANT that clears itself. Layout-compatible with VARIANT.
class PAVENTO_API Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const VARIANT& v) { VariantInit(this); VariantCopy(this, &v); }
  Variant(const Variant& v) : Variant(static_cast<const VARIANT&>(v)) {}
  Variant(Variant&& v) noexcept { *static_cast<VARIANT*>(this) = v; VariantInit(&v); }
  ~Variant() { VariantClear(this); }
  Variant& operator=(const Variant& v) { if (this != &v) VariantCopy(this, &v); return *this; }
  Variant& operator=(const VARIANT& v) { if (this != &v) VariantCopy(this, &v); return *this; }
  Variant& operator=(Variant&& v) noexcept {
    if (this != &v) { VariantClear(this); *static_cast<VARIANT*>(this) = v; VariantInit(&v); }
    return *this;
  }

  Variant(int32_t v) { VariantInit(this); vt = VT_I4; lVal = v; }
  Variant(int16_t v) { VariantInit(this); vt = VT_I2; iVal = v; }
  Variant(double v) { VariantInit(this); vt = VT_R8; dblVal = v; }
  Variant(bool v) { VariantInit(this); vt = VT_BOOL; boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
  Variant(CY v) { VariantInit(this); vt = VT_CY; cyVal = v; }
  Variant(const wchar_t* s) { VariantInit(this); vt = VT_BSTR; bstrVal = SysAllocString(s ? s : L""); }
  Variant(std::wstring_view s) { VariantInit(this); vt = VT_BSTR; bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }
  Variant(const std::wstring& s) : Variant(std::wstring_view(s)) {}
  Variant(IUnknown* p) { VariantInit(this); vt = VT_UNKNOWN; punkVal = p; if (p) p->AddRef(); }
  Variant(IDispatch* p);

  static Variant null() { Variant v; v.vt = VT_NULL; return v; }
  static Variant from_date(DATE d) { Variant v; v.vt = VT_DATE; static_cast<VARIANT&>(v).date = d; return v; }
  static Variant currency(int64_t tenThousandths) { Variant v; v.vt = VT_CY; v.cyVal.int64 = tenThousandths; return v; }
  static Variant error(SCODE code) { Variant v; v.vt = VT_ERROR; v.scode = code; return v; }
  // The "missing optional argument" marker.
  static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
  // Takes over the contents of a VARIANT; the source is left empty.
  static Variant attach(VARIANT& src) { Variant v; *static_cast<VARIANT*>(&v) = src; VariantInit(&src); return v; }

  void clear() { VariantClear(this); }
  VARIANT detach() { VARIANT r = *this; VariantInit(this); return r; }
  bool is_empty() const { return vt == VT_EMPTY; }
  bool is_null() const { return vt == VT_NULL; }
  bool is_empty_or_null() const { return vt == VT_EMPTY || vt == VT_NULL; }
  bool is_missing() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }

  // Conversions through VariantChangeType; throw com_error on failure.
  int32_t to_long() const;
  int16_t to_short() const;
  double to_double() const;
  bool to_bool() const;
  CY to_cy() const;
  DATE to_date() const;
  std::wstring to_wstring() const;
  // As above, but a failure gives the HRESULT.
  HRESULT change_type(VARTYPE vt, Variant* out) const;

  friend bool operator==(const Variant& a, const Variant& b);
};

static_assert(sizeof(Variant) == sizeof(VARIANT));

// Same type and same value: texts by content, objects by identity, arrays
// element by element.
PAVENTO_API bool operator==(const Variant& a, const Variant& b);

// The decimal digits of a number into out (room for 20); gives their count.
PAVENTO_API size_t digits_text(uint64_t value, wchar_t* out);
// A currency amount's text as the conversions to text write it: "." before
// the decimals, trailing zeros dropped, no grouping ("-1234.5"). Writes at
// most kCurrencyTextSize characters, no terminating zero; gives their count.
constexpr size_t kCurrencyTextSize = 24;
PAVENTO_API size_t currency_text(CY value, wchar_t* out);

}  // namespace com
