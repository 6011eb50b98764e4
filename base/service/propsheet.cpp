/*
 * Tabbed dialogs over a business object, with pages that edit its fields, host a control or show a
 * grid. CPtxPropertyTab holds plain pointers to the pages and the active index, and creates a
 * page's window when the page is first needed. The object dialog stores its own fields, then the
 * pages that have a window, then validates and updates the object; a refusal stops the chain.
 * CPtxObjectPropertyOkno adds and removes pages at run time and owns those it adds, so they must
 * go before the tab does.
 */
#include "base/service/propsheet.h"

#include <algorithm>

#include "base/object/connection.h"
#include "base/service/commop.h"
#include "base/service/filterpanel.h"
#include "base/service/view.h"
#include "host/itf/savedfilters.h"
#include "platform/com/dispatch.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

// ---------------------------------------------------------------- pages

// The window the page is in talks to the object for it.
CPtxObjectPropertyPage::CPtxObjectPropertyPage(IUnknown* object, UINT templateId)
    : CPtxObjectDlg(object, templateId, nullptr) {
  SetOffersToObject(false);
}
CPtxObjectPropertyPage::CPtxObjectPropertyPage(IUnknown* object, ui::DialogTemplate tmpl)
    : CPtxObjectDlg(object, std::move(tmpl), nullptr) {
  SetOffersToObject(false);
}
// A page destroyed while still in a tab takes itself out, so the tab keeps no dangling pointer.
// After RemovePage tab_ is null and nothing is left to do.
CPtxObjectPropertyPage::~CPtxObjectPropertyPage() {
  if (tab_) {
    int i = tab_->GetPageIndex(this);
    if (i >= 0) tab_->RemovePage(i);
  }
}

// An explicit caption wins, then the one in the page's own template, then that of the template
// found by its id. If none exists the tab has an empty label.
std::wstring CPtxObjectPropertyPage::GetTabCaption() const {
  if (!caption_.empty()) return caption_;
  if (!GetTemplate().caption.empty()) return GetTemplate().caption;
  ui::DialogTemplate t;
  if (GetTemplateId() && ui::FindDialogTemplate(GetTemplateId(), &t)) return t.caption;
  return {};
}

// Refuses a page that already has a window, so OnInitDialog does not run twice for one window. The
// parent is set before the window is created, and the initialization is called directly
// afterwards.
BOOL CPtxObjectPropertyPage::CreatePage(ui::CWnd* sheet) {
  if (IsWindow()) return FALSE;
  SetParentWindow(sheet);
  CreateDialogWindow(sheet, true);
  OnInitDialog();
  return TRUE;
}

// ---------------------------------------------------------------- tab

CPtxObjectPropertyPage* CPtxPropertyTab::GetPage(int index) const {
  // An index out of range gives null, so callers can pass active_ even while it is -1.
  return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

int CPtxPropertyTab::GetPageIndex(const CPtxDialog* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[i] == page) return i;
  return -1;
}

// Rebuilds the strip from the page list. Deleting the items loses the selection, so it is set
// again; no page is shown or hidden here. Before Create there is no strip and the call does
// nothing.
void CPtxPropertyTab::Refill() {
  if (!tabs_) return;
  tabs_->DeleteAllItems();
  for (int i = 0; i < GetPageCount(); ++i) tabs_->InsertItem(i, pages_[i]->GetTabCaption());
  if (active_ >= 0) tabs_->SetCurSel(active_);
}

// A position out of range means the end. The first page added to an existing strip is activated at
// once; before Create that is left to Create.
int CPtxPropertyTab::AddPage(CPtxObjectPropertyPage* page, int position) {
  if (!page) return -1;
  if (position < 0 || position > GetPageCount()) position = GetPageCount();
  pages_.insert(pages_.begin() + position, page);
  page->tab_ = this;
  // Keeps the index on the same page: with page 1 active, inserting at 0 or 1 makes it 2, while
  // inserting at 2 leaves it at 1.
  if (active_ >= position && active_ >= 0) ++active_;
  Refill();
  if (tabs_ && active_ < 0) Activate(0, false);
  return position;
}

