// The implementation data of the basic payroll: the company's first payout
// month (pd__Podmiot's company row, pd_Typ 0) with the year of opening
// balances a conversion brought over, and each employee's opening balances
// (pr_BO) as a business object.
//
// CCoDaneWdrozeniowe holds no state; each method works on the database of the
// host instance it is given (IPtxDataFactory slot 11). put_DPW stores the
// month under the implementation data's edit lock (type 153, id 1) and, with
// the reset, zeroes the 24 balance columns of every pr_BO row while every
// employee is locked (type 101), all in one transaction: a lock held
// elsewhere (0x80040F19) or a failed statement changes nothing.
//
// CCoDaneWdrozeniowePracownika: data set 0 "DW", pr_BO by pbo_Id with all
// columns; locked under the employee's id (type 101, the lock the reset
// takes); before a save each group's total becomes W + R (NULL parts 0),
// columns found by name.
#pragma once

#include "base/object/answers.h"
#include "base/object/object.h"
#include "platform/com/com.h"

struct IDaneWdrozeniowe : IUnknown {
  // 3: the implementation-data window, modally: S_OK after OK, else S_FALSE.
  virtual HRESULT Show(IUnknown* pInstance) = 0;
  // 4: the first-payout-month window, modally: S_OK after OK, else S_FALSE.
  virtual HRESULT UstawDPW(IUnknown* pInstance) = 0;
  // 5: the first payout month as stored (VT_DATE, VT_NULL when not set).
  virtual HRESULT get_DPW(IUnknown* pInstance, VARIANT* pVal) = 0;
  // 6: stores the month (VT_DATE or VT_R8; else E_INVALIDARG) and, with
  // bZerujBO, zeroes every employee's opening balances.
  virtual HRESULT put_DPW(IUnknown* pInstance, VARIANT newVal, VARIANT_BOOL bZerujBO) = 0;
  // 7: the year of converted opening balances as stored (VT_I4 or VT_NULL).
  virtual HRESULT RokBoZulPav(IUnknown* pInstance, VARIANT* pVal) = 0;

 protected:
  ~IDaneWdrozeniowe() = default;
};
PAVENTO_IID(IDaneWdrozeniowe, "{F3F23D78-7FEA-4FB5-814B-27EF559DF1B6}");

struct IDaneWdrozeniowePracownika : IUnknown {
 protected:
  ~IDaneWdrozeniowePracownika() = default;
};
PAVENTO_IID(IDaneWdrozeniowePracownika, "{B09A57E4-380D-4EF2-A2A5-BB5E534A79EA}");

namespace vedor::payroll {

// Edit-lock types.
inline constexpr LONG kImplementationDataLockType = 153;
inline constexpr LONG kEmployeeLockType = 101;

class CCoDaneWdrozeniowe final : public com::Object<IDaneWdrozeniowe> {
 public:
  HRESULT Show(IUnknown* pInstance) override;
  HRESULT UstawDPW(IUnknown* pInstance) override;
  HRESULT get_DPW(IUnknown* pInstance, VARIANT* pVal) override;
  HRESULT put_DPW(IUnknown* pInstance, VARIANT newVal, VARIANT_BOOL bZerujBO) override;
  HRESULT RokBoZulPav(IUnknown* pInstance, VARIANT* pVal) override;
};
// The module's creator: no aggregation.
HRESULT CreateDaneWdrozeniowe(IUnknown* outer, REFIID riid, void** ppv);

class CCoDaneWdrozeniowePracownika : public CComPtxObjectWith<CComPtxObject, IDaneWdrozeniowePracownika> {
 public:
  CCoDaneWdrozeniowePracownika();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG GetObjectIdForLock() const override;
  LONG ShowDialog(HWND parent) override;
  HRESULT Validate() override;

  // Each group's total made W + R on the data set's current row.
  HRESULT SettleTotals();

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

}  // namespace vedor::payroll
