// The collective sending of SMS messages: the recipient sources (addresses,
// dues, documents) with the list record set the recipients page shows, the
// data the wizard's pages share, and the generation that makes one message
// per chosen phone of each ticked recipient from the wizard's template,
// with its log and summary report.
//
// The generation runs its loop through a channel: the command line calls
// it directly, the wizard's worker thread hands each message to the
// user-interface thread (where every object and the connection live) and
// talks to the page only through window messages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nimbex/sms/templates/template.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"

namespace nimbex {

// Source kinds beside the recipient kinds 1 to 4.
inline constexpr LONG kCollectiveDueKind = 5, kCollectiveDocumentKind = 6;
// Targets of the generated messages.
inline constexpr LONG kCollectiveToDrafts = 1, kCollectiveToOutbox = 2;

void InitSmsRecipientData(SmsRecipientData& recipient);
// The numbers separated by ", ".
std::wstring JoinPhoneNumbers(const std::vector<SmsPhoneEntry>& phones);

// A recipient source: its recipients and their list record set (ObjectId,
// RecipientId, RecipientAddressId, RecipientName, RecipientType,
// PhoneNumbers), read once by Load; a database error raises a com_error.
class ISMSSendObject {
 public:
  explicit ISMSSendObject(LONG kind);
  virtual ~ISMSSendObject();
  ISMSSendObject(const ISMSSendObject&) = delete;
  ISMSSendObject& operator=(const ISMSSendObject&) = delete;

  virtual void Load(const std::vector<LONG>& ids) = 0;

  std::vector<SmsRecipientData>& Recipients() { return recipients_; }
  const std::vector<SmsRecipientData>& Recipients() const { return recipients_; }
  db::Recordset* List() const { return list_.get(); }
  LONG Kind() const { return kind_; }

  void AppendRecipientRow(const SmsRecipientData& recipient, const std::wstring& phones);
  // The phones of the recipient's group of rows, the record set left on the
  // group's last row; gives the numbers' text.
  static std::wstring CollectPhones(db::Recordset& rs, SmsRecipientData& recipient, const wchar_t* keyColumn);
  // The first recipient of that object id, null when none.
  SmsRecipientData* Find(LONG objectId);

 protected:
  // Reads base + " WHERE key IN (...)" + order and fills each group's
  // recipient with fill.
  void LoadGroups(const std::wstring& base, const wchar_t* keyColumn, const std::wstring& order,
                  const std::vector<LONG>& ids,
                  const std::function<void(db::Recordset&, SmsRecipientData&)>& fill);

 private:
  std::vector<SmsRecipientData> recipients_;
  com::ComPtr<db::Recordset> list_;
  LONG kind_;
};

class CSMSSendObjectClient : public ISMSSendObject {
 public:
  explicit CSMSSendObjectClient(LONG kind) : ISMSSendObject(kind) {}
  void Load(const std::vector<LONG>& ids) override;
};
class CSMSSendObjectDue : public ISMSSendObject {
 public:
  CSMSSendObjectDue() : ISMSSendObject(kCollectiveDueKind) {}
  void Load(const std::vector<LONG>& ids) override;
};
class CSMSSendObjectDocument : public ISMSSendObject {
 public:
  CSMSSendObjectDocument() : ISMSSendObject(kCollectiveDocumentKind) {}
  void Load(const std::vector<LONG>& ids) override;
};

// The source of a kind, loaded; null for a kind outside 1 to 6.
std::unique_ptr<ISMSSendObject> MakeSmsSendObject(LONG kind, const std::vector<LONG>& ids);

// What the wizard's pages share.
struct CSMSSendCollectivelyData {
  CSMSSendCollectivelyData(const std::vector<LONG>& ids, LONG kind);
  ~CSMSSendCollectivelyData();

  std::unique_ptr<ISMSSendObject> source;
  com::ComPtr<ISMSTemplate> tmpl;
  bool scheduled = false;
  DATE scheduledSend = 0;
  LONG target = kCollectiveToDrafts;
  bool openList = false;
  bool overwriteTemplate = false;
  bool saveAsNewTemplate = false;
  std::wstring newTemplateName;
  LONG total = 0;  // messages to generate

  LONG Kind() const { return source ? source->Kind() : 0; }
  // The phones of the ticked recipients.
  LONG CountTotal() const;
  // The stored template of the id holds other content than the wizard's.
  bool TemplateDiffers(LONG templateId) const;
};

// One message's outcome.
struct CollectiveOutcome {
  HRESULT hr = S_OK;
  std::wstring description;  // of a failure
  bool trimmed = false, flattened = false;
  bool tagsKept = false, emptyTags = false;
  LONG messageId = 0;
};

// The generation's report: the log lines and the summary.
class CSMSCollectiveReport {
 public:
  // The log line of a message; records it.
  std::wstring Message(const std::wstring& name, const std::wstring& number, const CollectiveOutcome& outcome);
  // The log line of a recipient without a phone; records it.
  std::wstring NoNumber(const std::wstring& name);
  // A template that could not be saved, with the reason.
  void TemplateNotSaved(const std::wstring& name, const std::wstring& reason);
  // The summary; maxLength is the tariff's maximum, read only when a text was shortened.
  std::wstring Summary(const std::function<LONG()>& maxLength) const;
  bool AnyShortened() const { return !shortened_.empty(); }

  LONG Messages() const { return messages_; }
  LONG Errors() const { return errors_; }
  const std::vector<LONG>& Generated() const { return generated_; }

 private:
  std::wstring errorList_, noNumber_, shortened_, tags_, templateError_;
  LONG messages_ = 0, errors_ = 0;
  bool flattened_ = false;
  std::vector<LONG> generated_;
};

// What the generation's loop does through: make (one message, where the
// objects live), then the log line appended and the bar stepped, and at
// the end the summary appended.
struct CollectiveChannel {
  std::function<CollectiveOutcome(const SmsRecipientData&, const SmsPhoneEntry&)> generate;
  std::function<void(const std::wstring&)> append;
  std::function<void()> step;
  std::function<std::wstring(const CSMSCollectiveReport&)> summary;
};

// The template saved as the summary page asked: a new one made from the
// wizard's content, or the chosen one overwritten. Empty, or the reason it
// could not be saved (the generation goes on with the object as it is).
std::wstring SaveCollectiveTemplate(CSMSSendCollectivelyData& data);

// One message made from the wizard's template for the recipient and phone,
// taken into edit and saved. Same thread as the template.
CollectiveOutcome GenerateCollectiveMessage(CSMSSendCollectivelyData& data, const SmsRecipientData& recipient,
                                            const SmsPhoneEntry& phone);

// The tariff's maximum message length (characters per part times parts).
LONG CurrentSmsMaxLength();

// The loop over the ticked recipients in the source's order.
void RunCollectiveGeneration(const CSMSSendCollectivelyData& data, CSMSCollectiveReport& report,
                             const CollectiveChannel& channel);

// A channel that does everything on the calling thread, collecting the text.
CollectiveChannel DirectCollectiveChannel(CSMSSendCollectivelyData& data, std::wstring* text);

}  // namespace nimbex