// The activate argument counts positions after the removal. Without it the page that moves into
// the gap is chosen, or the new last one: removing active page 2 of three gives min(2, 1) = 1, and
// removing the sole page gives -1, so none is activated.
void CPtxPropertyTab::RemovePage(int index, int activate) {
  CPtxObjectPropertyPage* page = GetPage(index);
  if (!page) return;
  const bool wasActive = index == active_;
  pages_.erase(pages_.begin() + index);
  // Cleared before anything else can happen to the page, so its destructor will not try to remove
  // it again.
  page->tab_ = nullptr;
  if (page->IsWindow()) page->DestroyWindow();
  if (active_ > index) --active_;
  if (wasActive) {
    // The old index now means another page or none. Without the reset Refill would select it and
    // Activate would take that page for the current one.
    active_ = -1;
    int next = activate >= 0 ? activate : std::min(index, GetPageCount() - 1);
    Refill();
    if (tabs_ && next >= 0) Activate(next, false);
  } else {
    Refill();
  }
}

// Uses the tab control of the dialog template if there is one and adds one otherwise. A page
// requested earlier is opened first; if that index no longer exists, page 0 is. A second call does
// nothing.
void CPtxPropertyTab::Create() {
  if (tabs_) return;
  tabs_ = owner_.GetDlgItemAs<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL);
  if (!tabs_) tabs_ = &owner_.AddControl<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL);
  Refill();
  int first = pending_ >= 0 && pending_ < GetPageCount() ? pending_ : (GetPageCount() ? 0 : -1);
  pending_ = -1;
  if (first >= 0) Activate(first, false);
}

// Before the strip exists the index is just remembered for Create and the call reports success,
// although no page window has been created or asked.
bool CPtxPropertyTab::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  if (!tabs_) {
    pending_ = index;
    return true;
  }
  return Activate(index, true);
}

// Asks the current page first, then creates, shows and selects the next one. False means that the
// old page is still the active one or that the index was invalid.
bool CPtxPropertyTab::Activate(int index, bool askCurrent) {
  CPtxObjectPropertyPage* next = GetPage(index);
  if (!next) return false;
  CPtxObjectPropertyPage* current = GetPage(active_);
  if (current == next && next->IsWindow()) return true;
  if (askCurrent && current && current->IsWindow() && !current->OnKillActive()) {
    // The user may already have moved the strip, so the selection is put back on the page that
    // refused to be left.
    if (tabs_) tabs_->SetCurSel(active_);
    return false;
  }
  if (!next->IsWindow()) next->CreatePage(&owner_);
  if (current && current->IsWindow()) current->ShowWindow(SW_HIDE);
  next->ShowWindow(SW_SHOW);
  const int previous = active_;
  active_ = index;
  if (tabs_) tabs_->SetCurSel(index);
  // active_ already names the new page when OnSetActive runs. A refusal goes back to the previous
  // page; if there was none, the new page stays shown and the call succeeds.
  if (!next->OnSetActive() && current && previous >= 0) {
    next->ShowWindow(SW_HIDE);
    current->ShowWindow(SW_SHOW);
    active_ = previous;
    if (tabs_) tabs_->SetCurSel(previous);
    return false;
  }
  return true;
}

bool CPtxPropertyTab::OnCmdMsg(ui::CmdMsg& msg) {
  if (!tabs_ || msg.probe || msg.id != AFX_IDC_TAB_CONTROL) return false;
  if (msg.code == TCN_SELCHANGING) {
    // The control asks before it moves: result 1 keeps it where it is, 0 lets it go on.
    CPtxObjectPropertyPage* current = GetPage(active_);
    msg.result = current && current->IsWindow() && !current->OnKillActive() ? 1 : 0;
    return true;
  }
  if (msg.code == TCN_SELCHANGE) {
    // The strip has already moved and the old page agreed during TCN_SELCHANGING, so it is not
    // asked a second time. If the new page refuses, the selection returns to the active one.
    if (!Activate(tabs_->GetCurSel(), false) && tabs_) tabs_->SetCurSel(active_);
    return true;
  }
  return false;
}

