// The SMS manager's send and status rounds against the SMS service's
// stand-in: packages, selections, result texts, the round lock, and the
// answers that must not make a message go twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "base/object/lock.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;

// Builds a time in December 2026, the month used by the literal dates in the tests' SQL. A DATE
// counts days, so the tests add minutes as fractions of 1440: 10.0 / 1440.0 moves 10:00 to 10:10.
DATE clock_at(int day, int hour, int minute) {
  DATE d = 0;
  com::date_from_parts(2026, 12, day, hour, minute, 0, &d);
  return d;
}

// Makes a zero-based VT_I4 vector. SafeArrayPutElement copies the number, so the source vector may
// go away afterwards. An empty vector gives an array of no elements, which is a different argument
// from a null pointer. The caller owns the array and must destroy it.
SAFEARRAY* id_array(const std::vector<LONG>& ids) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
  for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) SafeArrayPutElement(sa, &i, &ids[i]);
  return sa;
}

// Owns the array for the length of a test's scope and lends it to the manager's slots through sa.
// Copying is deleted because two destructors would destroy the same array.
struct Ids {
  explicit Ids(const std::vector<LONG>& ids) : sa(id_array(ids)) {}
  ~Ids() { SafeArrayDestroy(sa); }
  Ids(const Ids&) = delete;
  Ids& operator=(const Ids&) = delete;
  SAFEARRAY* sa;
};

class SmsManagerTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    UseSmsMessages();
    UseSmsManager();
    SmsGatewayTest::SetUp();
    classes_ = register_classes_in_process();
    now = clock_at(18, 10, 0);
    SetSmsClock([this] { return now; });
    gateway->SetClock(now);
    auto a = gateway->Account();
    a.balance = 100000;
    gateway->SetAccount(a);
  }
  // The clock lambda holds this, so it has to be taken out before the fixture is destroyed.
  void TearDown() override {
    for (DWORD c : classes_) com::revoke_class(c);
    SetSmsClock({});
    SmsGatewayTest::TearDown();
  }
  // Asks COM for a manager on each call. A test that reads the result text or the progress switch
  // must keep the pointer it ran the round on, rather than call this again.
  ComPtr<ISMSManager> manager() {
    ComPtr<ISMSManager> m;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSManager, nullptr, CLSCTX_ALL, iid_of<ISMSManager>(), m.put_void()), S_OK);
    return m;
  }
  // A message row in the state; its id, above those the objects' numbering gives.
  LONG add(LONG status, const wchar_t* extra_columns = L"", const wchar_t* extra_values = L"") {
    // With no row above 5000 the id is 5001, and then one more than the highest. Deleting the rows
    // between cases therefore starts the numbering over.
    const LONG id = scalar(L"SELECT COALESCE(MAX(smsm_Id), 5000) + 1 FROM sms_Messages WHERE smsm_Id > 5000");
    // The extra columns and values are appended after the last fixed ones, so both strings must
    // begin with a comma and list their items in the same order. The phone number ends in 100 + id
    // % 900, which has three digits for any id: 5001 gives 601, so 600100601. smsm_Guid is left
    // out, so a row starts without a UID.
    exec(L"INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_Resend, "
         L"smsm_Diacritics, smsm_Flash, smsm_CheckStatusCount, smsm_MinuteDiffCheckSend, smsm_TariffId, "
         L"smsm_Characters, smsm_Parts, smsm_CreatorId, smsm_Created" +
         std::wstring(extra_columns) + L") VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(status) +
         L", N'Tekst " + std::to_wstring(id) + L"', N'600100" + std::to_wstring(100 + id % 900) +
         L"', 0, 0, 0, 0, 0, 1, 8, 1, 1, '2026-12-18 09:00:00'" + extra_values + L")");
    return id;
  }
  // The ids come back in rising order, which lets tests tell by position which package a message
  // falls in: with packages of 2, ids[0] and ids[1] are in the first.
  std::vector<LONG> add_many(int n, LONG status = sms::PendingSend) {
    std::vector<LONG> ids;
    for (int i = 0; i < n; ++i) ids.push_back(add(status));
    return ids;
  }
  // A message sent through a round at the current time.
  LONG sent_message() {
    // Sends by id rather than with SendAllMessages, so that other waiting rows of the test are not
    // sent along with it.
    const LONG id = add(sms::PendingSend);
    Ids one({id});
    EXPECT_EQ(manager()->SendSpecificMessages(one.sa), S_OK);
    EXPECT_EQ(status(id), sms::Sent);
    return id;
  }
  LONG status(LONG id) { return scalar(L"SELECT smsm_CurrentStatus FROM sms_Messages WHERE smsm_Id = " + std::to_wstring(id)); }
  LONG checks(LONG id) {
    return scalar(L"SELECT smsm_CheckStatusCount FROM sms_Messages WHERE smsm_Id = " + std::to_wstring(id));
  }
  // Reads one column as text, numbers included. NULL comes back as "<null>", so that a test can
  // tell it from an empty string. The column name goes into the SQL as it stands.
  std::wstring text(LONG id, const wchar_t* column) {
    auto rs = conn()->Execute(std::wstring(L"SELECT ") + column + L" FROM sms_Messages WHERE smsm_Id = " +
                              std::to_wstring(id));
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.is_empty_or_null() ? L"<null>" : v.to_wstring();
  }
  // Reading uses the text up: a second read after the same round gives E_POINTER and would fail
  // the check here. Call it once per round.
  std::wstring result(ISMSManager* m) {
    com::Bstr b;
    EXPECT_EQ(m->get_LastCollectiveActionResultMessage(b.put()), S_OK);
    return b.str();
  }
  std::vector<sms::GatewayCall> calls(const char* method) {
    std::vector<sms::GatewayCall> out;
    for (auto& c : gateway->Calls())
      if (c.method == method) out.push_back(c);
    return out;
  }
  // Counts the rows of the lock table whatever their type, so zero means that the round lock and
  // the messages' edit locks are both gone. A lock that the test itself holds counts too.
  LONG locks() { return scalar(L"SELECT COUNT(*) FROM bro_blokada"); }

  DATE now = 0;
  std::vector<DWORD> classes_;
};

