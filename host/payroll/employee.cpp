// The employee object and the employment-contract object.
#include "host/payroll/calendar.h"
#include "host/payroll/components.h"
#include "host/payroll/objects.h"
#include "host/rates_service.h"
#include "platform/com/datetime.h"

namespace host::payroll {

namespace {

std::wstring id_text(LONG id) { return std::to_wstring(id); }

// The statutory percentage of the name on the day (0 when the service has
// none then).
CY statutory_rate(db::Connection& c, const wchar_t* name, DATE at) {
  // The object is set up anew on each call; connection, name and value type have to be in place
  // before GetValueAt is asked.
  com::ComPtr<IStatutoryRates> rates;
  com::throw_if_failed(host::create_rates_service(IID_IStatutoryRates, rates.put_void()));
  com::throw_if_failed(rates->PutConnection(&c));
  com::throw_if_failed(rates->PutName(com::Bstr(name)));
  com::throw_if_failed(rates->PutValueType(0));
  com::Variant v;
  HRESULT hr = rates->GetValueAt(at, 0, &v);
  com::throw_if_failed(hr);
  // Failures have already thrown, so this catches the other success codes and answers that are not
  // currency; both count as a rate of 0.
  if (hr != S_OK || v.vt != VT_CY) return CY{0};
  return v.cyVal;
}

// Data sets of the employee: 0 the row, 1 the address, 2 earlier employment,
// 3 other incomes, 4 author's costs elsewhere, 5 bank accounts, 6 the
// opening balances, 7 capital-plan participation, 8 the phone numbers of
// its address (adr_TypAdresu 3).
class Employee : public ReadOnlyObject<Employee, IEmployeePPK, IEmployeeYoungExemption, IEmployeeData, IPtxItemView> {
 public:
  // IPtxItemView
  HRESULT ShowModalView(IUnknown* owner, IUnknown* instance) override { return show_view(owner, instance); }
  // Only the modal view is offered; this call and the next two are turned down, each under its own
  // number.
  HRESULT OpenView(IUnknown*, IUnknown*) override { return refused_view(6); }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown*) override { return refused_view(7); }
  HRESULT Print(IUnknown*, IUnknown*) override { return refused_view(8); }

  static const CLSID& clsid() { return CLSID_HostEmployee; }
  static const wchar_t* what() { return L"employee"; }
  static bool exists(db::Connection& c, LONG id) { return employee_facts(c, id)->exists; }
  static com::ComPtr<db::Recordset> open_set(db::Connection& c, LONG set, LONG id) {
    // Set 0 comes as a clone of the row that employee_facts holds, so its SQL below is not run for
    // it here; the other sets go to the base class.
    if (set == 0) return clone_of_kept(*employee_facts(c, id)->row);
    return ReadOnlyObject::open_set(c, set, id);
  }
  static std::wstring data_set_sql(LONG set, LONG id) {
    const std::wstring e = id_text(id);
    switch (set) {
      case 0: return L"SELECT * FROM pr_Pracownik WHERE pr_Id = " + e;
      case 1: return L"SELECT * FROM adr__Ewid WHERE adr_TypObiektu = 1 AND adr_IdObiektu = " + e;
      case 2: return L"SELECT * FROM pr_Zatrudnienie WHERE pza_IdPracownika = " + e + L" ORDER BY pza_DataOd";
      case 3: return L"SELECT * FROM pr_InneDochody WHERE pid_IdPracownika = " + e + L" ORDER BY pid_Rok, pid_Miesiac";
      case 4: return L"SELECT * FROM pr_KosztyZPrawAutorskich WHERE pka_IdPracownika = " + e + L" ORDER BY pka_Rok";
      case 5: return L"SELECT * FROM rb__RachBankowy WHERE rb_TypObiektu = 1 AND rb_IdObiektu = " + e;
      case 6: return L"SELECT * FROM pr_BO WHERE pbo_IdPracownika = " + e;
      // The order matters to participation, which takes the first row that fits: where periods
      // overlap, the one that started earliest wins.
      case 7: return L"SELECT * FROM pr_UczestnictwoPPK WHERE ppu_IdPracownika = " + e + L" ORDER BY ppu_DataOd";
      case 8:
        // Phone numbers hang on an address and not on the employee, hence the way through the
        // address ids.
        return L"SELECT * FROM tel__Ewid WHERE tel_IdAdresu IN (SELECT adr_Id FROM adr__Ewid WHERE adr_TypAdresu = 3 "
               L"AND adr_IdObiektu = " + e + L") ORDER BY tel_Id";
      // An unknown set number gives an empty text here, not an error.
      default: return L"";
    }
  }

