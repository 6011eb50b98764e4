/*
 * Checks how column values travel between SQL and com::Variant: which ADO type and VARTYPE a
 * column reports, how a written value is converted, and what the database stores. The tests share
 * a fixture that gives each one its own in-memory connection. They write either through SQL with
 * bound parameters or through a batch recordset, whose rows reach the table at UpdateBatch, and
 * then read back with a new query. Money is compared as cyVal.int64, the amount in
 * ten-thousandths, so an expected 12.5 appears as 125000.
 */
#include <gtest/gtest.h>

#include "platform/db/db_testing.h"

namespace db::testing {
namespace {

// Googletest builds a new fixture object for each test, so tables never meet: two tests here
// create a table b with different columns.
class TypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com::ComPtr<Connection> c = connect(L":memory:");
    conn_.swap(c);
  }
  com::ComPtr<Connection> conn_;
};

// Builds one table with a column per case, named c0, c1 and so on by position, and one row holding
// the case values. The checks further down name c3, c4, c5 and c17 directly, so a case inserted
// before the end shifts them.
TEST_F(TypesTest, DeclaredTypesGiveTheAdoTypes) {
  struct Case {
    const char* decl;
    LONG type;
    VARTYPE vt;
    // For text with a declared length this is that length in characters, and 1073741823 where none
    // is given. For bit it is 2, the width of a VARIANT_BOOL.
    LONG size;
    // SQL source text, pasted into the INSERT as it stands, so strings carry their own quotes. The
    // "?" of image is the statement's one parameter, filled by the byte array below.
    const char* value;
  } cases[] = {
      {"int", adInteger, VT_I4, 4, "7"},
      {"smallint", adSmallInt, VT_I2, 2, "7"},
      {"tinyint", adUnsignedTinyInt, VT_UI1, 1, "7"},
      {"bigint", adBigInt, VT_I8, 8, "9000000000"},
      {"bit", adBoolean, VT_BOOL, 2, "1"},
      {"money", adCurrency, VT_CY, 8, "12.5"},
      {"float", adDouble, VT_R8, 8, "1.25"},
      {"real", adDouble, VT_R8, 8, "1.25"},
      {"datetime", adDBTimeStamp, VT_DATE, 16, "'2019-08-01 10:30:00'"},
      {"date", adDBTimeStamp, VT_DATE, 16, "'2019-08-01'"},
      {"nvarchar(50)", adVarWChar, VT_BSTR, 50, "'abc'"},
      {"varchar(20)", adVarChar, VT_BSTR, 20, "'abc'"},
      {"nchar(3)", adWChar, VT_BSTR, 3, "'abc'"},
      {"char(3)", adChar, VT_BSTR, 3, "'abc'"},
      {"ntext", adLongVarWChar, VT_BSTR, 1073741823, "'abc'"},
      {"text", adLongVarChar, VT_BSTR, 1073741823, "'abc'"},
      {"nvarchar", adLongVarWChar, VT_BSTR, 1073741823, "'abc'"},
      {"image", adLongVarBinary, VT_ARRAY | VT_UI1, 1073741823, "?"},
  };
  std::wstring create = L"CREATE TABLE t (";
  std::wstring insert = L"INSERT INTO t VALUES (";
  for (size_t i = 0; i < std::size(cases); ++i) {
    create += (i ? L", c" : L"c") + std::to_wstring(i) + L" " + com::from_utf8(cases[i].decl);
    insert += (i ? L", " : L"") + com::from_utf8(cases[i].value);
  }
  conn_->Execute(create + L")");
  com::Variant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  // Lower bound 0 and three elements, the bytes 1, 2, 3, which is why the upper bound read back is
  // 2.
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    BYTE b = static_cast<BYTE>(i + 1);
    SafeArrayPutElement(bytes.parray, &i, &b);
  }
  conn_->Execute(insert + L")", std::vector<com::Variant>{bytes});
  // Naming only c0 leaves the other columns NULL as well. This second row shows that NULL reads as
  // VT_NULL whatever type the column declares.
  conn_->Execute(L"INSERT INTO t (c0) VALUES (NULL)");
  auto rs = open(conn_, L"SELECT * FROM t");
  for (size_t i = 0; i < std::size(cases); ++i) {
    com::ComPtr<Field> f = rs->Fields()->Item(static_cast<LONG>(i));
    EXPECT_EQ(f->Type(), cases[i].type) << cases[i].decl;
    EXPECT_EQ(f->Value().vt, cases[i].vt) << cases[i].decl;
    EXPECT_EQ(f->DefinedSize(), cases[i].size) << cases[i].decl;
  }
  EXPECT_EQ(rs->Fields()->Item(L"c3")->Value().llVal, 9000000000);
  EXPECT_EQ(rs->Fields()->Item(L"c4")->Value().boolVal, VARIANT_TRUE);
  EXPECT_EQ(rs->Fields()->Item(L"c5")->Value().cyVal.int64, 125000);
  com::Variant read = rs->Fields()->Item(L"c17")->Value();
  ASSERT_EQ(read.vt, VT_ARRAY | VT_UI1);
  // Starts at a value the check rejects, so a failed bounds call cannot pass for a good one.
  LONG ub = -1;
  SafeArrayGetUBound(read.parray, 1, &ub);
  EXPECT_EQ(ub, 2);
  rs->MoveNext();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(rs->Fields()->Item(static_cast<LONG>(i))->Value().vt, VT_NULL) << cases[i].decl;
}

