/*
 * Implements the payroll list: its creation, editing and deletion, the printing of its transfers,
 * and its answers to the accounting module and to sum queries. For a new list InitNew fills the
 * fields and builds choice_, Validate demands a chosen contract, and OnAfterWrite creates a payout
 * for each chosen one. For an edited list OnBeginEdit sets keepStates_, and OnAfterWrite uses it
 * to decide whether handed-over parts become changed. Deleting takes the payouts along and then
 * informs accounting. Hand-over states go through the shared import functions, never through the
 * list's own fields.
 */
#include "place/payroll/list.h"

#include <array>

#include "base/object/answers.h"
#include "base/object/errorlist.h"
#include "base/object/rights.h"
#include "base/service/commop.h"
#include "place/payroll/bookings.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/printing.h"
#include "place/payroll/queries.h"
#include "place/payroll/sql.h"
#include "place/payroll/transfers.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

// Every column but the two hand-over states, which only the hand-over writes.
const PTX_TABLE_DESCRIPTOR kListSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"LP", L"pl_ListaPlac", L"lp_id", nullptr,
     L"lp_Id, lp_Numer, lp_Tytul, lp_Data, lp_Glowna, lp_DataWyplaty, lp_RokPrzychodu, lp_DataZUS, lp_IdKategorii, "
     L"lp_Zatwierdzona",
     nullptr}};

constexpr LONG kChoiceAttributes = db::adFldMayBeNull | db::adFldUpdatable;  // 0x44
constexpr wchar_t kPayoutsOfList[] = L"SELECT wyp_Id FROM pl_Wyplata WHERE wyp_IdListyPlac=%ld";
// The condition on the old state makes this move just a part that was handed over, 1 to 2. A part
// at 0, 3, 4 or 5 is left as it is.
constexpr wchar_t kMoveWages[] = L"UPDATE pl_ListaPlac SET lp_StatusImportu=2 WHERE lp_Id=? AND lp_StatusImportu=1";
constexpr wchar_t kMoveContributions[] =
    L"UPDATE pl_ListaPlac SET lp_StatusImportuSkladek=2 WHERE lp_Id=? AND lp_StatusImportuSkladek=1";

// Throws when the value cannot be turned into a date, as with a null, so it has to be called
// inside com::guard.
DATE list_date(const Variant& v) {
  Variant d;
  com::throw_if_failed(VariantChangeType(&d, &v, 0, VT_DATE));
  return static_cast<const VARIANT&>(d).date;
}

}  // namespace

CCoListaPlac::CCoListaPlac() {
  SetTableDescriptors(kListSets, 1);
  pavento::set_type(*this, kListObjectType);
  SetOperationRightIds(4122, 4123, 4124, 1, 4125);
}

HRESULT CCoListaPlac::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoListaPlac); }

// Tries the list's own interfaces in turn and asks the base class last. Only E_NOINTERFACE leads
// on to the next attempt; any other result, success or error, is returned at once.
HRESULT CCoListaPlac::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IListaPlac>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IDokImportowalny>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<ILP_DaneKastela>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IListaPlacKwota>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObjectWith::QueryExtraInterface(riid, ppv) : hr;
}

