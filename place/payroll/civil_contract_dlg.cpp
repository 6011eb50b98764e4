#include "place/payroll/civil_contract_dlg.h"

#include "base/object/app.h"
#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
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

struct Tmpl {
  ui::DialogTemplate t;
  explicit Tmpl(std::wstring caption) { t.caption = std::move(caption); }
  Tmpl& add(Kind k, UINT id, std::wstring text = {}, DWORD style = 0) {
    t.controls.emplace_back(k, id, std::move(text), style);
    return *this;
  }
  Tmpl& label(std::wstring text, UINT id = IDC_STATIC) { return add(Kind::Static, id, std::move(text)); }
  Tmpl& check(UINT id, std::wstring text) { return add(Kind::Button, id, std::move(text), BS_AUTOCHECKBOX | WS_TABSTOP); }
  Tmpl& radio(UINT id, std::wstring text, bool first = false) {
    return add(Kind::Button, id, std::move(text), BS_AUTORADIOBUTTON | WS_TABSTOP | (first ? WS_GROUP : 0));
  }
  Tmpl& group(std::wstring text) { return add(Kind::Button, IDC_STATIC, std::move(text), BS_GROUPBOX); }
};

ui::DialogTemplate window_template() {
  Tmpl t(L"Umowa cywilnoprawna");
  t.add(Kind::Tab, AFX_IDC_TAB_CONTROL)
      .add(Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP)
      .add(Kind::Button, IDCANCEL, L"Anuluj", WS_TABSTOP)
      .add(Kind::Button, ID_HELP, L"Pomoc", WS_TABSTOP);
  return t.t;
}

