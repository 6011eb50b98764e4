/*
 * Runs the program's commands inside this process and hands back their exit code and output.
 * step() records its title and calls run(), which finds the command, redirects descriptors 1 and 2
 * to temporary files while it works, and reads them back; a nonzero code becomes StepFailed. The
 * redirection and the last title are state of the whole process, so steps must run one at a time.
 */
#include "tools/pavento/demo_run.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/com/datetime.h"
#include "platform/settings/settings.h"
#include "tools/pavento/command.h"

namespace pavento::demo {

namespace {

// Standard output and error sent to files while it lives; text() reads them.
class Captured {
 public:
  // Flushed first, so text printed earlier goes to the real output and not into the capture.
  Captured() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
      files_[i] = std::tmpfile();
      if (!files_[i]) throw std::runtime_error("cannot make a file for a command's output");
      // Index 0 is descriptor 1 and index 1 is descriptor 2. The redirection is made on the
      // descriptors, so it catches output that bypasses stdio too.
      saved_[i] = ::dup(i + 1);
      ::dup2(::fileno(files_[i]), i + 1);
    }
  }
  ~Captured() {
    // Covers the way out by an exception; after an explicit restore() it changes nothing.
    restore();
    for (FILE* f : files_)
      if (f) std::fclose(f);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  void restore() {
    // Pushes the command's buffered text into the files before the descriptors go back; without it
    // the tail would appear on the console.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i)
      if (saved_[i] >= 0) {
        ::dup2(saved_[i], i + 1);
        ::close(saved_[i]);
        // Marks the descriptor as given back, so a second call skips it.
        saved_[i] = -1;
      }
  }
  std::string text(int which) {
    std::string out;
    // Call after restore(), whose flush completes the files.
    std::rewind(files_[which]);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, files_[which])) > 0;) out.append(buf, n);
    return out;
  }

 private:
  FILE* files_[2] = {nullptr, nullptr};
  int saved_[2] = {-1, -1};
};

std::string last_line(const std::string& text) {
  // Only trailing newlines go: "a\nb\n" gives "a\nb".
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

}  // namespace

std::vector<std::string> Outcome::lines() const {
  std::vector<std::string> out;
  std::stringstream in(this->out);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string Outcome::value(const std::string& key) const {
  // The separator must follow the key, so "list" finds "list 7" and passes over "listing 7".
  for (const std::string& line : lines())
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        (line[key.size()] == '\t' || line[key.size()] == ' '))
      return line.substr(key.size() + 1);
  return {};
}

Outcome run(const std::vector<std::string>& words) {
  Outcome o;
  const Command* command = nullptr;
  for (const Command& c : commands())
    if (!words.empty() && words[0] == c.name) command = &c;
  if (!command) {
    o.code = 2;
    o.err = "unknown command";
    return o;
  }
  Captured captured;
  try {
    // Exceptions are reported on the captured stderr, so their message ends up in err.
    o.code = command->run(Args(words.begin() + 1, words.end()));
  } catch (const usage_error& e) {
    std::fprintf(stderr, "pavento %s: %s\n", command->name, e.what());
    o.code = 2;
  } catch (const settings::error& e) {
    std::fprintf(stderr, "pavento %s: %s\n", command->name, e.what());
    o.code = 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pavento %s: %s\n", command->name, e.what());
    o.code = 1;
  }
  captured.restore();
  o.out = captured.text(0);
  o.err = captured.text(1);
  return o;
}

namespace {
std::string g_last_step;
}  // namespace

const std::string& last_step() { return g_last_step; }

Outcome step(const std::string& title, const std::vector<std::string>& words) {
  // Set before the run, so it names the step even when an exception other than StepFailed ends it.
  g_last_step = title;
  Outcome o = run(words);
  if (o.code != 0) {
    std::string command = "pavento";
    for (const std::string& w : words) command += " " + w;
    throw StepFailed(title, command + " ended with " + std::to_string(o.code) +
                                (o.err.empty() ? "" : ": " + last_line(o.err)));
  }
  return o;
}

std::string Month::ym() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
  return buf;
}

std::string Month::iso(DATE d) const {
  com::DateParts p;
  com::parts_from_date(d, &p);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buf;
}

}  // namespace pavento::demo