// The suites run as programs of their own.
class SmsManagerGuardTest : public SmsManagerTest {};
class SmsManagerStatusTest : public SmsManagerTest {};
class SmsManagerActionTest : public SmsManagerTest {};

// With packages of 50, 100 messages make two full packages, and 120 make 50, 50 and a last one of
// 20, announced as "[Paczka 3/3] ".
TEST_F(SmsManagerTest, PackagesSplitTheChosenMessagesAndShowTheirNumbers) {
  exec(L"UPDATE sms_Params SET sms_PackageSize = 50");
  struct Case {
    int messages;
    std::vector<size_t> sizes;
    const wchar_t* lastPrefix;
  };
  for (const Case& c : {Case{100, {50, 50}, L"[Paczka 2/2] "}, Case{120, {50, 50, 20}, L"[Paczka 3/3] "}}) {
    SCOPED_TRACE(c.messages);
    // Empties the table so that the count of rows in status 3 below covers this case's messages
    // alone.
    exec(L"DELETE FROM sms_Messages");
    const size_t before = calls("SendMessages").size();
    auto ids = add_many(c.messages);
    auto m = manager();
    ASSERT_EQ(m->put_ShowProgressBar(VARIANT_TRUE), S_OK);
    Ids chosen(ids);
    ASSERT_EQ(m->SendSpecificMessages(chosen.sa), S_OK) << com::to_utf8(com::take_error_description());
    auto sends = calls("SendMessages");
    std::vector<size_t> sizes;
    for (size_t i = before; i < sends.size(); ++i) sizes.push_back(sends[i].uids.size());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(result(m.get()), L"Wysłano " + std::to_wstring(c.messages) + L" z " + std::to_wstring(c.messages) +
                                   L" wiadomości.");
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 3"), c.messages);
    // The two cases expect different prefixes, 2/2 and 3/3, so a line logged in the first case
    // cannot satisfy the second.
    const auto& log = instance->progress().calls();
    const std::wstring last = std::wstring(L"text ") + c.lastPrefix + L"Zapisywanie rezultatu wysyłki...";
    EXPECT_NE(std::find(log.begin(), log.end(), last), log.end());
    // Starts as VARIANT_TRUE so that a getter that writes nothing would fail the check.
    VARIANT_BOOL shown = VARIANT_TRUE;
    m->get_ShowProgressBar(&shown);
    EXPECT_EQ(shown, VARIANT_FALSE);  // the end of the progress turns it off
    EXPECT_EQ(locks(), 0);
  }
}

