// Property sheets with pages and wizards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"

namespace ui {

class CPropertySheet;
class CTabCtrl;

// A page: a dialog shown inside a sheet. Its window (controls, OnInitDialog)
// is made the first time the page is shown.
class PAVENTO_API CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId = 0, std::wstring_view caption = {});
  explicit CPropertyPage(DialogTemplate tmpl);
  std::wstring KindName() const override { return L"page"; }
  std::wstring Describe() const override;

  // The page is becoming / stops being the current one; FALSE refuses.
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  // OK or Apply: FALSE keeps the sheet open on this page.
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // Wizard steps: 0 goes to the next / previous page, -1 stays, another
  // value is the template id of the page to go to.
  virtual LRESULT OnWizardNext();
  virtual LRESULT OnWizardBack();
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish();
  // A page ends nothing itself.
  void OnOK() override {}
  void OnCancel() override {}

  void SetModified(BOOL changed = TRUE);
  bool IsModified() const { return modified_; }
  std::wstring GetCaption() const;
  void SetHeaderSubTitle(std::wstring_view text) { subtitle_ = std::wstring(text); }
  const std::wstring& GetHeaderSubTitle() const { return subtitle_; }
  CPropertySheet* GetSheet() const { return sheet_; }
  bool IsCreated() const { return IsWindow(); }

 private:
  friend class CPropertySheet;
  std::wstring caption_;
  std::wstring subtitle_;
  CPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
};

// A property sheet: pages behind tabs with OK, Cancel and Apply; or, in wizard
// mode, pages in order with Back, Next, Finish and Cancel. Pages are not owned.
class PAVENTO_API CPropertySheet : public CDialog {
 public:
  explicit CPropertySheet(std::wstring_view caption = {}, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;
  std::wstring KindName() const override { return IsWizardMode() ? L"wizard" : L"property sheet"; }

  void AddPage(CPropertyPage* page);
  void RemovePage(int index);
  void RemovePage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  // As the user turning to a page: the current page may refuse to be left,
  // the new one to be shown. Before the sheet runs, the page to start with.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);

  void SetWizardMode() { wizard_ = true; }
  bool IsWizardMode() const { return wizard_; }
  // PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH, PSWIZB_DISABLEDFINISH.
  void SetWizardButtons(DWORD flags);
  DWORD GetWizardButtons() const { return wizButtons_; }
  void SetFinishText(std::wstring_view text);
  // Presses a sheet button (PSBTN_*), as the user would.
  BOOL PressButton(int button);
  CTabCtrl* GetTabControl() const;
  void SetTitle(std::wstring_view title) { SetWindowText(title); }

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(CmdMsg& msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void CreateControls() override;
  void OnDestroy() override;

 private:
  friend class CPropertyPage;
  // Makes page index the current one; false when a page refused.
  bool Activate(int index, bool askCurrent);
  bool ApplyAll();
  void UpdateButtons();
  void OnNext();
  void OnBack();
  void OnFinish();
  void OnSheetOK();
  void OnSheetApply();
  void OnSheetCancel();
  int IndexOfTemplate(UINT templateId) const;

  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  UINT start_ = 0;
  bool wizard_ = false;
  DWORD wizButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
  bool finishText_ = false;
};

}  // namespace ui
