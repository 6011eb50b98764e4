// The insurance-title component: the employee's civil-law contracts
// (plb_UmowaCP) and employment contracts (plb_Umowa) in force on a day,
// read at each call. Its calls are logged
// and take injected failures (calls.h).
#include <optional>
#include <vector>

#include "host/payroll/calendar.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/sql.h"
#include "platform/com/object.h"

namespace host::payroll {

namespace {

// Prepare fixes the connection and the employee; the two questions then query the database afresh
// each time and fail with E_UNEXPECTED if Prepare has not succeeded.
class InsuranceTitles : public com::Object<IInsuranceTitles, com::SupportErrorInfo<IInsuranceTitles>> {
 public:
  HRESULT Prepare(IUnknown* instance, LONG employee) override {
    return call(3, args({arg_object(instance), arg(employee)}), [&](std::wstring&) -> HRESULT {
      // Kept in a local until the employee is known to exist, so a failed Prepare leaves the
      // earlier connection and employee in place.
      auto c = connection_of(instance);
      if (!employee_facts(*c, employee)->exists)
        com::throw_error(E_INVALIDARG, L"Brak pracownika o identyfikatorze " + std::to_wstring(employee) + L".");
      connection_ = c;
      employee_ = employee;
      return S_OK;
    });
  }
  HRESULT EmploymentInsuredSince(DATE day, DATE* since) override {
    if (!since) return E_POINTER;
    *since = 0;
    return call(4, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!connection_) com::throw_error(E_UNEXPECTED, L"the insurance titles are not prepared");
      const Day d = day_of(day);
      std::optional<Day> earliest;
      // Only contracts with up_CzyNaliczacChor = 1 are read; the dates are judged below in whole
      // days.
      auto rs = open_rows(*connection_,
                          L"SELECT up_DataOd, up_DataDo, up_DataRozwiazania FROM plb_Umowa "
                          L"WHERE up_IdPracownika = ? AND up_CzyNaliczacChor = 1 ORDER BY up_Id",
                          {long_value(employee_)});
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const com::Variant from = value(rs, L"up_DataOd");
        // A contract without a start date, or starting after the day, is passed over.
        if (from.is_empty_or_null() || day_of(from.to_date()) > d) continue;
        bool ended = false;
        // Either date can end the contract, so the earlier one decides. With up_DataDo 30 June and
        // up_DataRozwiazania 15 May, it is in force on 15 May and ended on 16 May. An empty date
        // sets no end.
        for (const wchar_t* column : {L"up_DataDo", L"up_DataRozwiazania"}) {
          const com::Variant to = value(rs, column);
          if (!to.is_empty_or_null() && day_of(to.to_date()) < d) ended = true;
        }
        if (ended) continue;
        // Rows come in id order, not date order, so the minimum must be sought: starts of 1 March
        // and then 1 January give 1 January.
        if (!earliest || day_of(from.to_date()) < *earliest) earliest = day_of(from.to_date());
      }
      // No contract is not an error: S_FALSE is returned and *since keeps the 0 set above.
      if (!earliest) {
        answer(a, [] { return std::wstring(L"none"); });
        return S_FALSE;
      }
      *since = date_of(*earliest);
      answer(a, [&] { return arg(*since); });
      return S_OK;
    });
  }
  HRESULT ContractsInForce(DATE day, SAFEARRAY** ids) override {
    if (!ids) return E_POINTER;
    *ids = nullptr;
    return call(5, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!connection_) com::throw_error(E_UNEXPECTED, L"the insurance titles are not prepared");
      const Day d = day_of(day);
      std::vector<LONG> found;
      auto rs = open_rows(*connection_,
                          L"SELECT ucp_Id, ucp_DataOd, ucp_DataDo FROM plb_UmowaCP WHERE ucp_IdPracownika = ? ORDER BY ucp_Id",
                          {long_value(employee_)});
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const com::Variant from = value(rs, L"ucp_DataOd"), to = value(rs, L"ucp_DataDo");
        // Start and end day both count as in force, and a missing end date means the contract is
        // open-ended.
        if (from.is_empty_or_null() || day_of(from.to_date()) > d) continue;
        if (!to.is_empty_or_null() && day_of(to.to_date()) < d) continue;
        found.push_back(integer(rs, L"ucp_Id"));
      }
      // With nothing found this is an array of zero elements, not a null pointer. The caller owns
      // the array once it is in *ids.
      SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(found.size()));
      if (!sa) return E_OUTOFMEMORY;
      for (LONG i = 0; i < static_cast<LONG>(found.size()); ++i) {
        // On failure the half-filled array is destroyed here, since the caller's pointer is still
        // null and nobody else could free it.
        const HRESULT hr = SafeArrayPutElement(sa, &i, &found[i]);
        if (FAILED(hr)) {
          SafeArrayDestroy(sa);
          return hr;
        }
      }
      *ids = sa;
      // The log gets the ids in the order of the array, for example "4, 9".
      answer(a, [&] {
        std::wstring t;
        for (LONG id : found) t += (t.empty() ? L"" : L", ") + std::to_wstring(id);
        return t;
      });
      return S_OK;
    });
  }

 private:
  HRESULT call(int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostInsuranceTitles, IID_IInsuranceTitles, slot, std::move(a), body);
  }
  com::ComPtr<db::Connection> connection_;
  LONG employee_ = 0;
};

}  // namespace

HRESULT create_insurance_titles(REFIID riid, void** ppv) { return com::create_instance<InsuranceTitles>(nullptr, riid, ppv); }

}  // namespace host::payroll
