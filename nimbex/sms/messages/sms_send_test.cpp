// The SMS message object over a company database: its defaults, checks,
// copy and load hooks, and its operations through the SMS service's stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <cwctype>
#include <string>

#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/message_testing.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sms/ui/tutorial.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "varimo/messages.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;

// Compares two texts without regard to letter case. The sizes are compared first, so the index
// stays inside both strings. Used where a uid recorded by the gateway is matched with the one
// stored in the row.
bool same_text(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// A time on one fixed day, so two results differ by their hours and minutes alone: clock_at(10, 6)
// is six minutes after clock_at(10, 0).
DATE clock_at(int hour, int minute) {
  DATE d = 0;
  com::date_from_parts(2026, 12, 18, hour, minute, 0, &d);
  return d;
}

using testing::Msg;

// Runs the message object on a clock the test moves by hand. The object's clock and the gateway's
// clock are separate: assigning to now moves the first, while the second waits for another
// SetClock call.
class SmsMessageTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    UseSmsMessages();
    SmsGatewayTest::SetUp();
    now = clock_at(10, 0);
    // The lambda reads now at each call, so a later assignment takes effect without setting the
    // clock again.
    SetSmsClock([this] { return now; });
    gateway->SetClock(now);
  }
  void TearDown() override {
    // The clock set in SetUp holds a pointer to this fixture, so it is taken away before the
    // fixture goes.
    SetSmsClock({});
    SmsGatewayTest::TearDown();
  }
  // Creates the data factory on first use and keeps it for the rest of the test. The returned
  // pointer is borrowed: factory_ holds the reference, and callers do not release it.
  IUnknown* factory() {
    if (!factory_) factory_ = CRtInstance::GetDataFactory().query<IUnknown>();
    return factory_.get();
  }
  // A new message with its phone and text, not saved.
  void make(Msg& m, const wchar_t* phone, const wchar_t* text) {
    // A failed ASSERT here leaves this helper but not the calling test, which goes on with the
    // message as it stands.
    ASSERT_EQ(m.item()->New(factory(), Variant()), S_OK) << com::to_utf8(com::take_error_description());
    ASSERT_EQ(m.sms()->put_ClientPhoneNo(com::Bstr(phone)), S_OK);
    ASSERT_EQ(m.sms()->put_Content(com::Bstr(text)), S_OK);
  }
  // A message handed over and saved; its id.
  LONG submitted(const wchar_t* phone = L"600 100 200", const wchar_t* text = L"Dzien dobry") {
    Msg m;
    make(m, phone, text);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // form. The message is left in the PendingSend status, which is where the send tests start.
    EXPECT_EQ(m.sms()->SubmitMessage(), S_OK) << com::to_utf8(com::take_error_description());
    return id_of(m.item());
  }
  void load(Msg& m, LONG id) {
    ASSERT_EQ(m.item()->Load(factory(), Variant(int32_t{id})), S_OK) << com::to_utf8(com::take_error_description());
  }
  // Reads one column straight from the table, past any loaded message object, so tests see what
  // was really stored. A missing row gives an empty variant, and a NULL column gives VT_NULL.
  Variant column(LONG id, const wchar_t* name) {
    auto rs = conn()->Execute(std::wstring(L"SELECT ") + name + L" FROM sms_Messages WHERE smsm_Id = " +
                              std::to_wstring(id));
    return rs->EndOfFile() ? Variant() : Variant(rs->Fields()->Item(LONG{0})->Value());
  }
  std::wstring column_text(LONG id, const wchar_t* name) {
    Variant v = column(id, name);
    return v.vt == VT_NULL ? L"<null>" : v.vt == VT_EMPTY ? L"<none>" : v.to_wstring();
  }
  // A send whose answer never comes back (the gateway took the message).
  void send_with_lost_answer(LONG id) {
    sms::GatewayFaults lost;
    // The gateway records the message and then closes the connection, so the sender sees a failure
    // although the service already has the message.
    lost.closeAfterRecording = true;
    gateway->SetFaults(lost);
    Msg m;
    load(m, id);
    EXPECT_TRUE(FAILED(m.sms()->SendMessage()));
    // Faults stay set until replaced, so they are cleared here to let the next send in the test
    // get its answer.
    gateway->SetFaults({});
  }
  // Rows in the lock table. Tests end by expecting 0, which shows that the operations they ran,
  // failed ones included, gave their locks back.
  LONG locks() { return scalar(L"SELECT COUNT(*) FROM bro_blokada"); }
  LONG messages() { return scalar(L"SELECT COUNT(*) FROM sms_Messages"); }

  DATE now = 0;
  ComPtr<IUnknown> factory_;
};

