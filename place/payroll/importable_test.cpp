// The payroll list's hand-over states as the accounting module moves them:
// the setters per part, the edit lock they respect, the import lock and the
// state with its accounting document.
#include <gtest/gtest.h>

#include "base/object/lock.h"
#include "place/payroll/list.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using com::ComPtr;
using com::Variant;

class ListHandOver : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    list(1, day(2024, 2, 1), true, false);
    list(2, day(2024, 3, 1), true, false);
    ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->Load(provider(), Variant(int32_t{2})), S_OK);
    docs = item.query<IDokImportowalny>();
    ASSERT_TRUE(docs);
  }
  void TearDown() override {
    docs.reset();
    item.reset();
    PayrollFixture::TearDown();
  }
  LONG wages(LONG id) { return count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id=" + std::to_wstring(id)); }
  LONG contributions(LONG id) {
    return count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id=" + std::to_wstring(id));
  }
  ComPtr<IPtxItem> item;
  ComPtr<IDokImportowalny> docs;
};

TEST_F(ListHandOver, EachSetterMovesTheOnePartItsKindNames) {
  const Variant one(int32_t{1});
  struct Step {
    HRESULT (IDokImportowalny::*set)(IUnknown*, LONG, VARIANT);
    LONG kind, wages, contributions;
  } steps[] = {
      {&IDokImportowalny::SetTransferred, 106, 1, 0},
      {&IDokImportowalny::SetTransferred, 111, 1, 1},
      {&IDokImportowalny::SetImportPending, 106, 4, 1},
      {&IDokImportowalny::SetPosted, 545, 4, 3},
      {&IDokImportowalny::ClearImportState, 106, 0, 3},
      {&IDokImportowalny::SetPosted, 106, 3, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.kind);
    EXPECT_EQ((docs.get()->*s.set)(provider(), s.kind, one), S_OK);
    EXPECT_EQ(wages(1), s.wages);
    EXPECT_EQ(contributions(1), s.contributions);
  }
  EXPECT_EQ(wages(2), 0);
  EXPECT_EQ(docs->SetTransferred(provider(), 106, Variant(int32_t{9})), IMP_E_NOT_CHANGED);
  EXPECT_EQ(docs->SetPosted(provider(), 106, Variant(L"1")), E_INVALIDARG);
}

TEST_F(ListHandOver, PendingAndPostedWaitForAnotherHoldersLockButNotTheListsOwn) {
  {
    CObjectLock other;
    ASSERT_EQ(other.Lock(provider(), kListObjectType, 1), S_OK);
    EXPECT_EQ(docs->SetPosted(provider(), 106, Variant(int32_t{1})), varimo::BRO_E_LOCKED);
    EXPECT_FALSE(com::take_error_description().empty());
    EXPECT_EQ(docs->SetImportPending(provider(), 111, Variant(int32_t{1})), varimo::BRO_E_LOCKED);
    EXPECT_EQ(docs->SetImportLock(provider(), 106, Variant(int32_t{1}), VARIANT_TRUE), varimo::BRO_E_LOCKED);
    EXPECT_EQ(wages(1), 0);
    EXPECT_EQ(contributions(1), 0);
    // Handing over and clearing take no lock.
    EXPECT_EQ(docs->SetTransferred(provider(), 106, Variant(int32_t{1})), S_OK);
    EXPECT_EQ(wages(1), 1);
  }
  // The temporary lock is given back: another holder can take it again.
  EXPECT_EQ(docs->SetPosted(provider(), 106, Variant(int32_t{1})), S_OK);
  CObjectLock again;
  EXPECT_EQ(again.Lock(provider(), kListObjectType, 1), S_OK);
  again.Unlock();

  // The list being edited holds its own lock: the accounting module posts it.
  ASSERT_EQ(item->Edit(), S_OK);
  EXPECT_EQ(docs->SetPosted(provider(), 111, Variant(int32_t{2})), S_OK);
  EXPECT_EQ(contributions(2), 3);
  EXPECT_EQ(item->CancelEdit(), S_OK);
}

