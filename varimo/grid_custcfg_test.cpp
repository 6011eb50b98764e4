// The custom grid configuration's four settings through streams and
// binary columns.
#include "varimo/grid_custcfg.h"

#include <gtest/gtest.h>

#include <string>

#include "varimo/rs_stream.h"
#include "varimo/rs_testing.h"

namespace varimo::testing {
namespace {

// A memory stream of its own for each use. The TRUE flag ties the memory to the stream, so the
// last release frees both and the tests have nothing to free.
com::ComPtr<IStream> new_stream() {
  com::ComPtr<IStream> s;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}

// The seek back to the start is needed because a load reads from the stream's position. Without
// it, the bytes just written would lie behind that position and the load would see an empty
// stream.
com::ComPtr<IStream> bytes_stream(const std::string& bytes) {
  auto s = new_stream();
  EXPECT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  return s;
}

// Gives a null pointer a visible form, so that a null text and an empty one compare as different
// and no wstring is built from null.
std::wstring text(const wchar_t* p) { return p ? p : L"<null>"; }

// Each test starts with a filled configuration in source and a row in cfg to store it in. The
// values are chosen to be lost easily: null texts, a hidden column, a colour with its top bit set
// and characters outside ASCII.
class CustGridCfg : public DbTest {
 protected:
  // The base SetUp runs first because the statements below need conn_.
  void SetUp() override {
    DbTest::SetUp();
    // The three fields give a key, a text and a currency column, so the kinds differ within one
    // configuration. The table stays empty, as SetSql looks only at the fields.
    conn_->Execute(L"CREATE TABLE poz (p_Id int PRIMARY KEY, p_Nazwa nvarchar(20), p_Kwota money)");
    conn_->Execute(L"CREATE TABLE cfg (id int PRIMARY KEY, t varbinary(max), l varbinary(max), c varbinary(max),"
                   L" v varbinary(max))");
    // The single row starts with its four binary columns null. The saves into a recordset need a
    // current row to put their bytes in.
    conn_->Execute(L"INSERT INTO cfg (id) VALUES (1)");
    auto rs = conn_->Execute(L"select * from poz");
    EXPECT_EQ(source.SetSql(L"select * from poz", rs.get()), S_OK);
    // The array ends with SetUp, so the tests also depend on SetTables copying the records and
    // their texts. The null texts differ between the two records: the first lacks the reference
    // column and the custom condition, the second the plain condition.
    const CBroTableInfo tables[] = {
        {0, 0, 0, L"p", L"poz", L"p_Id", nullptr, L"p_Kwota > 0", 0, 0, nullptr},
        {1, 2, 0, L"d", L"pwd_Dane", L"pwd_Id", L"pwd_IdObiektu", nullptr, 1, 0, L"pwd_TypObiektu = -23"},
    };
    source.SetTables(tables);
    CBroListInfo list{};
    list.nSortColumn = 3;
    list.nSortAscending = 0;
    list.lpszTitle = L"Pozycje – łączne";
    list.clrColor1 = 0xFF112233;
    list.lpszText4 = L"\U0001F600";   // beyond the first plane: two UTF-16 units
    list.nFrozenColumns = 1;
    source.SetListInfo(list);
    // Ids count from 1 in field order, so id 2 is Columns()[1], the p_Nazwa column.
    source.SetColumnShown(2, false);
  }
  CMapCustGridCfg source;
};

// Takes the settings through both ways of storing them. Every value is compared with the source or
// a constant, so a field left out of a save or a load shows as a difference here.
TEST_F(CustGridCfg, TheFourSettingsComeBackThroughStreamsAndColumns) {
  // Through streams.
  CMapCustGridCfg copy;
  auto s = new_stream();
  ASSERT_EQ(source.SaveTableInfo(s.get()), S_OK);
  // The save leaves the position behind its last byte, so each stream is rewound before it is
  // loaded.
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(copy.LoadTableInfo(s.get()), S_OK);
  s = new_stream();
  ASSERT_EQ(source.SaveListInfo(s.get()), S_OK);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(copy.LoadListInfo(s.get()), S_OK);
  s = new_stream();
  ASSERT_EQ(source.SaveColInfo(s.get()), S_OK);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(copy.LoadColInfo(s.get()), S_OK);
  // Columns loaded without visibility are shown; the visibility stream then
  // hides the one hidden.
  ASSERT_EQ(copy.Columns().size(), 3u);
  EXPECT_EQ(copy.Columns()[1].bShown, 1);
  s = new_stream();
  ASSERT_EQ(source.SaveColVisibility(s.get()), S_OK);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(copy.LoadColVisibility(s.get()), S_OK);

  ASSERT_EQ(copy.Tables().size(), 2u);
  const auto& t = copy.Tables()[1];
  EXPECT_EQ(t.nId, 1);
  EXPECT_EQ(t.nJoinKind, 2);
  EXPECT_EQ(t.bOuter, 1);
  EXPECT_EQ(text(t.lpszRefColumn), L"pwd_IdObiektu");
  // A null text has to come back as null and not as an empty text, which a stored length of 0
  // alone could not tell apart.
  EXPECT_EQ(text(t.lpszCondition), L"<null>");
  EXPECT_EQ(text(t.lpszCustomCondition), L"pwd_TypObiektu = -23");
  EXPECT_EQ(text(copy.Tables()[0].lpszCondition), L"p_Kwota > 0");
  EXPECT_EQ(copy.ListInfo().nSortColumn, 3);
  EXPECT_EQ(copy.ListInfo().nFrozenColumns, 1);
  EXPECT_EQ(copy.ListInfo().clrColor1, 0xFF112233u);
  EXPECT_EQ(text(copy.ListInfo().lpszTitle), L"Pozycje – łączne");
  EXPECT_EQ(text(copy.ListInfo().lpszText4), L"\U0001F600");
  EXPECT_EQ(text(copy.ListInfo().lpszText1), L"<null>");
  for (size_t i = 0; i < 3; ++i) {
    const auto& a = source.Columns()[i];
    const auto& b = copy.Columns()[i];
    EXPECT_EQ(text(b.lpszExpression), text(a.lpszExpression));
    EXPECT_EQ(b.nColumnId, a.nColumnId);
    EXPECT_EQ(b.nKind, a.nKind);
    EXPECT_EQ(b.nWidth, a.nWidth);
    EXPECT_EQ(b.bSum, a.bSum);
    // Holds only after the visibility stream is loaded as well. Before that, the column at index 1
    // is still shown in the copy.
    EXPECT_EQ(b.bShown, a.bShown) << i;
    EXPECT_EQ(b.clrColors[5], a.clrColors[5]);
  }
  EXPECT_EQ(copy.Columns()[2].nKind, bftCurrency);
  EXPECT_EQ(copy.Columns()[1].bShown, 0);

  // Through the binary columns of a row, then read back by StreamFromRs.
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  // With batch locking, changes wait in the recordset. The four saves only set column values of
  // the current row, and the one UpdateBatch below writes them to the table together.
  rs->Open(L"select * from cfg", conn_.get(), db::adOpenStatic, db::adLockBatchOptimistic);
  ASSERT_EQ(source.SaveTableInfo(rs.get(), L"t"), S_OK);
  ASSERT_EQ(source.SaveListInfo(rs.get(), L"l"), S_OK);
  ASSERT_EQ(source.SaveColInfo(rs.get(), L"c"), S_OK);
  ASSERT_EQ(source.SaveColVisibility(rs.get(), L"v"), S_OK);
  rs->UpdateBatch(db::adAffectAll);
  // A new query reads what the database holds, not the values still kept in rs.
  auto back = conn_->Execute(L"select * from cfg");
  CMapCustGridCfg again;
  const wchar_t* cols[] = {L"t", L"l", L"c", L"v"};
  com::ComPtr<IStream> streams[4];
  // The streams go to the loads below without a seek, so this also checks that StreamFromRs hands
  // them over at their start.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(StreamFromRs(back.get(), cols[i], streams[i].put()), S_OK);
  EXPECT_EQ(again.LoadTableInfo(streams[0].get()), S_OK);
  EXPECT_EQ(again.LoadListInfo(streams[1].get()), S_OK);
  EXPECT_EQ(again.LoadColInfo(streams[2].get()), S_OK);
  EXPECT_EQ(again.LoadColVisibility(streams[3].get()), S_OK);
  EXPECT_EQ(again.Tables().size(), 2u);
  EXPECT_EQ(text(again.ListInfo().lpszTitle), L"Pozycje – łączne");
  ASSERT_EQ(again.Columns().size(), 3u);
  EXPECT_EQ(again.Columns()[1].bShown, 0);
  EXPECT_EQ(again.Columns()[2].bShown, 1);
  EXPECT_EQ(source.SaveTableInfo(nullptr, L"t"), E_POINTER);
}

// Checks that a failed load is all or nothing: whichever way the bytes are spoiled, the records
// held before must still be there with their texts.
TEST_F(CustGridCfg, AMissingOrForeignStreamChangesNothing) {
  auto good = new_stream();
  ASSERT_EQ(source.SaveTableInfo(good.get()), S_OK);
  STATSTG st{};
  // The flag 1 is STATFLAG_NONAME: Stat then returns no name, which the caller would have to free.
  good->Stat(&st, 1);
  std::string bytes(static_cast<size_t>(st.cbSize), '\0');
  good->Seek(0, STREAM_SEEK_SET, nullptr);
  good->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);

