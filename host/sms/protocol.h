// The wire form of the SMS service's calls, shared by the client component
// and the gateway: each call is one HTTP POST of an XML body (UTF-8) to the
// service address followed by the method's name, e.g.
//   POST /sms/SendSingleMessage
//   Authorization: Bearer <the session's OAuth token>
//   X-Signature: <Base64 signature of the body under the SMS namespace>
//   <SendSingleMessage automatic="0"><TextMessage uid=".." phone=".." diacritics="0"
//     flash="0" resend="0">text</TextMessage></SendSingleMessage>
// and answered 200 with the answer's record as XML, or with an error status
// and <Fault>description</Fault>. Flags are "-1" and "0", dates
// "YYYY-MM-DD HH:MM:SS" (left out for none), texts in attributes or element
// text. The readers fail (false, with a reason) on a body that is not the
// expected document; they fill records the caller clears.
#pragma once

#include <string>
#include <vector>

#include "host/itf/sms.h"

namespace sms::wire {

inline constexpr char kSignatureHeader[] = "X-Signature";

// The methods, by name as they go on the path.
enum class Method { AccountInfo, SendMessages, SendName, CheckStatus, SendSingleMessage, CheckSingleStatus };
const char* method_name(Method m);
bool method_of(std::string_view name, Method* m);

// A request as read: the messages of a send (one for a single send), the
// guids of a status check (one for a single check), the flag and the name.
struct Request {
  Method method = Method::AccountInfo;
  std::vector<TextMessage> messages;  // cleared by ~Request
  std::vector<std::wstring> guids;
  VARIANT_BOOL flag = 0;  // automatic, or check sender-name status
  std::wstring name;
  Request() = default;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request();
};

std::string write_account_request(VARIANT_BOOL checkSenderNameStatus);
// messages: a SAFEARRAY of TextMessage records (SendMessages) or one record.
bool write_send_request(Method method, const TextMessage* messages, size_t count, VARIANT_BOOL automatic,
                        std::string* body, std::wstring* error);
std::string write_name_request(std::wstring_view name);
std::string write_status_request(Method method, const std::vector<std::wstring>& guids, VARIANT_BOOL automatic);
bool read_request(Method method, std::string_view body, Request* request, std::wstring* error);

std::string write_answer(const AccountInfo& a);
std::string write_answer(const TextMessagesResponse& r);
std::string write_answer(const TextMessageStatusResponse& r);
std::string write_answer(const CustomSenderApplication& a);
std::string write_fault(std::wstring_view description);

bool read_answer(std::string_view body, AccountInfo* a, std::wstring* error);
bool read_answer(std::string_view body, TextMessagesResponse* r, std::wstring* error);
bool read_answer(std::string_view body, TextMessageStatusResponse* r, std::wstring* error);
bool read_answer(std::string_view body, CustomSenderApplication* a, std::wstring* error);
// The description of a fault body; the body itself when it is not one.
std::wstring read_fault(std::string_view body);

}  // namespace sms::wire
