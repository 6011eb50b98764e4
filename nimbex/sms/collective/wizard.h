// The collective-sending wizard: the recipients page, the content page, the
// summary page and the generation page over the wizard's data. The
// generation page runs the generation on a worker thread that hands every
// message to the user-interface thread (where the template, the messages
// and the connection live) and writes the log, the progress and the final
// buttons through window messages.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nimbex/sms/collective/collective.h"
#include "platform/ui/sheet.h"
#include "varimo/crmtags.h"
#include "varimo/dlg_addbutton.h"
#include "varimo/grid_cnt.h"

namespace nimbex {

namespace wizard_ids {
inline constexpr UINT kRecipientsPage = 30135, kChangePhones = 13125, kRecipients = 13126, kSelection = 13127;
inline constexpr UINT kTickAll = 1, kClearAll = 2, kInvert = 3;
// The recipients grid's context menu (its one command is kChangePhones).
inline constexpr UINT kRecipientsMenu = 3108;
inline constexpr UINT kPreviewPage = 30136, kTemplate = 3068, kText = 3009, kFlash = 13060, kDiacritics = 3046,
                      kCounter = 3047, kCategory = 229, kRemarks = 3010, kScheduled = 3049, kDate = 1295,
                      kTime = 1296, kAutotexts = 1044, kTagTree = 1664, kAddCategory = 813;
inline constexpr UINT kSummaryPage = 30134, kToDrafts = 3072, kToOutbox = 3071, kGroupLabel = 3075,
                      kDontSave = 3077, kSaveNew = 3074, kNewName = 3064, kOverwrite = 3076;
inline constexpr UINT kGeneratePage = 30138, kReport = 3077, kProgress = 3070, kOpenList = 3073;
inline constexpr UINT kPhonesDialog = 30137, kPhoneAdd = 814, kPhoneEdit = 369, kPhoneDelete = 486, kPhones = 320;
}  // namespace wizard_ids

inline constexpr wchar_t kCollectiveCaption[] = L"Zbiorcza wysyłka wiadomości SMS";
inline constexpr wchar_t kCollectiveHelpTopic[] = L"Kreator_wysylki_zbiorczej_SMS";

class CSMSSendCollectivelySheet;

class CSMSCollectivelyPage : public ui::CPropertyPage {
 public:
  CSMSCollectivelyPage(ui::DialogTemplate tmpl, std::wstring title, std::wstring subtitle);
  BOOL OnSetActive() override;
  CSMSSendCollectivelyData& Data() const;
  const std::wstring& HeaderTitle() const { return title_; }

 protected:
  CSMSSendCollectivelySheet* Sheet() const;
  // The host instance's message box (its slot 24) with "Informacja".
  void Tell(const std::wstring& text, ui::CWnd* owner) const;

 private:
  std::wstring title_;
};

// The recipients in a choice grid over the source's list record set
// ("Odbiorcy SMS"): a tick is the recipient's Selected; the context menu
// and the hyperlink change the current row's phone numbers.
class CSMSRecipientsPage : public CSMSCollectivelyPage, private IChoiceGridEvents {
 public:
  CSMSRecipientsPage();
  ~CSMSRecipientsPage() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  void OnSelectionMenu();
  // Checks the ticks; loading shows the warning for a ticked recipient
  // without a phone. False when no ticked recipient has a phone.
  bool CheckRecipients(bool loading);
  // The phone dialog for the recipient of the grid's current row.
  void ChangePhoneNumbers();
  CChoiceCnt& Container() { return cnt_; }
  CChoiceGrid* Grid() const { return cnt_.GetChoiceGrid(); }

 private:
  void OnRowChecked(const VARIANT& id) override { Select(id, true); }
  void OnRowUnchecked(const VARIANT& id) override { Select(id, false); }
  void Select(const VARIANT& id, bool selected);
  void ShowGridMenu();