// The unattended round takes the message that is due now and passes over the one scheduled for
// tomorrow, the failed one and the draft. Choosing messages by id overrides the schedule and the
// earlier failure, but a draft still has to be submitted first.
TEST_F(SmsManagerTest, TheUnattendedSendLeavesScheduledAndFailedMessagesTheChosenOneTakesThem) {
  const LONG waiting = add(sms::PendingSend);
  const LONG tomorrow = add(sms::PendingSend, L", smsm_ScheduledSend", L", '2026-12-19 08:00:00'");
  const LONG failed = add(sms::SendError);
  const LONG draft = add(sms::Draft);
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);
  EXPECT_EQ(status(waiting), sms::Sent);
  EXPECT_EQ(status(tomorrow), sms::PendingSend);
  EXPECT_EQ(status(failed), sms::SendError);
  EXPECT_EQ(calls("SendMessages").back().automatic, true);

  auto m = manager();
  Ids chosen({tomorrow, failed, draft});
  // A chosen message that cannot be sent does not fail the round. The call returns S_OK, and the
  // difference shows in the text alone: 2 of 3.
  EXPECT_EQ(m->SendSpecificMessages(chosen.sa), S_OK);
  EXPECT_EQ(status(tomorrow), sms::Sent);
  EXPECT_EQ(status(failed), sms::Sent);
  EXPECT_EQ(status(draft), sms::Draft);
  EXPECT_EQ(calls("SendMessages").back().automatic, false);
  // The draft was not sent and does not count as sent.
  EXPECT_EQ(result(m.get()), L"Wysłano 2 z 3 wiadomości.");
  // The text is handed out once.
  com::Bstr again;
  EXPECT_EQ(m->get_LastCollectiveActionResultMessage(again.put()), E_POINTER);
}

// The UID is stored even though the service refuses the message. The next round sends the same UID
// marked as a repeat, which is how the service can recognise a message it already has.
TEST_F(SmsManagerTest, AFirstSendGetsAFreshUidARepeatKeepsItsUid) {
  const LONG id = add(sms::PendingSend);
  gateway->SetForcedError(sms::CustomError);
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);  // other codes let the round go on
  const std::wstring uid = text(id, L"smsm_Guid");
  // A GUID in text form without braces has 32 hex digits and 4 hyphens, so 36 characters. The
  // check after it requires the letters to be upper case.
  ASSERT_EQ(uid.size(), 36u);
  EXPECT_TRUE(std::none_of(uid.begin(), uid.end(), [](wchar_t c) { return std::iswlower(c); }));
  EXPECT_EQ(status(id), sms::PendingSend);
  EXPECT_EQ(text(id, L"smsm_LastError"), GetServiceErrorText(sms::CustomError));
  gateway->SetForcedError(sms::NoError);
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);
  EXPECT_EQ(text(id, L"smsm_Guid"), uid);
  EXPECT_EQ(calls("SendMessages").back().resend, std::vector<bool>{true});
  EXPECT_EQ(status(id), sms::Sent);
}

TEST_F(SmsManagerStatusTest, AnswersAreMatchedByUidWhateverTheirCase) {
  for (auto echo : {sms::GatewayFaults::Echo::Upper, sms::GatewayFaults::Echo::Lower}) {
    sms::GatewayFaults f;
    f.echo = echo;
    gateway->SetFaults(f);
    auto ids = add_many(3);
    EXPECT_EQ(manager()->SendAllMessages(), S_OK);
    for (LONG id : ids) EXPECT_EQ(status(id), sms::Sent) << id;
    // Two minutes later the stand-in delivers them; a status round applies it.
    now += 10.0 / 1440.0;
    gateway->SetClock(now);
    EXPECT_EQ(manager()->SyncAllMessages(), S_OK);
    for (LONG id : ids) {
      EXPECT_EQ(status(id), sms::Delivered) << id;
      EXPECT_EQ(checks(id), 1);
    }
  }
}

TEST_F(SmsManagerTest, AMissingAnswerLeavesItsMessageAndAnAnswerServesOneMessage) {
  sms::GatewayFaults f;
  f.dropFirst = true;
  gateway->SetFaults(f);
  auto ids = add_many(3);
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);
  EXPECT_EQ(status(ids[0]), sms::PendingSend);
  EXPECT_EQ(text(ids[0], L"smsm_Resend"), L"-1");
  EXPECT_EQ(status(ids[1]), sms::Sent);
  EXPECT_EQ(status(ids[2]), sms::Sent);
  // Sent again, the first goes under its UID and the stand-in delivers it once.
  gateway->SetFaults({});
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);
  EXPECT_EQ(status(ids[0]), sms::Sent);
  auto held = gateway->Message(text(ids[0], L"smsm_Guid"));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->repeats, 1);
  EXPECT_EQ(gateway->Messages().size(), 3u);
}

