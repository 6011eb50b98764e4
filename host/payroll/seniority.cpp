// The seniority component: whole years of employment from pr_Zatrudnienie.
#include <algorithm>

#include "host/payroll/calendar.h"
#include "host/payroll/components.h"
#include "host/payroll/objects.h"

namespace host::payroll {

namespace {

// Init binds the object to a connection and an employee; GetYears then reads that employee's
// periods, cuts them at the day asked for, counts each covered day once and turns the sum into
// years. Init must succeed first.
class Seniority : public com::Object<ISeniority, com::SupportErrorInfo<ISeniority>> {
 public:
  HRESULT Init(IUnknown* instance, LONG employee) override {
    return call(3, arg(employee), [&](std::wstring&) -> HRESULT {
      auto c = connection_of(instance);
      if (open_rows(*c, L"SELECT pr_Id FROM pr_Pracownik WHERE pr_Id = " + std::to_wstring(employee))->EndOfFile())
        com::throw_error(E_INVALIDARG, L"no employee " + std::to_wstring(employee));
      // Stored only once the employee is found, so a refused Init leaves an earlier binding in
      // place.
      c_ = c;
      employee_ = employee;
      return S_OK;
    });
  }
  // Periods up to the day are joined where they overlap; the days counted
  // make whole years of 365.25 days.
  HRESULT GetYears(DATE at, VARIANT_BOOL inCompany, LONG* years) override {
    return call(13, args({arg(at), inCompany ? L"true" : L"false"}), [&](std::wstring& a) -> HRESULT {
      if (!years) return E_POINTER;
      if (!c_) com::throw_error(E_UNEXPECTED, L"the seniority component has no employee");
      const Day until = day_of(at);
      std::wstring sql = L"SELECT pza_DataOd, pza_DataDo FROM pr_Zatrudnienie WHERE pza_IdPracownika = " +
                         std::to_wstring(employee_);
      if (inCompany) sql += L" AND pza_WFirmie = 1";
      std::vector<std::pair<Day, Day>> periods;
      auto rs = open_rows(*c_, sql);
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const Day from = day_of(date(rs, L"pza_DataOd"));
        const com::Variant to_v = value(rs, L"pza_DataDo");
        // An open or later end is cut to the day asked for. A period starting after that day then
        // ends before it starts and is dropped below.
        const Day to = std::min(until, to_v.is_empty_or_null() ? until : day_of(to_v.to_date()));
        if (from <= to) periods.emplace_back(from, to);
      }
      // The single pass below needs the periods in order of their start.
      std::sort(periods.begin(), periods.end());
      // Whole numbers do the division by 365.25: 1461 days give 4 years, 1460 give 3.
      long days = 0;
      Day covered = 0;  // the last day counted
      // Keeps the first period from being compared with the initial 0 in covered.
      bool any = false;
      // Days 1-10, 5-8 and 9-12 count 10, then none, then 2 (11 and 12): 12 in all. The pair is a
      // copy, so moving its start leaves the list alone.
      for (auto [from, to] : periods) {
        if (any && from <= covered) from = covered + 1;
        if (from <= to) days += to - from + 1;
        // Moves forward only; the 5-8 above must not pull it back from 10, or days 9 and 10 would
        // count twice.
        if (!any || to > covered) covered = to;
        any = true;
      }
      *years = static_cast<LONG>(days * 4 / 1461);
      a = arg(*years);
      return S_OK;
    });
  }

 private:
  HRESULT call(int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostSeniority, IID_ISeniority, slot, std::move(a), body);
  }
  com::ComPtr<db::Connection> c_;
  LONG employee_ = 0;
};

}  // namespace

HRESULT create_seniority(REFIID riid, void** ppv) { return com::create_instance<Seniority>(nullptr, riid, ppv); }

}  // namespace host::payroll
