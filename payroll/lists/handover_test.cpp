// The accounting hand-over statuses of a payroll list, as the host's
// accounting drives them.
#include <string>

#include "payroll/lists/lists_testing.h"
#include "platform/com/error.h"

namespace payroll::lists::testing {
namespace {

// Calls the IDokImportowalny methods of a payroll list and then checks the stored result with
// plain SQL, so a wrong write cannot be hidden by the object's own reading. Most calls go through
// a fresh object with no list loaded, where the document id alone picks the row and provider()
// supplies the connection. Other tests load or edit a list first, since the object's own
// connection and edit lock change the path taken. Counting lock rows shows whether temporary locks
// were given back.
class Handover : public ListFixture {
 protected:
  // The column name is joined into the text because an SQL parameter cannot stand for a column.
  LONG status(LONG id, const wchar_t* column) {
    return scalar(L"SELECT " + std::wstring(column) + L" FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id))
        .to_long();
  }
  // The returned pointer has to hold its own reference, since fresh() lets go of the list pointer
  // as it returns.
  ComPtr<IDokImportowalny> face(const ComPtr<CCoListaPlacPQV>& l) {
    return ComPtr<IDokImportowalny>(static_cast<IDokImportowalny*>(l.get()));
  }
  ComPtr<IDokImportowalny> fresh() { return face(list()); }
  // The methods accept only a VT_I4 document id, which the 32-bit value gives.
  static Variant id(LONG v) { return Variant(int32_t{v}); }
};

// These four setters pass no required starting status, so 3, 1, 4 and 0 can follow one another
// directly. The accounting id may be null when only the status is wanted.
TEST_F(Handover, EachKindSetsItsOwnPartWhateverItWas) {
  const LONG l = stored_list(L"1");
  struct Case {
    LONG kind;
    const wchar_t* column;
  };
  for (const Case& c : {Case{kDocPayrollWages, L"lp_StatusKsiegowyLP"},
                        Case{kDocPayrollContributions, L"lp_StatusKsiegowySkladki"},
                        Case{kDocPayrollAdvances, L"lp_StatusKsiegowyZaliczki"}}) {
    SCOPED_TRACE(c.kind);
    auto f = fresh();
    ASSERT_EQ(f->SetPosted(provider(), c.kind, id(l)), S_OK);
    EXPECT_EQ(status(l, c.column), 3);
    ASSERT_EQ(f->SetTransferred(provider(), c.kind, id(l)), S_OK);  // from 3: not looked at
    EXPECT_EQ(status(l, c.column), 1);
    ASSERT_EQ(f->SetImportPending(provider(), c.kind, id(l)), S_OK);
    EXPECT_EQ(status(l, c.column), 4);
    LONG read = -1;
    ASSERT_EQ(f->GetImportState(provider(), c.kind, id(l), &read, nullptr), S_OK);
    EXPECT_EQ(read, 4);
    ASSERT_EQ(f->ClearImportState(provider(), c.kind, id(l)), S_OK);
    EXPECT_EQ(status(l, c.column), 0);
  }
  // One part changed at a time.
  ASSERT_EQ(fresh()->SetPosted(provider(), kDocPayrollContributions, id(l)), S_OK);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyLP"), 0);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyZaliczki"), 0);
  // Each write took a lock of its own on the list; none may remain once the calls have returned.
  EXPECT_EQ(lock_rows(), 0);
}

// Locking is allowed only from 0 and unlocking only from 5; any other starting status gives
// LP_E_STATUSNOTCHANGED and leaves the column alone. So unlocking at 0 and locking at 5 both fail,
// though the status is already the one asked for.
TEST_F(Handover, TheImportLockMovesOnlyBetweenNoneAndLocked) {
  const LONG l = stored_list(L"1");
  auto f = fresh();
  EXPECT_EQ(f->SetImportLock(provider(), kDocPayrollWages, id(l), VARIANT_FALSE), LP_E_STATUSNOTCHANGED);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyLP"), 0);
  ASSERT_EQ(f->SetImportLock(provider(), kDocPayrollWages, id(l), VARIANT_TRUE), S_OK);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyLP"), 5);
  EXPECT_EQ(f->SetImportLock(provider(), kDocPayrollWages, id(l), VARIANT_TRUE), LP_E_STATUSNOTCHANGED);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyLP"), 5);
  // VARIANT_TRUE is -1, so this passes 1. Any nonzero value means lock, hence the refusal at 5;
  // read as "not true", it would have unlocked the list.
  ASSERT_EQ(f->SetImportLock(provider(), kDocPayrollWages, id(l), VARIANT_TRUE + 2), LP_E_STATUSNOTCHANGED);
  ASSERT_EQ(f->SetImportLock(provider(), kDocPayrollWages, id(l), VARIANT_FALSE), S_OK);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyLP"), 0);
  // Status 1 is neither end of the lock's move, so a transferred part cannot be locked.
  exec(L"UPDATE plb_ListaPlac SET lp_StatusKsiegowyLP = 1");
  EXPECT_EQ(f->SetImportLock(provider(), kDocPayrollWages, id(l), VARIANT_TRUE), LP_E_STATUSNOTCHANGED);
  EXPECT_EQ(status(l, L"lp_StatusKsiegowyLP"), 1);
}

TEST_F(Handover, BadArgumentsAnotherKindAndAMissingListChangeNothing) {
  const LONG l = stored_list(L"1");
  auto f = fresh();
  LONG st = 0;
  Variant doc;
  const Variant text(L"1");
  // Arguments are checked before the kind and before any connection is sought. The id as text or
  // as a 16-bit integer is refused even where its value would fit, as neither is VT_I4.
  for (HRESULT hr : {f->SetTransferred(nullptr, kDocPayrollWages, id(l)), f->SetImportPending(nullptr, 106, id(l)),
                     f->SetPosted(nullptr, 106, id(l)), f->ClearImportState(nullptr, 106, id(l)),
                     f->SetImportLock(nullptr, 106, id(l), VARIANT_TRUE), f->SetPosted(provider(), 106, text),
                     f->SetPosted(provider(), 106, Variant(int16_t{1})), f->GetImportState(provider(), 106, text, &st, nullptr),
                     f->GetImportState(provider(), 106, id(l), nullptr, nullptr)})
    EXPECT_EQ(hr, E_INVALIDARG);
  // Kind 104 has no status column, which gives E_FAIL although the list exists and the other
  // arguments are good.
  for (HRESULT hr : {f->SetTransferred(provider(), 104, id(l)), f->SetImportPending(provider(), 104, id(l)),
                     f->SetPosted(provider(), 104, id(l)), f->ClearImportState(provider(), 104, id(l)),
                     f->SetImportLock(provider(), 104, id(l), VARIANT_TRUE),
                     f->GetImportState(provider(), 104, id(l), &st, &doc)})
    EXPECT_EQ(hr, E_FAIL);
  // No list has this id; writing and reading report it with different codes.
  EXPECT_EQ(f->SetPosted(provider(), 106, id(l + 7)), LP_E_STATUSNOTCHANGED);
  EXPECT_EQ(f->GetImportState(provider(), 106, id(l + 7), &st, &doc), LP_E_STATUSNOTREAD);
  for (const wchar_t* c : {L"lp_StatusKsiegowyLP", L"lp_StatusKsiegowySkladki", L"lp_StatusKsiegowyZaliczki"})
    EXPECT_EQ(status(l, c), 0);
  EXPECT_EQ(lock_rows(), 0);
}

// The contributions part has documents 40 and 30, stored in that order, so 30 must be picked as
// the lowest and not as the first. Document 20 is lower still but belongs to kind 106, the wages
// part, and must not be returned here.
TEST_F(Handover, TheStateNamesThePartsLowestAccountingDocument) {
  const LONG l = stored_list(L"1");
  exec(L"UPDATE plb_ListaPlac SET lp_StatusKsiegowySkladki = 3");
  for (LONG d : {40, 30})
    exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_IdDokImport, dkr_TypDokImport) VALUES (?, ?, 111)",
         {Variant(int32_t{d}), Variant(int32_t{l})});
  exec(L"INSERT INTO dkr__Dokument (dkr_Id, dkr_IdDokImport, dkr_TypDokImport) VALUES (20, ?, 106)",
       {Variant(int32_t{l})});
  // A fresh object with no connection of its own reads through the factory.
  auto f = fresh();
  LONG st = -1;
  Variant doc;
  ASSERT_EQ(f->GetImportState(provider(), kDocPayrollContributions, id(l), &st, &doc), S_OK);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(doc.vt, VT_I4);
  EXPECT_EQ(doc.to_long(), 30);
  // Cleared so that a leftover 30 cannot pass for a result of the next call.
  doc.clear();
  ASSERT_EQ(f->GetImportState(provider(), kDocPayrollAdvances, id(l), &st, &doc), S_OK);
  EXPECT_EQ(st, 0);
  // A part with no accounting document is no error: the call succeeds and the id is NULL.
  EXPECT_TRUE(doc.is_null());
  // A loaded list reads on its own connection.
  auto loaded = list();
  ASSERT_EQ(loaded->GetItem()->Load(provider(), id(l)), S_OK);
  doc.clear();
  // The null factory is accepted only because the loaded object already has a connection; a fresh
  // one would return E_INVALIDARG.
  ASSERT_EQ(face(loaded)->GetImportState(nullptr, kDocPayrollWages, id(l), &st, &doc), S_OK);
  EXPECT_EQ(doc.to_long(), 20);
}

