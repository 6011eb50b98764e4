/*
 * Books the difference between what earlier payouts paid and what they should have paid into the
 * payout being generated. PrepareComponentPass steps GenerationState::currentCorrected over the
 * corrected records, and Current hands the record at that index to the functions that settle it.
 * For each record SettleCurrent loads the context, matches definitions to components, puts the
 * CorrectionTime in correction mode and passes the component rows to CorrectComponent. That
 * function fills definition set A, lets the CorrectionTime enter its reductions there, and has
 * SumCorrectionDifferences turn the entries into amounts. Internal helpers throw on failure, and
 * com::guard turns that into an HRESULT for the caller.
 */
#include "payroll/payout/corrections.h"

#include <cmath>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/passes.h"
#include "payroll/payout/slots.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace payout {

using com::Variant;

namespace {

// Compared with sp_Rodzaj. Components of this kind are exempt from the cap on reductions and are
// written even when every amount is zero.
constexpr LONG kKindParameter = 2;

// CY holds the amount times 10000 in int64, so sums are exact integer arithmetic; there is no
// overflow check.
CY Plus(CY a, CY b) { return CY{a.int64 + b.int64}; }
CY Less(CY a, CY b) { return CY{a.int64 - b.int64}; }

// Throws when the index is outside the list, which includes the -1 left after a pass over no
// records. The reference points into the vector, so it must not be held while records are added or
// removed.
WYPL_KORYGOWANE_INFO& Current(CCoWyplataPQV& w) {
  GenerationState& g = w.Generation();
  if (g.currentCorrected < 0 || static_cast<size_t>(g.currentCorrected) >= g.corrected.size())
    com::throw_error(E_INVALIDARG, L"Nie ma bieżącej korygowanej wypłaty.");
  return g.corrected[static_cast<size_t>(g.currentCorrected)];
}

// Gives -1 for an invalid date. With both ends invalid no table day lies between them, and with
// only the start invalid the range begins at day 1.
LONG DayOf(DATE d, bool valid) {
  if (!valid) return -1;
  com::DateParts p;
  return com::parts_from_date(d, &p) ? p.day : -1;
}

// These three codes spoil one component only: SettleCurrent reports them and goes on, while other
// failures end the settlement.
bool IsDefinitionFailure(HRESULT hr) { return hr == WYP_E_DEFINITION || hr == WYP_E_SCRIPT || hr == WYP_E_BLOCKS; }

void AppendMessage(CCoWyplataPQV& w, const std::wstring& text) {
  if (!w.m_strCalcMessages.empty()) w.m_strCalcMessages += L"\n";
  w.m_strCalcMessages += text;
}

CY Rounded(CY v) {
  com::throw_if_failed(BroRound64C(&v, 2));
  return v;
}

// Settles the current record (steps of one corrected payout).
void SettleCurrent(CCoWyplataPQV& w, CorrectionTime& time) {
  // k refers to the live record, so the day counts and work time stored further down end up in the
  // same object the period is read from.
  const WYPL_KORYGOWANE_INFO& k = Current(w);
  CalcContextSets sets;
  com::throw_if_failed(w.LoadCalcContext(&sets));
  const DATE from = k.periodStart, to = k.periodEnd;
  // The period is widened to whole months: 10 to 20 April also passes 1 and 30 April.
  const DATE monthFirst = GetDateOnly(GDO_MONTH_FIRST, from), monthLast = GetDateOnly(GDO_MONTH_LAST, to);
  com::throw_if_failed(w.GetDatedDefinitions(sets.definitions.get(), sets.components.get(), w.DefinitionSetA(), from,
                                             k.periodStartValid, to, k.periodEndValid, monthFirst, monthLast));
  com::throw_if_failed(w.MatchDefinitionsToComponents(sets.definitions.get(), sets.rows.get()));
  // Correction mode goes on before the period is prepared and off as the last step. If something
  // in between throws, PrepareComponentPass switches it off.
  com::throw_if_failed(time.SetCorrectionMode(true, sets.rows.get(), sets.components.get()));
  com::throw_if_failed(time.PrepareCorrectionPeriod(from, to, monthFirst, monthLast));

  db::Recordset* rows = sets.rows.get();
  // MoveFirst fails on a recordset without records, so a closed or empty one skips the loop; the
  // sick pay and work time steps below still run.
  if (rows->State() != db::adStateClosed && !(rows->BOF() && rows->EndOfFile())) {
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      const LONG id = ReadRecordsetLong(rows, L"sp_Id");
      // The name and type are read from the current component record, so it has to be found before
      // either is used.
      com::throw_if_failed(FindInRs(sets.components.get(), L"sp_Id", Variant(int32_t{id})));
      const std::wstring name = ReadRecordsetText(sets.components.get(), L"sp_Nazwa");
      if (IsComponentTypeSkippedInPass(ReadRecordsetLong(sets.components.get(), L"sp_Typ"))) continue;
      const HRESULT hr =
          CorrectComponent(w, time, id, rows, sets.components.get(), sets.definitions.get(), sets.absences.get());
      // The component is named in the calculation messages and the loop continues, so one bad
      // definition does not stop the others. S_FALSE, nothing to write, passes the other branch as
      // success.
      if (IsDefinitionFailure(hr)) {
        com::throw_if_failed(w.MarkCalcWarning(1, 1, 1));
        AppendMessage(w, L"Błąd wyliczania składnika " + name);
      } else {
        com::throw_if_failed(hr);
      }
    }
  }
  com::throw_if_failed(time.CalcSickPayBaseAmount(kCalcRegister));
  com::throw_if_failed(time.AddSicknessAndAbsencePay(1));
  // Negation goes on between the two calls, so the recomputed amounts are entered first and the
  // amounts as paid are then taken off them.
  time.SetNegation(true);
  com::throw_if_failed(time.AddSicknessAndAbsencePay(2));
  // Both steps must run before the next record is prepared, because that refills the calculation
  // day table and register they depend on.
  com::throw_if_failed(AddCorrectedWorkTime(w, time));
  StoreCorrectedDayCounts(w);
  com::throw_if_failed(time.SetCorrectionMode(false, nullptr, nullptr));
}

