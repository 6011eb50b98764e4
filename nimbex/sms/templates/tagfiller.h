// CSMSTagFiller fills the tags of an SMS text: every catalogue tag
// ("[Group::Field]", varimo/crmtags.h) found in the text is replaced by that
// field's value for the objects the message is about, which the filler loads
// from the host by class id: the addressed party (contractor, contact person,
// user, institution, partner or employee), a CRM task, a transaction, a due
// or a document, and the current user, the company and the date and time.
//
// Use: SetText, then (for another recipient) InvalidateObjects and SetObject
// calls, then GetResult. The objects are loaded on the first tag value after
// construction or InvalidateObjects and kept for later texts; a text is filled
// once per SetText.
//
// Filling is one pass over the text as given: each tag is replaced by its
// value and the value is never searched for tags, so text typed by someone
// (a name holding a tag's full text) stays literal. A plain value gets only
// the white-space steps of the HTML cleaner (a multi-line address becomes one
// line) and keeps its "<", "&" and ";"; a table a provider builds (the
// task's clients, a document's goods) has its cell texts escaped and goes
// through the whole cleaner, one line per row with " | " between cells.
//
// A tag whose provider fails is removed; one that fails or comes out empty
// sets the at-least-one-empty-tag flag. Text that only looks like a tag
// stays. No message is shown. A filler is used by one thread at a time.
//
// Narrow texts (the HTML tables, the formats) are UTF-8.
#pragma once

#include <functional>
#include <string>

#include "platform/com/com.h"
#include "platform/db/ado.h"
#include "varimo/crmtags.h"
#include "varimo/text.h"

struct IPtxItem;
namespace host::tags {
class CrmTaskData;
}

namespace nimbex::sms {

// Kinds of SetObject.
enum TagObjectKind : LONG {
  kTagDue = 5,
  kTagDocument = 6,
  kTagPartner = 72,
  kTagEmployee = 101,
  kTagInstitution = 193,
  kTagCrmTask = 801,
  kTagTransaction = 802,
  kTagUser = 812,
  kTagClientAddress = 813,
};

// Party types: 151, 820 and 821 contractors, 249 a contact person, then
// 812 user, 193 institution, 72 partner, 101 employee.
enum TagPartyType : LONG {
  kPartyContractor = 151,
  kPartyContractorA = 820,
  kPartyContractorB = 821,
  kPartyContactPerson = 249,
  kPartyUser = 812,
  kPartyInstitution = 193,
  kPartyPartner = 72,
  kPartyEmployee = 101,
};

struct ClientKind;

class CSMSTagFiller {
 public:
  CSMSTagFiller();
  ~CSMSTagFiller();
  CSMSTagFiller(const CSMSTagFiller&) = delete;
  CSMSTagFiller& operator=(const CSMSTagFiller&) = delete;

  void SetText(const std::wstring& text);
  void InvalidateObjects();
  void SetObject(LONG kind, LONG id);
  // The filled text; fills it first when it is empty.
  std::wstring GetResult();
  void Fill();
  bool AtLeastOneEmptyTag() const { return empty_tag_; }

  HRESULT GetTagValue(CrmTag tag, std::wstring& value);

  // The local time for the date group and the tables (the system clock by default).
  void SetClock(std::function<DATE()> now) { now_ = std::move(now); }

  // HTML table mark-up, appended to the builder as it stands.
  static void HtmlTableBegin(CStringBuilder& b);
  static void HtmlRowBegin(CStringBuilder& b);
  // The text is escaped (EscapeHtml) before it is put in the cell.
  static void HtmlCell(std::string_view text, CStringBuilder& b, int alignment);
  static void HtmlHeaderCell(std::string_view text, CStringBuilder& b);
  static void HtmlRowEnd(CStringBuilder& b);
  static void HtmlTableEnd(CStringBuilder& b);
  // The amount in the user's locale (CLocaleInfo, 2 decimals), in a cell.
  static void HtmlCurrencyCell(CY value, CStringBuilder& b, int alignment);

 private:
  HRESULT FillTag(CrmTag tag, std::wstring& value, bool& found);
  HRESULT LoadObjects();
  HRESULT EnsureObject(LONG kind);
  HRESULT LoadParty(LONG type, LONG id);
  HRESULT LoadCurrentUser();
  HRESULT LoadCrmTask(LONG id);
  HRESULT LoadTransaction(LONG id);
  HRESULT LoadDue();
  HRESULT LoadDocument();
  HRESULT LoadCompany();
  HRESULT GetNowTagValue(CrmTag tag, std::wstring& value);

  // Parties and people.
  HRESULT GetPartyTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetContractorTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetContactPersonTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetUserTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetInstitutionTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetPartnerTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetEmployeeTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetCurrentUserTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetPersonTagValue(CrmTag tag, std::wstring& value, LONG kind);
  HRESULT GetClientTagValue(CrmTag tag, std::wstring& value, const ClientKind& kind,
                            const std::function<HRESULT(CrmTag, db::Recordset*, com::Variant&)>& own);
  HRESULT GetAddressTagValue(CrmTag tag, com::Variant& value, IUnknown* object, LONG dataSet, bool present);

  // CRM tasks and transactions.
  HRESULT GetCrmTaskTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetTransactionTagValue(CrmTag tag, std::wstring& value);
  HRESULT BuildTaskClientsTable(host::tags::CrmTaskData& task, std::wstring& value);
  HRESULT BuildDocumentItemsTable(LONG documentId, std::wstring& value);

  // Dues, documents and the company.
  HRESULT GetDueTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetDocumentTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetRecipientTagValue(CrmTag tag, std::wstring& value);
  HRESULT GetCompanyTagValue(CrmTag tag, std::wstring& value);

  DATE Now() const;

  std::wstring text_, result_;
  LONG party_id_ = 0, party_type_ = 0;
  LONG transaction_id_ = 0, task_id_ = 0, due_id_ = 0, document_id_ = 0;
  com::ComPtr<IPtxItem> party_, recipient_;
  HRESULT recipient_hr_ = E_FAIL;
  LONG recipient_id_ = 0;
  com::ComPtr<IPtxItem> transaction_, task_, due_, document_, company_, user_;
  bool loaded_ = false;
  bool empty_tag_ = false;
  bool filled_ = false;
  // Set by a provider whose value is an HTML table it built.
  bool html_value_ = false;
  std::function<DATE()> now_;
};

// "%d dzień/dni", " %d godz.", " %d min." of the span; "brak" for equal
// dates; empty when either is 0, start is after end or the span is under a
// minute.
std::string FormatDuration(DATE start, DATE end);
std::string TaskPriorityName(LONG priority);
std::string TaskStatusName(LONG status);
// The first column of the first row of the query on the write connection;
// NULL when it gives no row.
HRESULT QueryFirstValue(const std::wstring& sql, com::Variant& value);
// The amount as the tags write it: "." and 2 decimals, no thousands separator.
std::wstring AmountText(CY value);

}  // namespace nimbex::sms