// An array of zero bytes is a value of its own: it has to come back as an array, not as NULL.
TEST_F(TypesTest, AnEmptyByteArrayIsStoredAsNoBytesAndLeftUnlocked) {
  conn_->Execute(L"CREATE TABLE b (id int, dane varbinary(max) NULL)");
  SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
  com::Variant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = empty;
  conn_->Execute(L"INSERT INTO b VALUES (1, ?)", std::vector<com::Variant>{bytes});
  // SafeArrayDestroy refuses an array whose lock count is above zero, so a lock left over from
  // binding would keep the memory from being freed.
  EXPECT_EQ(empty->cLocks, 0u) << "a bound empty array can be freed";
  auto rs = open(conn_, L"SELECT dane FROM b");
  com::Variant read = rs->Fields()->Item(LONG{0})->Value();
  ASSERT_EQ(read.vt, VT_ARRAY | VT_UI1);
  // Here -1 is the expected answer, upper bound of an empty zero-based array, so the start value
  // is 0 instead.
  LONG ub = 0;
  SafeArrayGetUBound(read.parray, 1, &ub);
  EXPECT_EQ(ub, -1);
}

// With no declared type the value decides: 3000000000 is past the 32-bit limit of 2147483647 and
// becomes VT_I8, and 2.5 * 2 stays a double though the result is whole. NULL offers no value to go
// by, and its field reports adInteger.
TEST_F(TypesTest, ExpressionsWithoutADeclaredTypeTakeTheTypeOfTheirValues) {
  auto rs = open(conn_, L"SELECT 1 + 1 AS a, 2.5 * 2 AS b, 'x' || 'y' AS c, 3000000000 AS d, NULL AS e");
  struct Case {
    const wchar_t* name;
    VARTYPE vt;
    LONG type;
  } cases[] = {{L"a", VT_I4, adInteger}, {L"b", VT_R8, adDouble}, {L"c", VT_BSTR, adVarWChar},
               {L"d", VT_I8, adBigInt}, {L"e", VT_NULL, adInteger}};
  for (const Case& c : cases) {
    EXPECT_EQ(V(rs, c.name).vt, c.vt) << c.name;
    EXPECT_EQ(rs->Fields()->Item(c.name)->Type(), c.type) << c.name;
  }
  EXPECT_EQ(I(rs, L"a"), 2);
  EXPECT_EQ(S(rs, L"c"), L"xy");
  // A column mixing integers and fractions reads as doubles throughout.
  auto mixed = open(conn_, L"SELECT 1 AS v UNION ALL SELECT 1.5");
  EXPECT_EQ(V(mixed, L"v").vt, VT_R8);
}

