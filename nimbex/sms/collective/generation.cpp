// The generation of the collective sending: the template saved as asked,
// one message per chosen phone, and the report.
#include "nimbex/sms/collective/collective.h"

#include <cwchar>

#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "platform/com/error.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;

namespace {

// Turns the wizard's data into saved SMS messages and a text report. RunCollectiveGeneration walks
// the ticked recipients and reaches its surroundings only through a CollectiveChannel, so the same
// loop serves a direct call and a worker thread. For each phone the channel produces a
// CollectiveOutcome, which CSMSCollectiveReport turns into a log line while it gathers the entries
// for the closing summary. SaveCollectiveTemplate has to run before that loop, because it may
// replace data.tmpl, the template the messages are generated from.
std::wstring TextOf(const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

// The error's description without line breaks.
std::wstring DescriptionOf(HRESULT hr) {
  // The pending error description is the more specific text, so it is taken first; the general
  // message for hr is only the fallback.
  std::wstring d = com::take_error_description();
  if (d.empty()) d = varimo::message_text(hr);
  std::wstring out;
  // Dropping the line feeds keeps one failure on one line of the report.
  for (wchar_t c : d)
    if (c != L'\n') out += c;
  return out;
}

// A null object or one without IPtxDataSet gives an empty pointer, but a failing GetRecordset
// throws, so callers need both the null test and a com_error handler.
ComPtr<db::Recordset> FirstDataSet(IUnknown* object) {
  ComPtr<IPtxDataSet> data;
  if (!object || FAILED(object->QueryInterface(iid_of<IPtxDataSet>(), data.put_void())) || !data) return {};
  ComPtr<IUnknown> rs;
  com::throw_if_failed(data->GetRecordset(0, rs.put()));
  return rs.query<db::Recordset>();
}

// The format must hold exactly one %ld, which is why the value is cast to long; the text has to
// fit in 256 characters including the terminator.
std::wstring Format(const wchar_t* format, LONG value) {
  wchar_t buffer[256];
  std::swprintf(buffer, 256, format, static_cast<long>(value));
  return buffer;
}

}  // namespace

// ---- report -----------------------------------------------------------------

std::wstring CSMSCollectiveReport::Message(const std::wstring& name, const std::wstring& number,
                                           const CollectiveOutcome& o) {
  // The returned line goes straight to the log, while the members collect the same facts for
  // Summary. Trimming and flattening are recorded outside the success branch, so a failed message
  // can appear among the shortened ones too.
  std::wstring line;
  if (FAILED(o.hr)) {
    line = name + L", " + number + L", błąd\r\n";
    errorList_ += name + L", " + number + L", " + o.description + L"\r\n";
    ++errors_;
  } else {
    line = name + L", " + number + L", ok\r\n";
    // An id of 0 means that the message was saved but its id could not be read, so it is left out
    // of the list.
    if (o.messageId) generated_.push_back(o.messageId);
    // One message gives at most one tag entry: tags left unfilled take precedence over tags that
    // came out empty.
    if (o.tagsKept || o.emptyTags)
      tags_ += name + L", " + number + L", " +
               (o.tagsKept ? L"autoteksty pozostały nieuzupełnione" : L"część autotekstów ma wartość pustą") +
               L"\r\n";
  }
  if (o.trimmed) shortened_ += name + L", " + number + L"\r\n";
  if (o.flattened) flattened_ = true;
  // Counts failed messages as well; Summary subtracts errors_ to get the number generated
  // correctly.
  ++messages_;
  return line;
}

// Touches neither messages_ nor errors_, so a recipient without a number does not change the "x of
// y" figures in the summary.
std::wstring CSMSCollectiveReport::NoNumber(const std::wstring& name) {
  noNumber_ += name + L"\r\n";
  return name + L", (brak numeru), błąd\r\n";
}

void CSMSCollectiveReport::TemplateNotSaved(const std::wstring& name, const std::wstring& reason) {
  templateError_ = L"\r\nNie udało się zapisać szablonu „" + name + L"”: " + reason + L"\r\n";
}

// Sections appear only when they have entries. With five phones tried and one failure the first
// line reads 4 of 5, whatever the number of recipients without a phone.
std::wstring CSMSCollectiveReport::Summary(const std::function<LONG()>& maxLength) const {
  std::wstring s = L"\r\n---------- Podsumowanie ----------\r\n";
  wchar_t buffer[256];
  std::swprintf(buffer, 256, L"Wygenerowano poprawnie %ld z %ld wiadomości SMS.\r\n",
                static_cast<long>(messages_ - errors_), static_cast<long>(messages_));
  s += buffer;
  if (flattened_)
    s += L"W wiadomościach wyłączono obsługę polskich znaków. Niedozwolone znaki zostały zastąpione.\r\n";
  if (errors_ > 0) s += Format(L"\r\nNie udało się wygenerować %ld wiadomości SMS:\r\n", errors_) + errorList_;
  if (!noNumber_.empty())
    s += L"\r\nNie określono numeru telefonu dla:\r\n" + noNumber_ +
         L"Wygenerowanie wiadomości SMS dla tych klientów nie było możliwe.\r\n";
  // maxLength is called only when something was shortened, which spares the account lookup in the
  // usual case; without a callback the text shows 0.
  if (!shortened_.empty()) {
    std::swprintf(buffer, 256, L"\r\nMaksymalna długość wiadomości SMS w aktualnej taryfie to %lu.\r\n",
                  static_cast<unsigned long>(maxLength ? maxLength() : 0));
    s += buffer;
    s += L"Treść wiadomości została skrócona, w celu zapewnienia poprawnej wysyłki, dla:\r\n" + shortened_;
  }
  if (!tags_.empty()) s += L"\r\nAutoteksty nie zostały w pełni uzupełnione dla:\r\n" + tags_;
  s += templateError_;
  return s;
}

// ---- generation ---------------------------------------------------------------

std::wstring SaveCollectiveTemplate(CSMSSendCollectivelyData& data) {
  if (!data.saveAsNewTemplate && !data.overwriteTemplate) return {};
  try {
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    if (data.saveAsNewTemplate) {
      ComPtr<ISMSTemplate> made;
      com::throw_if_failed(
          CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, iid_of<ISMSTemplate>(), made.put_void()));
      auto item = made.query<IPtxItem>();
      if (!item) com::throw_error(E_NOINTERFACE, L"");
      // The new object is set up first, then filled from the current template, and only then given
      // its name and type, so that these two values are the last ones written.
      com::throw_if_failed(item->New(factory.get(), Variant::null()));
      if (data.tmpl) com::throw_if_failed(made->CloneData(data.tmpl.get(), VARIANT_FALSE));
      auto rs = FirstDataSet(made.get());
      if (!rs) com::throw_error(E_NOINTERFACE, L"");
      rs->Fields()->Item(L"smstt_Name")->Value(Variant(data.newTemplateName));
      rs->Fields()->Item(L"smstt_Type")->Value(Variant(int32_t{data.Kind()}));
      // From here on the copy is the working template: it is what gets saved below and what the
      // messages are generated from, even if the save then fails.
      data.tmpl = made;
    }
    auto item = data.tmpl.query<IPtxItem>();
    if (!item) com::throw_error(E_NOINTERFACE, L"");
    HRESULT hr = item->Edit();
    if (SUCCEEDED(hr)) hr = item->Save();
    std::wstring reason;
    // The description is fetched before CancelEdit, since a further call on the object could
    // replace the pending error.
    if (FAILED(hr)) reason = DescriptionOf(hr);
    // Runs after success and failure alike, so the template does not stay in edit mode while
    // messages are generated.
    item->CancelEdit();
    return reason;
  } catch (const com::com_error& e) {
    return e.description().empty() ? varimo::message_text(e.hr()) : e.description();
  }
}

