// pavento sms send: one SMS message from the command line, made as the
// message window makes it (the defaults of sms_Params, the current tariff's
// limits, Polish letters replaced when the message goes without them),
// saved as a draft or handed over and sent at once through the message
// object. A failed send leaves the message waiting in the outbox with the
// reason in its last error; a later send reuses its UID.
// pavento sms connect: signs the company in at the SMS gateway stand-in (in
// place of the customer-account window's sign-in) and stores its account.
// pavento sms account: the account-state command, its window's four fields
// printed as label<TAB>text lines.
// pavento sms template add: one SMS template saved through the template
// object (its defaults and checks); pavento sms template list: the rows the
// template selection list shows for an object type.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/sms/client.h"
#include "host/sms/http.h"
#include "host/sms/protocol.h"
#include "nimbex/account/config.h"
#include "nimbex/account/session.h"
#include "nimbex/account/signing.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/statuscmd.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "platform/settings/settings.h"
#include "platform/ui/driver.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"
#include "tools/pavento/sms_collective.h"
#include "tools/pavento/sms_params.h"
#include "tools/pavento/sms_round.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace {

using com::ComPtr;
using com::Variant;

// The usage text appended to errors that concern the whole command family: send, template_command
// and the dispatcher at the end use it, while connect, account, template add, template list and
// list each carry a shorter text of their own. Nothing here is derived from anything else, so a
// new option has to be added by hand here, in the subcommand's own text, in the help table and in
// the command's synopsis.
constexpr char kUsage[] =
    "(usage: pavento sms send --db FILE --to PHONE --text TEXT [--flash] [--diacritics] [--category ID] [--draft] | "
    "pavento sms account --db FILE | pavento sms connect --db FILE --gateway URL | "
    "pavento sms round send|status --db FILE | pavento sms status --db FILE ID... | "
    "pavento sms params --db FILE [--flash yes|no] [--diacritics yes|no] [--category ID|none] "
    "[--interval MINUTES|off] | "
    "pavento sms template add --db FILE --name NAME --text TEXT [--type 0..6] [--flash] [--diacritics] [--category ID] | "
    "pavento sms template list --db FILE [--type 0..6] | "
    "pavento sms list --db FILE drafts|outbox|sent|templates [--search TEXT] [--category ID] "
    "[--created-from YYYY-MM-DD] [--created-to YYYY-MM-DD] | "
    "pavento sms collective --db FILE --template ID (--addresses ID,... --kind 1..4 | --dues ID,... | "
    "--documents ID,...) [--outbox] [--at YYYY-MM-DDTHH:MM] [--send])";

std::string utf8(const std::wstring& text) { return com::to_utf8(text); }

// The session's instance as the running one while the command lives: the
// message object and the SMS functions find the host through it.
struct CurrentInstance {
  // The cast is unchecked: no interface is asked for, so the pointer handed in must already be an
  // IPtxInstance, as the session's provider is taken to be.
  explicit CurrentInstance(IUnknown* instance) { CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance)); }
  // Clears the instance instead of restoring an earlier one, so these objects must not be nested.
  // Commands declare it after the session, which means it is destroyed first and the global
  // pointer is gone before the session it points into. Paths that clear the instance themselves
  // beforehand just have it cleared twice.
  ~CurrentInstance() { CRtInstance::SetInstance(nullptr); }
  // A copy would clear the running instance on its own destruction while the first object still
  // counted on it.
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;
};