TEST_F(SmsMessageTest, ANewMessageTakesTheDefaultsOfTheParametersAndTheCurrentTariff) {
  exec(L"INSERT INTO sl_KategorieSMS VALUES (3, N'Przypomnienia', 1)");
  exec(L"UPDATE sms_Params SET sms_Diacriticts = 1, sms_FlashMessages = 1, sms_CategoryId = 3");
  exec(L"INSERT INTO sms_TariffHist VALUES (4, N'PRO', N'', 1, 160, 70, 6, 6)");
  Msg m;
  make(m, L"600100200", L"Tekst");
  sms::EnumTextMessageDeliveryStatus status{};
  // Each variable starts at a value other than the expected one (FALSE for TRUE, -1 for 0), so a
  // getter that writes nothing fails the check.
  BOOL flash = FALSE, diacritics = FALSE, resend = TRUE;
  LONG tariff = 0, checks = -1;
  Variant category;
  EXPECT_EQ(m.sms()->get_Status(&status), S_OK);
  EXPECT_EQ(status, sms::Draft);
  m.sms()->get_Flash(&flash);
  m.sms()->get_Diacritics(&diacritics);
  m.sms()->get_Resend(&resend);
  m.sms()->get_TariffId(&tariff);
  m.sms()->get_CheckStatusCount(&checks);
  m.o->GetFieldVariant(L"smsm_CategoryId", &category);
  EXPECT_TRUE(flash);
  EXPECT_TRUE(diacritics);
  EXPECT_FALSE(resend);
  EXPECT_EQ(tariff, 4);
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(category.to_long(), 3);
  // A getter refuses a null out pointer; a NULL text reads as an empty one.
  EXPECT_EQ(m.sms()->get_Guid(nullptr), E_INVALIDARG);
  com::Bstr guid;
  EXPECT_EQ(m.sms()->get_Guid(guid.put()), S_OK);
  EXPECT_EQ(guid.str(), L"");
  Variant lastError;
  EXPECT_EQ(m.sms()->get_LastError(&lastError), S_OK);
  EXPECT_EQ(lastError.vt, VT_NULL);
  // Served under its class id with ISMS.
  ComPtr<IUnknown> served;
  ASSERT_EQ(CoCreateInstance(CLSID_CoSMS, nullptr, CLSCTX_ALL, IID_IUnknown, served.put_void()), S_OK);
  EXPECT_TRUE(served.query<ISMS>());
}

TEST_F(SmsMessageTest, ThePhoneRuleAndTheContentChecks) {
  // Cases with a good phone and a sendable text expect S_OK and no entries. In the last case the
  // euro sign and the Polish letters pass, and ж alone is reported.
  const std::wstring badPhone = varimo::message_text(SMS_E_BADPHONE);
  const struct {
    const wchar_t *phone, *text;
    HRESULT hr;
    LONG control;
    std::wstring message, stored;
  } cases[] = {
      {L"600 100 200", L"Tekst", S_OK, 0, L"", L"600100200"},
      {L"600-100-200", L"Tekst", S_OK, 0, L"", L"600100200"},
      {L"+48 600 100 200", L"Tekst", S_OK, 0, L"", L"+48600100200"},
      {L"0048600100200", L"Tekst", SMS_E_BADPHONE, kSmsPhoneControl, badPhone, L""},
      {L"+44 600 100 200", L"Tekst", SMS_E_BADPHONE, kSmsPhoneControl, badPhone, L""},
      {L"60010020", L"Tekst", SMS_E_BADPHONE, kSmsPhoneControl, badPhone, L""},
      {L"6001002000", L"Tekst", SMS_E_BADPHONE, kSmsPhoneControl, badPhone, L""},
      {L"(+48) 600 100 200", L"Tekst", SMS_E_BADPHONE, kSmsPhoneControl, badPhone, L""},
      // A bad phone is the only entry: the content is not looked at.
      {L"123", L"   ", SMS_E_BADPHONE, kSmsPhoneControl, badPhone, L""},
      {L"600100200", L"  \t ", E_FAIL, kSmsContentControl, kSmsEmptyContentText, L"600100200"},
      {L"600100200", L"Cena 5 € za żółw ж", E_FAIL, kSmsContentControl, L"Treść SMS zawiera znak, którego nie można wysłać: „ж”.",
       L"600100200"},
  };
  for (const auto& c : cases) {
    Msg m;
    make(m, c.phone, c.text);
    const std::string name = com::to_utf8(c.phone) + " / " + com::to_utf8(c.text);
    EXPECT_EQ(m.item()->Validate(), c.hr) << name;
    std::vector<PTX_OBJECT_ERROR_INFO> entries;
    HRESULT result = S_OK;
    m.o->GetErrorEntries(&entries, &result);
    if (c.hr == S_OK) {
      EXPECT_TRUE(entries.empty()) << name;
    } else {
      // Exactly one entry is expected, which is how the case "123" with a blank text proves that
      // the check stops at the phone. The assert also guards the reads of entries[0] below.
      ASSERT_EQ(entries.size(), 1u) << name;
      EXPECT_EQ(entries[0].nCtrlId, c.control) << name;
      EXPECT_EQ(entries[0].nTemplateId, kSmsDialog) << name;
      EXPECT_EQ(entries[0].strMessage, c.message) << name;
    }
    // An empty stored value means the case makes no claim about the stored number. Otherwise the
    // getter must return the cleaned form: 600-100-200 reads back as 600100200.
    if (!c.stored.empty()) {
      com::Bstr phone;
      m.sms()->get_ClientPhoneNo(phone.put());
      EXPECT_EQ(phone.str(), c.stored) << name;
    }
  }
  // A refused message is not written.
  Msg m;
  make(m, L"600", L"Tekst");
  EXPECT_EQ(m.item()->Save(), SMS_E_BADPHONE);
  EXPECT_EQ(messages(), 0);
}

