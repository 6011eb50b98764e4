/*
 * Keeps the choice of positions the same in two recordsets: working_ holds one row per position
 * and members_ the rows behind it, whose IdGrupy equals that position's IdPozycji. Selecting a
 * position writes the flag to both, and UpdateSelectedTotal sums the selected working rows
 * afterwards when asked. The rest names a row's document, empties both sets and stores the merge
 * option.
 */
#include "payroll/bank/positions.h"

#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "varimo/recordset.h"

namespace payroll::bank {

using com::Variant;

namespace {

bool HasRows(db::Recordset* rs) { return rs && rs->State() != 0 && rs->RecordCount() > 0; }

bool IsInteger(const Variant& v) { return v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I8; }

}  // namespace

// Without a value the flag is flipped. A row whose rb_Id is not an integer has no account and is
// left as it is; the message is spared when the caller was deselecting.
void CDopisywanieOperBankDlg::SelectPosition(LONG id, std::optional<VARIANT_BOOL> value) {
  db::Recordset* w = working_.get();
  db::Recordset* m = members_.get();
  CRecordsetBookmark keepWorking(w), keepMembers(m);
  com::guard([&]() -> HRESULT {
    if (FindInRs(w, L"IdPozycji", Variant(id)) != S_OK) return S_FALSE;
    if (!IsInteger(w->Fields()->Item(L"rb_Id")->Value())) {
      if (!value || *value != VARIANT_FALSE)
        ui::ShowMessageBox(owner_, kNoAccountMessage, kNoAccountCaption, MB_OK | MB_ICONERROR);
      return S_OK;
    }
    const Variant current = w->Fields()->Item(L"Wybrany")->Value();
    const bool chosen = value ? *value != VARIANT_FALSE : !(current.vt == VT_BOOL && current.boolVal != VARIANT_FALSE);
    w->Fields()->Item(L"Wybrany")->Value(Variant(chosen));
    w->Update();
    // Lifts the group filter however the loop ends, and before keepMembers, declared earlier, is
    // destroyed. The destructor must not throw, hence the catch.
    struct ClearFilter {
      db::Recordset* rs;
      ~ClearFilter() {
        try {
          rs->Filter(Variant(L""));
        } catch (const com::com_error&) {
        }
      }
    } clear{m};
    m->Filter(Variant(L"IdGrupy=" + std::to_wstring(id)));
    for (m->MoveFirst(); !m->EndOfFile(); m->MoveNext()) {
      m->Fields()->Item(L"Wybrany")->Value(Variant(chosen));
      m->Update();
    }
    return S_OK;
  });
}

void CDopisywanieOperBankDlg::UpdateSelectedTotal() {
  db::Recordset* w = working_.get();
  CRecordsetBookmark keep(w);
  CY sum{};
  com::guard([&]() -> HRESULT {
    if (!HasRows(w)) return S_OK;
    for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext()) {
      const Variant chosen = w->Fields()->Item(L"Wybrany")->Value();
      if (chosen.vt != VT_BOOL || chosen.boolVal == VARIANT_FALSE) continue;
      const Variant amount = w->Fields()->Item(L"Kwota")->Value();
      // Adds the scaled integers, so the sum is exact; an empty amount adds nothing.
      if (!amount.is_empty_or_null()) sum.int64 += amount.to_cy().int64;
    }
    return S_OK;
  });
  selectedTotal_ = sum;
}

void CDopisywanieOperBankDlg::FormatDocumentReference(bool& hasPayout, bool& hasBill, std::wstring& text) {
  com::guard([&]() -> HRESULT {
    db::Recordset* w = working_.get();
    const Variant kind = w->Fields()->Item(L"WyplataTyp")->Value();
    const Variant number = w->Fields()->Item(L"NumerDokumentu")->Value();
    if (kind.vt != VT_BOOL || number.vt != VT_BSTR) return S_FALSE;
    const bool payout = kind.boolVal != VARIANT_FALSE;
    // Number 12/2024 gives "LP-12/2024" for a payout and "Rachunek 12/2024" for a bill. Just the
    // matching flag is set, so a caller can gather both over several rows.
    text = (payout ? L"LP-" : L"Rachunek ") + number.to_wstring();
    (payout ? hasPayout : hasBill) = true;
    return S_OK;
  });
}

void CDopisywanieOperBankDlg::ClearPositions() {
  mergeOption_ = 0;
  mergeChecked_ = false;
  for (db::Recordset* rs : {working_.get(), members_.get()}) {
    com::guard([&]() -> HRESULT {
      // Rows hidden by a filter would survive the deletion.
      rs->Filter(Variant(L""));
      if (!HasRows(rs)) return S_OK;
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) rs->Delete();
      return S_OK;
    });
  }
}

int CDopisywanieOperBankDlg::SaveDlgCfg(CDlgCfgStream* stream) const {
  if (!stream) return 0;
  stream->WriteLong(mergeOption_);
  return 1;
}

int CDopisywanieOperBankDlg::LoadDlgCfg(CDlgCfgStream* stream, LONG) {
  if (!stream) return 0;
  LONG value = 0;
  if (stream->ReadLong(value)) {
    // Any stored value but 0 becomes 1; a failed read keeps the current option.
    mergeOption_ = value != 0 ? 1 : 0;
    mergeChecked_ = mergeOption_ != 0;
  }
  return 1;
}

}  // namespace payroll::bank