// Works in stages: arguments are parsed before the database is opened, then the text, tariff,
// category and account are checked, and only then is the message object created. The text is held
// twice, as text for the object and as narrow for measuring, and the two have to stay in step.
int send(const pavento::Args& args) {
  // The first list holds options that take a value, the second those that are plain flags.
  auto o = pavento::parse_options(args, {"--db", "--to", "--text", "--category"}, {"--flash", "--diacritics", "--draft"},
                                  kUsage);
  // Checked one by one so that the error names the first option missing.
  for (const char* required : {"--db", "--to", "--text"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  // Normalized before it is validated, so the form that passes the check below is also the form
  // stored in the message.
  const std::wstring phone = nimbex::NormalizePhoneNumber(pavento::parse_text(o["--to"], "the phone number"));
  std::wstring text = pavento::parse_text(o["--text"], "the text");
  LONG category = 0;
  const bool hasCategory = o.count("--category") > 0;
  if (hasCategory) {
    const std::string& c = o["--category"];
    // Nine digits reach at most 999999999, which fits a 32-bit LONG (up to 2147483647), so
    // std::stol cannot overflow here; a tenth digit could break that. Leading zeros pass, so 007
    // is category 7, and whether the id exists is asked later.
    if (c.empty() || c.size() > 9 || c.find_first_not_of("0123456789") != std::string::npos)
      throw pavento::usage_error("the category \"" + c + "\" is not an id");
    category = std::stol(c);
  }
  const bool draft = o.count("--draft") > 0;

  // Opened only after the arguments have been parsed, so a mistyped command line never reaches the
  // database.
  pavento::CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  // Bad input and a missing account write nothing, not even the session's user.
  auto refuse = [&](const std::wstring& why) -> pavento::usage_error {
    // The instance is cleared before undo_user, in the same order on the other early exits of this
    // file.
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    // The exception is returned and not thrown here, so each call site reads as throw refuse(...)
    // and visibly ends the path.
    return pavento::usage_error(utf8(why));
  };
  ComPtr<db::Connection> connection(&session.instance_connection());
  if (!nimbex::IsValidSmsPhoneNumber(phone)) throw refuse(varimo::message_text(nimbex::SMS_E_BADPHONE));
  // find_first_not_of finds nothing both in an empty text and in one made of blanks and line
  // breaks, so the two are refused alike.
  if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) throw refuse(nimbex::kSmsEmptyContentText);
  // The narrow form is what the length limit and the part count are measured on. When a letter has
  // no place in it, the conversion fails and leaves that letter in bad for the refusal.
  std::string narrow;
  wchar_t bad = 0;
  if (!nimbex::ToSmsText(text, &narrow, &bad))
    throw refuse(std::wstring(L"Treść SMS zawiera znak, którego nie można wysłać: „") + bad + L"”.");

  // The order of calls matters: the tariff is selected before anything asks
  // TariffAllowsDiacritics, and SetDiacritics comes before MaxLength and CountParts, so that both
  // answer for the mode the message really goes out in.
  nimbex::SmsLimits limits(connection);
  limits.LoadAccountState();
  limits.SelectTariff(nimbex::GetCurrentTariffId(connection));
  auto params = connection->Execute(L"SELECT sms_Diacriticts FROM sms_Params");
  // An empty sms_Params counts as diacritics off. The end-of-file test has to come first, as there
  // is no current row to read otherwise.
  const bool byDefault = !params->EndOfFile() && Variant(params->Fields()->Item(LONG{0})->Value()).to_bool();
  // Only an explicit option is refused here. A default taken from sms_Params that the tariff does
  // not allow is just switched off in the next step.
  if (o.count("--diacritics") && !limits.TariffAllowsDiacritics())
    throw refuse(L"Wysyłanie wiadomości zawierających polskie znaki jest dostępne wyłącznie w ramach taryfy PRO.");
  // Example: no option, the default on and a tariff without diacritics give false, so the letters
  // are replaced and the user is told; with a tariff that allows them the same input gives true.
  const bool diacritics = (o.count("--diacritics") > 0 || byDefault) && limits.TariffAllowsDiacritics();
  // The short circuit keeps the letters untouched when diacritics are on. Otherwise the
  // replacement works on narrow itself, and a count above zero says that something changed.
  const bool flattened = !diacritics && nimbex::FlattenPolishLetters(narrow) > 0;
  // Rebuilt from the changed narrow form, so the content stored is the same text that is measured
  // and counted below.
  if (flattened) text = nimbex::FromSmsText(narrow);
  limits.SetDiacritics(diacritics);
  // Measured after the replacement and with the mode set, since both the text and its limit may
  // depend on them.
  if (nimbex::GetSmsTextLength(narrow) > limits.MaxLength())
    throw refuse(L"Maksymalna długość wiadomości w aktualnej taryfie to " + std::to_wstring(limits.MaxLength()) + L".");
  // A category that does not exist and one that is inactive get separate refusals; the row must be
  // known to exist before its flag is read.
  if (hasCategory) {
    auto c = connection->Execute(L"SELECT slks_Active FROM sl_KategorieSMS WHERE slks_Id = ?",
                                 {Variant(int32_t{category})});
    if (c->EndOfFile()) throw refuse(L"Nie ma kategorii SMS " + std::to_wstring(category) + L".");
    if (!Variant(c->Fields()->Item(LONG{0})->Value()).to_bool())
      throw refuse(L"Kategoria SMS " + std::to_wstring(category) + L" jest nieaktywna.");
  }
  // Only sending needs the account, so a draft can be saved by a company that has none. This ends
  // with exit code 1 and not a usage error, because the command line itself was right.
  if (!draft && !nimbex::HasClientAccountCompany()) {
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    std::fprintf(stderr, "pavento: %s\n", utf8(varimo::message_text(nimbex::SMS_E_NOACCOUNT_SEND)).c_str());
    return 1;
  }

  // Told only after the checks above have passed, so a refused message never comes with a notice
  // about replaced letters.
  if (flattened)
    std::fprintf(stderr, "pavento: %s\n",
                 utf8(L"W wiadomości wyłączono obsługę polskich znaków. Niedozwolone znaki zostaną zastąpione.").c_str());
  ComPtr<IPtxItem> item = pavento::make_module_item(nimbex::CLSID_CoSMS, "creating an SMS message");
  auto sms = item.query<ISMS>();
  if (!sms) throw std::runtime_error("the SMS message has no ISMS");
  // New has to come before the setters and the row access below, which fill in the message it
  // starts.
  HRESULT hr = item->New(session.provider(), Variant());
  if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("a new SMS message", hr));
  const nimbex::SmsParts parts = limits.CountParts(narrow);
  // Every part but the last is counted as full. With 153 characters per part, 3 parts and 10
  // characters in the last, this gives 153 * 2 + 10 = 316. The test for zero parts avoids a
  // negative count.
  const LONG characters = parts.parts > 0 ? limits.CharsPerPart() * (parts.parts - 1) + parts.last : 0;
  // The setters report failure only through their HRESULT, so each goes through this helper, which
  // turns a failure into an exception naming the field.
  auto put = [&](const char* what, HRESULT r) {
    if (FAILED(r)) throw std::runtime_error(pavento::failure_text(what, r));
  };
  put("the text", sms->put_Content(com::Bstr(text)));
  put("the phone number", sms->put_ClientPhoneNo(com::Bstr(phone)));
  // Written in both cases, because the value worked out above may differ from the default the new
  // message started with. The flash flag is set only on request and otherwise keeps what New gave
  // it.
  put("the diacritics", sms->put_Diacritics(diacritics));
  if (o.count("--flash")) put("the flash flag", sms->put_Flash(TRUE));
  auto data = item.query<IPtxDataSet>();
  ComPtr<IUnknown> rsUnknown;
  // The character count, the part count and the category are written straight into the message's
  // row, while the text, the number and the flags go through ISMS.
  put("the message's row", data->GetRecordset(0, rsUnknown.put()));
  auto row = rsUnknown.query<db::Recordset>()->Fields();
  row->Item(L"smsm_Characters")->Value(Variant(int32_t{characters}));
  row->Item(L"smsm_Parts")->Value(Variant(int32_t{parts.parts}));
  if (hasCategory) row->Item(L"smsm_CategoryId")->Value(Variant(int32_t{category}));

  // Save keeps the message as a draft; SubmitMessage hands it over, which must succeed before
  // SendMessage is called below.
  hr = draft ? item->Save() : sms->SubmitMessage();
  if (FAILED(hr)) {
    const std::string why = pavento::failure_text("saving the SMS message", hr);
    item = nullptr;
    sms = nullptr;
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    throw pavento::usage_error(why);
  }
  // Starts as success so that a draft passes the checks below. A failed send does not throw: the
  // message is already stored, so its id and status are still printed before the command returns
  // 1.
  HRESULT sent = S_OK;
  std::wstring reason;
  if (!draft) {
    sent = sms->SendMessage();
    // Read directly after the failed call, as later calls on the object could replace the thread's
    // error information.
    if (FAILED(sent)) reason = com::take_error_description();
  }
  Variant id;
  data->GetId(&id);
  // Value-initialized, so the status printed is defined even if get_Status writes nothing.
  sms::EnumTextMessageDeliveryStatus status{};
  sms->get_Status(&status);
  // The id and status go to standard output whether or not the send worked; only the reason of a
  // failure goes to standard error, so a script can read the id in both cases.
  std::printf("sms %ld\n", static_cast<long>(id.to_long()));
  std::printf("status %ld %s\n", static_cast<long>(status), utf8(nimbex::GetSmsStatusName(status)).c_str());
  if (FAILED(sent)) {
    std::fprintf(stderr, "pavento: the SMS message was not sent: %s\n",
                 pavento::reason_text(reason, sent).c_str());
    return 1;
  }
  return 0;
}

