// The employee informer and the registers of other incomes and of
// author-rights costs: each records what it was told and opens nothing.
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "platform/com/error.h"
#include "platform/com/object.h"

namespace host::payroll {

namespace {

// SetEmployee names the employee, ShowModal reports that employee in its logged answer, and no
// window is shown.
class EmployeeInformer final : public com::Object<IHostEmployeeInformer, IPtxView> {
 public:
  HRESULT SetEmployee(LONG employee) override {
    return run_call(CLSID_HostEmployeeInformer, iid_of<IHostEmployeeInformer>(), 4, arg(employee),
                    [&](std::wstring&) -> HRESULT {
                      employee_ = employee;
                      return S_OK;
                    });
  }
  // IOleWindow
  HRESULT GetWindow(HWND* window) override {
    // There is no window to hand out, so the result is E_FAIL with a null handle.
    if (!window) return E_POINTER;
    *window = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IPtxView
  HRESULT ShowModal(IUnknown* owner, IUnknown* instance) override {
    return run_call(CLSID_HostEmployeeInformer, IID_IPtxView, 5,
                    std::wstring(owner ? L"owner" : L"no owner") + (instance ? L", instance" : L""),
                    [&](std::wstring& answer) -> HRESULT {
                      // Zero stands for "not set", so ShowModal fails after SetEmployee(0) just as
                      // it does before any SetEmployee.
                      if (employee_ == 0) com::throw_error(E_UNEXPECTED, L"no employee named");
                      answer = L"employee " + std::to_wstring(employee_);
                      return S_OK;
                    });
  }

 private:
  // Keeps the last value given, so one informer can be shown for several employees in turn.
  LONG employee_ = 0;
};

// One class serves both registers: the interface comes as the template argument and the class id
// at construction, and together they decide under which names run_call gets the calls.
template <class Itf>
class EmployeeRegister final : public com::Object<Itf> {
 public:
  // The class id is copied, so the object does not depend on the lifetime of the argument.
  explicit EmployeeRegister(const CLSID& clsid) : clsid_(clsid) {}
  HRESULT Init(IUnknown* instance, IUnknown* employee, VARIANT employeeId, LONG one, LONG kind) override {
    // The argument text is built before the null check in the body, so it can state a missing
    // instance or employee. employeeId, one and kind serve this text only.
    return run_call(clsid_, iid_of<Itf>(), 3,
                    std::wstring(instance ? L"instance" : L"no instance") + (employee ? L", employee" : L", none") +
                        L", " + arg(employeeId) + L", " + arg(one) + L", " + arg(kind),
                    [&](std::wstring&) -> HRESULT {
                      if (!instance || !employee) com::throw_error(E_POINTER, L"no instance or employee");
                      // Set only once both objects were given; this is what Open checks. Nothing
                      // clears it, so a later failing Init leaves the register ready.
                      ready_ = true;
                      return S_OK;
                    });
  }
  HRESULT Open() override {
    return run_call(clsid_, iid_of<Itf>(), 4, L"", [&](std::wstring&) -> HRESULT {
      // Requires one successful Init. Open changes no state and can be repeated.
      if (!ready_) com::throw_error(E_UNEXPECTED, L"the register was not set up");
      return S_OK;
    });
  }

 private:
  CLSID clsid_;
  bool ready_ = false;
};

}  // namespace

HRESULT create_employee_informer(REFIID riid, void** ppv) {
  return com::create_instance<EmployeeInformer>(nullptr, riid, ppv);
}
// The interface in the template argument and the class id must belong to the same register, since
// nothing checks the pair.
HRESULT create_other_incomes_register(REFIID riid, void** ppv) {
  return com::create_instance<EmployeeRegister<IHostOtherIncomesRegister>>(nullptr, riid, ppv,
                                                                           CLSID_HostOtherIncomesRegister);
}
HRESULT create_author_costs_register(REFIID riid, void** ppv) {
  return com::create_instance<EmployeeRegister<IHostAuthorCostsRegister>>(nullptr, riid, ppv,
                                                                          CLSID_HostAuthorCostsRegister);
}

}  // namespace host::payroll
