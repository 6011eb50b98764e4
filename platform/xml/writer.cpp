// The SAX attribute collection and the streaming writer.
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/xml/attributes.h"
#include "platform/xml/textwriter.h"

namespace xml::detail {
namespace {

using com::ComPtr;

// The escaped forms of the characters up to '>', in text [0] and in an
// attribute value [1]: empty for one that stands as it is, "?" for one XML
// cannot hold.
struct Escapes {
  // Indexed directly by character code, 0 to 62 ('>'); an entry the constructor does not set stays
  // an empty view, meaning no escape.
  std::wstring_view rep[2][L'>' + 1];
  constexpr Escapes() {
    for (int a = 0; a < 2; ++a) {
      // Every control is first marked as not allowed; tab, line feed and carriage return are
      // overwritten below, so this loop has to come before them.
      for (int c = 0; c < 0x20; ++c) rep[a][c] = L"?";
      rep[a][L'&'] = L"&amp;";
      rep[a][L'<'] = L"&lt;";
      rep[a][L'>'] = L"&gt;";
      rep[a][L'\r'] = L"&#13;";
    }
    rep[0][L'\t'] = rep[0][L'\n'] = L"";
    rep[1][L'"'] = L"&quot;";
    rep[1][L'\''] = L"&apos;";
    rep[1][L'\t'] = L"&#9;";
    rep[1][L'\n'] = L"&#10;";
  }
};
constexpr Escapes kEscapes;

// Every escaped character is at most '>'; those past it and before the
// surrogates stand as they are.
inline std::wstring_view escaped(wchar_t c, bool attribute) {
  // Where wchar_t is signed, a negative value would index before the table; it goes to valid_char
  // as a large unsigned number instead.
  if (c <= L'>' && c >= 0) return kEscapes.rep[attribute][c];
  return valid_char(static_cast<uint32_t>(c)) ? std::wstring_view() : std::wstring_view(L"?");
}

// Written otherwise than as it stands, or maybe not allowed (the surrogates
// and past them: looked at one by one): in text the controls but tab and
// line feed, '&', '<' and '>'; in an attribute value every control and the
// quotes too. Plain compares, so that a block of them runs side by side.
template <bool Attribute>
inline bool special(wchar_t wc) {
  const auto c = static_cast<int32_t>(wc);  // a negative one is below 0x20
  // '<' is 60 and '>' is 62, so setting the bit worth 2 makes both 62 and one compare finds
  // either. The single | avoids the branches that || would bring.
  bool s = (c >= 0xD800) | ((c | 2) == L'>');  // also '<'
  if constexpr (Attribute)
    s |= (c < 0x20) | ((c | 1) == L'\'') | (c == L'"');  // also '&'
  else
    s |= ((c < 0x20) & (c != L'\t') & (c != L'\n')) | (c == L'&');
  return s;
}

// Whether one of sixteen characters is special, looked at together.
template <bool Attribute>
inline bool special16(const wchar_t* p) {
  unsigned any = 0;
  for (int k = 0; k < 16; ++k) any |= special<Attribute>(p[k]);
  return any != 0;
}

// Appends t with its markup escaped; in an attribute value also the quotes
// and the white space that parsing would normalise. A character XML cannot
// hold is written as U+FFFD when mend, else nothing is appended: false.
template <bool Attribute>
bool escape_as(std::wstring& o, std::wstring_view t, bool mend) {
  // The length before the call, to which a refusal cuts the string back.
  const size_t at = o.size();
  // Leaves an eighth more than the text for escapes: 800 characters ask for room for 900. Longer
  // results simply grow the string again.
  if (const size_t room = at + t.size() + t.size() / 8; o.capacity() < room) o.reserve(room);
  const wchar_t* p = t.data();
  const wchar_t* const end = p + t.size();
  while (p != end) {
    // For "a<b" in text, the run "a" is appended, then "&lt;", then the run "b". A run is empty
    // when two special characters follow each other.
    const wchar_t* run = p;  // what stands as it is, up to the next special character
    while (end - p >= 16 && !special16<Attribute>(p)) p += 16;
    while (p != end && !special<Attribute>(*p)) ++p;
    o.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    std::wstring_view rep = escaped(*p, Attribute);
    // special() also stops at characters from 0xD800 up; those that valid_char accepts have no
    // escape and are copied unchanged.
    if (rep.empty()) {
      o += *p;
    } else if (rep[0] == L'?') {
      if (!mend) {
        // Also takes back the runs and escapes appended before the bad character, so the caller's
        // string is as it was.
        o.resize(at);
        return false;
      }
      o += L'\uFFFD';
    } else {
      o.append(rep);
    }
    ++p;
  }
  return true;
}

// Turns the run-time flag into the template argument once per string, so the character loops need
// not test it.
bool escape(std::wstring& o, std::wstring_view t, bool attribute, bool mend = false) {
  return attribute ? escape_as<true>(o, t, mend) : escape_as<false>(o, t, mend);
}

// True for an empty text as well.
bool white(std::wstring_view t) {
  for (wchar_t c : t)
    if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') return false;
  return true;
}

// Both handler interfaces feed the same TextWriter, which gathers the text in its buffer. Without
// a stream the buffer is the result that get_output hands out; with one, written() and endDocument
// empty it into the stream as UTF-8.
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
      // The query goes into a local pointer, so an object that is no stream leaves the present
      // output and its text untouched.
      ComPtr<ISequentialStream> s;
      if (FAILED(dest.punkVal->QueryInterface(iid_of<ISequentialStream>(), s.put_void())))
        return fail(E_INVALIDARG, L"The output object is not a stream.");
      stream_ = s;
    } else {
      return fail(E_INVALIDARG, L"The output must be empty (text) or a stream.");
    }
    // This also drops text still waiting for an earlier stream, so a caller who wants it there
    // flushes before changing the output.
    xml_.output().clear();
    return S_OK;
  }
  HRESULT get_output(VARIANT* dest) override {
    if (!dest) return E_POINTER;
    // VariantInit does not free what the variant held, so the caller passes an empty one.
    VariantInit(dest);
    if (stream_) {
      dest->vt = VT_UNKNOWN;
      dest->punkVal = stream_.get();
      // This reference belongs to the caller, who gives it back by clearing the variant.
      stream_->AddRef();
      return S_OK;
    }
    dest->vt = VT_BSTR;
    // While a start tag is pending its end is not in the text yet: right after the start of "a"
    // the text ends in "<a".
    return out(&dest->bstrVal, xml_.output());
  }
  HRESULT get_indent(VARIANT_BOOL* indent) override {
    if (!indent) return E_POINTER;
    *indent = xml_.indent() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_indent(VARIANT_BOOL indent) override {
    xml_.set_indent(indent != VARIANT_FALSE);
    return S_OK;
  }
  HRESULT get_omitXMLDeclaration(VARIANT_BOOL* omit) override {
    if (!omit) return E_POINTER;
    *omit = xml_.declaration() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  HRESULT put_omitXMLDeclaration(VARIANT_BOOL omit) override {
    // Read only when a document starts, so a change takes effect at the next startDocument.
    xml_.set_declaration(omit == VARIANT_FALSE);
    return S_OK;
  }
  HRESULT flush() override {
    std::wstring& buf = xml_.output();
    // For text output the buffer is the result itself and must stay.
    if (!stream_ || buf.empty()) return S_OK;
    std::string bytes = to_utf8(buf);
    size_t done = 0;
    while (done < bytes.size()) {
      ULONG written = 0;
      // The cap of 2^30 bytes keeps the count within a ULONG. A stream may take fewer bytes than
      // offered; the loop then goes on from what it took.
      auto chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
      HRESULT hr = stream_->Write(bytes.data() + done, chunk, &written);
      if (FAILED(hr)) return fail(hr, L"The XML could not be written to the stream.");
      // A stream that reports success but takes nothing would otherwise keep this loop running for
      // ever.
      if (written == 0) return fail(STG_E_WRITEFAULT, L"The stream took no bytes.");
      done += written;
    }
    // A start tag may still lack its '>' here. That is remembered in the TextWriter, not in the
    // buffer, so the next event completes it in the emptied buffer.
    buf.clear();
    return S_OK;
  }

  // ISAXContentHandler
  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override {
    // With a stream, text still buffered has yet to be passed on and is kept in front of the new
    // document; text output starts afresh.
    xml_.start_document(stream_.get() != nullptr);
    return S_OK;
  }
  HRESULT endDocument() override {
    if (HRESULT hr = xml_.end_document(); FAILED(hr)) return hr;
    return flush();
  }
  HRESULT startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return not_written(); }
  HRESULT endPrefixMapping(const wchar_t*, int) override { return not_written(); }
  HRESULT startElement(const wchar_t*, int, const wchar_t* local, int cl, const wchar_t* qname, int cq,
                       ISAXAttributes* attributes) override {
    std::wstring_view name = cq > 0 ? sv(qname, cq) : sv(local, cl);
    // A refused start keeps its attributes, and an early return below leaves some behind; without
    // this they would turn up on the next element.
    xml_.clear_attributes();
    if (attributes) {
      int n = 0;
      if (HRESULT hr = attributes->getLength(&n); FAILED(hr)) return hr;
      for (int i = 0; i < n; ++i) {
        const wchar_t *q = nullptr, *v = nullptr;
        int nq = 0, nv = 0;
        if (HRESULT hr = attributes->getQName(i, &q, &nq); FAILED(hr)) return hr;
        if (HRESULT hr = attributes->getValue(i, &v, &nv); FAILED(hr)) return hr;
        // The name and value are copied here, and a bad one is not reported until start() below.
        xml_.attribute(sv(q, nq), sv(v, nv));
      }
    }
    return written(xml_.start(name));
  }
  HRESULT endElement(const wchar_t*, int, const wchar_t* local, int cl, const wchar_t* qname, int cq) override {
    return written(xml_.end(cq > 0 ? sv(qname, cq) : sv(local, cl)));
  }
  HRESULT characters(const wchar_t* chars, int n) override { return written(xml_.text(sv(chars, n))); }
  HRESULT ignorableWhitespace(const wchar_t* chars, int n) override { return written(xml_.text(sv(chars, n))); }
  HRESULT processingInstruction(const wchar_t*, int, const wchar_t*, int) override { return not_written(); }
  HRESULT skippedEntity(const wchar_t*, int) override { return not_written(); }

  // IVBSAXContentHandler
  HRESULT putref_documentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startPrefixMapping(BSTR*, BSTR*) override { return not_written(); }
  HRESULT endPrefixMapping(BSTR*) override { return not_written(); }
  HRESULT startElement(BSTR*, BSTR* local, BSTR* qname, IVBSAXAttributes* attributes) override {
    std::wstring_view name = qname && !in(*qname).empty() ? in(*qname) : local ? in(*local) : std::wstring_view();
    ComPtr<ISAXAttributes> direct;
    // The attributes are not read through the BSTR interface: the same object is asked for
    // ISAXAttributes, so both forms of startElement share one path. An object that answers only
    // IVBSAXAttributes is refused.
    if (attributes && FAILED(attributes->QueryInterface(iid_of<ISAXAttributes>(), direct.put_void())))
      return fail(E_INVALIDARG, L"The attributes object is not of this XML layer.");
    return startElement(nullptr, 0, nullptr, 0, name.data(), static_cast<int>(name.size()), direct.get());
  }
  HRESULT endElement(BSTR*, BSTR* local, BSTR* qname) override {
    return written(xml_.end(qname && !in(*qname).empty() ? in(*qname) : local ? in(*local) : std::wstring_view()));
  }
  HRESULT characters(BSTR* chars) override { return written(xml_.text(chars ? in(*chars) : std::wstring_view())); }
  HRESULT ignorableWhitespace(BSTR* chars) override {
    return written(xml_.text(chars ? in(*chars) : std::wstring_view()));
  }
  HRESULT processingInstruction(BSTR*, BSTR*) override { return not_written(); }
  HRESULT skippedEntity(BSTR*) override { return not_written(); }

 private:
  static HRESULT not_written() { return fail(E_NOTIMPL, L"The XML writer does not write this event."); }

  // After an event: a stream writer passes on what has gathered.
  HRESULT written(HRESULT hr) {
    if (FAILED(hr)) return hr;
    // The limit is 32768 characters of buffer, not bytes; smaller amounts wait for a later event,
    // flush or endDocument.
    return stream_ && xml_.output().size() > (1u << 15) ? flush() : S_OK;
  }

  TextWriter xml_;
  ComPtr<ISequentialStream> stream_;
};

}  // namespace
}  // namespace xml::detail

