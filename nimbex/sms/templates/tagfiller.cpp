/*
 * Replaces the bracketed tags of a message text with values taken from host objects and the
 * database. SetObject records which objects the message is about, SetText sets the template, and
 * GetResult fills it on first use. Filling walks the tag catalogue, asks GetTagValue for tags that
 * occur in the text, and then substitutes in one pass. Objects are loaded once and kept until
 * InvalidateObjects is called, and the result is kept until the next SetText. So after changing an
 * object, a caller needs both of these calls before GetResult shows the change. Helpers that read
 * columns or run queries may throw; the com::guard blocks turn that into an HRESULT.
 */
#include "nimbex/sms/templates/tagfiller.h"

#include <cmath>
#include <ctime>
#include <map>

#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "host/itf/sync.h"
#include "host/itf/payroll.h"
#include "host/itf/tags.h"
#include "nimbex/sms/templates/htmltext.h"
#include "nimbex/sms/templates/tagvalues.h"
#include "platform/com/datetime.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"
#include "varimo/rtinstance.h"

namespace nimbex::sms {

namespace tagvalues {

// Creates the COM object, brings it into the running state with OleRun and asks for IPtxItem. A
// failure in any step is reported as E_POINTER, whatever the original code was, and leaves item
// null.
HRESULT CreateItem(REFCLSID clsid, com::ComPtr<IPtxItem>& item) {
  item = nullptr;
  com::ComPtr<IUnknown> unk;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void())) || !unk) return E_POINTER;
  if (FAILED(OleRun(unk.get()))) return E_POINTER;
  if (FAILED(unk->QueryInterface(IID_IPtxItem, item.put_void())) || !item) {
    item = nullptr;
    return E_POINTER;
  }
  return S_OK;
}

// When creation works but Load fails, item stays set beside the failed result. LoadInto relies on
// that to tell an object that was made from one that wasn't.
HRESULT CreateAndLoad(REFCLSID clsid, LONG id, com::ComPtr<IPtxItem>& item) {
  HRESULT hr = CreateItem(clsid, item);
  if (FAILED(hr)) return hr;
  com::ComPtr<IUnknown> factory;
  if (auto f = CRtInstance::GetDataFactory()) factory = f.query<IUnknown>();
  return item->Load(factory.get(), com::Variant(int32_t{id}));
}

com::ComPtr<db::Recordset> DataSet(IUnknown* object, LONG n) {
  return DataSetRecordset(object, n, L"Zbiór danych obiektu nie jest zestawem rekordów.");
}

// Throws for a missing recordset but returns null when there is no current row. Callers therefore
// notice a missing row through their type checks, and have to run inside a guard.
com::Variant Column(db::Recordset* rs, const wchar_t* column) {
  if (!rs) com::throw_error(E_POINTER, L"Brak zestawu rekordów.");
  if (rs->EndOfFile() || rs->BOF()) return com::Variant::null();
  return rs->Fields()->Item(column)->Value();
}

// Converts other types too, so a numeric id also comes out as text.
std::wstring Text(const com::Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

std::wstring DateText(DATE d, const wchar_t* format) {
  CBroOleDateTime t(d);
  return t.Format(format);
}

std::wstring DateText(const com::Variant& v, const wchar_t* format) {
  return v.vt == VT_DATE ? DateText(v.date, format) : std::wstring();
}

// Replaces the first %ld or, without one, the first %d: "kat_Id=%ld" with 7 becomes "kat_Id=7".
// One placeholder is filled per call, and a text without any comes back unchanged. Since id is a
// LONG, only digits and a minus sign can enter the statement.
std::wstring WithId(std::wstring_view format, LONG id) {
  std::wstring out(format);
  for (std::wstring_view mark : {L"%ld", L"%d"}) {
    const size_t at = out.find(mark);
    if (at != std::wstring::npos) return out.replace(at, mark.size(), std::to_wstring(id));
  }
  return out;
}

// Throws when the statement can't be opened, so a returned recordset has been opened successfully;
// callers need a guard.
com::ComPtr<db::Recordset> Query(const std::wstring& sql) {
  auto c = CRtInstance::GetConnection();
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c.get(), rs.get(), sql));
  return rs;
}

