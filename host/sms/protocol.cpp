/*
 * Converts the SMS service's requests, answers and faults between COM records and UTF-8 XML, in
 * both directions. Writer builds a document and Reader takes one apart; the small set and get
 * helpers between them fix how numbers, flags, dates and texts look on the wire, so each write
 * function and its read counterpart must use the same element and attribute names. Inside, errors
 * travel as com_error; catching turns them into false with a reason, and read_record also frees
 * what a half-read record holds. The writers that do not go through catching let the exception
 * reach their caller.
 */
#include "host/sms/protocol.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <optional>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/xml/dom.h"

namespace sms::wire {

namespace {

using com::ComPtr;

// The order must match the Method enumeration: method_name indexes the table with the enumerator
// and method_of casts the index back. The names are also the root elements of the requests, as
// read_request expects.
const char* const kMethods[] = {"AccountInfo", "SendMessages",      "SendName",
                                "CheckStatus", "SendSingleMessage", "CheckSingleStatus"};

// A document being written; a text XML cannot hold raises a com_error.
class Writer {
 public:
  Writer() { com::throw_if_failed(xml::CreateDocument(doc_.put())); }
  ComPtr<IXMLDOMElement> root(const wchar_t* name) {
    auto e = element(name);
    com::throw_if_failed(doc_->putref_documentElement(e.get()));
    return e;
  }
  // The element joins the tree before its attributes are set, so the order of add calls is the
  // order of the elements in the text.
  ComPtr<IXMLDOMElement> add(IXMLDOMElement* parent, const wchar_t* name) {
    auto e = element(name);
    ComPtr<IXMLDOMNode> appended;
    com::throw_if_failed(parent->appendChild(e.get(), appended.put()));
    return e;
  }
  std::string text() {
    com::Bstr xml;
    com::throw_if_failed(doc_->saveXML(0, xml.put()));
    return com::to_utf8(xml.view());
  }

 private:
  ComPtr<IXMLDOMElement> element(const wchar_t* name) {
    ComPtr<IXMLDOMElement> e;
    com::throw_if_failed(doc_->createElement(com::Bstr(name), e.put()));
    return e;
  }
  ComPtr<IXMLDOMDocument2> doc_;
};

// Names the attribute in the error, so that a value XML refuses can be traced to its field.
void set(IXMLDOMElement* e, const wchar_t* name, std::wstring_view value) {
  HRESULT hr = e->setAttribute(com::Bstr(name), com::Bstr(value));
  if (FAILED(hr)) com::throw_error(hr, std::wstring(L"Tekst pola ") + name + L" nie może być przesłany.");
}
// A null BSTR is written as an empty attribute, so after a round trip it comes back as an empty
// string and no longer as null.
void set(IXMLDOMElement* e, const wchar_t* name, BSTR value) {
  set(e, name, std::wstring_view(value ? value : L"", SysStringLen(value)));
}
void set_long(IXMLDOMElement* e, const wchar_t* name, LONG value) { set(e, name, std::to_wstring(value)); }
// Any non-zero value goes out as "-1", the only spelling of true that get_flag accepts.
void set_flag(IXMLDOMElement* e, const wchar_t* name, VARIANT_BOOL value) { set(e, name, value ? L"-1" : L"0"); }
// Zero stands for no date and is left out; get_date turns the missing attribute back into 0.
void set_date(IXMLDOMElement* e, const wchar_t* name, DATE value) {
  if (value != 0) set(e, name, com::date_to_iso(value));
}
void set_text(IXMLDOMElement* e, BSTR text) {
  HRESULT hr = e->put_text(text);
  if (FAILED(hr)) com::throw_error(hr, L"Treść wiadomości zawiera znak, którego nie można przesłać.");
}

// A document being read; a missing or bad value raises a com_error with the reason.
class Reader {
 public:
  Reader(std::string_view body, const wchar_t* rootName) {
    com::throw_if_failed(xml::CreateDocument(doc_.put()));
    // Must be set before loading, or a message text made only of spaces would be dropped by the
    // parser.
    doc_->put_preserveWhiteSpace(VARIANT_TRUE);
    VARIANT_BOOL ok = 0;
    doc_->loadUTF8(body.data(), ULONG(body.size()), &ok);
    // The load's outcome is judged by ok and by the presence of a root element, not by the call's
    // HRESULT.
    if (!ok || doc_->get_documentElement(root_.put()) != S_OK)
      com::throw_error(E_FAIL, L"Odpowiedź nie jest dokumentem XML.");
    com::Bstr name;
    root_->get_tagName(name.put());
    if (name.view() != rootName) com::throw_error(E_FAIL, std::wstring(L"Oczekiwano elementu ") + rootName + L".");
  }
  IXMLDOMElement* root() const { return root_.get(); }
  // The name is evaluated as a query relative to parent, so it finds direct children only, in
  // document order. No match gives an empty vector, not an error.
  std::vector<ComPtr<IXMLDOMElement>> children(IXMLDOMElement* parent, const wchar_t* name) const {
    std::vector<ComPtr<IXMLDOMElement>> out;
    ComPtr<IXMLDOMNodeList> list;
    com::throw_if_failed(parent->selectNodes(com::Bstr(name), list.put()));
    LONG n = 0;
    list->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
      ComPtr<IXMLDOMNode> node;
      list->get_item(i, node.put());
      if (auto e = node.query<IXMLDOMElement>()) out.push_back(e);
    }
    return out;
  }
  // For elements that must be there: none is an error, and when there are several the first is
  // taken.
  ComPtr<IXMLDOMElement> child(IXMLDOMElement* parent, const wchar_t* name) const {
    auto all = children(parent, name);
    if (all.empty()) com::throw_error(E_FAIL, std::wstring(L"Brak elementu ") + name + L".");
    return all.front();
  }

