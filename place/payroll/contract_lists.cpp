/*
 * Builds the list windows for two kinds of contract, civil-law and employment, from one set of
 * code steered by a civil flag. The service creates a view; the view takes its grid layout from a
 * shared static configuration and creates the title and filter panes. Choices made in the filter
 * panel are kept in a ContractFilterState, which ContractFilterCondition turns into SQL text when
 * the view asks for its filter. Dialog and menu templates are registered before the windows that
 * name them are set up. The current day comes from one replaceable source behind a mutex, so the
 * labels, default dates and SQL can be driven by a fixed date.
 */
#include "place/payroll/contract_lists.h"

#include <mutex>

#include "base/service/rowinfo.h"
#include "place/filterlabel.h"
#include "place/payroll/grid.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "varimo/dates.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"
#include "varimo/grid_format.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using namespace contract_lists;
using com::Variant;
using ui::DialogTemplate;
using ui::Kind;

// Named apart: the basic payroll's sources are built as one unit.
namespace contract_list_parts {
namespace {

// Guards today_source(). Both live in function-local statics, so they are constructed on first use
// and can be called from another file's static initialisers.
std::mutex& today_mutex() {
  static std::mutex m;
  return m;
}
std::function<DATE()>& today_source() {
  static std::function<DATE()> f;
  return f;
}

DATE day_only(DATE d) { return GetDateOnly(GDO_DATE, d); }
DATE month_first(DATE d) { return GetDateOnly(GDO_MONTH_FIRST, d); }
DATE month_last(DATE d) { return GetDateOnly(GDO_MONTH_LAST, d); }
std::wstring sql_day(DATE d) { return SqlOkDateW(day_only(d)); }
std::wstring ymd(DATE d) { return CBroOleDateTime(d).Format(L"%Y-%m-%d"); }

// Pads a year of fewer than four digits with leading spaces, so year 987 becomes " 987"; a year
// such as 2024 is left as it is.
std::wstring month_text(DATE d) {
  const CBroOleDateTime m(d);
  std::wstring year = std::to_wstring(m.GetYear());
  if (year.size() < 4) year.insert(0, 4 - year.size(), L' ');
  return NazwaMiesiaca(m.GetMonth()) + L" " + year;
}

// The code is stored as item data in the status list and saved in the filter stream, so changing a
// number changes the meaning of saved filters. Codes 0 to 3 are worked out from today, while 4 to
// 7 use dates held in the filter state.
constexpr ContractStatusChoice kStatuses[] = {
    {kAll, L"(wszystkie)"},
    {0, L"nieaktualne na dzisiaj"},
    {1, L"aktualne na dzisiaj"},
    {2, L"aktualne w bieżącym miesiącu"},
    {3, L"aktualne w bieżącym roku"},
    {4, L"aktualne na dowolny dzień"},
    {5, L"aktualne w dowolnym okresie"},
    {6, L"zawarte w dowolnym miesiącu"},
    {7, L"zakończone w dowolnym miesiącu"},
};

// Returns the item data of the selected row, or the fallback when the control is missing or
// nothing is selected. Item data is pointer-wide, so the cast through ULONG keeps the low 32 bits
// and a negative code such as -1 comes back as -1.
LONG chosen(const ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(static_cast<ULONG>(list->GetItemData(sel)));
}

// One line of labels and links, each on its own stretch of the line.
DialogTemplate panel_template(bool civil) {
  // Each part gets a stretch of 80 units: four parts end at x = 320, and the two extra civil parts
  // bring that to 480, within the template's width of 600.
  DialogTemplate t;
  t.rect = {0, 0, 600, 12};
  std::vector<std::pair<UINT, const wchar_t*>> parts = {{16501, L"Umowy o statusie:"}, {kStatusLink, L""},
                                                         {16502, L", rodzaju:"},         {kKindLink, L""}};
  if (civil) {
    parts.emplace_back(16503, L", dla osoby:");
    parts.emplace_back(kEmployeeLink, L"");
  }
  LONG x = 0;
  for (const auto& [id, text] : parts) {
    // A new combo link has to be added to this test as well as to the parts, otherwise it is
    // created as a plain static label.
    const bool link = id == kStatusLink || id == kKindLink || id == kEmployeeLink;
    t.controls.emplace_back(link ? Kind::ComboHyperlink : Kind::Static, id, text, 0, RECT{x, 0, x + 80, 12});
    x += 80;
  }
  return t;
}

DialogTemplate title_template(bool civil) {
  DialogTemplate t;
  t.rect = {0, 0, 400, 22};
  t.controls.emplace_back(Kind::Hyperlink, kTitleLink, civil ? L"Umowy cywilnoprawne" : L"Umowy o pracę");
  const std::vector<std::pair<UINT, const wchar_t*>> links =
      civil ? std::vector<std::pair<UINT, const wchar_t*>>{{kNew, L"Dodaj"},
                                                           {kEdit, L"Popraw"},
                                                           {kShow, L"Pokaż"},
                                                           {kPrint, L"Drukuj"},
                                                           {kNewBill, L"Wypisz rachunek"}}
            : std::vector<std::pair<UINT, const wchar_t*>>{
                  {kNew, L"Dodaj"}, {kShow, L"Pokaż"}, {kEdit, L"Popraw"}, {kPrint, L"Drukuj"}};
  for (const auto& [id, text] : links) t.controls.emplace_back(Kind::Hyperlink, id, text);
  return t;
}

// Registers the template once per process and hands the id back, so that the constructors can call
// it inside the base class argument and the template exists before the base sees the id. If make
// throws, the flag stays unset and the next call tries again.
UINT registered(UINT id, DialogTemplate (*make)(bool), bool civil) {
  static std::once_flag flags[4];
  // Each template id needs its own flag. Any id not named here shares slot 3 with the employment
  // title, so a fifth template needs a new flag and a new branch, or it could be skipped as
  // already registered.
  const int i = (id == kCivilFilter) ? 0 : (id == kEmploymentFilter) ? 1 : (id == kCivilTitle) ? 2 : 3;
  std::call_once(flags[i], [&] { ui::RegisterDialogTemplate(id, make(civil)); });
  return id;
}

// The text after the tab is only a hint drawn in the menu; it does not bind the key.
ui::CMenu contract_popup(bool withBill) {
  ui::CMenu m;
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, kNew, L"&Dodaj\tInsert");
  m.AppendMenu(MF_STRING, kEdit, L"&Popraw\tEnter");
  m.AppendMenu(MF_STRING, kDelete, L"&Usuń\tDelete");
  m.AppendMenu(MF_SEPARATOR);
  m.AppendMenu(MF_STRING, kShow, L"Po&każ\tF3");
  m.AppendMenu(MF_STRING, kPrint, L"D&rukuj\tCtrl+P");
  if (withBill) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendMenu(MF_STRING, kNewBill, L"Wypisz r&achunek");
  }
  return m;
}

