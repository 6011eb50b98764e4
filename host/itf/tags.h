// The host's objects that the SMS tags read, as the modules reach them: class
// ids of the parties, people, CRM task, transaction, due, company and the
// voivodeship and country dictionaries, the interfaces by which a party says
// what it is, and the CRM task's native data object.
#pragma once

#include <list>
#include <string>

#include "host/itf/itf.h"
#include "host/itf/parameters.h"

namespace host::tags {

inline constexpr CLSID CLSID_HostContactPerson = make_guid("{EA6A45CD-4ADB-4830-9C74-2FDDE16DFEDE}");
inline constexpr CLSID CLSID_HostUser = make_guid("{6DF2AC9D-32A7-43B4-B155-E7948805F29A}");
inline constexpr CLSID CLSID_HostPartyInstitution = ::CLSID_HostInstitution;
inline constexpr CLSID CLSID_HostPartner = make_guid("{271371D7-CED6-4753-9BFE-88DF72C07CDA}");
inline constexpr CLSID CLSID_HostCrmTask = make_guid("{20F3232C-41CC-483B-B32E-F8CE2F57B5D2}");
inline constexpr CLSID CLSID_HostTransaction = make_guid("{8DE48452-3F11-4E22-B99E-E76CFF957500}");
inline constexpr CLSID CLSID_HostDue = make_guid("{5C93043B-B5D1-4943-A958-30D079F5555C}");
inline constexpr CLSID CLSID_HostCompany = make_guid("{FFA85FAB-0647-49EE-969D-EF2E1AA6B60A}");
inline constexpr CLSID CLSID_HostVoivodeship = make_guid("{0D2334E7-BE59-49A1-AB2D-5926D32C23F8}");
inline constexpr CLSID CLSID_HostCountry = make_guid("{C6E1963D-AD85-464C-9511-8CB4BBB35F04}");

// The task's data: a native object of the host, called through its table of
// virtual methods (not COM, not counted, owned by the task object). The
// positions are fixed; the unnamed ones are held by placeholders.
class CrmTaskData {
 public:
  virtual LONG Kind() = 0;                              // 0: kind 4 has no end for the tags
  virtual LONG SubtypeId() = 0;                         // 1: ptz_Id, 0x80000000 none
  virtual void Position2() {}
  virtual void Position3() {}
  virtual DATE Start() = 0;                             // 4
  virtual void Position5() {}
  virtual DATE End() = 0;                               // 6
  virtual void Position7() {}
  virtual void Position8() {}
  virtual void Position9() {}
  virtual void Position10() {}
  virtual std::wstring Subject() = 0;                   // 11
  virtual void Position12() {}
  virtual const std::list<LONG>* ClientAddressIds() = 0;  // 13: adr_Id of the clients
  virtual LONG PersonAddressId() = 0;                   // 14: adr_Id
  virtual void Position15() {}
  virtual void Position16() {}
  virtual void Position17() {}
  virtual void Position18() {}
  virtual std::wstring Description() = 0;               // 19
  virtual LONG Priority() = 0;                          // 20
  virtual void Position21() {}
  virtual void Position22() {}
  virtual void Position23() {}
  virtual void Position24() {}
  virtual std::wstring Place() = 0;                     // 25
  virtual void Position26() {}
  virtual std::wstring Note() = 0;                      // 27
  virtual void Position28() {}
  virtual void Position29() {}
  virtual void Position30() {}
  virtual void Position31() {}
  virtual void Position32() {}
  virtual void Position33() {}
  virtual void Position34() {}
  virtual void Position35() {}
  virtual void Position36() {}
  virtual void Position37() {}
  virtual void Position38() {}
  virtual void Position39() {}
  virtual void Position40() {}
  virtual void Position41() {}
  virtual void Position42() {}
  virtual void Position43() {}
  virtual void Position44() {}
  virtual void Position45() {}
  virtual void Position46() {}
  virtual LONG Status() = 0;                            // 47
  virtual void Position48() {}
  virtual void Position49() {}
  virtual void Position50() {}
  virtual bool HasDates() = 0;                          // 51
 protected:
  ~CrmTaskData() = default;
};

}  // namespace host::tags

// What a contact person, a user, an institution, a partner and an employee
// answer to say what they are.
struct IHostContactPerson : IUnknown {
 protected:
  ~IHostContactPerson() = default;
};
PAVENTO_IID(IHostContactPerson, "{CF6FCEF4-1B05-4E24-8F69-4F9A132F7846}");

struct IHostUser : IUnknown {
 protected:
  ~IHostUser() = default;
};
PAVENTO_IID(IHostUser, "{7860BDA2-C8A9-4463-A176-40141D761E4F}");

// The institution as a recipient, and the partner.
struct IHostInstitutionParty : IUnknown {
 protected:
  ~IHostInstitutionParty() = default;
};
PAVENTO_IID(IHostInstitutionParty, "{37D3C38C-AD1C-4F91-B02B-3229CA47B90C}");

struct IHostPartner : IUnknown {
 protected:
  ~IHostPartner() = default;
};
PAVENTO_IID(IHostPartner, "{7A650D37-B4D2-4B19-B802-07A4D004144F}");

// The CRM task's access to its data object (slot 3).
struct IHostCrmTask : IUnknown {
  virtual HRESULT GetTaskData(host::tags::CrmTaskData** data) = 0;
 protected:
  ~IHostCrmTask() = default;
};
PAVENTO_IID(IHostCrmTask, "{EEA9FCC7-154E-41AE-BF21-783068C92422}");
