/*
 * Merges the selected positions that go to the same payee and account into one working row, and
 * takes such a merge apart again. The member recordset keeps all rows and records the merge only
 * in IdGrupy, while the working recordset loses the joined rows and gets their sum. Because the
 * members keep their own amounts and titles, unmerging can rebuild the working rows from them.
 * Both directions end by recomputing the selected total.
 */
#include "payroll/bank/positions.h"
#include "payroll/bank/progress_steps.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"

namespace payroll::bank {

using com::Variant;

namespace {

// The order of the tests matters: a null pointer or a closed recordset is ruled out before the row
// count is asked for.
bool NotEmpty(db::Recordset* rs) { return rs && rs->State() != 0 && rs->RecordCount() > 0; }

// The same type and value; two empty values are equal.
bool Same(const Variant& a, const Variant& b) {
  // Two rows without an account thus count as having the same one, while a missing account never
  // equals a present one.
  if (a.is_empty_or_null() || b.is_empty_or_null()) return a.is_empty_or_null() && b.is_empty_or_null();
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_BOOL: return (a.boolVal != VARIANT_FALSE) == (b.boolVal != VARIANT_FALSE);
    case VT_I4: return a.lVal == b.lVal;
    case VT_I2: return a.iVal == b.iVal;
    default: return a.to_wstring() == b.to_wstring();
  }
}

// NULL and values of other types count as not selected.
bool True(const Variant& v) { return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE; }

Variant Get(db::Recordset* rs, const wchar_t* name) { return rs->Fields()->Item(name)->Value(); }
// Commits the single field at once; the merge loop writes fields directly where several belong to
// one Update.
void Set(db::Recordset* rs, const wchar_t* name, const Variant& v) {
  rs->Fields()->Item(name)->Value(v);
  rs->Update();
}

}  // namespace

void CDopisywanieOperBankDlg::ApplyMergeOption() {
  if (!NotEmpty(members_.get())) return;
  // The option follows the check box only when there are members; without them it keeps its former
  // value.
  mergeOption_ = mergeChecked_ ? 1 : 0;
  if (mergeOption_) MergePositions();
  else UnmergePositions();
}

HRESULT CDopisywanieOperBankDlg::MergePositions() {
  db::Recordset* m = members_.get();
  db::Recordset* w = working_.get();
  return com::guard([&]() -> HRESULT {
    // The loop compares a row only with the one before it, so equal payees and accounts must be
    // adjacent. Wybrany comes last in the key so that the selected rows of one pair also stand
    // together.
    m->Sort(L"pr_Id, rb_Id, Wybrany");
    if (!NotEmpty(m)) {
      m->Sort(L"");
      return S_OK;
    }
    m->MoveFirst();
    const LONG n = m->RecordCount();
    const std::wstring what = selectionWay_ == 1 ? L"wypłat i rachunków." : rowKind_ == 1 ? L"rachunków." : L"wypłat.";
    ProgressSteps progress(instance_.get(), L"Scalanie " + what, L"Sortowanie.");
    if (!progress.ok()) {
      m->Sort(L"");
      return com::set_error_info(E_POINTER, L"the host gives no progress window", IID_NULL);
    }
    progress.Start(L"Scalanie...", n);
    const bool period = selectionWay_ == 1;
    LONG group = Get(m, L"IdPozycji").to_long();
    bool hasPayout = false, hasBill = false;
    // The group's first working row gets the title of its first member.
    auto startTitle = [&](LONG id) {
      // The flags describe the current group and are only ever raised by FormatDocumentReference,
      // so they have to be reset here. The search also makes the group's row current, which is the
      // row that function reads.
      hasPayout = hasBill = false;
      if (!period || FindInRs(w, L"IdPozycji", Variant(id)) != S_OK) return;
      std::wstring reference;
      FormatDocumentReference(hasPayout, hasBill, reference);
      Set(w, L"Tytulem", Variant(std::wstring(kMergedTitle) + L" " + reference));
    };
    startTitle(group);
    for (LONG i = 0; !m->EndOfFile(); ++i) {
      // Taken before MoveNext, since the test below compares the row just left with the one now
      // current.
      const Variant payee = Get(m, L"pr_Id"), account = Get(m, L"rb_Id"), chosen = Get(m, L"Wybrany");
      m->MoveNext();
      if (!m->EndOfFile()) {
        const LONG id = Get(m, L"IdPozycji").to_long();
        // Both neighbours must be selected. Three selected rows of 100, 50 and 25 for one payee
        // and account leave one working row of 175 under the first row's id.
        if (Same(Get(m, L"pr_Id"), payee) && Same(Get(m, L"rb_Id"), account) && True(Get(m, L"Wybrany")) &&
            True(chosen)) {
          Set(m, L"IdGrupy", Variant(group));
          if (FindInRs(w, L"IdPozycji", Variant(id)) == S_OK) {
            const Variant amount = Get(w, L"Kwota");
            std::wstring reference;
            // The title names at most one document of each kind. If the group began with a payout,
            // the first bill adds its reference and raises hasBill, after which later rows add
            // nothing.
            if (period && !(hasPayout && hasBill)) {
              const Variant kind = Get(w, L"WyplataTyp");
              if (kind.vt == VT_BOOL && (kind.boolVal != VARIANT_FALSE) != hasPayout)
                FormatDocumentReference(hasPayout, hasBill, reference);
            }
            // The amount and the reference had to be read before this, while the joined row was
            // still current.
            w->Delete();
            if (FindInRs(w, L"IdPozycji", Variant(group)) == S_OK) {
              // CY counts ten-thousandths in an integer, so the sum is exact: 100.00 is held as
              // 1000000. A NULL amount counts as zero.
              CY sum = Get(w, L"Kwota").is_empty_or_null() ? CY{} : Get(w, L"Kwota").to_cy();
              if (!amount.is_empty_or_null()) sum.int64 += amount.to_cy().int64;
              w->Fields()->Item(L"Kwota")->Value(Variant(sum));
              w->Fields()->Item(L"Scalone")->Value(Variant(true));
              if (period && !reference.empty())
                w->Fields()->Item(L"Tytulem")->Value(Variant(Get(w, L"Tytulem").to_wstring() + L" " + reference));
              w->Update();
            }
          }
        } else {
          // A different payee, account or an unselected row starts the next group, led by this
          // row's own id.
          group = id;
          startTitle(group);
        }
      }
      progress.Position(i);
    }
    progress.EndStep();
    m->Sort(L"");
    progress.EndStep();
    progress.Close();
    UpdateSelectedTotal();
    return S_OK;
  });
}

HRESULT CDopisywanieOperBankDlg::UnmergePositions() {
  db::Recordset* m = members_.get();
  db::Recordset* w = working_.get();
  return com::guard([&]() -> HRESULT {
    // Each member becomes its own group again, as it was when loaded.
    if (NotEmpty(m))
      for (m->MoveFirst(); !m->EndOfFile(); m->MoveNext()) Set(m, L"IdGrupy", Get(m, L"IdPozycji"));
    if (NotEmpty(w))
      for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext()) Set(w, L"Scalone", Variant(false));
    // Brings back the rows that the merge deleted, with the amounts and titles the members kept.
    com::throw_if_failed(ExCopyRsRecords(m, w, true));
    UpdateSelectedTotal();
    return S_OK;
  });
}

}  // namespace payroll::bank
