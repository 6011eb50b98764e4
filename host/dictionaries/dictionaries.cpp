/*
 * Implements the entries of several simple dictionaries with one business object class and one
 * window class, both driven by a constant DictionaryKind that names the table, its columns and the
 * lock type. A null column in the kind switches off the matching control, starting value and
 * check, so a new dictionary needs mainly a new kind and a place in register_dictionaries. The
 * factories registered there create an entry for their kind; InitNew fills its starting values,
 * ShowDialog opens the window over its row, and Validate decides whether the row may be saved.
 */
#include "host/dictionaries/dictionaries.h"

#include "host/dictionaries/dictwindow.h"

#include "base/service/objectdlg.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_exchange.h"
#include "varimo/fillers.h"

namespace host::dictionaries {

using com::Variant;
using ::ui::Kind;

namespace {

constexpr wchar_t kNoName[] = L"Należy podać nazwę.";
constexpr wchar_t kNoPattern[] = L"Należy podać wzorzec numeracji.";

// The window of one entry: its name and, for a format, its pattern.
class CEntryDlg : public CPtxObjectDlg {
 public:
  // Template runs while the base class is being built, before entry_ is set. That is why it is
  // static and takes the kind from the constructor's parameter.
  CEntryDlg(CHostDictionaryEntry& entry, ::ui::CWnd* parent)
      : CPtxObjectDlg(entry.GetUnknown(), Template(entry.Kind()), parent), entry_(entry) {}
  void OnLoadData(CPtxDataExchange& dx) override {
    CPtxFields f(entry_.GetRecordset(0).get());
    DLX_Text(dx, kNameCtrl, f, entry_.Kind().name);
    // The conditions here must match those in Template and OnSaveData, or a field would be
    // exchanged with a control that was not created.
    if (entry_.Kind().pattern) DLX_Text(dx, kPatternCtrl, f, entry_.Kind().pattern);
    if (entry_.Kind().textColumn) DLX_Text(dx, kTextCtrl, f, entry_.Kind().textColumn);
    if (entry_.Kind().contractKindChoice) {
      // Emptied first so that loading again does not double the items, and filled before
      // DLX_CBIdent, which needs the items to select the stored kind.
      CB_ResetContent(dx, kKindCtrl);
      CB_FillRodzajUmowyPrac(dx, kKindCtrl);
      DLX_CBIdent(dx, kKindCtrl, f, entry_.Kind().kindColumn);
    }
  }
  void OnSaveData(CPtxDataExchange& dx) override {
    CPtxFields f(entry_.GetRecordset(0).get());
    DSX_Text(dx, kNameCtrl, f, entry_.Kind().name);
    if (entry_.Kind().pattern) DSX_Text(dx, kPatternCtrl, f, entry_.Kind().pattern);
    if (entry_.Kind().textColumn) DSX_Text(dx, kTextCtrl, f, entry_.Kind().textColumn);
    // Stored as VT_I4, the type InitNew gives this column.
    if (entry_.Kind().contractKindChoice) DSX_CBIdent(dx, kKindCtrl, f, entry_.Kind().kindColumn, VT_I4);
  }

