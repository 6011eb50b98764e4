/*
 * Builds the bills window: its title links, filter panel, grid layout and two commands of its own.
 * The panel keeps the chosen period, category and employee in fields and turns them into an SQL
 * condition, which the view passes on through GetFilterCondition. The grid layout is a static
 * table handed over as raw pointers, so it has to outlive each view. Commands check the user's
 * right before they do any work, and the ZUS dates command refreshes the list afterwards.
 */
#include "place/payroll/bills_view.h"

#include <mutex>

#include "base/object/rights.h"
#include "host/itf/item.h"
#include "place/filterlabel.h"
#include "place/payroll/bills_svc.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/zusdate_dlg.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "varimo/dates.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"
#include "varimo/grid_config.h"
#include "varimo/grid_format.h"
#include "varimo/messages.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;
using ui::DialogTemplate;
using ui::Kind;

namespace {

// Stands for "no restriction" on employee or category and equals the initial value of both fields.
// It is distinct from PTX_NO_IDENT, which selects bills without a category.
constexpr LONG kAll = -2;
constexpr wchar_t kContext[] = L"Rachunki.";

struct PeriodEntry {
  LONG code;
  const wchar_t* text;
};
// The order here is the order in the link's list; the code travels as item data, so entries can be
// moved without changing a stored filter.
constexpr PeriodEntry kPeriods[] = {{kBillsPeriodNone, L"(nieokreślony)"},
                                    {kBillsMonth, L"bieżący miesiąc"},
                                    {kBillsQuarter, L"bieżący kwartał"},
                                    {kBillsYear, L"bieżący rok"},
                                    {kBillsAnyMonth, L"dowolny miesiąc"}};

// Drops the day and the time, so 17 March 14:30 becomes 1 March 00:00.
DATE first_of_month(const CBroOleDateTime& d) { return CBroOleDateTime(d.GetYear(), d.GetMonth(), 1).m_dt; }

// Returns the fallback when the control is missing or nothing is selected, so a caller that passes
// the current value keeps it. Item data is unsigned: the way through ULONG cuts it to 32 bits, and
// 0xFFFFFFFE comes back as -2, which is kAll.
LONG chosen(const ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(static_cast<ULONG>(list->GetItemData(sel)));
}

// Reads all values before keeping any: a short state changes nothing.
bool read_longs(IStream* stream, std::initializer_list<LONG*> out) {
  std::vector<LONG> values;
  // A failed read throws; the guard turns that into an HRESULT, so a truncated stream ends in
  // false instead of an exception.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    for (size_t i = 0; i < out.size(); ++i) values.push_back(ReadStateLong(stream));
    return S_OK;
  });
  // Discards the error text of a failed read, which could otherwise be shown with some later,
  // unrelated error.
  com::take_error_description();
  if (FAILED(hr)) return false;
  // Reached only when all reads succeeded, so values holds one number for each target, in the same
  // order.
  size_t i = 0;
  for (LONG* p : out) *p = values[i++];
  return true;
}

DialogTemplate title_template() {
  DialogTemplate t;
  t.controls.emplace_back(Kind::Hyperlink, kBillsTitleLink, L"Rachunki do umów");
  const std::pair<UINT, const wchar_t*> links[] = {{ID_PTX_OBJECT_NEW, L"Dodaj"},
                                                   {ID_PTX_OBJECT_SHOW, L"Pokaż"},
                                                   {kCmdBillTransfer, L"Drukuj przelew"},
                                                   {ID_PTX_OBJECT_EDIT, L"Popraw"},
                                                   {ID_PTX_OBJECT_PRINT, L"Drukuj"}};
  for (const auto& [id, text] : links) t.controls.emplace_back(Kind::Hyperlink, id, text);
  return t;
}

DialogTemplate filter_template() {
  DialogTemplate t;
  const std::pair<const wchar_t*, UINT> lines[] = {{L"Dokumenty z okresu: ", kBillsPeriodLink},
                                                   {L", o kategorii: ", kBillsCategoryLink},
                                                   {L", dla osoby: ", kBillsEmployeeLink}};
  // One line; the label routine sets the widths.
  LONG x = 0;
  // Each pair takes 20 units for now: the static at x and its link at x + 10, so the third pair
  // starts at 40. The texts are joined into one sentence, which is why the later ones begin with a
  // comma.
  for (const auto& [text, id] : lines) {
    t.controls.emplace_back(Kind::Static, IDC_STATIC, text, 0, RECT{x, 0, x + 10, 14});
    t.controls.emplace_back(Kind::ComboHyperlink, id, L"", 0, RECT{x + 10, 0, x + 20, 14});
    x += 20;
  }
  return t;
}

