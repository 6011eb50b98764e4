/*
 * Runs the filter strip and the title strip of a bill list. The filter's choices live in state_
 * and flag_: loading shows them in the controls, saving reads them back, and BuildCondition turns
 * them into SQL text. A period picked by the user takes its own path through OnPeriodChosen,
 * because two of the periods need a dialog before they can take effect. The same choices can be
 * written to a stream and read back, in one fixed order of fields. The title strip offers links,
 * with a print menu that has to be registered before it is attached.
 */
#include "payroll/bills/billfilter.h"

#include <mutex>

#include "base/service/statedate.h"
#include "payroll/bills/listdata.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"
#include "varimo/sqltext.h"

namespace payroll::bills {

using namespace filter_ids;
using ui::DialogTemplate;
using ui::Kind;

namespace {

struct BillChoice {
  LONG value;
  const wchar_t* text;
};
// Serves both as the content of the list and as the set of valid period codes. PeriodText takes
// the first entry with a matching value, so the named kPeriodNone entry must stay ahead of the
// blank ones that share its value.
constexpr BillChoice kBillPeriods[] = {{kPeriodNone, L"(nieokreślony)"}, {kPeriodNone, L""},
                               {kPeriodMonth, L"bieżący miesiąc"}, {kPeriodQuarter, L"bieżący kwartał"},
                               {kPeriodYear, L"bieżący rok"},      {kPeriodNone, L""},
                               {kPeriodAnyMonth, L"dowolny miesiąc"}, {kPeriodAnyPeriod, L"dowolny okres"}};
constexpr BillChoice kBillKinds[] = {{kChoiceAll, L"(wszystkie)"}, {kKindMandate, L"zlecenia"}, {kKindWork, L"o dzieło"},
                             {kKindManagement, L"kontrakt"}};

DialogTemplate BillFilterTemplate() {
  DialogTemplate t;
  t.rect = {0, 0, 532, 16};
  t.controls = {{Kind::Static, 2029, L"Dokumenty z okresu:"}, {Kind::ComboHyperlink, kPeriod, L""},
                {Kind::Static, 2030, L", do umów:"},           {Kind::ComboHyperlink, kKind, L""},
                {Kind::Static, 2031, L", o kategorii:"},       {Kind::ComboHyperlink, kCategory, L""},
                {Kind::Static, 2033, L", z flagą:"},           {Kind::ComboHyperlink, kFlag, L""}};
  return t;
}

// The template registered once under its id.
UINT RegisteredBillTemplate(UINT id, DialogTemplate (*make)()) {
  // There is one flag for the filter and one for every other id. A third template would need its
  // own flag, or it would be skipped once the title had been registered.
  static std::once_flag filter, title;
  std::call_once(id == kFilterTemplate ? filter : title, [&] { ui::RegisterDialogTemplate(id, make()); });
  return id;
}

bool KnownBillPeriod(LONG code) {
  for (const BillChoice& c : kBillPeriods)
    if (c.value == code) return true;
  return false;
}

CBroOleDateTime PeriodBound(int mode, DATE day) { return CBroOleDateTime(GetDateOnly(mode, day)); }

// The contract code of a kind choice; 0 for a value that is not a choice.
LONG BillContractCode(LONG kind) {
  // The codes don't follow the order of the list: mandate is 2 and work is 1. kChoiceAll falls to
  // the default, and BuildCondition reads that 0 as no condition on the kind.
  switch (kind) {
    case kKindMandate: return 2;
    case kKindWork: return 1;
    case kKindManagement: return 3;
    default: return 0;
  }
}

// Returns the fallback when the control is absent or has no selection, so callers pass the value
// in force and keep it in those cases.
LONG ChosenValue(const ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  // Item data is cut to 32 bits and then read as signed, so an entry stored with -1 comes back as
  // -1 and not as a large positive number.
  return sel < 0 ? fallback : static_cast<LONG>(static_cast<ULONG>(list->GetItemData(sel)));
}

}  // namespace

CRachDoUCPFiltrWnd::CRachDoUCPFiltrWnd(ui::CWnd* parent)
    : CPtxFilterDlg(RegisteredBillTemplate(kFilterTemplate, BillFilterTemplate), parent),
      flag_(kFlag, kBillFilterStateVersion),
      kindColumn_(kContractKindColumn),
      categoryColumn_(kCategoryColumn),
      dateColumn_(kBillDateColumn) {
  ResetFilter();
  // The period is left out here and mapped separately below, since its change counts only after
  // OnPeriodChosen accepts it. A cancelled dialog returns -1 and Changed is not called.
  SetCtrlIdsForModified({{kKind, CBN_SELCHANGE}, {kCategory, CBN_SELCHANGE}, {kFlag, CBN_SELCHANGE}});
  MapControl(kPeriod, CBN_SELCHANGE, [this] {
    if (OnPeriodChosen(ChosenValue(*this, kPeriod, state_.period)) == 0) Changed();
  });
}

// The names are placed in the SQL text exactly as given, so they must be valid column expressions
// for the query that receives the condition.
void CRachDoUCPFiltrWnd::SetColumns(std::wstring kind, std::wstring category, std::wstring date) {
  kindColumn_ = std::move(kind);
  categoryColumn_ = std::move(category);
  dateColumn_ = std::move(date);
}

void CRachDoUCPFiltrWnd::OnLoadData(CPtxDataExchange& dx) {
  // The lists are filled on the first load only, as filling them again would add every entry
  // twice. The connection has to be set by then for the categories to be listed.
  if (!filled_) {
    for (const BillChoice& c : kBillPeriods) CB_Add(dx, kPeriod, c.text, c.value);
    for (const BillChoice& c : kBillKinds) CB_Add(dx, kKind, c.text, c.value);
    if (connection_) LB_FillKategoria(connection_.get(), dx, kCategory, TRUE, TRUE);
    DLX_InitKategoriaFilter(dx, kCategory);
    filled_ = true;
  }
  DLX_CBIdent(dx, kPeriod, state_.period);
  // A chosen month or period shows its dates rather than the entry's name.
  if (auto* period = GetDlgItemAs<ui::CItemListWnd>(kPeriod)) {
    // With the selection cleared, ChosenValue falls back to state_.period, so a later read of the
    // controls keeps the dated period.
    if (state_.period == kPeriodAnyMonth || state_.period == kPeriodAnyPeriod) period->SetCurSel(-1);
    period->SetWindowText(PeriodText());
  }
  DLX_CBIdent(dx, kKind, state_.kind);
  DLX_CBIdent(dx, kCategory, state_.category);
  flag_.Load(dx);
}

void CRachDoUCPFiltrWnd::OnSaveData(CPtxDataExchange& dx) {
  const LONG period = ChosenValue(*this, kPeriod, state_.period);
  // Only periods that need no dates are taken from the list. If the list stands on kPeriodAnyMonth
  // while its dialog is still unanswered, state_.period keeps its old value until OnPeriodChosen
  // sets it.
  if (period == kPeriodNone || period == kPeriodMonth || period == kPeriodQuarter || period == kPeriodYear)
    state_.period = period;
  state_.kind = ChosenValue(*this, kKind, state_.kind);
  state_.category = ChosenValue(*this, kCategory, state_.category);
  flag_.Save(dx);
}

std::wstring CRachDoUCPFiltrWnd::BuildFilterSql() {
  return BuildCondition(CBroOleDateTime::GetCurrentDate());
}

std::wstring CRachDoUCPFiltrWnd::BuildCondition(DATE today) {
  // Without a window there are no controls to read, and the condition is built from the stored
  // state alone.
  if (GetSafeHwnd()) ReadControls();
  std::wstring text = flag_.Condition(L"flw_IdFlagi");
  // Joins the parts with AND and puts each in brackets. With no flag condition, any month February
  // 2024 and work contracts, the text is a bracketed date range, then AND, then the kind column =
  // 1 in brackets. An empty result means nothing is filtered.
  auto append = [&](const std::wstring& condition) {
    if (condition.empty()) return;
    if (!text.empty()) text += L" AND";
    text += L" (" + condition + L")";
  };
  CBroOleDateTime from, to;
  switch (state_.period) {
    case kPeriodMonth: from = PeriodBound(GDO_MONTH_FIRST, today), to = PeriodBound(GDO_MONTH_LAST, today); break;
    case kPeriodQuarter: from = PeriodBound(GDO_QUARTER_FIRST, today), to = PeriodBound(GDO_QUARTER_LAST, today); break;
    case kPeriodYear: from = PeriodBound(GDO_YEAR_FIRST, today), to = PeriodBound(GDO_YEAR_LAST, today); break;
    case kPeriodAnyPeriod: from = state_.from, to = state_.to; break;
    // Only the year and month are stored, so both bounds are derived: February 2024 runs from the
    // 1st to the 29th.
    case kPeriodAnyMonth:
      from = CBroOleDateTime(state_.year, state_.month, 1);
      to = PeriodBound(GDO_MONTH_LAST, from);
      break;
    // Marking the start invalid makes the check below fail, so an unset period adds no date
    // condition.
    default: from.SetStatus(CBroOleDateTime::invalid); break;
  }
  if (from.IsValid() && to.IsValid())
    append(dateColumn_ + L">=" + SqlOkDateW(RetDateOnly(from)) + L" AND " + dateColumn_ + L"<=" +
           SqlOkDateW(RetDateOnly(to)));
  if (const LONG code = BillContractCode(state_.kind)) append(kindColumn_ + L" = " + std::to_wstring(code));
  // Bills without a category need IS NULL, because in SQL a comparison with NULL is never true. A
  // value that is neither kChoiceNone nor above zero adds nothing.
  if (state_.category == kChoiceNone) append(categoryColumn_ + L" IS NULL");
  else if (state_.category > 0) append(categoryColumn_ + L" = " + std::to_wstring(state_.category));
  return text;
}

std::wstring CRachDoUCPFiltrWnd::PeriodText() const {
  if (state_.period == kPeriodAnyPeriod)
    return L"od " + state_.from.Format(L"%Y-%m-%d") + L" do " + state_.to.Format(L"%Y-%m-%d");
  if (state_.period == kPeriodAnyMonth) {
    std::wstring year = std::to_wstring(state_.year);
    // Pads the year on the left to four characters, so 987 gets one leading space.
    if (year.size() < 4) year.insert(0, 4 - year.size(), L' ');
    return NazwaMiesiaca(state_.month, 21) + L" " + year;
  }
  for (const BillChoice& c : kBillPeriods)
    if (c.value == state_.period) return c.text;
  return L"";
}

// Returns 0 when the period is taken and -1 when it is refused. An unknown code or a cancelled
// dialog leaves the period and its dates as they were.
LONG CRachDoUCPFiltrWnd::OnPeriodChosen(LONG code) {
  bool taken = KnownBillPeriod(code);
  if (taken && code == kPeriodAnyPeriod) {
    CDowolnyOkresDlg dlg(state_.from, state_.to, this);
    taken = dlg.DoModal() == IDOK;
    // The dates are copied only after IDOK, and before the period code is set, so the code never
    // takes effect with dates the user did not confirm.
    if (taken) state_.from = dlg.GetFrom(), state_.to = dlg.GetTo();
  } else if (taken && code == kPeriodAnyMonth) {
    CDowolnyMiesiacDlg dlg(state_.year, state_.month, this);
    taken = dlg.DoModal() == IDOK;
    if (taken) state_.year = dlg.GetYear(), state_.month = dlg.GetMonth();
  }
  if (taken) state_.period = code;
  // The control shows the choice in force, with its text.
  if (GetSafeHwnd()) LoadData();
  return taken ? 0 : -1;
}

void CRachDoUCPFiltrWnd::ResetFilter() {
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  state_ = BillFilterState{};
  // The dates start at the current month even though no dated period is chosen yet, which gives
  // the two dialogs sensible values to open with.
  state_.from = PeriodBound(GDO_MONTH_FIRST, today);
  state_.to = PeriodBound(GDO_MONTH_LAST, today);
  state_.year = today.GetYear();
  state_.month = today.GetMonth();
  flag_.Reset();
}

void CRachDoUCPFiltrWnd::SaveFilterState(IStream* stream) {
  if (!stream) return;
  if (GetSafeHwnd()) ReadControls();
  // This order is the stream's format: LoadFilterState reads the same fields in the same sequence,
  // so a change here must be made there too.
  WriteStateLong(stream, state_.period);
  WriteStateDate(stream, state_.from);
  WriteStateDate(stream, state_.to);
  WriteStateLong(stream, state_.kind);
  WriteStateLong(stream, state_.category);
  flag_.WriteState(stream);
}

void CRachDoUCPFiltrWnd::LoadFilterState(IStream* stream, LONG version) {
  if (!stream) return;
  // Everything is read before anything is kept.
  BillFilterState read = state_;
  // The flag is read into a copy for the same reason as the state: a read that fails halfway must
  // not leave the two out of step.
  CFilterFlagaImpl flag = flag_;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    read.period = ReadStateLong(stream);
    read.from = ReadStateDate(stream);
    read.to = ReadStateDate(stream);
    read.kind = ReadStateLong(stream);
    read.category = ReadStateLong(stream);
    flag.ReadState(stream, version);
    // A period code missing from the list rejects the whole saved state, and the filter in force
    // stays untouched.
    return KnownBillPeriod(read.period) ? S_OK : E_FAIL;
  });
  com::take_error_description();
  if (FAILED(hr)) return;
  state_ = read;
  flag_ = flag;
  if (GetSafeHwnd()) LoadData();
}

