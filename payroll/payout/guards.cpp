// The payout's answers to the base library: validation before a write, the
// edit and delete guards, the data callbacks of a write, an addition and a
// deletion, the payroll list's accounting status, and the SQL context of
// computed custom fields.
#include <optional>

#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "payroll/components/probes.h"
#include "payroll/payout/queries.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "varimo/recordset.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

// The refusals of CanEdit and CanDelete. The tests repeat these values, so a change has to be made
// in both places.
constexpr HRESULT kClosedMonthEdit = PAVENTO_HR(0x80040FDB);
constexpr HRESULT kApprovedListDelete = PAVENTO_HR(0x80040FDC);
constexpr HRESULT kBookedListDelete = PAVENTO_HR(0x80040FDD);
constexpr HRESULT kClosedMonthDelete = PAVENTO_HR(0x80040FDE);
constexpr HRESULT kLastPayoutCorrection = PAVENTO_HR(0x80041306);
constexpr HRESULT kNotLatestPayoutDelete = PAVENTO_HR(0x80041556);
constexpr HRESULT kNotLastPayoutEdit = PAVENTO_HR(0x80041557);

constexpr wchar_t kNegativePayout[] = L"Nie można zapisać ujemnej wypłaty.";

// The amount columns a stored payout must not hold below zero, with the
// editor page and control that show each.
struct AmountCheck {
  const wchar_t* column;
  LONG page, control;
};
// Page and control end up in the error's nTemplateId and nCtrlId: a wyp_BruttoMale of -1 reports
// 16643 and 2235.
constexpr AmountCheck kNonNegative[] = {
    {L"wyp_BruttoDuze", 16643, 2019},
    {L"wyp_PodstUbEmerRent", 16646, 2216},
    {L"wyp_PodstUbChorWyp", 16646, 2217},
    {L"wyp_BruttoMale", 16643, 2235},
    {L"wyp_PodstawaOpodatkowania", 16645, 2288},
    {L"wyp_PodstUbZdr", 16645, 2290},
    {L"wyp_PodstUbFEP", 16646, 2225},
    {L"wyp_PracownikOtrzymuje", 16644, 2018},
    {L"wyp_KwotaChorobowego", 30106, 2283},
    {L"wyp_KwotaUrlopowegoStale", 30106, 2343},
    {L"wyp_KwotaUrlopowegoZmienne", 30106, 2003},
    {L"wyp_KosztUzyskDeklRoczne", 30106, 2424},
    {L"wyp_PodstPPK", 2070, 2476},
    {L"wyp_WplataPodstPracodawcyPPK", 2070, 2478},
    {L"wyp_WplataDodatkPracodawcyPPK", 2070, 2480},
    {L"wyp_WplataPodstPracownikaPPK", 2070, 2482},
    {L"wyp_WplataDodatkPracownikaPPK", 2070, 2484},
};

// The warnings of the list states an edit meets, in the order they decide.
struct ListWarning {
  const wchar_t* text;
  HRESULT result;
};
constexpr ListWarning kApprovedWarning{L"Lista płac została zatwierdzona.", S_FALSE};
constexpr ListWarning kBookedWarning{L"Lista płac została zaksięgowana.", S_FALSE};
constexpr ListWarning kHandedOverWarning{L"Lista płac została przekazana do księgowości.", S_OK};

bool IsInteger(const Variant& v) { return v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I8; }

// Creates, runs and opens a settlement object for one employee; a failing step throws. Callers
// take a new one for each settlement call.
ComPtr<ITimeRecordsSettlement> OpenTimeRecords(IUnknown* provider, LONG employee) {
  ComPtr<ITimeRecordsSettlement> t;
  com::throw_if_failed(CoCreateInstance(CLSID_HostWorkCalendar, nullptr, 0x17, IID_ITimeRecordsSettlement, t.put_void()));
  com::throw_if_failed(OleRun(t.get()));
  com::throw_if_failed(t->Open(provider, employee));
  return t;
}

}  // namespace