// Ctrl+Tab and Ctrl+Page Down go forward, with Shift+Ctrl+Tab and Ctrl+Page Up going back. Alt
// with 1 to 9 picks a page directly, Alt+1 being index 0. A key that names no page is left to
// others.
bool CPtxPropertyTab::HandleKey(LONG key, bool ctrl, bool shift, bool alt) {
  const int n = GetPageCount();
  if (n == 0) return false;
  int target = -1;
  if (ctrl && key == VK_TAB) target = shift ? active_ - 1 : active_ + 1;
  else if (ctrl && !shift && key == VK_NEXT) target = active_ + 1;
  else if (ctrl && !shift && key == VK_PRIOR) target = active_ - 1;
  else if (alt && key >= '1' && key <= '9') target = static_cast<int>(key - '1');
  else return false;
  // Wraps at both ends; n is added because % keeps the sign in C++. With three pages and page 0
  // active, going back gives -1, then (-1 + 3) % 3 = 2, the last page.
  if (ctrl) target = (target % n + n) % n;
  if (target < 0 || target >= n) return false;
  // The key counts as handled even if the current page refuses to be left.
  SetActivePage(target);
  return true;
}

bool CPtxPropertyTab::TranslateKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const bool ctrl = ui::GetKeyState(VK_CONTROL) < 0;
  const bool shift = ui::GetKeyState(VK_SHIFT) < 0;
  // Alt combinations arrive as WM_SYSKEYDOWN with the Alt bit in lParam; the key state covers an
  // Alt held during an ordinary key message.
  const bool alt = (msg.message == WM_SYSKEYDOWN && (msg.lParam & KF_ALTDOWN_LPARAM)) || ui::GetKeyState(VK_MENU) < 0;
  return HandleKey(static_cast<LONG>(msg.wParam), ctrl, shift, alt);
}

// ---------------------------------------------------------------- plain tabbed dialog

CPtxPropertyDlg::CPtxPropertyDlg(UINT templateId, ui::CWnd* parent) : CPtxPropertyDlgTempl(templateId, parent) {}
CPtxPropertyDlg::CPtxPropertyDlg(ui::DialogTemplate tmpl, ui::CWnd* parent)
    : CPtxPropertyDlgTempl(std::move(tmpl), parent) {}

BOOL CPtxPropertyDlg::OnInitDialog() {
  CPtxDialog::OnInitDialog();
  // Follows the base initialization, since Create looks among the dialog's controls for a tab
  // control to use.
  tab_.Create();
  return TRUE;
}

// Stops at the first page that fails and turns to it; pages before it have already been applied.
// Pages without a window are skipped.
BOOL CPtxPropertyDlg::HandleApply() {
  if (!CPtxDialog::HandleApply()) return FALSE;
  for (int i = 0; i < tab_.GetPageCount(); ++i) {
    CPtxObjectPropertyPage* p = tab_.GetPage(i);
    if (!p->IsWindow()) continue;
    if (!p->SaveData() || !p->OnApply()) {
      tab_.SetActivePage(i);
      return FALSE;
    }
  }
  return TRUE;
}

// ---------------------------------------------------------------- tabbed object window

CPtxObjectPropertyDlg::CPtxObjectPropertyDlg(IUnknown* object, UINT templateId, ui::CWnd* parent, LONG option,
                                             UINT pageAreaId)
    : CPtxPropertyDlgTempl(object, templateId, parent), option_(option), pageArea_(pageAreaId) {}
CPtxObjectPropertyDlg::CPtxObjectPropertyDlg(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent,
                                             LONG option, UINT pageAreaId)
    : CPtxPropertyDlgTempl(object, std::move(tmpl), parent), option_(option), pageArea_(pageAreaId) {}
CPtxObjectPropertyDlg::~CPtxObjectPropertyDlg() {
  // The pages of the handler go before the tab they are in.
  okno_.reset();
}

BOOL CPtxObjectPropertyDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  // Has to precede Create, which builds the window of the first page; the read-only state is then
  // known when its controls are set up.
  for (CPtxObjectPropertyPage* p : tab_.Pages()) p->SetReadOnly(GetReadOnly());
  tab_.Create();
  if (!okno_) okno_ = std::make_unique<CPtxObjectPropertyOkno>(*this);
  return TRUE;
}

