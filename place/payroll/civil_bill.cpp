/*
 * Carries one bill through creation, reading, the checks before a save, the guards on editing and
 * deleting, and the hand-over move after a write. Creation and reading both go through
 * LoadContract, which takes the contract id from the row and sets the person and contract object.
 * Creation then calculates the amounts, while reading only loads the rates. Validate depends on
 * the result the last calculation left behind, and an agreement to exceed the limit lives from
 * there until Save or a cancelled edit. The guards read the hand-over states afresh from the
 * database each time.
 */
#include "place/payroll/civil_bill.h"

#include "base/automation/common.h"
#include "base/object/answers.h"
#include "base/object/errorlist.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "place/payroll/calc_helpers.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/list.h"
#include "place/payroll/printing.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

// Named apart: the basic payroll's sources are built as one unit.
namespace civil_bill {
namespace {

// Every column but the two hand-over states, which only the hand-over writes.
const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"RachUCP", L"pl_RachunekDoUmowyCP", L"ru_id", nullptr,
     L"ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_DataZUS, ru_RokPrzychodu, ru_IdOsobyWyst, ru_IdKategorii, "
     L"ru_Kwota, ru_Ryczalt, ru_PonizejLimituPIT8B, ru_PodstUbEmerRentPrzekroczona, "
     L"ru_PrzychodObjetyZwolnieniemZPIT, ru_PodstUbEmerRent, ru_KosztUzyskProcent, ru_PodatekProcent, "
     L"ru_ZUSEmer1Prac, ru_ZUSEmer2Prac, ru_ZUSRentPrac, ru_ZUSChorPrac, ru_ZUSEmer1Firma, ru_ZUSRentFirma, "
     L"ru_ZUSWypFirma, ru_FP, ru_FGSP, ru_ZUSPrac, ru_ZUSFirma, ru_ZUSRazem, ru_ZusPracZeZwolnionych, "
     L"ru_KwotaBrutto, ru_KosztUzysk, ru_PodstawaOpodatkowania, ru_Podatek, ru_PodstUbZdr, "
     L"ru_PodstUbZdrZeZwolnionych, ru_UbezpZdrowotne, ru_UbezpZdrowotne2, ru_ZaliczkaNaPodatek, ru_KwotaZmniejszajaca, "
     L"ru_KwotaNetto, "
     L"ru_PracownikOtrzymuje, ru_Przelew, ru_ObciazeniePracodawcy",
     nullptr}};

// The condition on the old state makes a repeat harmless: state 1 becomes 2, while 0, 2, 3 and 4
// match no row and stay as they are.
constexpr wchar_t kMoveAmountPart[] =
    L"UPDATE pl_RachunekDoUmowyCP SET ru_StatusImportu=2 WHERE ru_Id=? AND ru_StatusImportu=1";
constexpr wchar_t kMoveContributionPart[] =
    L"UPDATE pl_RachunekDoUmowyCP SET ru_StatusImportuSkladek=2 WHERE ru_Id=? AND ru_StatusImportuSkladek=1";
constexpr wchar_t kNoContract[] = L"Nie można dodać rachunku bez umowy.";

// State 3 (posted) is left out on purpose of this test: the guards check it separately, because no
// right overrides it.
bool handed_over(LONG s) { return s == 1 || s == 2 || s == 4; }

}  // namespace
}  // namespace civil_bill

namespace cb = civil_bill;

CCoRachunekDoUmowyCP::CCoRachunekDoUmowyCP() {
  // The count must match the number of entries in kSets.
  SetTableDescriptors(cb::kSets, 1);
  pavento::set_type(*this, kBillObjectType);
  SetImageIds(4162, 4163, 4164, 1, 4165);
  SetOperationRightIds(4162, 4163, 4164, 1, 4165);
}

CCoRachunekDoUmowyCP::~CCoRachunekDoUmowyCP() = default;

HRESULT CCoRachunekDoUmowyCP::GetClassId(CLSID* clsid) {
  return pavento::class_id(clsid, CLSID_CoRachunekDoUmowyCP);
}