// Narrow strings in these files are UTF-8, which is what lets Polish letters survive the way
// through the HTML builder and back.
std::wstring Wide(std::string_view text) { return com::from_utf8(text); }
std::string Narrow(std::wstring_view text) { return com::to_utf8(text); }

}  // namespace tagvalues

using namespace tagvalues;

namespace {

// party_class picks entries by position, so a class inserted in the middle would shift the ones
// after it.
constexpr CLSID kPartyClasses[] = {
    host::sync::CLSID_Kontrahent, host::tags::CLSID_HostContactPerson, host::tags::CLSID_HostUser,
    host::tags::CLSID_HostPartyInstitution, host::tags::CLSID_HostPartner, CLSID_HostEmployee};

// Returns a pointer into the constant table, so nothing has to be freed. A type without a class
// gives null, which LoadParty turns into E_FAIL.
const CLSID* party_class(LONG type) {
  switch (type) {
    case kPartyContractor: case kPartyContractorA: case kPartyContractorB: return &kPartyClasses[0];
    case kPartyContactPerson: return &kPartyClasses[1];
    case kPartyUser: return &kPartyClasses[2];
    case kPartyInstitution: return &kPartyClasses[3];
    case kPartyPartner: return &kPartyClasses[4];
    case kPartyEmployee: return &kPartyClasses[5];
    default: return nullptr;
  }
}

// kh_Typ of the client view to the party type.
LONG party_type_of_client(LONG khTyp) {
  // An unlisted kh_Typ becomes 0, and SetObject stores that as the type instead of keeping the
  // earlier one.
  switch (khTyp) {
    case 1: return kPartyContractorA;
    case 2: return kPartyContractorB;
    case 3: return kPartyContractor;
    case 4: return kPartyContactPerson;
    case 8: return kPartyUser;
    default: return 0;
  }
}

// The object of the class loaded with the id into the slot (released first;
// kept when made, whatever its load gave); Load's result.
HRESULT LoadInto(REFCLSID clsid, LONG id, com::ComPtr<IPtxItem>& slot) {
  slot = nullptr;
  com::ComPtr<IPtxItem> item;
  // The result tells whether the load worked, the slot whether an object exists. A caller that
  // checks only the slot may therefore get an object without its data.
  HRESULT hr = CreateAndLoad(clsid, id, item);
  if (item) slot = item;
  return hr;
}

DATE system_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DATE d = 0;
  // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 mean January
  // 2024. The time is local.
  com::date_from_parts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, &d);
  return d;
}

}  // namespace

CSMSTagFiller::CSMSTagFiller() = default;

// Without these assignments the members would be released in the reverse order of their
// declaration; clearing each one here fixes the order whatever the class declares.
CSMSTagFiller::~CSMSTagFiller() {
  // Released in the order current user, company, document, due, CRM task,
  // transaction, document recipient, party.
  user_ = nullptr;
  company_ = nullptr;
  document_ = nullptr;
  due_ = nullptr;
  task_ = nullptr;
  transaction_ = nullptr;
  recipient_ = nullptr;
  party_ = nullptr;
}

// Drops the result but keeps the loaded objects, so several texts can be filled for the same
// objects without loading them again.
void CSMSTagFiller::SetText(const std::wstring& text) {
  text_ = text;
  result_.clear();
  filled_ = false;
}

// Objects are replaced only when LoadObjects next runs. The finished result stays as it is, so
// GetResult still returns the old one until SetText is called.
void CSMSTagFiller::InvalidateObjects() { loaded_ = false; }

