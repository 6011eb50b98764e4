/*
 * Shows payroll lists in an upper grid and the payouts of the current list in a lower one, and
 * runs the commands on both. A filter panel turns a period and a category into the SQL condition
 * for the lists; the current list's id becomes the condition for the payouts, so the lower grid
 * must be read again whenever that row changes. One command table feeds the menus and the enabling
 * rules. A handler typically takes the current row's id, asks for the operation right, then loads
 * or creates the object, and reports failures to the user.
 */
#include "place/payroll/payouts_svc.h"

#include <algorithm>

#include <memory>
#include <mutex>

#include "base/object/rights.h"
#include "base/service/commop.h"
#include "base/service/statedate.h"
#include "base/service/view.h"
#include "host/itf/dictionaries.h"
#include "host/itf/item.h"
#include "place/payroll/bills_svc.h"
#include "place/payroll/datelists_dlg.h"
#include "place/payroll/grid.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/queries.h"
#include "payroll/components/faces.h"
#include "varimo/recordset.h"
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

using com::ComPtr;

// The rights the commands ask.
constexpr LONG kWypRightShow = 1, kWypRightEditList = 4123, kWypRightDeleteList = 4124, kWypRightApprove = 4126,
               kWypRightListTransfers = 4128, kWypRightEditPayout = 4130, kWypRightDeletePayout = 4131,
               kWypRightPayoutTransfer = 4133;
constexpr LONG kWypRightPrint = 4125;
constexpr LONG kWypRightNewList = 4122, kWypRightAddPayout = 4129;
constexpr LONG kWypRightTaxDates = 4132, kWypRightZusDates = 4134;
constexpr LONG kWypFullListPrintout = 304, kWypCashListPrintout = 303;
// Spliced between "SELECT " and "FROM", so the text has to end in white space, as its last line
// does. The computed wyp_DoReki is what remains to be paid by hand: 3000 to receive with 2500
// transferred gives 500.
constexpr wchar_t kWypPayoutPrintColumns[] =
    L"wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Opis, wyp_BrPodstawa, wyp_BrGodzNadliczbowe, wyp_BrGodzNocne, wyp_BrAkord, wyp_BrProwizja, wyp_BrPremiaProcOdPodst, wyp_BrPremiaUznaniowa, wyp_BrNagrodaRegul, wyp_BrWynagrChorob, wyp_BrWynagrUrlop, wyp_BrEkwiwalentZaUrlop, wyp_BrDodatekFunkc, wyp_BrDodatekZaWysluge, wyp_BrDodatekZaWarUciazliw, wyp_BrInnePrac, wyp_BrZasilekOpiekunczy, wyp_BrZasilekWyrownawczy, wyp_BrSwiadczRehabilit, wyp_BrZasilekChorobowy, wyp_BrZasilekMacierzynski, wyp_BrInneZus, wyp_BrInneEmRe, wyp_BrInneChWy, wyp_BrInneZdr, wyp_BrZasilkiZUS, wyp_BruttoDuze, wyp_BruttoMale, wyp_KosztUzysk, wyp_PodstawaOpodatkowania, wyp_Podatek, wyp_Odliczenia, wyp_UbezpZdrowotne, wyp_ZaliczkaNaPodatek, wyp_Netto, wyp_UbezpZdrowotne2, wyp_NeDoplaty, wyp_NePotracenia, wyp_NeZasilekRodzinny, wyp_NeZasilekPielegnacyjny, wyp_NeZasilekPorodowy, wyp_NeZasilekPogrzebowy, wyp_NeZasilekWychowawczy, wyp_NeInnePrac, wyp_NeInneZus, wyp_NeZasilkiZUS, wyp_NeRazem, wyp_PracownikOtrzymuje, wyp_Przelew, wyp_ZusEmer1Prac, wyp_ZusEmer1Firma, wyp_ZusEmer2Prac, wyp_ZusRentPrac, wyp_ZusRentFirma, wyp_ZusChorPrac, wyp_ZusWypFirma, wyp_Fp, wyp_FGSP, wyp_ZUSPrac, wyp_ZUSFirma, wyp_ZUS, wyp_ZUSZasilki, wyp_ZUSRazem, wyp_ObciazeniePracodawcy, wyp_PodstUbEmerRent, wyp_PodstUbChorWyp, wyp_PodstUbZdr, wyp_PodstUbEmerRentPrzekroczona, wyp_IdOsobyWyst, \n"
    L"wyp_PracownikOtrzymuje - wyp_Przelew AS wyp_DoReki, \n"
    L"wyp_PrzychodObjetyZwolnieniemZPIT, wyp_KosztUzyskDekl, wyp_PodstUbEmReZeZwolnionych, wyp_PodstUbChWyZeZwolnionych, wyp_PodstUbZdrZeZwolnionych, wyp_ZusPracEmReZeZwolnionych, wyp_ZusPracChWyZeZwolnionych, wyp_ZusPracZdrZeZwolnionych \n";
// The counts of the cash denominations, in the order RozbicieNaNominaly gives them.
constexpr const wchar_t* kWypDenominations[14] = {L"200", L"100", L"50",  L"20",  L"10",  L"5",   L"2",
                                                  L"1",   L"050", L"020", L"010", L"005", L"002", L"001"};
// These numbers must agree with the SetObjectClass calls in the view's constructor, since
// CreateObject, LoadObject and the edit, show and delete calls pick the class by them.
constexpr UINT kWypPayoutClass = 0, kWypListClass = 1;
constexpr wchar_t kWypCaption[] = L"Wypłaty.";
constexpr wchar_t kWypLastPayout[] =
    L"Lista płac nie może być pusta.\nZamiast usuwać ostatnią wypłatę, proszę usunąć listę płac.";
constexpr wchar_t kWypAlreadyApproved[] = L"Lista płac jest już zatwierdzona.";
constexpr wchar_t kWypApproved[] = L"Lista płac została zatwierdzona.";
constexpr wchar_t kWypApproveFailed[] = L"Wystąpił błąd przy zatwierdzaniu listy płac.";
constexpr wchar_t kWypLaterListExists[] =
    L"Anulowanie zatwierdzenia listy płac jest możliwe tylko dla list płac z ostatniego miesiąca.";