  // The cases cut a good table stream at fixed offsets: bytes 0 to 3 are the tag, 4 to 7 the
  // version and 8 to 11 the record count. The huge count is 0x7FFFFFFF in little-endian order. The
  // strings with zero bytes are given their length of 4, since a plain literal would end at its
  // first zero.
  struct Case {
    const char* what;
    std::string bytes;
    HRESULT expected;
  } cases[] = {
      {"empty", "", S_FALSE},
      {"cut short", bytes.substr(0, bytes.size() - 3), STG_E_READFAULT},
      {"bytes after the records", bytes + "x", STG_E_READFAULT},
      {"another kind's tag", "CGLI" + bytes.substr(4), STG_E_READFAULT},
      {"a later version", bytes.substr(0, 4) + std::string("\x02\0\0\0", 4) + bytes.substr(8), STG_E_READFAULT},
      {"a huge count", bytes.substr(0, 8) + std::string("\xFF\xFF\xFF\x7F", 4) + bytes.substr(12), STG_E_READFAULT},
  };
  for (const auto& c : cases) {
    // A new target for each case, so one case cannot hide what another changed.
    CMapCustGridCfg target = {};
    const CBroTableInfo one[] = {{5, 0, 0, L"x", L"src", L"k", nullptr, nullptr, 0, 0, nullptr}};
    target.SetTables(one);
    // The temporary stream lives until the end of the full expression, which covers the whole
    // load.
    EXPECT_EQ(target.LoadTableInfo(bytes_stream(c.bytes).get()), c.expected) << c.what;
    ASSERT_EQ(target.Tables().size(), 1u) << c.what;
    EXPECT_EQ(target.Tables()[0].nId, 5) << c.what;
    EXPECT_EQ(text(target.Tables()[0].lpszSource), L"src") << c.what;
  }
  CMapCustGridCfg target;
  EXPECT_EQ(target.LoadColVisibility(nullptr), S_FALSE);
  EXPECT_EQ(target.LoadColInfo(bytes_stream(bytes).get()), STG_E_READFAULT);  // a table stream
  // Visibility of ids the configuration does not hold is passed over.
  auto v = new_stream();
  ASSERT_EQ(source.SaveColVisibility(v.get()), S_OK);
  v->Seek(0, STREAM_SEEK_SET, nullptr);
  // The target holds no columns, as its only column load failed, so all three ids in the stream
  // are unknown to it. That is still S_OK and adds no columns.
  EXPECT_EQ(target.LoadColVisibility(v.get()), S_OK);
  EXPECT_TRUE(target.Columns().empty());
}

}  // namespace
}  // namespace varimo::testing
