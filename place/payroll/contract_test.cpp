// The basic payroll's employment contract: its defaults, its validation with
// the side effects and the procedures' parameters, its text, its delete
// guard, its printout and its rights.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "payroll/print/hostprint.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_testing.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/rs_stream.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using testing::PayrollFixture;

// What a procedure was called with: each parameter's type, direction and value.
struct Call {
  // For an output parameter the value is the one it held before the spy wrote its answer.
  struct Param {
    LONG type, direction;
    Variant value;
  };
  // Kept beside the map, because the map sorts by name and would lose the order in which the
  // parameters were passed.
  std::vector<std::wstring> order;
  std::map<std::wstring, Param> params;
  bool has(const wchar_t* n) const { return params.count(n) > 0; }
  // A parameter that was not passed makes at() throw, so a misspelt or dropped name fails the case
  // instead of reading as an empty value.
  const Variant& value(const wchar_t* n) const { return params.at(n).value; }
};

class Contract : public PayrollFixture {
 public:  // the cases' actions call them
  using PayrollFixture::provider;

 protected:
  // Employee 1 is the one fresh() gives its contract to; employee 2 serves where a case needs a
  // contract that cannot collide with those of employee 1.
  void SetUp() override {
    PayrollFixture::SetUp();
    employee(1, L"Nowak", L"Anna");
    employee(2, L"Kowal", L"Jan");
  }


 public:
  // Checks with EXPECT, since an ASSERT returns without a value and compiles only in a void
  // function; the same holds for the other helpers that return an item.
  ComPtr<IPtxItem> create() {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaOPrace, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    return item;
  }
  // The cast reaches the class behind the interface, which the cases need for its field access.
  // The queried pointer is released at the end of the statement, so the reference is good only
  // while the caller keeps `item`.
  static CCoUmowaOPrace& object(const ComPtr<IPtxItem>& item) {
    return *static_cast<CCoUmowaOPrace*>(ComPtr<IUmowaOPrace>(item.query<IUmowaOPrace>()).get());
  }
  // A new contract of employee 1 that passes every rule: open-ended from
  // 2024-01-01, number UP/N.
  ComPtr<IPtxItem> fresh(const wchar_t* number = L"UP/N") {
    // New comes first, as it starts the row and writes the defaults. Employee and number are what
    // it leaves open, and the start is overwritten because the default is today, which would make
    // the cases depend on the day they run.
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->New(provider(), Variant()), S_OK);
    CCoUmowaOPrace& o = object(item);
    o.PutFieldLong(L"up_IdPracownika", 1);
    o.PutFieldString(L"up_Numer", number);
    o.PutFieldVariant(L"up_DataOd", Variant::from_date(day(2024, 1, 1)));
    return item;
  }
  // fresh() of a kind, an end and a termination date.
  ComPtr<IPtxItem> shaped(LONG kind, std::optional<DATE> to, std::optional<DATE> ended) {
    ComPtr<IPtxItem> item = fresh();
    CCoUmowaOPrace& o = object(item);
    o.PutFieldLong(L"up_Rodzaj", kind);
    o.PutFieldVariant(L"up_DataDo", date_or_null(to));
    // Without a termination date the flag keeps the false that New gave it; with one, flag and
    // date are set together, because the validation clears the date of a contract that is not
    // terminated.
    if (ended) {
      o.PutFieldVariant(L"up_Rozwiazana", yes());
      o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(*ended));
    }
    return item;
  }
  // The item is only loaded; a case that changes and saves it calls Edit first.
  ComPtr<IPtxItem> loaded(LONG id) {
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
    return item;
  }

 protected:
  // Adds one row to detail 1, the set the last argument of the puts addresses, so the row must be
  // added before its fields. Rows made here share template 1, which the case of overlapping rows
  // relies on. A failed ASSERT leaves only this helper, not the calling case.
  static void component(CCoUmowaOPrace& o, std::optional<DATE> from, std::optional<DATE> to) {
    ASSERT_EQ(o.AddDetailRow(1), S_OK);
    o.PutFieldLong(L"ups_IdWzorca", 1, 1);
    o.PutFieldString(L"ups_NazwaSkladnika", L"Wynagrodzenie zasadnicze", 1);
    o.PutFieldCurrency(L"ups_Wartosc", testing::zl(5000), 1);
    o.PutFieldCurrency(L"ups_Parametr", testing::zl(1), 1);
    o.PutFieldVariant(L"ups_DataOd", date_or_null(from), 1);
    o.PutFieldVariant(L"ups_DataDo", date_or_null(to), 1);
  }
  // The messages of the entries, as "page/control/text-number".
  static std::vector<std::wstring> entries(CCoUmowaOPrace& o) {
    return testing::ContractEntries(o);
  }
  // The entries are cleared first, so that a second validation of the same object shows only its
  // own. The verdict is read from the entries, not from what Validate returns.
  static std::vector<std::wstring> validate(CCoUmowaOPrace& o) {
    o.Errors().Clear();
    o.Validate();
    return entries(o);
  }
  // Spies replacing the three procedures on the objects' connection.
  void spy(const wchar_t* name, std::vector<Call>* calls, Variant answer1 = {}, Variant answer2 = {}) {
    // The lambda keeps the pointer to the caller's vector, so that vector must still exist
    // whenever the procedure is called. Both answers are copied into it.
    instance->connection().RegisterProcedure(name, [calls, answer1, answer2](db::Connection&, db::Parameters& p) {
      Call call;
      int outs = 0;
      for (LONG i = 0; i < p.Count(); ++i) {
        ComPtr<db::Parameter> q = p.Item(i);
        call.order.push_back(q->Name());
        call.params[q->Name()] = {q->Type(), q->Direction(), q->Value()};
        // The first output parameter gets answer1 and a later one answer2: for the payout check,
        // saWyplatyPrzed takes the first and saWyplatyPo the second. This runs after the parameter
        // was recorded, so the record keeps the incoming value.
        if (q->Direction() == db::adParamOutput) q->Value(outs++ == 0 ? answer1 : answer2);
      }
      calls->push_back(call);
      return ComPtr<db::Recordset>();
    });
  }
  static Variant yes() { return Variant(true); }
  static Variant no() { return Variant(false); }
  // The type is checked first because the date member of a VARIANT has a meaning only for VT_DATE.
  static DATE date_of(const Variant& v) {
    EXPECT_EQ(v.vt, VT_DATE);
    return static_cast<const VARIANT&>(v).date;
  }
};