 private:
  static ::ui::DialogTemplate Template(const DictionaryKind& kind) {
    ::ui::DialogTemplate t;
    t.caption = kind.caption;
    // Each label stands directly before its control: the key marked by & in a static text moves
    // the focus to the control that follows it.
    t.controls = {{Kind::Static, IDC_STATIC, L"&Nazwa:"}, {Kind::Edit, kNameCtrl, L"", WS_TABSTOP}};
    if (kind.pattern) {
      t.controls.emplace_back(Kind::Static, IDC_STATIC, L"&Wzorzec:");
      t.controls.emplace_back(Kind::Edit, kPatternCtrl, L"", WS_TABSTOP);
    }
    if (kind.contractKindChoice) {
      t.controls.emplace_back(Kind::Static, IDC_STATIC, L"&Rodzaj umowy:");
      t.controls.emplace_back(Kind::ComboBox, kKindCtrl, L"", CBS_DROPDOWNLIST | WS_TABSTOP);
    }
    if (kind.textColumn) {
      t.controls.emplace_back(Kind::Static, IDC_STATIC, L"&Treść:");
      t.controls.emplace_back(Kind::Edit, kTextCtrl, L"", ES_MULTILINE | WS_TABSTOP);
    }
    t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
    t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
    return t;
  }
  // Borrowed: the entry must outlive the window, as it does in ShowDialog, where the window is a
  // local.
  CHostDictionaryEntry& entry_;
};

}  // namespace

const DictionaryKind& NumberingFormatKind() {
  // A function-local static is built on the first call and lives until the program ends. Entries
  // keep a reference to it and factories a pointer, so a kind must not be a temporary.
  static const DictionaryKind k{CLSID_NumberingFormats, 3001, L"FormatNumeracji", L"host_FormatNumeracji", L"hfn_Id",
                                L"hfn_Nazwa", L"hfn_Wzorzec", L"hfn_Rodzaj", L"Format numeracji"};
  return k;
}

const DictionaryKind& SmsCategoryKind() {
  // The values go by position: the two nulls are pattern and kindColumn, and the one after the
  // caption is activeColumn.
  static const DictionaryKind k{CLSID_SmsCategories, 1094, L"KategorieSMS", L"sl_KategorieSMS", L"slks_Id",
                                L"slks_CategoryName", nullptr, nullptr, L"Kategoria SMS", L"slks_Active"};
  return k;
}

const DictionaryKind& CategoryKind() {
  static const DictionaryKind k{CLSID_Categories, 171, L"Kategoria", L"sl_Kategoria", L"kat_Id", L"kat_Nazwa",
                                nullptr, nullptr, L"Kategoria"};
  return k;
}

const DictionaryKind& DocumentTextKind() {
  // The null after the caption skips activeColumn, so that td_Tresc lands in textColumn.
  static const DictionaryKind k{CLSID_DocumentTexts, 1051, L"TrescDok", L"sl_PavTrescDok", L"td_Id", L"td_Nazwa",
                                nullptr, nullptr, L"Treść dokumentu", nullptr, L"td_Tresc"};
  return k;
}

const DictionaryKind& BillTextKind() {
  static const DictionaryKind k{CLSID_HostBillTexts, 1038, L"SzablonRachunku", L"sl_SzablonRachunku", L"sr_Id",
                                L"sr_Nazwa", nullptr, nullptr, L"Treść rachunku", nullptr, L"sr_Tekst"};
  return k;
}

const DictionaryKind& CivilContractTextKind() {
  static const DictionaryKind k{CLSID_HostCivilContractTexts, 1036, L"SzablonUmowyCP", L"sl_SzablonUmowyCP",
                                L"sucp_Id", L"sucp_Nazwa", nullptr, nullptr, L"Treść umowy cywilnoprawnej", nullptr,
                                L"sucp_Tekst"};
  return k;
}

const DictionaryKind& EmploymentContractTextKind() {
  // sup_Rodzaj is the kind column, and the closing true makes it a choice in the window instead of
  // a value given at creation.
  static const DictionaryKind k{CLSID_HostEmploymentContractTexts, 1037, L"SzablonUmowyOPrace",
                                L"sl_SzablonUmowyOPrace", L"sup_Id", L"sup_Nazwa", nullptr, L"sup_Rodzaj",
                                L"Treść umowy o pracę", nullptr, L"sup_Tekst", true};
  return k;
}

CHostDictionaryEntry::CHostDictionaryEntry(const DictionaryKind& kind)
    : kind_(kind),
      descriptor_{.index = 0, .kind = PTX_DATASET_MAIN, .alias = kind.alias, .table = kind.table, .key = kind.key,
                  .columns = L"*"} {
  // The descriptor is a member, so the pointer stays valid for the life of the entry.
  SetTableDescriptors(&descriptor_, 1);
  SetObjectType(kind.lockType);
}

HRESULT CHostDictionaryEntry::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kind_.clsid;
  return S_OK;
}