constexpr wchar_t kWypAlreadyPosted[] = L"Lista płac została już zaksięgowana.";
constexpr wchar_t kWypNotApproved[] = L"Lista płac nie jest zatwierdzona.";
constexpr wchar_t kWypCancelledPassed[] = L"Anulowano zatwierdzenie listy płac przekazanej do księgowości(!).";
constexpr wchar_t kWypCancelled[] = L"Anulowano zatwierdzenie listy płac.";
constexpr wchar_t kWypCancelFailed[] = L"Wystąpił błąd przy anulowaniu zatwierdzania listy płac.";

// Reads the current row's id as a LONG. A missing grid, no current row or an id that does not
// convert to VT_I4 all give 0, which the commands treat as "nothing is current"; a real row
// therefore must not have id 0.
LONG WypIntegerId(CBaseGrid* grid) {
  Variant id, l;
  if (!grid || !grid->GetID(&id)) return 0;
  if (FAILED(VariantChangeType(&l, &id, 0, VT_I4))) return 0;
  return l.to_long();
}

constexpr wchar_t kAddKey[] = L"Insert";

// The text is joined at run time, so it lives in a static string: the command table keeps only the
// c_str() pointer, which has to stay valid as long as the table does.
const std::wstring& AddPayoutText() {
  static const std::wstring text = std::wstring(L"&Dodaj wypłatę\t") + kAddKey;
  return text;
}

// The single source of menu texts and enabling rules. A new command needs a row here as well as a
// MapCommand entry in the view's constructor: Popup looks the text up here, and IsEnabled disables
// an id it cannot find.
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

// Builds a popup from command ids, with 0 standing for a separator. The text comes from Find
// without a null check, so each non-zero id passed in must have a row in Commands().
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

// Both the title bar and the service can be first to need the menus, so each caller goes through
// here before loading one, and call_once keeps the templates from being registered again.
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
    grid::pictured(grid::grid_column(2, 0, L"lp_StatusImportu", L"Status księgowy", bftStatus, 20, true),
                   brel_lpszStatusKsiegowyDok, brel_lpszStatusKsiegowyIML, 61, L"K", brel_lpszStatusKsiegowyDokPrn),
    grid::pictured(grid::grid_column(3, 0, L"lp_Glowna", L"Główna lista płac", bftStatus, 20, true),
                   brel_lpszStatusListyPlac, L"cx=15\ncy=15\nval=0\n1", 46, L"Główna"),
    grid::pictured(grid::grid_column(4, 0, L"lp_Zatwierdzona", L"Zatwierdzona", bftStatus, 20, true),
                   brel_lpszStatusZatwListyPlac, L"cx=15\ncy=15\nval=0\n1", 46),
    grid::grid_column(5, 0, L"lp_Numer", L"Numer", bftText, 50, true),
    grid::formatted(grid::grid_column(6, 0, L"lp_Data", L"Miesiąc", bftDate, 100, true), szFormatDateMonthNameYear),
    grid::formatted(grid::grid_column(7, 0, L"lp_DataWyplaty", L"Data wypłaty", bftDate, 100, true),
                    szFormatDateLongYear),
    grid::formatted(grid::grid_column(8, 0, L"lp_DataZUS", L"Data przekazania składek ZUS", bftDate, 100, true),
                    szFormatDateLongYear),
    grid::grid_column(9, 0, L"lp_IdKategorii", L"id kategorii", bftText, 0, false),
    grid::grid_column(10, 1, L"kat_Nazwa", L"Kategoria", bftText, 100, true),
    grid::grid_column(11, 0, L"lp_RokPrzychodu", L"Rok przychodu", bftText, 100, true),
};
// The first number of a table row is what a column row names as its second argument: kat_Nazwa
// carries 1 and so comes from sl_Kategoria, joined through lp_IdKategorii.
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
    grid::formatted(grid::grid_column(12, 1, L"lp_Data", L"Data listy płac", bftDate, 100, false), szFormatDateLongYear),
};
// A payout reaches its employee in two steps: wyp_IdUmowy leads to the contract, and the
// contract's up_IdPracownika to pr_Pracownik. Dropping the contract table would therefore also
// lose the employee's name column.
const CBroTableInfo kPayoutTables[] = {
    {0, 0, 0, L"Wy", L"pl_Wyplata", L"wyp_ID", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Lp", L"pl_ListaPlac", L"lp_Id", L"wyp_IdListyPlac", nullptr, 0, 0, nullptr},
    {2, 0, 0, L"Up", L"pl_UmowaOPrace", L"up_Id", L"wyp_IdUmowy", nullptr, 0, 0, nullptr},
    {3, 1, 2, L"Prac", L"pr_Pracownik", L"pr_Id", L"up_IdPracownika", nullptr, 0, 0, nullptr},
    {4, 0, 0, L"Pers", L"pd_Uzytkownik", L"uz_Id", L"wyp_IdOsobyWyst", nullptr, 1, 0, nullptr},
};

// Makes one CBroListInfo per title and hands out a reference to it. The entry points at its own
// map key for the title, which is sound because std::map does not move its nodes when others are
// inserted. The mutex covers lookup and creation together.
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
// The order is the order in the panel's combo. The same table supplies the texts for the fixed
// periods and decides which kinds a stored filter state may bring back.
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

// Drops the day and the time: 17 March 2024 becomes 1 March 2024.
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
  // Takes away the description a failed read may have left, so that a later, unrelated failure
  // does not report it as its own.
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

// Callers fetch these popups by position, not by id, so the order of the appends matters. The
// print popup serves the title bar's print link, and the two after it serve the lists grid and the
// payouts grid.
ui::CMenu WyplatyContextMenu() {
  ui::CMenu menu;
  menu.CreateMenu();
  // Fills the positions before kPrintPopup with empty popups, so that the print popup lands at
  // exactly that index; with kPrintPopup equal to 2, indexes 0 and 1 would be fillers.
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
  // Built on first use and kept for the life of the program, so the returned reference stays
  // valid; GetParameterMenu gives its caller a copy.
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

// Uses the today_ function when one is set, so the period conditions can be computed for a fixed
// day, and the system date otherwise.
DATE CWyplatyFilterDlg::Today() const {
  return today_ ? today_() : static_cast<DATE>(CBroOleDateTime::GetCurrentDate());
}

// The starting state is the current year in any category. The month and the two dates are filled
// in as well, so the dialogs for a chosen month or period open on sensible values even before the
// user has picked anything.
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
    // Stores the kind with each line, so selecting and reading back go by kind and do not depend
    // on the order of kPeriods.
    for (const PeriodItem& p : kPeriods) period->SetItemData(period->AddString(p.text), static_cast<DWORD_PTR>(p.kind));
    period->SelectItemData(static_cast<DWORD_PTR>(kind));
  }
  // Without a connection the category combo cannot be filled. It is then left alone here, and
  // OnSaveData skips it too, so the stored category survives.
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
    // With no line selected the present kind stands, so an empty combo neither changes the period
    // nor opens a dialog.
    const LONG chosenKind = sel < 0 ? kind : static_cast<LONG>(period->GetItemData(sel));
    // Reading the links for the stored state asks for no dates.
    if (chosenKind != kind) ChoosePeriod(chosenKind);
  }
}