CollectiveOutcome GenerateCollectiveMessage(CSMSSendCollectivelyData& data, const SmsRecipientData& recipient,
                                            const SmsPhoneEntry& phone) {
  // Carries the result of the last step that ran: generating, editing or saving. The description
  // is filled in only when that result is a failure.
  CollectiveOutcome o;
  if (!data.tmpl) {
    o.hr = E_POINTER;
    o.description = L"Brak szablonu wiadomości.";
    return o;
  }
  // A send time of 0 stands for a message that is not scheduled.
  const TextMessageData d =
      MakeTextMessageData(recipient, phone, data.scheduled ? data.scheduledSend : 0, data.target);
  VARIANT_BOOL trimmed = VARIANT_FALSE, flattened = VARIANT_FALSE;
  ComPtr<ISMS> sms;
  o.hr = data.tmpl->GenerateMessage(d, &trimmed, &flattened, sms.put());
  o.trimmed = trimmed == VARIANT_TRUE;
  o.flattened = flattened == VARIANT_TRUE;
  if (SUCCEEDED(o.hr)) {
    // The tag report describes the latest generation, so it is read before the template is used
    // for another phone. A template without this interface just leaves both flags unset.
    if (auto tags = data.tmpl.query<ISMSTemplateTagReport>()) {
      VARIANT_BOOL kept = VARIANT_FALSE, empty = VARIANT_FALSE;
      if (SUCCEEDED(tags->GetLastTagReport(&kept, &empty))) {
        o.tagsKept = kept == VARIANT_TRUE;
        o.emptyTags = empty == VARIANT_TRUE;
      }
    }
    auto item = sms.query<IPtxItem>();
    // GenerateMessage only hands over the object; Edit followed by Save is what stores it, so a
    // failure here counts as a failed message.
    o.hr = item ? item->Edit() : E_NOINTERFACE;
    if (SUCCEEDED(o.hr)) o.hr = item->Save();
    if (SUCCEEDED(o.hr)) {
      if (auto pdata = sms.query<IPtxData>()) {
        Variant id;
        // A missing id is no error, because the message is already stored by now.
        if (SUCCEEDED(pdata->GetId(&id)) && !id.is_empty_or_null()) o.messageId = id.to_long();
      }
    }
  }
  if (FAILED(o.hr)) o.description = DescriptionOf(o.hr);
  return o;
}

