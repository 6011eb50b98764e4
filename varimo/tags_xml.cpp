// VARIANT values in XML elements, typed by a dt attribute.
#include "varimo/tags_xml.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/com/datetime.h"

namespace {

constexpr wchar_t kTypeAttribute[] = L"dt";

// One integer type: its tag, its dt name and its range. min is signed and max unsigned so that the
// same row type can hold both INT64_MIN and UINT64_MAX.
struct IntegerType {
  VARTYPE vt;
  const wchar_t* name;
  int64_t min;
  uint64_t max;
};

// Both lookups below scan this table. A type added here also needs a case in integer_text, or it
// is written with empty text, and one in parse_integer, or it never reads back.
constexpr IntegerType kIntegers[] = {
    {VT_I1, L"i1", INT8_MIN, INT8_MAX},     {VT_I2, L"i2", INT16_MIN, INT16_MAX},
    {VT_I4, L"i4", INT32_MIN, INT32_MAX},   {VT_I8, L"i8", INT64_MIN, INT64_MAX},
    {VT_UI1, L"ui1", 0, UINT8_MAX},         {VT_UI2, L"ui2", 0, UINT16_MAX},
    {VT_UI4, L"ui4", 0, UINT32_MAX},        {VT_UI8, L"ui8", 0, UINT64_MAX},
};

const IntegerType* integer_type(VARTYPE vt) {
  // VT_INT and VT_UINT have no rows of their own: a VT_INT value is written with dt "i4" and comes
  // back as VT_I4.
  if (vt == VT_INT) vt = VT_I4;
  if (vt == VT_UINT) vt = VT_UI4;
  for (const auto& t : kIntegers)
    if (t.vt == vt) return &t;
  return nullptr;
}

const IntegerType* integer_type(std::wstring_view name) {
  for (const auto& t : kIntegers)
    if (name == t.name) return &t;
  return nullptr;
}

std::wstring integer_text(const VARIANT& v) {
  // Switches on the value's own tag, not on the table row's, so VT_INT and VT_UINT need their own
  // cases here.
  switch (v.vt) {
    case VT_I1: return std::to_wstring(static_cast<int>(v.cVal));
    case VT_I2: return std::to_wstring(v.iVal);
    case VT_I4: return std::to_wstring(v.lVal);
    case VT_INT: return std::to_wstring(v.intVal);
    case VT_I8: return std::to_wstring(v.llVal);
    case VT_UI1: return std::to_wstring(v.bVal);
    case VT_UI2: return std::to_wstring(v.uiVal);
    case VT_UI4: return std::to_wstring(v.ulVal);
    case VT_UINT: return std::to_wstring(v.uintVal);
    case VT_UI8: return std::to_wstring(v.ullVal);
    default: return {};
  }
}

// A decimal integer: an optional '-', then digits only, within the type's range.
bool parse_integer(std::wstring_view text, const IntegerType& t, VARIANT* out) {
  bool negative = false;
  if (!text.empty() && text.front() == L'-') {
    negative = true;
    text.remove_prefix(1);
  }
  // A lone "-" is empty by now. UINT64_MAX has 20 digits, so a longer text is out of range or
  // padded with zeros, and both are refused.
  if (text.empty() || text.size() > 20) return false;
  uint64_t magnitude = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - L'0');
    // Tested before multiplying, so the product cannot wrap: after 1844674407370955161 a digit 5
    // still fits and gives UINT64_MAX, while a 6 is refused.
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // For i1, min is -128, so this gives 127 + 1 = 128: "-128" passes and "-129" does not.
    const uint64_t limit = static_cast<uint64_t>(-(t.min + 1)) + 1;  // |min| without overflow
    // The unsigned types take "-0" but no other negative text.
    if (t.min == 0 ? magnitude != 0 : magnitude > limit) return false;
  } else if (magnitude > t.max) {
    return false;
  }
  // The subtraction is unsigned and wraps by definition, so a magnitude of 2^63 becomes INT64_MIN
  // without negating a signed value. The unsigned cases below use magnitude instead of s.
  const int64_t s = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  // Overwrites out without freeing what it held, so the caller must pass an empty VARIANT. Refused
  // text returns before this point and leaves out untouched.
  VariantInit(out);
  out->vt = t.vt;
  switch (t.vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(s); break;
    case VT_I2: out->iVal = static_cast<SHORT>(s); break;
    case VT_I4: out->lVal = static_cast<LONG>(s); break;
    case VT_I8: out->llVal = s; break;
    case VT_UI1: out->bVal = static_cast<BYTE>(magnitude); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(magnitude); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(magnitude); break;
    case VT_UI8: out->ullVal = magnitude; break;
    default: return false;
  }
  return true;
}

