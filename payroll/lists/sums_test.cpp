// The payroll list's sums for the host: list sums, employees, component
// sums, booking figures, and amounts split over cost centres and orders.
#include <cinttypes>
#include <set>
#include <string>

#include "payroll/lists/lists_testing.h"
#include "payroll/lists/sums.h"

namespace payroll::lists::testing {
namespace {

// A recordset's rows as text: values by "|", rows by "; ", money with two
// decimals, NULL as "-".
std::string dump(IUnknown* unknown) {
  // A plain cast, not QueryInterface: it holds only while the list hands out db::Recordset objects
  // as IUnknown.
  auto* rs = static_cast<db::Recordset*>(unknown);
  std::string r;
  // Rewinding first lets the same recordset be dumped twice, since the loop leaves it at the end.
  // An empty one is not rewound and gives "".
  if (rs->RecordCount() > 0) rs->MoveFirst();
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    if (!r.empty()) r += "; ";
    auto f = rs->Fields();
    for (LONG i = 0; i < f->Count(); ++i) {
      const Variant v = f->Item(i)->Value();
      if (i) r += "|";
      if (v.is_null()) r += "-";
      else if (v.vt == VT_CY) {
        // A currency value counts ten-thousandths, so 3333300 prints as 333.33.
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v.cyVal.int64) / 10000.0);
        r += b;
      } else r += com::to_utf8(v.to_wstring());
    }
  }
  return r;
}

// Reads the field names without touching a row, so it also works on an empty result.
std::string columns(IUnknown* unknown) {
  auto f = static_cast<db::Recordset*>(unknown)->Fields();
  std::string r;
  for (LONG i = 0; i < f->Count(); ++i) r += (i ? "," : "") + com::to_utf8(f->Item(i)->Name());
  return r;
}

