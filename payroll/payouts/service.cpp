/*
 * Supplies the service side of the payouts window: its menus, toolbar, parameter entries and named
 * commands, and the creation of its view. Numeric command ids tie these together, since the same
 * number appears in the context menu, the module menu, the toolbar, the named operations and the
 * view's key table, and has to be changed in step. The constructor registers menu 2002 before a
 * view can be made, because the view's context menu and the toolbar's drop-downs refer to its
 * popups by position. Work that can throw, such as running a stored operation or listing the
 * unnamed commands, goes through com::guard and comes back as an HRESULT.
 */
#include <iterator>

#include "base/automation/common.h"
#include "base/object/connection.h"
#include "base/service/cmdhash.h"
#include "base/service/ox2.h"
#include "payroll/components/faces.h"
#include "payroll/params/params.h"
#include "payroll/payouts/payouts.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"

namespace payroll::payouts {

using com::Variant;

namespace {

// The commands that stored user operations name.
constexpr std::pair<const wchar_t*, UINT> kNamedOperations[] = {
    {L"Popraw obiekt", 13328},
    {L"Usuń obiekt", 13344},
    {L"Pokaż obiekt", 13376},
    {L"Dodaj LP wg umowy zbiorczo", 13321},
    {L"Dodaj LP wg umowy", 13312},
    {L"Dodaj LP dowolną", 13314},
    {L"Popraw LP", 16513},
    {L"Pokaż LP", 16704},
    {L"Drukuj LP pełną", 16712},
    {L"Drukuj LP kasową", 16700},
    {L"Drukuj odcinki z wypłat dla LP", 16701},
    {L"Drukuj sumaryczne odcinki z wypłat", 16853},
    {L"Drukuj przelewy z wypłat dla LP", 16702},
    {L"Drukuj zbiorcze zestawienie LP", 16713},
    {L"Zatwierdź LP", 16697},
    {L"Anuluj zatwierdzenie LP", 16698},
    {L"Ewidencja LP", 16699},
    {L"Dodaj wypłaty wg umowy zbiorczo", 13313},
    {L"Dodaj wypłaty dowolne", 13315},
    {L"Drukuj odcinek z wypłaty", 16708},
    {L"Drukuj przelew do wypłaty", 16707},
    {L"Ustaw flagę", 20160},
    {L"Usuń flagę", 20161},
    {L"Dodaj operacje bankowe", 16777},
    {L"Edytuj wcześniejszą wypłatę", 16793},
    {L"Edytuj kwoty do chorobowego i urlopowego", 16794},
    {L"Pokaż pracownika", 16710},
    {L"Pokaż UP", 16711},
    {L"Informator o pracowniku", 16709},
    {L"Dodaj wyplate z kasy", 16802},
    {L"Dane wdrożeniowe pracownika", 16822},
    {L"Ewidencja innych dochodów", 16823},
    {L"Ewidencja kosztów z praw autorskich 50%", 16839},
    {L"Ekwiwalenty za urlop", 16825},
    {L"Dane o urlopach pracownika", 16824},
    {L"Wyślij pocztą elektroniczną odcinek z wypłaty", 16860},
};

// Builds a popup from id and text pairs. A null text makes a separator and its id is ignored,
// which is why the tables below use {0, nullptr} between groups.
ui::CMenu Popup(std::initializer_list<std::pair<UINT, const wchar_t*>> items) {
  ui::CMenu m;
  m.CreatePopupMenu();
  for (const auto& [id, text] : items) {
    if (!text) m.AppendMenu(MF_SEPARATOR);
    else m.AppendMenu(MF_STRING, id, text);
  }
  return m;
}

// The print commands of a payroll list, and of the chosen payouts.
constexpr std::pair<UINT, const wchar_t*> kListPrints[] = {{16712, L"&Listę płac pełną\tCtrl+P"},
                                                           {16700, L"Listę płac &kasową"},
                                                           {16701, L"&Odcinki wypłat"},
                                                           {16702, L"&Przelewy z wypłat"},
                                                           {16713, L"&Zbiorcze zestawienie list płac"}};
// The order matters: PrintDropDown takes this table from its second entry on and adds the first
// one itself, so the payslip must stay in front.
constexpr std::pair<UINT, const wchar_t*> kPayoutPrints[] = {{16708, L"&Odcinek z wypłaty"},
                                                             {16707, L"&Przelew do wypłaty"},
                                                             {16853, L"&Sumaryczne odcinki wypłat"}};
// Kept apart from the payout prints because the menus place it outside their group: after a
// separator in the drop-down, and beside the print submenu in the module menu.
constexpr std::pair<UINT, const wchar_t*> kMailPayslips{16860, L"Wyś&lij pocztą elektroniczną odcinek z wypłaty"};

// Adds a table's entries to the end of the menu in table order. The pointer does not carry the
// table's length, so n must not exceed the entries left after it.
void Append(ui::CMenu& m, const std::pair<UINT, const wchar_t*>* items, size_t n) {
  for (size_t i = 0; i < n; ++i) m.AppendMenu(MF_STRING, items[i].first, items[i].second);
}

// Popup 4 of menu 2002, the drop-down of "Drukuj": every print and the e-mail.
ui::CMenu PrintDropDown() {
  ui::CMenu m;
  m.CreatePopupMenu();
  Append(m, kListPrints, std::size(kListPrints));
  m.AppendMenu(MF_SEPARATOR);
  // Same command as the first entry of kPayoutPrints, but with W as its access key, since
  // "&Odcinki wypłat" from the list prints already uses O in this popup.
  m.AppendMenu(MF_STRING, 16708, L"Odcinek z &wypłaty");
  // Skips the first of the three entries, so 16707 and 16853 follow. Pointer and count must be
  // shifted together, or the loop would read past the table.
  Append(m, kPayoutPrints + 1, std::size(kPayoutPrints) - 1);
  m.AppendMenu(MF_SEPARATOR);
  m.AppendMenu(MF_STRING, kMailPayslips.first, kMailPayslips.second);
  return m;
}

// Menu 2002: the grid's context menu (popup 0) and the drop-downs of the
// toolbar and the title links (1 "Dodaj", 2 "DodajL", 3 "DodajW", 4 "Drukuj").
void RegisterMenus() {
  // A static initialised by a lambda runs its body once, even if services are constructed on
  // several threads. Later calls find it done and register nothing.
  static const bool done = [] {
    // Popups are addressed by their position: the view asks for 0, and the toolbar for 1 and 4. A
    // new popup therefore belongs at the end, because inserting one earlier would shift the
    // others.
    ui::CMenu menu;
    menu.CreateMenu();
    // The text after a tab merely shows a key to the user. F2 and Shift+F2 work because the view's
    // CreateView binds them to 20160 and 20161.
    menu.AppendMenu(MF_POPUP,
                    Popup({{13328, L"&Popraw wypłatę\tEnter"},
                           {13376, L"Po&każ wypłatę\tF3"},
                           {13344, L"&Usuń wypłatę\tDelete"},
                           {0, nullptr},
                           {20160, L"Dodaj/zmień &flagę\tF2"},
                           {20161, L"Usuń fla&gę\tShift+F2"}}),
                    L"Grid");
    menu.AppendMenu(MF_POPUP, Popup({{13312, L"Dodaj &listę płac"}, {13313, L"Dodaj &wypłaty"}}), L"Dodaj");
    menu.AppendMenu(MF_POPUP,
                    Popup({{13312, L"Dodaj LP wg &umowy"}, {13321, L"Dodaj LP wg umowy &zbiorczo"},
                           {13314, L"Dodaj LP &dowolną"}}),
                    L"DodajL");
    menu.AppendMenu(MF_POPUP, Popup({{13313, L"Dodaj wypłaty wg umowy &zbiorczo"}, {13315, L"Dodaj wypłaty &dowolne"}}),
                    L"DodajW");
    menu.AppendMenu(MF_POPUP, PrintDropDown(), L"Drukuj");
    ui::RegisterMenuTemplate(2002, std::move(menu));
    return true;
  }();
  (void)done;
}

}  // namespace

// Registers the menus here, so that menu 2002 exists before CreateViewObject makes a view that
// names it.
CCoWyplatyPQVSvc::CCoWyplatyPQVSvc() {
  m_nOx2Options = 64;
  RegisterMenus();
}

// Each call makes a new view and passes its ownership to the caller; the service keeps no pointer
// to it here.
std::unique_ptr<CPtxServiceView> CCoWyplatyPQVSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CWyplatyQvSvcView>(this, site, instance);
}