 private:
  ComPtr<IXMLDOMDocument2> doc_;
  ComPtr<IXMLDOMElement> root_;
};

// Keeps a missing attribute (nullopt) apart from an empty one (an empty string); the getters below
// rely on this to choose between a default and an error.
std::optional<std::wstring> attr(IXMLDOMElement* e, const wchar_t* name) {
  com::Variant v;
  if (e->getAttribute(com::Bstr(name), &v) != S_OK || v.vt != VT_BSTR) return std::nullopt;
  return std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
}
// The caller owns the returned string; null means the attribute is missing. In this code it goes
// straight into a record field, to be released by RecordClear.
BSTR get_text_attr(IXMLDOMElement* e, const wchar_t* name) {
  auto a = attr(e, name);
  return a ? SysAllocStringLen(a->data(), UINT(a->size())) : nullptr;
}
LONG get_long(IXMLDOMElement* e, const wchar_t* name) {
  auto a = attr(e, name);
  if (!a) com::throw_error(E_FAIL, std::wstring(L"Brak atrybutu ") + name + L".");
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not reset it, so an older error would otherwise look
  // like a bad number.
  errno = 0;
  long long v = std::wcstoll(a->c_str(), &end, 10);
  // Each test catches a different case: "" would parse as 0, "12a" leaves end at the "a", a number
  // beyond 64 bits sets errno, and 3000000000 fits long long but not LONG.
  if (a->empty() || *end || errno || v < INT32_MIN || v > INT32_MAX)
    com::throw_error(E_FAIL, std::wstring(L"Zła liczba w atrybucie ") + name + L".");
  return LONG(v);
}
// Strict on purpose of the format: a missing attribute, "1" or "true" is an error, not false.
VARIANT_BOOL get_flag(IXMLDOMElement* e, const wchar_t* name) {
  auto a = attr(e, name);
  if (!a || (*a != L"-1" && *a != L"0"))
    com::throw_error(E_FAIL, std::wstring(L"Zła flaga w atrybucie ") + name + L".");
  return *a == L"-1" ? VARIANT_TRUE : VARIANT_FALSE;
}
// Missing gives 0, the counterpart of set_date; a value that is present but does not parse is an
// error.
DATE get_date(IXMLDOMElement* e, const wchar_t* name) {
  auto a = attr(e, name);
  if (!a) return 0;
  DATE d = 0;
  if (!com::date_from_iso(*a, &d)) com::throw_error(E_FAIL, std::wstring(L"Zła data w atrybucie ") + name + L".");
  return d;
}
// detach hands the string to the caller, who must free it or store it in a record that will.
BSTR get_element_text(IXMLDOMElement* e) {
  com::Bstr t;
  com::throw_if_failed(e->get_text(t.put()));
  return t.detach();
}

void write_tariff(Writer& w, IXMLDOMElement* parent, const TariffInfo& t) {
  auto e = w.add(parent, L"Tariff");
  set(e.get(), L"name", t.TariffName);
  set_long(e.get(), L"chars", t.CharactersInMessagePart);
  set_long(e.get(), L"charsDiacritics", t.CharactersInMessagePartWithDiactricts);
  set_long(e.get(), L"parts", t.MessagePartLimit);
  set_long(e.get(), L"partsDiacritics", t.MessagePartLimitWithDiactricts);
  set_flag(e.get(), L"customSender", t.CustomSenderAllowed);
  set_flag(e.get(), L"diacritics", t.DiacriticsAllowed);
}
// The numbers and flags are required, while a missing name only leaves TariffName null. Fields
// filled before a throw stay in t, for the owner of the enclosing record to clear.
void read_tariff(const Reader& r, IXMLDOMElement* parent, TariffInfo* t) {
  auto e = r.child(parent, L"Tariff");
  t->TariffName = get_text_attr(e.get(), L"name");
  t->CharactersInMessagePart = get_long(e.get(), L"chars");
  t->CharactersInMessagePartWithDiactricts = get_long(e.get(), L"charsDiacritics");
  t->MessagePartLimit = get_long(e.get(), L"parts");
  t->MessagePartLimitWithDiactricts = get_long(e.get(), L"partsDiacritics");
  t->CustomSenderAllowed = get_flag(e.get(), L"customSender");
  t->DiacriticsAllowed = get_flag(e.get(), L"diacritics");
}
void write_balance(Writer& w, IXMLDOMElement* parent, const SMSAccountBalance& b) {
  auto e = w.add(parent, L"Balance");
  set_long(e.get(), L"current", b.CurrentBalance);
  set_date(e.get(), L"expires", b.ExpirationDate);
}
void read_balance(const Reader& r, IXMLDOMElement* parent, SMSAccountBalance* b) {
  auto e = r.child(parent, L"Balance");
  b->CurrentBalance = get_long(e.get(), L"current");
  b->ExpirationDate = get_date(e.get(), L"expires");
}
// Used under a Message element in a send answer and directly under the root in a status answer;
// delivered is absent while the time is 0.
void write_status(Writer& w, IXMLDOMElement* parent, const TextMessageStatus& s) {
  auto e = w.add(parent, L"Status");
  set(e.get(), L"uid", s.MessageUID);
  set_long(e.get(), L"status", s.DeliveryStatus);
  set_date(e.get(), L"delivered", s.TimeOfDelivery);
  set(e.get(), L"reason", s.DeliveryFailureReason);
}
// Takes the Status element itself, unlike read_tariff and read_balance which look up their own
// child, because a status answer holds a list of them.
void read_status(IXMLDOMElement* e, TextMessageStatus* s) {
  s->MessageUID = get_text_attr(e, L"uid");
  s->DeliveryStatus = EnumTextMessageDeliveryStatus(get_long(e, L"status"));
  s->TimeOfDelivery = get_date(e, L"delivered");
  s->DeliveryFailureReason = get_text_attr(e, L"reason");
}

// An array of records of the type, filled element by element.
template <class R, class Fill>
SAFEARRAY* record_array(REFGUID type, size_t count, Fill fill) {
  // The array needs the record's description to know which fields to free when it is destroyed. A
  // count of 0 still gives an array, with no elements, and not null.
  auto info = record_info(type);
  if (!info) com::throw_error(E_FAIL, L"Brak opisu rekordu usługi SMS.");
  SAFEARRAY* sa = SafeArrayCreateVectorEx(VT_RECORD, 0, ULONG(count), info.get());
  if (!sa) com::throw_error(E_OUTOFMEMORY);
  R* data = nullptr;
  SafeArrayAccessData(sa, reinterpret_cast<void**>(&data));
  // fill may throw part way, for instance on a bad number in the third element. The array must be
  // unlocked first, since SafeArrayDestroy refuses a locked one; destroying it then clears the
  // strings already stored, and the untouched elements are still zero.
  try {
    for (size_t i = 0; i < count; ++i) fill(i, data + i);
  } catch (...) {
    SafeArrayUnaccessData(sa);
    SafeArrayDestroy(sa);
    throw;
  }
  SafeArrayUnaccessData(sa);
  return sa;
}

// Runs f and reports a com_error or a standard exception as false with its text; a com_error
// without a description gets a general one. error may be null when the caller needs no reason.
template <class F>
bool catching(std::wstring* error, F&& f) {
  try {
    f();
    return true;
  } catch (const com::com_error& e) {
    if (error) *error = e.description().empty() ? L"Błąd XML." : e.description();
  } catch (const std::exception& e) {
    if (error) *error = com::from_utf8(e.what());
  }
  return false;
}

// Runs f, which fills out, and clears out when f fails. The caller must zero out first, because
// RecordClear frees whatever the fields point to: if the balance of a send answer is bad, the
// sender name read before it is released here and the fields not reached are null.
template <class R>
bool read_record(REFGUID type, R* out, std::wstring* error, const std::function<void()>& f) {
  if (catching(error, f)) return true;
  if (auto info = record_info(type)) info->RecordClear(out);
  return false;
}

}  // namespace

