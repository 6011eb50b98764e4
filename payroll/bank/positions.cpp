/*
 * Creates the in-memory positions recordset, drives the two-step progress window and fills the
 * working recordset from queries. The public loaders check their input, choose the SQL and pass it
 * to Load, which turns each source row into one position and numbers it. Transfers shared among
 * several accounts go through Share, which carries the undistributed rest from row to row and so
 * depends on the order of the source rows. CopyWorkingToMembers then gives the merge its member
 * rows.
 */
#include "payroll/bank/positions.h"

#include <algorithm>
#include <cmath>

#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "payroll/bank/progress_steps.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"

namespace payroll::bank {

using com::ComPtr;
using com::Variant;

// Load writes these fields by name, so a renamed field must be changed there too. WyplataTyp and
// NumerDokumentu have to allow NULL because only a period load fills them.
const PositionField kPositionFields[22] = {
    {L"pr_Id", db::adInteger, 0, false},
    {L"Wybrany", db::adBoolean, 0, false},
    {L"Pracownik", db::adVarChar, 255, false},
    {L"Kwota", db::adCurrency, 0, true},
    {L"Tytulem", db::adVarChar, 255, false},
    {L"adr_Id", db::adInteger, 0, false},
    {L"adrh_Id", db::adInteger, 0, false},
    {L"rb_Id", db::adInteger, 0, true},
    {L"rbh_Id", db::adInteger, 0, true},
    {L"IdPozycji", db::adInteger, 0, false},
    {L"Typ", db::adInteger, 0, false},
    {L"Status", db::adVarChar, 255, false},
    {L"rb_Numer", db::adVarChar, 50, true},
    {L"BylOperBank", db::adBoolean, 0, false},
    {L"BylKW", db::adBoolean, 0, false},
    {L"BylDrukPrzelewu", db::adBoolean, 0, false},
    {L"IdGrupy", db::adInteger, 0, false},
    {L"Scalone", db::adBoolean, 1, false},
    {L"IdPozycjiDlaSkladnikaInst", db::adInteger, 0, false},
    {L"IdObiektu", db::adInteger, 0, false},
    {L"WyplataTyp", db::adBoolean, 0, true},
    {L"NumerDokumentu", db::adVarChar, 50, true},
};

ComPtr<db::Recordset> CreatePositionsRecordset() {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  // The cursor location and the fields must be set while the recordset is still closed. Open then
  // gets no query, as the rows live only in memory.
  rs->CursorLocation(db::adUseClient);
  for (const PositionField& f : kPositionFields)
    rs->Fields()->Append(f.name, f.type, f.size,
                         db::adFldUpdatable | (f.mayBeNull ? db::adFldMayBeNull | db::adFldIsNullable : 0));
  rs->Open();
  return rs;
}

// ---- progress ----------------------------------------------------------------

ProgressSteps::ProgressSteps(IUnknown* instance, const std::wstring& first, const std::wstring& second) {
  // Without a progress interface the object stays inert and its other methods return at once;
  // callers test ok() if they need the window.
  if (instance) progress_ = ComPtr<IUnknown>(instance).query<IPtxProgress>();
  if (!progress_) return;
  progress_->Open();
  progress_->SetStepText(com::Bstr(first));
  progress_->SetStepText(com::Bstr(second));
}

void ProgressSteps::Start(const wchar_t* caption, LONG maximum) {
  if (!progress_ || closed_) return;
  progress_->SetCaption(com::Bstr(caption), 0);
  progress_->SetRange(com::Bstr(L""), 0, maximum);
}

void ProgressSteps::Position(LONG position) {
  if (progress_ && !closed_) progress_->SetPosition(position);
}

void ProgressSteps::EndStep() {
  // The first call ends the first step and the second call the second; further calls do nothing.
  if (!progress_ || closed_ || ended_ >= 2) return;
  if (ended_++ == 0) progress_->EndFirst();
  else progress_->EndSecond();
}

void ProgressSteps::Close() {
  // Ends whatever steps are still open first, so EndLast comes after both even when the work
  // stopped early. A repeated call has no effect.
  if (!progress_ || closed_) return;
  while (ended_ < 2) EndStep();
  progress_->EndLast();
  closed_ = true;
}

// ---- the dialog's state --------------------------------------------------------

ComPtr<db::Connection> CDopisywanieOperBankDlg::Connection() const {
  return pavento::RequireFactoryConnection(instance_.get(), pavento::ConnectionKind::kQuery);
}

namespace {

Variant Col(db::Recordset* rs, const wchar_t* name) { return rs->Fields()->Item(name)->Value(); }
// NULL reads as 0, so a missing flag or count acts as not set.
LONG Long(db::Recordset* rs, const wchar_t* name) {
  const Variant v = Col(rs, name);
  return v.is_empty_or_null() ? 0 : v.to_long();
}
CY Money(db::Recordset* rs, const wchar_t* name) {
  const Variant v = Col(rs, name);
  return v.is_empty_or_null() ? CY{} : v.to_cy();
}
// Changes the current row without committing it; Load calls Update once after all fields.
void Put(db::Recordset* rs, const wchar_t* name, const Variant& v) { rs->Fields()->Item(name)->Value(v); }
// An id column: NULL stays NULL.
Variant Id(db::Recordset* rs, const wchar_t* name) {
  const Variant v = Col(rs, name);
  return v.is_empty_or_null() ? Variant::null() : Variant(v.to_long());
}
// Keeps NULL for the nullable fields, whereas TextOr gives an empty string for those that must
// have a value.
Variant Text(db::Recordset* rs, const wchar_t* name) {
  const Variant v = Col(rs, name);
  return v.is_empty_or_null() ? Variant::null() : Variant(v.to_wstring());
}
std::wstring TextOr(db::Recordset* rs, const wchar_t* name) {
  const Variant v = Col(rs, name);
  return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
}

// The transfer of one source being split over its contract's rows.
struct Split {
  LONG id = 0;
  CY whole{}, remaining{}, sum{};
};

// The share of the current transfer row of the source.
CY Share(db::Recordset* rs, Split& split) {
  const LONG id = Long(rs, L"Id");
  const CY transfer = Money(rs, L"Przelew");
  // A source with one transfer row, or none, has nothing to divide and leaves the split state
  // alone.
  if (Long(rs, L"IlePrzelNaUmowie") <= 1) return transfer;
  // A new source id restarts the split, so the rows of one source must follow one another. If they
  // were interleaved, the remaining amount would start again at the whole transfer.
  if (id != split.id) split = {id, transfer, transfer, Money(rs, L"SumaProcentPrzelNaUmowie")};
  // The last row also absorbs the rounding of the earlier shares, so it has to come after them.
  if (Long(rs, L"OstatniPrzelew") != 0) {
    const CY rest = split.remaining;
    split.remaining = CY{};
    return rest;
  }
  CY share{};
  // Percents are relative to their sum; a sum of 0 gives no percent share.
  if (split.sum.int64 != 0)
    com::throw_if_failed(ScaleCurrency(&share, split.whole, Money(rs, L"Procent"), split.sum, 2));
  // For a transfer of 1000 with percents 30 and 50, the sum is 80: the first row takes 375, plus a
  // fixed amount of 50 makes 425, and the last row gets 575.
  share.int64 += Money(rs, L"Kwota").int64;
  // With only 300 left, a computed share of 425 becomes 300; a negative one becomes 0.
  share.int64 = std::clamp<int64_t>(share.int64, 0, split.remaining.int64);
  split.remaining.int64 -= share.int64;
  return share;
}

// The bits have the values of the dialog's modes: 5 sets BylKW and BylDrukPrzelewu and leaves
// BylOperBank false.
void PutBits(db::Recordset* target, LONG bits) {
  Put(target, L"BylKW", Variant((bits & 1) != 0));
  Put(target, L"BylOperBank", Variant((bits & 2) != 0));
  Put(target, L"BylDrukPrzelewu", Variant((bits & 4) != 0));
}

std::wstring PayoutTitle(db::Recordset* rs) {
  // Both stay -1 when the month is NULL or cannot be turned into a date, and the title then reads
  // "-1/-1". March 2024 gives "3/2024", without a leading zero.
  int month = -1, year = -1;
  const Variant m = Col(rs, L"lp_Miesiac");
  com::DateParts parts;
  if (!m.is_empty_or_null()) {
    Variant d;
    if (SUCCEEDED(m.change_type(VT_DATE, &d)) && com::parts_from_date(d.date, &parts)) month = parts.month, year = parts.year;
  }
  return L"wynagrodzenie za " + std::to_wstring(month) + L"/" + std::to_wstring(year) + L". LP-" +
         TextOr(rs, L"NumerLpLubRach") + L". UM-" + TextOr(rs, L"up_Numer") + L".";
}

// The next free position id of the recordset: 1 for an empty one.
LONG NextPositionId(db::Recordset* rs) {
  LONG next = 1;
  CBroRsPosKeeper keep(rs, 1);
  rs->Filter(Variant(L""));
  // Takes one more than the highest id and not the row count, since ids can have gaps: 1, 2 and 5
  // give 6.
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) next = std::max(next, Long(rs, L"IdPozycji") + 1);
  return next;
}

}  // namespace

