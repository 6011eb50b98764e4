/*
 * Checks how account records and service answers end up in sms_Params, in the tariff history and
 * in the host's timers. The tests run against the fixture's database and count on a history of one
 * row, id 1, tariff STANDARD, whose sender SetUp makes FIRMA. They call the save functions, then
 * read the tables back with plain SQL. For the timers they look at the switches the fixture's
 * window has recorded.
 */
#include "nimbex/sms/messages/params.h"

#include <gtest/gtest.h>

#include "nimbex/account/account_testing.h"
#include "nimbex/sms/messages/limits.h"
#include "platform/com/error.h"

namespace nimbex {
namespace {

// An account record that frees itself.
struct Account : sms::AccountInfo {
  // A null tariff or sender stays null, which the save functions take as not given. The four
  // limits differ from one another, so a value written to the wrong column shows.
  Account(bool active, const wchar_t* tariff, const wchar_t* sender, bool customSender = true) : sms::AccountInfo{} {
    IsActive = active ? VARIANT_TRUE : VARIANT_FALSE;
    CurrentBalance = 40;
    com::date_from_parts(2027, 1, 31, 12, 0, 0, &ExpirationDate);
    ActivationStatus = sms::Accepted;
    ActivationDenialReason = SysAllocString(L"");
    ActiveCustomSenderName = sender ? SysAllocString(sender) : nullptr;
    MostRecentCustomSenderName = SysAllocString(L"NOWA");
    Tariff.TariffName = tariff ? SysAllocString(tariff) : nullptr;
    Tariff.CharactersInMessagePart = 150;
    Tariff.CharactersInMessagePartWithDiactricts = 60;
    Tariff.MessagePartLimit = 5;
    Tariff.MessagePartLimitWithDiactricts = 4;
    Tariff.CustomSenderAllowed = customSender ? VARIANT_TRUE : VARIANT_FALSE;
    Tariff.DiacriticsAllowed = VARIANT_TRUE;
  }
  // Frees the strings allocated above through the record's own description, as the code under test
  // does for its copies.
  ~Account() { sms::record_info(sms::GUID_AccountInfo)->RecordClear(static_cast<sms::AccountInfo*>(this)); }
};

class SmsParamsTest : public testing::AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    // Gives the first row a known sender, so an account with STANDARD and FIRMA counts as
    // unchanged.
    exec(L"UPDATE sms_TariffHist SET smst_SenderName = N'FIRMA'");
  }
  com::Variant value(const std::wstring& sql) {
    auto rs = conn()->Execute(sql);
    // No row gives an empty variant, which differs from a stored NULL. LONG{0} picks the lookup by
    // position; a bare 0 could also be taken as a null name pointer.
    return rs->EndOfFile() ? com::Variant() : com::Variant(rs->Fields()->Item(LONG{0})->Value());
  }
  LONG rows() { return value(L"SELECT COUNT(*) FROM sms_TariffHist").to_long(); }
  std::wstring stored(const wchar_t* column) {
    com::Variant v = value(std::wstring(L"SELECT ") + column + L" FROM sms_Params");
    // Turns the value into text so one comparison serves all column types; a true flag reads as
    // "-1".
    return v.vt == VT_NULL ? L"NULL" : v.vt == VT_BSTR ? std::wstring(v.bstrVal) : std::to_wstring(v.to_long());
  }
};

TEST_F(SmsParamsTest, SaveTariffInfoTruthTable) {
  exec(L"INSERT INTO sms_TariffHist VALUES (2, N'STANDARD', N'FIRMA', 0, 160, 70, 6, 6)");
  exec(L"INSERT INTO sms_TariffHist VALUES (5, N'STANDARD', N'FIRMA', 0, 160, 70, 6, 6)");  // a gap in the ids
  // The cases build on one another, so their order matters. The second adds row 6 with "standard",
  // the third compares with that row and adds 7 for INNA. The inactive account and the null tariff
  // name then leave 7 as the newest, and PRO gives 8. Rows grow from 3 to 6 in the same steps.
  const struct {
    const char* name;
    bool active;
    const wchar_t *tariff, *sender;
    LONG id, rows;
  } cases[] = {
      {"unchanged", true, L"STANDARD", L"FIRMA", 5, 3},
      {"letter case counts", true, L"standard", L"FIRMA", 6, 4},
      {"sender changed", true, L"standard", L"INNA", 7, 5},
      {"inactive", false, L"PRO", L"X", 7, 5},
      {"no name given", true, nullptr, L"INNA", 7, 5},
      {"name changed", true, L"PRO", L"INNA", 8, 6},
  };
  for (const auto& c : cases) {
    Account a(c.active, c.tariff, c.sender);
    // Starts at -1 so that an id left unset would show, in the cases that add no row too.
    LONG id = -1;
    EXPECT_EQ(SaveTariffInfo(a, &id, conn()), S_OK) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_EQ(rows(), c.rows) << c.name;
  }
  EXPECT_EQ(GetCurrentTariffId(conn()), 8);
  EXPECT_EQ(value(L"SELECT smst_MaxCharactersWithDiacritics FROM sms_TariffHist WHERE smst_Id = 8").to_long(), 60);
  // Reads the new row back through the class that uses it for sending. The 60 is the account's
  // limit with diacritics, not the 150 without.
  SmsLimits l(conn());
  l.LoadAccountState();
  l.SelectTariff(0);
  EXPECT_EQ(l.TariffName(), L"PRO");
  EXPECT_EQ(l.CharsPerPart(), 60);  // the new row's limits read as 16-bit integers
}

