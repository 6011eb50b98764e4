/*
 * Supplies the building blocks for a contract's dialog pages. The Add functions lay out groups of
 * controls on a DialogBuilder, the Fill functions load the combo boxes, and the Apply functions
 * enable or disable fields according to the current input. They share control ids and keep no
 * state, so the rules must be applied again whenever the controls they read change.
 */
#include "place/payroll/contract_pages.h"

#include "base/object/connection.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"

namespace vedor::payroll::contract_page {

using ui::Kind;

// A control the page does not have is skipped, so a rule can run on a page holding only some of
// its fields.
void Enable(ui::CWnd& page, UINT id, bool on) {
  if (ui::CWnd* c = page.GetDlgItem(id)) c->EnableWindow(on ? TRUE : FALSE);
}

void AddParties(DialogBuilder& t) {
  t.label(L"&Pracownik:", kEmployeeLabel).combo(kEmployee);
  t.label(L"&Numer:", kNumberLabel).edit(kNumber);
}

void AddKindAndDates(DialogBuilder& t) {
  t.label(L"&Rodzaj:").combo(kKind);
  t.label(L"&Data rozpoczęcia:").date(kFrom);
  t.label(L"D&ata końca:", kToLabel).date(kTo);
}

void AddTermination(DialogBuilder& t) {
  t.check(kTerminated, L"&Umowa rozwiązana");
  t.label(L"Data r&ozwiązania:", kTerminationLabel).date(kTermination);
  // CBS_DROPDOWN keeps an edit field, so a reason outside the list can be typed.
  t.label(L"Po&wód rozwiązania:", kReasonLabel).add(Kind::ComboBox, kReason, {}, CBS_DROPDOWN | WS_TABSTOP);
}

void AddTitleAndReport(DialogBuilder& t) {
  t.label(L"&Kod tytułu ubezpieczenia:", kTitleLabel).combo(kTitle);
  t.label(L"&Generuj raport:").combo(kReport);
}

void AddTransferAndText(DialogBuilder& t, UINT groupId) {
  t.group(L"Przelew wypłaty na konto", groupId)
      .radio(kNoTransfer, L"&nie przelewaj", true)
      .radio(kTransferAll, L"przelewaj &całość")
      .radio(kTransferAmount, L"prze&lewaj podaną kwotę")
      .currency(kTransferSum);
  t.link(kText, L"Pokaż treść umowy");
}

void FillEmployees(CPtxDataExchange& dx, IUnknown* contract) {
  com::ComPtr<db::Connection> c = pavento::FactoryConnection(pavento::ObjectDataFactory(contract).get());
  // Emptied before the connection is checked, so without one the box stays empty instead of
  // keeping old entries.
  CB_ResetContent(dx, kEmployee);
  if (c) CB_FillPracownik(c.get(), dx, kEmployee, 0);
}

void FillReasons(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kReason);
  CB_FillPowodRozwiazania(dx, kReason);
}

void FillTitlesAndReports(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kTitle);
  CB_FillTytulUbezpieczenia(dx, kTitle);
  CB_ResetContent(dx, kReport);
  CB_FillRaportZus(dx, kReport);
}

void ApplyTerminationRule(ui::CWnd& page) {
  const bool on = page.IsDlgButtonChecked(kTerminated) == BST_CHECKED;
  for (UINT id : {kTermination, kReason, kTerminationLabel, kReasonLabel}) Enable(page, id, on);
}

// Item data 1 marks the open-ended kind. With no combo or no selection, sel is -1 and the end date
// stays enabled. The date is only disabled, not cleared; the caller learns the outcome from the
// result.
bool ApplyOpenEndedRule(ui::CWnd& page) {
  auto* kind = page.GetDlgItemAs<ui::CItemListWnd>(kKind);
  const int sel = kind ? kind->GetCurSel() : -1;
  const bool indefinite = sel >= 0 && static_cast<LONG>(kind->GetItemData(sel)) == 1;
  Enable(page, kTo, !indefinite);
  Enable(page, kToLabel, !indefinite);
  return indefinite;
}

LONG EmployeeOf(db::Recordset& rs, const wchar_t* column) {
  const com::Variant person = rs.Fields()->Item(column)->Value();
  return person.is_empty_or_null() ? kNoEmployee : person.to_long();
}

}  // namespace vedor::payroll::contract_page
