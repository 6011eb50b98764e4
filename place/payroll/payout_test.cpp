// The payout: creation from its parameters through the payout calculation,
// the list checks, the second main payout, the guards and the hand-over move.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/object/answers.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "varimo/rtinstance.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using com::ComPtr;
using com::Variant;

// A single main data set over pl_UmowaOPrace keyed by up_Id is enough here: the payout only has to
// find the contract's row, and the tests only have to learn which one it loaded.
const PTX_TABLE_DESCRIPTOR kContractSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Up", L"pl_UmowaOPrace", L"up_Id", nullptr, L"*", nullptr}};

// The employment contract as the payout reads it: its stored row.
class FixtureContract : public CComPtxObject {
 public:
  // Static because the payout creates the contract object itself through COM, so a test never
  // holds it. It keeps the key of the last row read by whichever object read it, and SetUp puts it
  // back to 0.
  static inline LONG loaded = 0;
  FixtureContract() { SetTableDescriptors(kContractSets, 1); }
  // Reads the key back from the loaded row instead of noting the requested id, so a value other
  // than 0 shows that the row was really read.
  HRESULT ReadData() override { return GetFieldLong(L"up_Id", &loaded); }
  HRESULT GetClassId(CLSID* c) override { return pavento::class_id(c, CLSID_CoUmowaOPrace); }
};

// Records what the payout asks of its calculation; `fail` fails Calculate.
class RecordingCalculation : public PayoutCalculation {
 public:
  // The calls in the order they came, with the stage as part of the text of a Calculate. Comparing
  // the whole vector checks order, number and stage together.
  std::vector<std::wstring> calls;
  // Only Calculate returns this. LoadRates and BuildRowsFromContract still succeed, so a failure
  // comes after rates and rows are in place.
  HRESULT fail = S_OK;
  LONG failContract = 0;  // 0: every contract
  // What the payout answered during the latest Calculate. These values stay 0 until that call, and
  // a failing call fills them too.
  LONG employee = 0;
  LONG contractId = 0;
  DATE pay = 0;
  HRESULT LoadRates(CCoWyplata&) override {
    calls.push_back(L"rates");
    return S_OK;
  }
  HRESULT BuildRowsFromContract(CCoWyplata&) override {
    calls.push_back(L"rows");
    return S_OK;
  }
  HRESULT Calculate(CCoWyplata& payout, LONG firstStage) override {
    calls.push_back(L"calculate " + std::to_wstring(firstStage));
    employee = payout.EmployeeId();
    pay = payout.PayDate();
    // The id comes from the shared static, so it is right only while the contract loaded last
    // belongs to this payout. A payout without a contract object gives 0.
    contractId = payout.Contract() ? FixtureContract::loaded : 0;
    // With failContract 0 each call fails. With failContract 11 a payout for contract 10 passes
    // and the one for 11 fails, which lets a test break one payout among several.
    if (FAILED(fail) && (!failContract || failContract == contractId))
      return com::set_error_info(fail, L"Nie można obliczyć wypłaty.");
    // CY counts ten-thousandths, so 1000 * 10000 is an amount of 1000.0000. The tests look for
    // this net in the table.
    return payout.PutFieldCurrency(L"wyp_Netto", CY{1000 * 10000});
  }
};

