// com_error, the thread's error information and the error-info object.
#include "platform/com/error.h"

#include <cstdio>

#include "platform/com/object.h"
#include "platform/com/variant.h"

// The failure code an error-info object of this layer was set for.
struct IErrorInfoCode : IUnknown {
  virtual HRESULT GetCode(HRESULT* code) = 0;

 protected:
  // Not public, so the object can only go away through Release.
  ~IErrorInfoCode() = default;
};
PAVENTO_IID(IErrorInfoCode, "{5B0C2F61-7A43-4E0E-9C1D-2E6B8D9A4F17}");

namespace com {
namespace {

// One object serves both sides: it is filled through ICreateErrorInfo and read through IErrorInfo.
// IErrorInfoCode adds the failure code, which neither of the standard interfaces carries.
class ErrorInfo final : public Object<IErrorInfo, ICreateErrorInfo, IErrorInfoCode> {
 public:
  // The failure the information was set for; S_OK when it was made through
  // CreateErrorInfo alone.
  HRESULT code = S_OK;
  HRESULT GetCode(HRESULT* out) override {
    if (!out) return E_POINTER;
    *out = code;
    return S_OK;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return give(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return give(description_, description); }
  HRESULT GetHelpFile(BSTR* file) override { return give(help_file_, file); }
  HRESULT GetHelpContext(DWORD* context) override {
    if (!context) return E_INVALIDARG;
    *context = help_context_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return take(source, &source_); }
  HRESULT SetDescription(LPOLESTR description) override { return take(description, &description_); }
  HRESULT SetHelpFile(LPOLESTR file) override { return take(file, &help_file_); }
  HRESULT SetHelpContext(DWORD context) override {
    help_context_ = context;
    return S_OK;
  }

 private:
  // The caller owns the returned BSTR. Empty text comes back as an empty string and not as null,
  // so null can only mean that memory ran out.
  static HRESULT give(const std::wstring& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // Null text clears the field. The assignment may throw, which HR_TRY turns into an HRESULT.
  static HRESULT take(LPCOLESTR text, std::wstring* to) {
    HR_TRY
      *to = text ? text : L"";
      return S_OK;
    HR_CATCH
  }

  GUID guid_ = GUID_NULL;
  std::wstring source_;
  std::wstring description_;
  std::wstring help_file_;
  DWORD help_context_ = 0;
};

// The thread's error information slot.
ComPtr<IErrorInfo>& error_slot() {
  // Each thread has its own slot, so no lock is needed; information left in it is released when
  // the thread ends.
  thread_local ComPtr<IErrorInfo> slot;
  return slot;
}

// For E_ACCESSDENIED with the text "Brak" this gives "Brak (HRESULT 0x80070005)"; without a text
// only the code part remains.
std::string make_what(HRESULT hr, const std::wstring& description) {
  char code[32];
  std::snprintf(code, sizeof code, "HRESULT 0x%08X", static_cast<unsigned>(hr));
  if (description.empty()) return code;
  return to_utf8(description) + " (" + code + ")";
}

}  // namespace

// what_ is built from the members, because the parameter has been moved from by then. It therefore
// has to stay declared after hr_ and description_.
com_error::com_error(HRESULT hr, std::wstring description)
    : hr_(hr), description_(std::move(description)), what_(make_what(hr_, description_)) {}

void throw_if_failed(HRESULT hr, std::wstring_view description) {
  if (FAILED(hr)) throw_error(hr, description);
}

void throw_error(HRESULT hr, std::wstring_view description) {
  // A given description leaves the thread's slot untouched; only an empty one takes, and so
  // clears, what is there.
  std::wstring text = description.empty() ? take_error_description() : std::wstring(description);
  throw com_error(hr, std::move(text));
}

HRESULT set_error_info(HRESULT hr, std::wstring_view description, REFIID iid, std::wstring_view source) {
  ComPtr<ICreateErrorInfo> create;
  // Failing to make the object must not hide the real failure: hr is returned and the slot keeps
  // its earlier content.
  if (FAILED(CreateErrorInfo(create.put()))) return hr;
  // The setters want a writable, null-terminated string, which a string_view does not promise.
  std::wstring d(description), s(source);
  create->SetDescription(d.data());
  create->SetSource(s.data());
  create->SetGUID(iid);
  // Answering IErrorInfoCode shows that the object is this layer's ErrorInfo, which is what makes
  // the downcast valid.
  if (ComPtr<IErrorInfoCode> own = create.query<IErrorInfoCode>()) static_cast<ErrorInfo*>(own.get())->code = hr;
  ComPtr<IErrorInfo> info = create.query<IErrorInfo>();
  SetErrorInfo(0, info.get());
  return hr;
}

HRESULT error_info_code(IErrorInfo* info) {
  if (!info) return S_OK;
  ComPtr<IErrorInfoCode> own;
  HRESULT code = S_OK;
  // An object of another origin does not answer this interface, and code stays S_OK.
  if (SUCCEEDED(info->QueryInterface(iid_of<IErrorInfoCode>(), own.put_void())) && own) own->GetCode(&code);
  return code;
}

std::wstring take_error_description_of(HRESULT hr) {
  // Looks at the slot directly, since GetErrorInfo would empty it before the code could be
  // compared. Information set for E_FAIL stays in place when hr is E_ACCESSDENIED.
  ComPtr<IErrorInfo>& slot = error_slot();
  if (!slot || !FAILED(hr)) return {};
  const HRESULT code = error_info_code(slot.get());
  if (code != hr && code != S_OK) return {};
  return take_error_description();
}

std::wstring take_error_description() {
  ComPtr<IErrorInfo> info;
  // The information is gone from the slot from here on, even when reading its description fails.
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return {};
  Bstr text;
  if (FAILED(info->GetDescription(text.put()))) return {};
  return text.str();
}

}  // namespace com

extern "C" {

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  com::error_slot() = info;
  return S_OK;
}

// Moves the slot's reference to the caller, who has to release it; a second call finds nothing and
// returns S_FALSE.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *info = com::error_slot().detach();
  return *info ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_INVALIDARG;
  return com::create_instance<com::ErrorInfo>(nullptr, iid_of<ICreateErrorInfo>(), reinterpret_cast<void**>(out));
}

}  // extern "C"
