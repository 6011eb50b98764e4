/*
 * Adds a page to a property window for each custom tab of the object behind it. The pages come
 * from a maker function kept in one process-wide slot under a mutex, and the caller's list owns
 * them while the window gets only a pointer.
 */
#include "base/service/custompages.h"

#include <mutex>

#include "platform/com/error.h"

namespace {

std::mutex& maker_mutex() {
  static std::mutex m;
  return m;
}
CustomTabPageMaker& maker() {
  static CustomTabPageMaker m;
  return m;
}

constexpr LONG kObjectDataMode = 3;

}  // namespace

CCustomTabPage::CCustomTabPage(IPtxItem* dataObject, ui::DialogTemplate tmpl)
    : CPtxObjectPropertyPage(nullptr, std::move(tmpl)), data_(dataObject) {}

void SetCustomTabPageMaker(CustomTabPageMaker m) {
  std::lock_guard g(maker_mutex());
  maker() = std::move(m);
}

HRESULT AddCustomTabPages(CPtxObjectPropertyDlg& window, CustomTabPages& pages) {
  // The object's own IUnknown: the window may hold another of its interfaces.
  com::ComPtr<IUnknown> identity;
  if (IUnknown* o = window.GetObject()) o->QueryInterface(IID_IUnknown, identity.put_void());
  auto* object = dynamic_cast<CComPtxObjectFO*>(identity.get());
  CCustomTabData* data = object ? object->GetCustomTabData() : nullptr;
  CustomTabPageMaker make;
  {
    // The maker is copied out and called after the lock is released, so a maker that itself sets
    // another maker does not deadlock.
    std::lock_guard g(maker_mutex());
    make = maker();
  }
  if (!data || !make) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    for (size_t r = 0; r < data->GetRecordCount(); ++r) {
      CCustomTabRecord* record = data->GetRecord(r);
      if (!record) continue;
      com::ComPtr<IPtxItem> dataObject = record->GetDataObject();
      CCustomTabDefinition& definition = record->GetDefinition();
      const LONG mode = definition.GetMode();
      for (size_t t = 0; t < definition.GetTabCount(); ++t) {
        CCustomTab* tab = definition.GetTab(t);
        if (!tab) continue;
        std::unique_ptr<CCustomTabPage> page = make(dataObject.get());
        if (!page) return com::set_error_info(E_FAIL, L"Nie można utworzyć zakładki własnej.", IID_IUnknown);
        page->SetCustomTab(tab);
        // Read before the page is attached: in a window with one page of its own, the first custom
        // page gets index 1.
        const int index = window.GetPropertyTab().GetPageCount();
        page->SetPageIndex(index);
        for (size_t f = 0; f < tab->GetFieldCount(); ++f)
          if (CCustomTabField* field = tab->GetField(f)) field->SetPageReference(index);
        CCustomTabPage& added = *page;
        // The list takes ownership before the window sees the page. If push_back throws, the
        // window is not left pointing at a destroyed page.
        pages.push_back(std::move(page));
        window.AttachPage(&added);
        if (mode != kObjectDataMode) added.SetUpForMode(mode);
      }
    }
    return S_OK;
  });
}