void CWyplatyFilterDlg::ChoosePeriod(LONG chosen) {
  kind = chosen;
  if (kind == pk::kAnyMonth) {
    // An invalid month is passed on as -1 for both year and month instead of being taken apart.
    CDowolnyMiesiacDlg dlg(month.IsValid() ? month.GetYear() : -1, month.IsValid() ? month.GetMonth() : -1, this);
    if (dlg.DoModal() != IDOK) return;
    // The chosen month is kept as its first day; the condition and the text use only its year and
    // month.
    month = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), 1);
  } else if (kind == pk::kAnyPeriod) {
    CDowolnyOkresDlg dlg(from, to, this);
    if (dlg.DoModal() != IDOK) return;
    from = dlg.GetFrom();
    to = dlg.GetTo();
  }
  periodText_ = PeriodText();
}

// Gives the text the panel shows for the period. A date range is written out, for example "od
// 2024-01-01 do 2024-03-31", a chosen month by name and year, and the fixed periods take their
// line from kPeriods.
std::wstring CWyplatyFilterDlg::PeriodText() const {
  switch (kind) {
    case pk::kAnyPeriod:
      return L"od " + from.Format(L"%Y-%m-%d") + L" do " + to.Format(L"%Y-%m-%d");
    case pk::kAnyMonth: {
      wchar_t year[16];
      swprintf(year, 16, L"%4d", month.GetYear());
      // The name table counts from zero while GetMonth counts from one, hence the subtraction:
      // March is month 3 and is looked up as 2.
      return CCalendarUtils::GetPolishMonthName(month.GetMonth() - 1) + L" " + year;
    }
    default:
      for (const PeriodItem& p : kPeriods)
        if (p.kind == kind) return p.text;
      return {};
  }
}

std::wstring CWyplatyFilterDlg::GetFilterText() const { return periodText_; }

// Joins up to two conditions with AND and returns an empty string when neither applies. Category 7
// with the current year gives "lp_IdKategorii=7 AND DateDiff(year,lp_Data,<today>)=0"; kNoCategory
// asks for lists whose category is null, while kAnyCategory adds nothing.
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
    // DateDiff counts the month boundaries between the two dates, so 0 means the same calendar
    // month: 1 and 31 January match, 31 January and 1 February do not, although they are a day
    // apart. The quarter and year cases work the same way.
    case pk::kMonth: period = L"DateDiff(month,lp_Data," + today + L")=0"; break;
    case pk::kQuarter: period = L"DateDiff(quarter,lp_Data," + today + L")=0"; break;
    case pk::kYear: period = L"DateDiff(year,lp_Data," + today + L")=0"; break;
    case pk::kAnyPeriod:
      // Both ends belong to the period.
      period = L"lp_Data >= " + SqlOkDateW(from) + L" AND lp_data <= " + SqlOkDateW(to);
      break;
    case pk::kAnyMonth: period = L"DateDiff(month,lp_Data," + SqlOkDateW(month) + L")=0"; break;
    default: return sql;
  }
  if (!sql.empty()) sql += L" AND ";
  return sql + period;
}

// Writes the kind, then the category, then only the dates that kind uses: one for a chosen month,
// two for a range. LoadFilterState reads in this same order, so a change to one must be made in
// the other.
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
  // What was read before a failure is kept, but never a period kind the
  // panel does not offer; the period's text follows what was kept.
  LONG read = kind;
  const bool offered = Guarded([&] { read = ReadStateLong(stream); }) &&
                       std::any_of(std::begin(kPeriods), std::end(kPeriods), [&](const PeriodItem& p) { return p.kind == read; });
  if (offered) {
    kind = read;
    // Each value is assigned only after its own read succeeded. If the stream ends right after the
    // kind, the new kind is kept, the category and dates stay as they were, and no later read is
    // tried.
    if (Guarded([&] { category = ReadStateLong(stream); })) {
      if (kind == pk::kAnyMonth) Guarded([&] { month = ReadStateDate(stream); });
      if (kind == pk::kAnyPeriod && Guarded([&] { from = ReadStateDate(stream); }))
        Guarded([&] { to = ReadStateDate(stream); });
    }
  }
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
  // The grids must be configured before they can show anything, and a failure here throws, so no
  // half-configured view comes into being.
  com::throw_if_failed(GetList1().SetConfig(&ListInfo(L"Listy płac"), kListColumns, std::size(kListColumns),
                                            kListTables, std::size(kListTables), instance, L"SerwisListyPlac"));
  GetList1().SetTitle(L"Listy płac");
  com::throw_if_failed(GetList2().SetConfig(&ListInfo(L"Wypłaty"), kPayoutColumns, std::size(kPayoutColumns),
                                            kPayoutTables, std::size(kPayoutTables), instance, L"SerwisWyplaty"));
  GetList2().SetTitle(L"Wypłaty");
  GetList2().SetSummaryGrid(TRUE);
  // Class 0 is the payout and class 1 the list, matching kWypPayoutClass and kWypListClass. The
  // numbering runs opposite to the panes, where the first grid holds the lists.
  SetObjectClass(0, CLSID_CoWyplata);
  SetObjectClass(1, CLSID_CoListaPlac);
  // The loop captures the id by value, because the reference c is gone by the time the update
  // handler runs. IsEnabled is asked on each update, so the state follows the current rows.
  for (const WyplatyCommand& c : Commands())
    MapUpdateUI(c.id, [this, id = c.id](ui::CCmdUI& ui) { ui.Enable(IsEnabled(id)); });
  // A mapped command has no way to return a result, so the handlers' HRESULTs are dropped here;
  // what the user should learn, a handler has to show itself.
  MapCommand(ids::kNewList, [this] { OnNewList(); });
  MapCommand(ids::kAddPayout, [this] { OnAddPayout(); });
  MapCommand(ids::kEditList, [this] { OnEditList(); });
  MapCommand(ids::kShowList, [this] { OnShowList(); });
  MapCommand(ids::kDeleteList, [this] { OnDeleteList(); });
  MapCommand(ids::kEditPayout, [this] { OnEditPayout(); });
  MapCommand(ids::kShowPayout, [this] { OnShowPayout(); });
  MapCommand(ids::kDeletePayout, [this] { OnDeletePayout(); });
  MapCommand(ids::kApprove, [this] { OnApprove(); });
  MapCommand(ids::kCancelApproval, [this] { OnCancelApproval(); });
  MapCommand(ids::kListTransfers, [this] { OnListTransfers(); });
  MapCommand(ids::kPayoutTransfer, [this] { OnPayoutTransfer(); });
  MapCommand(ids::kPrintFull, [this] { OnPrintList(false); });
  MapCommand(ids::kPrintCash, [this] { OnPrintList(true); });
  MapCommand(ids::kTaxDates, [this] { OnTaxDates(); });
  MapCommand(ids::kZusDates, [this] { OnZusDates(); });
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
  // Keeps a plain pointer beside the ownership given to the caller. It is valid only while the
  // filter pane lives, and it stays null until the pane is made, which is why its users test it
  // first.
  filter_ = filter.get();
  return filter;
}