TEST_F(ListHandOver, TheImportLockSwitchesOnlyBetweenNothingAndLocked) {
  const Variant one(int32_t{1});
  EXPECT_EQ(docs->SetImportLock(provider(), 106, one, VARIANT_TRUE), S_OK);
  EXPECT_EQ(wages(1), 5);
  EXPECT_EQ(docs->SetImportLock(provider(), 106, one, VARIANT_TRUE), IMP_E_NOT_CHANGED);
  EXPECT_EQ(docs->SetImportLock(provider(), 111, one, 0), IMP_E_NOT_CHANGED);
  EXPECT_EQ(docs->SetImportLock(provider(), 106, one, 0), S_OK);
  EXPECT_EQ(wages(1), 0);
  EXPECT_EQ(docs->SetTransferred(provider(), 111, one), S_OK);
  EXPECT_EQ(docs->SetImportLock(provider(), 111, one, VARIANT_TRUE), IMP_E_NOT_CHANGED);
  EXPECT_EQ(contributions(1), 1);
  EXPECT_EQ(docs->SetImportLock(nullptr, 106, one, VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(docs->SetImportLock(provider(), 106, Variant(L"1"), VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(docs->SetImportLock(provider(), 106, Variant(int32_t{9}), VARIANT_TRUE), IMP_E_NOT_CHANGED);
}

TEST_F(ListHandOver, TheStateComesWithTheAccountingDocumentOfThePart) {
  exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_TypDokImport, dkr_IdDokImport) VALUES (70, 106, 1)");
  exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_TypDokImport, dkr_IdDokImport) VALUES (71, 106, 2)");
  exec(L"UPDATE pl_ListaPlac SET lp_StatusImportu=3, lp_StatusImportuSkladek=1 WHERE lp_Id=1");
  LONG state = -1;
  Variant document;
  EXPECT_EQ(docs->GetImportState(nullptr, 106, Variant(int32_t{1}), &state, &document), S_OK);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(document.to_long(), 70);
  Variant none;
  EXPECT_EQ(docs->GetImportState(nullptr, 111, Variant(int32_t{1}), &state, &none), S_OK);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(none.vt, VT_NULL);
  EXPECT_EQ(docs->GetImportState(nullptr, 106, Variant(int32_t{1}), &state, nullptr), S_OK);

  state = -1;
  EXPECT_EQ(docs->GetImportState(nullptr, 106, Variant(int32_t{9}), &state, nullptr), IMP_E_NO_STATE);
  EXPECT_EQ(state, -1);
  EXPECT_EQ(docs->GetImportState(nullptr, 106, Variant(L"1"), &state, nullptr), E_FAIL);

  // A list object that was not read answers through the data factory.
  ComPtr<IDokImportowalny> fresh;
  ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, iid_of<IDokImportowalny>(), fresh.put_void()),
            S_OK);
  EXPECT_EQ(fresh->GetImportState(provider(), 111, Variant(int32_t{1}), &state, nullptr), S_OK);
  EXPECT_EQ(state, 1);
}

TEST_F(ListHandOver, BookingDataSumThePayoutsOfTheListAskedFor) {
  employee(1, L"Nowak", L"Jan");
  contract(10, 1, day(2023, 1, 1));
  payout(100, 1, 10);
  payout(101, 1, 10);
  payout(102, 2, 10);
  exec(L"UPDATE pl_Wyplata SET wyp_BruttoDuze=5000, wyp_BrZasilkiZUS=300, wyp_NeDoplaty=20, wyp_ZUSFirma=1000");
  exec(L"UPDATE pl_Wyplata SET wyp_BruttoDuze=2000.5 WHERE wyp_Id=101");
  exec(L"UPDATE pl_ListaPlac SET lp_IdKategorii=7, lp_DataZUS='2024-03-15', lp_DataWyplaty='2024-02-29' WHERE lp_Id=1");
  ComPtr<ILP_DaneKastela> bookings = item.query<ILP_DaneKastela>();
  ASSERT_TRUE(bookings);
  DATE month = 0, paid = 0, zus = 0;
  CY amount{};
  Variant category;
  ASSERT_EQ(bookings->GetBookingGross(provider(), 1, &month, &paid, &amount, &category, nullptr), S_OK);
  EXPECT_EQ(month, day(2024, 2, 1));
  EXPECT_EQ(paid, day(2024, 2, 29));
  EXPECT_EQ(amount.int64, (4720 + 1720.5) * 10000);
  EXPECT_EQ(category.to_long(), 7);
  Variant noCategory;
  ASSERT_EQ(bookings->GetBookingEmployerZus(provider(), 2, &month, &paid, &zus, &amount, &noCategory, nullptr), S_OK);
  EXPECT_EQ(month, day(2024, 3, 1));
  EXPECT_EQ(amount.int64, 1000 * 10000);
  EXPECT_EQ(noCategory.vt, VT_NULL);
  ASSERT_EQ(bookings->GetBookingEmployerZus(provider(), 1, &month, &paid, &zus, &amount, &category, nullptr), S_OK);
  EXPECT_EQ(zus, day(2024, 3, 15));
  EXPECT_EQ(amount.int64, 2000 * 10000);

  // A list without payouts has nothing to book.
  list(3, day(2024, 4, 1), true, false);
  month = -1;
  EXPECT_EQ(bookings->GetBookingGross(provider(), 3, &month, &paid, &amount, &category, nullptr), db::ADO_E_BOFEOF);
  EXPECT_EQ(month, -1);
  EXPECT_EQ(bookings->GetBookingTaxAdvances(provider(), 1, &month, &paid, &zus, &amount, &category, nullptr),
            E_NOTIMPL);
  EXPECT_EQ(bookings->GetBookingGross(nullptr, 1, &month, &paid, &amount, &category, nullptr), E_POINTER);
}

}  // namespace