// Every test starts with one stored list, contract 1 of employee 10, contract 2 of employee 20,
// cost centres 1 to 3 and order 100. The helpers insert rows straight into the tables; by_code and
// grouped then read them back through a newly loaded list.
class SumsTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    id = stored_list(L"L/1");
    // The contract id is the employee id divided by 10, which is why payout takes 1 or 2 while
    // card takes 10 or 20.
    for (int e : {10, 20})
      exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (?, ?, N'U', '20200101')",
           {Variant(int32_t{e / 10}), Variant(int32_t{e})});
    for (int m : {1, 2, 3}) exec(L"INSERT INTO st_MPK (stm_Id, stm_Symbol) VALUES (?, N'M')", {Variant(int32_t{m})});
    exec(L"INSERT INTO zlp__Zlecenie (zlpz_Id, zlpz_Symbol) VALUES (100, N'Z')");
  }
  // A payout of the contract with its gross amount (BruttoDuze).
  void payout(LONG wyp, LONG contract, const wchar_t* gross, LONG list = 0) {
    // The gross amount is spliced in as an SQL literal, so it never passes through a
    // floating-point value. List 0 stands for the fixture's own list.
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze) VALUES (?, ?, ?, " +
             std::wstring(gross) + L")",
         {Variant(int32_t{wyp}), Variant(int32_t{list ? list : id}), Variant(int32_t{contract})});
  }
  // The employee's card for July 2024; positions go on the last card made.
  void card(LONG employee) {
    // Raises the card counter that position reads, so a card's positions must be added before the
    // next card is made.
    exec(L"INSERT INTO kw__Karta (kkw_Id, kkw_IdPracownika, kkw_Miesiac) VALUES (?, ?, '20240701')",
         {Variant(int32_t{++cards}), Variant(int32_t{employee})});
  }
  // A position: cost centre, order, first coefficient ("NULL" for none).
  void position(const wchar_t* mpk, const wchar_t* order, const wchar_t* w) {
    // Centre, order and coefficient go in as SQL text, so that "NULL" can be passed for any of
    // them.
    exec(L"INSERT INTO kw_Pozycja (kkwp_Id, kkwp_IdKarty, kkwp_MPK, kkwp_Zlecenie, kkwp_Wsp1) VALUES (" +
         std::to_wstring(++items) + L", " + std::to_wstring(cards) + L", " + mpk + L", " + order + L", " + w + L")");
  }
  // Employee 10's card of three positions on cost centres 1 to 3.
  void thirds(const wchar_t* order1 = L"NULL", const wchar_t* order3 = L"NULL") {
    // Equal coefficients make 1000 come out as 333.33 three times, leaving 0.01 to place. The
    // orders of the first and third positions can be set to test grouping by order.
    card(10);
    position(L"1", order1, L"1");
    position(L"2", L"NULL", L"1");
    position(L"3", order3, L"1");
  }
  // For type 0 the mpk argument is what counts, for type 1 the coefficient number.
  void component(LONG sp, LONG type, const wchar_t* mpk, LONG coefficient) {
    exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_KWTyp, sp_KWMPK, sp_KWWspolczynnik) VALUES (?, ?, ?, " +
             std::wstring(mpk) + L", ?)",
         {Variant(int32_t{sp}), Variant(L"S" + std::to_wstring(sp)), Variant(int32_t{type}), Variant(int32_t{coefficient})});
  }
  void value(LONG wyp, LONG sp, const wchar_t* amount) {
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_WartoscFin) VALUES (" +
         std::to_wstring(++values) + L", " + std::to_wstring(wyp) + L", " + std::to_wstring(sp) + L", " + amount + L")");
  }
  // Makes and loads a new list object on each call, so rows a test has changed in between are
  // seen.
  ComPtr<CCoListaPlacPQV> loaded() {
    auto l = list();
    EXPECT_EQ(l->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    return l;
  }
  // The flags follow the key columns (employee, centre, order), whereas GetAmountByCode takes
  // order before centre; the call below swaps them. A failure comes back as text with its HRESULT,
  // so it can't pass for an empty result, which is "".
  std::string by_code(LONG code, bool employee, bool centre, bool order) {
    ComPtr<IUnknown> rs;
    const HRESULT hr = loaded()->GetAmountByCode(code, employee ? VARIANT_TRUE : VARIANT_FALSE,
                                                 order ? VARIANT_TRUE : VARIANT_FALSE,
                                                 centre ? VARIANT_TRUE : VARIANT_FALSE, rs.put());
    return hr == S_OK ? dump(rs.get()) : "failed " + std::to_string(hr);
  }
  // Takes its flags in the same order as by_code and swaps them the same way for the call.
  std::string grouped(bool employee, bool centre, bool order) {
    ComPtr<IUnknown> rs;
    const HRESULT hr = loaded()->GetComponentSumsGrouped(employee ? VARIANT_TRUE : VARIANT_FALSE,
                                                         order ? VARIANT_TRUE : VARIANT_FALSE,
                                                         centre ? VARIANT_TRUE : VARIANT_FALSE, rs.put());
    return hr == S_OK ? dump(rs.get()) : "failed " + std::to_string(hr);
  }

  LONG id = 0;
  // Last ids handed out by card, position and value. They start at 0 in each test, as the
  // framework builds a new fixture object for each.
  LONG cards = 0, items = 0, values = 0;
};

