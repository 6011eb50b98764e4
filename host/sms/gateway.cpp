#include "host/sms/gateway.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/sms/protocol.h"
#include "platform/com/datetime.h"
#include "platform/xml/dom.h"

namespace sms {

namespace beast = boost::beast;
namespace asio = boost::asio;
using com::ComPtr;

namespace {

// Upper bound put on faults.latencyMs in handle, so a configured delay holds a connection's thread
// for 30 seconds at the longest.
constexpr int kMaxLatencyMs = 30000;
constexpr int kSocketTimeoutSec = 5;

// The messages map is keyed through this, so UIDs that differ just in letter case meet in one
// entry.
std::wstring upper(std::wstring s) {
  for (auto& c : s) c = com::to_upper(c);
  return s;
}
// Folds characters below 128 only; others pass unchanged. Used for echoing a UID, not for looking
// it up.
std::wstring lower(std::wstring s) {
  for (auto& c : s)
    if (c < 128) c = wchar_t(std::tolower(int(c)));
  return s;
}

// Allocates by length, so an embedded null survives and an empty string becomes an empty BSTR, not
// a null one. The caller owns the result, here mostly by putting it in a record that RecordClear
// frees.
BSTR bstr(const std::wstring& s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

// Attribute access on a DOM element.
std::wstring attr(IXMLDOMElement* e, const wchar_t* name, const std::wstring& fallback = {}) {
  // A missing attribute gives S_FALSE, not a failure code, hence the test against S_OK. An
  // attribute that is present but empty gives the empty string and not the fallback.
  com::Variant v;
  if (e->getAttribute(com::Bstr(name), &v) != S_OK || v.vt != VT_BSTR) return fallback;
  return std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
}
// An absent or empty attribute counts as success and leaves *out alone, so whatever default the
// caller put there stands. False means text that is not a 32-bit number.
bool long_attr(IXMLDOMElement* e, const wchar_t* name, LONG* out) {
  std::wstring t = attr(e, name);
  if (t.empty()) return true;
  try {
    size_t used = 0;
    long long v = std::stoll(t, &used);
    // stoll stops at the first character it can't use, so the consumed length is compared as well:
    // "12x" uses 2 of 3 characters and is refused.
    if (used != t.size() || v < INT32_MIN || v > INT32_MAX) return false;
    *out = LONG(v);
    return true;
  } catch (...) {
    // stoll throws when there are no digits at all or the value does not fit a long long.
    return false;
  }
}
// Same convention as long_attr: no text keeps the value already in *out.
bool date_attr(IXMLDOMElement* e, const wchar_t* name, DATE* out) {
  std::wstring t = attr(e, name);
  return t.empty() || com::date_from_iso(t, out);
}
// Failures are thrown, here and in add, so that save_state can build the whole document without
// checking each step and catch once.
void set(IXMLDOMElement* e, const wchar_t* name, const std::wstring& value) {
  com::throw_if_failed(e->setAttribute(com::Bstr(name), com::Bstr(value)));
}
// The element is appended before it is filled; the caller sets its attributes through the returned
// pointer.
ComPtr<IXMLDOMElement> add(IXMLDOMDocument2* doc, IXMLDOMNode* parent, const wchar_t* name) {
  ComPtr<IXMLDOMElement> e;
  com::throw_if_failed(doc->createElement(com::Bstr(name), e.put()));
  ComPtr<IXMLDOMNode> appended;
  com::throw_if_failed(parent->appendChild(e.get(), appended.put()));
  return e;
}

// Lays the element over *a: what the element does not mention keeps its present value, so a
// partial file changes only what it names. When it returns false, some fields may already have
// been changed.
bool read_account_element(IXMLDOMElement* e, GatewayAccount* a) {
  // The two enum fields are read through LONG copies preset with the current values, so an absent
  // attribute writes the same value back.
  LONG state = a->state, status = a->senderStatus;
  if (!long_attr(e, L"state", &state) || !long_attr(e, L"balance", &a->balance) ||
      !long_attr(e, L"company", &a->company) || a->company < 1 ||
      !date_attr(e, L"expires", &a->expires) || !long_attr(e, L"senderStatus", &status))
    return false;
  // Only these four states are accepted, and the test comes before the assignment, so a state of 5
  // is refused without reaching the account.
  if (state != 0 && state != 1000 && state != 1001 && state != 1002) return false;
  a->state = EnumResponseErrorCode(state);
  a->senderStatus = EnumCustomSenderNameActivationStatus(status);
  a->token = attr(e, L"token", a->token);
  a->activeSender = attr(e, L"activeSender", a->activeSender);
  a->recentSender = attr(e, L"recentSender", a->recentSender);
  a->denialReason = attr(e, L"denialReason", a->denialReason);
  ComPtr<IXMLDOMNode> node;
  if (e->selectSingleNode(com::Bstr(L"Tariff"), node.put()) == S_OK) {
    auto t = node.query<IXMLDOMElement>();
    GatewayTariff& g = a->tariff;
    g.name = attr(t.get(), L"name", g.name);
    if (!long_attr(t.get(), L"chars", &g.chars) || !long_attr(t.get(), L"charsDiacritics", &g.charsDiacritics) ||
        !long_attr(t.get(), L"parts", &g.parts) || !long_attr(t.get(), L"partsDiacritics", &g.partsDiacritics))
      return false;
    // The present value is handed in as the fallback text, so an absent attribute keeps it. Any
    // text other than "0" counts as true.
    g.customSender = attr(t.get(), L"customSender", g.customSender ? L"-1" : L"0") != L"0";
    g.diacritics = attr(t.get(), L"diacritics", g.diacritics ? L"-1" : L"0") != L"0";
  }
  return true;
}

// Counterpart of read_account_element; the attribute names and the "-1"/"0" form of booleans must
// stay in step with it.
void write_account_element(IXMLDOMDocument2* doc, IXMLDOMElement* e, const GatewayAccount& a) {
  set(e, L"state", std::to_wstring(a.state));
  set(e, L"balance", std::to_wstring(a.balance));
  // Zero stands for an account that never expires. It is left out, and the reader then leaves its
  // zero default in place.
  if (a.expires) set(e, L"expires", com::date_to_iso(a.expires));
  if (!a.token.empty()) set(e, L"token", a.token);
  set(e, L"company", std::to_wstring(a.company));
  set(e, L"senderStatus", std::to_wstring(a.senderStatus));
  set(e, L"activeSender", a.activeSender);
  set(e, L"recentSender", a.recentSender);
  set(e, L"denialReason", a.denialReason);
  auto t = add(doc, e, L"Tariff");
  set(t.get(), L"name", a.tariff.name);
  set(t.get(), L"chars", std::to_wstring(a.tariff.chars));
  set(t.get(), L"charsDiacritics", std::to_wstring(a.tariff.charsDiacritics));
  set(t.get(), L"parts", std::to_wstring(a.tariff.parts));
  set(t.get(), L"partsDiacritics", std::to_wstring(a.tariff.partsDiacritics));
  set(t.get(), L"customSender", a.tariff.customSender ? L"-1" : L"0");
  set(t.get(), L"diacritics", a.tariff.diacritics ? L"-1" : L"0");
}

// Returns null and fills *error, which must not be null, when the file can't be read or parsed.
ComPtr<IXMLDOMDocument2> load(const std::filesystem::path& file, std::wstring* error) {
  ComPtr<IXMLDOMDocument2> doc;
  xml::CreateDocument(doc.put());
  // Must be set before loading: without it the parser may drop text made only of white space, and
  // message texts are stored as element text.
  doc->put_preserveWhiteSpace(VARIANT_TRUE);
  VARIANT_BOOL ok = 0;
  doc->load(com::Bstr(com::from_utf8(file.string())), &ok);
  if (!ok) {
    ComPtr<IXMLDOMParseError> pe;
    com::Bstr reason;
    if (SUCCEEDED(doc->get_parseError(pe.put())) && pe) pe->get_reason(reason.put());
    *error = L"Nie można odczytać " + com::from_utf8(file.string()) + L": " + reason.str();
    return nullptr;
  }
  return doc;
}

// Writes bytes to the file through a temporary file, fsync and rename.
bool write_file_atomically(const std::filesystem::path& file, const std::string& bytes, std::wstring* error) {
  // The temporary file lies beside the target so that rename stays within one file system, where
  // it replaces the target in one step.
  const std::filesystem::path tmp = file.string() + ".tmp";
  // Readable and writable by the owner only; the state holds the account's token and the message
  // texts.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  // write may take fewer bytes than it is offered, so the loop goes on from where the last call
  // stopped. An empty input skips it and gives an empty file.
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += size_t(n);
  }
  // The data has to reach the disk before the rename; otherwise a crash could leave the final name
  // pointing at incomplete content.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) ok = false;
  if (ok) {
    // Syncing the folder makes the rename itself durable. This is best effort: a failure here does
    // not change the result.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  } else {
    // Since rename is the last step that can fail, the target still has its former content at this
    // point and only the temporary file is removed.
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    if (error) *error = L"Nie można zapisać " + com::from_utf8(file.string()) + L".";
  }
  return ok;
}

}  // namespace

// Lays the file over *account as read_account_element does, so the caller's values serve as
// defaults. Both pointers must be valid.
bool ReadGatewayAccount(const std::filesystem::path& file, GatewayAccount* account, std::wstring* error) {
  auto doc = load(file, error);
  if (!doc) return false;
  ComPtr<IXMLDOMElement> root;
  com::Bstr name;
  // The comma expression calls get_tagName only when there is a root, and lets the name alone
  // decide.
  if (doc->get_documentElement(root.put()) != S_OK || (root->get_tagName(name.put()), name.view() != L"Account")) {
    *error = L"Plik konta nie zawiera elementu Account.";
    return false;
  }
  if (!read_account_element(root.get(), account)) {
    *error = L"Zła wartość w pliku konta.";
    return false;
  }
  return true;
}

// State shared by the accept thread, the connection threads and the public methods. The mutex
// guards the fields declared after it; stopping is atomic because the loops read it without the
// lock. Except for handle, sign_in, serve_one and run, the methods take no lock themselves: the
// caller holds mu, or, as in Start, no other thread exists yet.
struct SmsGateway::Impl {
  Options options;
  asio::io_context ioc;
  // Built on ioc, so it must be declared after it: members are made in this order and destroyed in
  // reverse.
  asio::ip::tcp::acceptor acceptor{ioc};
  std::thread thread;
  std::atomic<bool> stopping{false};

