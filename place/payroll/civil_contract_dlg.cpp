/*
 * Shows and edits one contract in a modal window with two tabbed pages. Both pages work on the
 * same record, data set 0 of the contract object, and hold no copy of it: loading moves columns
 * into controls, saving moves them back. The basic page also saves when it is left, so the other
 * page finds current values in the record. Rules for the termination, the end date and the
 * transfer sum are applied after each load and again when their controls change. Layout and rules
 * come largely from contract_page.
 */
#include "place/payroll/civil_contract_dlg.h"

#include "base/object/app.h"
#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "place/dialogs.h"
#include "place/payroll/contract_text_dlg.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/fillers.h"

namespace vedor::payroll {

namespace ucpd = ucp_dlg;
using com::ComPtr;
using com::Variant;
using ui::Kind;

// Named apart: the basic payroll's sources are built as one unit.
namespace civil_contract_dlg {
namespace {


ui::DialogTemplate window_template() {
  DialogBuilder t(L"Umowa cywilnoprawna");
  t.add(Kind::Tab, AFX_IDC_TAB_CONTROL);
  return t.buttons();
}

// The parties, kind, dates and termination come from contract_page; only the description and
// amount are added here. The template is a member of the builder, so return would copy it without
// std::move.
ui::DialogTemplate basic_template() {
  DialogBuilder t(L"Podstawowe");
  contract_page::AddParties(t);
  t.label(L"Opi&s:").edit(ucpd::kDescription);
  t.label(L"&Kwota na umowie:").currency(ucpd::kAmount);
  contract_page::AddKindAndDates(t);
  contract_page::AddTermination(t);
  return std::move(t.t);
}

ui::DialogTemplate other_template() {
  DialogBuilder t(L"Inne");
  contract_page::AddTitleAndReport(t);
  t.check(ucpd::kUnder26, L"Stosuj zwolnienie z podatku dla osób do 26 lat");
  t.group(L"Naliczaj składki na ubezpieczenie")
      .check(ucpd::kPension, L"&emerytalne")
      .check(ucpd::kSickness, L"c&horobowe")
      .check(ucpd::kHealth, L"&zdrowotne")
      .check(ucpd::kDisability, L"&rentowe")
      .check(ucpd::kAccident, L"&wypadkowe")
      .check(ucpd::kFP, L"&FP i FS")
      .check(ucpd::kFGSP, L"FGŚ&P");
  contract_page::AddTransferAndText(t, IDC_STATIC);
  return std::move(t.t);
}

// Loading and saving both walk this table, so a check box cannot be read from one column and
// stored in another. A new switch also needs its box in other_template and its id in the page's
// list of modifying controls.
constexpr std::pair<UINT, const wchar_t*> kSwitches[] = {
    {ucpd::kPension, L"ucp_SkladkaUbezpEm"}, {ucpd::kSickness, L"ucp_SkladkaUbezpChor"}, {ucpd::kHealth, L"ucp_SkladkaUbezpZdr"},
    {ucpd::kDisability, L"ucp_SkladkaUbezpRe"}, {ucpd::kAccident, L"ucp_SkladkaUbezpWyp"}, {ucpd::kFP, L"ucp_SkladkaFP"},
    {ucpd::kFGSP, L"ucp_SkladkaFGSP"}};

// The templates under their ids: the contract's error entries name the pages by them.
UINT registered(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterDialogTemplate(ucpd::kWindow, window_template());
    ui::RegisterDialogTemplate(ucpd::kBasicPage, basic_template());
    ui::RegisterDialogTemplate(ucpd::kOtherPage, other_template());
  });
  return id;
}

// Each handler fetches the record anew through this. The returned pointer has to be kept in a
// variable that outlives the CPtxFields built on it.
ComPtr<db::Recordset> record_of(IUnknown* contract) {
  return DataSetRecordset(contract, 0, L"data set 0 of the contract is no recordset");
}

}  // namespace
}  // namespace civil_contract_dlg