TEST_F(Contract, ANewContractTakesTheDefaultsAndTheParameterRow) {
  // Changed before New is called, because New copies this row into the contract.
  exec(L"UPDATE pl_ParametrUmowyOPrace SET pup_GenerowanyRaport = 3, pup_KosztyUzyskania = 2, "
       L"pup_PrzelewNaKonto = 2, pup_PrzelewKwota = 1234.5");
  ComPtr<IPtxItem> item = create();
  ASSERT_EQ(item->New(provider(), Variant()), S_OK);
  CCoUmowaOPrace& o = object(item);
  Variant v;
  // Shows a missing value as "NULL", which keeps it apart from an empty string.
  auto field = [&](const wchar_t* c) {
    o.GetFieldVariant(c, &v);
    return v.is_empty_or_null() ? std::wstring(L"NULL") : v.to_wstring();
  };
  EXPECT_EQ(field(L"up_Rodzaj"), L"1");
  o.GetFieldVariant(L"up_DataOd", &v);
  EXPECT_EQ(date_of(v), static_cast<DATE>(CBroOleDateTime::GetCurrentDate()));
  EXPECT_EQ(field(L"up_GenerowanyRaport"), L"3");
  EXPECT_EQ(field(L"up_KosztyUzyskania"), L"2");
  EXPECT_EQ(field(L"up_PrzelewNaKonto"), L"2");
  CY amount{};
  o.GetFieldCurrency(L"up_PrzelewKwota", &amount);
  // CY counts ten-thousandths, so the 1234.5 of the parameter row is compared as 12345000, without
  // rounding.
  EXPECT_EQ(amount.int64, testing::zl(1234, 50).int64);
  for (const wchar_t* on : {L"up_CzyOdliczacUlge", L"up_CzyNaliczacPodatek", L"up_CzyNaliczacFP", L"up_CzyNaliczacFGSP"}) {
    // Starts as the opposite of what is expected, so a getter that leaves it untouched fails the
    // check; `ended` below starts as true for the same reason.
    bool b = false;
    o.GetFieldBool(on, &b);
    EXPECT_TRUE(b) << com::to_utf8(on);
  }
  bool ended = true;
  o.GetFieldBool(L"up_Rozwiazana", &ended);
  EXPECT_FALSE(ended);
  EXPECT_EQ(field(L"up_TytulUbezp"), L"0110");
  EXPECT_EQ(field(L"up_EtatLicznik") + L"/" + field(L"up_EtatMianownik"), L"1/1");
  EXPECT_EQ(field(L"up_Numer"), L"NULL");
  EXPECT_EQ(field(L"up_IdPracownika"), L"NULL");
  EXPECT_EQ(field(L"up_DataDo"), L"NULL");
  EXPECT_EQ(field(L"up_Tresc"), L"NULL");
  // Without employee and number: those two rules only.
  EXPECT_EQ(validate(o), (std::vector<std::wstring>{L"16627/16644/16658", L"16627/16793/16670"}));
}

// The kind and the start are written before the parameter row is read, so they survive the
// failure, while the report, which comes from that row, stays empty. The error of reading past the
// end of a recordset reaches the caller as it is.
TEST_F(Contract, WithoutTheParameterRowANewContractFailsKeepingWhatWasWritten) {
  exec(L"DELETE FROM pl_ParametrUmowyOPrace");
  ComPtr<IPtxItem> item = create();
  EXPECT_EQ(item->New(provider(), Variant()), db::ADO_E_BOFEOF);
  CCoUmowaOPrace& o = object(item);
  Variant kind, from, report;
  o.GetFieldVariant(L"up_Rodzaj", &kind);
  o.GetFieldVariant(L"up_DataOd", &from);
  o.GetFieldVariant(L"up_GenerowanyRaport", &report);
  EXPECT_EQ(kind.to_long(), 1);
  EXPECT_EQ(from.vt, VT_DATE);
  EXPECT_TRUE(report.is_empty_or_null());
}