TEST_F(SmsParamsTest, SaveAccountInfoWithAndWithoutACustomSender) {
  {
    // The tariff allows no custom sender although a name is given. The sender columns become NULL,
    // yet the history check still sees FIRMA and finds no change.
    Account a(true, L"STANDARD", L"FIRMA", false);
    LONG id = 0;
    ASSERT_EQ(SaveAccountInfo(a, &id, conn()), S_OK);
    EXPECT_EQ(id, 1);
    for (const wchar_t* c : {L"sms_ActivationDenialReason", L"sms_ActivationStatus", L"sms_ActiveCustomSenderName",
                             L"sms_MostRecentCustomSenderName"})
      EXPECT_EQ(stored(c), L"NULL") << com::to_utf8(c);
    EXPECT_EQ(stored(L"sms_CurrentBalance"), L"40");
    EXPECT_EQ(stored(L"sms_Active"), L"-1");
    EXPECT_EQ(stored(L"sms_CharactersInMessagePartWithDiactricts"), L"60");
    EXPECT_EQ(rows(), 1);  // the sender name of the record matched
  }
  // The same tariff, now with a custom sender allowed: the default name reaches the history check
  // too, so a second row appears.
  Account b(true, L"STANDARD", L"", true);
  LONG id = 0;
  ASSERT_EQ(SaveAccountInfo(b, &id, conn()), S_OK);
  EXPECT_EQ(stored(L"sms_ActiveCustomSenderName"), L"INFO");
  EXPECT_EQ(stored(L"sms_MostRecentCustomSenderName"), L"NOWA");
  EXPECT_EQ(stored(L"sms_ActivationStatus"), L"4");
  EXPECT_EQ(id, 2);  // "INFO" differs from "FIRMA"
  EXPECT_EQ(value(L"SELECT smst_SenderName FROM sms_TariffHist WHERE smst_Id = 2").bstrVal, std::wstring(L"INFO"));
  EXPECT_EQ(SysStringLen(b.ActiveCustomSenderName), 0u);  // the caller's record is its own
}

// Takes away one table's row after the other, to show which step fails and what has been written
// by then.
TEST_F(SmsParamsTest, MissingRowsAreUnexpected) {
  exec(L"DELETE FROM sms_TariffHist");
  Account a(true, L"PRO", L"FIRMA");
  LONG id = -1;
  // sms_Params is saved first; the error comes from the history step, which needs a newest row to
  // compare with.
  EXPECT_EQ(SaveAccountInfo(a, &id, conn()), E_UNEXPECTED);
  EXPECT_EQ(stored(L"sms_Active"), L"-1");  // written before the history was found empty
  EXPECT_EQ(GetCurrentTariffId(conn()), 0);
  exec(L"DELETE FROM sms_Params");
  // Now the first step fails already, before the history is opened. The description must be there
  // for the caller.
  EXPECT_EQ(SaveAccountInfo(a, &id, conn()), E_UNEXPECTED);
  EXPECT_FALSE(com::take_error_description().empty());
}

