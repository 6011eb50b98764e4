// The host's components around the SMS editor's recipients: the selection
// lists of contractors, institutions, partners and address-book entries
// (the employees' is host/payroll's), the filter object that tells the
// address-book list its address type, the information windows of
// contractors and employees, and the phone editor over tel__Ewid. Each
// records its calls (host/payroll/calls.h).
#pragma once

#include <vector>

#include "host/itf/customtabs.h"
#include "host/itf/itf.h"
#include "host/itf/payroll.h"
#include "platform/com/slots.h"

namespace host::tags {

inline constexpr CLSID CLSID_HostContractorList = ::CLSID_HostContractorSearch;
inline constexpr CLSID CLSID_HostInstitutionList = make_guid("{249AFD61-1822-4E5E-AE13-5B8DB2CDD0A9}");
inline constexpr CLSID CLSID_HostPartnerList = make_guid("{27D5EB94-733D-455C-B180-D93D4EE9CD1F}");
inline constexpr CLSID CLSID_HostAddressEntryList = make_guid("{C9EF05D0-838D-464B-ADD4-A44ABAA50747}");
inline constexpr CLSID CLSID_HostAddressFilter = make_guid("{FBCA7713-AC8B-4F25-9C84-68B5FECEBC2D}");
inline constexpr CLSID CLSID_HostContractorInformator = make_guid("{C408CFC6-789F-497E-8C2F-EFD707B15B04}");
inline constexpr CLSID CLSID_HostEmployeeInformator = ::CLSID_HostEmployeeInformer;
inline constexpr CLSID CLSID_HostPhoneEditor = make_guid("{7A25AE6A-54BA-466A-A94D-57C7E097B47D}");

// The phone editor's dialog: the number, whether it takes SMS, OK.
inline constexpr UINT kPhoneEditorDialog = 7400, kPhoneNumberEdit = 1001, kPhoneSmsCheck = 1002;

// Registers the components; the cookies for com::revoke_class.
std::vector<DWORD> register_recipient_components();

}  // namespace host::tags

// The address-book list's filter: the address type whose entries it lists.
struct IHostAddressFilter : IUnknown {
  virtual HRESULT SetAddressType(LONG type) = 0;
  virtual HRESULT GetAddressType(LONG* type) = 0;

 protected:
  ~IHostAddressFilter() = default;
};
PAVENTO_IID(IHostAddressFilter, "{5E0B8C31-7A42-4F6D-9B1E-2C8D4A6F0E73}");

// The contractor's information window: the contractor to show (slot 3).
struct IHostContractorInformator : IUnknown {
  virtual HRESULT SetContractorId(LONG id) = 0;

 protected:
  ~IHostContractorInformator() = default;
};
PAVENTO_IID(IHostContractorInformator, "{66488213-71EB-4C60-B520-0619C99D001F}");

// The employee's information window: the employee to show (slot 4).
struct IHostEmployeeInformator : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  virtual HRESULT SetEmployeeId(LONG id) = 0;

 protected:
  ~IHostEmployeeInformator() = default;
};
PAVENTO_IID(IHostEmployeeInformator, "{1C6F2E94-3B7D-4A58-8E0F-9D2B5C7A4E16}");

// The phone editor over an owner object in edit: its first data set holds
// the address whose numbers its second data set holds.
struct IHostPhoneEditor : IUnknown {
  // 3: the user adds a number: S_OK with its tel_Id, S_FALSE when cancelled.
  virtual HRESULT AddPhone(IUnknown* owner, LONG addressSet, LONG phoneSet, LONG* phoneId) = 0;
  // 4: changes a number; 5: deletes one; 6: prepares (-1).
  virtual HRESULT EditPhone(IUnknown* owner, LONG addressSet, LONG phoneSet, LONG phoneId) = 0;
  virtual HRESULT DeletePhone(IUnknown* owner, LONG addressSet, LONG phoneSet, LONG phoneId) = 0;
  virtual HRESULT Prepare(LONG value) = 0;

 protected:
  ~IHostPhoneEditor() = default;
};
PAVENTO_IID(IHostPhoneEditor, "{2A227B9C-24F7-4BF8-B210-88CAEA9A6FF8}");
