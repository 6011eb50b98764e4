// The attribute collection of the SAX writer and reader; not exported.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/xml/detail.h"
#include "platform/xml/sax.h"

namespace xml::detail {

// Keeps a list of XML attributes and answers queries by position, by namespace URI and local name,
// or by qualified name. Adding an attribute copies its texts into one shared buffer and records
// where each lies; the getters turn those positions back into pointers or BSTRs. A value or type
// asked for by name is first resolved to an index and then fetched by the index getter, which does
// the range check. Pointers handed out lead straight into the buffer, so use them before the next
// add or clear.
inline std::wstring_view sv(const wchar_t* p, int n) {
  // A null pointer or a length of zero or less gives an empty view; the length is not worked out
  // from a terminating zero.
  return p && n > 0 ? std::wstring_view(p, static_cast<size_t>(n)) : std::wstring_view();
}
inline int len(const std::wstring& s) { return static_cast<int>(s.size()); }


class Attributes final : public Counted<IMXAttributes, ISAXAttributes, IVBSAXAttributes> {
 public:
  // Appends an attribute. An empty qualified name is the local name; an
  // empty local name is the qualified name without its prefix.
  void add(std::wstring_view uri, std::wstring_view local, std::wstring_view qname, std::wstring_view type,
           std::wstring_view value) {
    // Must come before the name is kept and searched for a colon, since both use the defaulted
    // value.
    if (qname.empty()) qname = local;
    Attr a;
    a.uri = keep(uri);
    a.qname = keep(qname);
    if (local.empty()) {
      // The first colon ends the prefix. For "a:b" it is at 1, so skip is 2 and the local name is
      // one character long; without a colon the whole name is taken.
      size_t colon = qname.find(L':');
      size_t skip = colon == std::wstring_view::npos ? 0 : colon + 1;
      // Shares the tail of the stored qualified name instead of a second copy; the zero after that
      // name ends this one too.
      a.local = Span{a.qname.at + skip, a.qname.n - skip};
    } else {
      a.local = keep(local);
    }
    a.type = keep(type);
    a.value = keep(value);
    items_.push_back(a);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return query<IMXAttributes, ISAXAttributes, IVBSAXAttributes>(riid, ppv);
  }

  // IMXAttributes
  HRESULT addAttribute(BSTR uri, BSTR local, BSTR qname, BSTR type, BSTR value) override {
    // Only a null type becomes CDATA here; callers of add() must pass the type themselves.
    add(in(uri), in(local), in(qname), type ? in(type) : std::wstring_view(L"CDATA"), in(value));
    return S_OK;
  }
  HRESULT clear() override {
    // Both go together: the spans in items_ are offsets into arena_ and mean nothing once it is
    // emptied.
    items_.clear();
    arena_.clear();
    return S_OK;
  }

