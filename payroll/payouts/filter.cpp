/*
 * Runs the filter panel and the title links of the payouts window. A change in a chooser goes into
 * the panel's state, ComputePeriod turns the period kind into date bounds, and BuildFilterSql
 * joins the parts of the state into one SQL condition. The same bounds decide which payroll lists
 * the list chooser offers, so they must be computed before the lists are read. SaveFilterState and
 * LoadFilterState carry the state through a stream, and the lists and category names need the
 * connection given by SetConnection.
 */
#include <cstring>

#include "payroll/payouts/payouts.h"
#include "base/service/statedate.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"
#include "varimo/sqltext.h"

namespace payroll::payouts {

using namespace ids;
using ui::DialogTemplate;
using ui::Kind;

namespace {

constexpr LONG kNoValue = 0;  // the empty lines of the choosers

// One fixed line of a chooser. The ident is read back by Chosen and goes into the saved state, so
// changing one changes the meaning of saved filters, while the text is free to change.
struct Choice {
  LONG ident;
  const wchar_t* text;
};
constexpr Choice kPeriodColumns[] = {{0, L"miesiąca wypłaty"}, {1, L"daty wypłaty"}};
constexpr Choice kPeriodKinds[] = {{kNotSet, L"(nieokreślony)"}, {kPeriodMonth, L"bieżący miesiąc"},
                                   {kPeriodQuarter, L"bieżący kwartał"}, {kPeriodYear, L"bieżący rok"},
                                   {kNoValue, L""}, {kPeriodAnyMonth, L"dowolny miesiąc"},
                                   {kPeriodAnyPeriod, L"dowolny okres"}};
constexpr Choice kFixedLists[] = {{kNotSet, L"(wszystkie z okresu)"},
                                  {kNoValue, L""},
                                  {kListsApproved, L"(wszystkie zatwierdzone z okresu)"},
                                  {kListsNotApproved, L"(wszystkie niezatwierdzone z okresu)"},
                                  {kNoValue, L""}};

DialogTemplate FilterTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Static, IDC_STATIC, L"Wypłaty wg:"},        {Kind::ComboHyperlink, kPeriodColumn, L""},
                {Kind::Static, IDC_STATIC, L", z okresu:"},        {Kind::ComboHyperlink, kPeriodKind, L""},
                {Kind::Static, IDC_STATIC, L", z listy płac:"},    {Kind::ComboHyperlink, kList, L""},
                {Kind::Static, IDC_STATIC, L","},                  {Kind::Static, IDC_STATIC, L"o kategorii:"},
                {Kind::ComboHyperlink, kCategory, L""},            {Kind::Static, IDC_STATIC, L", z flagą:"},
                {Kind::ComboHyperlink, kFlag, L""}};
  return t;
}

CBroOleDateTime MonthFirst(DATE d) { return CBroOleDateTime(GetDateOnly(GDO_MONTH_FIRST, d)); }
CBroOleDateTime MonthLast(DATE d) { return CBroOleDateTime(GetDateOnly(GDO_MONTH_LAST, d)); }

// A date of 0 is OLE's day zero, 30 December 1899; it counts as not set even when its status is
// valid.
bool Usable(const CBroOleDateTime& d) { return d.IsValid() && d.m_dt != 0; }

// Gives the fallback when the control is missing, has another type or has no selection, so callers
// pass the current state value and keep it in those cases.
LONG Chosen(const ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(list->GetItemData(sel));
}

// kNotSet is a known kind, since the table lists it; the 0 of the empty line is in the table too
// and has to be excluded by hand.
bool KnownKind(LONG kind) {
  for (const Choice& c : kPeriodKinds)
    if (c.ident == kind && c.ident != kNoValue) return true;
  return false;
}

}  // namespace

