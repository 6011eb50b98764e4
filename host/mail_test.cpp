#include "host/mail.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/com/error.h"

namespace host {
namespace {

TEST(Mail, AddressesThatAreAndAreNot) {
  for (const wchar_t* good : {L"jan@firma.pl", L"a.b-c+d@poczta.firma.com.pl", L"x@y.z"})
    EXPECT_TRUE(is_mail_address(good)) << com::to_utf8(good);
  for (const wchar_t* bad : {L"", L"jan", L"@firma.pl", L"jan@", L"jan@firma", L"jan@@firma.pl", L"jan@a@b.pl",
                             L"jan kowalski@firma.pl", L"jan@firma..pl", L"jan@firma.pl.", L"jan@.pl",
                             L"\"jan\"@firma.pl", L"jan@firma.pl\r\nBcc: x@y.pl", L"<jan@firma.pl>"})
    EXPECT_FALSE(is_mail_address(bad)) << com::to_utf8(bad);
}

TEST(Mail, AMessageComesBackAsItWasWritten) {
  MailMessage m;
  m.to = L"anna@firma.pl";
  m.subject = L"Odcinek z wypłaty Anna Żółć LP/1";
  m.body = L"Dzień dobry,\nw załączeniu odcinek.";
  // Lengths around the Base64 groups and lines.
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i);
  m.attachments = {{"odcinek.html", "text/html; charset=utf-8", "<p>ąę</p>"},
                   {"a.bin", "application/octet-stream", bytes},
                   {"b.bin", "application/octet-stream", "xy"}};
  const std::string text = mail_text(m);
  EXPECT_NE(text.find("To: anna@firma.pl\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Żółć"), std::string::npos);  // the header is encoded
  const MailMessage back = parse_mail(text);
  EXPECT_EQ(back.to, m.to);
  EXPECT_EQ(back.subject, m.subject);
  EXPECT_EQ(back.body, m.body);
  ASSERT_EQ(back.attachments.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.attachments[i].name, m.attachments[i].name);
    EXPECT_EQ(back.attachments[i].content_type, m.attachments[i].content_type);
    EXPECT_EQ(back.attachments[i].bytes, m.attachments[i].bytes);
  }
}

TEST(Mail, WritingRefusesNoAddressAndNeverOverwrites) {
  namespace fs = std::filesystem;
  std::string templ = (fs::temp_directory_path() / "mail-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const fs::path folder = fs::path(templ) / "outbox";
  MailMessage m;
  m.to = L"nie adres";
  EXPECT_THROW(write_mail(folder, "x", m), com::com_error);
  EXPECT_FALSE(fs::exists(folder));
  m.to = L"jan@firma.pl";
  const fs::path first = write_mail(folder, "x", m), second = write_mail(folder, "x", m);
  EXPECT_EQ(first.filename(), "x.eml");
  EXPECT_EQ(second.filename(), "x-2.eml");
  fs::remove_all(templ);
}

}  // namespace
}  // namespace host