// The recordsets are declared outside the block that holds the list, so every check on their
// content runs after the list has been released.
TEST_F(SumsTest, ListSumsWholeAndPerEmployeeOutliveTheList) {
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze, wyp_ZusEmer1Prac, "
       L"wyp_ZusEmer2Prac, wyp_ZusRentPrac, wyp_ZusChorPrac, wyp_UbezpZdrowotne, wyp_UbezpZdrowotne2, wyp_ZUS) "
       L"VALUES (1, ?, 1, 1000.10, 97.60, 0, 15, 24.50, 77.66, 0, 137.10)",
       {Variant(int32_t{id})});
  // Two payouts on one contract: employee 20 must appear once, with 500 + 0.01 = 500.01.
  payout(2, 2, L"500");
  payout(3, 2, L"0.01");
  ComPtr<IUnknown> whole, per, employees;
  {
    auto l = loaded();
    ASSERT_EQ(l->PodajWartosc(VARIANT_FALSE, whole.put()), S_OK);
    ASSERT_EQ(l->PodajWartosc(VARIANT_TRUE, per.put()), S_OK);
    ASSERT_EQ(l->get_Pracownicy(employees.put()), S_OK);
    EXPECT_EQ(l->PodajWartosc(VARIANT_FALSE, nullptr), E_POINTER);
  }
  auto* rs = static_cast<db::Recordset*>(whole.get());
  // No active connection is what lets the result live on without the list.
  EXPECT_EQ(rs->ActiveConnection().get(), nullptr);
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->Fields()->Count(), 40);
  EXPECT_EQ(rs->Fields()->Item(L"PRAC")->Value().to_long(), 20);  // the largest employee id
  // 1000.10 + 500 + 0.01 = 1500.11, in ten-thousandths.
  EXPECT_EQ(rs->Fields()->Item(L"WartBruttoDuze")->Value().to_cy().int64, 15001100);
  EXPECT_EQ(rs->Fields()->Item(L"WartZUSPracownika")->Value().to_cy().int64, 1371000);
  // Health insurance 77.66 plus the employee's ZUS 137.10 gives 214.76.
  EXPECT_EQ(rs->Fields()->Item(L"WartZdrowotneZUSRazem")->Value().to_cy().int64, 2147600);
  auto* p = static_cast<db::Recordset*>(per.get());
  ASSERT_EQ(p->RecordCount(), 2);
  std::string rows;
  for (p->MoveFirst(); !p->EndOfFile(); p->MoveNext())
    rows += com::to_utf8(p->Fields()->Item(L"PRAC")->Value().to_wstring()) + "=" +
            com::to_utf8(p->Fields()->Item(L"WartBruttoDuze")->Value().to_wstring()) + " ";
  EXPECT_EQ(rows, "10=1000.1 20=500.01 ");
  EXPECT_EQ(dump(employees.get()), "10; 20");
}

// A loaded list without payouts succeeds with no rows but full columns, so callers can bind to the
// columns regardless. An object that was never loaded fails with E_FAIL instead.
TEST_F(SumsTest, EmptyListAndUnloadedObject) {
  auto l = loaded();
  ComPtr<IUnknown> rs;
  ASSERT_EQ(l->PodajWartosc(VARIANT_TRUE, rs.put()), S_OK);
  EXPECT_EQ(static_cast<db::Recordset*>(rs.get())->RecordCount(), 0);
  ASSERT_EQ(l->GetComponentSums(VARIANT_TRUE, rs.put()), S_OK);
  EXPECT_EQ(columns(rs.get()), "PRAC,SKLADNIK,SUMA");
  ASSERT_EQ(l->GetComponentSumsGrouped(VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, rs.put()), S_OK);
  EXPECT_EQ(columns(rs.get()), "SKLADNIK,PRAC,MPK,ZLECENIE,SUMA");
  EXPECT_EQ(static_cast<db::Recordset*>(rs.get())->RecordCount(), 0);
  // The third switch is the cost centre, hence the single key column MPK.
  ASSERT_EQ(l->GetAmountByCode(51, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, rs.put()), S_OK);
  EXPECT_EQ(columns(rs.get()), "MPK,SUMA");
  EXPECT_EQ(static_cast<db::Recordset*>(rs.get())->RecordCount(), 0);
  auto fresh = list();
  EXPECT_EQ(fresh->get_Pracownicy(rs.put()), E_FAIL);
  EXPECT_EQ(fresh->PodajWartosc(VARIANT_FALSE, rs.put()), E_FAIL);
}

TEST_F(SumsTest, ComponentSumsPerComponentAndEmployee) {
  payout(1, 1, L"0");
  payout(2, 2, L"0");
  component(101, 0, L"NULL", 0);
  component(102, 0, L"NULL", 0);
  value(1, 101, L"100");
  value(2, 101, L"50.5");
  value(2, 102, L"7");
  ComPtr<IUnknown> rs;
  auto l = loaded();
  ASSERT_EQ(l->GetComponentSums(VARIANT_FALSE, rs.put()), S_OK);
  EXPECT_EQ(dump(rs.get()), "101|150.50; 102|7.00");
  ASSERT_EQ(l->GetComponentSums(VARIANT_TRUE, rs.put()), S_OK);
  EXPECT_EQ(dump(rs.get()), "10|101|100.00; 20|101|50.50; 20|102|7.00");
}

