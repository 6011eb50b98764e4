#include "base/service/commop.h"

#include <memory>

#include "base/object/object.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "varimo/errors.h"
#include "varimo/grid_cnt.h"

std::wstring ErrorText(HRESULT hr, IUnknown* object, REFIID iid) {
  if (object) return CGetErrorInfo(hr, object, iid).Description();
  std::wstring d = com::take_error_description();
  return d.empty() ? varimo::message_text(hr) : d;
}

void CPtxGridViewCommOpHelper::SetObjectClass(UINT index, REFCLSID clsid, const VARIANT& creation) {
  if (index >= PTX_OBJECT_CLASSES) throw com::com_error(E_INVALIDARG, L"Numer klasy obiektu poza zakresem 0-15.");
  classes_[index] = PTX_OBJECT_CLASS{clsid, com::Variant(creation)};
}

const PTX_OBJECT_CLASS* CPtxGridViewCommOpHelper::GetObjectClass(UINT index) const {
  if (index >= PTX_OBJECT_CLASSES || !classes_[index]) return nullptr;
  return &*classes_[index];
}

bool CPtxGridViewCommOpHelper::HandlesClass(REFCLSID clsid) const {
  for (const auto& c : classes_)
    if (c && c->clsid == clsid) return true;
  return false;
}

bool CPtxGridViewCommOpHelper::IsRefreshClass(REFCLSID clsid) const {
  for (const CLSID& c : refresh_)
    if (c == clsid) return true;
  return false;
}

std::optional<UINT> CPtxGridViewCommOpHelper::ClassOfCommand(UINT command) const {
  if (command < ID_PTX_OBJECT_NEW || command >= ID_PTX_OBJECT_DUPLICATE + PTX_OBJECT_CLASSES) return std::nullopt;
  const UINT index = command & 0xF;
  if (!GetObjectClass(index)) return std::nullopt;
  return index;
}

HRESULT CPtxGridViewCommOpHelper::CreateObject(UINT classIndex, com::ComPtr<IPtxItem>* item) {
  const PTX_OBJECT_CLASS* c = GetObjectClass(classIndex);
  if (!c) return com::set_error_info(E_INVALIDARG, L"Lista nie zna klasy obiektu o tym numerze.");
  com::ComPtr<IUnknown> obj;
  HRESULT hr = CoCreateInstance(c->clsid, nullptr, CLSCTX_ALL, IID_IUnknown, obj.put_void());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = OleRun(obj.get()))) return hr;
  if (IUnknown* service = OpService()) {
    com::ComPtr<IPtxSourceService> wants;
    if (SUCCEEDED(obj->QueryInterface(iid_of<IPtxSourceService>(), wants.put_void())) && wants)
      wants->SetSourceService(service);
  }
  return obj->QueryInterface(IID_IPtxItem, item->put_void());
}

HRESULT CPtxGridViewCommOpHelper::LoadObject(UINT classIndex, const VARIANT& id, com::ComPtr<IPtxItem>* item) {
  HRESULT hr = CreateObject(classIndex, item);
  if (FAILED(hr)) return hr;
  hr = (*item)->Load(OpInstance(), id);
  if (FAILED(hr)) {
    ShowError(OpWindow(), hr, item->get(), IID_IPtxItem);
    item->reset();
  }
  return hr;
}

namespace {

com::ComPtr<IPtxItemView> view_of(IPtxItem* item) {
  com::ComPtr<IPtxItemView> v;
  if (item) item->QueryInterface(IID_IPtxItemView, v.put_void());
  return v;
}

void saved_id(IPtxItem* item, VARIANT* out) {
  if (!out) return;
  VariantClear(out);
  com::ComPtr<IPtxData> data;
  if (item && SUCCEEDED(item->QueryInterface(IID_IPtxData, data.put_void())) && data) data->GetId(out);
}

}  // namespace

HRESULT CPtxGridViewCommOpHelper::NewObject(UINT classIndex, VARIANT* newId) {
  const PTX_OBJECT_CLASS* c = GetObjectClass(classIndex);
  return DoNew(classIndex, c ? static_cast<const VARIANT&>(c->creation) : com::Variant(), newId);
}

HRESULT CPtxGridViewCommOpHelper::NewObject(UINT command, const VARIANT& creation) {
  if (command < ID_PTX_OBJECT_NEW || command >= ID_PTX_OBJECT_NEW + PTX_OBJECT_CLASSES) return E_INVALIDARG;
  return DoNew(command - ID_PTX_OBJECT_NEW, creation, nullptr);
}