// One case per rule: what is set on a passing contract, and the entries.
TEST_F(Contract, EachRuleAddsItsEntry) {
  // `set` spoils a contract that would pass, so the entries expected are those of the one change.
  // They are compared as a list, in which the order counts too.
  struct Case {
    const char* name;
    std::function<void(CCoUmowaOPrace&)> set;
    std::vector<std::wstring> expect;
  };
  // Makes a setter for one field; the value is copied into it, while the column name stays a
  // pointer and so has to be a literal.
  auto put = [](const wchar_t* c, Variant v) { return [c, v](CCoUmowaOPrace& o) { o.PutFieldVariant(c, v); }; };
  const Variant null = Variant::null();
  // An entry reads page/control/message: 16627/16793/16675 is message 16675 at control 16793, the
  // number, on page 16627. The insurance title is the one rule here that points to another page,
  // 16626.
  const Case cases[] = {
      {"passes", [](CCoUmowaOPrace&) {}, {}},
      {"no employee", put(L"up_IdPracownika", null), {L"16627/16644/16658"}},
      {"empty number", put(L"up_Numer", Variant(L"")), {L"16627/16793/16670"}},
      {"used number", put(L"up_Numer", Variant(L"UP/7")), {L"16627/16793/16675"}},
      {"no start", put(L"up_DataOd", null), {L"16627/16770/16660"}},
      {"working time 0/1", put(L"up_EtatLicznik", Variant(int32_t{0})), {}},
      {"working time 999/999",
       [](CCoUmowaOPrace& o) {
         // 999 is the highest value either part of the working time takes, as the refusal of 1000
         // in the next case shows for the numerator. At the low end a numerator of 0 passes, while
         // a denominator of 0 is refused.
         o.PutFieldLong(L"up_EtatLicznik", 999);
         o.PutFieldLong(L"up_EtatMianownik", 999);
       },
       {}},
      {"numerator 1000", put(L"up_EtatLicznik", Variant(int32_t{1000})), {L"16627/16797/16676"}},
      {"no numerator", put(L"up_EtatLicznik", null), {L"16627/16797/16676"}},
      {"denominator 0", put(L"up_EtatMianownik", Variant(int32_t{0})), {L"16627/16798/16676"}},
      {"terminated without date", put(L"up_Rozwiazana", yes()), {L"16627/16651/16671"}},
      {"termination before start",
       [&](CCoUmowaOPrace& o) {
         // One day before the start of 2024-01-01 is refused; the next case ends the contract on
         // the start day itself and passes, so the comparison includes that day.
         o.PutFieldVariant(L"up_Rozwiazana", yes());
         o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(day(2023, 12, 31)));
       },
       {L"16627/16651/16664"}},
      {"termination on the start day",
       [&](CCoUmowaOPrace& o) {
         o.PutFieldVariant(L"up_Rozwiazana", yes());
         o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(day(2024, 1, 1)));
       },
       {}},
      {"fixed term without end", put(L"up_Rodzaj", Variant(int32_t{2})), {L"16627/16771/16661"}},
      {"fixed term ending on its start",
       [&](CCoUmowaOPrace& o) {
         // An end equal to the start makes a contract of one day, which is accepted.
         o.PutFieldLong(L"up_Rodzaj", 3);
         o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 1, 1)));
       },
       {}},
      {"end before start",
       [&](CCoUmowaOPrace& o) {
         o.PutFieldLong(L"up_Rodzaj", 2);
         o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2023, 12, 1)));
       },
       {L"16627/16771/16663"}},
      {"termination after end",
       [&](CCoUmowaOPrace& o) {
         // The end of June 30 is valid by itself; the termination of July 1 lies past it, so the
         // entry goes to the termination control and not to the end.
         o.PutFieldLong(L"up_Rodzaj", 2);
         o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 6, 30)));
         o.PutFieldVariant(L"up_Rozwiazana", yes());
         o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(day(2024, 7, 1)));
       },
       {L"16627/16651/16667"}},
      {"no kind", put(L"up_Rodzaj", null), {L"16627/16649/16659"}},
      {"no insurance title", put(L"up_TytulUbezp", Variant(L"")), {L"16626/16653/16662"}},
      {"NULL insurance title", put(L"up_TytulUbezp", null), {L"16626/16653/16662"}},
      {"every field missing at once",
       [&](CCoUmowaOPrace& o) {
         // Five missing fields give five entries and no more: the rules that compare dates add
         // nothing when the start is missing.
         o.PutFieldVariant(L"up_IdPracownika", Variant::null());
         o.PutFieldVariant(L"up_Numer", Variant::null());
         o.PutFieldVariant(L"up_DataOd", Variant::null());
         o.PutFieldVariant(L"up_Rodzaj", Variant::null());
         o.PutFieldVariant(L"up_TytulUbezp", Variant::null());
       },
       {L"16627/16644/16658", L"16627/16793/16670", L"16627/16770/16660", L"16627/16649/16659",
        L"16626/16653/16662"}},
  };
  // Provides the taken number UP/7. It belongs to employee 2 and ended in 2020, so the checks
  // against other contracts of employee 1 do not meet it.
  contract(7, 2, day(2020, 1, 1), day(2020, 12, 31));
  for (const Case& c : cases) {
    // A new contract for each case keeps one case's change out of the next. None is saved, so the
    // shared number UP/N does not become a duplicate.
    ComPtr<IPtxItem> item = fresh();
    CCoUmowaOPrace& o = object(item);
    c.set(o);
    EXPECT_EQ(validate(o), c.expect) << c.name;
    EXPECT_EQ(o.Errors().Result(), c.expect.empty() ? S_OK : E_FAIL) << c.name;
  }
}

