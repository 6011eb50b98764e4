/*
 * Supplies what the host needs around the bills window: its menus, toolbar, parameter menu and the
 * commands that can be run by name. These parts share the command numbers of list_ids, so an entry
 * carries only a number and the view does the work. The constructor registers the menu templates,
 * and GetModuleMenu and the toolbar later refer to them by number. The toolbar and the command
 * names are handed out as spans over static tables, which therefore have to live as long as the
 * process.
 */
#include "base/service/cmdhash.h"
#include "host/itf/payroll.h"
#include "payroll/bills/billfilter.h"
#include "payroll/bills/billslist.h"
#include "payroll/params/params.h"
#include "place/vedor_ids.h"

namespace payroll::bills {

using com::Variant;
namespace cmd = list_ids;

namespace {

// The commands that user extensions and automation run by name; the
// empty name is run only by its number.
constexpr std::pair<const wchar_t*, UINT> kNamedCommands[] = {
    {L"Dodaj rachunek do UC", cmd::kNew},
    {L"Popraw obiekt", cmd::kEdit},
    {L"Usuń obiekt", cmd::kDelete},
    {L"Pokaż obiekt", cmd::kShow},
    {L"Drukuj obiekt", cmd::kPrint},
    {L"Drukuj przelew do rachunku", cmd::kPrintTransfers},
    {L"Drukuj listę rachunków", cmd::kListReport},
    {L"Zatwierdź rachunek", cmd::kApprove},
    {L"Anuluj zatwierdzenie", cmd::kCancelApproval},
    {L"Dodaj rachunki do UC wg harmonogramu", cmd::kFromSchedules},
    {L"Pokaż pracownika", cmd::kShowEmployee},
    {L"Pokaż UC", cmd::kShowContract},
    {L"Informator o pracowniku", cmd::kInformer},
    {L"Dodaj operacje bankowe", cmd::kBankOperations},
    {L"Ustaw flagę", cmd::kFlagSet},
    {L"Usuń flagę", cmd::kFlagRemove},
    {L"", cmd::kLabels},
    {L"Dodaj wyplate z kasy", cmd::kCashPayouts},
    {L"Dane wdrożeniowe pracownika", cmd::kOpeningData},
    {L"Ewidencja innych dochodów", cmd::kOtherIncomes},
    {L"Ewidencja kosztów z praw autorskich 50%", cmd::kAuthorCosts},
    {L"Ekwiwalenty za urlop", cmd::kHolidayEquivalents},
    {L"Dane o urlopach pracownika", cmd::kHolidayData},
    {L"Ewidencja godzin dla umów CP", cmd::kWorkingHours},
};

// One plain menu entry. For a separator the id is not used and is written as 0.
struct Item {
  UINT id;
  const wchar_t* text;  // null: a separator
};

// Adds the entries at the end in the order given. An item cannot hold a submenu, so the builders
// below alternate between this and AppendMenu with MF_POPUP.
void Append(ui::CMenu& m, std::initializer_list<Item> items) {
  for (const Item& i : items) {
    if (!i.text) m.AppendMenu(MF_SEPARATOR);
    else m.AppendMenu(MF_STRING, i.id, i.text);
  }
}

// The menu is returned by value and passes on to the menu it is then hung in.
ui::CMenu Popup(std::initializer_list<Item> items) {
  ui::CMenu m;
  m.CreatePopupMenu();
  Append(m, items);
  return m;
}

// Built anew for each menu, because a popup belongs to the menu it is hung in and cannot be
// shared. It offers the same four commands in the same order as the print drop-down 2053, so a
// change here concerns that menu too.
ui::CMenu PrintPopup() {
  return Popup({{cmd::kPrint, L"&Rachunek\tCtrl+P"},
                {cmd::kListReport, L"&Lista rachunków"},
                {cmd::kPrintTransfers, L"&Przelew do rachunku"},
                {cmd::kLabels, L"Naklejki z pra&cownikami"}});
}

// Shared by the module and context menus so that both offer the same entries.
ui::CMenu OtherIncomesPopup() {
  return Popup({{cmd::kOtherIncomes, L"Ewidencja &innych dochodów"},
                {cmd::kAuthorCosts, L"Ewidencja &kosztów z praw autorskich 50%"}});
}

// Menu 2003: the module menu.
ui::CMenu ModuleMenu() {
  // The text after the tab only shows the key; pressing it works through the accelerator table. A
  // changed shortcut has to be changed in both places.
  ui::CMenu bill = Popup({{cmd::kNew, L"&Dodaj\tInsert"},
                          {cmd::kEdit, L"&Popraw\tEnter"},
                          {cmd::kDelete, L"&Usuń\tDelete"},
                          {0, nullptr},
                          {cmd::kShow, L"Po&każ\tF3"}});
  bill.AppendMenu(MF_POPUP, PrintPopup(), L"D&rukuj");
  // The list ends with a separator so that the bulk submenu added next stands in a group of its
  // own.
  ui::CMenu operations = Popup({{cmd::kFlagSet, L"Dodaj/zmień &flagę\tF2"}, {cmd::kFlagRemove, L"Usuń fla&gę\tShift+F2"}, {0, nullptr}});
  operations.AppendMenu(MF_POPUP, Popup({{cmd::kFromSchedules, L"&Dodaj wg harmonogramu"}}), L"&Operacje zbiorcze");
  // The leading separator closes the group of the bulk submenu.
  Append(operations, {{0, nullptr},
                      {cmd::kBankOperations, L"Dodaj operacje &bankowe"},
                      {cmd::kCashPayouts, L"&Dodaj wypłatę z kasy"},
                      {0, nullptr},
                      {cmd::kApprove, L"Zatwi&erdź rachunek"},
                      {cmd::kCancelApproval, L"&Anuluj zatwierdzenie"},
                      {0, nullptr},
                      {cmd::kShowEmployee, L"Pokaż dane pra&cownika"},
                      {cmd::kShowContract, L"Pokaż umowę cywil&noprawną"},
                      {cmd::kInformer, L"&Informator o pracowniku\tCtrl+I"},
                      {cmd::kOpeningData, L"Dane wdrożeniowe"}});
  // From here on the order of the calls is the order on screen: the submenu comes first, then the
  // two holiday entries.
  operations.AppendMenu(MF_POPUP, OtherIncomesPopup(), L"Inne &dochody i koszty");
  operations.AppendMenu(MF_STRING, cmd::kHolidayData, L"Dane o urlopach");
  operations.AppendMenu(MF_STRING, cmd::kHolidayEquivalents, L"Ekwiwalenty za urlop");
  ui::CMenu menu;
  // CreateMenu makes a menu bar, unlike the popups hung in it.
  menu.CreateMenu();
  // The popup is moved into the bar, so it can take no further entries after this.
  menu.AppendMenu(MF_POPUP, std::move(bill), L"&Rachunek");
  menu.AppendMenu(MF_POPUP, std::move(operations), L"&Operacje");
  return menu;
}

// Menu 2029: the grid's context menu.
ui::CMenu ContextMenu() {
  // Differs from the module menu on purpose of place: the flag commands sit in the same popup as
  // the bill's own, working hours and the context switch are found only here, and adding by
  // schedule only in the module menu.
  ui::CMenu bill = Popup({{cmd::kNew, L"&Dodaj\tInsert"},
                          {cmd::kEdit, L"&Popraw\tEnter"},
                          {cmd::kDelete, L"&Usuń\tDelete"},
                          {0, nullptr},
                          {cmd::kShow, L"Po&każ\tF3"},
                          {0, nullptr},
                          {cmd::kFlagSet, L"Dodaj/zmień &flagę\tF2"},
                          {cmd::kFlagRemove, L"Usuń fla&gę\tShift+F2"},
                          {0, nullptr}});
  bill.AppendMenu(MF_POPUP, PrintPopup(), L"D&rukuj");
  Append(bill, {{cmd::kBankOperations, L"Dodaj operacje &bankowe"},
                {cmd::kCashPayouts, L"Dodaj &wypłatę z kasy"},
                {0, nullptr},
                {cmd::kApprove, L"Zatwi&erdź rachunek"},
                {cmd::kCancelApproval, L"&Anuluj zatwierdzenie"},
                {0, nullptr},
                {cmd::kShowEmployee, L"Pokaż dane pra&cownika"},
                {cmd::kShowContract, L"Pokaż umowę cywil&noprawną"},
                {cmd::kInformer, L"&Informator o pracowniku\tCtrl+I"},
                {cmd::kOpeningData, L"Dane wdrożeniowe"}});
  bill.AppendMenu(MF_POPUP, OtherIncomesPopup(), L"Inne &dochody i koszty");
  Append(bill, {{cmd::kHolidayData, L"Dane o urlopach"},
                {cmd::kHolidayEquivalents, L"Ekwiwalenty za urlop"},
                {0, nullptr},
                {cmd::kWorkingHours, L"Ewidencja godzin dla umów CP\tCtrl+G"},
                {0, nullptr},
                {cmd::kSwitchContext, L"Przełącz kontekst na pracownika\tCtrl+5"}});
  // Windows shows a popup and not a bar as a context menu, so all entries hang under one popup of
  // this outer menu.
  ui::CMenu menu;
  menu.CreateMenu();
  menu.AppendMenu(MF_POPUP, std::move(bill), L"&Rachunek");
  return menu;
}

// The static's initializer runs once in the process, even when threads meet here, so creating the
// service again does not register the templates twice.
void RegisterMenus() {
  static const bool done = [] {
    ui::RegisterMenuTemplate(cmd::kModuleMenu, ModuleMenu());
    ui::RegisterMenuTemplate(cmd::kContextMenu, ContextMenu());
    RegisterBillPrintMenu();
    return true;
  }();
  (void)done;
}

}  // namespace

// Registering here puts the templates in place before the host can ask this object for a menu.
CCoRachunkiPQVSvc::CCoRachunkiPQVSvc() : _Ox2ServiceImpl(kBillsServiceNumber) { RegisterMenus(); }

// Each call makes a new view, which the caller owns; the view is given this service.
std::unique_ptr<CPtxServiceView> CCoRachunkiPQVSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CRachunkiQvSvcView>(this, site, instance);
}

