// The pages of an object's custom tabs in its tabbed window.
//
// CCustomTabPage: the page of one tab of a custom-tab record. It is made for
// the record's data object (held by the page; the page itself has no
// business object), then given its tab and its index in the window (the
// number of pages the window had before it). The custom tabs derive their
// page from it and set the maker (SetCustomTabPageMaker); without a maker
// an object's custom tabs get no pages.
//
// AddCustomTabPages: when the window's business object is a CComPtxObjectFO
// with custom-tab records, then for each record in order and each tab of its
// definition in order: a page from the maker with the record's data object,
// its tab, its index, that index as the page reference of every field of the
// tab, the page attached to the window, and, for a definition whose mode is
// not 3, the page's set-up for that mode. The pages go to the caller's list
// (they must live as long as the window).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/object/custom.h"
#include "base/service/propsheet.h"

class CCustomTabPage : public CPtxObjectPropertyPage {
 public:
  CCustomTabPage(IPtxItem* dataObject, ui::DialogTemplate tmpl);

  IPtxItem* GetDataObject() const { return data_.get(); }
  // Holds another data object (the previous one is let go).
  void SetDataObject(IPtxItem* dataObject) { data_ = dataObject; }
  virtual void SetCustomTab(CCustomTab* tab) { customTab_ = tab; }
  CCustomTab* GetCustomTab() const { return customTab_; }
  void SetPageIndex(int index) { index_ = index; }
  int GetPageIndex() const { return index_; }
  // The extra set-up of a definition whose mode is not 3.
  virtual void SetUpForMode(LONG /*mode*/) {}

 private:
  com::ComPtr<IPtxItem> data_;
  CCustomTab* customTab_ = nullptr;  // the definition owns it
  int index_ = -1;
};

// Makes the page of a custom tab for a data object; null when it cannot.
using CustomTabPageMaker = std::function<std::unique_ptr<CCustomTabPage>(IPtxItem* dataObject)>;
// Set by the custom tabs; an empty maker clears it.
void SetCustomTabPageMaker(CustomTabPageMaker maker);

using CustomTabPages = std::vector<std::unique_ptr<CCustomTabPage>>;

// S_OK with the pages added (none for an object without records); S_FALSE
// when the object has no custom tabs (no CComPtxObjectFO, no custom-tab set)
// or no maker is set; E_FAIL when the maker made no page, or the failure a
// page raised. Pages added before a failure stay in the window and the list.
HRESULT AddCustomTabPages(CPtxObjectPropertyDlg& window, CustomTabPages& pages);
