/*
 * Connects a payout to its calculation stages and gives those stages their outside answers.
 * Install puts a hook in place that, for a given payout, builds an environment and one Calc, and
 * FillStages hands out functions that all work on that Calc. HostEnv answers from the employee
 * object, the capital plan parameters, the operation switches and the rates service.
 * LoadCalculationRates is a separate step: it copies the named rates into the generation register,
 * which has to be filled before the stages read it. Exceptions become HRESULTs through com::guard,
 * so stage callers see result codes.
 */
#include "payroll/stages/stages.h"

#include "base/object/rights.h"
#include "host/itf/item.h"
#include "host/itf/rates.h"
#include "host/itf/payroll.h"
#include "payroll/payout/slots.h"
#include "payroll/stages/calc.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"

namespace stages {

using com::ComPtr;
using com::Variant;
using detail::Calc;
namespace slot = payout::slot;

// The state is created on first use and owned by the payout, so it lasts across stage calls. data
// has to be a reference, or the new object would be lost on return. The cast relies on StageData
// holding nothing but a StageState.
StageState& State(payout::CCoWyplataPQV& w) {
  auto& data = w.StageData();
  if (!data) data = std::make_shared<StageState>();
  return *static_cast<StageState*>(data.get());
}

// The separator goes before a line, not after it, so "A" then "B" gives "A\nB" with no trailing
// break. A null text counts as empty, but still adds the break when messages exist.
HRESULT AppendCalcMessage(payout::CCoWyplataPQV& w, const wchar_t* text) {
  if (!w.m_strCalcMessages.empty()) w.m_strCalcMessages += L"\n";
  w.m_strCalcMessages += text ? text : L"";
  return S_OK;
}

namespace {

// Keeps a plain reference to the payout and does not hold it alive, so an environment must not be
// used after its payout is gone.
class HostEnv final : public StageEnv {
 public:
  explicit HostEnv(payout::CCoWyplataPQV& w) : w_(w) {}

  HRESULT IsYoungExempt(DATE at, bool* exempt) override {
    ComPtr<IEmployeeYoungExemption> young;
    HRESULT hr = Employee(IID_IEmployeeYoungExemption, young.put_void());
    if (FAILED(hr)) return hr;
    VARIANT_BOOL v = VARIANT_FALSE;
    hr = young->IsExempt(at, &v);
    *exempt = v != VARIANT_FALSE;
    // StageEnv promises S_OK or a failure, so other success codes such as S_FALSE are folded into
    // S_OK here.
    return FAILED(hr) ? hr : S_OK;
  }
  HRESULT IsPpkParticipant(DATE at, bool* takesPart) override {
    ComPtr<IEmployeePPK> ppk;
    HRESULT hr = Employee(IID_IEmployeePPK, ppk.put_void());
    if (FAILED(hr)) return hr;
    VARIANT_BOOL v = VARIANT_FALSE;
    hr = ppk->IsParticipant(at, &v);
    *takesPart = v != VARIANT_FALSE;
    return FAILED(hr) ? hr : S_OK;
  }
  // The parameters are a stored item: record 1 is loaded through the payout's data factory before
  // the same object is asked for IParametryPPK. A failure at any step is returned as its code,
  // with no default rate in its place.
  HRESULT EmployerPpkBasicRate(DATE at, CY* rate) override {
    return com::guard([&]() -> HRESULT {
      ComPtr<IPtxItem> item;
      com::throw_if_failed(CoCreateInstance(CLSID_CoParametryPPK, nullptr, CLSCTX_ALL, iid_of<IPtxItem>(),
                                            item.put_void()));
      ComPtr<IUnknown> factory;
      com::throw_if_failed(w_.GetDataFactory(factory.put()));
      com::throw_if_failed(item->Load(factory.get(), Variant(int32_t{1})));
      ComPtr<IParametryPPK> params;
      com::throw_if_failed(item->QueryInterface(iid_of<IParametryPPK>(), params.put_void()));
      return params->get_WplataPodstawowaPracodawcy(at, rate);
    });
  }
  // The three rates are read in turn and the first failure stops the rest, so the outputs may be
  // partly filled; use them only on success.
  HRESULT EmployeePpkRates(DATE at, CY* employerAdditional, CY* employeeBasic, CY* employeeAdditional) override {
    ComPtr<IEmployeePPK> ppk;
    HRESULT hr = Employee(IID_IEmployeePPK, ppk.put_void());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = ppk->GetEmployerAdditionalRate(at, employerAdditional))) return hr;
    if (FAILED(hr = ppk->GetEmployeeBasicRate(at, employeeBasic))) return hr;
    return ppk->GetEmployeeAdditionalRate(at, employeeAdditional);
  }
  // A negative answer from the host means the switch is off; it is not reported as an error and
  // the stage goes on.
  HRESULT HostSwitch(LONG operation, bool* on) override {
    return com::guard([&]() -> HRESULT {
      *on = QueryOperationAllowed(w_.GetInstanceUnknown().get(), operation) >= 0;
      return S_OK;
    });
  }