// A plus survives only as the very first character of the input. In " +48" a space comes before
// it, so the result is 48, and in 600+100 it is dropped from the middle. By the same rule "(+48)
// 600 100 200" comes out as 48600100200, with no plus.
TEST_F(SmsMessageTest, PhoneNumbersAreCleanedToALeadingPlusAndDigits) {
  const struct {
    const wchar_t *in, *out;
  } cases[] = {{L"", L""}, {L"+", L"+"}, {L"abc", L""}, {L"+48 (600) 100-200", L"+48600100200"},
               {L"600+100", L"600100"}, {L" +48", L"48"}};
  for (const auto& c : cases) EXPECT_EQ(NormalizePhoneNumber(c.in), c.out) << com::to_utf8(c.in);
}

TEST_F(SmsMessageTest, ACopyKeepsOnlyAnActiveCategoryClearsItsSendingAndRecountsForANewTariff) {
  exec(L"INSERT INTO sl_KategorieSMS VALUES (3, N'Aktywna', 1)");
  exec(L"INSERT INTO sl_KategorieSMS VALUES (4, N'Wycofana', 0)");
  const std::wstring text(200, L'a');  // two parts of 160
  for (LONG category : {3, 4}) {
    const LONG id = submitted(L"600100200", text.c_str());
    // The row is filled directly with the traces of a finished sending, so the copy has something
    // to clear in each checked column. The character count 5 is wrong on purpose for a text of 200
    // letters: a recount would replace it.
    exec(L"UPDATE sms_Messages SET smsm_CategoryId = " + std::to_wstring(category) +
         L", smsm_CurrentStatus = 4, smsm_Guid = 'ABC', smsm_Resend = 1, smsm_Sent = '2026-12-18 09:00:00', "
         L"smsm_LastError = N'x', smsm_CheckStatusCount = 2, smsm_MinuteDiffCheckSend = 9, smsm_Characters = 5 "
         L"WHERE smsm_Id = " + std::to_wstring(id));
    Msg copy;
    ASSERT_EQ(copy.item()->CopyAsNew(factory(), Variant(int32_t{id})), S_OK);
    Variant v;
    copy.o->GetFieldVariant(L"smsm_CategoryId", &v);
    // Category 3 is active and is kept. Category 4 is marked inactive, so the copy has none.
    if (category == 3) EXPECT_EQ(v.to_long(), 3);
    else EXPECT_EQ(v.vt, VT_NULL);
    for (const wchar_t* c : {L"smsm_Guid", L"smsm_Sent", L"smsm_LastError", L"smsm_Submitted", L"smsm_SubmitterId"}) {
      copy.o->GetFieldVariant(c, &v);
      EXPECT_EQ(v.vt, VT_NULL) << com::to_utf8(c);
    }
    LONG n = -1;
    copy.sms()->get_CheckStatusCount(&n);
    EXPECT_EQ(n, 0);
    // The tariff is the same: the counts are left as they were.
    copy.o->GetFieldLong(L"smsm_Characters", &n);
    EXPECT_EQ(n, 5);
  }
  // Under a newer tariff the copy is counted again: the whole length.
  const LONG id = submitted(L"600100200", text.c_str());
  // Added after the message was submitted, so the message carries the earlier tariff and the copy
  // moves to tariff 2.
  exec(L"INSERT INTO sms_TariffHist VALUES (2, N'PRO', N'', 0, 150, 70, 6, 6)");
  Msg copy;
  ASSERT_EQ(copy.item()->CopyAsNew(factory(), Variant(int32_t{id})), S_OK);
  LONG tariff = 0, characters = 0, parts = 0;
  copy.sms()->get_TariffId(&tariff);
  copy.o->GetFieldLong(L"smsm_Characters", &characters);
  copy.o->GetFieldLong(L"smsm_Parts", &parts);
  EXPECT_EQ(tariff, 2);
  // 200 letters do not fit in one part of 150, so there are two parts. The character count is the
  // total over both parts, not the length of one of them.
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(characters, 200);
}

