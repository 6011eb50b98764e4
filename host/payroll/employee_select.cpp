// The host's employee selection list: the employees a user chooses from
// pr_Pracownik. Without a window of its own it answers the choice a test
// driver set (choose_employees); its calls are logged (calls.h).
#include <mutex>
#include <optional>

#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/sql.h"

namespace host::payroll {

namespace {

struct Choice {
  std::mutex lock;
  std::optional<std::vector<LONG>> ids;
};
Choice& choice() {
  static Choice c;
  return c;
}

class EmployeeSelection : public com::Object<IPtxLookup, IPtxView, com::SupportErrorInfo<IPtxLookup>> {
 public:
  // IPtxList
  HRESULT GetResult(IUnknown** recordset) override {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    return call(IID_IPtxList, 3, L"", [&](std::wstring& answer) -> HRESULT {
      if (!chosen_) com::throw_error(E_UNEXPECTED, L"no employees were chosen");
      auto out = db::Recordset::Create();
      out->Fields()->Append(L"pr_Id", db::adInteger);
      out->Fields()->Append(L"Nazwa", db::adVarWChar, 255);
      out->Open();
      for (LONG id : *chosen_) {
        auto rs = open_rows(*connection_, L"SELECT pr_Nazwisko + ' ' + pr_Imie AS Nazwa FROM pr_Pracownik WHERE pr_Id = " +
                                              std::to_wstring(id));
        out->AddNew();
        out->Fields()->Item(L"pr_Id")->Value(com::Variant(static_cast<int32_t>(id)));
        out->Fields()->Item(L"Nazwa")->Value(com::Variant(rs->EndOfFile() ? std::wstring() : text(rs, L"Nazwa")));
        out->Update();
        answer += (answer.empty() ? L"" : L", ") + std::to_wstring(id);
      }
      if (out->RecordCount() > 0) out->MoveFirst();
      *recordset = static_cast<IUnknown*>(out.detach());
      return S_OK;
    });
  }
  // IPtxLookup
  HRESULT Init(IUnknown* instance, VARIANT parameter) override {
    return call(IID_IPtxLookup, 5, args({instance ? L"instance" : L"null", arg(parameter)}),
                [&](std::wstring&) -> HRESULT {
                  if (!instance) return E_INVALIDARG;
                  connection_ = connection_of(instance);
                  return S_OK;
                });
  }
  HRESULT SetFilter(BSTR condition) override {
    return call(IID_IPtxLookup, 7, arg(condition), [&](std::wstring&) -> HRESULT { return S_OK; });
  }
  // IPtxView
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT ShowModal(IUnknown* owner, IUnknown* instance) override {
    return call(IID_IPtxView, 5, args({owner ? L"owner" : L"null", instance ? L"instance" : L"null"}),
                [&](std::wstring& answer) -> HRESULT {
                  if (!connection_) com::throw_error(E_UNEXPECTED, L"the selection list is not initialised");
                  {
                    std::lock_guard<std::mutex> g(choice().lock);
                    chosen_ = choice().ids;
                  }
                  answer = chosen_ ? std::to_wstring(chosen_->size()) + L" chosen" : L"cancelled";
                  return chosen_ ? S_OK : S_FALSE;
                });
  }

 private:
  HRESULT call(REFIID itf, int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostEmployeeSelection, itf, slot, std::move(a), body);
  }
  com::ComPtr<db::Connection> connection_;
  std::optional<std::vector<LONG>> chosen_;
};

}  // namespace

void choose_employees(std::optional<std::vector<LONG>> ids) {
  std::lock_guard<std::mutex> g(choice().lock);
  choice().ids = std::move(ids);
}

HRESULT create_employee_selection(REFIID riid, void** ppv) {
  return com::create_instance<EmployeeSelection>(nullptr, riid, ppv);
}

}  // namespace host::payroll
