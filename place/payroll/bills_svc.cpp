/*
 * Supplies the bills window's list service: its class id, menu, toolbar commands and parameters
 * menu, plus the factory that creates it. The service keeps no state of its own; its menu template
 * and tables are built once per process and shared by each instance. GetModuleMenu registers the
 * template before it loads it by number, so the order of those two steps matters. CreateViewObject
 * hands over to the window, which carries out the commands whose ids are listed here.
 */
#include "place/payroll/bills_svc.h"

#include "place/payroll/bills_view.h"

#include <mutex>

#include "base/service/view.h"
#include "host/itf/dictionaries.h"
#include "place/vedor_ids.h"
#include "platform/com/object.h"
#include "platform/ui/menu.h"

namespace vedor::payroll {

using com::Variant;

namespace {

// The key that adds a row.
constexpr wchar_t kAddKey[] = L"Insert";

// Several services may ask for the menu, so call_once keeps the template to a single registration,
// also when the calls come from different threads.
void register_menu() {
  static std::once_flag once;
  std::call_once(once, [] { ui::RegisterMenuTemplate(kBillsMenu, BillsMenu()); });
}

}  // namespace

std::span<const PTX_TOOLBAR_BUTTON> VedorStandardCommands() {
  // Must stay static and stand before the table: the first button keeps the pointer from
  // add.c_str(), which is valid only while this string lives unchanged.
  static const std::wstring add = std::wstring(L"Dodaj (") + kAddKey + L")";
  static const PTX_TOOLBAR_BUTTON commands[] = {{ID_PTX_OBJECT_NEW, 9, 0, 0, add.c_str(), 0},
                                                {ID_PTX_OBJECT_EDIT, 10, 0, 0, L"Popraw (Enter)", 0},
                                                {ID_PTX_OBJECT_SHOW, 11, 0, 0, L"Pokaż (F3)", 0},
                                                {ID_PTX_OBJECT_PRINT, 12, 0, 0, L"Drukuj (Ctrl+P)", PTX_TB_SEPARATOR}};
  // The span points into the static array, so callers may keep it after the call.
  return commands;
}

ui::CMenu BillsMenu() {
  ui::CMenu menu;
  menu.CreateMenu();
  ui::CMenu bill;
  bill.CreatePopupMenu();
  bill.AppendMenu(MF_STRING, ID_PTX_OBJECT_NEW, std::wstring(L"&Dodaj\t") + kAddKey);
  bill.AppendMenu(MF_STRING, ID_PTX_OBJECT_EDIT, L"&Popraw\tEnter");
  bill.AppendMenu(MF_STRING, ID_PTX_OBJECT_DELETE, L"&Usuń\tDelete");
  bill.AppendMenu(MF_SEPARATOR);
  bill.AppendMenu(MF_STRING, ID_PTX_OBJECT_SHOW, L"Po&każ\tF3");
  bill.AppendMenu(MF_STRING, ID_PTX_OBJECT_PRINT, L"D&rukuj\tCtrl+P");
  // The order of the popups counts: this one takes position 0 and "&Operacje" position 1, the
  // number GetParameterMenu reports.
  menu.AppendMenu(MF_POPUP, std::move(bill), L"&Rachunek");
  ui::CMenu operations;
  operations.CreatePopupMenu();
  operations.AppendMenu(MF_STRING, kCmdBillTransfer, L"Drukuj przele&w");
  operations.AppendMenu(MF_STRING, kCmdBillZusDate, L"Data przekazania składek &ZUS");
  menu.AppendMenu(MF_POPUP, std::move(operations), L"&Operacje");
  return menu;
}

const std::vector<PTX_PARAM_MENU_ENTRY>& BillsParameterMenu() {
  static const std::vector<PTX_PARAM_MENU_ENTRY> entries = [] {
    const Variant one(int32_t{1});
    return std::vector<PTX_PARAM_MENU_ENTRY>{
        {L"Parametry &umów cywilnoprawnych", CLSID_CoParametryUmowyCP, one, true},
        {L"Parametry &podatków i kosztów", CLSID_CoParametryPodatekDochodowy, one, true},
        {L"Parametry składek i funduszy &ZUS", CLSID_CoParametrySkladkiZus, one, true},
        {nullptr, GUID_NULL, Variant(int32_t{0}), true},
        {L"Słownik &kategorii", CLSID_HostCategories, Variant(int32_t{1003}), false},
        {L"&Treści rachunków", CLSID_HostBillTexts, Variant(int32_t{1038}), false},
    };
  }();
  return entries;
}

CCoRachunkiSvc::CCoRachunkiSvc() : CComPtxService(kBillsDescriptor1, kBillsDescriptor2) {}

std::unique_ptr<CPtxServiceView> CCoRachunkiSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CRachunkiSvcView>(this, site, instance);
}

CLSID CCoRachunkiSvc::GetServiceClassId() const { return CLSID_CoRachunkiSvc; }

bool CCoRachunkiSvc::GetModuleMenu(ui::CMenu* menu) {
  register_menu();
  return menu->LoadMenu(kBillsMenu) != FALSE;
}

std::vector<PTX_PARAM_MENU_ENTRY> CCoRachunkiSvc::GetParameterMenu(int* popupPosition) {
  // The position is zero-based, so 1 means the second popup; a caller that doesn't need it may
  // pass null.
  if (popupPosition) *popupPosition = 1;
  // Returned by value, so a caller can change its list without touching the shared table.
  return BillsParameterMenu();
}

std::span<const PTX_TOOLBAR_BUTTON> CCoRachunkiSvc::GetToolbarButtons() const { return VedorStandardCommands(); }

HRESULT CreateRachunkiSvc(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoRachunkiSvc>(outer, riid, ppv);
}

}  // namespace vedor::payroll
