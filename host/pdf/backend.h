// The PDF renderer as the host library reaches it: a library of its own
// (libpavento_pdf.so, with cairo, pango and their fonts) loaded the first
// time a PDF is written, so that a process that prints nothing loads none of
// them.
#pragma once

#include <filesystem>

#include "host/document.h"

namespace host::doc {

class PdfBackend {
 public:
  virtual ~PdfBackend() = default;
  virtual void Add(const Document& d) = 0;
  virtual void Close() = 0;
  virtual int Pages() const = 0;
};

}  // namespace host::doc

// The renderer's one entry: a writer of the file (throws com::com_error).
extern "C" __attribute__((visibility("default"))) host::doc::PdfBackend* pavento_pdf_open(
    const std::filesystem::path* file);
inline constexpr char kPaventoPdfLibrary[] = "libpavento_pdf.so";
inline constexpr char kPaventoPdfEntry[] = "pavento_pdf_open";
