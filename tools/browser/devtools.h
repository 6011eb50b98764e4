// Headless chromium driven through its DevTools protocol, for tests of the
// program's pages in a real browser: the browser (and any program a test
// starts beside it) runs in a process group of its own that is killed when
// its object goes, or when the test process dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/browser/json.h"

namespace browser {

// A failure of the browser or of the page: its message says what was asked and what came back.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The chromium program: PAVENTO_CHROMIUM when set, else chromium (or
// chromium-browser) on the PATH; empty when there is none.
std::filesystem::path find_chromium();

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters(const std::string& text);

// A program started with its output in files, in a process group of its own.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the program's end: its exit code (128 + the signal when killed), -1 when it runs on after the time.
  int wait(std::chrono::milliseconds timeout);
  // SIGTERM to the group, SIGKILL after the grace; reaps the group. Its exit code.
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a program to its end: its exit code, its output and its error output.
struct Ran {
  int code = -1;
  std::string out, err;
};
Ran run(const std::vector<std::string>& argv, const std::filesystem::path& folder,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));

// The first line of a file that contains the text, waited for while the
// process runs; empty when the process ended or the time passed first.
std::string wait_for_line(Process& p, const std::filesystem::path& file, const std::string& text,
                          std::chrono::milliseconds timeout);

// One HTTP request to a loopback address ("http://127.0.0.1:PORT/PATH?QUERY"),
// as a program other than the browser sends it: its status and body.
struct HttpReply {
  int status = 0;
  std::string body;
};
HttpReply http_request(const std::string& method, const std::string& url, const std::string& body = {},
                       const std::vector<std::pair<std::string, std::string>>& headers = {},
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

class Browser {
 public:
  // Starts headless chromium with a profile in folder/profile and attaches to
  // its page, sized width x height. Error when it cannot.
  explicit Browser(const std::filesystem::path& folder, int width = 1280, int height = 800);
  // Starts chromium only: the page is attached to by connect(), or by the first command, so that
  // the browser starts while the caller does other work.
  struct Started {};
  Browser(Started, const std::filesystem::path& folder, int width = 1280, int height = 800);
  void connect();
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // One protocol command to the page: its result; Error with the protocol's message when it fails.
  Json call(const std::string& method, Json::Object params = {});
  // Loads the address and waits for its load event; Error when it does not load.
  void navigate(const std::string& url);
  // The value of a JavaScript expression in the page, a Promise waited for;
  // Error with the exception's text when it throws.
  Json evaluate(const std::string& expression);
  // Evaluates the expression until it is true: false when the time passes first.
  bool wait_until(const std::string& expression, std::chrono::milliseconds timeout);
  // The page at its size, as PNG.
  void screenshot(const std::filesystem::path& png);

  // Real input at the middle of the first element the CSS selector matches,
  // scrolled into view: Error when none matches or it is hidden.
  void click(const std::string& selector, int count = 1);
  void right_click(const std::string& selector);
  // Text typed where the focus is, as a keyboard would.
  void type(const std::string& text);
  // One key by its DOM name ("Enter", "Tab", "Escape", "ArrowDown", "a"), with modifiers (1 Alt, 2 Ctrl, 4 Meta, 8 Shift).
  void press(const std::string& key, int modifiers = 0);

  // The page's uncaught exceptions and console errors so far.
  const std::vector<std::string>& page_errors() const { return errors_; }
  // The browser's process group (its first process's id).
  pid_t process_group() const { return process_ ? process_->pid() : -1; }
  // Milliseconds each command waits for its answer.
  void set_timeout(std::chrono::milliseconds t) { timeout_ = t; }

 private:
  struct Connection;
  Json send(const std::string& method, Json::Object params, bool to_page);
  Json next_message(std::chrono::steady_clock::time_point deadline);
  void note_event(const Json& message);
  void mouse(const std::string& selector, const std::string& button, int count);

  void launch();

  std::filesystem::path folder_;
  // Chromium's temporary folder, short: its singleton socket's path must fit
  // a socket address, which a deep build folder's TMPDIR overruns.
  std::filesystem::path tmp_;
  int width_, height_;
  std::unique_ptr<Process> process_;
  std::unique_ptr<Connection> ws_;
  std::string session_;
  long long next_id_ = 1;
  int loads_ = 0;
  std::vector<std::string> errors_;
  std::chrono::milliseconds timeout_{10000};
};

// A JavaScript string literal of the text (for expressions built from values).
std::string js_string(const std::string& text);

}  // namespace browser
