/*
 * Sends the month's text messages through an SMS gateway run in this process and checks their
 * delivery. The settings and keys come first, as the gateway needs the namespace; then it starts,
 * the company's account is connected to its URL, and one message goes to each text-message phone.
 * Both clocks are then moved on, and each message is loaded and synchronised through its object.
 * Guard objects undo the process-wide changes when a step throws as well.
 */
#include "tools/pavento/demo_sms.h"

#include <cstdio>
#include <optional>

#include "host/payroll/sql.h"
#include "host/sms/client.h"
#include "host/sms/gateway.h"
#include "nimbex/account/config.h"
#include "nimbex/account/crypto.h"
#include "nimbex/account/signing.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "tools/pavento/database.h"
#include "tools/pavento/command.h"
#include "tools/pavento/payroll_lists.h"
#include "varimo/rtinstance.h"

namespace pavento::demo {

namespace {

namespace fs = std::filesystem;
namespace hp = host::payroll;
using com::ComPtr;
using com::Variant;

// Used only when the installation has no namespace set.
constexpr wchar_t kDemoNamespace[] = L"urn:pavento:demo:sms";
// How long after the send the clerk checks the messages: past the wait the
// message object keeps before it asks again.
constexpr double kCheckAfter = 6.0 / 1440.0;

std::string u8(std::wstring_view s) { return com::to_utf8(s); }

// A failure of the random source ends the step, so a key of zeros is not stored.
nimbex::Key256 random_key(const std::string& title) {
  nimbex::Key256 k{};
  if (!nimbex::RandomBytes(k.data(), k.size())) throw StepFailed(title, "no random bytes for a key");
  return k;
}

// The installation's SMS settings the demonstration needs, made when
// missing (keys of its own, never built in); the service's address as it
// was is put back when it ends.
class SmsSetup {
 public:
  explicit SmsSetup(const std::string& title) {
    auto& store = settings::store();
    // Only missing keys are written; replacing one that exists would cut off whatever was
    // protected with it.
    for (const wchar_t* name : {nimbex::kClientAccountStoreKeyName, nimbex::kExchangeDataStoreKeyName})
      if (!nimbex::ReadStoreKey(name)) nimbex::WriteStoreKey(name, random_key(title));
    ns_ = store.get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace").value_or(L"");
    // The namespace must be settled before the signing mask below, which is looked up by the
    // SHA-256 of its UTF-8 text.
    if (ns_.empty()) {
      ns_ = kDemoNamespace;
      store.set_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace", ns_);
    }
    const std::string u = u8(ns_);
    if (!nimbex::ReadSigningMask(nimbex::Sha256(reinterpret_cast<const uint8_t*>(u.data()), u.size())))
      nimbex::WriteSigningMask(ns_, random_key(title));
    // Remembered before "sms connect" is run. An address that was not set stays apart from an
    // empty one, so the destructor knows whether to write or delete.
    address_ = store.get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address");
  }
  ~SmsSetup() {
    // A destructor must not let an exception out, least of all while a failed step is unwinding,
    // so a failed write here is dropped.
    try {
      auto& store = settings::store();
      if (address_) store.set_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address", *address_);
      else store.delete_value(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address");
    } catch (const std::exception&) {
    }
  }
  SmsSetup(const SmsSetup&) = delete;
  SmsSetup& operator=(const SmsSetup&) = delete;
  const std::wstring& ns() const { return ns_; }

 private:
  std::wstring ns_;
  std::optional<std::wstring> address_;
};

// The SMS clock of this process moved on while it lives.
struct ClockAhead {
  // The clock stands still at the given time while this lives; it does not run on from there.
  explicit ClockAhead(DATE now) { nimbex::SetSmsClock([now] { return now; }); }
  ~ClockAhead() { nimbex::SetSmsClock({}); }
  ClockAhead(const ClockAhead&) = delete;
  ClockAhead& operator=(const ClockAhead&) = delete;
};

struct CurrentInstance {
  // No QueryInterface is made: the pointer must already be an IPtxInstance, as the session's
  // provider is taken to be.
  explicit CurrentInstance(IUnknown* instance) { CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance)); }
  ~CurrentInstance() { CRtInstance::SetInstance(nullptr); }
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;
};

}  // namespace