TEST_F(Contract, TheValidationClearsTheTerminationButNeverDropsAnEnd) {
  ComPtr<IPtxItem> item = fresh();
  CCoUmowaOPrace& o = object(item);
  // An open-ended contract with a typed end: refused, the end kept as typed;
  // the termination of a contract that is not terminated is cleared.
  o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 6, 30)));
  o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(day(2024, 3, 1)));
  o.PutFieldString(L"up_PowodRozwiazania", L"porozumienie stron");
  // Only the end is reported. The leftover termination date and reason are cleared without an
  // entry, because the contract is not marked as terminated.
  EXPECT_EQ(validate(o), (std::vector<std::wstring>{L"16627/16771/16677"}));
  Variant to, ended, reason;
  o.GetFieldVariant(L"up_DataDo", &to);
  o.GetFieldVariant(L"up_DataRozwiazania", &ended);
  o.GetFieldVariant(L"up_PowodRozwiazania", &reason);
  EXPECT_EQ(date_of(to), day(2024, 6, 30));
  EXPECT_TRUE(ended.is_empty_or_null());
  EXPECT_EQ(reason.to_wstring(), L"");
  EXPECT_EQ(object(item).GetErrorText(0), L"Umowa na czas nieokreślony nie ma daty końca.");

  // Kinds 4 to 6 keep the end they were given, and go without one; a kind
  // the window does not offer is refused.
  struct Case {
    LONG kind;
    std::optional<DATE> to;
    std::vector<std::wstring> expect;
  };
  // Kinds 1 to 6 are known. 0 and 7, just outside that range, get the same entry as a missing
  // kind, and the end typed with kind 7 is still there afterwards.
  const Case cases[] = {{4, day(2024, 9, 30), {}}, {5, {}, {}}, {6, day(2024, 12, 31), {}},
                        {0, {}, {L"16627/16649/16659"}}, {7, day(2024, 12, 31), {L"16627/16649/16659"}}};
  for (const Case& c : cases) {
    ComPtr<IPtxItem> other = shaped(c.kind, c.to, {});
    EXPECT_EQ(validate(object(other)), c.expect) << c.kind;
    // Read back after the validation, since the entries alone would not show that an end was
    // silently removed.
    Variant end;
    object(other).GetFieldVariant(L"up_DataDo", &end);
    if (c.to) EXPECT_EQ(date_of(end), *c.to) << c.kind;
    else EXPECT_TRUE(end.is_empty_or_null()) << c.kind;
  }
}