namespace xml {

using detail::check_name;
using detail::check_text;
using detail::fail;

void TextWriter::start_document(bool keep_text) {
  open_.clear();
  names_.clear();
  clear_attributes();
  pending_ = false;
  root_done_ = false;
  if (!keep_text) out_.clear();
  if (declaration_) out_ += L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // With a declaration written, an indented root goes on a new line; without one, the document
  // does not begin with a line break.
  started_ = declaration_;
}

void TextWriter::attribute(std::wstring_view name, std::wstring_view value) {
  // Only the first failure is kept. The attribute is still collected, which does no harm since
  // start() refuses the whole element.
  if (attribute_error_ == S_OK && !detail::valid_name(name)) {
    attribute_error_ = XML_E_INVALIDNAME;
    bad_attribute_.assign(name);
  }
  // A rough hash of the name marks it seen; only the names marked with the
  // same one before may be the same name.
  size_t h = 0;
  if (!name.empty()) {
    // The length and four characters, spread over the bits by a multiplication.
    auto at = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint16_t>(name[i])); };
    // The key mixes the length with the last, last but one, middle and first characters. For a
    // one-character name all of these are the same character.
    const uint64_t key = (name.size() | at(name.size() - 1) << 16 | at(name.size() - (name.size() > 1 ? 2 : 1)) << 32 |
                          at(name.size() / 2) << 48) ^
                         at(0) * 0x100000001B3ULL;
    static_assert(sizeof seen_ * 8 == 1024);
    // The top 10 of 64 bits give 0 to 1023, one for each bit of seen_; 130, for example, is bit 2
    // of word 2.
    h = static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 54);
    uint64_t& word = seen_[h / 64];
    const uint64_t bit = uint64_t{1} << (h % 64);
    // A clear bit proves the name new, so the search is skipped. A set bit may come from another
    // name with the same hash, hence the full compare.
    if ((word & bit) && !repeated_)
      for (Span s : attribute_names_)
        if (s.hash == h && attribute_name(s) == name) {
          repeated_ = true;
          break;
        }
    word |= bit;
  }
  attributes_ += L' ';
  // Offsets rather than views, because attributes_ may move as it grows. After id="7" as the first
  // attribute, its span starts at 1 and the next one at 9.
  attribute_names_.push_back(Span{attributes_.size(), name.size(), h});
  attributes_ += name;
  attributes_ += L"=\"";
  // The escape has to come first in the condition, as it also appends the value; it must run even
  // when an earlier error is recorded.
  if (!detail::escape(attributes_, value, true) && attribute_error_ == S_OK) {
    attribute_error_ = XML_E_INVALIDCHAR;
    bad_attribute_.assign(value);
  }
  attributes_ += L'"';
}