CWyplatyQvSvcFilter::CWyplatyQvSvcFilter(ui::CWnd* parent) : CPtxFilterDlg(FilterTemplate(), parent), flag_(kFlag) {
  const DATE today = CBroOleDateTime::GetCurrentDate();
  state_.periodFrom = state_.anyFrom = MonthFirst(today);
  state_.periodTo = state_.anyTo = MonthLast(today);
  // The period kind is left out because its change can be refused: its own handler below calls
  // Changed only once ChoosePeriodKind has accepted the new kind.
  SetCtrlIdsForModified({{kPeriodColumn, CBN_SELCHANGE}, {kList, CBN_SELCHANGE}, {kCategory, CBN_SELCHANGE},
                         {kFlag, CBN_SELCHANGE}});
  MapControl(kPeriodKind, CBN_SELCHANGE, [this] {
    const LONG wanted = Chosen(*this, kPeriodKind, state_.periodKind);
    if (wanted != kNoValue && ChoosePeriodKind(wanted)) {
      Changed();
      return;
    }
    // Refused: the chooser shows the old kind again.
    LoadData();
  });
}

void CWyplatyQvSvcFilter::OnLoadData(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kPeriodColumn);
  for (const Choice& c : kPeriodColumns) CB_Add(dx, kPeriodColumn, c.text, c.ident);
  DLX_CBIdent(dx, kPeriodColumn, state_.periodColumn == 1 ? 1 : 0);
  CB_ResetContent(dx, kPeriodKind);
  for (const Choice& c : kPeriodKinds) CB_Add(dx, kPeriodKind, c.text, c.ident);
  DLX_CBIdent(dx, kPeriodKind, state_.periodKind);
  // Replaces the plain line text with the actual period, so for kinds 18 and 20 the chooser shows
  // the picked dates or month, not "dowolny okres" or "dowolny miesiąc".
  if (auto* kind = GetDlgItemAs<ui::CComboBox>(kPeriodKind)) kind->SetWindowText(PeriodText());
  // Has to come before the list chooser is filled: it refreshes the bounds that ListChoices
  // queries with and, given a connection, resets a list outside them, so that the ident selected
  // below has a line.
  ReloadLists();
  CB_ResetContent(dx, kList);
  for (const auto& [ident, text] : ListChoices()) CB_Add(dx, kList, text, ident);
  DLX_CBIdent(dx, kList, state_.list);
  CB_ResetContent(dx, kCategory);
  CB_Add(dx, kCategory, L"(wszystkie)", kNotSet);
  CB_Add(dx, kCategory, L"(brak)", kNone);
  if (connection_)
    CB_Fill(dx, kCategory, connection_.get(), L"SELECT kat_Id, kat_Nazwa FROM sl_Kategoria ORDER BY kat_Nazwa",
            L"kat_Id", L"%1!ls!", {L"kat_Nazwa"}, {}, FALSE);
  DLX_CBIdent(dx, kCategory, state_.category);
  flag_.Load(dx);
}

void CWyplatyQvSvcFilter::OnSaveData(CPtxDataExchange& dx) {
  state_.periodColumn = Chosen(*this, kPeriodColumn, state_.periodColumn) == 1 ? 1 : 0;
  const LONG list = Chosen(*this, kList, state_.list);
  // Picking an empty line leaves the previous list in the state.
  if (list != kNoValue) state_.list = list;
  state_.category = Chosen(*this, kCategory, state_.category);
  flag_.Save(dx);
}

// Turns the period kind into bounds as of the given day; on a day in May, kind 13 gives 1 to 31
// May and kind 14 gives 1 April to 30 June. It is run again before the filter text is built, so a
// panel left open into a new month moves on with the calendar.
void CWyplatyQvSvcFilter::ComputePeriod(DATE today) {
  switch (state_.periodKind) {
    case kPeriodMonth:
      state_.periodFrom = MonthFirst(today), state_.periodTo = MonthLast(today);
      break;
    case kPeriodQuarter:
      state_.periodFrom = GetDateOnly(GDO_QUARTER_FIRST, today), state_.periodTo = GetDateOnly(GDO_QUARTER_LAST, today);
      break;
    case kPeriodYear:
      state_.periodFrom = GetDateOnly(GDO_YEAR_FIRST, today), state_.periodTo = GetDateOnly(GDO_YEAR_LAST, today);
      break;
    case kPeriodAnyMonth:
      // A picked month stays as it is; the current month only fills in for bounds that are unset
      // or were made invalid by the default branch.
      if (!Usable(state_.periodFrom) || !Usable(state_.periodTo))
        state_.periodFrom = MonthFirst(today), state_.periodTo = MonthLast(today);
      break;
    case kPeriodAnyPeriod:
      if (!Usable(state_.anyFrom) || !Usable(state_.anyTo))
        state_.anyFrom = MonthFirst(today), state_.anyTo = MonthLast(today);
      break;
    default:
      state_.periodFrom.SetStatus(CBroOleDateTime::invalid);
      state_.periodTo.SetStatus(CBroOleDateTime::invalid);
      break;
  }
}