namespace ccd = civil_contract_dlg;

// ---- "Podstawowe" ----

CUmowaCP_PP_Podstawowe::CUmowaCP_PP_Podstawowe(IUnknown* contract)
    : CPtxObjectPropertyPage(contract, ccd::registered(ucpd::kBasicPage)) {
  // Lists the notifications that mark the page as modified. The reason appears twice because a
  // combo box reports typed text with CBN_EDITCHANGE and a picked entry with CBN_SELCHANGE.
  SetCtrlIdsForModified({{ucpd::kEmployee, CBN_SELCHANGE}, {ucpd::kKind, CBN_SELCHANGE}, {ucpd::kNumber, EN_CHANGE},
                         {ucpd::kDescription, EN_CHANGE}, {ucpd::kAmount, EN_CHANGE}, {ucpd::kFrom, EN_CHANGE}, {ucpd::kTo, EN_CHANGE},
                         {ucpd::kTermination, EN_CHANGE}, {ucpd::kTerminated, BN_CLICKED}, {ucpd::kReason, CBN_EDITCHANGE},
                         {ucpd::kReason, CBN_SELCHANGE}});
  MapCommand(ucpd::kTerminated, [this] { ApplyTerminationRule(); });
  MapControl(ucpd::kKind, CBN_SELCHANGE, [this] { ApplyKindRule(); });
}

// The lists are filled before the values are loaded, since a combo box can only select an entry it
// already has.
void CUmowaCP_PP_Podstawowe::OnLoadData(CPtxDataExchange& dx) {
  contract_page::FillEmployees(dx, GetObject());
  // Emptied first, so that loading the page again does not double the kinds.
  CB_ResetContent(dx, ucpd::kKind);
  CB_FillRodzajUmowyCP(dx, ucpd::kKind, FALSE);
  contract_page::FillReasons(dx);
  SetBold(ucpd::kEmployeeLabel);
  SetBold(ucpd::kNumberLabel);
  auto rs = ccd::record_of(GetObject());
  CPtxFields f(rs.get());
  DLX_CBIdent(dx, ucpd::kEmployee, f, L"ucp_IdPracownika");
  DLX_Text(dx, ucpd::kNumber, f, L"ucp_Numer");
  DLX_Text(dx, ucpd::kDescription, f, L"ucp_Opis");
  DLX_Text(dx, ucpd::kAmount, f, L"ucp_Kwota");
  DLX_CBIdent(dx, ucpd::kKind, f, L"ucp_Rodzaj");
  DLX_Text(dx, ucpd::kFrom, f, L"ucp_DataOd");
  DLX_Text(dx, ucpd::kTo, f, L"ucp_DataDo");
  DLX_Check(dx, ucpd::kTerminated, f, L"ucp_Rozwiazana");
  DLX_Text(dx, ucpd::kTermination, f, L"ucp_DataRozwiazania");
  DLX_Text(dx, ucpd::kReason, f, L"ucp_PowodRozwiazania");
  // Both rules read the state of controls, so they come after the values are in place. For an
  // open-ended kind the second one also sets ucp_DataDo to NULL in the record, already at load.
  ApplyTerminationRule();
  ApplyKindRule();
}

// Writes the controls back with the type each column expects. It only moves values; whether they
// fit together is checked by the contract's own Validate.
void CUmowaCP_PP_Podstawowe::OnSaveData(CPtxDataExchange& dx) {
  auto rs = ccd::record_of(GetObject());
  CPtxFields f(rs.get());
  DSX_CBIdent(dx, ucpd::kEmployee, f, L"ucp_IdPracownika", VT_I4);
  DSX_Text(dx, ucpd::kNumber, f, L"ucp_Numer", VT_BSTR);
  DSX_Text(dx, ucpd::kDescription, f, L"ucp_Opis", VT_BSTR);
  DSX_Text(dx, ucpd::kAmount, f, L"ucp_Kwota", VT_CY);
  DSX_CBIdent(dx, ucpd::kKind, f, L"ucp_Rodzaj", VT_I4);
  DSX_Text(dx, ucpd::kFrom, f, L"ucp_DataOd", VT_DATE);
  DSX_Text(dx, ucpd::kTo, f, L"ucp_DataDo", VT_DATE);
  DSX_Text(dx, ucpd::kTermination, f, L"ucp_DataRozwiazania", VT_DATE);
  DSX_Check(dx, ucpd::kTerminated, f, L"ucp_Rozwiazana", VT_BOOL);
  DSX_Text(dx, ucpd::kReason, f, L"ucp_PowodRozwiazania", VT_BSTR);
}