// Turns a pane's control id into 1 for the lists and 2 for the payouts; 0 means the message came
// from something else.
int CWyplatySvcView::GridKind(UINT controlId) {
  if (controlId == AFX_IDW_PANE_FIRST) return 1;
  if (controlId == AFX_IDW_PANE_SECOND) return 2;
  return 0;
}

// Before the filter pane exists there is no condition, so the lists are not narrowed.
std::wstring CWyplatySvcView::GetMasterFilter() { return filter_ ? filter_->BuildFilterSql() : std::wstring(); }

// Without a current list, or with an id that is not a number, the condition is "0=1", which no row
// meets: the payouts grid shows nothing instead of the payouts of all lists. With list 5 current
// it is "wyp_IdListyPlac=5".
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

// An id missing from the command table is reported as disabled. The payout rule looks only at the
// payouts grid, which is filtered by the current list.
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

// Sets the condition before the read, as the refresh works from it. With no grid yet, the
// condition is still stored and only the read is skipped.
void CWyplatySvcView::RefreshPayouts() {
  GetList2().SetUserWhere(GetDetailFilter());
  if (GetList2().GetGrid()) GetList2().Refresh();
}

HRESULT CWyplatySvcView::RefreshView() {
  // Reading the lists may change which one is current, so the payouts are first held at an
  // impossible condition instead of being read for the old list. The real condition is set only
  // after the lists are in.
  SetFilterConditions(GetMasterFilter(), L"0=1");
  const HRESULT hr = CPtxSplitGridView::RefreshView();
  // The payouts follow the list that is current after the lists were read.
  SetFilterConditions(GetMasterFilter(), GetDetailFilter());
  RefreshPayouts();
  return hr;
}

void CWyplatySvcView::OnListRowChanged(UINT listId, LONG) {
  // Only a move in the lists grid changes which payouts are shown. The grid test covers row
  // changes that arrive while the payouts pane does not exist yet.
  if (GridKind(listId) == 1 && GetList2().GetGrid()) RefreshPayouts();
}

// The test needs Ctrl down and Shift up: GetKeyState is negative while a key is held. Ctrl+Shift+P
// thus passes on to the base class, and a handled key goes no further.
BOOL CWyplatySvcView::PreTranslateMessage(MSG* msg) {
  // Accelerators 16794: Ctrl+P prints the full list.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == 'P' && ui::GetKeyState(VK_CONTROL) < 0 &&
      ui::GetKeyState(VK_SHIFT) >= 0) {
    SendCommand(ids::kPrintFull);
    return TRUE;
  }
  return CPtxSplitGridView::PreTranslateMessage(msg);
}

LRESULT CWyplatySvcView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CONTEXTMENU) {
    // For WM_CONTEXTMENU wParam holds the window that was clicked, and this tells the two grids
    // apart. A click anywhere else falls through to the base class.
    const HWND clicked = reinterpret_cast<HWND>(wParam);
    CBaseGrid* lists = GetList1().GetGrid();
    CBaseGrid* payouts = GetList2().GetGrid();
    if (lists && clicked == lists->GetSafeHwnd()) return ShowGridMenu(1);
    if (payouts && clicked == payouts->GetSafeHwnd()) return ShowGridMenu(2);
  }
  return CPtxSplitGridView::WindowProc(msg, wParam, lParam);
}

BOOL CWyplatySvcView::ShowGridMenu(int gridKind) {
  if (gridKind != 1 && gridKind != 2) return FALSE;
  RegisterMenus();
  ui::CMenu menu;
  if (!menu.LoadMenu(ids::kContextMenu)) return FALSE;
  ui::CMenu* popup = menu.GetSubMenu(gridKind == 1 ? ids::kListsPopup : ids::kPayoutsPopup);
  if (!popup) return FALSE;
  // With TPM_RETURNCMD the menu returns the chosen id instead of posting it, and 0 when it was
  // dismissed. The choice goes through SendCommand like one from any other menu.
  const UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (command) SendCommand(command);
  return TRUE;
}

