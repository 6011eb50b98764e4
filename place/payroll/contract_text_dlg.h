// CEdytorUmowyDlg: the modal editor of a contract's text column ("Edycja
// umowy") for an employment contract (kind 0), a civil-law contract (1) or a
// bill (2). The rich edit is bound to the column's field and writes it back
// on OK; the contract is saved by its own window.
//
// "Wstaw treść ze słownika" lists the host's templates of the kind (kind 0:
// those of the contract's up_Rodzaj; kind 2: none); choosing one adds its
// text as a new paragraph under the wait cursor. A template whose query
// fails or finds no row adds nothing and shows nothing.
//
// Every text loaded into the editor has its tags filled first (the tag
// filler of the contract's host instance and the employee, with the
// contract's records: kind 0 its row and its pay components as group 2
// items 0 and 1, kind 1 its row as group 3 item 0).
#pragma once

#include <string>

#include "payroll/bank/flex.h"
#include "platform/com/ptr.h"
#include "varimo/dlg_richedit.h"

namespace db {
class Field;
}

namespace vedor::payroll {

namespace edytor_umowy {
inline constexpr UINT kWindow = 16651, kBackground = 16740, kTemplates = 16728, kText = 16765;
inline constexpr LONG kEmployment = 0, kCivil = 1, kBill = 2;
inline constexpr wchar_t kProfileSection[] = L"CEdytorUmowyDlgPlac";
}  // namespace edytor_umowy

class CEdytorUmowyDlg : public CRichEditDlg {
 public:
  // employee: 0x80000000 when the contract has none.
  CEdytorUmowyDlg(IUnknown* contract, db::Field* text, LONG kind, LONG employee, ui::CWnd* parent = nullptr);

  void OnLoadData(CPtxDataExchange& dx) override;
  // The text grows with the window; the buttons keep to its lower right corner.
  void AddFlexConstraints() override;
  void Resize(int width, int height) { flex_.Resize(*this, width, height); }
  const wchar_t* GetHelpTopic() const override;
  LONG GetContractKind() const { return kind_; }
  LONG GetEmployee() const { return employee_; }
  // Adds the text of the template to the editor (nothing when it cannot be read).
  void AddTemplate(LONG templateId);

 protected:
  void OnFillTags(std::wstring& text) override;

 private:
  void OnTemplateChosen();

  ::payroll::bank::FlexLayout flex_;
  com::ComPtr<IUnknown> contract_;
  LONG kind_;
  LONG employee_;
};

// Shows the editor modally; its answer (IDOK, IDCANCEL).
INT_PTR RunEdytorUmowyDlg(IUnknown* contract, db::Field* text, LONG kind, LONG employee, ui::CWnd* parent);

}  // namespace vedor::payroll
