// The SAX attribute collection and the streaming writer.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/xml/attributes.h"

namespace xml::detail {
namespace {

using com::ComPtr;

// Appends t with its markup escaped; in an attribute value also the quotes
// and the white space that parsing would normalise.
void escape(std::wstring& o, std::wstring_view t, bool attribute) {
  size_t from = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const wchar_t* rep = nullptr;
    switch (t[i]) {
      case L'&': rep = L"&amp;"; break;
      case L'<': rep = L"&lt;"; break;
      case L'>': rep = L"&gt;"; break;
      case L'\r': rep = L"&#13;"; break;
      case L'"': if (attribute) rep = L"&quot;"; break;
      case L'\'': if (attribute) rep = L"&apos;"; break;
      case L'\t': if (attribute) rep = L"&#9;"; break;
      case L'\n': if (attribute) rep = L"&#10;"; break;
      default: break;
    }
    if (!rep) continue;
    o.append(t.substr(from, i - from));
    o.append(rep);
    from = i + 1;
  }
  o.append(t.substr(from));
}

bool white(std::wstring_view t) {
  for (wchar_t c : t)
    if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') return false;
  return true;
}

class Writer final : public Counted<IMXWriter, ISAXContentHandler, IVBSAXContentHandler> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return query<IMXWriter, ISAXContentHandler, IVBSAXContentHandler>(riid, ppv);
  }

  // IMXWriter
  HRESULT put_output(VARIANT dest) override {
    if (dest.vt == VT_EMPTY) {
      stream_ = nullptr;
    } else if ((dest.vt == VT_UNKNOWN || dest.vt == VT_DISPATCH) && dest.punkVal) {
      ComPtr<ISequentialStream> s;
      if (FAILED(dest.punkVal->QueryInterface(iid_of<ISequentialStream>(), s.put_void())))
        return fail(E_INVALIDARG, L"The output object is not a stream.");
      stream_ = s;
    } else {
      return fail(E_INVALIDARG, L"The output must be empty (text) or a stream.");
    }
    buf_.clear();
    return S_OK;
  }
  HRESULT get_output(VARIANT* dest) override {
    if (!dest) return E_POINTER;
    VariantInit(dest);
    if (stream_) {
      dest->vt = VT_UNKNOWN;
      dest->punkVal = stream_.get();
      stream_->AddRef();
      return S_OK;
    }
    dest->vt = VT_BSTR;
    return out(&dest->bstrVal, buf_);
  }
  HRESULT get_indent(VARIANT_BOOL* indent) override {
    if (!indent) return E_POINTER;
    *indent = indent_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_indent(VARIANT_BOOL indent) override {
    indent_ = indent != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_omitXMLDeclaration(VARIANT_BOOL* omit) override {
    if (!omit) return E_POINTER;
    *omit = omit_decl_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_omitXMLDeclaration(VARIANT_BOOL omit) override {
    omit_decl_ = omit != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT flush() override {
    if (!stream_ || buf_.empty()) return S_OK;
    std::string bytes = to_utf8(buf_);
    size_t done = 0;
    while (done < bytes.size()) {
      ULONG written = 0;
      auto chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
      HRESULT hr = stream_->Write(bytes.data() + done, chunk, &written);
      if (FAILED(hr)) return fail(hr, L"The XML could not be written to the stream.");
      if (written == 0) return fail(STG_E_WRITEFAULT, L"The stream took no bytes.");
      done += written;
    }
    buf_.clear();
    return S_OK;
  }

  // ISAXContentHandler
  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override {
    open_.clear();
    pending_ = false;
    root_done_ = false;
    if (!stream_) buf_.clear();
    if (!omit_decl_) buf_ += L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    started_ = !omit_decl_;
    return S_OK;
  }
  HRESULT endDocument() override {
    if (!open_.empty())
      return fail(XML_E_WRITERSTATE, L"The document ends while the element \"" + open_.back().name + L"\" is open.");
    return flush();
  }
  HRESULT startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return not_written(); }
  HRESULT endPrefixMapping(const wchar_t*, int) override { return not_written(); }
  HRESULT startElement(const wchar_t*, int, const wchar_t* local, int cl, const wchar_t* qname, int cq,
                       ISAXAttributes* attributes) override {
    std::wstring_view name = cq > 0 ? sv(qname, cq) : sv(local, cl);
    views_.clear();
    if (attributes) {
      int n = 0;
      if (HRESULT hr = attributes->getLength(&n); FAILED(hr)) return hr;
      for (int i = 0; i < n; ++i) {
        const wchar_t *q = nullptr, *v = nullptr;
        int nq = 0, nv = 0;
        if (HRESULT hr = attributes->getQName(i, &q, &nq); FAILED(hr)) return hr;
        if (HRESULT hr = attributes->getValue(i, &v, &nv); FAILED(hr)) return hr;
        views_.emplace_back(sv(q, nq), sv(v, nv));
      }
    }
    return start(name);
  }
  HRESULT endElement(const wchar_t*, int, const wchar_t* local, int cl, const wchar_t* qname, int cq) override {
    return end(cq > 0 ? sv(qname, cq) : sv(local, cl));
  }
  HRESULT characters(const wchar_t* chars, int n) override { return text(sv(chars, n)); }
  HRESULT ignorableWhitespace(const wchar_t* chars, int n) override { return text(sv(chars, n)); }
  HRESULT processingInstruction(const wchar_t*, int, const wchar_t*, int) override { return not_written(); }
  HRESULT skippedEntity(const wchar_t*, int) override { return not_written(); }

  // IVBSAXContentHandler
  HRESULT putref_documentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startPrefixMapping(BSTR*, BSTR*) override { return not_written(); }
  HRESULT endPrefixMapping(BSTR*) override { return not_written(); }
  HRESULT startElement(BSTR*, BSTR* local, BSTR* qname, IVBSAXAttributes* attributes) override {
    std::wstring_view name = qname && !in(*qname).empty() ? in(*qname) : local ? in(*local) : std::wstring_view();
    views_.clear();
    if (attributes) {
      // The attribute texts must live until the element is written.
      ComPtr<ISAXAttributes> direct;
      if (FAILED(attributes->QueryInterface(iid_of<ISAXAttributes>(), direct.put_void())))
        return fail(E_INVALIDARG, L"The attributes object is not of this XML layer.");
      return startElement(nullptr, 0, nullptr, 0, name.data(), static_cast<int>(name.size()), direct.get());
    }
    return start(name);
  }
  HRESULT endElement(BSTR*, BSTR* local, BSTR* qname) override {
    return end(qname && !in(*qname).empty() ? in(*qname) : local ? in(*local) : std::wstring_view());
  }
  HRESULT characters(BSTR* chars) override { return text(chars ? in(*chars) : std::wstring_view()); }
  HRESULT ignorableWhitespace(BSTR* chars) override { return text(chars ? in(*chars) : std::wstring_view()); }
  HRESULT processingInstruction(BSTR*, BSTR*) override { return not_written(); }
  HRESULT skippedEntity(BSTR*) override { return not_written(); }

 private:
  struct Level {
    std::wstring name;
    bool has_elements = false;
    bool has_text = false;
  };

  static HRESULT not_written() { return fail(E_NOTIMPL, L"The XML writer does not write this event."); }

  void newline(size_t depth) {
    buf_ += L'\n';
    buf_.append(depth * 2, L' ');
  }
  void close_pending() {
    if (pending_) {
      buf_ += L'>';
      pending_ = false;
    }
  }
  HRESULT maybe_flush() { return stream_ && buf_.size() > (1u << 15) ? flush() : S_OK; }

  HRESULT start(std::wstring_view name) {
    if (HRESULT hr = check_name(name); FAILED(hr)) return hr;
    if (open_.empty() && root_done_)
      return fail(XML_E_WRITERSTATE, L"A document has one root element; \"" + std::wstring(name) + L"\" would be a second.");
    sorted_.clear();
    for (const auto& [q, v] : views_) {
      if (HRESULT hr = check_name(q); FAILED(hr)) return hr;
      if (HRESULT hr = check_text(v); FAILED(hr)) return hr;
      sorted_.push_back(q);
    }
    std::sort(sorted_.begin(), sorted_.end());
    if (auto twice = std::adjacent_find(sorted_.begin(), sorted_.end()); twice != sorted_.end())
      return fail(E_INVALIDARG, L"The attribute \"" + std::wstring(*twice) + L"\" is given twice.");
    close_pending();
    if (indent_) {
      if (!open_.empty() && !open_.back().has_text)
        newline(open_.size());
      else if (open_.empty() && started_)
        newline(0);
    }
    if (!open_.empty()) open_.back().has_elements = true;
    buf_ += L'<';
    buf_ += name;
    for (const auto& [q, v] : views_) {
      buf_ += L' ';
      buf_ += q;
      buf_ += L"=\"";
      escape(buf_, v, true);
      buf_ += L'"';
    }
    pending_ = true;
    started_ = true;
    open_.push_back(Level{std::wstring(name)});
    return maybe_flush();
  }

  HRESULT end(std::wstring_view name) {
    if (open_.empty())
      return fail(XML_E_WRITERSTATE, L"The end of \"" + std::wstring(name) + L"\" comes with no element open.");
    Level& top = open_.back();
    if (top.name != name)
      return fail(XML_E_WRITERSTATE,
                  L"The end of \"" + std::wstring(name) + L"\" comes while \"" + top.name + L"\" is open.");
    if (pending_) {
      buf_ += L"/>";
      pending_ = false;
    } else {
      if (indent_ && top.has_elements && !top.has_text) newline(open_.size() - 1);
      buf_ += L"</";
      buf_ += top.name;
      buf_ += L'>';
    }
    open_.pop_back();
    if (open_.empty()) root_done_ = true;
    return maybe_flush();
  }

  HRESULT text(std::wstring_view t) {
    if (t.empty()) return S_OK;
    if (HRESULT hr = check_text(t); FAILED(hr)) return hr;
    if (open_.empty()) {
      if (!white(t)) return fail(XML_E_WRITERSTATE, L"Text outside the root element.");
      buf_ += t;
      return S_OK;
    }
    close_pending();
    open_.back().has_text = true;
    escape(buf_, t, false);
    return maybe_flush();
  }

  std::wstring buf_;
  ComPtr<ISequentialStream> stream_;
  bool indent_ = false;
  bool omit_decl_ = false;
  bool pending_ = false;    // a start tag waits for its '>' or "/>"
  bool root_done_ = false;  // the root element is closed
  bool started_ = false;    // something written in this document
  std::vector<Level> open_;
  std::vector<std::pair<std::wstring_view, std::wstring_view>> views_;
  std::vector<std::wstring_view> sorted_;  // attribute names, for the duplicate check
};

}  // namespace
}  // namespace xml::detail

namespace xml {

HRESULT CreateMXWriter(IMXWriter** writer) {
  if (!writer) return E_POINTER;
  *writer = new detail::Writer;
  return S_OK;
}

HRESULT CreateSAXAttributes(IMXAttributes** attributes) {
  if (!attributes) return E_POINTER;
  *attributes = new detail::Attributes;
  return S_OK;
}

}  // namespace xml