// Leaving the page stores its controls and is never refused. The other page depends on this: its
// text editor takes the employee from the record, so a newly chosen one has to be there already.
BOOL CUmowaCP_PP_Podstawowe::OnKillActive() {
  SaveData();
  return TRUE;
}

void CUmowaCP_PP_Podstawowe::ApplyTerminationRule() { contract_page::ApplyTerminationRule(*this); }

// Runs at load and on every change of the kind.
void CUmowaCP_PP_Podstawowe::ApplyKindRule() {
  // An open-ended contract has no end date: it is cleared at once.
  if (!contract_page::ApplyOpenEndedRule(*this)) return;
  com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    CPtxFields f(rs.get());
    // The record is changed first and the edit is then loaded from it, so both end up empty.
    // Clearing the edit alone would leave the old date in the record until the next save.
    f.Put(L"ucp_DataDo", Variant::null());
    // False makes this an exchange that loads, from record to control; the save direction would
    // write the old date back.
    CPtxDataExchange dx(this, false);
    DLX_Text(dx, ucpd::kTo, f, L"ucp_DataDo");
    return S_OK;
  });
  com::take_error_description();
}

// ---- "Inne" ----

CUmowaCP_PP_Zus::CUmowaCP_PP_Zus(IUnknown* contract) : CPtxObjectPropertyPage(contract, ccd::registered(ucpd::kOtherPage)) {
  // The under-26 box marks nothing: OK stores it all the same.
  SetCtrlIdsForModified({{ucpd::kTitle, CBN_SELCHANGE}, {ucpd::kReport, CBN_SELCHANGE}, {ucpd::kPension, BN_CLICKED},
                         {ucpd::kDisability, BN_CLICKED}, {ucpd::kSickness, BN_CLICKED}, {ucpd::kAccident, BN_CLICKED},
                         {ucpd::kHealth, BN_CLICKED}, {ucpd::kFP, BN_CLICKED}, {ucpd::kFGSP, BN_CLICKED}, {ucpd::kNoTransfer, BN_CLICKED},
                         {ucpd::kTransferAll, BN_CLICKED}, {ucpd::kTransferAmount, BN_CLICKED}, {ucpd::kTransferSum, EN_CHANGE},
                         {ucpd::kText, HLN_CLICKED}});
  // All three buttons share one handler, because the sum may have to be enabled or disabled
  // whichever of them is clicked.
  for (UINT id : {ucpd::kNoTransfer, ucpd::kTransferAll, ucpd::kTransferAmount}) MapCommand(id, [this] { UpdateTransferSumEditEnabled(*this); });
  MapControl(ucpd::kText, HLN_CLICKED, [this] { ShowContractText(); });
}

// The base call comes first, as the controls must exist before GetDlgItem can find the box. The
// icon is an extra: if it cannot be set up, the guard holds the error and the page still opens
// with the base's result.
BOOL CUmowaCP_PP_Zus::OnInitDialog() {
  const BOOL result = CPtxObjectPropertyPage::OnInitDialog();
  com::guard([&]() -> HRESULT {
    ::ShowWarningInfoIcon(GetDlgItem(ucpd::kUnder26), pavento::ObjectDataFactory(GetObject()).get(), ucpd::kUnder26Switch, true);
    return S_OK;
  });
  com::take_error_description();
  return result;
}

