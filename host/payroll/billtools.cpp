// The host components of the bills window: the civil-law contract parameters
// window (and the payouts window's employment contract parameters), employee labels, holiday data, holiday
// equivalents and the working hours of civil-law contracts. Each records its
// calls (calls.h) and opens nothing. (The generator of schedule bills makes
// bills of the extended payroll: it stands beside them, payroll/bills.)
#include "host/itf/item_standin.h"
#include "host/itf/service.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "platform/com/error.h"
#include "platform/com/object.h"

namespace host::payroll {

namespace {

// Records only whether an object came, never its identity: a null owner reads "no owner", any
// other reads "owner". The pointer is compared with null and not kept, so no reference is taken.
std::wstring object_arg(IUnknown* object, const wchar_t* what) {
  return object ? std::wstring(what) : std::wstring(L"no ") + what;
}

// A parameter window of the host: Load takes the register, OpenView shows
// it and closes it without a change.
class ParameterWindow final : public host::StandInItem<IPtxItem, IPtxItemView, com::SupportErrorInfo<IPtxItem>> {
 public:
  // One class serves several parameter windows; the class id given here is what tells their
  // recorded calls apart.
  explicit ParameterWindow(const CLSID& clsid) : clsid_(clsid) {}

  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // The id is only recorded and an empty one is not refused, but a provider is required. loaded_
  // is set after that check, so a refused first Load leaves GetState at PTX_STATE_NONE and
  // OpenView still refusing.
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    return run_call(clsid_, IID_IPtxItem, 5, arg(id), [&](std::wstring&) -> HRESULT {
      if (!provider) com::throw_error(E_INVALIDARG, L"no provider");
      loaded_ = true;
      return S_OK;
    });
  }
  HRESULT Edit() override { return E_NOTIMPL; }
  // Edit never begins a change, so there is nothing to cancel; S_FALSE is still a success code.
  HRESULT CancelEdit() override { return S_FALSE; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return S_OK; }
  HRESULT CanEdit() override { return S_OK; }
  // Answers from loaded_ alone and, unlike Load and OpenView, does not go through run_call.
  HRESULT GetState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = loaded_ ? PTX_STATE_LOADED : PTX_STATE_NONE;
    return S_OK;
  }

  HRESULT ShowModalView(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  // Needs an earlier successful Load. A null owner or instance is recorded as missing but not
  // refused. S_FALSE passes SUCCEEDED, so a caller has to compare the exact value to see that
  // nothing was changed.
  HRESULT OpenView(IUnknown* owner, IUnknown* instance) override {
    return run_call(clsid_, IID_IPtxItemView, 6, object_arg(owner, L"owner") + L", " + object_arg(instance, L"instance"),
                    [&](std::wstring&) -> HRESULT {
                      if (!loaded_) com::throw_error(E_UNEXPECTED, L"nothing loaded");
                      return S_FALSE;
                    });
  }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Print(IUnknown*, IUnknown*) override { return E_NOTIMPL; }

 private:
  CLSID clsid_;
  bool loaded_ = false;
};

// Collects employee numbers and answers Print with their count. SetInstance has to succeed before
// Print, while AddEmployee may come before or after it. Duplicates are kept and Print does not
// empty the list: adding 7, 9 and 7 gives "3 labels" at each Print, and adding nobody gives "0
// labels".
class EmployeeLabels final : public com::Object<IHostEmployeeLabels> {
 public:
  HRESULT AddEmployee(LONG employee) override {
    return call(3, arg(employee), [&] { employees_.push_back(employee); });
  }
  HRESULT SetInstance(IUnknown* instance) override {
    return call(4, object_arg(instance, L"instance"), [&] {
      if (!instance) com::throw_error(E_POINTER, L"no instance");
      // Only the fact that an instance came is kept, not the pointer, so this object holds no
      // reference to it.
      instance_ = true;
    });
  }
  HRESULT Print() override {
    return run_call(CLSID_HostEmployeeLabels, iid_of<IHostEmployeeLabels>(), 5, L"", [&](std::wstring& answer) {
      if (!instance_) com::throw_error(E_UNEXPECTED, L"no instance");
      answer = std::to_wstring(employees_.size()) + L" labels";
      return S_OK;
    });
  }
  // The kind is recorded but not stored; it has no effect on what Print answers.
  HRESULT SetKind(LONG kind) override {
    return call(6, arg(kind), [] {});
  }

