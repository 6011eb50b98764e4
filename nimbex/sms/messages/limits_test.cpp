/*
 * Tests text counting and conversion on plain strings, then the account state and tariff choice
 * against a database prepared by the shared fixture. The database tests change rows or whole
 * tables first and create SmsLimits objects afterwards, because the state is read when
 * LoadAccountState runs. The numbers sit around the boundaries: a full part, one character more,
 * and the exact expiry time.
 */
#include "nimbex/sms/messages/limits.h"

#include <gtest/gtest.h>

#include "nimbex/account/account_testing.h"
#include "platform/com/error.h"

namespace nimbex {
namespace {

// Turns a wide literal into the one-byte-per-character form the counting functions expect.
std::string cp(const wchar_t* text) { return com::to_cp1250(text); }

TEST(SmsCounting, LengthsAndParts) {
  // The figures assume 160 characters per part. In the last row 159 letters plus a bracket that
  // counts twice make 161, which spills one character into a second part.
  const struct {
    std::string text;
    LONG length, last, parts;
  } cases[] = {
      {"", 0, 0, 0},
      {std::string(160, 'a'), 160, 160, 1},
      {std::string(161, 'a'), 161, 1, 2},
      {std::string(320, 'a'), 320, 160, 2},
      {"{}", 4, 4, 1},
      {"\n", 2, 2, 1},
      {"\r\n", 3, 3, 1},
      {cp(L"ą"), 1, 1, 1},
      {"~^|[]\\", 12, 12, 1},
      {std::string(159, 'a') + "[", 161, 1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSmsTextLength(c.text), c.length) << c.text;
    // A part limit of 1 is passed even though some cases expect 2 parts, which shows that the
    // limit does not cap the result.
    const SmsParts p = SplitSmsParts(c.text, 1, 160);
    EXPECT_EQ(p.last, c.last) << c.text;
    EXPECT_EQ(p.parts, c.parts) << c.text;
  }
}

TEST(SmsCounting, ZeroCharactersPerPartGivesNoParts) {
  // Zero and a negative size must both take the early exit, before any division.
  for (LONG per : {0, -1}) {
    const SmsParts p = SplitSmsParts("abc", 5, per);
    EXPECT_EQ(p.parts, 0);
    EXPECT_EQ(p.last, 0);
  }
}

TEST(SmsCounting, FlatteningPolishLetters) {
  std::string word = cp(L"Żółć");
  // Each of the four letters is Polish, so all are counted, and capitals stay capitals.
  EXPECT_EQ(FlattenPolishLetters(word), 4);
  EXPECT_EQ(word, "Zolc");
  std::string all = cp(L"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  EXPECT_EQ(FlattenPolishLetters(all), 18);
  EXPECT_EQ(all, "acelnoszzACELNOSZZ");
  std::string plain = "Dzien dobry";
  EXPECT_EQ(FlattenPolishLetters(plain), 0);
  EXPECT_EQ(plain, "Dzien dobry");
}

TEST(SmsCounting, CodePageConversionReportsACharacterItCannotHold) {
  std::string out = "kept";
  wchar_t bad = 0;
  EXPECT_TRUE(ToSmsText(L"Zażółć €", &out, &bad));
  EXPECT_EQ(FromSmsText(out), L"Zażółć €");
  out = "kept";
  // The ć fits the code page, so the emoji is the first character that fails, ahead of the later
  // ж. Comparing it as a single wchar_t needs a 32-bit type.
  EXPECT_FALSE(ToSmsText(L"Cześć 😀 i ж", &out, &bad));
  EXPECT_EQ(bad, L'😀');
  // A failed conversion must leave the caller's earlier text in place.
  EXPECT_EQ(out, "kept");
  // The genuine question mark must not be mistaken for a substitute; the reported character is the
  // ж after it.
  EXPECT_FALSE(ToSmsText(L"a?ж", &out, &bad));
  EXPECT_EQ(bad, L'ж');
}

class SmsLimitsTest : public testing::AccountTest {
 protected:
  // The insert names no columns, so the values must follow the table's column order. The sender
  // name is left empty, and each limit is given first without and then with diacritics.
  void tariff(LONG id, const wchar_t* name, int dia, int chars, int charsDia, int parts, int partsDia) {
    exec(L"INSERT INTO sms_TariffHist VALUES (" + std::to_wstring(id) + L", N'" + name + L"', N'', " +
         std::to_wstring(dia) + L", " + std::to_wstring(chars) + L", " + std::to_wstring(charsDia) + L", " +
         std::to_wstring(parts) + L", " + std::to_wstring(partsDia) + L")");
  }
};

TEST_F(SmsLimitsTest, TheSeededAccountAndTariff) {
  SmsLimits l(conn());
  l.LoadAccountState();
  // No tariff is asked for by id, so the seeded one is taken as the newest.
  l.SelectTariff(0);
  EXPECT_FALSE(l.Active());
  EXPECT_FALSE(l.NotExpired());
  EXPECT_FALSE(l.HasBalance());
  EXPECT_EQ(l.CurrentTariffId(), 1);
  EXPECT_EQ(l.CharsPerPart(), 160);
  auto rs = conn()->Execute(L"SELECT sms_PackageSize FROM sms_Params");
  EXPECT_EQ(com::Variant(rs->Fields()->Item(LONG{0})->Value()).lVal, 50);
  auto kind = conn()->Execute(L"SELECT hrp_Tabela FROM host_RekordParametrow WHERE hrp_Rodzaj = 296");
  EXPECT_EQ(com::Variant(kind->Fields()->Item(LONG{0})->Value()).bstrVal, std::wstring(L"sms_Params"));
}

TEST_F(SmsLimitsTest, AccountStateByTheSmsClock) {
  exec(L"UPDATE sms_Params SET sms_Active = 1, sms_CurrentBalance = 5, sms_SendIntervalSec = 300, "
       L"sms_ExpirationDate = '2026-03-05 12:00:00'");
  // The expiry is at 12:00: an hour before is valid, while the exact hour and the one after are
  // not.
  for (const auto& [hour, expected] : {std::pair{11, true}, std::pair{12, false}, std::pair{13, false}}) {
    DATE now = 0;
    com::date_from_parts(2026, 3, 5, hour, 0, 0, &now);
    // The time is captured by value because the stored function must not depend on the loop's
    // local variable.
    SetSmsClock([now] { return now; });
    SmsLimits l(conn());
    l.LoadAccountState();
    EXPECT_TRUE(l.Active());
    EXPECT_TRUE(l.HasBalance());
    EXPECT_EQ(l.SendIntervalSec(), 300);
    EXPECT_EQ(l.NotExpired(), expected) << hour;
  }
  // The clock is global, so it is put back to local time for the tests that follow.
  SetSmsClock({});
}

TEST_F(SmsLimitsTest, SelectTariffFallsBackToTheNewest) {
  tariff(2, L"PRO", 1, 150, 60, 4, 3);
  tariff(3, L"STANDARD_DEMO", 0, 100, 50, 2, 1);
  // With tariffs 1 to 3 present, the missing 99 and the ids 0 and -1 all give 3, the highest id.
  const std::pair<LONG, LONG> cases[] = {{2, 2}, {99, 3}, {0, 3}, {-1, 3}, {1, 1}};
  for (const auto& [asked, got] : cases) {
    SmsLimits l(conn());
    l.LoadAccountState();
    l.SelectTariff(asked);
    EXPECT_EQ(l.CurrentTariffId(), got) << asked;
  }
  SmsLimits l(conn());
  l.LoadAccountState();
  l.SelectTariff(2);
  EXPECT_EQ(l.TariffName(), L"PRO");
  EXPECT_TRUE(l.TariffAllowsDiacritics());
  EXPECT_TRUE(l.DiacriticsInUse());
  // This tariff allows diacritics, so the smaller limits apply at once: 60 characters in 3 parts,
  // 180 in total.
  EXPECT_EQ(l.CharsPerPart(), 60);
  EXPECT_EQ(l.PartLimit(), 3);
  EXPECT_EQ(l.MaxLength(), 180);
  // Switching diacritics off reads the other pair of columns from the same tariff, so 151
  // characters at 150 per part make 2 parts with 1 in the last.
  l.SetDiacritics(false);
  EXPECT_EQ(l.CharsPerPart(), 150);
  EXPECT_EQ(l.PartLimit(), 4);
  const SmsParts p = l.CountParts(std::string(151, 'x'));
  EXPECT_EQ(p.parts, 2);
  EXPECT_EQ(p.last, 1);
}

TEST_F(SmsLimitsTest, ALimitColumnOfAnotherTypeReadsZero) {
  exec(L"DROP TABLE sms_TariffHist");
  // Only smst_MaxCharacters becomes a wider integer. The column order stays as the insert helper
  // needs it, and the part limit, still a smallint, reads normally as 6.
  exec(L"CREATE TABLE sms_TariffHist (smst_Id int NOT NULL, smst_TariffName nvarchar(100) NULL, "
       L"smst_SenderName nvarchar(11) NULL, smst_DiacriticsAllowed bit NOT NULL, smst_MaxCharacters int NOT NULL, "
       L"smst_MaxCharactersWithDiacritics smallint NOT NULL, smst_MaxParts smallint NOT NULL, "
       L"smst_MaxPartsWithDiacritics smallint NOT NULL)");
  tariff(1, L"STANDARD", 0, 160, 70, 6, 6);
  SmsLimits l(conn());
  l.LoadAccountState();
  l.SelectTariff(0);
  EXPECT_EQ(l.CharsPerPart(), 0);
  EXPECT_EQ(l.PartLimit(), 6);
  EXPECT_EQ(l.CountParts("abc").parts, 0);  // no text fits, and nothing divides by zero
}

TEST_F(SmsLimitsTest, MissingRowsRaise) {
  exec(L"DELETE FROM sms_TariffHist");
  SmsLimits l(conn());
  // Loading still succeeds without tariffs, since it reads fields only from sms_Params; the error
  // comes when a tariff row is read.
  l.LoadAccountState();
  EXPECT_THROW(l.SelectTariff(0), com::com_error);
  exec(L"DELETE FROM sms_Params");
  SmsLimits m(conn());
  EXPECT_THROW(m.LoadAccountState(), com::com_error);
  SmsLimits n(conn());
  // Here nothing was loaded at all, so the check for an unopened tariff table raises before any
  // row is looked at.
  EXPECT_THROW(n.SelectTariff(0), com::com_error);
}

}  // namespace
}  // namespace nimbex
