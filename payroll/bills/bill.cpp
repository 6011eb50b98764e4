/*
 * Implements a bill issued to a civil-law contract, from creation through amounts, numbering and
 * checks to printing and deletion. Its values live in the base object's recordset, while the
 * contract, loaded on first need and kept in contract_, supplies tax percent, costs, employee and
 * texts. InitNew writes dates, settlements, tax settings and a proposed number before the first
 * Recalculate. A save runs Validate, then OnBeforeWrite, which draws the final number and notes
 * whether the content changed, then OnAfterWrite, which acts on that note. Three status columns
 * hold the hand-over to accounting; the edit and delete guards depend on them.
 */
#include "payroll/bills/bill.h"

#include "payroll/bills/billdlg.h"
#include "base/object/answers.h"
#include "base/object/connection.h"
#include "base/object/importstate.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/texts.h"
#include "payroll/bills/listdata.h"
#include "payroll/components/faces.h"
#include "payroll/stages/stages.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"

namespace payroll::bills {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

// Set 1 is a child of set 0, joined through pwd_IdObiektu. The filter on pwd_TypObiektu keeps out
// rows with the same object id that belong to another type of object.
const PTX_TABLE_DESCRIPTOR kBillSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"RACH", L"plb_RachunekDoUmowyCP", L"ru_Id", nullptr, L"*", nullptr, 0, 0},
    {1, PTX_DATASET_CHILD, 0, L"PolaWlasne", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", L"*", L"pwd_TypObiektu=-23", 1, 1},
};

constexpr wchar_t kFlatRateLimit[] = L"Limit rachunków ryczałtowych";
constexpr wchar_t kFlatRateTax[] = L"Stopa podatku ryczałtowego";
constexpr wchar_t kWarning[] = L"Ostrzeżenie";
// The second button, No, is the default, so pressing Enter declines.
constexpr UINT kQuestion = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

// The order matters: StatusColumn picks from this table by position for the bill, its
// contributions and its tax advance.
const wchar_t* const kStatusColumns[] = {L"ru_StatusImportuRachunku", L"ru_StatusImportuSkladek",
                                         L"ru_StatusImportuZaliczek"};

HRESULT refusal(HRESULT code, const wchar_t* text, REFIID iid) { return com::set_error_info(code, text, iid); }

// Adds the scaled integers of CY directly, so no rounding enters and the result can be compared
// for equality.
CY add(std::initializer_list<CY> values) {
  CY r{0};
  for (CY v : values) r.int64 += v.int64;
  return r;
}

// The day of the month `months` after d's, cut to that month's last day.
DATE month_day(DATE d, int months, int day) {
  com::DateParts p{};
  com::parts_from_date(d, &p);
  int m = p.month - 1 + months;
  // m counts months from 0 and may leave 0 to 11. From December with months = 1 it is 12, which
  // gives the next year and, below, month 1. Division cuts toward zero, so a negative m needs the
  // shift by 11: -1 gives -1, the year before, and not 0.
  const int y = p.year + (m >= 0 ? m / 12 : (m - 11) / 12);
  m = ((m % 12) + 12) % 12 + 1;
  const int last = com::days_in_month(y, m);
  DATE r = 0;
  // The day is forced into the month: 31 in February 2024 becomes 29, and 0 becomes 1.
  com::date_from_parts(y, m, day < 1 ? 1 : (day > last ? last : day), 0, 0, 0, &r);
  return r;
}

int year_of(DATE d) {
  com::DateParts p{};
  // A date that cannot be split gives -1, which fails a test such as "2013 or later".
  return com::parts_from_date(d, &p) ? p.year : -1;
}

// Creates the numbering component and brings it to the running state before its first use.
// Failures are thrown, so callers have to be inside com::guard, as PreviewNumber and
// AssignFinalNumber are.
ComPtr<IPtxNumbering> make_numbering() {
  ComPtr<IUnknown> unk;
  com::throw_if_failed(CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()));
  com::throw_if_failed(OleRun(unk.get()));
  auto n = unk.query<IPtxNumbering>();
  if (!n) com::throw_error(E_NOINTERFACE, L"Komponent numeracji nie podaje numerów.");
  return n;
}

// A statutory rate at the date from the rates service on the connection.
HRESULT statutory_rate(db::Connection* c, const wchar_t* name, DATE at, CY* rate) {
  if (!c) return E_UNEXPECTED;
  return stages::ReadStatutoryRate(c, name, at, rate);
}

}  // namespace

// The inverse of StatusColumn, found by trying the three kinds. 0 means the name is not a status
// column, which is how OnBeforeWrite tells them from the bill's other fields.
LONG StatusColumnKind(std::wstring_view column) {
  for (LONG kind : {kDocBill, kDocBillContributions, kDocBillAdvance})
    if (column == StatusColumn(kind)) return kind;
  return 0;
}

const wchar_t* StatusColumn(LONG kind) {
  switch (kind) {
    case kDocBill: return kStatusColumns[0];
    case kDocBillContributions: return kStatusColumns[1];
    case kDocBillAdvance: return kStatusColumns[2];
    default: return nullptr;
  }
}

CCoRachunekDoUmowyCPPQV::CCoRachunekDoUmowyCPPQV() : CComPtxObjectWith(1, 30115, 30114) {
  SetTableDescriptors(kBillSets, 2);
  SetObjectType(kBillLockType);
  SetObjectTypeValue(kBillObjectType);
  SetFlagSupport(true, kBillFlagGroup);
  SetImageIds(4162, 4163, 4164, 4171, 4165);
  SetOperationRightIds(4162, 4163, 4164, 4171, 4165);
  SetExtraErrorInfoIid(iid_of<IRachunekDoUmowyCPPQV>());
}

HRESULT CCoRachunekDoUmowyCPPQV::GetClassId(CLSID* clsid) {
  return pavento::class_id(clsid, CLSID_CoRachunekDoUmowyCPPQV);
}