  // IEmployeePPK
  HRESULT GetEmployerAdditionalRate(DATE at, CY* rate) override {
    // The last text is the key handed to the rates service as the name, not a label, so it must
    // stay as the service knows it.
    return rate_call(3, at, rate, L"ppu_WplataDodatkowaPracodawcy", L"Wpłata dodatkowa pracodawcy");
  }
  HRESULT GetEmployeeBasicRate(DATE at, CY* rate) override {
    return rate_call(4, at, rate, L"ppu_WplataPodstawowaPracownika", L"Wpłata podstawowa pracownika");
  }
  HRESULT GetEmployeeAdditionalRate(DATE at, CY* rate) override {
    // No statutory name is given, so a participant without a rate of their own gets 0.
    return rate_call(5, at, rate, L"ppu_WplataDodatkowaPracownika", nullptr);
  }
  HRESULT IsParticipant(DATE at, VARIANT_BOOL* takesPart) override {
    return call(IID_IEmployeePPK, 6, arg(at), [&](std::wstring& answer) -> HRESULT {
      if (!takesPart) return E_POINTER;
      // Taking part means having a row in force on that day, the same test that rate_call makes
      // before it gives a rate.
      const bool yes = participation(at) != nullptr;
      *takesPart = yes ? VARIANT_TRUE : VARIANT_FALSE;
      answer = yes ? L"true" : L"false";
      return S_OK;
    });
  }

  // IEmployeeData: the young-exemption answer as a number.
  HRESULT IsYoungExemptAt(DATE at, LONG* exempt) override {
    // Tested here because young_exempt is given the local flag and would not notice that this
    // pointer is null.
    if (!exempt) return E_POINTER;
    return call(iid_of<IEmployeeData>(), 46, arg(at), [&](std::wstring& answer) -> HRESULT {
      VARIANT_BOOL yes = VARIANT_FALSE;
      // VARIANT_TRUE is -1, so the flag is turned into 1 or 0 and not copied as it is.
      const HRESULT hr = young_exempt(at, &yes);
      *exempt = yes ? 1 : 0;
      answer = arg(*exempt);
      return hr;
    });
  }

  // IEmployeeYoungExemption
  HRESULT IsExempt(DATE at, VARIANT_BOOL* exempt) override {
    return call(IID_IEmployeeYoungExemption, 3, arg(at), [&](std::wstring& answer) -> HRESULT {
      const HRESULT hr = young_exempt(at, exempt);
      // The result is read only after success, since a null pointer comes back from young_exempt
      // as E_POINTER and must not be followed.
      if (SUCCEEDED(hr)) answer = *exempt ? L"true" : L"false";
      return hr;
    });
  }

