#include "place/payroll/zusdate_dlg.h"

#include <cwctype>

#include "base/object/connection.h"
#include "base/object/lock.h"
#include "place/payroll/datepz_dlg.h"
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

constexpr wchar_t kCaption[] = L"Data przekazania składek ZUS";
constexpr wchar_t kHelp[] = L"Data_przekazania_skladek_ZUS";
constexpr wchar_t kErrorCaption[] = L"Błąd.";
constexpr COLORREF kColour = 0xFF000000;

ui::DialogTemplate zus_template() {
  ui::DialogTemplate t;
  t.caption = kCaption;
  t.controls.emplace_back(ui::Kind::Static, IDC_STATIC, L"&Za rachunki z miesiąca:");
  t.controls.emplace_back(ui::Kind::ComboBox, CDataZusRaDlg::kMonths, L"");
  t.controls.emplace_back(ui::Kind::Static, CDataZusRaDlg::kGrid, L"");
  t.controls.emplace_back(ui::Kind::Hyperlink, CDataZusRaDlg::kSetDate, L"Ustaw datę");
  t.controls.emplace_back(ui::Kind::Hyperlink, CDataZusRaDlg::kSetIssueDate, L"Ustaw datę wg daty wystawienia");
  t.controls.emplace_back(ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij");
  t.controls.emplace_back(ui::Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

struct ZusGrid {
  CBroListInfo list{};
  std::vector<CBroTableInfo> tables;
  std::vector<CBroColInfo> columns;
};

const ZusGrid& zus_grid() {
  static const ZusGrid grid = [] {
    ZusGrid g;
    g.list.nSortAscending = 1;
    g.list.nRowHeight = g.list.nHeaderHeight = 18;
    g.list.nRowHeaderWidth = 15;
    g.list.lpszTitle = L"Daty przekazania składek ZUS";
    g.list.clrColor1 = g.list.clrColor2 = kColour;
    g.list.lpszText1 = g.list.lpszText2 = g.list.lpszText3 = L"DatyZusRa";
    g.list.lpszText4 = L"";
    g.tables = {
        {0, 0, 0, L"R", L"pl_RachunekDoUmowyCP", L"ru_Id", nullptr, nullptr, 0, 0, nullptr},
        {1, 0, 0, L"U", L"pl_UmowaCP", L"ucp_Id", L"ru_IdUmowy", nullptr, 1, 0, nullptr},
        {2, 1, 1, L"P", L"pr_Pracownik", L"pr_Id", L"ucp_IdPracownika", nullptr, 1, 0, nullptr},
    };
    struct Column {
      const wchar_t* expression;
      const wchar_t* caption;
      LONG width, kind;
      const wchar_t* format;
      LONG table;
    };
    const Column columns[] = {
        {L"ru_Id", L"id (1)", 0, bftText, nullptr, 0},
        {L"(pr_Nazwisko+' '+pr_Imie) AS Pracownik", L"Pracownik", 150, bftText, nullptr, 2},
        {L"ucp_Numer", L"Nr umowy", 100, bftText, nullptr, 1},
        {L"ru_ZUSRazem", L"Składka", 100, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_DataWystawienia", L"Data rachunku", 100, bftDate, szFormatDateLongYear, 0},
        {L"ru_DataZus", L"Data przekazania", 100, bftDate, szFormatDateLongYear, 0},
    };
    LONG id = 0;
    for (const Column& c : columns) {
      CBroColInfo r{};
      r.bAvailable = id == 0 ? 0 : 1;
      r.bReadOnly = 1;
      r.nKind = c.kind;
      r.lpszExpression = c.expression;
      r.lpszCaption = r.lpszHeader = c.caption;
      r.nWidth = c.width;
      r.lpszFormat = c.format;
      r.nTableId = c.table;
      r.bShown = id == 0 ? 0 : 1;
      r.nColumnId = ++id;
      if (c.kind == bftCurrency) r.nAlign = 2, r.bSum = 1;
      if (id == 2) {
        r.bHasAlias = 1;
        r.lpszAlias = L"Pracownik";
        r.lpszOrderAsc = L"pr_Nazwisko,pr_Imie";
        r.lpszOrderDesc = L"pr_Nazwisko DESC,pr_Imie";
      }
      for (auto& clr : r.clrColors) clr = kColour;
      g.columns.push_back(r);
    }
    return g;
  }();
  return grid;
}

// Runs an update; its failure as the answer.
HRESULT run(db::Connection* c, const std::wstring& sql) {
  return com::guard([&]() -> HRESULT {
    c->Execute(sql, nullptr, db::adExecuteNoRecords);
    return S_OK;
  });
}

LONG month_key(int year, int month) { return year * 65536 + month; }

std::wstring month_text(LONG key) {
  std::wstring name = NazwaMiesiaca(key % 65536, 21);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name + L" " + std::to_wstring(key / 65536);
}

}  // namespace

std::wstring BillIdList(const std::vector<LONG>& ids) {
  std::wstring list = L"ru_Id IN (";
  for (size_t i = 0; i < ids.size(); ++i) list += (i ? L"," : L"") + std::to_wstring(ids[i]);
  return list + L")";
}

CDataZusRaDlg::CDataZusRaDlg(IUnknown* instance, LONG period, ui::CWnd* parent)
    : CPtxDialog(zus_template(), parent), instance_(instance), period_(period) {
  SetFlxProfileSection(L"CDataZusRaDlg");
  SetColorWindowBkgnd(16572);
  MapControl(kMonths, CBN_SELCHANGE, [this] { RefreshGrid(); });
  MapCommand(kSetDate, [this] { OnSetDate(); });
  MapCommand(kSetIssueDate, [this] { OnSetIssueDate(); });
  MapControl(kSetDate, HLN_CLICKED, [this] { OnSetDate(); });
  MapControl(kSetIssueDate, HLN_CLICKED, [this] { OnSetIssueDate(); });
  MapControl(kGrid, NM_DBLCLK, [this] { OnSetDate(); });
}

BOOL CDataZusRaDlg::OnInitDialog() {
  const ZusGrid& g = zus_grid();
  cnt_.SetConfig(&g.list, g.columns.data(), static_cast<int>(g.columns.size()), g.tables.data(),
                 static_cast<int>(g.tables.size()), instance_.get(), nullptr);
  if (auto c = pavento::FactoryConnection(instance_.get(), pavento::ConnectionKind::kQuery)) cnt_.SetConnection(c.get(), 0);
  cnt_.SetTitle(g.list.lpszTitle);
  cnt_.SetSummaryGrid(TRUE);
  const BOOL ok = CPtxDialog::OnInitDialog();
  if (ui::CWnd* place = GetDlgItem(kGrid)) gridMade_ = cnt_.Init(place) != FALSE;
  RefreshGrid();
  return ok;
}

std::vector<LONG> CDataZusRaDlg::MonthsOfPeriod() const {
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  CBroOleDateTime first, last;
  const bool any = SUCCEEDED(GetBillIssueDateRange(instance_.get(), &first, &last));
  com::take_error_description();
  int fromY = 0, fromM = 0, toY = 0, toM = 0;
  if (any) fromY = first.GetYear(), fromM = first.GetMonth(), toY = last.GetYear(), toM = last.GetMonth();
  const int year = today.GetYear(), quarterFirst = (today.GetMonth() - 1) / 3 * 3 + 1;
  auto cut = [&](int y1, int m1, int y2, int m2) {
    if (!any) return false;
    if (month_key(fromY, fromM) < month_key(y1, m1)) fromY = y1, fromM = m1;
    if (month_key(toY, toM) > month_key(y2, m2)) toY = y2, toM = m2;
    return true;
  };
  bool have = any;
  switch (period_) {
    case 13:
      fromY = toY = year, fromM = toM = today.GetMonth();
      have = true;
      break;
    case 14: have = cut(year, quarterFirst, year, quarterFirst + 2); break;
    case 15: have = cut(year, 1, year, 12); break;
    default: break;
  }
  std::vector<LONG> out;
  if (!have) return out;
  for (int y = toY, m = toM; month_key(y, m) >= month_key(fromY, fromM);) {
    out.push_back(month_key(y, m));
    if (--m == 0) m = 12, --y;
  }
  return out;
}

void CDataZusRaDlg::OnLoadData(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kMonths);
  for (LONG key : MonthsOfPeriod()) CB_Add(dx, kMonths, month_text(key), key);
  if (auto* months = GetDlgItemAs<ui::CItemListWnd>(kMonths); months && months->GetCount() > 0) months->SetCurSel(0);
}

DATE CDataZusRaDlg::ChosenMonth() const {
  auto* months = GetDlgItemAs<ui::CItemListWnd>(kMonths);
  const int sel = months ? months->GetCurSel() : -1;
  if (sel < 0) return 0;
  const LONG key = static_cast<LONG>(months->GetItemData(sel));
  return CBroOleDateTime(key / 65536, key % 65536, 1).m_dt;
}

HRESULT CDataZusRaDlg::RefreshGrid() {
  const DATE month = ChosenMonth();
  if (month) {
    const CBroOleDateTime m(month);
    cnt_.SetUserWhere(L"Year(ru_DataWystawienia)=" + std::to_wstring(m.GetYear()) +
                      L" AND Month(ru_DataWystawienia)=" + std::to_wstring(m.GetMonth()));
  } else {
    cnt_.SetUserWhere(L"1=0");
  }
  if (!gridMade_) return S_FALSE;
  const HRESULT hr = cnt_.Refresh();
  if (FAILED(hr)) com::take_error_description();
  return hr;
}

void CDataZusRaDlg::Error(const std::wstring& text) { ui::ShowMessageBox(this, text, kErrorCaption, MB_OK | MB_ICONERROR); }

bool CDataZusRaDlg::LockSelected(const std::vector<LONG>& ids, CObjectLockSet& locks) {
  HRESULT hr = locks.Init(instance_.get(), kBillLockType);
  for (size_t i = 0; SUCCEEDED(hr) && i < ids.size(); ++i) hr = locks.LockId(ids[i]);
  if (SUCCEEDED(hr)) return true;
  std::wstring text = locks.GetMessage();
  const std::wstring described = com::take_error_description();
  if (text.empty()) text = described;
  locks.UnlockAll();
  ui::ShowMessageBox(this, text, kCaption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

HRESULT CDataZusRaDlg::OnSetDate() {
  std::vector<LONG> ids;
  if (FAILED(cnt_.GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  const std::wstring list = BillIdList(ids);
  bool refresh = false, shown = false;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance_.get());
    // The date the selected bills share, if they share one.
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    if (FAILED(OpenRS(c.get(), rs.get(), L"SELECT ru_DataZus FROM pl_RachunekDoUmowyCP WHERE " + list)) ||
        rs->EndOfFile()) {
      com::take_error_description();
      Error(L"Wystąpił błąd odczytu daty przekazania składki.");
      shown = true;
      return S_FALSE;
    }
    const Variant firstDate = rs->Fields()->Item(LONG{0})->Value();
    bool same = true;
    for (rs->MoveNext(); same && !rs->EndOfFile(); rs->MoveNext()) {
      const Variant d = rs->Fields()->Item(LONG{0})->Value();
      same = d.vt == firstDate.vt && (d.vt != VT_DATE || static_cast<const VARIANT&>(d).date ==
                                                             static_cast<const VARIANT&>(firstDate).date);
    }
    std::optional<DATE> offered;
    if (same && firstDate.vt == VT_DATE) offered = static_cast<const VARIANT&>(firstDate).date;
    const DATE earliest = ChosenMonth();
    bool taken;
    if (dateDialog_) {
      taken = dateDialog_(&offered, earliest);
    } else {
      CDataPZEditDlg dlg(instance_.get(), kHelp, L"Data przekazania składek do ZUS", this);
      dlg.SetWindowText(L"Data przekazania składek do ZUS");
      dlg.chosen = offered;
      if (earliest) dlg.earliest = earliest;
      taken = dlg.DoModal() == IDOK;
      if (taken) offered = dlg.chosen;
    }
    if (!taken) return S_FALSE;
    CObjectLockSet locks;
    if (!LockSelected(ids, locks)) return S_FALSE;
    const std::wstring value = offered ? SqlOkDateW(*offered) : std::wstring(L"Null");
    const HRESULT update = run(c.get(), L"UPDATE pl_RachunekDoUmowyCP SET ru_DataZus=" + value + L" WHERE " + list);
    if (FAILED(update)) {
      com::take_error_description();
      Error(L"Wystąpił błąd ustawiania dat przekazania składki.");
      return update;
    }
    refresh = true;
    return S_OK;
  });
  if (FAILED(hr) && !shown) {
    // A COM error on the way: the grid shows what is stored.
    com::take_error_description();
    refresh = true;
  }
  if (refresh) RefreshGrid();
  return hr;
}

HRESULT CDataZusRaDlg::OnSetIssueDate() {
  std::vector<LONG> ids;
  if (FAILED(cnt_.GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance_.get());
    CObjectLockSet locks;
    if (!LockSelected(ids, locks)) return S_FALSE;
    const HRESULT update =
        run(c.get(), L"UPDATE pl_RachunekDoUmowyCP SET ru_DataZus=ru_DataWystawienia WHERE " + BillIdList(ids));
    if (FAILED(update)) {
      com::take_error_description();
      Error(L"Wystąpił błąd ustawiania dat przekazania składek.");
    }
    return update;
  });
  if (FAILED(hr)) com::take_error_description();
  RefreshGrid();
  return hr;
}

}  // namespace vedor::payroll