// Answers the account-state window by printing its four fields and closing
// it; a warning box instead is the command's failure.
class AccountPrinter : public ui::Driver {
 public:
  // Takes the place of showing the window: the texts are read from the controls at this moment,
  // and EndDialog closes the dialog without a user.
  void RunDialog(ui::CDialog& dlg) override {
    namespace ids = nimbex::status_ids;
    const std::pair<const wchar_t*, UINT> fields[] = {{L"Taryfa:", ids::kTariff},
                                                      {L"Data wygaśnięcia:", ids::kExpiry},
                                                      {L"Stan pakietu SMS:", ids::kBalance},
                                                      {L"Nazwa nadawcy:", ids::kSender}};
    for (const auto& [label, id] : fields) {
      // A control that is not there prints an empty value, so the output keeps its four lines.
      ui::CWnd* w = dlg.GetDlgItem(id);
      std::printf("%s\t%s\n", utf8(label).c_str(), w ? utf8(w->GetWindowText()).c_str() : "");
    }
    // Set nowhere else, which is how account tells a window that came up from a command that
    // stopped at a warning box.
    shown = true;
    dlg.EndDialog(IDOK);
  }
  // Answers with the box's default button so the command can go on. Each box overwrites the text
  // of the one before, so the last one is what gets reported.
  int AnswerMessageBox(const ui::MessageBoxInfo& box) override {
    failure = box.text;
    return box.defaultButton;
  }
  UINT ChooseMenuItem(const ui::CMenu&, ui::CWnd*) override { return 0; }
  bool shown = false;
  std::wstring failure;
};