// Maps a common operation to this view's own command. "New" goes by the class in the id, the other
// three by whether the payouts grid has the focus, since an edit or delete applies to the row the
// user is working on. 0 tells the caller that nothing matched.
UINT CWyplatySvcView::RouteCommonOperation(UINT id) const {
  // The low four bits carry the object class and the rest the operation: ID_PTX_OBJECT_NEW + 1
  // splits into "new" and class 1, the list, while class 0 means a payout.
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
      // Only a copy gets the new id, so the caller's message keeps the one it was sent with; the
      // result is copied back.
      ui::CmdMsg routed = msg;
      routed.id = target;
      const BOOL handled = CPtxSplitGridView::OnCmdMsg(routed);
      msg.result = routed.result;
      // When nobody further down set the state of the control, it is set here by the target's
      // rule, so a common button is greyed exactly when the command behind it is.
      if (msg.code == CN_UPDATE_COMMAND_UI && !msg.probe && msg.cmdUI && !handled) msg.cmdUI->Enable(IsEnabled(target));
      return TRUE;
    }
  }
  // A double click: the grid's default command.
  if (msg.code == NM_DBLCLK && !msg.probe && GridKind(msg.id)) {
    SendCommand(GridKind(msg.id) == 1 ? ids::kEditList : ids::kEditPayout);
    return TRUE;
  }
  // Printing was kept out of the routing above because its class bits matter to OnCommonPrint.
  // Update messages and probes for it go on to the base class.
  if ((msg.id & ~0xFu) == ID_PTX_OBJECT_PRINT && msg.code == CN_COMMAND && !msg.probe) {
    OnCommonPrint(msg.id);
    return TRUE;
  }
  return CPtxSplitGridView::OnCmdMsg(msg);
}

// ---- the commands ----------------------------------------------------------------

LONG CWyplatySvcView::CurrentListId() const {
  return WypIntegerId(const_cast<CWyplatySvcView*>(this)->GetList1().GetGrid());
}

LONG CWyplatySvcView::CurrentPayoutId() const {
  return WypIntegerId(const_cast<CWyplatySvcView*>(this)->GetList2().GetGrid());
}

// Asks the host for the right. A refusal has already been told to the user by that call, so the
// commands just return S_FALSE and show no message of their own.
bool CWyplatySvcView::Allowed(LONG right) {
  return CheckOperationRight(GetInstanceUnknown(), right, GetSafeHwnd()) >= 0;
}

// Prefers the description left with the error, which says more than a code, and falls back on the
// text for the HRESULT. Taking the description also clears it for the next failure.
void CWyplatySvcView::ShowFailure(HRESULT hr) {
  std::wstring text = com::take_error_description();
  if (text.empty()) text = ErrorText(hr);
  ShowHostMessage(text, kWypCaption);
}

// Runs two windows in turn: the proposal collects the parameters of the list, then a new list
// object is built from them and opened in its own window. Leaving either one ends the command
// without a message.
HRESULT CWyplatySvcView::OnNewList() {
  if (!Allowed(kWypRightNewList)) return S_FALSE;
  IUnknown* host = GetInstanceUnknown();
  ComPtr<IListaPlacNowaParam> params;
  if (FAILED(CoCreateInstance(CLSID_CoListaPlacNowaParam, nullptr, CLSCTX_ALL, iid_of<IListaPlacNowaParam>(),
                              params.put_void())))
    return E_FAIL;
  const HRESULT shown = params->Show(host, GetSite());
  // Anything but S_OK ends the command, a cancelled proposal included. Its result is returned as
  // it stands, and no failure is shown.
  if (shown != S_OK) {
    com::take_error_description();
    return shown;
  }
  ComPtr<IPtxItem> item;
  if (FAILED(CreateObject(kWypListClass, std::addressof(item))) || !item) {
    com::take_error_description();
    return E_FAIL;
  }
  Variant creation;
  creation.vt = VT_UNKNOWN;
  creation.punkVal = params.get();
  // Writing punkVal directly takes no reference, so the variant is given one of its own; without
  // it, the variant and params would both release the same reference.
  params->AddRef();
  HRESULT hr = item->New(host, creation);
  if (hr == S_OK) {
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    hr = view ? view->OpenView(GetSite(), host) : E_NOINTERFACE;
    if (hr == S_OK) RefreshPayouts();
  }
  if (FAILED(hr)) ShowFailure(hr);
  return hr;
}

// Adds a payout to the current list in three stages: the user picks a contract in the selection
// list, a payout is created for that contract and list, and its window opens for saving. The
// payouts grid is read again only if that window ended with S_OK.
HRESULT CWyplatySvcView::OnAddPayout() {
  const LONG listId = CurrentListId();
  if (!listId) return E_FAIL;
  IUnknown* host = GetInstanceUnknown();
  bool approved = false;
  HRESULT hr = IsListApproved(host, listId, &approved);
  if (FAILED(hr)) {
    com::take_error_description();
    return hr;
  }
  // Comes before the right is asked, so on an approved list the user learns the real obstacle, and
  // the caller gets a distinct error code instead of S_FALSE.
  if (approved) {
    ShowHostMessage(ErrorText(WYP_E_LIST_APPROVED), kWypCaption);
    return WYP_E_LIST_APPROVED;
  }
  if (!Allowed(kWypRightAddPayout)) return S_FALSE;
  // A failure the steps return ends the command silently; only a raised error is told.
  bool returned = false;
  hr = com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> object;
    if (FAILED(CoCreateInstance(CLSID_CoUmowaOPraceLookup, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void())))
      return S_FALSE;
    OleRun(object.get());
    ComPtr<IPtxLookup> lookup = object.query<IPtxLookup>();
    ComPtr<IPtxView> lookupView = object.query<IPtxView>();
    // The list's id is what the selection list works from, and it offers only contracts that have
    // no payout on that list. It must be initialised before it is shown.
    if (!lookup || !lookupView || FAILED(lookup->Init(host, Variant(int32_t{listId})))) return S_FALSE;
    if (lookupView->ShowModal(GetSite(), host) != S_OK) return S_FALSE;
    ComPtr<IUnknown> result;
    com::throw_if_failed(lookup->GetResult(result.put()));
    ComPtr<db::Recordset> chosen = result.query<db::Recordset>();
    // BOF and EndOfFile true together mean an empty recordset. MoveFirst and the field read below
    // need a row, so an empty choice ends the command quietly.
    if (!chosen || (chosen->BOF() && chosen->EndOfFile())) return S_FALSE;
    chosen->MoveFirst();
    Variant contract, id;
    // The contract's id is read by position, so it must stay the first column of the selection's
    // result. It is converted to VT_I4 because the parameter object takes a LONG.
    contract = chosen->Fields()->Item(LONG{0})->Value();
    com::throw_if_failed(VariantChangeType(&id, &contract, 0, VT_I4));
    ComPtr<IWyplataNowaParam> params;
    if (FAILED(CoCreateInstance(CLSID_CoWyplataNowaParam, nullptr, CLSCTX_ALL, iid_of<IWyplataNowaParam>(),
                                params.put_void())) ||
        FAILED(params->put_IdUmowy(id.to_long())) || FAILED(params->put_IdLP(listId)))
      return S_FALSE;
    ComPtr<IPtxItem> item;
    if (FAILED(CreateObject(kWypPayoutClass, std::addressof(item))) || !item) return S_FALSE;
    Variant creation;
    creation.vt = VT_UNKNOWN;
    creation.punkVal = params.get();
    params->AddRef();
    HRESULT made = item->New(host, creation);
    if (made != S_OK) {
      returned = true;
      return made;
    }
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    if (!view) return S_FALSE;
    made = view->OpenView(GetSite(), host);
    if (made == S_OK) RefreshPayouts();
    returned = true;
    return made;
  });
  // Either branch uses up the error description: ShowFailure displays it, and the other discards
  // it, so that nothing stale is left for the next command.
  if (FAILED(hr) && !returned) ShowFailure(hr);
  else com::take_error_description();
  return hr;
}