void TextWriter::clear_attributes() {
  // Every marked bit lies in the word of some collected name, so this clears them all. It needs
  // attribute_names_, so it runs before that is emptied.
  for (Span s : attribute_names_) seen_[s.hash / 64] = 0;  // the words marked
  repeated_ = false;
  attributes_.clear();
  attribute_names_.clear();
  attribute_error_ = S_OK;
}

std::wstring_view TextWriter::repeated_attribute() const {
  if (!repeated_) return {};
  std::vector<std::wstring_view> sorted;
  sorted.reserve(attribute_names_.size());
  for (Span s : attribute_names_) sorted.push_back(attribute_name(s));
  std::sort(sorted.begin(), sorted.end());
  // repeated_ is set only after two equal names were found, so there is always a pair to
  // dereference. For b, a, b, a the sorted order is a, a, b, b and the result is "a".
  return *std::adjacent_find(sorted.begin(), sorted.end());
}

void TextWriter::newline(size_t depth) {
  out_ += L'\n';
  out_.append(depth * 2, L' ');
}

// start() leaves its tag without the '>' so that end() can still choose "/>"; whatever writes
// content into the element calls this first.
void TextWriter::close_pending() {
  if (pending_) {
    out_ += L'>';
    pending_ = false;
  }
}

// Changes nothing in the writer, so callers can refuse an element before writing any of it.
HRESULT TextWriter::check_start(std::wstring_view name) const {
  if (HRESULT hr = check_name(name); FAILED(hr)) return hr;
  if (open_.empty() && root_done_)
    return fail(XML_E_WRITERSTATE, L"A document has one root element; \"" + std::wstring(name) + L"\" would be a second.");
  // The check is run again on the recorded name, so that the error description is set by the call
  // that fails, not by the earlier attribute().
  if (attribute_error_ == XML_E_INVALIDNAME) return check_name(bad_attribute_);
  if (attribute_error_ == XML_E_INVALIDCHAR) return check_text(bad_attribute_);
  if (std::wstring_view twice = repeated_attribute(); !twice.empty())
    return fail(E_INVALIDARG, L"The attribute \"" + std::wstring(twice) + L"\" is given twice.");
  return S_OK;
}

