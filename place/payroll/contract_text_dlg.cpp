/*
 * Runs the window in which the rich text of an employment contract, a civil-law contract or a bill
 * is edited. The text comes from the field given to RunEdytorUmowyDlg and is handled by the rich
 * edit base class; the contract object supplies the connection and the data sets. The kind decides
 * the template query, the help topic and the sources for the tags. A template chosen from the list
 * is appended to the text, and OnFillTags replaces the tags with the contract's and the employee's
 * data.
 */
#include "place/payroll/contract_text_dlg.h"

#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "base/service/service.h"
#include "host/itf/item.h"
#include "place/payroll/tag_filler.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"
#include "varimo/fillers_templates.h"

namespace vedor::payroll {

namespace eu = edytor_umowy;
using com::ComPtr;
using com::Variant;
using ui::Kind;

// Named apart: the basic payroll's sources are built as one unit.
namespace contract_text_dlg {
namespace {

struct KindEntry {
  const wchar_t* query;  // the template's text by its id
  const wchar_t* help;
};
// Indexed by the kind, so the order must follow the values of the kind constants. A query ends in
// "=" because the template's id is appended to it.
constexpr KindEntry kKinds[] = {
    {L"SELECT sup_Tekst FROM sl_SzablonUmowyOPrace WHERE sup_Id=", L"Edycja_tresci_umowy_o_prace"},
    {L"SELECT sucp_Tekst FROM sl_SzablonUmowyCP WHERE sucp_Id=", L"Edycja_tresci_umowy_cywilnoprawnej"},
    {L"SELECT sr_Tekst FROM sl_SzablonRachunku WHERE sr_Id=", L"Edycja_tresci_rachunku"},
};

// Null for a kind outside the table, which with three entries means below 0 or above 2; callers
// have to check for it.
const KindEntry* entry_of(LONG kind) {
  return kind >= 0 && kind < static_cast<LONG>(std::size(kKinds)) ? &kKinds[kind] : nullptr;
}

ui::DialogTemplate window_template() {
  ui::DialogTemplate t;
  t.caption = L"Edycja umowy";
  t.rect = {0, 0, 400, 300};
  t.controls = {{Kind::Static, eu::kBackground, L"", 0, {0, 0, 400, 18}},
                {Kind::ComboHyperlink, eu::kTemplates, L"Wstaw treść ze słownika", WS_TABSTOP, {7, 4, 160, 14}},
                {Kind::RichEdit, eu::kText, L"", ES_MULTILINE | WS_TABSTOP, {7, 22, 393, 270}},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", 0, {229, 278, 279, 292}},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, {285, 278, 335, 292}},
                {Kind::Button, ID_HELP, L"Pomoc", 0, {341, 278, 391, 292}}};
  return t;
}

ComPtr<db::Recordset> data_set(IUnknown* contract, LONG n) {
  return DataSetRecordset(contract, n, L"the contract has no such data set");
}

}  // namespace
}  // namespace contract_text_dlg

namespace ctd = contract_text_dlg;

CEdytorUmowyDlg::CEdytorUmowyDlg(IUnknown* contract, db::Field* text, LONG kind, LONG employee, ui::CWnd* parent)
    : CRichEditDlg(ctd::window_template(), eu::kText, CPtxFields(text), {}, parent),
      contract_(contract),
      kind_(kind),
      employee_(employee) {
  SetColorWindowBkgnd(eu::kBackground);
  SetFlxProfileSection(eu::kProfileSection);
  SetSkin(pavento::ObjectDataFactory(contract).get());
  MapControl(eu::kTemplates, CBN_SELCHANGE, [this] { OnTemplateChosen(); });
}

// Starts from an empty list, so a repeated call does not add the controls twice. The text grows
// with the window while the buttons keep their size and move.
void CEdytorUmowyDlg::AddFlexConstraints() {
  flex_.Clear();
  flex_.Add(eu::kText, ::payroll::bank::kFlexGrowX | ::payroll::bank::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, ::payroll::bank::kFlexMoveX | ::payroll::bank::kFlexMoveY);
  flex_.Capture(*this);
}

const wchar_t* CEdytorUmowyDlg::GetHelpTopic() const {
  const ctd::KindEntry* e = ctd::entry_of(kind_);
  return e ? e->help : L"";
}

void CEdytorUmowyDlg::OnLoadData(CPtxDataExchange& dx) {
  CRichEditDlg::OnLoadData(dx);
  CB_ResetContent(dx, eu::kTemplates);
  // Only these two kinds have a list of templates; for another kind it stays empty.
  if (kind_ != eu::kEmployment && kind_ != eu::kCivil) return;
  ComPtr<db::Connection> c = pavento::FactoryConnection(pavento::ObjectDataFactory(contract_.get()).get());
  if (!c) return;
  if (kind_ == eu::kEmployment) {
    const Variant rodzaj = ctd::data_set(contract_.get(), 0)->Fields()->Item(L"up_Rodzaj")->Value();
    // The employment templates are listed by the contract's kind, so without one there is nothing
    // to offer.
    if (rodzaj.is_empty_or_null()) return;
    LB_FillSzablonyUmowOPrace(c.get(), dx, eu::kTemplates, rodzaj.to_long());
  } else {
    LB_FillSzablonyUmowCP(c.get(), dx, eu::kTemplates);
  }
}

void CEdytorUmowyDlg::OnTemplateChosen() {
  auto* list = GetDlgItemAs<ui::CItemListWnd>(eu::kTemplates);
  // The selection is negative when nothing is chosen, and there is then no item to take the id
  // from.
  if (!list || list->GetCurSel() < 0) return;
  AddTemplate(static_cast<LONG>(list->GetItemData(list->GetCurSel())));
}

// A failed query leaves the text as it is and discards the error description, so that it does not
// turn up with a later error.
void CEdytorUmowyDlg::AddTemplate(LONG templateId) {
  const ctd::KindEntry* e = ctd::entry_of(kind_);
  if (!e) return;
  CWaitCursor wait;
  ComPtr<db::Recordset> rs;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(pavento::ObjectDataFactory(contract_.get()).get());
    rs = db::Recordset::Create();
    rs->Open(std::wstring(e->query) + std::to_wstring(templateId), c.get(), db::adOpenStatic, db::adLockReadOnly);
    return S_OK;
  });
  if (FAILED(hr)) {
    com::take_error_description();
    return;
  }
  // No row has that id, for instance because the template was deleted after the list was filled.
  if (rs->EndOfFile()) return;
  ComPtr<db::Field> text = rs->Fields()->Item(LONG{0});
  // Appends, so what has been typed so far is kept.
  LoadFromField(CPtxFields(text.get()), RTF_APPEND);
}

