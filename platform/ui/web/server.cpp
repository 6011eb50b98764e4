/*
 * Serves clerks and their windows to a browser over HTTP and WebSocket on the loopback address.
 * Each accepted connection becomes an HttpSession, which checks host, origin and token before it
 * answers or hands its socket to a WsSession. Clerks work on threads of their own, so their
 * replies and new states are posted to the io_context, where the sessions and the socket map are
 * used. The map of clerks is shared between threads and guarded by the mutex. Construction already
 * listens, but connections are handled only while Run is running.
 */
#include "platform/ui/web/server.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/ui/web/json.h"

namespace ui::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Bounds both an HTTP body and a single WebSocket message.
constexpr size_t kBodyLimit = 64 * 1024;

// Sixteen random bytes become 32 hex digits. Without random bytes it throws, so no server starts
// with a predictable token.
std::string RandomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the session's token");
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a query or path part: "a+b%20c" becomes "a b c". A percent sign without two hex digits
// after it stays as it is, so "5%" comes back unchanged.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() + 0 && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Target {
  std::string path;
  std::map<std::string, std::string> query;
};

// The text is cut at "?", "&" and "=" before anything is unescaped, so an escaped "&" (%26) stays
// inside its value. A name without "=" gets an empty value, and of a repeated name the last value
// stays.
Target Split(std::string_view target) {
  Target t;
  const size_t q = target.find('?');
  t.path = Unescape(target.substr(0, q));
  if (q == std::string_view::npos) return t;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    const size_t eq = pair.find('=');
    t.query[Unescape(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : Unescape(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return t;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ. The sizes are compared first
// because it reads a.size() bytes from both.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A help page's name: letters, digits, "-", "_" and one ".html" or ".css" ending.
bool PlainPageName(const std::string& name) {
  if (name.empty() || name.size() > 120 || name[0] == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  // The allowed characters include no slash, so the name stays a single path component; inner dots
  // pass, as in "a.b.html", but not two in a row.
  if (name.find("..") != std::string::npos) return false;
  auto ends = [&](const char* tail) {
    const std::string t(tail);
    return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  return ends(".html") || ends(".css");
}

const char* TypeOf(const std::string& name) {
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".js") == 0) return "text/javascript; charset=utf-8";
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".css") == 0) return "text/css; charset=utf-8";
  return "text/html; charset=utf-8";
}

}  // namespace

class WsSession;

// Held by shared_ptr so that a thread ending a clerk can keep it alive, while the clerks'
// publishing callbacks refer to it weakly.
struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  ServerOptions options;
  // The hint of 1 tells asio that a single thread runs this context; the sessions rely on that and
  // take no locks for their own fields.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  unsigned short port = 0;
  std::string token;
  std::atomic<bool> stopped{false};
  // How many clerks are being ended on detached threads; the destructor of Server polls it.
  std::atomic<int> ending{0};

  // Guards nextClerk, clerks and latest.
  std::mutex mutex;
  int nextClerk = 1;
  std::map<int, std::shared_ptr<Clerk>> clerks;
  // The clerk meant by a request that names none. It is not reset when that clerk ends, so such a
  // request then finds nothing.
  int latest = 0;
  // The websocket sessions of each clerk (one each), touched on the io thread.
  std::map<int, std::weak_ptr<WsSession>> sockets;

  std::shared_ptr<Clerk> MakeClerk();
  std::shared_ptr<Clerk> FindClerk(const std::map<std::string, std::string>& query);
  // Takes the clerk away and ends it (its windows cancelled) on a thread of its
  // own; then runs after on the io thread.
  void EndClerk(int id, std::function<void()> after = {});
  void Accept();
  // The port must match too. A page loaded under another name that merely resolves to this machine
  // sends that name as its host and is refused.
  bool OwnHost(const std::string& host) const {
    return host == "127.0.0.1:" + std::to_string(port) || host == "localhost:" + std::to_string(port);
  }
  bool OwnOrigin(const std::string& origin) const {
    return origin == "http://127.0.0.1:" + std::to_string(port) || origin == "http://localhost:" + std::to_string(port);
  }
};

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(Server::Impl* server, tcp::socket socket)
      : server_(server), ws_(std::move(socket)) {}

  void Start(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kBodyLimit);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->Opened();
    });
  }

  // On the io thread: a text to the page.
  void Send(std::string text) {
    // A stream allows one write at a time, so a write starts here only if the queue was empty;
    // otherwise the running one goes on with the next text. The front stays queued until its write
    // has finished, because the buffer points into it.
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) Write();
  }

 private:
  void Opened() {
    // Each WebSocket gets a new clerk, which ends with the connection.
    auto clerk = server_->MakeClerk();
    clerk_ = clerk->Id();
    // From here on the states the clerk publishes find this session. The map's pointer is weak, so
    // it does not keep a closed session alive.
    server_->sockets[clerk_] = weak_from_this();
    // The state may have been published before the socket was known.
    Send(R"({"type":"state","state":)" + clerk->State() + "}");
    Read();
  }

  void Read() {
    // The handler's shared pointer keeps the session alive while an operation is pending. The next
    // read is asked for only after this message was handled, so events are queued in the order
    // they arrived.
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Closed();
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      self->Received(text);
      self->Read();
    });
  }

  void Received(const std::string& text) {
    auto event = ParseFlatObject(text);
    // The page's own id goes back with the reply so that it can match the two; it is empty if the
    // text was no event or carried none.
    const std::string id = event && event->count("id") ? (*event)["id"] : "";
    // Runs on the clerk's thread for a posted event, or directly below for a refusal. Either way
    // the sending is posted to the io thread, which owns the outbox, and a session gone by then is
    // skipped.
    auto reply = [weak = weak_from_this(), server = server_, id](const Reply& r) {
      JsonWriter out;
      out.Open().Member("type", "reply").Member("id", id).Member("status", r.status).Member("seq", r.seq);
      if (!r.error.empty()) out.Member("error", r.error);
      out.Close();
      asio::post(server->io, [weak, text = out.Text()] {
        if (auto self = weak.lock()) self->Send(text);
      });
    };
    std::shared_ptr<Clerk> clerk;
    {
      // The pointer is copied under the lock, so the clerk stays alive through Post even if it is
      // taken out of the map meanwhile.
      std::lock_guard lock(server_->mutex);
      auto it = server_->clerks.find(clerk_);
      if (it != server_->clerks.end()) clerk = it->second;
    }
    if (!event) return reply(Reply{400, 0, "not an event"});
    if (!clerk) return reply(Reply{404, 0, "the clerk's windows are closed"});
    clerk->Post(std::move(*event), reply);
  }

  void Write() {
    ws_.text(true);
    ws_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Closed();
      self->outbox_.pop_front();
      if (!self->outbox_.empty()) self->Write();
    });
  }

  void Closed() {
    // A pending read and a pending write can both fail on the same broken connection; only the
    // first one ends the clerk.
    if (closed_) return;
    closed_ = true;
    server_->sockets.erase(clerk_);
    server_->EndClerk(clerk_);
  }

  Server::Impl* server_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::list<std::string> outbox_;
  int clerk_ = 0;
  bool closed_ = false;
};

