/*
 * Answers the provider interfaces of a running instance from its database connection. A query for
 * an interface goes through find, which offers some faces freely and others only when the product
 * profile lists them. The date methods check their out pointers first and then do the database
 * work inside com::guard, since the helpers report missing data by throwing. Context switches go
 * to a list shared by the whole process, apart from any instance.
 */
#include "host/provider_faces.h"

#include <mutex>

#include "host/itf/parameters.h"
#include "host/itf/periods.h"
#include "host/itf/payroll.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"

namespace host {

namespace {

// The lock guards employees; code that touches the list takes it first.
struct SwitchLog {
  std::mutex lock;
  std::vector<LONG> employees;
};
// The local static is built once, on first use, even when several threads arrive together.
SwitchLog& switch_log() {
  static SwitchLog log;
  return log;
}

// The third face, the financial year, is IHostFinancialYear.
class ProviderFaces : public InstancePartOf<IHostProviderFep, IHostProviderTransferA, IHostFinancialYear,
                                            IHostContextSwitch, IHostLockDate> {
 public:
  using InstancePartOf::InstancePartOf;

  // The context switch and the lock date skip the profile. The other faces need an entry for their
  // id, which is read again at each query and only when the base knows the id.
  IUnknown* find(REFIID riid) override {
    IUnknown* face = InstancePartOf::find(riid);
    if (riid == iid_of<IHostContextSwitch>() || riid == iid_of<IHostLockDate>()) return face;
    if (!face || !in_profile(riid)) return nullptr;
    return face;
  }

  // IHostFinancialYear: the latest financial year that has begun
  // (host_RokObrotowy); none is a failure.
  HRESULT GetFinancialYear(DATE* first, DATE* last) override {
    if (!first || !last) return E_POINTER;
    return com::guard([&]() -> HRESULT {
      // date_of reads by position, so the start must stay column 0 and the end column 1.
      auto rs = current_year(L"hro_DataOd, hro_DataDo");
      *first = date_of(rs, 0);
      *last = date_of(rs, 1);
      return S_OK;
    });
  }
  // The end of the current year's locked part; NULL when none is locked.
  HRESULT GetLockedPeriodEnd(LONG, LONG, VARIANT* end) override {
    if (!end) return E_POINTER;
    // VariantInit frees nothing, so the caller's variant must not own a value; it stays VT_EMPTY
    // if the query throws.
    VariantInit(end);
    return com::guard([&]() -> HRESULT {
      auto rs = current_year(L"hro_ZablokowanyDo");
      com::Variant v(rs->Fields()->Item(LONG{0})->Value());
      if (v.vt == VT_DATE) {
        end->vt = VT_DATE;
        end->date = v.date;
      } else {
        end->vt = VT_NULL;
      }
      return S_OK;
    });
  }
  // IHostLockDate: host_DataBlokady's date, NULL when none is set.
  HRESULT GetLockDate(VARIANT* date) override {
    if (!date) return E_POINTER;
    VariantInit(date);
    return com::guard([&]() -> HRESULT {
      auto rs = instance().connection().Execute(L"SELECT hdb_Data FROM host_DataBlokady WHERE hdb_Id = 1");
      // A missing row and a NULL column both end as VT_NULL.
      com::Variant v = rs->EndOfFile() ? com::Variant::null() : com::Variant(rs->Fields()->Item(LONG{0})->Value());
      if (v.vt == VT_DATE) {
        date->vt = VT_DATE;
        date->date = v.date;
      } else {
        date->vt = VT_NULL;
      }
      return S_OK;
    });
  }

  // IHostContextSwitch: recorded; the host's windows are not here.
  HRESULT SwitchToEmployee(LONG employee) override {
    std::lock_guard guard(switch_log().lock);
    switch_log().employees.push_back(employee);
    return S_OK;
  }

 private:
  com::ComPtr<db::Recordset> current_year(const wchar_t* columns) const {
    // The cast drops the time of day: 45000.75 becomes 45000, and the query's limit 45000.99999,
    // about a second before midnight. A year starting at any hour today has begun, one starting
    // tomorrow has not.
    const DATE today = static_cast<DATE>(static_cast<long long>(com::local_now()));
    // columns becomes part of the SQL text, so pass only fixed column names; the date alone is
    // bound as a parameter.
    auto rs = instance().connection().Execute(std::wstring(L"SELECT TOP 1 ") + columns +
                                                  L" FROM host_RokObrotowy WHERE hro_DataOd <= ? "
                                                  L"ORDER BY hro_DataOd DESC",
                                              {com::Variant::from_date(today + 0.99999)});
    if (rs->EndOfFile()) com::throw_error(E_FAIL, L"Nie określono bieżącego roku obrotowego.");
    return rs;
  }
  static DATE date_of(const com::ComPtr<db::Recordset>& rs, LONG column) {
    com::Variant v(rs->Fields()->Item(column)->Value());
    if (v.vt != VT_DATE) com::throw_error(E_FAIL, L"Rok obrotowy nie ma dat.");
    return v.date;
  }
  // A profile that cannot be read offers nothing.
  bool in_profile(REFIID riid) const {
    VARIANT_BOOL present = VARIANT_FALSE;
    com::Bstr entry(com::to_wstring(riid));
    return SUCCEEDED(instance().HasProfileEntry(entry, &present)) && present == VARIANT_TRUE;
  }
};

}  // namespace

// Returns a copy made under the lock, so later switches do not change it.
std::vector<LONG> employee_context_switches() {
  std::lock_guard guard(switch_log().lock);
  return switch_log().employees;
}

void clear_employee_context_switches() {
  std::lock_guard guard(switch_log().lock);
  switch_log().employees.clear();
}

std::unique_ptr<InstancePart> make_provider_faces(HostInstance& instance) {
  return std::make_unique<ProviderFaces>(instance);
}

}  // namespace host