HRESULT CWyplatySvcView::OnEditList() {
  const LONG id = CurrentListId();
  if (!id || !Allowed(kWypRightEditList)) return S_FALSE;
  // The edit call takes a command id with the class added in its low bits, unlike the show and
  // delete calls, which take the class by itself.
  return EditObject(Variant(int32_t{id}), ID_PTX_OBJECT_EDIT + kWypListClass);
}

HRESULT CWyplatySvcView::OnShowList() {
  const LONG id = CurrentListId();
  if (!id || !Allowed(kWypRightShow)) return S_FALSE;
  return ShowObject(Variant(int32_t{id}), kWypListClass);
}

HRESULT CWyplatySvcView::OnDeleteList() {
  const LONG id = CurrentListId();
  if (!id || !Allowed(kWypRightDeleteList)) return S_FALSE;
  const HRESULT hr = DeleteObject(Variant(int32_t{id}), kWypListClass);
  // The list refused: the host tells the user about the right it lacks.
  if (hr == E_ACCESSDENIED) Allowed(kHandOverRight);
  // The deleted list was the current one, so the payouts below it have to be read again for
  // whichever list is current now, if there is one.
  if (hr == S_OK) RefreshPayouts();
  return hr;
}

HRESULT CWyplatySvcView::OnEditPayout() {
  const LONG id = CurrentPayoutId();
  if (!CurrentListId() || !id || !Allowed(kWypRightEditPayout)) return S_FALSE;
  const HRESULT hr = EditObject(Variant(int32_t{id}), ID_PTX_OBJECT_EDIT + kWypPayoutClass);
  if (SUCCEEDED(hr)) RefreshPayouts();
  return hr;
}

HRESULT CWyplatySvcView::OnShowPayout() {
  const LONG id = CurrentPayoutId();
  if (!CurrentListId() || !id || !Allowed(kWypRightShow)) return S_FALSE;
  return ShowObject(Variant(int32_t{id}), kWypPayoutClass);
}

HRESULT CWyplatySvcView::OnDeletePayout() {
  const LONG id = CurrentPayoutId();
  if (!CurrentListId() || !id) return S_FALSE;
  CBaseGrid* payouts = GetList2().GetGrid();
  // A list must keep at least one payout, so the last one is refused with the advice to delete the
  // list instead. The count is that of the rows in the grid, which holds the payouts of the
  // current list alone. The test precedes the question about the right.
  if (!payouts || payouts->GetDataRowCount() <= 1) {
    ShowHostMessage(kWypLastPayout, kWypCaption);
    return S_FALSE;
  }
  if (!Allowed(kWypRightDeletePayout)) return S_FALSE;
  const HRESULT hr = DeleteObject(Variant(int32_t{id}), kWypPayoutClass);
  if (SUCCEEDED(hr)) RefreshPayouts();
  return hr;
}

namespace {

// Writes the list's approval flag in an edit of its own; with the follow-up
// updates off while it is opened, the list keeps its hand-over states. A
// cancellation is validated first. The edit always ends; a failure keeps its
// description.
HRESULT WriteListApproval(IPtxItem* item, CCoListaPlac* list, bool approve) {
  item->SetFollowUpUpdates(0);
  const HRESULT edit = item->Edit();
  // Switched back on before the result is looked at, so the item does not stay without follow-up
  // updates when the edit could not be opened.
  item->SetFollowUpUpdates(1);
  if (FAILED(edit)) return edit;
  HRESULT saved = list->PutFieldBool(L"lp_Zatwierdzona", approve ? TRUE : FALSE);
  if (SUCCEEDED(saved)) {
    if (!approve) saved = item->Validate();
    if (approve || saved == S_OK) saved = item->Save();
  }
  // The description is taken before CancelEdit, which may replace it, and attached to the error
  // again afterwards, so the caller can show why the save failed.
  const std::wstring why = FAILED(saved) ? com::take_error_description() : std::wstring();
  item->CancelEdit();
  if (FAILED(saved)) com::set_error_info(saved, why, IID_IPtxItem);
  return saved;
}

}  // namespace

HRESULT CWyplatySvcView::OnApprove() {
  const LONG id = CurrentListId();
  if (!id || !Allowed(kWypRightApprove)) return S_FALSE;
  ComPtr<IPtxItem> item;
  // Set when the user has already been given the reason, by a message or by the refused right. The
  // closing part then adds no second message, and in particular does not announce a success for
  // S_FALSE.
  bool told = false;
  HRESULT hr = com::guard([&]() -> HRESULT {
    com::throw_if_failed(LoadObject(kWypListClass, Variant(int32_t{id}), std::addressof(item)));
    auto* list = static_cast<CCoListaPlac*>(ComPtr<IListaPlac>(item.query<IListaPlac>()).get());
    if (!list) com::throw_error(E_NOINTERFACE);
    bool approved = false;
    // Read from the freshly loaded object, not from the grid, whose row may be older than the
    // approval.
    com::throw_if_failed(list->GetFieldBool(L"lp_Zatwierdzona", &approved));
    if (approved) {
      ShowHostMessage(kWypAlreadyApproved, kWypCaption);
      told = true;
      return S_FALSE;
    }
    // A list handed over to accounting, as its cancellation, needs the right.
    bool passed = false;
    com::throw_if_failed(IsListPassedToAccounting(GetInstanceUnknown(), id, &passed));
    if (passed && !Allowed(kHandOverRight)) {
      told = true;
      return S_FALSE;
    }
    return WriteListApproval(item.get(), list, true);
  });
  if (told) return hr;
  if (SUCCEEDED(hr)) {
    // The second argument is the message's title, so the outcome itself is the title, and the text
    // is left empty unless there is a reason to give.
    ShowHostMessage(L"", kWypApproved);
  } else {
    std::wstring text = com::take_error_description();
    if (text.empty()) text = ErrorText(hr);
    ShowHostMessage(text, kWypApproveFailed);
  }
  return hr;
}

