/*
 * Renders a document model to an HTML page and, through a renderer library loaded at run time, to
 * a PDF. The HTML side walks the blocks in order and appends to one string, escaping text on the
 * way. The PDF side hands the same model to a backend object that the library's entry function
 * creates. When both forms are written, the HTML goes to a temporary file, the PDF is finished,
 * and the HTML is renamed last, so a new page does not appear before its PDF.
 */
#include "host/document.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cwctype>
#include <fstream>
#include <mutex>

#include "host/htmlfile.h"
#include "host/pdf/backend.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"

namespace host::doc {

namespace fs = std::filesystem;

// CY counts ten-thousandths: 12345650 becomes 123457 grosze and then "1 234,57". The negation is
// done unsigned because the lowest int64 has no positive counterpart. The minus is dropped when
// the amount rounds to zero, so -40 gives "0,00" while -50 gives "-0,01".
std::wstring money(CY amount) {
  const bool negative = amount.int64 < 0;
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(amount.int64) : static_cast<uint64_t>(amount.int64);
  // Ten-thousandths to grosze, half away from zero.
  const uint64_t grosze = (mag + 50) / 100;
  std::wstring whole = std::to_wstring(grosze / 100);
  // Works from the right so that inserted spaces do not shift the positions still to come: 1234567
  // becomes "1234 567", then "1 234 567".
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<size_t>(at), L" ");
  const uint64_t g = grosze % 100;
  return (negative && grosze ? L"-" : L"") + whole + L"," + (g < 10 ? L"0" : L"") + std::to_wstring(g);
}

std::wstring day(DATE d) {
  // A zero DATE is taken as no date. Otherwise the first ten characters keep the day and drop a
  // time part.
  if (d == 0) return L"";
  const std::wstring iso = com::date_to_iso(d);
  return iso.size() >= 10 ? iso.substr(0, 10) : iso;
}

std::wstring month_in_words(DATE d) {
  com::DateParts p;
  if (d == 0 || !com::parts_from_date(d, &p)) return L"";
  std::wstring name = NazwaMiesiaca(p.month);
  if (!name.empty()) name[0] = static_cast<wchar_t>(std::towlower(name[0]));
  return name + L" " + std::to_wstring(p.year);
}