  mutable std::mutex mu;
  GatewayAccount account;
  // Raised when the account changes; the next answer that carries the account state reports it and
  // lowers it again.
  bool accountChanged = false;
  std::map<std::wstring, GatewayMessage> messages;  // by upper-case UID
  // Looked up by the phone number exactly as the message spells it, with no normalising of spaces
  // or prefixes.
  std::map<std::wstring, PhoneRule> rules;
  EnumResponseErrorCode forced = NoError;
  std::function<void(const std::string&)> requestHook;
  bool busyAutomatic = false;
  std::wstring senderDenial;
  GatewayFaults faults;
  // Zero means no clock is set, and now() then gives the local time.
  DATE clock = 0;
  std::vector<GatewayCall> calls;

  DATE now() const { return clock ? clock : com::local_now(); }
  // An account that never expires is reported with the last date there is.
  DATE expiry() const { return account.expires ? account.expires : com::kMaxDate; }

  // --- state -------------------------------------------------------------
  bool load_state(std::wstring* error) {
    const auto file = options.dir / "state.xml";
    // No file is a first start, not an error: the defaults stand and Start writes the file.
    if (!std::filesystem::exists(file)) return true;
    auto doc = load(file, error);
    if (!doc) return false;
    ComPtr<IXMLDOMElement> root;
    if (doc->get_documentElement(root.put()) != S_OK) return true;
    ComPtr<IXMLDOMNode> node;
    if (root->selectSingleNode(com::Bstr(L"Account"), node.put()) == S_OK &&
        !read_account_element(node.query<IXMLDOMElement>().get(), &account)) {
      *error = L"Zły stan konta w " + com::from_utf8(file.string()) + L".";
      return false;
    }
    ComPtr<IXMLDOMNodeList> list;
    root->selectNodes(com::Bstr(L"Message"), list.put());
    LONG n = 0;
    list->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
      ComPtr<IXMLDOMNode> item;
      list->get_item(i, item.put());
      auto e = item.query<IXMLDOMElement>();
      GatewayMessage m;
      m.uid = attr(e.get(), L"uid");
      m.phone = attr(e.get(), L"phone");
      com::Bstr text;
      e->get_text(text.put());
      m.text = text.str();
      // Booleans are stored as "-1" and "0"; an absent attribute reads as false.
      m.diacritics = attr(e.get(), L"diacritics") == L"-1";
      m.flash = attr(e.get(), L"flash") == L"-1";
      m.resend = attr(e.get(), L"resend") == L"-1";
      LONG status = 0, outcome = 0;
      if (!date_attr(e.get(), L"sent", &m.sent) || !date_attr(e.get(), L"delivered", &m.delivered) ||
          !long_attr(e.get(), L"parts", &m.parts) || !long_attr(e.get(), L"attempts", &m.attempts) ||
          !long_attr(e.get(), L"repeats", &m.repeats) || !long_attr(e.get(), L"status", &status) ||
          !long_attr(e.get(), L"outcome", &outcome) || !long_attr(e.get(), L"minutes", &m.minutes) || m.uid.empty()) {
        *error = L"Zła wiadomość w " + com::from_utf8(file.string()) + L".";
        return false;
      }
      // Both statuses are restored, so a message still waiting for its outcome at the stop is
      // settled by refresh after the next start.
      m.status = EnumTextMessageDeliveryStatus(status);
      m.outcome = EnumTextMessageDeliveryStatus(outcome);
      m.reason = attr(e.get(), L"reason");
      // The key is derived again from the stored UID. Two elements whose UIDs differ just in case
      // leave one entry, the later one.
      messages[upper(m.uid)] = std::move(m);
    }
    return true;
  }