// Creates the object of a class, lets prepare() fill it (New or CopyAsNew),
// opens its window and, when it was saved, adds its row to the grid.
HRESULT CPtxGridViewCommOpHelper::CreateAndOpen(UINT classIndex, const std::function<HRESULT(IPtxItem*)>& prepare,
                                                VARIANT* newId) {
  com::ComPtr<IPtxItem> item;
  HRESULT hr = CreateObject(classIndex, std::addressof(item));
  if (FAILED(hr)) {
    ShowError(OpWindow(), hr);
    return hr;
  }
  hr = prepare(item.get());
  if (hr != S_OK) {
    if (FAILED(hr)) ShowError(OpWindow(), hr, item.get(), IID_IPtxItem);
    return hr;
  }
  auto view = view_of(item.get());
  if (!view) return E_NOINTERFACE;
  hr = view->OpenView(OpWindowObject().get(), OpInstance());
  if (FAILED(hr)) {
    ShowError(OpWindow(), hr, view.get(), IID_IPtxItemView);
    return hr;
  }
  if (hr == S_OK) {
    com::Variant id;
    saved_id(item.get(), &id);
    if (CBaseGrid* g = OpGrid(); g && id.vt == VT_I4) g->PostAdd(id);
    if (newId) VariantCopy(newId, &id);
  }
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::DoNew(UINT index, const VARIANT& creation, VARIANT* newId) {
  return CreateAndOpen(index, [&](IPtxItem* item) { return item->New(OpInstance(), creation); }, newId);
}

HRESULT CPtxGridViewCommOpHelper::RunOnRow(UINT classIndex, const VARIANT& id,
                                           const std::function<HRESULT(IPtxItemView*)>& operation) {
  com::ComPtr<IPtxItem> item;
  HRESULT hr = LoadObject(classIndex, id, std::addressof(item));
  if (FAILED(hr)) return hr;
  auto view = view_of(item.get());
  if (!view) return E_NOINTERFACE;
  hr = operation(view.get());
  if (FAILED(hr)) ShowError(OpWindow(), hr, view.get(), IID_IPtxItemView);
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::EditObject(const VARIANT& id, UINT command) {
  if (command < ID_PTX_OBJECT_EDIT || command >= ID_PTX_OBJECT_EDIT + PTX_OBJECT_CLASSES) return E_INVALIDARG;
  HRESULT hr = RunOnRow(command - ID_PTX_OBJECT_EDIT, id, [&](IPtxItemView* view) {
    return view->OpenView(OpWindowObject().get(), OpInstance());
  });
  if (hr == S_OK)
    if (CBaseGrid* g = OpGrid()) g->PostEdit(id);
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::DeleteObject(const VARIANT& id, UINT classIndex) {
  HRESULT hr = RunOnRow(classIndex, id, [&](IPtxItemView* view) {
    return view->DeleteWithConfirmation(OpWindowObject().get(), OpInstance());
  });
  if (hr == S_OK)
    if (CBaseGrid* g = OpGrid()) g->PostDel(id);
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::PrintObject(const VARIANT& id, UINT classIndex) {
  return RunOnRow(classIndex, id, [&](IPtxItemView* view) { return view->Print(OpWindowObject().get(), OpInstance()); });
}

HRESULT CPtxGridViewCommOpHelper::ShowObject(const VARIANT& id, UINT classIndex) {
  return RunOnRow(classIndex, id,
                  [&](IPtxItemView* view) { return view->ShowModalView(OpWindowObject().get(), OpInstance()); });
}

HRESULT CPtxGridViewCommOpHelper::DuplicateObject(const VARIANT& id, UINT classIndex, VARIANT* newId) {
  return CreateAndOpen(classIndex, [&](IPtxItem* item) { return item->CopyAsNew(OpInstance(), id); }, newId);
}

HRESULT CPtxGridViewCommOpHelper::OnObjectChanged(LONG kind, REFCLSID clsid, const VARIANT& id) {
  const bool all = clsid == GUID_NULL;
  if (!all && IsRefreshClass(clsid) && !HandlesClass(clsid)) return OpRefreshAll();
  if (!all && !HandlesClass(clsid)) return S_OK;
  CBaseGrid* g = OpGrid();
  const bool noId = id.vt == VT_EMPTY || id.vt == VT_NULL;
  if (!g || kind == PTX_CHANGE_REFRESH || noId) return OpRefreshAll();
  switch (kind) {
    case PTX_CHANGE_ADDED:
    case PTX_CHANGE_CHANGED:
      return g->PostEdit(id);
    case PTX_CHANGE_DELETED:
      g->PostDel(id);
      return S_OK;
    default:
      return OpRefreshAll();
  }
}

void CPtxGridViewCommOpHelper::ShowError(ui::CWnd* parent, HRESULT hr, IUnknown* object, REFIID iid) {
  ShowMessage(parent, ErrorText(hr, object, iid), L"Błąd");
}

void CPtxGridViewCommOpHelper::ShowMessage(ui::CWnd* parent, std::wstring_view text, std::wstring_view caption) {
  com::ComPtr<IPtxInstance> inst;
  if (IUnknown* i = OpInstance(); i && SUCCEEDED(i->QueryInterface(IID_IPtxInstance, inst.put_void())) && inst) {
    if (SUCCEEDED(inst->ShowMessage(com::Bstr(caption), com::Bstr(text), parent ? parent->GetSafeHwnd() : nullptr)))
      return;
  }
  ui::ShowMessageBox(parent, text, caption, MB_OK | MB_ICONERROR);
}

// ---- row operations on the current row

namespace {

com::Variant CurrentId(CBaseGrid* grid) {
  com::Variant id;
  if (grid) grid->GetID(&id);
  return id;
}

}  // namespace

HRESULT CPtxGridViewCommOpHelper::OnNewObject(UINT classIndex) {
  com::Variant id;
  HRESULT hr = NewObject(classIndex, &id);
  OpRowsChanged();
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::OnEditObject(UINT classIndex) {
  com::Variant id = CurrentId(OpGrid());
  if (id.is_empty()) return S_FALSE;
  return EditObject(id, ID_PTX_OBJECT_EDIT + classIndex);
}

HRESULT CPtxGridViewCommOpHelper::OnDeleteObject(UINT classIndex) {
  com::Variant id = CurrentId(OpGrid());
  if (id.is_empty()) return S_FALSE;
  HRESULT hr = DeleteObject(id, classIndex);
  OpRowsChanged();
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::OnPrintObject(UINT classIndex) {
  com::Variant id = CurrentId(OpGrid());
  if (id.is_empty()) return S_FALSE;
  return PrintObject(id, classIndex);
}

HRESULT CPtxGridViewCommOpHelper::OnShowObject(UINT classIndex) {
  com::Variant id = CurrentId(OpGrid());
  if (id.is_empty()) return S_FALSE;
  return ShowObject(id, classIndex);
}

HRESULT CPtxGridViewCommOpHelper::OnDuplicateObject(UINT classIndex) {
  com::Variant id = CurrentId(OpGrid());
  if (id.is_empty()) return S_FALSE;
  com::Variant nid;
  HRESULT hr = DuplicateObject(id, classIndex, &nid);
  OpRowsChanged();
  return hr;
}

HRESULT CPtxGridViewCommOpHelper::RunRowCommand(UINT command) {
  auto index = ClassOfCommand(command);
  if (!index) return E_INVALIDARG;
  switch (command & ~0xFu) {
    case ID_PTX_OBJECT_NEW: return OnNewObject(*index);
    case ID_PTX_OBJECT_EDIT: return OnEditObject(*index);
    case ID_PTX_OBJECT_DELETE: return OnDeleteObject(*index);
    case ID_PTX_OBJECT_PRINT: return OnPrintObject(*index);
    case ID_PTX_OBJECT_SHOW: return OnShowObject(*index);
    case ID_PTX_OBJECT_DUPLICATE: return OnDuplicateObject(*index);
    default: return E_INVALIDARG;
  }
}

BOOL CPtxGridViewCommOpHelper::OnRowCommandMsg(ui::CmdMsg& msg) {
  if (!ClassOfCommand(msg.id)) return FALSE;
  if (msg.probe) return TRUE;
  if (msg.code == CN_UPDATE_COMMAND_UI) {
    const bool needsRow = (msg.id & ~0xFu) != ID_PTX_OBJECT_NEW;
    if (msg.cmdUI) msg.cmdUI->Enable(!needsRow || !CurrentId(OpGrid()).is_empty());
    return TRUE;
  }
  if (msg.code == CN_COMMAND) {
    RunRowCommand(msg.id);
    return TRUE;
  }
  return FALSE;
}