// Tries each status from 1 to 7 on one row that carries tariff 1 while tariff 2 is current.
// Statuses 3 to 6, which include sent (3) and delivered (4), keep tariff 1; statuses 1, 2 and 7
// show tariff 2.
TEST_F(SmsMessageTest, LoadingTakesTheCurrentTariffOnlyForMessagesNotSent) {
  const LONG id = submitted();
  exec(L"INSERT INTO sms_TariffHist VALUES (2, N'PRO', N'', 1, 150, 70, 6, 6)");
  for (LONG status = 1; status <= 7; ++status) {
    exec(L"UPDATE sms_Messages SET smsm_TariffId = 1, smsm_CurrentStatus = " + std::to_wstring(status));
    Msg m;
    load(m, id);
    LONG tariff = 0;
    m.sms()->get_TariffId(&tariff);
    EXPECT_EQ(tariff, status >= 3 && status <= 6 ? 1 : 2) << status;
    // The newer tariff exists only in the loaded object until a save, so merely opening a message
    // does not alter its row.
    EXPECT_EQ(column(id, L"smsm_TariffId").to_long(), 1) << "the load writes nothing";
  }
}

TEST_F(SmsMessageTest, AChangedRecipientDetachesTheMessageFromItsObject) {
  // Both rounds start from a message tied to object 9 of type 6 with client 5. Saving it unchanged
  // keeps the tie, and changing the client to 6 sets both object columns to NULL.
  for (bool change : {false, true}) {
    const LONG id = submitted();
    exec(L"UPDATE sms_Messages SET smsm_ObjectId = 9, smsm_ObjectType = 6, smsm_ClientId = 5, smsm_ClientAddressId = 1, "
         L"smsm_ClientType = 1 WHERE smsm_Id = " + std::to_wstring(id));
    Msg m;
    load(m, id);
    // This call makes the object remember its recipient, so it has to come before the client is
    // changed; otherwise there would be no earlier recipient to differ from.
    ASSERT_EQ(m.o->OnBeforeShowDialog(), S_OK);  // an ERP host: no tutorial
    EXPECT_TRUE(m.o->RecipientRemembered());
    ASSERT_EQ(m.item()->Edit(), S_OK);
    if (change) m.o->PutFieldLong(L"smsm_ClientId", 6);
    ASSERT_EQ(m.item()->Save(), S_OK);
    // Ends the edit after the save too; the lock count at the end of the test expects nothing to
    // be left held.
    m.item()->CancelEdit();
    EXPECT_EQ(column_text(id, L"smsm_ObjectId"), change ? L"<null>" : L"9");
    EXPECT_EQ(column_text(id, L"smsm_ObjectType"), change ? L"<null>" : L"6");
  }
  EXPECT_EQ(locks(), 0);
}

// The operations that reach the service, and their hand-over and withdrawal.
class SmsSendTest : public SmsMessageTest {};