// The messages are plain records with owned strings, which the vector would not free by itself.
Request::~Request() {
  if (auto info = record_info(GUID_TextMessage))
    for (auto& m : messages) info->RecordClear(&m);
}

const char* method_name(Method m) { return kMethods[size_t(m)]; }

// The comparison is exact, including case; m is left alone when no name matches.
bool method_of(std::string_view name, Method* m) {
  for (size_t i = 0; i < std::size(kMethods); ++i)
    if (name == kMethods[i]) {
      *m = Method(i);
      return true;
    }
  return false;
}

std::string write_account_request(VARIANT_BOOL check) {
  Writer w;
  set_flag(w.root(L"AccountInfo").get(), L"checkSenderNameStatus", check);
  return w.text();
}

// Goes through catching because the texts come from the messages and may hold a character XML
// refuses. body is assigned last, so it keeps its old value on failure. The count is not checked
// here; read_request insists on exactly one message for SendSingleMessage.
bool write_send_request(Method method, const TextMessage* messages, size_t count, VARIANT_BOOL automatic,
                        std::string* body, std::wstring* error) {
  return catching(error, [&] {
    Writer w;
    auto root = w.root(method == Method::SendMessages ? L"SendMessages" : L"SendSingleMessage");
    set_flag(root.get(), L"automatic", automatic);
    for (size_t i = 0; i < count; ++i) {
      const TextMessage& m = messages[i];
      auto e = w.add(root.get(), L"TextMessage");
      set(e.get(), L"uid", m.MessageUID);
      set(e.get(), L"phone", m.ClientPhoneNo);
      set_flag(e.get(), L"diacritics", m.Diacritics);
      set_flag(e.get(), L"flash", m.Flash);
      set_flag(e.get(), L"resend", m.Resend);
      set_text(e.get(), m.Content);
    }
    *body = w.text();
  });
}

