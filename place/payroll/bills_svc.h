// CCoRachunkiSvc: the list service of the bills window "Rachunki do umów
// cywilnoprawnych" (Lomeo.RachunkiDoUmow.1). It gives the list-service base
// its class, menu 16577 (the bill's commands and the operations "Drukuj
// przele&w" and "Data przekazania składek &ZUS"), the standard commands of
// Vedor's list services and the parameters menu: Vedor's three parameter
// objects, a separator and the host's dictionaries of categories (1003) and
// bill texts (1038), which the host's dictionary window opens. The table is
// built once per process. Its window is CRachunkiSvcView (bills_view.h).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "base/service/service.h"

namespace vedor::payroll {

inline constexpr UINT kBillsMenu = 16577;
inline constexpr UINT kCmdBillTransfer = 16503, kCmdBillZusDate = 16543;
inline constexpr LONG kBillsDescriptor1 = 4161, kBillsDescriptor2 = 4;

// The standard commands of Vedor's list services: new, edit, show, print.
std::span<const PTX_TOOLBAR_BUTTON> VedorStandardCommands();
// Menu 16577.
ui::CMenu BillsMenu();
// The parameters menu's six entries, made on the first call.
const std::vector<PTX_PARAM_MENU_ENTRY>& BillsParameterMenu();

class CCoRachunkiSvc : public CComPtxService {
 public:
  CCoRachunkiSvc();
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override;
  bool GetModuleMenu(ui::CMenu* menu) override;
  // The six entries; the popup "&Operacje" (1) receives the menu.
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* popupPosition) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
};
HRESULT CreateRachunkiSvc(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
