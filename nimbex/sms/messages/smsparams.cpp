/*
 * Implements a COM object over one table row whose four interface calls are passed on to free
 * functions, with exceptions turned into COM error information. The constructor sets the object
 * type and the table description in the base class, and QueryExtraInterface adds ISMSParams to the
 * interfaces the base answers. CanEdit asks the running program instance for a right, and
 * OnDataWritten starts the timers again.
 */
#include "nimbex/sms/messages/smsparams.h"

#include "nimbex/sms/messages/params.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

const PTX_TABLE_DESCRIPTOR kSmsParamsTables[] = {
    {.index = 0, .kind = PTX_DATASET_MAIN, .alias = L"SMS", .table = L"sms_Params", .key = L"sms_Id", .columns = L"*"},
};

// A COM error raised inside a method is E_UNEXPECTED, its description kept.
template <class F>
HRESULT method(F&& f) {
  try {
    // A failure code that f returns passes through unchanged; only a thrown exception becomes
    // E_UNEXPECTED.
    return f();
  } catch (const com::com_error& e) {
    return com::set_error_info(E_UNEXPECTED, e.description(), iid_of<ISMSParams>());
  } catch (const std::exception& e) {
    return com::set_error_info(E_UNEXPECTED, com::from_utf8(e.what()), iid_of<ISMSParams>());
  }
}

}  // namespace

CCoSMSParams::CCoSMSParams() {
  ++com::lock_count();
  SetObjectType(kSmsParamsType);
  SetObjectTypeValue(kSmsParamsType);
  // The count must match the length of kSmsParamsTables.
  SetTableDescriptors(kSmsParamsTables, 1);
}

CCoSMSParams::~CCoSMSParams() { --com::lock_count(); }

HRESULT CCoSMSParams::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSMSParams;
  return S_OK;
}

HRESULT CCoSMSParams::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<ISMSParams>()) {
    *ppv = static_cast<ISMSParams*>(this);
    AddRef();
    return S_OK;
  }
  return CPtxParameterItemImpl::QueryExtraInterface(riid, ppv);
}

HRESULT CCoSMSParams::SaveAccountInfo(sms::AccountInfo info, LONG* tariffId) {
  // The nimbex:: qualifier selects the free function; the bare name would find this member first.
  return method([&] { return nimbex::SaveAccountInfo(info, tariffId); });
}
HRESULT CCoSMSParams::SaveTariffInfo(sms::AccountInfo info, LONG* tariffId) {
  return method([&] { return nimbex::SaveTariffInfo(info, tariffId); });
}
HRESULT CCoSMSParams::StartSMSTimers() {
  return method([] { return nimbex::StartSMSTimers(); });
}
HRESULT CCoSMSParams::OnConnectToSMSService() {
  return method([] { return nimbex::OnConnectToSMSService(); });
}

HRESULT CCoSMSParams::CanEdit() {
  auto instance = CRtInstance::GetInstance();
  if (!instance) return com::set_error_info(E_POINTER, L"Brak uruchomionej instancji programu.", IID_IPtxItemView);
  com::Bstr refusal;
  HRESULT hr = instance->QueryFunction(kSmsParamsRight, refusal.put());
  // The refusal text filled in by QueryFunction becomes the error description the caller reads.
  if (FAILED(hr)) return com::set_error_info(hr, refusal.str(), IID_IPtxItemView);
  return hr;
}

HRESULT CCoSMSParams::OnDataWritten() { return nimbex::StartSMSTimers(); }

void UseSmsParams() { ServeClass(CLSID_CoSMSParams, &CPtxComObject<CCoSMSParams>::CreateInstance); }

}  // namespace nimbex