TEST_F(SmsManagerGuardTest, ALostAnswerFailsThePackageAndTheRetrySendsNothingTwice) {
  exec(L"UPDATE sms_Params SET sms_PackageSize = 2");
  auto ids = add_many(5);
  sms::GatewayFaults lost;
  lost.closeAfterRecording = true;
  gateway->SetFaults(lost);
  auto m = manager();
  Ids chosen(ids);
  EXPECT_TRUE(FAILED(m->SendSpecificMessages(chosen.sa)));
  // The first package failed; the three rows after it were left.
  EXPECT_EQ(result(m.get()), L"Wysłano 0 z 5 wiadomości.");
  EXPECT_NE(text(ids[0], L"smsm_LastError"), L"<null>");
  EXPECT_EQ(text(ids[2], L"smsm_Guid"), L"<null>");
  gateway->SetFaults({});
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);
  for (LONG id : ids) EXPECT_EQ(status(id), sms::Sent);
  EXPECT_EQ(gateway->Messages().size(), 5u);
  for (auto& g : gateway->Messages()) EXPECT_EQ(g.attempts, 1) << com::to_utf8(g.uid);
  EXPECT_EQ(locks(), 0);
}

// Six messages in packages of 2. A denied account would refuse the later packages as well, so the
// round stops after 2 messages and returns SMS_E_DENIED. CustomError lets all three packages go,
// so 6 messages are asked for and the round returns S_OK. In both cases the messages stay waiting
// for a later round.
TEST_F(SmsManagerGuardTest, ARefusingAccountEndsTheRoundOtherCodesLetItGoOn) {
  exec(L"UPDATE sms_Params SET sms_PackageSize = 2");
  struct Case {
    sms::EnumResponseErrorCode code;
    HRESULT round;
    LONG sentFirst;  // messages the stand-in was asked for
  };
  for (const Case& c : {Case{sms::UserActivationDenied, SMS_E_DENIED, 2}, Case{sms::CustomError, S_OK, 6}}) {
    SCOPED_TRACE(c.code);
    exec(L"DELETE FROM sms_Messages");
    const size_t before = calls("SendMessages").size();
    gateway->SetForcedError(c.code);
    auto ids = add_many(6);
    auto m = manager();
    Ids chosen(ids);
    EXPECT_EQ(m->SendSpecificMessages(chosen.sa), c.round);
    LONG asked = 0;
    auto sends = calls("SendMessages");
    for (size_t i = before; i < sends.size(); ++i) asked += static_cast<LONG>(sends[i].uids.size());
    EXPECT_EQ(asked, c.sentFirst);
    EXPECT_EQ(result(m.get()), L"Wysłano 0 z 6 wiadomości.");
    // Only the messages that reached the service carry its error text, so the loop stops at
    // sentFirst.
    for (LONG i = 0; i < c.sentFirst; ++i) EXPECT_EQ(text(ids[i], L"smsm_LastError"), GetServiceErrorText(c.code));
    for (LONG id : ids) EXPECT_EQ(status(id), sms::PendingSend);
  }
  gateway->SetForcedError(sms::NoError);
}

// Covers the two kinds of lock. A held round lock stops a whole round of the same kind, while an
// edit lock on a message takes just that message out of the round.
TEST_F(SmsManagerGuardTest, ARoundOfTheKindRunningElsewhereKeepsAnotherFromStarting) {
  auto ids = add_many(2);
  {
    // The round lock held by another holder.
    CObjectLock held(kSmsRoundLockConflict);
    // While this is held, a send round must give up before it calls the service. The status round
    // still starts and returns S_FALSE because no message has been sent yet. The block ends the
    // lock so that the chosen send below can run.
    ASSERT_EQ(held.Lock(conn().get(), kSmsSendRoundLockType, 1, 0), S_OK);
    EXPECT_EQ(manager()->SendAllMessages(), E_FAIL);
    EXPECT_TRUE(calls("SendMessages").empty());
    // A status round is of the other kind.
    EXPECT_EQ(manager()->SyncAllMessages(), S_FALSE);
  }
  // A message held in edit elsewhere is skipped, not sent.
  CObjectLock edit;
  // The locked message is skipped before it gets a UID, so its smsm_Guid stays NULL and a later
  // send counts as its first. The round still returns S_OK and reports 1 of 2.
  ASSERT_EQ(edit.Lock(conn().get(), kSmsLockType, ids[0], 0), S_OK);
  auto m = manager();
  Ids chosen(ids);
  EXPECT_EQ(m->SendSpecificMessages(chosen.sa), S_OK);
  EXPECT_EQ(status(ids[0]), sms::PendingSend);
  EXPECT_EQ(text(ids[0], L"smsm_Guid"), L"<null>");
  EXPECT_EQ(status(ids[1]), sms::Sent);
  EXPECT_EQ(result(m.get()), L"Wysłano 1 z 2 wiadomości.");
  // The test's own lock must go first, or the count below would find it.
  edit.Unlock();
  EXPECT_EQ(locks(), 0);
}