HRESULT TextWriter::start(std::wstring_view name) {
  if (HRESULT hr = check_start(name); FAILED(hr)) return hr;
  close_pending();
  // Inside an element that has text, a line break would become part of that text, so none is
  // added.
  if (indent_) {
    if (!open_.empty() && !open_.back().has_text)
      newline(open_.size());
    else if (open_.empty() && started_)
      newline(0);
  }
  if (!open_.empty()) open_.back().has_elements = true;
  out_ += L'<';
  out_ += name;
  out_ += attributes_;
  pending_ = true;
  started_ = true;
  // The offset is taken before the name is appended: with "ab" and then "c" open, names_ is "abc"
  // and the levels are {0, 2} and {2, 1}.
  open_.push_back(Level{names_.size(), name.size()});
  names_ += name;
  clear_attributes();
  return S_OK;
}

std::wstring_view TextWriter::innermost() const {
  return open_.empty() ? std::wstring_view() : name_of(open_.back());
}

HRESULT TextWriter::end(std::wstring_view name) {
  if (open_.empty())
    return fail(XML_E_WRITERSTATE, L"The end of \"" + std::wstring(name) + L"\" comes with no element open.");
  if (name_of(open_.back()) != name)
    return fail(XML_E_WRITERSTATE, L"The end of \"" + std::wstring(name) + L"\" comes while \"" +
                                       std::wstring(innermost()) + L"\" is open.");
  return end();
}