HRESULT CDopisywanieOperBankDlg::Load(const std::wstring& sql, bool period, bool institutions,
                                      ProgressSteps* progress) {
  return com::guard([&]() -> HRESULT {
    // The query builders give an empty text for a mode they do not serve; that counts as nothing
    // to load, not as an error.
    if (sql.empty()) return S_OK;
    ComPtr<db::Connection> c = Connection();
    ComPtr<db::Recordset> source = db::Recordset::Create();
    source->CursorLocation(db::adUseClient);
    // The number of rows is not known until the query has run, so this step has a range of 0.
    if (progress) progress->Start(L"Pobieranie...", 0);
    const HRESULT opened = OpenRS(c.get(), source.get(), sql, db::adOpenStatic, db::adLockReadOnly);
    if (FAILED(opened)) return opened;
    if (progress) progress->EndStep();
    if (source->State() == 0) return S_OK;
    db::Recordset* w = working_.get();
    // Continues after the rows already present, so the employee and institution loads of one call
    // do not repeat an id.
    LONG counter = NextPositionId(w);
    const LONG rows = source->RecordCount();
    if (progress && rows > 0) progress->Start(L"Przetwarzanie...", rows);
    // Kept apart by kind because a bill and a payout may have the same Id, which Share would take
    // for one source.
    Split splits[2];  // bills, payouts
    LONG done = 0;
    for (source->MoveFirst(); !source->EndOfFile(); source->MoveNext()) {
      db::Recordset* s = source.get();
      w->AddNew();
      Put(w, L"pr_Id", Variant(Long(s, L"pr_Id")));
      Put(w, L"Wybrany", Variant(Long(s, L"pr_Wybrany") != 0));
      Put(w, L"Pracownik", Variant(TextOr(s, L"Odbiorca")));
      Put(w, L"adr_Id", Variant(Long(s, L"adr_Id")));
      Put(w, L"adrh_Id", Variant(Long(s, L"adrh_Id")));
      Put(w, L"rb_Id", Id(s, L"rb_Id"));
      Put(w, L"rbh_Id", Id(s, L"rbh_Id"));
      Put(w, L"rb_Numer", Text(s, L"rb_Numer"));
      Put(w, L"Status", Variant(TextOr(s, L"Status")));
      PutBits(w, Long(s, L"BylKWPrzelewWydruk"));
      Put(w, L"IdPozycji", Variant(counter));
      // Starts equal to IdPozycji, so a position forms a group of its own until it is merged.
      Put(w, L"IdGrupy", Variant(counter));
      Put(w, L"Scalone", Variant(false));
      if (institutions) {
        Put(w, L"Tytulem", Variant(TextOr(s, L"Tytulem")));
        Put(w, L"Kwota", Variant(Money(s, L"Kwota")));
        Put(w, L"Typ", Variant(kPayeeInstitution));
        Put(w, L"IdPozycjiDlaSkladnikaInst", Variant(Long(s, L"wyp_Id")));
        Put(w, L"IdObiektu", Variant(Long(s, L"wyps_Id")));
      } else {
        const bool payout = Long(s, L"Wyplata") == 1;
        Put(w, L"Tytulem", Variant(payout ? PayoutTitle(s) : TextOr(s, L"Tytulem")));
        // Cash mode takes the amount paid in hand and is not split. Share changes its state, so it
        // must run exactly once per source row.
        Put(w, L"Kwota", Variant(mode_ == kModeCash ? Money(s, L"DoReki") : Share(s, splits[payout ? 1 : 0])));
        Put(w, L"Typ", Variant(kPayeeEmployee));
        // Marks a position that pays no institution component; institution rows store the payout's
        // wyp_Id here.
        Put(w, L"IdPozycjiDlaSkladnikaInst", Variant(int32_t{-1}));
        Put(w, L"IdObiektu", Variant(Long(s, L"Id")));
        if (period) {
          Put(w, L"WyplataTyp", Variant(payout));
          Put(w, L"NumerDokumentu", Text(s, L"NumerLpLubRach"));
        }
      }
      w->Update();
      ++counter;
      if (progress) progress->Position(++done);
    }
    if (progress) progress->EndStep();
    return S_OK;
  });
}

