#include "host/htmlfile.h"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/com/error.h"

extern char** environ;

namespace host {

namespace {

thread_local PdfBatch* t_batch = nullptr;

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

std::filesystem::path pdf_of(const std::filesystem::path& file) {
  std::filesystem::path pdf = file;
  return pdf.replace_extension(".pdf");
}

std::wstring failed_text(const std::filesystem::path& file) {
  return L"Nie udało się utworzyć pliku PDF obok " + file.wstring() + L".";
}

}  // namespace

std::wstring html_escaped(std::wstring_view text) {
  std::wstring out;
  for (wchar_t ch : text) {
    switch (ch) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\n': out += L"<br>"; break;
      default: out += ch;
    }
  }
  return out;
}

void write_html_file(const std::filesystem::path& file, const std::wstring& html, std::wstring_view what) {
  const std::string text = com::to_utf8(html);
  const std::wstring failed = L"Nie można zapisać " + std::wstring(what) + L" do pliku " + file.wstring() + L".";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) com::throw_error(E_FAIL, failed);
    out << text;
    out.close();
    if (!out) com::throw_error(E_FAIL, failed);
  }
}

std::string pdf_converter() {
  if (const char* converter = std::getenv("PAVENTO_PDF_CONVERTER")) return converter;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / "weasyprint";
    if (::access(candidate.c_str(), X_OK) == 0) return quoted(candidate.string());
  }
  return {};
}

void convert_to_pdf(const std::filesystem::path& file) {
  const std::string converter = pdf_converter();
  if (converter.empty()) return;
  const std::filesystem::path pdf = pdf_of(file);
  const std::string cmd = converter + " " + quoted(file.string()) + " " + quoted(pdf.string());
  if (t_batch) {
    t_batch->Start(file, cmd);
    return;
  }
  if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(pdf)) com::throw_error(E_FAIL, failed_text(file));
}

PdfBatch::PdfBatch() : outer_(t_batch) { t_batch = this; }

PdfBatch::~PdfBatch() {
  Wait();
  t_batch = outer_;
}

void PdfBatch::Start(const std::filesystem::path& file, const std::string& command) {
  // At most as many at once as this process may use cores (at least four):
  // the next waits until any of them has ended.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
  const size_t limit = std::max<size_t>(4, count > 0 ? count : std::thread::hardware_concurrency());
  while (running_.size() >= limit) {
    const auto ended = std::remove_if(running_.begin(), running_.end(), [&](const Running& r) { return ReapIfEnded(r); });
    if (ended == running_.end()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    running_.erase(ended, running_.end());
  }
  // A PDF left from before does not count as made.
  std::error_code ec;
  std::filesystem::remove(pdf_of(file), ec);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    failed_.push_back(file);
    return;
  }
  running_.push_back({pid, file});
}

void PdfBatch::Reap(const Running& r) {
  int status = 0;
  pid_t got = 0;
  while ((got = ::waitpid(r.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (got != r.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(pdf_of(r.file)))
    failed_.push_back(r.file);
}

bool PdfBatch::ReapIfEnded(const Running& r) {
  int status = 0;
  pid_t got = 0;
  while ((got = ::waitpid(r.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == 0) return false;
  if (got != r.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(pdf_of(r.file)))
    failed_.push_back(r.file);
  return true;
}

std::vector<std::filesystem::path> PdfBatch::Wait() {
  for (const Running& r : running_) Reap(r);
  running_.clear();
  std::vector<std::filesystem::path> failed;
  failed.swap(failed_);
  return failed;
}

}  // namespace host
