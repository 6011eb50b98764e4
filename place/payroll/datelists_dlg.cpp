/*
 * Lets the user set or reset transfer dates on several rows at once, for tax advances (a row per
 * employee and month) and for contributions (a row per payroll list). CTransferDatesDlg does the
 * work from a TransferDatesKind record holding the texts, table and column names, grid layout and
 * lock type; the two derived classes only choose their record. The chosen month becomes the grid's
 * filter, and the ids selected in the grid become the WHERE clause of the update. Updates go
 * straight to the database, after locking the rows where the kind asks for it, and the grid is
 * then reread.
 */
#include "place/payroll/datelists_dlg.h"

#include <algorithm>
#include <cwctype>

#include "base/object/connection.h"
#include "base/object/lock.h"
#include "place/payroll/datepz_dlg.h"
#include "place/payroll/grid.h"
#include "place/payroll/queries.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"
#include "varimo/grid_config.h"
#include "varimo/grid_format.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

constexpr wchar_t kErrorCaption[] = L"Błąd.";

// The braces zero the fields that are not set here, so a new list needs only its title and name.
CBroListInfo list_info(const wchar_t* title, const wchar_t* name) {
  CBroListInfo l{};
  l.nSortAscending = 1;
  l.nRowHeight = l.nHeaderHeight = 18;
  l.nRowHeaderWidth = 15;
  l.lpszTitle = title;
  l.clrColor1 = l.clrColor2 = grid::kDefault;
  l.lpszText1 = l.lpszText2 = l.lpszText3 = name;
  l.lpszText4 = L"";
  return l;
}

// Width 0, no caption and a final false: the column is read with the row but takes no room in the
// grid.
CBroColInfo hidden(LONG id, LONG table, const wchar_t* expr) {
  return grid::grid_column(id, table, expr, L"", bftText, 0, false);
}

CBroColInfo date_column(LONG id, const wchar_t* expr, const wchar_t* caption, LONG width) {
  return grid::formatted(grid::grid_column(id, 0, expr, caption, bftDate, width, true), szFormatDateLongYear);
}