TEST_F(Contract, TheProceduresReceiveTheEndOfEachKindAndTerminationCase) {
  std::vector<Call> dates, fixed, open;
  // The spies answer that nothing stands in the way, so the contracts pass and what is examined is
  // the parameters alone.
  spy(L"spWzt_SprawdzDatyWyplat", &dates, no(), no());
  spy(L"spWzt_SprawdzInneUmowyOkr", &fixed, no());
  spy(L"spWzt_SprawdzInneUmowyNieokr", &open, Variant(int32_t{0}));
  struct Case {
    const char* name;
    LONG kind;
    std::optional<DATE> to, ended;
    std::optional<DATE> payoutEnd;  // dataDo of the payout check
    bool byFixed;                   // which other-contracts procedure
    std::optional<DATE> otherEnd;   // its dataDo
  };
  const DATE end = day(2024, 12, 31), term = day(2024, 5, 31);
  // The payout check gets the termination date if there is one, else the end. The check against
  // other contracts goes by the period: with no end and no termination it is the open-ended
  // procedure, otherwise the fixed one. A fixed term to December 31 terminated on May 31 therefore
  // sends May 31 to the payout check but still December 31 to the other one.
  const Case cases[] = {
      {"open-ended", 1, {}, {}, {}, false, {}},
      {"open-ended terminated", 1, {}, term, term, true, term},
      {"fixed term", 2, end, {}, end, true, end},
      {"fixed term terminated early", 3, end, term, term, true, end},
  };
  for (const Case& c : cases) {
    // The spies hold pointers to these vectors, so they are emptied for the next case and not
    // replaced.
    dates.clear(), fixed.clear(), open.clear();
    ComPtr<IPtxItem> item = shaped(c.kind, c.to, c.ended);
    CCoUmowaOPrace& o = object(item);
    EXPECT_EQ(validate(o), std::vector<std::wstring>{}) << c.name;
    // An ASSERT, because the next line reads the first call.
    ASSERT_EQ(dates.size(), 1u) << c.name;
    const Call& d = dates[0];
    EXPECT_EQ(d.order, (std::vector<std::wstring>{L"idUmowy", L"dataOd", L"dataDo", L"saWyplatyPrzed", L"saWyplatyPo"}));
    EXPECT_TRUE(d.value(L"idUmowy").is_empty()) << "an unsaved contract passes its empty id";
    EXPECT_EQ(d.params.at(L"idUmowy").type, db::adInteger);
    EXPECT_EQ(d.params.at(L"dataOd").type, db::adDate);
    EXPECT_EQ(d.params.at(L"saWyplatyPo").type, db::adBoolean);
    EXPECT_EQ(d.params.at(L"saWyplatyPo").direction, db::adParamOutput);
    EXPECT_EQ(date_of(d.value(L"dataOd")), day(2024, 1, 1));
    if (c.payoutEnd) EXPECT_EQ(date_of(d.value(L"dataDo")), *c.payoutEnd) << c.name;
    else EXPECT_TRUE(d.value(L"dataDo").is_empty_or_null()) << c.name;
    // Exactly one of the two other-contracts procedures is called.
    EXPECT_EQ(fixed.size(), c.byFixed ? 1u : 0u) << c.name;
    EXPECT_EQ(open.size(), c.byFixed ? 0u : 1u) << c.name;
    // The check for an empty list is needed because the EXPECT above does not stop the case when
    // the call is missing.
    if (c.byFixed && !fixed.empty()) {
      EXPECT_EQ(fixed[0].order, (std::vector<std::wstring>{L"idUmowy", L"dataOd", L"dataDo", L"idPracownika", L"saUmowy"}));
      EXPECT_EQ(date_of(fixed[0].value(L"dataDo")), *c.otherEnd) << c.name;
      EXPECT_EQ(fixed[0].value(L"idPracownika").to_long(), 1);
      EXPECT_EQ(fixed[0].params.at(L"saUmowy").type, db::adBoolean);
    }
    if (!c.byFixed && !open.empty()) {
      EXPECT_EQ(open[0].order, (std::vector<std::wstring>{L"idUmowy", L"dataOd", L"idPracownika", L"saUmowy"}));
      // An integer where the fixed procedure has a boolean: this answer tells two kinds of
      // conflict apart, 1 and 2, which the next test turns into entries.
      EXPECT_EQ(open[0].params.at(L"saUmowy").type, db::adInteger);
    }
  }
  // A kind other than 1, 2 and 3 is never checked against other contracts.
  dates.clear(), fixed.clear(), open.clear();
  // The payout check still runs once for kind 4; only the comparison with other contracts is left
  // out.
  ComPtr<IPtxItem> item = fresh();
  object(item).PutFieldLong(L"up_Rodzaj", 4);
  EXPECT_EQ(validate(object(item)), std::vector<std::wstring>{});
  EXPECT_EQ(dates.size(), 1u);
  EXPECT_TRUE(fixed.empty() && open.empty());
}

TEST_F(Contract, TheProceduresAnswersBecomeEntries) {
  struct Case {
    const char* name;
    Variant before, after, fixedAnswer, openAnswer;
    bool terminated;
    std::vector<std::wstring> expect;
  };
  // Payouts after the period are reported at the control whose date closed it: 16771 for the end,
  // 16651 for a termination. A conflict with another contract belongs to no single control, hence
  // 0/0. Of the open-ended procedure's answers, 1 gives message 16668 and 2 gives 16669; a number
  // without a message, such as 7, passes.
  const Case cases[] = {
      {"payouts before", yes(), no(), no(), Variant(int32_t{0}), false, {L"16627/16770/16665"}},
      {"payouts after, by end", no(), yes(), no(), Variant(int32_t{0}), false, {L"16627/16771/16666"}},
      {"payouts after, by termination", no(), yes(), no(), Variant(int32_t{0}), true, {L"16627/16651/16666"}},
      {"another open-ended", no(), no(), no(), Variant(int32_t{1}), false, {L"0/0/16668"}},
      {"overlap of an open-ended", no(), no(), no(), Variant(int32_t{2}), false, {L"0/0/16669"}},
      {"overlap of a fixed term", no(), no(), yes(), Variant(int32_t{0}), true, {L"0/0/16669"}},
      {"an unknown answer passes", no(), no(), no(), Variant(int32_t{7}), false, {}},
  };
  for (const Case& c : cases) {
    // The answers differ from case to case, so the spies are registered anew, each with a vector
    // that lives as long as its turn.
    std::vector<Call> a, b, d;
    spy(L"spWzt_SprawdzDatyWyplat", &a, c.before, c.after);
    spy(L"spWzt_SprawdzInneUmowyOkr", &b, c.fixedAnswer);
    spy(L"spWzt_SprawdzInneUmowyNieokr", &d, c.openAnswer);
    ComPtr<IPtxItem> item = fresh();
    CCoUmowaOPrace& o = object(item);
    // The contract must have the shape that leads to the procedure under test. A terminated one
    // keeps kind 1 and goes to the fixed procedure by its termination date.
    if (c.terminated) {
      o.PutFieldVariant(L"up_Rozwiazana", yes());
      o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(day(2024, 5, 31)));
    } else {
      o.PutFieldLong(L"up_Rodzaj", 2);
      o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 12, 31)));
      // The open-ended procedure is asked only for kind 1 without an end, so a case with an answer
      // from it returns to that shape. With answer 2 the kind goes from 2 back to 1 and the end to
      // NULL, and the entry is 0/0/16669.
      if (c.openAnswer.to_long() != 0) {
        o.PutFieldLong(L"up_Rodzaj", 1);
        o.PutFieldVariant(L"up_DataDo", Variant::null());
      }
    }
    EXPECT_EQ(validate(o), c.expect) << c.name;
  }
}

