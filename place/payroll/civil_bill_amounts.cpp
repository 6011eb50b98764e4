// The bill's amounts, booking data and hand-over states for the host's
// reports and accounting module.
#include <array>

#include "base/object/sqlhelpers.h"
#include "place/payroll/bookings.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/importable.h"
#include "base/object/connection.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace civil_bill_amounts {
namespace {

constexpr wchar_t kBillAmounts[] =
    L"SELECT ru_Kwota AS WartKwotaRachunku, ru_Kwota AS WartBruttoDuze, CAST(0 AS money) AS "
    L"WartDodatkiOpodatkowane, ru_KwotaBrutto AS WartBruttoMale, ru_ZaliczkaNaPodatek AS WartZaliczkiNaPodatek, "
    L"ru_KwotaNetto AS WartNetto, ru_PracownikOtrzymuje AS WartWyplataDlaPrac, ru_Przelew AS "
    L"WartKwotaPrzelNaRachunek, ru_PracownikOtrzymuje - ru_Przelew AS WartKwotaGotowka, ru_ZusEmer1Prac AS "
    L"WartZUSPracownikaFundEmI, ru_ZusEmer2Prac AS WartZUSPracownikaFundEmII, ru_ZusRentPrac AS "
    L"WartZUSPracownikaFundRentowy, ru_ZusChorPrac AS WartZUSPracownikaFundChorobowy, ru_ZusEmer1Prac + "
    L"ru_ZusEmer2Prac + ru_ZusRentPrac + ru_ZusChorPrac AS WartZUSPracownika, ru_ZusEmer1Firma AS "
    L"WartZUSPracodawcyFundEmI, ru_ZusRentFirma AS WartZUSPracodawcyFundRentowy, ru_ZusWypFirma AS "
    L"WartZUSPracodawcyFundWypadkowy, CAST(0 AS money) AS WartFunduszEmeryturPomostowych, ru_ZusWypFirma + "
    L"ru_ZusEmer1Firma + ru_ZusRentFirma AS WartZUSPracodawcy, ru_Fp AS WartFundPracowniczy, ru_FGSP AS "
    L"WartFundGSP, ru_ZUSRazem AS WartRazemSkladkiZUS, ru_ZUSFirma AS WartZUSKosztaPracodawcyRazem, CAST(0 AS "
    L"money) AS WartZasilkiZUS, CAST(0 AS money) AS WartZasilkiZUSOpodatkowane, CAST(0 AS money) AS "
    L"WartZasilkiZUSNieopodatkowane, CAST(0 AS money) AS WartPotracenia, ru_ZUSRazem AS "
    L"WartZUSPoOdliczeniuZasilkow, ru_UbezpZdrowotne AS WartZdrowotneOdlicz, ru_UbezpZdrowotne2 AS "
    L"WartZdrowotneNieodlicz, ru_UbezpZdrowotne + ru_UbezpZdrowotne2 AS WartZdrowotneRazem, ru_UbezpZdrowotne + "
    L"ru_UbezpZdrowotne2 + ru_ZUSRazem AS WartZdrowotneZUSRazem, CAST(0 AS money) AS WartPPKPracodawcaPodstawowa, "
    L"CAST(0 AS money) AS WartPPKPracodawcaDodatkowa, CAST(0 AS money) AS WartPPKPracodawcaRazem, CAST(0 AS money) "
    L"AS WartPPKPracPodstawowa, CAST(0 AS money) AS WartPPKPracDodatkowa, CAST(0 AS money) AS WartPPKPracRazem, "
    L"CAST(0 AS money) AS WartPPKRazem FROM pl_RachunekDoUmowyCP WHERE ru_Id=%ld";

// The first placeholder is the address kind, the second the bill id. The highest adrh_Id is the
// newest address entry; an employee without one still gives a row, with a null IdAdresu. The inner
// join drops a bill whose contract is missing.
constexpr wchar_t kBookingGross[] =
    L"SELECT ru_DataWystawienia, ru_IdKategorii, ucp_Numer, SUM(ru_Kwota) AS Kwota, ucp_IdPracownika, IdAdresu = "
    L"(SELECT TOP 1 b.adrh_Id FROM adr__Ewid a INNER JOIN adr_Historia b ON a.adr_Id = b.adrh_IdAdresu WHERE "
    L"a.adr_IdObiektu = ucp_IdPracownika AND a.adr_TypAdresu = %ld ORDER BY adrh_Id DESC) FROM "
    L"pl_RachunekDoUmowyCP INNER JOIN pl_UmowaCP ON pl_RachunekDoUmowyCP.ru_IdUmowy = pl_UmowaCP.ucp_Id WHERE "
    L"ru_Id=%ld GROUP BY ru_DataWystawienia, ucp_Numer, ru_IdKategorii, ucp_IdPracownika ";

// Takes the same arguments in the same order as the gross statement, but sums ru_ZUSFirma and adds
// ru_DataZUS, which therefore also stands in the GROUP BY.
constexpr wchar_t kBookingEmployerZus[] =
    L"SELECT ru_DataWystawienia, ru_DataZUS, ru_IdKategorii, ucp_Numer, SUM(ru_ZUSFirma) AS Kwota, "
    L"ucp_IdPracownika, IdAdresu = (SELECT TOP 1 b.adrh_Id FROM adr__Ewid a INNER JOIN adr_Historia b ON a.adr_Id "
    L"= b.adrh_IdAdresu WHERE a.adr_IdObiektu = ucp_IdPracownika AND a.adr_TypAdresu = %ld ORDER BY adrh_Id DESC) "
    L"FROM pl_RachunekDoUmowyCP INNER JOIN pl_UmowaCP ON pl_RachunekDoUmowyCP.ru_IdUmowy = pl_UmowaCP.ucp_Id "
    L"WHERE ru_Id=%ld GROUP BY ru_DataWystawienia, ru_DataZUS, ucp_Numer, ru_IdKategorii, ucp_IdPracownika";

// The employee's address kind the booking names.
constexpr LONG kEmployeeAddress = 3;

// The state methods below all work through this description. Its two state columns must stay the
// ones ReadStates and the hand-over UPDATEs name, or the edit and delete guards would look at
// other columns than these methods write.
const ImportableTable kBillImport{L"pl_RachunekDoUmowyCP", L"ru_id", 104, L"ru_StatusImportu",
                                  L"ru_StatusImportuSkladek", kBillObjectType};

// The arguments fill the placeholders in the order given. Their number and types must fit the
// format, which the compiler cannot check here.
template <class... Args>
std::wstring statement(const wchar_t* format, const Args&... args) {
  const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
  return pavento::format_printf(format, list);
}

// An empty or unconvertible value gives 0 instead of a failure, so a booking without a date is
// still returned.
DATE date_of(const Variant& v) {
  Variant d;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return 0;
  return static_cast<const VARIANT&>(d).date;
}

// The booking's first row: no row (no such bill, or its contract missing)
// gives the data layer's no-record failure with nothing read.
HRESULT read_booking(IUnknown* f, const std::wstring& text, bool zus, BookingRow* row, Variant* address) {
  return com::guard([&]() -> HRESULT {
    // The connection comes from the caller's factory and not from this object, so the bill asked
    // about need not be the loaded one.
    ComPtr<db::Connection> c = pavento::FactoryConnection(f);
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    HRESULT hr = OpenRS(c.get(), rs.get(), text);
    if (FAILED(hr)) return hr;
    if (rs->EndOfFile()) return db::ADO_E_BOFEOF;
    auto fields = rs->Fields();
    // Despite its name, month takes the full issue date here, day included.
    row->month = date_of(fields->Item(L"ru_DataWystawienia")->Value());
    // The gross statement does not select ru_DataZUS, so the flag has to match the statement
    // passed in.
    if (zus) row->zusDate = date_of(fields->Item(L"ru_DataZUS")->Value());
    const Variant amount = fields->Item(L"Kwota")->Value();
    // A null sum counts as an amount of 0.
    row->amount = amount.is_empty_or_null() ? CY{} : amount.to_cy();
    row->category = fields->Item(L"ru_IdKategorii")->Value();
    *address = fields->Item(L"IdAdresu")->Value();
    return S_OK;
  }, iid_of<IRachunek_DaneKastela>());
}

}  // namespace
}  // namespace civil_bill_amounts

