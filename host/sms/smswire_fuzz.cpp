// The SMS service's wire over any bytes: the client's readers of the
// gateway's answers and faults, and the gateway's reader of requests. The
// first byte chooses the reader, the rest is the body. A body read as an
// answer is written again and reads to the same text.
#include <string>
#include <vector>

#include "host/sms/protocol.h"
#include "platform/com/datetime.h"
#include "platform/com/fuzzing.h"

using namespace sms;
using namespace sms::wire;

namespace {

// The name carries quotes, an ampersand and angle brackets, so each seed with a tariff exercises
// the escaping. The string passes to the record the tariff is assigned to and is freed when that
// is cleared.
TariffInfo tariff() {
  TariffInfo t{};
  t.CharactersInMessagePart = 160;
  t.CharactersInMessagePartWithDiactricts = 70;
  t.CustomSenderAllowed = VARIANT_TRUE;
  t.DiacriticsAllowed = VARIANT_TRUE;
  t.MessagePartLimit = 6;
  t.MessagePartLimitWithDiactricts = 3;
  t.TariffName = SysAllocString(L"Standard \"&<>\"");
  return t;
}

// The fixed time of 10:15 gives the seeds a date with a fraction of a day, not just midnight.
DATE day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 10, 15, 0, &out);
  return out;
}

// Frees the strings and arrays a record owns, nested ones included; without type information it
// does nothing.
template <class R>
void clear(REFGUID type, R* r) {
  if (auto info = record_info(type)) info->RecordClear(r);
}

// Answers as the gateway stand-in writes them, and the requests the client
// sends; each is prefixed with the byte that chooses its reader.
std::vector<std::string> seeds() {
  // Each record is cleared as soon as it is written, since only the text goes into the list.
  std::vector<std::string> out;
  AccountInfo a{};
  a.IsActive = VARIANT_TRUE;
  a.CurrentBalance = 1234;
  a.ExpirationDate = day(2026, 12, 31);
  a.ActivationDenialReason = SysAllocString(L"brak");
  a.ActiveCustomSenderName = SysAllocString(L"FIRMA");
  a.MostRecentCustomSenderName = SysAllocString(L"Łódź");
  a.Tariff = tariff();
  // Adding a char to a string puts the selector in front as a real byte, here a null one.
  out.push_back('\0' + write_answer(a));
  clear(GUID_AccountInfo, &a);

  TextMessagesResponse r{};
  r.Balance.CurrentBalance = 7;
  r.Balance.ExpirationDate = day(2026, 3, 5);
  r.Tariff = tariff();
  r.UsedSenderName = SysAllocString(L"FIRMA");
  if (auto info = record_info(GUID_TextMessageHeader)) {
    SAFEARRAYBOUND b{2, 0};
    r.Messages = SafeArrayCreateEx(VT_RECORD, 1, &b, info.get());
    auto* h = static_cast<TextMessageHeader*>(r.Messages->pvData);
    h[0].MessageUID = SysAllocString(L"{0A1B}");
    h[0].MessageStatus.MessageUID = SysAllocString(L"{0A1B}");
    h[0].MessageStatus.DeliveryStatus = EnumTextMessageDeliveryStatus(1);
    // This entry leaves the uid of its nested status null, so the writer also meets an unset
    // string.
    h[1].MessageUID = SysAllocString(L"x");
    h[1].MessageStatus.DeliveryFailureReason = SysAllocString(L"zły numer");
  }
  out.push_back('\1' + write_answer(r));
  clear(GUID_TextMessagesResponse, &r);

  TextMessageStatusResponse s{};
  s.Balance.CurrentBalance = -1;
  s.Tariff = tariff();
  if (auto info = record_info(GUID_TextMessageStatus)) {
    SAFEARRAYBOUND b{1, 0};
    s.DeliveryStatuses = SafeArrayCreateEx(VT_RECORD, 1, &b, info.get());
    auto* st = static_cast<TextMessageStatus*>(s.DeliveryStatuses->pvData);
    st[0].MessageUID = SysAllocString(L"{0A1B}");
    st[0].DeliveryStatus = EnumTextMessageDeliveryStatus(2);
  }
  out.push_back('\2' + write_answer(s));
  clear(GUID_TextMessageStatusResponse, &s);

  CustomSenderApplication c{};
  c.ActivationStatus = EnumCustomSenderNameActivationStatus(1);
  c.ApplicationDenialReason = SysAllocString(L"nazwa zajęta");
  out.push_back('\3' + write_answer(c));
  clear(GUID_CustomSenderApplication, &c);

  out.push_back('\4' + write_fault(L"Zły podpis żądania <&>"));
  // Not a fault document, so read_fault takes its other path and gives back the body itself.
  out.push_back('\4' + std::string("<html>502 Bad Gateway</html>"));

  TextMessage m{};
  m.MessageUID = SysAllocString(L"{0A1B}");
  // The text already contains an escaped ampersand, which must be escaped again if it is to come
  // back as typed.
  m.Content = SysAllocString(L"Wypłata <b>&amp;</b> \"Łódź\"\n");
  m.ClientPhoneNo = SysAllocString(L"+48600100200");
  m.Diacritics = VARIANT_TRUE;
  std::string body;
  std::wstring error;
  // Selectors from 5 upwards are requests, 5 plus the method's number: SendSingleMessage is 4 and
  // gets 9, CheckStatus is 3 and gets 8.
  if (write_send_request(Method::SendSingleMessage, &m, 1, VARIANT_FALSE, &body, &error))
    out.push_back(char(5 + int(Method::SendSingleMessage)) + body);
  clear(GUID_TextMessage, &m);
  out.push_back(char(5 + int(Method::AccountInfo)) + write_account_request(VARIANT_TRUE));
  out.push_back(char(5 + int(Method::SendName)) + write_name_request(L"FIRMA"));
  out.push_back(char(5 + int(Method::CheckStatus)) +
                write_status_request(Method::CheckStatus, {L"{0A1B}", L"x"}, VARIANT_TRUE));
  return out;
}