  HRESULT Rate(const wchar_t* name, DATE at, CY* value) override {
    // ReadStatutoryRate has its own guard; this one also covers fetching the connection, whose
    // temporary pointer lives until the call returns.
    return com::guard([&]() -> HRESULT {
      return ReadStatutoryRate(w_.GetReadConnection().get(), name, at, value);
    });
  }
  HRESULT YesNoRate(const wchar_t* name, DATE at, bool* value) override {
    return com::guard([&]() -> HRESULT {
      return ReadStatutoryYesNo(w_.GetReadConnection().get(), name, at, value);
    });
  }

 private:
  // A payout without an employee object and an employee without the interface both give E_POINTER,
  // so callers see one code for "cannot be asked". Other failures pass through. On success the
  // caller owns the reference in ppv.
  HRESULT Employee(REFIID iid, void** ppv) {
    IUnknown* employee = w_.EmployeeObject();
    if (!employee) return E_POINTER;
    HRESULT hr = employee->QueryInterface(iid, ppv);
    return hr == E_NOINTERFACE ? E_POINTER : hr;
  }
  payout::CCoWyplataPQV& w_;
};

// The stage is a template argument, so the function captures nothing but the shared Calc, which
// lives as long as any function made from it.
template <HRESULT (Calc::*F)()>
std::function<HRESULT()> Step(const std::shared_ptr<Calc>& c) {
  return [c]() -> HRESULT { return com::guard([&]() -> HRESULT { return ((*c).*F)(); }); };
}

}  // namespace

namespace {

// The rates service's value of name at the date, of the value type (0 an
// amount, 1 yes/no); E_FAIL when it gives none of that VARIANT type.
HRESULT ReadStatutoryValue(IUnknown* connection, const wchar_t* name, DATE at, LONG valueType, VARTYPE vt,
                           Variant* out) {
  ComPtr<IStatutoryRates> rates;
  HRESULT hr = CoCreateInstance(CLSID_StatutoryRates, nullptr, CLSCTX_ALL, iid_of<IStatutoryRates>(),
                                rates.put_void());
  if (hr == E_NOINTERFACE) return E_POINTER;
  if (FAILED(hr)) return hr;
  if (FAILED(hr = rates->PutConnection(connection))) return hr;
  if (FAILED(hr = rates->PutName(com::Bstr(name)))) return hr;
  if (FAILED(hr = rates->PutValueType(valueType))) return hr;
  hr = rates->GetValueAt(at, 0, out);
  if (FAILED(hr)) return hr;
  // Callers read cyVal or boolVal straight from the VARIANT union, so the type is checked here. A
  // success code other than S_OK counts as no value.
  return hr != S_OK || out->vt != vt ? E_FAIL : S_OK;
}

}  // namespace

// Writes value only on S_OK; after a failure the caller's old amount is still there.
HRESULT ReadStatutoryRate(IUnknown* connection, const wchar_t* name, DATE at, CY* value) {
  if (!connection || !name || !value) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Variant v;
    const HRESULT hr = ReadStatutoryValue(connection, name, at, 0, VT_CY, &v);
    if (hr == S_OK) *value = v.cyVal;
    return hr;
  });
}

HRESULT ReadStatutoryYesNo(IUnknown* connection, const wchar_t* name, DATE at, bool* value) {
  if (!connection || !name || !value) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Variant v;
    const HRESULT hr = ReadStatutoryValue(connection, name, at, 1, VT_BOOL, &v);
    if (hr == S_OK) *value = v.boolVal != VARIANT_FALSE;
    return hr;
  });
}

std::shared_ptr<StageEnv> MakeHostEnv(payout::CCoWyplataPQV& w) { return std::make_shared<HostEnv>(w); }