// Only E_NOINTERFACE passes the question on to the next interface; any other result, success or
// failure, ends the search. The base is asked last.
HRESULT CCoRachunekDoUmowyCP::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IRachunekDoUmowyCP>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IRachunekDoUmowyCPKwota>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IRachunek_DaneKastela>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IDokImportowalny>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObjectWith::QueryExtraInterface(riid, ppv) : hr;
}

// The cast is needed because GetFieldVariant is not const. A failed read and an unset number both
// give an empty text.
std::wstring CCoRachunekDoUmowyCP::GetObjectText() const {
  Variant v;
  if (FAILED(const_cast<CCoRachunekDoUmowyCP*>(this)->GetFieldVariant(L"ru_Numer", &v)) || v.is_empty_or_null())
    return {};
  return v.to_wstring();
}

// A missing, unreadable or unconvertible date gives 0, so a caller has to treat 0 as "no date" and
// not as a day.
DATE CCoRachunekDoUmowyCP::IssueDate() {
  Variant v, d;
  if (FAILED(GetFieldVariant(L"ru_DataWystawienia", &v)) || v.is_empty_or_null() ||
      FAILED(VariantChangeType(&d, &v, 0, VT_DATE)))
    return 0;
  return static_cast<const VARIANT&>(d).date;
}

// A new bill's own id counts as 0.
LONG CCoRachunekDoUmowyCP::OwnId() { return IsStored() ? GetObjectIdLong() : 0; }

// Sets contractId only together with S_OK. Callers must compare with S_OK, since S_FALSE (nothing
// chosen) would pass a FAILED test.
HRESULT CCoRachunekDoUmowyCP::ChooseContract(LONG* contractId) {
  ComPtr<IPtxLookup> lookup;
  HRESULT hr = CoCreateInstance(CLSID_CoUmowaCPLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = lookup->Init(GetProviderUnknown().get(), Variant()))) return hr;
  ComPtr<IPtxView> view = lookup.query<IPtxView>();
  if (!view) return E_NOINTERFACE;
  // Whatever the list answers other than S_OK goes back unchanged, so InitNew ends with the same
  // code.
  hr = view->ShowModal(nullptr, GetProviderUnknown().get());
  if (hr != S_OK) return hr;
  ComPtr<IUnknown> result;
  if (FAILED(hr = lookup->GetResult(result.put()))) return hr;
  ComPtr<db::Recordset> rs = result ? result.query<db::Recordset>() : nullptr;
  // A result without a recordset or without rows counts as no choice, not as an error.
  if (!rs || rs->EndOfFile()) return S_FALSE;
  LONG id = 0;
  // The id is taken by position, so the list's first column has to be the integer contract id.
  if (!calc::Integer(rs->Fields()->Item(LONG{0})->Value(), &id)) return E_UNEXPECTED;
  *contractId = id;
  return S_OK;
}

// The person of ru_IdUmowy and the contract object loaded with it.
HRESULT CCoRachunekDoUmowyCP::LoadContract() {
  LONG contractId = 0;
  HRESULT hr = GetFieldLong(L"ru_IdUmowy", &contractId);
  if (FAILED(hr)) return hr;
  ComPtr<db::Connection> c = GetDataConnection();
  if (!c) return E_POINTER;
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  if (FAILED(hr = OpenRS(c.get(), rs.get(), calc::Sql(L"SELECT ucp_IdPracownika FROM pl_UmowaCP WHERE ucp_Id=%ld",
                                                      contractId))))
    return hr;
  // A bill whose contract row is gone stops here with a readable text, so it can be neither
  // created nor read.
  if (rs->EndOfFile()) return com::set_error_info(E_INVALIDARG, cb::kNoContract, IID_IPtxItem);
  person_ = rs->Fields()->Item(LONG{0})->Value().to_long();
  // The contract object is created once and reused when the contract is loaded again.
  if (!contract_) {
    hr = CoCreateInstance(CLSID_CoUmowaCP, nullptr, CLSCTX_ALL, IID_IPtxItem, contract_.put_void());
    if (FAILED(hr)) return hr;
  }
  return contract_->Load(GetProviderUnknown().get(), Variant(int32_t{contractId}));
}