  // Writes the whole state each time, not a difference. The error pointer may be null, as
  // SetAccount passes it.
  bool save_state(std::wstring* error) {
    try {
      ComPtr<IXMLDOMDocument2> doc;
      com::throw_if_failed(xml::CreateDocument(doc.put()));
      ComPtr<IXMLDOMElement> root;
      com::throw_if_failed(doc->createElement(com::Bstr(L"SmsGateway"), root.put()));
      doc->putref_documentElement(root.get());
      write_account_element(doc.get(), add(doc.get(), root.get(), L"Account").get(), account);
      for (const auto& [key, m] : messages) {
        auto e = add(doc.get(), root.get(), L"Message");
        set(e.get(), L"uid", m.uid);
        set(e.get(), L"phone", m.phone);
        set(e.get(), L"diacritics", m.diacritics ? L"-1" : L"0");
        set(e.get(), L"flash", m.flash ? L"-1" : L"0");
        set(e.get(), L"resend", m.resend ? L"-1" : L"0");
        set(e.get(), L"sent", com::date_to_iso(m.sent));
        // Zero means not delivered; the attribute is then left out and reads back as zero.
        if (m.delivered) set(e.get(), L"delivered", com::date_to_iso(m.delivered));
        set(e.get(), L"parts", std::to_wstring(m.parts));
        set(e.get(), L"attempts", std::to_wstring(m.attempts));
        set(e.get(), L"repeats", std::to_wstring(m.repeats));
        set(e.get(), L"status", std::to_wstring(m.status));
        set(e.get(), L"outcome", std::to_wstring(m.outcome));
        set(e.get(), L"minutes", std::to_wstring(m.minutes));
        set(e.get(), L"reason", m.reason);
        com::throw_if_failed(e->put_text(com::Bstr(m.text)));
      }
      com::Bstr text;
      com::throw_if_failed(doc->saveXML(XMLSAVE_DECLARATION, text.put()));
      return write_file_atomically(options.dir / "state.xml", com::to_utf8(text.view()), error);
    } catch (const com::com_error& e) {
      if (error) *error = L"Nie można zapisać stanu bramki SMS: " + e.description();
      return false;
    }
  }

