#include "place/payroll/payouts_svc.h"

#include <mutex>

#include "base/service/statedate.h"
#include "base/service/view.h"
#include "host/itf/dictionaries.h"
#include "place/payroll/bills_svc.h"
#include "place/payroll/grid.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

namespace ids = wyplaty_ids;
namespace pk = wyplaty_period;
using com::Variant;
using ui::DialogTemplate;
using ui::Kind;

namespace {

constexpr wchar_t kAddKey[] = L"Insert";

const std::wstring& AddPayoutText() {
  static const std::wstring text = std::wstring(L"&Dodaj wypłatę\t") + kAddKey;
  return text;
}

const std::vector<WyplatyCommand>& Commands() {
  static const std::vector<WyplatyCommand> commands = {
      {ids::kNewList, L"&Generuj listę płac\tCtrl+L", WyplatyRule::Always},
      {ids::kEditList, L"&Popraw listę płac", WyplatyRule::List},
      {ids::kDeleteList, L"&Usuń listę płac", WyplatyRule::List},
      {ids::kShowList, L"Po&każ listę płac", WyplatyRule::List},
      {ids::kPrintFull, L"D&rukuj pełną listę płac\tCtrl+P", WyplatyRule::List},
      {ids::kPrintCash, L"Drukuj ka&sową listę płac", WyplatyRule::List},
      {ids::kListTransfers, L"Drukuj przele&wy do listy płac", WyplatyRule::List},
      {ids::kApprove, L"&Zatwierdź listę płac", WyplatyRule::List},
      {ids::kCancelApproval, L"&Anuluj zatwierdzenie", WyplatyRule::List},
      {ids::kAddPayout, AddPayoutText().c_str(), WyplatyRule::List},
      {ids::kEditPayout, L"&Popraw wypłatę\tEnter", WyplatyRule::Payout},
      {ids::kDeletePayout, L"&Usuń wypłatę\tDelete", WyplatyRule::Payout},
      {ids::kShowPayout, L"Po&każ wypłatę\tF3", WyplatyRule::Payout},
      {ids::kPayoutTransfer, L"Drukuj przelew do &wypłaty", WyplatyRule::List},
      {ids::kTaxDates, L"Data przekaza&nia zaliczki", WyplatyRule::List},
      {ids::kZusDates, L"Data przekazania składek &ZUS", WyplatyRule::List},
  };
  return commands;
}

const WyplatyCommand* Find(UINT id) {
  for (const WyplatyCommand& c : Commands())
    if (c.id == id) return &c;
  return nullptr;
}

ui::CMenu Popup(std::initializer_list<UINT> commands) {
  ui::CMenu popup;
  popup.CreatePopupMenu();
  for (UINT id : commands) {
    if (id == 0) {
      popup.AppendMenu(MF_SEPARATOR);
      continue;
    }
    popup.AppendMenu(MF_STRING, id, Find(id)->text);
  }
  return popup;
}

void RegisterMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterMenuTemplate(ids::kMenu, WyplatyMenu());
    ui::RegisterMenuTemplate(ids::kContextMenu, WyplatyContextMenu());
  });
}