// Returns the index of the first page that fails to store or apply, or -1 if all went through.
// With windows on pages 0 and 2 and a failure on 2, page 0 is already stored when 2 is returned.
int CPtxObjectPropertyDlg::SavePages() {
  for (int i = 0; i < tab_.GetPageCount(); ++i) {
    CPtxObjectPropertyPage* p = tab_.GetPage(i);
    if (!p->IsWindow()) continue;  // a page never shown holds nothing to store
    bool ok = p->SaveData() != FALSE;
    if (ok) ok = p->OnApply() != FALSE;
    if (!ok) {
      tab_.SetActivePage(i);
      if (tab_.GetActivePage() != i) {
        // The page shown refused to be left: show the failing one all the same.
        if (CPtxObjectPropertyPage* shown = tab_.GetActivePagePtr()) shown->ShowWindow(SW_HIDE);
        p->ShowWindow(SW_SHOW);
      }
      return i;
    }
  }
  return -1;
}

// Fields of the dialog and of the pages reach the object before Validate, which would otherwise
// judge old values. The modified mark is cleared at the very end, so a failure on the way leaves
// it set.
BOOL CPtxObjectPropertyDlg::HandleApply() {
  const LONG state = GetObjectState();
  // An object that is neither new nor being edited has nothing to store, so applying succeeds at
  // once.
  if (GetItem() && state != PTX_STATE_NEW && state != PTX_STATE_EDIT) return TRUE;
  if (!SaveData()) return FALSE;
  if (SavePages() >= 0) return FALSE;
  if (!GetReadOnly()) {
    const HRESULT hr = Validate();
    if (FAILED(hr)) {
      ShowObjectErrors(ObjectErrors(hr, IID_IPtxItem));
      return FALSE;
    }
  }
  if (!BeforeUpdate()) return FALSE;
  const HRESULT hr = OnUpdate();
  if (FAILED(hr)) {
    ShowObjectErrors(ObjectErrors(hr, IID_IPtxItem));
    return FALSE;
  }
  SetModified(FALSE);
  return TRUE;
}

// Links errors to pages: an integer in vData is taken as the page index, otherwise the first page
// with the error's template id is used. Errors that match no page are shown without a page window
// set here.
void CPtxObjectPropertyDlg::ShowObjectErrors(const PtxErrorList& errors) {
  PtxErrorList own;
  bool turned = false;
  for (PTX_OBJECT_ERROR_INFO e : errors) {
    int index = -1;
    if (e.vData.vt == VT_I4) {
      index = e.vData.lVal;
    } else if (e.nTemplateId > 0) {
      const auto& pages = tab_.Pages();
      for (size_t i = 0; i < pages.size() && index < 0; ++i)
        if (pages[i]->GetTemplateId() == static_cast<UINT>(e.nTemplateId)) index = static_cast<int>(i);
    }
    if (index >= 0) {
      if (CPtxObjectPropertyPage* p = tab_.GetPage(index)) {
        // Only the first error with a page turns the tab; later ones would otherwise pull the user
        // on to the last page concerned.
        if (!turned) {
          tab_.SetActivePage(index);
          turned = true;
        }
        // The error is to point at a window, so a page not visited yet gets one now, even if
        // another page is in front.
        if (!p->IsWindow()) p->CreatePage(this);
        e.pWnd = p;
      }
    }
    own.push_back(std::move(e));
  }
  ShowErrors(own);
}

void CPtxObjectPropertyDlg::OnCancel() {
  // Pages that were opened undo their state before the base class handles the cancel; the others
  // have nothing to reset.
  for (CPtxObjectPropertyPage* p : tab_.Pages())
    if (p->IsWindow()) p->OnReset();
  CPtxObjectDlg::OnCancel();
}


// ---------------------------------------------------------------- control pages

namespace {
// The template carries just a caption, as the content of the page comes from the hosted control.
ui::DialogTemplate caption_template(std::wstring_view caption) {
  ui::DialogTemplate t;
  t.caption = std::wstring(caption);
  return t;
}
}  // namespace

