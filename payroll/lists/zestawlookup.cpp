/*
 * Lets a user pick a pay-set template in a modal window and offers that choice to automation
 * callers. A late-bound call goes from Invoke to Display, which gives the window its host instance
 * and runs it; OnSaveData stores the current row's id and name, and Display copies them out only
 * after OK. The links create a separate template object for each action, open its own window, and
 * then bring the grid up to date. The instance must be set before the window is run, because the
 * connection, skin, links and error messages all depend on it.
 */
#include "payroll/lists/zestawlookup.h"

#include <cwctype>

#include "base/object/connection.h"
#include "base/service/commop.h"
#include "host/itf/item.h"
#include "host/itf/itf.h"
#include "payroll/lists/grids.h"
#include "payroll/lists/szablonzp.h"
#include "platform/com/aggregated.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"

namespace payroll::lists {

using com::ComPtr;
using com::Variant;
using ::ui::Kind;
namespace zl = zplookup;

namespace {

::ui::DialogTemplate LookupTemplate() {
  ::ui::DialogTemplate t;
  t.caption = zl::kCaption;
  t.rect = {0, 0, 420, 260};
  auto link = [](UINT id, const wchar_t* text, int left) {
    // Each link is 40 units wide, so lefts of 10, 55 and 100 give spans 10-50, 55-95 and 100-140
    // with gaps of 5, all within the height of the strip.
    return ::ui::DialogItem(Kind::Hyperlink, id, text, 0, RECT{left, 4, left + 40, 14});
  };
  t.controls = {{Kind::Static, zl::kStrip, L"", 0, RECT{0, 0, 420, 18}},
                link(zl::kAdd, L"Dodaj", 10),
                link(zl::kEdit, L"Popraw", 55),
                link(zl::kShow, L"Pokaż", 100),
                {Kind::Static, zl::kGrid, L"", 0, RECT{10, 22, 410, 230}},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, RECT{250, 238, 300, 252}},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, RECT{305, 238, 355, 252}},
                {Kind::Button, ID_HELP, L"Pomoc", 0, RECT{360, 238, 410, 252}}};
  return t;
}

}  // namespace

// ---- the window ----

CZestawyLookupDlg::CZestawyLookupDlg(::ui::CWnd* parent) : CPtxDialog(LookupTemplate(), parent) {
  SetColorWindowBkgnd(zl::kStrip);
  SetFlxProfileSection(L"CZestawyLookupDlg");
  MapControl(zl::kAdd, HLN_CLICKED, [this] { OnAdd(); });
  MapControl(zl::kEdit, HLN_CLICKED, [this] { OnEdit(); });
  MapControl(zl::kShow, HLN_CLICKED, [this] { OnShow(); });
}

CZestawyLookupDlg::~CZestawyLookupDlg() = default;

// Call this before DoModal: OnInitDialog reads the instance once to set up the skin and the
// connection.
void CZestawyLookupDlg::SetInstance(IPtxInstance* instance) { instance_ = instance; }

// The order matters: the container gets its connection first, then its column setup and title,
// then the control it sits on, and only then reads rows.
BOOL CZestawyLookupDlg::OnInitDialog() {
  if (instance_) {
    ComPtr<IUnknown> skin;
    const HRESULT hr = instance_->QueryInterface(iid_of<IPtxSkin>(), skin.put_void());
    // A host without a skin is accepted and SetSkin gets null; any other failure stops the window
    // from opening.
    if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
    SetSkin(skin.get());
    if (ComPtr<db::Connection> c = pavento::FactoryConnection(instance_.get())) {
      LONG user = 0;
      ComPtr<IHostUserInfo> info;
      // The user id stays 0 when the host offers no IHostUserInfo.
      if (SUCCEEDED(instance_->QueryInterface(IID_IHostUserInfo, info.put_void())) && info) info->GetUserId(&user);
      cnt_.SetConnection(c.get(), user);
    }
  }
  const BOOL result = CPtxDialog::OnInitDialog();
  com::throw_if_failed(ConfigureGrid(cnt_, ZestawyLookupGrid(), instance_.get()));
  cnt_.SetTitle(zl::kCaption);
  cnt_.Init(GetDlgItem(zl::kGrid));
  if (instance_) com::throw_if_failed(cnt_.Refresh());
  return result;
}

// Returns false when there is no grid, no current row, or an empty or null id, and then leaves *id
// untouched.
bool CZestawyLookupDlg::CurrentId(LONG* id) const {
  Variant current;
  if (!Grid() || !Grid()->GetID(&current) || current.is_empty_or_null()) return false;
  *id = current.to_long();
  return true;
}