TEST_F(SmsSendTest, AFirstSendStoresItsUidBeforeTheServiceHearsOfIt) {
  const LONG id = submitted();
  EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::PendingSend);
  EXPECT_EQ(column(id, L"smsm_SubmitterId").to_long(), 1);
  // What the row holds when the gateway takes the request.
  std::wstring seenGuid, seenSent;
  bool seenResend = false;
  std::atomic<int> seen{0};
  // Runs when the gateway receives the request and before the sender has its answer, which is the
  // moment at which the uid must already be stored.
  gateway->SetRequestHook([&](const std::string& method) {
    if (method != "SendSingleMessage") return;
    // A connection of its own shows what the sender has already written for others to read, not a
    // change still open on the test's connection.
    auto c = db.connect();
    auto rs = c->Execute(L"SELECT smsm_Guid, smsm_Resend, smsm_Sent FROM sms_Messages WHERE smsm_Id = " +
                         std::to_wstring(id));
    Variant g = rs->Fields()->Item(LONG{0})->Value();
    seenGuid = g.vt == VT_BSTR ? g.to_wstring() : L"";
    seenResend = Variant(rs->Fields()->Item(LONG{1})->Value()).to_bool();
    Variant sent = rs->Fields()->Item(LONG{2})->Value();
    seenSent = sent.vt == VT_NULL ? L"" : sent.to_wstring();
    ++seen;
  });
  Msg m;
  load(m, id);
  ASSERT_EQ(m.sms()->SendMessage(), S_OK) << com::to_utf8(com::take_error_description());
  // The hook refers to local variables of this test, so it is removed once the send is over.
  gateway->SetRequestHook({});
  // Checked before the captured values, since they mean nothing unless the hook ran, and ran once.
  ASSERT_EQ(seen.load(), 1);
  const std::wstring uid = column_text(id, L"smsm_Guid");
  // A GUID without braces: 32 hexadecimal digits and 4 hyphens make 36 characters. The loop below
  // also requires capital letters.
  ASSERT_EQ(uid.size(), 36u);
  for (wchar_t c : uid) EXPECT_TRUE(c == L'-' || std::iswdigit(c) || (c >= L'A' && c <= L'F')) << com::to_utf8(uid);
  EXPECT_EQ(seenGuid, uid);
  EXPECT_TRUE(seenResend);
  EXPECT_FALSE(seenSent.empty());
  ASSERT_EQ(gateway->Calls().size(), 1u);
  // The row is already marked as a resend while this first request says it is not one. If the
  // answer were lost, the row would be ready for a repeat under the same uid.
  EXPECT_FALSE(gateway->Calls()[0].resend.at(0));
  EXPECT_FALSE(gateway->Calls()[0].automatic);
  EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::Sent);
  // The clock stands still at 10:00 during the test, so the stored time can be compared for
  // equality.
  EXPECT_EQ(column(id, L"smsm_Sent").to_date(), now);
  EXPECT_EQ(locks(), 0);
  // Sent: a further send does nothing.
  EXPECT_EQ(m.sms()->SendMessage(), S_FALSE);
  EXPECT_EQ(gateway->Calls().size(), 1u);
}

TEST_F(SmsSendTest, NothingIsSentForADraftWithoutAnAccountOrWhileHeldElsewhere) {
  // A draft.
  {
    Msg m;
    make(m, L"600100200", L"Robocza");
    ASSERT_EQ(m.item()->Save(), S_OK);
    EXPECT_EQ(m.sms()->SendMessage(), S_FALSE);
  }
  const LONG id = submitted();
  // Held in edit by another object.
  {
    Msg holder, m;
    load(holder, id);
    ASSERT_EQ(holder.item()->Edit(), S_OK);
    load(m, id);
    // The edit lock of the other object makes the send fail. The uid is checked after this block
    // and must still be NULL, so the refusal comes before anything is stored.
    EXPECT_TRUE(FAILED(m.sms()->SendMessage()));
    holder.item()->CancelEdit();
  }
  EXPECT_EQ(column_text(id, L"smsm_Guid"), L"<null>");
  // No connected account.
  {
    auto session = com::make<CCoClientAccountSession>(conn());
    ASSERT_EQ(session->Lock(), S_OK);
    // A company id of 0 is enough to make the account count as not connected; the token is left in
    // place.
    session->put_CompanyId(0);
    ASSERT_EQ(session->Save(), S_OK);
    session->Unlock();
    Msg m;
    load(m, id);
    EXPECT_EQ(m.sms()->SendMessage(), SMS_E_NOACCOUNT_SEND);
    EXPECT_EQ(com::take_error_description(), varimo::message_text(SMS_E_NOACCOUNT_SEND));
    // The same missing account gives a different code for a send and for a status check, so the
    // user is told which of them failed.
    EXPECT_EQ(m.sms()->SyncMessage(), SMS_E_NOACCOUNT_STATUS);
  }
  EXPECT_EQ(column_text(id, L"smsm_Guid"), L"<null>");
  EXPECT_EQ(column_text(id, L"smsm_Sent"), L"<null>");
  // All three refusals happen on the client side: no request has reached the gateway.
  EXPECT_TRUE(gateway->Calls().empty());
  EXPECT_EQ(locks(), 0);
}