// Gathers field errors in Errors() and returns them together at the end. A failed uniqueness check
// or field write ends it at once. A correction skips the uniqueness check and is stamped with the
// user and the time.
HRESULT CCoWyplataPQV::Validate() {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = CComPtxObjectPW::Validate();
    // A base failure that left entries is not returned yet, so the checks below can add theirs
    // before Errors().Result() answers for all.
    if (FAILED(hr) && Errors().Count() == 0) return hr;
    if (edit_mode_ != wemKorektaStarej) {
      hr = CheckTimeRecordPayoutUnique();
      if (FAILED(hr)) return hr;
    }
    if (edit_mode_ == wemKorektaStarej) {
      // The stamps go in before the required fields are checked, so they stay in the fields even
      // when validation then fails.
      com::throw_if_failed(PutFieldBool(L"wyp_CzyKorygowana", TRUE, kSetWyplata));
      com::throw_if_failed(PutFieldLong(L"wyp_KorektaKto", GetUserId(), kSetWyplata));
      com::throw_if_failed(PutFieldVariant(L"wyp_KorektaKiedy", Variant::from_date(com::local_now()), kSetWyplata));
    }
    RequireField(L"wyp_IdListyPlac", L"Brak danych o LP.", E_FAIL);
    RequireField(L"wyp_IdUmowy", L"Brak danych o umowie.", E_FAIL);
    if (GetState() != PTX_STATE_NEW)
      for (const AmountCheck& a : kNonNegative) CheckAmountNotNegative(a.column, a.page, a.control, kNegativePayout);
    return Errors().Result();
  });
}

// Combines the edit mode, the closed month, the employee's last payout and the list state. Failure
// codes refuse the edit, while a list state fills the notice fields and returns S_FALSE or S_OK.
// The calculator mode passes before anything is queried.
HRESULT CCoWyplataPQV::CanEdit() {
  if (edit_mode_ == wemKalkulatorPlacowy) return S_OK;
  return com::guard([&]() -> HRESULT {
    if (edit_mode_ != wemEdycjaKwotDoChorUrl) {
      bool closed = false;
      com::throw_if_failed(IsInClosedMonth(&closed));
      if (edit_mode_ == wemNormalnie && closed) return kClosedMonthEdit;
      // Normal mode needs the last payout of an open month. A correction in an open month is
      // refused either way, with kLastPayoutCorrection or kNotLastPayoutEdit, so corrections get
      // through for closed months.
      if (edit_mode_ == wemNormalnie || (edit_mode_ == wemKorektaStarej && !closed)) {
        bool last = false;
        com::throw_if_failed(IsLastPayoutOfEmployeeInMonth(&last));
        if (edit_mode_ == wemKorektaStarej && last) return kLastPayoutCorrection;
        if (!last) return kNotLastPayoutEdit;
      }
    }
    bool approved = false, booked = false, handedOver = false;
    IUnknown* host = GetProviderUnknown().get();
    com::throw_if_failed(::payroll::IsPayrollListApproved(host, keys_.listId, &approved));
    com::throw_if_failed(::payroll::GetPayrollListAccountingStatuses(host, keys_.listId, &booked));
    com::throw_if_failed(::payroll::ReadPayrollListAccountingStatuses(host, keys_.listId, &handedOver));
    // Approved outranks booked and booked outranks handed over, so a list with several states
    // gives one notice.
    const ListWarning* warning = approved ? &kApprovedWarning
                                 : booked ? &kBookedWarning
                                 : handedOver ? &kHandedOverWarning
                                              : nullptr;
    if (!warning || edit_mode_ == wemEdycjaKwotDoChorUrl) return S_OK;
    m_strNoticeText = warning->text;
    m_strNoticeCaption = L"Ostrzeżenie";
    m_nNoticeStyle = 0x30;
    // A list handed over gives S_OK together with a notice, so the result alone does not tell
    // whether there is text to show.
    return warning->result;
  });
}