void register_menus() {
  // The initialiser of a local static runs once even with several threads, so each view can call
  // this freely.
  static const bool done = [] {
    ui::RegisterMenuTemplate(kCivilContextMenu, ContractListMenu(true, false));
    ui::RegisterMenuTemplate(kEmploymentContextMenu, ContractListMenu(false, false));
    ui::RegisterMenuTemplate(kCivilMenu, ContractListMenu(true, true));
    ui::RegisterMenuTemplate(kEmploymentMenu, ContractListMenu(false, true));
    return true;
  }();
  (void)done;
}

using grid::formatted;
using grid::grid_column;

CBroColInfo key_column(const wchar_t* expression) {
  CBroColInfo c = grid_column(1, 0, expression, L"id (1)", bftText, 0, false);
  return c;
}
// The second argument is 1 because the name comes from pr_Pracownik, the second entry in the
// grid's tables; the other columns pass 0 for the contract table.
CBroColInfo employee_column() { return grid_column(2, 1, L"pr_Nazwisko+' '+pr_Imie", L"Pracownik", bftText, 200, true); }
CBroColInfo date_column(LONG id, const wchar_t* expression, const wchar_t* caption, LONG width) {
  return formatted(grid_column(id, 0, expression, caption, bftDate, width, true), szFormatDateLongYear);
}
CBroColInfo kind_column(LONG id, const wchar_t* expression) {
  CBroColInfo c = grid_column(id, 0, expression, L"Rodzaj umowy", bftStatus, 80, true);
  c.lpszFormat = brel_lpszStatusRodzajUP;
  c.lpszControl = L"cx=15\ncy=15\nval=1\n2\n3";
  c.nControlId = 70000;
  return c;
}