std::string write_name_request(std::wstring_view name) {
  Writer w;
  set(w.root(L"SendName").get(), L"name", name);
  return w.text();
}

// Any method other than CheckStatus is written as CheckSingleStatus, whose reader accepts exactly
// one Guid.
std::string write_status_request(Method method, const std::vector<std::wstring>& guids, VARIANT_BOOL automatic) {
  Writer w;
  auto root = w.root(method == Method::CheckStatus ? L"CheckStatus" : L"CheckSingleStatus");
  set_flag(root.get(), L"automatic", automatic);
  for (const auto& g : guids) set(w.add(root.get(), L"Guid").get(), L"uid", g);
  return w.text();
}

// Entries are appended to the request's vectors, so it should be a fresh one. On failure it may be
// partly filled; its destructor releases the strings read so far.
bool read_request(Method method, std::string_view body, Request* request, std::wstring* error) {
  request->method = method;
  // The body's root must carry the method's own name, so a body made for another method is
  // refused.
  const std::wstring root = com::from_utf8(method_name(method));
  return catching(error, [&] {
    Reader r(body, root.c_str());
    switch (method) {
      case Method::AccountInfo:
        request->flag = get_flag(r.root(), L"checkSenderNameStatus");
        break;
      case Method::SendName:
        request->name = attr(r.root(), L"name").value_or(L"");
        break;
      case Method::SendMessages:
      case Method::SendSingleMessage:
        request->flag = get_flag(r.root(), L"automatic");
        for (const auto& e : r.children(r.root(), L"TextMessage")) {
          TextMessage m{};
          // The zeroed record goes into the vector before it is filled, so that if a later field
          // throws, the strings already stored belong to the request and are freed with it. The
          // reference is used only until the next push_back, which may move the elements.
          request->messages.push_back(m);
          TextMessage& t = request->messages.back();
          t.MessageUID = get_text_attr(e.get(), L"uid");
          t.ClientPhoneNo = get_text_attr(e.get(), L"phone");
          t.Content = get_element_text(e.get());
          t.Diacritics = get_flag(e.get(), L"diacritics");
          t.Flash = get_flag(e.get(), L"flash");
          t.Resend = get_flag(e.get(), L"resend");
        }
        if (method == Method::SendSingleMessage && request->messages.size() != 1)
          com::throw_error(E_FAIL, L"Wysyłka pojedyncza wymaga jednej wiadomości.");
        break;
      case Method::CheckStatus:
      case Method::CheckSingleStatus:
        request->flag = get_flag(r.root(), L"automatic");
        // A Guid without uid is kept as an empty string, so the entries still match the elements
        // in number and order.
        for (const auto& e : r.children(r.root(), L"Guid"))
          request->guids.push_back(attr(e.get(), L"uid").value_or(L""));
        if (method == Method::CheckSingleStatus && request->guids.size() != 1)
          com::throw_error(E_FAIL, L"Sprawdzenie pojedyncze wymaga jednego identyfikatora.");
        break;
    }
  });
}

