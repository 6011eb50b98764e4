// HTML documents the host's print stand-ins write: text escaped for HTML,
// and a document written to a file in UTF-8 with a PDF beside it made by the
// converter (called with the HTML and the PDF path): PAVENTO_PDF_CONVERTER
// when it is set (an empty value: no PDF), else weasyprint when it is on the
// PATH.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// &, <, > and " as entities, a line break as <br>.
std::wstring html_escaped(std::wstring_view text);

// Writes the document; throws com::com_error (E_FAIL) naming `what` ("wydruku")
// when the file is not written.
void write_html_file(const std::filesystem::path& file, const std::wstring& html, std::wstring_view what);
// The converter's command, empty when there is none.
std::string pdf_converter();

// The PDF beside the file when there is a converter; throws com::com_error
// (E_FAIL) when the converter fails or leaves no PDF. Inside a PdfBatch of
// this thread the converter only starts, and the batch tells its outcome.
void convert_to_pdf(const std::filesystem::path& file);

// Conversions that run side by side: while one lives, convert_to_pdf on its
// thread starts the converter and returns, at most as many at once as the
// process may use cores (at least four). Wait() waits for every one started
// and gives the HTML files whose PDF was not made, in the order they were
// started; the destructor waits too. A batch made inside another takes the
// conversions started while it lives.
class PdfBatch {
 public:
  PdfBatch();
  ~PdfBatch();
  PdfBatch(const PdfBatch&) = delete;
  PdfBatch& operator=(const PdfBatch&) = delete;
  std::vector<std::filesystem::path> Wait();
  void Start(const std::filesystem::path& file, const std::string& command);

 private:
  struct Running {
    int pid;
    std::filesystem::path file;
  };
  void Reap(const Running& r);
  // Reaps the conversion if it has ended; false while it runs.
  bool ReapIfEnded(const Running& r);
  PdfBatch* outer_ = nullptr;
  std::vector<Running> running_;
  std::vector<std::filesystem::path> failed_;
};

}  // namespace host