// ---- the title window ----

namespace {

DialogTemplate BillTitleTemplate() {
  DialogTemplate t;
  t.rect = {0, 0, 268, 22};
  t.controls = {{Kind::Hyperlink, kTitle, L"Rachunki"}, {Kind::Hyperlink, kNew, L"Dodaj"},
                {Kind::Hyperlink, kEdit, L"Popraw"},    {Kind::Hyperlink, kShow, L"Pokaż"},
                {Kind::Hyperlink, kPrint, L"Drukuj"}};
  return t;
}

}  // namespace

void RegisterBillPrintMenu() {
  // The static's initializer runs once however many title windows are opened, so the menu is
  // registered a single time.
  static const bool done = [] {
    ui::CMenu print;
    print.CreatePopupMenu();
    print.AppendMenu(MF_STRING, kPrint, L"&Rachunek\tCtrl+P");
    print.AppendMenu(MF_STRING, kPrintList, L"&Lista rachunków");
    print.AppendMenu(MF_STRING, kPrintTransfer, L"&Przelew do rachunku");
    print.AppendMenu(MF_STRING, kPrintLabels, L"Naklejki z pra&cownikami");
    ui::CMenu menu;
    menu.CreateMenu();
    // The popup is handed over to the outer menu here, so print must not be used after this line.
    // It becomes that menu's only entry, at position 0.
    menu.AppendMenu(MF_POPUP, std::move(print), L"Drukuj");
    ui::RegisterMenuTemplate(kPrintMenu, std::move(menu));
    return true;
  }();
  (void)done;
}

CRachDoUCPTitleWnd::CRachDoUCPTitleWnd(ui::CWnd* parent)
    : CPtxTitleWnd(RegisteredBillTemplate(kTitleTemplate, BillTitleTemplate), parent) {
  SetTitleControl(kTitle);
}

BOOL CRachDoUCPTitleWnd::OnInitDialog() {
  const BOOL result = CPtxTitleWnd::OnInitDialog();
  // Registration comes before SetLinkMenu, which refers to the menu by its id.
  RegisterBillPrintMenu();
  SetLinkMenu(kPrint, kPrintMenu, 0);
  return result;
}

}  // namespace payroll::bills
