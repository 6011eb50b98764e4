// pavento sms collective: the collective sending from the command line.
// The recipients of the addresses (of a kind), dues or documents named are
// read as the wizard reads them, every one ticked with the phones it
// chooses, and one message per phone generated from the stored template as
// the wizard's worker makes it, into the drafts or the outbox; the report
// (log and summary) is printed. With --send the send round of the chosen
// messages then sends the generated ones and its result message is
// printed.
#include "tools/pavento/sms_collective.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "nimbex/sms/collective/collective.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sync/tools.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace pavento {

namespace {

using com::ComPtr;
using com::Variant;

// Appended to each usage error thrown here for bad options, so a change to an option or its
// allowed form must be made here too.
constexpr char kCollectiveUsage[] =
    "(usage: pavento sms collective --db FILE --template ID (--addresses ID,... --kind 1..4 | --dues ID,... | "
    "--documents ID,...) [--outbox] [--at YYYY-MM-DDTHH:MM] [--send])";

std::string utf8(const std::wstring& text) { return com::to_utf8(text); }

struct CurrentInstance {
  explicit CurrentInstance(IUnknown* instance) { CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance)); }
  ~CurrentInstance() { CRtInstance::SetInstance(nullptr); }
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;
};

// At most nine digits are let through, so the largest id, 999999999, fits a 32-bit LONG. The digit
// check stands before std::stol, which therefore gets plain digits only; 0 is refused and "007" is
// read as 7.
LONG parse_id(const std::string& text, const char* what) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(text) == 0)
    throw usage_error(std::string(what) + " " + shown(text) + " is not an id " + kCollectiveUsage);
  return std::stol(text);
}

// Keeps the order typed and drops repeats: "5,7,5" gives 5 and 7. An empty piece, as in "5,,7" or
// "5,", reaches parse_id and is refused, so the result holds at least one id.
std::vector<LONG> parse_ids(const std::string& text, const char* option) {
  std::vector<LONG> ids;
  std::set<LONG> seen;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string one = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const LONG id = parse_id(one, (std::string("the id in ") + option).c_str());
    if (seen.insert(id).second) ids.push_back(id);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ids;
}

// "YYYY-MM-DDTHH:MM".
DATE parse_moment(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  DATE out = 0;
  // Exactly five conversions must succeed: a sixth, the %c, would mean text after the minutes. The
  // length check refuses unpadded parts, such as "2024-5-7T8:30" with its 13 characters, and
  // date_from_parts has the last word on the date.
  if (text.size() != 16 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5 ||
      h > 23 || mi > 59 || !com::date_from_parts(y, mo, d, h, mi, 0, &out))
    throw usage_error("--at " + shown(text) + " is not a moment (YYYY-MM-DDTHH:MM) " + kCollectiveUsage);
  return out;
}

// The text with the report's line ends as the terminal's.
std::string printable(const std::wstring& text) {
  std::wstring out;
  // Only a carriage return directly before a line feed is dropped; a lone one stays in the text.
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) out += text[i];
  return utf8(out);
}

}  // namespace

