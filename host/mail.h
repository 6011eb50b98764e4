// The host's e-mail stand-in: a message is written as an .eml file (MIME,
// UTF-8, the attachments in Base64) to an outbox folder, where a mail
// program can open or send it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One local part, "@", and a domain of at least two labels; no blanks,
// control characters, quotes or angle brackets.
bool is_mail_address(std::wstring_view address);

struct MailAttachment {
  std::string name;          // the file name the recipient sees
  std::string content_type;  // "text/html; charset=utf-8", "application/pdf"
  std::string bytes;
};

struct MailMessage {
  std::wstring to;
  std::wstring subject;
  std::wstring body;
  std::vector<MailAttachment> attachments;
};

// The message as the text of an .eml file. Throws com::com_error
// (E_INVALIDARG) for a recipient that is no mail address.
std::string mail_text(const MailMessage& message);

// A message read back from the text mail_text wrote (what a mail program
// shows: the subject decoded, the body and attachments decoded).
MailMessage parse_mail(std::string_view text);

// Writes the message to a new file "NAME.eml" in the folder (made when
// missing; "NAME-2.eml" and on when taken); the file written. Throws
// com::com_error as mail_text does, and (E_FAIL) when the file is not written.
std::filesystem::path write_mail(const std::filesystem::path& folder, std::string_view name,
                                 const MailMessage& message);

}  // namespace host
