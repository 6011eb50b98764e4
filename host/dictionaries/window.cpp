/*
 * Answers the dictionary window's command without showing anything: a run notes the number and the
 * entry class, and for categories adds one entry through its COM object. The log and the name for
 * new entries live in one process-wide state, created on first use and guarded by its own mutex.
 */
#include "host/dictionaries/window.h"

#include <mutex>

#include "base/object/object.h"
#include "base/service/service.h"
#include "host/itf/service.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "varimo/rtinstance.h"

namespace host::dictionaries {

using com::ComPtr;
using com::Variant;

namespace {

struct State {
  std::mutex lock;
  std::vector<OpenedDictionary> opened;
  // This default lets an opening of 1003 add a category even when no name was set.
  std::wstring name = L"Nowa kategoria";
};
State& state() {
  static State s;
  return s;
}

HRESULT add_category() {
  ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
  if (!instance) return com::set_error_info(E_FAIL, L"Brak instancji programu.", IID_IErpAppCmd);
  ComPtr<IPtxItem> entry;
  HRESULT hr = CoCreateInstance(CLSID_HostCategories, nullptr, CLSCTX_ALL, IID_IPtxItem, entry.put_void());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = entry->New(instance.get(), Variant()))) return hr;
  std::wstring name;
  {
    // The name is copied and the lock dropped at once, so it is not held during the COM calls that
    // follow.
    std::lock_guard<std::mutex> g(state().lock);
    name = state().name;
  }
  ComPtr<IPtxData> data = entry.query<IPtxData>();
  ComPtr<IUnknown> row;
  // A call that succeeds without giving a row must not pass for success, so it ends in
  // E_NOINTERFACE.
  if (!data || FAILED(hr = data->GetRecordset(0, row.put())) || !row) return FAILED(hr) ? hr : E_NOINTERFACE;
  ComPtr<db::Recordset> rs = row.query<db::Recordset>();
  if (!rs) return E_NOINTERFACE;
  rs->Fields()->Item(L"kat_Nazwa")->Value(Variant(name));
  return entry->Save();
}

class DictionaryWindow final : public com::Object<IErpAppCmd> {
 public:
  HRESULT Run(LONG value, IUnknown*, VARIANT) override {
    return com::guard([&]() -> HRESULT {
      // 1003 and 1038 give a class; another number, 1029 for example, gives GUID_NULL and is
      // refused below.
      const CLSID dictionary = value == kCategoryDictionary    ? CLSID_HostCategories
                               : value == kBillTextDictionary ? CLSID_HostBillTexts
                                                               : GUID_NULL;
      {
        // Noted before the class is checked or the category added, so refused and failed runs are
        // in the log too.
        std::lock_guard<std::mutex> g(state().lock);
        state().opened.push_back({value, dictionary});
      }
      if (dictionary == GUID_NULL)
        return com::set_error_info(E_INVALIDARG, L"Nie ma słownika o numerze " + std::to_wstring(value) + L".",
                                   IID_IErpAppCmd);
      return value == kCategoryDictionary ? add_category() : S_OK;
    }, IID_IErpAppCmd);
  }
};

}  // namespace

std::vector<OpenedDictionary> opened_dictionaries() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().opened;
}

void clear_opened_dictionaries() {
  std::lock_guard<std::mutex> g(state().lock);
  // The name for new categories stays, so later openings keep using it.
  state().opened.clear();
}

void set_new_category_name(std::wstring name) {
  std::lock_guard<std::mutex> g(state().lock);
  state().name = std::move(name);
}

DWORD register_dictionary_window() {
  return com::register_class(CLSID_HostDictionaryWindow, L"Pavento.HostSlownik.1", L"Pavento.HostSlownik",
                             [](REFIID riid, void** ppv) {
                               return com::create_instance<DictionaryWindow>(nullptr, riid, ppv);
                             });
}

}  // namespace host::dictionaries