ui::CMenu context_menu() {
  ui::CMenu menu;
  menu.CreateMenu();
  ui::CMenu popup;
  popup.CreatePopupMenu();
  popup.AppendMenu(MF_STRING, ID_PTX_OBJECT_NEW, L"&Dodaj\tInsert");
  popup.AppendMenu(MF_STRING, ID_PTX_OBJECT_EDIT, L"&Popraw\tEnter");
  popup.AppendMenu(MF_STRING, ID_PTX_OBJECT_DELETE, L"&Usuń\tDelete");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, ID_PTX_OBJECT_SHOW, L"Po&każ\tF3");
  popup.AppendMenu(MF_STRING, ID_PTX_OBJECT_PRINT, L"D&rukuj\tCtrl+P");
  popup.AppendMenu(MF_STRING, kCmdBillTransfer, L"Drukuj przele&w");
  // Popup 1 is the window's menu; popup 0 stays empty.
  ui::CMenu none;
  none.CreatePopupMenu();
  menu.AppendMenu(MF_POPUP, std::move(none), L"");
  menu.AppendMenu(MF_POPUP, std::move(popup), L"");
  return menu;
}

// Each new view calls this, yet the template is registered just once per process.
void register_bills_context_menu() {
  static std::once_flag once;
  std::call_once(once, [] { ui::RegisterMenuTemplate(kBillsContextMenu, context_menu()); });
}

// ---- the grid

constexpr COLORREF kColour = 0xFF000000;
constexpr LONG kSameFlag = 1;  // the column flag of the key, the bill kind and the issuer

// A short form of a grid column. The members with defaults come last so that plain columns can
// stop after the table number; bills_grid fills in the rest of CBroColInfo.
struct Column {
  const wchar_t* expression;
  const wchar_t* caption;
  LONG width;
  LONG kind;
  const wchar_t* format;
  LONG table;
  const wchar_t* alias = nullptr;
  const wchar_t* asc = nullptr;
  const wchar_t* desc = nullptr;
  const wchar_t* header = nullptr;
  const wchar_t* control = nullptr;
  LONG controlId = 0;
  const wchar_t* print = nullptr;
  bool flag = false;
};

// Owns the arrays that SetGridConfig receives as pointers and counts. The vectors must not change
// once the grid is built, since growing them would move their elements.
struct BillsGrid {
  CBroListInfo list{};
  std::vector<CBroTableInfo> tables;
  std::vector<CBroColInfo> columns;
};