namespace cba = civil_bill_amounts;

HRESULT CCoRachunekDoUmowyCP::PodajWartosc(IUnknown** ppRsWynik) {
  // The output is nulled before any work, so a later failure leaves the caller with null and not a
  // stale pointer.
  if (!ppRsWynik) return E_POINTER;
  *ppRsWynik = nullptr;
  return com::guard([&]() -> HRESULT {
    Variant id;
    HRESULT hr = GetId(&id);
    if (FAILED(hr)) return hr;
    // The id goes into the statement as a long, so an id of any other type is refused before the
    // database is asked.
    if (id.vt != VT_I4) return E_FAIL;
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), rs.get(), cba::statement(cba::kBillAmounts, id.to_long()), db::adOpenStatic,
                                db::adLockReadOnly));
    // Cuts the opened rows loose from the connection, so the caller can keep them without holding
    // it. This has to follow the open, which needs the connection. The detach below then hands the
    // reference to the caller, who must release it.
    rs->ActiveConnection(nullptr);
    *ppRsWynik = static_cast<IUnknown*>(rs.detach());
    return S_OK;
  }, iid_of<IRachunekDoUmowyCPKwota>());
}

HRESULT CCoRachunekDoUmowyCP::PodajIdPracownika(LONG* plIdPracownika) {
  if (!plIdPracownika) return E_INVALIDARG;
  *plIdPracownika = -1;
  return com::guard([&]() -> HRESULT {
    Variant contract;
    // The contract comes from the bill's field in memory, so this does not need a stored bill.
    if (FAILED(GetFieldVariant(L"ru_IdUmowy", &contract)) || contract.vt != VT_I4) return E_INVALIDARG;
    // For contract 15 the text becomes SELECT ?=ucp_IdPracownika FROM pl_UmowaCP WHERE ucp_Id=15,
    // and the query object returns the value assigned to the question mark.
    const Variant employee =
        CSqlScalarQuery(GetDataConnection().get(), VT_I4)
            .Execute(cba::statement(L"SELECT ?=%ls FROM %ls WHERE %ls=%ld", L"ucp_IdPracownika", L"pl_UmowaCP",
                                    L"ucp_Id", contract.to_long()));
    // Anything but a long means no employee was found; the output then keeps its -1.
    if (employee.vt != VT_I4) return E_FAIL;
    *plIdPracownika = employee.to_long();
    return S_OK;
  }, iid_of<IRachunekDoUmowyCPKwota>());
}