TEST_F(SmsManagerGuardTest, TwoSendRoundsAtOnceDeliverEachMessageOnce) {
  exec(L"UPDATE sms_Params SET sms_PackageSize = 5");
  auto ids = add_many(10);
  sms::GatewayFaults slow;
  slow.latencyMs = 200;
  gateway->SetFaults(slow);
  // Atomic because the hook sets it while the test's thread polls it. The hook refers to this
  // local, so it is taken out again before the test ends.
  std::atomic<bool> asked{false};
  gateway->SetRequestHook([&](const std::string& method) {
    if (method == "SendMessages") asked = true;
  });
  HRESULT a = S_OK, b = S_OK;
  std::thread first([&] { a = manager()->SendAllMessages(); });
  // The second round starts while the first waits for the stand-in.
  while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  b = manager()->SendAllMessages();
  first.join();
  gateway->SetRequestHook({});
  EXPECT_EQ(a, S_OK);
  EXPECT_EQ(b, E_FAIL);
  EXPECT_EQ(gateway->Messages().size(), 10u);
  for (auto& g : gateway->Messages()) EXPECT_EQ(g.attempts + g.repeats, 1);
  for (LONG id : ids) EXPECT_EQ(status(id), sms::Sent);
  EXPECT_EQ(locks(), 0);
}

// Of five chosen messages two are checked. One is passed over because its last check, at 10:08,
// was two minutes before the round at 10:10, and the two drafts were not sent at all. The result
// text counts 2 of 5 and adds the line saying that only sent messages can be refreshed.
TEST_F(SmsManagerStatusTest, TheChosenStatusCheckCountsOnlyTheMessagesItChecked) {
  const LONG a = sent_message(), b = sent_message(), recent = sent_message();
  const LONG d1 = add(sms::Draft), d2 = add(sms::Draft);
  now += 10.0 / 1440.0;
  gateway->SetClock(now);
  // One of them was checked two minutes ago.
  exec(L"UPDATE sms_Messages SET smsm_LastCheckStatus = '2026-12-18 10:08:00' WHERE smsm_Id = " +
       std::to_wstring(recent));
  auto m = manager();
  Ids chosen({a, b, recent, d1, d2});
  EXPECT_EQ(m->SyncSpecificMessages(chosen.sa), S_OK);
  EXPECT_EQ(result(m.get()),
            L"Uaktualniono 2 z 5 wiadomości.\nOdświeżanie statusu jest dostępne tylko dla wiadomości wysłanych.");
  EXPECT_EQ(status(a), sms::Delivered);
  EXPECT_EQ(status(recent), sms::Sent);
  EXPECT_EQ(calls("CheckStatus").back().automatic, false);
}

// Walks one message through its checks, due 5, 25 and 60 minutes after sending. Rounds at 6, 27
// and 63 minutes check it, and rounds at 4, 20 and 50 come too early and return S_FALSE. At 200
// minutes nothing is left to do, as the last check came later than 30 minutes after sending.
TEST_F(SmsManagerStatusTest, TheUnattendedStatusCheckFollowsItsSchedule) {
  const LONG id = add(sms::PendingSend);
  gateway->SetPhoneRule(text(id, L"smsm_ClientPhoneNo"), {sms::Delivered, 100000, L""});
  EXPECT_EQ(manager()->SendAllMessages(), S_OK);
  ASSERT_EQ(status(id), sms::Sent);
  // Kept apart because now moves: the steps count from the time of sending, not from the step
  // before.
  const DATE sent = now;
  // Minutes after sending, and whether a round checks it then.
  struct Step {
    int minute;
    bool checked;
  };
  LONG expected = 0;
  for (const Step& s : {Step{4, false}, Step{6, true}, Step{20, false}, Step{27, true}, Step{50, false},
                        Step{63, true}, Step{200, false}}) {
    SCOPED_TRACE(s.minute);
    now = sent + s.minute / 1440.0;
    gateway->SetClock(now);
    EXPECT_EQ(manager()->SyncAllMessages(), s.checked ? S_OK : S_FALSE);
    if (s.checked) ++expected;
    EXPECT_EQ(checks(id), expected);
  }
  // The column holds the minutes between sending and the latest check, so it shows 63 and not the
  // planned 60.
  EXPECT_EQ(text(id, L"smsm_MinuteDiffCheckSend"), L"63");

  // A message checked 30 or more minutes after sending, or sent more than 7 days ago, is left.
  const LONG late = sent_message();
  exec(L"UPDATE sms_Messages SET smsm_CheckStatusCount = 1, smsm_MinuteDiffCheckSend = 30 WHERE smsm_Id = " +
       std::to_wstring(late));
  // The round below runs at 14:20 on the 18th: 10:00, plus 200 minutes, plus an hour. This message
  // is set back to 09:00 on the 11th, which is 7 days, 5 hours and 20 minutes earlier and so past
  // the limit. The fresh one is an hour old without a check, which makes the round return S_OK.
  const LONG old = sent_message();
  const LONG fresh = sent_message();
  exec(L"UPDATE sms_Messages SET smsm_Sent = " + std::wstring(L"'2026-12-11 09:00:00'") + L" WHERE smsm_Id = " +
       std::to_wstring(old));
  now += 1.0 / 24;
  gateway->SetClock(now);
  EXPECT_EQ(manager()->SyncAllMessages(), S_OK);
  EXPECT_EQ(checks(late), 1);
  EXPECT_EQ(checks(old), 0);
  EXPECT_EQ(checks(fresh), 1);
}