HRESULT CDopisywanieOperBankDlg::LoadPayoutPositions(std::wstring_view ids) {
  // The list becomes part of the SQL text, so its form is checked before a query is built.
  if (!IsIdList(ids)) return com::set_error_info(E_INVALIDARG, L"the id list is not (id,id,...)", IID_NULL);
  const bool transfers = mode_ == kModeBank || mode_ == kModeTransfers;
  // The two restricting flags count only in mode 4. Mode 1 loads employees alone, mode 2 loads
  // employees and institutions, and mode 4 with both flags set loads nothing.
  if (!(mode_ == kModeTransfers && institutionsOnly_)) {
    const HRESULT hr = Load(BuildPayoutPositionsQuery(mode_, ids), false, false, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (transfers && !(mode_ == kModeTransfers && employeesOnly_))
    return Load(BuildInstitutionPositionsQuery(ids), false, true, nullptr);
  return S_OK;
}

HRESULT CDopisywanieOperBankDlg::LoadBillPositions(std::wstring_view ids) {
  if (!IsIdList(ids)) return com::set_error_info(E_INVALIDARG, L"the id list is not (id,id,...)", IID_NULL);
  return Load(BuildBillPositionsQuery(mode_, ids), false, false, nullptr);
}

HRESULT CDopisywanieOperBankDlg::LoadPositions() {
  // The two texts match the two steps that Load ends, the query and the processing of rows.
  ProgressSteps progress(instance_.get(), L"Pobieranie danych z bazy.", L"Przetwarzanie danych.");
  if (!progress.ok()) return com::set_error_info(E_POINTER, L"the host gives no progress window", IID_NULL);
  return Load(BuildPeriodPositionsQuery(first_, last_, mode_, withBills_, withPayouts_), true, false, &progress);
}

// Has to run before a merge, while the working recordset still has all its rows; merging deletes
// the joined ones.
HRESULT CDopisywanieOperBankDlg::CopyWorkingToMembers() { return ExCopyRsRecords(working_.get(), members_.get(), true); }

}  // namespace payroll::bank
