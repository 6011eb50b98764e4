// Built outside the unity file: the message object's header names the
// service's records as sms::, which the tag filler's namespace would hide.
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/templates/template.h"

#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/templates/tagfiller.h"
#include "nimbex/sms/templates/templatedlg.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "varimo/crmtags.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::Variant;

namespace {

// A template has a single data set, the main one, with smstt_Id as its key. The constructor passes
// the number of entries separately, so a new entry means changing that count too.
const PTX_TABLE_DESCRIPTOR kTemplateTables[] = {
    {0, PTX_DATASET_MAIN, -1, L"Szablony wiadomości", L"sms_Templates", L"smstt_Id", nullptr, L"*", nullptr},
};

// Looked for in the wide text to decide whether flattening would change anything, so
// contentFlattened is not reported for a text without these letters.
constexpr wchar_t kPolishLetters[] = L"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
// The types of attached object that the translation accepts. They are passed on unchanged as the
// filler's own object kinds, so the two numberings must agree.
constexpr LONG kDueType = 5, kDocumentType = 6;

// A value that is not text, NULL included, counts as blank, as does a text of white space alone. A
// null BSTR is a valid empty string and is checked before its length is used.
bool blank(const Variant& v) {
  if (v.vt != VT_BSTR) return true;
  const std::wstring_view s = v.bstrVal ? std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring_view();
  return s.find_first_not_of(L" \t\r\n\v\f") == std::wstring_view::npos;
}

// Returns an empty pointer when there is no object or it has no data sets, but throws when reading
// the recordset fails. Callers therefore test the result and run inside com::guard.
com::ComPtr<db::Recordset> data_set_of(IUnknown* object) {
  if (!object) return {};
  com::ComPtr<IPtxDataSet> data;
  if (FAILED(object->QueryInterface(iid_of<IPtxDataSet>(), data.put_void())) || !data) return {};
  com::ComPtr<IUnknown> rs;
  com::throw_if_failed(data->GetRecordset(0, rs.put()));
  return rs.query<db::Recordset>();
}

// A "[Group::Field]" of the tag catalogue in the text.
bool ContainsCatalogueTag(const std::wstring& text) {
  // The search resumes one character after the last "[" and not after the "]". In "[x
  // [Group::Field]" the first try takes the whole text and fails; the second starts at the inner
  // bracket and finds the tag.
  for (size_t open = text.find(L'['); open != std::wstring::npos; open = text.find(L'[', open + 1)) {
    const size_t close = text.find(L']', open);
    // With no "]" after this bracket there is none after a later one either, so the search can
    // end.
    if (close == std::wstring::npos) break;
    const CrmTag tag = CCrmTags::FindTag(com::to_utf8(text.substr(open, close - open + 1)));
    if (tag != CCrmTags::kRoot && CCrmTags::IsTag(tag)) return true;
  }
  return false;
}

// Leaves by exception, so it may be called just from code under com::guard, which turns it into a
// failure HRESULT.
[[noreturn]] void refuse(const std::wstring& why) { com::throw_error(E_FAIL, why); }

}  // namespace

// Unpacks the recipient's and phone's variants into the plain record that the template methods
// take. Content is not part of it; that comes from the template.
TextMessageData MakeTextMessageData(const SmsRecipientData& recipient, const SmsPhoneEntry& phone, DATE scheduled,
                                    LONG status) {
  TextMessageData d;
  d.ObjectId = recipient.ObjectId.to_long();
  d.ObjectType = recipient.ObjectType.to_long();
  d.ClientId = recipient.RecipientId.to_long();
  // Despite its name this is matched against adr_TypAdresu in FindAddress: it says which of the
  // client's addresses to use and is not the key of an address row.
  d.ClientAddressId = recipient.RecipientAddressId.to_long();
  d.ClientType = recipient.RecipientType.to_long();
  d.ClientPhoneId = phone.PhoneId.to_long();
  // A phone value that is not text becomes an empty number instead of a conversion error.
  d.ClientPhoneNo = com::Bstr(phone.PhoneNumber.vt == VT_BSTR ? phone.PhoneNumber.to_wstring() : std::wstring());
  // Zero stands for no schedule; GenerateMessage stores it as NULL.
  d.ScheduledSend = scheduled;
  d.CurrentStatus = status;
  return d;
}