HRESULT CCoRachunekDoUmowyCP::InitNew(const VARIANT& creation) {
  HR_TRY
    LONG contractId = 0;
    // A creation value that is no integer, or is 0 or negative, opens the selection list; 15, for
    // example, is taken as contract 15 without asking.
    if (!calc::Integer(creation, &contractId) || contractId <= 0) {
      const HRESULT chosen = ChooseContract(&contractId);
      if (chosen != S_OK) return chosen;
    }
    // The field has to be set first, because LoadContract takes the contract id from it and not
    // from a parameter.
    com::throw_if_failed(PutFieldLong(L"ru_IdUmowy", contractId));
    HRESULT hr = LoadContract();
    if (FAILED(hr)) return hr;
    const DATE today = CBroOleDateTime::GetCurrentDate();
    com::throw_if_failed(PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(today)));
    com::throw_if_failed(PutFieldVariant(L"ru_DataZUS", Variant::from_date(today)));
    com::throw_if_failed(PutFieldBool(L"ru_PonizejLimituPIT8B", FALSE));
    com::throw_if_failed(PutFieldLong(L"ru_RokPrzychodu", calc::Parts(today).year));
    // The issuer is optional: without a provider, the user interface or a user id the field is
    // left unset and the creation goes on.
    LONG user = 0;
    ComPtr<IHostUserInfo> info;
    if (auto provider = GetProviderUnknown();
        provider && SUCCEEDED(provider->QueryInterface(IID_IHostUserInfo, info.put_void())) && info &&
        SUCCEEDED(info->GetUserId(&user)))
      com::throw_if_failed(PutFieldLong(L"ru_IdOsobyWyst", user));
    // Zeroing every currency column has to come before the contract's amount is copied, or the
    // loop would wipe ru_Kwota again.
    auto fields = GetRecordset(0)->Fields();
    for (LONG i = 0; i < fields->Count(); ++i)
      if (fields->Item(i)->Type() == db::adCurrency)
        com::throw_if_failed(PutFieldCurrency(fields->Item(i)->Name().c_str(), calc::Cy(0)));
    Variant amount;
    com::throw_if_failed(qva::GetFieldValue(contract_.get(), 0, L"ucp_Kwota", &amount));
    // A contract amount that is not a currency value, such as null, leaves ru_Kwota at the 0 set
    // above.
    if (amount.vt == VT_CY) com::throw_if_failed(PutFieldVariant(L"ru_Kwota", amount));
    com::throw_if_failed(PutFieldBool(L"ru_Ryczalt", FALSE));
    // Comes last because the calculation needs the contract, dates and amount set above.
    return Calculate(0);
  HR_CATCH
}

HRESULT CCoRachunekDoUmowyCP::ReadData() {
  HR_TRY
    HRESULT hr = LoadContract();
    if (FAILED(hr)) return hr;
    return LoadRates();
  HR_CATCH
}

