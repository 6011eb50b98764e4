// The host's selection lists of records of one kind: employees
// (pr_Pracownik), employment contracts (plb_Umowa), civil-law contracts
// (plb_UmowaCP) and the kinds other
// components describe (create_selection). Without a window of their own
// they answer the choice a test driver set for their class
// (choose_selection), among the records they offer under their filter;
// their calls are logged (calls.h).
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/sql.h"

namespace host::payroll {

namespace {

// The scripted choices by class id.
struct Choices {
  // Guards both maps. Selections and the test driver's functions meet here, so every access takes
  // it first.
  std::mutex lock;
  // A missing entry means the list is cancelled; an entry with an empty vector means that nothing
  // was picked and the list was confirmed.
  std::map<std::wstring, std::vector<LONG>> ids;
  // What the latest ShowModal of each class could offer, in ascending id order because it is
  // copied from a set.
  std::map<std::wstring, std::vector<LONG>> offered;
};
// One instance shared by all selections, built at the first call, which C++ makes thread-safe for
// a local static.
Choices& choices() {
  static Choices c;
  return c;
}

// The name query ends at the equals sign because GetResult appends the id: for id 7 it ends in
// "WHERE pr_Id = 7".
const SelectionKind kEmployees{CLSID_HostEmployeeSelection, L"pr_Id",
                               L"SELECT pr_Nazwisko + ' ' + pr_Imie AS Nazwa FROM pr_Pracownik WHERE pr_Id = ",
                               L"employees", L"pr_Pracownik"};
// The inner join gives no row for a contract whose employee is absent; GetResult then lists the
// contract with an empty name.
const SelectionKind kContracts{CLSID_HostEmploymentContractSelection, L"up_Id",
                               L"SELECT pr_Nazwisko + ' ' + pr_Imie + ' (' + up_Numer + ')' AS Nazwa FROM plb_Umowa "
                               L"INNER JOIN pr_Pracownik ON pr_Id = up_IdPracownika WHERE up_Id = ",
                               L"contracts", L"plb_Umowa"};
const SelectionKind kCivilContracts{CLSID_HostCivilContractSelection, L"ucp_Id",
                                    L"SELECT ucp_Numer AS Nazwa FROM plb_UmowaCP WHERE ucp_Id = ", L"civil-law contracts",
                                    L"plb_UmowaCP"};

// The expected order is Init, SetFilter if wanted, ShowModal, then GetResult. ShowModal settles
// chosen_, and GetResult turns it into rows.
class Selection : public com::Object<IPtxLookup, IPtxView, com::SupportErrorInfo<IPtxLookup>> {
 public:
  // Keeps a reference, not a copy, so the kind must outlive the object. The constants above do; a
  // kind given to create_selection has to as well.
  explicit Selection(const SelectionKind& kind) : kind_(kind) {}
  // IPtxList
  HRESULT GetResult(IUnknown** recordset) override {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    return call(IID_IPtxList, 3, L"", [&](std::wstring& answer) -> HRESULT {
      // chosen_ holds nothing before the first ShowModal and after a cancelled one. A confirmed
      // empty choice passes and gives a recordset without rows.
      if (!chosen_) com::throw_error(E_UNEXPECTED, std::wstring(L"no ") + kind_.what + L" were chosen");
      auto out = db::Recordset::Create();
      out->Fields()->Append(kind_.key, db::adInteger);
      out->Fields()->Append(L"Nazwa", db::adVarWChar, 255);
      out->Open();
      for (LONG id : *chosen_) {
        // One query per id keeps the rows in the order of the choice, and an id chosen twice
        // appears twice.
        auto rs = open_rows(*connection_, kind_.nameQuery + std::to_wstring(id));
        out->AddNew();
        out->Fields()->Item(kind_.key)->Value(com::Variant(static_cast<int32_t>(id)));
        // A record that yields no row keeps its place in the result with an empty name, so the row
        // count still equals the number of chosen ids.
        out->Fields()->Item(L"Nazwa")->Value(com::Variant(rs->EndOfFile() ? std::wstring() : text(rs, L"Nazwa")));
        out->Update();
        answer += (answer.empty() ? L"" : L", ") + std::to_wstring(id);
      }
      // After the last Update the cursor stands on the row added last, while a reader expects the
      // first. An empty recordset has no first row to move to.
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
                  // Only the connection changes: a filter set earlier and an earlier choice
                  // survive a second Init.
                  connection_ = connection_of(instance);
                  return S_OK;
                });
  }
  HRESULT SetFilter(BSTR condition) override {
    return call(IID_IPtxLookup, 7, arg(condition), [&](std::wstring&) -> HRESULT {
      // A null condition clears the filter. The length comes from the BSTR itself, so a null
      // character inside it does not cut the text short.
      filter_ = condition ? std::wstring(condition, SysStringLen(condition)) : std::wstring();
      return S_OK;
    });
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
                  // What the list offers: the records of its table its filter lets through.
                  std::optional<std::set<LONG>> offered;
                  // A kind without a table leaves offered unset: the scripted choice is then taken
                  // as it is and no offer is recorded.
                  if (kind_.table) {
                    offered = offered_ids(*connection_, filter_, kind_.table, kind_.key);
                    // No set here means the filter does not restrict the list, so all ids of the
                    // table are read. That differs from an empty set, which offers nothing.
                    if (!offered) {
                      offered.emplace();
                      auto rs = open_rows(*connection_, std::wstring(L"SELECT ") + kind_.key + L" FROM " + kind_.table);
                      for (; !rs->EndOfFile(); rs->MoveNext()) offered->insert(integer(rs, kind_.key));
                    }
                  }
                  {
                    // Taken only after the database reads, so other threads do not wait for
                    // queries. It covers reading the choice and recording the offer together.
                    std::lock_guard<std::mutex> g(choices().lock);
                    const auto it = choices().ids.find(com::to_wstring(kind_.clsid));
                    // Also drops the choice of an earlier ShowModal, so GetResult cannot return it
                    // after a cancel.
                    if (it == choices().ids.end()) chosen_.reset();
                    else chosen_ = it->second;
                    if (offered) choices().offered[com::to_wstring(kind_.clsid)].assign(offered->begin(), offered->end());
                  }
                  // The user can choose only what the list shows.
                  // (A choice of nothing stays a choice of nothing.)
                  if (chosen_ && offered && !chosen_->empty()) {
                    // With 3, 5 and 9 scripted and 3 and 9 offered, 3 and 9 remain. With only 4
                    // offered nothing remains, and the next line turns that into a cancel.
                    std::erase_if(*chosen_, [&](LONG id) { return !offered->count(id); });
                    if (chosen_->empty()) chosen_.reset();
                  }
                  // A confirmed empty choice logs "0 chosen" and returns S_OK; a cancel returns
                  // S_FALSE.
                  answer = chosen_ ? std::to_wstring(chosen_->size()) + L" chosen" : L"cancelled";
                  return chosen_ ? S_OK : S_FALSE;
                });
  }