// An empty array and a null pointer both mean nothing to do and give S_FALSE, while an array of
// another element type is an error. After S_FALSE the result text can still be read and is empty.
TEST_F(SmsManagerStatusTest, SlotArgumentsAndTheProgressSwitch) {
  auto m = manager();
  Ids empty({});
  EXPECT_EQ(m->SendSpecificMessages(empty.sa), S_FALSE);
  EXPECT_EQ(result(m.get()), L"");
  EXPECT_EQ(m->SyncSpecificMessages(nullptr), S_FALSE);
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
  EXPECT_EQ(m->SendSpecificMessages(texts), E_INVALIDARG);
  SafeArrayDestroy(texts);
  VARIANT_BOOL shown = VARIANT_TRUE;
  // The switch takes VARIANT_TRUE, which is -1, as on. The value 1 is accepted with S_OK but reads
  // back as off.
  ASSERT_EQ(m->put_ShowProgressBar(1), S_OK);
  m->get_ShowProgressBar(&shown);
  EXPECT_EQ(shown, VARIANT_FALSE);
  ASSERT_EQ(m->put_ShowProgressBar(VARIANT_TRUE), S_OK);
  m->get_ShowProgressBar(&shown);
  EXPECT_EQ(shown, VARIANT_TRUE);
  // The unattended rounds leave the result empty and switch the progress off.
  EXPECT_EQ(m->SendAllMessages(), S_FALSE);
  m->get_ShowProgressBar(&shown);
  EXPECT_EQ(shown, VARIANT_FALSE);
  EXPECT_EQ(result(m.get()), L"");
}

// Without the account row all four rounds stop before any call to the service and leave the
// message as it was. The sending and the status rounds have separate error codes, so both pairs
// are checked.
TEST_F(SmsManagerStatusTest, WithoutACompanyAtTheServiceNothingIsDone) {
  const LONG id = add(sms::PendingSend);
  exec(L"DELETE FROM ca_ClientAccountParams");
  auto m = manager();
  Ids one({id});
  EXPECT_EQ(m->SendAllMessages(), SMS_E_NOACCOUNT_SEND);
  EXPECT_EQ(m->SendSpecificMessages(one.sa), SMS_E_NOACCOUNT_SEND);
  EXPECT_EQ(m->SyncAllMessages(), SMS_E_NOACCOUNT_STATUS);
  EXPECT_EQ(m->SyncSpecificMessages(one.sa), SMS_E_NOACCOUNT_STATUS);
  EXPECT_TRUE(gateway->Calls().empty());
  EXPECT_EQ(status(id), sms::PendingSend);
}

}  // namespace
}  // namespace nimbex