// One connection, taking one request at a time: Read, Handle, Respond, then Read again if the
// connection is kept. While an event or an ending is under way no read is pending, and the
// callback's shared pointer holds the session.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Server::Impl* server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)) {}

  void Read() {
    // A parser serves a single message, so each request gets a new one. The buffer stays, as it
    // may already hold the start of the next request.
    request_.emplace();
    request_->body_limit(kBodyLimit);
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(stream_, buffer_, *request_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->Handle(self->request_->release());
    });
  }

 private:
  void Respond(http::status status, std::string body, const char* type = "application/json; charset=utf-8") {
    const bool keep = keep_;
    // The write refers to the response without copying it, so the handler holds it until the write
    // is done.
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->set("X-Content-Type-Options", "nosniff");
    const std::string port = std::to_string(server_->port);
    res->set("Content-Security-Policy", "default-src 'self'; connect-src 'self' ws://127.0.0.1:" + port +
                                            " ws://localhost:" + port + "; frame-ancestors 'none'");
    res->keep_alive(keep);
    res->body() = std::move(body);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
      if (ec || !keep) {
        beast::error_code ignored;
        // Closing the sending side tells the browser that the answer is complete; the socket
        // itself goes with the last reference to the session.
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->Read();
    });
  }

  void Error(http::status status, const std::string& why) {
    JsonWriter out;
    out.Open().Member("status", static_cast<int>(status)).Member("error", why).Close();
    Respond(status, out.Text());
  }

  void Handle(http::request<http::string_body> req) {
    keep_ = req.keep_alive();
    const Target target = Split(std::string(req.target()));
    const std::string host(req[http::field::host]);
    const auto origin = req.find(http::field::origin);
    // These checks come before any path is looked at, so assets, help pages and the WebSocket need
    // the token in their address as well. A missing Origin is accepted, since browsers leave it
    // off ordinary page loads.
    if (!server_->OwnHost(host)) return Error(http::status::forbidden, "the request names another host");
    if (origin != req.end() && !server_->OwnOrigin(std::string(origin->value())))
      return Error(http::status::forbidden, "the request comes from another origin");
    auto given = target.query.find("token");
    if (given == target.query.end() || !SameText(given->second, server_->token))
      return Error(http::status::forbidden, "the session's token is missing or wrong");

    if (websocket::is_upgrade(req)) {
      if (target.path != "/ws") return Error(http::status::not_found, "no such address");
      // The socket moves to the new session, and this one ends when its handler returns.
      std::make_shared<WsSession>(server_, stream_.release_socket())->Start(std::move(req));
      return;
    }
    const bool get = req.method() == http::verb::get, post = req.method() == http::verb::post;
    if (get && (target.path == "/" || target.path == "/index.html"))
    {
      std::string page = *PageAsset("index.html");
      // The loop ends because the token consists of hex digits and cannot bring the placeholder
      // back in.
      for (size_t at; (at = page.find("__TOKEN__")) != std::string::npos;) page.replace(at, 9, server_->token);
      return Respond(http::status::ok, page, TypeOf("index.html"));
    }
    if (get && target.path.rfind("/assets/", 0) == 0) {
      // Drops the 8 characters of "/assets/", so "/assets/app.js" looks up "app.js".
      const std::string name = target.path.substr(8);
      if (const std::string* asset = PageAsset(name)) return Respond(http::status::ok, *asset, TypeOf(name));
      return Error(http::status::not_found, "no such asset");
    }
    if (get && target.path.rfind("/help/", 0) == 0) return HelpPage(target.path.substr(6));
    if (get && target.path == "/state") {
      auto clerk = server_->FindClerk(target.query);
      if (!clerk) return Error(http::status::not_found, "no such clerk");
      return Respond(http::status::ok, clerk->State());
    }
    if (post && target.path == "/clerk") {
      // A clerk made this way has no WebSocket, so its published states are not pushed; a caller
      // asks for them at /state. It lasts until /end or the end of the server.
      auto clerk = server_->MakeClerk();
      JsonWriter out;
      out.Open().Member("clerk", clerk->Id()).Close();
      return Respond(http::status::ok, out.Text());
    }
    if (post && target.path == "/end") {
      auto clerk = server_->FindClerk(target.query);
      if (!clerk) return Error(http::status::not_found, "no such clerk");
      auto self = shared_from_this();
      server_->EndClerk(clerk->Id(), [self] { self->Respond(http::status::ok, R"({"ended":true})"); });
      return;
    }
    if (post && target.path == "/event") {
      auto clerk = server_->FindClerk(target.query);
      if (!clerk) return Error(http::status::not_found, "no such clerk");
      auto event = ParseFlatObject(req.body());
      if (!event) return Error(http::status::bad_request, "the body is no event (a flat JSON object)");
      auto self = shared_from_this();
      // The callback runs on the clerk's thread, so the answer is posted back to the io thread.
      // The event's own status, such as 409 or 422, becomes the HTTP status.
      clerk->Post(std::move(*event), [self](const Reply& r) {
        JsonWriter out;
        out.Open().Member("status", r.status).Member("seq", r.seq);
        if (!r.error.empty()) out.Member("error", r.error);
        out.Close();
        asio::post(self->server_->io, [self, status = r.status, text = out.Text()] {
          self->Respond(static_cast<http::status>(status), text);
        });
      });
      return;
    }
    Error(get || post ? http::status::not_found : http::status::method_not_allowed, "no such address");
  }

  void HelpPage(const std::string& name) {
    const auto& folder = server_->options.helpFolder;
    // The name is checked before it is joined to the folder, and an unset folder turns help off.
    if (folder.empty() || !PlainPageName(name)) return Error(http::status::not_found, "no such help page");
    std::error_code ec;
    const auto file = folder / name;
    if (!std::filesystem::is_regular_file(file, ec)) return Error(http::status::not_found, "no such help page");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Respond(http::status::ok, text.str(), TypeOf(name));
  }

  Server::Impl* server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> request_;
  bool keep_ = true;
};