CCoSMSTemplate::CCoSMSTemplate() {
  SetTableDescriptors(kTemplateTables, 1);
  SetObjectType(kSmsTemplateLockType);
  SetImageIds(9820, 9821, 9823, 9822, 0);
  SetOperationRightIds(9820, 9821, 9823, 9822, 0);
}

CCoSMSTemplate::~CCoSMSTemplate() = default;

HRESULT CCoSMSTemplate::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSMSTemplate;
  return S_OK;
}

// Adds the two template interfaces to those of the base class. Each pointer handed out carries its
// own reference, which the caller must release.
HRESULT CCoSMSTemplate::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<ISMSTemplate>()) {
    *ppv = static_cast<ISMSTemplate*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == iid_of<ISMSTemplateTagReport>()) {
    *ppv = static_cast<ISMSTemplateTagReport*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

struct CCoSMSTemplate::Filler : sms::CSMSTagFiller {};

// Creates the filler on first use and keeps it for later calls. TranslateTag reads an existing
// filler_ as a sign that the objects are already set, so calling this earlier changes what that
// method does.
CCoSMSTemplate::Filler& CCoSMSTemplate::TagFiller() {
  if (!filler_) filler_ = std::make_unique<Filler>();
  return *filler_;
}

// ---- hooks ----------------------------------------------------------------

HRESULT CCoSMSTemplate::InitNew(const VARIANT&) {
  return com::guard([&]() -> HRESULT {
    auto f = SmsParamsRecord()->Fields();
    com::throw_if_failed(PutFieldLong(L"smstt_Type", 1));
    com::throw_if_failed(PutFieldVariant(L"smstt_Diacritics", Variant(f->Item(L"sms_Diacriticts")->Value())));
    com::throw_if_failed(PutFieldVariant(L"smstt_Flash", Variant(f->Item(L"sms_FlashMessages")->Value())));
    com::throw_if_failed(PutFieldVariant(L"smstt_CategoryId", Variant(f->Item(L"sms_CategoryId")->Value())));
    return S_OK;
  });
}

// Works on this object's own fields and ignores the argument, so the copied category must already
// be in place. It then checks that the category may still be used.
HRESULT CCoSMSTemplate::CopyDataFrom(IPtxDataSet*) {
  return com::guard([&]() -> HRESULT {
    Variant category;
    com::throw_if_failed(GetFieldVariant(L"smstt_CategoryId", &category));
    // A template without a category has nothing to check.
    if (category.vt != VT_I4) return S_OK;
    com::ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenRS(GetDataConnection().get(), rs.put(),
                                L"SELECT slks_Id FROM sl_KategorieSMS WHERE slks_Id=? AND slks_Active=1", {category}));
    if (rs && !rs->EndOfFile())
      return PutFieldVariant(L"smstt_CategoryId", Variant(rs->Fields()->Item(L"slks_Id")->Value()));
    // A category that was deleted or is no longer active is cleared, so the copy does not carry it
    // on.
    return PutFieldVariant(L"smstt_CategoryId", Variant::null());
  });
}

