// The component passes as generation runs them: every cached component of
// the pass's taxable kind evaluated in the cache's order; a definition that
// cannot be evaluated only warns. The system's own special components of
// the passes (records, overtime, sickness, the minimum-wage top-up) are not
// created here.
#include "base/object/sqlhelpers.h"
#include "payroll/payout/corrections.h"
#include "payroll/payout/minwage.h"
#include "payroll/payout/wyplata.h"
#include "varimo/recordset.h"

namespace payout {

using com::Variant;

namespace {

bool IsSkippedType(LONG type) {
  switch (type) {
    case 6: case 7: case 11: case 20: case 21: case 22: case 24: return true;
    default: return false;
  }
}

HRESULT EvaluatePass(CCoWyplataPQV& w, LONG pass) {
  return com::guard([&]() -> HRESULT {
    db::Recordset* cache = w.ComponentCache();
    if (cache->State() != db::adStateClosed && !(cache->BOF() && cache->EndOfFile())) {
      std::vector<std::pair<LONG, std::wstring>> due;
      for (cache->MoveFirst(); !cache->EndOfFile(); cache->MoveNext()) {
        const bool taxable = IsSetFlag(cache, L"sp_Opodatkowany");
        if ((taxable ? 1 : 0) != pass || IsSkippedType(ReadRecordsetLong(cache, L"sp_Typ"))) continue;
        due.emplace_back(ReadRecordsetLong(cache, L"sp_Id"), ReadRecordsetText(cache, L"sp_Nazwa"));
      }
      for (const auto& [id, name] : due) {
        const HRESULT hr = w.EvaluateComponent(id, nullptr, nullptr);
        if (hr == WYP_E_DEFINITION || hr == WYP_E_SCRIPT || hr == WYP_E_BLOCKS) {
          if (!w.m_strCalcMessages.empty()) w.m_strCalcMessages += L"\n";
          w.m_strCalcMessages += L"Błąd wyliczania składnika " + name;
          continue;
        }
        if (FAILED(hr)) return hr;
      }
    }
    if (pass == kPassNonTaxable) {
      const HRESULT hr = w.ApplyAutoDeductions();
      if (FAILED(hr)) return hr;
    }
    for (db::Recordset* rs : {w.DefinitionCache(), w.BlockCache()})
      if (rs->State() != db::adStateClosed) rs->Filter(Variant(L""));
    return S_OK;
  });
}

}  // namespace

void InstallGeneration(PayoutHooks& h) {
  h.generate = {};
  h.after_load = [](CCoWyplataPQV& w) { return w.AfterLoad(); };
  auto before = h.stages;
  h.stages = [before](CCoWyplataPQV& w) {
    CalcStages s = before ? before(w) : CalcStages{};
    s.PrepareComponentPass = [&w] { return PrepareComponentPass(w); };
    s.EvaluateComponents = [&w](LONG pass) { return EvaluatePass(w, pass); };
    InstallMinimumWageTopUp(s, w);
    return s;
  };
}

}  // namespace payout
