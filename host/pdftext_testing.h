// Tests read a printout's PDF as a person does: its text through poppler's
// pdftotext, and its words' boxes through pdftotext -bbox.
#pragma once

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace host::testing {

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The text of the PDF, laid out as on its pages ("\f" between pages).
inline std::string pdf_text(const std::filesystem::path& pdf) {
  return run_output("pdftotext -layout " + quoted(pdf.string()) + " - 2>/dev/null");
}

struct PdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};
struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};

// Every page with the boxes of its words.
inline std::vector<PdfPage> pdf_boxes(const std::filesystem::path& pdf) {
  const std::string html = run_output("pdftotext -bbox " + quoted(pdf.string()) + " - 2>/dev/null");
  std::vector<PdfPage> pages;
  static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  size_t at = 0;
  while (at < html.size()) {
    const size_t next = html.find('\n', at);
    const std::string line = html.substr(at, next == std::string::npos ? std::string::npos : next - at);
    at = next == std::string::npos ? html.size() : next + 1;
    std::smatch m;
    if (std::regex_search(line, m, page)) {
      pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
    } else if (std::regex_search(line, m, word) && !pages.empty()) {
      pages.back().words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
  }
  return pages;
}

// The lines of pdffonts (fonts and whether each is embedded).
inline std::string pdf_fonts(const std::filesystem::path& pdf) {
  return run_output("pdffonts " + quoted(pdf.string()) + " 2>/dev/null");
}

}  // namespace host::testing