  // Keeps the call for Calls() and appends one line to calls.log. The caller holds mu, which also
  // keeps lines of parallel calls from mixing.
  void log(const GatewayCall& call) {
    calls.push_back(call);
    std::ostringstream line;
    line << com::to_utf8(com::date_to_iso(now())) << ' ' << call.method << " http=" << call.httpStatus
         << " automatic=" << (call.automatic ? -1 : 0);
    // resend is filled for sent messages but not for status queries, so it can be shorter than
    // uids. A send logs "uid=X:resend=-1", a query just "uid=X".
    for (size_t i = 0; i < call.uids.size(); ++i)
      line << " uid=" << com::to_utf8(call.uids[i])
           << (i < call.resend.size() ? (call.resend[i] ? ":resend=-1" : ":resend=0") : "");
    if (!call.note.empty()) line << " note=\"" << com::to_utf8(call.note) << '"';
    // The stream is a temporary, so the line is flushed and the file closed at the end of this
    // statement.
    std::ofstream(options.dir / "calls.log", std::ios::app) << line.str() << '\n';
  }

  // --- the service -------------------------------------------------------
  void refresh(GatewayMessage& m) const {
    // Moves a message from Sent to its final outcome once it is due. Other statuses and outcomes
    // stay as they are, so calling it again changes nothing.
    if (m.status != Sent || (m.outcome != Delivered && m.outcome != Undelivered)) return;
    // Dates count in days, and a day has 1440 minutes: 36 minutes are 0.025, so a message sent at
    // 45000.5 is due at 45000.525.
    const DATE due = m.sent + m.minutes / 1440.0;
    // The margin, under a tenth of a millisecond, absorbs floating-point rounding when the clock
    // is set to exactly the due time.
    if (now() + 1e-9 < due) return;
    m.status = m.outcome;
    // The due time is recorded, not the time of looking, so the result does not depend on when
    // somebody first asks.
    if (m.outcome == Delivered) m.delivered = due;
  }

  std::wstring echo(const std::wstring& uid) const {
    switch (faults.echo) {
      case GatewayFaults::Echo::Lower:
        return lower(uid);
      case GatewayFaults::Echo::Upper:
        return upper(uid);
      default:
        return uid;
    }
  }

  // A null m stands for a UID not held here and gives the unknown status, a zero date and an empty
  // reason. The strings belong to *s.
  void fill_status(TextMessageStatus* s, const std::wstring& uid, const GatewayMessage* m) const {
    s->MessageUID = bstr(echo(uid));
    s->DeliveryStatus = m ? m->status : UnknownDeliveryStatus;
    s->TimeOfDelivery = m ? m->delivered : 0;
    s->DeliveryFailureReason = bstr(m ? m->reason : L"");
  }

  void fill_account_state(SMSAccountBalance* b, TariffInfo* t, VARIANT_BOOL* update) {
    b->CurrentBalance = account.balance;
    b->ExpirationDate = expiry();
    t->TariffName = bstr(account.tariff.name);
    t->CharactersInMessagePart = account.tariff.chars;
    t->CharactersInMessagePartWithDiactricts = account.tariff.charsDiacritics;
    t->MessagePartLimit = account.tariff.parts;
    t->MessagePartLimitWithDiactricts = account.tariff.partsDiacritics;
    t->CustomSenderAllowed = account.tariff.customSender ? VARIANT_TRUE : VARIANT_FALSE;
    t->DiacriticsAllowed = account.tariff.diacritics ? VARIANT_TRUE : VARIANT_FALSE;
    *update = accountChanged ? VARIANT_TRUE : VARIANT_FALSE;
    // Reading the flag uses it up: of several answers after one change, only the first says that
    // the tariff information needs an update.
    accountChanged = false;
  }

  // An answer's entry: the UID as asked and the message held under it (none: unknown).
  using Entry = std::pair<std::wstring, GatewayMessage*>;

  // The entries after the faults of order and count.
  void reshape(std::vector<Entry>& entries) const {
    // The faults apply in this order. With all three on, [A, B, C] becomes [B, C], then [B, C,
    // zero UID], then [zero UID, C, B]. The added entry has no message and so reports as unknown.
    if (faults.dropFirst && !entries.empty()) entries.erase(entries.begin());
    if (faults.addEntry) entries.emplace_back(L"{00000000-0000-0000-0000-000000000000}", nullptr);
    if (faults.reverse) std::reverse(entries.begin(), entries.end());
  }

  // Rounds up: at 160 characters a part, 160 characters give 319 / 160 = 1 part and 161 give 320 /
  // 160 = 2.
  LONG parts_of(const std::wstring& text, bool diacritics) const {
    const LONG per = diacritics ? account.tariff.charsDiacritics : account.tariff.chars;
    // An empty text still costs one part, and a limit of zero or less must not reach the division.
    if (per <= 0 || text.empty()) return 1;
    return LONG((text.size() + size_t(per) - 1) / size_t(per));
  }

