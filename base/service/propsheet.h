// Tabbed object windows.
//
// CPtxObjectPropertyPage: a tab page over the window's business object (or
// none), a child dialog made the first time it is shown. The tab control's
// notifications become OnSetActive and OnKillActive (FALSE refuses the change
// of tab) and, on OK, OnApply after its controls were stored.
//
// CPtxPropertyTab: the pages behind a tab control (control 12320 of the
// template, or one of its own): adding, removing, the active page (remembered
// until the tab control exists), the change of tab with the page left asked
// first, and keyboard switching.
//
// CPtxPropertyDlgTempl<Base>: a dialog with such a tab control; pages are
// attached in call order (or at a position) and share the window's error
// list and read-only state. CPtxObjectPropertyDlg is it over CPtxObjectDlg:
// apply stores the window and then every page whose window exists; a page
// whose storing fails (an error of its exchange, a COM error, or OnApply
// answering FALSE) is shown with its errors and keeps the window open.
// Validation and save follow as in CPtxObjectDlg; an error entry whose extra
// value is a page index (VT_I4), or whose template id is a page's, is shown
// on that page.
//
// CPtxObjectPropertyOkno: the tab handler of an open window, for automation:
// pages hosting an outside control, grid pages, removal, the active page and
// the page count.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/service/gridbase.h"
#include "base/service/gridhelper.h"
#include "base/service/objectdlg.h"
#include "platform/ui/controls.h"
#include "varimo/grid_cnt.h"

class CPtxPropertyTab;

class CPtxObjectPropertyPage : public CPtxObjectDlg {
 public:
  CPtxObjectPropertyPage(IUnknown* object, UINT templateId);
  CPtxObjectPropertyPage(IUnknown* object, ui::DialogTemplate tmpl);
  ~CPtxObjectPropertyPage() override;

  // The tab's text: the template's caption unless set.
  void SetCaption(std::wstring_view caption) { caption_ = std::wstring(caption); }
  std::wstring GetTabCaption() const;
  CPtxPropertyTab* GetTab() const { return tab_; }

  // The tab control's notifications.
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return TRUE; }
  // After the page's controls were stored on OK; FALSE keeps the window open.
  virtual BOOL OnApply() { return TRUE; }
  // Cancel of the window.
  virtual void OnReset() {}

  // Makes the page's window in the sheet.
  BOOL CreatePage(ui::CWnd* sheet);
  bool IsCreated() const { return IsWindow(); }

  // A page ends nothing itself; the window's OK and Cancel do.
  void OnOK() override {}
  void OnCancel() override {}
  // The page is stored and checked by its window, not by itself.
  BOOL HandleApply() override { return TRUE; }

 private:
  friend class CPtxPropertyTab;
  CPtxPropertyTab* tab_ = nullptr;
  std::wstring caption_;
};

class CPtxPropertyTab {
 public:
  explicit CPtxPropertyTab(CPtxDialog& owner) : owner_(owner) {}

  // Appends (position < 0 or past the end) or inserts; returns the index.
  // The first page becomes the active one.
  int AddPage(CPtxObjectPropertyPage* page, int position = -1);
  // Removes the page; activate names the page to turn to (-1: a neighbour).
  void RemovePage(int index, int activate = -1);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPtxObjectPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPtxDialog* page) const;
  int GetActivePage() const { return active_; }
  CPtxObjectPropertyPage* GetActivePagePtr() const { return GetPage(active_); }
  // Turns to the page as the user would (the page left may refuse); before
  // the tab control exists the index is remembered. False when refused or
  // out of range.
  bool SetActivePage(int index);
  // Makes the tab control in the window (the template's 12320, else a new one).
  void Create();
  ui::CTabCtrl* GetTabCtrl() const { return tabs_; }
  const std::vector<CPtxObjectPropertyPage*>& Pages() const { return pages_; }
  // Keys: Ctrl+Tab / Ctrl+PageDown next, Ctrl+Shift+Tab / Ctrl+PageUp
  // previous, Alt+digit the page of that number (1 the first).
  bool HandleKey(LONG key, bool ctrl, bool shift, bool alt);
  // A key press of the window's pre-translate step (WM_KEYDOWN, or
  // WM_SYSKEYDOWN with Alt) with the modifiers held: true when HandleKey took it.
  bool TranslateKey(const MSG& msg);

  // The window is going: the tab control goes with it; the active page is
  // remembered for the next time.
  void Detach() {
    pending_ = active_;
    active_ = -1;
    tabs_ = nullptr;
  }
  // Tab notifications routed from the owner window.
  bool OnCmdMsg(ui::CmdMsg& msg);

 private:
  bool Activate(int index, bool askCurrent);
  void Refill();

  CPtxDialog& owner_;
  std::vector<CPtxObjectPropertyPage*> pages_;
  ui::CTabCtrl* tabs_ = nullptr;
  int active_ = -1;
  int pending_ = -1;
};