// The error added here is what keeps the window open after OK; the early return leaves the chosen
// id and name as they were.
void CZestawyLookupDlg::OnSaveData(CPtxDataExchange& dx) {
  LONG id = 0;
  if (!CurrentId(&id)) {
    dx.AddError(zl::kGrid, zl::kNoneChosen);
    return;
  }
  chosenId_ = id;
  Variant name;
  if (cnt_.GetValueFromCurrentRow(L"zpl_Nazwa", &name)) chosenName_ = name;
}

void CZestawyLookupDlg::Report(HRESULT hr, IUnknown* object, REFIID iid) {
  const std::wstring text = ErrorText(hr, object, iid);
  if (instance_)
    instance_->ShowMessage(com::Bstr(zl::kErrorTitle).get(), com::Bstr(text).get(), GetSafeHwnd());
}

// The steps are chained with ||, so the first failure ends them and the caller sees just null.
// OleRun comes before the query so that the object is running when its interface is asked for.
ComPtr<IPtxItem> CZestawyLookupDlg::NewObject() const {
  ComPtr<IUnknown> object;
  ComPtr<IPtxItem> item;
  if (FAILED(CoCreateInstance(CLSID_CoSzablonZP, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void())) ||
      FAILED(OleRun(object.get())) || FAILED(object->QueryInterface(IID_IPtxItem, item.put_void()))) {
    com::take_error_description();
    return nullptr;
  }
  return item;
}

// A missing instance and a host without IPtxDataFactory both come out as null, so the links need
// to test one pointer only.
ComPtr<IUnknown> CZestawyLookupDlg::DataFactory() const {
  ComPtr<IUnknown> factory;
  if (instance_ && FAILED(instance_->QueryInterface(IID_IPtxDataFactory, factory.put_void()))) return nullptr;
  return factory;
}

void CZestawyLookupDlg::OnAdd() {
  ComPtr<IUnknown> factory = DataFactory();
  ComPtr<IPtxItem> item = factory ? NewObject() : nullptr;
  if (!item) return;
  HRESULT hr = item->New(factory.get(), Variant(int32_t{0}));
  if (FAILED(hr)) return Report(hr, item.get(), IID_IPtxItem);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  if (!view) return;
  if (FAILED(hr = view->OpenView(nullptr, instance_.get()))) return Report(hr, view.get(), IID_IPtxItemView);
  VARIANT id;
  VariantInit(&id);
  ComPtr<IPtxDataSet> data = item.query<IPtxDataSet>();
  // With a usable VT_I4 id the one new row is posted to the grid; otherwise the whole list is read
  // again.
  if (data && SUCCEEDED(data->GetId(&id)) && id.vt == VT_I4 && Grid()) {
    Grid()->PostAdd(id);
  } else {
    com::throw_if_failed(cnt_.Refresh());
  }
  VariantClear(&id);
}

// Load and Edit share one hr, so a failure of either is reported in the same place and returns
// before CancelEdit. Once Edit has succeeded, each path below reaches CancelEdit, even when there
// is no view or it fails to open; an early return added there would leave the template in edit.
void CZestawyLookupDlg::OnEdit() {
  LONG id = 0;
  if (!CurrentId(&id)) return;
  ComPtr<IUnknown> factory = DataFactory();
  ComPtr<IPtxItem> item = factory ? NewObject() : nullptr;
  if (!item) return;
  const Variant key(int32_t{id});
  HRESULT hr = item->Load(factory.get(), key);
  // A refused edit (the template locked by another user) is told, and no
  // window opens on it.
  if (SUCCEEDED(hr)) hr = item->Edit();
  if (FAILED(hr)) return Report(hr, item.get(), IID_IPtxItem);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  if (view) {
    hr = view->OpenView(nullptr, instance_.get());
    if (SUCCEEDED(hr)) {
      if (Grid()) Grid()->PostAdd(key);
    } else {
      Report(hr, view.get(), IID_IPtxItemView);
    }
  }
  item->CancelEdit();
}

// The template is loaded without Edit, so showing it takes no lock, and the grid needs no update
// afterwards.
void CZestawyLookupDlg::OnShow() {
  LONG id = 0;
  if (!CurrentId(&id)) return;
  ComPtr<IUnknown> factory = DataFactory();
  ComPtr<IPtxItem> item = factory ? NewObject() : nullptr;
  if (!item) return;
  HRESULT hr = item->Load(factory.get(), Variant(int32_t{id}));
  if (FAILED(hr)) return Report(hr, item.get(), IID_IPtxItem);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  if (view && FAILED(hr = view->ShowModalView(nullptr, instance_.get()))) Report(hr, view.get(), IID_IPtxItemView);
}