// Assigns just the stages listed, so functions already in s, such as the holiday-pay amounts,
// survive. Because the stages share one Calc, they also share one environment.
void FillStages(payout::CCoWyplataPQV& w, payout::CalcStages& s, std::shared_ptr<StageEnv> env) {
  auto c = std::make_shared<Calc>(w, std::move(env));
  s.CalcGross = Step<&Calc::CalcGross>(c);
  s.CalcContributions = Step<&Calc::CalcContributions>(c);
  s.CalcPPK = Step<&Calc::CalcPPK>(c);
  s.CalcZusTotals = Step<&Calc::CalcZusTotals>(c);
  s.CalcTaxDeductibleCosts = Step<&Calc::CalcTaxDeductibleCosts>(c);
  s.ResetTax = Step<&Calc::ResetTax>(c);
  s.CalcTaxRelief = Step<&Calc::CalcTaxRelief>(c);
  s.CalcDeductibleHealth = Step<&Calc::CalcDeductibleHealth>(c);
  s.CalcHealthAndTax = Step<&Calc::CalcHealthAndTax>(c);
  s.CalcTaxAdvance = Step<&Calc::CalcTaxAdvance>(c);
  s.CalcNetPay = Step<&Calc::CalcNetPay>(c);
  s.CalcTransferPart = Step<&Calc::CalcTransferPart>(c);
  s.CalcCashPart = Step<&Calc::CalcCashPart>(c);
  s.CalcTotals = Step<&Calc::CalcTotals>(c);
  s.CalcEmployerCost = Step<&Calc::CalcEmployerCost>(c);
  s.CalcSickPayAmount = Step<&Calc::CalcSickPayAmount>(c);
  s.CalcDeclaredAnnualCosts = Step<&Calc::CalcDeclaredAnnualCosts>(c);
  // This stage has three outputs and does not fit Step, so it repeats the same guard and shared
  // ownership by hand.
  s.CalcAuthorsRightsGross = [c](CY* gross, CY* small, CY* contributions) {
    return com::guard([&]() -> HRESULT { return c->CalcAuthorsRightsGross(gross, small, contributions); });
  };
}

// Uses a Calc of its own, so it works without installed hooks. The rate is a percentage in
// ten-thousandths: 12 % is returned as 120000.
HRESULT GetCurrentTaxRate(payout::CCoWyplataPQV& w, std::shared_ptr<StageEnv> env, CY* rate) {
  if (!rate) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Calc c(w, std::move(env));
    rate->int64 = c.CurrentTaxRate();
    return S_OK;
  });
}

// The contributions are worked out on the new total, not on the added amount: 1000.00 stored plus
// 300.00 gives 1300.00, and pension at 19.52 % is 253.76. A repeated call adds the amount again.
HRESULT AddMaternityBudgetBase(payout::CCoWyplataPQV& w, std::shared_ptr<StageEnv> env, CY amount) {
  return com::guard([&]() -> HRESULT {
    CY stored{};
    com::throw_if_failed(w.GetFieldCurrency(L"wyp_BudzetMacPodstEmRe", &stored, payout::kSetWyplata));
    return Calc(w, std::move(env)).CalcMaternityBudgetContributions(stored.int64 + amount.int64);
  });
}

HRESULT CalcDeclaredAnnualCosts(payout::CCoWyplataPQV& w, std::shared_ptr<StageEnv> env) {
  return com::guard([&]() -> HRESULT { return Calc(w, std::move(env)).CalcDeclaredAnnualCosts(); });
}

void Install(payout::PayoutHooks& hooks, std::function<std::shared_ptr<StageEnv>(payout::CCoWyplataPQV&)> makeEnv) {
  // The earlier hook is copied before it is replaced; reading hooks.stages inside the new function
  // would make it call itself. It runs first, so the stages filled here win over its versions.
  auto before = hooks.stages;
  hooks.stages = [before, makeEnv](payout::CCoWyplataPQV& w) {
    payout::CalcStages s = before ? before(w) : payout::CalcStages{};
    FillStages(w, s, makeEnv ? makeEnv(w) : MakeHostEnv(w));
    return s;
  };
}

