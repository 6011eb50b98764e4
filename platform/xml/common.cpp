// Character and name checks, error collection and the parse
// error object.
#include <mutex>

#include <libxml/parser.h>

#include "platform/xml/detail.h"

namespace xml::detail {

// The caller owns the new BSTR. Empty text still allocates a string of length zero, so a null
// *target after the call means that memory ran out.
HRESULT out(BSTR* target, std::wstring_view text) {
  if (!target) return E_POINTER;
  *target = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *target ? S_OK : E_OUTOFMEMORY;
}

namespace {
constexpr bool name_start(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

constexpr bool name_char(uint32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.';
  return name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
}  // namespace

bool valid_chars(std::wstring_view text) {
  for (wchar_t wc : text) {
    auto c = static_cast<uint32_t>(wc);
    // The common case first: printable ASCII and Latin letters.
    if (c >= 0x20 && c < 0xD800) continue;
    if (!valid_char(c)) return false;
  }
  return true;
}

namespace {
// ASCII characters by what they may be in a name: 1 a start, 2 a later one.
struct AsciiNameTable {
  unsigned char kind[0x80] = {};
  // The two bits are independent tests of one character: 'a' gets 3, '5' gets 2 because it cannot
  // start a name, and a space gets 0.
  constexpr AsciiNameTable() {
    for (uint32_t c = 0; c < 0x80; ++c)
      kind[c] = static_cast<unsigned char>((name_start(c) ? 1 : 0) | (name_char(c) ? 2 : 0));
  }
};
constexpr AsciiNameTable kAsciiName;
}  // namespace

// Whether each of eight characters is an ASCII letter, digit, '_', ':', '-'
// or '.', four at a time.
inline bool ascii_name_chars8(const wchar_t* p) {
  using V = uint32_t __attribute__((vector_size(16)));
  // Gathers failures, not successes: a lane becomes non-zero once one of its characters is
  // refused, so the result is true when the four lanes stay zero.
  V ok = {};
  for (int half = 0; half < 2; ++half) {
    V c;
    // memcpy reads four characters without asking for 16-byte alignment, and it fills the vector
    // only if wchar_t is four bytes wide.
    std::memcpy(&c, p + 4 * half, sizeof c);
    // Unsigned subtraction makes one comparison do for a range, since values below it wrap to huge
    // numbers. '[' is 0x5B, becomes 0x7B with the 0x20 bit and gives 26, so it is refused; 'Z'
    // gives 25 and passes.
    ok |= ~(((c | 0x20) - 'a' < 26) | (c - '0' < 10) | (c == '_') | (c == ':') | (c == '-') | (c == '.'));
  }
  return (ok[0] | ok[1] | ok[2] | ok[3]) == 0;
}

bool valid_name(std::wstring_view name) {
  if (name.empty()) return false;
  const auto first = static_cast<uint32_t>(name[0]);
  if (!(first < 0x80 ? kAsciiName.kind[first] & 1 : name_start(first))) return false;
  // The fast loop stops at the first block holding something else, perhaps a legal accented
  // letter, and the slow loop decides the rest one by one. A plain ASCII name of ten characters
  // takes one block and one single step.
  size_t i = 1;
  while (i + 8 <= name.size() && ascii_name_chars8(name.data() + i)) i += 8;
  for (; i < name.size(); ++i) {
    const auto c = static_cast<uint32_t>(name[i]);
    if (!(c < 0x80 ? kAsciiName.kind[c] & 2 : name_char(c))) return false;
  }
  return true;
}

HRESULT fail(HRESULT hr, std::wstring_view description) {
  com::set_error_info(hr, description);
  return hr;
}

HRESULT check_text(std::wstring_view text) {
  if (valid_chars(text)) return S_OK;
  return fail(XML_E_INVALIDCHAR, L"The text holds a character that XML does not allow.");
}

HRESULT check_name(std::wstring_view name) {
  if (valid_name(name)) return S_OK;
  return fail(XML_E_INVALIDNAME, L"\"" + std::wstring(name) + L"\" is not a valid XML name.");
}

void ErrorSink::add(const xmlError* error) {
  if (!error || error->level < XML_ERR_ERROR || failed) return;
  failed = true;
  message = from_utf8(error->message ? error->message : "unknown error");
  while (!message.empty() && (message.back() == L'\n' || message.back() == L' ')) message.pop_back();
  line = error->line;
  column = error->int2;
}

std::wstring ErrorSink::reason() const {
  if (line <= 0) return message;
  return L"line " + std::to_wstring(line) + L", column " + std::to_wstring(column) + L": " + message;
}

void sink_error(void* sink, xmlErrorPtr error) { static_cast<ErrorSink*>(sink)->add(error); }

namespace {
void drop_generic(void*, const char*, ...) {}
}  // namespace

ErrorScope::ErrorScope(ErrorSink* sink)
    : prev_structured_(xmlStructuredError),
      prev_structured_ctx_(xmlStructuredErrorContext),
      prev_generic_(xmlGenericError),
      prev_generic_ctx_(xmlGenericErrorContext) {
  // The member initialisers have already read the old handlers. Scopes may nest if they end in
  // reverse order, and the sink must outlive the scope.
  xmlSetStructuredErrorFunc(sink, sink_error);
  xmlSetGenericErrorFunc(nullptr, drop_generic);
}

ErrorScope::~ErrorScope() {
  xmlSetStructuredErrorFunc(prev_structured_ctx_, prev_structured_);
  xmlSetGenericErrorFunc(prev_generic_ctx_, prev_generic_);
}

void init_libxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

namespace {
// The values are fixed at construction, so a caller's error object still describes its own parse
// after the document has loaded something else.
class ParseError final : public Counted<IXMLDOMParseError> {
 public:
  ParseError(HRESULT code, std::wstring reason, int line, int column)
      : code_(code), reason_(std::move(reason)), line_(line), column_(column) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return query<IXMLDOMParseError>(riid, ppv); }
  HRESULT get_errorCode(HRESULT* code) override {
    if (!code) return E_POINTER;
    *code = code_;
    return S_OK;
  }
  HRESULT get_reason(BSTR* reason) override { return out(reason, reason_); }
  HRESULT get_line(LONG* line) override {
    if (!line) return E_POINTER;
    *line = line_;
    return S_OK;
  }
  HRESULT get_linepos(LONG* column) override {
    if (!column) return E_POINTER;
    *column = column_;
    return S_OK;
  }

 private:
  HRESULT code_;
  std::wstring reason_;
  LONG line_;
  LONG column_;
};
}  // namespace

com::ComPtr<IXMLDOMParseError> make_parse_error(HRESULT code, std::wstring reason, int line, int column) {
  // A new object starts with a count of one; attach takes over that reference instead of adding
  // another.
  return com::ComPtr<IXMLDOMParseError>::attach(new ParseError(code, std::move(reason), line, column));
}

}  // namespace xml::detail

namespace xml {

// XPath 1.0 has no escape for a quote inside a literal, so the delimiter is chosen to suit the
// text.
std::wstring xpath_literal(std::wstring_view text) {
  if (text.find(L'\'') == std::wstring_view::npos) return L"'" + std::wstring(text) + L"'";
  if (text.find(L'"') == std::wstring_view::npos) return L"\"" + std::wstring(text) + L"\"";
  // Both kinds: the pieces between apostrophes in '...', each apostrophe as "'".
  std::wstring r = L"concat(";
  bool first = true;
  auto add = [&](std::wstring_view part) {
    if (!first) r += L", ";
    r += part;
    first = false;
  };
  size_t start = 0;
  // The bound is <= so that text ending in an apostrophe makes one last pass with an empty piece
  // and leaves through the break. For it's "x" the result is concat('it', "'", 's "x"').
  while (start <= text.size()) {
    size_t q = text.find(L'\'', start);
    std::wstring_view piece = text.substr(start, q == std::wstring_view::npos ? std::wstring_view::npos : q - start);
    // Empty pieces, as between two apostrophes in a row, are left out. concat needs two arguments
    // and gets them, because the text holds at least one apostrophe and one double quote.
    if (!piece.empty()) add(L"'" + std::wstring(piece) + L"'");
    if (q == std::wstring_view::npos) break;
    add(L"\"'\"");
    start = q + 1;
  }
  r += L")";
  return r;
}

}  // namespace xml