// Checks both required fields before finishing, so the user sees both errors at once, each tied to
// its control in the dialog. The base class runs last and gives the result.
HRESULT CCoSMSTemplate::Validate() {
  const struct {
    const wchar_t* column;
    LONG control;
    const wchar_t* message;
  } required[] = {{L"smstt_Name", kSmsTemplateNameControl, kSmsTemplateNameRequired},
                  {L"smstt_Content", kSmsTemplateContentControl, kSmsTemplateContentRequired}};
  for (const auto& r : required) {
    Variant v;
    HRESULT hr = GetFieldVariant(r.column, &v);
    // Being unable to read a field is a failure of the call itself and ends it at once, unlike a
    // blank field, which is added to the error list.
    if (FAILED(hr)) return hr;
    if (blank(v)) AddError(kSmsTemplateDialog, r.control, r.message, E_FAIL);
  }
  return CComPtxObjectWith::Validate();
}

LONG CCoSMSTemplate::ShowDialog(HWND parent) {
  CSMSTemplateDlg dlg(*this, ::ui::CWnd::FromHandle(parent));
  return static_cast<LONG>(dlg.DoModal());
}

// ---- ISMSTemplate -----------------------------------------------------------

HRESULT CCoSMSTemplate::get_DialogTemplateType(LONG* type) {
  if (!type) return E_POINTER;
  *type = dialogTemplateType_;
  return S_OK;
}

HRESULT CCoSMSTemplate::put_DialogTemplateType(LONG type) {
  dialogTemplateType_ = type;
  return S_OK;
}

// Compares what the message is made of: content, flash, diacritics, category and remarks. Name and
// type are left out, so two templates that differ in those alone are equivalent. The first
// difference ends the loop.
HRESULT CCoSMSTemplate::EquivalentData(IUnknown* other, VARIANT_BOOL* equivalent) {
  return com::guard(
      [&]() -> HRESULT {
        if (!equivalent) return E_POINTER;
        *equivalent = VARIANT_TRUE;
        auto theirs = data_set_of(other);
        // The answer has already been set to true at this point, so the caller must check the
        // HRESULT before using it.
        if (!theirs) return E_INVALIDARG;
        auto f = theirs->Fields();
        for (const wchar_t* column :
             {L"smstt_Content", L"smstt_Flash", L"smstt_Diacritics", L"smstt_CategoryId", L"smstt_Remarks"}) {
          Variant mine;
          com::throw_if_failed(GetFieldVariant(column, &mine));
          if (!(mine == Variant(f->Item(column)->Value()))) {
            *equivalent = VARIANT_FALSE;
            break;
          }
        }
        return S_OK;
      },
      iid_of<ISMSTemplate>());
}

// Copies the same columns that EquivalentData compares, so after a successful clone the two should
// be found equivalent. A column added to one list belongs in the other as well.
HRESULT CCoSMSTemplate::CloneData(IUnknown* source, VARIANT_BOOL nameAndType) {
  return com::guard(
      [&]() -> HRESULT {
        auto theirs = data_set_of(source);
        if (!theirs) return E_INVALIDARG;
        auto f = theirs->Fields();
        std::vector<const wchar_t*> columns{L"smstt_Content", L"smstt_Flash", L"smstt_Diacritics", L"smstt_Remarks",
                                            L"smstt_CategoryId"};
        // Compares with VARIANT_TRUE, which is -1; a caller that passes 1 does not get the name
        // and type.
        if (nameAndType == VARIANT_TRUE) {
          columns.push_back(L"smstt_Name");
          columns.push_back(L"smstt_Type");
        }
        // Columns are written one by one, so a failure part way leaves the earlier ones already
        // changed.
        for (const wchar_t* column : columns)
          com::throw_if_failed(PutFieldVariant(column, Variant(f->Item(column)->Value())));
        return S_OK;
      },
      iid_of<ISMSTemplate>());
}

// Finds the key of the client's address row from the client's id and the address type, or 0 if
// there is none. It throws on a database error, so it belongs under com::guard.
LONG CCoSMSTemplate::FindAddress(const TextMessageData& data) {
  com::ComPtr<db::Recordset> rs;
  // A template made only to translate (the message window's) has no data of its own.
  com::ComPtr<db::Connection> connection = GetDataConnection();
  if (!connection) connection = CRtInstance::GetConnection();
  com::throw_if_failed(OpenRS(connection.get(), rs.put(),
                              L"SELECT adr_Id FROM adr__Ewid WHERE adr_IdObiektu=? AND adr_TypAdresu=?",
                              {Variant(int32_t{data.ClientId}), Variant(int32_t{data.ClientAddressId})}));
  if (!rs || rs->EndOfFile()) return 0;
  return Variant(rs->Fields()->Item(L"adr_Id")->Value()).to_long();
}