// The element's text and type name of a value.
HRESULT encode(const VARIANT& v, std::wstring* text, std::wstring* type) {
  // type stays empty for a text, which tells XmlAddElementWithText to write no dt. A null BSTR
  // counts as empty text.
  if (v.vt == VT_BSTR) {
    *text = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
    return S_OK;
  }
  if (const IntegerType* t = integer_type(v.vt)) {
    *text = integer_text(v);
    *type = t->name;
    return S_OK;
  }
  switch (v.vt) {
    case VT_CY: {
      com::Bstr s;
      // The invariant locale matches the one XmlGetElementValue parses with: a CY of 12345678
      // units becomes "1234.5678" under any user settings.
      HRESULT hr = VarBstrFromCy(v.cyVal, LOCALE_INVARIANT, 0, s.put());
      if (FAILED(hr)) return hr;
      *text = s.str();
      *type = L"cy";
      return S_OK;
    }
    case VT_DATE:
      *text = com::date_to_iso(v.date);
      // Empty text from date_to_iso is taken as a date that cannot be written.
      if (text->empty()) return E_INVALIDARG;
      *type = L"dateTime";
      return S_OK;
    case VT_BOOL:
      *text = v.boolVal ? L"1" : L"0";
      *type = L"boolean";
      return S_OK;
    case VT_R8:
    case VT_R4: {
      com::Variant s;
      HRESULT hr = VariantChangeType(&s, &v, 0, VT_BSTR);
      if (FAILED(hr)) return hr;
      *text = s.bstrVal ? std::wstring(s.bstrVal, SysStringLen(s.bstrVal)) : std::wstring();
      *type = v.vt == VT_R8 ? L"r8" : L"r4";
      return S_OK;
    }
    case VT_NULL:
      // The text stays empty, so dt alone tells a null from an empty string.
      type->assign(L"null");
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

HRESULT XmlAddElementWithText(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name,
                              const VARIANT& value, LCID /*lcid*/, IXMLDOMElement** element) {
  // Cleared before any check, so that the caller holds null after every failure.
  if (element) *element = nullptr;
  if (!document || !parent || !name) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::Variant v;
    // Follows a VT_BYREF value to what it points at; encode compares whole tags and would refuse
    // the reference itself.
    HRESULT hr = VariantCopyInd(&v, &value);
    if (FAILED(hr)) return hr;
    std::wstring text, type;
    hr = encode(v, &text, &type);
    if (FAILED(hr)) return hr;
    // The element is complete before it joins the tree, so a failure in any step up to there
    // leaves parent unchanged.
    com::ComPtr<IXMLDOMElement> e;
    com::Bstr tag(name);
    hr = document->createElement(tag, e.put());
    if (FAILED(hr)) return hr;
    if (!type.empty()) {
      com::Bstr attribute(kTypeAttribute), type_text(type);
      hr = e->setAttribute(attribute, type_text);
      if (FAILED(hr)) return hr;
    }
    if (!text.empty()) {
      com::Bstr content(text);
      hr = e->put_text(content);
      if (FAILED(hr)) return hr;
    }
    com::ComPtr<IXMLDOMNode> appended;
    hr = parent->appendChild(e.get(), appended.put());
    if (FAILED(hr)) return hr;
    // Hands this reference to the caller; without a receiver, e releases it on return.
    if (element) *element = e.detach();
    return S_OK;
  });
}

HRESULT XmlGetElementValue(IXMLDOMNode* element, VARIANT* value) {
  if (!element || !value) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::Bstr text;
    HRESULT hr = element->get_text(text.put());
    if (FAILED(hr)) return hr;
    std::wstring type;
    // A node that does not offer the element interface has no dt to read, and its text is returned
    // as VT_BSTR.
    if (com::ComPtr<IXMLDOMElement> e = com::ComPtr<IXMLDOMNode>(element).query<IXMLDOMElement>()) {
      com::Variant attribute;
      com::Bstr attribute_name(kTypeAttribute);
      hr = e->getAttribute(attribute_name, &attribute);
      if (FAILED(hr)) return hr;
      // When dt is absent, type stays empty and selects the plain text branch.
      if (attribute.vt == VT_BSTR) type = attribute.to_wstring();
    }
    // The result is built here and reaches value only at the end, so the caller's old value
    // survives every error.
    com::Variant out;
    const std::wstring_view t = text.view();
    if (type.empty()) {
      out = com::Variant(t);
    } else if (const IntegerType* it = integer_type(type)) {
      if (!parse_integer(t, *it, &out)) return DISP_E_TYPEMISMATCH;
    } else if (type == L"cy") {
      CY cy{};
      if (t.empty() || FAILED(VarCyFromStr(text.c_str(), LOCALE_INVARIANT, 0, &cy))) return DISP_E_TYPEMISMATCH;
      out = com::Variant(cy);
    } else if (type == L"dateTime") {
      DATE d = 0;
      if (!com::date_from_iso(t, &d)) return DISP_E_TYPEMISMATCH;
      out = com::Variant::from_date(d);
    } else if (type == L"boolean") {
      if (t != L"1" && t != L"0") return DISP_E_TYPEMISMATCH;
      out = com::Variant(t == L"1");
    } else if (type == L"r8" || type == L"r4") {
      com::Variant s(t);
      if (t.empty() || FAILED(VariantChangeType(&out, &s, 0, type == L"r8" ? VT_R8 : VT_R4)))
        return DISP_E_TYPEMISMATCH;
    } else if (type == L"null") {
      out = com::Variant::null();
    } else {
      return DISP_E_BADVARTYPE;
    }
    // Frees the old content first, since the assignment simply overwrites it. value must therefore
    // be an initialised VARIANT on entry; afterwards the caller owns the new content.
    VariantClear(value);
    *value = out.detach();
    return S_OK;
  });
}