HRESULT CCoRachunekDoUmowyCP::GetBookingGross(IUnknown* f, LONG billId, DATE* issueDate, CY* amount,
                                              VARIANT* categoryId, void*, VARIANT* addressHistoryId) {
  // The reserved pointer is ignored and may be null; the four outputs are all required.
  if (!issueDate || !amount || !categoryId || !addressHistoryId) return E_POINTER;
  BookingRow row;
  Variant address;
  const HRESULT hr = cba::read_booking(f, cba::statement(cba::kBookingGross, cba::kEmployeeAddress, billId), false,
                                       &row, &address);
  // The outputs are written only after a complete read, so a failure leaves the caller's variables
  // untouched. The two variants are then handed over by detach and are the caller's to clear.
  if (FAILED(hr)) return hr;
  *issueDate = row.month;
  *amount = row.amount;
  *categoryId = row.category.detach();
  *addressHistoryId = address.detach();
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCP::GetBookingEmployerZus(IUnknown* f, LONG billId, DATE* issueDate, DATE* zusDate,
                                                    CY* amount, VARIANT* categoryId, void*,
                                                    VARIANT* addressHistoryId) {
  if (!issueDate || !zusDate || !amount || !categoryId || !addressHistoryId) return E_POINTER;
  BookingRow row;
  Variant address;
  // The true asks read_booking for the contributions' date as well, which this statement selects.
  // Outputs follow the same rule as in GetBookingGross: nothing is written on failure.
  const HRESULT hr = cba::read_booking(f, cba::statement(cba::kBookingEmployerZus, cba::kEmployeeAddress, billId),
                                       true, &row, &address);
  if (FAILED(hr)) return hr;
  *issueDate = row.month;
  *zusDate = row.zusDate;
  *amount = row.amount;
  *categoryId = row.category.detach();
  *addressHistoryId = address.detach();
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCP::GetBookingTaxAdvances(IUnknown*, LONG, DATE*, DATE*, CY*, VARIANT*, void*, VARIANT*) {
  return ReturnBookingNotImplemented();
}

HRESULT CCoRachunekDoUmowyCP::SetTransferred(IUnknown* f, LONG kind, VARIANT id) {
  // State 1 is the one that the next save of the edited bill turns into 2.
  return SetImportState(cba::kBillImport, *this, f, kind, id, 1);
}
HRESULT CCoRachunekDoUmowyCP::SetImportPending(IUnknown* f, LONG kind, VARIANT id) {
  // State 4 counts as handed over for the edit and delete guards, but saving an edited bill does
  // not change it.
  return SetImportState(cba::kBillImport, *this, f, kind, id, 4);
}
HRESULT CCoRachunekDoUmowyCP::SetPosted(IUnknown* f, LONG kind, VARIANT id) {
  // With state 3 in either part the bill can no longer be edited or deleted, whatever rights the
  // user has.
  return SetImportState(cba::kBillImport, *this, f, kind, id, 3);
}
HRESULT CCoRachunekDoUmowyCP::ClearImportState(IUnknown* f, LONG kind, VARIANT id) {
  // Back to 0 for the one part the kind selects. If the other part is still 3, the bill stays
  // posted for the guards.
  return SetImportState(cba::kBillImport, *this, f, kind, id, 0);
}
HRESULT CCoRachunekDoUmowyCP::GetImportState(IUnknown* f, LONG kind, VARIANT id, LONG* state, VARIANT* document) {
  // The qualification is needed: inside the class the plain name finds this method and hides the
  // function of the namespace.
  return payroll::GetImportState(cba::kBillImport, *this, f, kind, id, state, document);
}
HRESULT CCoRachunekDoUmowyCP::SetImportLock(IUnknown* f, LONG kind, VARIANT id, VARIANT_BOOL lock) {
  // Compared with 0 because VARIANT_TRUE is -1; a test against 1 would miss it.
  return SwitchImportLock(cba::kBillImport, *this, f, kind, id, lock != 0);
}

}  // namespace vedor::payroll