TEST_F(SumsTest, BookingReads) {
  exec(L"UPDATE plb_ListaPlac SET lp_Tytul = ?, lp_DataSkladek = '20240815', lp_DataZaliczek = '20240820' WHERE lp_Id = ?",
       {Variant(std::wstring(120, L'T')), Variant(int32_t{id})});
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze, wyp_ZUSZasilkiBr, wyp_ZUSFirma, "
       L"wyp_ZaliczkaNaPodatek) VALUES (1, ?, 1, 1000, 120.55, 200.01, 73), (2, ?, 2, 500, 0, 100, 27)",
       {Variant(int32_t{id}), Variant(int32_t{id})});
  auto l = loaded();
  DATE month = 0, pay = 0, further = 0;
  CY sum{};
  Variant category;
  // A marker value: the call must leave the reserved argument as it was.
  int reserved = 7;
  ASSERT_EQ(l->GetBookingGross(provider(), id, &month, &pay, &sum, &category, &reserved), S_OK);
  // The gross to book leaves out the ZUS benefits: 1000 + 500 - 120.55 = 1379.45.
  EXPECT_EQ(sum.int64, 13794500);
  EXPECT_EQ(month, day(2024, 7, 31));
  EXPECT_EQ(pay, day(2024, 7, 1));
  EXPECT_TRUE(category.is_null());
  EXPECT_EQ(reserved, 7);
  ASSERT_EQ(l->GetBookingEmployerZus(provider(), id, &month, &pay, &further, &sum, &category, nullptr), S_OK);
  // The employer's ZUS of both payouts, 200.01 + 100.
  EXPECT_EQ(sum.int64, 3000100);
  // The further date is lp_DataSkladek for the ZUS booking; for the tax advances below it is
  // lp_DataZaliczek.
  EXPECT_EQ(further, day(2024, 8, 15));
  // Until here the list had no category and the output was a null variant; with one set it must
  // come back as a VT_I4.
  exec(L"UPDATE plb_ListaPlac SET lp_IdKategorii = 4 WHERE lp_Id = ?", {Variant(int32_t{id})});
  // This object was not loaded: the booking reads find their list by the provider and id passed
  // in.
  ASSERT_EQ(list()->GetBookingTaxAdvances(provider(), id, &month, &pay, &further, &sum, &category, nullptr), S_OK);
  EXPECT_EQ(sum.int64, 1000000);
  EXPECT_EQ(further, day(2024, 8, 20));
  EXPECT_EQ(category.vt, VT_I4);
  EXPECT_EQ(category.lVal, 4);

  // Null outputs, an unusable factory, a list without payouts.
  EXPECT_EQ(l->GetBookingGross(provider(), id, nullptr, &pay, &sum, &category, nullptr), E_INVALIDARG);
  EXPECT_EQ(l->GetBookingEmployerZus(provider(), id, &month, &pay, nullptr, &sum, &category, nullptr), E_INVALIDARG);
  // Both the factory and the category output are null, and E_INVALIDARG wins: outputs are checked
  // before the factory.
  EXPECT_EQ(l->GetBookingTaxAdvances(nullptr, id, &month, &pay, &further, &sum, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(l->GetBookingGross(nullptr, id, &month, &pay, &sum, &category, nullptr), E_POINTER);
  // A non-null object that can't serve as the provider gives the same E_POINTER as a null one.
  EXPECT_EQ(l->GetBookingGross(static_cast<IListaPlacKwota*>(l.get()), id, &month, &pay, &sum, &category, nullptr),
            E_POINTER);
  // Marker values, to show below that a failed read leaves the dates and the sum untouched.
  month = pay = 1;
  sum.int64 = 5;
  const LONG empty = stored_list(L"L/2");
  // A list without payouts and an id with no list behind it fail alike.
  for (LONG which : {empty, LONG{999}}) {
    EXPECT_EQ(l->GetBookingGross(provider(), which, &month, &pay, &sum, &category, nullptr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(pay, 1);
    EXPECT_EQ(sum.int64, 5);
  }
}

// Amounts split by the cards: each case a card of employee 10 and the rows of
// GetAmountByCode(51) per employee and cost centre.
TEST_F(SumsTest, AmountByCodeSplitsByTheCard) {
  // Has code 51 split by kkwp_Wsp1, the coefficient that position fills.
  exec(L"UPDATE kw_Parametr SET kwpr_BruttoDuze = 1");
  struct Case {
    const char* name;
    std::vector<const wchar_t*> payouts;
    // In the order position takes them: cost centre, order, coefficient.
    std::vector<std::tuple<const wchar_t*, const wchar_t*, const wchar_t*>> positions;  // none: no card
    bool card;
    std::string rows;
  };
  // Thirds: 3 x 333.33 is 999.99, and the missing 0.01 goes to the first of the equal rows. Half
  // up: 4.02 by 1:1:2 gives 1.005, 1.005 and 2.01, rounded to 1.01, 1.01 and 2.01; that is 0.01
  // too much, so the largest row drops to 2.00. An empty coefficient counts as 0. If all are 0,
  // the whole amount goes to a row without a centre, and the positions still show with 0.00.
  const Case cases[] = {
      {"thirds", {L"1000"}, {{L"1", L"NULL", L"1"}, {L"2", L"NULL", L"1"}, {L"3", L"NULL", L"1"}}, true,
       "10|1|333.34; 10|2|333.33; 10|3|333.33"},
      {"two equal payouts", {L"500", L"500"}, {{L"1", L"NULL", L"1"}, {L"2", L"NULL", L"1"}}, true,
       "10|1|500.00; 10|2|500.00"},
      {"half up", {L"4.02"}, {{L"1", L"NULL", L"1"}, {L"2", L"NULL", L"1"}, {L"3", L"NULL", L"2"}}, true,
       "10|1|1.01; 10|2|1.01; 10|3|2.00"},
      {"no card", {L"1000"}, {}, false, "10|-|1000.00"},
      {"card without positions", {L"1000"}, {}, true, "10|-|1000.00"},
      {"coefficients all 0", {L"1000"}, {{L"1", L"NULL", L"0"}, {L"2", L"NULL", L"0"}}, true,
       "10|-|1000.00; 10|1|0.00; 10|2|0.00"},
      {"a coefficient left empty", {L"1000"}, {{L"1", L"NULL", L"NULL"}, {L"2", L"NULL", L"3"}}, true,
       "10|1|0.00; 10|2|1000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Payouts, positions and cards are cleared between cases so that one case's rows can't add to
    // the next; contracts and cost centres stay. Payout ids can then start again at 1, while card
    // ids keep counting up.
    exec(L"DELETE FROM plb_Wyplata");
    exec(L"DELETE FROM kw_Pozycja");
    exec(L"DELETE FROM kw__Karta");
    LONG n = 0;
    for (const wchar_t* gross : c.payouts) payout(++n, 1, gross);
    // The flag separates an employee without a card from one whose card has no positions; both
    // must leave the amount undivided.
    if (c.card) {
      card(10);
      for (auto [m, o, w] : c.positions) position(m, o, w);
    }
    EXPECT_EQ(by_code(51, true, true, false), c.rows);
  }
}

TEST_F(SumsTest, AmountByCodeGroupsAndAddsUp) {
  exec(L"UPDATE kw_Parametr SET kwpr_BruttoDuze = 1, kwpr_ZaliczkaNaPodatek = 1");
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze, wyp_ZaliczkaNaPodatek, wyp_Netto) "
       L"VALUES (1, ?, 1, 1000, 77, 600), (2, ?, 2, 200.01, 13, 150)",
       {Variant(int32_t{id}), Variant(int32_t{id})});
  // Order 100 sits on centres 1 and 3, so grouping by order has to join two positions of one card.
  thirds(L"100", L"100");
  card(20);
  position(L"1", L"NULL", L"1");
  position(L"2", L"NULL", L"2");
  EXPECT_EQ(by_code(51, true, true, true), "10|1|100|333.34; 10|2|-|333.33; 10|3|100|333.33; 20|1|-|66.67; 20|2|-|133.34");
  // Centre 1 joins both employees, 333.34 + 66.67 = 400.01, and centre 2 likewise, 333.33 + 133.34
  // = 466.67. Each grouping here still adds up to 1200.01.
  EXPECT_EQ(by_code(51, false, true, false), "1|400.01; 2|466.67; 3|333.33");
  // Rows without an order form a group of their own: 333.33 + 66.67 + 133.34 = 533.34.
  EXPECT_EQ(by_code(51, false, false, true), "-|533.34; 100|666.67");
  EXPECT_EQ(by_code(51, false, false, false), "1200.01");
  // Codes 79 and 53 both give the tax advance.
  EXPECT_EQ(by_code(79, true, false, false), by_code(53, true, false, false));
  EXPECT_EQ(by_code(53, true, false, false), "10|77.00; 20|13.00");
  // A coefficient number 0: not divided, card or not.
  EXPECT_EQ(by_code(54, true, true, true), "10|-|-|600.00; 20|-|-|150.00");
  // 57 is not an amount code, so the call is refused rather than answered with no rows.
  EXPECT_EQ(by_code(57, true, true, true), "failed " + std::to_string(E_INVALIDARG));
  EXPECT_EQ(loaded()->GetAmountByCode(51, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, nullptr), E_POINTER);
  // Without the parameter row the call still succeeds, with no rows; a failure would read "failed
  // ...".
  exec(L"DELETE FROM kw_Parametr");
  EXPECT_EQ(by_code(51, true, true, true), "");
}

TEST_F(SumsTest, ComponentSumsGroupedSplitEachComponentBySetting) {
  payout(1, 1, L"0");
  payout(2, 2, L"0");
  thirds();
  card(20);
  position(L"1", L"NULL", L"0");
  position(L"2", L"NULL", L"0");
  // Sets a second coefficient that would split employee 20's value evenly. Component 102 names the
  // first, so its 40 must stay undivided; reading the wrong column would show. The update has to
  // follow the positions, as it reaches only rows already there.
  exec(L"UPDATE kw_Pozycja SET kkwp_Wsp2 = 1");
  component(101, 0, L"2", 0);     // its own cost centre
  component(102, 1, L"NULL", 1);  // by the first coefficient
  component(103, 2, L"NULL", 0);  // split nowhere
  value(1, 101, L"50");
  value(1, 102, L"100");
  value(2, 102, L"40");  // the coefficient adds up to 0 on this card
  value(2, 103, L"5");
  // 100 in thirds (33.33 each) and 5 of type 2 leave a difference of 5.01
  // on the largest row.
  EXPECT_EQ(grouped(false, true, false), "101|2|55.01; 102|-|40.00; 102|1|33.33; 102|2|33.33; 102|3|33.33");
  // Without keys nothing is split, so only the 5 of component 103 is left over. It goes to the
  // largest row, 140 + 5 = 145, which also puts 102 ahead of 101.
  EXPECT_EQ(grouped(false, false, false), "102|145.00; 101|50.00");
  ComPtr<IUnknown> rs;
  auto l = loaded();
  // Sums without a key are a plain total, but a list of keys without a key column has no meaning,
  // so it is refused.
  EXPECT_EQ(l->GetGroupingKeys(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, rs.put()), E_INVALIDARG);
  ASSERT_EQ(l->GetGroupingKeys(VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, rs.put()), S_OK);
  EXPECT_EQ(columns(rs.get()), "PRAC,MPK");
  // Every combination the grouped sums book, the zero-sum card's whole
  // value on no cost centre (20|-) included.
  EXPECT_EQ(dump(rs.get()), "10|1; 10|2; 10|3; 20|-; 20|1; 20|2");
  // Compares the keys with those the grouped sums really use, so the two methods can't drift
  // apart. A set, because two components may book on the same key, as 101 and 102 both do on 10|2.
  std::set<std::string> booked;
  // The added separator closes the last row too, so the loop needs no special case for it.
  std::string sums = grouped(true, true, false) + "; ";
  for (size_t at = 0, end; (end = sums.find("; ", at)) != std::string::npos; at = end + 2) {
    const std::string row = sums.substr(at, end - at);  // SKLADNIK|PRAC|MPK|SUMA
    const size_t first = row.find('|'), last = row.rfind('|');
    // Cuts off the component in front and the sum behind: a row starting 101|10|2| has bars at 3
    // and 8 around the key, leaving "10|2".
    booked.insert(row.substr(first + 1, last - first - 1));
  }
  std::set<std::string> keys;
  // A second dump of the same recordset, which works because dump rewinds it.
  const std::string listed = dump(rs.get()) + "; ";
  for (size_t at = 0, end; (end = listed.find("; ", at)) != std::string::npos; at = end + 2)
    keys.insert(listed.substr(at, end - at));
  EXPECT_EQ(keys, booked);
  // The keys too must be detached from the database, so that the host can keep them.
  EXPECT_EQ(static_cast<db::Recordset*>(rs.get())->ActiveConnection().get(), nullptr);
}

}  // namespace
}  // namespace payroll::lists::testing