// What the SMS service's calls need of the installation and the company;
// the first missing piece, named, or empty.
std::string missing_sms_setup() {
  // The checks stop at the first gap, so after fixing one piece the next run may name another.
  // connect makes the key, namespace and signing checks for itself and cannot use this function,
  // because the address and the account asked for here are what connect sets up.
  if (!nimbex::ReadStoreKey(nimbex::kClientAccountStoreKeyName))
    return "the installation's store key ClientAccountStore is not configured (machine settings "
           "SOFTWARE\\Nimbex\\Keys)";
  auto& store = settings::store();
  const auto address = store.get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address");
  // A value that is absent and one that is set but empty are treated alike, here and for the
  // namespace.
  if (!address || address->empty())
    return "the SMS service's address is not configured (machine settings SOFTWARE\\Nimbex\\SMS, Address)";
  const auto ns = store.get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace");
  if (!ns || ns->empty())
    return "the SMS service's namespace is not configured (machine settings SOFTWARE\\Nimbex\\SMS, Namespace)";
  // A trial signature: the result is thrown away and only the return code is looked at.
  // NIMBEX_E_NOSIGNINGKEY alone is taken to mean a missing mask.
  com::Bstr signature;
  if (com::make<nimbex::CCoSTSRequestSignature>()->SignRequest(com::Bstr(*ns), com::Bstr(L""), signature.put()) ==
      nimbex::NIMBEX_E_NOSIGNINGKEY)
    return "the signing mask of the SMS namespace " + utf8(*ns) +
           " is not configured (machine settings SOFTWARE\\Nimbex\\SigningKeys)";
  // Comes last, after the machine settings, and relies on the running instance having been set by
  // the caller.
  if (!nimbex::HasClientAccountCompany()) return utf8(varimo::message_text(nimbex::SMS_E_NOACCOUNT_STATUS));
  return {};
}

// The text of an attribute of the first element of an answer, empty when none.
std::string answer_attribute(const std::string& body, const std::string& name) {
  // The leading blank keeps a name from matching the tail of a longer one, so token is not found
  // inside oauthtoken. In <A token="ab"/> the key is found at 2 and is 8 long, the closing quote
  // is at 12, and 12 - 2 - 8 leaves the two letters ab.
  const std::string key = " " + name + "=\"";
  const size_t at = body.find(key);
  if (at == std::string::npos) return {};
  const size_t end = body.find('"', at + key.size());
  // A value without its closing quote is given back as empty, the same as a missing attribute, so
  // the caller needs only one test. Character entities are left as they stand.
  return end == std::string::npos ? std::string() : body.substr(at + key.size(), end - at - key.size());
}

