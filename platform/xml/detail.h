// Helpers shared by the parts of the XML layer; not exported.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <libxml/xmlerror.h>
#include <libxml/xmlstring.h>

#include "platform/xml/dom.h"

namespace xml::detail {

// Text conversions at the libxml2 edge.
using com::from_utf8;
using com::to_utf8;
inline std::wstring from_xml(const xmlChar* text) {
  return text ? from_utf8(reinterpret_cast<const char*>(text)) : std::wstring();
}
inline const xmlChar* xc(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// A BSTR argument as text (null is empty).
inline std::wstring_view in(BSTR s) { return s ? std::wstring_view(s, std::wcslen(s)) : std::wstring_view(); }
HRESULT out(BSTR* target, std::wstring_view text);

// A character allowed by XML 1.0 (Char production)?
inline bool valid_char(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}
// Every character allowed?
bool valid_chars(std::wstring_view text);
// An XML Name?
bool valid_name(std::wstring_view name);

// Returns hr with the description set as the thread's error information.
HRESULT fail(HRESULT hr, std::wstring_view description);
HRESULT check_text(std::wstring_view text);   // S_OK or XML_E_INVALIDCHAR
HRESULT check_name(std::wstring_view name);   // S_OK or XML_E_INVALIDNAME

// libxml2 errors of one operation. The first error (not warning) is kept.
struct ErrorSink {
  bool failed = false;
  std::wstring message;
  int line = 0;
  int column = 0;
  void add(const xmlError* error);
  // "line L, column C: message" (or just the message without a line).
  std::wstring reason() const;
};
void sink_error(void* sink, xmlErrorPtr error);  // a structured error handler over an ErrorSink

// Sends the libxml2 errors raised on this thread during its life into a sink
// instead of stderr; restores the previous handlers at the end.
class ErrorScope {
 public:
  explicit ErrorScope(ErrorSink* sink);
  ~ErrorScope();
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  xmlStructuredErrorFunc prev_structured_;
  void* prev_structured_ctx_;
  xmlGenericErrorFunc prev_generic_;
  void* prev_generic_ctx_;
};

// libxml2 set up once per process.
void init_libxml();

// A parse error object: S_OK for a success.
com::ComPtr<IXMLDOMParseError> make_parse_error(HRESULT code, std::wstring reason, int line, int column);

// IUnknown of the objects of this layer over Bases (interfaces, or classes
// built on them): the count starts at one and the last Release deletes.
template <class... Bases>
class Counted : public Bases... {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }

 protected:
  Counted() = default;
  virtual ~Counted() = default;

  // QueryInterface answering First (also as IUnknown) and each of Rest.
  template <class First, class... Rest>
  HRESULT query(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    void* p = nullptr;
    if (riid == IID_IUnknown || riid == iid_of<First>())
      p = static_cast<First*>(this);
    else
      (void)((riid == iid_of<Rest>() && (p = static_cast<Rest*>(this))) || ...);
    *ppv = p;
    if (!p) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Puts a new reference of p (as Itf) into *out.
template <class Itf, class T>
HRESULT give(T* p, Itf** out) {
  Itf* itf = static_cast<Itf*>(p);
  if (itf) itf->AddRef();
  *out = itf;
  return S_OK;
}

}  // namespace xml::detail
