#include "payroll/payout/tracewriter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/com/datetime.h"

namespace payout {

namespace {

// Decimal digits of a number into out (room for 21); gives their count.
size_t NumberText(long long value, wchar_t* out) {
  const uint64_t a = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  size_t n = 0;
  if (value < 0) out[n++] = L'-';
  return n + com::digits_text(a, out + n);
}

// "h:mm"; the hours keep their sign, the minutes are written without one.
size_t DurationText(LONG minutes, wchar_t* out) {
  size_t n = NumberText(minutes / 60, out);
  const long rest = std::labs(static_cast<long>(minutes % 60));
  out[n++] = L':';
  out[n++] = static_cast<wchar_t>(L'0' + rest / 10);
  out[n++] = static_cast<wchar_t>(L'0' + rest % 10);
  return n;
}

// Stored XML keeps one date form whatever the user's locale: ISO.
std::wstring DateText(DATE value) { return com::date_to_iso(value); }

// The length of the last tracking text, reserved for the next one with an
// eighth more so that its text does not grow (and the whole be copied): the
// payouts' texts are of a size, give or take a little.
std::atomic<size_t> lastLength{0};

std::wstring_view View(const wchar_t* s) { return s ? std::wstring_view(s) : std::wstring_view(); }

}  // namespace

std::wstring VariantToTraceText(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4: {
      wchar_t text[24];
      return std::wstring(text, NumberText(value.lVal, text));
    }
    case VT_CY: {
      wchar_t text[com::kCurrencyTextSize];
      return std::wstring(text, com::currency_text(value.cyVal, text));
    }
    case VT_DATE:
      return DateText(value.date);
    case VT_BSTR:
      return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
    case VT_BOOL:
      return value.boolVal == VARIANT_TRUE ? L"true" : L"false";
    default:
      return L"???";
  }
}

std::wstring TraceDuration(LONG minutes) {
  wchar_t text[32];
  return std::wstring(text, DurationText(minutes, text));
}

CalcTraceXmlWriter::CalcTraceXmlWriter() : text_(std::make_shared<const std::wstring>()) { xml_.set_indent(true); }

HRESULT CalcTraceXmlWriter::Begin() {
  xml_.start_document();
  const size_t last = lastLength.load(std::memory_order_relaxed);
  xml_.output().reserve(std::min<size_t>(last + last / 8, size_t{1} << 20));
  begun_ = true;
  collecting_ = 1;
  return S_OK;
}

HRESULT CalcTraceXmlWriter::Attribute(std::wstring_view name, std::wstring_view text) {
  xml_.attribute(name, text);
  return S_OK;
}

HRESULT CalcTraceXmlWriter::AddAttributeString(std::wstring_view name, const wchar_t* text) {
  if (!collecting_) return S_FALSE;
  return Attribute(name, View(text));
}

HRESULT CalcTraceXmlWriter::AddAttributeLong(std::wstring_view name, LONG value) {
  if (!collecting_) return S_FALSE;
  wchar_t text[24];
  return Attribute(name, std::wstring_view(text, NumberText(value, text)));
}

HRESULT CalcTraceXmlWriter::AddAttributeCurrency(std::wstring_view name, CY value) {
  if (!collecting_) return S_FALSE;
  wchar_t text[com::kCurrencyTextSize];
  return Attribute(name, std::wstring_view(text, com::currency_text(value, text)));
}

HRESULT CalcTraceXmlWriter::AddAttributeDate(std::wstring_view name, DATE value) {
  if (!collecting_) return S_FALSE;
  return Attribute(name, DateText(value));
}

HRESULT CalcTraceXmlWriter::AddAttributeBool(std::wstring_view name, BOOL value) {
  if (!collecting_) return S_FALSE;
  return Attribute(name, value ? std::wstring_view(L"true") : std::wstring_view(L"false"));
}

HRESULT CalcTraceXmlWriter::AddAttributeDuration(std::wstring_view name, LONG minutes) {
  if (!collecting_) return S_FALSE;
  wchar_t text[32];
  return Attribute(name, std::wstring_view(text, DurationText(minutes, text)));
}

HRESULT CalcTraceXmlWriter::AddAttributeVariant(std::wstring_view name, VARIANT* value) {
  struct Clear {
    VARIANT* v;
    ~Clear() { if (v) VariantClear(v); }
  } clear{value};
  if (!collecting_) return S_FALSE;
  if (!value) com::throw_error(E_POINTER);
  return Attribute(name, VariantToTraceText(*value));
}

HRESULT CalcTraceXmlWriter::StartElement(std::wstring_view name) {
  if (!collecting_) return S_FALSE;
  com::throw_if_failed(xml_.start(name));
  return S_OK;
}

HRESULT CalcTraceXmlWriter::EndElement() {
  if (!collecting_) return S_FALSE;
  return CloseInnermost();
}

HRESULT CalcTraceXmlWriter::CloseInnermost() {
  if (!xml_.depth()) return E_FAIL;
  com::throw_if_failed(xml_.end());
  return S_OK;
}

HRESULT CalcTraceXmlWriter::AddElement(std::wstring_view name) {
  if (!collecting_) return S_FALSE;
  com::throw_if_failed(xml_.element(name, {}));
  return S_OK;
}

HRESULT CalcTraceXmlWriter::Finish() {
  return com::guard([&]() -> HRESULT {
    if (!begun_) com::throw_error(E_POINTER);
    while (xml_.depth()) com::throw_if_failed(CloseInnermost());
    com::throw_if_failed(xml_.end_document());
    lastLength.store(xml_.output().size(), std::memory_order_relaxed);
    text_ = std::make_shared<const std::wstring>(std::move(xml_.output()));
    xml_.output().clear();
    begun_ = false;
    collecting_ = 0;
    return S_OK;
  });
}

}  // namespace payout