// Built on the first call and then shared by all views; a function-local static is initialised
// once even if threads meet here.
const BillsGrid& bills_grid() {
  static const BillsGrid grid = [] {
    BillsGrid g;
    g.list.nSortAscending = 1;
    g.list.nRowHeight = 18;
    g.list.nHeaderHeight = 18;
    g.list.nRowHeaderWidth = 15;
    g.list.nOption4 = 1;  // the summary row
    g.list.lpszTitle = kBillsTitle;
    g.list.clrColor1 = g.list.clrColor2 = kColour;
    g.list.lpszText1 = g.list.lpszText2 = g.list.lpszText3 = L"Rachunki";
    g.list.lpszText4 = L"";
    // A column names its table by the first number of these rows. Contract, issuer and category
    // are joined from the bill's own fields, but the employee is joined on ucp_IdPracownika, a
    // field of the contract, so table 2 depends on table 1.
    g.tables = {
        {0, 0, 0, L"RachCP", L"pl_RachunekDoUmowyCP", L"ru_ID", nullptr, nullptr, 0, 0, nullptr},
        {1, 0, 0, L"Umowy", L"pl_UmowaCP", L"ucp_Id", L"ru_IdUmowy", nullptr, 1, 0, nullptr},
        {2, 1, 1, L"Prac", L"pr_Pracownik", L"pr_Id", L"ucp_IdPracownika", nullptr, 1, 0, nullptr},
        {3, 0, 0, L"Pers", L"pd_Uzytkownik", L"uz_Id", L"ru_IdOsobyWyst", nullptr, 1, 0, nullptr},
        {4, 0, 0, L"Kat", L"sl_Kategoria", L"kat_Id", L"ru_IdKategorii", nullptr, 1, 0, nullptr},
    };
    // The position in this list becomes the column id, counted from 1: ru_Kwota is the eighth row
    // and gets 8. Inserting a row in the middle therefore renumbers those after it. An alias in an
    // expression has to match the alias given beside it.
    const Column columns[] = {
        {L"ru_Id", L"id (1)", 0, bftText, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, true},
        {L"ru_StatusImportu", L"Status księgowy", 20, bftEnum, brel_lpszStatusKsiegowyDok, 0, nullptr, nullptr,
         nullptr, L"K", brel_lpszStatusKsiegowyIML, 61, brel_lpszStatusKsiegowyDokPrn},
        {L"ru_Ryczalt", L"Rachunek ryczałtowy", 15, bftEnum, brel_lpszStatusBoolNieTak, 0, nullptr, nullptr, nullptr,
         L"R", L"cx=15\ncy=15\nval=0\n1", 46, nullptr, true},
        {L"(pr_Nazwisko+' '+pr_Imie) AS Pracownik", L"Pracownik", 200, bftText, nullptr, 2, L"Pracownik",
         L"pr_Nazwisko,pr_Imie", L"pr_Nazwisko DESC,pr_Imie"},
        {L"ru_DataWystawienia", L"Data", 75, bftDate, szFormatDateLongYear, 0},
        {L"ru_DataZus", L"Data przekazania składek ZUS", 75, bftDate, szFormatDateLongYear, 0},
        {L"ru_Numer", L"Numer", 90, bftText, nullptr, 0},
        {L"ru_Kwota", L"Kwota na umowie", 90, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_UbezpZdrowotne", L"Zdrowotne", 90, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_UbezpZdrowotne2", L"Zdrowotne 2", 90, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_ZaliczkaNaPodatek", L"Zaliczka na podatek", 90, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_KwotaNetto", L"Wartość netto", 90, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_PracownikOtrzymuje", L"Pracownik otrzymuje", 90, bftCurrency, szFormatCy2Dec, 0},
        {L"ucp_Numer", L"Numer umowy", 80, bftText, nullptr, 1},
        {L"(uz_Nazwisko+' '+uz_Imie) AS Wystawil", L"Wystawił", 100, bftText, nullptr, 3, L"Wystawil",
         L"uz_Nazwisko,uz_Imie", L"uz_Nazwisko DESC,uz_Imie", nullptr, nullptr, 0, nullptr, true},
        {L"kat_Nazwa", L"Kategoria", 100, bftText, nullptr, 4},
        {L"ru_RokPrzychodu", L"Rok przychodu", 100, bftText, nullptr, 0},
    };
    LONG id = 0;
    for (const Column& c : columns) {
      CBroColInfo r{};
      r.nFlag0 = c.flag ? kSameFlag : 0;
      // id is still 0 only for the first row, ru_Id, so the key is read with the data but neither
      // offered nor shown to the user.
      r.bAvailable = id == 0 ? 0 : 1;
      r.bReadOnly = 1;
      r.nKind = c.kind;
      r.lpszExpression = c.expression;
      r.lpszCaption = c.caption;
      // Columns without a short header use their caption; the status column shows "K" because it
      // is only 20 wide.
      r.lpszHeader = c.header ? c.header : c.caption;
      r.nWidth = c.width;
      r.lpszFormat = c.format;
      r.lpszControl = c.control;
      r.nControlId = c.controlId;
      r.lpszPrintTable = c.print;
      r.nTableId = c.table;
      r.bShown = id == 0 ? 0 : 1;
      // Must come after the two tests for 0 above, which rely on the value before the increment.
      r.nColumnId = ++id;
      // Amounts are the only columns that are summed, and the summary row switched on in the list
      // options displays the totals.
      if (c.kind == bftCurrency) {
        r.nAlign = 2;
        r.bSum = 1;
      }
      // Only the two joined names, employee and issuer, have an alias, since their expression is a
      // concatenation and not a plain field. They also bring their own sort orders by surname and
      // first name.
      if (c.alias) {
        r.bHasAlias = 1;
        r.lpszAlias = c.alias;
      }
      r.lpszOrderAsc = c.asc;
      r.lpszOrderDesc = c.desc;
      for (auto& clr : r.clrColors) clr = kColour;
      g.columns.push_back(r);
    }
    return g;
  }();
  return grid;
}

}  // namespace