// The taxable rows' final and nominal values by component.
std::map<LONG, std::pair<CY, CY>> TaxableRowValues(CCoWyplataPQV& w) {
  // A component may have several rows, so values are summed per id; a new map entry starts at
  // zero. A missing, closed or empty set gives an empty map.
  std::map<LONG, std::pair<CY, CY>> out;
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(w.TryGetRecordset(kSetSkladnikiOpodatkowane, rs));
  if (!rs || rs->State() == db::adStateClosed || (rs->BOF() && rs->EndOfFile())) return out;
  CBroRsPosKeeper keep(rs.get(), 0);
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    auto& v = out[ReadRecordsetLong(rs.get(), L"wyps_IdSkladnika")];
    v.first.int64 += ReadRecordsetCurrency(rs.get(), L"wyps_WartoscFin").int64;
    v.second.int64 += ReadRecordsetCurrency(rs.get(), L"wyps_WartoscNom").int64;
  }
  return out;
}

}  // namespace

HRESULT PrepareComponentPass(CCoWyplataPQV& w) {
  if (w.RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister) == 0) return S_OK;
  // The shared_ptr copy keeps the object alive for the whole loop.
  const std::shared_ptr<CorrectionTime> time = w.Generation().correctionTime;
  if (!time) return com::set_error_info(E_POINTER, L"Wypłata nie ma danych czasu pracy do rozliczenia korekt.");
  GenerationState& g = w.Generation();
  g.correctionShares.clear();
  // Snapshot taken before any correction is written. The shares are the growth since then: a
  // component at 200.00 before and 100.00 after gets a share of -100.00.
  std::map<LONG, std::pair<CY, CY>> before;
  if (HRESULT hr = com::guard([&]() -> HRESULT {
        before = TaxableRowValues(w);
        return S_OK;
      });
      FAILED(hr))
    return hr;
  // The loop counter is the shared index itself, since Current reads it. After a failure it stays
  // on the record that failed.
  for (g.currentCorrected = 0; static_cast<size_t>(g.currentCorrected) < g.corrected.size(); ++g.currentCorrected) {
    const HRESULT hr = com::guard([&]() -> HRESULT {
      SettleCurrent(w, *time);
      return S_OK;
    });
    if (FAILED(hr)) {
      // Later calculations stay on the generation day table.
      time->SetCorrectionMode(false, nullptr, nullptr);
      return hr;
    }
  }
  // The loop leaves the index one past the end. Stepping back keeps the last record current; with
  // no records it becomes -1.
  g.currentCorrected = static_cast<LONG>(g.corrected.size()) - 1;
  return com::guard([&]() -> HRESULT {
    for (const auto& [id, after] : TaxableRowValues(w)) {
      const auto was = before.find(id);
      // A component without a row in the snapshot counts as zero before, so its whole value is the
      // share.
      const CY fin{after.first.int64 - (was == before.end() ? 0 : was->second.first.int64)};
      const CY nom{after.second.int64 - (was == before.end() ? 0 : was->second.second.int64)};
      if (fin.int64 != 0 || nom.int64 != 0) g.correctionShares[id] = {fin, nom};
    }
    return S_OK;
  });
}

