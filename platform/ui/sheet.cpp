/*
 * Runs a set of pages inside one dialog, either as tabs with OK, Cancel and Apply or as a wizard
 * with Back, Next and Finish. Page changes from code, tabs and wizard buttons meet in Activate,
 * which creates a page's window on first use and lets pages refuse. Button clicks arrive through
 * OnCmdMsg, which picks the action for the current mode. The active index, the wizard flags and
 * the pages' modified marks decide what UpdateButtons shows and enables.
 */
#include "platform/ui/sheet.h"

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/help.h"

namespace ui {

CPropertyPage::CPropertyPage(UINT templateId, std::wstring_view caption)
    : CDialog(templateId, nullptr), caption_(caption) {}

CPropertyPage::CPropertyPage(DialogTemplate tmpl) : CDialog(std::move(tmpl), nullptr) {}

std::wstring CPropertyPage::Describe() const {
  std::wstring d = L"page \"" + GetCaption() + L"\"";
  if (GetTemplateId()) d += L" (template " + std::to_wstring(GetTemplateId()) + L")";
  return d;
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return TRUE; }
BOOL CPropertyPage::OnApply() { return TRUE; }
void CPropertyPage::OnReset() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

void CPropertyPage::SetModified(BOOL changed) {
  // The mark is kept even when the page belongs to no sheet; a sheet that has a window then
  // refreshes its Apply button.
  modified_ = changed != FALSE;
  if (sheet_) sheet_->UpdateButtons();
}

// A caption given to the constructor wins over the one in the template.
std::wstring CPropertyPage::GetCaption() const { return caption_.empty() ? GetTemplate().caption : caption_; }

namespace {
DialogTemplate TitledTemplate(std::wstring_view caption) {
  DialogTemplate t;
  t.caption = std::wstring(caption);
  return t;
}
}  // namespace

CPropertySheet::CPropertySheet(std::wstring_view caption, CWnd* parent, UINT selectPage)
    : CDialog(TitledTemplate(caption), parent), start_(selectPage) {
  MapNotify(AFX_IDC_TAB_CONTROL, TCN_SELCHANGING, [this]() -> LRESULT {
    CPropertyPage* p = GetActivePage();
    // A nonzero answer blocks the tab change, so a page that refuses to be left stays selected.
    return p && !p->OnKillActive() ? 1 : 0;
  });
  MapNotify(AFX_IDC_TAB_CONTROL, TCN_SELCHANGE, [this]() -> LRESULT {
    CTabCtrl* tab = GetTabControl();
    // The current page has already agreed in the notification above, so it is not asked again. If
    // the new page cannot be activated, the tab goes back to the active one.
    if (tab && !Activate(tab->GetCurSel(), false)) tab->SetCurSel(active_);
    return 0;
  });
}

// The window is destroyed while pages_ and the other members still exist; the base destructor
// would run after they are gone.
CPropertySheet::~CPropertySheet() { DestroyWindow(); }

// The sheet stores the bare pointer and does not delete the page, so the caller keeps it alive.
// Null and a page already in the sheet are ignored.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page || GetPageIndex(page) >= 0) return;
  pages_.push_back(page);
  page->sheet_ = this;
  if (CTabCtrl* tab = GetTabControl()) tab->InsertItem(GetPageCount() - 1, page->GetCaption());
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = pages_[index];
  page->DestroyWindow();
  page->sheet_ = nullptr;
  pages_.erase(pages_.begin() + index);
  if (CTabCtrl* tab = GetTabControl()) tab->DeleteItem(index);
  if (active_ == index) {
    active_ = -1;
    // With the active page gone, the one that moved into its place is shown, or the last one:
    // removing index 2 of 3 activates index 1. active_ is cleared first so that Activate does not
    // ask a removed page.
    if (IsWindow() && !pages_.empty()) Activate(std::min(index, GetPageCount() - 1), false);
  } else if (active_ > index) {
    // Keeps pointing at the same page after the shift: with page 2 active, removing page 0 makes
    // it 1.
    --active_;
  }
}

