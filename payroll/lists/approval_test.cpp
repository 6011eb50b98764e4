// Approval of a payroll list, its cancellation and the deletion of a list
// with its payouts and the accounting component's notices.
#include <algorithm>
#include <string>
#include <vector>

#include "host/accounting/accounting.h"
#include "host/instance.h"
#include "host/rights.h"
#include "payroll/lists/lists_testing.h"
#include "payroll/payout/faces.h"

namespace payroll::lists::testing {
namespace {

// Runs approval, cancellation and deletion against stored lists. The helpers write table rows by
// SQL, past the list object and its checks, so a test can set up the state it needs.
// FakePayout::deleted and the accounting failures are static state shared by the tests and are
// reset around each one.
class ListStanding : public ListFixture {
 protected:
  static void SetUpTestSuite() {
    ListFixture::SetUpTestSuite();
    cookies.push_back(register_fake_payout());
  }
  void SetUp() override {
    ListFixture::SetUp();
    FakePayout::deleted.clear();
    host::accounting::clear_failures();
  }
  void TearDown() override {
    // A failure armed by a test would otherwise outlive it, as no test disarms its own.
    host::accounting::clear_failures();
    ListFixture::TearDown();
  }

  // The assignments go into the statement as SQL, so text values bring their own quotes, as in
  // N'2/2024'.
  void set(LONG id, const std::wstring& assignments) {
    exec(L"UPDATE plb_ListaPlac SET " + assignments + L" WHERE lp_Id = " + std::to_wstring(id));
  }
  bool approved(LONG id) {
    return scalar(L"SELECT lp_Zatwierdzona FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id)).to_long() != 0;
  }
  void add_payout(LONG id, LONG list, LONG status = 0) {
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status) VALUES (?, ?, 1, ?)",
         {Variant(int32_t{id}), Variant(int32_t{list}), Variant(int32_t{status})});
  }
  LONG count(const std::wstring& sql) { return scalar(L"SELECT COUNT(*) " + sql).to_long(); }
  ComPtr<IListaPlacPQV> face() { return ComPtr<IListaPlacPQV>(static_cast<IListaPlacPQV*>(list().get())); }
  // Deletes the list of that id through a list object.
  HRESULT remove(LONG id, bool withPayouts) {
    auto l = list();
    HRESULT hr = l->GetItem()->Load(provider(), Variant(int32_t{id}));
    if (FAILED(hr)) return hr;
    // Set before Delete because the switch is state of this object, not an argument of the
    // deletion.
    l->put_UsuwajZWyplatami(withPayouts ? VARIANT_TRUE : VARIANT_FALSE);
    return l->GetItem()->Delete(provider(), Variant(int32_t{id}));
  }
  // One line per recorded call, with slot and arguments, so that one comparison covers count,
  // order and values. The record runs on until clear_calls, which the tests call first.
  std::wstring accounting_log() {
    std::wstring r;
    for (const hp::Call& call : hp::calls(CLSID_HostAccounting))
      r += std::to_wstring(call.slot) + L"(" + call.arguments + L")\n";
    return r;
  }
};

TEST_F(ListStanding, ApprovalSetsTheFlagOnceAndOnlyWithoutPayoutsOfAStatus) {
  const LONG id = stored_list(L"1/2024");
  const LONG paid = stored_list(L"2/2024");
  add_payout(1, paid, 1);
  EXPECT_EQ(face()->Zatwierdz(provider(), paid), LP_E_PAYOUTSWITHSTATUS);
  EXPECT_FALSE(approved(paid));

  EXPECT_EQ(face()->Zatwierdz(provider(), id), S_OK);
  EXPECT_TRUE(approved(id));
  // Approval takes an edit lock on the list; a row left here would block the next editor.
  EXPECT_EQ(lock_rows(), 0);
  EXPECT_EQ(face()->Zatwierdz(provider(), id), LP_E_APPROVED);

  EXPECT_EQ(face()->AnulujZatwierdzenie(provider(), id), S_OK);
  EXPECT_FALSE(approved(id));
  EXPECT_EQ(face()->AnulujZatwierdzenie(provider(), id), LP_E_NOTAPPROVED);
  // The edit lock was given back: the list opens for editing again.
  auto l = list();
  ASSERT_EQ(l->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
  EXPECT_EQ(l->GetItem()->Edit(), S_OK);
}

TEST_F(ListStanding, ApprovalFailsWithTheValidationsCodeAndLeavesTheListUnapproved) {
  const LONG id = stored_list(L"1/2024");
  // Stored only so that its number is taken: the UPDATE below then gives the first list the same
  // one without passing the validation.
  stored_list(L"2/2024");
  set(id, L"lp_Numer = N'2/2024'");
  EXPECT_EQ(face()->Zatwierdz(provider(), id), LP_E_NUMBERNOTUNIQUE);
  EXPECT_FALSE(approved(id));
  EXPECT_EQ(lock_rows(), 0);
}

TEST_F(ListStanding, ApprovalAndCancellationAskTheirRightFirst) {
  const LONG id = stored_list(L"1/2024");
  // This payout alone would end the approval with LP_E_PAYOUTSWITHSTATUS, so E_ACCESSDENIED shows
  // that the right is asked before the payouts are looked at.
  add_payout(1, id, 1);
  refuse(0, kApproveRight);
  // The host refuses with E_ACCESSDENIED, returned unchanged.
  EXPECT_EQ(face()->Zatwierdz(provider(), id), E_ACCESSDENIED);
  set(id, L"lp_Zatwierdzona = -1");
  EXPECT_EQ(face()->AnulujZatwierdzenie(provider(), id), E_ACCESSDENIED);
  EXPECT_TRUE(approved(id));
}

TEST_F(ListStanding, CancellationRefusesAPostedPartFirstAndAsksForAHandedOverOne) {
  struct Case {
    const char* what;
    const wchar_t* state;
    bool refuseHandedOver;
    HRESULT result;
    bool approvedAfter;
  };
  // The second case pins the order: an unapproved list with a posted part gives the posted code,
  // not LP_E_NOTAPPROVED. Status 3 refuses outright, 4 depends on the right, and 5 passes even
  // with the right refused.
  const Case cases[] = {
      {"not approved", L"lp_Zatwierdzona = 0", false, LP_E_NOTAPPROVED, false},
      {"posted, not approved", L"lp_Zatwierdzona = 0, lp_StatusKsiegowyLP = 3", false, LP_E_POSTEDCANCEL, false},
      {"posted", L"lp_Zatwierdzona = -1, lp_StatusKsiegowyZaliczki = 3", false, LP_E_POSTEDCANCEL, true},
      {"handed over, right refused", L"lp_Zatwierdzona = -1, lp_StatusKsiegowySkladki = 4", true, host::HOST_E_REFUSED,
       true},
      {"handed over, right given", L"lp_Zatwierdzona = -1, lp_StatusKsiegowySkladki = 4", false, S_OK, false},
      {"status 5 asks nothing", L"lp_Zatwierdzona = -1, lp_StatusKsiegowySkladki = 5", true, S_OK, false},
  };
  LONG n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the refusal of the case before; without this the case "right given" would still be
    // refused.
    exec(L"DELETE FROM host_Uprawnienie");
    if (c.refuseHandedOver) refuse(0, kHandedOverRight);
    // A new list with a number of its own per case, since two lists may not share a number.
    const LONG id = stored_list(std::to_wstring(++n).c_str());
    set(id, c.state);
    EXPECT_EQ(face()->AnulujZatwierdzenie(provider(), id), c.result);
    EXPECT_EQ(approved(id), c.approvedAfter);
  }
}

TEST_F(ListStanding, TheDeleteGuardWeighsPayoutsApprovalAndAccounting) {
  struct Case {
    const char* what;
    const wchar_t* state;
    bool payouts, withPayouts, refuseHandedOver;
    HRESULT result;
  };
  // The second case has no payouts at all: asking for their deletion is enough to refuse an
  // approved list, while the first shows that the approval alone is not.
  const Case cases[] = {
      {"approved, no payouts", L"lp_Zatwierdzona = -1", false, false, false, S_OK},
      {"approved, with payouts asked", L"lp_Zatwierdzona = -1", false, true, false, LP_E_APPROVEDDELETE},
      {"payouts without the switch", L"lp_Zatwierdzona = 0", true, false, false, E_FAIL},
      {"posted", L"lp_StatusKsiegowySkladki = 3", false, false, false, LP_E_POSTEDDELETE},
      {"handed over, right refused", L"lp_StatusKsiegowyLP = 1", false, false, true, host::HOST_E_REFUSED},
      {"handed over, right given", L"lp_StatusKsiegowyLP = 2", false, false, false, S_OK},
  };
  LONG n = 0, payout = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(L"DELETE FROM host_Uprawnienie");
    if (c.refuseHandedOver) refuse(0, kHandedOverRight);
    const LONG id = stored_list(std::to_wstring(++n).c_str());
    set(id, c.state);
    // Ids run on over the cases, as payouts of a refused deletion stay stored.
    if (c.payouts) add_payout(++payout, id);
    EXPECT_EQ(remove(id, c.withPayouts), c.result);
    EXPECT_EQ(count(L"FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id)), c.result == S_OK ? 0 : 1);
  }
}

TEST_F(ListStanding, DeletingWithPayoutsDeletesThemNewestFirstAndTellsTheAccounting) {
  const LONG id = stored_list(L"1/2024");
  const LONG other = stored_list(L"2/2024");
  // Stored out of order so that 5, 4, 3 can come only from sorting by id, not from the order of
  // insertion or its reverse.
  for (LONG p : {3, 5, 4}) add_payout(p, id);
  // Has the highest id, so it would come first in the log if the payout's list were ignored.
  add_payout(9, other);
  for (LONG kind : {kDocPayrollWages, kDocPayrollContributions, kDocPayrollAdvances})
    exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_IdDokImport, dkr_TypDokImport) VALUES (?, ?, ?)",
         {Variant(int32_t{kind}), Variant(int32_t{id}), Variant(int32_t{kind})});
  hp::clear_calls();

