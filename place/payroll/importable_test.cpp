// The hand-over states of a payroll list and of a bill as the accounting
// module moves them, from one table of cases: the setters per part, the
// edit lock they respect, the import lock and the state with its accounting
// document; and the list's booking data.
#include <gtest/gtest.h>

#include "base/object/lock.h"
#include "place/payroll/civil_bill.h"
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

// What differs between the two documents the accounting module imports.
struct Document {
  const char* name;
  CLSID clsid;
  const wchar_t* table;
  const wchar_t* id;
  const wchar_t* firstState;
  const wchar_t* otherState;
  // Also tells SetUp which documents to create, and is the type under which the tests take
  // competing locks.
  LONG objectType;
  LONG kinds[3];  // the first part's kind, then two of the other part
};

// The kinds at index 1 and 2 differ but share otherState, so the tests can tell a state that
// belongs to the column from an accounting document that belongs to the exact kind.
const Document kDocuments[] = {
    {"list", CLSID_CoListaPlac, L"pl_ListaPlac", L"lp_Id", L"lp_StatusImportu", L"lp_StatusImportuSkladek",
     kListObjectType, {106, 111, 545}},
    {"bill", CLSID_CoRachunekDoUmowyCP, L"pl_RachunekDoUmowyCP", L"ru_Id", L"ru_StatusImportu",
     L"ru_StatusImportuSkladek", kBillObjectType, {104, 112, 547}},
};

// Documents 1 and 2 of each kind, and document 2 loaded.
class HandOver : public CalculatedPayrollFixture, public ::testing::WithParamInterface<Document> {
 protected:
  // Both branches end with documents 1 and 2 in the table; bills first need an employee and a
  // civil contract to belong to. Document 2 is loaded while most tests change document 1, which
  // shows that the setters follow the id passed and not the loaded object.
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    const Document& d = GetParam();
    if (d.objectType == kListObjectType) {
      list(1, day(2024, 2, 1), true, false);
      list(2, day(2024, 3, 1), true, false);
    } else {
      employee(1, L"Nowak", L"Jan");
      exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd) VALUES "
           L"(1, 1, N'UCP/1', 1000, 1, '2024-01-01')");
      bill(1, day(2024, 2, 10));
      bill(2, day(2024, 3, 10));
    }
    ASSERT_EQ(CoCreateInstance(d.clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->Load(provider(), Variant(int32_t{2})), S_OK) << com::take_error_description();
    docs = item.query<IDokImportowalny>();
    ASSERT_TRUE(docs);
  }
  // Both references are released before the base fixture is torn down, so that no document object
  // outlives what the base has set up.
  void TearDown() override {
    docs.reset();
    item.reset();
    CalculatedPayrollFixture::TearDown();
  }
  // Uses count() to read a single number, here the state itself and not a number of rows.
  LONG state(const wchar_t* column, LONG id) {
    const Document& d = GetParam();
    return count(std::wstring(L"SELECT ") + column + L" FROM " + d.table + L" WHERE " + d.id + L"=" +
                 std::to_wstring(id));
  }
  LONG first(LONG id) { return state(GetParam().firstState, id); }
  LONG other(LONG id) { return state(GetParam().otherState, id); }
  LONG kind(int n) const { return GetParam().kinds[n]; }
  ComPtr<IPtxItem> item;
  ComPtr<IDokImportowalny> docs;
};

