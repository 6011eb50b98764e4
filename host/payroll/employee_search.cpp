// The host's employee search class behind a selection edit: employees of
// pr_Pracownik by "surname first-name". Its set-up calls are logged (calls.h).
#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/sql.h"

namespace host::payroll {

namespace {

// Spells a class id through com::to_wstring so that SetClassIds can put it among the logged
// arguments.
std::wstring arg_class(REFCLSID clsid) { return com::to_wstring(clsid); }

// Init has to come before Search and TextOf: it supplies the connection both of them read through,
// and without one they fail with E_UNEXPECTED.
class EmployeeSearch : public com::Object<IPtxSenseSearch, com::SupportErrorInfo<IPtxSenseSearch>> {
 public:
  HRESULT Init(IUnknown* factory, LONG kind, VARIANT filter, IUnknown* context) override {
    return call(3, args({arg_object(factory), arg(kind), arg(filter), arg_object(context)}),
                [&](std::wstring&) -> HRESULT {
                  // Taken before the filter is looked at, so a filter that is no query still
                  // leaves the search ready to use.
                  connection_ = connection_of(factory);
                  // A query as the filter: the search finds only its employees.
                  query_.clear();
                  // Clearing query_ first means a second Init without a query drops the earlier
                  // one. A null bstrVal is a valid empty BSTR and has no text to copy.
                  if (filter.vt == VT_BSTR && filter.bstrVal) {
                    std::wstring text(filter.bstrVal, SysStringLen(filter.bstrVal));
                    if (is_query_filter(text)) query_ = std::move(text);
                  }
                  return S_OK;
                });
  }
  HRESULT SetClassIds(REFCLSID c1, REFCLSID c2, VARIANT v3, REFCLSID c4, VARIANT v5, REFCLSID c6,
                      REFCLSID c7) override {
    // The class ids and variants go into the log only; nothing here keeps them for Search.
    return call(4,
                args({arg_class(c1), arg_class(c2), arg(v3), arg_class(c4), arg(v5), arg_class(c6), arg_class(c7)}),
                [&](std::wstring&) -> HRESULT { return S_OK; });
  }
  HRESULT Search(BSTR typed, LONG max, IUnknown** recordset) override {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    return com::guard([&]() -> HRESULT {
      if (!connection_) com::throw_error(E_UNEXPECTED, L"the employee search is not set up");
      // The stored query narrows the SELECT below through offered_condition. Ordering by pr_Id
      // last gives namesakes a fixed order.
      const auto offered = offered_ids(*connection_, query_, L"pr_Pracownik", L"pr_Id");
      auto rs = open_rows(*connection_, L"SELECT pr_Id, pr_Nazwisko + ' ' + pr_Imie AS Nazwa FROM pr_Pracownik" +
                                            offered_condition(offered, L"pr_Id") +
                                            L" ORDER BY pr_Nazwisko, pr_Imie, pr_Id");
      // The typed text and the limit are applied to the opened rows here, not in the SQL.
      auto out = search_result(rs.get(), L"pr_Id", typed, max);
      *recordset = static_cast<IUnknown*>(out.detach());
      return S_OK;
    });
  }
  HRESULT TextOf(LONG id, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    return com::guard([&]() -> HRESULT {
      if (!connection_) com::throw_error(E_UNEXPECTED, L"the employee search is not set up");
      auto rs = open_rows(*connection_, L"SELECT pr_Nazwisko + ' ' + pr_Imie AS Nazwa FROM pr_Pracownik WHERE pr_Id = " +
                                            std::to_wstring(id));
      // An unknown id is no error: the caller gets an empty string with S_FALSE, which SUCCEEDED
      // accepts, so only a comparison with S_OK tells it from a found employee.
      if (rs->EndOfFile()) {
        *name = SysAllocString(L"");
        return S_FALSE;
      }
      *name = com::Bstr(text(rs, L"Nazwa")).detach();
      return S_OK;
    });
  }

 private:
  HRESULT call(int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostEmployeeSearch, IID_IPtxSenseSearch, slot, std::move(a), body);
  }
  com::ComPtr<db::Connection> connection_;
  std::wstring query_;
};

}  // namespace

HRESULT create_employee_search(REFIID riid, void** ppv) {
  return com::create_instance<EmployeeSearch>(nullptr, riid, ppv);
}

}  // namespace host::payroll
