/*
 * Exercises the card object against a test database, comparing both the returned codes and the
 * rows left in the tables. Cards are built through the fixture's helpers, sometimes by writing
 * fields directly so that values the property setters would refuse or normalise still reach
 * validation. The tests cover the error entries, the none marker, month normalisation, copying
 * with its refusals, and writing descriptions by position id.
 */
#include "payroll/costcards/card.h"

#include <gtest/gtest.h>

#include "host/rights.h"
#include "payroll/costcards/costcards_testing.h"
#include "platform/ui/testing.h"

namespace payroll::costcards {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;

// One error as the tests compare it: the control it is marked at and its message.
struct Entry {
  LONG control;
  std::wstring text;
};

std::vector<Entry> entries(CCoKartaKosztowWynagrodzen& c) {
  std::vector<Entry> out;
  for (size_t i = 0; i < c.Errors().Count(); ++i) out.push_back({c.Errors()[i].nCtrlId, c.Errors()[i].strMessage});
  return out;
}

class CostCard : public testing::CardFixture {};

// Each case must fail in both Validate and Save, give exactly the listed entries in order, and
// leave the number of cards and positions as it was.
TEST_F(CostCard, ValidationGivesItsEntriesAndNothingIsSaved) {
  // March is the occupied month the cases collide with; April is the card one case tries to move
  // there.
  const LONG march = saved(1, day(2024, 3));
  const LONG april = saved(1, day(2024, 4));
  struct Case {
    const char* name;
    // A function and not a ready object, so that each card is built inside the loop, after the row
    // counts have been taken.
    std::function<ComPtr<CCoKartaKosztowWynagrodzen>()> make;
    std::vector<Entry> want;
  };
  // Writes the fields directly and not through the properties, so a NULL employee or a date such
  // as 15 March 10:00 reaches Validate unchanged. In each position pair the first number is the
  // cost centre and the second the order; 0 means none.
  auto card = [&](Variant employee, Variant month, std::vector<std::pair<LONG, LONG>> positions) {
    auto c = fresh();
    c->PutFieldVariant(L"kkw_IdPracownika", employee);
    c->PutFieldVariant(L"kkw_Miesiac", month);
    for (auto [m, o] : positions) position(*c, m, o);
    return c;
  };
  // Cases about the employee or the month carry the valid position {7, 0}, so that nothing else
  // can fail. The last case combines two faults and expects the duplicate entry before the
  // position entry, the order in which Validate checks them.
  const Case cases[] = {
      {"no employee", [&] { return card(Variant::null(), Variant::from_date(day(2024, 5)), {{7, 0}}); },
       {{kEmployeeCtrl, kNoEmployeeText}}},
      {"no such employee", [&] { return card(Variant(int32_t{99}), Variant::from_date(day(2024, 5)), {{7, 0}}); },
       {{kEmployeeCtrl, kNoEmployeeText}}},
      {"no month", [&] { return card(Variant(int32_t{1}), Variant::null(), {{7, 0}}); }, {{kMonthCtrl, kBadMonthText}}},
      {"a new card in a month that has one",
       [&] { return card(Variant(int32_t{1}), Variant::from_date(day(2024, 3, 15, 10)), {{7, 0}}); },
       {{kEmployeeCtrl, kCardExistsText}}},
      {"a changed card moved onto another card's month",
       [&] {
         auto c = load(april);
         EXPECT_EQ(c->GetItem()->Edit(), S_OK);
         // The setter accepts a month that is already taken; the refusal is expected only from
         // Validate.
         EXPECT_EQ(c->put_Miesiac(day(2024, 3, 20)), S_OK);
         return c;
       },
       {{kEmployeeCtrl, kCardExistsText}}},
      {"two positions without cost centre and order give one entry",
       [&] { return card(Variant(int32_t{2}), Variant::from_date(day(2024, 5)), {{7, 0}, {0, 0}, {0, 0}}); },
       {{kPositionsCtrl, kNoCostText}}},
      {"a duplicate and a position without cost centre and order",
       [&] { return card(Variant(int32_t{1}), Variant::from_date(day(2024, 3)), {{0, 0}}); },
       {{kEmployeeCtrl, kCardExistsText}, {kPositionsCtrl, kNoCostText}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG before = cards();
    const LONG positions = scalar(L"SELECT COUNT(*) FROM kw_Pozycja");
    auto o = c.make();
    EXPECT_EQ(o->GetItem()->Validate(), E_FAIL);
    auto got = entries(*o);
    // Must stop the test on a mismatch, because the loop below indexes the expected entries by the
    // number received.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].control, c.want[i].control);
      EXPECT_EQ(got[i].text, c.want[i].text);
    }
    // Save is tried on the same rejected card to show that it refuses on its own account.
    EXPECT_EQ(o->GetItem()->Save(), E_FAIL);
    EXPECT_EQ(cards(), before);
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja"), positions);
  }
  // The card moved by its month stays where it was.
  EXPECT_EQ(value(L"SELECT kkw_Miesiac FROM kw__Karta WHERE kkw_Id = " + std::to_wstring(april)).date, day(2024, 4));
  EXPECT_GT(march, 0);
}

TEST_F(CostCard, CardsThatPassAreSavedWithTheNoneMarkerAsNull) {
  struct Case {
    const char* name;
    std::vector<std::pair<LONG, LONG>> positions;
    // Runs parallel to positions, one coefficient for each. The values are currency units of
    // 1/10000, so -15000 is -1.5 and 10000 is 1.
    std::vector<int64_t> coefficients;
  };
  const Case cases[] = {
      {"no positions", {}, {}},
      {"any coefficients", {{7, 0}, {0, 9}, {8, 10}}, {0, -15000, 123456789}},
      {"the none marker with an order", {{kNoneMarker, 9}}, {10000}},
  };
  // Every card here is for June 2024, so each case takes the next employee; reusing one would run
  // into the duplicate rule.
  LONG employee = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = fresh();
    EXPECT_EQ(o->put_IdPracownika(employee++), S_OK);
    EXPECT_EQ(o->put_Miesiac(day(2024, 6)), S_OK);
    for (size_t i = 0; i < c.positions.size(); ++i) position(*o, c.positions[i].first, c.positions[i].second, L"", c.coefficients[i]);
    EXPECT_EQ(o->GetItem()->Validate(), S_OK) << ::ui::Utf8(o->Errors().Text());
    EXPECT_EQ(o->GetItem()->Save(), S_OK);
    const std::wstring card = std::to_wstring(o->GetObjectIdLong());
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_IdKarty = " + card), LONG(c.positions.size()));
    // Looks through the whole table and both columns, so a marker left by an earlier case would
    // show too.
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_MPK = " + std::to_wstring(kNoneMarker) +
                     L" OR kkwp_Zlecenie = " + std::to_wstring(kNoneMarker)),
              0);
  }
  // Order 9 occurs in two cases, with -1.5 and with 1. The coefficient picks out the position that
  // was given the marker, whose cost centre must now be NULL.
  EXPECT_TRUE(value(L"SELECT kkwp_MPK FROM kw_Pozycja WHERE kkwp_Zlecenie = 9 AND kkwp_Wsp1 = 1").is_null());
}

