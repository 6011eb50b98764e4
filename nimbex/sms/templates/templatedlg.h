// CSMSTemplateDlg, the edit window of one SMS template: name, object type,
// text with its counter of characters and parts and the tag tree beside
// it, flash and Polish letters, category (with its add button) and
// remarks; "Zapisz" saves through the template object, whose validation
// marks the name and the text.
//
// A template opened for an object type above 0 offers "Dowolny" and that
// type only, and takes that type. The text has no length limit of its own;
// the counter shows what the current tariff makes of it. When the text
// holds tags of groups the chosen type does not offer, a warning is shown
// at the text on opening and after each change of the type; it never
// refuses the save.
#pragma once

#include <string>

#include "base/service/objectdlg.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/templates/editsms.h"
#include "varimo/crmtags.h"
#include "varimo/dlg_addbutton.h"
#include "platform/ui/flex.h"

namespace nimbex {

class CCoSMSTemplate;

namespace smstpl {
inline constexpr UINT kBackground = 13108, kNameLabel = 3063, kName = 3064, kTypeLabel = 3049, kType = 230,
                      kTextLabel = 3044, kAutotexts = 1044, kTree = 1664, kText = 3009, kFlash = 13060,
                      kDiacritics = 3046, kCounter = 3047, kSeparator = 3061, kCategoryLabel = 3048, kCategory = 229,
                      kAddCategory = 813, kRemarksLabel = 3050, kRemarks = 3010, kFootnote = 3051;
inline constexpr wchar_t kSettings[] = L"SMS.Template";
inline constexpr wchar_t kTagWarning[] =
    L"Szablon zawiera autoteksty, których wypełnienie nie będzie możliwe dla wybranego typu obiektu.";
// The leftmost the text may start at while its border is dragged.
inline constexpr LONG kTextMinLeft = 244;
}  // namespace smstpl

// How many tags of the text the groups do not offer: the tags
// "[Group::Field]" less those of the groups named.
LONG CountForeignTags(std::wstring_view text, const std::vector<std::string>& groups);

class CSMSTemplateDlg : public CPtxObjectDlg {
 public:
  CSMSTemplateDlg(CCoSMSTemplate& tpl, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  ~CSMSTemplateDlg() override;
  const wchar_t* GetHelpTopic() const override { return L"Szablon_wiadomosci_SMS"; }

  BOOL OnInitDialog() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void LoadDlgCfg(CDlgCfgStream& stream) override;
  void SaveDlgCfg(CDlgCfgStream& stream) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool PanelVisible() const { return panelVisible_; }
  LONG TreeWidth() const { return treeWidth_; }
  const SmsLimits& Limits() const { return limits_; }
  CBroResizableEdit& Text() { return text_; }
  CCrmTagsTreeCtrl& Tree() { return tree_; }
  // The counter's text now: "%ld/%ld [%ld/%ld]*".
  std::wstring CounterText() const;

 private:
  ::ui::FlexLayout flex_;
  void UpdateCounter();
  void ApplyDiacritics();
  void PlaceAutotext();
  void TypeChosen();
  void CheckTags();
  void LayoutPanel();
  void OnFirstShow();
  LONG ChosenType() const;

  CCoSMSTemplate& template_;
  CBroResizableEdit text_;
  CCrmTagsTreeCtrl tree_;
  CBroAddButton addCategory_;
  SmsLimits limits_;
  bool limitsRead_ = false;
  SmsParts counted_;
  bool panelVisible_ = true;
  LONG treeWidth_ = 142;
};

}  // namespace nimbex