// False when the template cannot be loaded, which leaves the host without a module menu.
bool CCoRachunkiPQVSvc::GetModuleMenu(ui::CMenu* menu) { return menu->LoadMenu(cmd::kModuleMenu) != FALSE; }

// The position is an optional result: a caller that does not need it passes null.
std::vector<PTX_PARAM_MENU_ENTRY> CCoRachunkiPQVSvc::GetParameterMenu(int* popupPosition) {
  if (popupPosition) *popupPosition = 1;
  const Variant one(int32_t{1});
  // The four parameter windows are all opened with the value 1. The three dictionaries share one
  // window class and differ only in the number passed: 1003, 1051 and 1053. The entry without a
  // text stands between the two groups.
  return {
      {L"Parametry umów &cywilnoparawnych", CLSID_HostCivilContractParameters, one, true},
      {L"Parametry ubezpieczeń i funduszy &ZUS", CLSID_CoParametrySkladkiZus, one, true},
      {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, one, true},
      {L"Parametry &Pavento", params::CLSID_CoParametryPavento, one, true},
      {nullptr, GUID_NULL, Variant(int32_t{0}), true},
      {L"Słownik &kategorii", CLSID_HostDictionaryWindow, Variant(int32_t{1003}), false},
      {L"Słownik &treści dokumentów", CLSID_HostDictionaryWindow, Variant(int32_t{1051}), false},
      {L"Słownik &formatów numeracji", CLSID_HostDictionaryWindow, Variant(int32_t{1053}), false},
  };
}