// Fills the caller's menu with three popups: payroll lists, payouts and operations. The menu is
// used without a null test, so the caller must supply one. Submenus are built complete and then
// moved into their parent, after which the local object must not be used.
bool CCoWyplatyPQVSvc::GetModuleMenu(ui::CMenu* menu) {
  menu->CreateMenu();
  ui::CMenu lists;
  lists.CreatePopupMenu();
  lists.AppendMenu(MF_POPUP,
                   Popup({{13321, L"Wg definicji w umowie - &zbiorczo\tCtrl+M"},
                          {13312, L"Wg definicji w &umowie\tCtrl+L"},
                          {13314, L"&Dowolną\tCtrl+K"}}),
                   L"&Dodaj listę płac");
  lists.AppendMenu(MF_SEPARATOR);
  lists.AppendMenu(MF_STRING, 16513, L"Popra&w listę płac");
  lists.AppendMenu(MF_STRING, 16704, L"Pokaż lis&tę płac");
  lists.AppendMenu(MF_STRING, 16705, L"U&suń listę płac");
  lists.AppendMenu(MF_SEPARATOR);
  lists.AppendMenu(MF_STRING, 16697, L"Zatwi&erdź listę płac");
  lists.AppendMenu(MF_STRING, 16698, L"&Anuluj zatwierdzenie");
  lists.AppendMenu(MF_SEPARATOR);
  ui::CMenu listPrints;
  listPrints.CreatePopupMenu();
  Append(listPrints, kListPrints, std::size(kListPrints));
  lists.AppendMenu(MF_POPUP, std::move(listPrints), L"Dru&kuj");
  lists.AppendMenu(MF_SEPARATOR);
  lists.AppendMenu(MF_STRING, 16699, L"Ewide&ncja list płac");
  menu->AppendMenu(MF_POPUP, std::move(lists), L"&Lista płac");

  ui::CMenu payouts;
  payouts.CreatePopupMenu();
  payouts.AppendMenu(MF_POPUP,
                     Popup({{13313, L"Wg definicji w &umowie"}, {13315, L"&Dowolne"}}),
                     L"&Dodaj wypłaty");
  payouts.AppendMenu(MF_SEPARATOR);
  payouts.AppendMenu(MF_STRING, 13328, L"&Popraw wypłatę\tEnter");
  payouts.AppendMenu(MF_STRING, 13376, L"Po&każ wypłatę\tF3");
  payouts.AppendMenu(MF_STRING, 13344, L"&Usuń wypłatę\tDelete");
  payouts.AppendMenu(MF_SEPARATOR);
  payouts.AppendMenu(MF_STRING, 16793, L"Edytuj &wcześniejszą wypłatę");
  payouts.AppendMenu(MF_STRING, 16794, L"Edytuj kwoty do cho&robowego i urlopowego");
  payouts.AppendMenu(MF_SEPARATOR);
  ui::CMenu payoutPrints;
  payoutPrints.CreatePopupMenu();
  // The whole table fits here, first entry included, because the list prints are in another
  // submenu and the access key O is free.
  Append(payoutPrints, kPayoutPrints, std::size(kPayoutPrints));
  payouts.AppendMenu(MF_POPUP, std::move(payoutPrints), L"D&rukuj");
  payouts.AppendMenu(MF_STRING, kMailPayslips.first, kMailPayslips.second);
  menu->AppendMenu(MF_POPUP, std::move(payouts), L"Wypł&ata");

  menu->AppendMenu(MF_POPUP,
                   Popup({{16802, L"Doda&j wypłatę z kasy"},
                          {16777, L"Dodaj operacje &bankowe"},
                          {16820, L"P&rzelew do wypłaty (dla pracownika)"},
                          {16821, L"Prz&elew do wypłaty (dla instytucji)"},
                          {0, nullptr},
                          {16710, L"Pokaż dane &pracownika"},
                          {16711, L"Pokaż &umowę o pracę"},
                          {16709, L"&Informator o pracowniku\tCtrl+I"},
                          {13440, L"Przełą&cz kontekst na pracownika\tCtrl+5"},
                          {16823, L"Ewidencja &innych dochodów"},
                          {16839, L"Ewidencja &kosztów z praw autorskich 50%"},
                          {0, nullptr},
                          {20160, L"Dodaj/zmień &flagę\tF2"},
                          {20161, L"Usuń fla&gę\tShift+F2"}}),
                   L"&Operacje");
  return true;
}

