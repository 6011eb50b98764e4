/*
 * Drives headless chromium from a test in plain blocking calls: the browser is started in its own
 * process group, the port it picked is read from a file in its profile, and JSON commands go to it
 * over one websocket. A command writes its message and then reads until the answer with its own id
 * arrives; events met on the way are noted as load counts and page errors. Launching must come
 * before connecting, which the first command does if nobody did. Page actions such as clicks, keys
 * and screenshots are built on that one send path. Failures surface as Error.
 */
#include "tools/browser/devtools.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace browser {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The last lines of a log, for a message.
std::string tail(const fs::path& p, size_t lines = 8) {
  std::string text = read_file(p);
  size_t at = text.size();
  // The loop passes lines + 1 newlines because the one that ends the text counts too: with 8 lines
  // wanted, the ninth newline from the end stands just before the eighth last line. A text with
  // fewer newlines gives npos and is returned whole.
  for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// Follows the shell's convention, so a program killed by SIGKILL (9) gives 137. The -1 is for a
// status that is neither an exit nor a death by signal.
int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string base64_decode(const std::string& in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  // A queue of bits of which the lowest `have` are still unread; older ones shift out at the top
  // unharmed. For "TW", 19 and 22 give 1238 with 12 bits held, and 1238 >> 4 is 77, the letter M,
  // with 4 bits left for the next byte.
  unsigned bits = 0;
  int have = 0;
  for (char c : in) {
    int v = value(c);
    if (v < 0) {
      // Padding ends the data, and the leftover bits below a full byte are dropped. Other
      // characters outside the alphabet, line breaks included, are an error.
      if (c == '=') break;
      throw Error("screenshot: not base64");
    }
    bits = (bits << 6) | unsigned(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += char((bits >> have) & 0xFF);
    }
  }
  return out;
}

}  // namespace

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 0x41 is 1 byte, 0xC3 is 2, 0xE2 is 3, 0xF0 is 4. The text is
    // taken to be valid UTF-8, since continuation bytes are not checked; a sequence cut off by the
    // end comes out shorter, because substr stops there.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

fs::path find_chromium() {
  // A set variable decides alone: when it names something that cannot be executed the result is
  // empty, with no fallback to the PATH.
  if (const char* p = std::getenv("PAVENTO_CHROMIUM"); p && *p) return access(p, X_OK) == 0 ? fs::path(p) : fs::path();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The name is the outer loop, so "chromium" in a late directory wins over "chromium-browser" in
  // an early one.
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::stringstream s(dirs);
    std::string dir;
    while (std::getline(s, dir, ':')) {
      if (dir.empty()) continue;
      fs::path candidate = fs::path(dir) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

// ---- Process

Process::Process(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  if (argv.empty()) throw Error("no program to run");
  // Orphans of the program (a browser's helpers) come to this process, which reaps them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // These pointers lead into argv's own strings, which stay alive through the fork. They are built
  // before it, so that the child need not allocate memory between fork and exec.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  // The pipe tells the parent whether exec worked. Close-on-exec shuts the child's write end when
  // exec succeeds, so the parent reads end of file; when something fails, the child writes its
  // errno there first.
  if (pipe2(report, O_CLOEXEC) != 0) throw Error("pipe: " + std::string(std::strerror(errno)));
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    throw Error("fork: " + std::string(std::strerror(errno)));
  }
  if (pid == 0) {
    setpgid(0, 0);
    // Linux sends this signal when the thread that forked ends, so a Process must be created on a
    // thread that outlives its use.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the death signal was set, in which case it would never come;
    // a changed parent id shows that.
    if (getppid() != parent) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
      int code = errno;
      (void)!::write(report[1], &code, sizeof code);
      _exit(127);
    }
    execvp(args[0], args.data());
    int code = errno;
    (void)!::write(report[1], &code, sizeof code);
    _exit(127);
  }
  // Set on both sides of the fork, because either may run first and a later kill of the group must
  // find it. If the child has already reached exec this call fails, which does no harm: the child
  // has made the group itself.
  setpgid(pid, pid);
  // The parent's copy of the write end has to go before the read, or end of file would never come.
  close(report[1]);
  int code = 0;
  ssize_t n;
  while ((n = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  pid_ = pid;
  // A whole int means the program never started. The child is reaped here because a constructor
  // that throws gets no destructor call.
  if (n == sizeof code) {
    wait(2000ms);
    pid_ = -1;
    throw Error("cannot run " + argv[0] + ": " + std::strerror(code));
  }
}

Process::~Process() { stop(0ms); }

// The order matters: wait reaps a program that has ended and clears pid_, which then tells "still
// running" apart from the other meanings of -1. So this call also kills what is left of an ended
// program's group.
bool Process::running() { return wait(0ms) == -1 && pid_ > 0; }

int Process::wait(std::chrono::milliseconds timeout) {
  // After the end has been seen, later calls answer from the stored status, so waiting or stopping
  // twice is allowed.
  if (pid_ <= 0) return status_ < 0 ? -1 : exit_code(status_);
  auto deadline = Clock::now() + timeout;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    // ECHILD means the program was already reaped elsewhere; its status is lost then and counts as
    // exit code 0.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      status_ = r == pid_ ? st : 0;
      // The group's others, ended with it.
      kill(-pid_, SIGKILL);
      // Helpers whose own parent has gone became children of this process through the subreaper
      // setting, so waiting on the group collects them too. It ends with ECHILD when none is left.
      // This must come before pid_ is cleared, as it names the group.
      while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
      }
      pid_ = -1;
      return exit_code(status_);
    }
    // Checked after the poll, so a timeout of zero still looks once.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(5ms);
  }
}

