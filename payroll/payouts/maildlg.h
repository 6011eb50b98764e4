// "Zbiorcze wysyłanie dokumentów pocztą elektroniczną": the counts of the
// chosen documents and of those whose employee has an address, the subject,
// the message and three options (send automatically, add the document
// number, add the employee's name to the subject), each ticked at first.
#pragma once

#include <string>

#include "varimo/dialog.h"

namespace payroll::payouts {

class CWyslijDokGrupowoEmailemDlg : public CPtxDialog {
 public:
  enum : UINT {
    kBand = 449, kChosenLabel = 16601, kWithAddressLabel = 16602, kSubject = 16600, kBody = 16599,
    kAddName = 16570, kAddNumber = 16569, kSendAutomatically = 16603
  };

  explicit CWyslijDokGrupowoEmailemDlg(ui::CWnd* parent = nullptr);

  void SetCounts(LONG withAddress, LONG chosen) {
    withAddress_ = withAddress;
    chosen_ = chosen;
  }
  std::wstring GetSubject() const { return subject_; }
  std::wstring GetBody() const { return body_; }
  bool GetSendAutomatically() const { return sendAutomatically_; }
  bool GetAddDocumentNumber() const { return addNumber_; }
  bool GetAddEmployeeName() const { return addName_; }

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  LONG withAddress_ = 0, chosen_ = 0;
  std::wstring subject_, body_;
  bool sendAutomatically_ = true, addNumber_ = true, addName_ = true;
};

}  // namespace payroll::payouts