TEST_F(SmsSendTest, ALostAnswerIsSentAgainUnderTheSameUidAndDeliveredOnce) {
  const LONG id = submitted();
  send_with_lost_answer(id);
  // After the lost answer the message is still waiting, but it keeps its uid, its resend mark and
  // the error. These are what let the next send be recognised as a repeat.
  EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::PendingSend);
  EXPECT_TRUE(column(id, L"smsm_Resend").to_bool());
  EXPECT_NE(column_text(id, L"smsm_LastError"), L"<null>");
  const std::wstring uid = column_text(id, L"smsm_Guid");
  ASSERT_EQ(uid.size(), 36u);
  EXPECT_EQ(locks(), 0);
  // Withdrawn and handed over again as the editor does: the attempt is kept.
  {
    Msg m;
    load(m, id);
    ASSERT_EQ(m.sms()->WithdrawMessage(), S_OK);
    ASSERT_EQ(m.sms()->SubmitMessage(), S_OK);
  }
  EXPECT_EQ(column_text(id, L"smsm_Guid"), uid);
  {
    Msg m;
    load(m, id);
    EXPECT_EQ(m.sms()->SendMessage(), S_OK) << com::to_utf8(com::take_error_description());
  }
  auto calls = gateway->Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The uid is compared without regard to case, as the request may spell it differently from the
  // row.
  EXPECT_TRUE(same_text(calls[1].uids.at(0), uid));
  EXPECT_TRUE(calls[1].resend.at(0));
  auto held = gateway->Messages();
  ASSERT_EQ(held.size(), 1u);
  // Two calls but one held message with one repeat: the gateway matched the second request to the
  // first by uid, so the recipient gets a single SMS.
  EXPECT_EQ(held[0].repeats, 1);
  EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::Sent);
  EXPECT_EQ(column_text(id, L"smsm_LastError"), L"<null>");
  EXPECT_EQ(locks(), 0);
}

TEST_F(SmsSendTest, ServiceErrorCodesFailTheSendAndLeaveTheMessageWaiting) {
  // Each code is tried on a new message. The error text is expected both as the returned
  // description and in the row, and the resend mark stays set because the uid was stored before
  // the service refused.
  const struct {
    sms::EnumResponseErrorCode code;
    HRESULT hr;
  } cases[] = {{sms::ServiceBusy, SMS_E_BUSY}, {sms::CustomError, E_FAIL}, {sms::LicExpired, SMS_E_EXPIRED}};
  for (const auto& c : cases) {
    gateway->SetForcedError(c.code);
    const LONG id = submitted();
    Msg m;
    load(m, id);
    EXPECT_EQ(m.sms()->SendMessage(), c.hr) << c.code;
    EXPECT_EQ(com::take_error_description(), GetServiceErrorText(c.code)) << c.code;
    EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::PendingSend) << c.code;
    EXPECT_EQ(column_text(id, L"smsm_LastError"), GetServiceErrorText(c.code)) << c.code;
    EXPECT_TRUE(column(id, L"smsm_Resend").to_bool()) << c.code;
  }
  EXPECT_EQ(locks(), 0);
}

TEST_F(SmsSendTest, AUsedUpAccountStoresTheBalanceTheServiceReportsAndStopsTheTimers) {
  // The service took the last message; the stored row still counts five.
  auto a = gateway->Account();
  // Room for exactly one message: the first send brings the balance to 0 and the second is
  // refused.
  a.balance = 1;
  gateway->SetAccount(a);
  exec(L"UPDATE sms_Params SET sms_Active = 1, sms_ExpirationDate = '2099-01-01 00:00:00', sms_SendIntervalSec = 60");
  auto balance = [&] { return scalar(L"SELECT sms_CurrentBalance FROM sms_Params"); };
  const LONG first = submitted();
  {
    Msg m;
    load(m, first);
    ASSERT_EQ(m.sms()->SendMessage(), S_OK) << com::to_utf8(com::take_error_description());
  }
  EXPECT_EQ(balance(), 0) << "a send reports the balance it took";
  // Puts the stored balance out of step with the service again. The 0 expected after the second
  // send can then come only from that send, not from the first one.
  exec(L"UPDATE sms_Params SET sms_CurrentBalance = 5");
  // Remembers how many timer switches there were, so the check below can require exactly one more,
  // with both timers turned off.
  const size_t switches = instance->window().sms_timer_switches().size();
  const LONG second = submitted();
  Msg m;
  load(m, second);
  EXPECT_EQ(m.sms()->SendMessage(), SMS_E_EXPIRED);
  com::take_error_description();
  EXPECT_EQ(balance(), 0);
  const auto& after = instance->window().sms_timer_switches();
  ASSERT_EQ(after.size(), switches + 1);
  EXPECT_EQ(after.back(), std::make_pair(VARIANT_FALSE, VARIANT_FALSE));
}