// The caller must have rows standing on the component's payout row, because the paid value is read
// from the current record. components may stand anywhere, as it is searched here.
HRESULT CorrectComponent(CCoWyplataPQV& w, CorrectionTime& time, LONG id, db::Recordset* rows,
                         db::Recordset* components, db::Recordset* definitions, db::Recordset* absences) {
  if (!rows || !components || !definitions || !absences) return E_POINTER;
  CBroRsPosKeeper keep(components, 0);
  HRESULT hr = FindInRs(components, L"sp_Id", Variant(int32_t{id}));
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    const WYPL_KORYGOWANE_INFO& k = Current(w);
    DefinitionSet& A = w.DefinitionSetA();
    const CY paid = ReadRecordsetCurrency(rows, L"wyps_WartoscFin");
    // Stays false when the component has definitions but no entry of set A carries one of their
    // ids; the result is then S_FALSE and no row.
    bool set = false;
    {
      CBroRsPosKeeper keepDefinitions(definitions, 1);
      definitions->Filter(Variant(L"spd_IdSkladnika=" + std::to_wstring(id)));
      if (!(definitions->BOF() && definitions->EndOfFile())) {
        for (definitions->MoveFirst(); !definitions->EndOfFile(); definitions->MoveNext()) {
          const LONG spd = ReadRecordsetLong(definitions, L"spd_Id");
          for (SPD_INFO& e : A.entries)
            if (e.definitionId == spd) e.computed = paid, set = true;
        }
      } else {
        // Without a definition each day of the period gets the full amount paid, not a daily
        // share. For 1 to 30 April days 1 to 30 are filled and day 31 is left alone.
        const LONG d1 = DayOf(k.periodStart, k.periodStartValid), d2 = DayOf(k.periodEnd, k.periodEndValid);
        if (A.IndexOf(id) < 0) A.Append(id);
        for (LONG d = 1; d <= kDaysInTable; ++d) {
          if (d < d1 || d > d2) continue;
          SPD_INFO* e = A.Entry(id, d);
          e->computed = paid;
          // Any id other than 0 makes CountDefinitionDays count the day, so -1 brings these days
          // into the average.
          e->definitionId = -1;
        }
        set = true;
      }
    }
    const DATE monthFirst = GetDateOnly(GDO_MONTH_FIRST, k.periodStart);
    const DATE monthLast = GetDateOnly(GDO_MONTH_LAST, k.periodEnd);
    // Must come before the summing, which reads the increases and decreases entered here.
    com::throw_if_failed(time.ApplyAbsenceReductions(id, rows, absences, k.periodStart, k.periodEnd, monthFirst,
                                                     monthLast));
    CorrectionAmounts a;
    com::throw_if_failed(SumCorrectionDifferences(w, id, components, &a));
    // The flags below come from the current record, and the calls above were handed the same
    // recordset, so the component is found again.
    com::throw_if_failed(FindInRs(components, L"sp_Id", Variant(int32_t{id})));
    const bool emRe = IsSetFlag(components, L"sp_DoPodstEmRe"), chWy = IsSetFlag(components, L"sp_DoPodstChWy");
    const bool health = IsSetFlag(components, L"sp_DoPodstZdr"), sick = IsSetFlag(components, L"sp_DoKwotyChor");
    const bool taxable = IsSetFlag(components, L"sp_Opodatkowany");
    const Variant zero = ReadRecordsetVariant(components, L"sp_WartoscZero");
    // With sp_WartoscZero set, a correction that changes nothing is not written; null or empty
    // counts as not set.
    const bool keepZero = !zero.is_empty_or_null() && zero.to_long() != 0;
    const LONG rodzaj = ReadRecordsetLong(components, L"sp_Rodzaj");
    const std::wstring name = ReadRecordsetText(components, L"sp_Nazwa");

    const auto nonzero = [](CY v) { return v.int64 != 0; };
    // An amount counts only if its flag is set. A component outside the Em-Re base is still empty
    // when just E or F differs.
    const bool empty = rodzaj != kKindParameter && !nonzero(a.V) && !(sick && nonzero(a.K)) &&
                       !(emRe && nonzero(a.E)) && !(chWy && nonzero(a.C)) && !(health && nonzero(a.H)) &&
                       !(emRe && nonzero(a.F));
    if (!set || (empty && keepZero)) return S_FALSE;

    const LONG dataSet = CCoWyplataPQV::ChooseDataSet(rodzaj, taxable);
    const CY K = sick ? a.K : CY{0}, E = emRe ? a.E : CY{0}, C = chWy ? a.C : CY{0};
    // The nominal value is written as zero; the difference goes into the final value and the
    // bases.
    com::throw_if_failed(w.PutComponentAmounts(id, dataSet, CY{0}, a.V, K, E, C, health ? a.H : CY{0},
                                               emRe ? a.F : CY{0}));
    w.SetEvaluationState(name, kEvalNone);
    DescribeComponentCorrection(w, id, 0, a.V, K, E, C);
    return S_OK;
  });
}