// The lists' grid.
const CBroColInfo kListColumns[] = {
    grid::grid_column(1, 0, L"lp_Id", L"id (1)", bftText, 0, false),
    grid::formatted(grid::grid_column(2, 0, L"lp_StatusImportu", L"Status księgowy", bftStatus, 20, true),
                    L"StatusKsiegowyDok"),
    grid::formatted(grid::grid_column(3, 0, L"lp_Glowna", L"Główna lista płac", bftStatus, 20, true),
                    L"cx=15\ncy=15\nval=0\n1"),
    grid::formatted(grid::grid_column(4, 0, L"lp_Zatwierdzona", L"Zatwierdzona", bftStatus, 20, true),
                    L"cx=15\ncy=15\nval=0\n1"),
    grid::grid_column(5, 0, L"lp_Numer", L"Numer", bftText, 50, true),
    grid::formatted(grid::grid_column(6, 0, L"lp_Data", L"Miesiąc", bftDate, 100, true), L"%B %Y"),
    grid::grid_column(7, 0, L"lp_DataWyplaty", L"Data wypłaty", bftDate, 100, true),
    grid::grid_column(8, 0, L"lp_DataZUS", L"Data przekazania składek ZUS", bftDate, 100, true),
    grid::grid_column(9, 0, L"lp_IdKategorii", L"id kategorii", bftText, 0, false),
    grid::grid_column(10, 1, L"kat_Nazwa", L"Kategoria", bftText, 100, true),
    grid::grid_column(11, 0, L"lp_RokPrzychodu", L"Rok przychodu", bftText, 100, true),
};
const CBroTableInfo kListTables[] = {
    {0, 0, 0, L"LP", L"pl_ListaPlac", L"lp_ID", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Kat", L"sl_Kategoria", L"kat_Id", L"lp_IdKategorii", nullptr, 1, 0, nullptr},
};

const CBroColInfo kPayoutColumns[] = {
    grid::grid_column(1, 0, L"wyp_Id", L"id (1)", bftText, 0, false),
    grid::grid_column(2, 0, L"wyp_IdListyPlac", L"id (2)", bftText, 0, false),
    grid::aliased(grid::grid_column(3, 3, L"(pr_Nazwisko+' '+pr_Imie)", L"Pracownik", bftText, 200, true,
                                    L"pr_Nazwisko,pr_Imie", L"pr_Nazwisko DESC,pr_Imie"),
                  L"Pracownik"),
    grid::grid_column(4, 0, L"wyp_BruttoDuze", L"Brutto duże", bftCurrency, 50, true),
    grid::grid_column(5, 0, L"wyp_BruttoMale", L"Brutto małe", bftCurrency, 50, true),
    grid::grid_column(6, 0, L"wyp_Netto", L"Netto", bftCurrency, 50, true),
    grid::grid_column(7, 0, L"wyp_PracownikOtrzymuje", L"Pracownik otrzymuje", bftCurrency, 50, true),
    grid::grid_column(8, 0, L"wyp_ZaliczkaNaPodatek", L"Zaliczka na podatek", bftCurrency, 50, true),
    grid::grid_column(9, 0, L"wyp_ObciazeniePracodawcy", L"Całkowite obciążenie", bftCurrency, 50, true),
    grid::grid_column(10, 2, L"up_Id", L"Id umowy", bftText, 0, false),
    grid::aliased(grid::grid_column(11, 4, L"(uz_Nazwisko+' '+uz_Imie)", L"Wystawił", bftText, 100, true,
                                    L"uz_Nazwisko,uz_Imie", L"uz_Nazwisko DESC,uz_Imie"),
                  L"Wystawil"),
    grid::grid_column(12, 1, L"lp_Data", L"Data listy płac", bftDate, 100, false),
};
const CBroTableInfo kPayoutTables[] = {
    {0, 0, 0, L"Wy", L"pl_Wyplata", L"wyp_ID", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Lp", L"pl_ListaPlac", L"lp_Id", L"wyp_IdListyPlac", nullptr, 0, 0, nullptr},
    {2, 0, 0, L"Up", L"pl_UmowaOPrace", L"up_Id", L"wyp_IdUmowy", nullptr, 0, 0, nullptr},
    {3, 1, 2, L"Prac", L"pr_Pracownik", L"pr_Id", L"up_IdPracownika", nullptr, 0, 0, nullptr},
    {4, 0, 0, L"Pers", L"pd_Uzytkownik", L"uz_Id", L"wyp_IdOsobyWyst", nullptr, 1, 0, nullptr},
};

const CBroListInfo& ListInfo(const wchar_t* title) {
  static std::mutex lock;
  static std::map<std::wstring, CBroListInfo> lists;
  std::lock_guard<std::mutex> hold(lock);
  auto [it, added] = lists.try_emplace(title);
  if (added)
    it->second = CBroListInfo{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, it->first.c_str(), grid::kDefault,
                              grid::kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
  return it->second;
}

struct PeriodItem {
  LONG kind;
  const wchar_t* text;
};
constexpr PeriodItem kPeriods[] = {{pk::kNone, L"(nieokreślony)"},   {pk::kMonth, L"bieżący miesiąc"},
                                   {pk::kQuarter, L"bieżący kwartał"}, {pk::kYear, L"bieżący rok"},
                                   {pk::kAnyMonth, L"dowolny miesiąc"}, {pk::kAnyPeriod, L"dowolny okres"}};

DialogTemplate FilterTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Static, IDC_STATIC, L"Dokumenty z okresu: "},
                {Kind::ComboHyperlink, ids::kPeriodLink},
                {Kind::Static, IDC_STATIC, L", o kategorii: "},
                {Kind::ComboHyperlink, ids::kCategoryLink}};
  return t;
}