// Prints the transfers payout by payout and goes on after one that fails, so S_OK does not mean
// that all were printed: the caller has to look at the two counters. Of five payouts with one paid
// in cash and one that cannot be loaded, *pOK becomes 3 and *pFailed 1, since cash counts in
// neither. A failed query, or a payout object that cannot be created, ends the run with an error.
HRESULT CCoListaPlac::DrukujPrzelewy(LONG* pOK, LONG* pFailed) {
  if (!pOK || !pFailed) return E_POINTER;
  *pOK = *pFailed = 0;
  not_printed_.clear();
  return com::guard([&]() -> HRESULT {
    Variant id;
    GetId(&id);
    // The result of GetId is not looked at; an id that was not delivered is caught here by its
    // type.
    if (id.vt != VT_I4) return E_UNEXPECTED;
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    // The left joins keep a payout whose contract or employee is missing. Its name is then null
    // and the message falls back to the payout's id.
    HRESULT hr = OpenRS(c.get(), rs.get(),
                        L"SELECT wyp_Id, (pr_Nazwisko+' '+pr_Imie) AS Pracownik FROM pl_Wyplata LEFT JOIN "
                        L"pl_UmowaOPrace ON wyp_IdUmowy=up_Id LEFT JOIN pr_Pracownik ON up_IdPracownika=pr_Id "
                        L"WHERE wyp_IdListyPlac=" + std::to_wstring(id.to_long()) + L" ORDER BY wyp_Id");
    if (FAILED(hr)) return hr;
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const Variant who = rs->Fields()->Item(LONG{1})->Value();
      // Reads the current row for the name, so it has to run before MoveNext. The description left
      // by the failed call is preferred, and the text for the code serves only when there is none.
      auto not_printed = [&](HRESULT why) {
        ++*pFailed;
        std::wstring reason = com::take_error_description();
        if (reason.empty()) reason = ErrorText(why);
        not_printed_.push_back((who.is_empty_or_null() ? L"wypłata " + rs->Fields()->Item(LONG{0})->Value().to_wstring()
                                                       : who.to_wstring()) +
                               L": " + reason);
      };
      ComPtr<IUnknown> unknown;
      hr = CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
      if (FAILED(hr)) return hr;
      OleRun(unknown.get());
      ComPtr<IPtxItem> payout = unknown.query<IPtxItem>();
      if (!payout) return E_POINTER;
      // Drops a description left by earlier work, so that a failure of this payout is not reported
      // with the reason of another one. The same is done again before printing.
      com::take_error_description();
      if (FAILED(hr = payout->Load(GetProviderUnknown().get(), rs->Fields()->Item(LONG{0})->Value()))) {
        not_printed(hr);
        continue;
      }
      ComPtr<IWyplata> printing = payout.query<IWyplata>();
      if (!printing) return E_POINTER;
      com::take_error_description();
      hr = printing->DrukujPrzelew(1);
      // Paid in cash: no transfer is due.
      if (hr == WYP_E_NO_TRANSFER) continue;
      // Only S_OK counts as printed. A success code such as S_FALSE is reported as a failure, with
      // E_FAIL standing in for the missing error code.
      if (hr == S_OK) ++*pOK;
      else not_printed(FAILED(hr) ? hr : E_FAIL);
    }
    return S_OK;
  }, iid_of<IListaPlac>());
}

namespace {
// Kind 106 selects the first state column and any other kind the second. The lock type is the one
// the list object sets for itself in its constructor, so a list being edited is recognised as the
// holder of its own lock.
const ImportableTable kListImport{L"pl_ListaPlac", L"lp_id", 106, L"lp_StatusImportu", L"lp_StatusImportuSkladek",
                                  kListObjectType};
}  // namespace

// This setter and the three after it differ just in the number they write: 1 handed over, 4 import
// pending, 3 posted, 0 cleared. The id names the list to change, which need not be the one loaded
// here.
HRESULT CCoListaPlac::SetTransferred(IUnknown* f, LONG kind, VARIANT id) {
  return SetImportState(kListImport, *this, f, kind, id, 1);
}
HRESULT CCoListaPlac::SetImportPending(IUnknown* f, LONG kind, VARIANT id) {
  return SetImportState(kListImport, *this, f, kind, id, 4);
}
HRESULT CCoListaPlac::SetPosted(IUnknown* f, LONG kind, VARIANT id) {
  return SetImportState(kListImport, *this, f, kind, id, 3);
}
HRESULT CCoListaPlac::ClearImportState(IUnknown* f, LONG kind, VARIANT id) {
  return SetImportState(kListImport, *this, f, kind, id, 0);
}
HRESULT CCoListaPlac::GetImportState(IUnknown* f, LONG kind, VARIANT id, LONG* state, VARIANT* document) {
  // The qualification is needed because the method hides the free function of the same name.
  return payroll::GetImportState(kListImport, *this, f, kind, id, state, document);
}
namespace {
// The format must hold exactly one %ld, since a single argument is supplied.
std::wstring with_id(const wchar_t* format, LONG id) {
  const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(id)};
  return pavento::format_printf(format, args);
}
}  // namespace