TEST_F(SmsParamsTest, UpdatesFromTheServiceAnswers) {
  // The row must be active: answers carry no such flag, so it is taken from here, and an inactive
  // account would add no history row.
  exec(L"UPDATE sms_Params SET sms_Active = 1, sms_ActiveCustomSenderName = N'FIRMA', sms_ActivationStatus = 4, "
       L"sms_MostRecentCustomSenderName = N'FIRMA2'");
  sms::TextMessagesResponse send{};
  send.Balance.CurrentBalance = 17;
  send.Balance.ExpirationDate = 47000;
  send.Tariff.TariffName = SysAllocString(L"PRO");
  send.Tariff.CharactersInMessagePart = 150;
  send.Tariff.CustomSenderAllowed = VARIANT_TRUE;
  send.UsedSenderName = SysAllocString(L"SKLEP");
  LONG id = -1;
  // The flag is still zero and the error code is not LicExpired, so the call must leave both the
  // id and the balance alone.
  EXPECT_EQ(UpdateAccountFromSendResponse(send, &id), S_FALSE);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(stored(L"sms_CurrentBalance"), L"0");
  send.UpdateTariffInfo = VARIANT_TRUE;
  ASSERT_EQ(UpdateAccountFromSendResponse(send, &id), S_OK) << com::to_utf8(com::take_error_description());
  // PRO and SKLEP both differ from row 1, and the two changes together make one new row.
  EXPECT_EQ(id, 2);
  EXPECT_EQ(stored(L"sms_CurrentBalance"), L"17");
  EXPECT_EQ(stored(L"sms_TariffName"), L"PRO");
  EXPECT_EQ(stored(L"sms_ActiveCustomSenderName"), L"SKLEP");
  // The answer has no such field, so the name set at the start must survive the save.
  EXPECT_EQ(stored(L"sms_MostRecentCustomSenderName"), L"FIRMA2");

  // The tariff is PRO again and the sender comes from the stored row, SKLEP, so row 2 matches and
  // the id stays 2.
  sms::TextMessageStatusResponse status{};
  status.UpdateTariffInfo = VARIANT_TRUE;
  status.Balance.CurrentBalance = 16;
  status.Tariff.TariffName = SysAllocString(L"PRO");
  status.Tariff.CustomSenderAllowed = VARIANT_TRUE;
  ASSERT_EQ(UpdateAccountFromStatusResponse(status, &id), S_OK);
  EXPECT_EQ(stored(L"sms_CurrentBalance"), L"16");
  EXPECT_EQ(stored(L"sms_ActiveCustomSenderName"), L"SKLEP");  // the stored sender kept
  EXPECT_EQ(id, 2);

  // With the history empty, the save fails in its second step, after sms_Params was written.
  exec(L"DELETE FROM sms_TariffHist");
  LONG kept = 99;
  EXPECT_EQ(UpdateAccountFromStatusResponse(status, &kept), E_UNEXPECTED);
  EXPECT_EQ(kept, 99);  // a failed save gives no tariff id
  // The answers are plain records without a destructor, so their strings are freed here.
  sms::record_info(sms::GUID_TextMessagesResponse)->RecordClear(&send);
  sms::record_info(sms::GUID_TextMessageStatusResponse)->RecordClear(&status);
}

TEST_F(SmsParamsTest, TimersAreOnOnlyWhenEveryConditionHolds) {
  // Fixes the time, so that the later of the two expiry dates below counts as valid and the
  // earlier as expired.
  SetSmsClock([this] { return clock; });
  // One bit for each condition, 16 combinations. Mask 7, for example, has all but the send
  // interval and must give off; 15 alone gives on.
  for (int mask = 0; mask < 16; ++mask) {
    const bool active = mask & 1, current = mask & 2, balance = mask & 4, interval = mask & 8;
    exec(std::wstring(L"UPDATE sms_Params SET sms_Active = ") + (active ? L"1" : L"0") +
         L", sms_ExpirationDate = " + (current ? L"'2026-03-06 00:00:00'" : L"'2026-03-05 10:00:00'") +
         L", sms_CurrentBalance = " + (balance ? L"3" : L"0") + L", sms_SendIntervalSec = " +
         (interval ? L"60" : L"0"));
    ASSERT_EQ(StartSMSTimers(), S_OK) << mask;
    const auto& switches = instance->window().sms_timer_switches();
    // One switch for each run, the off ones included: after mask 3 there are four.
    ASSERT_EQ(switches.size(), size_t(mask + 1));
    const VARIANT_BOOL want = mask == 15 ? VARIANT_TRUE : VARIANT_FALSE;
    EXPECT_EQ(switches.back(), std::make_pair(want, want)) << mask;
  }
  // In a PK host the call succeeds without touching the timers, so the count stays at 16.
  exec(L"UPDATE host_Produkt SET hpd_PK = 1");
  EXPECT_EQ(StartSMSTimers(), S_OK);
  EXPECT_EQ(instance->window().sms_timer_switches().size(), 16u);
  // Must be undone before the next check, or StartSMSTimers would return S_OK before it looked for
  // the row.
  exec(L"UPDATE host_Produkt SET hpd_PK = 0");
  exec(L"DELETE FROM sms_Params");
  EXPECT_EQ(StartSMSTimers(), E_UNEXPECTED);
  // The clock holds a pointer to this test object, so it must not stay set after the test ends.
  SetSmsClock({});
}

}  // namespace
}  // namespace nimbex