// A page that is not in the sheet gives -1, which the index version ignores.
void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index < 0 || index >= GetPageCount() ? nullptr : pages_[index];
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!IsWindow()) {
    // Before the window exists the choice is only remembered, and OnInitDialog activates it.
    start_ = static_cast<UINT>(index);
    return TRUE;
  }
  return Activate(index, true);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

CTabCtrl* CPropertySheet::GetTabControl() const { return GetDlgItemAs<CTabCtrl>(AFX_IDC_TAB_CONTROL); }

int CPropertySheet::IndexOfTemplate(UINT templateId) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[i]->GetTemplateId() == templateId) return i;
  return -1;
}

void CPropertySheet::CreateControls() {
  if (!wizard_) {
    auto& tab = AddControl<CTabCtrl>(AFX_IDC_TAB_CONTROL);
    for (int i = 0; i < GetPageCount(); ++i) tab.InsertItem(i, pages_[i]->GetCaption());
    AddControl<CButton>(IDOK, L"OK", BS_DEFPUSHBUTTON);
    AddControl<CButton>(IDCANCEL, L"Anuluj");
    // Apply starts disabled and is enabled by UpdateButtons once a page is marked as modified.
    AddControl<CButton>(ID_APPLY_NOW, L"Zastosuj", WS_DISABLED);
    SetDefID(IDOK);
  } else {
    AddControl<CButton>(ID_WIZBACK, L"< Wstecz");
    AddControl<CButton>(ID_WIZNEXT, L"Dalej >", BS_DEFPUSHBUTTON);
    AddControl<CButton>(ID_WIZFINISH, L"Zakończ");
    AddControl<CButton>(IDCANCEL, L"Anuluj");
    SetDefID(ID_WIZNEXT);
  }
  // A sheet with a help topic has its "Pomoc" button.
  if (!FindHelpTopic(this).empty()) AddControl<CButton>(ID_HELP_COMMAND, L"Pomoc");
}

void CPropertySheet::OnDestroy() { active_ = -1; }

INT_PTR CPropertySheet::DoModal() {
  active_ = -1;
  // Lets a sheet shown again start with its Back and Next buttons, which an earlier SetFinishText
  // had hidden.
  finishText_ = false;
  return CDialog::DoModal();
}

BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  // A start index past the end falls back to the first page.
  if (!pages_.empty()) Activate(start_ < pages_.size() ? static_cast<int>(start_) : 0, false);
  UpdateButtons();
  return TRUE;
}

// Returns false with the old page still in place when the index is out of range or either page
// refuses. askCurrent is false where the current page has already been asked or need not agree.
// Choosing the page that is already active succeeds without calling it.
bool CPropertySheet::Activate(int index, bool askCurrent) {
  if (index < 0 || index >= GetPageCount()) return false;
  CPropertyPage* cur = GetActivePage();
  CPropertyPage* next = pages_[index];
  if (cur == next) return true;
  // Asked before anything is changed, so a refusal needs no undoing.
  if (cur && askCurrent && !cur->OnKillActive()) return false;
  const bool made = !next->IsWindow();
  if (made) {
    next->CreateDialogWindow(this, true);
    next->OnInitDialog();
  }
  const int prev = active_;
  const DWORD prevButtons = wizButtons_;
  if (wizard_)
    SetWizardButtons((index > 0 ? PSWIZB_BACK : 0) | (index < GetPageCount() - 1 ? PSWIZB_NEXT : PSWIZB_FINISH));
  if (cur) cur->ShowWindow(SW_HIDE);
  next->ShowWindow(SW_SHOW);
  // Set before OnSetActive, so the page already counts as the active one while that call runs.
  active_ = index;
  if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(index);
  // A refusal counts only when there is a page to return to; the first page shown stays even if it
  // returns FALSE. Otherwise visibility, index, tab and buttons are put back, and a window created
  // by this call is destroyed, so the next attempt initialises it afresh.
  if (!next->OnSetActive() && cur) {
    next->ShowWindow(SW_HIDE);
    cur->ShowWindow(SW_SHOW);
    active_ = prev;
    if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(prev);
    SetWizardButtons(prevButtons);
    if (made) next->DestroyWindow();  // it was never shown
    return false;
  }
  UpdateButtons();
  return true;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  wizButtons_ = flags;
  UpdateButtons();
}