// The results go first into a local row and reach the caller only after the read has succeeded, so
// on failure the caller's variables keep their values. The category is detached from the row,
// which makes the caller its owner, who has to clear it. The last parameter is not used.
HRESULT CCoListaPlac::GetBookingGross(IUnknown* f, LONG listId, DATE* month, DATE* paymentDate, CY* amount,
                                      VARIANT* categoryId, void*) {
  if (!month || !paymentDate || !amount || !categoryId) return E_POINTER;
  BookingRow row;
  // The third column is null because this query has no contribution date to read.
  const HRESULT hr = ReadBooking(f, with_id(sql::kListBookingGross, listId),
                                 {L"lp_Data", L"lp_DataWyplaty", nullptr, L"lp_IdKategorii"}, &row);
  if (FAILED(hr)) return hr;
  *month = row.month;
  *paymentDate = row.paymentDate;
  *amount = row.amount;
  *categoryId = row.category.detach();
  return S_OK;
}

// Works as GetBookingGross does, with the contribution date as a further result that must not be
// null either.
HRESULT CCoListaPlac::GetBookingEmployerZus(IUnknown* f, LONG listId, DATE* month, DATE* paymentDate, DATE* zusDate,
                                            CY* amount, VARIANT* categoryId, void*) {
  if (!month || !paymentDate || !zusDate || !amount || !categoryId) return E_POINTER;
  BookingRow row;
  const HRESULT hr = ReadBooking(f, with_id(sql::kListBookingEmployerZus, listId),
                                 {L"lp_Data", L"lp_DataWyplaty", L"lp_DataZUS", L"lp_IdKategorii"}, &row);
  if (FAILED(hr)) return hr;
  *month = row.month;
  *paymentDate = row.paymentDate;
  *zusDate = row.zusDate;
  *amount = row.amount;
  *categoryId = row.category.detach();
  return S_OK;
}

HRESULT CCoListaPlac::GetBookingTaxAdvances(IUnknown*, LONG, DATE*, DATE*, DATE*, CY*, VARIANT*, void*) {
  return ReturnBookingNotImplemented();
}

namespace {

// The aggregates let one text serve two questions. Run as it stands it yields a single row for the
// whole list, and with a GROUP BY appended one row per employee; max() keeps the employee column
// legal in both. The closing newline separates the appended clause from the id. Amounts that are
// constant 0 are cast to money so that their columns have the same type as the sums.
constexpr wchar_t kListSums[] =
    L"SELECT max(up_IdPracownika) AS PRAC, sum(wyp_BruttoDuze) AS WartBruttoDuze, sum(wyp_BruttoMale) AS "
    L"WartBruttoMale, sum(wyp_ZaliczkaNaPodatek) AS WartZaliczkiNaPodatek, sum(wyp_Netto) AS WartNetto, "
    L"sum(wyp_NePotracenia) AS WartPotracenia, sum(wyp_NeDoplaty) AS WartDodatki, sum(wyp_NeInnePrac) AS "
    L"WartDoplaty, sum(wyp_PracownikOtrzymuje) AS WartWyplataDlaPrac, sum(wyp_Przelew) AS "
    L"WartKwotaPrzelNaRachunek, sum(wyp_PracownikOtrzymuje - wyp_Przelew) AS WartKwotaGotowka, "
    L"sum(wyp_ZusEmer1Prac) AS WartZUSPracownikaFundEmI, sum(wyp_ZusEmer2Prac) AS WartZUSPracownikaFundEmII, "
    L"sum(wyp_ZusRentPrac) AS WartZUSPracownikaFundRentowy, sum(wyp_ZusChorPrac) AS "
    L"WartZUSPracownikaFundChorobowy, sum(wyp_ZusEmer1Prac + wyp_ZusEmer2Prac + wyp_ZusRentPrac + wyp_ZusChorPrac) "
    L"AS WartZUSPracownika, sum(wyp_ZusEmer1Firma) AS WartZUSPracodawcyFundEmI, sum(wyp_ZusRentFirma) AS "
    L"WartZUSPracodawcyFundRentowy, sum(wyp_ZusWypFirma) AS WartZUSPracodawcyFundWypadkowy, CAST(0 AS money) AS "
    L"WartFunduszEmeryturPomostowych, sum(wyp_ZusEmer1Firma + wyp_ZusRentFirma + wyp_ZusWypFirma) AS "
    L"WartZUSPracodawcy, sum(wyp_FP) AS WartFundPracowniczy, sum(wyp_FGSP) AS WartFundGSP, sum(wyp_ZUS) AS "
    L"WartRazemSkladkiZUS, sum(wyp_ZUSZasilki) AS WartZasilkiZUS, sum(wyp_ZUSFirma) AS "
    L"WartZUSKosztaPracodawcyRazem, sum(wyp_BrZasilkiZUS) AS WartZasilkiZUSOpodatkowane, sum(wyp_NeZasilkiZUS) AS "
    L"WartZasilkiZUSNieopodatkowane, sum(wyp_ZUSRazem) AS WartZUSPoOdliczeniuZasilkow, sum(wyp_UbezpZdrowotne) AS "
    L"WartZdrowotneOdlicz, sum(wyp_UbezpZdrowotne2) AS WartZdrowotneNieodlicz, sum(wyp_UbezpZdrowotne + "
    L"wyp_UbezpZdrowotne2) AS WartZdrowotneRazem, sum(wyp_UbezpZdrowotne + wyp_UbezpZdrowotne2 + wyp_ZUS) AS "
    L"WartZdrowotneZUSRazem, CAST(0 AS money) AS WartPPKPracodawcaPodstawowa, CAST(0 AS money) AS "
    L"WartPPKPracodawcaDodatkowa, CAST(0 AS money) AS WartPPKPracodawcaRazem, CAST(0 AS money) AS "
    L"WartPPKPracPodstawowa, CAST(0 AS money) AS WartPPKPracDodatkowa, CAST(0 AS money) AS WartPPKPracRazem, "
    L"CAST(0 AS money) AS WartPPKRazem FROM pl_Wyplata LEFT JOIN pl_UmowaOPrace ON up_Id=wyp_IdUmowy WHERE "
    L"wyp_IdListyPlac=%ld\n";

// A statement's rows detached from the connection, for the caller.
HRESULT Snapshot(db::Connection* c, const std::wstring& sql, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Callers pass the result of GetDataConnection() unchecked, so a missing connection is caught
  // here, after the output has been set to null.
  if (!c) return E_POINTER;
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  HRESULT hr = OpenRS(c, rs.get(), sql);
  if (FAILED(hr)) return hr;
  // Cutting the link to the connection lets the caller keep reading the rows on their own. The
  // detach after it passes the reference to the caller, who has to release it.
  rs->ActiveConnection(nullptr);
  *out = static_cast<IUnknown*>(rs.detach());
  return S_OK;
}

}  // namespace