// Releases the old object and stores the new id; the object itself is loaded later by LoadObjects.
// The loaded_ flag isn't touched, so once objects have been loaded, InvalidateObjects has to
// follow.
void CSMSTagFiller::SetObject(LONG kind, LONG id) {
  auto set_party = [&](LONG type, LONG partyId) {
    party_ = nullptr;
    party_type_ = type;
    party_id_ = partyId;
  };
  switch (kind) {
    case kTagPartner: set_party(kPartyPartner, id); break;
    case kTagEmployee: set_party(kPartyEmployee, id); break;
    case kTagInstitution: set_party(kPartyInstitution, id); break;
    // An address id doesn't say which kind of client it belongs to, so the client's own id and
    // type are read here at once. The party changes only if both are read as 32-bit integers.
    case kTagClientAddress: {
      try {
        CObjectInfo info(CRtInstance::GetConnection().get(), L"adr_Id", L"vwKlienci", com::Variant(int32_t{id}));
        info.AddField(L"kh_Id");
        info.AddField(L"kh_Typ");
        com::Variant khId, khTyp;
        const com::Variant key(int32_t{id});
        if (SUCCEEDED(info.GetFieldDataVariant(key, L"kh_Id", &khId)) &&
            SUCCEEDED(info.GetFieldDataVariant(key, L"kh_Typ", &khTyp)) && khId.vt == VT_I4 && khTyp.vt == VT_I4)
          set_party(party_type_of_client(khTyp.lVal), khId.lVal);
      } catch (const com::com_error&) {
        // no row read: nothing changes
      }
      break;
    }
    case kTagCrmTask: task_ = nullptr; task_id_ = id; break;
    case kTagTransaction: transaction_ = nullptr; transaction_id_ = id; break;
    case kTagDue: due_ = nullptr; due_id_ = id; break;
    case kTagDocument:
      document_ = nullptr;
      document_id_ = id;
      // The recipient comes from the document's columns, so the old one must go with the old
      // document. E_FAIL marks that none has been loaded yet.
      recipient_ = nullptr;
      recipient_hr_ = E_FAIL;
      recipient_id_ = 0;
      break;
    default: break;
  }
}

std::wstring CSMSTagFiller::GetResult() {
  if (!filled_) Fill();
  return result_;
}

// Works in two phases: first it collects the values of the tags that occur in the text, then it
// copies the text and swaps them in.
void CSMSTagFiller::Fill() {
  empty_tag_ = false;
  // The value of every catalogue tag in the text, in catalogue order.
  std::map<std::wstring, std::wstring> replacements;
  // Holds the groups the walk has entered, so that it can go on with a group's next sibling after
  // its last child. Groups are not filled themselves, only tags without children.
  std::vector<CrmTag> stack;
  for (CrmTag t = CCrmTags::GetFirstTag(); t != CCrmTags::kRoot;) {
    if (CCrmTags::HasChildren(t)) {
      stack.push_back(t);
      t = CCrmTags::GetFirstChild(t);
      continue;
    }
    std::wstring value;
    bool found = false;
    FillTag(t, value, found);
    if (found) replacements.emplace(Wide(CCrmTags::Tag2FullString(t)), std::move(value));
    t = CCrmTags::GetNext(t);
    // kRoot from GetNext means there are no more siblings. The loop climbs until some group has a
    // next one; a stack that runs empty leaves t at kRoot and ends the walk.
    while (t == CCrmTags::kRoot && !stack.empty()) {
      t = CCrmTags::GetNext(stack.back());
      stack.pop_back();
    }
  }
  // One pass over the text as given.
  std::wstring out;
  out.reserve(text_.size());
  for (size_t i = 0; i < text_.size();) {
    if (text_[i] == L'[') {
      // In "x[[T]" the first bracket is at 1 and the close at 4, but "[[T]" is no tag, so one
      // character is copied. From 2 the piece "[T]" matches, its value is written and the scan
      // goes on at 5.
      const size_t close = text_.find(L']', i + 1);
      if (close != std::wstring::npos) {
        auto it = replacements.find(text_.substr(i, close - i + 1));
        if (it != replacements.end()) {
          // The value goes straight to the output and is not scanned again, so brackets inside a
          // value stay as they are. An empty value makes the tag vanish.
          out += it->second;
          i = close + 1;
          continue;
        }
      }
    }
    out += text_[i++];
  }
  result_ = std::move(out);
  filled_ = true;
}

