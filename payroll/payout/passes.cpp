// The component passes: the routine that evaluates the cached components of
// a pass between the special steps, and its installation into the stages.
#include "payroll/payout/passes.h"

#include "base/object/sqlhelpers.h"
#include "payroll/payout/corrections.h"
#include "payroll/payout/minwage.h"
#include "payroll/payout/sickpay.h"
#include "varimo/recordset.h"

namespace payout {

using com::Variant;

namespace {

const wchar_t* const kTypeNames[kComponentTypeCount] = {
    L"zwykły",
    L"zasiłek rodzinny",
    L"dodatek do zasiłku rodzinnego",
    L"zasiłek pielęgnacyjny",
    L"zasiłek wyrównawczy",
    L"świadczenie rehabilitacyjne",
    L"potrącenie automatyczne",
    L"składka na PPE",
    L"składka na PPE - zwolniona",
    L"składka na PPE - opodatkowana",
    L"składka na PPE - potrącenie",
    L"uzupełnienie do płacy minimalnej",
    L"wynagrodzenie chorobowe",
    L"zasiłek chorobowy",
    L"zasiłek opiekuńczy",
    L"zasiłek macierzyński",
    L"wynagrodzenie urlopowe",
    L"dodatek za godziny nadliczbowe",
    L"dodatek za godziny nocne",
    L"ekwiwalent za urlop",
    L"akord",
    L"prowizja",
    L"naliczenie/potrącenie ewidencyjne",
    L"świadczenie rehabilitacyjne (auto)",
    L"potrącenie komornicze",
    L"nieobecność płatna",
    L"podwyższenie zasiłku macierzyńskiego",
};

// Runs the steps in order until one fails; an empty step is skipped and
// S_FALSE goes on.
HRESULT RunSteps(std::initializer_list<const std::function<HRESULT()>*> steps) {
  for (const std::function<HRESULT()>* step : steps) {
    if (!*step) continue;
    const HRESULT hr = (*step)();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void AppendMessageLine(CCoWyplataPQV& w, const std::wstring& line) {
  if (!w.m_strCalcMessages.empty()) w.m_strCalcMessages += L"\n";
  w.m_strCalcMessages += line;
}

}  // namespace

const wchar_t* ComponentTypeName(LONG type) {
  return type >= 0 && type < kComponentTypeCount ? kTypeNames[type] : nullptr;
}

bool IsComponentTypeSkippedInPass(LONG type) {
  switch (type) {
    case 6: case 7: case 11: case 20: case 21: case 22: case 24: return true;
    default: return false;
  }
}

HRESULT EvaluateComponents(CCoWyplataPQV& w, const CalcStages& s, LONG pass) {
  return com::guard([&]() -> HRESULT {
    const bool special = w.EditMode() != wemKalkulatorPlacowy;
    if (special) {
      const HRESULT hr = pass == kPassTaxable
                             ? RunSteps({&s.SplitPensionSchemeContribution, &s.SettleRecordedComponents,
                                         &s.CalcSickPayBaseAmount})
                             : RunSteps({&s.SettleBailiffDeductions});
      if (FAILED(hr)) return hr;
    }

    // The components of the pass as the cache holds them; an evaluation may
    // move the cache or add rows to it.
    db::Recordset* cache = w.ComponentCache();
    std::vector<std::pair<LONG, std::wstring>> due;
    if (cache->State() != db::adStateClosed && !(cache->BOF() && cache->EndOfFile())) {
      for (cache->MoveFirst(); !cache->EndOfFile(); cache->MoveNext()) {
        const bool taxable = IsSetFlag(cache, L"sp_Opodatkowany");
        if ((taxable ? 1 : 0) != pass || IsComponentTypeSkippedInPass(ReadRecordsetLong(cache, L"sp_Typ"))) continue;
        due.emplace_back(ReadRecordsetLong(cache, L"sp_Id"), ReadRecordsetText(cache, L"sp_Nazwa"));
      }
    }
    for (const auto& [id, name] : due) {
      HRESULT hr = w.EvaluateComponent(id, nullptr, nullptr);
      if (hr == WYP_E_DEFINITION || hr == WYP_E_SCRIPT || hr == WYP_E_BLOCKS) {
        hr = w.MarkCalcWarning(1, 1, 1);
        if (FAILED(hr)) return hr;
        AppendMessageLine(w, L"Błąd wyliczania składnika " + name);
        continue;
      }
      if (FAILED(hr)) return hr;
    }

    if (special) {
      if (pass == kPassTaxable) {
        const std::function<HRESULT()> statistics = [&w] { return CalcDayStatistics(w); };
        const HRESULT hr = RunSteps({&s.CalcSickPayBaseAmount, &s.AddOvertimeSupplements, &s.AddSicknessAndAbsencePay,
                                     &s.TopUpToMinimumWage, &statistics});
        if (FAILED(hr)) return hr;
      } else {
        const std::function<HRESULT()> deductions = [&w] { return w.ApplyAutoDeductions(); };
        const std::function<HRESULT()> cleanUp = [&w] { return RemoveZeroComponentRows(w); };
        const HRESULT hr = RunSteps({&s.IncreaseMaternityAllowance, &deductions, &cleanUp});
        if (FAILED(hr)) return hr;
      }
    }
    for (db::Recordset* rs : {w.DefinitionCache(), w.BlockCache()})
      if (rs->State() != db::adStateClosed) rs->Filter(Variant(L""));
    return S_OK;
  });
}

void InstallGeneration(PayoutHooks& h) {
  h.generate = {};
  h.after_load = [](CCoWyplataPQV& w) { return w.AfterLoad(); };
  auto before = h.stages;
  h.stages = [before](CCoWyplataPQV& w) {
    CalcStages s = before ? before(w) : CalcStages{};
    s.PrepareComponentPass = [&w] { return PrepareComponentPass(w); };
    // The pass runs the special steps of the stages as finally installed.
    s.EvaluateComponents = [&w](LONG pass) {
      const PayoutHooks& hooks = CurrentPayoutHooks();
      return EvaluateComponents(w, hooks.stages ? hooks.stages(w) : CalcStages{}, pass);
    };
    s.SplitPensionSchemeContribution = [&w] { return SplitPensionSchemeContribution(w); };
    s.AddOvertimeSupplements = [&w] { return AddOvertimeSupplements(w); };
    InstallSicknessAndAbsencePay(s, w);
    InstallMinimumWageTopUp(s, w);
    InstallBailiffDeductions(s, w);
    return s;
  };
}

}  // namespace payout