TEST_F(Handover, AListEditedElsewhereRefusesAndItsOwnEditorWritesWithoutALock) {
  const LONG a = stored_list(L"1");
  const LONG b = stored_list(L"2");
  auto editor = list();
  ASSERT_EQ(editor->GetItem()->Load(provider(), id(a)), S_OK);
  ASSERT_EQ(editor->GetItem()->Edit(), S_OK);
  ASSERT_EQ(lock_rows(), 1);

  // Drops any earlier error text, so the description found below must come from the refused call.
  com::take_error_description();
  EXPECT_EQ(fresh()->SetPosted(provider(), kDocPayrollWages, id(a)), varimo::BRO_E_LOCKED);
  EXPECT_FALSE(com::take_error_description().empty());
  EXPECT_EQ(status(a, L"lp_StatusKsiegowyLP"), 0);
  // The editing object itself writes its own list.
  EXPECT_EQ(face(editor)->SetPosted(provider(), kDocPayrollWages, id(a)), S_OK);
  EXPECT_EQ(status(a, L"lp_StatusKsiegowyLP"), 3);
  // For another list it takes that list's lock: refused while B is edited.
  auto other = list();
  ASSERT_EQ(other->GetItem()->Load(provider(), id(b)), S_OK);
  ASSERT_EQ(other->GetItem()->Edit(), S_OK);
  // The editor's lock covers list A only and gives no right to B, which another object holds.
  EXPECT_EQ(face(editor)->SetPosted(provider(), kDocPayrollWages, id(b)), varimo::BRO_E_LOCKED);
  EXPECT_EQ(status(b, L"lp_StatusKsiegowyLP"), 0);
  other->GetItem()->CancelEdit();
  // With B free again, the editor takes B's lock for the write and releases it, leaving its own
  // lock on A in place.
  EXPECT_EQ(face(editor)->SetPosted(provider(), kDocPayrollWages, id(b)), S_OK);
  EXPECT_EQ(lock_rows(), 1);  // the editor's own
  editor->GetItem()->CancelEdit();
  EXPECT_EQ(lock_rows(), 0);
}

}  // namespace
}  // namespace payroll::lists::testing