HRESULT SumCorrectionDifferences(CCoWyplataPQV& w, LONG id, db::Recordset* components, CorrectionAmounts* out) {
  if (!components || !out) return E_POINTER;
  HRESULT hr = FindInRs(components, L"sp_Id", Variant(int32_t{id}));
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    const LONG rodzaj = ReadRecordsetLong(components, L"sp_Rodzaj");
    const bool emRe = IsSetFlag(components, L"sp_DoPodstEmRe"), chWy = IsSetFlag(components, L"sp_DoPodstChWy");
    // S sums the nominal values and serves only the average. P repeats the sum of E because E is
    // capped later, while F needs the uncapped change.
    CY S{}, V{}, E{}, C{}, K{}, H{}, G{}, P{};
    for (LONG d = 1; d <= kDaysInTable; ++d) {
      const SPD_INFO* e = w.DefinitionSetA().Entry(id, d);
      if (!e) break;
      S = Plus(S, e->nominal);
      V = Plus(V, Less(e->valueInc, e->valueDec));
      E = Plus(E, Less(e->emReInc, e->emReDec));
      C = Plus(C, Less(e->chWyInc, e->chWyDec));
      K = Plus(K, Less(e->sickInc, e->sickDec));
      H = Plus(H, Less(e->healthInc, e->healthDec));
      G = Plus(G, e->fep);
      P = Plus(P, Less(e->emReInc, e->emReDec));
    }
    const WYPL_KORYGOWANE_INFO& k = Current(w);
    const LONG d1 = DayOf(k.periodStart, k.periodStartValid), d2 = DayOf(k.periodEnd, k.periodEndValid);
    // The period length counts both ends: days 1 to 30 give 30, and G is dropped when that many
    // days are counted.
    if (w.CountDaysWithFlag(false, 0) == d2 - d1 + 1) G = CY{0};
    // Rounding follows the summing, so fractions of single days are not lost. K is left out; its
    // contributions are taken from the rounded copy K2.
    S = Rounded(S), V = Rounded(V), E = Rounded(E), C = Rounded(C), H = Rounded(H), G = Rounded(G), P = Rounded(P);
    // No day with a definition: an average of 0, nothing is raised.
    CY average{0};
    const LONG days = CountDefinitionDays(w, id);
    // The day count is scaled to currency units: 3,000.00 over 30 days gives 100.00. The test also
    // prevents a division by zero.
    if (days != 0) com::throw_if_failed(BroDivRound64C(S, CY{int64_t{days} * 10000}, &average, 2));
    CY F = Less(G, P);
    const CY K2 = Rounded(K);
    CY contributions{};
    com::throw_if_failed(w.GetComponentContributionSum(emRe ? K2 : CY{0}, chWy ? K2 : CY{0}, &contributions, id, 2,
                                                       kCalcRegister));
    // K becomes net of the contributions, which are charged only on the bases the component
    // belongs to.
    K = Less(K, contributions);
    // Only reductions are limited, to one average day: with an average of 100.00 a V of -300.00
    // becomes -100.00, while +300.00 stays.
    if (rodzaj != kKindParameter && average.int64 > 0) {
      for (CY* x : {&V, &E, &C, &K, &H})
        if (x->int64 < -average.int64) x->int64 = -average.int64;
      // F has its own limit: with G 50.00 and P 150.00 it is -100.00 and is raised to -50.00.
      if (F.int64 < -G.int64) F.int64 = -G.int64;
    }
    *out = CorrectionAmounts{V, E, C, K, H, F};
    return S_OK;
  });
}