// ---- the automation object ----

HRESULT CCoZestawPlacowyLookup::Display(IUnknown* pInstance, VARIANT* vIdZestawu, VARIANT* vNazwa) {
  if (!vIdZestawu || !vNazwa || !pInstance) return E_INVALIDARG;
  // The body runs under com::guard because the window and the variant copy report failures by
  // throwing, and an exception must not cross a COM call.
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxInstance> instance;
    const HRESULT hr = pInstance->QueryInterface(IID_IPtxInstance, instance.put_void());
    // Without a host instance the window could neither fill its grid nor
    // open or report anything.
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !instance)) return E_INVALIDARG;
    if (FAILED(hr)) return hr;
    CZestawyLookupDlg dlg(nullptr);
    dlg.SetInstance(instance.get());
    if (dlg.DoModal() == IDOK) {
      VariantInit(vIdZestawu);
      vIdZestawu->vt = VT_I4;
      vIdZestawu->lVal = dlg.ChosenId();
      VARIANT name;
      VariantInit(&name);
      // The copy goes into a local first: if it fails, the caller's old name has not been cleared
      // yet. After the assignment below the caller owns the string, so the local is not cleared.
      com::throw_if_failed(VariantCopy(&name, &dlg.ChosenName()));
      // This frees the earlier value, so the caller must pass an initialised VARIANT.
      VariantClear(vNazwa);
      *vNazwa = name;
    } else {
      VariantInit(vIdZestawu);
      vIdZestawu->vt = VT_NULL;
    }
    return S_OK;
  });
}

HRESULT CCoZestawPlacowyLookup::GetTypeInfoCount(UINT* count) {
  if (!count) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

HRESULT CCoZestawPlacowyLookup::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

// Names are compared in upper case, so "display" matches too. For {"Display", "x"} the ids become
// {1, DISPID_UNKNOWN} and the result is DISP_E_UNKNOWNNAME, although the first id is valid.
HRESULT CCoZestawPlacowyLookup::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  std::wstring name = names[0] ? names[0] : L"";
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  HRESULT hr = S_OK;
  ids[0] = name == L"DISPLAY" ? zl::kDisplayId : DISPID_UNKNOWN;
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // Display has no named arguments.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT CCoZestawPlacowyLookup::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO* excep, UINT* argErr) {
  if (id != zl::kDisplayId) return DISP_E_MEMBERNOTFOUND;
  // The flags are a bit mask: a call that combines method and property get passes, a pure property
  // get does not.
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (!params) return E_INVALIDARG;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
  // The arguments arrive last first.
  const VARIANT& first = params->rgvarg[2];
  IUnknown* instance = nullptr;
  switch (first.vt) {
    case VT_UNKNOWN:
    // Reading punkVal serves both types, as the union members share storage and IDispatch derives
    // from IUnknown. A null pointer is let through here and refused by Display.
    case VT_DISPATCH: instance = first.punkVal; break;
    case VT_UNKNOWN | VT_BYREF:
    case VT_DISPATCH | VT_BYREF: instance = first.ppunkVal ? *first.ppunkVal : nullptr; break;
    default:
      if (argErr) *argErr = 2;
      return DISP_E_TYPEMISMATCH;
  }
  // Index 1 is the id and index 0 the name. If both are wrong, argErr reports 1, since that one is
  // checked first.
  for (UINT k : {1u, 0u}) {
    if (params->rgvarg[k].vt != (VT_VARIANT | VT_BYREF) || !params->rgvarg[k].pvarVal) {
      if (argErr) *argErr = k;
      return DISP_E_TYPEMISMATCH;
    }
  }
  const HRESULT hr = Display(instance, params->rgvarg[1].pvarVal, params->rgvarg[0].pvarVal);
  // Without an EXCEPINFO the caller gets Display's own code, for example E_INVALIDARG; with one it
  // gets DISP_E_EXCEPTION and finds that code in scode.
  if (FAILED(hr) && excep) {
    *excep = EXCEPINFO{};
    excep->scode = hr;
    return DISP_E_EXCEPTION;
  }
  if (result) VariantInit(result);
  return hr;
}

HRESULT CreateZestawPlacowyLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_aggregatable<CCoZestawPlacowyLookup>(outer, riid, ppv);
}

void CZestawyLookupDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  // The constraints set by the base are dropped and replaced: the grid takes up the extra space,
  // the buttons move with the corner, and the links and strip stay put.
  flex_.Clear();
  flex_.Add(zplookup::kGrid, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::lists