TEST_F(SmsSendTest, TheStatusIsCheckedFiveMinutesAfterTheSendOrTheLastCheck) {
  const LONG id = submitted();
  Msg m;
  load(m, id);
  ASSERT_EQ(m.sms()->SendMessage(), S_OK);
  const size_t calls = gateway->Calls().size();
  now = clock_at(10, 4);
  EXPECT_EQ(m.sms()->SyncMessage(), S_FALSE);
  // At 10:04 only four minutes have passed since the send at 10:00, so the check is skipped
  // without asking the gateway.
  EXPECT_EQ(gateway->Calls().size(), calls);
  now = clock_at(10, 6);
  // The gateway has to be moved on as well; left at 10:00 it would not yet report the delivery.
  gateway->SetClock(now);  // delivered 2 minutes after the send
  EXPECT_EQ(m.sms()->SyncMessage(), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::Delivered);
  EXPECT_EQ(column(id, L"smsm_CheckStatusCount").to_long(), 1);
  // The minutes from the send at 10:00 to this check at 10:06.
  EXPECT_EQ(column(id, L"smsm_MinuteDiffCheckSend").to_long(), 6);
  EXPECT_EQ(column(id, L"smsm_LastCheckStatus").to_date(), now);
  EXPECT_NE(column_text(id, L"smsm_Delivered"), L"<null>");
  // Delivered: no further check.
  now = clock_at(10, 20);
  EXPECT_EQ(m.sms()->SyncMessage(), S_FALSE);
  // A sent message checked 4 minutes ago waits; after 6 it is checked again.
  exec(L"UPDATE sms_Messages SET smsm_CurrentStatus = 3 WHERE smsm_Id = " + std::to_wstring(id));
  // A new object is loaded because the status was put back to sent directly in the row, and m
  // still holds the delivered message.
  Msg again;
  load(again, id);
  // Ten minutes after the send but four after the check at 10:06: the wait is counted from the
  // last check once there is one. At 10:12 it is six minutes and the service is asked again.
  now = clock_at(10, 10);
  EXPECT_EQ(again.sms()->SyncMessage(), S_FALSE);
  now = clock_at(10, 12);
  EXPECT_EQ(again.sms()->SyncMessage(), S_OK);
  EXPECT_EQ(column(id, L"smsm_CheckStatusCount").to_long(), 2);
  EXPECT_EQ(locks(), 0);
}

// Withdrawing has two outcomes. A message that was sent loses all traces of its sending. A waiting
// one with a lost attempt keeps its uid while its text is the same, and drops it when the text has
// changed.
TEST_F(SmsSendTest, WithdrawingASentMessageClearsItsSendingAndAChangedTextMakesANewMessage) {
  const LONG sent = submitted();
  {
    Msg m;
    load(m, sent);
    ASSERT_EQ(m.sms()->SendMessage(), S_OK);
  }
  {
    Msg m;
    load(m, sent);
    ASSERT_EQ(m.sms()->WithdrawMessage(), S_OK);
  }
  EXPECT_EQ(column(sent, L"smsm_CurrentStatus").to_long(), sms::Draft);
  for (const wchar_t* c : {L"smsm_Guid", L"smsm_Sent", L"smsm_Submitted", L"smsm_SubmitterId", L"smsm_Delivered",
                           L"smsm_LastError", L"smsm_LastCheckStatus"})
    EXPECT_EQ(column_text(sent, c), L"<null>") << com::to_utf8(c);
  EXPECT_FALSE(column(sent, L"smsm_Resend").to_bool());
  // A waiting message whose attempt was lost, then changed: it goes as a new message.
  const LONG id = submitted();
  send_with_lost_answer(id);
  const std::wstring first = column_text(id, L"smsm_Guid");
  {
    Msg m;
    load(m, id);
    ASSERT_EQ(m.sms()->put_Content(com::Bstr(L"Inna tresc")), S_OK);
    ASSERT_EQ(m.sms()->WithdrawMessage(), S_OK);
    ASSERT_EQ(m.sms()->SubmitMessage(), S_OK);
  }
  // The old uid must go, because the gateway already holds it with the old text and would take the
  // new text for a repeat.
  EXPECT_EQ(column_text(id, L"smsm_Guid"), L"<null>");
  {
    Msg m;
    load(m, id);
    ASSERT_EQ(m.sms()->SendMessage(), S_OK);
  }
  EXPECT_NE(column_text(id, L"smsm_Guid"), first);
  // A new uid goes with a request that is not marked as a resend, so the service treats the
  // changed text as a separate message.
  EXPECT_FALSE(gateway->Calls().back().resend.at(0));
  EXPECT_EQ(locks(), 0);
}

