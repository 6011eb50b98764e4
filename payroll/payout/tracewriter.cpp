#include "payroll/payout/tracewriter.h"

#include <cstdlib>

#include <cwchar>

#include "platform/com/datetime.h"

namespace payout {

namespace {

constexpr LCID kLocaleEnUs = 0x409;

// An owned BSTR.
struct Text {
  explicit Text(const wchar_t* s) : b(SysAllocString(s ? s : L"")) {
    if (!b) com::throw_error(E_OUTOFMEMORY);
  }
  explicit Text(BSTR taken) : b(taken) {}
  ~Text() { SysFreeString(b); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  BSTR b;
};

// The empty text of the attributes' namespace, local name and type.
BSTR EmptyText() {
  static const Text empty(L"");
  return empty.b;
}

int Length(const wchar_t* s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }

std::wstring CurrencyText(CY value) {
  BSTR out = nullptr;
  com::throw_if_failed(VarBstrFromCy(value, kLocaleEnUs, 0, &out));
  Text t(out);
  return std::wstring(t.b, SysStringLen(t.b));
}

// Stored XML keeps one date form whatever the user's locale: ISO.
std::wstring DateText(DATE value) { return com::date_to_iso(value); }

}  // namespace

std::wstring VariantToTraceText(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4: {
      wchar_t buf[16];
      std::swprintf(buf, 16, L"%ld", static_cast<long>(value.lVal));
      return buf;
    }
    case VT_CY:
      return CurrencyText(value.cyVal);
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

CalcTraceXmlWriter::CalcTraceXmlWriter() : text_(std::make_shared<const std::wstring>()) {}

void CalcTraceXmlWriter::Release() {
  attributeView_.reset();
  attributes_.reset();
  handler_.reset();
  writer_.reset();
}

HRESULT CalcTraceXmlWriter::Begin() {
  return com::guard([&]() -> HRESULT {
    writer_.reset();
    if (FAILED(xml::CreateMXWriter(writer_.put())) || !writer_) {
      writer_.reset();
      com::throw_error(E_POINTER);
    }
    com::throw_if_failed(writer_->put_indent(VARIANT_TRUE));
    handler_ = writer_.query<ISAXContentHandler>();
    if (!handler_) com::throw_error(E_NOINTERFACE);
    attributes_.reset();
    attributeView_.reset();
    if (FAILED(xml::CreateSAXAttributes(attributes_.put())) || !attributes_) {
      attributes_.reset();
      com::throw_error(E_POINTER);
    }
    attributeView_ = attributes_.query<ISAXAttributes>();
    if (!attributeView_) com::throw_error(E_NOINTERFACE);
    open_.clear();
    com::throw_if_failed(handler_->startDocument());
    collecting_ = 1;
    return S_OK;
  });
}

HRESULT CalcTraceXmlWriter::AddAttributeString(const wchar_t* name, const wchar_t* text) {
  if (!collecting_) return S_FALSE;
  Text qname(name);
  Text value(text);
  com::throw_if_failed(attributes_->addAttribute(EmptyText(), EmptyText(), qname.b, EmptyText(), value.b));
  return S_OK;
}

HRESULT CalcTraceXmlWriter::AddAttributeLong(const wchar_t* name, LONG value) {
  if (!collecting_) return S_FALSE;
  return AddAttributeString(name, std::to_wstring(value).c_str());
}

HRESULT CalcTraceXmlWriter::AddAttributeCurrency(const wchar_t* name, CY value) {
  if (!collecting_) return S_FALSE;
  return AddAttributeString(name, CurrencyText(value).c_str());
}

HRESULT CalcTraceXmlWriter::AddAttributeDate(const wchar_t* name, DATE value) {
  if (!collecting_) return S_FALSE;
  return AddAttributeString(name, DateText(value).c_str());
}

HRESULT CalcTraceXmlWriter::AddAttributeBool(const wchar_t* name, BOOL value) {
  if (!collecting_) return S_FALSE;
  return AddAttributeString(name, value ? L"true" : L"false");
}

HRESULT CalcTraceXmlWriter::AddAttributeVariant(const wchar_t* name, VARIANT* value) {
  struct Clear {
    VARIANT* v;
    ~Clear() { if (v) VariantClear(v); }
  } clear{value};
  if (!collecting_) return S_FALSE;
  if (!value) com::throw_error(E_POINTER);
  return AddAttributeString(name, VariantToTraceText(*value).c_str());
}

HRESULT CalcTraceXmlWriter::StartElement(const wchar_t* name) {
  if (!collecting_) return S_FALSE;
  const int n = Length(name);
  com::throw_if_failed(handler_->startElement(L"", 0, name, n, name, n, attributeView_.get()));
  com::throw_if_failed(attributes_->clear());
  open_.emplace_back(name ? name : L"");
  return S_OK;
}

HRESULT CalcTraceXmlWriter::EndElement() {
  if (!collecting_) return S_FALSE;
  return CloseInnermost();
}

HRESULT CalcTraceXmlWriter::CloseInnermost() {
  if (open_.empty()) return E_FAIL;
  const std::wstring& name = open_.back();
  const int n = static_cast<int>(name.size());
  com::throw_if_failed(handler_->endElement(L"", 0, name.c_str(), n, name.c_str(), n));
  open_.pop_back();
  return S_OK;
}

HRESULT CalcTraceXmlWriter::AddElement(const wchar_t* name) {
  if (!collecting_) return S_FALSE;
  HRESULT hr = StartElement(name);
  if (FAILED(hr)) return hr;
  hr = EndElement();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CalcTraceXmlWriter::Finish() {
  return com::guard([&]() -> HRESULT {
    if (!handler_ || !writer_) com::throw_error(E_POINTER);
    while (!open_.empty()) com::throw_if_failed(CloseInnermost());
    com::throw_if_failed(handler_->endDocument());
    com::Variant out;
    com::throw_if_failed(writer_->get_output(&out));
    text_ = std::make_shared<const std::wstring>(out.vt == VT_BSTR && out.bstrVal
                                                    ? std::wstring(out.bstrVal, SysStringLen(out.bstrVal))
                                                    : std::wstring());
    Release();
    collecting_ = 0;
    return S_OK;
  });
}

std::wstring TraceDuration(LONG minutes) {
  wchar_t text[32];
  swprintf(text, 32, L"%ld:%02ld", static_cast<long>(minutes / 60), static_cast<long>(std::labs(minutes % 60)));
  return text;
}

}  // namespace payout