TEST_F(Contract, ComponentsOutsideThePeriodGiveOneEntry) {
  struct Case {
    const char* name;
    LONG kind;
    std::optional<DATE> to, ended;
    std::vector<std::pair<std::optional<DATE>, std::optional<DATE>>> rows;
    bool refused;
  };
  const DATE start = day(2024, 1, 1), end = day(2024, 12, 31);
  // A component needs a start inside the contract and an end not before its own start. An end of
  // 2025-01-31 is refused in a contract that runs to 2024-12-31, but accepted once that contract
  // is terminated. A start after the termination, July 1 against June 30, remains refused.
  const Case cases[] = {
      {"inside", 2, end, {}, {{start, end}, {day(2024, 7, 1), {}}}, false},
      {"overlapping rows of one template", 2, end, {}, {{start, day(2024, 8, 31)}, {day(2024, 6, 1), end}}, false},
      {"no start", 1, {}, {}, {{{}, {}}}, true},
      {"starting before the contract", 1, {}, {}, {{day(2023, 12, 31), {}}}, true},
      {"starting after the end", 2, end, {}, {{day(2025, 1, 1), {}}}, true},
      {"ending before the contract", 1, {}, {}, {{start, day(2023, 12, 1)}}, true},
      {"ending before it starts", 1, {}, {}, {{day(2024, 3, 1), day(2024, 2, 1)}}, true},
      {"ending after the end", 2, end, {}, {{start, day(2025, 1, 31)}}, true},
      {"ending after the end of a terminated contract", 2, end, day(2024, 12, 31), {{start, day(2025, 1, 31)}}, false},
      {"ending after the termination of an open-ended one", 1, {}, day(2024, 6, 30), {{start, day(2024, 9, 30)}}, false},
      {"starting after the termination of an open-ended one", 1, {}, day(2024, 6, 30), {{day(2024, 7, 1), {}}}, true},
      {"three wrong rows", 1, {}, {}, {{{}, {}}, {day(2023, 1, 1), {}}, {day(2024, 3, 1), day(2024, 2, 1)}}, true},
  };
  for (const Case& c : cases) {
    ComPtr<IPtxItem> item = shaped(c.kind, c.to, c.ended);
    CCoUmowaOPrace& o = object(item);
    for (const auto& [from, to] : c.rows) component(o, from, to);
    // However many rows are wrong, there is one entry for the whole list, which the last case
    // checks with three.
    const std::vector<std::wstring> expect =
        c.refused ? std::vector<std::wstring>{L"16628/16738/16672"} : std::vector<std::wstring>{};
    EXPECT_EQ(validate(o), expect) << c.name;
  }
}

TEST_F(Contract, ASavedContractIsLoadedWithItsComponentsAndItsNumberStaysUnique) {
  ComPtr<IPtxItem> item = fresh(L"UP/1/2024");
  component(object(item), day(2024, 1, 1), {});
  ASSERT_EQ(item->Save(), S_OK);
  Variant id;
  ASSERT_EQ(object(item).GetId(&id), S_OK);
  // Read from the table, so that the row is known to have been stored under the new contract's id.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPraceSkladnik WHERE ups_IdUmowy = " + id.to_wstring()), 1);
  ComPtr<IPtxItem> again = loaded(id.to_long());
  EXPECT_EQ(object(again).GetObjectText(), L"UP/1/2024");
  // Its own number is not a duplicate; another contract's is.
  EXPECT_EQ(validate(object(again)), std::vector<std::wstring>{});
  ComPtr<IPtxItem> second = fresh(L"UP/1/2024");
  // Another employee, so that the number is the only thing the two contracts have in common that
  // can be refused.
  object(second).PutFieldLong(L"up_IdPracownika", 2);
  // Save validates by itself: it fails, leaves its entries on the object, where they are read
  // without a further validation, and writes no row.
  EXPECT_EQ(second->Save(), E_FAIL);
  EXPECT_EQ(entries(object(second)), (std::vector<std::wstring>{L"16627/16793/16675"}));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPrace"), 1);
}

