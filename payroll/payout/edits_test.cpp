#include <gtest/gtest.h>

#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "payroll/payout/rows_testing.h"
#include "platform/ui/ui.h"

namespace payout::testing {
namespace {

// Stages that pay the taxable components rounded to whole złoty plus the
// non-taxable ones, as a tax rounded to the złoty leaves steps in the net
// pay; each run notes the stage it started from.
class Edits : public PayoutRows {
 protected:
  void SetUp() override {
    PayoutRows::SetUp();
    PayoutHooks h;
    h.stages = [this](CCoWyplataPQV& w) {
      CalcStages s;
      auto ok = [] { return S_OK; };
      for (auto* f : {&s.CalcContributions, &s.CalcPPK, &s.CalcZusTotals, &s.CalcTaxDeductibleCosts, &s.ResetTax,
                      &s.CalcTaxRelief, &s.CalcDeductibleHealth, &s.CalcHealthAndTax, &s.CalcTaxAdvance,
                      &s.CalcTransferPart, &s.CalcCashPart, &s.CalcTotals, &s.CalcEmployerCost, &s.CalcSickPayAmount,
                      &s.CalcHolidayPayAmounts})
        *f = ok;
      s.CalcGross = [this] {
        started.push_back(2);
        return S_OK;
      };
      s.CalcNetPay = [this, &w] {
        if (started.empty() || started.back() != 2) started.push_back(10);
        if (failNet) return com::set_error_info(E_FAIL, L"Brak stawki.");
        return PayNet(w);
      };
      return s;
    };
    SetPayoutHooks(h);
    add({801, L"Pensja", 0, 0, 0, 0, true, true, true, true, true, true});
    add({802, L"Ryczałt", 0, 0, 0, 0, false, false, false, false});
    add({803, L"Stawka", 0, 2, 0, 0, true});
    add({804, L"Bez podstaw", 0, 0, 0, 0, true, false, false, false});
  }
  void TearDown() override {
    SetPayoutHooks({});
    PayoutRows::TearDown();
  }
  HRESULT PayNet(CCoWyplataPQV& w) {
    int64_t net = 0;
    for (LONG set : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane}) {
      ComPtr<db::Recordset> rs = w.GetRecordset(set);
      int64_t sum = 0;
      if (!(rs->BOF() && rs->EndOfFile()))
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
          sum += rs->Fields()->Item(L"wyps_WartoscFin")->Value().to_cy().int64;
      CY rounded{sum};
      if (set == kSetSkladnikiOpodatkowane) RoundCurrency(&rounded, 0);
      net += rounded.int64;
    }
    return w.PutFieldCurrency(L"wyp_PracownikOtrzymuje", CY{net}, kSetWyplata);
  }
  LONG RowId(LONG set, LONG component) {
    EXPECT_EQ(FindInRs(payout().GetRecordset(set).get(), L"wyps_IdSkladnika", Variant(int32_t{component})), S_OK);
    LONG id = 0;
    EXPECT_EQ(payout().GetFieldLong(L"wyps_Id", &id, set), S_OK);
    return id;
  }
  CY Received() {
    CY v{};
    EXPECT_EQ(payout().GetFieldCurrency(L"wyp_PracownikOtrzymuje", &v, kSetWyplata), S_OK);
    return v;
  }
  std::vector<LONG> started;
  bool failNet = false;
};

TEST_F(Edits, AComponentValueRescalesTheBasePartsItsModeAndFlagsAllow) {
  CCoWyplataPQV& w = payout();
  ASSERT_EQ(w.PutComponentAmounts(801, -1, Zl(1000), Zl(1000), Zl(800), Zl(900), Zl(600), Zl(1000), Zl(300)), S_OK);
  ASSERT_EQ(w.PutComponentAmounts(804, -1, Zl(0), Zl(0), Zl(10), Zl(10), Zl(10), Zl(10), Zl(10)), S_OK);
  const LONG pensja = RowId(kSetSkladnikiOpodatkowane, 801), bez = RowId(kSetSkladnikiOpodatkowane, 804);
  struct Case {
    LONG row, component, baseMode, sickMode;
    CY value;
    CY fin, emRe, chWy, fep, zdr, url, chor;
  };
  const Case cases[] = {
      // Mode 2 scales every part by 1500 / 1000; the sick part too.
      {pensja, 801, 2, 2, Zl(1500), Zl(1500), Zl(1350), Zl(900), Zl(450), Zl(1500), Zl(1500), Zl(1200)},
      // Other modes leave the base and sick parts as they were.
      {pensja, 801, 1, 0, Zl(750), Zl(750), Zl(1350), Zl(900), Zl(450), Zl(750), Zl(750), Zl(1200)},
      // Old value 0 and no flags: every part 0 whatever the modes.
      {bez, 804, 2, 2, Zl(200), Zl(200), Zl(0), Zl(0), Zl(0), Zl(0), Zl(0), Zl(0)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(w.SetComponentValue(kSetSkladnikiOpodatkowane, c.row, c.value, c.baseMode, c.sickMode), S_OK);
    const std::pair<const wchar_t*, CY> want[] = {
        {L"wyps_WartoscFin", c.fin}, {L"wyps_KwotaEmRe", c.emRe}, {L"wyps_KwotaChWy", c.chWy}, {L"wyps_KwotaFEP", c.fep},
        {L"wyps_KwotaZdr", c.zdr},   {L"wyps_KwotaDoUrl", c.url}, {L"wyps_KwotaDoChor", c.chor}};
    for (const auto& [col, v] : want)
      EXPECT_EQ(column(kSetSkladnikiOpodatkowane, c.component, col).int64, v.int64) << col << " " << c.value.int64;
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, c.component, L"wyps_WartoscNom").int64,
              (c.component == 801 ? Zl(1000) : Zl(0)).int64);
  }
}