std::vector<DemoSms> run_demo_sms(const Month& m) {
  const std::string db = m.db.string();
  std::string title = "the SMS gateway";
  const fs::path dir = m.folder / "bramka-sms";
  std::printf("\n== SMS do pracowników: bramka SMS na 127.0.0.1, stan w %s\n", dir.c_str());
  // Declared before the gateway, so on an exception the gateway goes first and the address is put
  // back after it.
  SmsSetup setup(title);
  sms::SmsGateway::Options options;
  options.dir = dir;
  options.ns = setup.ns();
  options.verify = [](const std::wstring& ns, const std::wstring& body, const std::wstring& signature) {
    return nimbex::VerifyRequestSignature(ns, body, signature);
  };
  sms::GatewayAccount account;
  account.balance = 100;
  account.tariff.name = L"PRO";
  // Goes with the --diacritics of the send below, whose text has Polish letters.
  account.tariff.diacritics = true;
  options.account = account;
  std::wstring error;
  std::unique_ptr<sms::SmsGateway> gateway = sms::SmsGateway::Start(std::move(options), &error);
  if (!gateway) throw StepFailed(title, "the gateway did not start: " + u8(error));
  const std::string url = u8(gateway->url());
  std::printf("  bramka %s uruchomiona\n", url.c_str());

  title = "the SMS account";
  Outcome o = step(title, {"sms", "connect", "--db", db, "--gateway", url});
  std::printf("  konto SMS firmy podłączone: %s\n", o.value("tariff").c_str());

  // The employees with a phone for text messages.
  std::vector<DemoSms> sent;
  {
    // One row for each phone marked for SMS, so an employee with two gets two messages and one
    // without a phone gets none.
    auto rs = hp::open_rows(*open_database(m.db, Access::Read),
                            L"SELECT pr_Imie, pr_Nazwisko, tel_Numer FROM pr_Pracownik JOIN adr__Ewid ON adr_IdObiektu = "
                            L"pr_Id AND adr_TypObiektu = 1 AND adr_TypAdresu = 3 JOIN tel__Ewid ON tel_IdAdresu = adr_Id "
                            L"AND tel_SMS <> 0 ORDER BY pr_Id, tel_Id");
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      DemoSms s;
      s.name = u8(rs->Fields()->Item(L"pr_Imie")->Value().to_wstring()) + " " +
               u8(rs->Fields()->Item(L"pr_Nazwisko")->Value().to_wstring());
      s.phone = u8(rs->Fields()->Item(L"tel_Numer")->Value().to_wstring());
      sent.push_back(s);
    }
  }
  char month[32];
  // June 2024 is written "06/2024".
  std::snprintf(month, sizeof month, "%02d/%04d", m.month, m.year);
  for (DemoSms& s : sent) {
    title = "the SMS to " + s.name;
    s.text = "Odcinek wypłaty za " + std::string(month) + " został wysłany na Twój adres e-mail.";
    o = step(title, {"sms", "send", "--db", db, "--to", s.phone, "--text", s.text, "--diacritics"});
    const std::string id = o.value("sms");
    // Without an "sms" line the id is 0; otherwise it is what the status check loads the message
    // by.
    s.id = id.empty() ? 0 : std::stol(id);
    const std::string status = o.value("status");
    // The status is a number, a space and its name. std::stol stops at the space, and the line
    // printed below takes what follows it.
    s.sent = status.empty() ? 0 : std::stol(status);
    std::printf("  sms %d do %s (%s): %s\n", static_cast<int>(s.id), s.name.c_str(), s.phone.c_str(),
                status.substr(status.find(' ') + 1).c_str());
  }

  // The clerk checks the messages a few minutes later: the gateway's clock
  // and this process's SMS clock move on together.
  title = "the SMS status check";
  // A DATE counts days, so 6.0 / 1440.0 is six minutes: a check at 10:00 is made as of 10:06.
  const DATE later = com::local_now() + kCheckAfter;
  gateway->SetClock(later);
  ClockAhead clock(later);
  std::printf("  sprawdzenie statusów po 6 minutach (zegar SMS przesunięty):\n");
  {
    CompanySession session(m.db);
    // Declared after the session, so it is cleared before the session goes when a message fails.
    CurrentInstance current(session.provider());
    for (DemoSms& s : sent) {
      ComPtr<nimbex::CCoSMS> message(new CPtxComObject<nimbex::CCoSMS>());
      HRESULT hr = message->GetItem()->Load(session.provider(), Variant(int32_t{s.id}));
      // Asks for the status only once the message is loaded; the first failure of either call ends
      // the whole check.
      if (SUCCEEDED(hr)) hr = message->SyncMessage();
      if (FAILED(hr)) throw StepFailed(title, "sms " + std::to_string(s.id) + ": " + hr_text(hr) + " " +
                                                  u8(com::take_error_description()));
      sms::EnumTextMessageDeliveryStatus status{};
      message->get_Status(&status);
      s.checked = status;
      std::printf("  sms %d do %s: %s\n", static_cast<int>(s.id), s.name.c_str(),
                  u8(nimbex::GetSmsStatusName(status)).c_str());
    }
    // The guard would clear this only at the end of the block, after close(), so it is cleared
    // here first.
    CRtInstance::SetInstance(nullptr);
    session.close();
  }
  // Stopped before the line that says so; the clock and the address are put back on return.
  gateway.reset();
  std::printf("  bramka SMS zatrzymana\n");
  return sent;
}

}  // namespace pavento::demo