// The contract table comes first and the employee table is joined to it by its employee id column.
// Column numbers are not shared by the two layouts: the kind is column 7 for civil contracts and 6
// for employment, and the end date is 5 and 7. Code that refers to a column by number must know
// which grid it has.
ContractGridConfig make_grid(bool civil) {
  ContractGridConfig g{};
  g.list = CBroListInfo{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 18, 18, 15,
                        civil ? L"Umowy cywilnoprawne" : L"Umowy o pracę", grid::kDefault, grid::kDefault,
                        civil ? L"UmowyCP" : L"UmowyPrac", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
  if (civil) {
    g.tables = {{0, 0, 0, L"UmowyCP", L"pl_UmowaCP", L"ucp_ID", nullptr, nullptr, 0, 0, nullptr},
                {1, 0, 0, L"Prac", L"pr_Pracownik", L"pr_Id", L"ucp_IdPracownika", nullptr, 0, 0, nullptr}};
    g.columns = {key_column(L"ucp_Id"),
                 employee_column(),
                 grid_column(3, 0, L"ucp_Numer", L"Numer umowy", bftText, 80, true),
                 date_column(4, L"ucp_DataOd", L"Data początku umowy", 100),
                 date_column(5, L"ucp_DataDo", L"Data końca umowy", 100),
                 formatted(grid_column(6, 0, L"ucp_Kwota", L"Kwota na umowie", bftCurrency, 50, true), szFormatCy2Dec),
                 kind_column(7, L"ucp_Rodzaj"),
                 date_column(8, L"ucp_DataRozwiazania", L"Data rozwiązania umowy", 125),
                 grid_column(9, 0, L"ucp_Opis", L"Tytuł umowy", bftText, 100, true)};
  } else {
    g.tables = {{0, 0, 0, L"UP", L"pl_UmowaOPrace", L"up_ID", nullptr, nullptr, 0, 0, nullptr},
                {1, 0, 0, L"Prac", L"pr_Pracownik", L"pr_Id", L"up_IdPracownika", nullptr, 0, 0, nullptr}};
    g.columns = {key_column(L"up_Id"),
                 employee_column(),
                 grid_column(3, 0, L"up_Numer", L"Numer umowy", bftText, 80, true),
                 date_column(4, L"up_DataOd", L"Data zatrudnienia", 100),
                 date_column(5, L"up_DataRozwiazania", L"Data rozwiązania umowy", 125),
                 kind_column(6, L"up_Rodzaj"),
                 date_column(7, L"up_DataDo", L"Data końca umowy", 100)};
  }
  return g;
}

constexpr PTX_TOOLBAR_BUTTON kToolbar[] = {{kNew, 9, 0, 0, L"Dodaj (Insert)", 0},
                                           {kEdit, 10, 0, 0, L"Popraw (Enter)", 0},
                                           {kShow, 11, 0, 0, L"Pokaż (F3)", 0},
                                           {kPrint, 12, 0, 0, L"Drukuj (Ctrl+P)", 0}};

}  // namespace
}  // namespace contract_list_parts

namespace clp = contract_list_parts;

void SetContractListsToday(std::function<DATE()> today) {
  std::lock_guard lock(clp::today_mutex());
  clp::today_source() = std::move(today);
}

DATE ContractListsToday() {
  // The source is copied under the lock and called after the lock is released. It may therefore
  // call SetContractListsToday itself, which would deadlock on this non-recursive mutex if the
  // lock were still held.
  std::function<DATE()> f;
  {
    std::lock_guard lock(clp::today_mutex());
    f = clp::today_source();
  }
  // Without a source the system date is used. Either way the time of day is cut off, so
  // comparisons work on whole days.
  return clp::day_only(f ? f() : CBroOleDateTime::GetCurrentDate().m_dt);
}

// For 15 February 2024 the day is 2024-02-15, the period runs from 2024-02-01 to 2024-02-29, and
// both month choices start at 2024-02-01. Status, kind and employee keep the values the struct
// gives them.
ContractFilterState DefaultContractFilter(DATE today) {
  ContractFilterState s;
  s.day = clp::day_only(today);
  s.from = clp::month_first(today);
  s.to = clp::month_last(today);
  s.started = s.ended = clp::month_first(today);
  return s;
}