// For a list with three payouts of two employees the result is one row without grouping and two
// rows with it. A list without payouts still gives one row of nulls when not grouped, as SQL
// aggregates do.
HRESULT CCoListaPlac::PodajWartosc(VARIANT_BOOL vbGrupuj, IUnknown** ppRsWynik) {
  if (!ppRsWynik) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Variant id;
    HRESULT hr = GetId(&id);
    if (FAILED(hr)) return hr;
    if (id.vt != VT_I4) return E_FAIL;
    std::wstring sql = with_id(kListSums, id.to_long());
    if (vbGrupuj) sql += L"GROUP BY up_IdPracownika";
    return Snapshot(GetDataConnection().get(), sql, ppRsWynik);
  }, iid_of<IListaPlacKwota>());
}

// Needs a list that exists in the database, so a new one is refused by its state. The GROUP BY
// names an employee once even with several payouts on the list, and the inner joins drop payouts
// that have no contract.
HRESULT CCoListaPlac::get_Pracownicy(IUnknown** pprsPrac) {
  if (!pprsPrac) return E_POINTER;
  if (GetState() != PTX_STATE_EDIT && GetState() != PTX_STATE_LOADED) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    Variant id;
    GetId(&id);
    if (id.vt != VT_I4) return E_FAIL;
    return Snapshot(GetDataConnection().get(),
                    with_id(L"SELECT up_IdPracownika AS PRAC FROM pl_ListaPlac\nINNER JOIN pl_Wyplata ON "
                            L"lp_Id=wyp_IdListyPlac\nINNER JOIN pl_UmowaOPrace ON wyp_IdUmowy=up_Id\nWHERE "
                            L"lp_Id=%ld\nGROUP BY  up_IdPracownika\n",
                            id.to_long()),
                    pprsPrac);
  }, iid_of<IListaPlacKwota>());
}

// VARIANT_TRUE is -1, hence the comparison with 0 and not with 1.
HRESULT CCoListaPlac::SetImportLock(IUnknown* f, LONG kind, VARIANT id, VARIANT_BOOL lock) {
  return SwitchImportLock(kListImport, *this, f, kind, id, lock != 0);
}