  // ISAXAttributes
  HRESULT getLength(int* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<int>(items_.size());
    return S_OK;
  }
  HRESULT getURI(int i, const wchar_t** uri, int* n) override {
    return valid(i) ? give_text(items_[size_t(i)].uri, uri, n) : E_INVALIDARG;
  }
  HRESULT getLocalName(int i, const wchar_t** local, int* n) override {
    return valid(i) ? give_text(items_[size_t(i)].local, local, n) : E_INVALIDARG;
  }
  HRESULT getQName(int i, const wchar_t** qname, int* n) override {
    return valid(i) ? give_text(items_[size_t(i)].qname, qname, n) : E_INVALIDARG;
  }
  HRESULT getName(int i, const wchar_t** uri, int* cu, const wchar_t** local, int* cl, const wchar_t** qname,
                  int* cq) override {
    if (!valid(i)) return E_INVALIDARG;
    // Checked up front so that nothing is written when one of the pointers is missing; the three
    // lengths are optional.
    if (!uri || !local || !qname) return E_POINTER;
    give_text(items_[size_t(i)].uri, uri, cu);
    give_text(items_[size_t(i)].local, local, cl);
    return give_text(items_[size_t(i)].qname, qname, cq);
  }
  HRESULT getIndexFromName(const wchar_t* uri, int cu, const wchar_t* local, int cl, int* index) override {
    if (!index) return E_POINTER;
    *index = by_name(sv(uri, cu), sv(local, cl));
    // On a miss the caller gets -1 in index as well as the error.
    return *index >= 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT getIndexFromQName(const wchar_t* qname, int cq, int* index) override {
    if (!index) return E_POINTER;
    *index = by_qname(sv(qname, cq));
    return *index >= 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT getType(int i, const wchar_t** type, int* n) override {
    return valid(i) ? give_text(items_[size_t(i)].type, type, n) : E_INVALIDARG;
  }
  HRESULT getTypeFromName(const wchar_t* uri, int cu, const wchar_t* local, int cl, const wchar_t** type,
                          int* n) override {
    // A name that is not found arrives as index -1, which getType rejects with E_INVALIDARG.
    return getType(by_name(sv(uri, cu), sv(local, cl)), type, n);
  }
  HRESULT getTypeFromQName(const wchar_t* qname, int cq, const wchar_t** type, int* n) override {
    return getType(by_qname(sv(qname, cq)), type, n);
  }
  HRESULT getValue(int i, const wchar_t** value, int* n) override {
    return valid(i) ? give_text(items_[size_t(i)].value, value, n) : E_INVALIDARG;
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
  HRESULT getURI(int i, BSTR* uri) override { return valid(i) ? out(uri, text(items_[size_t(i)].uri)) : E_INVALIDARG; }
  HRESULT getLocalName(int i, BSTR* local) override {
    return valid(i) ? out(local, text(items_[size_t(i)].local)) : E_INVALIDARG;
  }
  HRESULT getQName(int i, BSTR* qname) override {
    return valid(i) ? out(qname, text(items_[size_t(i)].qname)) : E_INVALIDARG;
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
  HRESULT getType(int i, BSTR* type) override { return valid(i) ? out(type, text(items_[size_t(i)].type)) : E_INVALIDARG; }
  HRESULT getTypeFromName(BSTR uri, BSTR local, BSTR* type) override {
    return getType(by_name(in(uri), in(local)), type);
  }
  HRESULT getTypeFromQName(BSTR qname, BSTR* type) override { return getType(by_qname(in(qname)), type); }
  HRESULT getValue(int i, BSTR* value) override {
    return valid(i) ? out(value, text(items_[size_t(i)].value)) : E_INVALIDARG;
  }
  HRESULT getValueFromName(BSTR uri, BSTR local, BSTR* value) override {
    return getValue(by_name(in(uri), in(local)), value);
  }
  HRESULT getValueFromQName(BSTR qname, BSTR* value) override { return getValue(by_qname(in(qname)), value); }

 private:
  bool valid(int i) const { return i >= 0 && static_cast<size_t>(i) < items_.size(); }
  // Linear search with exact, case-sensitive comparison. add() does not reject duplicates, so the
  // first match wins and a later one can be reached only by index.
  int by_name(std::wstring_view uri, std::wstring_view local) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (text(items_[i].uri) == uri && text(items_[i].local) == local) return static_cast<int>(i);
    return -1;
  }
  int by_qname(std::wstring_view qname) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (text(items_[i].qname) == qname) return static_cast<int>(i);
    return -1;
  }

  // The texts live in one buffer, each followed by a zero.
  struct Span {
    size_t at = 0, n = 0;
  };
  struct Attr {
    Span uri, local, qname, type, value;
  };
  // Takes the offset before appending. In an empty buffer "ab" gets {0, 2} and fills three places
  // with its zero, so the next text starts at 3.
  Span keep(std::wstring_view t) {
    Span s{arena_.size(), t.size()};
    arena_.append(t);
    arena_.push_back(L'\0');
    return s;
  }
  // The view ends before the zero and is valid only while arena_ is unchanged.
  std::wstring_view text(Span s) const { return std::wstring_view(arena_.data() + s.at, s.n); }
  // Gives a pointer into arena_, not a copy, so the caller must not free it. An empty text still
  // yields a pointer to its zero, never null.
  HRESULT give_text(Span s, const wchar_t** p, int* n) const {
    if (!p) return E_POINTER;
    *p = arena_.data() + s.at;
    if (n) *n = static_cast<int>(s.n);
    return S_OK;
  }

  std::wstring arena_;
  std::vector<Attr> items_;
};

}  // namespace xml::detail