DialogTemplate TitleTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Hyperlink, ids::kTitleLink, L"Wypłaty"},
                {Kind::Hyperlink, ids::kAddPayout, L"Dodaj wypłatę"},
                {Kind::Hyperlink, ids::kEditPayout, L"Popraw wypłatę"},
                {Kind::Hyperlink, ids::kShowPayout, L"Pokaż wypłatę"},
                {Kind::Hyperlink, ids::kPrint, L"Drukuj"},
                {Kind::Hyperlink, ids::kNewList, L"Generuj listę płac"},
                {Kind::Hyperlink, ids::kApprove, L"Zatwierdź listę płac"}};
  return t;
}

CBroOleDateTime FirstOfMonth(DATE day) {
  CBroOleDateTime d(day);
  return CBroOleDateTime(d.GetYear(), d.GetMonth(), 1);
}

// Reads the values before keeping any.
template <class Fn>
bool Guarded(Fn fn) {
  const HRESULT hr = com::guard([&]() -> HRESULT {
    fn();
    return S_OK;
  });
  com::take_error_description();
  return SUCCEEDED(hr);
}

}  // namespace

std::span<const WyplatyCommand> WyplatyCommands() { return Commands(); }

ui::CMenu WyplatyMenu() {
  ui::CMenu menu;
  menu.CreateMenu();
  menu.AppendMenu(MF_POPUP,
                  Popup({ids::kNewList, ids::kEditList, ids::kDeleteList, ids::kShowList, 0, ids::kPrintFull,
                         ids::kPrintCash, ids::kListTransfers, 0, ids::kApprove, ids::kCancelApproval}),
                  L"&Lista płac");
  menu.AppendMenu(MF_POPUP, Popup({ids::kAddPayout, ids::kEditPayout, ids::kDeletePayout, ids::kShowPayout}),
                  L"W&ypłata");
  menu.AppendMenu(MF_POPUP, Popup({ids::kPayoutTransfer, ids::kTaxDates, ids::kZusDates}), L"&Operacje");
  return menu;
}

ui::CMenu WyplatyContextMenu() {
  ui::CMenu menu;
  menu.CreateMenu();
  for (int i = 0; i < ids::kPrintPopup; ++i) {
    ui::CMenu empty;
    empty.CreatePopupMenu();
    menu.AppendMenu(MF_POPUP, std::move(empty), L"");
  }
  ui::CMenu print;
  print.CreatePopupMenu();
  print.AppendMenu(MF_STRING, ids::kPrintFull, L"&Pełną listę płac");
  print.AppendMenu(MF_STRING, ids::kPrintCash, L"&Kasową listę płac");
  print.AppendMenu(MF_STRING, ids::kPayoutTransfer, L"Przelew do &wypłaty ");
  print.AppendMenu(MF_STRING, ids::kListTransfers, L"Przelewy do &listy płac");
  menu.AppendMenu(MF_POPUP, std::move(print), L"Drukuj");
  menu.AppendMenu(MF_POPUP,
                  Popup({ids::kEditList, ids::kShowList, ids::kDeleteList, 0, ids::kNewList, 0, ids::kPrintFull,
                         ids::kPrintCash, ids::kListTransfers, 0, ids::kApprove, ids::kCancelApproval}),
                  L"GridLista Popup");
  menu.AppendMenu(MF_POPUP,
                  Popup({ids::kEditPayout, ids::kShowPayout, ids::kDeletePayout, ids::kAddPayout, 0,
                         ids::kPayoutTransfer}),
                  L"GridWyplaty Popup");
  return menu;
}