  // The first reason that applies wins: the forced error, then busy for automatic calls, then the
  // account's state, then expiry or an empty balance. A refusal covers the whole request, so take
  // is not called.
  EnumResponseErrorCode send_refusal(bool automatic) const {
    if (forced) return forced;
    if (automatic && busyAutomatic) return ServiceBusy;
    if (account.state != NoError) return account.state;
    // The expiry moment itself already counts as expired.
    if ((account.expires && now() >= account.expires) || account.balance <= 0) return LicExpired;
    return NoError;
  }

  // Takes the messages; their entries in order.
  std::vector<Entry> take(const std::vector<TextMessage>& list) {
    // The entries point into messages. That holds while further messages are added, because
    // std::map does not move its nodes on insertion.
    std::vector<Entry> out;
    for (const TextMessage& t : list) {
      // SysStringLen of a null BSTR is 0, so a null UID becomes the empty string.
      std::wstring uid(t.MessageUID ? t.MessageUID : L"", SysStringLen(t.MessageUID));
      auto it = messages.find(upper(uid));
      // A UID already taken is not sent or charged again, only counted in repeats, so a client may
      // safely repeat a call whose answer it lost. The same holds for a UID listed twice in one
      // request. A message that ended in SendError goes through the full path again.
      if (it != messages.end() && it->second.status != SendError) {
        ++it->second.repeats;
        refresh(it->second);
        out.emplace_back(uid, &it->second);
        continue;
      }
      // Finds the failed entry or makes a new one. Reusing it is what lets attempts count up over
      // several tries.
      GatewayMessage& m = messages[upper(uid)];
      m.uid = uid;
      m.phone.assign(t.ClientPhoneNo ? t.ClientPhoneNo : L"", SysStringLen(t.ClientPhoneNo));
      m.text.assign(t.Content ? t.Content : L"", SysStringLen(t.Content));
      m.diacritics = t.Diacritics != 0;
      m.flash = t.Flash != 0;
      m.resend = t.Resend != 0;
      m.sent = now();
      m.delivered = 0;
      ++m.attempts;
      m.parts = parts_of(m.text, m.diacritics);
      // The rule's outcome and delay are copied into the message, so a later SetPhoneRule affects
      // only messages sent after it. Without a rule the defaults of PhoneRule apply.
      auto rule = rules.find(m.phone);
      const PhoneRule r = rule == rules.end() ? PhoneRule{} : rule->second;
      m.outcome = r.outcome;
      m.minutes = r.minutes;
      m.reason.clear();
      if (uid.empty()) {
        m.status = SendError;
        m.reason = L"Brak identyfikatora wiadomości.";
      } else if (account.balance < m.parts) {
        // Checked for each message against what the earlier ones left: with a balance of 2, a
        // message of 3 parts fails and a following one of 1 part still goes out.
        m.status = SendError;
        m.reason = L"Brak środków na koncie.";
      } else if (r.outcome == SendError) {
        m.status = SendError;
        m.reason = r.reason;
      } else {
        // Charged on acceptance, so a message that later turns out undelivered has cost its parts
        // too.
        account.balance -= m.parts;
        accountChanged = true;  // the answer reports the new balance
        // SentWithUnknownResult is final at once, since refresh only moves messages that are Sent.
        m.status = r.outcome == SentWithUnknownResult ? SentWithUnknownResult : Sent;
        if (r.outcome == Undelivered) m.reason = r.reason;
        // With a delay of zero minutes the message is due now, and this very answer already
        // reports the final status.
        refresh(m);
      }
      out.emplace_back(uid, &m);
    }
    return out;
  }

  struct Reply {
    int status = 200;
    std::string body;
    bool close = false;  // drop the connection without an answer
  };

  // Logs the failed call and wraps the text as the service's fault body. The caller must hold mu,
  // as log requires.
  Reply fault(int status, const std::wstring& text, GatewayCall& call) {
    call.httpStatus = status;
    call.note = text;
    log(call);
    return {status, wire::write_fault(text)};
  }

  // A company's sign-in: a signed request without a token; the answer
  // issues the account's token (one is made when it has none) and company id.
  Reply sign_in(const std::string& body, const std::string& signature, GatewayCall& call) {
    std::lock_guard g(mu);
    // With no verify function set, each request is refused. The signature is checked over the body
    // exactly as received.
    if (faults.refuseSignature || !options.verify ||
        !options.verify(options.ns, com::from_utf8(body), com::from_utf8(signature)))
      return fault(401, L"Odmowa dostępu: zły podpis żądania.", call);
    if (faults.http500) return fault(500, L"Wewnętrzny błąd usługi SMS.", call);
    // Made once and saved, so later sign-ins, also after a restart, get the same token.
    if (account.token.empty()) {
      GUID id{};
      CoCreateGuid(&id);
      std::wstring text = com::to_wstring(id);
      account.token = L"gw-" + text.substr(1, text.size() - 2);
      std::wstring error;
      save_state(&error);
    }
    call.httpStatus = 200;
    log(call);
    return {200, "<SignIn token=\"" + com::to_utf8(account.token) + "\" company=\"" +
                     std::to_string(account.company) + "\"/>"};
  }

