// The payroll-list commands of the payouts window: the generation wizard in
// its five modes, the list's edit and show windows, its deletion, approval
// and the cancellation of it, and the payroll-list register.
#include "base/object/errorlist.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "base/service/stateguard.h"
#include "host/itf/item.h"
#include "payroll/components/probes.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/lists/lista.h"
#include "payroll/lists/lpewid.h"
#include "payroll/payouts/payouts.h"
#include "payroll/payouts/pickdlg.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/errors.h"

namespace payroll::payouts {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using namespace ids;

namespace {

// The class of the notification that tells every list window that lists
// and payouts were generated.
constexpr CLSID kGeneratedNotification = make_guid("{49872439-35ED-4B02-9502-A3829799E359}");
// A failure code, so the callers show it, unlike the 1 that RunGenerationWizard returns for a
// cancelled pick.
constexpr HRESULT kRefusedBulk = static_cast<HRESULT>(0x80041315);
constexpr LONG kBulkFunction = 28;
constexpr LONG kOpRegister = 4135;
constexpr LONG kDeleteRights[] = {4131, 4130, 4124, 4123};

// Creates the payroll-list object and brings it into the running state before asking for its
// interface. Each step throws on failure, so callers stay inside com::guard, which turns the throw
// into an HRESULT.
ComPtr<IPtxItem> MakeList() {
  ComPtr<IUnknown> made;
  com::throw_if_failed(
      CoCreateInstance(lists::CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IUnknown, made.put_void()));
  com::throw_if_failed(OleRun(made.get()));
  ComPtr<IPtxItem> item;
  com::throw_if_failed(made->QueryInterface(IID_IPtxItem, item.put_void()));
  return item;
}

}  // namespace

void CWyplatyQvSvcView::MapPayrollListCommands() {
  for (UINT command : {kNewPayoutsFromContracts, kNewFreeList, kNewFreePayouts, kNewListsInBulk})
    MapCommand(command, [this, command] {
      // The mode is the distance from 13312: 13313 gives 1, 13314 gives 2, 13315 gives 3 and 13321
      // gives 9, which lands in the wizard's default branch.
      const HRESULT hr = RunGenerationWizard(static_cast<LONG>(command - kNewListFromContracts));
      if (FAILED(hr)) ShowError(this, hr);
    });
  MapCommand(kEditPayrollList, [this] { OnEditPayrollList(); });
  MapCommand(kShowPayrollList, [this] { OnShowPayrollList(); });
  MapCommand(kDeletePayrollList, [this] { OnDeletePayrollList(); });
  MapCommand(kApprovePayrollList, [this] { OnApprovePayrollList(); });
  MapCommand(kCancelApproval, [this] { OnCancelApproval(); });
  MapCommand(kPayrollListRegister, [this] { OnPayrollListRegister(); });
}

// The class index is taken as the wizard mode without conversion.
HRESULT CWyplatyQvSvcView::NewObject(UINT classIndex, VARIANT*) {
  const HRESULT hr = RunGenerationWizard(static_cast<LONG>(classIndex));
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

HRESULT CWyplatyQvSvcView::GetCurrentListId(LONG* id) {
  if (!id) return E_POINTER;
  if (auto* panel = Filter()) {
    const LONG chosen = panel->State().list;
    if (chosen != kNotSet && chosen != kNone) {
      *id = chosen;
      return S_OK;
    }
  }
  Variant list;
  Variant row;
  CBaseGrid* grid = GetGrid();
  // row only proves that the grid has a current row; the id comes from its lp_Id, and an empty or
  // null value gives E_FAIL with the output untouched.
  if (!grid || !grid->GetID(&row) || !grid->GetCurrentRowValue(L"lp_Id", &list) || list.is_empty_or_null())
    return E_FAIL;
  *id = list.to_long();
  return S_OK;
}

// Opens the chooser on the current list, or on kNone when there is none. The output is written
// only after OK, so callers must test the result before they use the id.
HRESULT CWyplatyQvSvcView::PickPayrollList(const std::wstring& title, LONG* id) {
  if (!id) return E_POINTER;
  LONG current = kNone;
  if (FAILED(GetCurrentListId(&current))) current = kNone;
  CListaPlacWyborDlg dlg(GetInstanceUnknown(), current, title, this);
  if (dlg.DoModal() != IDOK) return E_FAIL;
  *id = dlg.m_nList;
  return S_OK;
}

HRESULT CWyplatyQvSvcView::PickPayrollListAndPaySet(LONG* list, LONG* paySet) {
  if (!list || !paySet) return E_POINTER;
  LONG current = kNone;
  if (FAILED(GetCurrentListId(&current))) current = kNone;
  CLpZpWyborDlg dlg(GetInstanceUnknown(), current, kNone, this);
  if (dlg.DoModal() != IDOK) return E_FAIL;
  *list = dlg.m_nList;
  *paySet = dlg.m_nPaySet;
  return S_OK;
}

// Asks for what the mode needs before the sheet opens: mode 0 a template, mode 2 a template and a
// pay set, mode 1 a list, mode 3 a list and a pay set. Other modes pick nothing and need the bulk
// function allowed. What was not picked reaches the sheet as 0.
HRESULT CWyplatyQvSvcView::RunGenerationWizard(LONG mode) {
  return com::guard([&]() -> HRESULT {
    IUnknown* instance = GetInstanceUnknown();
    LONG list = 0, templ = 0, paySet = 0, key = 30010;
    switch (mode) {
      case 0:
        // 1 equals S_FALSE, so FAILED is false for a cancel and callers stay quiet.
        if (FAILED(ChooseListTemplate(&templ))) return 1;
        break;
      case 2:
        key = 30011;
        if (FAILED(ChooseListTemplateAndPaySet(&templ, &paySet))) return 1;
        break;
      case 1:
        key = 30012;
        if (FAILED(PickPayrollList(L"Generowanie wypłat - wybór listy płac", &list))) return 1;
        break;
      case 3:
        key = 30013;
        if (FAILED(PickPayrollListAndPaySet(&list, &paySet))) return 1;
        break;
      default:
        if (QueryOperationAllowed(instance, kBulkFunction) < 0) return kRefusedBulk;
        break;
    }
    const LONG watermark = QuerySkin(instance, key, -1);
    // Declared before the sheet, so it is destroyed after it and spans the modal run and the
    // notification.
    HostStateGuard guard(HostStateGuard::CurrentWindow(instance).get());
    genwizard::CWyplatyGenSheet sheet(mode, ComPtr<IUnknown>(instance), list, templ, paySet, nullptr, 0, watermark);
    // A constructor cannot return an error, so the sheet keeps its setup result, which has to be
    // tested before DoModal.
    if (FAILED(sheet.GetSetupResult())) return sheet.GetSetupResult();
    // Only a finished wizard sends the notification; closing it otherwise still returns S_OK, and
    // a host without IPtxInstance is passed over.
    if (sheet.DoModal() == genwizard::kFinished) {
      ComPtr<IPtxInstance> host;
      if (instance && SUCCEEDED(instance->QueryInterface(IID_IPtxInstance, host.put_void())) && host)
        com::throw_if_failed(host->NotifyObjectsChanged(kGeneratedNotification, 0, Variant::null()));
    }
    return S_OK;
  });
}

HRESULT CWyplatyQvSvcView::OnPayrollListRegister() {
  IUnknown* instance = GetInstanceUnknown();
  if (FAILED(CheckOperationRight(instance, kOpRegister, GetSafeHwnd()))) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    lists::CLpEwidDlg dlg(instance, nullptr);
    dlg.DoModal();
    // The dialog's own result is not used: a chosen id above 0 decides whether the filter changes.
    const LONG chosen = dlg.ChosenListId();
    if (chosen <= 0) return S_OK;
    auto* panel = Filter();
    // SelectPayrollList refuses a list outside the filter's current period; the user is then told
    // and the chosen list stays as it was.
    if (!panel || !panel->SelectPayrollList(chosen))
      ShowMessage(this, L"Nie udało się ustawić filtra na wybraną listę płac.");
    return S_OK;
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

HRESULT CWyplatyQvSvcView::OnEditPayrollList() {
  LONG id = 0;
  if (FAILED(PickPayrollList(L"Popraw listę płac - wybór listy płac", &id))) return S_FALSE;
  // Kept outside the guard so that ShowError can still be given the object when Load has failed.
  ComPtr<IPtxItem> item;
  HRESULT hr = com::guard([&] {
    item = MakeList();
    ComPtr<IUnknown> factory;
    com::throw_if_failed(GetInstanceUnknown()->QueryInterface(IID_IPtxDataFactory, factory.put_void()));
    return item->Load(factory.get(), Variant(int32_t{id}));
  });
  // Only S_OK opens the window; another success code from Load ends here and is returned without a
  // message.
  if (hr == S_OK) {
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    hr = view ? view->OpenView(GetSite(), GetInstanceUnknown()) : E_NOINTERFACE;
  }
  if (FAILED(hr)) ShowError(this, hr, item.get(), IID_IPtxItem);
  return hr;
}

namespace {

// Shows the failure through the host instance's message under the caption.
void TellHost(IUnknown* instance, HWND owner, const wchar_t* caption, HRESULT hr) {
  ComPtr<IPtxInstance> host;
  if (!instance || FAILED(instance->QueryInterface(IID_IPtxInstance, host.put_void())) || !host) return;
  const CGetErrorInfo why(hr);
  host->ShowMessage(Bstr(caption).get(), Bstr(why.Description()).get(), owner);
}

}  // namespace

// Unlike in OnEditPayrollList, the view runs modally inside the guard, so the item and the view
// are held until it closes, and failures go to the host's message.
HRESULT CWyplatyQvSvcView::OnShowPayrollList() {
  LONG id = 0;
  if (FAILED(PickPayrollList(L"Pokaż listę płac - wybór listy płac", &id))) return S_FALSE;
  const HRESULT hr = com::guard([&] {
    ComPtr<IPtxItem> item = MakeList();
    ComPtr<IUnknown> factory;
    com::throw_if_failed(GetInstanceUnknown()->QueryInterface(IID_IPtxDataFactory, factory.put_void()));
    com::throw_if_failed(item->Load(factory.get(), Variant(int32_t{id})));
    ComPtr<IPtxItemView> view;
    com::throw_if_failed(item->QueryInterface(IID_IPtxItemView, view.put_void()));
    return view->ShowModalView(nullptr, GetInstanceUnknown());
  });
  if (FAILED(hr)) TellHost(GetInstanceUnknown(), GetSafeHwnd(), L"Pokaż listę płac", hr);
  return hr;
}

HRESULT CWyplatyQvSvcView::OnDeletePayrollList() {
  LONG id = 0;
  if (FAILED(PickPayrollList(L"Usuń listę płac - wybór listy płac", &id))) return S_FALSE;
  // No is the default button, so pressing Enter at once does not delete.
  if (::ui::ShowMessageBox(this, L"Czy usunąć listę płac?", L"", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return S_FALSE;
  IUnknown* instance = GetInstanceUnknown();
  const HRESULT hr = com::guard([&]() -> HRESULT {
    HostStateGuard guard(HostStateGuard::CurrentWindow(instance).get());
    // The rights are checked before anything is deleted; the first answer other than S_OK ends the
    // command with S_FALSE, which shows no failure message here.
    for (LONG right : kDeleteRights)
      if (CheckOperationRight(instance, right, GetSafeHwnd()) != S_OK) return S_FALSE;
    com::throw_if_failed(DeletePayrollListById(instance, id, true));
    return S_OK;
  });
  if (FAILED(hr)) TellHost(instance, GetSafeHwnd(), L"Usuń listę płac", hr);
  return hr;
}

// One path for approval and its cancellation: the flag selects the title, the method and the error
// caption. An object without IListaPlacPQV gives E_NOINTERFACE, which is reported like other
// failures.
HRESULT CWyplatyQvSvcView::RunApproval(bool approve) {
  LONG id = 0;
  const wchar_t* title = approve ? L"Zatwierdź listę płac - wybór listy płac"
                                 : L"Anuluj zatwierdzenie listy płac - wybór listy płac";
  if (FAILED(PickPayrollList(title, &id))) return S_FALSE;
  IUnknown* instance = GetInstanceUnknown();
  const HRESULT hr = com::guard([&] {
    ComPtr<IUnknown> factory;
    com::throw_if_failed(instance->QueryInterface(IID_IPtxDataFactory, factory.put_void()));
    ComPtr<IListaPlacPQV> list = MakeList().query<IListaPlacPQV>();
    if (!list) return E_NOINTERFACE;
    return approve ? list->Zatwierdz(factory.get(), id) : list->AnulujZatwierdzenie(factory.get(), id);
  });
  if (FAILED(hr))
    TellHost(instance, GetSafeHwnd(), approve ? L"Zatwierdzanie listy płac" : L"Anulowanie zatwierdzenia listy płac",
             hr);
  return hr;
}

}  // namespace payroll::payouts