TEST_F(SmsSendTest, ResubmittingADeliveredMessageInsertsANewWaitingOne) {
  const LONG id = submitted(L"600100200", L"Przypomnienie");
  exec(L"UPDATE sms_Messages SET smsm_CurrentStatus = 4, smsm_Guid = 'ABC', smsm_Resend = 1 WHERE smsm_Id = " +
       std::to_wstring(id));
  Msg m;
  load(m, id);
  ASSERT_EQ(m.sms()->ResubmitMessage(), S_OK) << com::to_utf8(com::take_error_description());
  // After the call the same object stands for the new row, so its id is now the copy's. The
  // delivered original keeps its status and uid.
  const LONG copy = id_of(m.item());
  // Fatal, because with equal ids the checks below would compare one row with itself.
  ASSERT_NE(copy, id);
  EXPECT_EQ(messages(), 2);
  EXPECT_EQ(column(id, L"smsm_CurrentStatus").to_long(), sms::Delivered);
  EXPECT_EQ(column_text(id, L"smsm_Guid"), L"ABC");
  EXPECT_EQ(column(copy, L"smsm_CurrentStatus").to_long(), sms::PendingSend);
  EXPECT_EQ(column_text(copy, L"smsm_Content"), L"Przypomnienie");
  EXPECT_EQ(column_text(copy, L"smsm_ClientPhoneNo"), L"600100200");
  EXPECT_EQ(column_text(copy, L"smsm_Guid"), L"<null>");
  EXPECT_EQ(locks(), 0);
}

// A host that is not an ERP: the tutorial and the company's CRM flag apply.
class SmsTutorialTest : public SmsMessageTest {
 protected:
  // The base comes first, as the company database must exist before its product row is changed.
  // The list of opened addresses outlives a test, so it is emptied here.
  void SetUp() override {
    SmsMessageTest::SetUp();
    exec(L"UPDATE host_Produkt SET hpd_ERP = 0");
    ui::ClearShellOpenedAddresses();
  }
  // True while user 1 still wants the tutorial; ticking the box in the window clears it.
  bool flag() { return scalar(L"SELECT uz_ShowTutorialSMS FROM pd_Uzytkownik WHERE uz_Id = 1") != 0; }
};

TEST_F(SmsTutorialTest, TheTutorialIsShownUntilItsBoxIsTicked) {
  // A user without a row never sees it.
  EXPECT_EQ(ShowSmsTutorialIfEnabled(), S_OK);
  // The show flag is not given, so the column's default applies, and the tutorial is expected to
  // open.
  exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator) VALUES (1, N'admin')");
  // Sets an address for one of the two links. Pressing both must therefore open exactly one page.
  settings::store().set_string(settings::Root::LocalMachine, L"SOFTWARE\\Nimbex\\SMS", kSmsHelpAccountSetting,
                               L"https://pomoc.example/konto");
  {
    ui::testing::ScriptedUser user;
    user.Do(L"shown", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), kSmsTutorialCaption); });
    // A link opens its page and leaves the window open; the other has no address.
    user.Press(tutorial_ids::kAccountLink).Press(tutorial_ids::kFirstStepLink).Press(IDOK);
    EXPECT_EQ(ShowSmsTutorialIfEnabled(), S_OK);
  }
  EXPECT_EQ(ui::ShellOpenedAddresses(), std::vector<std::wstring>{L"https://pomoc.example/konto"});
  // Closing with OK alone does not turn the tutorial off; the box has to be ticked, as in the next
  // block.
  EXPECT_TRUE(flag());
  {
    // Each script lives in a block of its own, so it is finished before the next one starts.
    ui::testing::ScriptedUser user;
    user.Tick(tutorial_ids::kDoNotShow).Press(IDOK);
    EXPECT_EQ(ShowSmsTutorialIfEnabled(), S_OK) << com::to_utf8(com::take_error_description());
  }
  EXPECT_FALSE(flag());
  // Not shown again: an unexpected window would fail the script's check.
  ui::testing::ScriptedUser none;
  EXPECT_EQ(ShowSmsTutorialIfEnabled(), S_OK);
}

TEST_F(SmsTutorialTest, AStaffMessageOpensReadOnlyWithoutTheCrm) {
  for (bool crm : {false, true}) {
    exec(std::wstring(L"UPDATE pd__Podmiot SET pd_CRM = ") + (crm ? L"1" : L"0") + L" WHERE pd_Id = 1");
    EXPECT_EQ(IsCrmAvailable(), crm);
    const LONG id = submitted();
    // Client type 6 is set directly in the row after submitting, which makes this a staff message
    // for the load that follows.
    exec(L"UPDATE sms_Messages SET smsm_ClientType = 6 WHERE smsm_Id = " + std::to_wstring(id));
    Msg m;
    load(m, id);
    ASSERT_EQ(m.item()->Edit(), S_OK);
    m.o->ShowDialog(nullptr);
    EXPECT_EQ(m.o->m_strNoticeText, crm ? L"" : kSmsStaffNoticeText);
    // Without the CRM, showing the dialog takes the message out of the edit begun above and sets
    // the notice. With the CRM the edit goes on and there is no notice.
    EXPECT_EQ(m.o->GetState(), crm ? PTX_STATE_EDIT : PTX_STATE_LOADED);
    m.item()->CancelEdit();
  }
}

}  // namespace
}  // namespace nimbex