const std::vector<PTX_PARAM_MENU_ENTRY>& WyplatyParameterMenu() {
  static const std::vector<PTX_PARAM_MENU_ENTRY> entries = [] {
    const Variant one(int32_t{1});
    return std::vector<PTX_PARAM_MENU_ENTRY>{
        {L"Parametry &umów o pracę", CLSID_CoParametryUmowyOPrace, one, true},
        {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, one, true},
        {L"Parametry składek i funduszy &ZUS", CLSID_CoParametrySkladkiZus, one, true},
        {L"Słownik &kategorii", CLSID_HostCategories, Variant(int32_t{1003}), false},
    };
  }();
  return entries;
}

std::span<const PTX_TOOLBAR_BUTTON> WyplatyToolbar() { return VedorStandardCommands(); }
std::span<const CBroColInfo> ListColumns() { return kListColumns; }
std::span<const CBroTableInfo> ListTables() { return kListTables; }
std::span<const CBroColInfo> PayoutColumns() { return kPayoutColumns; }
std::span<const CBroTableInfo> PayoutTables() { return kPayoutTables; }

// ---- the filter panel ------------------------------------------------------------

CWyplatyFilterDlg::CWyplatyFilterDlg(ui::CWnd* parent) : CPtxFilterDlg(FilterTemplate(), parent) {
  SetCtrlIdsForModified({{ids::kPeriodLink, CBN_SELCHANGE}, {ids::kCategoryLink, CBN_SELCHANGE}});
  ResetFilter();
}

DATE CWyplatyFilterDlg::Today() const {
  return today_ ? today_() : static_cast<DATE>(CBroOleDateTime::GetCurrentDate());
}

void CWyplatyFilterDlg::ResetFilter() {
  kind = pk::kYear;
  category = kAnyCategory;
  month = FirstOfMonth(Today());
  from = to = CBroOleDateTime(Today());
  periodText_ = PeriodText();
}

void CWyplatyFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  if (auto* period = GetDlgItemAs<ui::CItemListWnd>(ids::kPeriodLink)) {
    period->ResetContent();
    for (const PeriodItem& p : kPeriods) period->SetItemData(period->AddString(p.text), static_cast<DWORD_PTR>(p.kind));
    period->SelectItemData(static_cast<DWORD_PTR>(kind));
  }
  if (connection_) {
    LB_FillKategoria(connection_, dx, ids::kCategoryLink, TRUE, TRUE);
    DLX_InitKategoriaFilter(dx, ids::kCategoryLink);
    DLX_CBIdent(dx, ids::kCategoryLink, category);
  }
  periodText_ = PeriodText();
}

void CWyplatyFilterDlg::OnSaveData(CPtxDataExchange& dx) {
  LONG chosenCategory = category;
  if (connection_ && DSX_CBIdent(dx, ids::kCategoryLink, chosenCategory)) category = chosenCategory;
  if (auto* period = GetDlgItemAs<ui::CItemListWnd>(ids::kPeriodLink)) {
    const int sel = period->GetCurSel();
    const LONG chosenKind = sel < 0 ? kind : static_cast<LONG>(period->GetItemData(sel));
    // Reading the links for the stored state asks for no dates.
    if (chosenKind != kind) ChoosePeriod(chosenKind);
  }
}

