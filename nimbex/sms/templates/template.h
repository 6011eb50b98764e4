// CCoSMSTemplate, the SMS template object over one row of sms_Templates,
// served as CoSMSTemplate. A template is a message text with tags plus the
// settings a message made from it takes over (flash, Polish letters,
// category, remarks). Its rights check takes the operations 9820 (add),
// 9821 (edit), 9823 (delete) and 9822 (show); its edit locks are of object
// type 299.
//
// A new template is of type 1 with the flash, Polish-letters and category
// defaults of sms_Params. Validation asks for a name and a content that are
// not blank. A duplicate drops a category that is no longer active.
//
// GenerateMessage turns the template into a new, unsaved CoSMS for one
// recipient: the tags filled for the recipient and the object, the Polish
// letters replaced when the message goes without them, the text cut from
// the end to the current tariff's maximum. A tariff that allows no text, a
// character code page 1250 cannot hold, or a message that fails its own
// validation gives an error and no message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/object/object.h"
#include "platform/com/variant.h"

// What a template is used for: the message to make and its recipient.
struct TextMessageData {
  LONG CurrentStatus = 0;  // status of the new message (2 waiting to be sent)
  LONG ObjectId = 0;       // a due or a document the message is about, 0 none
  LONG ObjectType = 0;     // its template type (5 due, 6 document)
  LONG ClientId = 0;       // owner of the recipient's address-book entry
  LONG ClientAddressId = 0;  // the address type of that entry
  LONG ClientType = 0;     // recipient kind 1 to 6
  LONG ClientPhoneId = 0;
  com::Bstr ClientPhoneNo;
  DATE ScheduledSend = 0;  // 0: none
};

struct ISMS;

struct ISMSTemplate : IUnknown {
  // pSMS is written only on success; the caller owns the reference.
  virtual HRESULT GenerateMessage(const TextMessageData& data, VARIANT_BOOL* contentTrimmed,
                                  VARIANT_BOOL* contentFlattened, ISMS** sms) = 0;
  virtual HRESULT EquivalentData(IUnknown* other, VARIANT_BOOL* equivalent) = 0;
  virtual HRESULT CloneData(IUnknown* source, VARIANT_BOOL nameAndType) = 0;
  virtual HRESULT TranslateTag(const TextMessageData& data, VARIANT_BOOL* atLeastOneEmptyTag, BSTR* text) = 0;
  virtual HRESULT get_DialogTemplateType(LONG* type) = 0;
  virtual HRESULT put_DialogTemplateType(LONG type) = 0;

 protected:
  ~ISMSTemplate() = default;
};
PAVENTO_IID(ISMSTemplate, "{A3B3BF20-06AD-4135-845F-F77F46C486F1}");

// What the tag filling of the last GenerateMessage left: tags kept as their
// text (the recipient's address row missing) and tags that came out empty.
struct ISMSTemplateTagReport : IUnknown {
  virtual HRESULT GetLastTagReport(VARIANT_BOOL* tagsKept, VARIANT_BOOL* emptyTags) = 0;

 protected:
  ~ISMSTemplateTagReport() = default;
};
PAVENTO_IID(ISMSTemplateTagReport, "{5E0C3B7A-2D61-4F8E-9A47-C1B8D06E3F29}");

namespace nimbex {

inline constexpr CLSID CLSID_CoSMSTemplate = make_guid("{65CB11F4-1C70-4E03-AD54-57DF9881D691}");

inline constexpr LONG kSmsTemplateLockType = 299;
// The template window's dialog and the controls of its error entries.
inline constexpr LONG kSmsTemplateDialog = 30133, kSmsTemplateNameControl = 3064, kSmsTemplateContentControl = 3009;
inline constexpr wchar_t kSmsTemplateNameRequired[] = L"Pole nazwa jest wymagane.\nNależy podać nazwę szablonu SMS.";
inline constexpr wchar_t kSmsTemplateContentRequired[] =
    L"Pole treść jest wymagane.\nNależy podać treść szablonu SMS.";

// A phone number and a recipient of the collective sending.
struct SmsPhoneEntry {
  com::Variant PhoneId;
  com::Variant PhoneNumber;
};
struct SmsRecipientData {
  com::Variant RecipientId;
  com::Variant RecipientAddressId;
  com::Variant RecipientType;
  bool Selected = true;
  com::Variant ObjectId;
  com::Variant ObjectType;
  com::Variant RecipientName;
  std::vector<SmsPhoneEntry> Phones;
};

TextMessageData MakeTextMessageData(const SmsRecipientData& recipient, const SmsPhoneEntry& phone, DATE scheduled,
                                    LONG status);

class CCoSMSTemplate : public CComPtxObjectWith<CComPtxObject, ISMSTemplate, ISMSTemplateTagReport> {
 public:
  CCoSMSTemplate();
  ~CCoSMSTemplate() override;
  HRESULT GetClassId(CLSID* clsid) override;

  // Hooks.
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT CopyDataFrom(IPtxDataSet* source) override;
  HRESULT Validate() override;
  LONG ShowDialog(HWND parent) override;

  // ISMSTemplate
  HRESULT GenerateMessage(const TextMessageData& data, VARIANT_BOOL* contentTrimmed, VARIANT_BOOL* contentFlattened,
                          ISMS** sms) override;
  HRESULT EquivalentData(IUnknown* other, VARIANT_BOOL* equivalent) override;
  HRESULT CloneData(IUnknown* source, VARIANT_BOOL nameAndType) override;
  HRESULT TranslateTag(const TextMessageData& data, VARIANT_BOOL* atLeastOneEmptyTag, BSTR* text) override;
  HRESULT get_DialogTemplateType(LONG* type) override;
  HRESULT put_DialogTemplateType(LONG type) override;
  HRESULT GetLastTagReport(VARIANT_BOOL* tagsKept, VARIANT_BOOL* emptyTags) override;

  // The tags of the text filled for the message; the text stays as it is
  // when the recipient's address row is not there.
  HRESULT TranslateContent(std::wstring& text, const TextMessageData& data);

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  // The address id of the recipient's entry, 0 when there is none; raises a com_error.
  LONG FindAddress(const TextMessageData& data);
  void SetRecipient(const TextMessageData& data, LONG addressId);
  struct Filler;
  Filler& TagFiller();

  LONG dialogTemplateType_ = 0;
  bool tagsKept_ = false, emptyTags_ = false;
  std::unique_ptr<Filler> filler_;
};

// Serves CoSMSTemplate from the module's object map.
void UseSmsTemplates();

}  // namespace nimbex