// Withdraws an approval after four tests in this order: no list of a later month, not posted,
// actually approved, and, if it was handed over to accounting, the extra right. The first that
// fails ends the command with its own message and the list unchanged.
HRESULT CWyplatySvcView::OnCancelApproval() {
  const LONG id = CurrentListId();
  if (!id || !Allowed(kWypRightApprove)) return S_FALSE;
  // Declared outside the guarded block because the closing message depends on it: withdrawing a
  // list already handed over gets a warning text of its own.
  bool later = false, posted = false, passed = false;
  IUnknown* host = GetInstanceUnknown();
  HRESULT hr = HasListOfLaterMonth(host, id, &later);
  if (SUCCEEDED(hr) && later) {
    ShowHostMessage(kWypLaterListExists, kWypCaption);
    return S_FALSE;
  }
  bool told = false;
  // A failure of the later-month query skips the whole block and falls through to the failure
  // message below, so the list is not touched when that answer is unknown.
  if (SUCCEEDED(hr)) hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(LoadObject(kWypListClass, Variant(int32_t{id}), std::addressof(item)));
    auto* list = static_cast<CCoListaPlac*>(ComPtr<IListaPlac>(item.query<IListaPlac>()).get());
    if (!list) com::throw_error(E_NOINTERFACE);
    com::throw_if_failed(IsListPosted(host, id, &posted));
    if (posted) {
      ShowHostMessage(kWypAlreadyPosted, kWypCaption);
      told = true;
      return S_FALSE;
    }
    bool approved = false;
    com::throw_if_failed(list->GetFieldBool(L"lp_Zatwierdzona", &approved));
    if (!approved) {
      ShowHostMessage(kWypNotApproved, kWypCaption);
      told = true;
      return S_FALSE;
    }
    com::throw_if_failed(IsListPassedToAccounting(host, id, &passed));
    if (passed && !Allowed(kHandOverRight)) {
      told = true;
      return S_FALSE;
    }
    return WriteListApproval(item.get(), list, false);
  });
  if (told) return hr;
  if (SUCCEEDED(hr)) {
    ShowHostMessage(L"", passed ? kWypCancelledPassed : kWypCancelled);
  } else {
    std::wstring text = com::take_error_description();
    if (text.empty()) text = ErrorText(hr);
    ShowHostMessage(text, kWypCancelFailed);
  }
  return hr;
}

HRESULT CWyplatySvcView::OnListTransfers() {
  const LONG id = CurrentListId();
  if (!id || !Allowed(kWypRightListTransfers)) return S_FALSE;
  LONG ok = 0, failed = 0;
  std::vector<std::wstring> notPrinted;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(LoadObject(kWypListClass, Variant(int32_t{id}), std::addressof(item)));
    auto list = item.query<IListaPlac>();
    if (!list) com::throw_error(E_NOINTERFACE);
    const HRESULT printed = list->DrukujPrzelewy(&ok, &failed);
    // Collected while the list object is still alive and before the result is returned, so the
    // lines are there even if some transfers could not be printed.
    notPrinted = static_cast<CCoListaPlac*>(list.get())->NotPrinted();
    return printed;
  });
  // The count is told also when none was printed, with each payout left out.
  if (FAILED(hr)) {
    ShowFailure(hr);
  } else {
    // The total is the printed and the failed ones together: 3 printed and 1 failed reads
    // "Wydrukowano 3 z 4 przelewów.", followed by a line for each payout left out.
    std::wstring text = L"Wydrukowano " + std::to_wstring(ok) + L" z " + std::to_wstring(ok + failed) + L" przelewów.";
    if (!notPrinted.empty()) text += L"\nNie wydrukowano:";
    for (const std::wstring& line : notPrinted) text += L"\n" + line;
    ShowHostMessage(text, kWypCaption);
  }
  return hr;
}

HRESULT CWyplatySvcView::OnPayoutTransfer() {
  const LONG id = CurrentPayoutId();
  // The menu enables this command as soon as a list is current, so the missing payout has to be
  // caught here.
  if (!id || !Allowed(kWypRightPayoutTransfer)) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(LoadObject(kWypPayoutClass, Variant(int32_t{id}), std::addressof(item)));
    auto payout = item.query<IWyplata>();
    if (!payout) com::throw_error(E_NOINTERFACE);
    return payout->DrukujPrzelew(0);
  });
  if (FAILED(hr)) ShowFailure(hr);
  return hr;
}