std::span<const ContractStatusChoice> ContractStatusChoices() { return clp::kStatuses; }

std::wstring ContractStatusLabel(const ContractFilterState& s) {
  // These four labels carry the chosen dates, so they differ from the texts in kStatuses;
  // ShowStatusLabel relies on that difference.
  switch (s.status) {
    case 4: return L"aktualne na dowolny dzień " + clp::ymd(s.day);
    case 5: return L"od " + clp::ymd(s.from) + L" do " + clp::ymd(s.to);
    case 6: return L"zawarte w miesiącu " + clp::month_text(s.started);
    case 7: return L"zakończone w miesiącu " + clp::month_text(s.ended);
  }
  // A code from 4 up that the switch did not take, such as 8, has no label. Lower codes take their
  // text from the table, and one that is not there also gives an empty label.
  if (s.status >= 4) return {};
  for (const ContractStatusChoice& c : clp::kStatuses)
    if (c.code == s.status) return c.text;
  return {};
}

// Collects the conditions for kind, status and employee, in that order, and joins them with AND. A
// choice of kAll adds nothing, so the result is empty when no choice narrows the list. The prefix
// goes straight into the column names: "up" with kind 2 gives up_Rodzaj=2.
std::wstring ContractFilterCondition(const wchar_t* prefix, const ContractFilterState& s, bool withEmployee,
                                     DATE today) {
  const std::wstring p(prefix);
  const std::wstring from = p + L"_DataOd", to = p + L"_DataDo", ended = p + L"_DataRozwiazania";
  std::vector<std::wstring> parts;
  if (s.kind != kAll) parts.push_back(p + L"_Rodzaj=" + std::to_wstring(s.kind));

  // The contract runs within [S, E]: begun by E, neither ended nor terminated before S.
  auto within = [&](DATE first, DATE last) {
    // Both bounds are inclusive and a null end date counts as open. For January 2024, a contract
    // from 2023-05-01 to 2024-01-01 still matches, since its end is not before the first day.
    const std::wstring e = clp::sql_day(last), b = clp::sql_day(first);
    return L" (" + from + L"<=" + e + L") AND (" + ended + L" IS NULL OR " + ended + L">=" + b + L") AND (" + to +
           L" IS NULL OR " + to + L">=" + b + L")";
  };
  const std::wstring t = clp::sql_day(today);
  // Has no parentheses around the whole, which is enough when it is joined by AND because each OR
  // inside is already enclosed. Status 0 has to add them so that NOT covers the entire expression.
  const std::wstring current = from + L"<=" + t + L" AND (" + ended + L" IS NULL OR " + ended + L">=" + t +
                               L") AND (" + to + L" IS NULL OR " + to + L">=" + t + L")";
  std::wstring status;
  switch (s.status) {
    case 0: status = L" NOT (" + current + L")"; break;
    case 1: status = L" " + current; break;
    case 2: status = within(clp::month_first(today), clp::month_last(today)); break;
    case 3: status = within(GetDateOnly(GDO_YEAR_FIRST, today), GetDateOnly(GDO_YEAR_LAST, today)); break;
    // A single day is a period whose first and last day are the same.
    case 4: status = within(s.day, s.day); break;
    case 5: status = within(s.from, s.to); break;
    case 6:
      status = L" (" + from + L" BETWEEN " + clp::sql_day(clp::month_first(s.started)) + L" AND " +
               clp::sql_day(clp::month_last(s.started)) + L")";
      break;
    case 7: {
      // The termination date wins over the planned end, which counts only when no termination is
      // recorded. A contract planned to 2024-06-30 but terminated on 2024-03-10 is found under
      // March and not under June.
      const std::wstring a = clp::sql_day(clp::month_first(s.ended)), b = clp::sql_day(clp::month_last(s.ended));
      status = L"( ((" + ended + L" IS NOT NULL) AND (" + ended + L" BETWEEN " + a + L" AND " + b + L")) OR ((" + p +
               L"_Datarozwiazania IS NULL) AND (" + to + L" IS NOT NULL) AND (" + to + L" BETWEEN " + a + L" AND " +
               b + L")))";
      break;
    }
    // kAll and unknown codes leave the status text empty, and so add no condition.
    default: break;
  }
  if (!status.empty()) parts.push_back(status);
  if (withEmployee && s.employee != kAll) parts.push_back(L" " + p + L"_IdPracownika=" + std::to_wstring(s.employee) + L" ");
  std::wstring out;
  // Parts may carry their own leading or trailing spaces; the doubled blanks this gives mean
  // nothing in SQL.
  for (const std::wstring& part : parts) out += (out.empty() ? L"" : L" AND ") + part;
  return out;
}