  Reply handle(const std::string& target, const std::string& authorization, const std::string& signature,
               const std::string& body) {
    GatewayCall call;
    // Takes what follows the last slash: "/sms/SendName" gives "SendName". Without a slash rfind
    // gives npos, and npos + 1 wraps to 0, which takes the whole target.
    std::string name = target.substr(target.rfind('/') + 1);
    call.method = name;
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard g(mu);
      // The hook is copied under the lock but called after it is released, so it may call the
      // gateway's own methods without a deadlock.
      hook = requestHook;
    }
    if (hook) hook(name);
    // Handled ahead of the method table and the token check, because the caller has no token yet.
    if (name == "SignIn") return sign_in(body, signature, call);
    wire::Method method;
    if (!wire::method_of(name, &method)) {
      std::lock_guard g(mu);
      return fault(404, L"Nieznana metoda usługi SMS.", call);
    }
    int latency = 0;
    {
      std::lock_guard g(mu);
      latency = std::min(faults.latencyMs, kMaxLatencyMs);
      const std::string bearer = "Bearer ";
      // The prefix must match exactly, case included; anything else leaves the token empty, which
      // is refused below.
      const std::wstring token = authorization.compare(0, bearer.size(), bearer) == 0
                                     ? com::from_utf8(authorization.substr(bearer.size()))
                                     : L"";
      // As long as the account has no token, a non-empty one of the caller's is accepted; after
      // that it must be equal.
      if (token.empty() || (!account.token.empty() && token != account.token))
        return fault(401, L"Odmowa dostępu: zły token OAuth.", call);
      if (faults.refuseSignature || !options.verify ||
          !options.verify(options.ns, com::from_utf8(body), com::from_utf8(signature)))
        return fault(401, L"Odmowa dostępu: zły podpis żądania.", call);
    }
    // Waits without the lock, so other calls and the setters go on meanwhile. The slices, 20, 20
    // and 10 for a latency of 50, let a stop cut the wait short.
    for (int slept = 0; slept < latency && !stopping; slept += 20)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, latency - slept)));
    // Held from here to the end, which makes checking, charging, saving and logging one step for
    // other calls. The state may have changed during the wait; http500 is therefore read only now.
    std::lock_guard g(mu);
    if (faults.http500) return fault(500, L"Wewnętrzny błąd usługi SMS.", call);
    wire::Request request;
    std::wstring error;
    if (!wire::read_request(method, body, &request, &error)) return fault(400, L"Złe żądanie: " + error, call);
    call.automatic = request.flag != 0;
    // Gathered before the work, so that the log names the messages even when the call later ends
    // in a fault.
    for (const auto& m : request.messages) {
      call.uids.emplace_back(m.MessageUID ? m.MessageUID : L"", SysStringLen(m.MessageUID));
      call.resend.push_back(m.Resend != 0);
    }
    for (const auto& u : request.guids) call.uids.push_back(u);
    call.httpStatus = 200;

    Reply reply;
    switch (method) {
      case wire::Method::AccountInfo: {
        AccountInfo a{};
        a.IsActive = account.state == NoError ? VARIANT_TRUE : VARIANT_FALSE;
        a.CurrentBalance = account.balance;
        a.ExpirationDate = expiry();
        a.ActivationDenialReason = bstr(account.denialReason);
        a.ActivationStatus = account.senderStatus;
        a.ActiveCustomSenderName = bstr(account.activeSender);
        a.MostRecentCustomSenderName = bstr(account.recentSender);
        // AccountInfo carries its balance directly, so this copy is dropped; the call is made for
        // the tariff, and it also lowers accountChanged.
        SMSAccountBalance ignored{};
        VARIANT_BOOL update = 0;
        fill_account_state(&ignored, &a.Tariff, &update);
        reply.body = wire::write_answer(a);
        // Frees the strings put in the record. It must come after write_answer, which still reads
        // them.
        record_info(GUID_AccountInfo)->RecordClear(&a);
        break;
      }
      case wire::Method::SendName: {
        CustomSenderApplication a{};
        // A name of the wrong length is denied without touching the account, while a denial set by
        // SetSenderNameDenial is recorded on it.
        if (request.name.empty() || request.name.size() > 11) {
          a.ActivationStatus = Denied;
          a.ApplicationDenialReason = bstr(L"Nazwa nadawcy musi mieć od 1 do 11 znaków.");
        } else if (!senderDenial.empty()) {
          a.ActivationStatus = Denied;
          a.ApplicationDenialReason = bstr(senderDenial);
          account.recentSender = request.name;
          account.senderStatus = Denied;
          account.denialReason = senderDenial;
          accountChanged = true;
        } else {
          a.ActivationStatus = Accepted;
          a.ApplicationDenialReason = bstr(L"");
          // An accepted name becomes active at once; a denied one replaces only the recent name
          // and leaves the active sender in use.
          account.recentSender = account.activeSender = request.name;
          account.senderStatus = Accepted;
          account.denialReason.clear();
          accountChanged = true;
        }
        reply.body = wire::write_answer(a);
        record_info(GUID_CustomSenderApplication)->RecordClear(&a);
        call.note = L"name=" + request.name + L" status=" + std::to_wstring(a.ActivationStatus);
        break;
      }
      case wire::Method::SendMessages:
      case wire::Method::SendSingleMessage: {
        TextMessagesResponse r{};
        // A refusal is a normal HTTP 200 answer with the error code and no message entries, not a
        // fault.
        r.ErrorCode = send_refusal(request.flag != 0);
        std::vector<Entry> taken;
        if (r.ErrorCode == NoError)
          taken = take(request.messages);
        else
          call.note = L"errorCode=" + std::to_wstring(r.ErrorCode);
        // Saved before answering, so a client is not told of a message that a restart would
        // forget.
        if (!save_state(&error)) return fault(500, error, call);
        // The messages are taken, charged and saved by now; only the answer is missing. A client
        // that repeats the call with the same UIDs runs into the repeats path of take.
        if (faults.closeAfterRecording) {
          call.note = L"connection closed after recording";
          log(call);
          return {0, {}, true};
        }
        fill_account_state(&r.Balance, &r.Tariff, &r.UpdateTariffInfo);
        r.UsedSenderName = bstr(account.activeSender);
        // Bends only this answer, after the save; the stored messages are untouched. It must
        // precede the array, which is sized from the result.
        reshape(taken);
        r.Messages =
            SafeArrayCreateVectorEx(VT_RECORD, 0, ULONG(taken.size()), record_info(GUID_TextMessageHeader).get());
        auto* h = static_cast<TextMessageHeader*>(r.Messages->pvData);
        for (size_t i = 0; i < taken.size(); ++i) {
          // The header and the status inside it each get a string of their own, since RecordClear
          // frees both.
          h[i].MessageUID = bstr(echo(taken[i].first));
          fill_status(&h[i].MessageStatus, taken[i].first, taken[i].second);
        }
        reply.body = wire::write_answer(r);
        record_info(GUID_TextMessagesResponse)->RecordClear(&r);
        break;
      }
      case wire::Method::CheckStatus:
      case wire::Method::CheckSingleStatus: {
        TextMessageStatusResponse r{};
        std::vector<Entry> found;
        for (const auto& uid : request.guids) {
          auto it = messages.find(upper(uid));
          if (it != messages.end()) refresh(it->second);
          // find, not operator[], so that asking about an unknown UID does not create a message.
          found.emplace_back(uid, it == messages.end() ? nullptr : &it->second);
        }
        // refresh may have settled some messages, so a status query has something to save too.
        if (!save_state(&error)) return fault(500, error, call);
        fill_account_state(&r.Balance, &r.Tariff, &r.UpdateTariffInfo);
        reshape(found);
        r.DeliveryStatuses =
            SafeArrayCreateVectorEx(VT_RECORD, 0, ULONG(found.size()), record_info(GUID_TextMessageStatus).get());
        auto* s = static_cast<TextMessageStatus*>(r.DeliveryStatuses->pvData);
        for (size_t i = 0; i < found.size(); ++i) fill_status(&s[i], found[i].first, found[i].second);
        reply.body = wire::write_answer(r);
        record_info(GUID_TextMessageStatusResponse)->RecordClear(&r);
        break;
      }
    }
    // Logged after the switch, so the note set by a case is in the line.
    log(call);
    return reply;
  }

  // --- the server --------------------------------------------------------
  void serve_one(asio::ip::tcp::socket socket) {
    const timeval tv{kSocketTimeoutSec, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    boost::system::error_code ec;
    beast::flat_buffer buffer;
    beast::http::request_parser<beast::http::string_body> parser;
    // A larger body makes the read fail, and the connection then closes without an answer.
    parser.body_limit(16 * 1024 * 1024);
    beast::http::read(socket, buffer, parser, ec);
    if (ec) return;
    auto& req = parser.get();
    Reply reply;
    if (req.method() != beast::http::verb::post) {
      // Answered here, before handle, so such a request appears neither in Calls() nor in the log.
      reply = {405, wire::write_fault(L"Dozwolone jest tylko POST.")};
    } else {
      // A missing header arrives as an empty string, which handle treats as no token or as an
      // empty signature.
      reply = handle(std::string(req.target()), std::string(req[beast::http::field::authorization]),
                     std::string(req[wire::kSignatureHeader]), req.body());
    }
    // The client sees the connection end with no response at all, which is the point of
    // closeAfterRecording.
    if (reply.close) {
      socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
      return;
    }
    beast::http::response<beast::http::string_body> res{beast::http::status(reply.status), 11};
    res.set(beast::http::field::content_type, "application/xml; charset=utf-8");
    // One request per connection; the client must not try to reuse it.
    res.set(beast::http::field::connection, "close");
    res.body() = std::move(reply.body);
    // Sets the content length from the body, so it has to follow the assignment of the body.
    res.prepare_payload();
    beast::http::write(socket, res, ec);
    socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  }

  // Each connection on a thread of its own (so that a slow answer does not
  // hold the next call), joined once done and all at the stop.
  struct Worker {
    std::thread thread;
    // Shared with the thread itself, because the Worker may be moved within the vector while the
    // thread runs.
    std::shared_ptr<std::atomic<bool>> done;
  };
  void run() {
    std::vector<Worker> workers;
    auto join_done = [&](bool all) {
      for (auto it = workers.begin(); it != workers.end();) {
        // With all false, only finished threads are joined, so the accept loop hardly waits. Each
        // must be joined before it is erased, since destroying a joinable thread ends the process.
        if (all || *it->done) {
          it->thread.join();
          it = workers.erase(it);
        } else {
          ++it;
        }
      }
    };
    while (!stopping) {
      join_done(false);
      pollfd p{acceptor.native_handle(), POLLIN, 0};
      // The timeout of 100 ms bounds how long an idle loop takes to notice stopping and to join
      // finished workers.
      if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
      boost::system::error_code ec;
      asio::ip::tcp::socket socket(ioc);
      acceptor.accept(socket, ec);
      if (ec) continue;
      auto done = std::make_shared<std::atomic<bool>>(false);
      // The socket moves into the thread, which thus owns and closes it; mutable is needed to move
      // it on into serve_one.
      workers.push_back({std::thread([this, done, s = std::move(socket)]() mutable {
                           serve_one(std::move(s));
                           *done = true;
                         }),
                         done});
    }
    // The gateway's state must outlive the connection threads, so run does not return until the
    // last one is done.
    join_done(true);
  }
};

