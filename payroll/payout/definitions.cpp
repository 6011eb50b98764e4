// Dated definitions of the payout's components: the day table they give,
// the value of one definition (fixed, blocks or script) and the evaluation
// of a component with its states.
#include <cmath>

#include "base/object/sqlhelpers.h"
#include "payroll/components/types.h"
#include "payroll/payout/corrections.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "varimo/messages.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/system.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

struct Date {
  DATE value = 0;
  bool valid = false;
};

Date DateOf(const Variant& v) {
  if (v.is_empty_or_null()) return {};
  return {std::floor(v.to_date()), true};
}
bool Same(Date a, Date b) { return (a.valid && b.valid && a.value == b.value) || (!a.valid && !b.valid); }
bool Before(Date a, Date b) { return a.valid && b.valid && a.value < b.value; }
LONG DayNumber(Date d) {
  com::DateParts p;
  if (!d.valid || !com::parts_from_date(d.value, &p)) return -1;
  return p.day;
}


struct DefRow {
  Variant bookmark;
  LONG component = 0, object = 0, kind = 0, id = 0;
  Date from, to;
};

}  // namespace

HRESULT DivRoundCurrency(CY* out, CY a, CY b, LONG decimals) {
  if (!out) return E_POINTER;
  if (b.int64 == 0) return DISP_E_DIVBYZERO;
  return BroDivRound64C(a, b, out, decimals);
}

void CCoWyplataPQV::SetTimeEvaluation(std::unique_ptr<TimeEvaluation> time) {
  time_ = time ? std::move(time) : std::make_unique<TimeEvaluation>();
}

HRESULT TimeEvaluation::EvaluateTimeComponent(CCoWyplataPQV& payout, LONG componentId) {
  DefinitionSet& set = payout.GenerationSet();
  if (set.IndexOf(componentId) < 0) return E_INVALIDARG;
  for (LONG day = 1; day <= kDaysInTable; ++day) {
    SPD_INFO* e = set.Entry(componentId, day);
    e->nominal = e->definitionId != 0 ? e->computed : CY{0};
    e->fep = payout.GenerationDays()[day - 1].dayFlag ? e->nominal : CY{0};
  }
  return S_OK;
}

HRESULT TimeEvaluation::CalcOvertimeSupplements(CCoWyplataPQV&, CY* overtime, CY* night) {
  if (!overtime || !night) return E_POINTER;
  *overtime = *night = CY{0};
  return S_OK;
}

LONG CCoWyplataPQV::EvaluationState(const std::wstring& name) const {
  auto it = eval_states_.find(name);
  return it == eval_states_.end() ? kEvalNone : it->second;
}