void CWyplatyFilterDlg::ChoosePeriod(LONG chosen) {
  kind = chosen;
  if (kind == pk::kAnyMonth) {
    CDowolnyMiesiacDlg dlg(month.IsValid() ? month.GetYear() : -1, month.IsValid() ? month.GetMonth() : -1, this);
    if (dlg.DoModal() != IDOK) return;
    month = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), 1);
  } else if (kind == pk::kAnyPeriod) {
    CDowolnyOkresDlg dlg(from, to, this);
    if (dlg.DoModal() != IDOK) return;
    from = dlg.GetFrom();
    to = dlg.GetTo();
  }
  periodText_ = PeriodText();
}

std::wstring CWyplatyFilterDlg::PeriodText() const {
  switch (kind) {
    case pk::kAnyPeriod:
      return L"od " + from.Format(L"%Y-%m-%d") + L" do " + to.Format(L"%Y-%m-%d");
    case pk::kAnyMonth: {
      wchar_t year[16];
      swprintf(year, 16, L"%4d", month.GetYear());
      return CCalendarUtils::GetPolishMonthName(month.GetMonth() - 1) + L" " + year;
    }
    default:
      for (const PeriodItem& p : kPeriods)
        if (p.kind == kind) return p.text;
      return {};
  }
}

std::wstring CWyplatyFilterDlg::GetFilterText() const { return periodText_; }

std::wstring CWyplatyFilterDlg::BuildFilterSql() {
  std::wstring sql;
  if (category == kNoCategory)
    sql = L"lp_IdKategorii Is Null";
  else if (category != kAnyCategory)
    sql = L"lp_IdKategorii=" + std::to_wstring(category);
  if (kind == pk::kNone) return sql;
  const std::wstring today = SqlOkDateW(Today());
  std::wstring period;
  switch (kind) {
    case pk::kMonth: period = L"DateDiff(month,lp_Data," + today + L")=0"; break;
    case pk::kQuarter: period = L"DateDiff(quarter,lp_Data," + today + L")=0"; break;
    case pk::kYear: period = L"DateDiff(year,lp_Data," + today + L")=0"; break;
    case pk::kAnyPeriod:
      period = L"lp_Data >= " + SqlOkDateW(from) + L" AND lp_data <= " + SqlOkDateW(to);
      break;
    case pk::kAnyMonth: period = L"DateDiff(month,lp_Data," + SqlOkDateW(month) + L")=0"; break;
    default: return sql;
  }
  if (!sql.empty()) sql += L" AND ";
  return sql + period;
}

void CWyplatyFilterDlg::SaveFilterState(IStream* stream) {
  WriteStateLong(stream, kind);
  WriteStateLong(stream, category);
  if (kind == pk::kAnyMonth) WriteStateDate(stream, month);
  if (kind == pk::kAnyPeriod) {
    WriteStateDate(stream, from);
    WriteStateDate(stream, to);
  }
}

void CWyplatyFilterDlg::LoadFilterState(IStream* stream, LONG) {
  // What was read before a failure is kept.
  if (!Guarded([&] { kind = ReadStateLong(stream); })) return;
  if (!Guarded([&] { category = ReadStateLong(stream); })) return;
  if (kind == pk::kAnyMonth) Guarded([&] { month = ReadStateDate(stream); });
  if (kind == pk::kAnyPeriod && Guarded([&] { from = ReadStateDate(stream); })) Guarded([&] { to = ReadStateDate(stream); });
  periodText_ = PeriodText();
}

// ---- the title bar ---------------------------------------------------------------

CWyplatyTitleDlg::CWyplatyTitleDlg(ui::CWnd* parent) : CPtxTitleWnd(TitleTemplate(), parent) {
  SetTitleControl(ids::kTitleLink);
}

BOOL CWyplatyTitleDlg::OnInitDialog() {
  CPtxTitleWnd::OnInitDialog();
  RegisterMenus();
  SetLinkMenu(ids::kPrint, ids::kContextMenu, ids::kPrintPopup);
  return TRUE;
}