std::wstring CWyplatyQvSvcFilter::PeriodCondition() const {
  const bool any = state_.periodKind == kPeriodAnyPeriod;
  const CBroOleDateTime& from = any ? state_.anyFrom : state_.periodFrom;
  const CBroOleDateTime& to = any ? state_.anyTo : state_.periodTo;
  // (1=1) is true for every row, so callers can put the result after WHERE or AND without testing
  // for a missing period.
  if (state_.periodKind == kNotSet || !from.IsValid() || !to.IsValid()) return L"(1=1)";
  const wchar_t* column = state_.periodColumn == 1 ? L"lp_DataWyplaty" : L"lp_Miesiac";
  return std::wstring(L"(") + column + L">=" + SqlOkDateW(from) + L" AND " + column + L"<=" + SqlOkDateW(to) + L")";
}

std::wstring CWyplatyQvSvcFilter::PeriodText() const {
  if (state_.periodKind == kPeriodAnyPeriod)
    return L"od " + state_.anyFrom.Format(L"%Y-%m-%d") + L" do " + state_.anyTo.Format(L"%Y-%m-%d");
  if (state_.periodKind == kPeriodAnyMonth)
    return NazwaMiesiaca(state_.periodFrom.GetMonth(), 21) + L" " + std::to_wstring(state_.periodFrom.GetYear());
  for (const Choice& c : kPeriodKinds)
    if (c.ident == state_.periodKind) return c.text;
  return L"";
}

// For kinds 18 and 20 the state is written only after the dialog returns OK, so a cancel leaves
// the kind and its bounds untouched. FALSE also covers an unknown kind. On success the list is
// checked against the new period and, if the window exists, the controls are loaded again.
BOOL CWyplatyQvSvcFilter::ChoosePeriodKind(LONG kind) {
  if (!KnownKind(kind)) return FALSE;
  const DATE today = CBroOleDateTime::GetCurrentDate();
  if (kind == kPeriodAnyMonth) {
    const bool valid = state_.periodFrom.IsValid();
    CDowolnyMiesiacDlg dlg(valid ? state_.periodFrom.GetYear() : -1, valid ? state_.periodFrom.GetMonth() : -1, this);
    if (dlg.DoModal() != IDOK) return FALSE;
    const CBroOleDateTime first(dlg.GetYear(), dlg.GetMonth(), 1);
    state_.periodFrom = first;
    state_.periodTo = MonthLast(first);
  } else if (kind == kPeriodAnyPeriod) {
    CDowolnyOkresDlg dlg(Usable(state_.anyFrom) ? state_.anyFrom : MonthFirst(today),
                         Usable(state_.anyTo) ? state_.anyTo : MonthLast(today), this);
    if (dlg.DoModal() != IDOK) return FALSE;
    state_.anyFrom = dlg.GetFrom();
    state_.anyTo = dlg.GetTo();
  }
  state_.periodKind = kind;
  // ComputePeriod reads state_.periodKind, so the kind is assigned first. Kinds 18 and 20 already
  // have their bounds from the dialog.
  if (kind != kPeriodAnyMonth && kind != kPeriodAnyPeriod) ComputePeriod(today);
  ReloadLists();
  if (GetSafeHwnd()) LoadData();
  return TRUE;
}