TEST_F(Contract, TheTextIsFilledOnceFromTheTemplateOfTheKind) {
  // Reads the stored text and not the object's field, since what counts is what the save wrote.
  auto text_of = [&](LONG id) {
    Variant v = scalar(L"SELECT up_Tresc FROM pl_UmowaOPrace WHERE up_Id = " + std::to_wstring(id));
    return v.is_empty_or_null() ? std::wstring(L"NULL") : v.to_wstring();
  };
  exec(L"DELETE FROM sl_SzablonUmowyOPrace");  // this case's own templates
  // Kinds 1 and 2 have a template and kind 3 has none; the end of the test depends on that gap.
  exec(L"INSERT INTO sl_SzablonUmowyOPrace (sup_Id, sup_Rodzaj, sup_Tekst) VALUES (1, 1, N'{\\rtf1 Umowa na czas "
       L"nieokreślony: <<imie>> <<nazwisko>>}'), (2, 2, N'{\\rtf1 Umowa na okres próbny}')");
  exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) "
       L"VALUES (1, 1, 1, 3, N'Anna Nowak')");  // the filler reads the employee with an address
  // A tag row naming a column its source lacks: the filler fails, the
  // contract is saved without a text, and the text is tried again at the
  // next validation.
  exec(L"INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES "
       L"(-1, N'<<imie>>', 1, 0, N'pr_NieMaTakiej')");
  ComPtr<IPtxItem> item = fresh(L"UP/T");
  // The save succeeds although the filler fails: a missing text does not hold the contract back.
  ASSERT_EQ(item->Save(), S_OK);
  const LONG id = object(item).GetObjectIdLong();
  EXPECT_EQ(text_of(id), L"NULL");
  exec(L"DELETE FROM pl_Tag WHERE tag_Id = -1");
  // The contract's own code fills it: the template of the kind with the employee's tags.
  ComPtr<IPtxItem> edited = loaded(id);
  ASSERT_EQ(edited->Edit(), S_OK);
  ASSERT_EQ(edited->Save(), S_OK);
  EXPECT_EQ(text_of(id), L"{\\rtf1 Umowa na czas nieokreślony: Anna Nowak}");
  // A change of kind later does not refresh it.
  edited = loaded(id);
  ASSERT_EQ(edited->Edit(), S_OK);
  // A kind with a template of its own, so a refreshed text would show up as the one for the trial
  // period. Kind 2 is refused without an end, hence the date.
  object(edited).PutFieldLong(L"up_Rodzaj", 2);
  object(edited).PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 3, 31)));
  ASSERT_EQ(edited->Save(), S_OK);
  EXPECT_EQ(text_of(id), L"{\\rtf1 Umowa na czas nieokreślony: Anna Nowak}");
  // No template of the kind: stays without text.
  ComPtr<IPtxItem> other = fresh(L"UP/T3");
  object(other).PutFieldLong(L"up_Rodzaj", 3);
  object(other).PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 3, 31)));
  object(other).PutFieldLong(L"up_IdPracownika", 2);
  ASSERT_EQ(other->Save(), S_OK);
  EXPECT_EQ(text_of(object(other).GetObjectIdLong()), L"NULL");
}

TEST_F(Contract, TheClassIsServedByProgIdAndReadsOnlyItsOwnStore) {
  CLSID clsid{};
  // Found by the registered name and not by the constant, which checks that both lead to the same
  // class.
  ASSERT_EQ(CLSIDFromProgID(L"Vedor.UmowaOPrace", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoUmowaOPrace);
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  EXPECT_TRUE(item.query<IUmowaOPrace>());
  EXPECT_EQ(item->New(provider(), Variant()), S_OK);
  // A contract of the extended payroll's store is no contract here.
  exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (40, 1, N'U/40', '2024-01-01')");
  // The id 40 exists only in the other table, so a Load that looked there would succeed.
  ComPtr<IPtxItem> other = create();
  EXPECT_TRUE(FAILED(other->Load(provider(), Variant(int32_t{40}))));
  // One saved here is not in the extended payroll's store.
  ComPtr<IPtxItem> mine = fresh(L"UP/41");
  ASSERT_EQ(mine->Save(), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_Umowa WHERE up_Numer = N'UP/41'"), 0);
}

TEST_F(Contract, AContractWithAPayoutCannotBeDeleted) {
  // Two contracts that differ in their payout: only 5 has one. Deleting 6 shows that the guard
  // looks at the contract's own payouts and does not refuse everything.
  contract(5, 1, day(2024, 1, 1));
  contract(6, 2, day(2024, 1, 1));
  list(1, day(2024, 1, 1));
  payout(1, 1, 5);
  ComPtr<IPtxItem> item = create();
  // Delete takes the id, so the item has not been loaded. The refusal has its own code, and the
  // row is still there afterwards.
  EXPECT_EQ(item->Delete(provider(), Variant(int32_t{5})), UP_E_HAS_PAYOUTS);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPrace WHERE up_Id = 5"), 1);
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{6})), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPrace WHERE up_Id = 6"), 0);
}