// Client types 1, 5 and 6 are given to the filler by address key, while employees, institutions
// and partners go by their own id. Another type sets no recipient at all.
void CCoSMSTemplate::SetRecipient(const TextMessageData& data, LONG addressId) {
  auto& filler = TagFiller();
  switch (data.ClientType) {
    case 1:
    case 5:
    case 6: filler.SetObject(sms::kTagClientAddress, addressId); break;
    case 2: filler.SetObject(sms::kTagEmployee, data.ClientId); break;
    case 3: filler.SetObject(sms::kTagInstitution, data.ClientId); break;
    case 4: filler.SetObject(sms::kTagPartner, data.ClientId); break;
    default: break;
  }
}

// Fills the tags of text in place for one recipient and records how it went for GetLastTagReport.
// GenerateMessage uses it for the template's content.
HRESULT CCoSMSTemplate::TranslateContent(std::wstring& text, const TextMessageData& data) {
  return com::guard([&]() -> HRESULT {
    auto& filler = TagFiller();
    // Cleared before anything can fail, so a report read after an error does not show the previous
    // message's flags.
    tagsKept_ = emptyTags_ = false;
    const LONG address = FindAddress(data);
    // The address is required for each client type, even those the filler finds by ClientId.
    // Without it the text is returned untouched with S_OK, and tagsKept_ tells whether real tags
    // were left in it.
    if (address == 0) {
      tagsKept_ = ContainsCatalogueTag(text);
      return S_OK;
    }
    // The filler outlives this call, so what it holds is invalidated before the new recipient is
    // set. Moving this below SetRecipient would undo that setting.
    filler.InvalidateObjects();
    filler.SetText(text);
    SetRecipient(data, address);
    // The attached object is optional: a record with type 5 but id 0 is translated for the
    // recipient alone.
    if (data.ObjectId != 0 && (data.ObjectType == kDueType || data.ObjectType == kDocumentType))
      filler.SetObject(data.ObjectType, data.ObjectId);
    text = filler.GetResult();
    emptyTags_ = filler.AtLeastOneEmptyTag();
    return S_OK;
  });
}