// Numbers count up from 1 and are not reused, so an old number cannot reach a newer clerk. The
// publishing callback takes no lock on the mutex, so a clerk may publish while this still holds
// it.
std::shared_ptr<Clerk> Server::Impl::MakeClerk() {
  std::lock_guard lock(mutex);
  const int id = nextClerk++;
  std::weak_ptr<Impl> weak = weak_from_this();
  auto clerk = std::make_shared<Clerk>(id, options.office, [weak, id](const std::string& state) {
    auto self = weak.lock();
    if (!self) return;
    // The handler holds the server weakly: one left in a stopped io_context
    // must not keep the server (and its io_context) alive.
    asio::post(self->io, [weak, id, text = R"({"type":"state","state":)" + state + "}"] {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->sockets.find(id);
      // With no socket for the clerk the text is dropped; State still gives the latest one.
      if (it == self->sockets.end()) return;
      if (auto ws = it->second.lock()) ws->Send(text);
    });
  });
  clerks[id] = clerk;
  latest = id;
  return clerk;
}

std::shared_ptr<Clerk> Server::Impl::FindClerk(const std::map<std::string, std::string>& query) {
  std::lock_guard lock(mutex);
  int id = latest;
  if (auto it = query.find("clerk"); it != query.end()) {
    try {
      size_t used = 0;
      id = std::stoi(it->second, &used);
      // stoi stops at the first character that is no digit, so "2x" would otherwise name clerk 2.
      // An empty or too large number throws and finds no clerk either.
      if (used != it->second.size()) return nullptr;
    } catch (...) {
      return nullptr;
    }
  }
  auto it = clerks.find(id);
  return it == clerks.end() ? nullptr : it->second;
}