TEST_F(Contract, EachRightIsAskedOfTheHost) {
  // Without a payout, so that the missing right is the only thing that can stop the deletion.
  contract(5, 1, day(2024, 1, 1));
  struct Case {
    LONG right;
    std::function<HRESULT(Contract&)> act;
  };
  // The rights go with the actions: 4142 with New, 4143 with Edit and 4144 with Delete. The
  // actions get the fixture as a parameter, since the lambdas capture nothing.
  const Case cases[] = {
      {4142, [](Contract& t) { return t.create()->New(t.provider(), Variant()); }},
      {4143, [](Contract& t) { return t.loaded(5)->Edit(); }},
      {4144, [](Contract& t) { return t.create()->Delete(t.provider(), Variant(int32_t{5})); }},
  };
  for (const Case& c : cases) {
    // Drops the row of the previous turn, so that just one right is denied at a time.
    exec(L"DELETE FROM host_Uprawnienie");
    connection->Execute(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) "
                        L"VALUES (0, ?, 0, N'Brak prawa do umów.')",
                        {Variant(int32_t{c.right})});
    // Takes away any description left from before, so that the text found below comes from this
    // action.
    com::take_error_description();
    EXPECT_TRUE(FAILED(c.act(*this))) << c.right;
    EXPECT_NE(com::take_error_description().find(L"Brak prawa do umów."), std::wstring::npos) << c.right;
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPrace WHERE up_Id = 5"), 1);
}

class ContractPrint : public Contract {
 protected:
  // A cookie of 0 means that the case registered no print component. The class is revoked here
  // because a failed ASSERT ends the case early, and the registration would otherwise reach the
  // next one.
  void TearDown() override {
    if (cookie) com::revoke_class(cookie);
    Contract::TearDown();
  }
  DWORD cookie = 0;
  // The process id keeps test runs that go on at the same time out of each other's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("contract-print-" + std::to_string(getpid()));
};

TEST_F(ContractPrint, Printout301ShowsTheContractInAFile) {
  std::filesystem::create_directories(folder);
  const auto file = folder / "umowa.html";
  ComPtr<::payroll::print::CHostPrintStandIn> made;
  cookie = ::payroll::print::InstallHostPrintTo(file, std::addressof(made));
  // The angle brackets are there for the escaping: the page must contain UP/&lt;7&gt;.
  ComPtr<IPtxItem> item = fresh(L"UP/<7>");
  component(object(item), day(2024, 1, 1), {});
  // The space after an RTF control word ends the word and is not text, so the bold word and the
  // full stop join up as "Pracownika." in the page. \par separates "Koniec" from it.
  object(item).PutFieldString(L"up_Tresc", L"{\\rtf1 Pracodawca zatrudnia \\b Pracownika\\b0 .\\par Koniec}");
  ASSERT_EQ(item->Save(), S_OK);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  ASSERT_EQ(view->Print(nullptr, provider()), S_OK);
  ASSERT_TRUE(made);
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  const std::string html = s.str();
  for (const char* part : {"Umowa o pracę", "UP/&lt;7&gt;", "Nowak Anna", "2024-01-01", "1/1", "0110",
                           "Wynagrodzenie zasadnicze", "Pracodawca zatrudnia Pracownika.", "Koniec"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  // The reader of the printout must not see parameter names, the printout's number or column
  // prefixes.
  for (const char* internal : {"IdUmowy", "301", "up_"}) EXPECT_EQ(html.find(internal), std::string::npos) << internal;
  EXPECT_EQ(html.find("\\rtf1"), std::string::npos);
  std::filesystem::remove_all(folder);
  // Printed: one audit entry.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_TypObiektu = 103 AND bsz_Operacja = 4"), 1);
}

TEST_F(ContractPrint, AFailedPrintIsToldAndNotAudited) {
  ComPtr<IPtxItem> item = fresh();
  ASSERT_EQ(item->Save(), S_OK);
  // Compared with the count at the end, so entries written by the save do not matter.
  const LONG before = count(L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_Operacja = 4");
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  // No print component.
  com::take_error_description();
  // S_FALSE is a success code, so a caller that tests only FAILED sees no error; the reason is in
  // the error description.
  EXPECT_EQ(view->Print(nullptr, provider()), S_FALSE);
  EXPECT_FALSE(com::take_error_description().empty());
  // A print whose file cannot be written.
  cookie = ::payroll::print::InstallHostPrintTo("/proc/no-such-folder/umowa.html", nullptr);
  EXPECT_EQ(view->Print(nullptr, provider()), S_FALSE);
  EXPECT_FALSE(com::take_error_description().empty());
  // Checked after both failures, the missing component and the unwritable file: neither left an
  // audit entry.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_Operacja = 4"), before);
}

}  // namespace
}  // namespace vedor::payroll