LONG CountDefinitionDays(CCoWyplataPQV& w, LONG id) {
  LONG n = 0;
  for (LONG d = 1; d <= kDaysInTable; ++d) {
    const SPD_INFO* e = w.DefinitionSetA().Entry(id, d);
    if (e && e->definitionId != 0) ++n;
  }
  return n;
}

LONG CountDaysOfKind(CCoWyplataPQV& w, LONG type, bool fromCorrected, bool secondType) {
  if (fromCorrected) {
    // dayCounts has 15 elements, so the check keeps the index inside it. secondType has no effect
    // in this branch.
    if (type < 0 || type > 14) return 0;
    LONG n = 0;
    for (const WYPL_KORYGOWANE_INFO& k : w.Generation().corrected) n += k.dayCounts[static_cast<size_t>(type)];
    return n;
  }
  // The register value is cut to the table size so the loop cannot read past it; zero or less
  // counts nothing.
  const LONG records = std::min<LONG>(w.RegisterLong(slot::kCalendarDays, kCalcRegister), kDaysInTable);
  LONG n = 0;
  for (LONG i = 0; i < records; ++i) {
    const PayoutDay& d = w.CalculationDays()[static_cast<size_t>(i)];
    if ((secondType ? d.secondDayType : d.dayType) != type) continue;
    if (type == kDayHolidayLeave && d.hours <= 0) continue;
    ++n;
  }
  return n;
}

// Assigns rather than adds, so storing again for the same record replaces the counts.
void StoreCorrectedDayCounts(CCoWyplataPQV& w) {
  WYPL_KORYGOWANE_INFO& k = Current(w);
  for (LONG t = 0; t < 15; ++t) k.dayCounts[static_cast<size_t>(t)] = CountDaysOfKind(w, t, false, false);
}

// Adds the recomputed time and takes off the time paid: 20 days against 21 gives -1. The result
// accumulates in the record, so a second call would count the change twice.
HRESULT AddCorrectedWorkTime(CCoWyplataPQV& w, CorrectionTime& time) {
  return com::guard([&]() -> HRESULT {
    WYPL_KORYGOWANE_INFO& k = Current(w);
    LONG days = 0, minutes = 0;
    com::throw_if_failed(time.CountPeriodWorkTime(1, &days, &minutes));
    k.workDayChange += days, k.workTimeChange += minutes;
    com::throw_if_failed(time.CountPeriodWorkTime(2, &days, &minutes));
    k.workDayChange -= days, k.workTimeChange -= minutes;
    return S_OK;
  });
}

void DescribeComponentCorrection(CCoWyplataPQV& w, LONG id, LONG mode, CY value, CY sick, CY emRe, CY chWy) {
  if (w.RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister) == 0) return;
  if (mode == 0) {
    w.AddComponentComment(id, L"WYPŁATA KORYGOWANA " + Current(w).name + L":", Variant(L""));
  } else {
    bool corrected = false;
    // The search text must match the heading written in mode 0, or the correcting comments would
    // never appear.
    for (const KOMENTARZ_SP& c : w.ComponentComments())
      corrected = corrected || (c.componentId == id && c.text.find(L"WYPŁATA KORYGOWANA") != std::wstring::npos);
    if (!corrected) return;
    w.AddComponentComment(id, L"WYPŁATA KORYGUJĄCA:", Variant(L""));
  }
  // The value is listed twice, as the value itself and as the holiday pay amount, so each call
  // that gets here adds six comments with the heading.
  for (auto [text, amount] : {std::pair{L"- Wartość:", value}, {L"- Podstawa ubezpieczenia Em-Re:", emRe},
                              {L"- Podstawa ubezpieczenia Ch-Wy:", chWy}, {L"- Kwota do chorobowego:", sick},
                              {L"- Kwota do urlopowego:", value}})
    w.AddComponentComment(id, text, Variant::currency(amount.int64));
}

}  // namespace payout
