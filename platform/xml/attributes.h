// The attribute collection of the SAX writer and reader; not exported.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/xml/detail.h"
#include "platform/xml/sax.h"

namespace xml::detail {

inline std::wstring_view sv(const wchar_t* p, int n) {
  return p && n > 0 ? std::wstring_view(p, static_cast<size_t>(n)) : std::wstring_view();
}
inline int len(const std::wstring& s) { return static_cast<int>(s.size()); }

inline HRESULT put_text(const std::wstring& s, const wchar_t** p, int* n) {
  if (!p) return E_POINTER;
  *p = s.c_str();
  if (n) *n = len(s);
  return S_OK;
}

class Attributes final : public IMXAttributes, public ISAXAttributes, public IVBSAXAttributes, Counted {
 public:
  struct Attr {
    std::wstring uri, local, qname, type, value;
  };

  // Filled directly by the reader.
  std::vector<Attr>& items() { return items_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_of<IMXAttributes>())
      *ppv = static_cast<IMXAttributes*>(this);
    else if (riid == iid_of<ISAXAttributes>())
      *ppv = static_cast<ISAXAttributes*>(this);
    else if (riid == iid_of<IVBSAXAttributes>())
      *ppv = static_cast<IVBSAXAttributes*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return add_ref(); }
  ULONG Release() override {
    ULONG n = release_ref();
    if (!n) delete this;
    return n;
  }

  // IMXAttributes
  HRESULT addAttribute(BSTR uri, BSTR local, BSTR qname, BSTR type, BSTR value) override {
    Attr a{std::wstring(in(uri)), std::wstring(in(local)), std::wstring(in(qname)),
           type ? std::wstring(in(type)) : std::wstring(L"CDATA"), std::wstring(in(value))};
    if (a.qname.empty()) a.qname = a.local;
    if (a.local.empty()) {
      size_t colon = a.qname.find(L':');
      a.local = colon == std::wstring::npos ? a.qname : a.qname.substr(colon + 1);
    }
    items_.push_back(std::move(a));
    return S_OK;
  }
  HRESULT clear() override {
    items_.clear();
    return S_OK;
  }

  // ISAXAttributes
  HRESULT getLength(int* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<int>(items_.size());
    return S_OK;
  }
  HRESULT getURI(int i, const wchar_t** uri, int* n) override {
    return valid(i) ? put_text(items_[size_t(i)].uri, uri, n) : E_INVALIDARG;
  }
  HRESULT getLocalName(int i, const wchar_t** local, int* n) override {
    return valid(i) ? put_text(items_[size_t(i)].local, local, n) : E_INVALIDARG;
  }
  HRESULT getQName(int i, const wchar_t** qname, int* n) override {
    return valid(i) ? put_text(items_[size_t(i)].qname, qname, n) : E_INVALIDARG;
  }
  HRESULT getName(int i, const wchar_t** uri, int* cu, const wchar_t** local, int* cl, const wchar_t** qname,
                  int* cq) override {
    if (!valid(i)) return E_INVALIDARG;
    if (!uri || !local || !qname) return E_POINTER;
    put_text(items_[size_t(i)].uri, uri, cu);
    put_text(items_[size_t(i)].local, local, cl);
    return put_text(items_[size_t(i)].qname, qname, cq);
  }
  HRESULT getIndexFromName(const wchar_t* uri, int cu, const wchar_t* local, int cl, int* index) override {
    if (!index) return E_POINTER;
    *index = by_name(sv(uri, cu), sv(local, cl));
    return *index >= 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT getIndexFromQName(const wchar_t* qname, int cq, int* index) override {
    if (!index) return E_POINTER;
    *index = by_qname(sv(qname, cq));
    return *index >= 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT getType(int i, const wchar_t** type, int* n) override {
    return valid(i) ? put_text(items_[size_t(i)].type, type, n) : E_INVALIDARG;
  }
  HRESULT getTypeFromName(const wchar_t* uri, int cu, const wchar_t* local, int cl, const wchar_t** type,
                          int* n) override {
    return getType(by_name(sv(uri, cu), sv(local, cl)), type, n);
  }
  HRESULT getTypeFromQName(const wchar_t* qname, int cq, const wchar_t** type, int* n) override {
    return getType(by_qname(sv(qname, cq)), type, n);
  }
  HRESULT getValue(int i, const wchar_t** value, int* n) override {
    return valid(i) ? put_text(items_[size_t(i)].value, value, n) : E_INVALIDARG;
  }
  HRESULT getValueFromName(const wchar_t* uri, int cu, const wchar_t* local, int cl, const wchar_t** value,
                           int* n) override {
    return getValue(by_name(sv(uri, cu), sv(local, cl)), value, n);
  }
  HRESULT getValueFromQName(const wchar_t* qname, int cq, const wchar_t** value, int* n) override {
    return getValue(by_qname(sv(qname, cq)), value, n);
  }

  // IVBSAXAttributes
  HRESULT get_length(int* length) override { return getLength(length); }
  HRESULT getURI(int i, BSTR* uri) override { return valid(i) ? out(uri, items_[size_t(i)].uri) : E_INVALIDARG; }
  HRESULT getLocalName(int i, BSTR* local) override {
    return valid(i) ? out(local, items_[size_t(i)].local) : E_INVALIDARG;
  }
  HRESULT getQName(int i, BSTR* qname) override {
    return valid(i) ? out(qname, items_[size_t(i)].qname) : E_INVALIDARG;
  }
  HRESULT getIndexFromName(BSTR uri, BSTR local, int* index) override {
    if (!index) return E_POINTER;
    *index = by_name(in(uri), in(local));
    return *index >= 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT getIndexFromQName(BSTR qname, int* index) override {
    if (!index) return E_POINTER;
    *index = by_qname(in(qname));
    return *index >= 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT getType(int i, BSTR* type) override { return valid(i) ? out(type, items_[size_t(i)].type) : E_INVALIDARG; }
  HRESULT getTypeFromName(BSTR uri, BSTR local, BSTR* type) override {
    return getType(by_name(in(uri), in(local)), type);
  }
  HRESULT getTypeFromQName(BSTR qname, BSTR* type) override { return getType(by_qname(in(qname)), type); }
  HRESULT getValue(int i, BSTR* value) override {
    return valid(i) ? out(value, items_[size_t(i)].value) : E_INVALIDARG;
  }
  HRESULT getValueFromName(BSTR uri, BSTR local, BSTR* value) override {
    return getValue(by_name(in(uri), in(local)), value);
  }
  HRESULT getValueFromQName(BSTR qname, BSTR* value) override { return getValue(by_qname(in(qname)), value); }

 private:
  bool valid(int i) const { return i >= 0 && static_cast<size_t>(i) < items_.size(); }
  int by_name(std::wstring_view uri, std::wstring_view local) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].uri == uri && items_[i].local == local) return static_cast<int>(i);
    return -1;
  }
  int by_qname(std::wstring_view qname) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].qname == qname) return static_cast<int>(i);
    return -1;
  }

  std::vector<Attr> items_;
};

}  // namespace xml::detail
