/*
 * Runs the SMS component against a live gateway over HTTP, from creation by class id to the record
 * that comes back. The fixture gives each test its own home folder, signing key, settings and
 * gateway, and fixes the gateway's clock. Tests then steer the gateway through phone rules,
 * account state and faults, call the component as a client would, and compare the answer with what
 * the gateway recorded. Order matters in the setup: the key and the gateway must exist before the
 * settings name them. Rec frees the strings and arrays of the records used on the way.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/sms/client.h"
#include "host/sms/gateway.h"
#include "nimbex/account/config.h"
#include "nimbex/account/signing.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings.h"

namespace {

using com::ComPtr;
using namespace sms;

// The key is stored, the component signs and the gateway verifies under this one namespace; the
// "no key" case breaks the link by naming another in the settings.
constexpr wchar_t kNs[] = L"urn:test:sms";

// Offers the component a session with nothing but a token. The other members return E_NOTIMPL, so
// a component that came to depend on one of them would meet a failure here.
class TokenSession final : public com::Object<IClientAccountSession> {
 public:
  explicit TokenSession(std::wstring token) : token_(std::move(token)) {}
  // Allocates a new string on each call, which the caller frees. An empty token comes out as an
  // empty BSTR, not as null, which is what the "no token" case hands over.
  HRESULT get_OAuthToken(BSTR* value) override {
    *value = SysAllocString(token_.c_str());
    return S_OK;
  }
// A signature with several parameters still counts as one macro argument, because its commas stand
// inside parentheses.
#define NO(sig) \
  HRESULT sig override { return E_NOTIMPL; }
  NO(put_OAuthToken(BSTR)) NO(get_OAuthTokenDate(DATE*)) NO(put_OAuthTokenDate(DATE)) NO(get_SessionId(BSTR*))
  NO(put_SessionId(BSTR)) NO(get_CompanyId(LONG*)) NO(put_CompanyId(LONG)) NO(get_CompanyName(BSTR*))
  NO(put_CompanyName(BSTR)) NO(get_AccountId(LONG, LONG*)) NO(put_AccountId(LONG, LONG))
  NO(get_AccountRole(LONG, LONG*)) NO(put_AccountRole(LONG, LONG)) NO(get_AccountRoleName(LONG, BSTR*))
  NO(put_AccountRoleName(LONG, BSTR)) NO(get_WRAPToken(LONG, BSTR*)) NO(put_WRAPToken(LONG, BSTR)) NO(Save())
  NO(Lock()) NO(Unlock())
#undef NO
 private:
  std::wstring token_;
};

// A record of the type that clears itself.
template <class R>
struct Rec : R {
  // Zeroes the record, so that strings and arrays not filled by a call are null when the
  // destructor clears them.
  Rec() : R{} {}
  // RecordClear frees what the fields own but not the structure itself, so it suits a record on
  // the stack.
  ~Rec() { record_info(guid())->RecordClear(static_cast<R*>(this)); }
  static const GUID& guid();
};
// The template only declares guid(), so a Rec of a further type needs its own specialization here
// or it does not link.
template <> const GUID& Rec<AccountInfo>::guid() { return GUID_AccountInfo; }
template <> const GUID& Rec<TextMessagesResponse>::guid() { return GUID_TextMessagesResponse; }
template <> const GUID& Rec<TextMessageStatusResponse>::guid() { return GUID_TextMessageStatusResponse; }
template <> const GUID& Rec<CustomSenderApplication>::guid() { return GUID_CustomSenderApplication; }
template <> const GUID& Rec<TextMessage>::guid() { return GUID_TextMessage; }

DATE at(int y, int mo, int d, int h, int mi) {
  DATE out = 0;
  com::date_from_parts(y, mo, d, h, mi, 0, &out);
  return out;
}

// Treats a null BSTR and an empty one alike. The length comes from the BSTR's own prefix, so an
// embedded null character would not cut the text short.
std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// Members are shared by setup, helpers and tests. A test may destroy the gateway and call start()
// again; the component's settings still hold the old address, so it must pass the old port.
class SmsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time in separate
    // processes out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("sms_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    // Comes after the variable is set, so that the store starts afresh for this test's folder;
    // TearDown does the same after unsetting it.
    settings::reset_store();
    nimbex::Key256 mask;
    // A fixed pattern, 0x5A, 0x5B, 0x5C and so on, gives the same key in each run.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(0x5A + i);
    nimbex::WriteSigningMask(kNs, mask);
    start();
    cookie_ = InstallSmsService();
    // Has to follow start(): the gateway listens on a port picked at that moment, and only then is
    // its address known. The 600 is the time limit in milliseconds that the latency case finds in
    // the error text.
    WriteSmsServiceSettings(gateway->url(), kNs, 600);
    // Times in the tests are counted from this moment; a message sent now counts as sent at 10:00.
    gateway->SetClock(at(2026, 12, 18, 10, 0));
  }
  // Revokes the class and stops the gateway before the folder goes, since the gateway keeps its
  // files there. The error_code overload keeps a failed removal from throwing out of the teardown.
  void TearDown() override {
    com::revoke_class(cookie_);
    gateway.reset();
    ::unsetenv("PAVENTO_HOME");
    settings::reset_store();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Port 0 lets the system choose a free one. The folder is the same on each call within a test,
  // so a gateway started again finds what the earlier one stored.
  void start(uint16_t port = 0) {
    SmsGateway::Options o;
    o.dir = dir_ / "gateway";
    o.port = port;
    o.ns = kNs;
    // Hands the gateway the product's own verification, so a request passes only if the
    // component's signature fits the key written in SetUp.
    o.verify = [](const std::wstring& ns, const std::wstring& body, const std::wstring& sig) {
      return nimbex::VerifyRequestSignature(ns, body, sig);
    };
    std::wstring error;
    gateway = SmsGateway::Start(std::move(o), &error);
    ASSERT_TRUE(gateway) << com::to_utf8(error);
  }
  // The component created by class id and handed what the preparation hands.
  ComPtr<ISMSService> service(const wchar_t* token = L"token-1") {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSService, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
    auto site = unk.query<IClientAuthorizationSite>();
    // The objects made here are temporaries whose pointers end with the statement; the component
    // lives on with them only through references of its own. All three must be handed over before
    // the first service call.
    site->SetRequestSignature(com::make<nimbex::CCoSTSRequestSignature>().get());
    site->SetClientAuthorization(com::make<nimbex::CCoOAuthClientAuthorization>().get());
    unk.query<IClientAccountSessionSite>()->SetClientAccountSession(com::make<TokenSession>(token).get());
    return unk.query<ISMSService>();
  }
  // Expects a zeroed record, as the strings are assigned without freeing earlier ones. They belong
  // to the record and go with Rec or with the array that holds it.
  static void fill(TextMessage* m, const wchar_t* uid, const wchar_t* phone, const wchar_t* content,
                   bool resend = false) {
    m->MessageUID = SysAllocString(uid);
    m->ClientPhoneNo = SysAllocString(phone);
    m->Content = SysAllocString(content);
    m->Resend = resend ? VARIANT_TRUE : VARIANT_FALSE;
  }
  // The message record is freed on return, so the answer in r must stand on its own. The default
  // text has a letter outside ASCII, which takes the UTF-8 path along on ordinary sends.
  HRESULT send_one(ISMSService* s, const wchar_t* uid, const wchar_t* phone, Rec<TextMessagesResponse>* r,
                   bool resend = false, const wchar_t* content = L"Dzień dobry", VARIANT_BOOL automatic = 0) {
    Rec<TextMessage> m;
    fill(&m, uid, phone, content, resend);
    return s->SendSingleMessage(&m, automatic, r);
  }
  static std::wstring description() { return com::take_error_description(); }
  // The index must be below count(r.Messages), and the reference lasts only as long as the answer
  // it points into.
  static const TextMessageHeader& header(const TextMessagesResponse& r, LONG i) {
    return static_cast<const TextMessageHeader*>(r.Messages->pvData)[i];
  }
  // A null array counts as empty, so an answer without entries needs no case of its own; the array
  // is taken to have one dimension.
  static ULONG count(SAFEARRAY* sa) { return sa ? sa->rgsabound[0].cElements : 0; }

  std::filesystem::path dir_;
  std::unique_ptr<SmsGateway> gateway;
  DWORD cookie_ = 0;
};

// The figures are those of an account that no test has touched, so they also pin the gateway's
// defaults. The single entry in Calls() shows that one service call makes one request, with no
// retry behind it.
TEST_F(SmsServiceTest, SignedRequestIsAcceptedAndAccountAnswered) {
  auto s = service();
  Rec<AccountInfo> a;
  ASSERT_EQ(s->AccountInfo(VARIANT_TRUE, &a), S_OK) << com::to_utf8(description());
  EXPECT_EQ(a.IsActive, VARIANT_TRUE);
  EXPECT_EQ(a.CurrentBalance, 100);
  EXPECT_EQ(text(a.Tariff.TariffName), L"STANDARD");
  EXPECT_EQ(a.Tariff.CharactersInMessagePart, 160);
  ASSERT_EQ(gateway->Calls().size(), 1u);
  EXPECT_EQ(gateway->Calls()[0].httpStatus, 200);
}

// Four phones take four courses. An undelivered message is at first reported as Sent and changes
// only once the clock moves on, while an unknown result and a send error show at once and stay.
TEST_F(SmsServiceTest, SentMessageIsRecordedAndItsStatusMovesByTheClock) {
  auto s = service();
  gateway->SetPhoneRule(L"+48500000002", {Undelivered, 5, L"Telefon wyłączony"});
  gateway->SetPhoneRule(L"+48500000003", {SentWithUnknownResult, 0, L""});
  gateway->SetPhoneRule(L"+48500000004", {SendError, 0, L"Zły numer"});
  const wchar_t* uids[] = {L"{AAAAAAAA-0000-0000-0000-000000000001}", L"{AAAAAAAA-0000-0000-0000-000000000002}",
                           L"{AAAAAAAA-0000-0000-0000-000000000003}", L"{AAAAAAAA-0000-0000-0000-000000000004}"};
  const wchar_t* phones[] = {L"+48500000001", L"+48500000002", L"+48500000003", L"+48500000004"};
  const EnumTextMessageDeliveryStatus first[] = {Sent, Sent, SentWithUnknownResult, SendError};
  for (int i = 0; i < 4; ++i) {
    Rec<TextMessagesResponse> r;
    ASSERT_EQ(send_one(s.get(), uids[i], phones[i], &r, false, L"Zażółć\r\ngęślą"), S_OK) << com::to_utf8(description());
    EXPECT_EQ(r.ErrorCode, NoError);
    ASSERT_EQ(count(r.Messages), 1u);
    EXPECT_EQ(text(header(r, 0).MessageUID), uids[i]);
    EXPECT_EQ(header(r, 0).MessageStatus.DeliveryStatus, first[i]) << i;
  }
  EXPECT_EQ(gateway->Account().balance, 97);  // one part each, none for the send error
  // An XML parser turns a bare CR LF into LF, so this equality holds only if the carriage return
  // was escaped on the way.
  EXPECT_EQ(gateway->Message(uids[0])->text, L"Zażółć\r\ngęślą");

  // Moving the gateway's clock by six minutes replaces waiting, so the outcome does not depend on
  // the speed of the machine.
  gateway->SetClock(at(2026, 12, 18, 10, 6));
  const EnumTextMessageDeliveryStatus later[] = {Delivered, Undelivered, SentWithUnknownResult, SendError};
  for (int i = 0; i < 4; ++i) {
    Rec<TextMessageStatusResponse> r;
    ASSERT_EQ(s->CheckSingleStatus(com::Bstr(uids[i]), 0, &r), S_OK);
    ASSERT_EQ(count(r.DeliveryStatuses), 1u);
    const auto& st = static_cast<const TextMessageStatus*>(r.DeliveryStatuses->pvData)[0];
    EXPECT_EQ(st.DeliveryStatus, later[i]) << i;
    // The time is that of the delivery, two minutes after the send, and not the 10:06 at which the
    // status is asked for.
    if (i == 0) EXPECT_DOUBLE_EQ(st.TimeOfDelivery, at(2026, 12, 18, 10, 2));
    if (i == 1) EXPECT_EQ(text(st.DeliveryFailureReason), L"Telefon wyłączony");
  }
}

// A uid identifies a message across sends. The second send writes it in lower case and still meets
// the held one: attempts stays 1, repeats becomes 1, and the balance falls only once, from 100 to
// 99.
TEST_F(SmsServiceTest, HeldUidIsNeverDeliveredAgainButASendErrorIsRetried) {
  auto s = service();
  const wchar_t* uid = L"{BBBBBBBB-0000-0000-0000-000000000001}";
  Rec<TextMessagesResponse> r1, r2, r3;
  ASSERT_EQ(send_one(s.get(), uid, L"+48500000001", &r1), S_OK);
  ASSERT_EQ(send_one(s.get(), L"{bbbbbbbb-0000-0000-0000-000000000001}", L"+48500000001", &r2, true), S_OK);
  EXPECT_EQ(header(r2, 0).MessageStatus.DeliveryStatus, Sent);
  auto held = gateway->Message(uid);
  EXPECT_EQ(held->attempts, 1);
  EXPECT_EQ(held->repeats, 1);
  EXPECT_EQ(gateway->Account().balance, 99);

  // A send error is the exception to the rule above: once the phone's rule is reset, the same uid
  // goes out as a second attempt.
  gateway->SetPhoneRule(L"+48500000009", {SendError, 0, L"Awaria"});
  const wchar_t* failed = L"{BBBBBBBB-0000-0000-0000-000000000002}";
  Rec<TextMessagesResponse> f1, f2;
  ASSERT_EQ(send_one(s.get(), failed, L"+48500000009", &f1), S_OK);
  EXPECT_EQ(header(f1, 0).MessageStatus.DeliveryStatus, SendError);
  gateway->SetPhoneRule(L"+48500000009", {});
  ASSERT_EQ(send_one(s.get(), failed, L"+48500000009", &f2, true), S_OK);
  EXPECT_EQ(header(f2, 0).MessageStatus.DeliveryStatus, Sent);
  EXPECT_EQ(gateway->Message(failed)->attempts, 2);
  EXPECT_EQ(gateway->Message(failed)->resend, true);
  // Four sends make four calls. Index 1 is the lower-case repeat, and its list holds one resend
  // flag because it carried one message.
  const auto calls = gateway->Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].resend, std::vector<bool>{true});
}

// An account's refusal is an ordinary answer: the call returns S_OK and the reason stands in
// ErrorCode. Expiry and an empty balance share LicExpired, and a busy service turns away automatic
// sends but not those made by hand.
TEST_F(SmsServiceTest, ErrorCodesOfTheAccount) {
  auto s = service();
  struct Case {
    const char* name;
    std::function<void(GatewayAccount&)> change;
    EnumResponseErrorCode forced;
    bool busy;
    VARIANT_BOOL automatic;
    EnumResponseErrorCode expected;
  } cases[] = {
      {"no account", [](GatewayAccount& a) { a.state = NoAccountAtProvider; }, NoError, false, 0, NoAccountAtProvider},
      {"in progress", [](GatewayAccount& a) { a.state = ActivationAtProviderInProgress; }, NoError, false, 0,
       ActivationAtProviderInProgress},
      {"denied", [](GatewayAccount& a) { a.state = UserActivationDenied; }, NoError, false, 0, UserActivationDenied},
      {"expired", [](GatewayAccount& a) { a.expires = at(2026, 12, 18, 9, 0); }, NoError, false, 0, LicExpired},
      {"empty", [](GatewayAccount& a) { a.balance = 0; }, NoError, false, 0, LicExpired},
      {"busy automatic", [](GatewayAccount&) {}, NoError, true, VARIANT_TRUE, ServiceBusy},
      {"busy by hand", [](GatewayAccount&) {}, NoError, true, 0, NoError},
      {"forced", [](GatewayAccount&) {}, CustomError, false, 0, CustomError},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case begins with a default account, and the forced error and the busy flag are set anew
    // as well, so nothing carries over from the case before.
    GatewayAccount a;
    c.change(a);
    gateway->SetAccount(a);
    gateway->SetForcedError(c.forced);
    gateway->SetBusyForAutomatic(c.busy);
    Rec<TextMessagesResponse> r;
    // The running number fills the last digit of the GUID, which leaves room for ten cases; an
    // eleventh would make the uid one character too long.
    std::wstring uid = L"{CCCCCCCC-0000-0000-0000-00000000000" + std::to_wstring(n++) + L"}";
    ASSERT_EQ(send_one(s.get(), uid.c_str(), L"+48500000001", &r, false, L"x", c.automatic), S_OK) << c.name;
    EXPECT_EQ(r.ErrorCode, c.expected) << c.name;
    // A message is held exactly when the send was accepted, so a refused uid is still free for a
    // later send.
    EXPECT_EQ(gateway->Message(uid).has_value(), c.expected == NoError) << c.name;
    EXPECT_EQ(r.UpdateTariffInfo, VARIANT_TRUE) << c.name;  // the account changed before each
  }
}

// Follows one account through a paid send, another paid send, a check and two refusals, to show
// which answers raise the flag.
TEST_F(SmsServiceTest, UpdateTariffInfoOnTheFirstAnswerAfterEachChangeOfTheAccount) {
  auto s = service();
  GatewayAccount a;
  a.tariff.name = L"PRO";
  a.tariff.diacritics = true;
  a.activeSender = L"FIRMA";
  gateway->SetAccount(a);
  Rec<TextMessagesResponse> r1, r2;
  ASSERT_EQ(send_one(s.get(), L"{D0000000-0000-0000-0000-000000000001}", L"+48500000001", &r1), S_OK);
  EXPECT_EQ(r1.UpdateTariffInfo, VARIANT_TRUE);
  EXPECT_EQ(text(r1.Tariff.TariffName), L"PRO");
  EXPECT_EQ(text(r1.UsedSenderName), L"FIRMA");
  EXPECT_EQ(r1.Balance.CurrentBalance, 99);
  // A send taken from the balance changes the account; a check does not.
  ASSERT_EQ(send_one(s.get(), L"{D0000000-0000-0000-0000-000000000002}", L"+48500000001", &r2), S_OK);
  EXPECT_EQ(r2.UpdateTariffInfo, VARIANT_TRUE);
  EXPECT_EQ(r2.Balance.CurrentBalance, 98);
  Rec<TextMessageStatusResponse> checked;
  ASSERT_EQ(s->CheckSingleStatus(com::Bstr(L"{D0000000-0000-0000-0000-000000000002}"), 0, &checked), S_OK);
  // FALSE here also shows that the second send reported its own charge: had that change still been
  // pending, this next answer would have carried it.
  EXPECT_EQ(checked.UpdateTariffInfo, VARIANT_FALSE);
  EXPECT_EQ(checked.Balance.CurrentBalance, 98);
  // A refused send changes nothing.
  gateway->SetAccount([&] {
    // Starts from a copy of the current account, so the tariff and the sender name stay and only
    // the balance changes.
    GatewayAccount empty = gateway->Account();
    empty.balance = 0;
    return empty;
  }());
  Rec<TextMessagesResponse> first, refused;
  ASSERT_EQ(send_one(s.get(), L"{D0000000-0000-0000-0000-000000000003}", L"+48500000001", &first), S_OK);
  EXPECT_EQ(first.ErrorCode, LicExpired);
  EXPECT_EQ(first.UpdateTariffInfo, VARIANT_TRUE);  // the account was set
  ASSERT_EQ(send_one(s.get(), L"{D0000000-0000-0000-0000-000000000004}", L"+48500000001", &refused), S_OK);
  EXPECT_EQ(refused.ErrorCode, LicExpired);
  EXPECT_EQ(refused.UpdateTariffInfo, VARIANT_FALSE);
  EXPECT_EQ(refused.Balance.CurrentBalance, 0);
}

// The limit lies between 11 and 12 characters: the first name has 12 and is denied, the second has
// 11 and is accepted. A later denial leaves the accepted name active.
TEST_F(SmsServiceTest, SenderNames) {
  auto s = service();
  Rec<CustomSenderApplication> longer, ok, denied;
  ASSERT_EQ(s->SendName(com::Bstr(L"ABCDEFGHIJKL"), &longer), S_OK);
  EXPECT_EQ(longer.ActivationStatus, Denied);
  ASSERT_EQ(s->SendName(com::Bstr(L"ABCDEFGHIJK"), &ok), S_OK);
  EXPECT_EQ(ok.ActivationStatus, Accepted);
  EXPECT_EQ(gateway->Account().activeSender, L"ABCDEFGHIJK");
  gateway->SetSenderNameDenial(L"Nazwa zastrzeżona");
  ASSERT_EQ(s->SendName(com::Bstr(L"INNA"), &denied), S_OK);
  EXPECT_EQ(denied.ActivationStatus, Denied);
  EXPECT_EQ(text(denied.ApplicationDenialReason), L"Nazwa zastrzeżona");
  EXPECT_EQ(gateway->Account().activeSender, L"ABCDEFGHIJK");
}

TEST_F(SmsServiceTest, PackagesWithEchoAndEntryFaults) {
  auto s = service();
  const wchar_t* uids[] = {L"{E0000000-AAAA-0000-0000-000000000001}", L"{E0000000-AAAA-0000-0000-000000000002}",
                           L"{E0000000-AAAA-0000-0000-000000000003}"};
  auto info = record_info(GUID_TextMessage);
  // The records are filled in place in the array's memory, and SafeArrayDestroy frees their
  // strings together with the array.
  SAFEARRAY* sa = SafeArrayCreateVectorEx(VT_RECORD, 0, 3, info.get());
  for (LONG i = 0; i < 3; ++i) fill(static_cast<TextMessage*>(sa->pvData) + i, uids[i], L"+48500000001", L"t");
  // The expected lists show what each fault does to the answer: uids echoed in lower case, the
  // first entry left out, and, in the last case, the order reversed behind a GUID that was never
  // sent.
  struct Case {
    GatewayFaults faults;
    std::vector<std::wstring> expected;
  } cases[] = {
      {{}, {uids[0], uids[1], uids[2]}},
      {{GatewayFaults::Echo::Lower}, {L"{e0000000-aaaa-0000-0000-000000000001}", L"{e0000000-aaaa-0000-0000-000000000002}",
                                      L"{e0000000-aaaa-0000-0000-000000000003}"}},
      {{GatewayFaults::Echo::Upper, true}, {uids[1], uids[2]}},
      {{GatewayFaults::Echo::AsSent, false, true, true},
       {L"{00000000-0000-0000-0000-000000000000}", uids[2], uids[1], uids[0]}},
  };
  // The same array goes out four times. Only the first round is charged, three messages from 100
  // to 97; the faults alter the answers, not what is held.
  for (const auto& c : cases) {
    gateway->SetFaults(c.faults);
    Rec<TextMessagesResponse> r;
    ASSERT_EQ(s->SendMessages(sa, 0, &r), S_OK) << com::to_utf8(description());
    std::vector<std::wstring> got;
    for (ULONG i = 0; i < count(r.Messages); ++i) got.push_back(text(header(r, LONG(i)).MessageUID));
    EXPECT_EQ(got, c.expected);
  }
  SafeArrayDestroy(sa);
  EXPECT_EQ(gateway->Account().balance, 97);  // the repeats took nothing
  SAFEARRAY* guids = SafeArrayCreateVector(VT_BSTR, 0, 2);
  LONG i0 = 0, i1 = 1;
  // SafeArrayPutElement stores a copy of the string, so the temporary Bstr may end with the
  // statement.
  SafeArrayPutElement(guids, &i0, com::Bstr(uids[0]).get());
  SafeArrayPutElement(guids, &i1, com::Bstr(L"{F0000000-0000-0000-0000-000000000009}").get());
  gateway->SetFaults({});
  Rec<TextMessageStatusResponse> st;
  ASSERT_EQ(s->CheckStatus(guids, VARIANT_TRUE, &st), S_OK);
  ASSERT_EQ(count(st.DeliveryStatuses), 2u);
  // A guid the gateway does not hold still gets an entry at its own place, marked as unknown, so
  // the answer has as many entries as were asked about.
  EXPECT_EQ(static_cast<TextMessageStatus*>(st.DeliveryStatuses->pvData)[1].DeliveryStatus, UnknownDeliveryStatus);
  EXPECT_TRUE(gateway->Calls().back().automatic);
  SafeArrayDestroy(guids);
  Rec<TextMessagesResponse> bad;
  // An array of strings has to be turned down by its element type, since its elements cannot be
  // read as TextMessage records.
  EXPECT_EQ(s->SendMessages(guids = SafeArrayCreateVector(VT_BSTR, 0, 1), 0, &bad), DISP_E_TYPEMISMATCH);
  SafeArrayDestroy(guids);
}

// Unlike an account's refusal, these failures come back as a failed HRESULT with a description.
// Only the lost answer leaves the message recorded: the caller sees an error although the gateway
// has it, which is why repeating a uid must not deliver twice.
TEST_F(SmsServiceTest, EveryFaultIsAFailedResultWithADescriptionWithinTheBound) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const wchar_t* token;
    HRESULT expected;
    const wchar_t* words;
    bool recorded;
  } cases[] = {
      {"refused signature", [&] { gateway->SetFaults({.refuseSignature = true}); }, L"t", SMS_E_HTTP, L"401", false},
      {"HTTP 500", [&] { gateway->SetFaults({.http500 = true}); }, L"t", SMS_E_HTTP, L"500", false},
      {"latency", [&] { gateway->SetFaults({.latencyMs = 1500}); }, L"t", SMS_E_TIMEOUT, L"600 ms", false},
      {"lost answer", [&] { gateway->SetFaults({.closeAfterRecording = true}); }, L"t", SMS_E_TRANSPORT, L"read", true},
      {"no token", [&] {}, L"", SMS_E_NOTOKEN, L"token", false},
      {"wrong token", [&] { GatewayAccount a; a.token = L"right"; gateway->SetAccount(a); }, L"wrong", SMS_E_HTTP,
       L"token", false},
      {"no address", [&] { settings::store().delete_value(settings::Root::LocalMachine, kSmsSettingsKey, L"Address"); },
       L"t", SMS_E_NOADDRESS, L"adresu", false},
      {"outside address", [&] { WriteSmsServiceSettings(L"http://10.1.2.3:80/", kNs); }, L"t", SMS_E_NOADDRESS,
       L"pętli", false},
      {"no key", [&] { WriteSmsServiceSettings(gateway->url(), L"urn:other"); }, L"t", nimbex::NIMBEX_E_NOSIGNINGKEY,
       L"klucza", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Undoes what the previous case arranged before the next one is applied. The default account
    // accepts the token "t", so only the case that sets a token of its own checks for it.
    WriteSmsServiceSettings(gateway->url(), kNs, 600);
    gateway->SetFaults({});
    gateway->SetAccount({});
    c.arrange();
    // Created after the case is arranged, so the component meets the changed settings from its
    // very first step.
    auto s = service(c.token);
    Rec<TextMessagesResponse> r;
    std::wstring uid = L"{FA000000-0000-0000-0000-00000000000" + std::to_wstring(n++) + L"}";
    auto started = std::chrono::steady_clock::now();
    HRESULT hr = send_one(s.get(), uid.c_str(), L"+48500000001", &r);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(hr, c.expected) << c.name;
    // Kept in a variable because it is needed twice, for the search and for the failure message.
    std::wstring d = description();
    EXPECT_NE(d.find(c.words), std::wstring::npos) << c.name << ": " << com::to_utf8(d);
    // The latency case delays the answer by 1500 ms against a limit of 600, so staying under 1200
    // proves that the client gave up by itself.
    EXPECT_LT(took, std::chrono::milliseconds(1200)) << c.name;
    EXPECT_EQ(gateway->Message(uid).has_value(), c.recorded) << c.name;
  }
}

// One component lives through the whole test: it fails while nothing listens, works again once a
// gateway is back on the same port, and refuses with E_UNEXPECTED after Shutdown.
TEST_F(SmsServiceTest, RefusedConnectionAndShutdown) {
  auto s = service();
  const uint16_t port = gateway->port();
  gateway.reset();
  Rec<AccountInfo> a;
  EXPECT_EQ(s->AccountInfo(VARIANT_TRUE, &a), SMS_E_TRANSPORT);
  EXPECT_NE(description().find(L"connect"), std::wstring::npos);
  start(port);
  EXPECT_EQ(s->AccountInfo(VARIANT_TRUE, &a), S_OK);
  // Compared as a difference, because the count may already include shutdowns from elsewhere in
  // the process.
  const long before = SmsServiceShutdowns();
  ASSERT_EQ(s.query<ICloudComponentShutdown>()->Shutdown(), S_OK);
  EXPECT_EQ(SmsServiceShutdowns(), before + 1);
  Rec<AccountInfo> b;
  EXPECT_EQ(s->AccountInfo(VARIANT_TRUE, &b), E_UNEXPECTED);
}

// The old gateway must be gone before the new one can take its port, so whatever the second knows
// it has read from the folder. The repeat after the restart is recognized and costs nothing: the
// balance stays at 99.
TEST_F(SmsServiceTest, RestartedGatewayKeepsItsMessagesAndAccount) {
  auto s = service();
  const wchar_t* uid = L"{ABCDEF00-0000-0000-0000-000000000001}";
  Rec<TextMessagesResponse> r1, r2;
  ASSERT_EQ(send_one(s.get(), uid, L"+48500000001", &r1, false, L"Zażółć\r\n[x]"), S_OK);
  const uint16_t port = gateway->port();
  gateway.reset();
  start(port);
  auto held = gateway->Message(uid);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->text, L"Zażółć\r\n[x]");
  EXPECT_EQ(gateway->Account().balance, 99);
  ASSERT_EQ(send_one(s.get(), uid, L"+48500000001", &r2, true), S_OK);
  EXPECT_EQ(gateway->Message(uid)->repeats, 1);
  EXPECT_EQ(gateway->Account().balance, 99);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "gateway" / "calls.log"));
}

// Needs no component, so it does without the fixture. The second gateway asks for the port the
// first still holds, and the third is given a plain file where its folder should be.
TEST(SmsGatewayStart, RefusesABusyPortAndAnUnusableFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("sms_start_" + std::to_string(::getpid()));
  std::wstring error;
  SmsGateway::Options a;
  a.dir = dir / "a";
  auto first = SmsGateway::Start(std::move(a), &error);
  ASSERT_TRUE(first);
  SmsGateway::Options b;
  b.dir = dir / "b";
  b.port = first->port();
  EXPECT_FALSE(SmsGateway::Start(std::move(b), &error));
  EXPECT_NE(error.find(L"127.0.0.1"), std::wstring::npos);
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "file") << "x"; }
  SmsGateway::Options c;
  c.dir = dir / "file";
  EXPECT_FALSE(SmsGateway::Start(std::move(c), &error));
  // Stops the gateway that is still running before its folder is removed.
  first.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