int Process::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return status_ < 0 ? -1 : exit_code(status_);
  // A grace of zero skips SIGTERM and kills at once, as the destructor does.
  if (grace > 0ms) {
    kill(-pid_, SIGTERM);
    int code = wait(grace);
    // The group's stragglers need no further signal here, since wait has killed them after the
    // first process ended.
    if (code != -1) return code;
  }
  kill(-pid_, SIGKILL);
  return wait(5000ms);
}

Ran run(const std::vector<std::string>& argv, const fs::path& folder, std::chrono::milliseconds timeout) {
  fs::create_directories(folder);
  Ran r;
  {
    // The output files are truncated at each start, so two runs at the same time need different
    // folders.
    Process p(argv, folder / "run.out", folder / "run.err");
    r.code = p.wait(timeout);
    if (r.code == -1) {
      p.stop(0ms);
      throw Error(argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + ": no end within the time");
    }
  }
  r.out = read_file(folder / "run.out");
  r.err = read_file(folder / "run.err");
  return r;
}

std::string wait_for_line(Process& p, const fs::path& file, const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Opened afresh and read from the top in each round, so a file that does not exist yet is just
    // tried again.
    std::ifstream in(file);
    std::string line;
    // A last line without its newline sets eof and is passed over even when it contains the text,
    // because the program may still be writing it.
    while (std::getline(in, line))
      if (line.find(text) != std::string::npos && !in.eof()) return line;
    if (!p.running() || Clock::now() >= deadline) return {};
    std::this_thread::sleep_for(10ms);
  }
}

// ---- HTTP

HttpReply http_request(const std::string& method, const std::string& url, const std::string& body,
                       const std::vector<std::pair<std::string, std::string>>& headers,
                       std::chrono::milliseconds timeout) {
  const std::string scheme = "http://127.0.0.1:";
  if (url.compare(0, scheme.size(), scheme) != 0) throw Error("http: not a loopback address: " + url);
  size_t slash = url.find('/', scheme.size());
  std::string port = url.substr(scheme.size(), slash - scheme.size());
  std::string target = slash == std::string::npos ? "/" : url.substr(slash);
  namespace http = beast::http;
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  // One deadline for connecting, writing and reading together. Beast applies it to asynchronous
  // operations, which is why the request is made of those although the caller waits.
  stream.expires_after(timeout);
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, "127.0.0.1:" + port);
  for (const auto& [name, value] : headers) req.set(name, value);
  req.body() = body;
  // Sets the length header from the body, so it has to follow the body's assignment.
  req.prepare_payload();
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  boost::system::error_code ec;
  auto endpoint = asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), uint16_t(std::stoi(port)));
  // The three steps are chained, and the first error stops the chain and stays in ec. The handlers
  // refer to locals of this function, which is sound because ioc.run() returns after the last of
  // them.
  stream.async_connect(endpoint, [&](boost::system::error_code e) {
    if ((ec = e)) return;
    http::async_write(stream, req, [&](boost::system::error_code e, size_t) {
      if ((ec = e)) return;
      http::async_read(stream, buffer, res, [&](boost::system::error_code e, size_t) { ec = e; });
    });
  });
  ioc.run();
  // Failures of the transport throw; an HTTP error status such as 404 is returned to the caller
  // like any other.
  if (ec) throw Error("http " + method + " " + target + ": " + ec.message());
  return {int(res.result_int()), res.body()};
}