template <class Base>
class CPtxPropertyDlgTempl : public Base {
 public:
  template <class... A>
  explicit CPtxPropertyDlgTempl(A&&... args) : Base(std::forward<A>(args)...), tab_(*this) {
    // A read-only window still turns its pages.
    this->AddCtrlNoDisable(AFX_IDC_TAB_CONTROL);
  }

  // Adds a page (at the end, or at a position) and hands it the window's
  // read-only state.
  int AttachPage(CPtxObjectPropertyPage* page, int position = -1) {
    page->SetReadOnly(this->GetReadOnly());
    return tab_.AddPage(page, position);
  }
  void RemovePage(int index) { tab_.RemovePage(index); }
  CPtxPropertyTab& GetPropertyTab() { return tab_; }
  const CPtxPropertyTab& GetPropertyTab() const { return tab_; }

  BOOL SetReadOnly(BOOL readOnly = TRUE) override {
    BOOL was = Base::SetReadOnly(readOnly);
    for (CPtxObjectPropertyPage* p : tab_.Pages()) p->SetReadOnly(readOnly);
    return was;
  }
  BOOL OnCmdMsg(ui::CmdMsg& msg) override {
    if (tab_.OnCmdMsg(msg)) return TRUE;
    return Base::OnCmdMsg(msg);
  }
  // The keys that switch tabs, after what the base takes first.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (Base::PreTranslateMessage(msg)) return TRUE;
    return msg && tab_.TranslateKey(*msg);
  }
  BOOL DestroyWindow() override {
    for (CPtxObjectPropertyPage* p : tab_.Pages())
      if (p->IsWindow()) p->DestroyWindow();
    tab_.Detach();
    return Base::DestroyWindow();
  }

 protected:
  CPtxPropertyTab tab_;
};

// The tabbed window over the plain dialog base.
class CPtxPropertyDlg : public CPtxPropertyDlgTempl<CPtxDialog> {
 public:
  CPtxPropertyDlg(UINT templateId, ui::CWnd* parent);
  CPtxPropertyDlg(ui::DialogTemplate tmpl, ui::CWnd* parent);
  BOOL OnInitDialog() override;
  // Stores the window, then each created page; false at the first page that fails.
  BOOL HandleApply() override;
};

class CPtxObjectPropertyOkno;

class CPtxObjectPropertyDlg : public CPtxPropertyDlgTempl<CPtxObjectDlg> {
 public:
  CPtxObjectPropertyDlg(IUnknown* object, UINT templateId, ui::CWnd* parent, LONG option = 0, UINT pageAreaId = 0);
  CPtxObjectPropertyDlg(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent, LONG option = 0,
                        UINT pageAreaId = 0);
  ~CPtxObjectPropertyDlg() override;

  UINT GetPageAreaId() const { return pageArea_; }
  LONG GetOption() const { return option_; }
  // The host instance (the object's data provider) that grid pages read through.
  void SetHostInstance(IUnknown* instance) { instance_ = instance; }
  IUnknown* GetHostInstance() const { return instance_.get(); }
  // The tab handler for automation while the window is open.
  CPtxObjectPropertyOkno* GetTabHandler() const { return okno_.get(); }

  BOOL OnInitDialog() override;
  BOOL HandleApply() override;
  void OnCancel() override;

  // Stores every created page; the index of the first that failed, or -1.
  int SavePages();

 protected:
  void ShowObjectErrors(const PtxErrorList& errors) override;

 private:
  LONG option_;
  UINT pageArea_;
  com::ComPtr<IUnknown> instance_;
  std::unique_ptr<CPtxObjectPropertyOkno> okno_;
};

// A page hosting an outside control (an automation object made by its
// ProgID): "Inicjuj" with the argument and "PoUtworzeniu" when the page is
// made, "NaAktywacje" when it becomes active, "NaAnuluj" when the window is
// cancelled; names the control does not have are skipped.
class CPtxControlPage : public CPtxObjectPropertyPage {
 public:
  CPtxControlPage(IUnknown* object, std::wstring_view caption, IDispatch* control, const VARIANT& argument);
  IDispatch* GetControl() const { return control_.get(); }
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnReset() override;