 private:
  // Throws what reading the employee throws.
  HRESULT young_exempt(DATE at, VARIANT_BOOL* exempt) {
    if (!exempt) return E_POINTER;
    const auto facts = employee_facts(connection(), id());
    // A row gone since the load fails to be read, as it did.
    const com::Variant born =
        facts->exists ? facts->born : value(open_rows(connection(), data_set_sql(0, id())), L"pr_DataUrodzenia");
    // Without a birth date the answer stays no, and the call still succeeds.
    bool yes = false;
    if (!born.is_empty_or_null()) {
      com::DateParts b;
      com::parts_from_date(born.to_date(), &b);
      // Income up to and including the 26th birthday is exempt; one born
      // on 29 February turns 26 on 28 February of a common year.
      const int day = b.month == 2 && b.day == 29 && !com::is_leap_year(b.year + 26) ? 28 : b.day;
      const Day birthday26 = make_day(b.year + 26, b.month, day);
      const Day d = day_of(at);
      // Both ends count. Someone born on 10 July 1993 turned 26 before 1 August 2019 and so is
      // exempt on no day; someone born on 15 May 2000 is exempt up to 15 May 2026.
      yes = d >= make_day(2019, 8, 1) && d <= birthday26;
    }
    *exempt = yes ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // The participation row in force on the day; null when none.
  com::ComPtr<db::Recordset> participation(DATE at) {
    const Day d = day_of(at);
    auto rs = open_rows(connection(), data_set_sql(7, id()));
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const Day from = day_of(date(rs, L"ppu_DataOd"));
      const com::Variant to = value(rs, L"ppu_DataDo");
      // Both the first and the last day belong to the period, and a missing end date leaves it
      // open. The recordset is returned standing on the row found, so the caller can read its
      // columns at once.
      if (from <= d && (to.is_empty_or_null() || day_of(to.to_date()) >= d)) return rs;
    }
    return nullptr;
  }
  // Shared by the three rate methods. The rate is looked for in the participation row first, then,
  // if a statutory name is given, in the rates service. It is set to 0 beforehand, so someone not
  // taking part on the day gets 0 with S_OK and not an error.
  HRESULT rate_call(int slot, DATE at, CY* rate, const wchar_t* column, const wchar_t* statutory) {
    return call(IID_IEmployeePPK, slot, arg(at), [&](std::wstring& answer) -> HRESULT {
      if (!rate) return E_POINTER;
      *rate = CY{0};
      if (auto row = participation(at)) {
        const com::Variant own = value(row, column);
        // A stored 0 is a rate of its own and is kept; only an empty column falls back to the
        // statutory rate.
        if (!own.is_empty_or_null()) *rate = own.to_cy();
        else if (statutory) *rate = statutory_rate(connection(), statutory, at);
      }
      answer = arg(*rate);
      return S_OK;
    });
  }
};

// Data sets of the employment contract: 0 the row, 1 positions, 2 calendars
// and fractions, 3 pay components, 4 pay sets, 5 their components, 11 the
// employee's bank accounts that take a share of the pay.
class EmploymentContract : public ReadOnlyObject<EmploymentContract, IPtxItemView> {
 public:
  // IPtxItemView
  HRESULT ShowModalView(IUnknown* owner, IUnknown* instance) override { return show_view(owner, instance); }
  HRESULT OpenView(IUnknown*, IUnknown*) override { return refused_view(6); }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown*) override { return refused_view(7); }
  HRESULT Print(IUnknown*, IUnknown*) override { return refused_view(8); }

  static const CLSID& clsid() { return CLSID_HostEmploymentContract; }
  static const wchar_t* what() { return L"employment contract"; }
  // The existence test is given as SQL here, while Employee answers it from employee_facts.
  static std::wstring exists_sql(LONG id) { return L"SELECT up_Id FROM plb_Umowa WHERE up_Id = " + id_text(id); }
  static std::wstring data_set_sql(LONG set, LONG id) {
    const std::wstring k = id_text(id);
    switch (set) {
      case 0: return L"SELECT * FROM plb_Umowa WHERE up_Id = " + k;
      case 1: return L"SELECT * FROM plb_UmowaDzialStanowisko WHERE udz_IdUmowy = " + k + L" ORDER BY udz_DataOd";
      case 2: return L"SELECT * FROM plb_UmowaKalendarz WHERE uk_IdUmowy = " + k + L" ORDER BY uk_DataOd";
      // Sets 3, 4 and 5 read the tables that add_contract_with_pay fills for the pay of a new
      // contract.
      case 3: return L"SELECT * FROM plb_UmowaSkladnik WHERE ups_IdUmowy = " + k + L" ORDER BY ups_Id";
      case 4: return L"SELECT * FROM plb_UmowaZestaw WHERE upz_IdUmowy = " + k + L" ORDER BY upz_Id";
      case 5:
        // These rows carry the id of their set but are picked by contract, so the join goes
        // through the set; only their own columns are returned.
        return L"SELECT plb_UmowaZestawSkladnik.* FROM plb_UmowaZestawSkladnik INNER JOIN plb_UmowaZestaw ON "
               L"upzs_IdZestawu = upz_Id WHERE upz_IdUmowy = " + k + L" ORDER BY upzs_Id";
      case 11:
        // Transfers come in order of priority, and the id settles ties so that the order stays the
        // same between reads.
        return L"SELECT * FROM plb_UmowaPrzelewy WHERE uppp_IdUmowy = " + k + L" ORDER BY uppp_Priorytet, uppp_Id";
      // The numbers 6 to 10 are not used by this object and end up here too, with an empty text.
      default: return L"";
    }
  }
};

}  // namespace

// Both classes sit in the unnamed namespace, so other source files create them through these two
// functions and see them only as the interface asked for in riid.
HRESULT create_employee(REFIID riid, void** ppv) { return com::create_instance<Employee>(nullptr, riid, ppv); }
HRESULT create_employment_contract(REFIID riid, void** ppv) {
  return com::create_instance<EmploymentContract>(nullptr, riid, ppv);
}

}  // namespace host::payroll