std::string write_answer(const AccountInfo& a) {
  Writer w;
  auto root = w.root(L"AccountInfo");
  set_flag(root.get(), L"isActive", a.IsActive);
  set_long(root.get(), L"balance", a.CurrentBalance);
  set_date(root.get(), L"expires", a.ExpirationDate);
  set(root.get(), L"denialReason", a.ActivationDenialReason);
  set_long(root.get(), L"activationStatus", a.ActivationStatus);
  set(root.get(), L"activeSender", a.ActiveCustomSenderName);
  set(root.get(), L"recentSender", a.MostRecentCustomSenderName);
  write_tariff(w, root.get(), a.Tariff);
  return w.text();
}

std::string write_answer(const TextMessagesResponse& r) {
  Writer w;
  auto root = w.root(L"TextMessagesResponse");
  set_long(root.get(), L"errorCode", r.ErrorCode);
  set_flag(root.get(), L"updateTariffInfo", r.UpdateTariffInfo);
  set(root.get(), L"usedSenderName", r.UsedSenderName);
  write_balance(w, root.get(), r.Balance);
  write_tariff(w, root.get(), r.Tariff);
  // A null array writes no Message elements, and the reader then returns an empty array instead of
  // null.
  if (r.Messages) {
    TextMessageHeader* h = nullptr;
    SafeArrayAccessData(r.Messages, reinterpret_cast<void**>(&h));
    // The array is taken as one-dimensional: the first bound gives the count, and the data is
    // indexed from 0 whatever its lower bound.
    for (ULONG i = 0; i < r.Messages->rgsabound[0].cElements; ++i) {
      auto e = w.add(root.get(), L"Message");
      set(e.get(), L"uid", h[i].MessageUID);
      // The UID is written twice, on Message and on its Status, because the header and the status
      // record each have a UID field of their own.
      write_status(w, e.get(), h[i].MessageStatus);
    }
    SafeArrayUnaccessData(r.Messages);
  }
  return w.text();
}

std::string write_answer(const TextMessageStatusResponse& r) {
  Writer w;
  auto root = w.root(L"TextMessageStatusResponse");
  set_flag(root.get(), L"updateTariffInfo", r.UpdateTariffInfo);
  write_balance(w, root.get(), r.Balance);
  write_tariff(w, root.get(), r.Tariff);
  if (r.DeliveryStatuses) {
    TextMessageStatus* s = nullptr;
    SafeArrayAccessData(r.DeliveryStatuses, reinterpret_cast<void**>(&s));
    for (ULONG i = 0; i < r.DeliveryStatuses->rgsabound[0].cElements; ++i) write_status(w, root.get(), s[i]);
    SafeArrayUnaccessData(r.DeliveryStatuses);
  }
  return w.text();
}

std::string write_answer(const CustomSenderApplication& a) {
  Writer w;
  auto root = w.root(L"CustomSenderApplication");
  set_long(root.get(), L"activationStatus", a.ActivationStatus);
  set(root.get(), L"denialReason", a.ApplicationDenialReason);
  return w.text();
}

