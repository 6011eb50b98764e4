// The accounting component's stand-in through the class table.
#include <gtest/gtest.h>

#include "host/accounting.h"
#include "platform/com/classtable.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace {

// Drives the component through COM activation, so it must be registered first, and the interface
// is released before the class is revoked. The refusal set for 111 meets the first 111 call only;
// the second gets S_OK. The null connection answers E_POINTER before anything is stored, which is
// why four calls leave three notices. Clearing at the start drops whatever earlier tests left in
// the shared record.
TEST(HostAccounting, KeepsTheNoticesInOrderAndRefusesAKindOnce) {
  const DWORD cookie = host::register_accounting();
  host::clear_accounting();
  com::ComPtr<IHostAccounting> accounting;
  ASSERT_EQ(CoCreateInstance(CLSID_HostAccounting, nullptr, CLSCTX_ALL, iid_of<IHostAccounting>(),
                             accounting.put_void()),
            S_OK);
  auto c = db::Connection::Create();
  c->Open(L":memory:");
  host::refuse_accounting_kind(111, E_ACCESSDENIED);
  EXPECT_EQ(accounting->DocumentDeleted(c.get(), 7, 106), S_OK);
  EXPECT_EQ(accounting->DocumentDeleted(c.get(), 7, 111), E_ACCESSDENIED);
  EXPECT_EQ(accounting->DocumentDeleted(c.get(), 7, 111), S_OK);
  EXPECT_EQ(accounting->DocumentDeleted(nullptr, 7, 545), E_POINTER);
  const auto told = host::accounting_notices();
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].kind, 106);
  EXPECT_EQ(told[1].kind, 111);
  EXPECT_EQ(told[2].documentId, 7);
  host::clear_accounting();
  EXPECT_TRUE(host::accounting_notices().empty());
  accounting.reset();
  com::revoke_class(cookie);
}

}  // namespace
