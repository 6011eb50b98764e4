/*
 * Asks for the subject, body and options of a bulk e-mail and shows how many documents were chosen
 * and how many have an address. The caller sets the counts before the dialog is loaded and reads
 * the getters after it has been saved; nothing is sent from here.
 */
#include "payroll/payouts/maildlg.h"

#include "varimo/dlg_exchange.h"

namespace payroll::payouts {

using ui::DialogTemplate;
using ui::Kind;

namespace {

DialogTemplate MailTemplate() {
  using D = CWyslijDokGrupowoEmailemDlg;
  DialogTemplate t;
  t.caption = L"Zbiorcze wysyłanie dokumentów pocztą elektroniczną";
  t.rect = {0, 0, 300, 190};
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Static, D::kChosenLabel, L""},
                {Kind::Static, D::kWithAddressLabel, L""},
                {Kind::Button, IDC_STATIC, L"Wiadomość", BS_GROUPBOX},
                {Kind::Static, IDC_STATIC, L"&Temat:"},
                {Kind::Edit, D::kSubject, L""},
                {Kind::Edit, D::kBody, L"", ES_MULTILINE},
                {Kind::Button, D::kAddName, L"D&ołącz do tematu imię i nazwisko pracownika", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Button, D::kAddNumber, L"&Dołącz do tematu numer dokumentu", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Button, D::kSendAutomatically, L"Wysyłaj &automatycznie", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"}};
  return t;
}

}  // namespace

CWyslijDokGrupowoEmailemDlg::CWyslijDokGrupowoEmailemDlg(ui::CWnd* parent) : CPtxDialog(MailTemplate(), parent) {
  SetColorWindowBkgnd(kBand);
}

void CWyslijDokGrupowoEmailemDlg::OnLoadData(CPtxDataExchange& dx) {
  // SetCounts takes the count with addresses first and the chosen count second; both are LONG, so
  // swapped arguments compile and exchange these two numbers.
  DLX_Text(dx, kChosenLabel, L"Liczba zaznaczonych dokumentów: " + std::to_wstring(chosen_));
  DLX_Text(dx, kWithAddressLabel,
           L"Liczba dokumentów, na których kontrahenci posiadają adres email: " + std::to_wstring(withAddress_));
  // Each load writes the default subject and ticks the three boxes again, without looking at the
  // members saved before.
  DLX_Text(dx, kSubject, L"Odcinek z wypłaty");
  for (UINT id : {kAddName, kAddNumber, kSendAutomatically}) DLX_Check(dx, id, true);
}

// Until this runs the getters give the initial values: empty texts and three options set to true.
void CWyslijDokGrupowoEmailemDlg::OnSaveData(CPtxDataExchange& dx) {
  DSX_Text(dx, kSubject, subject_);
  DSX_Text(dx, kBody, body_);
  DSX_Check(dx, kSendAutomatically, sendAutomatically_);
  DSX_Check(dx, kAddNumber, addNumber_);
  DSX_Check(dx, kAddName, addName_);
}

}  // namespace payroll::payouts