// The generator names the instances "list" and "bill", so a failure shows the document by name and
// not by index.
INSTANTIATE_TEST_SUITE_P(Documents, HandOver, ::testing::ValuesIn(kDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps build on one another: the states left by one row are the start of the next. Posting
// with kind index 2, for instance, turns the second part from 1 to 3 while the first keeps the 4
// it got a step earlier.
TEST_P(HandOver, EachSetterMovesTheOnePartItsKindNames) {
  const Variant one(int32_t{1});
  struct Step {
    // A pointer to the interface method lets a row name its setter, so that one loop can run them
    // all.
    HRESULT (IDokImportowalny::*set)(IUnknown*, LONG, VARIANT);
    int kind;
    LONG first, other;
  } steps[] = {
      {&IDokImportowalny::SetTransferred, 0, 1, 0},
      {&IDokImportowalny::SetTransferred, 1, 1, 1},
      {&IDokImportowalny::SetImportPending, 0, 4, 1},
      {&IDokImportowalny::SetPosted, 2, 4, 3},
      {&IDokImportowalny::ClearImportState, 0, 0, 3},
      {&IDokImportowalny::SetPosted, 0, 3, 3},
      // The setters do not look at the state before.
      {&IDokImportowalny::SetTransferred, 0, 1, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(kind(s.kind));
    EXPECT_EQ((docs.get()->*s.set)(provider(), kind(s.kind), one), S_OK);
    EXPECT_EQ(first(1), s.first);
    EXPECT_EQ(other(1), s.other);
  }
  // The loaded document has not moved. Below, an id without a row changes nothing and is reported,
  // and an id passed as text is refused for its type even though it reads as a number.
  EXPECT_EQ(first(2), 0);
  EXPECT_EQ(docs->SetTransferred(provider(), kind(0), Variant(int32_t{9})), IMP_E_NOT_CHANGED);
  EXPECT_EQ(docs->SetPosted(provider(), kind(0), Variant(L"1")), E_INVALIDARG);
}

// Takes the lock of document 1 from outside first and expects the setters and the import lock to
// be refused with both states still 0. The second half edits document 2, whose lock belongs to the
// answering object itself, and there the same kind of change must pass.
TEST_P(HandOver, EverySetterWaitsForAnotherHoldersLockButNotTheDocumentsOwn) {
  const Variant one(int32_t{1});
  {
    // The inner block limits the life of this lock; the call after it has to succeed.
    CObjectLock other_;
    ASSERT_EQ(other_.Lock(provider(), GetParam().objectType, 1), S_OK);
    EXPECT_EQ(docs->SetPosted(provider(), kind(0), one), varimo::BRO_E_LOCKED);
    // The refusal must carry a text for the user besides its code.
    EXPECT_FALSE(com::take_error_description().empty());
    EXPECT_EQ(docs->SetImportPending(provider(), kind(1), one), varimo::BRO_E_LOCKED);
    EXPECT_EQ(docs->SetImportLock(provider(), kind(0), one, VARIANT_TRUE), varimo::BRO_E_LOCKED);
    // Handing over and clearing wait too: an edit in progress writes no state back.
    EXPECT_EQ(docs->SetTransferred(provider(), kind(0), one), varimo::BRO_E_LOCKED);
    EXPECT_EQ(docs->ClearImportState(provider(), kind(1), one), varimo::BRO_E_LOCKED);
    EXPECT_EQ(first(1), 0);
    EXPECT_EQ(other(1), 0);
  }
  // The temporary lock is given back: another holder can take it again.
  EXPECT_EQ(docs->SetPosted(provider(), kind(0), one), S_OK);
  CObjectLock again;
  EXPECT_EQ(again.Lock(provider(), GetParam().objectType, 1), S_OK);
  again.Unlock();

  // The document being edited holds its own lock: the accounting module posts it.
  ASSERT_EQ(item->Edit(), S_OK);
  EXPECT_EQ(docs->SetPosted(provider(), kind(1), Variant(int32_t{2})), S_OK);
  EXPECT_EQ(docs->SetTransferred(provider(), kind(0), Variant(int32_t{2})), S_OK);
  EXPECT_EQ(other(2), 3);
  EXPECT_EQ(first(2), 1);
  EXPECT_EQ(item->CancelEdit(), S_OK);
}

// The edit begins with both states at 0 and the hand-over sets 1 and 3 behind its back. A save
// that wrote back what it had read would restore the zeros. Instead the save turns the 1 into 2
// and leaves the 3.
TEST_P(HandOver, AnEditedDocumentsSaveLeavesAHandOverMadeMeanwhile) {
  ASSERT_EQ(item->Edit(), S_OK);
  EXPECT_EQ(docs->SetTransferred(provider(), kind(0), Variant(int32_t{2})), S_OK);
  EXPECT_EQ(docs->SetPosted(provider(), kind(1), Variant(int32_t{2})), S_OK);
  ASSERT_EQ(item->Save(), S_OK) << com::take_error_description();
  // The handed-over part becomes changed (1 to 2); the posted one stays.
  EXPECT_EQ(first(2), 2);
  EXPECT_EQ(other(2), 3);
}

// Follows one document through the switch. The first part goes from 0 to 5, refuses a second lock
// and returns to 0. Unlocking the second part fails because it is at 0 and not at 5; once handed
// over it is at 1, and locking it fails too and leaves the 1.
TEST_P(HandOver, TheImportLockSwitchesOnlyBetweenNothingAndLocked) {
  const Variant one(int32_t{1});
  EXPECT_EQ(docs->SetImportLock(provider(), kind(0), one, VARIANT_TRUE), S_OK);
  EXPECT_EQ(first(1), 5);
  EXPECT_EQ(docs->SetImportLock(provider(), kind(0), one, VARIANT_TRUE), IMP_E_NOT_CHANGED);
  EXPECT_EQ(docs->SetImportLock(provider(), kind(1), one, 0), IMP_E_NOT_CHANGED);
  EXPECT_EQ(docs->SetImportLock(provider(), kind(0), one, 0), S_OK);
  EXPECT_EQ(first(1), 0);
  EXPECT_EQ(docs->SetTransferred(provider(), kind(1), one), S_OK);
  EXPECT_EQ(docs->SetImportLock(provider(), kind(1), one, VARIANT_TRUE), IMP_E_NOT_CHANGED);
  EXPECT_EQ(other(1), 1);
  // A missing data factory is refused here as a bad argument, just as a text id is.
  EXPECT_EQ(docs->SetImportLock(nullptr, kind(0), one, VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(docs->SetImportLock(provider(), kind(0), Variant(L"1"), VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(docs->SetImportLock(provider(), kind(0), Variant(int32_t{9}), VARIANT_TRUE), IMP_E_NOT_CHANGED);
}

TEST_P(HandOver, TheStateComesWithTheAccountingDocumentOfThePart) {
  const Document& d = GetParam();
  // Three rows test both parts of the match. Document 70 has the right kind and id, 71 the same
  // kind but document 2, and 72 the same id but the third kind. Nothing is stored for the second
  // kind, though its state column is the one the third kind uses.
  connection->Execute(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_TypDokImport, dkr_IdDokImport) VALUES (70, ?, 1), "
                      L"(71, ?, 2), (72, ?, 1)",
                      {Variant(int32_t{kind(0)}), Variant(int32_t{kind(0)}), Variant(int32_t{kind(2)})});
  exec(std::wstring(L"UPDATE ") + d.table + L" SET " + d.firstState + L"=3, " + d.otherState + L"=1 WHERE " + d.id +
       L"=1");
  LONG got = -1;
  Variant document;
  // The null factory is enough because the loaded object reads through its own connection.
  EXPECT_EQ(docs->GetImportState(nullptr, kind(0), Variant(int32_t{1}), &got, &document), S_OK);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(document.to_long(), 70);
  Variant none;
  EXPECT_EQ(docs->GetImportState(nullptr, kind(1), Variant(int32_t{1}), &got, &none), S_OK);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(none.vt, VT_NULL) << "no accounting document of that kind";
  Variant third;
  EXPECT_EQ(docs->GetImportState(nullptr, kind(2), Variant(int32_t{1}), &got, &third), S_OK);
  EXPECT_EQ(third.to_long(), 72);
  // The accounting document is optional; a caller that wants just the state passes null.
  EXPECT_EQ(docs->GetImportState(nullptr, kind(0), Variant(int32_t{1}), &got, nullptr), S_OK);

  // The marker -1 shows that a failed read leaves the caller's state untouched.
  got = -1;
  EXPECT_EQ(docs->GetImportState(nullptr, kind(0), Variant(int32_t{9}), &got, nullptr), IMP_E_NO_STATE);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(docs->GetImportState(nullptr, kind(0), Variant(L"1"), &got, nullptr), E_FAIL);

  // An object that was not read answers through the data factory.
  ComPtr<IDokImportowalny> fresh;
  ASSERT_EQ(CoCreateInstance(d.clsid, nullptr, CLSCTX_ALL, iid_of<IDokImportowalny>(), fresh.put_void()), S_OK);
  EXPECT_EQ(fresh->GetImportState(provider(), kind(1), Variant(int32_t{1}), &got, nullptr), S_OK);
  EXPECT_EQ(got, 1);
}

// Booking data exist for the list alone, so these tests need no parameter. List 2 is the loaded
// one, and the queries for list 1 show that the id argument decides.
class ListHandOver : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    list(1, day(2024, 2, 1), true, false);
    list(2, day(2024, 3, 1), true, false);
    ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->Load(provider(), Variant(int32_t{2})), S_OK);
  }
  void TearDown() override {
    item.reset();
    PayrollFixture::TearDown();
  }
  ComPtr<IPtxItem> item;
};

// Gross for booking is the large gross less ZUS benefits plus net additions. Payout 100 gives 5000
// - 300 + 20 = 4720 and payout 101 gives 2000.5 - 300 + 20 = 1720.5, so list 1 books 6440.5.
// Payout 102 is on list 2 and must stay out of that sum.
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
  // List 2 has no category, and the answer must be a null and not 0.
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
  // The marker must survive, because a list without payouts is an error and the caller's values
  // are written only on success.
  month = -1;
  EXPECT_EQ(bookings->GetBookingGross(provider(), 3, &month, &paid, &amount, &category, nullptr), db::ADO_E_BOFEOF);
  EXPECT_EQ(month, -1);
  EXPECT_EQ(bookings->GetBookingTaxAdvances(provider(), 1, &month, &paid, &zus, &amount, &category, nullptr),
            E_NOTIMPL);
  EXPECT_EQ(bookings->GetBookingGross(nullptr, 1, &month, &paid, &amount, &category, nullptr), E_POINTER);
}

}  // namespace