// ---- the title window

CRachunkiTitleDlg::CRachunkiTitleDlg(ui::CWnd* parent) : CPtxTitleWnd(title_template(), parent) {
  SetTitleControl(kBillsTitleLink);
}

// ---- the filter panel

CRachunkiFilterDlg::CRachunkiFilterDlg(ui::CWnd* parent) : CPtxFilterDlg(filter_template(), parent) {
  // Gives the month chooser a sensible starting point before any month has been picked.
  month = first_of_month(CBroOleDateTime::GetCurrentDate());
  // Employee and category only need to mark the filter as changed. The period is mapped on its own
  // below, because one of its entries has to ask for a month before the filter is applied.
  SetCtrlIdsForModified({{kBillsEmployeeLink, CBN_SELCHANGE}, {kBillsCategoryLink, CBN_SELCHANGE}});
  MapControl(kBillsPeriodLink, CBN_SELCHANGE, [this] {
    OnPeriodChosen(chosen(*this, kBillsPeriodLink, period));
    Changed();
  });
}

// The lists are filled on the first call only; each later call just brings the links back in line
// with the fields, for example after ResetFilter.
void CRachunkiFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  if (!filled_) {
    CB_ResetContent(dx, kBillsPeriodLink);
    for (const PeriodEntry& p : kPeriods) CB_Add(dx, kBillsPeriodLink, p.text, p.code);
    CB_ResetContent(dx, kBillsEmployeeLink);
    CB_ResetContent(dx, kBillsCategoryLink);
    // Without a connection no employees or categories are read, but the fixed entries are still
    // added. As filled_ is set either way, the connection has to be given before the first load.
    if (connection_) {
      LB_FillPracownik(connection_.get(), dx, kBillsEmployeeLink);
      LB_FillKategoria(connection_.get(), dx, kBillsCategoryLink, TRUE, TRUE);
    }
    // Inserted at index 0 after the employees are read, so it heads the list whatever their order.
    CB_Insert(dx, kBillsEmployeeLink, 0, L"(wszystkie)", kAll);
    DLX_InitKategoriaFilter(dx, kBillsCategoryLink);
    filled_ = true;
  }
  // The selection follows the filling, because an item has to be in the list before it can be
  // chosen by its value.
  DLX_CBIdent(dx, kBillsEmployeeLink, employee);
  DLX_CBIdent(dx, kBillsCategoryLink, category);
  ShowPeriod();
}

void CRachunkiFilterDlg::ShowPeriod() {
  auto* link = GetDlgItemAs<ui::CItemListWnd>(kBillsPeriodLink);
  if (!link) return;
  // A chosen month shows its name rather than the entry's.
  int at = -1;
  // For a chosen month the index stays -1, which clears the selection; chosen() then falls back to
  // the period field, so the code isn't lost.
  if (period != kBillsAnyMonth)
    for (int i = 0; i < link->GetCount(); ++i)
      if (static_cast<LONG>(static_cast<ULONG>(link->GetItemData(i))) == period) at = i;
  link->SetCurSel(at);
  // Set after the selection so that the label, such as a month with its year, is what remains
  // visible.
  SetItemTextAndRelayout(*this, kBillsPeriodLink, PeriodLabel());
}

// The period isn't read here since OnPeriodChosen has already stored it. A list without a
// selection leaves its field as it was.
void CRachunkiFilterDlg::OnSaveData(CPtxDataExchange&) {
  employee = chosen(*this, kBillsEmployeeLink, employee);
  category = chosen(*this, kBillsCategoryLink, category);
}

void CRachunkiFilterDlg::OnPeriodChosen(LONG code) {
  period = code;
  if (code == kBillsAnyMonth) {
    DATE chosenMonth = month;
    bool taken;
    // A chooser that was set replaces the dialog completely, which lets this path run without a
    // modal window.
    if (chooser_) {
      taken = chooser_(&chosenMonth);
    } else {
      const CBroOleDateTime m(month);
      CDowolnyMiesiacDlg dlg(m.GetYear(), m.GetMonth(), this);
      taken = dlg.DoModal() == IDOK;
      if (taken) chosenMonth = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), 1).m_dt;
    }
    if (!taken) return;
    // Normalised again because a chooser may return any day of the month, while the field promises
    // the first.
    month = first_of_month(CBroOleDateTime(chosenMonth));
  }
  // Before the window exists only the fields change; OnLoadData shows them later.
  if (GetSafeHwnd()) ShowPeriod();
}