// Finds the value of one tag if the text contains it. A tag that is absent returns S_FALSE before
// GetTagValue, so a text without tags loads no objects. A tag that fails keeps found true with an
// empty value, and so Fill removes it from the text.
HRESULT CSMSTagFiller::FillTag(CrmTag tag, std::wstring& value, bool& found) {
  value.clear();
  found = false;
  const std::string full = CCrmTags::Tag2FullString(tag);
  if (full.empty() || text_.find(Wide(full)) == std::wstring::npos) return S_FALSE;
  found = true;
  std::wstring raw;
  // A table tag handled earlier may have left the flag set, and the next plain value would then be
  // converted as HTML.
  html_value_ = false;
  HRESULT hr = GetTagValue(tag, raw);
  if (FAILED(hr)) {
    empty_tag_ = true;
    return hr;
  }
  if (raw.empty()) empty_tag_ = true;
  const std::string narrow = Narrow(raw);
  value = Wide(html_value_ ? EscapedHtmlToPlainText(narrow) : PlainValueToText(narrow));
  return S_OK;
}

// Loads the objects if needed and passes the tag to the reader of its group. The guard around the
// switch catches what the readers throw, so one failing tag doesn't stop the filling of the rest.
HRESULT CSMSTagFiller::GetTagValue(CrmTag tag, std::wstring& value) {
  HRESULT hr = LoadObjects();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    switch (CCrmTags::GetGroup(tag)) {
      case 0: case 184: case 196: case 212: return GetPartyTagValue(tag, value);
      case 56: {
        // The current user has no id from SetObject and is loaded when one of its tags is met.
        // EnsureObject returns S_FALSE when the user is already there, which counts as success.
        HRESULT e = EnsureObject(kTagUser);
        if (FAILED(e)) return e;
        return GetCurrentUserTagValue(tag, value);
      }
      case 68: return GetCompanyTagValue(tag, value);
      case 85: return GetTransactionTagValue(tag, value);
      case 112: return GetCrmTaskTagValue(tag, value);
      case 128: return GetNowTagValue(tag, value);
      case 131: return GetDueTagValue(tag, value);
      case 229: return GetDocumentTagValue(tag, value);
      case CCrmTags::kRoot: return E_INVALIDARG;
      default: return E_FAIL;
    }
  });
}

// Each object on its own: one that fails to load stays missing, so that only
// its own tags fail (and vanish), never the others of the text.
HRESULT CSMSTagFiller::LoadObjects() {
  if (loaded_) return S_FALSE;
  // Set before the loading starts, so an object that fails isn't tried again for each tag of the
  // text.
  loaded_ = true;
  // Accepts failures both as a result and as an exception, and clears the slot in either case.
  // This matters because LoadInto may leave an object in the slot whose load failed; the readers
  // test the slot for null.
  auto load = [](com::ComPtr<IPtxItem>& object, auto&& run) {
    if (FAILED(com::guard(run))) {
      object = nullptr;
      com::take_error_description();
    }
  };
  // An id that isn't positive means no such object was set.
  if (transaction_id_ > 0) load(transaction_, [&] { return LoadTransaction(transaction_id_); });
  if (party_id_ > 0) load(party_, [&] { return LoadParty(party_type_, party_id_); });
  if (task_id_ > 0) load(task_, [&] { return LoadCrmTask(task_id_); });
  if (due_id_ > 0) load(due_, [&] { return LoadDue(); });
  if (document_id_ > 0) load(document_, [&] { return LoadDocument(); });
  return S_OK;
}

HRESULT CSMSTagFiller::EnsureObject(LONG kind) {
  switch (kind) {
    case kTagUser: return user_ ? S_FALSE : LoadCurrentUser();
    case kTagCrmTask: return task_ ? S_FALSE : LoadCrmTask(task_id_);
    case kTagTransaction: return transaction_ ? S_FALSE : LoadTransaction(transaction_id_);
    default: return E_INVALIDARG;
  }
}

HRESULT CSMSTagFiller::LoadParty(LONG type, LONG id) {
  party_ = nullptr;
  const CLSID* clsid = party_class(type);
  if (!clsid) return E_FAIL;
  return LoadInto(*clsid, id, party_);
}