TEST_F(Edits, AZeroComponentTakesTheNewValueIntoEveryBaseItsFlagsAllow) {
  CCoWyplataPQV& w = payout();
  w.SetRegister(slot::kPensionRate, Cy4(195200), kGenRegister);
  w.SetRegister(slot::kDisabilityRateEmployee, Cy4(15000), kGenRegister);
  w.SetRegister(slot::kSicknessRate, Cy4(24500), kGenRegister);
  for (LONG s : {slot::kSwitchPension, slot::kSwitchDisability, slot::kSwitchSickness}) w.SetRegisterBool(s, 1, kGenRegister);
  ASSERT_EQ(w.PutComponentValue(801, -1, Zl(0)), S_OK);
  ASSERT_EQ(w.SetComponentValue(kSetSkladnikiOpodatkowane, RowId(kSetSkladnikiOpodatkowane, 801), Zl(1000), 2, 2), S_OK);
  for (const wchar_t* c : {L"wyps_KwotaEmRe", L"wyps_KwotaChWy", L"wyps_KwotaZdr", L"wyps_KwotaFEP", L"wyps_KwotaDoUrl"})
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 801, c).int64, Zl(1000).int64) << c;
  // 1000 less 97.60 + 15.00 + 24.50 of the employee's contributions.
  EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 801, L"wyps_KwotaDoChor").int64, Zl(862, 90).int64);
}

