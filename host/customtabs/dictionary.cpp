/*
 * Provides the dictionary service and the entry objects it points to. GetEntryClass answers with
 * CLSID_DictionaryEntry and the dictionary id as creation value, and Entry::InitNew passes that id
 * to the shared entry base unless SetDictionary named another. One process-wide DictionaryRules
 * steers the entries' refusals and records the service's calls, and registering the classes resets
 * it.
 */
#include "host/customtabs/dictionary.h"

#include "host/dictionaries/dictionaries.h"
#include "host/dictionaries/dictwindow.h"
#include "host/itf/service.h"
#include "varimo/rtinstance.h"
#include "platform/com/classtable.h"
#include "platform/com/object.h"

namespace host::customtabs {

namespace {

// The static is built on first use and outlives the entries, so the reference given to the base
// constructor stays valid.
const dictionaries::DictionaryKind& EntryKind() {
  static const dictionaries::DictionaryKind k{CLSID_DictionaryEntry, 0, L"PozycjaSlownika", L"fo_SlownikPozycja",
                                              L"fsp_Id", L"fsp_Nazwa", nullptr, L"fsp_IdSlownika",
                                              L"Pozycja słownika"};
  return k;
}

class Entry : public CComPtxObjectWith<dictionaries::CHostDictionaryEntry, IDictionaryEntry> {
 public:
  Entry() : CComPtxObjectWith(EntryKind()) {}

  // Only InitNew reads this value, so it must be set before a new entry is initialised. 0 counts
  // as not told and leaves the choice to the creation value.
  HRESULT SetDictionary(LONG dictionary) override {
    dictionary_ = dictionary;
    return S_OK;
  }

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
    // Adds IDictionaryEntry to the interfaces the base answers for; the AddRef below is the
    // reference the caller receives.
    if (riid != IID_IDictionaryEntry) return CHostDictionaryEntry::QueryExtraInterface(riid, ppv);
    *ppv = static_cast<IDictionaryEntry*>(this);
    AddRef();
    return S_OK;
  }
  // S_FALSE is a success code, so a caller must compare with S_OK; SUCCEEDED would miss the
  // refusal.
  HRESULT CanEdit() override { return dictionary_rules().refuse_permission ? S_FALSE : S_OK; }
  // After SetDictionary(5) a creation value of 7 is ignored and the base gets 5; without that call
  // it gets 7. The fail_new rule is tested first, so a refused entry never reaches the base.
  HRESULT InitNew(const VARIANT& creation) override {
    if (dictionary_rules().fail_new)
      return com::set_error_info(E_ACCESSDENIED, L"No new entries in this dictionary.", IID_IPtxItem);
    // The dictionary told by SetDictionary, else the creation value's.
    if (dictionary_ != 0) return CHostDictionaryEntry::InitNew(com::Variant(int32_t{dictionary_}));
    return CHostDictionaryEntry::InitNew(creation);
  }

 private:
  LONG dictionary_ = 0;
};

// One host class for both callers of {26DE5043-...}: the modules' parameter
// menus run its window (IErpAppCmd), a custom tab's dictionary field asks it
// for a dictionary's entries (IDictionaryService).
class Service : public com::Object<IDictionaryService, IErpAppCmd,
                                   com::SupportErrorInfo<IDictionaryService, IErpAppCmd>> {
 public:
  HRESULT Run(LONG value, IUnknown* window, VARIANT) override {
    return dictionaries::OpenDictionaryWindow(value, window);
  }
  HRESULT OpenDictionary(LONG dictionary) override {
    // Recorded before the lookup, so a refused dictionary appears in calls too.
    dictionary_rules().calls.push_back(L"open " + std::to_wstring(dictionary));
    return com::guard([&]() -> HRESULT {
      auto c = CRtInstance::GetConnection();
      auto rs = c->Execute(L"SELECT COUNT(*) FROM fo_Slownik WHERE fos_Id = ?", {com::Variant(int32_t{dictionary})});
      // COUNT(*) yields one row even when nothing matches, so the field is read without an
      // EndOfFile test.
      if (rs->Fields()->Item(LONG{0})->Value().to_long() == 0)
        return com::set_error_info(E_INVALIDARG, L"No such dictionary.", IID_IDictionaryService);
      return S_OK;
    });
  }
  // The dictionary is not looked up here: an id missing from fo_Slownik gets the same answer, and
  // only OpenDictionary refuses it. A null output returns before the call is recorded.
  HRESULT GetEntryClass(LONG dictionary, IUnknown*, CLSID* entryClass, VARIANT* creation) override {
    if (!entryClass || !creation) return E_POINTER;
    dictionary_rules().calls.push_back(L"class " + std::to_wstring(dictionary));
    *entryClass = CLSID_DictionaryEntry;
    VariantInit(creation);
    creation->vt = VT_I4;
    creation->lVal = dictionary;
    return S_OK;
  }
};

}  // namespace

DictionaryRules& dictionary_rules() {
  static DictionaryRules rules;
  return rules;
}

std::vector<DWORD> register_dictionary_service() {
  // Clears both the switches and the recorded calls, so rules must be set after registering, not
  // before.
  dictionary_rules() = DictionaryRules{};
  return {com::register_class(CLSID_DictionaryService, L"", L"",
                              [](REFIID riid, void** ppv) -> HRESULT {
                                if (!ppv) return E_POINTER;
                                *ppv = nullptr;
                                return com::make<Service>()->QueryInterface(riid, ppv);
                              }),
          com::register_class(CLSID_DictionaryEntry, L"", L"", [](REFIID riid, void** ppv) -> HRESULT {
            // The output is cleared ahead of the guarded part, so a failure while the entry is
            // being made leaves the caller a null pointer.
            if (!ppv) return E_POINTER;
            *ppv = nullptr;
            return com::guard([&]() -> HRESULT {
              com::ComPtr<Entry> entry(new CPtxComObject<Entry>());
              return entry->GetUnknown()->QueryInterface(riid, ppv);
            });
          })};
}

}  // namespace host::customtabs