ui::DialogTemplate basic_template() {
  Tmpl t(L"Podstawowe");
  t.label(L"&Pracownik:", ucpd::kEmployeeLabel).add(Kind::ComboBox, ucpd::kEmployee, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  t.label(L"&Numer:", ucpd::kNumberLabel).add(Kind::Edit, ucpd::kNumber, {}, WS_TABSTOP);
  t.label(L"Opi&s:").add(Kind::Edit, ucpd::kDescription, {}, WS_TABSTOP);
  t.label(L"&Kwota na umowie:").add(Kind::CurrencyEdit, ucpd::kAmount, {}, WS_TABSTOP);
  t.label(L"&Rodzaj:").add(Kind::ComboBox, ucpd::kKind, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  t.label(L"&Data rozpoczęcia:").add(Kind::DateEdit, ucpd::kFrom, {}, WS_TABSTOP);
  t.label(L"D&ata końca:", ucpd::kToLabel).add(Kind::DateEdit, ucpd::kTo, {}, WS_TABSTOP);
  t.check(ucpd::kTerminated, L"&Umowa rozwiązana");
  t.label(L"Data r&ozwiązania:", ucpd::kTerminationLabel).add(Kind::DateEdit, ucpd::kTermination, {}, WS_TABSTOP);
  t.label(L"Po&wód rozwiązania:", ucpd::kReasonLabel).add(Kind::ComboBox, ucpd::kReason, {}, CBS_DROPDOWN | WS_TABSTOP);
  return t.t;
}

ui::DialogTemplate other_template() {
  Tmpl t(L"Inne");
  t.label(L"&Kod tytułu ubezpieczenia:", ucpd::kTitleLabel).add(Kind::ComboBox, ucpd::kTitle, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  t.label(L"&Generuj raport:").add(Kind::ComboBox, ucpd::kReport, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  t.check(ucpd::kUnder26, L"Stosuj zwolnienie z podatku dla osób do 26 lat");
  t.group(L"Naliczaj składki na ubezpieczenie")
      .check(ucpd::kPension, L"&emerytalne")
      .check(ucpd::kSickness, L"c&horobowe")
      .check(ucpd::kHealth, L"&zdrowotne")
      .check(ucpd::kDisability, L"&rentowe")
      .check(ucpd::kAccident, L"&wypadkowe")
      .check(ucpd::kFP, L"&FP i FS")
      .check(ucpd::kFGSP, L"FGŚ&P");
  t.group(L"Przelew wypłaty na konto")
      .radio(ucpd::kNoTransfer, L"&nie przelewaj", true)
      .radio(ucpd::kTransferAll, L"przelewaj &całość")
      .radio(ucpd::kTransferAmount, L"prze&lewaj podaną kwotę")
      .add(Kind::CurrencyEdit, ucpd::kTransferSum, {}, WS_TABSTOP);
  t.add(Kind::Hyperlink, ucpd::kText, L"Pokaż treść umowy", WS_TABSTOP);
  return t.t;
}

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

ComPtr<db::Recordset> record_of(IUnknown* contract) {
  return DataSetRecordset(contract, 0, L"data set 0 of the contract is no recordset");
}

// The contract's data provider, and its connection.
ComPtr<IUnknown> provider_of(IUnknown* contract) {
  ComPtr<IUnknown> provider;
  ComPtr<IBroSpyObjTables> tables;
  if (contract && SUCCEEDED(contract->QueryInterface(iid_of<IBroSpyObjTables>(), tables.put_void())))
    tables->GetDataFactory(provider.put());
  return provider;
}

void enable(ui::CWnd& page, UINT id, bool on) {
  if (ui::CWnd* c = page.GetDlgItem(id)) c->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace
}  // namespace civil_contract_dlg

namespace ccd = civil_contract_dlg;

// ---- "Podstawowe" ----

CUmowaCP_PP_Podstawowe::CUmowaCP_PP_Podstawowe(IUnknown* contract)
    : CPtxObjectPropertyPage(contract, ccd::registered(ucpd::kBasicPage)) {
  SetCtrlIdsForModified({{ucpd::kEmployee, CBN_SELCHANGE}, {ucpd::kKind, CBN_SELCHANGE}, {ucpd::kNumber, EN_CHANGE},
                         {ucpd::kDescription, EN_CHANGE}, {ucpd::kAmount, EN_CHANGE}, {ucpd::kFrom, EN_CHANGE}, {ucpd::kTo, EN_CHANGE},
                         {ucpd::kTermination, EN_CHANGE}, {ucpd::kTerminated, BN_CLICKED}, {ucpd::kReason, CBN_EDITCHANGE},
                         {ucpd::kReason, CBN_SELCHANGE}});
  MapCommand(ucpd::kTerminated, [this] { ApplyTerminationRule(); });
  MapControl(ucpd::kKind, CBN_SELCHANGE, [this] { ApplyKindRule(); });
}

void CUmowaCP_PP_Podstawowe::OnLoadData(CPtxDataExchange& dx) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(ccd::provider_of(GetObject()).get());
  CB_ResetContent(dx, ucpd::kEmployee);
  if (c) CB_FillPracownik(c.get(), dx, ucpd::kEmployee, 0);
  CB_ResetContent(dx, ucpd::kKind);
  CB_FillRodzajUmowyCP(dx, ucpd::kKind, FALSE);
  CB_ResetContent(dx, ucpd::kReason);
  CB_FillPowodRozwiazania(dx, ucpd::kReason);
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
  ApplyTerminationRule();
  ApplyKindRule();
}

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

BOOL CUmowaCP_PP_Podstawowe::OnKillActive() {
  SaveData();
  return TRUE;
}

void CUmowaCP_PP_Podstawowe::ApplyTerminationRule() {
  const bool on = IsDlgButtonChecked(ucpd::kTerminated) == BST_CHECKED;
  for (UINT id : {ucpd::kTermination, ucpd::kReason, ucpd::kTerminationLabel, ucpd::kReasonLabel}) ccd::enable(*this, id, on);
}

void CUmowaCP_PP_Podstawowe::ApplyKindRule() {
  auto* kind = GetDlgItemAs<ui::CItemListWnd>(ucpd::kKind);
  const int sel = kind ? kind->GetCurSel() : -1;
  const bool indefinite = sel >= 0 && static_cast<LONG>(kind->GetItemData(sel)) == 1;
  ccd::enable(*this, ucpd::kTo, !indefinite);
  ccd::enable(*this, ucpd::kToLabel, !indefinite);
  if (!indefinite) return;
  com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    CPtxFields f(rs.get());
    f.Put(L"ucp_DataDo", Variant::null());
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
  for (UINT id : {ucpd::kNoTransfer, ucpd::kTransferAll, ucpd::kTransferAmount}) MapCommand(id, [this] { UpdateTransferSumEditEnabled(*this); });
  MapControl(ucpd::kText, HLN_CLICKED, [this] { ShowContractText(); });
}

BOOL CUmowaCP_PP_Zus::OnInitDialog() {
  const BOOL result = CPtxObjectPropertyPage::OnInitDialog();
  com::guard([&]() -> HRESULT {
    ::ShowWarningInfoIcon(GetDlgItem(ucpd::kUnder26), ccd::provider_of(GetObject()).get(), ucpd::kUnder26Switch, true);
    return S_OK;
  });
  com::take_error_description();
  return result;
}

void CUmowaCP_PP_Zus::OnLoadData(CPtxDataExchange& dx) {
  CB_ResetContent(dx, ucpd::kTitle);
  CB_FillTytulUbezpieczenia(dx, ucpd::kTitle);
  CB_ResetContent(dx, ucpd::kReport);
  CB_FillRaportZus(dx, ucpd::kReport);
  SetBold(ucpd::kTitleLabel);
  com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    CPtxFields f(rs.get());
    DLX_CB_Zus(dx, ucpd::kTitle, f, L"ucp_TytulUbezp", -1);
    DLX_CBIdent(dx, ucpd::kReport, f, L"ucp_GenerowanyRaport");
    DLX_Check(dx, ucpd::kUnder26, f, L"ucp_ZwolnienieZPodatku");
    for (const auto& [id, column] : ccd::kSwitches) DLX_Check(dx, id, f, column);
    DLX_Radio(dx, ucpd::kNoTransfer, f, L"ucp_PrzelewNaKonto");
    DLX_Text(dx, ucpd::kTransferSum, f, L"ucp_PrzelewKwota");
    return S_OK;
  });
  com::take_error_description();
  UpdateTransferSumEditEnabled(*this);
}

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

void CUmowaCP_PP_Zus::ShowContractText() {
  const HRESULT hr = com::guard([&]() -> HRESULT {
    auto rs = ccd::record_of(GetObject());
    db::Field* text = rs->Fields()->Item(L"ucp_Tresc");
    const Variant person = rs->Fields()->Item(L"ucp_IdPracownika")->Value();
    const LONG employee = person.is_empty_or_null() ? ucpd::kNoEmployee : person.to_long();
    RunEdytorUmowyDlg(GetObject(), text, ucpd::kEditorKindCivil, employee, this);
    return S_OK;
  });
  if (FAILED(hr)) ui::ShowMessageBox(this, com::take_error_description(), L"Umowa cywilnoprawna", MB_OK | MB_ICONERROR);
}

// ---- the window ----

CUmowaCPDlg::CUmowaCPDlg(IUnknown* contract, ui::CWnd* parent)
    : CPtxObjectPropertyDlg(contract, ccd::registered(ucpd::kWindow), parent, 0, AFX_IDC_TAB_CONTROL),
      basic_(contract),
      other_(contract) {
  SetHostInstance(ccd::provider_of(contract).get());
  AttachPage(&basic_);
  AttachPage(&other_);
}

INT_PTR RunUmowaCPDlg(IUnknown* contract, ui::CWnd* parent) {
  CUmowaCPDlg dlg(contract, parent);
  return dlg.DoModal();
}

}  // namespace vedor::payroll