// Tax advances: one row per employee and payout month.
const CBroListInfo kAdvanceList = list_info(L"Daty przekazania zaliczek", L"DatyPZ");
// The second table is joined through wdz_IdPracownika only to show and sort by the employee's
// name.
const CBroTableInfo kAdvanceTables[] = {
    {0, 0, 0, L"D", L"pl_WyplataDataZaliczki", L"wdz_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"P", L"pr_Pracownik", L"pr_Id", L"wdz_IdPracownika", nullptr, 0, 0, nullptr},
};
// The name is shown joined but sorts by surname and then first name, through its own order
// expressions. The amount is not stored: a subquery sums the advances of the employee's employment
// contracts over lists paid out in the row's year and month, and gives Null where there are none.
const CBroColInfo kAdvanceColumns[] = {
    hidden(1, 0, L"wdz_Id"),
    hidden(2, 0, L"wdz_IdPracownika"),
    hidden(3, 0, L"wdz_Rok"),
    hidden(4, 0, L"wdz_Miesiac"),
    grid::aliased(grid::grid_column(5, 1, L"(pr_Nazwisko+' '+pr_Imie)", L"Pracownik", bftText, 150, true,
                                    L"pr_Nazwisko,pr_Imie", L"pr_Nazwisko DESC,pr_Imie"),
                  L"Pracownik"),
    grid::aliased(grid::formatted(grid::grid_column(6, 0,
                                                    L"(select SUM(wyp_ZaliczkaNaPodatek) from pl_Wyplata inner join "
                                                    L"pl_ListaPlac on wyp_IdlistyPlac=lp_Id inner join pl_UmowaOPrace "
                                                    L"on wyp_IdUmowy=up_Id where Year(lp_DataWyplaty)=wdz_Rok and "
                                                    L"Month(lp_DataWyplaty)=wdz_Miesiac AND "
                                                    L"up_IdPracownika=wdz_IdPracownika)",
                                                    L"Składka", bftCurrency, 100, true),
                                  szFormatCy2Dec),
                  L"Skladka"),
    date_column(7, L"wdz_Data", L"Data przekazania", 100),
};

// Contributions: one row per payroll list.
const CBroListInfo kZusList = list_info(L"Daty przekazania składek ZUS", L"DatyZusLp");
const CBroTableInfo kZusTables[] = {
    {0, 0, 0, L"LP", L"pl_ListaPlac", L"lp_Id", nullptr, nullptr, 0, 0, nullptr},
};
const CBroColInfo kZusColumns[] = {
    hidden(1, 0, L"lp_Id"),
    grid::grid_column(2, 0, L"lp_Numer", L"Numer", bftText, 60, true),
    grid::pictured(grid::grid_column(3, 0, L"lp_Glowna", L"Główna", bftStatus, 20, true), brel_lpszStatusListyPlac,
                   L"cx=15\ncy=15\nval=0\n1", 46),
    date_column(4, L"lp_DataWyplaty", L"Data wypłaty", 60),
    date_column(5, L"lp_DataZUS", L"Data przekazania", 60),
};

// The fields are positional and must follow the order of TransferDatesKind. Here the month has its
// own two columns, a reset writes Null, and lock type 0 makes LockSelected return at once.
const TransferDatesKind kAdvances{
    L"Data przekazania zaliczki",
    L"Data_przekazania_zaliczki",
    L"CDataPZDlg",
    L"&Za wypłaty wypłacone w miesiącu:",
    L"Zeruj datę",
    &kAdvanceList,
    kAdvanceColumns,
    static_cast<int>(std::size(kAdvanceColumns)),
    kAdvanceTables,
    static_cast<int>(std::size(kAdvanceTables)),
    L"wdz_Id",
    L"pl_WyplataDataZaliczki",
    L"wdz_Data",
    L"wdz_Rok",
    L"wdz_Miesiac",
    L"Null",
    L"Wystąpił błąd odczytu daty przekazania zaliczek.",
    L"Data przekazania zaliczek",
    L"Wystąpił błąd ustawiania dat przekazania zaliczek.",
    L"Wystąpił błąd zerowania dat przekazania zaliczek.",
    0,
    GetPayoutDateRange,
};

// The month is computed from the payout date, and the reset value is a column name and not a
// constant: "SET lp_DataZus=lp_DataWyplaty" gives each selected list its own payout date.
const TransferDatesKind kContributions{
    L"Data przekazania składek ZUS",
    L"Data_przekazania_skladek_ZUS",
    L"CDataZusLpDlg",
    L"&Za listy płac wypłacone w miesiącu:",
    L"Ustaw datę wg daty wypłaty",
    &kZusList,
    kZusColumns,
    static_cast<int>(std::size(kZusColumns)),
    kZusTables,
    static_cast<int>(std::size(kZusTables)),
    L"lp_Id",
    L"pl_ListaPlac",
    L"lp_DataZus",
    L"Year(lp_DataWyplaty)",
    L"Month(lp_DataWyplaty)",
    L"lp_DataWyplaty",
    L"Wystąpił błąd odczytu daty przekazania składek.",
    L"Data przekazania składek do ZUS",
    L"Wystąpił błąd ustawiania dat przekazania składek.",
    // Setting the payout dates sets dates too.
    L"Wystąpił błąd ustawiania dat przekazania składek.",
    CDataZusLpDlg::kLockType,
    GetPayoutDateRange,
};

// The empty static only marks the place where the grid is created. There is no OK button, because
// each change is written at once and closing has nothing left to confirm.
ui::DialogTemplate dates_template(const TransferDatesKind& k) {
  ui::DialogTemplate t;
  t.caption = k.caption;
  t.controls.emplace_back(ui::Kind::Static, IDC_STATIC, k.monthLabel);
  t.controls.emplace_back(ui::Kind::ComboBox, CTransferDatesDlg::kMonths, L"");
  t.controls.emplace_back(ui::Kind::Static, CTransferDatesDlg::kGrid, L"");
  t.controls.emplace_back(ui::Kind::Hyperlink, CTransferDatesDlg::kSetDate, L"Ustaw datę");
  t.controls.emplace_back(ui::Kind::Hyperlink, CTransferDatesDlg::kReset, k.resetLink);
  t.controls.emplace_back(ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij");
  t.controls.emplace_back(ui::Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// Runs an update; its failure as the answer.
HRESULT run(db::Connection* c, const std::wstring& sql) {
  // The guard turns an exception from Execute into a result, so the callers can show their own
  // message before their outer guard would see the error.
  return com::guard([&]() -> HRESULT {
    c->Execute(sql, nullptr, db::adExecuteNoRecords);
    return S_OK;
  });
}

// Packs a month into one number that sorts by date: March 2024 is 2024 * 65536 + 3 = 132644867.
// Dividing by 65536 gives back the year and the remainder the month.
LONG month_key(int year, int month) { return year * 65536 + month; }

std::wstring month_text(LONG key) {
  std::wstring name = NazwaMiesiaca(key % 65536, 21);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name + L" " + std::to_wstring(key / 65536);
}

}  // namespace

CTransferDatesDlg::CTransferDatesDlg(const TransferDatesKind& kind, UINT templateId, IUnknown* instance, LONG period,
                                     ui::CWnd* parent)
    : CPtxDialog(dates_template(kind), parent),
      kind_(kind),
      templateId_(templateId),
      instance_(instance),
      period_(period),
      help_(kind.help) {
  SetFlxProfileSection(kind.profile);
  // Another month only changes the filter; the two actions below are each reachable both as a
  // command and as a link click, with one handler for both.
  MapControl(kMonths, CBN_SELCHANGE, [this] { RefreshGrid(); });
  // The grid's append command is "Ustaw datę".
  MapCommand(kSetDate, [this] { OnSetDate(); });
  MapControl(kSetDate, HLN_CLICKED, [this] { OnSetDate(); });
  MapCommand(kReset, [this] { OnReset(); });
  MapControl(kReset, HLN_CLICKED, [this] { OnReset(); });
}

// The grid is configured and given its connection before it is created. RefreshGrid comes last,
// since it needs the chosen month and, to load rows, gridMade_.
BOOL CTransferDatesDlg::OnInitDialog() {
  cnt_.SetConfig(kind_.list, kind_.columns, kind_.columnCount, kind_.tables, kind_.tableCount, instance_.get(),
                 nullptr);
  if (auto c = pavento::FactoryConnection(instance_.get(), pavento::ConnectionKind::kQuery)) cnt_.SetConnection(c.get(), 0);
  cnt_.SetTitle(kind_.list->lpszTitle);
  cnt_.SetSummaryGrid(TRUE);
  const BOOL ok = CPtxDialog::OnInitDialog();
  if (ui::CWnd* place = GetDlgItem(kGrid)) gridMade_ = cnt_.Init(place) != FALSE;
  RefreshGrid();
  return ok;
}

// Gives the month keys to offer, newest first: the span of payout dates, narrowed by period_ to
// the current quarter (14) or year (15), or replaced by the current month (13).
std::vector<LONG> CTransferDatesDlg::MonthsOfPeriod() const {
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  CBroOleDateTime first, last;
  // Without any list there is no range to narrow.
  const bool any = SUCCEEDED(kind_.dateRange(instance_.get(), &first, &last));
  // Clears what a failed range query left behind; otherwise LockSelected could later show it as
  // the reason for a refused lock.
  com::take_error_description();
  // Without a range, 0 and -1 make an empty span, and the narrowing below keeps it empty because
  // the upper end can only fall.
  LONG from = any ? month_key(first.GetYear(), first.GetMonth()) : 0;
  LONG to = any ? month_key(last.GetYear(), last.GetMonth()) : -1;
  // Integer division finds the first month of the quarter: for May, (5 - 1) / 3 * 3 + 1 = 4, so
  // the quarter runs from 4 to 6.
  const int year = today.GetYear(), quarterFirst = (today.GetMonth() - 1) / 3 * 3 + 1;
  switch (period_) {
    // Sets both ends instead of narrowing them, so the current month is offered even when there is
    // no list yet.
    case 13: from = to = month_key(year, today.GetMonth()); break;
    case 14:
      from = std::max(from, month_key(year, quarterFirst));
      to = std::min(to, month_key(year, quarterFirst + 2));
      break;
    case 15:
      from = std::max(from, month_key(year, 1));
      to = std::min(to, month_key(year, 12));
      break;
    default: break;
  }
  std::vector<LONG> out;
  for (LONG k = to; k >= from && k > 0;) {
    out.push_back(k);
    // Keys of neighbouring years are not adjacent: from January 2024 the step must go to December
    // 2023, where k - 1 would give a month 0.
    k = k % 65536 == 1 ? month_key(k / 65536 - 1, 12) : k - 1;
  }
  return out;
}

// Each entry carries its key as item data, which ChosenMonth reads back. Selecting the first entry
// picks the newest month; with no months nothing is selected.
void CTransferDatesDlg::OnLoadData(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kMonths);
  for (LONG key : MonthsOfPeriod()) CB_Add(dx, kMonths, month_text(key), key);
  if (auto* months = GetDlgItemAs<ui::CItemListWnd>(kMonths); months && months->GetCount() > 0) months->SetCurSel(0);
}

// The first day of the chosen month, or 0 for no choice. Zero can stand for "none" because as a
// DATE it is 30 December 1899, far from a payroll month.
DATE CTransferDatesDlg::ChosenMonth() const {
  auto* months = GetDlgItemAs<ui::CItemListWnd>(kMonths);
  const int sel = months ? months->GetCurSel() : -1;
  if (sel < 0) return 0;
  const LONG key = static_cast<LONG>(months->GetItemData(sel));
  return CBroOleDateTime(key / 65536, key % 65536, 1).m_dt;
}

HRESULT CTransferDatesDlg::RefreshGrid() {
  const DATE month = ChosenMonth();
  if (month) {
    const CBroOleDateTime m(month);
    // For advances in March 2024 this gives "wdz_Rok=2024 AND wdz_Miesiac=3".
    cnt_.SetUserWhere(std::wstring(kind_.yearColumn) + L"=" + std::to_wstring(m.GetYear()) + L" AND " +
                      kind_.monthColumn + L"=" + std::to_wstring(m.GetMonth()));
  } else {
    // A condition that no row meets, so that without a month the grid is empty instead of showing
    // the whole table.
    cnt_.SetUserWhere(L"1=0");
  }
  // The filter is already stored at this point; only the loading of rows is skipped while there is
  // no grid.
  if (!gridMade_) return S_FALSE;
  const HRESULT hr = cnt_.Refresh();
  if (FAILED(hr)) com::take_error_description();
  return hr;
}

// Ids 4 and 7 give "wdz_Id IN (4,7)". The list must not be empty: pop_back would then remove the
// bracket instead of the last comma, which is why both callers return early when nothing is
// selected.
std::wstring CTransferDatesDlg::KeyList(const std::vector<LONG>& ids) const {
  std::wstring list = std::wstring(kind_.key) + L" IN (";
  for (LONG id : ids) list += std::to_wstring(id) + L",";
  list.pop_back();
  return list + L")";
}

void CTransferDatesDlg::Error(const std::wstring& text) {
  ui::ShowMessageBox(this, text, kErrorCaption, MB_OK | MB_ICONERROR);
}

// Locks all the ids or none: the first refusal stops the loop, releases what was taken and tells
// the user. The set belongs to the caller, so the locks can last through its update.
bool CTransferDatesDlg::LockSelected(const std::vector<LONG>& ids, CObjectLockSet& locks) {
  if (!kind_.lockType) return true;
  HRESULT hr = locks.Init(instance_.get(), kind_.lockType);
  for (size_t i = 0; SUCCEEDED(hr) && i < ids.size(); ++i) hr = locks.LockId(ids[i]);
  if (SUCCEEDED(hr)) return true;
  std::wstring text = locks.GetMessage();
  // Taken even when the lock set has a message of its own, so the description does not linger; it
  // is shown only if that message is empty. Both are read before UnlockAll.
  const std::wstring described = com::take_error_description();
  if (text.empty()) text = described;
  locks.UnlockAll();
  ui::ShowMessageBox(this, text, kind_.caption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Reads the dates of the selected rows, asks for a new one, locks and then updates. S_FALSE means
// nothing was written: no selection, unreadable rows, a cancelled dialog or a refused lock.
HRESULT CTransferDatesDlg::OnSetDate() {
  std::vector<LONG> ids;
  if (FAILED(cnt_.GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  const std::wstring keys = KeyList(ids);
  // shown records that the user has already had a message, so the code after the guard can tell a
  // reported failure from an unexpected one; refresh asks for a reload of the grid.
  bool refresh = false, shown = false;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance_.get());
    // The date the selected rows share, if they share one.
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    if (FAILED(OpenRS(c.get(), rs.get(),
                      std::wstring(L"SELECT ") + kind_.dateColumn + L" FROM " + kind_.table + L" WHERE " + keys)) ||
        rs->EndOfFile()) {
      com::take_error_description();
      Error(kind_.readError);
      shown = true;
      return S_FALSE;
    }
    // LONG{0} selects by position; a bare 0 could also be taken for a null column name.
    const Variant firstDate = rs->Fields()->Item(LONG{0})->Value();
    bool same = true;
    for (rs->MoveNext(); same && !rs->EndOfFile(); rs->MoveNext()) {
      const Variant d = rs->Fields()->Item(LONG{0})->Value();
      // Two Nulls count as equal, since neither is a date; a Null beside a date does not.
      same = d.vt == firstDate.vt && (d.vt != VT_DATE || static_cast<const VARIANT&>(d).date ==
                                                             static_cast<const VARIANT&>(firstDate).date);
    }
    std::optional<DATE> offered;
    // Rows that all hold 10 March offer 10 March; differing dates or only Nulls leave the offer
    // empty.
    if (same && firstDate.vt == VT_DATE) offered = static_cast<const VARIANT&>(firstDate).date;
    const DATE earliest = ChosenMonth();
    bool taken;
    // When dateDialog_ is set it takes the place of the real window under the same terms: it
    // changes the offered date in place and returns false for cancel.
    if (dateDialog_) {
      taken = dateDialog_(&offered, earliest);
    } else {
      CDataPZEditDlg dlg(instance_.get(), help_, kind_.fieldName, this);
      dlg.chosen = offered;
      if (earliest) dlg.earliest = earliest;
      taken = dlg.DoModal() == IDOK;
      if (taken) offered = dlg.chosen;
    }
    if (!taken) return S_FALSE;
    // Locked only after the dialog has been answered, so the rows are not held while the user is
    // deciding.
    CObjectLockSet locks;
    if (!LockSelected(ids, locks)) {
      shown = true;
      return S_FALSE;
    }
    // Confirming without a date is valid and clears the column in the selected rows.
    const std::wstring value = offered ? SqlOkDateW(*offered) : std::wstring(L"Null");
    const HRESULT update = run(c.get(), std::wstring(L"UPDATE ") + kind_.table + L" SET " + kind_.dateColumn + L"=" +
                                            value + L" WHERE " + keys);
    if (FAILED(update)) {
      com::take_error_description();
      Error(kind_.writeError);
      shown = true;
      return update;
    }
    refresh = true;
    return S_OK;
  });
  // An update that failed with a message leaves the grid as it is; only an error not yet reported
  // gets here.
  if (FAILED(hr) && !shown) {
    // A COM error on the way: the grid shows what is stored.
    com::take_error_description();
    refresh = true;
  }
  if (refresh) RefreshGrid();
  return hr;
}

// Writes the kind's reset value without reading the rows or asking first; the locking and the key
// list are the same as in OnSetDate.
HRESULT CTransferDatesDlg::OnReset() {
  std::vector<LONG> ids;
  if (FAILED(cnt_.GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  // Starts true, unlike in OnSetDate, so an exception inside the guard also reloads the grid.
  // After a refused lock or a failed update the kind decides.
  bool refresh = true;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance_.get());
    CObjectLockSet locks;
    if (!LockSelected(ids, locks)) {
      refresh = kind_.resetAlwaysRefreshes;
      return S_FALSE;
    }
    // resetValue is inserted as SQL text and not as a quoted value, so it may be Null or the name
    // of another column of the same table.
    const HRESULT update = run(c.get(), std::wstring(L"UPDATE ") + kind_.table + L" SET " + kind_.dateColumn + L"=" +
                                            kind_.resetValue + L" WHERE " + KeyList(ids));
    if (FAILED(update)) {
      com::take_error_description();
      Error(kind_.resetError);
      refresh = kind_.resetAlwaysRefreshes;
    }
    return update;
  });
  if (FAILED(hr)) com::take_error_description();
  if (refresh) RefreshGrid();
  return hr;
}

// Adds only the choice of record; the behaviour is that of the base class.
CDataPZDlg::CDataPZDlg(IUnknown* instance, LONG period, ui::CWnd* parent)
    : CTransferDatesDlg(kAdvances, kTemplate, instance, period, parent) {}

CDataZusLpDlg::CDataZusLpDlg(IUnknown* instance, LONG period, ui::CWnd* parent)
    : CTransferDatesDlg(kContributions, kTemplate, instance, period, parent) {}

void CTransferDatesDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  // The month list widens, the grid grows; the links and buttons keep to the
  // lower right corner.
  flex_.Clear();
  flex_.Add(kMonths, ui::kFlexGrowX);
  flex_.Add(kGrid, ui::kFlexGrowX | ui::kFlexGrowY);
  for (UINT id : {kSetDate, kReset, static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, ui::kFlexMoveX | ui::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace vedor::payroll