  ASSERT_EQ(remove(id, true), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(FakePayout::deleted, (std::vector<LONG>{5, 4, 3}));
  EXPECT_EQ(count(L"FROM plb_Wyplata"), 1);
  EXPECT_EQ(count(L"FROM plb_ListaPlac"), 1);
  const std::wstring lid = std::to_wstring(id);
  EXPECT_EQ(accounting_log(), L"83(" + lid + L", 106)\n83(" + lid + L", 111)\n83(" + lid + L", 545)\n");
  // Counts only documents still tied to an import, so it holds whether the rows are gone or just
  // their reference.
  EXPECT_EQ(count(L"FROM dkr__Dokument WHERE dkr_IdDokImport IS NOT NULL"), 0);
}

TEST_F(ListStanding, APayoutLockedElsewhereStopsTheDeletionAndNothingIsDeleted) {
  const LONG id = stored_list(L"1/2024");
  for (LONG p : {1, 2, 3}) add_payout(p, id);
  // The second to be deleted is open for editing.
  ComPtr<FakePayout> open(new CPtxComObject<FakePayout>());
  ASSERT_EQ(open->GetItem()->Load(provider(), Variant(int32_t{2})), S_OK);
  ASSERT_EQ(open->GetItem()->Edit(), S_OK);
  ASSERT_EQ(lock_rows(), 1);
  hp::clear_calls();

  EXPECT_EQ(remove(id, true), LP_E_PAYOUTLOCKED);
  // The vector is outside the transaction: payout 3 was deleted before payout 2 failed, and the
  // rollback that brings its row back leaves this entry.
  EXPECT_EQ(FakePayout::deleted, (std::vector<LONG>{3}));
  EXPECT_EQ(count(L"FROM plb_Wyplata"), 3);
  EXPECT_EQ(count(L"FROM plb_ListaPlac"), 1);
  // The accounting is told only after the payouts are gone, so a stop among them sends nothing.
  EXPECT_EQ(accounting_log(), L"");
  // The list's own lock went with the failed deletion.
  EXPECT_EQ(lock_rows(), 1);
  open->GetItem()->CancelEdit();
  EXPECT_EQ(remove(id, true), S_OK);
  EXPECT_EQ(count(L"FROM plb_Wyplata"), 0);
  EXPECT_EQ(lock_rows(), 0);
}

TEST_F(ListStanding, AFailingAccountingNoticeEndsTheNoticesAndFailsTheDeletion) {
  const LONG id = stored_list(L"1/2024");
  // Contributions are the second of three notices: 106 goes through, 111 fails and 545 is not
  // sent.
  host::accounting::fail_kind(kDocPayrollContributions, E_UNEXPECTED);
  hp::clear_calls();
  EXPECT_EQ(remove(id, false), E_UNEXPECTED);
  const std::wstring lid = std::to_wstring(id);
  EXPECT_EQ(accounting_log(), L"83(" + lid + L", 106)\n83(" + lid + L", 111)\n");
  // The deletion's transaction is rolled back: the list stays, unlocked.
  EXPECT_EQ(count(L"FROM plb_ListaPlac"), 1);
  EXPECT_EQ(lock_rows(), 0);
}

}  // namespace
}  // namespace payroll::lists::testing