TEST_F(Edits, TheRecalculationStartsWhereTheDataSetOfTheRowAsks) {
  CCoWyplataPQV& w = payout();
  for (LONG c : {801, 802, 803}) ASSERT_EQ(w.PutComponentValue(c, -1, Zl(100)), S_OK);
  struct Case {
    LONG set, component;
    std::vector<LONG> started;
  };
  const Case cases[] = {{kSetSkladnikiOpodatkowane, 801, {2}},
                        {kSetSkladnikiNieopodatkowane, 802, {10}},
                        {kSetSkladnikiTyp2, 803, {}}};
  for (const Case& c : cases) {
    started.clear();
    ASSERT_EQ(w.SetComponentValue(c.set, RowId(c.set, c.component), Zl(55), 2, 2), S_OK);
    EXPECT_EQ(column(c.set, c.component, L"wyps_WartoscFin").int64, Zl(55).int64);
    EXPECT_EQ(started, c.started) << c.set;
  }
  // A row id the data set does not hold, and a component without a cached
  // row, give the search's result.
  EXPECT_EQ(w.SetComponentValue(kSetSkladnikiOpodatkowane, RowId(kSetSkladnikiNieopodatkowane, 802), Zl(1), 2, 2),
            varimo::BRO_E_DB_NORECORD);
  ASSERT_EQ(FindInRs(w.ComponentCache(), L"sp_Id", Variant(int32_t{803})), S_OK);
  w.ComponentCache()->Delete();
  EXPECT_EQ(w.SetComponentValue(kSetSkladnikiTyp2, RowId(kSetSkladnikiTyp2, 803), Zl(1), 2, 2),
            varimo::BRO_E_DB_NORECORD);
}

TEST_F(Edits, ADeletedComponentTakesItsCachedRowAndEveryAbsenceRowWithIt) {
  CCoWyplataPQV& w = payout();
  ASSERT_EQ(w.PutComponentValue(801, -1, Zl(100)), S_OK);
  ASSERT_EQ(w.PutComponentValue(804, -1, Zl(40)), S_OK);
  // Absence rows of the component, not next to each other.
  db::Recordset* abs = w.AbsenceCache();
  if (abs->State() == db::adStateClosed) {
    abs->Fields()->Append(L"spa_IdSkladnika", db::adInteger);
    abs->Open();
  }
  for (LONG c : {801, 804, 801}) {
    abs->AddNew();
    abs->Fields()->Item(L"spa_IdSkladnika")->Value(Variant(int32_t{c}));
    abs->Update();
  }
  started.clear();
  ASSERT_EQ(w.DeleteComponent(kSetSkladnikiOpodatkowane, RowId(kSetSkladnikiOpodatkowane, 801)), S_OK);
  EXPECT_EQ(started, std::vector<LONG>{2});
  EXPECT_EQ(FindInRs(w.GetRecordset(kSetSkladnikiOpodatkowane).get(), L"wyps_IdSkladnika", Variant(int32_t{801})),
            varimo::BRO_E_DB_NORECORD);
  EXPECT_EQ(w.FindCachedComponent(801), varimo::BRO_E_DB_NORECORD);
  EXPECT_EQ(w.FindCachedComponent(804), S_OK);
  EXPECT_EQ(FindInRs(abs, L"spa_IdSkladnika", Variant(int32_t{801})), varimo::BRO_E_DB_NORECORD);
  EXPECT_EQ(FindInRs(abs, L"spa_IdSkladnika", Variant(int32_t{804})), S_OK);
  EXPECT_EQ(Received().int64, Zl(40).int64);
  EXPECT_EQ(w.DeleteComponent(kSetSkladnikiOpodatkowane, 123456), varimo::BRO_E_DB_NORECORD);
}