// The input itself may differ in form from what the writer produces, so it is not compared. The
// first writing is read and written once more, and these two texts must be equal.
template <class R>
void answer(REFGUID type, std::string_view body) {
  R r;
  std::wstring error;
  const bool ok = read_answer(body, &r, &error);
  if (!ok) {
    if (error.empty()) fuzzing::broken("an answer refused without a reason");
    // A refused body may have filled part of the record before the reader gave up, so it is
    // cleared on this path too.
    clear(type, &r);
    return;
  }
  const std::string again = write_answer(r);
  clear(type, &r);
  R second;
  if (!read_answer(again, &second, &error)) fuzzing::broken("a written answer does not read: " + again);
  const std::string third = write_answer(second);
  clear(type, &second);
  if (third != again) fuzzing::broken("a written answer reads otherwise: " + again);
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no selector, and size - 1 would wrap round to a huge length.
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  // Five readers of answers and faults and six request methods make 11 choices. A byte of 20, for
  // example, leaves 9, and 9 - 5 is 4, SendSingleMessage.
  switch (data[0] % 11) {
    case 0: answer<AccountInfo>(GUID_AccountInfo, body); break;
    case 1: answer<TextMessagesResponse>(GUID_TextMessagesResponse, body); break;
    case 2: answer<TextMessageStatusResponse>(GUID_TextMessageStatusResponse, body); break;
    case 3: answer<CustomSenderApplication>(GUID_CustomSenderApplication, body); break;
    // Any text is a valid input here, so there is no refusal to check; the call only has to
    // return.
    case 4: (void)read_fault(body); break;
    default: {
      Request request;
      std::wstring error;
      // The remainder is between 5 and 10 here, so the cast always yields one of the six methods.
      // Messages read so far are cleared by the Request's destructor.
      if (!read_request(Method(data[0] % 11 - 5), body, &request, &error) && error.empty())
        fuzzing::broken("a request refused without a reason");
      break;
    }
  }
  // Drops a description that a reader may have left behind, so that it does not reach the next
  // input.
  com::take_error_description();
  return 0;
}