// Complaints are gathered with AddError and answered together at the end, so a failed calculation
// and an exceeded limit can show up in one validation.
HRESULT CCoRachunekDoUmowyCP::Validate() {
  HR_TRY
    RequireField(L"ru_Numer", kBillWindow, kBillCtlNumber, kBillNumberRequired);
    RequireUnique(L"ru_Numer", kBillWindow, kBillCtlNumber, kBillNumberUnique);
    Variant issued, flat;
    com::throw_if_failed(GetFieldVariant(L"ru_DataWystawienia", &issued));
    com::throw_if_failed(GetFieldVariant(L"ru_Ryczalt", &flat));
    if (GetState() == PTX_STATE_NEW) com::throw_if_failed(PutFieldVariant(L"ru_DataZUS", issued));
    bool flatRate = false;
    // Values that cannot be judged end the validation at once, outside the gathered errors.
    if (!calc::YesNo(flat, &flatRate) || issued.vt != VT_DATE) return E_INVALIDARG;
    if (lastCalc_ != S_OK) AddError(0, 0, lastCalcText_, lastCalc_);
    // Only a flat-rate bill needs the limit.
    if (flatRate) {
      Variant limit;
      ComPtr<IStatutoryRates> rates = RequireRatesService();
      com::throw_if_failed(rates->PutConnection(GetDataConnection().get()));
      // The limit is the one for the issue date. A missing or non-currency limit blocks the save
      // instead of counting as no limit.
      if (!ReadRateExact(rates.get(), kFlatRateLimit, 0, issued.date, &limit) || limit.vt != VT_CY) {
        AddError(kBillWindow, kBillCtlAmount,
                 L"Nie można zapisać rachunku ryczałtowego: " + calc::MissingRate(kFlatRateLimit, issued.date) + L".",
                 E_FAIL);
      } else {
        CY amount{};
        GetFieldCurrency(L"ru_Kwota", &amount);
        // Both are raw currency integers in ten-thousandths. With a limit of 200.00 and an amount
        // of 250.00 the pair is {2500000, 2000000}; after a yes, changing the amount to 260.00
        // makes a different pair and asks again. An amount equal to the limit needs no question.
        const std::pair<int64_t, int64_t> asked{amount.int64, static_cast<const VARIANT&>(limit).cyVal.int64};
        // A window validates before it saves, and the save validates again:
        // the user is asked once.
        if (asked.first > asked.second && overLimitAgreed_ != asked) {
          // No is the default button, and any answer but Yes turns into an error on the amount.
          if (ui::ShowMessageBox(nullptr, kBillOverLimitQuestion, ui::GetAppTitle(),
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
            overLimitAgreed_ = asked;
          else
            AddError(kBillWindow, kBillCtlAmount, kBillOverLimit, E_FAIL);
        }
      }
    }
    return Errors().Result();
  HR_CATCH
}

HRESULT CCoRachunekDoUmowyCP::Save() {
  const HRESULT hr = CComPtxObjectWith::Save();
  // Cleared whether or not the save succeeded, so a new attempt after a failed one asks again.
  overLimitAgreed_.reset();
  return hr;
}

HRESULT CCoRachunekDoUmowyCP::AfterCancelEdit() {
  // Without this an agreement given in an abandoned edit would silently cover the same amount in
  // the next one.
  overLimitAgreed_.reset();
  return CComPtxObjectWith::AfterCancelEdit();
}

// A bill not yet stored, or whose row is gone, answers 0 and 0, which the guards take as not
// handed over. A failed read is returned and stops them.
HRESULT CCoRachunekDoUmowyCP::ReadStates(LONG* amountPart, LONG* contributionPart) {
  *amountPart = *contributionPart = 0;
  if (!IsStored()) return S_OK;
  ComPtr<db::Connection> c = GetDataConnection();
  if (!c) return E_POINTER;
  ComPtr<db::Recordset> rs;
  HRESULT hr = OpenRS(c.get(), rs.put(),
                      L"SELECT ru_StatusImportu, ru_StatusImportuSkladek FROM pl_RachunekDoUmowyCP WHERE ru_Id=?",
                      std::vector<Variant>{Variant(int32_t{GetObjectIdLong()})});
  if (FAILED(hr)) return hr;
  if (!rs || rs->EndOfFile()) return S_OK;
  *amountPart = rs->Fields()->Item(LONG{0})->Value().to_long();
  *contributionPart = rs->Fields()->Item(LONG{1})->Value().to_long();
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCP::CanEdit() {
  return com::guard([&]() -> HRESULT {
    LONG a = 0, z = 0;
    HRESULT hr = ReadStates(&a, &z);
    if (FAILED(hr)) return hr;
    // One part is enough: with states 1 and 3 the bill counts as posted, and posted wins over
    // handed over.
    const bool posted = a == 3 || z == 3, handedOver = cb::handed_over(a) || cb::handed_over(z);
    if (!posted && !handedOver) return S_OK;
    // The notice is set before the right is checked, so it is filled in even when the edit is then
    // allowed.
    m_strNoticeCaption = L"Ostrzeżenie";
    m_nNoticeStyle = 0x30;
    m_strNoticeText = posted ? kBillPostedWarning : kBillHandedOverWarning;
    if (posted) return S_FALSE;
    return AskOperationRight(GetProviderUnknown().get(), kHandOverRight) >= 0 ? S_OK : S_FALSE;
  }, IID_IPtxItem);
}

HRESULT CCoRachunekDoUmowyCP::CanDelete() {
  return com::guard([&]() -> HRESULT {
    LONG a = 0, z = 0;
    HRESULT hr = ReadStates(&a, &z);
    if (FAILED(hr)) return hr;
    // Unlike CanEdit, a refusal here is an error code of its own and no notice is set.
    if (a == 3 || z == 3) return RU_E_POSTED_DELETE;
    if (!cb::handed_over(a) && !cb::handed_over(z)) return S_OK;
    return AskOperationRight(GetProviderUnknown().get(), kHandOverRight) >= 0 ? S_OK : RU_E_HANDED_OVER_DELETE;
  }, IID_IPtxItem);
}

LONG CCoRachunekDoUmowyCP::ConfirmDelete(HWND parent) {
  // Starts as no, so a failed read of the states never confirms the deletion; the guard's own
  // result is dropped.
  LONG answer = IDNO;
  com::guard([&]() -> HRESULT {
    LONG a = 0, z = 0;
    HRESULT hr = ReadStates(&a, &z);
    if (FAILED(hr)) return hr;
    // Only a bill with both states 0 gets the base's ordinary question.
    if (a == 0 && z == 0) {
      answer = CComPtxObjectWith::ConfirmDelete(parent);
      return S_OK;
    }
    answer = ui::ShowMessageBox(parent ? ui::CWnd::FromHandle(parent) : nullptr, kBillDeleteHandedOverQuestion,
                                ui::GetAppTitle(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return S_OK;
  });
  return answer;
}

HRESULT CCoRachunekDoUmowyCP::OnAfterWrite() {
  HRESULT hr = CComPtxObjectWith::OnAfterWrite();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    // Only an edited bill is moved; the write of a new one ends here.
    if (GetState() != PTX_STATE_EDIT) return S_OK;
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    const std::vector<Variant> id{Variant(int32_t{GetObjectIdLong()})};
    // Both statements are always sent and their conditions decide: states 1 and 3 become 2 and 3.
    c->Execute(cb::kMoveAmountPart, id, nullptr, db::adExecuteNoRecords);
    c->Execute(cb::kMoveContributionPart, id, nullptr, db::adExecuteNoRecords);
    return S_OK;
  }, IID_IPtxItem);
}

HRESULT CCoRachunekDoUmowyCP::OnAfterDelete() {
  const HRESULT hr = CComPtxObjectWith::OnAfterDelete();
  // Accounting is told only once the base's part of the deletion has succeeded.
  return FAILED(hr) ? hr : TellAccountingDeleted(*this, kBillDeletedKinds);
}

LONG CCoRachunekDoUmowyCP::Print(HWND) {
  // Only the choice of the printed item is done here. The first text is for an unsaved bill, the
  // second for a print that fails.
  return PrintWithHost(*this, kBillPrintout, [&](IHostPrintComponent& print) {
    com::throw_if_failed(print.SetPrintedItem(GetItem()));
  }, L"Rachunek nie jest zapisany, nie można go wydrukować.", L"Nie udało się wydrukować rachunku.");
}

HRESULT CreateRachunekDoUmowyCP(IUnknown* outer, REFIID riid, void** ppv) {
  return CPtxComObject<CCoRachunekDoUmowyCP>::CreateInstance(outer, riid, ppv);
}

}  // namespace vedor::payroll