TEST_F(Edits, TheNetTargetSearch) {
  struct Case {
    const char* what;
    CY before;      // the component's value before the search
    CY nonTaxable;  // paid besides it
    CY target;
    HRESULT result;
    CY received;
    CY low, high;   // where the component ends
  };
  const Case cases[] = {
      // Any value from 999.50 to 1000.49 pays exactly 1000.
      {"exact", Zl(300), Zl(0), Zl(1000), S_OK, Zl(1000), Zl(999, 50), Zl(1000, 49)},
      {"exact above a fixed part", Zl(300), Zl(250), Zl(1000), S_OK, Zl(1000), Zl(749, 50), Zl(750, 49)},
      // Zero: the bisection closes at once and the component stays at 0.
      {"zero", Zl(300), Zl(0), Zl(0), WYP_E_TARGETNOTEXACT, Zl(0), Zl(0), Zl(0)},
      // Below what the employee gets without the component: restored.
      {"below", Zl(300), Zl(250), Zl(100), WYP_E_TARGETUNREACHABLE, Zl(550), Zl(300), Zl(300)},
      // Above three times the target: restored.
      {"above", Zl(300), Zl(-500), Zl(200), WYP_E_TARGETUNREACHABLE, Zl(-200), Zl(300), Zl(300)},
  };
  for (const Case& c : cases) {
    p.reset();
    connection->Execute(L"DELETE FROM plb_WyplataSkladnik", nullptr, db::adExecuteNoRecords);
    CCoWyplataPQV& w = payout();
    // Base parts of the component's own: a search out of reach gives them back.
    ASSERT_EQ(w.PutComponentAmounts(801, -1, c.before, c.before, Zl(20), Zl(100), Zl(90), Zl(80), Zl(70)), S_OK);
    if (c.nonTaxable.int64 != 0) {
      ASSERT_EQ(w.PutComponentValue(802, -1, c.nonTaxable), S_OK);
    }
    const LONG row = RowId(kSetSkladnikiOpodatkowane, 801);
    EXPECT_EQ(w.Oscylator(row, c.target), c.result) << c.what;
    EXPECT_EQ(Received().int64, c.received.int64) << c.what;
    const CY value = column(kSetSkladnikiOpodatkowane, 801, L"wyps_WartoscFin");
    EXPECT_GE(value.int64, c.low.int64) << c.what;
    EXPECT_LE(value.int64, c.high.int64) << c.what;
    if (c.result == WYP_E_TARGETUNREACHABLE) {
      const std::pair<const wchar_t*, CY> parts[] = {{L"wyps_KwotaDoChor", Zl(20)}, {L"wyps_KwotaEmRe", Zl(100)},
                                                     {L"wyps_KwotaChWy", Zl(90)},   {L"wyps_KwotaZdr", Zl(80)},
                                                     {L"wyps_KwotaFEP", Zl(70)}};
      for (const auto& [name, v] : parts)
        EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 801, name).int64, v.int64) << c.what;
    }
  }
  // Only taxable rows are searched.
  CCoWyplataPQV& w = payout();
  ASSERT_EQ(w.PutComponentValue(802, -1, Zl(10)), S_OK);
  EXPECT_EQ(w.Oscylator(RowId(kSetSkladnikiNieopodatkowane, 802), Zl(100)), varimo::BRO_E_DB_NORECORD);
}

TEST_F(Edits, AnAmountTypedOnAPage) {
  constexpr UINT kAmount = 2018;
  ui::DialogTemplate t;
  t.controls.emplace_back(ui::Kind::Edit, kAmount);
  ui::CPropertyPage page(t);
  ASSERT_TRUE(page.Create());
  CCoWyplataPQV& w = payout();
  ASSERT_EQ(w.PutFieldCurrency(L"wyp_Netto", Zl(500), kSetWyplata), S_OK);
  struct Case {
    const wchar_t* typed;
    bool allowNegative;
    CY stored;
    bool recalculated;
  };
  const Case cases[] = {
      {L"620", false, Zl(620), true},
      {L"620", false, Zl(620), false},  // the same again
      {L"-40", false, Zl(0), true},
      {L"-40", true, Zl(-40), true},
  };
  for (const Case& c : cases) {
    started.clear();
    page.SetDlgItemText(kAmount, c.typed);
    w.EditValueFromPage(&page, kAmount, L"wyp_Netto", 10, c.allowNegative);
    CY v{};
    ASSERT_EQ(w.GetFieldCurrency(L"wyp_Netto", &v, kSetWyplata), S_OK);
    EXPECT_EQ(v.int64, c.stored.int64) << c.typed;
    EXPECT_EQ(!started.empty(), c.recalculated) << c.typed;
  }
  EXPECT_TRUE(page.IsModified());

  // A failing recalculation is shown to the user, the amount kept.
  failNet = true;
  instance->sink().clear();
  page.SetDlgItemText(kAmount, L"700");
  w.EditValueFromPage(&page, kAmount, L"wyp_Netto", 10, false);
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].title, L"Wypłata.");
  EXPECT_EQ(instance->sink().messages()[0].text, L".\nBrak stawki.");
  CY kept{};
  ASSERT_EQ(w.GetFieldCurrency(L"wyp_Netto", &kept, kSetWyplata), S_OK);
  EXPECT_EQ(kept.int64, Zl(700).int64);
  failNet = false;

  // A payout loaded for viewing only is not changed.
  ASSERT_EQ(w.GetItem()->CancelEdit(), S_OK);
  ASSERT_EQ(w.GetState(), PTX_STATE_LOADED);
  CY before{}, after{};
  ASSERT_EQ(w.GetFieldCurrency(L"wyp_Netto", &before, kSetWyplata), S_OK);
  started.clear();
  page.SetDlgItemText(kAmount, L"1");
  w.EditValueFromPage(&page, kAmount, L"wyp_Netto", 10, false);
  ASSERT_EQ(w.GetFieldCurrency(L"wyp_Netto", &after, kSetWyplata), S_OK);
  EXPECT_EQ(after.int64, before.int64);
  EXPECT_NE(after.int64, Zl(1).int64);
  EXPECT_TRUE(started.empty());
}