HRESULT CCoRachunekDoUmowyCPPQV::QueryExtraInterface(REFIID riid, void** ppv) {
  // The bill's own interfaces come first. The base is asked only on E_NOINTERFACE; another answer,
  // success or failure, is final.
  const HRESULT hr = pavento::answer<IRachunekDoUmowyCPPQV, IDaneNumeracjiPQV, IDokImportowalny, IRachunekDoUmowyCPKwota,
                                     IRachunek_DaneKastela>(this, riid, ppv);
  return hr != E_NOINTERFACE ? hr : CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

std::wstring CCoRachunekDoUmowyCPPQV::GetObjectText() const {
  std::wstring n;
  // The cast is needed because GetNumber is not a const method.
  const_cast<CCoRachunekDoUmowyCPPQV*>(this)->GetNumber(&n);
  return n;
}

HRESULT CCoRachunekDoUmowyCPPQV::Recalculate(LONG stage) {
  // Remembers the earliest stage asked for, a negative value meaning none yet: requests for 5, 2
  // and 7 leave 2. Stages outside 0 to 9 are not remembered, though they are still passed to the
  // calculator.
  if (stage >= 0 && stage <= 9 && (pending_stage_ < 0 || stage < pending_stage_)) pending_stage_ = stage;
  // The two flags are set by the tax and cost methods of this class and handed over before each
  // run, so the calculator works with the current choice between percent and amount.
  calculator_.taxFromPercent = tax_from_percent_;
  calculator_.costsFromPercent = costs_from_percent_;
  const HRESULT hr = calculator_.Recalculate(stage);
  if (FAILED(hr)) {
    // The description is taken from the error info first and set again after AddError, so the text
    // reaches both the error list and the caller. An empty one is replaced by a general sentence.
    std::wstring text = com::take_error_description();
    if (text.empty()) text = L"Nie udało się przeliczyć kwot rachunku.";
    AddError(0, 0, text, hr);
    com::set_error_info(hr, text);
  } else if (stage >= 0 && stage <= 4 && calculator_.authorCostsCapped()) {
    // A run from stage 5 or later does not show the notice, even if the costs are capped.
    ShowAuthorCostsCappedNotice();
  }
  return hr;
}

HRESULT CCoRachunekDoUmowyCPPQV::GetMonthlyLabourFundSums(LONG kind, CY* sum) {
  if (!sum) return E_POINTER;
  // Sums that are not known yet give E_FAIL and not zero, so that a caller cannot take "unknown"
  // for "nothing earlier this month". Kind 1 is the pension base, kind 2 the FP sum.
  if (!calculator_.EarlierMonthSumsKnown() || (kind != 1 && kind != 2)) return E_FAIL;
  sum->int64 = kind == 1 ? calculator_.EarlierMonthPensionBase() : calculator_.EarlierMonthFP();
  return S_OK;
}

// ---- The contract ----

HRESULT CCoRachunekDoUmowyCPPQV::GetContract(ICivilContractData** contract) {
  if (!contract) return E_POINTER;
  *contract = nullptr;
  return com::guard([&]() -> HRESULT {
    // The contract is loaded once. Its id comes from contract_id_ or, when that is not set, from
    // ru_IdUmowy; a bill with neither gets E_FAIL.
    if (!contract_) {
      LONG id = contract_id_;
      if (id <= 0) {
        Variant v;
        com::throw_if_failed(GetFieldVariant(L"ru_IdUmowy", &v));
        if (v.is_empty_or_null()) return E_FAIL;
        id = v.to_long();
      }
      ComPtr<IPtxItem> item;
      com::throw_if_failed(
          CoCreateInstance(CLSID_HostCivilContract, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
      com::throw_if_failed(OleRun(item.get()));
      HRESULT hr = item->Load(GetProviderUnknown().get(), Variant(int32_t{id}));
      if (FAILED(hr)) return hr;
      auto data = item.query<ICivilContractData>();
      if (!data) return E_NOINTERFACE;
      // Stored only after the load and the interface query have succeeded, so a failed attempt
      // leaves nothing behind and the next call tries again.
      contract_ = data;
    }
    *contract = contract_.get();
    // The caller receives a reference of its own and has to release it.
    contract_->AddRef();
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::EnsureEmployeeId() {
  // 0x80000000, the lowest LONG, marks an employee not looked up yet. ReadData puts it back, so
  // that a reread bill asks its contract again.
  if (employee_id_ != static_cast<LONG>(0x80000000)) return S_OK;
  ComPtr<ICivilContractData> c;
  HRESULT hr = GetContract(c.put());
  if (FAILED(hr)) return hr;
  LONG id = 0;
  if (FAILED(hr = c->GetEmployeeId(&id))) return hr;
  employee_id_ = id;
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCPPQV::CountContractTransferSplits(LONG* count) {
  if (!count) return E_POINTER;
  // This method does not load the contract itself: without an earlier successful GetContract it
  // answers E_POINTER.
  if (!contract_) return E_POINTER;
  return com::guard([&] {
    auto data = contract_.query<IPtxData>();
    if (!data) return E_NOINTERFACE;
    ComPtr<IUnknown> unk;
    com::throw_if_failed(data->GetRecordset(3, unk.put()));
    auto rs = unk.query<db::Recordset>();
    if (!rs) return E_NOINTERFACE;
    *count = rs->RecordCount();
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::ApplyContractDefaults() {
  return com::guard([&]() -> HRESULT {
    ComPtr<ICivilContractData> c;
    com::throw_if_failed(GetContract(c.put()));
    Variant v;
    com::throw_if_failed(GetFieldVariant(L"ru_RodzajPrzychodu", &v));
    // The income kind and, below, the double-taxation mark are taken from the contract only where
    // the bill has none, so a value already there wins. The text, category, two amounts and status
    // that follow are overwritten in any case.
    if (v.is_empty_or_null()) {
      Variant kind;
      com::throw_if_failed(c->GetIncomeKind(&kind));
      com::throw_if_failed(PutFieldVariant(L"ru_RodzajPrzychodu", std::move(kind)));
    }
    v.clear();
    com::throw_if_failed(GetFieldVariant(L"ru_UnikaniePodwojnegoOpodatkowania", &v));
    if (v.is_empty_or_null()) {
      SHORT dt = 0;
      com::throw_if_failed(c->GetDoubleTaxation(&dt));
      com::throw_if_failed(PutFieldShort(L"ru_UnikaniePodwojnegoOpodatkowania", dt));
    }
    Variant text, category;
    com::throw_if_failed(c->GetBillText(&text));
    com::throw_if_failed(PutFieldVariant(L"ru_IdTresciRachunku", std::move(text)));
    com::throw_if_failed(c->GetCategory(&category));
    com::throw_if_failed(PutFieldVariant(L"ru_IdKategorii", std::move(category)));
    for (const wchar_t* column : {L"ru_DoReki", L"ru_NeRazem"}) com::throw_if_failed(PutFieldCurrency(column, CY{0}));
    return PutFieldLong(L"ru_Status", 0);
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::IssueDate(DATE* date) {
  Variant v;
  HRESULT hr = GetFieldVariant(L"ru_DataWystawienia", &v);
  if (FAILED(hr)) return hr;
  // A bill without an issue date is refused here. The callers depend on it, because rates and
  // costs are looked up by that date.
  if (v.vt != VT_DATE) return E_INVALIDARG;
  *date = v.date;
  return S_OK;
}

// The costs and tax of the contract, or of the flat rate; the year and rate
// are those of the bill's issue date.
HRESULT CCoRachunekDoUmowyCPPQV::ApplyTaxAndCostSettings() {
  return com::guard([&]() -> HRESULT {
    // The flag in ru_Ryczalt picks the branch, so a caller that changes it has to write it before
    // calling, as SetFlatRate does. The issue date must be in place too.
    bool flat = false;
    com::throw_if_failed(GetFieldBool(L"ru_Ryczalt", &flat));
    DATE issued = 0;
    com::throw_if_failed(IssueDate(&issued));
    if (!flat) {
      ComPtr<ICivilContractData> c;
      com::throw_if_failed(GetContract(c.put()));
      CY tax{0};
      com::throw_if_failed(c->GetTaxPercent(issued, &tax));
      LONG kind = 0;
      CY amount{0}, percent{0};
      VARIANT_BOOL author = VARIANT_FALSE;
      com::throw_if_failed(c->GetCostSettings(&kind, &amount, &percent, &author));
      // Costs of kind 1 follow from a percent, those of kind 2 from a fixed amount. Another kind
      // stops here, before a column has been changed.
      if (kind != 1 && kind != 2) return E_FAIL;
      com::throw_if_failed(PutFieldCurrency(L"ru_PodatekProcent", tax));
      tax_from_percent_ = true;
      com::throw_if_failed(PutFieldCurrency(L"ru_KosztUzyskProcent", percent));
      // Author-rights costs exist for bills from 2013 on.
      const bool authorCosts = year_of(issued) >= 2013 && author != VARIANT_FALSE;
      com::throw_if_failed(PutFieldShort(L"ru_KosztyAutorskie", authorCosts ? 1 : 0));
      // For kind 1 the amount is not written, since costs_from_percent_ tells the calculator to
      // work it out from the percent.
      if (kind == 2) com::throw_if_failed(PutFieldCurrency(L"ru_KosztUzysk", amount));
      costs_from_percent_ = kind == 1;
      return S_OK;
    }
    // The flat rate ignores the contract's terms: the tax comes from the statutory rate at the
    // issue date, and both cost columns are set to zero so that no costs are deducted.
    CY rate{0};
    com::throw_if_failed(statutory_rate(GetDataConnection().get(), kFlatRateTax, issued, &rate));
    com::throw_if_failed(PutFieldCurrency(L"ru_PodatekProcent", rate));
    tax_from_percent_ = true;
    costs_from_percent_ = false;
    com::throw_if_failed(PutFieldCurrency(L"ru_KosztUzysk", CY{0}));
    com::throw_if_failed(PutFieldCurrency(L"ru_KosztUzyskProcent", CY{0}));
    return PutFieldShort(L"ru_KosztyAutorskie", 0);
  });
}

// Called after the issue date has changed, with the earlier date. The stored percent moves to the
// new date's rate only if it was the rate of the earlier one. With 18 then and 17 now, a stored 18
// becomes 17, while a stored 12 differs from the rate, is kept and gives S_FALSE.
HRESULT CCoRachunekDoUmowyCPPQV::FollowTaxPercent(DATE before) {
  return com::guard([&]() -> HRESULT {
    bool flat = false;
    com::throw_if_failed(GetFieldBool(L"ru_Ryczalt", &flat));
    DATE issued = 0;
    com::throw_if_failed(IssueDate(&issued));
    ComPtr<ICivilContractData> c;
    // The contract is fetched only for a bill outside the flat rate, because only there does
    // rate_at use it.
    if (!flat) com::throw_if_failed(GetContract(c.put()));
    auto rate_at = [&](DATE d) {
      CY r{0};
      if (flat) com::throw_if_failed(statutory_rate(GetDataConnection().get(), kFlatRateTax, d, &r));
      else com::throw_if_failed(c->GetTaxPercent(d, &r));
      return r;
    };
    CY stored{0};
    com::throw_if_failed(GetFieldCurrency(L"ru_PodatekProcent", &stored));
    if (stored.int64 != rate_at(before).int64) return S_FALSE;
    return PutFieldCurrency(L"ru_PodatekProcent", rate_at(issued));
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::SetFlatRate(VARIANT_BOOL on) {
  return com::guard([&]() -> HRESULT {
    bool flat = false;
    com::throw_if_failed(GetFieldBool(L"ru_Ryczalt", &flat));
    // Only VARIANT_TRUE switches the flat rate on; other values take the branch that switches it
    // off. A bill already in the wanted state returns at once, without a recalculation.
    if (on == VARIANT_TRUE) {
      if (flat) return S_OK;
      DATE issued = 0;
      com::throw_if_failed(IssueDate(&issued));
      CY rate{0};
      // The rate is read before the first field is written, so a rate that cannot be found leaves
      // the bill as it was.
      HRESULT hr = statutory_rate(GetDataConnection().get(), kFlatRateTax, issued, &rate);
      if (FAILED(hr)) return hr;
      com::throw_if_failed(PutFieldBool(L"ru_Ryczalt", TRUE));
      com::throw_if_failed(PutFieldCurrency(L"ru_KosztUzyskProcent", CY{0}));
      com::throw_if_failed(PutFieldCurrency(L"ru_KosztUzysk", CY{0}));
      com::throw_if_failed(PutFieldCurrency(L"ru_PodatekProcent", rate));
      com::throw_if_failed(PutFieldVariant(L"ru_RodzajPrzychodu", Variant::null()));
      com::throw_if_failed(PutFieldShort(L"ru_KosztyAutorskie", 0));
      // The tax is derived from the percent again, which also drops an earlier choice to keep a
      // given amount.
      tax_from_percent_ = true;
      costs_from_percent_ = false;
    } else {
      if (!flat) return S_OK;
      ComPtr<ICivilContractData> c;
      // What the contract has to supply is read before the writes below, for the same reason as
      // the rate above.
      com::throw_if_failed(GetContract(c.put()));
      Variant kind;
      SHORT dt = 0;
      com::throw_if_failed(c->GetIncomeKind(&kind));
      com::throw_if_failed(c->GetDoubleTaxation(&dt));
      com::throw_if_failed(PutFieldVariant(L"ru_RodzajPrzychodu", std::move(kind)));
      com::throw_if_failed(PutFieldShort(L"ru_UnikaniePodwojnegoOpodatkowania", dt));
      // The flag has to be off before the next call, which reads it to choose between the
      // contract's terms and the flat rate.
      com::throw_if_failed(PutFieldBool(L"ru_Ryczalt", FALSE));
      com::throw_if_failed(ApplyTaxAndCostSettings());
    }
    return Recalculate(0);
  });
}

// ---- New ----

HRESULT CCoRachunekDoUmowyCPPQV::InitDatesAndStatuses(DATE d) {
  return com::guard([&]() -> HRESULT {
    for (const wchar_t* column : kStatusColumns) com::throw_if_failed(PutFieldLong(column, 0));
    com::throw_if_failed(PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(d)));
    // The tax advance is due on the 20th of the following month: a bill of 10 December 2024 gets
    // 20 January 2025.
    com::throw_if_failed(PutFieldVariant(L"ru_DataZaliczek", Variant::from_date(month_day(d, 1, 20))));
    const Variant day = CSqlScalarQuery(GetDataConnection().get(), VT_I4)
                            .Execute(L"SELECT ?=gp_DzienPrzekazaniaSkladek FROM plb_Parametr");
    if (day.vt != VT_I4) return E_INVALIDARG;
    // The parameter packs two numbers: the hundreds are the months to add, the last two digits the
    // day. For a bill of 10 April 2024, 115 gives 15 May, and 15 gives 15 April. A negative value
    // adds no months.
    const LONG months = day.lVal / 100 > 0 ? day.lVal / 100 : 0;
    com::throw_if_failed(
        PutFieldVariant(L"ru_DataSkladek", Variant::from_date(month_day(d, months, day.lVal % 100))));
    return PutFieldLong(L"ru_RokPrzychodu", year_of(d));
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::InitNew(const VARIANT& creation) {
  return com::guard([&]() -> HRESULT {
    auto fields = GetRecordset(0)->Fields();
    // All currency columns start at zero, so that the later sums and comparisons do not meet empty
    // values.
    for (LONG i = 0; i < fields->Count(); ++i) {
      auto f = fields->Item(i);
      if (f->Type() == db::adCurrency) f->Value(Variant(CY{0}));
    }
    auto user = GetProvider<IHostUserInfo>();
    if (!user) return E_FAIL;
    com::throw_if_failed(PutFieldLong(L"ru_IdOsobyWyst", GetUserId()));
    com::throw_if_failed(PutFieldBool(L"ru_Ryczalt", FALSE));
    com::throw_if_failed(PutFieldBool(L"ru_Zatwierdzony", FALSE));
    com::throw_if_failed(PutFieldLong(L"ru_BylKWPrzelewWydruk", 0));
    const Variant costsOnBenefits = CSqlScalarQuery(GetDataConnection().get(), VT_BOOL)
                                        .Execute(L"SELECT ?=gp_KosztyIPodOdZasRachunki FROM plb_Parametr");
    // A missing setting counts as "not taxed". ru_PIT8C is stored as the opposite, so it is then
    // TRUE.
    const bool taxed = !costsOnBenefits.is_empty_or_null() && costsOnBenefits.to_bool();
    com::throw_if_failed(PutFieldBool(L"ru_PIT8C", taxed ? FALSE : TRUE));

    // The creation step: the contract, the bill's date and its settlements.
    HRESULT hr = ApplyCreationArgument(creation);
    if (FAILED(hr)) return hr;
    // S_FALSE means the user gave up. It would pass as success with FAILED, so it is turned into
    // an error of its own that stops the creation.
    if (hr == S_FALSE) return com::set_error_info(RU_E_CREATIONCANCELLED, L"Anulowano tworzenie rachunku.", IID_IPtxItem);
    if (FAILED(hr = LoadBenefitRounding())) return hr;
    // Today is used when the creation step did not set a date.
    if (bill_date_ == 0) bill_date_ = GetDateOnly(GDO_DATE, com::local_now());
    const DATE d = bill_date_;
    // The dates come before the tax settings and the number: ApplyTaxAndCostSettings reads the
    // issue date back from the recordset, and GetNumberingValue hands it to the number's format.
    // The recalculation waits until all of these are in place.
    if (FAILED(hr = InitDatesAndStatuses(d))) return hr;
    if (FAILED(hr = WriteSettlements())) return hr;
    if (FAILED(hr = ApplyTaxAndCostSettings())) return hr;

    ComPtr<ICivilContractData> c;
    com::throw_if_failed(GetContract(c.put()));
    com::throw_if_failed(c->GetNumberingDefinition(&numbering_definition_));
    // A contract without a numbering format leaves the number to be typed.
    if (numbering_definition_ < 0) numbering_mode_ = 0;
    else if (FAILED(hr = ProposeNumber(1))) return hr;
    if (FAILED(hr = Recalculate(0))) return hr;
    return CComPtxObjectPW::InitNew(creation);
  });
}

// ---- Numbering ----

HRESULT CCoRachunekDoUmowyCPPQV::ProposeNumber(LONG mode) {
  // Mode 1 means that the number shown is a preview and the final one is drawn at the save; in
  // mode 0 the number counts as typed and Validate checks it.
  if (mode != 0 && mode != 1) return E_FAIL;
  numbering_mode_ = mode;
  std::wstring number;
  const HRESULT hr = PreviewNumber(&number);
  if (FAILED(hr)) return hr;
  return PutFieldString(L"ru_Numer", number.c_str());
}

HRESULT CCoRachunekDoUmowyCPPQV::PreviewNumber(std::wstring* number) {
  return com::guard([&]() -> HRESULT {
    Bstr text;
    // The bill passes itself along, so that the numbering can ask it for values such as the issue
    // date through GetNumberingValue.
    com::throw_if_failed(make_numbering()->PreviewNumber(GetProviderUnknown().get(),
                                                        static_cast<IRachunekDoUmowyCPPQV*>(this),
                                                        numbering_definition_, text.put()));
    *number = text.str();
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::AssignFinalNumber() {
  // The number is written to ru_Numer by the numbering component itself. Every failure below
  // leaves an entry in the error list, and OnBeforeWrite relies on it being the last one there.
  HRESULT hr = com::guard([&]() -> HRESULT {
    auto n = make_numbering();
    com::throw_if_failed(n->SetTakesNumber(-1));
    return n->AssignNumber(GetProviderUnknown().get(), static_cast<IRachunekDoUmowyCPPQV*>(this),
                           Bstr(L"ru_Numer").get(), numbering_definition_, 30, 0);
  });
  if (SUCCEEDED(hr)) return hr;
  // Translates a failure of the numbering: from is the code received, entry the code recorded and
  // returned with the message. A clash reported by the numbering thus ends in the same
  // RU_E_NUMBERNOTUNIQUE as a typed duplicate.
  struct Outcome {
    HRESULT from;
    const wchar_t* message;
    HRESULT entry;
  };
  static const Outcome kOutcomes[] = {
      {RU_E_NUMBERINGUNIQUE, L"Nie udało się nadać automatycznie unikalnego numeru rachunku", RU_E_NUMBERNOTUNIQUE},
      {NUM_E_TOOLONG,
       L"Nie udało się nadać automatycznie numeru rachunku, ponieważ wygenerowany numer jest za długi", NUM_E_TOOLONG},
      {NUM_E_NOVALUE,
       L"Wystąpił problem podczas automatycznego nadawawania numeru. Prawdopodobnie wybrany format numeru "
       L"przeznaczony jest do numerowania innych dokumentów.",
       NUM_E_NOVALUE},
  };
  const Outcome* o = nullptr;
  for (const Outcome& c : kOutcomes)
    if (c.from == hr) o = &c;
  if (o) {
    AddError(kPageMain, kCtlNumber, o->message, o->entry);
    return o->entry;
  }
  // A failure outside the table gets the general wording and is returned as E_FAIL, whatever its
  // own code was.
  AddError(kPageMain, kCtlNumber,
           L"Wystąpił problem podczas automatycznego nadawawania numeru. Prawdopodobnie wybrany format numeru "
           L"przeznaczony jest do numerowania innych dokumentów lub został nieprawidłowo zdefiniowany. ",
           E_FAIL);
  return E_FAIL;
}

HRESULT CCoRachunekDoUmowyCPPQV::GetNumberingValue(LONG kind, VARIANT* value) {
  if (!value) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    // Kinds 2 and 3 are both answered with the issue date, kind 5 with the contract's numbering
    // text. The result is detached into the caller's VARIANT, which the caller then has to clear.
    if (kind == 2 || kind == 3) {
      Variant d;
      com::throw_if_failed(GetFieldVariant(L"ru_DataWystawienia", &d));
      *value = d.detach();
      return S_OK;
    }
    if (kind == 5) {
      ComPtr<ICivilContractData> c;
      HRESULT hr = GetContract(c.put());
      if (FAILED(hr)) return hr;
      Bstr text;
      if (FAILED(hr = c->GetNumberingText(text.put()))) return hr;
      *value = Variant(text.str()).detach();
      return S_OK;
    }
    // A format asking for something a bill does not have ends here; AssignFinalNumber has a
    // message of its own for this code.
    return NUM_E_NOVALUE;
  }, iid_of<IDaneNumeracjiPQV>());
}

HRESULT CCoRachunekDoUmowyCPPQV::GetNumber(std::wstring* number) {
  if (!number) return E_POINTER;
  return GetDataSetFieldText(L"ru_Numer", number);
}

// ---- Load and edit ----

HRESULT CCoRachunekDoUmowyCPPQV::ReadData() {
  HRESULT hr = CComPtxObjectPW::ReadData();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    LONG id = 0;
    com::throw_if_failed(GetFieldLong(L"ru_IdUmowy", &id));
    // The kept contract is dropped only if the bill now points to another one, which spares a
    // second load on a simple reread.
    if (id != contract_id_) contract_.reset();
    contract_id_ = id;
    employee_id_ = static_cast<LONG>(0x80000000);
    HRESULT r = EnsureEmployeeId();
    if (FAILED(r)) return r;
    // A stored bill keeps its number: mode 0 makes Validate check it as typed and keeps
    // OnBeforeWrite from drawing a new one.
    numbering_mode_ = 0;
    // The amounts remembered for an earlier edit no longer apply; OnBeginEdit takes new ones.
    edit_key_known_ = false;
    return S_OK;
  });
}

// Reads the two values the flat-rate check depends on. OnBeginEdit keeps them, and
// CheckFlatRateLimit compares them with the current ones.
HRESULT CCoRachunekDoUmowyCPPQV::AmountsKey(CY* gross, bool* flatRate) {
  HRESULT hr = GetFieldCurrency(L"ru_BruttoDuze", gross);
  if (SUCCEEDED(hr)) hr = GetFieldBool(L"ru_Ryczalt", flatRate);
  return hr;
}

HRESULT CCoRachunekDoUmowyCPPQV::OnBeginEdit() {
  HRESULT hr = AmountsKey(&edit_gross_, &edit_flat_rate_);
  if (FAILED(hr)) return hr;
  edit_key_known_ = true;
  return CComPtxObjectPW::OnBeginEdit();
}

// ---- Validation ----

HRESULT CCoRachunekDoUmowyCPPQV::CheckFlatRateLimit() {
  Variant flat;
  HRESULT hr = GetFieldVariant(L"ru_Ryczalt", &flat);
  if (FAILED(hr)) return hr;
  if (flat.vt != VT_BOOL) return E_INVALIDARG;
  if (flat.boolVal == VARIANT_FALSE) return S_OK;
  CY gross{0};
  bool flatRate = true;
  if (FAILED(hr = AmountsKey(&gross, &flatRate))) return hr;
  // Markers and approvals of a stored bill leave its amounts as they were.
  if (GetState() == PTX_STATE_EDIT && edit_key_known_ && gross == edit_gross_ && flatRate == edit_flat_rate_)
    return S_OK;
  // The limit is the one in force on the issue date, not today's.
  DATE issued = 0;
  if (FAILED(hr = IssueDate(&issued))) return hr;
  CY limit{0};
  if (FAILED(hr = statutory_rate(GetDataConnection().get(), kFlatRateLimit, issued, &limit))) return hr;
  // A gross amount equal to the limit passes. With a limit of 200.00, a bill of 200.00 is accepted
  // silently and one of 200.01 brings up the question.
  if (gross.int64 <= limit.int64) return S_OK;
  if (ui::ShowMessageBox(nullptr,
                         L"Kwota brutto (duże) jest wyższa niż limit rachunków ryczałtowych. Czy pomimo to zapisać "
                         L"rachunek?",
                         kWarning, kQuestion) == IDYES)
    return S_OK;
  // Reached when the user did not answer Yes. The entry marks the gross field, while the code
  // returned names the exact reason for the caller.
  AddError(kPageMain, kCtlGross, L"Kwota brutto (duże) jest wyższa niż limit rachunków ryczałtowych.", E_FAIL);
  return RU_E_FLATRATELIMIT;
}

HRESULT CCoRachunekDoUmowyCPPQV::Validate() {
  // Two ways of refusing are used here. The limit and the number end the validation at once; a
  // wrong date or split only adds entries, so the user sees them together, and Errors().Result()
  // turns them into the answer at the end.
  HRESULT hr = CheckFlatRateLimit();
  if (FAILED(hr)) return hr;
  // A new bill numbered by its format gets its number at the save.
  if (!(GetState() == PTX_STATE_NEW && numbering_mode_ == 1)) {
    if (FAILED(hr = RequireField(L"ru_Numer", kPageMain, kCtlNumber, L"Nie podano numeru umowy", 0, RU_E_NONUMBER)))
      return hr;
    if (FAILED(hr = RequireUnique(L"ru_Numer", kPageMain, kCtlNumber, L"Podany numer nie jest unikalny", 0,
                                  RU_E_NUMBERNOTUNIQUE)))
      return hr;
  }
  Variant issued;
  if (FAILED(hr = GetFieldVariant(L"ru_DataWystawienia", &issued))) return hr;
  if (issued.vt != VT_DATE) return E_FAIL;
  ComPtr<ICivilContractData> c;
  if (FAILED(hr = GetContract(c.put()))) return hr;
  DATE signed_on = 0;
  if (FAILED(hr = c->GetContractDate(&signed_on))) return hr;
  // Both are cut to the day, so a bill issued on the day of the contract passes whatever the hours
  // are.
  if (GetDateOnly(GDO_DATE, signed_on) > GetDateOnly(GDO_DATE, issued.date))
    AddError(kPageMain, kCtlIssueDate,
             L"Data rachunku nie może być wcześniejsza niż data umowy, do której wystawiamy rachunek", E_FAIL);
  CY transfer{0}, cash{0}, receives{0};
  if (FAILED(hr = GetFieldCurrency(L"ru_Przelew", &transfer)) || FAILED(hr = GetFieldCurrency(L"ru_DoReki", &cash)) ||
      FAILED(hr = GetFieldCurrency(L"ru_PracownikOtrzymuje", &receives)))
    return hr;
  // Transfer and cash must make up the whole amount: 800.00 + 200.00 goes with 1,000.00, while a
  // difference of one grosz is refused. Both fields are marked, since either may be the wrong one.
  if (add({transfer, cash}).int64 != receives.int64) {
    constexpr wchar_t kSplit[] =
        L"Suma należności gotówką i przelewem dla pracownika musi być równa wartości 'Pracownik otrzymuje'";
    AddError(kPageAmounts, kCtlTransfer, kSplit, E_FAIL);
    AddError(kPageAmounts, kCtlCash, kSplit, E_FAIL);
  }
  if (FAILED(hr = CComPtxObjectPW::Validate())) return hr;
  return Errors().Result();
}

// The final number: drawn inside the save's transaction, after every check,
// so that a save that fails afterwards gives it back with the rollback.
HRESULT CCoRachunekDoUmowyCPPQV::OnBeforeWrite() {
  // The same condition under which Validate skipped its checks of the number; the check for a
  // duplicate is made here instead, after the drawing.
  if (GetState() == PTX_STATE_NEW && numbering_mode_ == 1) {
    HRESULT hr = AssignFinalNumber();
    // Takes the text of the entry that AssignFinalNumber has just added.
    if (FAILED(hr)) return com::set_error_info(hr, GetErrorText(GetErrorCount() - 1), IID_IPtxItem);
    // A drawn number a typed one already holds is refused like a typed one.
    if (FAILED(hr = RequireUnique(L"ru_Numer", kPageMain, kCtlNumber, L"Podany numer nie jest unikalny", 0,
                                  RU_E_NUMBERNOTUNIQUE)))
      return com::set_error_info(hr, L"Podany numer nie jest unikalny", IID_IPtxItem);
  }
  // Cleared on every save, because the member outlives it and an earlier change would otherwise
  // count again.
  changes_record_ = false;
  if (GetState() == PTX_STATE_EDIT) {
    HRESULT hr = com::guard([&] {
      auto fields = GetRecordset(0)->Fields();
      for (LONG i = 0; i < fields->Count() && !changes_record_; ++i) {
        auto f = fields->Item(i);
        const std::wstring name = f->Name();
        // Approval, print marks and hand-over statuses do not change what accounting has received,
        // so a save that touches nothing else must not mark the bill as changed.
        if (name == L"ru_Zatwierdzony" || name == L"ru_BylKWPrzelewWydruk" || StatusColumnKind(name) != 0) continue;
        // The comparison belongs before the write, while the stored and the edited value can still
        // be told apart. The first difference ends the loop.
        changes_record_ = !(Variant(f->Value()) == Variant(f->OriginalValue()));
      }
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  return CComPtxObjectPW::OnBeforeWrite();
}

// A handed-over bill changed after its hand-over is marked so (1 -> 2);
// approval and markers keep the states.
HRESULT CCoRachunekDoUmowyCPPQV::OnAfterWrite() {
  // A failure in either step is returned, so that the save does not go on with settlements or
  // statuses left behind.
  HRESULT recorded = RecordSettlements();
  if (FAILED(recorded)) return recorded;
  if (changes_record_) {
    HRESULT hr = ResetTransferredStatuses();
    if (FAILED(hr)) return hr;
  }
  return CComPtxObjectPW::OnAfterWrite();
}

// ---- Guards ----

HRESULT CCoRachunekDoUmowyCPPQV::CanEdit() {
  return com::guard([&]() -> HRESULT {
    bool approved = false;
    com::throw_if_failed(GetFieldBool(L"ru_Zatwierdzony", &approved));
    bool handed = false, posted = false, sent = false;
    for (const wchar_t* column : kStatusColumns) {
      LONG s = 0;
      com::throw_if_failed(GetFieldLong(column, &s));
      // Status 1 is handed over and 2 is handed over and changed since; both count as handed. 3 is
      // posted and 4 is sent. One column in such a state is enough.
      handed = handed || s == 1 || s == 2;
      posted = posted || s == 3;
      sent = sent || s == 4;
    }
    // Only one notice can be shown, so the order is by weight: approved, posted, handed over,
    // sent. With posted contributions and a handed-over bill, the text speaks of posting.
    const wchar_t* message = approved ? L"Uwaga! Rachunek został zatwierdzony."
                             : posted ? L"Uwaga! Rachunek został zaksięgowany, nie można go edytować."
                             : handed ? L"Uwaga! Rachunek został przekazany do księgowości."
                             : sent   ? L"Uwaga! Rachunek został wysłany do księgowości."
                                      : nullptr;
    if (!message) return S_OK;
    m_strNoticeText = message;
    m_strNoticeCaption = kWarning;
    m_nNoticeStyle = 48;
    // Approval and posting block the edit for everyone. A bill handed over or sent may be edited
    // by a user who holds the right, and the notice set above stays in place in that case too.
    if (approved || posted) return S_FALSE;
    return AskOperationRight(GetProviderUnknown().get(), kHandedOverRight) >= 0 ? S_OK : S_FALSE;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::CanDelete() {
  return com::guard([&]() -> HRESULT {
    bool approved = false;
    com::throw_if_failed(GetFieldBool(L"ru_Zatwierdzony", &approved));
    // Unlike CanEdit, which sets a notice and answers S_FALSE, the refusals here are errors with
    // their own codes and texts.
    if (approved) return refusal(RU_E_APPROVEDDELETE, L"Nie można usunąć zatwierdzonego rachunku.", IID_IPtxItem);
    bool handed = false, posted = false;
    for (const wchar_t* column : kStatusColumns) {
      LONG s = 0;
      com::throw_if_failed(GetFieldLong(column, &s));
      handed = handed || s == 1 || s == 2;
      posted = posted || s == 3;
    }
    if (posted) return refusal(RU_E_POSTEDDELETE, L"Nie można usunąć zaksięgowanego rachunku.", IID_IPtxItem);
    if (handed && AskOperationRight(GetProviderUnknown().get(), kHandedOverRight) < 0)
      return refusal(RU_E_HANDEDDELETE, L"Brak uprawnień do usunięcia rachunku przekazanego do księgowości.",
                     IID_IPtxItem);
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::HasOtherIncomeInMonth(bool* found) {
  return com::guard([&]() -> HRESULT {
    *found = false;
    DATE issued = 0;
    // Without an issue date or an employee there is no month or person to search for; the answer
    // is then "nothing found", not an error.
    if (FAILED(IssueDate(&issued))) return S_OK;
    if (FAILED(EnsureEmployeeId())) return S_OK;
    auto c = GetDataConnection();
    const Variant first = Variant::from_date(GetDateOnly(GDO_MONTH_FIRST, issued));
    const Variant last = Variant::from_date(GetDateOnly(GDO_MONTH_LAST, issued));
    const Variant employee(int32_t{employee_id_});
    CSqlScalarQuery bills(c.get(), VT_I4);
    // Counts other bills of the same employee issued between the first and the last day of the
    // month. The bill's own id is excluded, otherwise a stored bill would find itself; an unsaved
    // one passes 0.
    const Variant n = bills.Execute(
        L"SELECT ?=COUNT(*) FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ru_IdUmowy = ucp_Id AND "
        L"ucp_RodzajUmowy = 2 WHERE ucp_IdPracownika = ? AND ru_DataWystawienia >= ? AND ru_DataWystawienia <= ? "
        L"AND ru_Id <> ?",
        {employee, first, last, Variant(int32_t{IsStored() ? GetObjectIdLong() : 0})});
    if (!n.is_empty_or_null() && n.to_long() > 0) {
      *found = true;
      return S_OK;
    }
    // The payouts are queried only if no other bill was found, as one hit is enough for the
    // warning. They count by the payment date of their list.
    CSqlScalarQuery payouts(c.get(), VT_I4);
    const Variant p = payouts.Execute(
        L"SELECT ?=COUNT(*) FROM plb_Wyplata INNER JOIN plb_Umowa on up_Id = wyp_IdUmowy INNER JOIN plb_ListaPlac on "
        L"lp_Id = wyp_IdListyPlac WHERE up_IdPracownika = ? AND lp_DataWyplaty >= ? AND lp_DataWyplaty <= ?",
        {employee, first, last});
    *found = !p.is_empty_or_null() && p.to_long() > 0;
    return S_OK;
  });
}

LONG CCoRachunekDoUmowyCPPQV::ConfirmDelete(HWND parent) {
  const LONG answer = ConfirmDeleteWarnings(parent);
  // An answer to one of the warnings is final and replaces the general question, so the user is
  // not asked twice. Only if no hand-over warning came up does the base class ask.
  if (answer != kNoWarning) return answer;
  return CComPtxObjectPW::ConfirmDelete(parent);
}

LONG CCoRachunekDoUmowyCPPQV::ConfirmDeleteWarnings(HWND) {
  bool handed = false;
  for (const wchar_t* column : kStatusColumns) {
    LONG s = 0;
    // If a status cannot be read, the deletion is declined instead of going ahead without its
    // warning.
    if (FAILED(GetFieldLong(column, &s))) return IDNO;
    handed = handed || s != 0;
  }
  bool other = false;
  if (FAILED(HasOtherIncomeInMonth(&other))) return IDNO;
  // Agreeing here is not the end: a handed-over bill still brings up the second question below,
  // whose answer is returned.
  if (other &&
      ui::ShowMessageBox(nullptr,
                         L"Operacja może spowodować nieprawidłowe naliczenie składek na Fundusz Pracy i Fundusz "
                         L"Solidarnościowy na innych rachunkach i wypłatach. Czy kontynuować?",
                         kWarning, kQuestion) != IDYES)
    return IDNO;
  if (handed)
    return ui::ShowMessageBox(nullptr, L"Rachunek został przekazany do księgowości. Czy na pewno go usunąć?",
                              kWarning, kQuestion);
  return kNoWarning;
}

// ---- Deletion ----

HRESULT CCoRachunekDoUmowyCPPQV::ResetTransferredStatuses() {
  auto c = GetDataConnection();
  // 1 is S_FALSE, which FAILED lets through, so the callers carry on when there is no connection.
  if (!c) return 1;
  return com::guard([&] {
    const std::wstring id = std::to_wstring(GetObjectIdLong());
    // Only a 1 is turned into 2, column by column: statuses 1, 0, 3 become 2, 0, 3. The statement
    // goes straight to the table, so the recordset of the open bill does not show the new values
    // by itself.
    for (const wchar_t* column : kStatusColumns)
      c->Execute(L"UPDATE plb_RachunekDoUmowyCP SET " + std::wstring(column) + L"=2 WHERE ru_Id=" + id + L" AND " +
                     column + L"=1",
                 nullptr, db::adExecuteNoRecords);
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::OnDataDeleted() {
  // What the bill settled is open again.
  HRESULT hr = com::guard([&]() -> HRESULT {
    bool piece = false, commission = false, time = false;
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaAkordy", &piece));
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaProwizje", &commission));
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaECP", &time));
    // Time records are released through the employee's calendar, which is why the employee id has
    // to be known first. Piecework and commissions go through the settlement records below.
    if (time) {
      HRESULT r = EnsureEmployeeId();
      if (FAILED(r)) return r;
      ComPtr<ITimeRecordsSettlement> marks;
      com::throw_if_failed(CoCreateInstance(CLSID_HostWorkCalendar, nullptr, CLSCTX_ALL, IID_ITimeRecordsSettlement,
                                            marks.put_void()));
      com::throw_if_failed(OleRun(marks.get()));
      if (FAILED(r = marks->Open(GetProviderUnknown().get(), employee_id_))) return r;
      if (FAILED(r = marks->Unsettle(1, GetObjectIdLong()))) return r;
    }
    if (!piece && !commission) return S_OK;
    // The component is created only if the object does not hold one already.
    if (!settlement_)
      com::throw_if_failed(CoCreateInstance(CLSID_HostSettlementRecords, nullptr, CLSCTX_ALL, IID_ISettlementRecords,
                                            settlement_.put_void()));
    auto records = settlement_.query<ISettlementRecords>();
    if (!records) return E_NOINTERFACE;
    return records->AfterDelete(GetProviderUnknown().get(), 0, GetObjectIdLong());
  });
  if (FAILED(hr)) return hr;
  hr = ResetTransferredStatuses();
  if (FAILED(hr)) return hr;
  return CComPtxObjectPW::OnDataDeleted();
}

HRESULT CCoRachunekDoUmowyCPPQV::OnAfterDelete() {
  // The base class finishes first; accounting is told of the deletion only if that succeeded. The
  // call still needs the object's id at this point.
  HRESULT hr = CComPtxObjectPW::OnAfterDelete();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    static constexpr LONG kinds[] = {kDocBill, kDocBillContributions, kDocBillAdvance};
    return NotifyAccountingDeleted(GetDataConnection().get(), GetObjectIdLong(), kinds);
  });
}

// ---- The window ----

LONG CCoRachunekDoUmowyCPPQV::ShowDialog(HWND parent) {
  Variant pit8c;
  // In this method 2 is the answer whenever the window is not opened, equal to IDCANCEL.
  if (FAILED(GetFieldVariant(L"ru_PIT8C", &pit8c)) || pit8c.vt != VT_BOOL) return 2;
  const bool exempt = pit8c.boolVal != VARIANT_FALSE;
  Variant setting;
  if (FAILED(com::guard([&] {
        setting = CSqlScalarQuery(GetDataConnection().get(), VT_BOOL)
                      .Execute(L"SELECT ?=gp_KosztyIPodOdZasRachunki FROM plb_Parametr");
        return S_OK;
      })))
    return 2;
  const bool taxed = !setting.is_empty_or_null() && setting.to_bool();
  // ru_PIT8C is the opposite of the setting when the bill follows it.
  if (GetState() == PTX_STATE_EDIT && exempt == taxed) {
    // Equal values mean that bill and setting disagree: an exempt bill (true) while benefits are
    // now taxed (true) gets the first text, and a taxed bill while they are not gets the second.
    const wchar_t* text =
        exempt ? L"W tym rachunku od zasiłków z ubezpieczeń społecznych nie został naliczony podatek. W parametrach "
                 L"Pavento ustawiono naliczanie podatku od takich zasiłków.\nEdycja spowoduje przeliczenie rachunku "
                 L"według aktualnych ustawień. Czy chcesz kontynuować?"
               : L"W tym rachunku od zasiłków z ubezpieczeń społecznych został naliczony podatek. W parametrach "
                 L"Pavento ustawiono nienaliczanie podatku od takich zasiłków.\nEdycja spowoduje przeliczenie "
                 L"rachunku według aktualnych ustawień. Czy chcesz kontynuować?";
    if (ui::ShowMessageBox(nullptr, text, kWarning, kQuestion) != IDYES) return 2;
    // The bill is moved to the current setting and recalculated from stage 0 before the window
    // opens, so the window starts with the new amounts.
    if (FAILED(PutFieldBool(L"ru_PIT8C", taxed ? FALSE : TRUE)) || FAILED(Recalculate(0))) return 2;
  }
  CRachunekDlg dlg(*this, ::ui::CWnd::FromHandle(parent));
  // The dialog lives on the stack, so the pointer is valid only during DoModal and is cleared
  // right after it. ReloadPages and the notice on capped costs test it and do nothing without a
  // window.
  open_window_ = &dlg;
  const LONG result = static_cast<LONG>(dlg.DoModal());
  open_window_ = nullptr;
  return result;
}

CRachDependences& CCoRachunekDoUmowyCPPQV::GetReloadRegistry() {
  // Created on first use and then shared; ReloadPages does not get this far while no window is
  // open.
  if (!reload_registry_) reload_registry_ = std::make_shared<CRachDependences>();
  return *reload_registry_;
}

void CCoRachunekDoUmowyCPPQV::ReloadPages(LONG stage) {
  if (open_window_) GetReloadRegistry().ReloadDependents(stage);
}

void CCoRachunekDoUmowyCPPQV::ShowAuthorCostsCappedNotice() {
  if (open_window_) open_window_->ShowAuthorCostLimitBalloon();
}

LONG CCoRachunekDoUmowyCPPQV::Print(HWND parent) {
  LONG text = 0;
  // A bill without a chosen text cannot be printed. The user is told so only if the print UI is
  // switched on, while the result is 2 either way.
  if (get_TrescRachunku(&text) != S_OK) {
    if (show_print_ui_) {
      if (auto host = GetProvider<IPtxInstance>())
        host->ShowMessage(Bstr(L"Drukowanie rachunku do umowy cywilnoprawnej"),
                          Bstr(L"Należy podać treść rachunku wskazując element ze słownika\n(edycja rachunku - "
                               L"zakładka 'Inne' - pole 'Treść rachunku')"),
                          parent);
    }
    return 2;
  }
  if (!IsStored()) return 2;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IHostTextComponent> texts;
    com::throw_if_failed(CoCreateInstance(CLSID_HostTextComponent, nullptr, CLSCTX_ALL,
                                          iid_of<IHostTextComponent>(), texts.put_void()));
    com::throw_if_failed(texts->SetShowUI(show_print_ui_ ? VARIANT_TRUE : VARIANT_FALSE));
    ComPtr<IHostPrintComponent> print;
    com::throw_if_failed(CoCreateInstance(components::CLSID_HostPrint, nullptr, CLSCTX_ALL,
                                          iid_of<IHostPrintComponent>(), print.put_void()));
    com::throw_if_failed(print->SetDataFactory(GetProviderUnknown().get()));
    com::throw_if_failed(print->SelectDefinition(530));
    com::throw_if_failed(print->SetPrintOption(6));
    com::throw_if_failed(print->SetTextDictionary(1051));
    com::throw_if_failed(print->SetPrintedItem(GetItem()));
    // The text component needs the bill, the employee and the text id before it is handed to the
    // printout, so these are set first.
    com::throw_if_failed(texts->SetItem(GetItem()));
    LONG employee = 0;
    com::throw_if_failed(PodajIdPracownika(&employee));
    com::throw_if_failed(print->SetEmployeeId(employee));
    com::throw_if_failed(texts->SetEmployeeId(employee));
    com::throw_if_failed(texts->SetTextId(text));
    com::throw_if_failed(print->SetTextComponent(texts.get()));
    // The bill's comment (the cap's notes) goes with it.
    Variant comment;
    com::throw_if_failed(GetFieldVariant(L"ru_Komentarz", &comment));
    // An empty comment is not passed at all, so the parameter exists only when there is something
    // to print.
    if (comment.vt == VT_BSTR && SysStringLen(comment.bstrVal) > 0)
      com::throw_if_failed(print->SetParameter(Bstr(L"Komentarz").get(), comment));
    return print->Run();
  });
  // The caller learns 1 for printed and 2 for not printed; the error code itself is not passed on.
  return SUCCEEDED(hr) ? 1 : 2;
}

HRESULT CCoRachunekDoUmowyCPPQV::GetSqlCalcPrefix(std::wstring& prefix, db::Command* command) {
  std::wstring own;
  HRESULT hr = CComPtxObjectPW::GetSqlCalcPrefix(own, command);
  // Without a command there is nowhere to put the parameter, so the prefix is left as it came in.
  if (FAILED(hr) || !command) return hr;
  return com::guard([&]() -> HRESULT {
    LONG contract = 0;
    com::throw_if_failed(GetFieldLong(L"ru_IdUmowy", &contract));
    // The ? is matched by position, so this text follows the base's own, and its parameter is
    // appended after those the base call may have added. A bill without a contract passes NULL.
    own += L"DECLARE @UmowaId INT; SET @UmowaId = ?; ";
    command->Parameters()->Append(command->CreateParameter(
        L"", db::adInteger, db::adParamInput, -1, contract > 0 ? Variant(int32_t{contract}) : Variant::null()));
    prefix = own + prefix;
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::GetEmploymentSummary(std::wstring* summary) {
  if (!summary) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    LONG contract = 0;
    com::throw_if_failed(GetFieldLong(L"ru_IdUmowy", &contract));
    auto rs = GetDataConnection()->Execute(
        L"SELECT ZATRUDNIENIE_KROTKIE FROM vwPavUmowyCP WHERE IDENT=" + std::to_wstring(contract));
    // A contract missing from the view is an error, while one with an empty column gives an empty
    // summary.
    if (rs->EndOfFile()) return E_FAIL;
    const Variant v = rs->Fields()->Item(LONG{0})->Value();
    *summary = v.is_empty_or_null() ? std::wstring() : v.to_wstring();
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::GetTextTemplate(LONG textId, std::wstring* text) {
  if (!text) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    auto rs = GetReadConnection()->Execute(L"SELECT td_Tresc FROM sl_PavTrescDok WHERE td_Id=" + std::to_wstring(textId));
    // As in the summary above: an unknown text id fails, and an empty text does not.
    if (rs->EndOfFile()) return E_FAIL;
    const Variant v = rs->Fields()->Item(LONG{0})->Value();
    *text = v.is_empty_or_null() ? std::wstring() : v.to_wstring();
    return S_OK;
  });
}

}  // namespace payroll::bills