namespace nimbex {
namespace {

// Takes messages through submit, withdraw, resubmit and delete on one manager. A message that
// fails lowers the first number of the result text, while the slot still returns S_OK and goes on
// with the others.
TEST_F(SmsManagerActionTest, ChosenActionsRunEachMessagesOperationAndCountFailures) {
  const LONG d1 = add(sms::Draft), d2 = add(sms::Draft);
  auto m = manager();
  ASSERT_EQ(m->put_ShowProgressBar(VARIANT_TRUE), S_OK);
  Ids drafts({d1, d2});
  EXPECT_EQ(m->SubmitSpecificMessages(drafts.sa), S_OK);
  EXPECT_EQ(result(m.get()), L"Przekazano do wysyłki 2 z 2 wiadomości.");
  EXPECT_EQ(status(d1), sms::PendingSend);
  EXPECT_EQ(status(d2), sms::PendingSend);
  // A reference to the live log, so the two sizes compared at the end of the test see whatever was
  // logged in between.
  const auto& log = instance->progress().calls();
  EXPECT_NE(std::find(log.begin(), log.end(), L"caption Zbiorcze przekazywanie wiadomości do wysyłki. 1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), L"range  0 2"), log.end());

  // A missing message fails; the others are withdrawn.
  Ids withdrawn({d1, 999, d2});
  EXPECT_EQ(m->WithdrawSpecificMessages(withdrawn.sa), S_OK);
  EXPECT_EQ(result(m.get()), L"Cofnięto do roboczych 2 z 3 wiadomości.");
  EXPECT_EQ(status(d1), sms::Draft);

  // A resubmitted message leaves its row and waits as a new copy.
  const LONG sent = sent_message();
  // Resubmitting must add exactly one row. The copy is then the one row in status 2 without a UID,
  // since both earlier messages are back to drafts, and so it will go out as a first send.
  const LONG rows = scalar(L"SELECT COUNT(*) FROM sms_Messages");
  Ids again({sent});
  EXPECT_EQ(m->ResubmitSpecificMessages(again.sa), S_OK);
  EXPECT_EQ(result(m.get()), L"Przesłano ponownie 1 z 1 wiadomości.");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages"), rows + 1);
  EXPECT_EQ(status(sent), sms::Sent);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 2 AND smsm_Guid IS NULL"), 1);

  // A message held in edit elsewhere is not deleted.
  CObjectLock held;
  // Of the three messages to delete, d2 is locked. The other two go, and one of the three ids is
  // left in the table.
  ASSERT_EQ(held.Lock(conn().get(), kSmsLockType, d2, 0), S_OK);
  Ids deleted({d1, d2, sent});
  EXPECT_EQ(m->DeleteSpecificMessages(deleted.sa), S_OK);
  EXPECT_EQ(result(m.get()), L"Usunięto 2 z 3 wiadomości.");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_Id IN (" + std::to_wstring(d1) + L", " +
                   std::to_wstring(d2) + L", " + std::to_wstring(sent) + L")"),
            1);
  held.Unlock();

  // A null array does nothing, not even the progress.
  const size_t calls = log.size();
  EXPECT_EQ(m->SubmitSpecificMessages(nullptr), S_FALSE);
  EXPECT_EQ(result(m.get()), L"");
  EXPECT_EQ(log.size(), calls);
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
  EXPECT_EQ(m->DeleteSpecificMessages(texts), E_INVALIDARG);
  SafeArrayDestroy(texts);
}

// Two messages share client 10 and differ in smsm_ClientAddressId, 3 and 5. The pairs 10/3 and
// 10/5 are found. The pair 10/1 is not, although both rows hold 1 in smsm_ClientType, and neither
// is client 11.
TEST_F(SmsManagerActionTest, RecipientsAndPhoneNumbersOfMessages) {
  const LONG a = add(sms::Draft, L", smsm_ClientId, smsm_ClientAddressId, smsm_ClientType, smsm_ClientPhoneId",
                     L", 10, 3, 1, 70");
  const LONG b = add(sms::Sent, L", smsm_ClientId, smsm_ClientAddressId, smsm_ClientType, smsm_ClientPhoneId",
                     L", 10, 5, 1, 71");
  auto m = manager();
  struct Case {
    LONG object, addressType;
    VARIANT_BOOL has;
  };
  // The second argument is the address type, not an address id.
  for (const Case& c : {Case{10, 3, VARIANT_TRUE}, Case{10, 5, VARIANT_TRUE}, Case{10, 1, VARIANT_FALSE},
                        Case{11, 3, VARIANT_FALSE}}) {
    VARIANT_BOOL has = 0;
    EXPECT_EQ(m->RecipientHasAtLeastOneMessage(c.object, c.addressType, &has), S_OK);
    EXPECT_EQ(has, c.has) << c.object << " " << c.addressType;
  }
  VARIANT_BOOL has = 0;
  EXPECT_EQ(m->PhoneNumberHasAtLeastOneMessage(71, &has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
  EXPECT_EQ(m->PhoneNumberHasAtLeastOneMessage(72, &has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_EQ(m->PhoneNumberHasAtLeastOneMessage(71, nullptr), E_INVALIDARG);
  EXPECT_EQ(m->RecipientHasAtLeastOneMessage(10, 3, nullptr), E_INVALIDARG);

  // A recipient without messages changes nothing; one with messages loses them all.
  EXPECT_EQ(m->RecipientDetachMessages(12, 3), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_ClientId IS NOT NULL"), 2);
  // Detaching 10/3 clears all four client columns of the first message. The second has the same
  // client under 5 and must keep its values.
  EXPECT_EQ(m->RecipientDetachMessages(10, 3), S_OK);
  EXPECT_EQ(text(a, L"smsm_ClientId") + text(a, L"smsm_ClientAddressId") + text(a, L"smsm_ClientType") +
                text(a, L"smsm_ClientPhoneId"),
            L"<null><null><null><null>");
  EXPECT_EQ(text(b, L"smsm_ClientId"), L"10");
  EXPECT_EQ(text(b, L"smsm_ClientPhoneId"), L"71");
}

// The record set lists the numbers that remain at an address. Messages lose their link when their
// number belongs to that address and is not in the list: with 71 left of 70, 71 and 72, the
// messages of 70 and 72 are detached. An empty list detaches the rest, and number 80 of address 41
// is not touched.
TEST_F(SmsManagerActionTest, PhoneNumbersMissingFromTheEditedListAreDetached) {
  for (int tel : {70, 71, 72}) exec(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer) VALUES (" +
                                   std::to_wstring(tel) + L", 40, N'60010020" + std::to_wstring(tel % 10) + L"')");
  exec(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer) VALUES (80, 41, N'600100300')");
  std::vector<LONG> ids;
  // The ids follow the order of the numbers, so ids[0] to ids[2] belong to 70, 71 and 72, and
  // ids[3] to 80.
  for (int tel : {70, 71, 72, 80})
    ids.push_back(add(sms::Draft, L", smsm_ClientPhoneId", (L", " + std::to_wstring(tel)).c_str()));
  auto m = manager();
  // The record set reaches the slot as its IDispatch pointer; only its IUnknown is used.
  auto edited = [&](const wchar_t* sql) {
    return conn()->Execute(sql);
  };
  // The result is a bare pointer that holds no reference, so the record set must stay in a
  // variable of the test during the call.
  auto as_dispatch = [](db::Recordset* rs) { return reinterpret_cast<IDispatch*>(static_cast<IUnknown*>(rs)); };
  auto all = edited(L"SELECT tel_Id FROM tel__Ewid WHERE tel_IdAdresu = 40");
  // All three numbers of the address are still listed, so there is nothing to detach. The slot
  // says so with S_FALSE, and the four links stay.
  EXPECT_EQ(m->PhoneNumbersDetachMessages(as_dispatch(all.get()), 40), S_FALSE);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_ClientPhoneId IS NOT NULL"), 4);
  auto one = edited(L"SELECT tel_Id FROM tel__Ewid WHERE tel_Id = 71");
  EXPECT_EQ(m->PhoneNumbersDetachMessages(as_dispatch(one.get()), 40), S_OK);
  EXPECT_EQ(text(ids[0], L"smsm_ClientPhoneId"), L"<null>");
  EXPECT_EQ(text(ids[1], L"smsm_ClientPhoneId"), L"71");
  EXPECT_EQ(text(ids[2], L"smsm_ClientPhoneId"), L"<null>");
  EXPECT_EQ(text(ids[3], L"smsm_ClientPhoneId"), L"80");  // another address's number
  auto none = edited(L"SELECT tel_Id FROM tel__Ewid WHERE tel_Id = 0");
  EXPECT_EQ(m->PhoneNumbersDetachMessages(as_dispatch(none.get()), 40), S_OK);
  EXPECT_EQ(text(ids[1], L"smsm_ClientPhoneId"), L"<null>");
  EXPECT_EQ(m->PhoneNumbersDetachMessages(nullptr, 40), E_INVALIDARG);
}

// The state is found by the whole text, case included: "zaakceptowana" and the shortened
// "Przesłana" both give 0, as does an empty text.
TEST_F(SmsManagerActionTest, SenderNameStatesAndChosenCategories) {
  const std::pair<const wchar_t*, LONG> states[] = {{L"Zaakceptowana", 4},
                                                    {L"Oczekiwanie na dodatkowe informacje", 3},
                                                    {L"Odrzucona", 5},
                                                    {L"Przesłana do akceptacji", 1},
                                                    {L"Przesłana", 0},
                                                    {L"zaakceptowana", 0},
                                                    {L"", 0}};
  for (const auto& [text, state] : states) EXPECT_EQ(SenderNameStatusFromText(text), state) << com::to_utf8(text);
  // Each state the account window shows reads back as a state that shows the same text.
  for (LONG s = 1; s <= 6; ++s)
    EXPECT_EQ(GetSenderNameStatusText(SenderNameStatusFromText(GetSenderNameStatusText(s))), GetSenderNameStatusText(s));

  // The inserts name no columns, so the values must follow the table's column order. Category 3
  // has 1 in its last column and is accepted. Category 4 has 0 there and is refused, as is 99, for
  // which no row was added.
  exec(L"INSERT INTO sl_KategorieSMS VALUES (3, N'Przypomnienia', 1)");
  exec(L"INSERT INTO sl_KategorieSMS VALUES (4, N'Stare', 0)");
  EXPECT_TRUE(OnSmsCategorySelected(3));
  EXPECT_FALSE(OnSmsCategorySelected(4));
  EXPECT_FALSE(OnSmsCategorySelected(99));
}

}  // namespace
}  // namespace nimbex