// The suite registers the two COM classes once. Each test then gets the current instance, the
// recording calculation, employee 1 with contract 10, and two lists of February 2024: list 1 is a
// main one paid on 10 March, list 2 an additional one. Neither list is approved.
class Payout : public PayrollFixture {
 protected:
  static void SetUpTestSuite() {
    PayrollFixture::SetUpTestSuite();
    // Registers the fixture's contract under the real class id, so that a payout asking COM for
    // its contract gets one that reports the row it read.
    cookies.push_back(com::register_class(CLSID_CoUmowaOPrace, {}, {}, [](REFIID riid, void** ppv) {
      return CPtxComObject<FixtureContract>::CreateInstance(nullptr, riid, ppv);
    }));
    cookies.push_back(com::register_class(CLSID_CoWyplata, {}, {}, [](REFIID riid, void** ppv) {
      return CreateWyplata(nullptr, riid, ppv);
    }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    // The vector is static and outlives the suite's run. Without clearing it, a repeated run would
    // revoke old cookies again.
    cookies.clear();
    PayrollFixture::TearDownTestSuite();
  }
  static inline std::vector<DWORD> cookies;

  void SetUp() override {
    PayrollFixture::SetUp();
    CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
    // The calculation is set for the whole process and points at a member of this fixture, so
    // TearDown has to take it away before the fixture is destroyed.
    SetPayoutCalculation(&calculation);
    FixtureContract::loaded = 0;
    employee(1, L"Nowak", L"Jan");
    contract(10, 1, day(2023, 1, 1));
    list(1, day(2024, 2, 1), true, false, day(2024, 3, 10));
    list(2, day(2024, 2, 1), false, false);
  }
  void TearDown() override {
    SetPayoutCalculation(nullptr);
    CRtInstance::SetInstance(nullptr);
    PayrollFixture::TearDown();
  }

  // Starts from E_UNEXPECTED so that a result never written cannot pass for the default S_OK. The
  // item is handed back after a failed creation too, and tests that expect a failure ignore it.
  ComPtr<IPtxItem> new_payout(LONG listId, LONG contractId, HRESULT expected = S_OK) {
    HRESULT hr = E_UNEXPECTED;
    auto item = vedor::payroll::testing::new_payout(provider(), listId, contractId, &hr);
    EXPECT_EQ(hr, expected);
    return item;
  }
  // The temporary interface pointers are released on return, so the reference is good only while
  // the caller keeps its item. The downcast holds only for items made by the registered payout
  // class.
  static CCoWyplata& object(IPtxItem* item) {
    return *static_cast<CCoWyplata*>(ComPtr<IWyplata>(ComPtr<IPtxItem>(item).query<IWyplata>()).get());
  }
  ComPtr<IPtxItem> load(LONG id) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
    return item;
  }
  RecordingCalculation calculation;
};

// List 1 is a main list, so the contract's rows are built between loading the rates and
// calculating. List 2 then shows the same creation without that step.
TEST_F(Payout, ANewPayoutTakesItsContextAndIsCalculatedFromStageZero) {
  auto item = new_payout(1, 10);
  EXPECT_EQ(calculation.calls, (std::vector<std::wstring>{L"rates", L"rows", L"calculate 0"}));
  EXPECT_EQ(calculation.employee, 1);
  EXPECT_EQ(calculation.contractId, 10);
  EXPECT_EQ(calculation.pay, day(2024, 3, 10));
  CCoWyplata& payout = object(item.get());
  EXPECT_TRUE(payout.MainList());
  // The two start values differ, so the comparison below cannot succeed when neither of them has
  // been written.
  LONG issuer = -1, stored = -2;
  instance->GetIssuerId(&issuer);
  ASSERT_EQ(payout.GetFieldLong(L"wyp_IdOsobyWyst", &stored), S_OK);
  EXPECT_EQ(stored, issuer);
  ASSERT_EQ(item->Save(), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac=1 AND wyp_IdUmowy=10"), 1);
  EXPECT_EQ(count(L"SELECT CAST(wyp_Netto AS INTEGER) FROM pl_Wyplata"), 1000);

  // On an additional list the contract's rows are not taken.
  calculation.calls.clear();
  auto extra = new_payout(2, 10);
  EXPECT_EQ(calculation.calls, (std::vector<std::wstring>{L"rates", L"calculate 0"}));
  EXPECT_EQ(extra->Save(), S_OK);
}

TEST_F(Payout, CreationFailsOnBadParametersClosedListsAndAFailedCalculation) {
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  // A bare number in place of the parameter object is refused by New itself.
  EXPECT_EQ(item->New(provider(), Variant(int32_t{1})), WYP_E_CREATION);

  list(3, day(2024, 2, 1), false, true);
  new_payout(3, 10, WYP_E_LIST_APPROVED);
  // Here the first state stays 0 and only the second, lp_StatusImportuSkladek, is 3. That alone
  // makes the list count as posted for a new payout.
  list_states(2, 0, 3);
  new_payout(2, 10, WYP_E_LIST_POSTED);
  // Both refusals come before LoadRates, so a closed list costs no calculation work.
  EXPECT_TRUE(calculation.calls.empty());

  calculation.fail = E_UNEXPECTED;
  new_payout(1, 10, E_UNEXPECTED);
  // With no calculation set, creation answers E_NOTIMPL instead of leaving a payout without
  // amounts.
  SetPayoutCalculation(nullptr);
  new_payout(1, 10, E_NOTIMPL);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
}

// Payout 100 already sits on main list 3 of the same month for the same contract. Creating another
// on main list 1 still works; the refusal comes only at Save.
TEST_F(Payout, ASecondMainPayoutOfTheMonthIsRefusedAndAnAdditionalOneIsNot) {
  list(3, day(2024, 2, 15), true, false);
  payout(100, 3, 10);
  auto item = new_payout(1, 10);
  EXPECT_EQ(item->Save(), WYP_E_SECOND_MAIN);
  EXPECT_EQ(object(item.get()).GetErrorText(0), kPayoutSecondMain);
  EXPECT_EQ(new_payout(2, 10)->Save(), S_OK);
  // Payout 100 and the additional one. The refused payout left no row.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 2);
  // A main payout of another month is not in the way.
  list(4, day(2024, 3, 1), true, false);
  EXPECT_EQ(new_payout(4, 10)->Save(), S_OK);
}

TEST_F(Payout, ANewPayoutNeedsItsContractInForceInTheListsMonth) {
  // The lists are of February 2024.
  struct Case {
    const char* name;
    DATE from;
    std::optional<DATE> to, ended;
    bool saved;
  };
  // The month runs from 1 to 29 February 2024, and one shared day is enough. A contract ending on
  // 31 January or starting on 1 March misses it by a day, while one ending on 10 February or
  // starting on the 20th overlaps. In the fourth case the contract has no end date, and the
  // termination on 15 January alone rules it out.
  const Case cases[] = {
      {"ended years before", day(2015, 1, 1), day(2015, 12, 31), {}, false},
      {"ended the month before", day(2023, 1, 1), day(2024, 1, 31), {}, false},
      {"starting the month after", day(2024, 3, 1), {}, {}, false},
      {"terminated the month before", day(2023, 1, 1), {}, day(2024, 1, 15), false},
      {"ending within the month", day(2023, 1, 1), day(2024, 2, 10), {}, true},
      {"starting within the month", day(2024, 2, 20), {}, {}, true},
  };
  LONG id = 20;
  for (const Case& c : cases) {
    contract(++id, 1, c.from, c.to, c.ended);
    // List 1 is main and list 2 additional, so the rule is shown to hold for both kinds. Creation
    // succeeds in each case, and only Save checks the dates.
    for (LONG listId : {1, 2}) {
      auto item = new_payout(listId, id);
      if (c.saved) {
        EXPECT_EQ(item->Save(), S_OK) << c.name;
      } else {
        EXPECT_EQ(item->Save(), E_FAIL) << c.name;
        EXPECT_EQ(object(item.get()).GetErrorText(0), kPayoutContractNotInForce) << c.name;
      }
    }
    exec(L"DELETE FROM pl_Wyplata");
  }
}

// The payouts are created while their lists are still open, then the lists are changed directly in
// the table. Save therefore has to look at the stored list again and cannot rely on what creation
// found.
TEST_F(Payout, SavingFailsWhenTheListWasApprovedOrDeletedMeanwhile) {
  auto item = new_payout(2, 10);
  exec(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona=1 WHERE lp_Id=2");
  EXPECT_EQ(item->Save(), E_FAIL);
  EXPECT_EQ(object(item.get()).GetErrorText(0), kPayoutListApproved);
  auto other = new_payout(1, 10);
  exec(L"DELETE FROM pl_ListaPlac WHERE lp_Id=1");
  EXPECT_EQ(other->Save(), E_FAIL);
  EXPECT_EQ(object(other.get()).GetErrorText(0), kPayoutListDeleted);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
}

TEST_F(Payout, GuardsFollowTheListsApprovalPostingAndHandOver) {
  payout(100, 2, 10);
  // State 0 needs no right, and states 1 and 4 can be edited with it. States 1 and 2 without it
  // are refused, while approval and state 3 refuse even a user who holds it.
  struct Case {
    bool approved;
    LONG state;
    bool right;
    HRESULT edit, remove;
  } cases[] = {
      {true, 0, true, WYP_E_EDIT_APPROVED, WYP_E_DELETE_APPROVED},
      {false, 3, true, WYP_E_EDIT_POSTED, WYP_E_DELETE_POSTED},
      {false, 0, false, S_OK, S_OK},
      {false, 1, true, S_OK, S_OK},
      {false, 4, true, S_OK, S_OK},
      {false, 1, false, S_FALSE, static_cast<HRESULT>(0x800413F4L)},
      {false, 2, false, S_FALSE, static_cast<HRESULT>(0x800413F4L)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.approved << " " << c.state << " " << c.right);
    hand_over_right(c.right);
    connection->Execute(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona=? WHERE lp_Id=2", {Variant(int32_t{c.approved})});
    list_states(2, c.state, 0);
    auto item = load(100);
    // S_FALSE is a success code, so the exact value is compared; a SUCCEEDED check would take the
    // refusal for a permission.
    EXPECT_EQ(item->CanEdit(), c.edit);
    const HRESULT remove = item->CanDelete();
    // In the table this code only marks the rows where deletion must fail; whichever error comes
    // back is accepted there.
    if (c.remove == static_cast<HRESULT>(0x800413F4L))
      EXPECT_LT(remove, 0);
    else
      EXPECT_EQ(remove, c.remove);
  }
}

TEST_F(Payout, WritingOrDeletingAPayoutMovesAHandedOverListToChanged) {
  payout(100, 2, 10);
  // The first state, 1, has to become 2 when the payout is written. The second, 3, is not a
  // handed-over state and has to stay, and it does not stop the edit.
  list_states(2, 1, 3);
  {
    auto item = load(100);
    ASSERT_EQ(item->Edit(), S_OK);
    object(item.get()).PutFieldCurrency(L"wyp_Netto", CY{5 * 10000});
    ASSERT_EQ(item->Save(), S_OK);
  }
  EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id=2"), 2);
  EXPECT_EQ(count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id=2"), 3);

  // Without follow-up updates the states stay.
  list_states(2, 1, 1);
  {
    auto item = load(100);
    // Turned off on this object before the edit. The payout loaded afterwards for the deletion has
    // follow-up updates again, and there both states go from 1 to 2.
    ASSERT_EQ(item->SetFollowUpUpdates(0), S_OK);
    ASSERT_EQ(item->Edit(), S_OK);
    ASSERT_EQ(item->Save(), S_OK);
  }
  EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id=2"), 1);

  {
    auto item = load(100);
    ASSERT_EQ(item->Delete(provider(), Variant(int32_t{100})), S_OK);
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
  EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id=2"), 2);
  EXPECT_EQ(count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id=2"), 2);
}

// Saving a main list creates a payout for each of the two contracts. An error in one of them
// becomes the result of the list's Save and undoes the list and the other payout as well.
TEST_F(Payout, ANewListMakesItsPayoutsAndAFailingOneTakesEverythingBack) {
  employee(2, L"Lis", L"Anna");
  contract(11, 2, day(2023, 1, 1));
  auto new_list = [&](const wchar_t* number) {
    HRESULT hr = E_UNEXPECTED;
    auto item = vedor::payroll::testing::new_list(provider(), day(2024, 3, 1), true, number, &hr);
    EXPECT_EQ(hr, S_OK);
    return item;
  };

  exec(L"DELETE FROM pl_ListaPlac");  // the list takes the next free id
  calculation.fail = E_UNEXPECTED;
  // Contract 10 would calculate without trouble, so the empty payout table below shows that one
  // failing contract is enough to take back everything.
  calculation.failContract = 11;
  EXPECT_EQ(new_list(L"LP/3/2024")->Save(), E_UNEXPECTED);
  EXPECT_EQ(calculation.contractId, 11);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Numer='LP/3/2024'"), 0);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);

  calculation.fail = S_OK;
  calculation.calls.clear();
  // The same number is used again, which also shows that the failed attempt left nothing behind to
  // collide with.
  ASSERT_EQ(new_list(L"LP/3/2024")->Save(), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata INNER JOIN pl_ListaPlac ON wyp_IdListyPlac=lp_Id "
                  L"WHERE lp_Numer='LP/3/2024' AND wyp_Netto=1000"),
            2);
  // One per contract: the rows are built from the contract for payouts made by a main list too.
  EXPECT_EQ(std::count(calculation.calls.begin(), calculation.calls.end(), L"rows"), 2);
}

}  // namespace