// ---- the view --------------------------------------------------------------------

CWyplatySvcView::CWyplatySvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxSplitGridView(service, site, instance) {
  com::throw_if_failed(GetList1().SetConfig(&ListInfo(L"Listy płac"), kListColumns, std::size(kListColumns),
                                            kListTables, std::size(kListTables), instance, L"SerwisListyPlac"));
  GetList1().SetTitle(L"Listy płac");
  com::throw_if_failed(GetList2().SetConfig(&ListInfo(L"Wypłaty"), kPayoutColumns, std::size(kPayoutColumns),
                                            kPayoutTables, std::size(kPayoutTables), instance, L"SerwisWyplaty"));
  GetList2().SetTitle(L"Wypłaty");
  GetList2().SetSummaryGrid(TRUE);
  SetObjectClass(0, CLSID_CoWyplata);
  SetObjectClass(1, CLSID_CoListaPlac);
  for (const WyplatyCommand& c : Commands())
    MapUpdateUI(c.id, [this, id = c.id](ui::CCmdUI& ui) { ui.Enable(IsEnabled(id)); });
}

ui::CWnd* CWyplatySvcView::CreatePane1() {
  ui::CWnd* pane = CPtxSplitGridView::CreatePane1();
  GetList1().SetTitle(L"Listy płac");
  return pane;
}

ui::CWnd* CWyplatySvcView::CreatePane2() {
  ui::CWnd* pane = CPtxSplitGridView::CreatePane2();
  GetList2().SetTitle(L"Wypłaty");
  return pane;
}

std::unique_ptr<CPtxTitleWnd> CWyplatySvcView::CreateTitlePane() {
  auto title = std::make_unique<CWyplatyTitleDlg>(this);
  title->SetGridInfo(this);
  return title;
}

std::unique_ptr<CPtxFilterDlg> CWyplatySvcView::CreateFilterPane() {
  auto filter = std::make_unique<CWyplatyFilterDlg>(this);
  filter->SetConnection(GetConnection().get());
  filter_ = filter.get();
  return filter;
}

int CWyplatySvcView::GridKind(UINT controlId) {
  if (controlId == AFX_IDW_PANE_FIRST) return 1;
  if (controlId == AFX_IDW_PANE_SECOND) return 2;
  return 0;
}

std::wstring CWyplatySvcView::GetMasterFilter() { return filter_ ? filter_->BuildFilterSql() : std::wstring(); }

std::wstring CWyplatySvcView::GetDetailFilter() {
  CBaseGrid* lists = GetList1().GetGrid();
  Variant id;
  if (!lists || !lists->GetID(&id)) return L"0=1";
  Variant l;
  if (FAILED(VariantChangeType(&l, &id, 0, VT_I4))) return L"0=1";
  return L"wyp_IdListyPlac=" + std::to_wstring(l.to_long());
}

bool CWyplatySvcView::HasCurrentList() const {
  CBaseGrid* g = const_cast<CWyplatySvcView*>(this)->GetList1().GetGrid();
  Variant id;
  return g && g->GetID(&id);
}

bool CWyplatySvcView::HasCurrentPayout() const {
  CBaseGrid* g = const_cast<CWyplatySvcView*>(this)->GetList2().GetGrid();
  Variant id;
  return g && g->GetID(&id);
}

bool CWyplatySvcView::IsEnabled(UINT command) const {
  const WyplatyCommand* c = Find(command);
  if (!c) return false;
  switch (c->rule) {
    case WyplatyRule::Always: return true;
    case WyplatyRule::List: return HasCurrentList();
    case WyplatyRule::Payout: return HasCurrentPayout();
  }
  return false;
}

void CWyplatySvcView::RefreshPayouts() {
  GetList2().SetUserWhere(GetDetailFilter());
  if (GetList2().GetGrid()) GetList2().Refresh();
}