// Accepts two kinds of creation value: one that converts to the number 1 opens the parameter
// window, and an object must supply the parameters itself. Anything else gives LP_E_CREATION. Both
// ways end in the same params object, from which the fields are filled.
HRESULT CCoListaPlac::InitNew(const VARIANT& creation) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IListaPlacNowaParam> params;
    Variant asked;
    // The value is converted before the comparison, so the text "1" opens the window too. An
    // object does not convert to a number and goes on to the next branch.
    if (SUCCEEDED(VariantChangeType(&asked, &creation, 0, VT_I4)) && asked.lVal == 1) {
      HRESULT hr = CoCreateInstance(CLSID_CoListaPlacNowaParam, nullptr, CLSCTX_ALL, iid_of<IListaPlacNowaParam>(),
                                    params.put_void());
      if (FAILED(hr)) return hr == E_NOINTERFACE ? LP_E_CREATION : hr;
      ComPtr<IPtxInstance> instance = GetProvider<IPtxInstance>();
      // Any answer but S_OK ends the creation with S_FALSE before a field has been filled.
      if (params->Show(instance.get(), nullptr) != S_OK) return S_FALSE;
    } else if (creation.vt == VT_UNKNOWN && creation.punkVal) {
      HRESULT hr = creation.punkVal->QueryInterface(iid_of<IListaPlacNowaParam>(), params.put_void());
      if (hr == E_NOINTERFACE) return LP_E_CREATION;
      if (FAILED(hr)) return hr;
    } else {
      return LP_E_CREATION;
    }
    DATE month = 0, contributions = 0;
    VARIANT_BOOL main = 0;
    HRESULT hr = params->get_Miesiac(&month);
    if (SUCCEEDED(hr)) hr = params->get_Glowna(&main);
    if (FAILED(hr)) return hr;
    const DATE paid = GetDateOnly(GDO_MONTH_LAST, month);
    if (FAILED(hr = PutFieldVariant(L"lp_Data", Variant::from_date(month)))) return hr;
    if (FAILED(hr = PutFieldShort(L"lp_Glowna", main ? 1 : 0))) return hr;
    if (FAILED(hr = PutFieldVariant(L"lp_DataWyplaty", Variant::from_date(paid)))) return hr;
    // The income year follows the payment date and not the list's month, so paid has to be worked
    // out first.
    if (FAILED(hr = PutFieldLong(L"lp_RokPrzychodu", CBroOleDateTime(paid).GetYear()))) return hr;
    if (FAILED(hr = params->get_DataPrzekazaniaSkladek(&contributions))) return hr;
    if (FAILED(hr = PutFieldVariant(L"lp_DataZUS", Variant::from_date(contributions)))) return hr;
    if (FAILED(hr = PutFieldBool(L"lp_Zatwierdzona", FALSE))) return hr;
    // Has to come last: the choice is looked up by the month and the main-list flag, which it
    // reads back from the fields just filled.
    return BuildContractChoice();
  }, IID_IPtxItem);
}

// Builds a recordset that lives in memory alone: its fields are appended before Open, and it gets
// no connection. It takes over the contracts offered for the list's month and marks each as
// chosen, so the user removes contracts instead of adding them.
HRESULT CCoListaPlac::BuildContractChoice() {
  choice_ = db::Recordset::Create();
  auto fields = choice_->Fields();
  fields->Append(L"Id", db::adInteger, 0, kChoiceAttributes);
  fields->Append(L"Wybrany", db::adBoolean, 0, kChoiceAttributes);
  fields->Append(L"Umowa", db::adVarChar, 30, kChoiceAttributes);
  fields->Append(L"Pracownik", db::adVarChar, 51, kChoiceAttributes);
  choice_->Open();
  Variant month, main;
  HRESULT hr = GetFieldVariant(L"lp_Data", &month);
  if (SUCCEEDED(hr)) hr = GetFieldVariant(L"lp_Glowna", &main);
  if (FAILED(hr)) return hr;
  ComPtr<db::Recordset> offered = db::Recordset::Create();
  // A flag that is null counts as not being the main list.
  hr = FindListMonthContracts(GetProviderUnknown().get(), list_date(month), !main.is_empty_or_null() && main.to_bool(),
                              false, offered.get());
  if (FAILED(hr)) return hr;
  for (; !offered->EndOfFile(); offered->MoveNext()) {
    choice_->AddNew();
    auto row = choice_->Fields();
    for (const wchar_t* name : {L"Id", L"Umowa", L"Pracownik"}) row->Item(name)->Value(offered->Fields()->Item(name)->Value());
    row->Item(L"Wybrany")->Value(Variant(true));
    choice_->Update();
  }
  // MoveFirst fails on an empty recordset, and a month without contracts is no error here.
  if (choice_->RecordCount() > 0) choice_->MoveFirst();
  return S_OK;
}