TEST_F(CostCard, TheMonthIsTheFirstDayOfItsMonthWhateverDateItIsGiven) {
  auto o = fresh();
  // The last day of a leap February at 13:00 must come back as 1 February 00:00.
  EXPECT_EQ(o->put_Miesiac(day(2024, 2, 29, 13)), S_OK);
  DATE month = 0;
  EXPECT_EQ(o->get_Miesiac(&month), S_OK);
  EXPECT_EQ(month, day(2024, 2));
  // A date past the valid range is refused, and the reads after it show that the former month is
  // kept.
  EXPECT_EQ(o->put_Miesiac(com::kMaxDate + 10), E_INVALIDARG);
  EXPECT_EQ(o->get_Miesiac(&month), S_OK);
  EXPECT_EQ(month, day(2024, 2));
  // A month written past the property is stored as its first day too.
  EXPECT_EQ(o->put_IdPracownika(2), S_OK);
  // Goes round the setter with 31 July 23:00. Validate is not called separately, so Save alone has
  // to bring the month to 1 July.
  o->PutFieldVariant(L"kkw_Miesiac", Variant::from_date(day(2024, 7, 31, 23)));
  EXPECT_EQ(o->GetItem()->Save(), S_OK);
  EXPECT_EQ(value(L"SELECT kkw_Miesiac FROM kw__Karta").date, day(2024, 7));
}