HRESULT CWyplatySvcView::RefreshView() {
  SetFilterConditions(GetMasterFilter(), L"0=1");
  const HRESULT hr = CPtxSplitGridView::RefreshView();
  // The payouts follow the list that is current after the lists were read.
  SetFilterConditions(GetMasterFilter(), GetDetailFilter());
  RefreshPayouts();
  return hr;
}

void CWyplatySvcView::OnListRowChanged(UINT listId, LONG) {
  if (GridKind(listId) == 1 && GetList2().GetGrid()) RefreshPayouts();
}

BOOL CWyplatySvcView::PreTranslateMessage(MSG* msg) {
  // Accelerators 16794: Ctrl+P prints the full list.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == 'P' && ui::GetKeyState(VK_CONTROL) < 0 &&
      ui::GetKeyState(VK_SHIFT) >= 0) {
    SendCommand(ids::kPrintFull);
    return TRUE;
  }
  return CPtxSplitGridView::PreTranslateMessage(msg);
}

UINT CWyplatySvcView::RouteCommonOperation(UINT id) const {
  const UINT op = id & ~0xFu, cls = id & 0xFu;
  CBaseGrid* payoutGrid = const_cast<CWyplatySvcView*>(this)->GetList2().GetGrid();
  const bool payouts = payoutGrid && payoutGrid->HasFocus();
  switch (op) {
    case ID_PTX_OBJECT_NEW: return cls == 1 ? ids::kNewList : ids::kAddPayout;
    case ID_PTX_OBJECT_EDIT: return payouts ? ids::kEditPayout : ids::kEditList;
    case ID_PTX_OBJECT_SHOW: return payouts ? ids::kShowPayout : ids::kShowList;
    case ID_PTX_OBJECT_DELETE: return payouts ? ids::kDeletePayout : ids::kDeleteList;
    default: return 0;
  }
}

BOOL CWyplatySvcView::OnCmdMsg(ui::CmdMsg& msg) {
  // The common operations address the list's and the payout's commands, not
  // the lists grid's rows as objects of their classes.
  if (msg.id >= ID_PTX_OBJECT_NEW && msg.id < ID_PTX_OBJECT_PRINT + 0x20 && (msg.id & ~0xFu) != ID_PTX_OBJECT_PRINT) {
    const UINT target = RouteCommonOperation(msg.id);
    if (target) {
      ui::CmdMsg routed = msg;
      routed.id = target;
      const BOOL handled = CPtxSplitGridView::OnCmdMsg(routed);
      msg.result = routed.result;
      if (msg.code == CN_UPDATE_COMMAND_UI && !msg.probe && msg.cmdUI && !handled) msg.cmdUI->Enable(IsEnabled(target));
      return TRUE;
    }
  }
  return CPtxSplitGridView::OnCmdMsg(msg);
}

// ---- the service -----------------------------------------------------------------

CCoWyplatySvc::CCoWyplatySvc() = default;

std::unique_ptr<CPtxServiceView> CCoWyplatySvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CWyplatySvcView>(this, site, instance);
}

CLSID CCoWyplatySvc::GetServiceClassId() const { return CLSID_CoWyplatySvc; }

bool CCoWyplatySvc::GetModuleMenu(ui::CMenu* menu) {
  RegisterMenus();
  return menu->LoadMenu(ids::kMenu) != FALSE;
}

std::vector<PTX_PARAM_MENU_ENTRY> CCoWyplatySvc::GetParameterMenu(int* popupPosition) {
  if (popupPosition) *popupPosition = 2;
  return WyplatyParameterMenu();
}

std::span<const PTX_TOOLBAR_BUTTON> CCoWyplatySvc::GetToolbarButtons() const { return WyplatyToolbar(); }

HRESULT CreateWyplatySvc(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return com::create_instance<CCoWyplatySvc>(outer, riid, ppv);
}

}  // namespace vedor::payroll