 private:
  HRESULT call(REFIID itf, int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(kind_.clsid, itf, slot, std::move(a), body);
  }
  const SelectionKind& kind_;
  com::ComPtr<db::Connection> connection_;
  std::optional<std::vector<LONG>> chosen_;
  std::wstring filter_;
};

}  // namespace

// No value removes the script, so the next ShowModal is cancelled; an empty vector is stored and
// confirms an empty choice. The script stays in force for later calls until it is replaced.
void choose_selection(REFCLSID clsid, std::optional<std::vector<LONG>> ids) {
  std::lock_guard<std::mutex> g(choices().lock);
  if (ids) choices().ids[com::to_wstring(clsid)] = std::move(*ids);
  else choices().ids.erase(com::to_wstring(clsid));
}

// Returns a copy, so the caller can read it after the lock is released. The result is empty both
// when no offer was recorded and when the list had nothing to offer.
std::vector<LONG> offered_selection(REFCLSID clsid) {
  std::lock_guard<std::mutex> g(choices().lock);
  const auto it = choices().offered.find(com::to_wstring(clsid));
  return it == choices().offered.end() ? std::vector<LONG>() : it->second;
}

void choose_employees(std::optional<std::vector<LONG>> ids) { choose_selection(CLSID_HostEmployeeSelection, std::move(ids)); }

void choose_contracts(std::optional<std::vector<LONG>> ids) {
  choose_selection(CLSID_HostEmploymentContractSelection, std::move(ids));
}

// The object refers to kind for its whole life, so a temporary must not be passed.
HRESULT create_selection(const SelectionKind& kind, REFIID riid, void** ppv) {
  return com::create_instance<Selection>(nullptr, riid, ppv, kind);
}

HRESULT create_employee_selection(REFIID riid, void** ppv) {
  return com::create_instance<Selection>(nullptr, riid, ppv, kEmployees);
}

HRESULT create_contract_selection(REFIID riid, void** ppv) {
  return com::create_instance<Selection>(nullptr, riid, ppv, kContracts);
}

HRESULT create_civil_contract_selection(REFIID riid, void** ppv) {
  return com::create_instance<Selection>(nullptr, riid, ppv, kCivilContracts);
}

}  // namespace host::payroll