void CEdytorUmowyDlg::OnFillTags(std::wstring& text) {
  const HRESULT hr = com::guard([&]() -> HRESULT {
    CRtfTagFiller filler(pavento::ObjectDataFactory(contract_.get()).get(), employee_);
    // Declared outside the branches so that the recordsets are held until FillTags has run.
    ComPtr<db::Recordset> row, components;
    if (kind_ == eu::kEmployment) {
      row = ctd::data_set(contract_.get(), 0);
      components = ctd::data_set(contract_.get(), 1);
      filler.AddSource(row.get(), 2, 0);
      filler.AddSource(components.get(), 2, 1);
    } else if (kind_ == eu::kCivil) {
      row = ctd::data_set(contract_.get(), 0);
      filler.AddSource(row.get(), 3, 0);
    }
    ComPtr<IStream> stream;
    com::throw_if_failed(TextToStream(Variant(text), stream.put()));
    com::throw_if_failed(filler.FillTags(stream.get()));
    std::wstring filled;
    com::throw_if_failed(StreamToText(stream.get(), &filled));
    // Assigned only after the last step that can fail, so a failure on the way leaves the caller's
    // text whole and not half filled.
    text = std::move(filled);
    return S_OK;
  });
  // Unfilled tags stay as they are.
  if (FAILED(hr)) com::take_error_description();
}

// The call returns only when the window is closed, so the contract and the field need to live just
// as long as the call.
INT_PTR RunEdytorUmowyDlg(IUnknown* contract, db::Field* text, LONG kind, LONG employee, ui::CWnd* parent) {
  CEdytorUmowyDlg dlg(contract, text, kind, employee, parent);
  return dlg.DoModal();
}

}  // namespace vedor::payroll