// Adds the amounts up in integers while writing, then expects the same total from the rows read
// back, from an output parameter and from a SUM column. Equality is exact because sums of binary
// fractions can drift by tiny errors that a tolerance would hide.
TEST_F(TypesTest, MoneyIsExactOverManyRows) {
  conn_->Execute(L"CREATE TABLE pay (id int PRIMARY KEY, amount money)");
  auto rs = open(conn_, L"SELECT * FROM pay", adLockBatchOptimistic);
  int64_t expected = 0;
  int32_t above = 0;
  for (int i = 0; i < 10000; ++i) {
    int64_t cents = (i * 7919) % 1000000 + 1;  // up to 10000.00, two decimals
    // For i = 1 this gives 7920 cents, so 792000, or 79.20. For i = 3 it gives 23758 cents and one
    // more unit, so 2375801, or 237.5801.
    int64_t amount = cents * 100 + (i % 3 == 0 ? 1 : 0);  // some with a fourth decimal
    rs->AddNew();
    rs->Fields()->Item(0)->Value(i);
    rs->Fields()->Item(1)->Value(com::Variant::currency(amount));
    expected += amount;
    // 99999900 is 9999.99 in ten-thousandths, the same limit as in the COUNT query below; the two
    // must change together.
    if (amount > 99999900) ++above;
  }
  rs->UpdateBatch();

  auto read = open(conn_, L"SELECT amount FROM pay ORDER BY id");
  int64_t sum = 0;
  for (; !read->EndOfFile(); read->MoveNext()) sum += read->Fields()->Item(0)->Value().cyVal.int64;
  EXPECT_EQ(sum, expected);

  auto cmd = Command::Create();
  cmd->ActiveConnection(conn_);
  cmd->CommandText(L"SELECT ?=SUM(amount) FROM pay");
  cmd->Parameters()->Append(cmd->CreateParameter(L"Output", adCurrency, adParamOutput));
  cmd->Execute();
  com::Variant total = cmd->Parameters()->Item(0)->Value();
  ASSERT_EQ(total.vt, VT_CY);
  EXPECT_EQ(total.cyVal.int64, expected);
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM pay WHERE amount > 9999.99"), above);
  auto totals = open(conn_, L"SELECT SUM(amount) AS total FROM pay");
  ASSERT_EQ(V(totals, L"total").vt, VT_CY);  // an aggregate reads with its column's type
  EXPECT_EQ(V(totals, L"total").cyVal.int64, expected);
}

// Aggregates skip the NULLs of the second row, so the sum is 10.25, or 102500. The query has no
// GROUP BY, so id in the CAST comes from a row the database picks, and only its type is checked.
TEST_F(TypesTest, ExpressionsOverOneColumnReadWithItsType) {
  conn_->Execute(L"CREATE TABLE e (id int PRIMARY KEY, amount money, at datetime, flag bit, name nvarchar(20))");
  conn_->Execute(L"INSERT INTO e VALUES (1, 10.25, '2024-01-31 00:00:00', 1, 'a'), (2, NULL, NULL, 0, NULL)");
  auto rs = open(conn_,
                 L"SELECT SUM(amount) AS s, MAX(at) AS m, ISNULL(MIN(amount), 0) AS i, CAST(id AS money) AS c, "
                 L"MAX(flag) AS f FROM e");
  EXPECT_EQ(V(rs, L"s").vt, VT_CY);
  EXPECT_EQ(V(rs, L"s").cyVal.int64, 102500);
  EXPECT_EQ(V(rs, L"m").vt, VT_DATE);
  EXPECT_EQ(V(rs, L"i").vt, VT_CY);
  EXPECT_EQ(V(rs, L"c").vt, VT_CY);
  EXPECT_EQ(rs->Fields()->Item(L"s")->Type(), adCurrency);
  // SUM over no rows still returns one row, holding NULL. The field type must then come from the
  // column, since there is no value to take it from.
  auto none = open(conn_, L"SELECT SUM(amount) AS s FROM e WHERE id > 5");
  EXPECT_TRUE(V(none, L"s").is_null());
  EXPECT_EQ(none->Fields()->Item(L"s")->Type(), adCurrency);
}

TEST_F(TypesTest, MoneyKeepsFourDecimalsOfLargeAmounts) {
  conn_->Execute(L"CREATE TABLE m (id int PRIMARY KEY, v money)");
  // In ten-thousandths: 5400000000001234 is 540000000000.1234. Doubles of that size lie 2^-14,
  // about 0.00006, apart, so four decimals can still be told apart; from 2^39, about 549.8
  // billion, the gap exceeds 0.0001.
  const int64_t values[] = {1, -1, 1000, 123456789012345678 / 100, 5400000000001234, -5400000000001234, 3, 7};
  auto rs = open(conn_, L"SELECT * FROM m", adLockBatchOptimistic);
  for (size_t i = 0; i < std::size(values); ++i) {
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(static_cast<int32_t>(i));
    rs->Fields()->Item(L"v")->Value(com::Variant::currency(values[i]));
  }
  rs->UpdateBatch();
  auto read = open(conn_, L"SELECT v FROM m ORDER BY id");
  for (int64_t v : values) {
    EXPECT_EQ(read->Fields()->Item(0)->Value().cyVal.int64, v);
    read->MoveNext();
  }
  // Reals with more decimals round to the nearest ten-thousandth.
  conn_->Execute(L"INSERT INTO m VALUES (100, 0.12346), (101, 0.1)");
  // 0.12346 is 1234.6 ten-thousandths, which rounds up to 1235.
  EXPECT_EQ(V(open(conn_, L"SELECT v FROM m WHERE id = 100"), L"v").cyVal.int64, 1235);
  EXPECT_EQ(V(open(conn_, L"SELECT v FROM m WHERE id = 101"), L"v").cyVal.int64, 1000);
}