TEST_F(CostCard, PowielCopiesThePositionsInOrderToTheFirstOfTheMonth) {
  auto source = fresh();
  source->put_IdPracownika(1);
  source->put_Miesiac(day(2024, 3));
  position(*source, 7, 0, L"pierwsza", 5000);
  position(*source, 0, 10, L"druga", 2500);
  position(*source, 8, 9, L"trzecia", 2500);
  // The smallest negative currency amount, -0.0001, in the last copied column shows that neither
  // sign nor precision is lost and that the column list is covered to its end.
  source->PutFieldVariant(L"kkwp_Wsp10", Variant::currency(-1), 1);
  // detach hands the value over to the raw VARIANT, which is why it is cleared by hand below.
  VARIANT setting = Variant(L"x").detach();
  ASSERT_EQ(source->PutObjectSetting(0, com::Bstr(L"Uwagi"), setting), S_OK);
  VariantClear(&setting);
  ASSERT_EQ(source->GetItem()->Save(), S_OK);
  const std::wstring before_src = std::to_wstring(source->GetObjectIdLong());
  // Counted after the source is saved, so that a setting copied by Powiel would raise the number.
  const LONG settings = scalar(L"SELECT COUNT(*) FROM qv_Atrybut");

  EXPECT_EQ(source->Powiel(2, day(2024, 5, 17, 9)), S_OK) << com::to_utf8(com::take_error_description());
  const std::wstring copy = std::to_wstring(scalar(L"SELECT kkw_Id FROM kw__Karta WHERE kkw_IdPracownika = 2"));
  EXPECT_EQ(value(L"SELECT kkw_Miesiac FROM kw__Karta WHERE kkw_Id = " + copy).date, day(2024, 5));
  // Turns the positions of a card into text, one string per row in id order, with NULL spelled
  // out. Comparing two such lists checks values and order together.
  auto rows = [&](const std::wstring& card) {
    std::vector<std::wstring> out;
    auto rs = connection->Execute(L"SELECT * FROM kw_Pozycja WHERE kkwp_IdKarty = " + card + L" ORDER BY kkwp_Id");
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      std::wstring r;
      for (const wchar_t* c : {L"kkwp_Opis", L"kkwp_MPK", L"kkwp_Zlecenie", L"kkwp_Wsp1", L"kkwp_Wsp2", L"kkwp_Wsp10"}) {
        Variant v = rs->Fields()->Item(c)->Value();
        r += (v.is_null() ? std::wstring(L"NULL") : v.to_wstring()) + L"|";
      }
      out.push_back(r);
    }
    return out;
  };
  const auto want = rows(before_src);
  ASSERT_EQ(want.size(), 3u);
  // A coefficient of 2500 units reads as 0.25, and the missing cost centre is NULL, not 0.
  EXPECT_EQ(want[1], L"druga|NULL|10|0.25|NULL|NULL|");
  EXPECT_EQ(rows(copy), want);
  // The settings stay with the source, which is not changed.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM qv_Atrybut"), settings);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM qv_Atrybut WHERE qva_IdObiektu = " + copy), 0);
  EXPECT_EQ(value(L"SELECT kkw_Miesiac FROM kw__Karta WHERE kkw_Id = " + before_src).date, day(2024, 3));
  EXPECT_EQ(scalar(L"SELECT kkw_IdPracownika FROM kw__Karta WHERE kkw_Id = " + before_src), 1);
}

TEST_F(CostCard, PowielRefusesAndMakesNoCard) {
  const LONG id = saved(1, day(2024, 3), {{7, 0}, {0, 9}});
  saved(2, day(2024, 4));
  // One loaded source serves all refusals, so a refused call must also leave it usable for the
  // next.
  auto source = load(id);
  struct Case {
    const char* name;
    LONG employee;
    DATE month;
    HRESULT want;
  };
  // The third case asks for 20 April 08:00 while the stored card is dated 1 April; it must still
  // be found, as both lie in one calendar month.
  const Case cases[] = {
      {"no such employee", 99, day(2024, 5), KKW_E_NOEMPLOYEE},
      {"the same employee and month", 1, day(2024, 3), KKW_E_CARDEXISTS},
      {"a mid-month date of a month with a card", 2, day(2024, 4, 20, 8), KKW_E_CARDEXISTS},
      {"no date", 2, com::kMaxDate + 10, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(source->Powiel(c.employee, c.month), c.want);
    EXPECT_EQ(cards(), 2);
  }
  // A source without its month.
  auto empty = fresh();
  empty->put_IdPracownika(1);
  EXPECT_EQ(empty->Powiel(3, day(2024, 5)), E_FAIL);
  EXPECT_EQ(cards(), 2);
  // Inserted last, since the right is asked before the other checks and would hide their results.
  // Employee 3 in May is otherwise a free target, so the refusal can come only from the right.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) "
       L"VALUES (0, 4185, 0, N'Brak uprawnień do powielania kart.')");
  EXPECT_EQ(source->Powiel(3, day(2024, 5)), host::HOST_E_REFUSED);
  EXPECT_EQ(com::take_error_description(), L"Brak uprawnień do powielania kart.");
  EXPECT_EQ(cards(), 2);
  // Refusals travel as a result code and error text; no message may be shown to the user.
  EXPECT_TRUE(instance->sink().messages().empty());
}

TEST_F(CostCard, PositionDescriptionsByTheirId) {
  auto c = load(saved(1, day(2024, 3), {{7, 0}, {8, 0}}));
  // Ids grow as positions are added, so the highest belongs to the second one.
  const LONG second = scalar(L"SELECT MAX(kkwp_Id) FROM kw_Pozycja");
  EXPECT_EQ(c->SetPositionDescription(Variant(L"opis"), Variant(int32_t{second})), S_OK);
  // An id that no position has must give E_FAIL.
  EXPECT_EQ(c->SetPositionDescription(Variant(L"opis"), Variant(int32_t{second + 100})), E_FAIL);
  Variant text;
  auto rs = c->GetRecordset(1);
  rs->MoveLast();
  EXPECT_EQ(rs->Fields()->Item(L"kkwp_Opis")->Value().to_wstring(), L"opis");
}

}  // namespace
}  // namespace payroll::costcards