 private:
  // Wraps the methods that have no answer text and end in S_OK. Print calls run_call directly
  // because it fills the answer.
  template <class F>
  HRESULT call(int slot, std::wstring arguments, F&& body) {
    return run_call(CLSID_HostEmployeeLabels, iid_of<IHostEmployeeLabels>(), slot, std::move(arguments),
                    [&](std::wstring&) {
                      body();
                      return S_OK;
                    });
  }
  std::vector<LONG> employees_;
  bool instance_ = false;
};

// Init, then Show; Show before Init is refused.
template <class Itf, const CLSID& Clsid>
class EmployeeWindow : public com::Object<Itf> {
 protected:
  // The derived Init works out ok and passes it in, so the arguments of a refused call are handed
  // to run_call as well. ready_ changes only after the check.
  HRESULT Ready(std::wstring arguments, bool ok) {
    return run_call(Clsid, iid_of<Itf>(), 3, std::move(arguments), [&](std::wstring&) -> HRESULT {
      if (!ok) com::throw_error(E_POINTER, L"an argument is missing");
      ready_ = true;
      return S_OK;
    });
  }
  // The slot is a parameter because the derived windows differ: 4 for the two holiday windows, 7
  // for CivilWorkingHours.
  HRESULT Shown(int slot, std::wstring arguments) {
    return run_call(Clsid, iid_of<Itf>(), slot, std::move(arguments), [&](std::wstring&) -> HRESULT {
      if (!ready_) com::throw_error(E_UNEXPECTED, L"not set up");
      return S_OK;
    });
  }
  bool ready_ = false;
};

class HolidayData final : public EmployeeWindow<IHostHolidayData, CLSID_HostHolidayData> {
 public:
  // Both objects are required here; the employee id is only recorded.
  HRESULT Init(IUnknown* instance, IUnknown* employee, VARIANT employeeId) override {
    return Ready(args({object_arg(instance, L"instance"), object_arg(employee, L"employee"), arg(employeeId)}),
                 instance && employee);
  }
  HRESULT Show() override { return Shown(4, L""); }
};

class HolidayEquivalents final : public EmployeeWindow<IHostHolidayEquivalents, CLSID_HostHolidayEquivalents> {
 public:
  // Only the instance is required: a null site is recorded as "no site" and the window still
  // becomes ready.
  HRESULT Init(IUnknown* instance, IUnknown* site, VARIANT employeeId) override {
    return Ready(args({object_arg(instance, L"instance"), object_arg(site, L"site"), arg(employeeId)}), instance);
  }
  HRESULT Show() override { return Shown(4, L""); }
};

class CivilWorkingHours final : public EmployeeWindow<IHostCivilWorkingHours, CLSID_HostCivilWorkingHours> {
 public:
  HRESULT Init(IUnknown* instance, VARIANT employeeId) override {
    return Ready(args({object_arg(instance, L"instance"), arg(employeeId)}), instance);
  }
  // Accepted before Init as well as after it, with whatever value comes. It does not set ready_,
  // so Show still depends on Init.
  HRESULT SetContract(VARIANT contractId) override {
    return run_call(CLSID_HostCivilWorkingHours, iid_of<IHostCivilWorkingHours>(), 6, arg(contractId),
                    [](std::wstring&) { return S_OK; });
  }
  HRESULT Show(IUnknown* parent) override { return Shown(7, object_arg(parent, L"parent")); }
};

}  // namespace

// The class id goes on to the ParameterWindow constructor, which is why this function takes one
// and the other creators do not.
HRESULT create_parameter_window(REFCLSID clsid, REFIID riid, void** ppv) {
  return com::create_instance<ParameterWindow>(nullptr, riid, ppv, clsid);
}
HRESULT create_employee_labels(REFIID riid, void** ppv) {
  return com::create_instance<EmployeeLabels>(nullptr, riid, ppv);
}
HRESULT create_holiday_data(REFIID riid, void** ppv) { return com::create_instance<HolidayData>(nullptr, riid, ppv); }
HRESULT create_holiday_equivalents(REFIID riid, void** ppv) {
  return com::create_instance<HolidayEquivalents>(nullptr, riid, ppv);
}
HRESULT create_civil_working_hours(REFIID riid, void** ppv) {
  return com::create_instance<CivilWorkingHours>(nullptr, riid, ppv);
}
}  // namespace host::payroll
