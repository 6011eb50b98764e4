// The civil-law contract object: a row of plb_UmowaCP read at each call,
// with its transfer split (plb_UmowaCPPrzelewy) as data set 3.
#include "host/payroll/components.h"
#include "host/payroll/objects.h"
#include "host/rates_service.h"

namespace host::payroll {

namespace {

using com::Variant;

// The law's tax rate of civil-law contracts (the lowest scale rate).
constexpr wchar_t kStatutoryTaxRate[] = L"Stopa podatku dochodowego - 1";

// A missing value goes out as a null variant, not as 0, so the caller can tell "not set" from a
// stored zero.
Variant long_or_null(const Variant& v) { return v.is_empty_or_null() ? Variant::null() : Variant(int32_t{v.to_long()}); }
// A null column counts as off. Any number other than 0 becomes VARIANT_TRUE, which is -1, so a
// stored 1 does not go out as 1.
VARIANT_BOOL flag(const Variant& v) { return !v.is_empty_or_null() && v.to_long() != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

// Nearly every getter goes through read, which selects the contract's row again, lets a small
// function fill the outputs from it and takes that function's return value as the text for the
// log. Nothing of the row is kept between calls, so a change in the database shows in the next
// one. The numbers passed to read and call are the slots under which calls are logged and failures
// injected, so they must match the interface.
class CivilContract : public ReadOnlyObject<CivilContract, ICivilContractData, IPtxItemView> {
 public:
  // IPtxItemView: the loaded contract's window, shown and closed at once.
  HRESULT ShowModalView(IUnknown* owner, IUnknown* instance) override { return show_view(owner, instance); }
  HRESULT OpenView(IUnknown*, IUnknown*) override { return refused_view(6); }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown*) override { return refused_view(7); }
  HRESULT Print(IUnknown*, IUnknown*) override { return refused_view(8); }

  static const CLSID& clsid() { return CLSID_HostCivilContract; }
  static const wchar_t* what() { return L"civil-law contract"; }
  static std::wstring exists_sql(LONG id) { return L"SELECT ucp_Id FROM plb_UmowaCP WHERE ucp_Id = " + std::to_wstring(id); }
  static std::wstring data_set_sql(LONG set, LONG id) {
    const std::wstring k = std::to_wstring(id);
    switch (set) {
      case 0: return L"SELECT * FROM plb_UmowaCP WHERE ucp_Id = " + k;
      // The id settles the order of transfers with equal priority.
      case 3: return L"SELECT * FROM plb_UmowaCPPrzelewy WHERE ucpp_IdUmowy = " + k + L" ORDER BY ucpp_Priorytet, ucpp_Id";
      default: return L"";
    }
  }

  HRESULT GetEmployeeId(LONG* employee) override {
    return read(3, employee, [&](db::Recordset* r) { *employee = integer(r, L"ucp_IdPracownika"); return arg(*employee); });
  }
  HRESULT GetNumberingDefinition(LONG* format) override {
    return read(5, format, [&](db::Recordset* r) {
      // The output is a plain LONG and cannot be null, so a contract without a numbering
      // definition answers -1.
      const Variant v = value(r, L"ucp_IdNumeracji");
      *format = v.is_empty_or_null() ? -1 : v.to_long();
      return arg(*format);
    });
  }
  HRESULT GetBillText(VARIANT* text) override { return read_value(7, text, L"ucp_IdTresciRachunku"); }
  HRESULT GetIncomeKind(VARIANT* kind) override { return read_value(8, kind, L"ucp_RodzajPrzychodu"); }
  HRESULT GetContractDate(DATE* d) override {
    return read(9, d, [&](db::Recordset* r) { *d = date(r, L"ucp_DataOd"); return arg(*d); });
  }
  HRESULT GetEndDate(DATE* d) override {
    return read(11, d, [&](db::Recordset* r) {
      // A contract without an end date answers 0.0, which as a DATE is 30 December 1899; callers
      // have to read it as "no end".
      const Variant v = value(r, L"ucp_DataDo");
      *d = v.is_empty_or_null() ? 0.0 : v.to_date();
      return arg(*d);
    });
  }
  HRESULT GetNumberingText(BSTR* t) override {
    // The string is newly allocated, and by COM's rules the caller frees it.
    return read(15, t, [&](db::Recordset* r) {
      const std::wstring s = text(r, L"ucp_TekstNumeracji");
      *t = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
      return arg(*t);
    });
  }
  HRESULT GetAmount(CY* amount) override {
    return read(25, amount, [&](db::Recordset* r) { *amount = value(r, L"ucp_Kwota").to_cy(); return arg(*amount); });
  }
  HRESULT GetCostSettings(LONG* kind, CY* amount, CY* percent, VARIANT_BOOL* author) override {
    // read checks only the pointer it is given, here kind, so the other three are checked first. A
    // null pointer returns at once, before the call is logged.
    if (!amount || !percent || !author) return E_POINTER;
    return read(31, kind, [&](db::Recordset* r) {
      *kind = integer(r, L"ucp_RodzajKosztow");
      *amount = value(r, L"ucp_KosztyKwota").to_cy();
      *percent = value(r, L"ucp_KosztyProcent").to_cy();
      *author = flag(value(r, L"ucp_KosztyAutorskie"));
      // LONG{} picks one arg overload, as a VARIANT_BOOL would convert equally well to LONG and to
      // DATE. True is therefore logged as -1.
      return arg(*kind) + L", " + arg(*amount) + L", " + arg(*percent) + L", " + arg(LONG{*author});
    });
  }
  // Answers the contract's own rate with S_OK, or the statutory rate valid on the given date with
  // S_FALSE. Both are success codes, so a caller that needs to know the source must compare the
  // result and not just test SUCCEEDED.
  HRESULT GetTaxPercent(DATE at, CY* percent) override {
    if (!percent) return E_POINTER;
    return call(iid_of<ICivilContractData>(), 32, arg(at), [&](std::wstring& answer) -> HRESULT {
      auto r = row();
      const Variant own = value(r, L"ucp_PodatekProcent");
      // Only a null column leads to the statutory rate; a stored 0 is a rate of its own.
      if (!own.is_empty_or_null()) {
        *percent = own.to_cy();
        answer = arg(*percent);
        return S_OK;
      }
      com::ComPtr<IStatutoryRates> rates;
      com::throw_if_failed(host::create_rates_service(IID_IStatutoryRates, rates.put_void()));
      com::throw_if_failed(rates->PutConnection(&connection()));
      com::throw_if_failed(rates->PutName(com::Bstr(kStatutoryTaxRate)));
      com::throw_if_failed(rates->PutValueType(0));
      Variant v;
      const HRESULT hr = rates->GetValueAt(at, 0, &v);
      // Passes on the service's own error code first. What is left is success without a usable
      // value, either a code other than S_OK or a type other than currency, and that becomes
      // E_FAIL below.
      com::throw_if_failed(hr);
      if (hr != S_OK || v.vt != VT_CY) com::throw_error(E_FAIL, L"no statutory tax rate on " + arg(at));
      *percent = v.cyVal;
      // The suffix lets a reader of the log tell a statutory rate from the same figure set on the
      // contract.
      answer = arg(*percent) + L" statutory";
      return S_FALSE;
    });
  }
  HRESULT GetBridgingFundText(VARIANT* t) override {
    return read(34, t, [&](db::Recordset* r) {
      const Variant v = value(r, L"ucp_TekstFEP");
      // The variant is an output, so its old content is treated as uninitialised and not freed.
      // detach then hands the new string to the caller, who clears it.
      VariantInit(t);
      *t = v.is_empty_or_null() ? Variant::null().detach() : Variant(v.to_wstring()).detach();
      return arg(*t);
    });
  }
  HRESULT GetSwitches(VARIANT_BOOL* pension, VARIANT_BOOL* disability, VARIANT_BOOL* sickness, VARIANT_BOOL* accident,
                      VARIANT_BOOL* health, VARIANT_BOOL* fp, VARIANT_BOOL* fgsp, VARIANT_BOOL* fep,
                      VARIANT_BOOL* noSicknessCap, VARIANT_BOOL* healthCapDeductible, VARIANT_BOOL* healthNotDeductible,
                      VARIANT_BOOL* twelfth, VARIANT_BOOL* fpFromMinimumWage) override {
    // Outputs and columns are paired by position alone: outs[4], health, is read from columns[4],
    // ucp_SkladkaUbezpZdr. A switch added to one array needs its partner at the same index of the
    // other.
    VARIANT_BOOL* outs[] = {pension, disability, sickness, accident, health, fp, fgsp,
                            fep, noSicknessCap, healthCapDeductible, healthNotDeductible, twelfth, fpFromMinimumWage};
    static const wchar_t* const columns[] = {
        L"ucp_SkladkaUbezpEm", L"ucp_SkladkaUbezpRe", L"ucp_SkladkaUbezpChor", L"ucp_SkladkaUbezpWyp",
        L"ucp_SkladkaUbezpZdr", L"ucp_SkladkaFP", L"ucp_SkladkaFGSP", L"ucp_SkladkaFEP", L"ucp_BezLimituPodstChor",
        L"ucp_ZdrowotneDoOdliczenia", L"ucp_ZdrowotneNieodliczane", L"ucp_Przelacznik12", L"ucp_FPOdMinimalnej"};
    // All pointers are checked before the row is read, so a null one leaves no output half filled.
    for (VARIANT_BOOL* o : outs)
      if (!o) return E_POINTER;
    return read(47, pension, [&](db::Recordset* r) {
      std::wstring a;
      for (size_t i = 0; i < std::size(outs); ++i) {
        *outs[i] = flag(value(r, columns[i]));
        // The log gets one digit per switch in the order of the arrays: with only pension and
        // disability on, "1100000000000".
        a += *outs[i] ? L'1' : L'0';
      }
      return a;
    });
  }
  HRESULT GetTransferSettings(LONG* mode, CY* amount, CY* percent) override {
    if (!amount || !percent) return E_POINTER;
    return read(53, mode, [&](db::Recordset* r) {
      *mode = integer(r, L"ucp_PrzelewRodzaj");
      *amount = value(r, L"ucp_PrzelewKwota").to_cy();
      *percent = value(r, L"ucp_PrzelewProcent").to_cy();
      return arg(*mode) + L", " + arg(*amount) + L", " + arg(*percent);
    });
  }
  HRESULT GetCategory(VARIANT* category) override { return read_value(54, category, L"ucp_IdKategorii"); }
  HRESULT GetWaitingDays(LONG* days) override {
    return read(56, days, [&](db::Recordset* r) { *days = integer(r, L"ucp_DniOczekiwania"); return arg(*days); });
  }
  HRESULT GetDoubleTaxation(SHORT* v) override {
    return read(58, v, [&](db::Recordset* r) {
      *v = static_cast<SHORT>(integer(r, L"ucp_UnikaniePodwOpodatk"));
      return arg(LONG{*v});
    });
  }
  HRESULT GetYoungExemptionAdmitted(LONG* admitted) override {
    // Goes through flag, so any stored number other than 0 answers exactly 1 and a null answers 0.
    return read(59, admitted, [&](db::Recordset* r) {
      *admitted = flag(value(r, L"ucp_ZwolnienieMlodych")) ? 1 : 0;
      return arg(*admitted);
    });
  }

 private:
  // The contract's row now; a contract removed since the load fails.
  com::ComPtr<db::Recordset> row() {
    auto r = open_rows(connection(), data_set_sql(0, id()));
    if (r->EndOfFile()) com::throw_error(E_FAIL, L"civil-law contract " + std::to_wstring(id()) + L" does not exist");
    return r;
  }
  // Runs one getter. The row is opened before body is called, so a missing contract fails with the
  // output untouched. body gets a plain pointer to the recordset, valid only while it runs.
  template <class Out, class Body>
  HRESULT read(int slot, Out* out, Body&& body) {
    if (!out) return E_POINTER;
    return call(iid_of<ICivilContractData>(), slot, L"", [&](std::wstring& answer) -> HRESULT {
      auto r = row();
      answer = body(r.get());
      return S_OK;
    });
  }
  // For whole-number columns that may be null: the answer is a null variant or an integer one.
  HRESULT read_value(int slot, VARIANT* out, const wchar_t* column) {
    return read(slot, out, [&](db::Recordset* r) {
      VariantInit(out);
      *out = long_or_null(value(r, column)).detach();
      return arg(*out);
    });
  }
};

}  // namespace

HRESULT create_civil_contract(REFIID riid, void** ppv) { return com::create_instance<CivilContract>(nullptr, riid, ppv); }

}  // namespace host::payroll