SmsGateway::SmsGateway(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Returns null with *error set on failure. The thread starts last, so the steps before it need no
// lock and a failed start leaves no thread behind.
std::unique_ptr<SmsGateway> SmsGateway::Start(Options options, std::wstring* error) {
  // Done before any request, because the answers are built from record types looked up by
  // record_info.
  register_sms_records();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  std::error_code fec;
  std::filesystem::create_directories(impl->options.dir, fec);
  if (fec || !std::filesystem::is_directory(impl->options.dir)) {
    *error = L"Nie można użyć folderu " + com::from_utf8(impl->options.dir.string()) + L".";
    return nullptr;
  }
  if (!impl->load_state(error)) return nullptr;
  // A given account replaces the stored one, but the stored messages are kept.
  if (impl->options.account) impl->account = *impl->options.account;
  // Saving at once also shows early whether the folder can be written.
  if (!impl->save_state(error)) return nullptr;
  boost::system::error_code ec;
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), impl->options.port);
  impl->acceptor.open(endpoint.protocol(), ec);
  // Must precede bind; it lets a restarted gateway take the same port while old connections still
  // linger in the system.
  if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = L"Nie można nasłuchiwać na 127.0.0.1:" + std::to_wstring(impl->options.port) + L": " +
             com::from_utf8(ec.message()) + L".";
    return nullptr;
  }
  // The Impl lives on the heap, so this address stays valid when the unique_ptr moves into the
  // gateway.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<SmsGateway>(new SmsGateway(std::move(impl)));
}

