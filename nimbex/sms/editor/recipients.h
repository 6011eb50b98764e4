// CSMSRecipientControls: the SMS editor's recipient kind list, the
// selection edit of the recipient record and the "Odbiorca" hyperlink with
// its command menu per kind; adding a phone number to the chosen recipient
// through the host's phone editor, and the host's information window of
// contractors and employees.
//
// Kinds: 1 "Kontrahent", 2 "Pracownik", 3 "Instytucja", 4 "Wspólnik",
// 5 "Pracownik kontrahenta", 6 "Personel" (offered only with the CRM
// product or while the message is only viewed). The selection edit of
// kinds 5 and 6 chooses address-book entries; their ids are turned into
// record ids and back.
#pragma once

#include <functional>
#include <memory>

#include "platform/com/variant.h"
#include "platform/ui/menu.h"
#include "varimo/dialog.h"
#include "varimo/dlg_sense.h"

namespace ui {
class CComboBox;
}

namespace nimbex {

class CCoSMS;

inline constexpr UINT kRecipientShowList = 32775, kRecipientEdit = 32777, kRecipientShow = 32778,
                      kRecipientInformator = 32779, kRecipientAdd = 32780;

// The kind's list text; empty for another kind.
const wchar_t* RecipientKindName(LONG kind);

class CSMSRecipientControls;

// The selection edit; after a successful edit of the chosen record the
// editor reads the recipient again.
class CBroSenseSubSMS : public CBroSenseSub {
 public:
  explicit CBroSenseSubSMS(CSMSRecipientControls& owner) : owner_(owner) {}
  CSMSRecipientControls& Owner() const { return owner_; }

 private:
  CSMSRecipientControls& owner_;
};

class CSMSRecipientControls {
 public:
  CSMSRecipientControls(CCoSMS& message, CPtxDialog& editor, UINT linkId, UINT kindListId, UINT editId);
  virtual ~CSMSRecipientControls();

  // Puts the selection edit in place of the template's edit.
  void Install();
  void SetRecipientKind(LONG kind);
  void FillRecipientKinds(LONG kind);
  void ConfigureSelection(LONG kind);
  void SetRecipientMenu(LONG kind);
  LONG GetKind() const { return kind_; }
  LONG GetAddressType() const;
  // The record id (for kinds 5 and 6 turned from the entry's id); NULL when none.
  com::Variant GetRecipientId() const;
  // Shows the record of the id (for kinds 5 and 6 its entry).
  void SetRecipientId(const VARIANT& id);
  // The kind the list's selection stands for; 0 without one.
  LONG SelectedKind() const;

  void OnDictCommand(UINT command);
  bool CheckRecipientChosen(UINT command);
  void ShowInformator();
  void AddPhoneNumber(ui::CComboBox& phones);

  const ui::CMenu& Menu() const { return menu_; }
  CBroSenseSubSMS& Edit() { return *edit_; }
  // Run after a record was edited or added and chosen: the editor reads the recipient again.
  void SetOnRecipientChanged(std::function<void()> fn) { changed_ = std::move(fn); }

 private:
  void OpenRecord(UINT command);

  std::unique_ptr<CBroSenseSubSMS> edit_;
  ui::CMenu menu_;
  UINT link_, kinds_, editId_;
  CCoSMS& message_;
  CPtxDialog& editor_;
  LONG kind_ = 0;
  std::function<void()> changed_;
};

}  // namespace nimbex