void CPropertySheet::SetFinishText(std::wstring_view text) {
  finishText_ = true;
  if (CWnd* finish = GetDlgItem(ID_WIZFINISH)) finish->SetWindowText(text);
  UpdateButtons();
}

void CPropertySheet::UpdateButtons() {
  if (!IsWindow()) return;
  if (!wizard_) {
    bool modified = std::any_of(pages_.begin(), pages_.end(), [](CPropertyPage* p) { return p->IsModified(); });
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->EnableWindow(modified);
    return;
  }
  // PSWIZB_DISABLEDFINISH shows the button without enabling it.
  const bool finishShown = finishText_ || (wizButtons_ & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH));
  if (CWnd* back = GetDlgItem(ID_WIZBACK)) {
    back->EnableWindow((wizButtons_ & PSWIZB_BACK) != 0);
    back->ShowWindow(finishText_ ? SW_HIDE : SW_SHOW);
  }
  if (CWnd* next = GetDlgItem(ID_WIZNEXT)) {
    next->EnableWindow((wizButtons_ & PSWIZB_NEXT) != 0);
    // Next makes way for Finish only when its own flag is missing: Back with Finish hides it, Next
    // with Finish shows both, and Back alone leaves it visible but disabled.
    next->ShowWindow(finishText_ || (finishShown && !(wizButtons_ & PSWIZB_NEXT)) ? SW_HIDE : SW_SHOW);
  }
  if (CWnd* finish = GetDlgItem(ID_WIZFINISH)) {
    finish->EnableWindow(finishText_ || (wizButtons_ & PSWIZB_FINISH) != 0);
    finish->ShowWindow(finishShown ? SW_SHOW : SW_HIDE);
  }
}

BOOL CPropertySheet::PressButton(int button) {
  UINT id;
  switch (button) {
    case PSBTN_BACK: id = ID_WIZBACK; break;
    case PSBTN_NEXT: id = ID_WIZNEXT; break;
    case PSBTN_FINISH: id = ID_WIZFINISH; break;
    case PSBTN_OK: id = IDOK; break;
    case PSBTN_APPLYNOW: id = ID_APPLY_NOW; break;
    case PSBTN_CANCEL: id = IDCANCEL; break;
    default: return FALSE;
  }
  CWnd* b = GetDlgItem(id);
  // A button the user could not click at this moment is not pressed from code either. One that
  // passes takes the same command route as a real click.
  if (!b || !b->IsWindowVisible() || !b->IsWindowEnabled()) return FALSE;
  return SendCommand(id, BN_CLICKED);
}

BOOL CPropertySheet::OnCmdMsg(CmdMsg& msg) {
  // Mapped handlers come first, so a handler for one of these button IDs replaces the built-in
  // action.
  if (CWnd::OnCmdMsg(msg)) return TRUE;
  if (msg.code != BN_CLICKED) return FALSE;
  void (CPropertySheet::*action)() = nullptr;
  if (wizard_) {
    if (msg.id == ID_WIZNEXT) action = &CPropertySheet::OnNext;
    else if (msg.id == ID_WIZBACK) action = &CPropertySheet::OnBack;
    else if (msg.id == ID_WIZFINISH) action = &CPropertySheet::OnFinish;
  } else {
    if (msg.id == static_cast<UINT>(IDOK)) action = &CPropertySheet::OnSheetOK;
    else if (msg.id == ID_APPLY_NOW) action = &CPropertySheet::OnSheetApply;
  }
  if (msg.id == static_cast<UINT>(IDCANCEL)) action = &CPropertySheet::OnSheetCancel;
  if (msg.id == ID_HELP_COMMAND && !FindHelpTopic(this).empty()) {
    if (!msg.probe) RequestHelp(*this);
    return TRUE;
  }
  if (!action) return FALSE;
  // A probe only asks whether the command would be handled, so it gets TRUE without the action
  // being run.
  if (!msg.probe) (this->*action)();
  return TRUE;
}