namespace {

struct RateSlot {
  LONG slot;
  const wchar_t* name;
  LONG type;  // 0 amount or percent, 2 integer
};
// The names are lookup keys and must match the service's letter for letter. The type selects both
// the kind of value requested and the register setter, so a wrong one makes the whole load fail.
constexpr RateSlot kRateSlots[] = {
    {slot::kMinimumWage, L"Płaca minimalna", 0},
    {slot::kTaxScaleSteps, L"Liczba stopni skali podatkowej", 2},
    {slot::kMonthlyCosts, L"Miesięczne koszty uzyskania przychodu", 0},
    {slot::kMonthlyCostsRaised, L"Miesięczne koszty uzyskania przychodu - podwyższone", 0},
    {slot::kTaxThreshold1, L"Próg podatku dochodowego - 1", 0},
    {slot::kTaxThreshold2, L"Próg podatku dochodowego - 2", 0},
    {slot::kTaxRate1, L"Stopa podatku dochodowego - 1", 0},
    {slot::kTaxRate2, L"Stopa podatku dochodowego - 2", 0},
    {slot::kTaxRate3, L"Stopa podatku dochodowego - 3", 0},
    {slot::kPensionRate, L"Składka na ubezpieczenie emerytalne", 0},
    {slot::kDisabilityRate, L"Składka na ubezpieczenie rentowe", 0},
    {slot::kSicknessRate, L"Składka na ubezpieczenie chorobowe", 0},
    {slot::kAccidentRate, L"Składka na ubezpieczenie wypadkowe", 0},
    {slot::kSecondPillarRate, L"Składka na II filar", 0},
    {slot::kFpRate, L"Składka na FP od 2019", 0},
    {slot::kFgspRate, L"Składka na FGŚP", 0},
    {slot::kHealthRate, L"Składka na ubezpieczenie zdrowotne", 0},
    {slot::kHealthRate2, L"Składka na ubezpieczenie zdrowotne 2", 0},
    {slot::kAnnualBaseLimit, L"Limit naliczania składek ZUS", 0},
    {slot::kDisabilityRateEmployee, L"Składka na ubezpieczenie rentowe - pracownik", 0},
    {slot::kDisabilityRateEmployer, L"Składka na ubezpieczenie rentowe - firma", 0},
    {slot::kIncomeRounding, L"Zaokrąglenie dochodu", 2},
    {slot::kTaxRounding, L"Zaokrąglenie podatku", 2},
    {slot::kFepRate, L"Składka na FEP", 0},
    {slot::kTaxThreshold1_2017, L"Próg podatku dochodowego - 1(2017)", 0},
    {slot::kTaxRate1_2017, L"Stopa podatku dochodowego - 1(2017)", 0},
    {slot::kTaxRate2_2017, L"Stopa podatku dochodowego - 2(2017)", 0},
    {slot::kSfwonRate, L"Składka na SFWON", 0},
    {slot::kYoungPitLimit, L"Limit zwolnienia z PIT dla osób do 26 lat", 0},
};

// Name and type are settings left on the service, so both must be set before GetValueAt. A value
// whose VARIANT type does not fit the row is refused with E_FAIL, not converted.
HRESULT ReadInto(IStatutoryRates* service, const RateSlot& r, DATE at, payout::ValueRegisters& regs) {
  HRESULT hr = service->PutName(com::Bstr(r.name));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = service->PutValueType(r.type))) return hr;
  Variant v;
  hr = service->GetValueAt(at, 0, &v);
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return E_FAIL;
  if (r.type == 0 && v.vt == VT_CY) return regs.Set(r.slot, v.cyVal, payout::kGenRegister);
  if (r.type == 2 && v.vt == VT_I4) return regs.SetLong(r.slot, v.lVal, payout::kGenRegister);
  return E_FAIL;
}

}  // namespace

// The service must already have its connection. Registers are written one by one, so a failure
// midway leaves the earlier rates replaced and the later ones as they were.
HRESULT LoadCalculationRates(IStatutoryRates* service, DATE at, bool scale2017, payout::ValueRegisters& regs) {
  if (!service) return E_POINTER;
  for (const RateSlot& r : kRateSlots) {
    HRESULT hr = ReadInto(service, r, at, regs);
    if (FAILED(hr)) return hr;
  }
  // The relief is outside the table because its name depends on the scale. Both names fill the
  // same slot, so its readers need not know which was used; the 2017 thresholds and rates are
  // loaded either way.
  const RateSlot relief{slot::kMonthlyTaxRelief,
                        scale2017 ? L"Kwota zmniejszająca podatek - miesieczna(2017)" : L"Ulga miesięczna", 0};
  return ReadInto(service, relief, at, regs);
}

}  // namespace stages