// ---- filter panels ----

CContractFilterDlg::CContractFilterDlg(bool civil, ui::CWnd* parent)
    : CPtxFilterDlg(clp::registered(civil ? kCivilFilter : kEmploymentFilter, clp::panel_template, civil), parent),
      civil_(civil),
      state_(DefaultContractFilter(ContractListsToday())) {
  // The status link is left out because it has its own handler below, which may have to ask for a
  // date before it reports the change. The kind link must stay first: the employment panel passes
  // a count of 1 and so uses only that entry.
  static const CTRL_ID_TO_CMD ids[] = {{kKindLink, CBN_SELCHANGE}, {kEmployeeLink, CBN_SELCHANGE}};
  SetCtrlIdsForModified(ids, civil ? 2 : 1);
  MapControl(kStatusLink, CBN_SELCHANGE, [this] { OnStatusChosen(clp::chosen(*this, kStatusLink, state_.status)); });
}

// The entry for all employees is inserted last, at position 0, so it ends up on top of whatever
// the database gave. With no connection it is the only row. ReloadEmployees depends on it being
// first.
void CContractFilterDlg::FillEmployees(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kEmployeeLink);
  if (connection_) CB_FillPracownik(connection_.get(), dx, kEmployeeLink, 0);
  CB_Insert(dx, kEmployeeLink, 0, L"(wszystkie)", kAll);
}

void CContractFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  // The lists are filled on the first load only; later loads just select what the state holds.
  // Employees that change afterwards reach the list through ReloadEmployees.
  if (!filled_) {
    for (const ContractStatusChoice& c : clp::kStatuses) CB_Add(dx, kStatusLink, c.text, c.code);
    if (civil_) {
      CB_FillRodzajUmowyCP(dx, kKindLink, TRUE);
      FillEmployees(dx);
    } else {
      CB_FillRodzajUmowyPrac(dx, kKindLink);
      CB_Insert(dx, kKindLink, 0, L"(wszystkie)", kAll);
    }
    filled_ = true;
  }
  DLX_CBIdent(dx, kKindLink, state_.kind);
  if (civil_) DLX_CBIdent(dx, kEmployeeLink, state_.employee);
  ShowStatusLabel();
}

// The status is not read here, since OnStatusChosen has already stored it and ShowStatusLabel may
// leave its list with no selection. Kind and employee keep their old value when nothing is
// selected.
void CContractFilterDlg::OnSaveData(CPtxDataExchange&) {
  state_.kind = clp::chosen(*this, kKindLink, state_.kind);
  if (civil_) state_.employee = clp::chosen(*this, kEmployeeLink, state_.employee);
}

// The link shows the status's label: the entry stays chosen where its text
// is the label, otherwise the label stands alone.
void CContractFilterDlg::ShowStatusLabel() {
  auto* link = GetDlgItemAs<ui::CItemListWnd>(kStatusLink);
  if (!link) return;
  const std::wstring label = ContractStatusLabel(state_);
  link->SetCurSel(-1);
  SetItemTextAndRelayout(*this, kStatusLink, label);
  // For status 1 the entry's text equals the label and the row is selected. For status 4 the label
  // ends in a date, such as 2024-05-01, so the texts differ and the selection stays cleared.
  const int at = link->FindItemData(static_cast<DWORD_PTR>(static_cast<ULONG>(state_.status)));
  link->SetCurSel(at >= 0 && link->GetLBText(at) == label ? at : -1);
}