// Adds the list's own errors first and then returns what the base class makes of them. The
// contract choice matters only for a new list, because payouts are generated only then; an edited
// list passes without one.
HRESULT CCoListaPlac::Validate() {
  return com::guard([&]() -> HRESULT {
    auto rs = GetRecordset(0);
    // BOF and EOF both true means there are no rows, and MoveFirst would fail.
    if (!rs->BOF() || !rs->EndOfFile()) rs->MoveFirst();
    RequireField(L"lp_Numer", 16645, 16645, kNumberRequired);
    RequireUnique(L"lp_Numer", 16645, 16645, kNumberUnique);
    if (GetState() == PTX_STATE_NEW) {
      bool chosen = false;
      if (choice_ && choice_->RecordCount() > 0) {
        // The scan moves the cursor of choice_, so its position is kept for whoever is working
        // with the same recordset.
        CBroRsPosKeeper keep(choice_.get(), 0);
        for (choice_->MoveFirst(); !choice_->EndOfFile() && !chosen; choice_->MoveNext()) {
          const Variant v = choice_->Fields()->Item(L"Wybrany")->Value();
          chosen = !v.is_empty_or_null() && v.to_bool();
        }
      }
      if (!chosen) AddError(16646, 16738, kNoContractChosen, E_FAIL);
    }
    return CComPtxObjectWith::Validate();
  }, IID_IPtxItem);
}

// Moves the two parts separately, since they can be in different states. With wages at 1 and
// contributions at 3, the wages become 2 and the posted contributions stay at 3.
void MarkHandedOverListChanged(db::Connection* c, LONG listId) {
  const std::vector<Variant> id{Variant(int32_t{listId})};
  c->Execute(kMoveWages, id, nullptr, db::adExecuteNoRecords);
  c->Execute(kMoveContributions, id, nullptr, db::adExecuteNoRecords);
}

// The decision is taken once, at the start of the edit. With follow-up updates switched off,
// saving this edit leaves the hand-over states alone.
HRESULT CCoListaPlac::OnBeginEdit() {
  keepStates_ = !FollowUpUpdates();
  return CComPtxObjectWith::OnBeginEdit();
}

// Does the work that needs the list's row to be written already. An edited list has its
// handed-over parts marked as changed, unless keepStates_ forbids it, and a new one gets its
// payouts, which refer to the list's id. An error returned here is reported as the result of the
// write step.
HRESULT CCoListaPlac::OnAfterWrite() {
  HRESULT hr = CComPtxObjectWith::OnAfterWrite();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    if (GetState() == PTX_STATE_EDIT) {
      if (keepStates_) return S_OK;
      ComPtr<db::Connection> c = GetDataConnection();
      if (!c) return E_POINTER;
      MarkHandedOverListChanged(c.get(), GetObjectIdLong());
      return S_OK;
    }
    // A new list without a choice, or with an empty one, has nothing to generate.
    if (GetState() != PTX_STATE_NEW || !choice_ || choice_->RecordCount() < 1) return S_OK;
    return GeneratePayouts();
  }, IID_IPtxItem);
}