  CChoiceCnt cnt_;
};

// The phone numbers of one recipient: ticked ones are sent to; numbers are
// added, changed and deleted through the host's phone editor on the
// recipient's owner object, which is in edit while the dialog lives (OK
// saves it, Cancel deletes again what was added, in a bounded number of
// passes, and names what could not be deleted).
class CSMSPhoneNumbersDlg : public ui::CDialog {
 public:
  static constexpr int kCancelPasses = 3;
  CSMSPhoneNumbersDlg(SmsRecipientData& recipient, ui::CWnd* parent);
  ~CSMSPhoneNumbersDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnAdd();
  void OnEdit();
  void OnDelete();
  bool InEdit() const { return SUCCEEDED(editResult_); }
  CChoiceCnt& Container() { return cnt_; }
  CChoiceGrid* Grid() const { return cnt_.GetChoiceGrid(); }

 private:
  struct Added {
    LONG id;
    bool removed;
  };
  com::ComPtr<db::Recordset> PhoneRows() const;
  void Fill(const std::vector<LONG>& ticked);
  std::vector<LONG> TickedIds() const;
  // The phone id of the grid's current row; false without one.
  bool CurrentId(LONG* id) const;

  SmsRecipientData& recipient_;
  std::vector<Added> added_;
  HRESULT editResult_ = E_FAIL;
  std::wstring error_;
  com::ComPtr<IPtxItem> owner_;
  LONG firstSet_ = 0, phoneSet_ = 0;
  CChoiceCnt cnt_;
};

class CSMSPreviewPage : public CSMSCollectivelyPage {
 public:
  CSMSPreviewPage();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  void LoadTemplate();
  void StoreContent();
  void UpdateCounter();
  // The chosen tag's full text in place of the text's selection.
  void PlaceTag();
  // Ctrl+Q: the text, its caret at the end.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The tag tree at x = 96 with its width and the text's top and height,
  // the text right of it (or at 96 without it) to 107 pixels before the
  // client's right edge.
  void LayOut();
  bool TreeShown() const { return treeShown_; }
  LONG TreeWidth() const { return treeWidth_; }

 private:
  CCrmTagsTreeCtrl tree_;
  CBroAddButton addCategory_;
  bool treeShown_ = true;
  LONG treeWidth_ = 142;
};

class CSMSSummaryPage : public CSMSCollectivelyPage {
 public:
  CSMSSummaryPage();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  void PrepareTemplateSaving(bool saving);

 private:
  void ShowGroup(bool show);
  void ApplyRadios();
};

class CSMSGeneratePage : public CSMSCollectivelyPage {
 public:
  CSMSGeneratePage();
  ~CSMSGeneratePage() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
  void CheckListRight();
  const CSMSCollectiveReport& Report() const { return report_; }
  bool Finished() const { return finished_; }

 private:
  void Work(HWND page, HWND sheet, HWND report, HWND bar);
  std::thread worker_;
  CSMSCollectiveReport report_;
  bool started_ = false;
  std::atomic<bool> finished_{false};
};

class CSMSSendCollectivelySheet : public ui::CPropertySheet {
 public:
  // Loads the recipients; a loading error is raised as a com_error.
  CSMSSendCollectivelySheet(const std::vector<LONG>& ids, LONG kind);
  ~CSMSSendCollectivelySheet() override;
  // 1 or 2 when the go-to-list box was ticked for that target, else 0.
  LONG GetListToOpen() const;
  CSMSSendCollectivelyData& Data() { return *data_; }
  CSMSRecipientsPage& RecipientsPage() { return recipients_; }
  CSMSGeneratePage& GeneratePage() { return generate_; }
  const std::wstring& HelpTopic() const override { return topic_; }

 private:
  CSMSRecipientsPage recipients_;
  CSMSPreviewPage preview_;
  CSMSSummaryPage summary_;
  CSMSGeneratePage generate_;
  std::unique_ptr<CSMSSendCollectivelyData> data_;
  std::wstring topic_ = kCollectiveHelpTopic;
};

// The wizard run modally, as the manager's collective slots run it.
INT_PTR RunSmsCollectiveWizard(const std::vector<LONG>& ids, LONG kind, LONG* listToOpen);
// Makes the manager's collective slots run the wizard.
void UseSmsCollective();

}  // namespace nimbex