// Uses the bounds as they stand; being const it cannot refresh them, so callers run ComputePeriod
// first. Without a connection the result is empty. The latest lp_DataWyplaty comes first, and on
// equal dates the higher id.
std::vector<std::pair<LONG, std::wstring>> CWyplatyQvSvcFilter::PeriodLists() const {
  std::vector<std::pair<LONG, std::wstring>> out;
  if (!connection_) return out;
  // Only the bounds (SQL date texts) go into the query.
  auto rs = connection_->Execute(L"SELECT lp_Id, lp_Numer FROM plb_ListaPlac WHERE " + PeriodCondition() +
                                 L" ORDER BY lp_DataWyplaty DESC, lp_Id DESC");
  for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
    const com::Variant number = rs->Fields()->Item(L"lp_Numer")->Value();
    out.emplace_back(rs->Fields()->Item(L"lp_Id")->Value().to_long(),
                     number.is_empty_or_null() ? std::wstring() : number.to_wstring());
  }
  return out;
}

std::vector<std::pair<LONG, std::wstring>> CWyplatyQvSvcFilter::ListChoices() const {
  std::vector<std::pair<LONG, std::wstring>> out;
  for (const Choice& c : kFixedLists) out.emplace_back(c.ident, c.text);
  const auto lists = PeriodLists();
  out.insert(out.end(), lists.begin(), lists.end());
  return out;
}

// Works on the state alone; OnLoadData fills the control. If list 45 was chosen for May and the
// period moves to June, a query that does not return 45 turns the choice into kNotSet.
void CWyplatyQvSvcFilter::ReloadLists() {
  ComputePeriod(CBroOleDateTime::GetCurrentDate());
  if (!connection_) return;  // nothing to check the list against
  if (state_.list == kNotSet || state_.list == kListsApproved || state_.list == kListsNotApproved) return;
  for (const auto& [id, text] : PeriodLists())
    if (id == state_.list) return;
  state_.list = kNotSet;
}

// Accepts the fixed entries as well as the period's lists, but not the 0 of the two empty lines. A
// list outside the current period is refused; the period is not widened to reach it.
BOOL CWyplatyQvSvcFilter::SelectPayrollList(LONG id) {
  ComputePeriod(CBroOleDateTime::GetCurrentDate());
  bool found = false;
  for (const auto& [ident, text] : ListChoices()) found = found || (ident == id && ident != kNoValue);
  if (!found) return FALSE;
  state_.list = id;
  if (GetSafeHwnd()) LoadData();
  Changed();
  return TRUE;
}

// With list -101, category 7, no period and no flag condition the result is "lp_Zatwierdzona=1 AND
// kat_Id=7"; with nothing chosen it is an empty string.
std::wstring CWyplatyQvSvcFilter::BuildFilterSql() {
  std::vector<std::wstring> parts;
  com::guard([&]() -> HRESULT {
    if (state_.list == kListsNotApproved) parts.push_back(L"lp_Zatwierdzona=0");
    else if (state_.list == kListsApproved) parts.push_back(L"lp_Zatwierdzona=1");
    else if (state_.list != kNotSet) parts.push_back(L"lp_Id=" + std::to_wstring(state_.list));
    // A missing category needs Is Null, because a comparison with = never matches NULL in SQL.
    if (state_.category == kNone) parts.push_back(L"kat_Id Is Null");
    else if (state_.category != kNotSet) parts.push_back(L"kat_Id=" + std::to_wstring(state_.category));
    if (state_.periodKind != kNotSet) {
      ComputePeriod(CBroOleDateTime::GetCurrentDate());
      parts.push_back(PeriodCondition());
    }
    if (GetSafeHwnd()) ReadControls();
    const std::wstring flag = flag_.Condition();
    if (!flag.empty()) parts.push_back(flag);
    return S_OK;
  });
  std::wstring sql;
  for (const std::wstring& p : parts) sql += (sql.empty() ? L"" : L" AND ") + p;
  return sql;
}