// Works in two sessions. The first checks the ids and the template, generates the messages and
// commits them; the second, only with --send, sends exactly the ids the first one reported. Wrong
// options throw before any company is opened. Returns 1 when nothing was generated or the sending
// failed, otherwise 0.
int sms_collective(const Args& args) {
  auto o = parse_options(args, {"--db", "--template", "--addresses", "--kind", "--dues", "--documents", "--at"},
                         {"--outbox", "--send"}, kCollectiveUsage);
  for (const char* required : {"--db", "--template"})
    if (!o.count(required)) throw usage_error(std::string("no ") + required + " given " + kCollectiveUsage);
  const int sources = static_cast<int>(o.count("--addresses") + o.count("--dues") + o.count("--documents"));
  if (sources == 0) throw usage_error(std::string("no ids given ") + kCollectiveUsage);
  if (sources > 1) throw usage_error(std::string("more than one kind of ids given ") + kCollectiveUsage);
  // These start values are those of --addresses; the branches below replace them for dues and
  // documents.
  LONG kind = 0;
  const char* option = "--addresses";
  const wchar_t* table = L"adr__Ewid";
  const wchar_t* key = L"adr_Id";
  if (o.count("--addresses")) {
    if (!o.count("--kind")) throw usage_error(std::string("--addresses needs --kind 1..4 ") + kCollectiveUsage);
    const std::string& k = o["--kind"];
    // The length is checked as well as the digit, so "04" and "12" are refused and '3' - '0' gives
    // 3.
    if (k.size() != 1 || k[0] < '1' || k[0] > '4')
      throw usage_error("the kind " + shown(k) + " is not one of 1 to 4 " + kCollectiveUsage);
    kind = k[0] - '0';
  } else {
    if (o.count("--kind")) throw usage_error(std::string("--kind goes only with --addresses ") + kCollectiveUsage);
    if (o.count("--dues")) {
      // The four values belong together: the kind handed to the generation, the option named in
      // errors, and the table and key in which the ids are looked up.
      kind = nimbex::kCollectiveDueKind, option = "--dues", table = L"nz__Finanse", key = L"nzf_Id";
    } else {
      kind = nimbex::kCollectiveDocumentKind, option = "--documents", table = L"dok__Dokument", key = L"dok_Id";
    }
  }
  const std::vector<LONG> ids = parse_ids(o[option], option);
  const LONG templateId = parse_id(o["--template"], "the template");
  const bool outbox = o.count("--outbox") > 0, sendAfter = o.count("--send") > 0;
  // Without --outbox the messages go to the drafts, so the pair is refused here, before anything
  // is generated.
  if (sendAfter && !outbox) throw usage_error(std::string("--send needs --outbox ") + kCollectiveUsage);
  // 0 stands for no moment given, and data.scheduled below is derived from it.
  const DATE at = o.count("--at") ? parse_moment(o["--at"]) : 0;

  // Declared outside the block because the ids must outlive the first session, which ends before
  // the second opens.
  std::vector<LONG> generated;
  {
    CompanySession session(o["--db"], CompanySession::Whole);
    // Declared after the session, so on an exception the running instance is cleared before the
    // session it came from is destroyed.
    CurrentInstance current(session.provider());
    // Builds the exception but leaves the throw to the caller. The running instance is cleared
    // first, then the session's work is undone.
    auto refuse = [&](const std::wstring& why) -> usage_error {
      CRtInstance::SetInstance(nullptr);
      session.undo_user();
      return usage_error(utf8(why));
    };
    db::Connection& connection = session.instance_connection();
    // Every id names a row.
    std::set<LONG> found;
    // One query fetches the rows that exist. The key and table are the literals chosen above and
    // the ids are parsed numbers, so no typed text enters the statement.
    for (auto rs = connection.Execute(std::wstring(L"SELECT ") + key + L" FROM " + table + L" WHERE " +
                                      nimbex::BuildInListFromRange(key, ids));
         rs && !rs->EndOfFile(); rs->MoveNext())
      found.insert(Variant(rs->Fields()->Item(LONG{0})->Value()).to_long());
    // Goes through the ids in the order typed, so the first missing one is the one named.
    for (LONG id : ids)
      if (!found.count(id))
        throw refuse(L"Nie ma " + std::wstring(kind == nimbex::kCollectiveDueKind        ? L"należności "
                                              : kind == nimbex::kCollectiveDocumentKind ? L"dokumentu "
                                                                                         : L"adresu ") +
                     std::to_wstring(id) + L".");

    nimbex::CSMSSendCollectivelyData data(ids, kind);
    ComPtr<IPtxItem> stored = make_module_item(nimbex::CLSID_CoSMSTemplate, "the SMS template");
    if (FAILED(stored->Load(session.provider(), Variant(int32_t{templateId})))) {
      // The loader's own description is taken and dropped, as the message below names the template
      // instead.
      com::take_error_description();
      throw refuse(L"Nie ma szablonu SMS " + std::to_wstring(templateId) + L".");
    }
    data.tmpl = stored.query<ISMSTemplate>();
    // Not a usage error: the id was right, but the loaded object lacks the interface the
    // generation works with.
    if (!data.tmpl) throw std::runtime_error("the SMS template has no ISMSTemplate");
    // The template's text, before its tags are filled, within the tariff's maximum.
    {
      auto rs = connection.Execute(L"SELECT smstt_Content, smstt_Diacritics FROM sms_Templates WHERE smstt_Id = ?",
                                   {Variant(int32_t{templateId})});
      const Variant content(rs->Fields()->Item(LONG{0})->Value());
      const Variant keep(rs->Fields()->Item(LONG{1})->Value());
      std::string narrow;
      wchar_t bad = 0;
      // A NULL content counts as empty text. On failure the character that cannot be sent comes
      // back in bad and is quoted in the refusal.
      if (!nimbex::ToSmsText(content.is_empty_or_null() ? L"" : content.to_wstring(), &narrow, &bad))
        throw refuse(std::wstring(L"Treść SMS zawiera znak, którego nie można wysłać: „") + bad + L"”.");
      nimbex::SmsLimits limits{ComPtr<db::Connection>(&connection)};
      limits.LoadAccountState();
      limits.SelectTariff(0);
      // Polish letters stay only if both the tariff and the template allow them; a NULL flag
      // counts as no. The tariff can be asked only once the account state is loaded and a tariff
      // selected.
      const bool letters = limits.TariffAllowsDiacritics() && keep.vt == VT_BOOL && keep.boolVal;
      // Flattened before it is measured, and the limits are told the same choice, so the length
      // and the maximum refer to the same form of the text.
      if (!letters) nimbex::FlattenPolishLetters(narrow);
      limits.SetDiacritics(letters);
      // A text of exactly the maximum length passes.
      if (nimbex::GetSmsTextLength(narrow) > limits.MaxLength())
        throw refuse(L"Treść szablonu jest dłuższa niż maksymalna długość wiadomości w aktualnej taryfie (" +
                     std::to_wstring(limits.MaxLength()) + L").");
    }
    data.target = outbox ? nimbex::kCollectiveToOutbox : nimbex::kCollectiveToDrafts;
    data.scheduled = at != 0;
    data.scheduledSend = at;
    data.total = data.CountTotal();

    std::wstring text;
    nimbex::CSMSCollectiveReport report;
    // The channel holds a pointer to text, which must therefore outlive the run. The report
    // collects the ids of the generated messages.
    nimbex::RunCollectiveGeneration(data, report, nimbex::DirectCollectiveChannel(data, &text));
    // Printed before the outcome is looked at, so a run that generated nothing still shows its
    // log.
    std::fputs(printable(text).c_str(), stdout);
    generated = report.Generated();
    // Both references to the template are released while the session it was loaded through is
    // still open.
    data.tmpl = nullptr;
    stored = nullptr;
    // With nothing generated the session is undone rather than committed, and --send is not
    // reached.
    if (generated.empty()) {
      CRtInstance::SetInstance(nullptr);
      session.undo_user();
      return 1;
    }
    CRtInstance::SetInstance(nullptr);
    // Committed before the sending starts, so a failed send leaves the generated messages stored
    // in the outbox.
    session.commit();
  }
  if (!sendAfter) return 0;

  CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  auto manager = make_module_object(nimbex::CLSID_CoSMSManager, iid_of<ISMSManager>(), "the SMS manager")
                     .query<ISMSManager>();
  if (!manager) throw std::runtime_error("the SMS manager has no ISMSManager");
  SAFEARRAY* chosen = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(generated.size()));
  // SafeArrayPutElement takes the address of the index and of the value and copies the value, so
  // the array does not depend on generated afterwards.
  for (LONG i = 0; i < static_cast<LONG>(generated.size()); ++i) SafeArrayPutElement(chosen, &i, &generated[i]);
  const HRESULT hr = manager->SendSpecificMessages(chosen);
  // The array is owned here and is destroyed whether or not the call succeeded.
  SafeArrayDestroy(chosen);
  // Taken straight after the send, before the next call on the manager could replace it.
  const std::wstring description = FAILED(hr) ? com::take_error_description() : L"";
  com::Bstr message;
  // Asked for even when the send failed, since the manager may still have a result to tell.
  if (SUCCEEDED(manager->get_LastCollectiveActionResultMessage(message.put())) && !message.empty())
    std::printf("%s\n", utf8(message.str()).c_str());
  // The manager goes first, then the running instance, then the session, so nothing made under the
  // session outlives it.
  manager = nullptr;
  CRtInstance::SetInstance(nullptr);
  session.close();
  // Reported only after the session is closed; the reason goes to stderr, while the result message
  // went to stdout.
  if (FAILED(hr)) {
    std::fprintf(stderr, "pavento: %s\n", reason_text(description, hr).c_str());
    return 1;
  }
  return 0;
}

}  // namespace pavento