std::wstring CRachunkiFilterDlg::PeriodLabel() const {
  if (period == kBillsAnyMonth) {
    const CBroOleDateTime m(month);
    std::wstring year = std::to_wstring(m.GetYear());
    // Pads the year to four characters on the left; a four-digit year is unchanged.
    if (year.size() < 4) year.insert(0, 4 - year.size(), L' ');
    return NazwaMiesiaca(m.GetMonth(), 21) + L" " + year;
  }
  for (const PeriodEntry& p : kPeriods)
    if (p.code == period) return p.text;
  // A code that isn't in the table, possibly from a loaded state, gives an empty label instead of
  // failing.
  return L"";
}

// The category and employee texts come from the links' current selection, not from the fields, and
// are empty when nothing is selected. Only the period text is derived from the stored state.
std::wstring CRachunkiFilterDlg::GetFilterText() const {
  std::wstring text = L"Dokumenty z okresu: " + PeriodLabel();
  auto shown = [&](UINT id) {
    auto* list = GetDlgItemAs<ui::CItemListWnd>(id);
    const int sel = list ? list->GetCurSel() : -1;
    return sel < 0 ? std::wstring() : list->GetLBText(sel);
  };
  text += L", o kategorii: " + shown(kBillsCategoryLink);
  text += L", dla osoby: " + shown(kBillsEmployeeLink);
  return text;
}

// Joins the active parts with AND and leaves out the unrestricted ones. Category 5 with employee 7
// and no period gives "ru_IdKategorii=5 AND ucp_IdPracownika=7"; with nothing chosen the result is
// empty, meaning all bills.
std::wstring CRachunkiFilterDlg::BuildFilterSql() {
  std::wstring sql;
  auto add = [&](const std::wstring& part) {
    if (part.empty()) return;
    if (!sql.empty()) sql += L" AND ";
    sql += part;
  };
  // Three cases: kAll adds nothing, PTX_NO_IDENT asks for Is Null because an equality never
  // matches a null, and other values are compared as numbers.
  if (category != kAll)
    add(category == PTX_NO_IDENT ? std::wstring(L"ru_IdKategorii Is Null")
                                : L"ru_IdKategorii=" + std::to_wstring(category));
  if (employee != kAll) add(L"ucp_IdPracownika=" + std::to_wstring(employee));
  // Taken anew on each build, so "current month" moves on with the calendar even if the window
  // stays open.
  const std::wstring today = SqlOkDateW(CBroOleDateTime::GetCurrentDate().m_dt);
  switch (period) {
    // DateDiff counts the month boundaries between two dates, so 0 means the same month of the
    // same year: 31 January and 1 February differ by 1, and the same day a year apart by 12.
    case kBillsMonth: add(L"DateDiff(month,ru_DataWystawienia," + today + L")=0"); break;
    case kBillsQuarter: add(L"DateDiff(quarter,ru_DataWystawienia," + today + L")=0"); break;
    case kBillsYear: add(L"DateDiff(year,ru_DataWystawienia," + today + L")=0"); break;
    case kBillsAnyMonth: add(L"DateDiff(month,ru_DataWystawienia," + SqlOkDateW(month) + L")=0"); break;
    default: break;
  }
  return sql;
}

// The chosen month is left alone; it has no effect until code 20 is selected again, when the
// chooser starts from it.
void CRachunkiFilterDlg::ResetFilter() {
  period = kBillsPeriodNone;
  employee = category = kAll;
}

// The order of the three writes is the format: LoadFilterState reads them back in the same order,
// so both must change together.
void CRachunkiFilterDlg::SaveFilterState(IStream* stream) {
  WriteStateLong(stream, period);
  WriteStateLong(stream, employee);
  WriteStateLong(stream, category);
}

void CRachunkiFilterDlg::LoadFilterState(IStream* stream, LONG) {
  // The month isn't in the stream, so a state saved with code 20 comes back showing the current
  // month. If the read fails, month and the three fields all keep their values.
  if (read_longs(stream, {&period, &employee, &category}))
    month = first_of_month(CBroOleDateTime::GetCurrentDate());
}

// ---- the window