// An approved or booked list, which CanEdit answers with a warning, stops a deletion whatever the
// edit mode. The first test that holds gives the code: a booked list in a closed month reports
// kBookedListDelete.
HRESULT CCoWyplataPQV::CanDelete() {
  return com::guard([&]() -> HRESULT {
    bool approved = false, booked = false, closed = false;
    IUnknown* host = GetProviderUnknown().get();
    com::throw_if_failed(::payroll::IsPayrollListApproved(host, keys_.listId, &approved));
    if (approved) return kApprovedListDelete;
    com::throw_if_failed(::payroll::GetPayrollListAccountingStatuses(host, keys_.listId, &booked));
    if (booked) return kBookedListDelete;
    com::throw_if_failed(IsInClosedMonth(&closed));
    if (closed) return kClosedMonthDelete;
    LONG id = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_Id", &id, kSetWyplata));
    CSqlScalarQuery q(GetReadConnection().get(), VT_I4);
    // Groups the employee's payouts by month and takes the highest id of the latest month. With 12
    // in April and 10 and 11 in May the answer is 11, although 12 is the highest id overall.
    const Variant latest = q.ExecuteFormat(
        L" SELECT TOP 1 ?=MAX(wyp_Id) FROM ( SELECT\twyp_Id  ,\tDATEADD(MONTH, DATEDIFF(MONTH, 0, lp_Miesiac), 0) AS "
        L"dataWyplaty  FROM plb_Wyplata  LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id  LEFT JOIN plb_Umowa ON "
        L"wyp_IdUmowy = up_Id  WHERE up_IdPracownika = %ld ) AS Wyplaty  GROUP BY dataWyplaty  ORDER BY dataWyplaty DESC ",
        keys_.employeeId);
    // Only an integer answer can block; a result of another type, such as NULL, lets the deletion
    // pass.
    if (IsInteger(latest) && latest.to_long() != id) return kNotLatestPayoutDelete;
    return S_OK;
  });
}

// Returns S_FALSE when follow-up updates are off, which is tested first, and S_OK without a change
// when the status is to be kept.
HRESULT CCoWyplataPQV::UpdateListAccountingStatus() {
  if (!FollowUpUpdates()) return S_FALSE;
  if (keep_accounting_status_) return S_OK;
  return com::guard([&]() -> HRESULT {
    LONG list = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_IdListyPlac", &list, kSetWyplata));
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_FAIL;
    // Each column has its own statement and its own =1 condition, so statuses 1, 0, 3 become 2, 0,
    // 3.
    for (const wchar_t* column : {L"lp_StatusKsiegowyLP", L"lp_StatusKsiegowySkladki", L"lp_StatusKsiegowyZaliczki"})
      c->Execute(L"UPDATE plb_ListaPlac SET " + std::wstring(column) + L"=2 WHERE lp_Id=" + std::to_wstring(list) +
                     L" AND " + column + L"=1",
                 nullptr, db::adExecuteNoRecords);
    return S_OK;
  });
}

// The base callback comes last, after both steps have succeeded; in OnDataDeleted and OnAfterWrite
// it comes first.
HRESULT CCoWyplataPQV::OnDataWritten() {
  HRESULT hr = SummarizeSettlements();
  if (FAILED(hr)) return hr;
  hr = EndEmployeeEdit();
  if (FAILED(hr)) return hr;
  return CComPtxObjectPW::OnDataWritten();
}

