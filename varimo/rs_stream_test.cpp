/*
 * Runs the four stream helpers against an in-memory database and a temporary folder. Input streams
 * come mostly from stream_of, which leaves them at their end, and results are read by read_all
 * from wherever the helper left them, so both sides of the position rule are tested. StreamHelpers
 * adds a one-row table to the base fixture; FileStreams gives each test its own folder, so a count
 * of its files shows anything left behind.
 */
#include "varimo/rs_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/db/errors.h"
#include "varimo/rs_testing.h"

namespace varimo::testing {
namespace {

// Reads on from the current position without seeking, so a stream handed out anywhere but at its
// start fails the comparison. The end is a read that succeeds with zero bytes; 200000 bytes need
// at least 49 reads of 4096 before it.
std::vector<BYTE> read_all(IStream* s) {
  std::vector<BYTE> out;
  BYTE buf[4096];
  for (;;) {
    ULONG got = 0;
    EXPECT_EQ(s->Read(buf, sizeof buf, &got), S_OK);
    if (got == 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

com::ComPtr<IStream> stream_of(const std::vector<BYTE>& bytes) {
  com::ComPtr<IStream> s;
  // TRUE makes the stream own its memory and free it on the last release.
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  ULONG written = 0;
  EXPECT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  return s;  // left at its end, as a stream just written is
}

std::vector<BYTE> sample(size_t n) {
  std::vector<BYTE> bytes(n);
  // 131 * 256 is a multiple of 256, so the product alone would repeat every 256 bytes and a
  // swapped block would go unnoticed. The shifted term makes neighbouring blocks differ: byte 1 is
  // 131, byte 257 is 131 ^ 1 = 130.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>((i * 131) ^ (i >> 8));
  return bytes;
}

class StreamHelpers : public DbTest {
 protected:
  void SetUp() override {
    // The base opens conn_, which the statements below need.
    DbTest::SetUp();
    conn_->Execute(L"CREATE TABLE dokument (id int PRIMARY KEY, dane varbinary(max), tresc ntext, ile int)");
    conn_->Execute(L"INSERT INTO dokument VALUES (1, NULL, NULL, 5)");
  }
};

TEST_F(StreamHelpers, BinaryAndTextColumnsRoundTripThroughTheDatabase) {
  const std::vector<BYTE> bytes = sample(200000);  // more than one read of the stream
  const std::string text = "{\\rtf1 Umowa zawarta w Łodzi: zażółć gęślą jaźń <&>}";
  {
    // The batch lock holds the changes in this recordset until UpdateBatch. Its scope ends before
    // the next query, so the values checked below come from the database.
    auto rs = open(L"SELECT * FROM dokument WHERE id = 1", db::adLockBatchOptimistic);
    ASSERT_EQ(StreamToRs(rs, L"dane", stream_of(bytes)), S_OK);
    ASSERT_EQ(StreamToRs(rs, L"tresc", stream_of(std::vector<BYTE>(text.begin(), text.end()))), S_OK);
    rs->UpdateBatch();
  }
  auto rs = open(L"SELECT * FROM dokument WHERE id = 1");
  // Checks the stored characters themselves. Comparing only the stream read back would miss a
  // wrong conversion that both helpers share.
  EXPECT_EQ(rs->Fields()->Item(L"tresc")->Value().to_wstring(), com::from_utf8(text));
  com::ComPtr<IStream> s;
  ASSERT_EQ(StreamFromRs(rs, L"dane", s.put()), S_OK);
  EXPECT_EQ(read_all(s), bytes);
  ASSERT_EQ(StreamFromRs(rs, L"tresc", s.put()), S_OK);
  const std::vector<BYTE> back = read_all(s);
  EXPECT_EQ(std::string(back.begin(), back.end()), text);
}

TEST_F(StreamHelpers, NullGivesAnEmptyStreamAndOtherValuesAreRefused) {
  auto rs = open(L"SELECT * FROM dokument WHERE id = 1", db::adLockBatchOptimistic);
  com::ComPtr<IStream> s;
  // S_FALSE counts as success, so a caller may go on to use the stream; it must therefore exist
  // even for NULL.
  ASSERT_EQ(StreamFromRs(rs, L"dane", s.put()), S_FALSE);
  ASSERT_TRUE(s);
  EXPECT_TRUE(read_all(s).empty());
  EXPECT_EQ(StreamFromRs(rs, L"ile", s.put()), DISP_E_TYPEMISMATCH);
  // s held the empty stream of the call before; after a refusal it must be null, so that no old
  // stream is taken for the answer.
  EXPECT_FALSE(s);
  EXPECT_EQ(StreamFromRs(rs, L"brak", s.put()), db::ADO_E_ITEMNOTFOUND);
  EXPECT_EQ(StreamToRs(rs, L"dane", nullptr), E_POINTER);

  // An empty stream writes an empty value, not NULL.
  ASSERT_EQ(StreamToRs(rs, L"dane", stream_of({})), S_OK);
  // S_OK instead of S_FALSE is what tells an empty value from NULL. No UpdateBatch has run, so
  // this reads the pending value.
  ASSERT_EQ(StreamFromRs(rs, L"dane", s.put()), S_OK);
  EXPECT_TRUE(read_all(s).empty());

  rs->MoveNext();  // EOF: no current row
  EXPECT_EQ(StreamFromRs(rs, L"dane", s.put()), db::ADO_E_BOFEOF);
  EXPECT_EQ(StreamToRs(rs, L"dane", stream_of({1, 2})), db::ADO_E_BOFEOF);
}

TEST_F(StreamHelpers, RecordsetSavedInAStreamTravelsThroughABinaryColumn) {
  auto people = open(L"SELECT * FROM osoba ORDER BY id");
  com::ComPtr<IStream> saved;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, saved.put()), S_OK);
  people->Save(saved, db::adPersistADTG);
  {
    auto rs = open(L"SELECT * FROM dokument WHERE id = 1", db::adLockBatchOptimistic);
    // No seek is needed after Save, because StreamToRs starts at the beginning by itself.
    ASSERT_EQ(StreamToRs(rs, L"dane", saved), S_OK);
    rs->UpdateBatch();
  }
  auto rs = open(L"SELECT dane FROM dokument WHERE id = 1");
  com::ComPtr<IStream> s;
  ASSERT_EQ(StreamFromRs(rs, L"dane", s.put()), S_OK);
  auto copy = db::Recordset::Create();
  copy->Open(s.get());
  // The four rows of the base fixture. Asserting the count first also keeps the loop below from
  // passing on an empty copy.
  ASSERT_EQ(copy->RecordCount(), 4);
  people->MoveFirst();
  // Both recordsets step together, which relies on the saved copy keeping the order by id. Fields
  // are matched by name, not by position.
  for (copy->MoveFirst(); !copy->EndOfFile(); copy->MoveNext(), people->MoveNext()) {
    for (LONG i = 0; i < people->Fields()->Count(); ++i) {
      const std::wstring name = people->Fields()->Item(i)->Name();
      EXPECT_TRUE(copy->Fields()->Item(name)->Value() == people->Fields()->Item(i)->Value()) << name;
    }
  }
}

class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varimo_stream_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so tmpl holds the real folder name afterwards.
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string narrow(const char* name) const { return dir_.string() + "/" + name; }
  std::wstring path(const char* name) const { return com::from_utf8(narrow(name)); }
  // Counts the direct entries of the folder; a default directory_iterator is the end.
  size_t files() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::filesystem::path dir_;
};

TEST_F(FileStreams, FileRoundTripReplacesTheOldFile) {
  // The space and the non-ASCII letter make the name itself part of the test.
  const std::wstring file = path("skrypty ł.dll");
  {
    std::ofstream old(narrow("skrypty ł.dll"), std::ios::binary);
    old << "old content that is longer than nothing";
  }
  const std::vector<BYTE> bytes = sample(100000);
  auto s = stream_of(bytes);
  ASSERT_EQ(StreamToFile(file.c_str(), s), S_OK);
  EXPECT_EQ(std::filesystem::file_size(narrow("skrypty ł.dll")), bytes.size());
  EXPECT_EQ(files(), 1u);  // no work file left beside it

  com::ComPtr<IStream> back;
  ASSERT_EQ(StreamFromFile(file.c_str(), back.put()), S_OK);
  EXPECT_EQ(read_all(back), bytes);

  // An empty stream makes an empty file.
  ASSERT_EQ(StreamToFile(file.c_str(), stream_of({})), S_OK);
  // Writing over 100000 bytes without replacing the file would leave the old size here.
  EXPECT_EQ(std::filesystem::file_size(narrow("skrypty ł.dll")), 0u);
}

TEST_F(FileStreams, MissingFilesAndFolders) {
  com::ComPtr<IStream> s;
  // Here only the file is missing; in the next two calls its folder is missing too, which gives
  // the other code.
  EXPECT_EQ(StreamFromFile(path("brak.bin").c_str(), s.put()), E_FILE_NOT_FOUND);
  EXPECT_FALSE(s);
  EXPECT_EQ(StreamFromFile(path("brak/plik.bin").c_str(), s.put()), E_PATH_NOT_FOUND);
  EXPECT_EQ(StreamToFile(path("brak/plik.bin").c_str(), stream_of({1, 2, 3})), E_PATH_NOT_FOUND);
  // The refused write has made neither the folder nor a work file.
  EXPECT_EQ(files(), 0u);
  EXPECT_EQ(StreamFromFile(nullptr, s.put()), E_POINTER);
  EXPECT_EQ(StreamToFile(path("x").c_str(), nullptr), E_POINTER);
}

}  // namespace
}  // namespace varimo::testing
