/*
 * Tests the memory stream through its IStream methods, then the two helpers that turn bytes into a
 * stream and back. The local helpers work through the stream under test: asking for the position
 * leaves it alone, while reading everything rewinds first and ends after the last byte. Later
 * steps in a test build on where the earlier ones left the position.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/error.h"
#include "platform/com/stream_bytes.h"

namespace {

com::ComPtr<IStream> new_stream() {
  com::ComPtr<IStream> s;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}

// A move by 0 from the current position changes nothing but reports where the stream stands.
ULONGLONG position(IStream* s) {
  ULONGLONG pos = 0;
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
  return pos;
}

// Sizes the buffer by Stat and expects Read to fill it, so the two must agree. The stream is left
// at its end.
std::vector<BYTE> read_all(IStream* s) {
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  STATSTG st{};
  EXPECT_EQ(s->Stat(&st, 0), S_OK);
  std::vector<BYTE> out(st.cbSize);
  ULONG got = 0;
  EXPECT_EQ(s->Read(out.data(), ULONG(out.size()), &got), S_OK);
  EXPECT_EQ(got, out.size());
  return out;
}

TEST(Stream, WriteSeekReadRoundTrip) {
  auto s = new_stream();
  std::vector<BYTE> payload(100000);
  // The BYTE counter wraps after 255, so the pattern repeats every 256 bytes.
  std::iota(payload.begin(), payload.end(), BYTE(0));
  ULONG written = 0;
  ASSERT_EQ(s->Write(payload.data(), ULONG(payload.size()), &written), S_OK);
  EXPECT_EQ(written, payload.size());
  EXPECT_EQ(position(s), payload.size());
  EXPECT_EQ(read_all(s), payload);

  // Reading at the end gives nothing, without failing.
  BYTE b[4];
  // Starts as 9 so that the 0 below must come from Read.
  ULONG got = 9;
  EXPECT_EQ(s->Read(b, 4, &got), S_OK);
  EXPECT_EQ(got, 0u);

  // Overwrite in the middle, then read back across the change.
  ULONGLONG pos;
  ASSERT_EQ(s->Seek(-10, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, payload.size() - 10);
  const BYTE patch[3] = {0xAA, 0xBB, 0xCC};
  ASSERT_EQ(s->Write(patch, 3, nullptr), S_OK);
  // The write began at 99990 and ended at 99993; four back is 99989, so the read takes one old
  // byte and then the three patched ones.
  ASSERT_EQ(s->Seek(-4, STREAM_SEEK_CUR, nullptr), S_OK);
  ASSERT_EQ(s->Read(b, 4, &got), S_OK);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(b[0], payload[payload.size() - 11]);
  EXPECT_EQ(b[1], 0xAA);
  EXPECT_EQ(b[3], 0xCC);

  EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
}

TEST(Stream, WritingPastTheEndFillsWithZeros) {
  auto s = new_stream();
  // Seeking beyond the end does not grow the stream; the write that follows does, to 4 bytes.
  ASSERT_EQ(s->Seek(3, STREAM_SEEK_SET, nullptr), S_OK);
  const BYTE x = 7;
  ASSERT_EQ(s->Write(&x, 1, nullptr), S_OK);
  EXPECT_EQ(read_all(s), (std::vector<BYTE>{0, 0, 0, 7}));
}

TEST(Stream, SetSizeGrowsAndTruncates) {
  auto s = new_stream();
  const BYTE data[5] = {1, 2, 3, 4, 5};
  s->Write(data, 5, nullptr);
  ASSERT_EQ(s->SetSize(2), S_OK);
  EXPECT_EQ(read_all(s), (std::vector<BYTE>{1, 2}));
  // The 3 and 4 cut off before must not come back when the stream grows again.
  ASSERT_EQ(s->SetSize(4), S_OK);
  EXPECT_EQ(read_all(s), (std::vector<BYTE>{1, 2, 0, 0}));
}

TEST(Stream, CloneSharesBytesAndKeepsItsOwnPosition) {
  auto s = new_stream();
  const BYTE data[4] = {1, 2, 3, 4};
  s->Write(data, 4, nullptr);
  s->Seek(1, STREAM_SEEK_SET, nullptr);
  com::ComPtr<IStream> c;
  ASSERT_EQ(s->Clone(c.put()), S_OK);
  EXPECT_EQ(position(c), 1u);
  BYTE b = 0;
  c->Read(&b, 1, nullptr);
  EXPECT_EQ(b, 2);
  // The clone's read moved only the clone, so the write below replaces the byte at index 1, the
  // one the clone has just read.
  EXPECT_EQ(position(s), 1u);
  const BYTE nine = 9;
  s->Write(&nine, 1, nullptr);  // seen by the clone
  c->Seek(1, STREAM_SEEK_SET, nullptr);
  c->Read(&b, 1, nullptr);
  EXPECT_EQ(b, 9);
}

TEST(Stream, CopyToCopiesFromThePosition) {
  auto s = new_stream();
  const BYTE data[6] = {1, 2, 3, 4, 5, 6};
  s->Write(data, 6, nullptr);
  s->Seek(2, STREAM_SEEK_SET, nullptr);
  auto t = new_stream();
  ULONGLONG read = 0, written = 0;
  ASSERT_EQ(s->CopyTo(t, 3, &read, &written), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(position(s), 5u);
  // Reading leaves t at its end, so the next CopyTo appends to it.
  EXPECT_EQ(read_all(t), (std::vector<BYTE>{3, 4, 5}));
  // Asking for more than is left copies what is left.
  ASSERT_EQ(s->CopyTo(t, 100, &read, &written), S_OK);
  // The first copy went from 2 to 5 of 6 bytes, which leaves one.
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(read_all(t), (std::vector<BYTE>{3, 4, 5, 6}));
  EXPECT_EQ(s->CopyTo(nullptr, 1, nullptr, nullptr), STG_E_INVALIDPOINTER);
}

// Bytes put into a stream come back whole from wherever the stream stands;
// the stream is left after them.
TEST(Stream, BytesInAndOut) {
  // The length 4 is given because the text holds a zero byte, at which a plain literal would end.
  for (const std::string bytes : {std::string(), std::string("a"), std::string("x\0y\xff", 4),
                                  std::string(70000, 'q')}) {
    auto s = com::stream_of_bytes(bytes);
    EXPECT_EQ(position(s.get()), 0u);
    EXPECT_EQ(com::stream_bytes(s.get()), bytes);
    EXPECT_EQ(position(s.get()), bytes.size());
    EXPECT_EQ(com::stream_bytes(s.get()), bytes) << "read again from the end";
  }
  // Without an exception the test reaches ADD_FAILURE, so a quiet return cannot pass.
  try {
    com::stream_bytes(nullptr);
    ADD_FAILURE() << "no stream read";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
}

TEST(Stream, AnswersItsInterfaces) {
  auto s = new_stream();
  EXPECT_TRUE(s.query<ISequentialStream>());
  EXPECT_TRUE(s.query<IUnknown>());
  EXPECT_FALSE(s.query<IDispatch>());
  com::ComPtr<IStream> none;
  // A handle that is not null is refused without being used, so this made-up address is never
  // read.
  EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<void*>(1), TRUE, none.put()), E_INVALIDARG);
}

}  // namespace
