/*
 * Turns the configured service address into a host, port and path, and carries a single POST to
 * it. parse_address normalises the text and refuses anything but a loopback host; post checks the
 * host again, then chains connect, write and read on an io_context of its own. The caller's thread
 * runs that context, so post blocks until the exchange ends or its deadline passes.
 */
#include "host/sms/http.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "host/sms/client.h"
#include "platform/com/api.h"

namespace sms::http {

namespace beast = boost::beast;
namespace asio = boost::asio;

bool is_loopback(const std::string& host) {
  boost::system::error_code ec;
  auto a = asio::ip::make_address(host, ec);
  return !ec && a.is_loopback();
}

bool parse_address(std::wstring_view text, Address* out, std::wstring* error) {
  const std::string s = com::to_utf8(text);
  auto fail = [&](const wchar_t* why) {
    if (error) *error = std::wstring(L"Zły adres usługi SMS \"") + std::wstring(text) + L"\": " + why;
    return false;
  };
  const std::string scheme = "http://";
  if (s.compare(0, scheme.size(), scheme) != 0) return fail(L"oczekiwano http://.");
  std::string rest = s.substr(scheme.size());
  size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (path.back() != '/') path += '/';
  std::string host, port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return fail(L"zły adres IPv6.");
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') port = authority.substr(close + 2);
  } else {
    size_t colon = authority.rfind(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (host == "localhost") host = "127.0.0.1";
  if (!is_loopback(host)) return fail(L"dozwolony jest tylko adres pętli zwrotnej.");
  // At most five digits reach std::stoul, so it can neither throw nor overflow; 0 and values such
  // as 70000 are then refused by range.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(port) == 0 || std::stoul(port) > 65535)
    return fail(L"zły port.");
  out->host = host;
  out->port = uint16_t(std::stoul(port));
  out->path = path;
  return true;
}

// target is sent as given; address.path is not put in front of it. error must not be null, and
// reply is set only on S_OK.
HRESULT post(const Address& address, const std::string& target,
             const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
             std::chrono::milliseconds timeout, Reply* reply, std::wstring* error) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  boost::system::error_code ec;
  auto ip = asio::ip::make_address(address.host, ec);
  if (ec || !ip.is_loopback()) {
    *error = L"Adres usługi SMS nie jest adresem pętli zwrotnej.";
    return SMS_E_TRANSPORT;
  }
  asio::ip::tcp::endpoint endpoint(ip, address.port);

  beast::http::request<beast::http::string_body> request{beast::http::verb::post, target, 11};
  request.set(beast::http::field::host, address.host + ":" + std::to_string(address.port));
  request.set(beast::http::field::content_type, "application/xml; charset=utf-8");
  request.set(beast::http::field::connection, "close");
  // set replaces a field of the same name, so a caller's header overrides a default above.
  for (const auto& [name, value] : headers) request.set(name, value);
  request.body() = body;
  request.prepare_payload();

  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  // A larger reply ends the read with an error, which comes back as SMS_E_TRANSPORT.
  parser.body_limit(16 * 1024 * 1024);
  boost::system::error_code result;
  const char* stage = "connect";
  // One instant bounds all three stages: with a timeout of 1000 ms, a connect taking 300 ms leaves
  // 700 ms for writing and reading.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  stream.expires_at(deadline);
  stream.async_connect(endpoint, [&](boost::system::error_code e) {
    if ((result = e)) return;
    stage = "write";
    stream.expires_at(deadline);
    beast::http::async_write(stream, request, [&](boost::system::error_code e, size_t) {
      if ((result = e)) return;
      stage = "read";
      stream.expires_at(deadline);
      beast::http::async_read(stream, buffer, parser, [&](boost::system::error_code e, size_t) { result = e; });
    });
  });
  // Returns once no operation is pending: a failed stage starts no next one, and the locals the
  // handlers refer to outlive them all.
  ioc.run();
  stream.socket().close(ec);
  if (result == beast::error::timeout) {
    *error = L"Usługa SMS nie odpowiedziała w " + std::to_wstring(timeout.count()) + L" ms.";
    return SMS_E_TIMEOUT;
  }
  if (result) {
    *error =
        L"Błąd połączenia z usługą SMS (" + com::from_utf8(stage) + L"): " + com::from_utf8(result.message()) + L".";
    return SMS_E_TRANSPORT;
  }
  reply->status = int(parser.get().result_int());
  reply->body = std::move(parser.get().body());
  return S_OK;
}

}  // namespace sms::http