namespace {

std::wstring E(std::wstring_view t) { return html_escaped(t); }

// The class names here must match those Body and ClassOf write. The last rule starts a new page
// before each document except the first.
const wchar_t kStyle[] =
    L"@page { size: A4; margin: 14mm 14mm 16mm 14mm; }\n"
    L"body { font-family: 'DejaVu Sans', sans-serif; font-size: 10pt; color: #000; }\n"
    L"h1 { font-size: 15pt; margin: 0 0 2pt 0; }\n"
    L"p.subtitle { font-size: 11pt; margin: 0 0 8pt 0; }\n"
    L"p.header, p.footer { font-size: 8pt; color: #555; margin: 0 0 6pt 0; }\n"
    L"h2 { font-size: 11pt; margin: 10pt 0 3pt 0; }\n"
    L"div.parties { display: flex; gap: 12pt; margin: 6pt 0; }\n"
    L"div.party { flex: 1; border: 0.5pt solid #888; padding: 4pt; }\n"
    L"div.party h3 { font-size: 8pt; margin: 0 0 2pt 0; color: #555; }\n"
    L"table { border-collapse: collapse; width: 100%; }\n"
    L"table.data th, table.data td { border: 0.5pt solid #888; padding: 2pt 3pt; vertical-align: top; }\n"
    L"table.data thead th { background: #eee; }\n"
    L"table.data tfoot td { font-weight: bold; }\n"
    L"table.fields th { text-align: left; font-weight: normal; padding: 1pt 6pt 1pt 0; }\n"
    L"table.fields td { padding: 1pt 0; }\n"
    L".money, .number { text-align: right; white-space: nowrap; }\n"
    L".date, .code { white-space: nowrap; }\n"
    L"pre { font-family: 'DejaVu Sans Mono', monospace; font-size: 9pt; white-space: pre-wrap; }\n"
    L"div.signatures { display: flex; gap: 24pt; margin-top: 36pt; }\n"
    L"div.signature { flex: 1; border-top: 0.5pt dotted #000; text-align: center; font-size: 8pt; padding-top: 2pt; }\n"
    L"div.document + div.document { page-break-before: always; }\n";

// The leading space lets the result follow a tag name directly. Text gets no class, so it may
// wrap.
const wchar_t* ClassOf(Kind k) {
  switch (k) {
    case Kind::Money: return L" class=\"money\"";
    case Kind::Number: return L" class=\"number\"";
    case Kind::Date: return L" class=\"date\"";
    case Kind::Code: return L" class=\"code\"";
    default: return L"";
  }
}

void Body(std::wstring& h, const Document& d) {
  h += L"<div class=\"document\">\n";
  if (!d.header.empty()) h += L"<p class=\"header\">" + E(d.header) + L"</p>\n";
  h += L"<h1>" + E(d.title) + L"</h1>\n";
  if (!d.subtitle.empty()) h += L"<p class=\"subtitle\">" + E(d.subtitle) + L"</p>\n";
  for (const Block& b : d.blocks) {
    if (const auto* p = std::get_if<Parties>(&b)) {
      h += L"<div class=\"parties\">\n";
      for (const Party& party : p->parties)
        h += L"<div class=\"party\"><h3>" + E(party.caption) + L"</h3>" + E(party.text) + L"</div>\n";
      h += L"</div>\n";
    } else if (const auto* f = std::get_if<Fields>(&b)) {
      if (!f->caption.empty()) h += L"<h2>" + E(f->caption) + L"</h2>\n";
      h += L"<table class=\"fields\">\n";
      for (const Field& x : f->fields)
        h += L"<tr><th>" + E(x.label) + L"</th><td" + ClassOf(x.kind) + L">" + E(x.value) + L"</td></tr>\n";
      h += L"</table>\n";
    } else if (const auto* t = std::get_if<Table>(&b)) {
      if (!t->caption.empty()) h += L"<h2>" + E(t->caption) + L"</h2>\n";
      h += L"<table class=\"data\">\n<thead><tr>";
      // The std::wstring is needed because a literal and the pointer from ClassOf cannot be joined
      // with +.
      for (const Column& c : t->columns) h += L"<th" + std::wstring(ClassOf(c.kind)) + L">" + E(c.title) + L"</th>";
      h += L"</tr></thead>\n";
      // tfoot may stand before tbody in the source; browsers still show it under the rows. With
      // four columns and two totals, the last two cells are blank.
      if (!t->totals.empty()) {
        h += L"<tfoot><tr>";
        for (size_t i = 0; i < t->columns.size(); ++i)
          h += L"<td" + std::wstring(ClassOf(t->columns[i].kind)) + L">" +
               E(i < t->totals.size() ? t->totals[i] : L"") + L"</td>";
        h += L"</tr></tfoot>\n";
      }
      h += L"<tbody>\n";
      for (const auto& row : t->rows) {
        h += L"<tr>";
        // The columns set the cell count: a short row is padded with blanks and extra cells are
        // left out.
        for (size_t i = 0; i < t->columns.size(); ++i)
          h += L"<td" + std::wstring(ClassOf(t->columns[i].kind)) + L">" + E(i < row.size() ? row[i] : L"") + L"</td>";
        h += L"</tr>\n";
      }
      h += L"</tbody>\n</table>\n";
    } else if (const auto* x = std::get_if<Text>(&b)) {
      if (!x->caption.empty()) h += L"<h2>" + E(x->caption) + L"</h2>\n";
      if (x->monospace) {
        std::wstring raw;
        // Just the three markup characters are replaced, so spaces and line breaks reach the pre
        // element as they are.
        for (wchar_t ch : x->text) raw += ch == L'&' ? L"&amp;" : ch == L'<' ? L"&lt;" : ch == L'>' ? L"&gt;" : std::wstring(1, ch);
        h += L"<pre>" + raw + L"</pre>\n";
      } else {
        h += L"<p>" + E(x->text) + L"</p>\n";
      }
    } else if (const auto* s = std::get_if<Signatures>(&b)) {
      h += L"<div class=\"signatures\">\n";
      for (const std::wstring& label : s->labels) h += L"<div class=\"signature\">" + E(label) + L"</div>\n";
      h += L"</div>\n";
    }
  }
  if (!d.footer.empty()) h += L"<p class=\"footer\">" + E(d.footer) + L"</p>\n";
  h += L"</div>\n";
}

std::wstring PageHtml(const std::wstring& title, const std::vector<const Document*>& ds) {
  std::wstring h = L"<!DOCTYPE html>\n<html lang=\"pl\">\n<head><meta charset=\"utf-8\"><title>" + E(title) +
                   L"</title>\n<style>\n" + kStyle + L"</style></head>\n<body>\n";
  for (const Document* d : ds) Body(h, *d);
  return h + L"</body>\n</html>\n";
}

// A name beside the file for writing it whole before it is moved in.
fs::path TemporaryOf(const fs::path& file) {
  fs::path t = file;
  // The process id keeps two processes writing the same file apart. The name stays in the same
  // folder, so the later rename does not cross file systems.
  t += ".tmp-" + std::to_string(::getpid());
  return t;
}

}  // namespace

