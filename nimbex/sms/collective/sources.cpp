// The recipient sources of the collective sending and the wizard's data.
#include "nimbex/sms/collective/collective.h"

#include "nimbex/sms/messages/codes.h"
#include "nimbex/sync/tools.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;

namespace {

// Loads the recipients for the chosen ids and keeps them twice: as SmsRecipientData entries for
// the logic and as rows of an in-memory record set for the grid. Each source class supplies its
// own query and a function that maps a row to a recipient; LoadGroups runs the query, and
// CollectPhones folds the rows of one key, one per phone, into a single recipient.
// CSMSSendCollectivelyData owns the source together with the template and the options, counts the
// messages to come and tells whether the template differs from its stored form.
constexpr LONG kListFieldAttributes = db::adFldUpdatable | db::adFldMayBeNull;

Variant Field(db::Recordset& rs, const wchar_t* column) { return Variant(rs.Fields()->Item(column)->Value()); }

// Empty and null become 0, so the id fields hold a number even where an outer join found nothing.
Variant AsLong(const Variant& v) { return Variant(int32_t{v.is_empty_or_null() ? 0 : v.to_long()}); }

// Anything but a true VT_BOOL counts as false, including the null that an outer join gives for a
// missing phone.
bool IsTrue(const Variant& v) { return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE; }

LONG LongOf(const Variant& v) { return v.is_empty_or_null() ? 0 : v.to_long(); }

std::wstring TextOf(const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

}  // namespace

void InitSmsRecipientData(SmsRecipientData& r) { r = SmsRecipientData(); }

// Builds the text for the list's phone column: the numbers 111 and 222 give "111, 222", and no
// phones give an empty text.
std::wstring JoinPhoneNumbers(const std::vector<SmsPhoneEntry>& phones) {
  std::wstring text;
  for (const auto& p : phones) {
    if (!text.empty()) text += L", ";
    text += TextOf(p.PhoneNumber);
  }
  return text;
}

// Builds a record set with no connection behind it. That takes a client-side cursor, and the
// fields have to be appended before Open. The grid columns and ChangePhoneNumbers use these field
// names, so a rename must be made there too.
ISMSSendObject::ISMSSendObject(LONG kind) : kind_(kind) {
  list_ = db::Recordset::Create();
  list_->CursorLocation(db::adUseClient);
  auto f = list_->Fields();
  f->Append(L"ObjectId", db::adInteger, 4, kListFieldAttributes);
  f->Append(L"RecipientId", db::adInteger, 4, kListFieldAttributes);
  f->Append(L"RecipientAddressId", db::adInteger, 4, kListFieldAttributes);
  // Any name and any number of phones fit.
  f->Append(L"RecipientName", db::adLongVarWChar, 0, kListFieldAttributes);
  f->Append(L"RecipientType", db::adInteger, 4, kListFieldAttributes);
  f->Append(L"PhoneNumbers", db::adLongVarWChar, 0, kListFieldAttributes);
  list_->Open();
}

ISMSSendObject::~ISMSSendObject() = default;

// Returns the first match or null. The pointer leads into recipients_, so it should not be kept
// while recipients are being added.
SmsRecipientData* ISMSSendObject::Find(LONG objectId) {
  for (auto& r : recipients_)
    if (LongOf(r.ObjectId) == objectId) return &r;
  return nullptr;
}

// Mirrors one recipient into the list. The row is a copy, so a later change to the recipient's
// phones has to be written into the list separately.
void ISMSSendObject::AppendRecipientRow(const SmsRecipientData& r, const std::wstring& phones) {
  list_->AddNew();
  auto f = list_->Fields();
  f->Item(L"ObjectId")->Value(r.ObjectId);
  f->Item(L"RecipientId")->Value(r.RecipientId);
  f->Item(L"RecipientAddressId")->Value(r.RecipientAddressId);
  f->Item(L"RecipientType")->Value(r.RecipientType);
  f->Item(L"RecipientName")->Value(Variant(TextOf(r.RecipientName)));
  f->Item(L"PhoneNumbers")->Value(Variant(phones));
  list_->Update();
}

// Expects rs on the first row of a recipient whose ObjectId was taken from keyColumn. It leaves rs
// on the first row of the next recipient or at the end.
std::wstring ISMSSendObject::CollectPhones(db::Recordset& rs, SmsRecipientData& r, const wchar_t* keyColumn) {
  const LONG key = LongOf(r.ObjectId);
  for (;;) {
    const Variant phoneId = Field(rs, L"tel_Id");
    // A null phone id is the outer join's row for a recipient without phones; it adds nothing, but
    // the recipient stays in the list.
    if (!phoneId.is_empty_or_null()) {
      // With an SMS phone A and a primary phone B, only A is taken, because A comes first and the
      // list is no longer empty when B is read. With no SMS phone, a primary fax is passed over
      // and the first primary phone that is no fax is taken alone.
      const bool sms = IsTrue(Field(rs, L"tel_SMS"));
      const bool primary = IsTrue(Field(rs, L"tel_Podstawowy"));
      const bool fax = IsTrue(Field(rs, L"tel_Faks"));
      // Every phone for SMS (they come first); without one, the primary phone that is no fax.
      if (sms || (primary && !fax && r.Phones.empty()))
        r.Phones.push_back({AsLong(phoneId), Variant(TextOf(Field(rs, L"tel_Numer")))});
    }
    // Moving on before the key is compared means that each call uses up at least one row, which is
    // what lets the loop in LoadGroups end.
    rs.MoveNext();
    if (rs.EndOfFile()) break;
    const Variant next = Field(rs, keyColumn);
    if (next.is_empty_or_null() || next.to_long() != key) break;
  }
  return JoinPhoneNumbers(r.Phones);
}

// The base must end with a space, since WHERE is attached directly. The order has to sort by
// keyColumn and then put SMS phones first, or CollectPhones would split recipients and pick the
// wrong phones. The fill function must set ObjectId from the key.
void ISMSSendObject::LoadGroups(const std::wstring& base, const wchar_t* keyColumn, const std::wstring& order,
                                const std::vector<LONG>& ids,
                                const std::function<void(db::Recordset&, SmsRecipientData&)>& fill) {
  // Without ids there is nothing to put in the IN list, so no query is run.
  if (ids.empty()) return;
  auto connection = CRtInstance::GetConnection();
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(base + L"WHERE " + BuildInListFromRange(keyColumn, ids) + order, connection.get(), db::adOpenStatic,
           db::adLockReadOnly, db::adCmdText);
  if (rs->RecordCount() <= 0) return;
  rs->MoveFirst();
  // There is no MoveNext here because CollectPhones moves the record set past the rows it has
  // read.
  while (!rs->EndOfFile()) {
    SmsRecipientData r;
    InitSmsRecipientData(r);
    fill(*rs, r);
    r.RecipientName = Variant(TextOf(r.RecipientName));
    const std::wstring phones = CollectPhones(*rs, r, keyColumn);
    recipients_.push_back(r);
    AppendRecipientRow(r, phones);
  }
}

// The ids are address ids. RecipientAddressId receives the address type, not adr_Id, which goes
// into ObjectId instead.
void CSMSSendObjectClient::Load(const std::vector<LONG>& ids) {
  LoadGroups(L"SELECT adr_Id, adr_IdObiektu, adr_TypAdresu, adr_Nazwa, tel_Id, tel_Numer, tel_SMS, tel_Faks, "
             L"tel_Podstawowy FROM adr__Ewid LEFT JOIN tel__Ewid ON adr_Id = tel_IdAdresu ",
             L"adr_Id", L" ORDER BY adr_Id, tel_SMS DESC", ids, [](db::Recordset& rs, SmsRecipientData& r) {
               const LONG type = LongOf(Field(rs, L"adr_TypAdresu"));
               r.RecipientId = AsLong(Field(rs, L"adr_IdObiektu"));
               r.RecipientAddressId = Variant(int32_t{type});
               r.RecipientType = Variant(int32_t{AddressTypeToRecipientKind(type)});
               r.RecipientName = Field(rs, L"adr_Nazwa");
               r.ObjectId = AsLong(Field(rs, L"adr_Id"));
               r.ObjectType = Variant(int32_t{MapObjectTypeToRecipientType(type)});
             });
}

// The ids are documents, and the recipient is the payer, found through addresses of type 1, so the
// recipient type is fixed at 1. Two documents of one payer stay two recipients, because the
// grouping is by document.
void CSMSSendObjectDocument::Load(const std::vector<LONG>& ids) {
  LoadGroups(L"SELECT dok_Id, adr_IdObiektu, adr_Nazwa, tel_Id, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy "
             L"FROM dok__Dokument LEFT JOIN adr__Ewid ON adr_TypAdresu=1 AND dok_PlatnikId=adr_IdObiektu "
             L"LEFT JOIN tel__Ewid ON adr_Id = tel_IdAdresu ",
             L"dok_Id", L" ORDER BY dok_Id, tel_SMS DESC", ids, [](db::Recordset& rs, SmsRecipientData& r) {
               r.RecipientId = AsLong(Field(rs, L"adr_IdObiektu"));
               r.RecipientAddressId = Variant(int32_t{1});
               r.RecipientType = Variant(int32_t{1});
               r.RecipientName = Field(rs, L"adr_Nazwa");
               r.ObjectId = AsLong(Field(rs, L"dok_Id"));
               r.ObjectType = Variant(int32_t{kCollectiveDocumentKind});
             });
}

// The ids are finance entries, each with the address it refers to. The type comes from the entry
// and not from the address.
void CSMSSendObjectDue::Load(const std::vector<LONG>& ids) {
  LoadGroups(L"SELECT nzf_Id, nzf_TypObiektu, adr_TypAdresu, adr_IdObiektu, adr_Nazwa, tel_Id, tel_Numer, tel_SMS, "
             L"tel_Faks, tel_Podstawowy FROM nz__Finanse LEFT JOIN adr__Ewid ON adr_Id = nzf_IdAdresu "
             L"LEFT JOIN tel__Ewid ON adr_Id = tel_IdAdresu ",
             L"nzf_Id", L" ORDER BY nzf_Id, tel_SMS DESC", ids, [](db::Recordset& rs, SmsRecipientData& r) {
               const LONG party = LongOf(Field(rs, L"nzf_TypObiektu"));
               r.RecipientId = AsLong(Field(rs, L"adr_IdObiektu"));
               r.RecipientAddressId = AsLong(Field(rs, L"adr_TypAdresu"));
               // Types 1 to 4 are taken over and everything else becomes 0: a 3 stays 3 and a 7
               // gives 0, which the recipients grid lists as unknown.
               r.RecipientType = Variant(int32_t{party >= 1 && party <= 4 ? party : 0});
               r.RecipientName = Field(rs, L"adr_Nazwa");
               r.ObjectId = AsLong(Field(rs, L"nzf_Id"));
               r.ObjectType = Variant(int32_t{kCollectiveDueKind});
             });
}

// Picks the class by kind and loads it through the base class. An unsupported kind gives a null
// pointer, which is why users of the source test it first.
std::unique_ptr<ISMSSendObject> MakeSmsSendObject(LONG kind, const std::vector<LONG>& ids) {
  std::unique_ptr<ISMSSendObject> source;
  if (kind >= 1 && kind <= 4)
    source = std::make_unique<CSMSSendObjectClient>(kind);
  else if (kind == kCollectiveDueKind)
    source = std::make_unique<CSMSSendObjectDue>();
  else if (kind == kCollectiveDocumentKind)
    source = std::make_unique<CSMSSendObjectDocument>();
  if (source) source->Load(ids);
  return source;
}

CSMSSendCollectivelyData::CSMSSendCollectivelyData(const std::vector<LONG>& ids, LONG kind)
    : source(MakeSmsSendObject(kind, ids)) {}

CSMSSendCollectivelyData::~CSMSSendCollectivelyData() = default;

// One message goes to each phone, so two ticked recipients with two phones and one phone count as
// 3; unticked recipients add nothing.
LONG CSMSSendCollectivelyData::CountTotal() const {
  LONG n = 0;
  if (source)
    for (const auto& r : source->Recipients())
      if (r.Selected) n += static_cast<LONG>(r.Phones.size());
  return n;
}

// Loads a second copy by id and lets the working template compare itself with it, so changes made
// in the wizard do not affect the stored side. Any failure throws; in particular, a template that
// no longer loads throws even when there is no working template.
bool CSMSSendCollectivelyData::TemplateDiffers(LONG templateId) const {
  ComPtr<IPtxItem> stored;
  com::throw_if_failed(
      CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, stored.put_void()));
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
  com::throw_if_failed(stored->Load(factory.get(), Variant(int32_t{templateId})));
  // With no working template there is nothing that could be equal to the stored one.
  if (!tmpl) return true;
  VARIANT_BOOL same = VARIANT_TRUE;
  com::throw_if_failed(tmpl->EquivalentData(stored.get(), &same));
  return same == VARIANT_FALSE;
}

}  // namespace nimbex