HRESULT CSMSTagFiller::LoadCurrentUser() {
  user_ = nullptr;
  auto instance = CRtInstance::GetInstance();
  if (!instance) return E_POINTER;
  com::ComPtr<IHostUserInfo> info;
  if (FAILED(instance->QueryInterface(IID_IHostUserInfo, info.put_void())) || !info) return E_POINTER;
  LONG id = 0;
  HRESULT hr = info->GetUserId(&id);
  if (FAILED(hr)) return hr;
  return LoadInto(host::tags::CLSID_HostUser, id, user_);
}

HRESULT CSMSTagFiller::LoadCrmTask(LONG id) {
  HRESULT hr = LoadInto(host::tags::CLSID_HostCrmTask, id, task_);
  // Maps other success codes, such as S_FALSE, to S_OK, since EnsureObject uses S_FALSE to say
  // that the object was there before.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CSMSTagFiller::LoadTransaction(LONG id) {
  HRESULT hr = LoadInto(host::tags::CLSID_HostTransaction, id, transaction_);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CSMSTagFiller::LoadDue() { return LoadInto(host::tags::CLSID_HostDue, due_id_, due_); }

// Documents come from the host's document factory instead of LoadInto. Some failures are thrown
// and others returned, so the caller needs a guard like the one in LoadObjects.
HRESULT CSMSTagFiller::LoadDocument() {
  document_ = nullptr;
  com::ComPtr<IUnknown> unk;
  HRESULT hr = CoCreateInstance(host::sync::CLSID_DocumentFactory, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void());
  if (FAILED(hr)) com::throw_error(hr, L"Nie można utworzyć komponentu dokumentów.");
  com::throw_if_failed(OleRun(unk.get()));
  com::ComPtr<IHostDocumentFactory> documents;
  hr = unk->QueryInterface(iid_of<IHostDocumentFactory>(), documents.put_void());
  if (hr == E_NOINTERFACE || !documents) com::throw_error(E_POINTER, L"Komponent dokumentów nie odpowiada.");
  com::throw_if_failed(hr);
  com::ComPtr<IUnknown> factory;
  if (auto f = CRtInstance::GetDataFactory()) factory = f.query<IUnknown>();
  // The data factory is handed over before the document is requested, just as Load receives it
  // together with the id for the other objects.
  hr = documents->SetDataFactory(factory.get());
  if (FAILED(hr)) return hr;
  com::ComPtr<IUnknown> document;
  hr = documents->GetDocument(com::Variant(int32_t{document_id_}), document.put());
  if (FAILED(hr)) return hr;
  // If the document is missing or lacks IPtxItem, document_ stays null while the result is S_OK;
  // GetDocumentTagValue checks for that.
  if (document) document->QueryInterface(IID_IPtxItem, document_.put_void());
  return S_OK;
}

HRESULT CSMSTagFiller::LoadCompany() {
  // The company is loaded under the fixed id 1. LoadInto releases the earlier object first, so the
  // data is read anew each time.
  HRESULT hr = LoadInto(host::tags::CLSID_HostCompany, 1, company_);
  return FAILED(hr) ? hr : S_OK;
}

// A function in now_ takes the place of the system clock. It is called for each date or time tag,
// so the two tags don't share one stored moment.
DATE CSMSTagFiller::Now() const { return now_ ? now_() : system_now(); }

HRESULT CSMSTagFiller::GetNowTagValue(CrmTag tag, std::wstring& value) {
  switch (tag) {
    case 129: value = DateText(Now(), L"%d-%m-%Y"); return S_OK;
    case 130: value = DateText(Now(), L"%H:%M"); return S_OK;
    default: return E_FAIL;
  }
}

// HTML table mark-up.

void CSMSTagFiller::HtmlTableBegin(CStringBuilder& b) {
  b.Append(
      "<table style='font-size: 12px; font-family: Arial, Verdana, Tahoma; border-collapse: collapse' "
      "cellSpacing=1 cellPadding=5 border=2>");
}
void CSMSTagFiller::HtmlRowBegin(CStringBuilder& b) { b.Append("<tr>"); }
void CSMSTagFiller::HtmlRowEnd(CStringBuilder& b) { b.Append("</tr>"); }
void CSMSTagFiller::HtmlTableEnd(CStringBuilder& b) { b.Append("</table>"); }

// Alignment 0 is left, 1 middle and 2 right; another number adds no align attribute. The text goes
// through EscapeHtml, so callers pass plain UTF-8 and not mark-up.
void CSMSTagFiller::HtmlCell(std::string_view text, CStringBuilder& b, int alignment) {
  b.Append("<td valign='top'");
  switch (alignment) {
    case 0: b.Append(" align='left'/>"); break;
    case 1: b.Append(" align='middle'/>"); break;
    case 2: b.Append(" align='right'/>"); break;
    default: b.Append("/>"); break;
  }
  b.Append(EscapeHtml(text));
  b.Append("</td>");
}

void CSMSTagFiller::HtmlHeaderCell(std::string_view text, CStringBuilder& b) {
  b.Append("<th valign='top' align='middle'>");
  b.Append(EscapeHtml(text));
  b.Append("</th>");
}

void CSMSTagFiller::HtmlCurrencyCell(CY value, CStringBuilder& b, int alignment) {
  HtmlCell(CLocaleInfo::GetTheLocaleInfo().CurrencyToDispText(value, 2, static_cast<const char*>(nullptr), 0), b,
           alignment);
}

// Shared formats.

std::string FormatDuration(DATE start, DATE end) {
  // A zero DATE counts as not set. It gives an empty text, as does a start after the end, while
  // equal times give "brak".
  if (start == 0 || end == 0 || start > end) return {};
  if (start == end) return "brak";
  // A DATE counts days as a floating-point number, so ten minutes may come out just below 10 and
  // be cut to 9. Half a second adds about 0.008 of a minute, enough to lift it over 10.
  const double span = end - start + 0.5 / 86400.0;
  // For 26 hours 30 minutes the span is about 1.104: 1 day, 26 % 24 = 2 hours and 1590 % 60 = 30
  // minutes, written as "1 dzień 2 godz. 30 min.".
  const long long days = static_cast<long long>(span);
  const long long hours = static_cast<long long>(span * 24) % 24;
  const long long minutes = static_cast<long long>(span * 1440) % 60;
  std::string out;
  auto part = [&](long long n, const std::string& unit) {
    // Zero parts are left out, so exactly two days read "2 dni". A span of 20 seconds has no part
    // to show and gives an empty text.
    if (n <= 0) return;
    out += (out.empty() ? "" : " ") + std::to_string(n) + " " + unit;
  };
  part(days, days == 1 ? "dzień" : "dni");
  part(hours, "godz.");
  part(minutes, "min.");
  return out;
}

std::string TaskPriorityName(LONG priority) {
  switch (priority) {
    case 0: return "niski";
    case 1: return "normalny";
    case 2: return "wysoki";
    default: return "nieznany";
  }
}

std::string TaskStatusName(LONG status) {
  switch (status) {
    case 1: return "Wykonane";
    case 2: return "Zaplanowane";
    case 3: return "Rozpoczęte";
    case 4: return "Nieudane";
    case 5: return "Odebrany";
    case 6: return "Pozostawiono wiadomość";
    case 7: return "Odbyło się";
    case 8: return "Nie odbyło się";
    case 9: return "Wysłany/Otrzymany";
    case 10: return "Niewysłany";
    case 11: return "Do wysłania";
    case 13: return "Nieokreślony";
    default: return "???";
  }
}

// Gives the first column of the first row. No row is a success with a null value, so callers have
// to check the variant's type as well as the result.
HRESULT QueryFirstValue(const std::wstring& sql, com::Variant& value) {
  value = com::Variant::null();
  return com::guard([&]() -> HRESULT {
    auto c = CRtInstance::GetConnection();
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    HRESULT hr = OpenRS(c.get(), rs.get(), sql);
    if (FAILED(hr)) return hr;
    // The index is typed as LONG because a bare 0 could also be converted to a null pointer, and
    // Item takes column names as pointers too.
    if (rs->State() != 0 && !rs->EndOfFile()) value = rs->Fields()->Item(LONG{0})->Value();
    return S_OK;
  });
}

std::wstring AmountText(CY value) { return Wide(CurrencyFullFormat(value, ".", 2, "", 0)); }

}  // namespace nimbex::sms
