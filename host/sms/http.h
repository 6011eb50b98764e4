// One HTTP/1.1 exchange over the loopback interface, bounded in time, for
// the SMS service's client (the server side is the gateway's).
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/types.h"

namespace sms::http {

struct Address {
  std::string host;  // an IP address of the loopback interface
  uint16_t port = 0;
  std::string path;  // ends with '/'
};

// "http://HOST:PORT/PATH"; HOST 127.x.x.x, ::1 (in brackets) or localhost.
bool parse_address(std::wstring_view text, Address* out, std::wstring* error);
bool is_loopback(const std::string& host);

struct Reply {
  int status = 0;
  std::string body;
};

// Posts the body to path on the address. S_OK with the reply (any status),
// SMS_E_TIMEOUT when the bound passed, SMS_E_TRANSPORT when the connection
// was refused or broken before a whole reply came; error tells what.
HRESULT post(const Address& address, const std::string& target,
             const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
             std::chrono::milliseconds timeout, Reply* reply, std::wstring* error);

}  // namespace sms::http