void CContractFilterDlg::OnStatusChosen(LONG code) {
  state_.status = code;
  bool confirmed = true;
  // Codes 4 to 7 open a dialog that starts from the dates held in the state, and those dates are
  // replaced only on IDOK. Other codes need no date and count as confirmed.
  switch (code) {
    case 4: {
      CDowolnaDataDlg dlg(L"Aktualne na dzień", CBroOleDateTime(state_.day), this);
      confirmed = dlg.DoModal() == IDOK;
      if (confirmed) state_.day = clp::day_only(dlg.GetDate().m_dt);
      break;
    }
    case 5: {
      CDowolnyOkresDlg dlg(CBroOleDateTime(state_.from), CBroOleDateTime(state_.to), this);
      confirmed = dlg.DoModal() == IDOK;
      if (confirmed) state_.from = clp::day_only(dlg.GetFrom().m_dt), state_.to = clp::day_only(dlg.GetTo().m_dt);
      break;
    }
    case 6:
    case 7: {
      // The reference lets both codes share one dialog while each keeps its own month. The month
      // is stored as its first day, so March 2024 becomes 2024-03-01.
      DATE& month = code == 6 ? state_.started : state_.ended;
      const CBroOleDateTime m(month);
      CDowolnyMiesiacDlg dlg(m.GetYear(), m.GetMonth(), this);
      confirmed = dlg.DoModal() == IDOK;
      if (confirmed) month = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), 1).m_dt;
      break;
    }
    default: break;
  }
  if (confirmed) {
    ShowStatusLabel();
  } else if (auto* link = GetDlgItemAs<ui::CItemListWnd>(kStatusLink)) {
    // The label stays what it was.
    link->SetCurSel(-1);
  }
  Changed();
}

void CContractFilterDlg::ReloadEmployees() {
  // Before the window exists there is no list to refill; the first OnLoadData fills it.
  if (!civil_ || !IsWindow()) return;
  CPtxDataExchange dx(this, false);
  FillEmployees(dx);
  auto* link = GetDlgItemAs<ui::CItemListWnd>(kEmployeeLink);
  // When the chosen employee is no longer in the refilled list, the choice moves to row 0, the
  // entry for all employees. Otherwise the filter would go on naming someone the list cannot show.
  if (link && link->FindItemData(static_cast<DWORD_PTR>(static_cast<ULONG>(state_.employee))) < 0 &&
      link->GetCount() > 0)
    state_.employee = static_cast<LONG>(static_cast<ULONG>(link->GetItemData(0)));
  DLX_CBIdent(dx, kEmployeeLink, state_.employee);
}

std::wstring CContractFilterDlg::BuildFilterSql() {
  // Today is read anew on each call, so statuses 0 to 3 follow the date even in a panel left open
  // past midnight.
  return ContractFilterCondition(civil_ ? L"ucp" : L"up", state_, civil_, ContractListsToday());
}

// The dates in the state are kept, so they are offered again when a status that needs them is
// chosen.
void CContractFilterDlg::ResetFilter() { state_.status = state_.kind = state_.employee = kAll; }

// The order here must match LoadFilterState: status, kind, then the employee for civil contracts
// only. The chosen dates are not written, so a restored status from 4 to 7 uses the dates the
// panel already holds.
void CContractFilterDlg::SaveFilterState(IStream* stream) {
  if (!stream) return;
  WriteStateLong(stream, state_.status);
  WriteStateLong(stream, state_.kind);
  if (civil_) WriteStateLong(stream, state_.employee);
}

// Each value read keeps what it held when the stream ends before it.
void CContractFilterDlg::LoadFilterState(IStream* stream, LONG) {
  if (!stream) return;
  std::vector<LONG*> values = {&state_.status, &state_.kind};
  if (civil_) values.push_back(&state_.employee);
  for (LONG* value : values) {
    // Read into a local first, so that a failed read leaves the state's value untouched.
    LONG read = 0;
    const HRESULT hr = com::guard([&]() -> HRESULT {
      read = ReadStateLong(stream);
      return S_OK;
    });
    // Reading stops at the first failure. The values have no markers in the stream, so going on
    // could put one value in another's place.
    if (FAILED(hr)) {
      com::take_error_description();
      break;
    }
    *value = read;
  }
  if (GetSafeHwnd()) LoadData();
}

// ---- title windows ----

CUmowyCPTitleDlg::CUmowyCPTitleDlg(ui::CWnd* parent)
    : CPtxTitleWnd(clp::registered(kCivilTitle, clp::title_template, true), parent) {
  SetTitleControl(kTitleLink);
}

CUmowyPracTitleDlg::CUmowyPracTitleDlg(ui::CWnd* parent)
    : CPtxTitleWnd(clp::registered(kEmploymentTitle, clp::title_template, false), parent) {
  SetTitleControl(kTitleLink);
}

