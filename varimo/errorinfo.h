// One entry of an object's or a dialog's error list.
#pragma once

#include <string>

#include "platform/com/variant.h"

namespace ui {
class CWnd;
}  // namespace ui

// One error of an object or a dialog, tied to a control.
struct PTX_OBJECT_ERROR_INFO {
  LONG nCtrlId = -1;             // the control; -1 none
  LONG nTemplateId = 0;          // the dialog template of the page that holds the control
  std::wstring strMessage = L"Błąd";
  std::wstring strTitle;
  ui::CWnd* pWnd = nullptr;      // the window that holds the control; null: the dialog
  UINT nIconId = 32513;          // 32513 error, 32515 warning
  LONG nMarker = 0;              // 1: the control is marked with more emphasis
  com::Variant vData;            // a VT_I4 names a page index
  HRESULT hr = E_FAIL;

  void CopyFrom(const PTX_OBJECT_ERROR_INFO& other) { *this = other; }
  // Same place and same message.
  bool SameAs(const PTX_OBJECT_ERROR_INFO& other) const {
    return nCtrlId == other.nCtrlId && nTemplateId == other.nTemplateId && strMessage == other.strMessage;
  }
};