TEST_F(TypesTest, BitIsWrittenAsOneAndReadAsTrue) {
  conn_->Execute(L"CREATE TABLE b (id int PRIMARY KEY, flag bit)");
  auto rs = open(conn_, L"SELECT * FROM b", adLockBatchOptimistic);
  // -1 is the numeric form of VARIANT_TRUE, so it has to be stored as 1 like the other true
  // values.
  const com::Variant values[] = {com::Variant(true), com::Variant(static_cast<int32_t>(-1)),
                                 com::Variant(static_cast<int32_t>(1)), com::Variant(false), com::Variant(L"True")};
  for (size_t i = 0; i < std::size(values); ++i) {
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(static_cast<int32_t>(i));
    rs->Fields()->Item(L"flag")->Value(values[i]);
  }
  rs->UpdateBatch();
  // The cast to text drops the bit type and shows what is really stored; reading flag itself would
  // give VT_BOOL for either 1 or -1.
  auto raw = open(conn_, L"SELECT CAST(flag AS TEXT) AS t FROM b ORDER BY id");
  std::vector<std::wstring> stored;
  for (; !raw->EndOfFile(); raw->MoveNext()) stored.push_back(S(raw, L"t"));
  EXPECT_EQ(stored, (std::vector<std::wstring>{L"1", L"1", L"1", L"0", L"1"}));
  auto read = open(conn_, L"SELECT flag FROM b WHERE id = 1");
  EXPECT_EQ(V(read, L"flag").vt, VT_BOOL);
  EXPECT_EQ(V(read, L"flag").boolVal, VARIANT_TRUE);
  // Rows 0, 1, 2 and 4 match. A stored -1 would be true when read, yet missed by this comparison.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM b WHERE flag = 1"), 4);
}

TEST_F(TypesTest, DatesAreStoredAsIsoTextAndReadAsDates) {
  conn_->Execute(L"CREATE TABLE d (id int PRIMARY KEY, at datetime)");
  // A DATE counts days from 1899-12-30, so 2.0 is 1900-01-01. Below zero the fraction still runs
  // forward within the day: -1.25 is one day back, then a quarter of a day on, 06:00 on
  // 1899-12-29.
  struct Case {
    DATE date;
    const wchar_t* text;
  } cases[] = {
      {43678.0, L"2019-08-01 00:00:00"},
      {43678.75, L"2019-08-01 18:00:00"},
      {2.0, L"1900-01-01 00:00:00"},
      {-1.25, L"1899-12-29 06:00:00"},
      {2958465.5, L"9999-12-31 12:00:00"},
  };
  auto rs = open(conn_, L"SELECT * FROM d", adLockBatchOptimistic);
  for (size_t i = 0; i < std::size(cases); ++i) {
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(static_cast<int32_t>(i));
    rs->Fields()->Item(L"at")->Value(com::Variant::from_date(cases[i].date));
  }
  rs->UpdateBatch();
  auto raw = open(conn_, L"SELECT CAST(at AS TEXT) AS t, at FROM d ORDER BY id");
  for (const Case& c : cases) {
    EXPECT_EQ(S(raw, L"t"), c.text);
    EXPECT_EQ(V(raw, L"at").vt, VT_DATE);
    EXPECT_DOUBLE_EQ(V(raw, L"at").date, c.date) << c.text;
    raw->MoveNext();
  }
  // A bound date compares with the stored texts.
  std::vector<com::Variant> params{com::Variant::from_date(43678.5)};
  // 43678.5 is noon on 2019-08-01, so only 18:00 that day (id 1) and the year 9999 (id 4) are
  // later. ISO texts sort in time order, which lets them be compared as text.
  auto later = conn_->Execute(L"SELECT id FROM d WHERE at > ? ORDER BY id", params);
  EXPECT_EQ(column_ints(later, L"id"), (std::vector<int32_t>{1, 4}));
  // A text that is no date into a date field.
  rs->MoveFirst();
  EXPECT_EQ(hr_of([&] { rs->Fields()->Item(L"at")->Value(L"soon"); }), DB_E_CANTCONVERTVALUE);
  rs->Fields()->Item(L"at")->Value(L"2024-02-29 08:15:00");
  // The text turns into a date on assignment, before any UpdateBatch.
  EXPECT_EQ(V(rs, L"at").vt, VT_DATE);
}