// ---- Browser

struct Browser::Connection {
  // Declared before the stream that is built on it, so that it is also destroyed after it.
  asio::io_context ioc;
  beast::websocket::stream<beast::tcp_stream> ws{ioc};
  beast::flat_buffer buffer;

  // Runs one asynchronous operation to its end or the deadline.
  template <class Start>
  void run(Clock::time_point deadline, const char* what, Start start) {
    bool done = false;
    boost::system::error_code ec;
    start([&](boost::system::error_code e, auto&&...) {
      ec = e;
      done = true;
    });
    // A context that has run out of work stays stopped, and without the restart the next operation
    // would not run.
    ioc.restart();
    ioc.run_until(deadline);
    if (!done) {
      // The pending handler refers to done and ec on this stack, so it is cancelled and then run
      // to its end before the throw takes them away.
      beast::get_lowest_layer(ws).cancel();
      ioc.restart();
      ioc.run();
      throw Error(std::string("DevTools: no ") + what + " within the time");
    }
    if (ec) throw Error(std::string("DevTools: ") + what + ": " + ec.message());
  }
};

Browser::Browser(const fs::path& folder, int width, int height) : folder_(folder), width_(width), height_(height) {
  // If connect fails after this, process_ is destroyed as a member and takes chromium down with
  // it.
  launch();
  connect();
}

Browser::Browser(Started, const fs::path& folder, int width, int height)
    : folder_(folder), width_(width), height_(height) {
  launch();
}

void Browser::launch() {
  fs::path chromium = find_chromium();
  if (chromium.empty()) throw Error("chromium is not installed (tools/install-deps installs it)");
  fs::path profile = folder_ / "profile";
  // An old profile could still hold a port file, and connect would then try a browser that is
  // gone.
  fs::remove_all(profile);
  fs::create_directories(profile);
  if (tmp_.empty()) {
    std::string t = "/tmp/pavento-chromium.XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable string.
    if (!mkdtemp(t.data())) throw Error("a temporary folder for chromium: " + std::string(std::strerror(errno)));
    tmp_ = t;
  }
  // env changes TMPDIR for the browser alone and then becomes chromium by exec, so the process id
  // stays the group's. Debugging port 0 lets chromium choose a free one, so several browsers can
  // run side by side.
  process_ = std::make_unique<Process>(
      std::vector<std::string>{"env", "TMPDIR=" + tmp_.string(), chromium.string(), "--headless=new", "--no-sandbox", "--disable-gpu",
                               "--remote-debugging-port=0", "--user-data-dir=" + profile.string(), "--no-first-run",
                               "--no-default-browser-check", "--disable-extensions", "--disable-sync",
                               "--disable-background-networking", "--disable-component-update", "--mute-audio",
                               "--window-size=" + std::to_string(width_) + "," + std::to_string(height_), "about:blank"},
      folder_ / "chromium.out", folder_ / "chromium.err");
}

