#include "host/mail.h"

#include <fstream>

#include "platform/com/api.h"
#include "platform/com/error.h"

namespace host {

namespace fs = std::filesystem;

namespace {

std::string base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    for (int s : {18, 12, 6, 0}) out += kDigits[(n >> s) & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned n = (unsigned char)bytes[i] << 16 | (two ? (unsigned char)bytes[i + 1] << 8 : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += two ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Base64 in lines of 76 characters.
std::string base64_lines(std::string_view bytes) {
  const std::string b = base64(bytes);
  std::string out;
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

// A header text: plain ASCII as it stands, else an encoded word.
std::string header_text(std::wstring_view text) {
  const std::string u = com::to_utf8(text);
  bool plain = true;
  for (unsigned char c : u) plain = plain && c >= 0x20 && c < 0x7F;
  return plain ? u : "=?UTF-8?B?" + base64(u) + "?=";
}

std::string unbase64(std::string_view text) {
  std::string out;
  unsigned n = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
          : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (v < 0) continue;
    n = n << 6 | static_cast<unsigned>(v);
    if ((bits += 6) >= 8) out += static_cast<char>((n >> (bits -= 8)) & 0xFF);
  }
  return out;
}

std::wstring header_value(std::string_view v) {
  if (v.starts_with("=?UTF-8?B?") && v.ends_with("?=")) return com::from_utf8(unbase64(v.substr(10, v.size() - 12)));
  return com::from_utf8(v);
}

// The value of a header line of the block, empty when missing.
std::string header_of(std::string_view block, std::string_view name) {
  for (size_t at = 0; at < block.size();) {
    size_t end = block.find("\r\n", at);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(at, end - at);
    if (line.size() > name.size() + 1 && line.substr(0, name.size()) == name && line[name.size()] == ':')
      return std::string(line.substr(name.size() + 2));
    at = end + 2;
  }
  return {};
}

}  // namespace

MailMessage parse_mail(std::string_view text) {
  MailMessage m;
  const size_t head = text.find("\r\n\r\n");
  const std::string_view headers = text.substr(0, head);
  m.to = com::from_utf8(header_of(headers, "To"));
  m.subject = header_value(header_of(headers, "Subject"));
  const std::string boundary = "--=_pavento_part_boundary";
  for (size_t at = text.find(boundary); at != std::string_view::npos;) {
    const size_t next = text.find(boundary, at + boundary.size());
    if (next == std::string_view::npos) break;
    const std::string_view part = text.substr(at + boundary.size() + 2, next - at - boundary.size() - 2);
    const size_t split = part.find("\r\n\r\n");
    const std::string_view ph = part.substr(0, split);
    const std::string bytes = split == std::string_view::npos ? std::string() : unbase64(part.substr(split + 4));
    const std::string disposition = header_of(ph, "Content-Disposition");
    if (disposition.empty()) {
      m.body = com::from_utf8(bytes);
    } else {
      const size_t q = disposition.find("filename=\"");
      const std::string name = q == std::string::npos ? "" : disposition.substr(q + 10, disposition.size() - q - 11);
      std::string type = header_of(ph, "Content-Type");
      type = type.substr(0, type.find("; name="));
      m.attachments.push_back({name, type, bytes});
    }
    at = next;
  }
  return m;
}

bool is_mail_address(std::wstring_view a) {
  const size_t at = a.find(L'@');
  if (at == 0 || at == std::wstring_view::npos || a.find(L'@', at + 1) != std::wstring_view::npos) return false;
  for (wchar_t c : a)
    if (c <= L' ' || c == 0x7F || c == L'"' || c == L'<' || c == L'>' || c == L',' || c == L';' || c == L'\\')
      return false;
  const std::wstring_view domain = a.substr(at + 1);
  const size_t dot = domain.find(L'.');
  return dot != std::wstring_view::npos && dot > 0 && domain.back() != L'.' &&
         domain.find(L"..") == std::wstring_view::npos;
}

std::string mail_text(const MailMessage& m) {
  if (!is_mail_address(m.to)) com::throw_error(E_INVALIDARG, L"\"" + m.to + L"\" nie jest adresem e-mail.");
  const std::string boundary = "=_pavento_part_boundary";
  std::string t = "To: " + com::to_utf8(m.to) + "\r\nSubject: " + header_text(m.subject) +
                  "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  t += "--" + boundary + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
       base64_lines(com::to_utf8(m.body));
  for (const MailAttachment& a : m.attachments)
    t += "--" + boundary + "\r\nContent-Type: " + a.content_type + "; name=\"" + a.name +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + a.name +
         "\"\r\n\r\n" + base64_lines(a.bytes);
  t += "--" + boundary + "--\r\n";
  return t;
}

fs::path write_mail(const fs::path& folder, std::string_view name, const MailMessage& message) {
  const std::string text = mail_text(message);
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path file = folder / (std::string(name) + ".eml");
  for (int n = 2; fs::exists(file); ++n) file = folder / (std::string(name) + "-" + std::to_string(n) + ".eml");
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  if (ec || !out) com::throw_error(E_FAIL, L"Nie można zapisać wiadomości " + file.wstring() + L".");
  return file;
}

}  // namespace host