CRachunkiSvcView::CRachunkiSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxGridView(service, site, instance) {
  // Comes before SetContextMenu below, which refers to the template by its number.
  register_bills_context_menu();
  const BillsGrid& grid = bills_grid();
  // Passes pointers into the static grid, which lives until the process ends and so outlasts this
  // view.
  SetGridConfig(&grid.list, grid.columns.data(), static_cast<int>(grid.columns.size()), grid.tables.data(),
                static_cast<int>(grid.tables.size()), kBillsConfigName);
  GetContainer().SetTitle(kBillsTitle);
  SetContextMenu(kBillsContextMenu, 1, ID_PTX_OBJECT_EDIT);
  SetObjectClass(0, CLSID_CoRachunekDoUmowyCP, Variant::null());
  MapCommand(kCmdBillTransfer, [this] { OnPrintTransfer(); });
  MapCommand(kCmdBillZusDate, [this] { OnZusDate(); });
  // Only the default; SetZusDateDialog can replace it, and OnZusDate calls whichever is set at
  // that moment.
  zusDialog_ = [](IUnknown* inst, LONG period, ui::CWnd* parent) -> INT_PTR {
    CDataZusRaDlg dlg(inst, period, parent);
    return dlg.DoModal();
  };
  // The command is available only while the list has a current row; an empty variant means there
  // is none.
  MapUpdateUI(kCmdBillZusDate, [this](ui::CCmdUI& state) { state.Enable(GetCurrentId().vt != VT_EMPTY); });
}

std::wstring CRachunkiSvcView::GetCaptionText() const { return kBillsTitle; }

std::unique_ptr<CPtxTitleWnd> CRachunkiSvcView::CreateTitlePane() { return std::make_unique<CRachunkiTitleDlg>(this); }

std::unique_ptr<CPtxFilterDlg> CRachunkiSvcView::CreateFilterPane() {
  auto panel = std::make_unique<CRachunkiFilterDlg>(this);
  // Given here, before the panel loads its data, because the lists are filled only once.
  panel->SetConnection(GetConnection());
  return panel;
}

std::wstring CRachunkiSvcView::GetFilterCondition() {
  CPtxFilterDlg* panel = GetFilterPane();
  // Without a panel the empty condition leaves the list unrestricted.
  return panel ? panel->BuildFilterSql() : std::wstring();
}

// Loads the current bill as an object and lets it print its own transfer. S_FALSE means nothing
// was attempted, either because no row is current or because the right is missing; a real failure
// is shown to the user and also returned.
HRESULT CRachunkiSvcView::OnPrintTransfer() {
  const Variant id = GetCurrentId();
  if (id.vt == VT_EMPTY) return S_FALSE;
  if (CheckOperationRight(GetInstanceUnknown(), kRightBillTransfer, GetSafeHwnd()) < 0) return S_FALSE;
  // The calls inside report failure by throwing; the guard turns that into an HRESULT so that no
  // exception leaves the command handler.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(
        CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
    // The bill is loaded through the view's own data factory, so it reads from the same source as
    // the list.
    ComPtr<IUnknown> factory = GetDataFactory();
    com::throw_if_failed(item->Load(factory.get(), id));
    auto bill = item.query<IRachunekDoUmowyCP>();
    if (!bill) com::throw_error(E_NOINTERFACE);
    com::throw_if_failed(bill->DrukujPrzelew(VARIANT_FALSE));
    return S_OK;
  });
  if (FAILED(hr)) {
    // Prefers the description left by the failing call; when there is none, the message is made
    // from the code, so the user doesn't get an empty box.
    std::wstring text = com::take_error_description();
    if (text.empty()) text = varimo::message_text(hr);
    ShowHostMessage(text, kContext);
  }
  return hr;
}

HRESULT CRachunkiSvcView::OnZusDate() {
  if (CheckOperationRight(GetInstanceUnknown(), kRightBillZusDate, GetSafeHwnd()) < 0) return S_FALSE;
  CRachunkiFilterDlg* panel = Filter();
  // The panel's period is passed as a starting value, or "none" if there is no panel. The dialog's
  // result is ignored on purpose of the flow here: the list is read again after OK and Cancel
  // alike.
  zusDialog_(GetInstanceUnknown(), panel ? panel->period : kBillsPeriodNone, nullptr);
  return RefreshView();
}

}  // namespace vedor::payroll