void Browser::connect() {
  // Makes a second call harmless. The commands sent further down do not come back into connect
  // either, since ws_ is set before them.
  if (ws_) return;
  const fs::path& folder = folder_;
  const fs::path profile = folder / "profile";
  // The port and the browser's address, written once it listens.
  auto deadline = Clock::now() + 15s;
  std::string port, path;
  for (;;) {
    std::ifstream in(profile / "DevToolsActivePort");
    // The file can be there before its content is, so both lines, the port and then the websocket
    // path, must be present and not empty.
    if (std::getline(in, port) && std::getline(in, path) && !port.empty() && !path.empty()) break;
    if (!process_->running())
      throw Error("chromium ended before it listened: " + tail(folder / "chromium.err"));
    if (Clock::now() >= deadline) throw Error("chromium did not listen within the time: " + tail(folder / "chromium.err"));
    std::this_thread::sleep_for(10ms);
  }

  ws_ = std::make_unique<Connection>();
  auto endpoint = asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), uint16_t(std::stoi(port)));
  deadline = Clock::now() + timeout_;
  ws_->run(deadline, "connection", [&](auto h) { beast::get_lowest_layer(ws_->ws).async_connect(endpoint, h); });
  // A screenshot arrives as one base64 message, which can exceed Beast's default limit of 16 MB.
  ws_->ws.read_message_max(256 * 1024 * 1024);
  ws_->run(deadline, "handshake", [&](auto h) { ws_->ws.async_handshake("127.0.0.1:" + port, path, h); });

  // The page chromium opened, attached to as one session.
  std::string target;
  // The page can appear a little after the port does. The search gives up after about 2 seconds of
  // pauses, 201 times 10 ms.
  for (int tries = 0; target.empty(); ++tries) {
    Json targets = send("Target.getTargets", {}, false);
    for (const Json& t : targets["targetInfos"].array())
      if (t["type"] == Json("page")) target = t["targetId"].string();
    if (target.empty()) {
      if (tries > 200) throw Error("chromium has no page");
      std::this_thread::sleep_for(10ms);
    }
  }
  // With flatten, the page's messages travel on this same websocket marked by a sessionId. The
  // command itself goes to the browser, as there is no session yet.
  session_ = send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false)["sessionId"].string();
  // Without these two, chromium sends neither the load events that navigate waits for nor the
  // exceptions and console calls kept in errors_.
  call("Page.enable");
  call("Runtime.enable");
  // Fixes the viewport at the asked size, whatever the window's frame takes, and at scale 1, so
  // that a screenshot's pixels match CSS pixels.
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width_}, {"height", height_}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

Browser::~Browser() {
  if (ws_) {
    try {
      // A polite request first; its failure is swallowed because a destructor must not throw and
      // the browser may already be gone.
      send("Browser.close", {}, false);
    } catch (const std::exception&) {
    }
  }
  ws_.reset();
  // Chromium must have ended before its folders are removed, or it could go on writing into them.
  if (process_) process_->stop(500ms);
  std::error_code ec;
  fs::remove_all(folder_ / "profile", ec);
  if (!tmp_.empty()) fs::remove_all(tmp_, ec);
}

Json Browser::next_message(Clock::time_point deadline) {
  // async_read appends to the buffer, so the previous message would otherwise stand in front of
  // this one.
  ws_->buffer.clear();
  ws_->run(deadline, "answer", [&](auto h) { ws_->ws.async_read(ws_->buffer, h); });
  return Json::parse(beast::buffers_to_string(ws_->buffer.data()));
}

void Browser::note_event(const Json& m) {
  const std::string& method = m["method"].is_string() ? m["method"].string() : std::string();
  const Json& p = m["params"];
  if (method == "Page.loadEventFired") {
    ++loads_;
  } else if (method == "Runtime.exceptionThrown") {
    // A thrown Error object has a description with its stack; other exceptions may lack one, and
    // the general text is used then.
    const Json& d = p["exceptionDetails"];
    errors_.push_back(d["exception"]["description"].is_string() ? d["exception"]["description"].string()
                                                                 : d["text"].text());
  } else if (method == "Runtime.consoleAPICalled" && p["type"] == Json("error")) {
    std::string text = "console.error:";
    for (const Json& a : p["args"].array())
      text += " " + (a.has("value") ? a["value"].text() : a["description"].text());
    errors_.push_back(text);
  }
}