// Nothing is changed until the gateway has answered with a token and a company. Then the old
// session and address are remembered, the new ones written in turn, and OnConnectToSMSService run
// last; a failure in those steps puts the old values back.
int connect(const pavento::Args& args) {
  constexpr char kConnectUsage[] = "(usage: pavento sms connect --db FILE --gateway URL)";
  auto o = pavento::parse_options(args, {"--db", "--gateway"}, {}, kConnectUsage);
  for (const char* required : {"--db", "--gateway"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kConnectUsage);
  const std::wstring url = pavento::parse_text(o["--gateway"], "the gateway address");
  sms::http::Address address;
  std::wstring bad;
  // rfind with position 0 is a starts-with test. It runs first, so for another scheme the address
  // is not parsed, bad stays empty and the message ends without a detail.
  if (url.rfind(L"http://", 0) != 0 || !sms::http::parse_address(url, &address, &bad))
    throw pavento::usage_error("the gateway address " + pavento::shown(o["--gateway"]) + " is not an http:// address" +
                               (bad.empty() ? "" : ": " + utf8(bad)));
  pavento::CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  // Prints the reason and gives the exit code, so callers write return fail(...). It serves the
  // failures after the session is open; bad arguments are thrown as usage errors before that.
  auto fail = [&](const std::string& why) {
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    std::fprintf(stderr, "pavento: %s\n", why.c_str());
    return 1;
  };
  if (!nimbex::ReadStoreKey(nimbex::kClientAccountStoreKeyName))
    return fail("the installation's store key ClientAccountStore is not configured (machine settings "
                "SOFTWARE\\Nimbex\\Keys)");
  auto& store = settings::store();
  // value_or folds an absent namespace into an empty one, so one test covers both.
  const std::wstring ns =
      store.get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace").value_or(L"");
  if (ns.empty())
    return fail("the SMS service's namespace is not configured (machine settings SOFTWARE\\Nimbex\\SMS, Namespace)");
  // The sign-in: a signed request; the gateway issues the token and the company id.
  const std::string body = "<SignIn/>";
  com::Bstr signature;
  // The string signed here must be the very one posted below, or the signature would belong to a
  // different body. Any result other than S_OK stops the sign-in.
  if (com::make<nimbex::CCoSTSRequestSignature>()->SignRequest(com::Bstr(ns), com::Bstr(com::from_utf8(body)),
                                                                signature.put()) != S_OK)
    return fail("the signing mask of the SMS namespace " + utf8(ns) +
                " is not configured (machine settings SOFTWARE\\Nimbex\\SigningKeys)");
  sms::http::Reply reply;
  std::wstring error;
  // SignIn is appended to the path as it is, with no slash put between: a path of / gives /SignIn.
  // The timeout passed is ten seconds.
  HRESULT hr = sms::http::post(address, address.path + "SignIn",
                               {{sms::wire::kSignatureHeader, com::to_utf8(signature.view())}}, body,
                               std::chrono::milliseconds(10000), &reply, &error);
  // A failed HRESULT means that no answer came; an answer with a status other than 200 is a
  // refusal, whose fault text is read from the body.
  if (FAILED(hr)) return fail("the SMS gateway cannot be reached: " + pavento::reason_text(error, hr));
  if (reply.status != 200)
    return fail("the SMS gateway refused the sign-in (HTTP " + std::to_string(reply.status) +
                "): " + pavento::one_line(sms::wire::read_fault(reply.body)));
  const std::string token = answer_attribute(reply.body, "token");
  const std::string companyText = answer_attribute(reply.body, "company");
  // atol gives 0 for empty or non-numeric text, so the single test for a company below 1 also
  // covers a missing or garbled attribute.
  const long company = std::atol(companyText.c_str());
  if (token.empty() || company < 1) return fail("the SMS gateway's answer issues no token and company");

  // What the connection changes, kept to be put back when it fails.
  const auto oldAddress = store.get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address");
  ComPtr<db::Connection> connection(&session.instance_connection());
  // Serves both the new values and the way back in put_back. A failed Lock returns at once, as
  // there is nothing to unlock; after a successful one the first failure skips the remaining
  // steps, yet Unlock still runs and the first error is returned.
  auto write_session = [&](const std::wstring& t, LONG c) {
    com::ComPtr<IClientAccountSession> s(new nimbex::CCoClientAccountSession(connection));
    HRESULT r = s->Lock();
    if (FAILED(r)) return r;
    r = s->put_OAuthToken(com::Bstr(t));
    if (SUCCEEDED(r)) r = s->put_CompanyId(c);
    if (SUCCEEDED(r)) r = s->Save();
    s->Unlock();
    return r;
  };
  // An empty token and company 0 stay in place when the session cannot be read, and put_back would
  // then write exactly these.
  std::wstring oldToken;
  LONG oldCompany = 0;
  {
    // Read in a block of its own, so this session object is released before write_session creates
    // another and locks it.
    com::ComPtr<IClientAccountSession> s(new nimbex::CCoClientAccountSession(connection));
    com::Bstr t;
    if (SUCCEEDED(s->get_OAuthToken(t.put()))) oldToken = t.str();
    s->get_CompanyId(&oldCompany);
  }
  auto put_back = [&] {
    write_session(oldToken, oldCompany);
    // The old address is an optional value: one that existed is written back, and one that did not
    // is deleted, so no empty setting is left where there was none.
    if (oldAddress) store.set_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address", *oldAddress);
    else store.delete_value(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address");
  };
  hr = write_session(com::from_utf8(token), static_cast<LONG>(company));
  if (FAILED(hr)) {
    // Put into words before put_back, whose own calls could replace the error information.
    const std::string why = pavento::failure_text("the customer-account session", hr);
    put_back();
    return fail(why);
  }
  // Stored once the session is written and before OnConnectToSMSService runs, so a failure of that
  // call has both the session and the address to undo.
  store.set_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Address", url);
  hr = nimbex::OnConnectToSMSService();
  if (FAILED(hr)) {
    const std::string why = pavento::failure_text("the SMS account", hr);
    put_back();
    return fail(why);
  }
  const LONG tariff = nimbex::GetCurrentTariffId(connection);
  auto name = connection->Execute(L"SELECT smst_TariffName FROM sms_TariffHist WHERE smst_Id = ?",
                                  {Variant(int32_t{tariff})});
  // A tariff without a row in sms_TariffHist is no error here; its id is then printed with an
  // empty name.
  const std::wstring tariffName =
      name->EndOfFile() ? L"" : Variant(name->Fields()->Item(LONG{0})->Value()).to_wstring();
  CRtInstance::SetInstance(nullptr);
  // Success closes the session, while the failure paths undo its user. The result line follows the
  // close, so it is not printed if closing throws.
  session.close();
  std::printf("tariff %ld %s\n", static_cast<long>(tariff), utf8(tariffName).c_str());
  return 0;
}

// Runs the real account-state command with AccountPrinter standing in for the user interface, and
// judges the outcome by what the printer saw.
int account(const pavento::Args& args) {
  constexpr char kAccountUsage[] = "(usage: pavento sms account --db FILE)";
  auto o = pavento::parse_options(args, {"--db"}, {}, kAccountUsage);
  if (!o.count("--db")) throw pavento::usage_error(std::string("no --db given ") + kAccountUsage);
  pavento::CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  // Asked before the command object is created, so a gap in the setup is reported by name and no
  // window is attempted.
  if (const std::string missing = missing_sms_setup(); !missing.empty()) {
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    std::fprintf(stderr, "pavento: %s\n", missing.c_str());
    return 1;
  }
  auto command =
      pavento::make_module_object(nimbex::CLSID_CoSMSStatusCmd, IID_IErpAppCmd, "the SMS account-state command")
          .query<IErpAppCmd>();
  if (!command) throw std::runtime_error("the SMS account-state command has no IErpAppCmd");
  AccountPrinter printer;
  {
    // The inner block limits the printer's time as the driver to this one call; the printer is
    // declared outside it and so outlives the scope that refers to it.
    ui::DriverScope scope(printer);
    command->Run(0, nullptr, Variant());
  }
  // The command object is let go while the instance it may look up is still set.
  command = nullptr;
  CRtInstance::SetInstance(nullptr);
  // Looking at the account is meant to leave no session user behind, so undo_user runs after
  // success as well.
  session.undo_user();
  // When neither the window nor a box came up there is no text to pass on, and a general sentence
  // is printed in its place.
  if (!printer.shown) {
    std::fprintf(stderr, "pavento: %s\n",
                 printer.failure.empty() ? "the SMS account window was not shown" : pavento::one_line(printer.failure).c_str());
    return 1;
  }
  return 0;
}

// An object type of templates, 0 to 6.
LONG parse_template_type(const std::string& t) {
  // The length is tested first, which turns away an empty text, 10 and -1; the range test then
  // turns away 7 and letters. For 4 the result is '4' - '0' = 4.
  if (t.size() != 1 || t[0] < '0' || t[0] > '6')
    throw pavento::usage_error("the object type " + pavento::shown(t) + " is not one of 0 to 6");
  return t[0] - '0';
}

// Fills the row of a new template and leaves the judgement of its content to Save. A value is
// written only when its option was given, so otherwise the template object's own defaults stand.
int template_add(const pavento::Args& args) {
  constexpr char kAddUsage[] =
      "(usage: pavento sms template add --db FILE --name NAME --text TEXT [--type 0..6] [--flash] [--diacritics] "
      "[--category ID])";
  auto o = pavento::parse_options(args, {"--db", "--name", "--text", "--type", "--category"},
                                  {"--flash", "--diacritics"}, kAddUsage);
  for (const char* required : {"--db", "--name", "--text"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kAddUsage);
  const std::wstring name = pavento::parse_text(o["--name"], "the name");
  const std::wstring text = pavento::parse_text(o["--text"], "the text");
  // Kept apart from the number because 0 is itself a valid type and could not also mean that no
  // type was given.
  const bool hasType = o.count("--type") > 0;
  const LONG type = hasType ? parse_template_type(o["--type"]) : 0;
  const bool hasCategory = o.count("--category") > 0;
  LONG category = 0;
  if (hasCategory) {
    const std::string& c = o["--category"];
    if (c.empty() || c.size() > 9 || c.find_first_not_of("0123456789") != std::string::npos)
      throw pavento::usage_error("the category \"" + c + "\" is not an id");
    category = std::stol(c);
  }

  pavento::CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  auto refuse = [&](const std::string& why) -> pavento::usage_error {
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    return pavento::usage_error(why);
  };
  ComPtr<db::Connection> connection(&session.instance_connection());
  // Runs the query only when a category was given, and asks just whether the id exists.
  if (hasCategory &&
      connection->Execute(L"SELECT slks_Id FROM sl_KategorieSMS WHERE slks_Id = ?", {Variant(int32_t{category})})
          ->EndOfFile())
    throw refuse(utf8(L"Nie ma kategorii SMS " + std::to_wstring(category) + L"."));

  ComPtr<IPtxItem> item = pavento::make_module_item(nimbex::CLSID_CoSMSTemplate, "creating an SMS template");
  HRESULT hr = item->New(session.provider(), Variant());
  if (FAILED(hr)) {
    const std::string why = pavento::failure_text("a new SMS template", hr);
    // Released before refuse clears the instance, so the object does not outlive the host it was
    // created with.
    item = nullptr;
    throw refuse(why);
  }
  auto data = item.query<IPtxDataSet>();
  ComPtr<IUnknown> rsUnknown;
  hr = data->GetRecordset(0, rsUnknown.put());
  if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("the template's row", hr));
  auto row = rsUnknown.query<db::Recordset>()->Fields();
  row->Item(L"smstt_Name")->Value(Variant(name));
  row->Item(L"smstt_Content")->Value(Variant(text));
  // Without this condition the 0 held in type would overwrite the type that New chose.
  if (hasType) row->Item(L"smstt_Type")->Value(Variant(int32_t{type}));
  if (o.count("--flash")) row->Item(L"smstt_Flash")->Value(Variant(true));
  if (o.count("--diacritics")) row->Item(L"smstt_Diacritics")->Value(Variant(true));
  if (hasCategory) row->Item(L"smstt_CategoryId")->Value(Variant(int32_t{category}));
  hr = item->Save();
  // A refusal by the template's own checks ends as a usage error. Both references to the object
  // are dropped first, data as well as item, since either one would keep it alive.
  if (FAILED(hr)) {
    const std::string why = pavento::failure_text("saving the SMS template", hr);
    data = nullptr;
    item = nullptr;
    throw refuse(why);
  }
  Variant id;
  // The id is read after the save and before the references are released.
  data->GetId(&id);
  data = nullptr;
  item = nullptr;
  CRtInstance::SetInstance(nullptr);
  session.close();
  std::printf("template %ld\n", static_cast<long>(id.to_long()));
  return 0;
}

// Reads only through the connection, so no running instance is set here.
int template_list(const pavento::Args& args) {
  constexpr char kListUsage[] = "(usage: pavento sms template list --db FILE [--type 0..6])";
  auto o = pavento::parse_options(args, {"--db", "--type"}, {}, kListUsage);
  if (!o.count("--db")) throw pavento::usage_error(std::string("no --db given ") + kListUsage);
  const bool hasType = o.count("--type") > 0;
  const LONG type = hasType ? parse_template_type(o["--type"]) : 0;
  pavento::CompanySession session(o["--db"]);
  ComPtr<db::Connection> connection(&session.instance_connection());
  // -1 asks for templates of every type; 0 cannot serve for that, being an object type itself.
  auto rs = nimbex::OpenSmsTemplateRows(connection, hasType ? type : -1);
  while (!rs->EndOfFile()) {
    auto f = rs->Fields();
    // A value on one line of its cell; an empty value stays empty.
    auto text = [&](const wchar_t* column) {
      Variant v(f->Item(column)->Value());
      // A value that is not a string, a database null among them, prints as an empty cell.
      if (v.vt != VT_BSTR) return std::string();
      std::wstring cell = v.to_wstring();
      for (wchar_t& c : cell)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
      return utf8(cell);
    };
    // One line of six tab-separated cells without a title line: id, type name, name, flash as tak
    // or nie, category, content. The temporary strings behind the c_str calls live until printf
    // returns.
    std::printf("%ld\t%s\t%s\t%s\t%s\t%s\n", static_cast<long>(Variant(f->Item(L"smstt_Id")->Value()).to_long()),
                utf8(nimbex::GetSmsTemplateTypeName(Variant(f->Item(L"smstt_Type")->Value()).to_long())).c_str(),
                text(L"smstt_Name").c_str(), Variant(f->Item(L"smstt_Flash")->Value()).to_bool() ? "tak" : "nie",
                text(L"slks_CategoryName").c_str(), text(L"smstt_Content").c_str());
    rs->MoveNext();
  }
  session.undo_user();
  return 0;
}

// pavento sms list: the rows a list window shows, through its own query and
// its filter panel's condition, under the titles of the grid's columns.
int list(const pavento::Args& args) {
  constexpr char kListUsage[] =
      "(usage: pavento sms list --db FILE drafts|outbox|sent|templates [--search TEXT] [--category ID] "
      "[--created-from YYYY-MM-DD] [--created-to YYYY-MM-DD] | "
    "pavento sms collective --db FILE --template ID (--addresses ID,... --kind 1..4 | --dues ID,... | "
    "--documents ID,...) [--outbox] [--at YYYY-MM-DDTHH:MM] [--send])";
  // The list is the one word that is neither an option nor an option's value.
  pavento::Args rest;
  std::string name;
  // Splits the words before the options are parsed. From --db f.db sent --search x the list name
  // is sent, and --db f.db --search x goes on to parse_options.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].starts_with("--")) {
      rest.push_back(args[i]);
      // Takes the next word as the option's value unseen, which holds because each option of this
      // command has one; a plain flag added later would swallow the list name. An option at the
      // very end is passed on alone.
      if (i + 1 < args.size()) rest.push_back(args[++i]);
    } else if (name.empty()) {
      name = args[i];
    } else {
      throw pavento::usage_error("more than one list given " + std::string(kListUsage));
    }
  }
  if (name.empty()) throw pavento::usage_error(std::string("no list given ") + kListUsage);
  const nimbex::SmsListInfo* info = nimbex::FindSmsList(name);
  if (!info) throw pavento::usage_error("unknown SMS list " + pavento::shown(name) + " " + kListUsage);
  auto o = pavento::parse_options(rest, {"--db", "--search", "--category", "--created-from", "--created-to"}, {},
                                  kListUsage);
  if (!o.count("--db")) throw pavento::usage_error(std::string("no --db given ") + kListUsage);
  const bool templates = info->list == nimbex::SmsList::kTemplates;
  // The template list can be narrowed only by category, so the other filters are refused by name
  // and not silently ignored.
  if (templates)
    for (const char* option : {"--search", "--created-from", "--created-to"})
      if (o.count(option)) throw pavento::usage_error(std::string(option) + " does not apply to the templates list");
  nimbex::SmsListQuery query;
  if (o.count("--search")) query.search = pavento::parse_text(o["--search"], "the search text");
  auto day = [&](const char* option) {
    // Zero stands for a bound that was not given. As a COM date it is 30 December 1899, so that
    // day cannot be used as a bound itself.
    if (!o.count(option)) return DATE{0};
    const std::optional<DATE> d = com::day_from_text(o[option]);
    if (!d)
      throw pavento::usage_error(std::string(option) + " " + pavento::shown(o[option]) + " is not a day (YYYY-MM-DD)");
    return *d;
  };
  query.createdFrom = day("--created-from");
  query.createdTo = day("--created-to");
  // Compared only when both are given; otherwise an absent end, being 0, would look earlier than
  // any modern start. Equal days are allowed and describe a single day.
  if (query.createdFrom && query.createdTo && query.createdTo < query.createdFrom)
    throw pavento::usage_error("--created-to " + o["--created-to"] + " is before --created-from " +
                               o["--created-from"]);
  if (o.count("--category")) query.category = pavento::parse_whole(o["--category"], "the category");
  pavento::CompanySession session(o["--db"]);
  ComPtr<db::Connection> connection(&session.instance_connection());
  // The option's presence is tested and not the number, so an id of 0 given by the user is looked
  // up as well.
  if (o.count("--category") &&
      connection->Execute(L"SELECT slks_Id FROM sl_KategorieSMS WHERE slks_Id = ?", {Variant(int32_t{query.category})})
          ->EndOfFile())
    throw pavento::usage_error("there is no SMS category " + o["--category"]);
  const nimbex::SmsListRows rows = nimbex::ReadSmsListRows(*connection, info->list, query);
  // Joins the cells with tabs, none before the first, so a, b, c becomes a<TAB>b<TAB>c. Tabs and
  // line breaks inside a cell turn into blanks, as they would otherwise shift columns or split the
  // row.
  auto line = [](const std::vector<std::wstring>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
      std::wstring cell = cells[i];
      for (wchar_t& c : cell)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
      out += (i ? "\t" : "") + utf8(cell);
    }
    std::printf("%s\n", out.c_str());
  };
  // The titles are printed even when no row follows, so an empty list still shows its columns.
  line(rows.headers);
  for (const auto& r : rows.rows) line(r);
  session.undo_user();
  return 0;
}