// The array is static because the span returned only points to it. Of the four buttons only print
// names a menu, 2053, which RegisterMenus has registered by then.
std::span<const PTX_TOOLBAR_BUTTON> CCoRachunkiPQVSvc::GetToolbarButtons() const {
  // The first button's drop-down flag names no menu: it has none.
  static const PTX_TOOLBAR_BUTTON buttons[] = {{cmd::kNew, 9, 0, 0, L"Dodaj (Insert)", PTX_TB_DROPDOWN},
                                               {cmd::kEdit, 10, 0, 0, L"Popraw (Enter)", 0},
                                               {cmd::kShow, 11, 0, 0, L"Pokaż (F3)", 0},
                                               {cmd::kPrint, 12, cmd::kPrintMenu, 0, L"Drukuj (Ctrl+P)", PTX_TB_DROPDOWN}};
  return buttons;
}

std::span<const PTX_NAMED_COMMAND> CCoRachunkiPQVSvc::GetNamedCommands() const {
  // Filled on the first call and not changed afterwards, so spans handed out earlier stay valid.
  static const std::vector<PTX_NAMED_COMMAND> named = [] {
    std::vector<PTX_NAMED_COMMAND> out;
    // The hash is worked out from the name here, so renaming a command changes its hash and
    // callers that use the old name no longer match. The names are literals, and the stored
    // pointers stay good.
    for (const auto& [name, id] : kNamedCommands) out.push_back({CommandNameHash(name), name, id});
    return out;
  }();
  return named;
}

}  // namespace payroll::bills