// Only the employee's bank accounts with a share of the pay count; without
// a contract object there is nothing to count.
TEST_F(PayoutRows, ContractDataSetRowsAreTheContractsTransferRows) {
  CCoWyplataPQV& w = payout();
  LONG count = -1;
  w.SetContractObject(nullptr);
  EXPECT_EQ(w.CountContractDataSetRows(&count), E_POINTER);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(w.CountContractDataSetRows(nullptr), E_POINTER);

  exec(L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_IdRachunku, uppp_Procent, uppp_Kwota, "
       L"uppp_Priorytet) VALUES (1, 70, 1, 100, NULL, 1), (3, 71, 3, 50, NULL, 1), (4, 72, 4, 50, NULL, 1)");
  const auto counted = [&] {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_HostEmploymentContract, nullptr, 0x17, IID_IPtxItem,
                               item.put_void()),
              S_OK);
    EXPECT_EQ(item->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{70})), S_OK);
    w.SetContractObject(item.get());
    LONG n = -1;
    EXPECT_EQ(w.CountContractDataSetRows(&n), S_OK);
    return n;
  };
  EXPECT_EQ(counted(), 1);
  exec(L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_IdRachunku, uppp_Procent, uppp_Kwota, "
       L"uppp_Priorytet) VALUES (5, 70, NULL, NULL, 300, 2)");
  EXPECT_EQ(counted(), 2);
}

// The declared annual costs come from the stages' function, whose failure
// is handed back; stages without one refuse.
TEST_F(Edits, DeclaredAnnualCostsFromTheStagesFunction) {
  CCoWyplataPQV& w = payout();
  EXPECT_EQ(w.UpdateDeclaredAnnualCosts(), E_NOTIMPL);
  PayoutHooks h = CurrentPayoutHooks();
  HRESULT result = S_OK;
  int calls = 0;
  h.stages = [&](CCoWyplataPQV& p) {
    CalcStages s;
    s.CalcDeclaredAnnualCosts = [&] {
      ++calls;
      return SUCCEEDED(result) ? p.PutFieldCurrency(L"wyp_KosztUzyskDeklRoczne", Zl(300), kSetWyplata) : result;
    };
    return s;
  };
  SetPayoutHooks(h);
  EXPECT_EQ(w.UpdateDeclaredAnnualCosts(), S_OK);
  CY v{};
  ASSERT_EQ(w.GetFieldCurrency(L"wyp_KosztUzyskDeklRoczne", &v, kSetWyplata), S_OK);
  EXPECT_EQ(v.int64, Zl(300).int64);
  result = 0x80041001;
  EXPECT_EQ(w.UpdateDeclaredAnnualCosts(), 0x80041001);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace payout::testing