// Does not pass on a failure to build the XML: a description that cannot be written gives an empty
// string.
std::string write_fault(std::wstring_view description) {
  std::string out;
  catching(nullptr, [&] {
    Writer w;
    set_text(w.root(L"Fault").get(), com::Bstr(description));
    out = w.text();
  });
  return out;
}

// The record is zeroed without releasing what it held, so the caller must pass one that owns
// nothing. After a failure it has been cleared and needs no further release. The same holds for
// the other read_answer overloads.
bool read_answer(std::string_view body, AccountInfo* a, std::wstring* error) {
  *a = {};
  return read_record(GUID_AccountInfo, a, error, [&] {
    Reader r(body, L"AccountInfo");
    a->IsActive = get_flag(r.root(), L"isActive");
    a->CurrentBalance = get_long(r.root(), L"balance");
    a->ExpirationDate = get_date(r.root(), L"expires");
    a->ActivationDenialReason = get_text_attr(r.root(), L"denialReason");
    a->ActivationStatus = EnumCustomSenderNameActivationStatus(get_long(r.root(), L"activationStatus"));
    a->ActiveCustomSenderName = get_text_attr(r.root(), L"activeSender");
    a->MostRecentCustomSenderName = get_text_attr(r.root(), L"recentSender");
    read_tariff(r, r.root(), &a->Tariff);
  });
}

bool read_answer(std::string_view body, TextMessagesResponse* out, std::wstring* error) {
  *out = {};
  return read_record(GUID_TextMessagesResponse, out, error, [&] {
    Reader r(body, L"TextMessagesResponse");
    out->ErrorCode = EnumResponseErrorCode(get_long(r.root(), L"errorCode"));
    out->UpdateTariffInfo = get_flag(r.root(), L"updateTariffInfo");
    out->UsedSenderName = get_text_attr(r.root(), L"usedSenderName");
    read_balance(r, r.root(), &out->Balance);
    read_tariff(r, r.root(), &out->Tariff);
    auto messages = r.children(r.root(), L"Message");
    // Messages is assigned only when the whole array is ready; if an element fails, record_array
    // destroys its array and the field stays null. A Message without a Status fails the whole
    // answer.
    out->Messages = record_array<TextMessageHeader>(GUID_TextMessageHeader, messages.size(), [&](size_t i, auto* h) {
      h->MessageUID = get_text_attr(messages[i].get(), L"uid");
      read_status(r.child(messages[i].get(), L"Status").get(), &h->MessageStatus);
    });
  });
}

bool read_answer(std::string_view body, TextMessageStatusResponse* out, std::wstring* error) {
  *out = {};
  return read_record(GUID_TextMessageStatusResponse, out, error, [&] {
    Reader r(body, L"TextMessageStatusResponse");
    out->UpdateTariffInfo = get_flag(r.root(), L"updateTariffInfo");
    read_balance(r, r.root(), &out->Balance);
    read_tariff(r, r.root(), &out->Tariff);
    // Only Status elements directly under the root count here, which is where write_answer puts
    // them.
    auto statuses = r.children(r.root(), L"Status");
    out->DeliveryStatuses = record_array<TextMessageStatus>(
        GUID_TextMessageStatus, statuses.size(), [&](size_t i, auto* s) { read_status(statuses[i].get(), s); });
  });
}

bool read_answer(std::string_view body, CustomSenderApplication* a, std::wstring* error) {
  *a = {};
  return read_record(GUID_CustomSenderApplication, a, error, [&] {
    Reader r(body, L"CustomSenderApplication");
    a->ActivationStatus = EnumCustomSenderNameActivationStatus(get_long(r.root(), L"activationStatus"));
    a->ApplicationDenialReason = get_text_attr(r.root(), L"denialReason");
  });
}

// Falls back to the first 200 bytes of the body when it is not a Fault document, so that a
// plain-text or HTML error page still yields something to show.
std::wstring read_fault(std::string_view body) {
  std::wstring text;
  if (catching(nullptr, [&] {
        Reader r(body, L"Fault");
        // attach takes over the string that get_element_text returns, so it is freed when t goes
        // out of scope.
        com::Bstr t = com::Bstr::attach(get_element_text(r.root()));
        text = t.str();
      }))
    return text;
  return com::from_utf8(body.substr(0, 200));
}

}  // namespace sms::wire
