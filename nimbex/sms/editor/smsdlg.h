// CSMSDlg, the edit window of one SMS message: the recipient (kind, record,
// one of its phone numbers), the text with its counter of characters and
// parts, autotexts from the tag tree, flash and Polish letters, category,
// remarks and an optional send time; "Zapisz" saves, "Wyślij" hands the
// message over (right 9814) and saves. "Z szablonu" (and the text's
// "Dopisz z szablonu") picks a template of the message's object or
// recipient type, whose text, its tags filled, replaces the message's, and
// whose flash, Polish letters, category and remarks the message takes.
//
// A message opened from the outbox and saved with "Zapisz" goes back to the
// drafts (an attempted send keeps its UID while its content and number are
// those of the attempt); a copy of a sent message is saved as a draft; a
// message opened from the sent list in edit changes only its category and
// remarks. Before saving, a text with Polish letters while they are off, or
// longer than the tariff allows, is shown in a warning: OK flattens the
// letters and shortens the text from its end, Cancel keeps the window open.
// A tariff that allows no text refuses every non-empty text.
#pragma once

#include <memory>

#include "base/service/objectdlg.h"
#include "host/itf/dictionaries.h"
#include "nimbex/sms/editor/recipients.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/templates/editsms.h"
#include "nimbex/sms/templates/template.h"
#include "varimo/crmtags.h"
#include "varimo/dlg_addbutton.h"
#include "platform/ui/flex.h"

namespace ui {
class CComboBox;
}

namespace nimbex {

class CCoSMS;

namespace smsdlg {
inline constexpr UINT kDialog = 16540, kBackground = 13108, kRecipientLink = 10022, kKind = 6104, kRecipient = 3041,
                      kNumberLabel = 3043, kPhone = 228, kAddPhone = 814, kTextLabel = 3044, kAutotexts = 1044,
                      kTree = 1664, kText = 3009, kFromTemplate = 10150, kFlash = 13060, kDiacritics = 3046,
                      kCounter = 3047, kCategoryLabel = 3048, kCategory = 229, kAddCategory = 813,
                      kRemarksLabel = 3050, kRemarks = 3010, kSchedule = 3049, kDate = 1295, kTime = 1296, kSend = 3;
}  // namespace smsdlg

// The host's SMS category dictionary, which the category add button creates.
inline constexpr CLSID CLSID_HostSmsCategory = CLSID_HostSmsCategories;
inline constexpr wchar_t kSmsTemplateEmptyTagsText[] = L"Część użytych autotekstów ma wartość pustą.";

inline constexpr wchar_t kSmsLimitExceededText[] =
    L"Limit długości wiadomości został przekroczony.\nNależy skrócić wiadomość przed jej zapisaniem lub "
    L"zrezygnować z obsługi polskich znaków.";
inline constexpr wchar_t kSmsNoDiacriticsTariffText[] =
    L"Wysyłanie wiadomości zawierających polskie znaki jest dostępne wyłącznie w ramach taryfy PRO.";
inline constexpr wchar_t kSmsTariffAllowsNoTextText[] =
    L"Aktualna taryfa nie pozwala na wysyłanie wiadomości. Treść nie może zostać zapisana.";

class CSMSDlg : public CPtxObjectDlg {
 public:
  CSMSDlg(CCoSMS& message, ui::CWnd* parent);
  void AddFlexConstraints() override;
  ~CSMSDlg() override;
  const wchar_t* GetHelpTopic() const override { return L"Wiadomosc_SMS"; }

  BOOL OnInitDialog() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL HandleApply() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void LoadDlgCfg(CDlgCfgStream& stream) override;
  void SaveDlgCfg(CDlgCfgStream& stream) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The text edit's messages: its left border was dragged (the edit's old
  // width and height), and whether it may stand at x.
  static constexpr UINT kEditBorderMoved = 32968, kEditBorderMayMove = 32969;
  bool PanelVisible() const { return panelVisible_; }
  LONG TreeWidth() const { return treeWidth_; }
  LONG ListKind() const { return listKind_; }
  const TextMessageData& MessageData() const { return data_; }
  CSMSRecipientControls& Recipients() { return recipients_; }
  const SmsLimits& Limits() const { return limits_; }
  bool HandedOver() const { return handedOver_; }
  // The counter's text now: "%ld/%ld [%ld/%ld]".
  std::wstring CounterText() const;

 private:
  ::ui::FlexLayout flex_;
  void ApplyModeRules();
  void FillPhones();
  void SelectFirstPhone();
  void UpdateCounter();
  void ApplyDiacritics(bool onClick);
  void ShowSchedule();
  void KindChosen();
  void RecipientChosen();
  void FillTree(LONG objectKind);
  void MakeTemplate();
  void PlaceAutotext();
  void PlaceTemplate();
  void HandOver();
  void OnFirstShow();
  void LayoutPanel();
  void ShowRecipient();
  // The text in the code page of SMS texts (characters it cannot hold count one).
  std::string SmsText() const;
  bool Stored() const;

  CCoSMS& message_;
  CSMSRecipientControls recipients_;
  CBroEditSMS text_;
  CCrmTagsTreeCtrl tree_;
  CBroAddButton addCategory_;
  SmsLimits limits_;
  LONG listKind_ = 0;
  SmsParts counted_;
  bool handedOver_ = false;
  bool shown_ = false;
  bool panelVisible_ = false;
  LONG treeWidth_ = 142;
  TextMessageData data_;
  com::ComPtr<ISMSTemplate> template_;
};

// The message object's window is this window.
void UseSmsEditor();

}  // namespace nimbex