// Describes the parameter and dictionary objects offered in the menu, each by class and key. The
// position is written only if the caller passes a pointer, so null is allowed. The entry with a
// null caption and GUID_NULL separates the parameter objects, which share the key 1, from the two
// dictionaries, which have their own keys.
std::vector<PTX_PARAM_MENU_ENTRY> CCoWyplatyPQVSvc::GetParameterMenu(int* popupPosition) {
  if (popupPosition) *popupPosition = 2;
  const Variant one(int32_t{1});
  return {
      {L"Parametry &umów o pracę", CLSID_HostContractParameters, one, true},
      {L"Parametry ubezpieczeń i funduszy &ZUS", CLSID_CoParametrySkladkiZus, one, true},
      {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, one, true},
      {L"Parametry &stałych płacowych", params::CLSID_CoParametryStalePlacowe, one, true},
      {L"Parametry &Pavento", params::CLSID_CoParametryPavento, one, true},
      {L"Parametry &czasu pracy", params::CLSID_CoParametryCzasuPracy, one, true},
      {L"Parametry &skryptów", components::CLSID_CoParametrySkrypty, one, true},
      {nullptr, GUID_NULL, Variant(int32_t{0}), true},
      {L"Słownik &kategorii", CLSID_HostDictionaryObject, Variant(int32_t{1003}), true},
      {L"Słownik &formatów numeracji", CLSID_HostNumberingFormatDictionary, Variant(int32_t{1053}), false},
  };
}