CPtxControlPage::CPtxControlPage(IUnknown* object, std::wstring_view caption, IDispatch* control,
                                 const VARIANT& argument)
    : CPtxObjectPropertyPage(object, caption_template(caption)), control_(control), argument_(argument) {
  SetCaption(caption);
}

// The control is called after the page window exists: first Inicjuj with the argument, then
// PoUtworzeniu. The results are not looked at, so a control without these methods does not stop
// the page.
BOOL CPtxControlPage::OnInitDialog() {
  CPtxObjectPropertyPage::OnInitDialog();
  InvokeByNameWithArg(control_.get(), L"Inicjuj", &argument_);
  InvokeByName(control_.get(), L"PoUtworzeniu");
  return TRUE;
}

// Tells the control but answers TRUE in any case, so it cannot refuse the activation.
BOOL CPtxControlPage::OnSetActive() {
  InvokeByName(control_.get(), L"NaAktywacje");
  return TRUE;
}

void CPtxControlPage::OnReset() { InvokeByName(control_.get(), L"NaAnuluj"); }

// ---------------------------------------------------------------- grid pages

namespace {
// The static control is a placeholder: OnInitDialog hands its window to CreateGrid as the place
// for the grid.
ui::DialogTemplate grid_template(std::wstring_view caption) {
  ui::DialogTemplate t;
  t.caption = std::wstring(caption);
  t.controls.emplace_back(ui::Kind::Button, CCustomGridObjectPropPage::kFilterButton, L"&Filtr...");
  t.controls.emplace_back(ui::Kind::Static, CCustomGridObjectPropPage::kGridControl);
  return t;
}
}  // namespace

// The page base takes its caption from the grid base, so CCustomGridBase has to be initialized
// first; the order of the base classes in the class declaration decides that.
CCustomGridObjectPropPage::CCustomGridObjectPropPage(IUnknown* object, BSTR caption, BSTR sql, SAFEARRAY* filters,
                                                     BSTR key, IUnknown* instance)
    : CCustomGridBase(caption, sql, filters, key, instance),
      CPtxObjectPropertyPage(object, grid_template(CCustomGridBase::GetCaption())),
      helper_(*this) {
  SetCaption(CCustomGridBase::GetCaption());
  MapControl(kFilterButton, BN_CLICKED, [this] { ChooseFilter(); });
}

CCustomGridObjectPropPage::~CCustomGridObjectPropPage() = default;

BOOL CCustomGridObjectPropPage::OnInitDialog() {
  CPtxObjectPropertyPage::OnInitDialog();
  // Comes before the filter check, which needs the recordset to try the condition on.
  CreateGrid(GetDlgItem(kGridControl));
  // A restored filter the rows cannot take is dropped.
  CListCnt& cnt = GetContainer();
  if (!cnt.GetActiveFilterName().empty() && cnt.GetMainRecordset() && !Fits(cnt.GetActiveFilterSql())) {
    cnt.SetActiveFilter({}, {});
    cnt.Refresh();
  }
  return TRUE;
}

BOOL CCustomGridObjectPropPage::DestroyWindow() {
  // Saved while the window still exists. The check keeps a second call, or one for a page never
  // shown, from saving.
  if (IsWindow()) SaveViewFilters();
  return CPtxObjectPropertyPage::DestroyWindow();
}

// No stream means nothing to restore. Errors here and in SaveFilters leave as exceptions, so the
// caller has to be ready for them.
void CCustomGridObjectPropPage::LoadFilters(IStream* stream) {
  if (stream) com::throw_if_failed(helper_.RestoreActiveFilters(stream));
}

void CCustomGridObjectPropPage::SaveFilters(IStream* stream) { com::throw_if_failed(helper_.SaveActiveFilters(stream)); }

// The page's own filters come first and hide a saved one of the same name. No value means that the
// name is unknown, which differs from a filter whose condition is empty.
std::optional<std::wstring> CCustomGridObjectPropPage::FilterCondition(std::wstring_view name) {
  for (const auto& f : GetNamedFilters())
    if (f.first == name) return f.second;
  com::ComPtr<IHostSavedFilters> saved;
  IUnknown* instance = GetHostInstance();
  if (!instance || FAILED(instance->QueryInterface(IID_IHostSavedFilters, saved.put_void())) || !saved)
    return std::nullopt;
  com::Bstr sql;
  if (saved->GetSavedFilter(com::Bstr(GetKey()).get(), com::Bstr(name).get(), sql.put()) != S_OK) return std::nullopt;
  return sql.str();
}