HRESULT CHostDictionaryEntry::InitNew(const VARIANT& creation) {
  HRESULT hr = S_OK;
  // Tested before kindColumn alone, because a kind chosen in the window has a kind column too and
  // would otherwise demand a creation value. Such an entry starts as kind 1 whatever the caller
  // passes.
  if (kind_.contractKindChoice) {
    hr = PutFieldVariant(kind_.kindColumn, Variant(int32_t{1}));
  } else if (kind_.kindColumn) {
    Variant k;
    // For a numbering format 3 is accepted, while a text such as "trzy" does not convert and ends
    // in E_INVALIDARG.
    if (FAILED(Variant(creation).change_type(VT_I4, &k)))
      return com::set_error_info(E_INVALIDARG, L"the kind of a numbering format is a number", IID_IPtxItem);
    hr = PutFieldVariant(kind_.kindColumn, k);
  }
  // Each further value is set only if the steps before it succeeded, so the first error is the one
  // returned.
  if (SUCCEEDED(hr) && kind_.pattern) hr = PutFieldVariant(kind_.pattern, Variant(kDefaultPattern));
  if (SUCCEEDED(hr) && kind_.activeColumn) hr = PutFieldVariant(kind_.activeColumn, Variant(true));
  // Turns other success codes into plain S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CHostDictionaryEntry::Validate() {
  RequireField(kind_.name, 0, kNameCtrl, kNoName);
  // Runs even when the name is missing, and the result is taken after both checks.
  if (kind_.pattern) RequireField(kind_.pattern, 0, kPatternCtrl, kNoPattern);
  return Errors().Result();
}

HRESULT CHostDictionaryEntry::GetText(LONG, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  // The output is already null at this point, so a failed read leaves nothing to free. A missing
  // name gives an empty string rather than an error, and detach passes the string to the caller,
  // who must free it.
  Variant v;
  HRESULT hr = GetFieldVariant(kind_.name, &v);
  if (FAILED(hr)) return hr;
  *text = com::Bstr(v.is_empty_or_null() ? std::wstring() : v.to_wstring()).detach();
  return S_OK;
}

LONG CHostDictionaryEntry::ShowDialog(HWND parent) {
  CEntryDlg dlg(*this, ::ui::CWnd::FromHandle(parent));
  return static_cast<LONG>(dlg.DoModal());
}

std::vector<DWORD> register_dictionaries() {
  std::vector<DWORD> cookies;
  // The lambda copies the pointer k, not the kind. This is sound because each kind is a static
  // that outlives the registration.
  for (const DictionaryKind* k : {&NumberingFormatKind(), &CategoryKind(), &SmsCategoryKind(), &DocumentTextKind(),
                                  &BillTextKind(), &CivilContractTextKind(), &EmploymentContractTextKind()})
    cookies.push_back(com::register_class(k->clsid, L"", L"", [k](REFIID riid, void** ppv) -> HRESULT {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      // Creating the entry can throw, and guard keeps an exception from leaving through the COM
      // call.
      return com::guard([&]() -> HRESULT {
        // The local pointer holds the entry during QueryInterface: if the interface is refused the
        // entry is released here, otherwise the caller's reference keeps it alive.
        com::ComPtr<CHostDictionaryEntry> entry(new CPtxComObject<CHostDictionaryEntry>(*k));
        return entry->GetUnknown()->QueryInterface(riid, ppv);
      });
    }));
  // These cookies join the same list, so revoking the whole list removes everything registered
  // here.
  cookies.push_back(register_dictionary_window());
  cookies.push_back(register_dictionary_object());
  return cookies;
}

}  // namespace host::dictionaries
