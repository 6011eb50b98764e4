// CRtfTagFiller: fills the tags of an RTF template (contract and bill texts)
// from the records of an object. A template is 8-bit text in the Windows-1250
// code page; a tag stands in double angle brackets ("<<kwota zlecenia>>").
// Which tags exist and where each takes its value from is the content of
// pl_Tag: the tag's text, a group, an item of that group and a column of the
// record found there. The groups are numbered records: 0 the company (the
// host's data object of kind 153), 1 the employee with address and primary
// bank account, both loaded by the filler; 2 the employment contract (item
// 0) and its pay components (item 1), 3 the civil-law contract, 4 the bill,
// all three handed in by the caller.
//
// One pass from left to right over the "<<...>>" tags of the template: a tag
// of pl_Tag is replaced by its value and the scan goes on after it, so an
// inserted value is never scanned again and the order of the pl_Tag rows
// does not matter (of two rows of one text the lower tag_Id holds); a
// "<<...>>" that no row names stays as it is. A tag whose
// record is missing or empty is removed. Values are escaped for RTF ("\",
// "{" and "}" with a backslash, a line break as \par, a character outside
// Windows-1250 as \uN?). A currency value is shown with two decimals and
// "PLN"; NULL is empty text. Three tags behave on their own: the pay
// components' list ("<<skladnik dazirizedaror>>", letter case ignored) and
// the two amounts followed by their amount in words ("<<kwota do wyplaty>>",
// "<<kwota zlecenia>>", letter case significant).
//
// Usage: construct with the data provider (the factory the object was
// loaded through, which also answers IPtxInstance) and the employee id,
// AddSource for the groups the caller offers, FillTags, destroy.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace vedor::payroll {

inline constexpr LONG kCompanyDataKind = 153;
inline constexpr wchar_t kTagComponents[] = L"<<skladnik dazirizedaror>>";
inline constexpr wchar_t kTagPayAmount[] = L"<<kwota do wyplaty>>";
inline constexpr wchar_t kTagContractAmount[] = L"<<kwota zlecenia>>";

class CRtfTagFiller {
 public:
  CRtfTagFiller(IUnknown* provider, LONG employeeId);
  ~CRtfTagFiller();
  CRtfTagFiller(const CRtfTagFiller&) = delete;
  CRtfTagFiller& operator=(const CRtfTagFiller&) = delete;

  // Stores the record as item of group; groups and items grow to reach it
  // (numbers from 0 to 1023; others store nothing).
  void AddSource(db::Recordset* rs, LONG group, LONG item);
  // Fills the text of the stream in place. An empty pl_Tag leaves the stream
  // untouched; a failure leaves it as it was, positioned at its start. The
  // text ends at its first NUL byte.
  HRESULT FillTags(IStream* stream);

 private:
  // The tag table and groups 0 and 1, once.
  HRESULT LoadBaseSources();
  db::Recordset* Source(LONG group, LONG item) const;
  std::string ValueOf(const std::wstring& tag, const std::wstring& column, db::Recordset* source) const;

  com::ComPtr<IUnknown> provider_;
  LONG employee_;
  com::ComPtr<db::Recordset> tags_;
  std::vector<std::vector<com::ComPtr<db::Recordset>>> groups_;
};

// The text as it goes into RTF: Windows-1250 bytes, escaped as above.
std::string RtfEscape(std::wstring_view text);
// "1 234,56 PLN".
std::wstring CurrencyTagText(CY value);

// Texts of 8-bit text columns and the RTF bytes of a stream: the column
// holds the template as text, the stream its Windows-1250 bytes (characters
// outside it as \uN?).
HRESULT TextToStream(const com::Variant& text, IStream** stream);
HRESULT StreamToText(IStream* stream, std::wstring* text);

// The employment contract's text filler (the contract's validation): the
// template's bytes come as the UTF-8 of its column and go back so, filled
// in the code page with the contract as group 2 item 0 and its pay
// components as item 1.
HRESULT FillEmploymentContractText(IUnknown* provider, LONG employeeId, db::Recordset* contract,
                                   db::Recordset* components, IStream* text);

}  // namespace vedor::payroll
