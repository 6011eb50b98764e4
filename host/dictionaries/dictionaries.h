// The host's dictionaries that the modules' add buttons open: the numbering
// formats ({F0E26E7F-...}, host_FormatNumeracji: a name and a pattern of the
// numbering component, of a document kind), the categories ({FD63F49B-...},
// sl_Kategoria: a name) and the SMS categories ({BA8F3AD1-...},
// sl_KategorieSMS: a name, made active) and the document texts
// ({B31290E8-...}, sl_PavTrescDok: a name and the text). Each entry is a business object on
// CComPtxObject over its row with a small window of its own (the name, and
// for a format its pattern), so that an add button can make one and offer
// it: New takes the creation value as the format's kind (VT_I4; a category
// ignores it), Validate requires the name (and the pattern), the text is the
// name. A document text ignores its creation value (the text kind): the
// table holds the texts of every kind.
#pragma once

#include <vector>

#include "base/object/object.h"
#include "host/itf/dictionaries.h"

namespace host::dictionaries {

inline constexpr CLSID CLSID_NumberingFormats = CLSID_HostNumberingFormats;
inline constexpr CLSID CLSID_Categories = CLSID_HostCategories;
inline constexpr CLSID CLSID_SmsCategories = CLSID_HostSmsCategories;
inline constexpr CLSID CLSID_DocumentTexts = CLSID_HostDocumentTexts;

// Controls of an entry's window.
inline constexpr UINT kNameCtrl = 2001, kPatternCtrl = 2002, kTextCtrl = 2003, kKindCtrl = 2004;
inline constexpr wchar_t kDefaultPattern[] = L"{N}/{MM}/{RRRR}";

struct DictionaryKind {
  CLSID clsid;
  LONG lockType;
  const wchar_t* alias;
  const wchar_t* table;
  const wchar_t* key;
  const wchar_t* name;
  const wchar_t* pattern;     // null: none
  const wchar_t* kindColumn;  // null: none
  const wchar_t* caption;
  const wchar_t* activeColumn = nullptr;  // set to 1 in a new entry; null: none
  const wchar_t* textColumn = nullptr;    // an optional long text; null: none
  // The kind column is chosen in the window among the employment-contract
  // kinds (a new entry is of kind 1) rather than given at creation.
  bool contractKindChoice = false;
};

const DictionaryKind& NumberingFormatKind();
const DictionaryKind& CategoryKind();
const DictionaryKind& SmsCategoryKind();
const DictionaryKind& DocumentTextKind();
const DictionaryKind& BillTextKind();
const DictionaryKind& CivilContractTextKind();
const DictionaryKind& EmploymentContractTextKind();

class CHostDictionaryEntry : public CComPtxObject {
 public:
  explicit CHostDictionaryEntry(const DictionaryKind& kind);
  const DictionaryKind& Kind() const { return kind_; }

  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;
  HRESULT GetText(LONG unused, BSTR* text) override;
  LONG ShowDialog(HWND parent) override;

 private:
  const DictionaryKind& kind_;
  PTX_TABLE_DESCRIPTOR descriptor_;
};

// The classes in the program's class table: the cookies.
std::vector<DWORD> register_dictionaries();

}  // namespace host::dictionaries