// Reads the account state afresh on each call and gives 0 when that fails, so the summary can
// still be written.
LONG CurrentSmsMaxLength() {
  try {
    SmsLimits limits;
    limits.LoadAccountState();
    limits.SelectTariff(0);
    return limits.MaxLength();
  } catch (const com::com_error&) {
    return 0;
  }
}

void RunCollectiveGeneration(const CSMSSendCollectivelyData& data, CSMSCollectiveReport& report,
                             const CollectiveChannel& channel) {
  // A ticked recipient gives one message per phone, and step runs once per phone. That matches the
  // total the progress bar is set to; a recipient without phones adds a log line but no step.
  if (data.source) {
    for (const auto& r : data.source->Recipients()) {
      if (!r.Selected) continue;
      const std::wstring name = TextOf(r.RecipientName);
      if (r.Phones.empty()) {
        channel.append(report.NoNumber(name));
        continue;
      }
      for (const auto& p : r.Phones) {
        const CollectiveOutcome o = channel.generate(r, p);
        channel.append(report.Message(name, TextOf(p.PhoneNumber), o));
        // Only step may be left unset; generate, append and summary are called without a test.
        if (channel.step) channel.step();
      }
    }
  }
  // The summary is written even when there is no source or nobody was ticked.
  channel.append(channel.summary(report));
}

// Runs everything on the calling thread and gathers the log in *text. The channel holds a
// reference to data and the bare text pointer, so both must outlive it, and text must not be null.
CollectiveChannel DirectCollectiveChannel(CSMSSendCollectivelyData& data, std::wstring* text) {
  CollectiveChannel c;
  c.generate = [&data](const SmsRecipientData& r, const SmsPhoneEntry& p) {
    return GenerateCollectiveMessage(data, r, p);
  };
  c.append = [text](const std::wstring& line) { *text += line; };
  c.step = [] {};
  c.summary = [](const CSMSCollectiveReport& report) { return report.Summary(&CurrentSmsMaxLength); };
  return c;
}

}  // namespace nimbex
