// The bill's guards, approval, markers, accounting statuses and deletion,
// and the bill made by its ProgID from the module.
#include <cstdlib>
#include <filesystem>

#include "base/object/sqlhelpers.h"
#include "payroll/bills/bills_testing.h"
#include "platform/settings/settings.h"

namespace payroll::bills::testing {
namespace {

// Covers what the bill allows in a given state: editing, deletion, approval and markers.
class BillGuards : public BillFixture {
 protected:
  // Writes straight to the table, past the bill's own rules, so a test can set up any state. The
  // assignments are pasted in as SQL, and the bill is loaded after the call.
  void set_row(LONG id, const std::wstring& assignments) {
    exec(L"UPDATE plb_RachunekDoUmowyCP SET " + assignments + L" WHERE ru_Id = " + std::to_wstring(id));
  }
};

// Each case sets the row, loads the bill anew and compares the edit answer, the notice and the
// delete answer. Approval and status 3 refuse both even with right 1027. Status 1 follows that
// right for both. Status 4 without the right blocks editing but not deletion, and status 5 blocks
// neither and gives no notice.
TEST_F(BillGuards, EditAndDeleteMatrix) {
  struct Case {
    const wchar_t* row;
    bool right1027;
    HRESULT canEdit;  // S_OK allows, S_FALSE refuses
    const wchar_t* notice;
    HRESULT canDelete;
  };
  const wchar_t* approved = L"Uwaga! Rachunek został zatwierdzony.";
  const wchar_t* handed = L"Uwaga! Rachunek został przekazany do księgowości.";
  const wchar_t* posted = L"Uwaga! Rachunek został zaksięgowany, nie można go edytować.";
  const wchar_t* sent = L"Uwaga! Rachunek został wysłany do księgowości.";
  const Case cases[] = {
      {L"ru_Zatwierdzony = 0", false, S_OK, L"", S_OK},
      {L"ru_Zatwierdzony = 1", true, S_FALSE, approved, RU_E_APPROVEDDELETE},
      {L"ru_StatusImportuRachunku = 1", true, S_OK, handed, S_OK},
      {L"ru_StatusImportuRachunku = 1", false, S_FALSE, handed, RU_E_HANDEDDELETE},
      {L"ru_StatusImportuZaliczek = 2", false, S_FALSE, handed, RU_E_HANDEDDELETE},
      // Posted in one part refuses whatever the others hold.
      {L"ru_StatusImportuRachunku = 1, ru_StatusImportuSkladek = 3", true, S_FALSE, posted, RU_E_POSTEDDELETE},
      {L"ru_StatusImportuSkladek = 3", true, S_FALSE, posted, RU_E_POSTEDDELETE},
      {L"ru_StatusImportuSkladek = 4", true, S_OK, sent, S_OK},
      {L"ru_StatusImportuSkladek = 4", false, S_FALSE, sent, S_OK},
      {L"ru_StatusImportuRachunku = 5", false, S_OK, L"", S_OK},
  };
  const LONG id = stored_bill(day(2024, 2, 12));
  for (const Case& c : cases) {
    // Clears the refusal an earlier case may have left, so that a case with the right is not
    // judged by the one before it.
    exec(L"DELETE FROM host_Uprawnienie");
    if (!c.right1027) refuse(0, kHandedOverRight);
    // A case names just the columns it changes, so the row goes back to unapproved with zero
    // statuses first. Otherwise the approval set by the second case would still refuse the third.
    set_row(id, L"ru_Zatwierdzony = 0, ru_StatusImportuRachunku = 0, ru_StatusImportuSkladek = 0, "
                L"ru_StatusImportuZaliczek = 0");
    set_row(id, c.row);
    auto b = loaded(id);
    EXPECT_EQ(b->GetItem()->CanEdit(), c.canEdit) << c.row << " " << c.right1027;
    EXPECT_EQ(b->m_strNoticeText, c.notice) << c.row;
    if (*c.notice) EXPECT_EQ(b->m_strNoticeCaption, L"Ostrzeżenie");
    EXPECT_EQ(b->GetItem()->CanDelete(), c.canDelete) << c.row << " " << c.right1027;
  }
}

// The steps build on each other: the other bill is approved, refused a second approval, then
// cancelled, posted and refused a cancel. Results are read by SQL because the object making the
// calls holds a different bill.
TEST_F(BillGuards, ApprovalWorksOnAnObjectOfItsOwn) {
  const LONG first = stored_bill(day(2024, 2, 12));
  const LONG other = stored_bill(day(2024, 2, 13));
  auto b = loaded(first);
  EXPECT_EQ(b->Zatwierdz(provider(), other), S_OK);
  EXPECT_EQ(scalar(L"SELECT ru_Zatwierdzony FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(other)).to_bool(), true);
  // The object it was asked through is left as it was.
  bool own = true;
  ASSERT_EQ(b->GetFieldBool(L"ru_Zatwierdzony", &own), S_OK);
  EXPECT_FALSE(own);
  EXPECT_EQ(b->GetState(), PTX_STATE_LOADED);
  EXPECT_EQ(scalar(L"SELECT ru_Zatwierdzony FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(first)).to_bool(), false);

  EXPECT_EQ(b->Zatwierdz(provider(), other), RU_E_APPROVED);
  // The first bill was not approved by the call above, which named the other one, so there is no
  // approval to cancel.
  EXPECT_EQ(b->AnulujZatwierdzenie(provider(), first), RU_E_NOTAPPROVED);
  EXPECT_EQ(b->AnulujZatwierdzenie(provider(), other), S_OK);
  EXPECT_EQ(scalar(L"SELECT ru_Zatwierdzony FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(other)).to_bool(), false);

  // A posted bill keeps its approval.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_Zatwierdzony = 1, ru_StatusImportuZaliczek = 3 WHERE ru_Id = " +
       std::to_wstring(other));
  // Status 3 in the tax advance alone is enough. The approval was set to 1 along with it, so the
  // answer comes from the posting and not from a missing approval.
  EXPECT_EQ(b->AnulujZatwierdzenie(provider(), other), RU_E_POSTEDCANCEL);

  // A bill in edit elsewhere is locked for the approval.
  auto editing = loaded(first);
  ASSERT_EQ(editing->GetItem()->Edit(), S_OK);
  EXPECT_EQ(b->Zatwierdz(provider(), first), varimo::BRO_E_LOCKED);
  // The lock has to go before the next step; a bill still locked would fail there too and hide
  // whether the right was asked for.
  ASSERT_EQ(editing->GetItem()->CancelEdit(), S_OK);

  // The host's refusal of the right comes back as it is.
  refuse(0, kApproveRight);
  // The bill is by now unapproved, unposted and unlocked, so the refused right is what is left to
  // stop the approval.
  const HRESULT hr = b->Zatwierdz(provider(), first);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(scalar(L"SELECT ru_Zatwierdzony FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(first)).to_bool(), false);
}

// With the host's switch refused, both directions fail and the flag stays 0. The query needs no
// WHERE because the test stores a single bill.
TEST_F(BillGuards, TheApprovalSwitchOfTheHost) {
  const LONG id = stored_bill(day(2024, 2, 12));
  refuse(1, kApproveSwitch);
  auto b = loaded(id);
  EXPECT_TRUE(FAILED(b->Zatwierdz(provider(), id)));
  EXPECT_TRUE(FAILED(b->AnulujZatwierdzenie(provider(), id)));
  EXPECT_EQ(scalar(L"SELECT ru_Zatwierdzony FROM plb_RachunekDoUmowyCP").to_bool(), false);
}

// Markers are bits gathered in one column. Setting 1, then 2, then 1 again gives 3, so repeating a
// marker does no harm and setting one keeps the others.
TEST_F(BillGuards, MarkersAreOnlyAdded) {
  auto b = loaded(stored_bill(day(2024, 2, 12)));
  VARIANT_BOOL exists = VARIANT_TRUE;
  // 3 is two bits together and not a kind of its own, so it is refused. The output starts as true
  // to show that a refusal still sets it to false.
  EXPECT_EQ(b->get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(&exists, 3), E_FAIL);
  EXPECT_EQ(exists, VARIANT_FALSE);
  EXPECT_EQ(b->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(8), E_FAIL);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  // A NULL column reads as no markers, and the first marker set starts from it as from 0.
  ASSERT_EQ(b->PutFieldVariant(L"ru_BylKWPrzelewWydruk", Variant::null()), S_OK);
  EXPECT_EQ(b->get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(&exists, kMarkCashDocument), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  ASSERT_EQ(b->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(kMarkCashDocument), S_OK);
  ASSERT_EQ(b->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(kMarkBankOperation), S_OK);
  ASSERT_EQ(b->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(kMarkCashDocument), S_OK);
  ASSERT_EQ(b->GetItem()->Save(), S_OK);
  EXPECT_EQ(scalar(L"SELECT ru_BylKWPrzelewWydruk FROM plb_RachunekDoUmowyCP").to_long(), 3);
  for (LONG kind : {kMarkCashDocument, kMarkBankOperation, kMarkTransferPrinted}) {
    EXPECT_EQ(b->get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(&exists, kind), S_OK);
    // The stored 3 holds bits 1 and 2, so 4, the transfer printout, is the one reported missing.
    EXPECT_EQ(exists, kind == kMarkTransferPrinted ? VARIANT_FALSE : VARIANT_TRUE) << kind;
  }
}

// Covers the three accounting statuses of a bill, how they move, and what deletion and later edits
// do to them.
class BillHandOver : public BillFixture {
 protected:
  // Reads without a WHERE, so the tests that call it keep one bill in the table.
  LONG status(const wchar_t* column) {
    return scalar(std::wstring(L"SELECT ") + column + L" FROM plb_RachunekDoUmowyCP").to_long();
  }
};

// Two walks move two status columns of the same row. Every step gives the call, its answer and the
// status read back from the table, so a refused step also proves that nothing was written.
TEST_F(BillHandOver, StatusesMoveOnlyFromTheStatesTheyMayLeave) {
  const LONG id = stored_bill(day(2024, 2, 12));
  auto b = bill();
  // A borrowed pointer: b owns the object and must outlive it.
  IDokImportowalny* d = b.get();
  const Variant vid(int32_t{id});
  enum Op { Transfer, Pending, Post, Clear, Lock, Unlock };
  struct Step {
    Op op;
    HRESULT result;
    LONG after;
  };
  // Walks the bill's own status from 0. Posting is refused at 0, a transfer gives 1, a second
  // transfer and a lock are refused at 1, and posting gives 3. From 3 neither a clear nor a
  // transfer leads out.
  const Step steps[] = {
      {Post, RU_E_STATUSNOTCHANGED, 0}, {Transfer, S_OK, 1},   {Transfer, RU_E_STATUSNOTCHANGED, 1},
      {Lock, RU_E_STATUSNOTCHANGED, 1}, {Post, S_OK, 3},       {Clear, RU_E_STATUSNOTCHANGED, 3},
      {Transfer, RU_E_STATUSNOTCHANGED, 3},
  };
  // Walks the tax advance, still 0 because the first walk used another column. A lock takes 0 to 5
  // and an unlock takes it back, and repeating either is refused. Pending gives 4, a transfer
  // takes 4 to 1 and a clear takes 1 to 0.
  const Step fresh[] = {
      {Lock, S_OK, 5}, {Lock, RU_E_STATUSNOTCHANGED, 5}, {Unlock, S_OK, 0}, {Unlock, RU_E_STATUSNOTCHANGED, 0},
      {Pending, S_OK, 4}, {Transfer, S_OK, 1}, {Clear, S_OK, 0},
  };
  auto run = [&](const Step& s, LONG kind) {
    switch (s.op) {
      case Transfer: return d->SetTransferred(provider(), kind, vid);
      case Pending: return d->SetImportPending(provider(), kind, vid);
      case Post: return d->SetPosted(provider(), kind, vid);
      case Clear: return d->ClearImportState(provider(), kind, vid);
      case Lock: return d->SetImportLock(provider(), kind, vid, VARIANT_TRUE);
      case Unlock: return d->SetImportLock(provider(), kind, vid, VARIANT_FALSE);
    }
    // Reached just for a value outside the enum; without it the lambda could end with no result.
    return E_UNEXPECTED;
  };
  int n = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(run(s, kDocBill), s.result) << "step " << n;
    EXPECT_EQ(status(L"ru_StatusImportuRachunku"), s.after) << "step " << n++;
  }
  n = 0;
  for (const Step& s : fresh) {
    EXPECT_EQ(run(s, kDocBillAdvance), s.result) << "fresh step " << n;
    EXPECT_EQ(status(L"ru_StatusImportuZaliczek"), s.after) << "fresh step " << n++;
  }
  // Neither walk named the contributions, so their column is still 0: a document kind moves its
  // own status and no other.
  EXPECT_EQ(status(L"ru_StatusImportuSkladek"), 0);
  // The ways to fail differ: an unknown document kind gives E_FAIL, a text id or a missing
  // provider E_INVALIDARG. An id with no row answers the same as a row in the wrong state.
  EXPECT_EQ(d->SetTransferred(provider(), 106, vid), E_FAIL);
  EXPECT_EQ(d->SetTransferred(provider(), kDocBill, Variant(L"1")), E_INVALIDARG);
  EXPECT_EQ(d->SetTransferred(nullptr, kDocBill, vid), E_INVALIDARG);
  EXPECT_EQ(d->SetTransferred(provider(), kDocBill, Variant(int32_t{id + 100})), RU_E_STATUSNOTCHANGED);
}

TEST_F(BillHandOver, ReadsTheStatusAndTheAccountingDocument) {
  const LONG id = stored_bill(day(2024, 2, 12));
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_StatusImportuSkladek = 1");
  // Kind 112 is the contributions, so this accounting document belongs to that part of the bill
  // and not to the bill itself.
  exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_IdDokImport, dkr_TypDokImport) VALUES (41, ?, 112)",
       {Variant(int32_t{id})});
  auto b = bill();
  LONG s = -1;
  Variant doc;
  // This object has no connection of its own, so it cannot do without the provider.
  EXPECT_EQ(b->GetImportState(nullptr, kDocBillContributions, Variant(int32_t{id}), &s, &doc), E_INVALIDARG);
  ASSERT_EQ(b->GetImportState(provider(), kDocBillContributions, Variant(int32_t{id}), &s, &doc), S_OK);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(doc.to_long(), 41);
  // The factory is not looked at when the object has its own connection.
  auto loadedBill = loaded(id);
  ASSERT_EQ(loadedBill->GetImportState(nullptr, kDocBill, Variant(int32_t{id}), &s, &doc), S_OK);
  EXPECT_EQ(s, 0);
  // The same bill id under kind 104 finds no document, because the lookup goes by id and kind
  // together.
  EXPECT_TRUE(doc.is_null());
  // The document output may be left out; the status output may not, as the E_INVALIDARG below
  // shows.
  EXPECT_EQ(loadedBill->GetImportState(nullptr, kDocBill, Variant(int32_t{id}), &s, nullptr), S_OK);
  EXPECT_EQ(loadedBill->GetImportState(nullptr, 1, Variant(int32_t{id}), &s, nullptr), E_FAIL);
  EXPECT_EQ(loadedBill->GetImportState(nullptr, kDocBill, Variant(int32_t{id}), nullptr, nullptr), E_INVALIDARG);
  // A missing row is an error and is not reported as status 0.
  EXPECT_EQ(loadedBill->GetImportState(nullptr, kDocBill, Variant(int32_t{id + 9}), &s, nullptr), RU_E_STATUSNOTREAD);
}

// A status change made through another object respects the lock of an open edit and leaves the row
// as it was.
TEST_F(BillHandOver, ABillInEditElsewhereIsNotChanged) {
  const LONG id = stored_bill(day(2024, 2, 12));
  auto editing = loaded(id);
  ASSERT_EQ(editing->GetItem()->Edit(), S_OK);
  auto b = bill();
  EXPECT_EQ(b->SetTransferred(provider(), kDocBill, Variant(int32_t{id})), varimo::BRO_E_LOCKED);
  EXPECT_EQ(status(L"ru_StatusImportuRachunku"), 0);
  // The object that holds the lock changes its own bill.
  EXPECT_EQ(editing->SetTransferred(provider(), kDocBill, Variant(int32_t{id})), S_OK);
  // Read while the edit is still open: the new status reaches the table at once and does not wait
  // for a save.
  EXPECT_EQ(status(L"ru_StatusImportuRachunku"), 1);
  ASSERT_EQ(editing->GetItem()->CancelEdit(), S_OK);
}

// First checks the marking alone, then a real deletion with the calls it makes to the accounting.
TEST_F(BillHandOver, DeletionMarksHandedOverPartsAndTellsTheAccounting) {
  const LONG id = stored_bill(day(2024, 2, 12));
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_StatusImportuRachunku = 1, ru_StatusImportuZaliczek = 4");
  auto b = loaded(id);
  // Status 1 becomes 2, while 4 is left alone.
  EXPECT_EQ(b->ResetTransferredStatuses(), S_OK);
  EXPECT_EQ(status(L"ru_StatusImportuRachunku"), 2);
  EXPECT_EQ(status(L"ru_StatusImportuZaliczek"), 4);
  // An object with no bill loaded has nothing to mark and answers 1, the value of S_FALSE.
  EXPECT_EQ(bill()->ResetTransferredStatuses(), 1);

  exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_IdDokImport, dkr_TypDokImport) VALUES (41, ?, 104)",
       {Variant(int32_t{id})});
  // Forgets the calls recorded so far, so that the list below holds those of the deletion alone.
  hp::clear_calls();
  ASSERT_EQ(b->GetItem()->Delete(provider(), Variant(int32_t{id})), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP").to_long(), 0);
  std::wstring told;
  for (const hp::Call& c : hp::calls(CLSID_HostAccounting)) told += std::to_wstring(c.slot) + L"(" + c.arguments + L") ";
  const std::wstring i = std::to_wstring(id);
  // The accounting is told once per part, in the order bill, contributions, tax advance. The
  // contributions are included although their status is 0.
  EXPECT_EQ(told, L"83(" + i + L", 104) 83(" + i + L", 112) 83(" + i + L", 547) ");
  // The accounting document outlives the bill but loses its link to it.
  EXPECT_TRUE(scalar(L"SELECT dkr_IdDokImport FROM dkr__Dokument").is_null());
}

TEST_F(BillHandOver, AnEditAfterTheHandOverMarksThePartsChanged) {
  const LONG id = stored_bill(day(2024, 2, 12));
  // Status 1 is the one an edit can change; 4 stands beside it to show that other states stay.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_StatusImportuRachunku = 1, ru_StatusImportuZaliczek = 4");
  // Approval and a marker keep the states.
  auto b = loaded(id);
  EXPECT_EQ(b->Zatwierdz(provider(), id), S_OK);
  EXPECT_EQ(b->AnulujZatwierdzenie(provider(), id), S_OK);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  ASSERT_EQ(b->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(kMarkTransferPrinted), S_OK);
  ASSERT_EQ(b->GetItem()->Save(), S_OK);
  // The second object below needs the bill free for its own edit, so this one gives up its edit
  // first.
  ASSERT_EQ(b->GetItem()->CancelEdit(), S_OK);
  EXPECT_EQ(status(L"ru_StatusImportuRachunku"), 1);
  // A changed amount does not.
  auto e = loaded(id);
  ASSERT_EQ(e->GetItem()->Edit(), S_OK);
  // zl counts in hundredths, so this is 500.00. Saving the new amount takes status 1 to 2 and
  // keeps 4, the same rule as in ResetTransferredStatuses.
  ASSERT_EQ(e->put_KwotaRachunku(zl(50000)), S_OK);
  ASSERT_EQ(e->GetItem()->Save(), S_OK);
  EXPECT_EQ(status(L"ru_StatusImportuRachunku"), 2);
  EXPECT_EQ(status(L"ru_StatusImportuZaliczek"), 4);
  EXPECT_EQ(scalar(L"SELECT ru_KwotaRachunku FROM plb_RachunekDoUmowyCP").to_cy(), zl(50000));
}

// The scripted answers fix both the number and the order of the questions. Every block loads the
// bill again, and no bill is deleted here since ConfirmDelete just returns the user's choice.
TEST_F(BillHandOver, TheDeleteQuestion) {
  const LONG id = stored_bill(day(2024, 2, 12));
  {
    // The only bill of the month and no payouts: the base's question.
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, L"Czy na pewno usunąć");
    EXPECT_EQ(loaded(id)->ConfirmDelete(nullptr), IDYES);
  }
  // A second bill in the same month brings up the Fundusz Pracy question, and status 4 on the
  // first adds the one about the hand-over.
  stored_bill(day(2024, 2, 20));
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_StatusImportuSkladek = 4 WHERE ru_Id = " + std::to_wstring(id));
  {
    ui::testing::ScriptedUser user;
    // A No to the first question ends the matter, so the second is not scripted.
    user.Answer(IDNO, L"Fundusz Pracy");
    EXPECT_EQ(loaded(id)->ConfirmDelete(nullptr), IDNO);
  }
  {
    ui::testing::ScriptedUser user;
    // A Yes leads on to the next question, and its No decides the result.
    user.Answer(IDYES, L"Fundusz Pracy").Answer(IDNO, L"przekazany do księgowości");
    EXPECT_EQ(loaded(id)->ConfirmDelete(nullptr), IDNO);
  }
}

// Goes from an unsaved bill to a stored one, because the amounts need a saved row while the
// employee does not.
TEST_F(BillHandOver, AmountsAndEmployeeForTheHost) {
  auto fresh = new_bill(day(2024, 2, 12));
  ComPtr<IUnknown> rs;
  EXPECT_EQ(fresh->PodajWartosc(rs.put()), E_FAIL);
  LONG employee = 0;
  // The employee is found through the contract, so an unsaved bill can answer. Once the contract
  // id is NULL the call fails and gives -1.
  EXPECT_EQ(fresh->PodajIdPracownika(&employee), S_OK);
  EXPECT_EQ(employee, 7);
  ASSERT_EQ(fresh->PutFieldVariant(L"ru_IdUmowy", Variant::null()), S_OK);
  EXPECT_EQ(fresh->PodajIdPracownika(&employee), E_INVALIDARG);
  EXPECT_EQ(employee, -1);

  const LONG id = stored_bill(day(2024, 2, 12));
  // Written directly to the row, so the sums below depend on these figures and not on a
  // calculation.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_ZUSEmer1Prac = 97.60, ru_ZUSRentPrac = 15, ru_ZUSChorPrac = 24.50, "
       L"ru_FP = 24.50, ru_WplataPodstPracodawcyPPK = 15, ru_WplataDodatkPracownikaPPK = 2.5, ru_BruttoDuze = 1000");
  auto b = loaded(id);
  ASSERT_EQ(b->PodajWartosc(rs.put()), S_OK);
  auto row = rs.query<db::Recordset>();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->RecordCount(), 1);
  // The employee's contributions are summed: 97.60 + 15 + 24.50 = 137.10. The PPK total below
  // joins the employer's 15 and the employee's additional 2.50 into 17.50.
  EXPECT_EQ(ReadRecordsetCurrency(row.get(), L"WartZUSPracownika"), zl(13710));
  EXPECT_EQ(ReadRecordsetCurrency(row.get(), L"WartFundPracowniczy"), zl(2450));
  EXPECT_EQ(ReadRecordsetCurrency(row.get(), L"WartPPKRazem"), zl(1750));
  EXPECT_EQ(ReadRecordsetCurrency(row.get(), L"WartBruttoDuze"), zl(100000));

  DATE issued = 0;
  CY gross{0};
  Variant category, address;
  ASSERT_EQ(b->GetBookingGross(provider(), id, &issued, &gross, &category, nullptr, &address), S_OK);
  EXPECT_EQ(issued, day(2024, 2, 12));
  EXPECT_EQ(gross, zl(100000));
  EXPECT_EQ(category.to_long(), 4);
  EXPECT_TRUE(address.is_empty_or_null());
  DATE advance = 0;
  // The address output may be null here, as may the reserved argument.
  EXPECT_EQ(b->GetBookingTaxAdvances(provider(), id, &issued, &advance, &gross, &category, nullptr, nullptr), S_OK);
  // A bill issued on 12 February 2024 has its tax advance dated the 20th of the following month.
  EXPECT_EQ(advance, day(2024, 3, 20));
  // The provider is required even though the object is loaded, unlike in GetImportState.
  EXPECT_EQ(b->GetBookingGross(nullptr, id, &issued, &gross, &category, nullptr, &address), E_INVALIDARG);
}

// The bill as the host reaches it: the module registered from its file.
class BillModule : public ::testing::Test {
 protected:
  // Builds the surroundings in order: a private home directory, the host's classes, the module,
  // the rows, and the host instance last. That instance opens the database as user 1, inserted a
  // few lines earlier.
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and dir is taken after the
    // call.
    std::string templ = (std::filesystem::temp_directory_path() / "bills-module-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    ::setenv("PAVENTO_HOME", dir.c_str(), 1);
    // The store is reset once the variable is set, so that settings from an earlier home are not
    // carried over.
    settings::reset_store();
    host::data::install();
    // The cookies are kept because TearDown needs them to revoke these classes.
    cookies = hp::register_payroll_classes();
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::register_rates_service());
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
    auto exec = [&](const wchar_t* sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); };
    // The least a bill needs: a user, an employee, and contract 3 that ties employee 7 to a
    // numbering.
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'a', N'A')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Jan', N'Kowalski')");
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_DataOd, ucp_IdNumeracji) VALUES "
         L"(3, 7, 2, '20240110', 10)");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  // Undoes the setup from the top down: the host goes first, then the class registrations. After
  // that COM may unload modules no longer in use, and the directory is removed last.
  void TearDown() override {
    instance.reset();
    for (DWORD c : cookies) com::revoke_class(c);
    CoFreeUnusedLibraries();
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  std::vector<DWORD> cookies;
  // Declared before connection, which is made from it; members are built in this order and
  // destroyed in reverse.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

// Uses the bill as a client would, through COM and its interfaces alone, from the ProgID to the
// saved row.
TEST_F(BillModule, MakesAndSavesABillByItsProgId) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Pavento.RachunekDoUmowyCPPQV.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoRachunekDoUmowyCPPQV);
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
  // The Variant is the id of the contract inserted in SetUp, and it comes back below as
  // ru_IdUmowy.
  ASSERT_EQ(item->New(provider, Variant(int32_t{3})), S_OK);
  auto bill = item.query<IRachunekDoUmowyCPPQV>();
  ASSERT_TRUE(bill);
  // CY counts in ten-thousandths, so 1000000 is 100.00.
  ASSERT_EQ(bill->put_KwotaRachunku(CY{1000000}), S_OK);
  ASSERT_EQ(item->Save(), S_OK);
  auto rs = connection->Execute(L"SELECT ru_IdUmowy, ru_KwotaRachunku, ru_Numer FROM plb_RachunekDoUmowyCP");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 3);
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_cy(), CY{1000000});
  // rfind from position 0 tests the start of the text: the first bill gets number 1, and what
  // follows the second slash is left open.
  EXPECT_EQ(rs->Fields()->Item(LONG{2})->Value().to_wstring().rfind(L"RACH/1/", 0), 0u);
  // The same object must also offer the interfaces the host uses for accounting, amounts, booking
  // and numbering.
  EXPECT_TRUE(item.query<IDokImportowalny>());
  EXPECT_TRUE(item.query<IRachunekDoUmowyCPKwota>());
  EXPECT_TRUE(item.query<IRachunek_DaneKastela>());
  EXPECT_TRUE(item.query<IDaneNumeracjiPQV>());
}

}  // namespace
}  // namespace payroll::bills::testing