// Prints the current list either in full or as a cash list. The print component is filled in
// steps: data factory, parameters, data sources, then the choice of definition, and only then Run.
// Any failed step throws and leaves the guarded block before anything is printed.
HRESULT CWyplatySvcView::OnPrintList(bool cash) {
  if (!Allowed(kWypRightPrint)) return S_FALSE;
  const LONG id = CurrentListId();
  if (!id) return S_FALSE;
  const std::wstring listId = std::to_wstring(id);
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetConnection();
    if (!c) com::throw_error(E_POINTER);
    ComPtr<IHostPrintComponent> print;
    com::throw_if_failed(CoCreateInstance(::payroll::components::CLSID_HostPrint, nullptr, CLSCTX_ALL,
                                          iid_of<IHostPrintComponent>(), print.put_void()));
    if (!print) com::throw_error(E_POINTER);
    OleRun(print.get());
    com::throw_if_failed(print->SetDataFactory(GetDataFactory().get()));
    auto open = [&](const std::wstring& sql) {
      ComPtr<db::Recordset> rs;
      // Throws on failure and on an empty pointer, so the code that calls this can use the
      // recordset without testing it.
      com::throw_if_failed(OpenRS(c.get(), rs.put(), sql, {}));
      if (!rs) com::throw_error(E_FAIL);
      return rs;
    };
    if (cash) {
      // Only the part not sent by transfer is paid in cash. The difference keeps the name
      // wyp_PracownikOtrzymuje because the breakdown below looks the amounts up by that column
      // name.
      ComPtr<db::Recordset> amounts = open(
          L"SELECT wyp_PracownikOtrzymuje - wyp_Przelew AS wyp_PracownikOtrzymuje FROM pl_Wyplata WHERE "
          L"wyp_IdListyPlac = " + listId);
      LONG counts[14] = {};
      // Fills one count for each denomination in the order of kWypDenominations, whose texts then
      // serve as the parameter names: counts[0] goes out as "200" and counts[13] as "001". The two
      // arrays and the loop bound must keep the same length.
      com::throw_if_failed(RozbicieNaNominaly(amounts.get(), L"wyp_PracownikOtrzymuje", counts));
      for (int i = 0; i < 14; ++i)
        com::throw_if_failed(print->SetParameter(com::Bstr(kWypDenominations[i]).get(), Variant(int32_t{counts[i]})));
    }
    com::throw_if_failed(print->SetParameter(com::Bstr(L"IdListyPlac").get(), Variant(int32_t{id})));
    // Each pair is a source name and its query. The cash list leaves out payouts with nothing to
    // hand over: 2500 to receive and 2500 transferred gives 0 and is skipped. Employees and
    // contracts are handed over whole, not narrowed to this list.
    const std::wstring sources[4][2] = {
        {L"ListaPlac", (cash ? L"SELECT * from pl_ListaPlac WHERE lp_Id = " : L"SELECT * FROM pl_ListaPlac WHERE lp_Id = ") + listId},
        {L"Wyplata", std::wstring(L"SELECT ") + kWypPayoutPrintColumns + L"FROM pl_Wyplata WHERE wyp_IdListyPlac = " +
                         listId + (cash ? L" AND wyp_PracownikOtrzymuje - wyp_Przelew > 0" : L"")},
        {L"Pracownik", L"SELECT * FROM pr_Pracownik"},
        {L"UmowaOPrace", L"SELECT * FROM pl_UmowaOPrace "}};
    for (const auto& [name, sql] : sources) {
      ComPtr<db::Recordset> rs = open(sql);
      com::throw_if_failed(
          print->AddDataSource(static_cast<IUnknown*>(rs.get()), com::Bstr(name).get(), com::Bstr(L"").get()));
    }
    com::throw_if_failed(print->SelectDefinition(cash ? kWypCashListPrintout : kWypFullListPrintout));
    return print->Run();
  });
}

HRESULT CWyplatySvcView::OnCommonPrint(UINT command) {
  if (!Allowed(kWypRightPrint)) return S_FALSE;
  // The bare print id carries class 0, the payout, and prints the current one as an object. Any
  // other id in the print range is passed to the base class as a row command.
  if (command != ID_PTX_OBJECT_PRINT) return RunRowCommand(command);
  const LONG id = CurrentPayoutId();
  if (!id) return E_FAIL;
  return PrintObject(Variant(int32_t{id}), kWypPayoutClass);
}

HRESULT CWyplatySvcView::OnTaxDates() {
  if (!Allowed(kWypRightTaxDates)) return S_FALSE;
  {
    // Lives only in this inner block, so the wait cursor is gone before the dialog opens.
    CWaitCursor wait;
    // Rows missing for the advance transfers are added before the dialog is made. If that fails,
    // the dialog is not opened, and a fixed message replaces the error's own description.
    const HRESULT hr = AddMissingAdvanceTransferRows(GetInstanceUnknown());
    if (FAILED(hr)) {
      com::take_error_description();
      ShowHostMessage(L"Błąd uzupełniania danych o zaliczkach", kWypCaption);
      return hr;
    }
  }
  // Opens with the period kind chosen in the filter panel, or with none when the panel does not
  // exist.
  CDataPZDlg dlg(GetInstanceUnknown(), filter_ ? filter_->kind : pk::kNone);
  dlg.DoModal();
  return S_OK;
}

HRESULT CWyplatySvcView::OnZusDates() {
  if (!Allowed(kWypRightZusDates)) return S_FALSE;
  CDataZusLpDlg dlg(GetInstanceUnknown(), filter_ ? filter_->kind : pk::kNone);
  dlg.DoModal();
  // The lists show their ZUS dates.
  if (GetList1().GetGrid()) GetList1().Refresh();
  return S_OK;
}

// ---- the service -----------------------------------------------------------------

CCoWyplatySvc::CCoWyplatySvc() = default;

std::unique_ptr<CPtxServiceView> CCoWyplatySvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CWyplatySvcView>(this, site, instance);
}

CLSID CCoWyplatySvc::GetServiceClassId() const { return CLSID_CoWyplatySvc; }

bool CCoWyplatySvc::GetModuleMenu(ui::CMenu* menu) {
  // The service may be asked for its menu before a view or title bar has registered the templates,
  // and LoadMenu finds the menu only once that is done.
  RegisterMenus();
  return menu->LoadMenu(ids::kMenu) != FALSE;
}

std::vector<PTX_PARAM_MENU_ENTRY> CCoWyplatySvc::GetParameterMenu(int* popupPosition) {
  // The position is optional: a caller that does not need it passes null.
  if (popupPosition) *popupPosition = 2;
  return WyplatyParameterMenu();
}

std::span<const PTX_TOOLBAR_BUTTON> CCoWyplatySvc::GetToolbarButtons() const { return WyplatyToolbar(); }

HRESULT CreateWyplatySvc(IUnknown* outer, REFIID riid, void** ppv) {
  // The object cannot be part of an outer one. COM has a dedicated code for this refusal, and past
  // this line outer is known to be null.
  if (outer) return CLASS_E_NOAGGREGATION;
  return com::create_instance<CCoWyplatySvc>(outer, riid, ppv);
}

}  // namespace vedor::payroll