// ---- windows ----

const ContractGridConfig& GetContractGridConfig(bool civil) {
  // The view hands the base class pointers into these vectors, so the configurations must outlive
  // the views. They are built once and never changed.
  static const ContractGridConfig c = clp::make_grid(true), e = clp::make_grid(false);
  return civil ? c : e;
}

// Serves two uses. With module set it builds the module's menu, where the bill command sits under
// the operations popup; without it, a context menu whose grid popup carries the bill command for
// civil contracts.
ui::CMenu ContractListMenu(bool civil, bool module) {
  ui::CMenu menu;
  menu.CreateMenu();
  if (module) {
    menu.AppendMenu(MF_POPUP, clp::contract_popup(false), L"&Umowa");
    ui::CMenu operations;
    operations.CreatePopupMenu();
    if (civil) operations.AppendMenu(MF_STRING, kNewBill, L"Wypisz r&achunek");
    else operations.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_POPUP, std::move(operations), L"&Operacje");
  } else {
    // This empty popup holds position 0 so that the grid popup lands at position 1, the index the
    // view passes to SetContextMenu.
    ui::CMenu none;
    none.CreatePopupMenu();
    menu.AppendMenu(MF_POPUP, std::move(none), L"Menu");
    menu.AppendMenu(MF_POPUP, clp::contract_popup(civil), L"Grid popup");
  }
  return menu;
}

CContractListView::CContractListView(bool civil, CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxGridView(service, site, instance), civil_(civil) {
  // Must come before SetContextMenu, which names the registered templates by id.
  clp::register_menus();
  const ContractGridConfig& g = GetContractGridConfig(civil);
  SetGridConfig(&g.list, g.columns.data(), static_cast<int>(g.columns.size()), g.tables.data(),
                static_cast<int>(g.tables.size()), civil ? L"SerwisUmowyCywilnoprawne" : L"SerwisUmowyOPrace");
  GetContainer().SetTitle(GetCaptionText());
  SetContextMenu(civil ? kCivilContextMenu : kEmploymentContextMenu, 1, kEdit);
  SetObjectClass(0, civil ? CLSID_CoUmowaCP : CLSID_CoUmowaOPrace);
  if (civil) {
    // Class 1 is the bill for a contract and exists only in the civil list; OnNewObject tests for
    // the same index.
    SetObjectClass(1, CLSID_CoRachunekDoUmowyCP);
    static const CLSID refresh[] = {CLSID_HostEmployeeChanges};
    SetRefreshClasses(refresh);
  }
}

std::wstring CContractListView::GetCaptionText() const {
  return civil_ ? L"Umowy cywilnoprawne" : L"Umowy o pracę";
}

const wchar_t* CContractListView::GetHelpTopic() const { return civil_ ? L"Umowy_cywilnoprawne" : L"Umowy_o_prace"; }

std::unique_ptr<CPtxTitleWnd> CContractListView::CreateTitlePane() {
  if (civil_) return std::make_unique<CUmowyCPTitleDlg>(this);
  return std::make_unique<CUmowyPracTitleDlg>(this);
}

std::unique_ptr<CPtxFilterDlg> CContractListView::CreateFilterPane() {
  if (!civil_) return std::make_unique<CUmowyPracFilterDlg>(this);
  auto panel = std::make_unique<CUmowyCPFilterDlg>(this);
  // The connection has to be set before the panel first loads its data. Without it FillEmployees
  // offers only the entry for all employees, and filled_ keeps later loads from filling the list
  // again.
  panel->SetConnection(GetConnection());
  return panel;
}

std::wstring CContractListView::GetFilterCondition() {
  CPtxFilterDlg* panel = GetFilterPane();
  // With no filter pane yet, the empty text leaves the list unfiltered.
  return panel ? panel->BuildFilterSql() : std::wstring();
}

HRESULT CContractListView::OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) {
  // A null class id is treated like an employee change. The panel is reloaded before the base
  // handles the notice, so a list refresh made there already sees an employee choice that has been
  // moved back to all.
  if (civil_ && (objectClass == GUID_NULL || objectClass == CLSID_HostEmployeeChanges))
    if (CContractFilterDlg* panel = Filter()) panel->ReloadEmployees();
  return CPtxGridView::OnObjectNotify(objectClass, kind, id, queued);
}

