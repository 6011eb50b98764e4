// CRateControlsBinder: shows statutory rates in the controls of a dialog, by
// rate name, through the host's rates service (one instance made with the
// binder and kept for its life). A binder whose service could not be made
// refuses every operation with E_NOINTERFACE; a reading that fails leaves
// its control as it was and returns the failure.
#pragma once

#include <string>
#include <vector>

#include "host/itf/itf.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/ui/wnd.h"

// One bound control.
struct PTX_RATE_CONTROL {
  UINT nCtrlId;
  const wchar_t* lpszName;
  const wchar_t* lpszCaption;
  const wchar_t* lpszUnit;
  LONG nDecimals;
  LONG nValueType;            // 0 amount or percent, 1 yes/no, 2 integer or choice, 4 text
  BYTE bFlag;
  const wchar_t* lpszChoices; // lines "value TAB text LF"; null: none
  LONG nPeriodFlag;
};

class CRateControlsBinder {
 public:
  // Makes the service (CLSCTX 0x17, OleRun). A failure other than
  // E_NOINTERFACE is thrown as com_error.
  CRateControlsBinder();
  ~CRateControlsBinder();
  CRateControlsBinder(const CRateControlsBinder&) = delete;
  CRateControlsBinder& operator=(const CRateControlsBinder&) = delete;

  bool HasService() const { return service_ != nullptr; }
  IStatutoryRates* GetService() const { return service_.get(); }

  // Keeps the rows, the window and the two host objects, and puts the
  // provider's database connection into the service.
  HRESULT Attach(const PTX_RATE_CONTROL* rows, int count, ui::CWnd* dialog, IUnknown* provider,
                 IUnknown* second = nullptr);
  // Keeps the date and shows every row's value at it, in row order; stops
  // at the first failing row.
  HRESULT SetDate(DATE date);
  DATE GetDate() const { return date_; }
  // The service's editor of the control's rate, then the value at the
  // binder's date in the control; E_FAIL for a control without a row.
  HRESULT FillControl(UINT controlId);
  // Stores the values changed through the editor (the service's commit with 1).
  HRESULT ReloadRates();

  // The text a value shows in the control of the row.
  static std::wstring FormatValue(const PTX_RATE_CONTROL& row, const VARIANT& value);

 private:
  const PTX_RATE_CONTROL* Row(UINT controlId) const;
  HRESULT Show(const PTX_RATE_CONTROL& row);

  com::ComPtr<IStatutoryRates> service_;
  std::vector<PTX_RATE_CONTROL> rows_;
  ui::CWnd* dialog_ = nullptr;
  com::ComPtr<IUnknown> provider_;
  com::ComPtr<IUnknown> second_;
  com::ComPtr<IUnknown> connection_;
  DATE date_ = 0;
};