Json Browser::send(const std::string& method, Json::Object params, bool to_page) {
  if (!ws_) connect();
  // Taken after connect, which uses up ids for commands of its own. Browser and page commands
  // share the one sequence, so an id is enough to match an answer.
  long long id = next_id_++;
  Json::Object m{{"id", id}, {"method", method}, {"params", Json(std::move(params))}};
  if (to_page) m.emplace_back("sessionId", session_);
  std::string text = Json(std::move(m)).dump();
  // One deadline covers the writing and all the reading below, so a stream of events cannot
  // prolong the wait.
  auto deadline = Clock::now() + timeout_;
  ws_->ws.text(true);
  ws_->run(deadline, "sending", [&](auto h) { ws_->ws.async_write(asio::buffer(text), h); });
  for (;;) {
    Json answer = next_message(deadline);
    // Messages without an id are events. They are noted here because they may come between a
    // command and its answer and would otherwise be lost.
    if (!answer.has("id")) {
      note_event(answer);
      continue;
    }
    if (answer["id"] != Json(id)) continue;
    if (answer.has("error"))
      throw Error("DevTools " + method + ": " + answer["error"]["message"].text() +
                  (answer["error"].has("data") ? " (" + answer["error"]["data"].text() + ")" : ""));
    return answer["result"];
  }
}

Json Browser::call(const std::string& method, Json::Object params) {
  std::string what = method;
  // Expects the expression as the first parameter, which is how evaluate passes it, and copies it
  // before params is moved away.
  if (method == "Runtime.evaluate" && !params.empty()) what += " of " + params.front().second.text().substr(0, 200);
  try {
    return send(method, std::move(params), true);
  } catch (const Error& e) {
    // Errors from Connection::run begin with "DevTools: " and do not know the command, so it is
    // added here. Errors the protocol reports begin with "DevTools " and the method, and pass
    // unchanged.
    if (std::string(e.what()).rfind("DevTools: ", 0) == 0) throw Error(std::string(e.what()) + " (" + what + ")");
    throw;
  }
}

void Browser::navigate(const std::string& url) {
  // Counted before the command, because the load event may arrive while call still waits for its
  // answer; the loop below then ends without reading.
  int before = loads_;
  Json r = call("Page.navigate", {{"url", url}});
  if (r.has("errorText")) throw Error("navigate " + url + ": " + r["errorText"].text());
  auto deadline = Clock::now() + timeout_;
  while (loads_ == before) {
    Json m = next_message(deadline);
    if (!m.has("id")) note_event(m);
  }
}

Json Browser::evaluate(const std::string& expression) {
  Json r = call("Runtime.evaluate",
                {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}, {"userGesture", true}});
  // An exception in the page is still a successful answer of the protocol, so send does not throw
  // for it and it has to be looked for here.
  if (r.has("exceptionDetails")) {
    const Json& d = r["exceptionDetails"];
    std::string what = d["exception"]["description"].is_string() ? d["exception"]["description"].string()
                                                                  : d["text"].text();
    throw Error("in the page: " + what + "\n  evaluating: " + expression.substr(0, 300));
  }
  return r["result"]["value"];
}

