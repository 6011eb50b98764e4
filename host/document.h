// The document model of the host's printouts: a printout is built once
// (title, the parties' blocks, key-value blocks, tables with column kinds and
// totals, texts, signature lines, a page header and footer) and rendered to
// HTML (the preview a person opens) and to PDF (A4, cairo and pango, the
// fonts embedded). A table that does not fit the page's width wraps its text
// columns, then goes landscape, then takes a smaller type; its header is
// repeated on every page it runs over.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/com.h"

namespace host::doc {

// Text wraps; the others never: amounts and numbers right-aligned, dates
// and codes (an account, a number of a document) left.
enum class Kind { Text, Money, Number, Date, Code };

struct Column {
  std::wstring title;
  Kind kind = Kind::Text;
  bool operator==(const Column&) const = default;
};

struct Table {
  std::wstring caption;
  std::vector<Column> columns;
  std::vector<std::vector<std::wstring>> rows;
  // The totals row under the table (empty: none); as many cells as columns.
  std::vector<std::wstring> totals;
  bool operator==(const Table&) const = default;
};

// Labels with their values, one pair a line; money values right-aligned.
struct Field {
  std::wstring label, value;
  Kind kind = Kind::Text;
  bool operator==(const Field&) const = default;
};
struct Fields {
  std::wstring caption;
  std::vector<Field> fields;
  bool operator==(const Fields&) const = default;
};

// Blocks side by side: a caption ("Pracodawca") over lines of text.
struct Party {
  std::wstring caption, text;
  bool operator==(const Party&) const = default;
};
struct Parties {
  std::vector<Party> parties;
  bool operator==(const Parties&) const = default;
};

struct Text {
  std::wstring caption, text;
  bool monospace = false;
  bool operator==(const Text&) const = default;
};

// Lines to sign over, side by side, each with what it is for.
struct Signatures {
  std::vector<std::wstring> labels;
  bool operator==(const Signatures&) const = default;
};

using Block = std::variant<Parties, Fields, Table, Text, Signatures>;

struct Document {
  std::wstring title, subtitle;
  // Small print at the top and bottom of each page; the bottom line also
  // carries "Strona N z M".
  std::wstring header, footer;
  std::vector<Block> blocks;

  Document& Add(Block b) {
    blocks.push_back(std::move(b));
    return *this;
  }
  bool operator==(const Document&) const = default;
};

// Money with its grosz: "1 234,56", "-0,50".
std::wstring money(CY amount);
// A date as "2025-03-31"; the month in words ("marzec 2025").
std::wstring day(DATE d);
std::wstring month_in_words(DATE d);

// The HTML of a document, or of several one after the other (a page break
// between them).
std::wstring html(const Document& d);
std::wstring html(const std::vector<Document>& ds);

// A PDF being written: documents added one after another (each numbers its
// own pages), the file complete when Close returns. It is written under a
// temporary name and moved into place by Close; a writer not closed leaves
// nothing. Failures throw com::com_error (E_FAIL) naming the file.
class PdfWriter {
 public:
  explicit PdfWriter(std::filesystem::path file);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  void Add(const Document& d);
  void Close();
  // The pages written so far.
  int Pages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

void write_pdf(const std::filesystem::path& file, const Document& d);

// The document as HTML at `file` with its PDF beside it (the same name,
// ".pdf"): both written under temporary names and moved into place when
// whole. Throws com::com_error (E_FAIL) naming `what` ("wydruku").
void write_document(const std::filesystem::path& file, const Document& d, std::wstring_view what);

// The PDF beside an HTML file.
std::filesystem::path pdf_of(const std::filesystem::path& file);

}  // namespace host::doc