HRESULT CCoWyplataPQV::GetDatedDefinitions(db::Recordset* definitions, db::Recordset* cache, DefinitionSet& set,
                                           DATE periodStart, bool periodStartValid, DATE periodEnd,
                                           bool periodEndValid, DATE monthFirst, DATE monthLast) {
  if (!definitions || !cache) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const Date A{std::floor(periodStart), periodStartValid}, B{std::floor(periodEnd), periodEndValid};
    const Date C{std::floor(monthFirst), true}, D{std::floor(monthLast), true};
    if (definitions->State() == db::adStateClosed || (definitions->BOF() && definitions->EndOfFile())) return S_OK;
    // Open dates and dates outside the month become the month's ends, in the rows.
    std::vector<DefRow> rows;
    for (definitions->MoveFirst(); !definitions->EndOfFile(); definitions->MoveNext()) {
      DefRow r;
      r.from = DateOf(ReadRecordsetVariant(definitions, L"spd_DataOd"));
      r.to = DateOf(ReadRecordsetVariant(definitions, L"spd_DataDo"));
      if (!r.from.valid || Before(r.from, C)) {
        r.from = C;
        SetRecordsetField(definitions, L"spd_DataOd", Variant::from_date(C.value));
      }
      if (!r.to.valid || Before(D, r.to)) {
        r.to = D;
        SetRecordsetField(definitions, L"spd_DataDo", Variant::from_date(D.value));
      }
      definitions->Update();
      r.bookmark = definitions->Bookmark();
      r.component = ReadRecordsetLong(definitions, L"spd_IdSkladnika");
      r.object = ReadRecordsetLong(definitions, L"spd_TypObiektu");
      r.kind = ReadRecordsetLong(definitions, L"spd_Typ");
      r.id = ReadRecordsetLong(definitions, L"spd_Id");
      rows.push_back(std::move(r));
    }
    std::vector<Variant> unused;
    for (size_t i = 0; i < rows.size();) {
      const LONG component = rows[i].component;
      const LONG k = set.Append(component);
      if (&set == &gen_set_) abs_info_.resize(gen_set_.ids.size());
      HRESULT hr = FindInRs(cache, L"sp_Id", Variant(int32_t{component}));
      if (FAILED(hr)) return hr;
      const bool ignoreDates = IsSetFlag(cache, L"sp_IgnorujDzienDatUmowy");
      SPD_INFO* entries = &set.entries[static_cast<size_t>(k) * kDaysInTable];
      size_t end = i;
      std::vector<std::pair<LONG, LONG>> ranges;  // of each row of the run
      for (; end < rows.size() && rows[end].component == component; ++end) {
        const DefRow& r = rows[end];
        Date s = r.from, e = r.to;
        if (r.object == 1 && !ignoreDates) {
          if (Before(s, A)) s = A;
          if (Before(B, e)) e = B;
        } else {
          if (Same(s, A)) s = C;
          if (Same(e, B)) e = D;
        }
        const LONG first = DayNumber(s), last = DayNumber(e);
        if (first < 1 || last < 1)
          return com::set_error_info(E_INVALIDARG, L"Definicja składnika " + std::to_wstring(r.id) +
                                                       L" nie ma poprawnych dat.");
        ranges.emplace_back(first, last);
        if (r.object == 1) {
          for (LONG d = first; d <= last && d <= kDaysInTable; ++d) entries[d - 1].definitionId = r.kind == 10 ? -1 : r.id;
        } else if (r.object == 0) {
          for (LONG d = first; d <= last && d <= kDaysInTable; ++d)
            if (entries[d - 1].definitionId == -1) entries[d - 1].definitionId = r.id;
        }
      }
      // A definition that no day of its range holds once the component's
      // rows are laid out is never evaluated.
      for (size_t j = i; j < end; ++j) {
        bool holds = false;
        for (LONG d = ranges[j - i].first; d <= ranges[j - i].second && d <= kDaysInTable; ++d)
          if (entries[d - 1].definitionId == rows[j].id) holds = true;
        if (!holds) unused.push_back(rows[j].bookmark);
      }
      i = end;
    }
    for (const Variant& bm : unused) {
      definitions->Bookmark(bm);
      definitions->Delete();
    }
    definitions->Update();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::MatchDefinitionsToComponents(db::Recordset* definitions, db::Recordset* rows) {
  if (!definitions || !rows) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    if (rows->State() == db::adStateClosed || (rows->BOF() && rows->EndOfFile())) return S_OK;
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      const LONG id = ReadRecordsetLong(rows, L"wyps_IdSkladnika");
      const bool found = definitions->State() != db::adStateClosed &&
                         FindInRs(definitions, L"spd_IdSkladnika", Variant(int32_t{id})) == S_OK;
      if (!found) set_a_.Append(id);
    }
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::ScriptDefinitionValue(LONG definitionId, CY* value) {
  if (edit_mode_ == wemKalkulatorPlacowy) {
    *value = CY{0};
    return S_OK;
  }
  if (!script_runner_)
    return BroJestDotNet(kDotNetVersion4)
               ? com::set_error_info(WYP_E_SCRIPTNORUNNER, L"Nie przygotowano uruchamiania skryptów składników.")
               : com::set_error_info(WYP_E_NODOTNET, BroDotNetMissingText(kDotNetVersion4));
  ComPtr<IScriptManager_Run> runner = script_runner_.query<IScriptManager_Run>();
  // A runner that cannot run scripts fails the definition as a failed script.
  if (!runner) return com::set_error_info(WYP_E_SCRIPT, L"Obiekt uruchamiający skrypty nie uruchamia skryptów.");
  ComPtr<IScriptsCtx> context;
  QueryInterface(iid_of<IScriptsCtx>(), context.put_void());
  const std::wstring key = std::to_wstring(definitionId);
  BSTR k = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
  CY amount{0};
  HRESULT hr = runner->Run(context.get(), k, &amount);
  SysFreeString(k);
  if (FAILED(hr)) return WYP_E_SCRIPT;
  *value = amount;
  return S_OK;
}

HRESULT CCoWyplataPQV::EvaluateDefinition(CY* value) {
  if (!value) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    db::Recordset* defs = definitions_.get();
    const LONG id = ReadRecordsetLong(defs, L"spd_Id");
    const LONG kind = ReadRecordsetLong(defs, L"spd_Typ");
    switch (kind) {
      case 0:
        *value = ReadRecordsetCurrency(defs, L"spd_Wartosc");
        return S_OK;
      case 1:
        return BlockDefinitionValue(id, value);
      case 2:
        return ScriptDefinitionValue(id, value);
      default:
        return S_OK;
    }
  });
}

