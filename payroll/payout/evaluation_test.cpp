/*
 * Checks how dated component definitions turn into a table of one definition per day, and how
 * components are then worked out from fixed amounts, blocks and scripts. A test adds components
 * and definitions through the fixture, calls load(), and reads back the day table, the definition
 * cache or an evaluated amount. Evaluation of a single definition works on the row where the
 * definition cache stands, so a find comes before it. Results also depend on state set after
 * load(): the pass, the register slots, the script runner and the edit mode. Amounts are compared
 * as CY integers, where 1.00 is 10000.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/definitions_testing.h"

namespace payout::testing {
namespace {

// The dated definitions of the tests' components and their evaluation.
class Evaluation : public PayoutDefinitions {
 protected:
  // The definition of each day 1..31 of the component.
  std::vector<LONG> daysOf(LONG component) {
    std::vector<LONG> out;
    // Entry counts days from 1, so day d lands at index d - 1; id 0 means a day without a
    // definition. The component must already be in the table, as the entry is read at once.
    for (LONG d = 1; d <= kDaysInTable; ++d) out.push_back(payout().GenerationSet().Entry(component, d)->definitionId);
    return out;
  }
  static std::vector<LONG> run(std::initializer_list<std::pair<LONG, LONG>> spans) {  // (count, id)...
    std::vector<LONG> out;
    // run({{9, 1}, {22, 2}}) gives nine 1s and then twenty-two 2s. The counts must add up to 31 to
    // equal a result of daysOf.
    for (auto [n, id] : spans) out.insert(out.end(), n, id);
    return out;
  }
  bool kept(LONG definition) {
    // The search also moves the cache's current row, so a row found earlier is no longer the
    // current one afterwards.
    return FindInRs(payout().DefinitionCache(), L"spd_Id", Variant(int32_t{definition})) == S_OK;
  }
  HRESULT definitionValue(LONG definition, CY* value) {
    // EvaluateDefinition is given no id, so this search selects the definition it evaluates.
    EXPECT_EQ(FindInRs(payout().DefinitionCache(), L"spd_Id", Variant(int32_t{definition})), S_OK);
    return payout().EvaluateDefinition(value);
  }
};

TEST_F(Evaluation, TheDayTableTakesTheLastPaySetDefinitionOfEachDay) {
  add({930, L"A"});
  add({931, L"B"});
  add({932, L"C"});
  // After the id and the component come 1 for a pay-set or 0 for a general definition, the kind,
  // and the two dates. Definition 1 covers days 1-20, but definition 2 starts on day 10 and takes
  // over from there, which leaves 9 days and 22 days.
  define({1, 930, 1, 0, L"'2024-05-01'", L"'2024-05-20'"});
  define({2, 930, 1, 0, L"'2024-05-10'", L"NULL"});
  // Kind 10 over days 1-15: the general definition fills them, nothing else.
  define({3, 931, 1, 10, L"'2024-04-01'", L"'2024-05-15'"});
  define({4, 931, 0, 0, L"NULL", L"NULL"});
  // Wholly covered by a later one, and a general definition with no day.
  define({5, 932, 1, 0, L"'2024-05-01'", L"NULL"});
  // Starts on the same day as definition 5 and takes all 31 days, so 5 is left without any.
  define({6, 932, 1, 0, L"'2024-05-01'", L"'2024-05-31'"});
  // Component 932 has no definition of kind 10, so nothing calls for its general definition.
  define({7, 932, 0, 0, L"NULL", L"NULL"});
  ASSERT_EQ(load(), S_OK);
  EXPECT_EQ(daysOf(930), run({{9, 1}, {22, 2}}));
  EXPECT_EQ(daysOf(931), run({{15, 4}, {16, 0}}));
  EXPECT_EQ(daysOf(932), run({{31, 6}}));
  for (LONG d : {1, 2, 4, 6}) EXPECT_TRUE(kept(d)) << d;
  // Definition 3 goes although its dates applied: its 15 days carry the id of general definition 4
  // instead.
  for (LONG d : {3, 5, 7}) EXPECT_FALSE(kept(d)) << d;
  // One entry for each of the three components in the day table.
  EXPECT_EQ(payout().AbsenceInfo().size(), 3u);
}

TEST_F(Evaluation, CorrectedRowsWithoutDefinitionsGetEmptyEntries) {
  add({945, L"Z definicją"});
  add({946, L"Bez definicji"});
  define({1, 945, 1, 0, L"NULL", L"NULL"});
  ASSERT_EQ(load(false), S_OK);
  // Both components get a stored row on the payout, but only 945 has a definition to match it.
  exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Opodatkowany) "
       L"VALUES (600, 10, 945, 0, 1), (601, 10, 946, 0, 1)");
  ComPtr<db::Recordset> rows = db::Recordset::Create();
  ASSERT_EQ(OpenRS(connection.get(), rows.get(), L"SELECT wyps_IdSkladnika FROM plb_WyplataSkladnik ORDER BY wyps_Id"),
            S_OK);
  ASSERT_EQ(payout().MatchDefinitionsToComponents(payout().DefinitionCache(), rows.get()), S_OK);
  // Only the unmatched component enters this set, with a full table of 31 entries.
  EXPECT_EQ(payout().DefinitionSetA().ids, std::vector<LONG>{946});
  EXPECT_EQ(payout().DefinitionSetA().entries.size(), 31u);
}

TEST_F(Evaluation, AContractFromTheTenthLimitsThePaySetDefinitions) {
  exec(L"UPDATE plb_Umowa SET up_DataOd = '2024-05-10' WHERE up_Id = 70");
  Component ignoring{941, L"Ignoruje daty umowy"};
  ignoring.ignoreDates = true;
  add({940, L"Od umowy"});
  add(ignoring);
  add({942, L"Od dziesiątego"});
  define({1, 940, 1, 0, L"'2024-03-01'", L"NULL"});
  // Same dates as definition 3 below, so only the component's flag can explain the difference: 941
  // gets all 31 days, 942 only days 10-31.
  define({2, 941, 1, 0, L"'2024-05-10'", L"NULL"});
  define({3, 942, 1, 0, L"'2024-05-10'", L"NULL"});
  ASSERT_EQ(load(), S_OK);
  // The definition has been valid since March, yet days 1-9 stay at 0 because the contract starts
  // on the 10th.
  EXPECT_EQ(daysOf(940), run({{9, 0}, {22, 1}}));
  EXPECT_EQ(daysOf(941), run({{31, 2}}));
  EXPECT_EQ(daysOf(942), run({{9, 0}, {22, 3}}));
}

TEST_F(Evaluation, AComponentIsEvaluatedOnceAndThenReadFromItsRow) {
  add({950, L"Stała"});
  add({951, L"Bez dni"});
  define({1, 950, 1, 0, L"NULL", L"NULL", L"3000"});
  define({2, 951, 0, 0, L"NULL", L"NULL", L"10"});  // a general definition without a pay-set day
  ASSERT_EQ(load(), S_OK);
  payout().LoadComponentById(951, nullptr);  // on the payout, as the passes add it
  workDays(20);
  CY n{}, f{};
  EXPECT_EQ(payout().EvaluateComponent(950, &n, &f), S_OK);
  EXPECT_EQ(n.int64, Zl(3000).int64);
  EXPECT_EQ(f.int64, Zl(3000).int64);
  EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 950, L"wyps_WartoscFin").int64, Zl(3000).int64);
  // The inputs change; the component's row answers.
  ASSERT_EQ(FindInRs(payout().DefinitionCache(), L"spd_Id", Variant(int32_t{1})), S_OK);
  // Had the component been evaluated again, the next call would give 1.00 instead of 3000.00.
  SetRecordsetField(payout().DefinitionCache(), L"spd_Wartosc", Variant(Zl(1)));
  EXPECT_EQ(payout().EvaluateComponent(950, &n, &f), S_OK);
  EXPECT_EQ(f.int64, Zl(3000).int64);

  // The first call reports the absent definition with S_FALSE and leaves 0 on the row; the second
  // finds the component already dealt with and returns S_OK with zeros.
  EXPECT_EQ(payout().EvaluateComponent(951, &n, &f), S_FALSE);
  EXPECT_EQ(payout().EvaluationState(L"Bez dni"), kEvalNoDefinition);
  EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 951, L"wyps_WartoscFin").int64, 0);
  EXPECT_EQ(payout().EvaluateComponent(951, &n, &f), S_OK);
  EXPECT_EQ(n.int64 + f.int64, 0);
}

TEST_F(Evaluation, ABlockNamingItsOwnComponentStopsTheCycle) {
  add({960, L"Sam siebie"});
  add({961, L"Baza"});
  add({962, L"Od bazy"});
  add({963, L"Nieopodatkowany", 0, 0, 0, 0, false});
  define({1, 960, 1, 1, L"NULL", L"NULL"});
  // A block is its type, a constant, an operator or variable number, and a component name. Types
  // here are 0 for a component, 2 for a constant and 3 for an operator, and operator 0 is plus, so
  // this reads "Sam siebie" + 1.
  blocks(1, {{0, L"NULL", 0, L"Sam siebie"}, {3, L"NULL", 0, L""}, {2, L"1", 0, L""}});
  define({2, 961, 1, 0, L"NULL", L"NULL", L"100"});
  define({3, 962, 1, 1, L"NULL", L"NULL"});
  blocks(3, {{0, L"NULL", 0, L"Baza"}, {3, L"NULL", 0, L""}, {2, L"50", 0, L""}});
  define({4, 963, 1, 0, L"NULL", L"NULL", L"1"});
  ASSERT_EQ(load(), S_OK);
  workDays(20);
  payout().SetPass(kPassMemberAfterTax);
  CY n{}, f{};
  EXPECT_EQ(payout().EvaluateComponent(960, &n, &f), WYP_E_BLOCKS);
  // The state stays at running after the failure, and the next call fails on it with E_FAIL
  // instead of entering the blocks again.
  EXPECT_EQ(payout().EvaluationState(L"Sam siebie"), kEvalRunning);
  EXPECT_EQ(payout().EvaluateComponent(960, &n, &f), E_FAIL);  // stays failed
  EXPECT_EQ(payout().EvaluateComponent(962, &n, &f), S_OK);
  EXPECT_EQ(f.int64, Zl(150).int64);
  // Component 961 was not evaluated directly: working out 100 + 50 for 962 evaluated it and filled
  // its row.
  EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 961, L"wyps_WartoscFin").int64, Zl(100).int64);
  // The taxable pass takes no non-taxable component.
  payout().SetPass(kPassMemberTaxable);
  EXPECT_EQ(payout().EvaluateComponent(963, &n, &f), E_FAIL);
}

TEST_F(Evaluation, BlockExpressionsInBothOperatorOrders) {
  // The enumerators' values 0 to 5 are the operator numbers stored in the blocks, so their order
  // must not change.
  enum : LONG { Plus, Minus, Times, Divide, Open, Close };
  using Tok = std::tuple<LONG, std::wstring, LONG, std::wstring>;
  auto c = [](const wchar_t* v) { return Tok{2, v, 0, L""}; };
  auto o = [](LONG op) { return Tok{3, L"NULL", op, L""}; };
  struct Case {
    std::vector<Tok> tokens;
    HRESULT order0, order1;
    CY value0, value1;
  };
  // Order 0 groups from the right and order 1 from the left: 10-2+3 is 10-(2+3)=5 or (10-2)+3=11,
  // and 1/3*3 is 1/9, rounded to 0.11, or 1. A leading minus negates all that follows in both
  // orders: -(5+3)=-8 and -(5-3)=-2.
  const std::vector<Case> cases = {
      {{c(L"10"), o(Minus), c(L"2"), o(Plus), c(L"3")}, S_OK, S_OK, Zl(5), Zl(11)},
      {{c(L"12"), o(Divide), c(L"2"), o(Times), c(L"3")}, S_OK, S_OK, Zl(2), Zl(18)},
      {{c(L"1"), o(Divide), c(L"3"), o(Times), c(L"3")}, S_OK, S_OK, Zl(0, 11), Zl(1)},
      {{o(Minus), c(L"5"), o(Plus), c(L"3")}, S_OK, S_OK, Zl(-8), Zl(-8)},
      {{o(Minus), c(L"5"), o(Minus), c(L"3")}, S_OK, S_OK, Zl(-2), Zl(-2)},
      {{o(Open), c(L"2"), o(Plus), c(L"3"), o(Close), o(Times), c(L"4")}, S_OK, S_OK, Zl(20), Zl(20)},
      {{c(L"123.4567")}, S_OK, S_OK, Zl(123, 46), Zl(123, 46)},
      {{o(Open), c(L"2"), o(Plus), c(L"3")}, WYP_E_BLOCKS, WYP_E_BLOCKS, {}, {}},
      {{c(L"2"), c(L"3")}, E_FAIL, E_FAIL, {}, {}},
      {{c(L"2"), o(Plus), c(L"3"), o(Close)}, E_FAIL, E_FAIL, {}, {}},
      {{c(L"2"), o(Divide), c(L"0")}, WYP_E_BLOCKS, WYP_E_BLOCKS, {}, {}},
      {{o(Open), o(Close)}, WYP_E_BLOCKS, WYP_E_BLOCKS, {}, {}},
      {{}, E_FAIL, E_FAIL, {}, {}},
      // A date variable is no operand.
      {{Tok{1, L"NULL", 1501, L""}, o(Plus), c(L"1")}, WYP_E_BLOCKS, WYP_E_BLOCKS, {}, {}},
      // An integer variable counts as an amount.
      {{Tok{1, L"NULL", 1101, L""}, o(Times), c(L"2")}, S_OK, S_OK, Zl(62), Zl(62)},
  };
  add({970, L"Wyrażenie"});
  add({971, L"Stała"});
  LONG id = 100;
  for (const Case& k : cases) {
    // The cases get ids 101 to 115 in list order; the checking loop counts the same way, so both
    // must start from 100.
    define({++id, 970, 1, 1, L"NULL", L"NULL"});
    blocks(id, k.tokens);
  }
  define({99, 971, 1, 0, L"NULL", L"NULL", L"123.4567"});
  ASSERT_EQ(load(false), S_OK);
  // The integer variable in the last case reads this slot: 31 * 2 = 62.
  setSlot(slot::kCalendarDays, 31);
  payout().SetPass(kPassMemberAfterTax);
  for (LONG order : {0, 1}) {
    setSlot(slot::kDefinitionWay, order);
    id = 100;
    for (const Case& k : cases) {
      CY v{};
      const HRESULT want = order ? k.order1 : k.order0;
      EXPECT_EQ(definitionValue(++id, &v), want) << "definition " << id << " order " << order;
      if (want == S_OK) {
        EXPECT_EQ(v.int64, (order ? k.value1 : k.value0).int64) << "definition " << id;
      }
    }
  }
  CY fixed{};
  EXPECT_EQ(definitionValue(99, &fixed), S_OK);
  // The same 123.4567 as a block constant gives 123.46.
  EXPECT_EQ(fixed.int64, 1234567);  // a fixed amount is not rounded
}

TEST_F(Evaluation, ScriptDefinitionsGoThroughTheRunner) {
  add({980, L"Skrypt"});
  define({1, 980, 1, 2, L"NULL", L"NULL"});
  ASSERT_EQ(load(), S_OK);
  setSlot(slot::kCalendarDays, 30);
  CY v{};
  // Without a runner: by whether the run time is there.
  setenv("PAVENTO_DOTNET", "", 1);  // switched off
  EXPECT_EQ(definitionValue(1, &v), WYP_E_NODOTNET);
  setenv("PAVENTO_DOTNET", "/tmp", 1);
  EXPECT_EQ(definitionValue(1, &v), WYP_E_SCRIPTNORUNNER);
  // The environment belongs to the whole process, so the variable must not stay set for later
  // tests.
  unsetenv("PAVENTO_DOTNET");

  auto runner = com::make<TestRunner>();
  payout().SetScriptRunner(runner.get());
  // Scripts are looked up by the definition's id as text. This one reads 30 calendar days through
  // the context and returns 30 * 10000 + 5000, which is 30.50.
  runner->scripts[L"1"] = [](IScriptsCtx* ctx, CY* out) -> HRESULT {
    LONG days = 0;
    BSTR name = SysAllocString(L"Kalendarz - dni w miesiącu");
    HRESULT hr = ctx->WartoscZmiennejInt(name, &days);
    SysFreeString(name);
    out->int64 = int64_t{days} * 10000 + 5000;
    return hr;
  };
  EXPECT_EQ(definitionValue(1, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(30, 50).int64);
  // The script's own error code does not reach the caller; it comes back as WYP_E_SCRIPT.
  runner->scripts[L"1"] = [](IScriptsCtx*, CY*) { return static_cast<HRESULT>(E_UNEXPECTED); };
  EXPECT_EQ(definitionValue(1, &v), WYP_E_SCRIPT);
  // A runner that cannot run scripts fails as a failed script, never pays 0.
  auto notARunner = com::make<TestRunner>();
  ComPtr<IUnknown> plain;
  // Implements the script context, not a runner, so it is a valid object that cannot run scripts.
  class Plain final : public com::Object<IScriptsCtx> {
   public:
    HRESULT WartoscSkladnika(BSTR, CY*) override { return E_NOTIMPL; }
    HRESULT WartoscSkladnikaNom(BSTR, CY*) override { return E_NOTIMPL; }
    HRESULT WartoscZmiennejCy(BSTR, CY*) override { return E_NOTIMPL; }
    HRESULT WartoscZmiennejInt(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT WartoscZmiennejBool(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT WartoscZmiennejDate(BSTR, DATE*) override { return E_NOTIMPL; }
    HRESULT WartoscZmiennejString(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT WartoscZapytaniaSQL(BSTR, CY*) override { return E_NOTIMPL; }
    HRESULT WartoscZapytaniaSQL_ForXML(BSTR, BSTR*) override { return E_NOTIMPL; }
  };
  auto other = com::make<Plain>();
  payout().SetScriptRunner(other.get());
  EXPECT_EQ(definitionValue(1, &v), WYP_E_SCRIPT);
  // The payroll calculator runs no script.
  payout().SetScriptRunner(runner.get());
  runner->ran.clear();
  payout().put_EditMode(wemKalkulatorPlacowy);
  // A nonzero start value shows that the call itself writes the 0.
  v = Zl(7);
  EXPECT_EQ(definitionValue(1, &v), S_OK);
  EXPECT_EQ(v.int64, 0);
  EXPECT_TRUE(runner->ran.empty());
}

}  // namespace
}  // namespace payout::testing