int template_command(const pavento::Args& args) {
  if (args.empty()) throw pavento::usage_error(std::string("no sms template command given ") + kUsage);
  // The test above makes begin() + 1 valid; the word itself is dropped, so the subcommand sees
  // only its own options.
  const pavento::Args rest(args.begin() + 1, args.end());
  if (args[0] == "add") return template_add(rest);
  if (args[0] == "list") return template_list(rest);
  throw pavento::usage_error("unknown sms template command " + pavento::shown(args[0]) + " " + kUsage);
}

}  // namespace

// In the options text a tab parts an option from its description and a line break ends the entry.
// One entry serves all subcommands, so an option whose meaning differs, such as --flash for
// params, has to name both uses.
PAVENTO_HELP(cmd_sms, {.name = "sms",
                     .group = ::pavento::Group::Sms,
                     .line = "sends SMS messages, runs their rounds, shows the SMS account and lists",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--to\tthe phone number: nine digits, +48 optional\n"
                     "--text\tthe message's text\n"
                     "--flash\ta flash message (yes or no for params)\n"
                     "--diacritics\twith Polish letters (yes or no for params)\n"
                     "--category\ta category's id (none for params)\n"
                     "--draft\tsaves it without sending\n"
                     "--gateway\tthe SMS gateway's address, http://127.0.0.1:PORT/ (sms-gateway prints it)\n"
                     "ID...\tthe messages' ids\n"
                     "--interval\tthe minutes between send rounds, or off\n"
                     "--name\tthe template's name\n"
                     "--type\tthe object type of the template, 0 to 6\n"
                     "--search\ta text the messages' content holds\n"
                     "--created-from\tthe first day of creation\n"
                     "--created-to\tthe last day of creation\n"
                     "--template\tthe template's id\n"
                     "--addresses\taddresses' ids, comma-separated\n"
                     "--kind\tthe recipients' kind, 1 to 4\n"
                     "--dues\tdues' ids\n"
                     "--documents\tdocuments' ids\n"
                     "--outbox\tinto the outbox (default the drafts)\n"
                     "--at\tthe send time\n"
                     "--send\tsends them at once (with --outbox)\n",
                     .example =
                     "pavento sms connect --db firma.db --gateway http://127.0.0.1:8765/\n"
                     "pavento sms send --db firma.db --to 600100200 --text \"Wypłata jest na koncie.\"\n"
                     "pavento sms list --db firma.db sent\n",
                     .notes = "Before sms connect an installation sets the machine settings pavento sms-gateway prints."});