HRESULT CCoWyplataPQV::EvaluateComponent(LONG id, CY* nominal, CY* final) {
  if (nominal) *nominal = CY{0};
  if (final) *final = CY{0};
  return com::guard([&]() -> HRESULT {
    CBroRsPosKeeper keepCache(components_.get(), 0);
    HRESULT hr = FindCachedComponent(id);
    if (FAILED(hr)) return hr;
    db::Recordset* cache = components_.get();
    const std::wstring name = ReadRecordsetText(cache, L"sp_Nazwa");
    const bool taxable = IsSetFlag(cache, L"sp_Opodatkowany");
    const LONG rodzaj = ReadRecordsetLong(cache, L"sp_Rodzaj");
    const bool emRe = IsSetFlag(cache, L"sp_DoPodstEmRe");
    const bool chWy = IsSetFlag(cache, L"sp_DoPodstChWy");
    const bool zdr = IsSetFlag(cache, L"sp_DoPodstZdr");
    const bool chor = IsSetFlag(cache, L"sp_DoKwotyChor");
    const LONG set = ChooseDataSet(rodzaj, taxable);
    if (pass_ == kPassMemberTaxable && !taxable && rodzaj != ::payroll::components::kRodzajParametr)
      return com::set_error_info(E_FAIL, L"Składnik nieopodatkowany " + name + L" w przebiegu składników opodatkowanych.");
    switch (EvaluationState(name)) {
      case kEvalRunning:
        return com::set_error_info(E_FAIL, L"Składnik " + name + L" zależy od samego siebie.");
      case kEvalDone:
        if (nominal && final) return GetComponentValues(set, id, nominal, final);
        return S_OK;
      case kEvalNoDefinition:
        return S_OK;
      default:
        break;
    }
    SetEvaluationState(name, kEvalRunning);
    bool matched = false;
    db::Recordset* defs = definitions_.get();
    if (defs->State() != db::adStateClosed) {
      defs->Filter(Variant(L"spd_IdSkladnika=" + std::to_wstring(id)));
      if (!(defs->BOF() && defs->EndOfFile())) {
        for (defs->MoveFirst(); !defs->EndOfFile(); defs->MoveNext()) {
          const LONG definition = ReadRecordsetLong(defs, L"spd_Id");
          CY value{0};
          {
            CBroRsPosKeeper keep(defs, 1);
            hr = EvaluateDefinition(&value);
            keep.Restore();
          }
          if (FAILED(hr)) return hr;
          for (SPD_INFO& e : gen_set_.entries)
            if (e.definitionId == definition) {
              e.computed = value;
              matched = true;
            }
        }
      }
    }
    // A component that fills no day of the month (one a special step wrote)
    // has nothing to spread over the days.
    if (!matched && gen_set_.IndexOf(id) < 0) {
      SetEvaluationState(name, kEvalNoDefinition);
      return S_FALSE;
    }
    hr = time_->EvaluateTimeComponent(*this, id);
    if (FAILED(hr)) return hr;
    CY N{}, V{}, dV{}, dE{}, dC{}, dS{}, dH{}, P{};
    hr = AggregateDayAmounts(id, &N, &V, &dV, &dE, &dC, &dS, &dH, &P);
    if (FAILED(hr)) return hr;
    if (!matched) {
      SetEvaluationState(name, kEvalNoDefinition);
      return S_FALSE;
    }
    const CY F{V.int64 + dV.int64};
    if (nominal) *nominal = N;
    if (final) *final = F;
    const CY sick = chor ? CY{V.int64 + dS.int64} : CY{0}, pension = emRe ? CY{V.int64 + dE.int64} : CY{0};
    const CY sickness = chWy ? CY{V.int64 + dC.int64} : CY{0};
    hr = PutComponentAmounts(id, set, N, F, sick, pension, sickness, zdr ? CY{V.int64 + dH.int64} : CY{0},
                             emRe ? P : CY{0});
    if (FAILED(hr)) return hr;
    SetEvaluationState(name, kEvalDone);
    DescribeComponentCorrection(*this, id, 1, F, sick, pension, sickness);
    return S_OK;
  });
}

}  // namespace payout