// Conversion happens when a field is assigned, so most checks read the recordset before anything
// is written.
TEST_F(TypesTest, WritingConvertsToTheColumnType) {
  conn_->Execute(L"CREATE TABLE w (id int PRIMARY KEY, n int, s smallint, name nvarchar(5), amount money, x float)");
  conn_->Execute(L"INSERT INTO w (id) VALUES (1)");
  auto rs = open(conn_, L"SELECT * FROM w", adLockBatchOptimistic);
  com::ComPtr<Fields> f = rs->Fields();
  f->Item(L"n")->Value(L"12");
  EXPECT_EQ(V(rs, L"n").vt, VT_I4);
  EXPECT_EQ(I(rs, L"n"), 12);
  f->Item(L"amount")->Value(12.345678);
  // 12.345678 is 123456.78 ten-thousandths and rounds to 123457.
  EXPECT_EQ(V(rs, L"amount").cyVal.int64, 123457);
  f->Item(L"x")->Value(com::Variant::currency(15000));
  EXPECT_EQ(V(rs, L"x").dblVal, 1.5);
  // Five digits just fill nvarchar(5); the seven letters of "toolong" below overflow it.
  f->Item(L"name")->Value(12345);
  EXPECT_EQ(S(rs, L"name"), L"12345");
  f->Item(L"s")->Value(com::Variant());
  EXPECT_TRUE(V(rs, L"s").is_null());
  // Text that cannot be parsed gives DB_E_CANTCONVERTVALUE; a value that parses but does not fit,
  // such as 70000 in a smallint, gives DB_E_DATAOVERFLOW.
  struct Bad {
    const wchar_t* field;
    com::Variant value;
    HRESULT hr;
  } bad[] = {
      {L"n", com::Variant(L"abc"), DB_E_CANTCONVERTVALUE},
      {L"s", com::Variant(static_cast<int32_t>(70000)), DB_E_DATAOVERFLOW},
      {L"name", com::Variant(L"toolong"), DB_E_DATAOVERFLOW},
      {L"amount", com::Variant(L"12,3x"), DB_E_CANTCONVERTVALUE},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(hr_of([&] { f->Item(b.field)->Value(b.value); }), b.hr) << b.field;
    // The assignment is repeated to get its message, which must name the field.
    EXPECT_NE(message_of([&] { f->Item(b.field)->Value(b.value); }).find(b.field), std::wstring::npos);
  }
  rs->UpdateBatch();
  auto check = open(conn_, L"SELECT * FROM w");
  // The refused assignments left the earlier values in place, and those are what the batch wrote.
  EXPECT_EQ(I(check, L"n"), 12);
  EXPECT_EQ(V(check, L"amount").cyVal.int64, 123457);
  EXPECT_EQ(S(check, L"name"), L"12345");
}

TEST_F(TypesTest, TextRoundTripsThroughUtf8) {
  conn_->Execute(L"CREATE TABLE t (id int PRIMARY KEY, s nvarchar(50))");
  const std::wstring text = L"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \u20ac \U0001F600";
  conn_->Execute(L"INSERT INTO t VALUES (1, ?)", std::vector<com::Variant>{com::Variant(text)});
  EXPECT_EQ(S(open(conn_, L"SELECT s FROM t"), L"s"), text);
  // SQLite's length counts characters, not bytes: 21 here, against 35 bytes in UTF-8. It equals
  // text.size() where wchar_t has 32 bits; with 16 bits the last character would take two units.
  EXPECT_EQ(scalar(conn_, L"SELECT length(s) FROM t"), static_cast<int32_t>(text.size()));
}

}  // namespace
}  // namespace db::testing