HRESULT TextWriter::end() {
  if (open_.empty()) return fail(XML_E_WRITERSTATE, L"An element ends with no element open.");
  // A copy, since the level is popped below while its offset is still needed to shorten names_.
  const Level top = open_.back();
  if (pending_) {
    out_ += L"/>";
    pending_ = false;
  } else {
    // Only child elements put the end tag on its own line. Indented, a holding an empty b comes
    // out as <a>, then b two spaces in, then </a> at the margin.
    if (indent_ && top.has_elements && !top.has_text) newline(open_.size() - 1);
    out_ += L"</";
    out_ += name_of(top);
    out_ += L'>';
  }
  open_.pop_back();
  names_.resize(top.at);
  if (open_.empty()) root_done_ = true;
  return S_OK;
}

HRESULT TextWriter::text(std::wstring_view t) { return write_text(t, false); }

HRESULT TextWriter::text_mended(std::wstring_view t) { return write_text(t, true); }

HRESULT TextWriter::write_text(std::wstring_view t, bool mend) {
  // Returning before close_pending keeps an element with only empty text in its short form.
  if (t.empty()) return S_OK;
  if (open_.empty()) {
    // With mend the check can be skipped: outside the root only white space passes the next test
    // anyway.
    if (HRESULT hr = mend ? S_OK : check_text(t); FAILED(hr)) return hr;
    if (!detail::white(t)) return fail(XML_E_WRITERSTATE, L"Text outside the root element.");
    out_ += t;
    return S_OK;
  }
  // Taken before close_pending, so that cutting back to it also removes the '>' that call may add;
  // the flag is then restored to match.
  const size_t at = out_.size();
  const bool was_pending = pending_;
  close_pending();
  if (!detail::escape(out_, t, false, mend)) {
    out_.resize(at);
    pending_ = was_pending;
    return check_text(t);
  }
  open_.back().has_text = true;
  return S_OK;
}

HRESULT TextWriter::element(std::wstring_view name, std::wstring_view t, bool mend) {
  if (open_.empty()) {
    // The root: the long way, the text checked first.
    if (HRESULT hr = check_start(name); FAILED(hr)) return hr;
    // Checked before start(), because once the root is open a refusal could no longer leave the
    // output unchanged.
    if (!mend && !detail::valid_chars(t)) return check_text(t);
    if (HRESULT hr = start(name); FAILED(hr)) return hr;
    // The text is already known to be valid unless mend was asked for, so passing true replaces
    // nothing unasked, and the call cannot fail with the root open.
    write_text(t, true);
    return end();
  }
  if (HRESULT hr = check_start(name); FAILED(hr)) return hr;
  // The new element is written whole and never pushed onto open_, so this reference stays valid to
  // the end.
  Level& parent = open_.back();
  const Level kept = parent;
  const bool was_pending = pending_;
  const size_t at = out_.size();
  close_pending();
  if (indent_ && !parent.has_text) newline(open_.size());
  parent.has_elements = true;
  out_ += L'<';
  out_ += name;
  out_ += attributes_;
  if (t.empty()) {
    out_ += L"/>";
  } else {
    out_ += L'>';
    if (!detail::escape(out_, t, false, mend)) {
      // Removes the parent's '>', the line break and the tag together; the parent's flags are put
      // back too, and the attributes stay for another try.
      out_.resize(at);
      pending_ = was_pending;
      parent = kept;
      return check_text(t);
    }
    out_ += L"</";
    out_ += name;
    out_ += L'>';
  }
  clear_attributes();
  return S_OK;
}

// Only checks and writes nothing; sending the rest to a stream is left to the SAX writer's
// endDocument.
HRESULT TextWriter::end_document() {
  if (!open_.empty())
    return fail(XML_E_WRITERSTATE,
                L"The document ends while the element \"" + std::wstring(innermost()) + L"\" is open.");
  return S_OK;
}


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