SmsGateway::~SmsGateway() {
  // The order matters: the flag ends the loop, the join waits for it and for the connection
  // threads it joins, and only then is the acceptor closed, which the loop polls until its end.
  impl_->stopping = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  boost::system::error_code ec;
  impl_->acceptor.close(ec);
}

// Asked from the socket, not from the options, so it gives the real port when port 0 let the
// system choose one.
uint16_t SmsGateway::port() const { return impl_->acceptor.local_endpoint().port(); }
std::wstring SmsGateway::url() const { return L"http://127.0.0.1:" + std::to_wstring(port()) + L"/"; }

// Zero goes back to the local time. No message is touched here; each is settled against the new
// time when next looked at.
void SmsGateway::SetClock(DATE now) {
  std::lock_guard g(impl_->mu);
  impl_->clock = now;
}
DATE SmsGateway::Now() const {
  std::lock_guard g(impl_->mu);
  return impl_->now();
}
void SmsGateway::SetPhoneRule(const std::wstring& phone, PhoneRule rule) {
  std::lock_guard g(impl_->mu);
  impl_->rules[phone] = std::move(rule);
}
// Replaces the whole account, token included, so clients holding another token are refused from
// then on. A failed save is not reported.
void SmsGateway::SetAccount(const GatewayAccount& account) {
  std::lock_guard g(impl_->mu);
  impl_->account = account;
  impl_->accountChanged = true;
  impl_->save_state(nullptr);
}
GatewayAccount SmsGateway::Account() const {
  std::lock_guard g(impl_->mu);
  return impl_->account;
}
// Applies to sending only and stays until it is set back to NoError.
void SmsGateway::SetForcedError(EnumResponseErrorCode code) {
  std::lock_guard g(impl_->mu);
  impl_->forced = code;
}
void SmsGateway::SetBusyForAutomatic(bool busy) {
  std::lock_guard g(impl_->mu);
  impl_->busyAutomatic = busy;
}
// An empty reason lifts the denial.
void SmsGateway::SetSenderNameDenial(std::wstring reason) {
  std::lock_guard g(impl_->mu);
  impl_->senderDenial = std::move(reason);
}
// Runs on the connection's thread before the token check, so refused and unknown methods reach it
// too, and parallel calls may run it at once.
void SmsGateway::SetRequestHook(std::function<void(const std::string& method)> hook) {
  std::lock_guard g(impl_->mu);
  impl_->requestHook = std::move(hook);
}
void SmsGateway::SetFaults(const GatewayFaults& faults) {
  std::lock_guard g(impl_->mu);
  impl_->faults = faults;
}
// Gives copies in the order of the upper-case UIDs, not of sending, each brought up to date first.
std::vector<GatewayMessage> SmsGateway::Messages() const {
  std::lock_guard g(impl_->mu);
  std::vector<GatewayMessage> out;
  for (auto& [k, m] : impl_->messages) {
    impl_->refresh(m);
    out.push_back(m);
  }
  return out;
}
// The UID is matched without regard to case.
std::optional<GatewayMessage> SmsGateway::Message(const std::wstring& uid) const {
  std::lock_guard g(impl_->mu);
  auto it = impl_->messages.find(upper(uid));
  if (it == impl_->messages.end()) return std::nullopt;
  impl_->refresh(it->second);
  return it->second;
}
// Holds the calls of this run only; calls.log also keeps those of earlier ones.
std::vector<GatewayCall> SmsGateway::Calls() const {
  std::lock_guard g(impl_->mu);
  return impl_->calls;
}

}  // namespace sms
