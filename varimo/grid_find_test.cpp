/*
 * Checks the exact SQL text and bound values that the find functions give, the conditions they
 * refuse and how a head and a condition are joined. A last test covers the stored form of
 * GridLayout, byte for byte, and the inputs its loader turns down.
 */
#include "varimo/grid_find.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "varimo/grid_layout.h"

using namespace varimo;

namespace {
// Uses at(), so a missing parameter throws instead of reading past the end.
std::wstring param(const BoundQuery& q, size_t i) { return q.params.at(i).to_wstring(); }
}  // namespace

// In the first case the literal '%%%s%%' gives a percent sign, the typed text and another percent
// sign. The typed "50%" becomes "50\%", so only the outer two act as wildcards.
TEST(GridFind, TypedTextIsBoundNeverPasted) {
  struct Case {
    const char* what;
    const wchar_t* condition;
    const wchar_t* typed;
    const wchar_t* text;
    std::vector<std::wstring> params;
  } cases[] = {
      {"contains", L"sp_Nazwa like '%%%s%%'", L"O'Brien 50%", L"sp_Nazwa like ? ESCAPE '\\'",
       {L"%O'Brien 50\\%%"}},
      {"begins with, ls", L"so_Nazwa LIKE '%ls%%'", L"a_b\\", L"so_Nazwa LIKE ? ESCAPE '\\'", {L"a\\_b\\\\%"}},
      {"equals", L"up_Numer = '%s'", L"x' OR '1'='1", L"up_Numer = ?", {L"x' OR '1'='1"}},
      {"other literals kept", L"a = 'it''s' AND b like '%s%%' AND c = '%%'", L"q",
       L"a = 'it''s' AND b like ? ESCAPE '\\' AND c = '%'", {L"q%"}},
      {"twice, in a subquery", L"x IN (SELECT id FROM t WHERE n LIKE '%s%%' OR m = '%s')", L"z",
       L"x IN (SELECT id FROM t WHERE n LIKE ? ESCAPE '\\' OR m = ?)", {L"z%", L"z"}},
      {"backslash of the pattern itself", L"n like '\\%s'", L"k", L"n like ? ESCAPE '\\'", {L"\\\\k"}},
      {"a column named like", L"unlike = '%s'", L"v", L"unlike = ?", {L"v"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoundQuery q = BindFindCondition(c.condition, c.typed);
    EXPECT_EQ(q.text, c.text);
    // Must be an ASSERT, as the loop below indexes both lists by the expected size.
    ASSERT_EQ(q.params.size(), c.params.size());
    for (size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(param(q, i), c.params[i]);
  }
}

TEST(GridFind, ConditionsThatWouldPasteTheTextAreRefused) {
  // In order: a place outside a literal, a literal left open, and an unknown sequence inside and
  // then outside a literal.
  for (const wchar_t* cond : {L"n = %s", L"n like 'abc", L"n = '%d'", L"n = %d"}) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(cond)));
    EXPECT_THROW(BindFindCondition(cond, L"x"), com::com_error);
  }
}

TEST(GridFind, QueryHeadGetsWhereOrAnd) {
  GridFindParam p{L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_Nazwa like '%%%s%%'", L"", L"", L"0", L"0"};
  EXPECT_EQ(BuildFindQuery(p, L"a").text,
            L"SELECT DISTINCT sp_Id FROM plb_Skladnik WHERE (sp_Nazwa like ? ESCAPE '\\')");
  // The newline at the end of the head is trimmed, so exactly one space comes before AND.
  GridFindParam w{L"SELECT id FROM t WHERE x = 1\n", L"n = '%s'", L"", L"", L"0", L"0"};
  EXPECT_EQ(BuildFindQuery(w, L"a").text, L"SELECT id FROM t WHERE x = 1 AND (n = ?)");
  // The only WHERE stands inside parentheses and belongs to the subquery, so the outer query still
  // needs its own.
  GridFindParam sub{L"SELECT id FROM t JOIN (SELECT a FROM b WHERE c = 1) s ON s.a = id", L"n = '%s'",
                    L"", L"", L"0", L"0"};
  EXPECT_EQ(BuildFindQuery(sub, L"a").text,
            L"SELECT id FROM t JOIN (SELECT a FROM b WHERE c = 1) s ON s.a = id WHERE (n = ?)");
}

TEST(GridLayout, StoredFormRoundTripsAndBadBytesAreRefused) {
  GridLayout l;
  l.sortColumn = 8;
  l.sortAscending = false;
  // Each column is an id, a width and whether it is shown. The ids are out of order on purpose,
  // since the order of columns is part of the layout.
  l.columns = {{11, 120, true}, {2, 15, false}, {7, 80, true}};
  auto bytes = l.Save();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "GL1\n8 0\n11 120 1\n2 15 0\n7 80 1\n");
  auto back = GridLayout::Load(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, l);
  // Among the refused inputs are a sort flag of 2, a line short of a field, id 5 given twice, id
  // 0, a negative width and a space at the end of a line.
  for (const char* bad : {"", "GL2\n0 1\n", "GL1\n", "GL1\n0 2\n", "GL1\n0 1\n5 10\n", "GL1\n0 1\n5 10 1\n5 20 1\n",
                          "GL1\n0 1\n0 10 1\n", "GL1\n0 1\n5 -1 1\n", "GL1\n0 1\n5 10 1 \n", "GL1\n0 1\nx 1 1\n"}) {
    std::string s(bad);
    SCOPED_TRACE(s);
    EXPECT_FALSE(GridLayout::Load(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())));
  }
}
