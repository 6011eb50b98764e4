/*
 * Keeps the choices for creating a bill in two COM objects and gives out factory functions for
 * both. The first object holds its whole state in one CreationParams: the property methods read
 * and write it directly, while Edit lets the dialog work on a copy and takes the copy over after
 * OK. The second holds a row number and two dates and has no dialog. Getters check their out
 * pointers before writing; setters store what they get without a range check.
 */
#include "payroll/bills/params.h"

#include "payroll/bills/paramdlg.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "varimo/dates.h"

namespace payroll::bills {

namespace {

// VARIANT_TRUE is -1, so a C++ true, which converts to 1, must be mapped and not just cast.
VARIANT_BOOL vb(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

class CCoParamTworzeniaRach
    : public com::Object<IParamTworzeniaRach, com::SupportErrorInfo<IParamTworzeniaRach>> {
 public:
  // A new object has no contract: with VT_NULL, get_UmowaDostepna gives VARIANT_FALSE and
  // get_Umowa fails until put_Umowa has been called.
  CCoParamTworzeniaRach() {
    p_.contract = com::Variant::null();
    p_.billDate = GetDateOnly(GDO_DATE, com::local_now());
  }

  HRESULT get_WymusEdycje(VARIANT_BOOL* out) override { return give(out, p_.forceEdit); }
  HRESULT put_WymusEdycje(VARIANT_BOOL v) override { return take(v, &p_.forceEdit); }
  HRESULT get_Umowa(LONG* out) override {
    if (!out) return E_INVALIDARG;
    if (p_.contract.vt != VT_I4) return E_FAIL;
    *out = p_.contract.lVal;
    return S_OK;
  }
  HRESULT put_Umowa(LONG v) override {
    // The int32_t makes the variant a VT_I4, the type by which get_Umowa and get_UmowaDostepna
    // recognise a set contract. Any number counts as set, 0 too.
    p_.contract = com::Variant(int32_t{v});
    return S_OK;
  }
  HRESULT get_UmowaDostepna(VARIANT_BOOL* out) override { return give(out, p_.contract.vt == VT_I4); }
  HRESULT get_RozliczanieAkordow(VARIANT_BOOL* out) override { return give(out, p_.piecework); }
  HRESULT put_RozliczanieAkordow(VARIANT_BOOL v) override { return take(v, &p_.piecework); }
  HRESULT get_RozliczanieProwizji(VARIANT_BOOL* out) override { return give(out, p_.commission); }
  HRESULT put_RozliczanieProwizji(VARIANT_BOOL v) override { return take(v, &p_.commission); }
  HRESULT PodajRozliczanieECP(VARIANT_BOOL* on, LONG* months) override {
    // Both pointers are checked before either is written, so a refused call changes neither.
    if (!on || !months) return E_INVALIDARG;
    *on = vb(p_.timeRecords);
    *months = p_.timeRecordMonths;
    return S_OK;
  }
  HRESULT UstawRozliczanieECP(VARIANT_BOOL on, LONG months) override {
    p_.timeRecords = on != VARIANT_FALSE;
    // The months are stored even when the settling is switched off, and are given back as they
    // were.
    p_.timeRecordMonths = months;
    return S_OK;
  }
  HRESULT get_DataRachunku(DATE* out) override {
    if (!out) return E_INVALIDARG;
    *out = p_.billDate;
    return S_OK;
  }
  HRESULT put_DataRachunku(DATE v) override {
    p_.billDate = v;
    return S_OK;
  }
  HRESULT Edit(IUnknown* pInstance, LONG hParentWnd) override {
    if (!pInstance) return E_INVALIDARG;
    com::ComPtr<IPtxInstance> host;
    // The interface is asked for only to refuse an object that is no host instance; the dialog is
    // given pInstance itself.
    if (FAILED(pInstance->QueryInterface(iid_of<IPtxInstance>(), host.put_void())) || !host) return E_INVALIDARG;
    return com::guard([&]() -> HRESULT {
      CreationParams edited = p_;
      // The parent is the window of hParentWnd when that is a window.
      const HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<ULONG>(hParentWnd)));
      ::ui::CWnd* parent = hParentWnd != 0 && ::IsWindow(handle) ? ::ui::CWnd::FromHandle(handle) : nullptr;
      CRachunek_ParamTworzeniaDlg dlg(pInstance, edited, parent);
      if (dlg.DoModal() != IDOK) return S_FALSE;
      // The flag is read from p_ after the modal loop has ended, so it comes from this object and
      // not from the dialog's copy.
      edited.forceEdit = p_.forceEdit;
      p_ = edited;
      return S_OK;
    });
  }
  HRESULT PodajRozliczanieEwidGodzPracy(VARIANT_BOOL* on, LONG* months) override {
    if (!on || !months) return E_INVALIDARG;
    *on = vb(p_.hours);
    *months = p_.hoursMonths;
    return S_OK;
  }
  HRESULT UstawRozliczanieEwidGodzPracy(VARIANT_BOOL on, LONG months) override {
    p_.hours = on != VARIANT_FALSE;
    p_.hoursMonths = months;
    return S_OK;
  }

 private:
  static HRESULT give(VARIANT_BOOL* out, bool v) {
    if (!out) return E_INVALIDARG;
    *out = vb(v);
    return S_OK;
  }
  // Any value but 0 counts as true: a caller's 1 is stored as true and read back as -1.
  static HRESULT take(VARIANT_BOOL v, bool* to) {
    *to = v != VARIANT_FALSE;
    return S_OK;
  }
  CreationParams p_;
};

class CCoParamTworzeniaRachHarmonogram
    : public com::Object<IParamTworzeniaRachHarmonogram, com::SupportErrorInfo<IParamTworzeniaRachHarmonogram>> {
 public:
  HRESULT get_Harmonogram(LONG* out) override { return give(out, row_); }
  HRESULT put_Harmonogram(LONG v) override {
    row_ = v;
    return S_OK;
  }
  HRESULT get_DataRachunku(DATE* out) override { return give(out, bill_); }
  HRESULT put_DataRachunku(DATE v) override {
    bill_ = v;
    return S_OK;
  }
  HRESULT get_DataPlanowana(DATE* out) override { return give(out, planned_); }
  HRESULT put_DataPlanowana(DATE v) override {
    planned_ = v;
    return S_OK;
  }

 private:
  template <class T>
  static HRESULT give(T* out, T v) {
    if (!out) return E_INVALIDARG;
    *out = v;
    return S_OK;
  }
  // Until put_Harmonogram is called the getter gives -1 with S_OK; unlike get_Umowa it does not
  // fail for an unset value.
  LONG row_ = -1;
  DATE bill_ = 0, planned_ = 0;
};

}  // namespace

HRESULT CreateParamTworzeniaRach(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoParamTworzeniaRach>(outer, riid, ppv);
}
HRESULT CreateParamTworzeniaRachHarmonogram(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoParamTworzeniaRachHarmonogram>(outer, riid, ppv);
}

}  // namespace payroll::bills