 private:
  com::ComPtr<IDispatch> control_;
  com::Variant argument_;
};

// A grid page of an object window (template "IDD_INF_ZAKLADKA", grid in place
// of control 3077) over CCustomGridBase: the rows of a script's SQL text,
// which runs as written (user-written SQL of automation extensions).
// The grid's filter state is its active filter, restored and saved by the
// page's single-grid helper. A filter is chosen (SetActiveFilter, or the
// host's filter panel that button 3078 opens) among the tab's named
// filters and the user's saved filters of the key; its condition is
// criteria over the grid's own columns with literal values ("tf_Kwota > 15
// AND tf_Opis LIKE 'a*'"), applied to the rows read, never put into SQL.
// A name that names nothing, or a condition naming a column the grid does
// not have or that is no such criteria, is refused with its reason and
// every row is shown; a restored one is dropped the same way, silently.
class CCustomGridObjectPropPage : public CCustomGridBase, public CPtxObjectPropertyPage {
 public:
  static constexpr UINT kGridControl = 3077, kFilterButton = 3078;
  CCustomGridObjectPropPage(IUnknown* object, BSTR caption, BSTR sql, SAFEARRAY* filters, BSTR key,
                            IUnknown* instance);
  ~CCustomGridObjectPropPage() override;

  const std::vector<std::pair<std::wstring, std::wstring>>& GetFilters() const { return GetNamedFilters(); }
  // Chooses the filter by name (empty: none) and reads the rows again.
  HRESULT SetActiveFilter(std::wstring_view name);
  const std::wstring& GetActiveFilter() { return GetContainer().GetActiveFilterName(); }
  // Opens the host's filter panel and takes the filter chosen there; a
  // refusal is shown.
  void ChooseFilter();
  CErpSingleGridHelper& GetGridHelper() { return helper_; }

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  void LoadFilters(IStream* stream) override;
  void SaveFilters(IStream* stream) override;

 private:
  class Helper : public CErpSingleGridHelper {
   public:
    Helper(CCustomGridObjectPropPage& page) : CErpSingleGridHelper(page.GetContainer()), page_(page) {}
    IUnknown* GetGridInstance() const override { return page_.GetHostInstance(); }

   private:
    CCustomGridObjectPropPage& page_;
  };
  // The condition of the tab's named filter or the user's saved filter of
  // the name; nothing when neither has it.
  std::optional<std::wstring> FilterCondition(std::wstring_view name);
  // Whether the rows read can take the condition.
  bool Fits(const std::wstring& condition);

  Helper helper_;
};

constexpr HRESULT PTX_E_TAB_CAPTION_TOO_LONG = PAVENTO_HR(0x8004152B);
constexpr LONG PTX_OBJECT_TYPE_LAST_TAB = 714;

class CPtxObjectPropertyOkno {
 public:
  explicit CPtxObjectPropertyOkno(CPtxObjectPropertyDlg& dlg) : dlg_(dlg) {}

  // 1: a page hosting the control made from progId, at a position (negative,
  // or object type 714: at the end); E_FAIL when the control cannot be made.
  HRESULT AddPage(LONG objectType, BSTR progId, BSTR caption, LONG position, VARIANT argument, IDispatch** control);
  // 2: the same with a caption of at most 50 characters (0x8004152B longer).
  HRESULT AddCaptionedPage(BSTR caption, LONG position, BSTR progId, VARIANT argument, IDispatch** control);
  // 3: removes the page at the index; out of range nothing.
  HRESULT RemovePage(LONG index);
  // 4: the active page's index.
  HRESULT GetActivePage(LONG* index);
  // 5: turns to the page; E_INVALIDARG out of range.
  HRESULT SetActivePage(LONG index);
  // 6: the number of pages; E_POINTER for a null out-pointer.
  HRESULT GetPageCount(LONG* count);
  // A grid page (caption, SQL text, named filters as a SAFEARRAY of records
  // of name and condition, configuration key); E_INVALIDARG without SQL text.
  HRESULT AddGridTab(BSTR caption, BSTR sql, SAFEARRAY* filters, BSTR key, CCustomGridObjectPropPage** page);

  const std::vector<std::unique_ptr<CPtxObjectPropertyPage>>& OwnPages() const { return own_; }

 private:
  HRESULT Insert(std::unique_ptr<CPtxObjectPropertyPage> page, LONG position);
  CPtxObjectPropertyDlg& dlg_;
  std::vector<std::unique_ptr<CPtxObjectPropertyPage>> own_;
};
