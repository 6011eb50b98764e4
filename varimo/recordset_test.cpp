/*
 * Runs the recordset helpers against real queries on the table osoba and checks three things after
 * each call: the returned code, the row the cursor stands on and, for writes, what a second query
 * reads back. The fixture supplies the connection, the open() shortcut and the ids() and id_of()
 * readers. Expected results lean on four rows with ids 1 to 4, the first two in dzial 1 and the
 * others in dzial 2. Some tests update those rows, so each test needs the table in its starting
 * state. The value text test alone uses no database.
 */
#include "varimo/recordset.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/datetime.h"
#include "platform/db/errors.h"
#include "varimo/messages.h"
#include "varimo/money.h"
#include "varimo/rs_testing.h"

namespace varimo::testing {
namespace {

using RecordsetHelpers = DbTest;

// Covers both lock types on one table: the read-only recordset refuses a new field value, while
// the batch one accepts it and sends it on with UpdateBatch.
TEST_F(RecordsetHelpers, OpenRsReadsAndWritesBackByLockType) {
  auto rs = db::Recordset::Create();
  ASSERT_EQ(OpenRS(conn_, rs, L"SELECT * FROM osoba WHERE dzial = 1 ORDER BY id", db::adOpenStatic, db::adLockReadOnly), S_OK);
  EXPECT_EQ(rs->CursorLocation(), db::adUseClient);
  EXPECT_EQ(ids(rs), (std::vector<int32_t>{1, 2}));
  rs->MoveFirst();
  EXPECT_THROW(rs->Fields()->Item(L"nazwa")->Value(com::Variant(L"x")), com::com_error);

  auto edit = db::Recordset::Create();
  ASSERT_EQ(OpenRS(conn_, edit, L"SELECT * FROM osoba WHERE id = 4", db::adOpenStatic, db::adLockBatchOptimistic), S_OK);
  edit->Fields()->Item(L"nazwa")->Value(com::Variant(L"Bartosz"));
  edit->UpdateBatch();
  // Read through a separate query, so the new name must have reached the table and not just the
  // edited recordset.
  auto check = open(L"SELECT nazwa FROM osoba WHERE id = 4");
  EXPECT_EQ(check->Fields()->Item(L"nazwa")->Value().to_wstring(), L"Bartosz");

  // Failures come back as codes with the data layer's description.
  auto bad = db::Recordset::Create();
  EXPECT_EQ(OpenRS(conn_, bad, L"SELECT * FROM brak_tabeli"), db::DB_E_NOTABLE);
  EXPECT_NE(com::take_error_description().find(L"brak_tabeli"), std::wstring::npos);
  // rs is still open from the first query; the helper must refuse it and not close it silently.
  EXPECT_EQ(OpenRS(conn_, rs, L"SELECT 1"), db::ADO_E_ILLEGALOPERATION);  // already open
  EXPECT_EQ(OpenRS(nullptr, bad, L"SELECT 1"), E_POINTER);
  EXPECT_EQ(OpenRS(conn_, static_cast<db::Recordset*>(nullptr), L"SELECT 1"), E_POINTER);
}

TEST_F(RecordsetHelpers, OpenRsWithParametersBindsValuesAndKeepsTheLockType) {
  com::ComPtr<db::Recordset> rs;
  // The name selects row 2 and dzial selects rows 3 and 4. The apostrophe in the name needs no
  // doubling because it travels as a bound value.
  ASSERT_EQ(OpenRS(conn_, rs.put(), L"SELECT * FROM osoba WHERE nazwa = ? OR dzial = ? ORDER BY id",
                   {com::Variant(L"O'Brien"), com::Variant(2)}),
            S_OK);
  ASSERT_TRUE(rs);
  EXPECT_EQ(ids(rs), (std::vector<int32_t>{2, 3, 4}));
  rs->MoveFirst();
  EXPECT_THROW(rs->Fields()->Item(L"nazwa")->Value(com::Variant(L"x")), com::com_error);

  // A text meant to change the query is only a value.
  ASSERT_EQ(OpenRS(conn_, rs.put(), L"SELECT * FROM osoba WHERE nazwa = ?", {com::Variant(L"x' OR '1'='1")}), S_OK);
  // Had the text been spliced into the query, its always-true condition would have returned every
  // row.
  EXPECT_EQ(rs->RecordCount(), 0);

  ASSERT_EQ(OpenRS(conn_, rs.put(), L"SELECT * FROM osoba WHERE id = ?", {com::Variant(3)}, db::adLockBatchOptimistic), S_OK);
  // Currency counts ten-thousandths, so 99990000 is 9999. The write goes through the updatable
  // copy that the batch lock type asks for.
  rs->Fields()->Item(L"pensja")->Value(com::Variant::currency(99990000));
  rs->UpdateBatch();
  auto check = open(L"SELECT pensja FROM osoba WHERE id = 3");
  EXPECT_EQ(check->Fields()->Item(L"pensja")->Value().to_cy().int64, 99990000);

  // A statement without rows succeeds and still yields a null recordset, so callers must test the
  // pointer as well as the code.
  EXPECT_EQ(OpenRS(conn_, rs.put(), L"UPDATE osoba SET dzial = ? WHERE id = 1", {com::Variant(5)}), S_OK);
  EXPECT_FALSE(rs);
  EXPECT_EQ(OpenRS(conn_, rs.put(), L"SELECT * FROM osoba WHERE id = ?", {}), db::DB_E_PARAMNOTOPTIONAL);
}

// One search and the id of the row it should stop on; ids start at 1, which leaves 0 free for no
// match.
struct FindCase {
  const wchar_t* field;
  com::Variant value;
  int32_t found;  // 0: none
};

TEST_F(RecordsetHelpers, FindInRsComparesAcrossTypes) {
  auto rs = open(L"SELECT * FROM osoba ORDER BY id");
  // The cases cover each way of comparing: the same type, two number types, and a text converted
  // to the field's type. For pensja, currency 452500 is 45.25, and the integer 250 has to equal
  // the currency value 250 by going through reals.
  const FindCase cases[] = {
      {L"id", com::Variant(3), 3},
      {L"id", com::Variant(int16_t{2}), 2},       // another integer type
      {L"id", com::Variant(L"4"), 4},             // a text read as the field's type
      {L"id", com::Variant(4.0), 4},
      {L"id", com::Variant(3.5), 0},              // never rounded to a near row
      {L"nazwa", com::Variant(L"żaneta"), 3},     // texts without regard to case
      {L"nazwa", com::Variant(L"O'Brien"), 2},
      {L"pensja", com::Variant::currency(452500), 2},
      {L"pensja", com::Variant(250), 4},
      {L"pensja", com::Variant::null(), 0},       // NULL equals nothing, not even NULL
      {L"od", com::Variant::from_date(43525.0), 1},
      {L"id", com::Variant(L"abc"), 0},
      {L"id", com::Variant(99), 0},
  };
  for (const auto& c : cases) {
    rs->MoveFirst();
    HRESULT hr = FindInRs(rs, c.field, c.value);
    if (c.found) {
      EXPECT_EQ(hr, S_OK) << VariantToStr(c.value);
      EXPECT_EQ(id_of(rs), c.found) << VariantToStr(c.value);
    } else {
      EXPECT_EQ(hr, BRO_E_DB_NORECORD) << VariantToStr(c.value);
      EXPECT_TRUE(rs->EndOfFile()) << VariantToStr(c.value);
    }
  }
  EXPECT_EQ(FindInRs(rs, L"brak", com::Variant(1)), db::ADO_E_ITEMNOTFOUND);
  EXPECT_EQ(FindInRs(nullptr, L"id", com::Variant(1)), E_POINTER);

  // Only the rows the filter shows are searched, from the first whatever the position.
  rs->Filter(com::Variant(L"dzial = 2"));
  // Starts on row 4, the last one visible, so finding row 3 proves that the search goes back to
  // the first row.
  rs->MoveLast();
  EXPECT_EQ(FindInRs(rs, L"id", com::Variant(3)), S_OK);
  EXPECT_EQ(id_of(rs), 3);
  // Row 1 exists in the table but is hidden by the filter, so it counts as not found.
  EXPECT_EQ(FindInRs(rs, L"id", com::Variant(1)), BRO_E_DB_NORECORD);
}

// Inside the try block the filter changes to one that hides row 2. Getting back to that row
// therefore works only if the keeper restores the filter before the bookmark.
TEST_F(RecordsetHelpers, PositionKeeperRestoresPositionAndFilterAfterAnException) {
  auto rs = open(L"SELECT * FROM osoba ORDER BY id", db::adLockBatchOptimistic);
  rs->Filter(com::Variant(L"dzial = 1"));
  rs->MoveLast();
  ASSERT_EQ(id_of(rs), 2);
  try {
    CBroRsPosKeeper keep(rs, 1);
    EXPECT_TRUE(keep.IsValid());
    rs->Filter(com::Variant(L"dzial = 2"));
    ASSERT_EQ(FindInRs(rs, L"id", com::Variant(4)), S_OK);
    // The keeper is destroyed during unwinding, before the handler runs, so the checks below see
    // the restored state.
    throw std::runtime_error("evaluation failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rs->Filter().to_wstring(), L"dzial = 1");
  EXPECT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(id_of(rs), 2);

  // Mode 0 puts the row back and leaves the filter to the caller.
  {
    CBroRsPosKeeper keep(rs, 0);
    rs->Filter(com::Variant(L""));
    rs->MoveFirst();
  }
  // Four rows show that the cleared filter stayed cleared, and row 2 shows that the MoveFirst was
  // undone.
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(id_of(rs), 2);

  // BOF and EOF are kept as such.
  rs->MoveLast();
  rs->MoveNext();
  {
    CBroRsPosKeeper keep(rs);
    rs->MoveFirst();
  }
  EXPECT_TRUE(rs->EndOfFile());
  rs->MoveFirst();
  rs->MovePrevious();
  {
    CBroRsPosKeeper keep(rs);
    rs->MoveLast();
  }
  EXPECT_TRUE(rs->BOF());
  // Tells a true BOF from an empty recordset, which would be at both ends at once.
  EXPECT_FALSE(rs->EndOfFile());
}

TEST_F(RecordsetHelpers, PositionKeeperWhenTheRowIsGoneAndAfterAnExplicitRestore) {
  auto rs = open(L"SELECT * FROM osoba ORDER BY id", db::adLockBatchOptimistic);
  // Works through the fallback positions: deleting row 2 leaves 1, 3 and 4, so ordinal 2 is now
  // row 3. Later row 4 goes from ordinal 3, which is beyond the two rows left.
  rs->AbsolutePosition(2);
  {
    CBroRsPosKeeper keep(rs);
    rs->Delete();  // the kept row itself
    rs->MoveFirst();
  }
  EXPECT_EQ(id_of(rs), 3);  // the same ordinal position
  rs->MoveLast();
  {
    CBroRsPosKeeper keep(rs);
    rs->Delete();
  }
  EXPECT_TRUE(rs->EndOfFile());  // fewer rows than the position

  // Restore called: the keeper does not move the recordset again when it goes.
  rs->MoveFirst();
  {
    CBroRsPosKeeper keep(rs);
    rs->MoveLast();
    EXPECT_EQ(keep.Restore(), S_OK);
    EXPECT_EQ(id_of(rs), 1);
    rs->MoveNext();
  }
  // Rows 1 and 3 remain. The explicit Restore went to 1 and MoveNext to 3; a second restore on
  // destruction would have gone back to 1.
  EXPECT_EQ(id_of(rs), 3);

  // On a deleted current row there is no position to keep: the keeper is invalid, moves nothing
  // and leaves the thread's error information as reading the bookmark leaves it.
  for (int mode : {0, 1}) {
    auto gone = open(L"SELECT * FROM osoba ORDER BY id", db::adLockBatchOptimistic);
    gone->Delete();
    ASSERT_EQ(gone->Status(), db::adRecDeleted);
    // Takes any older error text first, so that what is read next comes from the bookmark read.
    com::take_error_description();
    // The lambda's own results matter little: reading Bookmark is expected to throw, and guard
    // turns that into the code compared here.
    EXPECT_EQ(com::guard([&] { return gone->Bookmark().vt == VT_EMPTY ? S_FALSE : S_OK; }), db::DB_E_DELETEDROW);
    const std::wstring bookmark_error = com::take_error_description();
    ASSERT_FALSE(bookmark_error.empty());
    {
      CBroRsPosKeeper keep(gone, mode);
      EXPECT_FALSE(keep.IsValid());
      // The keeper must leave the very text just recorded from the data layer, in both modes.
      EXPECT_EQ(com::take_error_description(), bookmark_error);
      gone->MoveNext();
    }
    // The invalid keeper has not undone the MoveNext made while it was alive.
    EXPECT_EQ(id_of(gone), 2);
  }

  // A closed recordset has nothing to keep, and closing one under a keeper is harmless.
  auto closed = db::Recordset::Create();
  CBroRsPosKeeper none(closed);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.Restore(), S_FALSE);
  {
    // The recordset is closed before the keeper is destroyed, so the destructor's restore must
    // notice this and do nothing.
    CBroRsPosKeeper keep(rs);
    rs->Close();
  }
}

// The new filter still shows row 3, so the bookmark finds it. CBroRsPosKeeper in its default mode
// would have taken the filter away again.
TEST_F(RecordsetHelpers, BookmarkReturnsToTheRowAndLeavesTheFilter) {
  auto rs = open(L"SELECT * FROM osoba ORDER BY id");
  rs->AbsolutePosition(3);
  {
    CRecordsetBookmark mark(rs);
    rs->Filter(com::Variant(L"dzial = 2"));
    rs->MoveLast();
  }
  EXPECT_EQ(rs->Filter().to_wstring(), L"dzial = 2");
  EXPECT_EQ(id_of(rs), 3);
}

TEST_F(RecordsetHelpers, CopiesTakeStructureAndTheVisibleRows) {
  auto source = open(L"SELECT id, nazwa, pensja, od FROM osoba ORDER BY id");
  // Leaves rows 2, 3 and 4 visible, with position 2 on id 3, so a copy that ignored the filter or
  // moved the source would show.
  source->Filter(com::Variant(L"id > 1"));
  source->AbsolutePosition(2);

  auto target = db::Recordset::Create();
  ASSERT_EQ(ExCopyRsStructure(source, target), S_OK);
  ASSERT_EQ(target->Fields()->Count(), 4);
  EXPECT_EQ(target->Fields()->Item(L"pensja")->Type(), db::adCurrency);
  EXPECT_EQ(target->RecordCount(), 0);
  ASSERT_EQ(ExCopyRsRecords(source, target), S_OK);
  EXPECT_EQ(id_of(source), 3);  // the source keeps its position
  EXPECT_EQ(id_of(target), 2);  // the target is on its first row
  EXPECT_EQ(ids(target), (std::vector<int32_t>{2, 3, 4}));
  target->MoveFirst();
  EXPECT_EQ(target->Fields()->Item(L"nazwa")->Value().to_wstring(), L"O'Brien");
  EXPECT_EQ(VariantToStr(target->Fields()->Item(L"od")->Value()), L"2020-06-15 08:30:00");
  target->MoveNext();
  EXPECT_TRUE(target->Fields()->Item(L"pensja")->Value().is_null());
  target->Fields()->Item(L"nazwa")->Value(com::Variant(L"zmieniona"));  // the copy can be edited

  // Appending, then replacing; a target filter hides nothing from the replacement.
  ASSERT_EQ(ExCopyRsRecords(source, target), S_OK);
  // Three copied rows plus three appended again; without replace nothing is removed.
  EXPECT_EQ(target->RecordCount(), 6);
  // Only the two copies of row 4 are visible now. Deleting just those would leave four old rows
  // beside the three new ones.
  target->Filter(com::Variant(L"id = 4"));
  ASSERT_EQ(ExCopyRsRecords(source, target, true), S_OK);
  target->Filter(com::Variant(L""));
  EXPECT_EQ(ids(target), (std::vector<int32_t>{2, 3, 4}));

  // Only the rows with the value; a structure with fewer fields takes what it has.
  auto narrow = db::Recordset::Create();
  // The upper-case name must still pair with the source's id, while uwagi has no counterpart and
  // stays NULL.
  narrow->Fields()->Append(L"ID", db::adInteger);
  narrow->Fields()->Append(L"uwagi", db::adVarWChar, 20);
  narrow->Open();
  source->Filter(com::Variant(L""));
  ASSERT_EQ(ExCopyRsExactRecords(source, narrow, L"pensja", com::Variant(250)), S_OK);
  EXPECT_EQ(ids(narrow), (std::vector<int32_t>{4}));
  narrow->MoveFirst();
  EXPECT_TRUE(narrow->Fields()->Item(L"uwagi")->Value().is_null());

  EXPECT_EQ(ExCopyRsRecords(source, source), E_INVALIDARG);
  EXPECT_EQ(ExCopyRsExactRecords(source, narrow, L"brak", com::Variant(1)), db::ADO_E_ITEMNOTFOUND);
  EXPECT_EQ(ExCopyRsRecords(nullptr, narrow), E_POINTER);
}

TEST_F(RecordsetHelpers, CopiesPairFieldsByNameWhateverTheCaseAndTheFirstOfTwoWins) {
  // The source has two fields named alike; each target field takes the first of its name.
  auto source = open(L"SELECT id, nazwa AS Imię, id AS IMIĘ, pensja FROM osoba WHERE id = 2");
  struct Case {
    const wchar_t* target_field;
    LONG type;
    const wchar_t* copied;  // VariantToStr of the copied value
  };
  // If the later of the two like-named fields won, imię would hold the id 2 instead of the name.
  const Case cases[] = {
      {L"ID", db::adInteger, L"2"},
      {L"imię", db::adVarWChar, L"O'Brien"},
      {L"PENSJA", db::adCurrency, L"45.25"},
      {L"brak", db::adInteger, L""},
  };
  auto target = db::Recordset::Create();
  for (const Case& c : cases) target->Fields()->Append(c.target_field, c.type, c.type == db::adVarWChar ? 40 : 0);
  target->Open();
  ASSERT_EQ(ExCopyRsRecords(source, target), S_OK);
  ASSERT_EQ(target->RecordCount(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.target_field));
    EXPECT_EQ(VariantToStr(target->Fields()->Item(c.target_field)->Value()), c.copied);
  }
  // VariantToStr gives an empty text for NULL and for an empty string alike, so NULL is checked
  // separately.
  EXPECT_TRUE(target->Fields()->Item(L"brak")->Value().is_null());
}

TEST(VariantToStr, FormsOfEachType) {
  DATE noon = 0, midnight = 0;
  ASSERT_TRUE(com::date_from_parts(2024, 2, 29, 12, 5, 9, &noon));
  ASSERT_TRUE(com::date_from_parts(2024, 2, 29, 0, 0, 0, &midnight));
  com::Variant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  BYTE* data = nullptr;
  SafeArrayAccessData(bytes.parray, reinterpret_cast<void**>(&data));
  // A zero byte comes first to show that leading zeros are kept, giving "00AB7F" with two digits
  // for each byte.
  data[0] = 0x00;
  data[1] = 0xAB;
  data[2] = 0x7F;
  SafeArrayUnaccessData(bytes.parray);
  int32_t n = -42;
  // Holds a pointer to n and no value of its own, so n has to live until the texts have been
  // compared.
  com::Variant byref;
  byref.vt = VT_I4 | VT_BYREF;
  byref.plVal = &n;

  const std::pair<com::Variant, const wchar_t*> cases[] = {
      {com::Variant(), L""},
      {com::Variant::null(), L""},
      {com::Variant(L"zażółć <&>"), L"zażółć <&>"},
      {com::Variant(-42), L"-42"},
      {com::Variant(int16_t{7}), L"7"},
      {com::Variant(0.5), L"0.5"},
      {com::Variant::currency(123456789), L"12345.6789"},
      {com::Variant::currency(-30000), L"-3"},
      {com::Variant::currency(125000), L"12.5"},
      {com::Variant::from_date(noon), L"2024-02-29 12:05:09"},
      {com::Variant::from_date(midnight), L"2024-02-29"},
      {com::Variant(true), L"1"},
      {com::Variant(false), L"0"},
      {bytes, L"00AB7F"},
      {byref, L"-42"},
      {com::Variant::missing(), L""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(VariantToStr(value, 0, 1024), text) << text;

  const std::wstring long_text(3000, L'x');
  EXPECT_EQ(VariantToStr(com::Variant(long_text), 0, 1024).size(), 1024u);
  // A limit of 0 means no limit, so all 3000 characters come back.
  EXPECT_EQ(VariantToStr(com::Variant(long_text), 0, 0).size(), 3000u);
}

// The column mixes a NULL, a negative amount and a fraction of a grosz with ordinary sums, and is
// checked against the overload that takes amounts directly.
TEST_F(RecordsetHelpers, DenominationsOfAColumnMatchThoseOfItsAmounts) {
  conn_->Execute(L"CREATE TABLE wyplata (id int, kwota money)");
  conn_->Execute(L"INSERT INTO wyplata VALUES (1, 388.88), (2, NULL), (3, -5), (4, 0.015), (5, 1000)");
  auto rs = open(L"SELECT * FROM wyplata ORDER BY id");
  rs->AbsolutePosition(2);
  std::array<LONG, 14> counts{};
  ASSERT_EQ(RozbicieNaNominaly(rs, L"kwota", counts), S_OK);
  EXPECT_EQ(rs->AbsolutePosition(), 2);

  // The same column in ten-thousandths: 388.88 is 3888800 and 0.015 is 150. The NULL row is left
  // out, as the helper skips it.
  const CY amounts[] = {{3888800}, {-50000}, {150}, {10000000}};
  std::array<LONG, 14> expected{};
  ASSERT_EQ(RozbicieNaNominaly(amounts, expected), S_OK);
  EXPECT_EQ(counts, expected);
  // 388.88 + 1000 paid separately: 6 x 200 (1 + 5), 1 x 100, 1 x 50, 1 x 20, 1 x 10, 1 x 5, 1 x 2, 1 x 1 zł.
  EXPECT_EQ(counts[0], 6);
  EXPECT_EQ(counts[12], 2);  // one in 0.88, one for 0.015 rounded to 2 grosze

  auto text = open(L"SELECT nazwa FROM osoba");
  // A name cannot be converted to currency, so the call fails while reading rows; the unknown
  // column after it fails earlier, at the field lookup.
  EXPECT_EQ(RozbicieNaNominaly(text, L"nazwa", counts), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(RozbicieNaNominaly(text, L"brak", counts), db::ADO_E_ITEMNOTFOUND);
}

}  // namespace
}  // namespace varimo::testing