LRESULT CPropertySheet::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PSM_SETWIZBUTTONS:
      SetWizardButtons(static_cast<DWORD>(lParam));
      return 0;
    case PSM_SETHEADERSUBTITLE:
      if (CPropertyPage* p = GetPage(static_cast<int>(wParam)))
        p->SetHeaderSubTitle(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
      return 0;
    case PSM_PRESSBUTTON:
      return PressButton(static_cast<int>(wParam));
    case PSM_SETCURSEL:
      return SetActivePage(static_cast<int>(wParam));
    default:
      return CDialog::WindowProc(msg, wParam, lParam);
  }
}

void CPropertySheet::OnNext() {
  CPropertyPage* p = GetActivePage();
  if (!p) return;
  LRESULT r = p->OnWizardNext();
  if (r == -1) return;
  // The page steers the move with its answer: -1 stays, 0 goes to the next page, and another value
  // names a template to jump to. A template that no page has gives -1 and nothing happens.
  // Activate then still asks the page through OnKillActive.
  int target = r == 0 ? active_ + 1 : IndexOfTemplate(static_cast<UINT>(r));
  if (target >= 0 && target < GetPageCount()) Activate(target, true);
}

void CPropertySheet::OnBack() {
  CPropertyPage* p = GetActivePage();
  if (!p) return;
  LRESULT r = p->OnWizardBack();
  if (r == -1) return;
  int target = r == 0 ? active_ - 1 : IndexOfTemplate(static_cast<UINT>(r));
  // Going back does not ask OnKillActive, so a page with incomplete input can still be left this
  // way.
  if (target >= 0 && target < GetPageCount()) Activate(target, false);
}

void CPropertySheet::OnFinish() {
  CPropertyPage* p = GetActivePage();
  // Only the active page's OnWizardFinish is consulted; OnKillActive and OnApply are not called on
  // this path.
  if (!p || p->OnWizardFinish()) EndDialog(ID_WIZFINISH);
}

// Pages whose window was not created are skipped. The first refusal brings that page forward and
// stops: if page 1 of three refuses, page 0 has been applied, page 2 is not asked, and the
// modified marks all remain. They are cleared only after full success.
bool CPropertySheet::ApplyAll() {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (!pages_[i]->IsCreated()) continue;
    if (!pages_[i]->OnApply()) {
      Activate(i, false);
      return false;
    }
  }
  for (CPropertyPage* p : pages_) p->modified_ = false;
  UpdateButtons();
  return true;
}

void CPropertySheet::OnSheetOK() {
  CPropertyPage* p = GetActivePage();
  // The active page has to agree to be left before any page is applied, and the sheet stays open
  // if it or a later OnApply refuses.
  if (p && !p->OnKillActive()) return;
  if (ApplyAll()) EndDialog(IDOK);
}

void CPropertySheet::OnSheetApply() {
  CPropertyPage* p = GetActivePage();
  if (p && !p->OnKillActive()) return;
  ApplyAll();
}

void CPropertySheet::OnSheetCancel() {
  CPropertyPage* p = GetActivePage();
  // Only the active page can stop the cancel. After that each created page is reset before the
  // dialog ends.
  if (p && !p->OnQueryCancel()) return;
  for (CPropertyPage* page : pages_)
    if (page->IsCreated()) page->OnReset();
  EndDialog(IDCANCEL);
}

}  // namespace ui