// Takes back the settlements of a deleted payout, then locks positions and updates the list
// status. The payout's fields are read after the base callback, so they must still be readable
// then. The flags come from the payout's columns, not from registers as in OnAfterWrite.
HRESULT CCoWyplataPQV::OnDataDeleted() {
  HRESULT hr = CComPtxObjectPW::OnDataDeleted();
  if (FAILED(hr)) return hr;
  hr = com::guard([&]() -> HRESULT {
    LONG id = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_Id", &id, kSetWyplata));
    bool ecp = false, piece = false, commission = false, charges = false;
    com::throw_if_failed(GetFieldBool(L"wyp_RozliczaECP", &ecp, kSetWyplata));
    com::throw_if_failed(GetFieldBool(L"wyp_RozliczaAkordy", &piece, kSetWyplata));
    com::throw_if_failed(GetFieldBool(L"wyp_RozliczaProwizje", &commission, kSetWyplata));
    com::throw_if_failed(GetFieldBool(L"wyp_RozliczaNalPotr", &charges, kSetWyplata));
    IUnknown* provider = GetProviderUnknown().get();
    if (ecp) com::throw_if_failed(OpenTimeRecords(provider, keys_.employeeId)->Unsettle(0, id));
    if (piece || commission || charges) {
      // A missing settlement_records_ matters only when one of the three flags is on;
      // settlement_records_hr_ is then returned in place of the call.
      if (!settlement_records_) return settlement_records_hr_;
      com::throw_if_failed(settlement_records_->AfterDelete(provider, 1, id));
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  hr = LockSettlementPositions();
  if (FAILED(hr)) return hr;
  return UpdateListAccountingStatus();
}

// Writes the continuity rows and corrects benefitDays. Say the period ends in 2024, one corrected
// payout ends in 2023 (5 days as paid, 3 now) and one in 2024 (6 as paid, 4 now): the rows hold 3
// and 4 days, and benefitDays grows by 6 - 4 = 2. The records must be ordered by period, or a year
// that returns later gets a second row.
void CCoWyplataPQV::AppendCorrectedBenefitGroups(db::Recordset* continuity, LONG* benefitDays) {
  com::DateParts end;
  const bool endValid = keys_.periodEndValid && com::parts_from_date(keys_.periodEnd, &end);
  // one row per run of records whose periods end in the same year
  struct Group {
    DATE from = 0, to = 0;
    DATE firstBenefitDay = 0;
    LONG days = 0, continued = 0;
    int year = 0;
  };
  auto append = [&](const Group& g) {
    continuity->AddNew();
    ComPtr<db::Fields> f = continuity->Fields();
    f->Item(L"DataOd")->Value(Variant::from_date(g.from));
    f->Item(L"DataDo")->Value(Variant::from_date(g.to));
    f->Item(L"PierDzienZas")->Value(Variant::from_date(g.firstBenefitDay));
    f->Item(L"LiczbaDniZas")->Value(Variant(int32_t{g.days}));
    f->Item(L"LiczbaDniZasCiagloscPoprzRok")->Value(Variant(int32_t{g.continued}));
    continuity->Update();
  };
  std::optional<Group> group;
  for (const WYPL_KORYGOWANE_INFO& k : gen_.corrected) {
    com::DateParts to;
    // A record without a usable end cannot be put in a year, so the whole write callback stops
    // here instead of skipping it.
    if (!k.periodEndValid || !com::parts_from_date(k.periodEnd, &to))
      com::throw_error(E_INVALIDARG, L"Korygowana wypłata " + k.name + L" nie ma końca okresu.");
    if (group && group->year != to.year) append(*group), group.reset();
    if (!group) group = Group{k.periodStart, k.periodEnd, 0, 0, 0, to.year};
    group->to = k.periodEnd;
    group->days += k.benefitDays;
    group->continued += k.continuationDays;
    if (endValid && to.year == end.year) *benefitDays += k.benefitDaysAsPaid - k.benefitDays;
    com::DateParts start;
    // The first record of the group with a day above 0 decides. Day 12 in a period starting on 1
    // February 2024 gives 12 February 2024.
    if (group->firstBenefitDay == 0 && k.firstBenefitDay > 0 && k.periodStartValid &&
        com::parts_from_date(k.periodStart, &start))
      com::date_from_parts(start.year, start.month, k.firstBenefitDay, 0, 0, 0, &group->firstBenefitDay);
  }
  // The loop writes a group when the year changes, so the last one is still open here. With no
  // corrected payouts there is no group and no row.
  if (group) append(*group);
}

// Settles a new payout with the time records and the settlement records. A payout that is not new
// goes straight to the list status, so saving it again does not settle it twice.
HRESULT CCoWyplataPQV::OnAfterWrite() {
  HRESULT hr = CComPtxObjectPW::OnAfterWrite();
  if (FAILED(hr)) return hr;
  if (GetState() != PTX_STATE_NEW) return UpdateListAccountingStatus();
  hr = com::guard([&]() -> HRESULT {
    LONG id = 0, benefitDays = 0, firstBenefitDay = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_Id", &id, kSetWyplata));
    com::throw_if_failed(GetFieldLong(L"wyp_LiczbaDniZasChorobowego", &benefitDays, kSetWyplata));
    com::throw_if_failed(GetFieldLong(L"wyp_PierwDzienZasChor", &firstBenefitDay, kSetWyplata));
    ComPtr<db::Recordset> continuity = db::Recordset::Create();
    ComPtr<db::Fields> f = continuity->Fields();
    // A recordset built in memory takes its fields before Open. The names must match those
    // AppendCorrectedBenefitGroups writes.
    f->Append(L"DataOd", db::adDate, 8, db::adFldMayBeNull);
    f->Append(L"DataDo", db::adDate, 8, db::adFldMayBeNull);
    f->Append(L"PierDzienZas", db::adDate, 8, db::adFldMayBeNull);
    f->Append(L"LiczbaDniZas", db::adInteger, 4, db::adFldMayBeNull);
    f->Append(L"LiczbaDniZasCiagloscPoprzRok", db::adInteger, 4, db::adFldMayBeNull);
    continuity->Open();
    if (RegisterBool(slot::kSettleTimeRecords, kGenRegister)) {
      const bool corrects = RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister) != 0;
      // Must come before Settle, because it changes benefitDays as well as filling continuity.
      // Without corrections the recordset is passed open but empty.
      if (corrects) AppendCorrectedBenefitGroups(continuity.get(), &benefitDays);
      const auto list = ListTextsOf(GetReadConnection().get(), keys_.listId);
      const std::wstring& title = list->title;
      com::throw_if_failed(OpenTimeRecords(GetProviderUnknown().get(), keys_.employeeId)
                               ->Settle(keys_.periodStart, keys_.periodEnd, 0, id, benefitDays, firstBenefitDay, 0,
                                        com::Bstr(L"Lista płac '" + title + L"'").get(),
                                        corrects ? VARIANT_TRUE : VARIANT_FALSE, continuity.get()));
    }
    const bool settles = RegisterBool(slot::kSettlePiecework, kGenRegister) ||
                         RegisterBool(slot::kSettleCommissions, kGenRegister) ||
                         RegisterBool(slot::kSettleChargesDeductions, kGenRegister) ||
                         RegisterBool(slot::kSettleBailiff, kGenRegister);
    if (settles) {
      if (!settlement_records_) return settlement_records_hr_;
      com::throw_if_failed(settlement_records_->AfterAdd(id));
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return UpdateListAccountingStatus();
}

// Makes the payout's contract available to computed fields as @UmowaId. The base text comes first,
// then the declaration, then the caller's prefix. The parameter is appended after the base call,
// in step with its ? mark. Without a command, or when the base fails, prefix is left as it was.
HRESULT CCoWyplataPQV::GetSqlCalcPrefix(std::wstring& prefix, db::Command* command) {
  std::wstring own;
  HRESULT hr = CComPtxObjectPW::GetSqlCalcPrefix(own, command);
  if (FAILED(hr) || !command) return hr;
  return com::guard([&]() -> HRESULT {
    LONG contract = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_IdUmowy", &contract, kSetWyplata));
    own += L"DECLARE @UmowaId INT; SET @UmowaId = ?; ";
    // An id of 0 or less goes in as an empty Variant, not as a number.
    command->Parameters()->Append(command->CreateParameter(
        L"", db::adInteger, db::adParamInput, -1, contract > 0 ? Variant(int32_t{contract}) : Variant()));
    prefix = own + prefix;
    return S_OK;
  });
}

}  // namespace payout