// Creates the payouts in the order of the choice and stops at the first that fails, returning its
// error and text. The progress window is optional, so each use of it is guarded.
HRESULT CCoListaPlac::GeneratePayouts() {
  CBroRsPosKeeper keep(choice_.get(), 0);
  // Going to the last row first makes sure the count covers all rows.
  choice_->MoveLast();
  const LONG n = choice_->RecordCount();
  ComPtr<IPtxProgress> progress = GetProvider<IPtxProgress>();
  // Shared by the normal end and the error exit, so that the progress display is ended on both.
  auto close = [&] {
    if (!progress) return;
    progress->EndFirst();
    progress->EndSecond();
    progress->EndLast();
  };
  if (progress) {
    progress->Open();
    progress->SetCaption(com::Bstr(L"Generowanie wypłat"), 0);
    // The range counts all offered contracts, chosen or not. The position advances for the skipped
    // ones too and reaches n with the last row, since i starts at 1.
    progress->SetRange(com::Bstr(L""), 0, n);
  }
  LONG i = 1;
  for (choice_->MoveFirst(); !choice_->EndOfFile(); choice_->MoveNext(), ++i) {
    const Variant chosen = choice_->Fields()->Item(L"Wybrany")->Value();
    if (!chosen.is_empty_or_null() && chosen.to_bool()) {
      HRESULT hr = E_FAIL;
      // An exception is turned into a code here and not left to the guard outside, because the
      // progress display still has to be closed.
      try {
        hr = CreatePayoutForContract(choice_->Fields()->Item(L"Id")->Value().to_long());
      } catch (const com::com_error& e) {
        hr = e.hr();
      }
      if (FAILED(hr)) {
        // The description is taken before close(), whose calls could replace it, and is set again
        // afterwards for the caller.
        std::wstring why = com::take_error_description();
        close();
        return why.empty() ? hr : com::set_error_info(hr, why, IID_IPtxItem);
      }
    }
    if (progress) progress->SetPosition(i);
  }
  close();
  return S_OK;
}

// Drives a payout object through its whole life in the required order: New with the contract and
// list ids as parameters, Validate, then Save. A failure at one step skips the rest and goes back
// to GeneratePayouts.
HRESULT CCoListaPlac::CreatePayoutForContract(LONG contractId) {
  ComPtr<IPtxItem> payout;
  HRESULT hr = CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IPtxItem, payout.put_void());
  if (FAILED(hr)) return hr;
  // The payout is written while the list's own save is still under way, so its own transaction is
  // switched off before it does any work.
  payout->SetOwnTransaction(0);
  LONG listId = 0;
  if (FAILED(hr = GetFieldLong(L"lp_Id", &listId))) return hr;
  ComPtr<IWyplataNowaParam> params;
  if (FAILED(hr = CreateWyplataNowaParam(nullptr, iid_of<IWyplataNowaParam>(), params.put_void()))) return hr;
  params->put_IdUmowy(contractId);
  params->put_IdLP(listId);
  Variant creation;
  creation.vt = VT_UNKNOWN;
  creation.punkVal = params.get();
  // The variant releases its pointer when it is destroyed, and params holds a reference as well.
  // Without the extra AddRef the object would be released once too often.
  creation.punkVal->AddRef();
  if (FAILED(hr = payout->New(GetProviderUnknown().get(), creation))) return hr;
  if (FAILED(hr = payout->Validate())) return hr;
  return payout->Save();
}

// Deletes the list's payouts one by one through payout objects, so that each goes through its own
// Delete and not through a bare SQL statement. The first failure ends the loop and is returned,
// leaving the remaining payouts untried.
HRESULT CCoListaPlac::OnDataDeleted() {
  HRESULT hr = CComPtxObjectWith::OnDataDeleted();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(GetObjectIdLong())};
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    HRESULT hr = OpenRS(c.get(), rs.get(), pavento::format_printf(kPayoutsOfList, args));
    if (FAILED(hr)) return hr;
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const Variant id = rs->Fields()->Item(LONG{0})->Value();
      ComPtr<IPtxItem> payout;
      if (FAILED(hr = CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IPtxItem, payout.put_void())))
        return hr;
      // As in creation, the payout works inside the list's operation without a transaction of its
      // own.
      payout->SetOwnTransaction(0);
      if (FAILED(hr = payout->Load(GetProviderUnknown().get(), id))) return hr;
      // Follow-up updates are off just for this deletion, as the list they would concern is being
      // deleted itself.
      payout->SetFollowUpUpdates(0);
      if (FAILED(hr = payout->Delete(GetProviderUnknown().get(), id))) return hr;
      payout->SetFollowUpUpdates(1);
    }
    return S_OK;
  }, IID_IPtxItem);
}

// Accounting is told only after the base class has finished its own step successfully.
HRESULT CCoListaPlac::OnAfterDelete() {
  const HRESULT hr = CComPtxObjectWith::OnAfterDelete();
  return FAILED(hr) ? hr : TellAccountingDeleted(*this, kListDeletedKinds);
}