bool Browser::wait_until(const std::string& expression, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // The double negation turns any value into a boolean, so the text must be a single expression
    // without a semicolon. A Promise counts as true at once, being an object. An exception in the
    // expression leaves this function as an Error instead of counting as false.
    if (evaluate("!!(" + expression + ")") == Json(true)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

void Browser::screenshot(const fs::path& png) {
  Json r = call("Page.captureScreenshot", {{"format", "png"}});
  fs::create_directories(png.parent_path());
  std::ofstream out(png, std::ios::binary | std::ios::trunc);
  out << base64_decode(r["data"].string());
  if (!out) throw Error("screenshot: cannot write " + png.string());
}

void Browser::mouse(const std::string& selector, const std::string& button, int count) {
  // The script returns either the coordinates or a string that says why there are none. An element
  // at left 50, top 20, sized 100 x 40, gives (100, 40). The element on top at that point must be
  // the one asked for or inside it, since real input would otherwise land on whatever covers it.
  Json at = evaluate(
      "(() => { const e = document.querySelector(" + js_string(selector) +
      ");"
      " if (!e) return 'no element';"
      " e.scrollIntoView({block: 'nearest', inline: 'nearest'});"
      " const r = e.getBoundingClientRect();"
      " if (r.width === 0 || r.height === 0) return 'hidden';"
      " const x = r.left + r.width / 2, y = r.top + r.height / 2;"
      " const top = document.elementFromPoint(x, y);"
      " if (!top || (top !== e && !e.contains(top)))"
      "   return 'covered by ' + (top ? top.outerHTML.slice(0, 120) : 'nothing');"
      " return [x, y]; })()");
  if (!at.is_array()) throw Error("click " + selector + ": " + at.text());
  double x = at[size_t(0)].number(), y = at[size_t(1)].number();
  // The pointer arrives first, as a real one would, so that hover effects happen before the press.
  call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
  // A double click is two full press and release pairs with clickCount 1 and then 2; the page sees
  // a dblclick because of the rising count.
  for (int i = 1; i <= count; ++i) {
    Json::Object e{{"x", x}, {"y", y}, {"button", button}, {"clickCount", i}};
    Json::Object press = e, release = e;
    press.emplace_back("type", "mousePressed");
    release.emplace_back("type", "mouseReleased");
    call("Input.dispatchMouseEvent", std::move(press));
    call("Input.dispatchMouseEvent", std::move(release));
  }
}

void Browser::click(const std::string& selector, int count) { mouse(selector, "left", count); }

void Browser::right_click(const std::string& selector) { mouse(selector, "right", 1); }

void Browser::type(const std::string& text) {
  for (const std::string& c : characters(text)) {
    // The text field is what inserts the character; the key alone would just raise the event.
    call("Input.dispatchKeyEvent", {{"type", "keyDown"}, {"key", c}, {"text", c}, {"unmodifiedText", c}});
    call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", c}});
  }
}

void Browser::press(const std::string& key, int modifiers) {
  struct Named {
    const char* key;
    int code;
    const char* text;
  };
  // Each row holds the DOM name, the Windows virtual key code and the text the key produces, empty
  // for keys that insert nothing.
  static const Named named[] = {{"Enter", 13, "\r"},   {"Tab", 9, ""},         {"Escape", 27, ""},
                                {"Backspace", 8, ""},  {"Delete", 46, ""},     {"ArrowLeft", 37, ""},
                                {"ArrowUp", 38, ""},   {"ArrowRight", 39, ""}, {"ArrowDown", 40, ""},
                                {"Home", 36, ""},      {"End", 35, ""},        {"PageUp", 33, ""},
                                {"PageDown", 34, ""},  {"F1", 112, ""},        {"F2", 113, ""},
                                {"F5", 116, ""},       {"Space", 32, " "}};
  Json::Object down{{"modifiers", modifiers}};
  std::string text;
  int vk = 0;
  std::string name = key;
  for (const Named& n : named)
    if (key == n.key) {
      vk = n.code;
      text = n.text;
      // The DOM's name for the space bar is a single space, so the readable name is replaced
      // before it is sent.
      if (key == "Space") name = " ";
    }
  if (vk == 0) {
    // The size is in bytes, so a single character outside ASCII is refused here as well; type
    // takes those.
    if (key.size() != 1) throw Error("press: unknown key " + key);
    char c = key[0];
    // A letter's virtual key code is that of its capital: "a" (97) becomes 65.
    vk = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    // With Ctrl held, also in combinations such as 10 (Ctrl and Shift), the key is a shortcut and
    // must not insert its letter.
    if ((modifiers & 2) == 0) text = key;
  }
  down.emplace_back("key", name);
  down.emplace_back("windowsVirtualKeyCode", vk);
  down.emplace_back("nativeVirtualKeyCode", vk);
  // Copied before the text and the command are added, which belong to the press alone.
  Json::Object up = down;
  // Headless chromium takes the editing shortcut only as its command.
  if (modifiers == 2 && key == "a") down.emplace_back("commands", Json::Array{"selectAll"});
  if (!text.empty()) {
    down.emplace_back("text", text);
    down.emplace_back("unmodifiedText", text);
  }
  // keyDown also produces the character, while rawKeyDown is the bare key for when there is none.
  down.emplace_back("type", text.empty() ? "rawKeyDown" : "keyDown");
  up.emplace_back("type", "keyUp");
  call("Input.dispatchKeyEvent", std::move(down));
  call("Input.dispatchKeyEvent", std::move(up));
}

// A JSON string is also a JavaScript literal, so the dump, with its quotes and escapes, can be
// joined into an expression as mouse does with its selector.
std::string js_string(const std::string& text) { return Json(text).dump(); }

}  // namespace browser