// Taking the clerk out of the map under the lock makes a second call for the same number return at
// once. End is called after the lock is released, so other requests can still look up their
// clerks.
void Server::Impl::EndClerk(int id, std::function<void()> after) {
  std::shared_ptr<Clerk> clerk;
  {
    std::lock_guard lock(mutex);
    auto it = clerks.find(id);
    if (it == clerks.end()) return;
    clerk = std::move(it->second);
    clerks.erase(it);
  }
  clerk->End();
  // Raised before the thread starts, so the server's destructor cannot miss a clerk that is about
  // to be waited for.
  ++ending;
  // Letting go of a clerk can mean waiting for its thread, which must not hold up the io thread
  // and with it every other session.
  std::thread([clerk = std::move(clerk), self = shared_from_this(), after = std::move(after)]() mutable {
    clerk.reset();  // waits for its windows to end
    if (after && !self->stopped) asio::post(self->io, std::move(after));
    --self->ending;
  }).detach();
}

void Server::Impl::Accept() {
  // A bare this is enough, because the handler sits in the io_context that Impl itself owns.
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<HttpSession>(this, std::move(socket))->Read();
    Accept();
  });
}

// Each step runs only if those before it succeeded, so ec keeps the first failure for the message.
Server::Server(ServerOptions options) : impl_(std::make_shared<Impl>()) {
  impl_->options = std::move(options);
  impl_->token = RandomToken();
  beast::error_code ec;
  const tcp::endpoint at(asio::ip::address_v4::loopback(), impl_->options.port);
  impl_->acceptor.open(at.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(at, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(impl_->options.port) + ": " + ec.message());
  // Read back because port 0 lets the system choose one. The host and origin checks and Address
  // need the real number.
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->Accept();
}

// All remaining clerks are told to end before any is waited for, so they wind down side by side.
// They are destroyed outside the lock. The last loop waits for the detached endings, at most about
// 1000 × 10 ms = 10 seconds.
Server::~Server() {
  Stop();
  std::map<int, std::shared_ptr<Clerk>> left;
  {
    std::lock_guard lock(impl_->mutex);
    left.swap(impl_->clerks);
  }
  for (auto& [id, clerk] : left) clerk->End();
  left.clear();
  // The clerks ended by their tabs finish too.
  for (int i = 0; i < 1000 && impl_->ending > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

unsigned short Server::Port() const { return impl_->port; }
const std::string& Server::Token() const { return impl_->token; }
// Carries the token, without which even the first page would be refused.
std::string Server::Address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

// Blocks the calling thread, which becomes the io thread, until Stop. The context is not
// restarted, so a call after Stop returns at once.
void Server::Run() {
  if (impl_->stopped) return;
  impl_->io.run();
}

void Server::Stop() {
  // Set before the context stops, so that a clerk's ending thread that sees it no longer posts its
  // follow-up.
  impl_->stopped = true;
  impl_->io.stop();
}

}  // namespace ui::web