// Titles and reports are filled before the record's values are selected in them.
void CUmowaCP_PP_Zus::OnLoadData(CPtxDataExchange& dx) {
  contract_page::FillTitlesAndReports(dx);
  SetBold(ucpd::kTitleLabel);
  com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    CPtxFields f(rs.get());
    DLX_CB_Zus(dx, ucpd::kTitle, f, L"ucp_TytulUbezp", -1);
    DLX_CBIdent(dx, ucpd::kReport, f, L"ucp_GenerowanyRaport");
    DLX_Check(dx, ucpd::kUnder26, f, L"ucp_ZwolnienieZPodatku");
    for (const auto& [id, column] : ccd::kSwitches) DLX_Check(dx, id, f, column);
    // Only the first button of the group is named; the column holds one number for the group of
    // three.
    DLX_Radio(dx, ucpd::kNoTransfer, f, L"ucp_PrzelewNaKonto");
    DLX_Text(dx, ucpd::kTransferSum, f, L"ucp_PrzelewKwota");
    return S_OK;
  });
  com::take_error_description();
  // Stands after the guard, so the state of the sum edit is brought in line with the buttons even
  // when loading the record failed.
  UpdateTransferSumEditEnabled(*this);
}

// Mirrors OnLoadData column by column; a field added to one has to be added to the other.
void CUmowaCP_PP_Zus::OnSaveData(CPtxDataExchange& dx) {
  com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    CPtxFields f(rs.get());
    DSX_CB_Zus(dx, ucpd::kTitle, f, L"ucp_TytulUbezp");
    DSX_CBIdent(dx, ucpd::kReport, f, L"ucp_GenerowanyRaport", VT_I4);
    DSX_Check(dx, ucpd::kUnder26, f, L"ucp_ZwolnienieZPodatku", VT_BOOL);
    for (const auto& [id, column] : ccd::kSwitches) DSX_Check(dx, id, f, column, VT_BOOL);
    DSX_Radio(dx, ucpd::kNoTransfer, f, L"ucp_PrzelewNaKonto", VT_I4);
    DSX_Text(dx, ucpd::kTransferSum, f, L"ucp_PrzelewKwota", VT_CY);
    return S_OK;
  });
  com::take_error_description();
}

// Opens the text editor on the record's ucp_Tresc field. Unlike the load and save handlers, it
// shows a failure in a message box, since the user asked for the action by a click.
void CUmowaCP_PP_Zus::ShowContractText() {
  const HRESULT hr = com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    // The field is a plain pointer into the recordset, so rs has to stay alive until the editor
    // returns.
    db::Field* text = rs->Fields()->Item(L"ucp_Tresc");
    RunEdytorUmowyDlg(GetObject(), text, ucpd::kEditorKindCivil, contract_page::EmployeeOf(*rs, L"ucp_IdPracownika"), this);
    return S_OK;
  });
  if (FAILED(hr)) ui::ShowMessageBox(this, com::take_error_description(), L"Umowa cywilnoprawna", MB_OK | MB_ICONERROR);
}

// ---- the window ----

CUmowaCPDlg::CUmowaCPDlg(IUnknown* contract, ui::CWnd* parent)
    : CPtxObjectPropertyDlg(contract, ccd::registered(ucpd::kWindow), parent, 0, AFX_IDC_TAB_CONTROL),
      basic_(contract),
      other_(contract) {
  // Both pages are members built on the same contract, and the window is given their addresses, so
  // they live as long as it does. The order of the AttachPage calls puts the basic page before the
  // other one.
  SetHostInstance(pavento::ObjectDataFactory(contract).get());
  AttachPage(&basic_);
  AttachPage(&other_);
}

// The dialog can stand on the stack because DoModal returns only after the window has closed.
INT_PTR RunUmowaCPDlg(IUnknown* contract, ui::CWnd* parent) {
  CUmowaCPDlg dlg(contract, parent);
  return dlg.DoModal();
}

}  // namespace vedor::payroll