// Tries the condition on a clone, so the rows on screen keep their filter. A condition the
// recordset rejects, such as one naming a column it lacks, throws and gives false. The main
// recordset must exist.
bool CCustomGridObjectPropPage::Fits(const std::wstring& condition) {
  try {
    GetContainer().GetMainRecordset()->Clone()->Filter(com::Variant(condition));
    return true;
  } catch (const com::com_error&) {
    return false;
  }
}

// An empty name shows all rows. An unknown filter, or one that does not fit the columns, also
// clears the current filter but returns E_INVALIDARG with a text, so the page never goes on
// showing the previous filter under a failed choice.
HRESULT CCustomGridObjectPropPage::SetActiveFilter(std::wstring_view name) {
  return com::guard([&]() -> HRESULT {
    CListCnt& cnt = GetContainer();
    const bool shown = IsWindow() && cnt.GetMainRecordset();
    auto all_rows = [&](HRESULT refusal, const std::wstring& why) {
      cnt.SetActiveFilter({}, {});
      if (shown) cnt.Refresh();
      return com::set_error_info(refusal, why);
    };
    if (name.empty()) {
      cnt.SetActiveFilter({}, {});
      return shown ? cnt.Refresh() : S_OK;
    }
    const std::wstring quoted = L"\u201E" + std::wstring(name) + L"\u201D";
    std::optional<std::wstring> condition = FilterCondition(name);
    if (!condition) return all_rows(E_INVALIDARG, L"Zakładka nie ma filtra " + quoted + L".");
    // Before the rows exist the condition cannot be tried. It is stored as it is, and OnInitDialog
    // checks it after creating the grid.
    if (shown && !Fits(*condition))
      return all_rows(E_INVALIDARG, L"Filtra " + quoted + L" nie można zastosować: jego warunek \u201E" + *condition +
                                        L"\u201D nie odpowiada kolumnom zakładki.");
    cnt.SetActiveFilter(name, *condition);
    return shown ? cnt.Refresh() : S_OK;
  });
}

void CCustomGridObjectPropPage::ChooseFilter() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    com::ComPtr<ICustomGridFilterPanel> panel;
    HRESULT r = CoCreateInstance(CLSID_CustomGridFilterPanel, nullptr, CLSCTX_ALL, IID_ICustomGridFilterPanel,
                                 panel.put_void());
    if (FAILED(r) || !panel) return com::set_error_info(FAILED(r) ? r : E_NOINTERFACE, L"Panel filtrów jest niedostępny.");
    com::ComPtr<IPtxDataFactory> factory;
    if (IUnknown* instance = GetHostInstance())
      instance->QueryInterface(iid_of<IPtxDataFactory>(), factory.put_void());
    // The page's own instance is preferred; the factory of the runtime instance serves when it
    // offers none.
    if (!factory) factory = CRtInstance::GetDataFactory();
    com::ComPtr<IUnknown> window = MakeWindowObject(this);
    com::Bstr chosen;
    r = panel->ChooseFilter(factory.get(), com::Bstr(GetKey()).get(), com::Bstr(GetActiveFilter()).get(), window.get(),
                            chosen.put());
    // A success code other than S_OK also ends here: the filter stays as it was and, since it is
    // no failure, no message appears.
    if (r != S_OK) return r;
    return SetActiveFilter(chosen.view());
  });
  if (FAILED(hr)) {
    // The specific text left by the failing call is preferred; the general text of the code is
    // used when there is none.
    std::wstring why = com::take_error_description();
    if (why.empty()) why = varimo::message_text(hr);
    ui::ShowMessageBox(this, why, CCustomGridBase::GetCaption(), MB_OK | MB_ICONEXCLAMATION);
  }
}

// ---------------------------------------------------------------- tab handler