std::wstring html(const Document& d) { return PageHtml(d.title, {&d}); }

std::wstring html(const std::vector<Document>& ds) {
  std::vector<const Document*> all;
  for (const Document& d : ds) all.push_back(&d);
  return PageHtml(ds.empty() ? L"" : ds.front().title, all);
}

fs::path pdf_of(const fs::path& file) {
  fs::path pdf = file;
  return pdf.replace_extension(".pdf");
}

namespace {

using Open = host::doc::PdfBackend* (*)(const fs::path*);

// The renderer's library, loaded once: by its name (the program's library
// path), else from the folder of the library of this program's COM layer.
Open Renderer() {
  // A failed load is remembered as well: later calls throw the same reason without trying again.
  // The throw stands outside call_once, since an exception inside would leave the flag unset.
  static std::once_flag once;
  static Open open = nullptr;
  static std::string why;
  std::call_once(once, [] {
    void* lib = ::dlopen(kPaventoPdfLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      // dlerror clears its message when read and may return null, so the result is tested and
      // copied at once.
      if (const char* e = ::dlerror()) why = e;
      Dl_info info{};
      // dladdr gives the path of the library that holds com::from_utf8, which leads to the folder
      // to try next.
      if (::dladdr(reinterpret_cast<void*>(&com::from_utf8), &info) && info.dli_fname) {
        const fs::path beside = fs::path(info.dli_fname).parent_path() / kPaventoPdfLibrary;
        lib = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
          if (const char* e = ::dlerror()) why = e;
      }
    }
    if (lib && !(open = reinterpret_cast<Open>(::dlsym(lib, kPaventoPdfEntry))))
      if (const char* e = ::dlerror()) why = e;
  });
  if (!open)
    com::throw_error(E_FAIL, L"Nie można załadować modułu plików PDF (" + com::from_utf8(kPaventoPdfLibrary) + L"): " +
                                 com::from_utf8(why) + L".");
  return open;
}

}  // namespace

struct PdfWriter::Impl {
  std::unique_ptr<PdfBackend> backend;
};

// impl_ already owns the Impl when Renderer runs, so a throw there still frees it. The pointer to
// file is valid only while the constructor runs.
PdfWriter::PdfWriter(fs::path file) : impl_(new Impl) { impl_->backend.reset(Renderer()(&file)); }
// Defaulted here because unique_ptr needs the complete Impl to delete it.
PdfWriter::~PdfWriter() = default;
void PdfWriter::Add(const Document& d) { impl_->backend->Add(d); }
void PdfWriter::Close() { impl_->backend->Close(); }
int PdfWriter::Pages() const { return impl_->backend->Pages(); }

void write_pdf(const fs::path& file, const Document& d) {
  PdfWriter w(file);
  w.Add(d);
  w.Close();
}

void write_document(const fs::path& file, const Document& d, std::wstring_view what) {
  const fs::path pdf = pdf_of(file);
  const fs::path htmlTemp = TemporaryOf(file);
  std::error_code ec;
  try {
    write_html_file(htmlTemp, html(d), what);
    write_pdf(pdf, d);
  } catch (...) {
    // The error_code form does not throw, so the exception being handled is the one passed on.
    fs::remove(htmlTemp, ec);
    throw;
  }
  fs::rename(htmlTemp, file, ec);
  if (ec) {
    // Once the rename has failed, the finished PDF is removed too, so it does not stay behind
    // without its page.
    fs::remove(htmlTemp, ec);
    fs::remove(pdf, ec);
    com::throw_error(E_FAIL, L"Nie można zapisać " + std::wstring(what) + L" do pliku " + file.wstring() + L".");
  }
}

}  // namespace host::doc