// The any-period dates are kept, so kind 18 still starts from the last ones when it is chosen
// again.
void CWyplatyQvSvcFilter::ResetFilter() {
  state_.periodColumn = 0;
  state_.periodKind = state_.list = state_.category = kNotSet;
  flag_.Reset();
  ComputePeriod(CBroOleDateTime::GetCurrentDate());
}

// The order and width of these values are the stored format, and LoadFilterState reads them in the
// same order, so both have to change together. The bounds of the other kinds are not written, as
// they are worked out again on loading.
void CWyplatyQvSvcFilter::SaveFilterState(IStream* stream) {
  if (!stream) return;
  WriteStateLong(stream, state_.periodColumn);
  WriteStateLong(stream, state_.periodKind);
  WriteStateLong(stream, state_.list);
  WriteStateLong(stream, state_.category);
  WriteStateDate(stream, state_.anyFrom);
  WriteStateDate(stream, state_.anyTo);
  flag_.WriteState(stream);
}

void CWyplatyQvSvcFilter::LoadFilterState(IStream* stream, LONG version) {
  if (!stream) return;
  // Everything is read before anything is kept: a state that ends early or
  // does not make sense leaves the defaults.
  PayoutFilterState read = state_;
  CFilterFlagaImpl flag = flag_;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    read.periodColumn = ReadStateLong(stream) == 1 ? 1 : 0;
    read.periodKind = ReadStateLong(stream);
    read.list = ReadStateLong(stream);
    read.category = ReadStateLong(stream);
    read.anyFrom = ReadStateDate(stream);
    read.anyTo = ReadStateDate(stream);
    flag.ReadState(stream, version);
    if (!KnownKind(read.periodKind)) return E_FAIL;
    return S_OK;
  });
  com::take_error_description();
  if (FAILED(hr)) return;
  // A chosen month is not kept: it comes back as the current month.
  const DATE today = CBroOleDateTime::GetCurrentDate();
  read.periodFrom = MonthFirst(today);
  read.periodTo = MonthLast(today);
  state_ = read;
  flag_ = flag;
  // Replaces the current-month bounds set above with those of the loaded kind and, if a connection
  // is set, drops a saved list that the period does not hold.
  ReloadLists();
}

// ---- the title window ----

namespace {

// The ids 13312, 13313 and 16699 equal the commands kNewListFromContracts,
// kNewPayoutsFromContracts and kPayrollListRegister, so a change of those in payouts.h has to be
// repeated here.
DialogTemplate TitleTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Hyperlink, kTitle, L"Wypłaty"},
                {Kind::Hyperlink, 13312, L"Dodaj listę płac"},
                {Kind::Hyperlink, 13313, L"Dodaj wypłaty"},
                {Kind::Hyperlink, 13328, L"Popraw wypłatę"},
                {Kind::Hyperlink, 13376, L"Pokaż wypłatę"},
                {Kind::Hyperlink, 13360, L"Drukuj"},
                {Kind::Hyperlink, 16699, L"Ewidencja list płac"},
                {Kind::Hyperlink, CWyplatyQvSvcTitle::kAnalyzerLink, L"Analizator"}};
  return t;
}

}  // namespace

CWyplatyQvSvcTitle::CWyplatyQvSvcTitle(ui::CWnd* parent) : CPtxTitleWnd(TitleTemplate(), parent) {
  SetTitleControl(kTitle);
}

// The base class runs first because the link menus and the hiding of the analyzer link need the
// controls to exist.
BOOL CWyplatyQvSvcTitle::OnInitDialog() {
  const BOOL result = CPtxTitleWnd::OnInitDialog();
  // Menu 2002: "DodajL", "DodajW", "Drukuj".
  SetLinkMenu(13312, kTitleMenu, 2);
  SetLinkMenu(13313, kTitleMenu, 3);
  SetLinkMenu(13360, kTitleMenu, 4);
  if (ui::CWnd* analyzer = GetDlgItem(kAnalyzerLink)) analyzer->ShowWindow(SW_HIDE);
  return result;
}

}  // namespace payroll::payouts