// Describes the latest TranslateContent call. TranslateTag hands its empty-tag flag back directly
// and does not change these two.
HRESULT CCoSMSTemplate::GetLastTagReport(VARIANT_BOOL* tagsKept, VARIANT_BOOL* emptyTags) {
  if (!tagsKept || !emptyTags) return E_POINTER;
  *tagsKept = tagsKept_ ? VARIANT_TRUE : VARIANT_FALSE;
  *emptyTags = emptyTags_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Translates a text supplied by the caller, not the template's content. The text goes both ways:
// on success the caller's string is freed and replaced by a new one that the caller owns.
HRESULT CCoSMSTemplate::TranslateTag(const TextMessageData& data, VARIANT_BOOL* atLeastOneEmptyTag, BSTR* text) {
  return com::guard(
      [&]() -> HRESULT {
        if (!atLeastOneEmptyTag || !text) return E_POINTER;
        // Recipient and object are set just when this call creates the filler. Later calls on the
        // same template translate against the objects already set, which spares the address lookup
        // for each piece of text.
        if (!filler_) {
          auto& filler = TagFiller();
          if (data.ClientId != 0 && data.ClientAddressId != 0) {
            const LONG address = FindAddress(data);
            if (address != 0) SetRecipient(data, address);
          }
          if (data.ObjectId != 0 && (data.ObjectType == kDueType || data.ObjectType == kDocumentType))
            filler.SetObject(data.ObjectType, data.ObjectId);
        }
        filler_->SetText(*text ? std::wstring(*text, SysStringLen(*text)) : std::wstring());
        // The result is complete before the old string is freed, so if the filler throws, the
        // caller still holds a valid text.
        com::Bstr result(filler_->GetResult());
        SysFreeString(*text);
        *text = result.detach();
        *atLeastOneEmptyTag = filler_->AtLeastOneEmptyTag() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      },
      iid_of<ISMSTemplate>());
}

// Builds a message from the template for one recipient: the content is translated, fitted to the
// tariff and written with the sender's data into a new message object. The message is validated
// but not saved here; that is left to the caller. The two flags report whether the text was cut or
// lost its Polish letters.
HRESULT CCoSMSTemplate::GenerateMessage(const TextMessageData& data, VARIANT_BOOL* contentTrimmed,
                                        VARIANT_BOOL* contentFlattened, ISMS** result) {
  return com::guard(
      [&]() -> HRESULT {
        if (!contentTrimmed || !contentFlattened || !result) return E_POINTER;
        *contentTrimmed = VARIANT_FALSE;
        *contentFlattened = VARIANT_FALSE;
        com::Bstr content;
        Variant flash, keepLetters, category, remarks;
        com::throw_if_failed(GetFieldBSTR(L"smstt_Content", content.put()));
        com::throw_if_failed(GetFieldVariant(L"smstt_Flash", &flash));
        com::throw_if_failed(GetFieldVariant(L"smstt_Diacritics", &keepLetters));
        com::throw_if_failed(GetFieldVariant(L"smstt_CategoryId", &category));
        com::throw_if_failed(GetFieldVariant(L"smstt_Remarks", &remarks));

        // The text goes out in code page 1250: a character it cannot hold
        // is refused, before and after the tags are filled.
        std::string narrow;
        wchar_t bad = 0;
        // Each call refills narrow from the given text, so after the second one it holds the
        // translated content that the later steps work on.
        auto to_narrow = [&](const std::wstring& wide) {
          if (!ToSmsText(wide, &narrow, &bad))
            refuse(std::wstring(L"Treść SMS zawiera znak, którego nie można wysłać: „") + bad + L"”.");
        };
        std::wstring text = content.str();
        // Checks the template's own text first, so a bad character in it is reported before any
        // tag is looked up.
        to_narrow(text);
        com::throw_if_failed(TranslateContent(text, data));
        // Tag values come from the database and may bring in characters the template did not have.
        to_narrow(text);

        auto connection = GetDataConnection();
        SmsLimits limits(connection);
        limits.LoadAccountState();
        limits.SelectTariff(0);
        if (limits.TariffAllowsDiacritics()) {
          // Anything but a true Boolean, NULL included, means the letters are not kept.
          const bool keep = keepLetters.vt == VT_BOOL && keepLetters.boolVal == VARIANT_TRUE;
          limits.SetDiacritics(keep);
          if (!keep && text.find_first_of(kPolishLetters) != std::wstring::npos) {
            FlattenPolishLetters(narrow);
            *contentFlattened = VARIANT_TRUE;
          }
        } else if (FlattenPolishLetters(narrow) > 0) {
          *contentFlattened = VARIANT_TRUE;
        }
        // A tariff that allows no text refuses one rather than cutting it to nothing.
        if (limits.MaxLength() <= 0 && !narrow.empty())
          refuse(L"Maksymalna długość wiadomości w aktualnej taryfie to " + std::to_wstring(limits.MaxLength()) + L".");
        // The limit is on the message length as GetSmsTextLength counts it, not on bytes, so it is
        // measured again after each cut. Code page 1250 uses one byte a character, so pop_back
        // removes exactly one. Flattening comes first, so the cut is made on the text that is
        // really sent.
        while (!narrow.empty() && GetSmsTextLength(narrow) > limits.MaxLength()) {
          narrow.pop_back();
          *contentTrimmed = VARIANT_TRUE;
        }

        com::ComPtr<ISMS> message;
        com::throw_if_failed(
            CoCreateInstance(CLSID_CoSMS, nullptr, CLSCTX_ALL, iid_of<ISMS>(), message.put_void()));
        auto item = message.query<IPtxItem>();
        if (!item) return E_NOINTERFACE;
        com::ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
        item->New(factory.get(), Variant::null());
        auto rs = data_set_of(message.get());
        if (!rs) return E_NOINTERFACE;
        auto f = rs->Fields();
        auto put = [&](const wchar_t* column, Variant v) { f->Item(column)->Value(v); };
        const LONG user = GetUserId();
        const DATE now = SmsNow();
        put(L"smsm_TemplateId", Variant(GetId()));
        // Taken from narrow and not from text, so the stored content is the flattened and
        // shortened one.
        put(L"smsm_Content", Variant(FromSmsText(narrow)));
        put(L"smsm_Flash", flash);
        // Records what the limits settled on, which may differ from the template's wish when the
        // tariff does not allow diacritics.
        put(L"smsm_Diacritics", Variant(limits.DiacriticsInUse()));
        put(L"smsm_CategoryId", category);
        put(L"smsm_Remarks", remarks);
        put(L"smsm_ObjectId", Variant(int32_t{data.ObjectId}));
        put(L"smsm_ObjectType", Variant(int32_t{data.ObjectType}));
        put(L"smsm_CurrentStatus", Variant(int32_t{data.CurrentStatus}));
        put(L"smsm_ClientId", Variant(int32_t{data.ClientId}));
        put(L"smsm_ClientAddressId", Variant(int32_t{data.ClientAddressId}));
        put(L"smsm_ClientType", Variant(int32_t{data.ClientType}));
        put(L"smsm_ClientPhoneId", Variant(int32_t{data.ClientPhoneId}));
        put(L"smsm_ClientPhoneNo", Variant(data.ClientPhoneNo.str()));
        put(L"smsm_ScheduledSend", data.ScheduledSend != 0.0 ? Variant::from_date(data.ScheduledSend) : Variant::null());
        put(L"smsm_ModifierId", Variant(int32_t{user}));
        put(L"smsm_Modified", Variant::from_date(now));
        // Counted after the cut, so the figures agree with the stored content.
        const SmsParts parts = limits.CountParts(narrow);
        put(L"smsm_TariffId", Variant(int32_t{limits.CurrentTariffId()}));
        // The whole counted length, as the message window writes it.
        const LONG characters = parts.parts > 0 ? limits.CharsPerPart() * (parts.parts - 1) + parts.last : 0;
        // Full parts plus the last one: with 153 characters a part, three parts and 20 in the
        // last, this is 153 * 2 + 20 = 326. An empty text has no parts and gives 0.
        put(L"smsm_Characters", Variant(int32_t{characters}));
        put(L"smsm_Parts", Variant(int32_t{parts.parts}));
        // A message that is to be sent at once also records who submitted it and when; in other
        // states these columns are not written. The time equals smsm_Modified because now was read
        // once.
        if (data.CurrentStatus == ::sms::PendingSend) {
          put(L"smsm_SubmitterId", Variant(int32_t{user}));
          put(L"smsm_Submitted", Variant::from_date(now));
        }
        // On failure the new message is released with its pointer and result is not written, so
        // the caller receives an object just with S_OK.
        HRESULT hr = item->Validate();
        if (FAILED(hr)) return hr;
        *result = message.detach();
        return S_OK;
      },
      iid_of<ISMSTemplate>());
}

// Links the class id to the creator of the template object.
void UseSmsTemplates() { ServeClass(CLSID_CoSMSTemplate, &CPtxComObject<CCoSMSTemplate>::CreateInstance); }

}  // namespace nimbex