HRESULT CContractListView::OnNewObject(UINT classIndex) {
  // Only a new bill is handled here, as it has to be created for the contract in the current row.
  // With no current row it returns S_FALSE and creates nothing.
  if (!civil_ || classIndex != 1) return CPtxGridView::OnNewObject(classIndex);
  const Variant contract = GetCurrentId();
  if (contract.is_empty_or_null()) return S_FALSE;
  const HRESULT hr = NewObject(kNewBill, contract);
  UpdateRowInfo();
  return hr;
}

BOOL CContractListView::OnCmdMsg(ui::CmdMsg& msg) {
  // Only the enabling of the bill command is answered here: it is available when a row is current.
  // Probes and the command itself go on to the base class.
  if (civil_ && msg.id == kNewBill && msg.code == CN_UPDATE_COMMAND_UI && !msg.probe) {
    if (msg.cmdUI) msg.cmdUI->Enable(!GetCurrentId().is_empty_or_null());
    return TRUE;
  }
  return CPtxGridView::OnCmdMsg(msg);
}

// ---- services ----

std::unique_ptr<CPtxServiceView> CContractListService::CreateViewObject(IUnknown* site, IUnknown* instance) {
  if (civil_) return std::make_unique<CUmowyCPSvcView>(this, site, instance);
  return std::make_unique<CUmowyPracSvcView>(this, site, instance);
}

CLSID CContractListService::GetServiceClassId() const { return civil_ ? CLSID_CoUmowyCPSvc : CLSID_CoUmowyPracSvc; }

bool CContractListService::GetModuleMenu(ui::CMenu* menu) {
  if (!menu) return false;
  *menu = ContractListMenu(civil_, true);
  return true;
}

// Both lists are built on first use and then shared. The entry with a null caption and an empty
// class id separates the parameter entries from the dictionary entries after it.
const std::vector<PTX_PARAM_MENU_ENTRY>& ContractParameterMenu(bool civil) {
  static const std::vector<PTX_PARAM_MENU_ENTRY> c = {
      {L"Parametry &umów cywilnoprawnych", CLSID_CoParametryUmowyCP, Variant(int32_t{1}), true},
      {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, Variant(int32_t{0}), true},
      {L"Parametry składek i funduszy &ZUS", CLSID_CoParametrySkladkiZus, Variant(int32_t{1}), true},
      {nullptr, CLSID{}, Variant(int32_t{0}), true},
      {L"&Treści umów cywilnoprawnych", CLSID_HostCivilTextsDictionary, Variant(int32_t{kDictionaryCivilTexts}),
       false}};
  static const std::vector<PTX_PARAM_MENU_ENTRY> e = {
      {L"Parametry &umów o pracę", CLSID_CoParametryUmowyOPrace, Variant(int32_t{1}), true},
      {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, Variant(int32_t{0}), true},
      {L"Parametry składek i funduszy &ZUS", CLSID_CoParametrySkladkiZus, Variant(int32_t{1}), true},
      {nullptr, CLSID{}, Variant(int32_t{0}), true},
      {L"Wzorce &składników płacowych", CLSID_HostComponentTemplatesDictionary,
       Variant(int32_t{kDictionaryComponentTemplates}), false},
      {L"&Treści umów o pracę", CLSID_HostEmploymentTextsDictionary, Variant(int32_t{kDictionaryEmploymentTexts}),
       false}};
  return civil ? c : e;
}

std::vector<PTX_PARAM_MENU_ENTRY> CContractListService::GetParameterMenu(int* popupPosition) {
  if (popupPosition) *popupPosition = 1;
  return ContractParameterMenu(civil_);
}

// The span refers to a constant array with static lifetime, so the caller may keep it. Both
// services show the same buttons; deleting and writing a bill are reached from the menus.
std::span<const PTX_TOOLBAR_BUTTON> CContractListService::GetToolbarButtons() const { return clp::kToolbar; }

LONG CContractListService::GetOpenOperation() const { return civil_ ? kRightCivilList : kRightEmploymentList; }

HRESULT CreateUmowyCPSvc(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoUmowyCPSvc>(outer, riid, ppv);
}
HRESULT CreateUmowyPracSvc(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoUmowyPracSvc>(outer, riid, ppv);
}

}  // namespace vedor::payroll
