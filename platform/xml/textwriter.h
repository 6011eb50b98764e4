// The plain XML text writer: elements with the attributes collected for
// them, text, and an optional indentation of two spaces a level. Names and
// texts are checked; a refused call writes nothing, sets the thread's error
// description and gives its error. The SAX writer (IMXWriter) writes
// through one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"

namespace xml {

class PAVENTO_API TextWriter {
 public:
  void set_indent(bool on) { indent_ = on; }
  bool indent() const { return indent_; }
  void set_declaration(bool on) { declaration_ = on; }
  bool declaration() const { return declaration_; }

  // Starts a document (with the XML declaration when it is on); the text
  // written so far is dropped unless keep_text.
  void start_document(bool keep_text = false);
  // Adds an attribute of the element started next. A name or value that XML
  // cannot hold makes that start fail.
  void attribute(std::wstring_view name, std::wstring_view value);
  void clear_attributes();
  // Opens an element with the collected attributes, which are then cleared
  // (on a failure they stay).
  HRESULT start(std::wstring_view name);
  // Closes the innermost element, which must have this name.
  HRESULT end(std::wstring_view name);
  // Closes the innermost element, whatever its name.
  HRESULT end();
  HRESULT text(std::wstring_view text);
  // The same, with each character XML cannot hold written as U+FFFD.
  HRESULT text_mended(std::wstring_view text);
  // A whole element with the collected attributes, holding the text (none
  // for an empty one), as start, text (text_mended when mend) and end write
  // it; refused, it writes nothing and the attributes stay.
  HRESULT element(std::wstring_view name, std::wstring_view text, bool mend = false);
  // XML_E_WRITERSTATE while an element is open.
  HRESULT end_document();

  size_t depth() const { return open_.size(); }
  std::wstring_view innermost() const;
  // The text written; the owner may take it away (a stream writer does).
  std::wstring& output() { return out_; }

 private:
  struct Level {
    size_t at, n;  // the name in names_
    bool has_elements = false;
    bool has_text = false;
  };
  struct Span {
    size_t at, n;
    size_t hash;  // the bit marked in seen_
  };

  void newline(size_t depth);
  void close_pending();
  // Why an element of this name cannot start now, or S_OK.
  HRESULT check_start(std::wstring_view name) const;
  std::wstring_view name_of(const Level& l) const { return std::wstring_view(names_).substr(l.at, l.n); }
  std::wstring_view attribute_name(Span s) const { return std::wstring_view(attributes_).substr(s.at, s.n); }
  // The attribute name given twice (the least, as names sort), or empty.
  std::wstring_view repeated_attribute() const;
  HRESULT write_text(std::wstring_view text, bool mend);

  std::wstring out_;
  bool indent_ = false;
  bool declaration_ = true;
  bool pending_ = false;    // a start tag waits for its '>' or "/>"
  bool root_done_ = false;  // the root element is closed
  bool started_ = false;    // something written in this document
  std::wstring names_;      // the open elements' names, one after another
  std::vector<Level> open_;
  // The collected attributes as written (' name="value"'), their names, and
  // the first check that failed among them.
  std::wstring attributes_;
  std::vector<Span> attribute_names_;
  uint64_t seen_[16] = {};  // names' hashes marked
  bool repeated_ = false;   // a name given twice
  HRESULT attribute_error_ = S_OK;
  std::wstring bad_attribute_;  // the name or value refused
};

}  // namespace xml