// The second question is asked only if the first succeeded. On failure the flags may be
// incomplete, so callers check the result before using them.
HRESULT CCoListaPlac::ReadStates(bool* posted, bool* handedOver) {
  HRESULT hr = IsListPosted(GetProviderUnknown().get(), GetObjectIdLong(), posted);
  if (SUCCEEDED(hr)) hr = IsListPassedToAccounting(GetProviderUnknown().get(), GetObjectIdLong(), handedOver);
  return hr;
}

// An approved list is refused with an error before the states are read at all. A posted list gives
// S_FALSE together with a warning text. A handed-over one sets its warning too, but may be edited
// with S_OK if the user has the hand-over right. When both flags are set, the posted rule wins.
HRESULT CCoListaPlac::CanEdit() {
  return com::guard([&]() -> HRESULT {
    bool approved = false, posted = false, handedOver = false;
    HRESULT hr = GetFieldBool(L"lp_Zatwierdzona", &approved);
    if (FAILED(hr)) return hr;
    if (approved) return LP_E_APPROVED_EDIT;
    if (FAILED(hr = ReadStates(&posted, &handedOver))) return hr;
    if (!posted && !handedOver) return S_OK;
    m_strNoticeCaption = L"Ostrzeżenie";
    m_nNoticeStyle = 0x30;
    m_strNoticeText = posted ? kListPostedWarning : kListHandedOverWarning;
    if (posted) return S_FALSE;
    return AskOperationRight(GetProviderUnknown().get(), kHandOverRight) >= 0 ? S_OK : S_FALSE;
  }, IID_IPtxItem);
}

// Stricter than CanEdit: a posted list is refused with an error and not with a notice, and a
// missing right returns its own error code instead of S_FALSE. Approval is again checked first.
HRESULT CCoListaPlac::CanDelete() {
  return com::guard([&]() -> HRESULT {
    bool approved = false, posted = false, handedOver = false;
    HRESULT hr = GetFieldBool(L"lp_Zatwierdzona", &approved);
    if (FAILED(hr)) return hr;
    if (approved) return LP_E_APPROVED_DELETE;
    if (FAILED(hr = ReadStates(&posted, &handedOver))) return hr;
    if (posted) return LP_E_POSTED_DELETE;
    if (!handedOver) return S_OK;
    hr = AskOperationRight(GetProviderUnknown().get(), kHandOverRight);
    return hr >= 0 ? S_OK : hr;
  }, IID_IPtxItem);
}

LONG CCoListaPlac::ConfirmDelete(HWND parent) {
  // Starts as "no", so that a missing connection, a failed query or an exception inside the guard
  // never counts as consent to delete.
  LONG answer = IDNO;
  com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(c.get(), rs.put(),
                        L"SELECT lp_StatusImportu, lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id=?",
                        std::vector<Variant>{Variant(int32_t{GetObjectIdLong()})});
    if (FAILED(hr)) return hr;
    // A list whose row is not found counts as untouched and gets the ordinary question. One state
    // other than 0 is enough for the stronger warning.
    const bool untouched = !rs || rs->EndOfFile() ||
                           (rs->Fields()->Item(LONG{0})->Value().to_long() == 0 &&
                            rs->Fields()->Item(LONG{1})->Value().to_long() == 0);
    if (untouched) {
      answer = CComPtxObjectWith::ConfirmDelete(parent);
      return S_OK;
    }
    // The second button, No, is the default, so pressing Enter does not delete.
    answer = ui::ShowMessageBox(parent ? ui::CWnd::FromHandle(parent) : nullptr, kDeleteHandedOverQuestion,
                                ui::GetAppTitle(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return S_OK;
  });
  return answer;
}

// Needs the const_cast because GetFieldVariant is not a const method. A number that cannot be read
// or is null gives an empty text, not an error.
std::wstring CCoListaPlac::GetObjectText() const {
  Variant v;
  if (FAILED(const_cast<CCoListaPlac*>(this)->GetFieldVariant(L"lp_Numer", &v)) || v.is_empty_or_null()) return {};
  return v.to_wstring();
}

HRESULT CreateListaPlac(IUnknown* outer, REFIID riid, void** ppv) {
  return CPtxComObject<CCoListaPlac>::CreateInstance(outer, riid, ppv);
}

}  // namespace vedor::payroll