// The entry point of pavento sms. It picks the subcommand by its first word and passes that
// command's return value on; the synopsis repeats the forms in kUsage without the leading pavento
// sms, and the two have to be changed together.
PAVENTO_COMMAND(cmd_sms, "sms",
                "send --db FILE --to PHONE --text TEXT [--flash] [--diacritics] [--category ID] [--draft] | "
                "account --db FILE | connect --db FILE --gateway URL | round send|status --db FILE | "
                "status --db FILE ID... | "
                "params --db FILE [--flash yes|no] [--diacritics yes|no] [--category ID|none] "
                "[--interval MINUTES|off] | "
                "template add --db FILE --name NAME --text TEXT [--type 0..6] [--flash] [--diacritics] [--category ID] | "
                "template list --db FILE [--type 0..6] | "
                "list --db FILE drafts|outbox|sent|templates [--search TEXT] [--category ID] "
                "[--created-from YYYY-MM-DD] [--created-to YYYY-MM-DD] | "
                "collective --db FILE --template ID (--addresses ID,... --kind 1..4 | --dues ID,... | "
                "--documents ID,...) [--outbox] [--at YYYY-MM-DDTHH:MM] [--send]",
                "makes and sends one SMS message, shows the SMS account, connects a company at the SMS gateway, "
                "runs a send or status round, checks the status of messages, sets the SMS defaults through their window, adds and lists SMS templates, "
                "shows the SMS lists, generates messages for many recipients from a template") {
  if (args.empty()) throw pavento::usage_error(std::string("no sms command given ") + kUsage);
  // Valid because an empty list was turned away just above. The words are compared exactly, with
  // no abbreviations or other letter case accepted.
  const pavento::Args rest(args.begin() + 1, args.end());
  if (args[0] == "send") return send(rest);
  if (args[0] == "account") return account(rest);
  if (args[0] == "connect") return connect(rest);
  if (args[0] == "round") return pavento::sms_round(rest);
  if (args[0] == "status") return pavento::sms_status(rest);
  if (args[0] == "params") return pavento::sms_params(rest);
  if (args[0] == "template") return template_command(rest);
  if (args[0] == "list") return list(rest);
  if (args[0] == "collective") return pavento::sms_collective(rest);
  throw pavento::usage_error("unknown sms command " + pavento::shown(args[0]) + " " + kUsage);
}
