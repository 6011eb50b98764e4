// Test fixture of a payout's dated definitions: the tests' definitions and
// blocks, the caches as generation loads them and the day table built.
#pragma once

#include "base/object/sqlhelpers.h"
#include "payroll/payout/rows_testing.h"

namespace payout::testing {

class PayoutDefinitions : public PayoutRows {
 protected:
  struct Def {
    LONG id, component, object, kind;
    const wchar_t* from;  // NULL or 'yyyy-mm-dd'
    const wchar_t* to;
    const wchar_t* value = L"NULL";
  };
  void define(const Def& d) {
    exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ, spd_DataOd, spd_DataDo, "
         L"spd_Wartosc) VALUES (" +
         std::to_wstring(d.id) + L", " + std::to_wstring(d.component) + L", " + std::to_wstring(d.object) + L", " +
         std::to_wstring(d.kind) + L", " + d.from + L", " + d.to + L", " + d.value + L")");
  }
  // Tokens: type, amount (as SQL), number, text.
  void blocks(LONG definition, const std::vector<std::tuple<LONG, std::wstring, LONG, std::wstring>>& tokens) {
    for (const auto& [type, amount, number, text] : tokens)
      exec(L"INSERT INTO plb_SkladnikDefinicjaKlocek (spdk_Id, spdk_IdDefinicji, spdk_Typ, spdk_WartoscCy, "
           L"spdk_WartoscInt, spdk_ParamStr) VALUES (" +
           std::to_wstring(++block_id) + L", " + std::to_wstring(definition) + L", " + std::to_wstring(type) + L", " +
           amount + L", " + std::to_wstring(number) + L", N'" + text + L"')");
  }
  // The caches as generation leaves them, and the day table built.
  HRESULT load(bool build = true) {
    CCoWyplataPQV& w = payout();
    fill(w.ComponentCache(), L"SELECT * FROM plb_Skladnik ORDER BY sp_Id");
    fill(w.DefinitionCache(),
         L"SELECT * FROM plb_SkladnikDefinicja ORDER BY spd_IdSkladnika, spd_TypObiektu DESC, spd_DataOd");
    fill(w.BlockCache(), L"SELECT * FROM plb_SkladnikDefinicjaKlocek ORDER BY spdk_Id");
    if (!build) return S_OK;
    const auto& k = w.PayoutKeys();
    return w.GetDatedDefinitions(w.DefinitionCache(), w.ComponentCache(), w.GenerationSet(), k.periodStart,
                                 k.periodStartValid, k.periodEnd, k.periodEndValid, k.monthFirst, k.monthLast);
  }
  // Work days: days 1..n with 8 hours, n days to work.
  void workDays(LONG n) {
    setSlot(slot::kCalendarDays, 31);
    setSlot(slot::kDaysToWork, n);
    for (LONG d = 0; d < n; ++d) payout().GenerationDays()[d].hours = 480;
  }
  LONG block_id = 0;
};

}  // namespace payout::testing