HRESULT CPtxObjectPropertyOkno::Insert(std::unique_ptr<CPtxObjectPropertyPage> page, LONG position) {
  // The plain pointer is taken before the move, which empties page. own_ keeps the page alive,
  // while the dialog and its tab only refer to it.
  CPtxObjectPropertyPage* p = page.get();
  own_.push_back(std::move(page));
  dlg_.AttachPage(p, position < 0 ? -1 : position);
  return S_OK;
}

// A missing or unknown progId and a control that cannot be created all give E_FAIL with a null
// result, before any page is added.
HRESULT CPtxObjectPropertyOkno::AddPage(LONG objectType, BSTR progId, BSTR caption, LONG position, VARIANT argument,
                                        IDispatch** control) {
  if (control) *control = nullptr;
  return com::guard([&]() -> HRESULT {
    CLSID clsid;
    if (!progId || FAILED(CLSIDFromProgID(progId, &clsid))) return E_FAIL;
    com::ComPtr<IDispatch> disp;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, disp.put_void())) || !disp) return E_FAIL;
    // This object type overrides the requested position and puts the page at the end.
    if (objectType == PTX_OBJECT_TYPE_LAST_TAB) position = -1;
    auto page = std::make_unique<CPtxControlPage>(dlg_.GetObject(), caption ? caption : L"", disp.get(), argument);
    HRESULT hr = Insert(std::move(page), position);
    // Detaching passes this function's reference to the caller, who must release it; on failure or
    // without an out parameter it is released here.
    if (SUCCEEDED(hr) && control) *control = disp.detach();
    return hr;
  });
}

HRESULT CPtxObjectPropertyOkno::AddCaptionedPage(BSTR caption, LONG position, BSTR progId, VARIANT argument,
                                                 IDispatch** control) {
  // A caption of 50 characters is accepted and one of 51 is refused, before the control is
  // created.
  if (caption && SysStringLen(caption) > 50) return PTX_E_TAB_CAPTION_TOO_LONG;
  return AddPage(0, progId, caption, position, argument, control);
}

HRESULT CPtxObjectPropertyOkno::RemovePage(LONG index) {
  if (index < 0 || index >= dlg_.GetPropertyTab().GetPageCount()) return S_OK;
  CPtxObjectPropertyPage* p = dlg_.GetPropertyTab().GetPage(index);
  // The page leaves the dialog while it is still alive, and only then is it freed from own_. The
  // other order would leave the tab with a dead pointer. A page not owned here is just taken out.
  dlg_.RemovePage(index);
  std::erase_if(own_, [p](const auto& o) { return o.get() == p; });
  return S_OK;
}

HRESULT CPtxObjectPropertyOkno::GetActivePage(LONG* index) {
  if (!index) return E_POINTER;
  *index = dlg_.GetPropertyTab().GetActivePage();
  return S_OK;
}

HRESULT CPtxObjectPropertyOkno::SetActivePage(LONG index) {
  if (index < 0 || index >= dlg_.GetPropertyTab().GetPageCount()) return E_INVALIDARG;
  // S_FALSE reports a valid index whose page could not be made active, for instance because the
  // current one refused to be left.
  return dlg_.GetPropertyTab().SetActivePage(index) ? S_OK : S_FALSE;
}

HRESULT CPtxObjectPropertyOkno::GetPageCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = dlg_.GetPropertyTab().GetPageCount();
  return S_OK;
}

// Needs a query and adds the page at the end. The pointer handed out is borrowed: own_ keeps the
// page, so it is valid until the page is removed or the handler goes.
HRESULT CPtxObjectPropertyOkno::AddGridTab(BSTR caption, BSTR sql, SAFEARRAY* filters, BSTR key,
                                           CCustomGridObjectPropPage** page) {
  if (page) *page = nullptr;
  return com::guard([&]() -> HRESULT {
    if (!sql || !SysStringLen(sql)) return E_INVALIDARG;
    auto p = std::make_unique<CCustomGridObjectPropPage>(dlg_.GetObject(), caption, sql, filters, key,
                                                         dlg_.GetHostInstance());
    CCustomGridObjectPropPage* raw = p.get();
    HRESULT hr = Insert(std::move(p), -1);
    if (SUCCEEDED(hr) && page) *page = raw;
    return hr;
  });
}