// The returned span points at a static array, so it stays valid after the call. In the row for
// 13312, the pair 2002 and 1 names popup "Dodaj" of the registered menu; for 13360, the pair 2002
// and 4 names "Drukuj". The two buttons without a drop-down have zeros there.
std::span<const PTX_TOOLBAR_BUTTON> CCoWyplatyPQVSvc::GetToolbarButtons() const {
  static const PTX_TOOLBAR_BUTTON buttons[] = {{13312, 9, 2002, 1, L"Dodaj", PTX_TB_DROPDOWN},
                                               {13328, 10, 0, 0, L"Popraw", 0},
                                               {13376, 11, 0, 0, L"Pokaż", 0},
                                               {13360, 12, 2002, 4, L"Drukuj", PTX_TB_DROPDOWN}};
  return buttons;
}

// Builds the list once, computing each hash from the command's name, and then returns a view of
// the same static vector. The names are literals, so their pointers stay valid too. Renaming an
// operation changes its hash, and stored operations that use the old name would no longer match.
std::span<const PTX_NAMED_COMMAND> CCoWyplatyPQVSvc::GetNamedCommands() const {
  static const std::vector<PTX_NAMED_COMMAND> named = [] {
    std::vector<PTX_NAMED_COMMAND> out;
    for (const auto& [name, id] : kNamedOperations) out.push_back({CommandNameHash(name), name, id});
    return out;
  }();
  return named;
}

// Runs a stored operation for this module. A lost connection is thrown inside the guard, so it
// takes the same way out as a failure of the runner: a failed HRESULT passed to
// ReportServiceError.
HRESULT CCoWyplatyPQVSvc::RunModuleOperation(LONG operationId) {
  HRESULT hr = com::guard([&]() -> HRESULT {
    auto c = GetConnection();
    if (!c) com::throw_error(E_FAIL, L"Brak połączenia z bazą danych.");
    LONG module = 0;
    com::throw_if_failed(GetModuleId(&module));
    // The leading :: picks the free function; without it the name would mean this method.
    return ::RunModuleOperation(*c, GetInstance(), module, operationId);
  });
  if (hr == OX2_E_OPERATIONNOTFOUND || hr == OX2_E_OPERATIONNOTALLOWED) {
    // The message table's text, not the runner's own.
    com::take_error_description();
    return qva::ReportServiceError(nullptr, hr);
  }
  // Other failures are reported without taking their description first. Successful results,
  // S_FALSE among them, go back unchanged.
  return FAILED(hr) ? qva::ReportServiceError(nullptr, hr) : hr;
}

}  // namespace payroll::payouts

namespace payroll::payouts {

// Lists to the sink the commands that have no entry in the named operations. The first line has
// number 0 and carries the module's title; each further line carries a command id and its menu
// text. A failing sink stops the listing and its result is returned.
HRESULT CCoWyplatyPQVSvc::QueryNotImplemented(IUnknown* viewInfo, IUnknown* sink) {
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IErpNotImplementedSink> out;
    // The view information is only tested for null. The view itself must exist, because the menu
    // texts are read from its menu.
    if (!viewInfo || !sink || FAILED(sink->QueryInterface(iid_of<IErpNotImplementedSink>(), out.put_void())) || !out ||
        !GetView())
      return E_INVALIDARG;
    com::Bstr title;
    // A title that cannot be read is replaced by a fixed text, so the listing goes on. The
    // description is then taken, so that this handled failure is not left pending.
    if (FAILED(GetModuleTitle(title.put()))) title = com::Bstr(kTitleReadError);
    com::take_error_description();
    HRESULT hr = out->AddLine(0, title);
    if (FAILED(hr)) return hr;
    ERP_COMMAND_INFO_MAP map;
    com::throw_if_failed(GetCommandInfo(&map));
    const auto named = GetNamedCommands();
    // A command is passed over if its id is among the named ones. For example 13328 is named, so
    // it is skipped, while 16705 is in the module menu but not in kNamedOperations, so it is
    // listed if the command map holds it.
    for (UINT command : map.commands) {
      bool known = false;
      for (const PTX_NAMED_COMMAND& n : named) known = known || n.nCmdId == command;
      if (known) continue;
      // Declared inside the loop, so a command without a menu text does not get the text of the
      // one before it.
      std::wstring text;
      GetView()->GetViewMenu().GetMenuString(command, text, MF_BYCOMMAND);
      hr = out->AddLine(static_cast<LONG>(command), com::Bstr(text));
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

}  // namespace payroll::payouts
