/*
 * Runs four modal dialogs that work on a payout or on its comment text. Each registers a control
 * template, fills its controls in OnLoadData and takes them back in OnSaveData, where problems
 * with the input are added to the exchange object. The dialogs for adding a component and for
 * changing a component's value write to the payout themselves while saving. The ones for the net
 * amount and the comment only keep what was entered in their fields, for the caller to use.
 * Amounts are CY values throughout, which are integers counting ten-thousandths.
 */
#include "payroll/editor/dialogs.h"

#include <algorithm>

#include "base/object/errorlist.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "payroll/components/probes.h"
#include "payroll/editor/grids.h"
#include "payroll/editor/support.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"
#include "varimo/recordset.h"
#include "varimo/stock.h"

namespace payroll::editor {

using ::ui::DialogTemplate;
using ::ui::Kind;
using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;

namespace {

// One whole unit as a CY: 1,0000 is stored as 10000.
constexpr int64_t kZl = 10000;

DialogTemplate SpecialAddTemplate() {
  using D = CWyplata2Dlg_DodajSkladnikSpecjalnie;
  DialogTemplate t;
  t.caption = L"Dodaj specjalnie";
  t.rect = {0, 0, 273, 274};
  // Labels stand right before the control they name, because in Windows dialogs the Alt letter of
  // a label leads to the control that follows. Keep that order when adding controls.
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Static, IDC_STATIC, L"&Dodaj składnik:"},
                {Kind::ComboBox, D::kComponent, L"", CBS_DROPDOWNLIST},
                {Kind::Static, IDC_STATIC, L"&Procent naliczania:"},
                {Kind::CurrencyEdit, D::kPercent},
                {Kind::Static, IDC_STATIC, L"&Naliczanie od składników:"},
                {Kind::Grid, D::kGrid},
                {Kind::Static, IDC_STATIC, L"&Suma wybranych składników:"},
                {Kind::CurrencyEdit, D::kSum, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"&Wartość składnika:"},
                {Kind::CurrencyEdit, D::kValue, L"", ES_READONLY},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"}};
  return t;
}

DialogTemplate ValueTemplate() {
  using D = CWyplata2Dlg_WartoscSkladnika;
  DialogTemplate t;
  t.caption = L"Wartość składnika";
  t.rect = {0, 0, 172, 94};
  // The labels of the two combo boxes have ids of their own, unlike the first label, because
  // OnLoadData shows or hides them together with their boxes.
  t.controls = {{Kind::Static, IDC_STATIC, L"&Wartość składnika:"},
                {Kind::CurrencyEdit, D::kValue},
                {Kind::Static, D::kSickLabel, L"Kwota do &chorobowego:"},
                {Kind::ComboBox, D::kSick, L"", CBS_DROPDOWNLIST},
                {Kind::Static, D::kZusLabel, L"Podstawy &ZUS:"},
                {Kind::ComboBox, D::kZus, L"", CBS_DROPDOWNLIST},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

DialogTemplate RoundNetTemplate() {
  using D = CWyplataOkraglaParamDlg;
  DialogTemplate t;
  t.caption = L"Przelicz kwotę do wypłaty";
  t.rect = {0, 0, 213, 74};
  // The combo box sorts its entries, so an index says nothing about the order of the payout's
  // rows. That is why saving reads the identifier stored with the entry and not its position.
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Static, IDC_STATIC, L"&Kwota do wypłaty:"},
                {Kind::CurrencyEdit, D::kAmount},
                {Kind::Static, IDC_STATIC, L"&Składnik:"},
                {Kind::ComboBox, D::kComponent, L"", CBS_DROPDOWNLIST | CBS_SORT},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

DialogTemplate CommentTemplate() {
  using D = CWyplataOpisDlg;
  DialogTemplate t;
  t.caption = L"Komentarz";
  t.rect = {0, 0, 258, 95};
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Edit, D::kText, L"", ES_MULTILINE},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

// ---------------------------------------------------------------- "Dodaj specjalnie"

CWyplata2Dlg_DodajSkladnikSpecjalnie::CWyplata2Dlg_DodajSkladnikSpecjalnie(CCoWyplataPQV& payout, ::ui::CWnd* owner)
    : CPtxDialog(Registered(kDialog, &SpecialAddTemplate), owner), payout_(payout) {
  const auto columns = SpecialAddColumns();
  com::throw_if_failed(cnt_.SetConfig(&ComponentList(L"Lista składników"), columns.data(),
                                      static_cast<int>(columns.size()), &SpecialAddTable(), 1,
                                      payout.GetInstanceUnknown().get(), L"Lista składników"));
  cnt_.SetTitle(L"Lista składników");
  SetDataForCfgSave(payout.GetInstanceUnknown().get(), kCfgKey);
  SetFlxProfileSection(L"Wyplata2Dlg_DodajSkladnikSpecjalnie");
  SetColorWindowBkgnd(kBand);
  // A new component only has to be remembered, while a new percentage or a change of ticks also
  // recomputes the sum and the value.
  MapControl(kComponent, CBN_SELCHANGE, [this] { ComponentChanged(); });
  MapControl(kPercent, EN_KILLFOCUS, [this] { PercentLeft(); });
  MapControl(kGrid, 0x40C4, [this] { TicksChanged(); });
}

CWyplata2Dlg_DodajSkladnikSpecjalnie::~CWyplata2Dlg_DodajSkladnikSpecjalnie() {
  // OnLoadData made this object the grid's event receiver, so it is detached before the object
  // goes away. Grid() can be null here, for instance when the window was never created.
  if (Grid()) Grid()->SetEvents(nullptr);
}

BOOL CWyplata2Dlg_DodajSkladnikSpecjalnie::OnInitDialog() { return CPtxDialog::OnInitDialog(); }

bool CWyplata2Dlg_DodajSkladnikSpecjalnie::ReadChoice(CDlgCfgStream& s, Choice& out) {
  // Everything is read into a local and moved to out only after the whole record proved complete,
  // so a damaged one leaves the caller's values untouched.
  Choice c;
  LONG count = 0;
  if (!s.ReadLong(c.component) || !s.ReadCy(c.percent, c.percentStatus) || !s.ReadLong(count)) return false;
  // The identifiers must fill the rest of the stream exactly, four bytes apiece: a count of 3
  // needs 12 bytes left, and 11 or 16 are refused. The sign is tested first because the cast would
  // turn a negative count into a huge one.
  if (count < 0 || static_cast<size_t>(count) * 4 != s.Remaining()) return false;
  for (LONG i = 0; i < count; ++i) {
    LONG id = 0;
    if (!s.ReadLong(id)) return false;
    c.ticked.push_back(id);
  }
  out = std::move(c);
  return true;
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::LoadDlgCfg(CDlgCfgStream& s) {
  Choice c;
  if (!ReadChoice(s, c)) return;
  // These are only wishes at this point. OnLoadData later drops ticks whose component is not in
  // the payout and replaces a component that is not on offer.
  component_ = c.component;
  percent_ = c.percent;
  percentStatus_ = c.percentStatus;
  ticked_ = std::move(c.ticked);
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::SaveDlgCfg(CDlgCfgStream& s) {
  // The order of fields must match ReadChoice. Ticks are written last to first, so 5, 7, 9 are
  // stored as 9, 7, 5; the order carries no meaning, as OnLoadData rebuilds the list in the order
  // of the payout's rows.
  s.WriteLong(component_);
  s.WriteCy(percent_, percentStatus_);
  s.WriteLong(static_cast<LONG>(ticked_.size()));
  for (auto it = ticked_.rbegin(); it != ticked_.rend(); ++it) s.WriteLong(*it);
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::OnLoadData(CPtxDataExchange& dx) {
  ComPtr<db::Recordset> gross = payout_.GetRecordset(payout::kSetSkladnikiOpodatkowane);
  // Components already among the payout's taxed ones are collected here so that the query below
  // can leave them out of the choice.
  std::vector<LONG> held;
  {
    CBroRsPosKeeper keep(gross.get(), 0);
    // As in ADO, moving to the first record of an empty set is an error, hence the count is tested
    // first.
    if (gross->RecordCount() > 0)
      for (gross->MoveFirst(); !gross->EndOfFile(); gross->MoveNext())
        held.push_back(gross->Fields()->Item(L"wyps_IdSkladnika")->Value().to_long());
  }
  // Identifiers 1 and 4 give the list "(1,4)". With none held the list would be an empty pair of
  // brackets, so the query is skipped, the box stays unfilled and OnSaveData will refuse for want
  // of a component.
  if (!held.empty()) {
    std::wstring list = L"(";
    for (size_t i = 0; i < held.size(); ++i) list += (i ? L"," : L"") + std::to_wstring(held[i]);
    list += L")";
    CB_Fill(dx, kComponent, payout_.GetReadConnection().get(),
                    L"SELECT sp_Id, sp_Nazwa FROM plb_Skladnik WHERE sp_Aktywny=1 AND sp_Opodatkowany=1 AND "
                    L"sp_Rodzaj<>2 AND sp_Id NOT IN " + list + L" ORDER BY sp_Nazwa",
                    L"sp_Id", L"%1!ls!", {L"sp_Nazwa"});
    auto* combo = GetDlgItemAs<::ui::CComboBox>(kComponent);
    // The cast through uint32_t keeps a negative identifier from being sign-extended to 64 bits:
    // -1 is looked up as 0xFFFFFFFF. If the remembered component is not listed, the first entry is
    // taken, and component_ is then read back so it agrees with what is shown.
    const int remembered = combo->FindItemData(static_cast<DWORD_PTR>(static_cast<uint32_t>(component_)));
    combo->SetCurSel(remembered >= 0 ? remembered : (combo->GetCount() > 0 ? 0 : -1));
    component_ = combo->GetCurSel() >= 0 ? static_cast<LONG>(combo->GetItemData(combo->GetCurSel())) : kNoId;
  } else {
    component_ = kNoId;
  }
  auto* percent = GetDlgItemAs<::ui::CCurrencyEdit>(kPercent);
  // Four decimals are all a CY can hold, so the percentage appears without rounding.
  percent->SetDecimals(4);
  percent->SetAmount(percent_);

  // The grid gets its own copy of the rows, so moving about in it does not move the payout's
  // recordset. Recompute reads wyps_WartoscFin from this copy; the fields appended here and the
  // names copied below must stay in step.
  rows_ = db::Recordset::Create();
  rows_->Fields()->Append(L"wyps_IdSkladnika", db::adInteger);
  rows_->Fields()->Append(L"wyps_Nazwa", db::adVarChar, 51);
  rows_->Fields()->Append(L"wyps_WartoscNom", db::adCurrency);
  rows_->Fields()->Append(L"wyps_WartoscFin", db::adCurrency);
  rows_->Fields()->Append(L"wyps_Typ", db::adInteger);
  rows_->Fields()->Append(L"wyps_ZwolnienieZPodatku", db::adBoolean);
  rows_->Open();
  std::vector<LONG> kept;
  {
    CBroRsPosKeeper keep(gross.get(), 0);
    if (gross->RecordCount() > 0)
      for (gross->MoveFirst(); !gross->EndOfFile(); gross->MoveNext()) {
        rows_->AddNew();
        for (const wchar_t* f : {L"wyps_IdSkladnika", L"wyps_Nazwa", L"wyps_WartoscNom", L"wyps_WartoscFin",
                                 L"wyps_Typ", L"wyps_ZwolnienieZPodatku"})
          rows_->Fields()->Item(f)->Value(gross->Fields()->Item(f)->Value());
        rows_->Update();
        const LONG id = gross->Fields()->Item(L"wyps_IdSkladnika")->Value().to_long();
        // Ticks remembered for components the payout lacks are dropped: with 3 and 8 remembered
        // and rows 1 and 3 present, only 3 is kept.
        if (std::find(ticked_.begin(), ticked_.end(), id) != ticked_.end()) kept.push_back(id);
      }
  }
  ticked_ = std::move(kept);
  com::throw_if_failed(cnt_.SetMainRecordset(rows_.get()));
  cnt_.Init(GetDlgItem(kGrid));
  // The grid must not call back into the dialog while its rows are being ticked from ticked_.
  // Events are connected afterwards, and one Recompute covers all the restored ticks.
  Grid()->SetEvents(nullptr);
  if (!ticked_.empty()) cnt_.SelectRowsFromIDs(ticked_);
  Grid()->SetEvents(this);
  Recompute();
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::ComponentChanged() {
  auto* combo = GetDlgItemAs<::ui::CComboBox>(kComponent);
  component_ = combo->GetCurSel() >= 0 ? static_cast<LONG>(combo->GetItemData(combo->GetCurSel())) : kNoId;
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::PercentLeft() {
  CY v{};
  if (GetDlgItemAs<::ui::CCurrencyEdit>(kPercent)->GetAmount(v)) {
    percent_ = v;
    percentStatus_ = 0;
  } else {
    // An entry that yields no amount counts as 0 percent, which brings the computed value down to
    // 0 too.
    percent_ = CY{0};
  }
  Recompute();
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::TicksChanged() {
  std::vector<LONG> ids;
  cnt_.GetSelectedRowIDs(ids);
  ticked_ = std::move(ids);
  Recompute();
}

CY CWyplata2Dlg_DodajSkladnikSpecjalnie::PercentOf(CY sum, CY percent) {
  CY v{};
  // The divisor is 100,0000 as a CY. A sum of 6000,00 at 12,5 percent is 60000000 * 125000 /
  // 1000000 = 7500000, that is 750,00. A failed calculation throws.
  com::throw_if_failed(ScaleCurrency(&v, sum, percent, CY{100 * kZl}, 2));
  return v;
}

CY CWyplata2Dlg_DodajSkladnikSpecjalnie::Recompute() {
  // Sums the rows ticked in the grid, not the ticked_ list. Adding the raw integers is exact; a
  // row whose value is not a currency, such as a null, is passed over. With no grid or no ticks
  // both fields show 0.
  CY sum{0};
  if (CChoiceGrid* g = Grid())
    for (int row : g->GetCheckedRows()) {
      Variant v;
      if (g->GetValueFromRow(row, L"wyps_WartoscFin", &v) && v.vt == VT_CY) sum.int64 += v.cyVal.int64;
    }
  const CY value = PercentOf(sum, percent_);
  GetDlgItemAs<::ui::CCurrencyEdit>(kSum)->SetAmount(sum);
  GetDlgItemAs<::ui::CCurrencyEdit>(kValue)->SetAmount(value);
  return value;
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::OnSaveData(CPtxDataExchange& dx) {
  // Run again because the dialog may be confirmed while the percentage field still has the focus.
  // It has to come before kValue is read below, since it refreshes that field.
  PercentLeft();
  ComponentChanged();
  if (component_ == kNoId) {
    dx.AddError(kComponent, L"Należy wybrać składnik");
    return;
  }
  CY value{};
  GetDlgItemAs<::ui::CCurrencyEdit>(kValue)->GetAmount(value);
  LONG row = 0;
  // Takes away any older error description, so that it is not reported as the reason for a failure
  // of the next call.
  com::take_error_description();
  HRESULT hr = payout_.LoadComponentById(component_, &row);
  if (FAILED(hr)) {
    ShowHostError(payout_, L"Dodaj składnik specjalnie", hr, this);
    dx.AddError(kComponent, ErrorText(hr), hr);
    return;
  }
  // Stored before the value is set: if that fails, the added row still exists and its number is
  // known. Such a failure is reported to the host but not added to dx. The two last arguments are
  // the ZUS and sick-pay choices that the value dialog lets the user make.
  newRow_ = row;
  hr = payout_.SetComponentValue(payout::kSetSkladnikiOpodatkowane, row, value, 2, 2);
  if (FAILED(hr)) ReportErrorToHost(payout_.GetInstanceUnknown().get(), GetDlgItem(kValue)->GetSafeHwnd(), hr);
}

// ---------------------------------------------------------------- "Wartość składnika"

CWyplata2Dlg_WartoscSkladnika::CWyplata2Dlg_WartoscSkladnika(CCoWyplataPQV& payout, LONG dataSet, LONG rowId,
                                                           ::ui::CWnd* owner)
    : CPtxDialog(Registered(kDialog, &ValueTemplate), owner), payout_(payout), set_(dataSet), row_(rowId) {}

void CWyplata2Dlg_WartoscSkladnika::OnLoadData(CPtxDataExchange& dx) {
  // These start as true so that, for taxed components, both choices are still offered if reading
  // breaks off before the flags are known.
  bool toSick = true, toZus = true;
  try {
    ComPtr<db::Recordset> rs = payout_.GetRecordset(set_);
    // The steps build on one another: the row must be found before its amount and component are
    // read, and the component must be located in the cache before its name and flags are.
    com::throw_if_failed(FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{row_})));
    before_ = value_ = Amount(payout_, L"wyps_WartoscFin", set_);
    LONG component = 0;
    com::throw_if_failed(payout_.GetFieldLong(L"wyps_IdSkladnika", &component, set_));
    com::throw_if_failed(payout_.FindCachedComponent(component));
    db::Recordset* cache = payout_.ComponentCache();
    SetWindowText(cache->Fields()->Item(L"sp_Nazwa")->Value().to_wstring());
    toSick = payout::IsSetFlag(cache, L"sp_DoKwotyChor");
    toZus = payout::IsSetFlag(cache, L"sp_DoPodstEmRe") || payout::IsSetFlag(cache, L"sp_DoPodstChWy");
  } catch (const com::com_error&) {
    // what was read stays
  }
  DLX_Text(dx, kValue, value_);
  const bool gross = set_ == payout::kSetSkladnikiOpodatkowane;
  // A choice that does not apply is set to kKeep, and the same conditions hide its box further
  // down. A hidden box therefore always saves kKeep.
  sick_ = gross && toSick ? kFollow : kKeep;
  zus_ = gross && toZus ? kFollow : kKeep;
  // The entries and their item data have to exist before DLX_CBIdent can select by identifier.
  for (UINT id : {kSick, kZus}) {
    auto* combo = GetDlgItemAs<::ui::CComboBox>(id);
    combo->ResetContent();
    combo->SetItemData(combo->AddString(L"nie przeliczaj"), kKeep);
    combo->SetItemData(combo->AddString(L"przeliczaj"), kFollow);
  }
  DLX_CBIdent(dx, kSick, sick_);
  DLX_CBIdent(dx, kZus, zus_);
  const int showZus = gross && toZus ? SW_SHOW : SW_HIDE, showSick = gross && toSick ? SW_SHOW : SW_HIDE;
  GetDlgItem(kZusLabel)->ShowWindow(showZus);
  GetDlgItem(kZus)->ShowWindow(showZus);
  GetDlgItem(kSickLabel)->ShowWindow(showSick);
  GetDlgItem(kSick)->ShowWindow(showSick);
}

void CWyplata2Dlg_WartoscSkladnika::OnSaveData(CPtxDataExchange& dx) {
  CY value{};
  if (!DSX_Text(dx, kValue, value)) {
    // Adds the "required" message only if reading the text has not already reported a more
    // specific error for this field.
    if (!dx.HasError(kValue)) dx.AddError(kValue, varimo::dlgtext::kRequired);
    return;
  }
  DSX_CBIdent(dx, kSick, sick_);
  DSX_CBIdent(dx, kZus, zus_);
  // A negative value needs permission for operation 58, except in the kSetSkladnikiTyp2 set. If
  // the permission query itself throws, its error code counts as a refusal, and when no reason can
  // be obtained the text of that code is shown instead.
  if (value.int64 < 0 && set_ != payout::kSetSkladnikiTyp2) {
    IUnknown* host = payout_.GetInstanceUnknown().get();
    HRESULT allowed = E_FAIL;
    try {
      allowed = QueryOperationAllowed(host, 58);
    } catch (const com::com_error& e) {
      allowed = e.hr();
    }
    if (allowed < 0) {
      std::wstring why;
      try {
        why = QueryOperationRefusal(host, 58);
      } catch (const com::com_error&) {
      }
      dx.AddError(kValue, why.empty() ? ErrorText(allowed) : why, allowed);
      return;
    }
  }
  value_ = value;
  // Compares with the amount loaded at the start. If it is unchanged nothing is written and
  // written_ stays as it was, even when one of the two choices was altered.
  if (value.int64 == before_.int64) return;
  const HRESULT hr = payout_.SetComponentValue(set_, row_, value, zus_, sick_);
  if (FAILED(hr)) {
    ReportErrorToHost(payout_.GetInstanceUnknown().get(), GetDlgItem(kValue)->GetSafeHwnd(), hr);
    return;
  }
  written_ = true;
}

// ---------------------------------------------------------------- "Przelicz kwotę do wypłaty"

CWyplataOkraglaParamDlg::CWyplataOkraglaParamDlg(CCoWyplataPQV& payout, ::ui::CWnd* parent)
    : CPtxDialog(Registered(kDialog, &RoundNetTemplate), parent), payout_(payout) {
  SetColorWindowBkgnd(kBand);
}

void CWyplataOkraglaParamDlg::OnLoadData(CPtxDataExchange& dx) {
  try {
    amount_ = editor::Amount(payout_, L"wyp_PracownikOtrzymuje", payout::kSetWyplata);
    ComPtr<db::Recordset> gross = payout_.GetRecordset(payout::kSetSkladnikiOpodatkowane);
    // The filter below is put on the payout's own recordset, so the keeper has to be created
    // first, while the earlier state is still in place.
    CBroRsPosKeeper keep(gross.get(), 1);
    gross->Filter(Variant(L"wyps_ZwolnienieZPodatku=0"));
    // When every taxed component is exempt, the box stays empty and the required check in
    // OnSaveData stops the dialog from being accepted.
    if (gross->RecordCount() > 0) {
      gross->MoveFirst();
      CB_Fill(dx, kComponent, gross.get(), L"wyps_Id", L"%1!ls!", {L"wyps_Nazwa"});
    }
  } catch (const com::com_error&) {
    // what was read stays
  }
  DLX_Text(dx, kAmount, amount_);
  DLX_CBIndex(dx, kComponent, 0);
}

void CWyplataOkraglaParamDlg::OnSaveData(CPtxDataExchange& dx) {
  // Both checks run before either result is tested, so two missing entries are reported together.
  // Joining them with && would hide the second. Nothing is written to the payout here.
  const bool amount = DV_Required(dx, kAmount), component = DV_Required(dx, kComponent);
  if (!amount || !component) return;
  DSX_Text(dx, kAmount, amount_);
  DSX_CBIdent(dx, kComponent, row_);
}

// ---------------------------------------------------------------- "Komentarz"

CWyplataOpisDlg::CWyplataOpisDlg(IUnknown* host, ::ui::CWnd* parent) : CPtxDialog(Registered(kDialog, &CommentTemplate), parent), host_(host) {
  ApplySkin(*this, host);
  SetColorWindowBkgnd(kBand);
  SetFlxProfileSection(L"CWyplataOpisDlg");
}

BOOL CWyplataOpisDlg::OnInitDialog() {
  CPtxDialog::OnInitDialog();
  // The base call comes first so that the text is already in the control. The caret position is
  // limited to the text's length and is 0 for an empty comment.
  caret_ = std::min<int>(kCaretAt, static_cast<int>(GetDlgItem(kText)->GetWindowText().size()));
  GetDlgItem(kText)->SetFocus();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
  // focus to its own choice of control.
  return FALSE;
}

void CWyplataOpisDlg::OnLoadData(CPtxDataExchange& dx) {
  CHookSupp::SetVisualStyle(this, 1);
  DLX_Text(dx, kText, std::wstring_view(text));
}

void CWyplataOpisDlg::OnSaveData(CPtxDataExchange& dx) { DSX_Text(dx, kText, text); }

bool EditCommentText(IUnknown* owner, std::wstring& text) {
  CWyplataOpisDlg dlg(owner, nullptr);
  // The dialog edits a copy, so cancelling leaves the caller's string untouched and returns false.
  dlg.text = text;
  if (dlg.DoModal() != IDOK) return false;
  text = dlg.text;
  return true;
}

void CWyplataOpisDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  // Cleared first so that a repeated call does not list controls twice; Capture comes last, once
  // all of them have been added. The text takes up the extra space and the buttons keep to the
  // lower right corner.
  flex_.Clear();
  for (UINT id : {kText}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

void CWyplata2Dlg_DodajSkladnikSpecjalnie::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  // Only the grid grows in height, so the sum and value fields beneath it must move down by the
  // same amount, or the grid would cover them.
  for (UINT id : {kGrid}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {kComponent}) flex_.Add(id, f::kFlexGrowX);
  for (UINT id : {kSum, kValue}) flex_.Add(id, f::kFlexMoveY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::editor
