#include "base/service/objectdlg.h"

#include "base/object/errorlist.h"
#include "base/service/commop.h"
#include "base/service/service.h"

CPtxObjectDlg::CPtxObjectDlg(IUnknown* object, UINT templateId, ui::CWnd* parent)
    : CPtxDialog(templateId, parent), object_(object) {
  if (object) object->QueryInterface(IID_IPtxItem, item_.put_void());
}

CPtxObjectDlg::CPtxObjectDlg(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent)
    : CPtxDialog(std::move(tmpl), parent), object_(object) {
  if (object) object->QueryInterface(IID_IPtxItem, item_.put_void());
}

CPtxObjectDlg::~CPtxObjectDlg() = default;

LONG CPtxObjectDlg::GetObjectState() const {
  LONG state = PTX_STATE_NONE;
  if (item_ && FAILED(item_->GetState(&state))) state = PTX_STATE_NONE;
  return state;
}

BOOL CPtxObjectDlg::OnInitDialog() {
  if (item_) {
    const LONG state = GetObjectState();
    SetReadOnly(state != PTX_STATE_NEW && state != PTX_STATE_EDIT);
  }
  CPtxDialog::OnInitDialog();
  if (std::wstring caption = GetCaption(); !caption.empty()) SetWindowText(caption);
  return TRUE;
}

HRESULT CPtxObjectDlg::Validate() { return item_ ? item_->Validate() : S_OK; }

HRESULT CPtxObjectDlg::OnUpdate() {
  if (!item_) return 0;
  if (!saveOnOK_) return 1;
  CWaitCursor wait;
  return item_->Save();
}

PtxErrorList CPtxObjectDlg::ObjectErrors(HRESULT hr, REFIID iid) {
  com::ComPtr<IPtxObjectErrors> list;
  if (object_ && SUCCEEDED(object_->QueryInterface(IID_IPtxObjectErrors, list.put_void()))) {
    PtxErrorList entries;
    HRESULT result = S_OK;
    if (SUCCEEDED(list->GetErrorEntries(&entries, &result)) && !entries.empty() && result == hr) return entries;
  }
  PTX_OBJECT_ERROR_INFO e;
  e.hr = hr;
  e.strMessage = ErrorText(hr, item_.get(), iid);
  return {e};
}

BOOL CPtxObjectDlg::HandleApply() {
  const LONG state = GetObjectState();
  if (item_ && state != PTX_STATE_NEW && state != PTX_STATE_EDIT) return TRUE;
  if (!SaveData()) return FALSE;
  if (!GetReadOnly()) {
    const HRESULT hr = Validate();
    if (FAILED(hr)) {
      ShowObjectErrors(ObjectErrors(hr, IID_IPtxItem));
      return FALSE;
    }
  }
  if (!BeforeUpdate()) return FALSE;
  const HRESULT hr = OnUpdate();
  if (FAILED(hr)) {
    ShowObjectErrors(ObjectErrors(hr, IID_IPtxItem));
    return FALSE;
  }
  SetModified(FALSE);
  return TRUE;
}
