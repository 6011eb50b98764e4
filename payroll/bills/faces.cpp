// The bill's host interfaces: its amounts, approval and markers, the
// accounting hand-over statuses and the booking data.
#include "base/object/connection.h"
#include "base/object/importstate.h"
#include "base/object/lock.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "payroll/bills/bill.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"

namespace payroll::bills {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

// Equality tests accept exactly one marker, so zero or a combination of markers is refused. Both
// marker methods call this first and can then use the value directly as a bit mask.
bool is_marker(LONG kind) { return kind == kMarkCashDocument || kind == kMarkBankOperation || kind == kMarkTransferPrinted; }

// Ties the refusal text to the interface the approval methods belong to; both of them return this
// result directly to their caller.
HRESULT approval_refusal(HRESULT code, const wchar_t* text) { return com::set_error_info(code, text, iid_of<IRachunekDoUmowyCPPQV>()); }

// The stored bill of that id in an object of its own, with its row.
struct OtherBill {
  ComPtr<IPtxItem> item;
  ComPtr<db::Recordset> row;
};
// Works on a second bill object, so the object the caller invoked keeps its own data and edit
// state. On success both members of out are set; on failure item may already be set while row is
// not, so the result must be checked first.
HRESULT load_other(IUnknown* host, LONG id, OtherBill* out) {
  HRESULT hr = CoCreateInstance(CLSID_CoRachunekDoUmowyCPPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, out->item.put_void());
  if (FAILED(hr)) return hr;
  // The new object is put into the running state before it is asked to load anything.
  if (FAILED(hr = OleRun(out->item.get()))) return hr;
  if (FAILED(hr = out->item->Load(host, Variant(int32_t{id})))) return hr;
  ComPtr<IUnknown> unk;
  if (FAILED(hr = out->item.query<IPtxData>()->GetRecordset(0, unk.put()))) return hr;
  out->row = unk.query<db::Recordset>();
  // A recordset that does not offer the expected interface counts as a failure, which lets callers
  // use row without a null check.
  return out->row ? S_OK : E_NOINTERFACE;
}

// Edits the other bill to the approval, validates, saves and ends the edit;
// a failure leaves the stored bill as it was.
HRESULT set_approval(OtherBill& b, bool approved) {
  HRESULT hr = b.item->Edit();
  if (FAILED(hr)) return hr;
  // The field write goes through guard so that an exception becomes a result code here and the
  // CancelEdit branch below still runs.
  hr = com::guard([&] {
    b.row->Fields()->Item(L"ru_Zatwierdzony")->Value(Variant(approved));
    return S_OK;
  });
  // Each step runs only if the one before succeeded, so hr keeps the first failure and nothing
  // unvalidated reaches Save.
  if (SUCCEEDED(hr)) hr = b.item->Validate();
  if (SUCCEEDED(hr)) hr = b.item->Save();
  if (FAILED(hr)) {
    // The result of CancelEdit is dropped here so that the caller sees the error that stopped the
    // change.
    b.item->CancelEdit();
    return hr;
  }
  // After a successful Save the same call closes the edit, and its result is the one returned.
  return b.item->CancelEdit();
}

// The approval rights: host switch 48 and the user's right 4170.
HRESULT approval_rights(IUnknown* pDF) {
  // The switch is asked first, and the user's right only if the switch did not refuse. Only
  // negative codes refuse; other results of the second check are flattened to S_OK.
  return com::guard([&]() -> HRESULT {
    HRESULT hr = QueryOperationAllowed(pDF, kApproveSwitch);
    if (hr < 0) return hr;
    hr = AskOperationRight(pDF, kApproveRight);
    return hr < 0 ? hr : S_OK;
  });
}

}  // namespace

// ---- IRachunekDoUmowyCPPQV ----

namespace {
// Adds the raw CY integers, which count ten-thousandths, so there is no rounding: 1000.00 and
// 250.50 are 10000000 and 2505000, giving 12505000, or 1250.50. The total is written only after
// every column has been read, so a failed read leaves the output untouched.
HRESULT sum_of(CCoRachunekDoUmowyCPPQV& b, std::initializer_list<const wchar_t*> columns, CY* out) {
  if (!out) return E_INVALIDARG;
  CY total{0};
  for (const wchar_t* column : columns) {
    CY v{0};
    HRESULT hr = b.GetFieldCurrency(column, &v);
    if (FAILED(hr)) return hr;
    total.int64 += v.int64;
  }
  *out = total;
  return S_OK;
}
}  // namespace

HRESULT CCoRachunekDoUmowyCPPQV::get_BruttoUmowa(CY* pcyKwota) {
  return sum_of(*this, {L"ru_KwotaRachunku", L"ru_Akord", L"ru_Prowizja"}, pcyKwota);
}

// The same four columns are added up in kBillAmounts as WartZasilkiZUSOpodatkowane; a change to
// one list needs the other changed too.
HRESULT CCoRachunekDoUmowyCPPQV::get_BruttoZUS(CY* pcyKwota) {
  return sum_of(*this, {L"ru_ZasilekChorobowy", L"ru_ZasilekMacierzynski", L"ru_ZasilekOpiekunczy", L"ru_SwiadczenieRehab"},
                pcyKwota);
}

HRESULT CCoRachunekDoUmowyCPPQV::get_TrescRachunku(LONG* plIdTresciRachunku) {
  if (!plIdTresciRachunku) return E_INVALIDARG;
  Variant v;
  HRESULT hr = GetFieldVariant(L"ru_IdTresciRachunku", &v);
  if (FAILED(hr)) return hr;
  // A field without a long value, such as a null one, gives S_FALSE and leaves the output
  // unwritten. S_FALSE passes a SUCCEEDED test, so callers must compare with S_OK before using the
  // id.
  if (v.vt != VT_I4) return S_FALSE;
  *plIdTresciRachunku = v.lVal;
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCPPQV::put_PokazUIDrukowania(VARIANT_BOOL show) {
  show_print_ui_ = show != VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCPPQV::DopiszKomentarz(BSTR bstrKomentarz) {
  // The line break is added unconditionally, so a null argument still appends an empty line and a
  // first comment starts with a break.
  m_strComment += L"\r\n";
  if (bstrKomentarz) m_strComment += bstrKomentarz;
  m_nCommentKind = 2;
  return S_OK;
}

HRESULT CCoRachunekDoUmowyCPPQV::get_KwotaRachunku(CY* pcyKwota) {
  if (!pcyKwota) return E_INVALIDARG;
  return GetFieldCurrency(L"ru_KwotaRachunku", pcyKwota);
}

HRESULT CCoRachunekDoUmowyCPPQV::put_KwotaRachunku(CY cyKwota) {
  HRESULT hr = PutFieldCurrency(L"ru_KwotaRachunku", cyKwota);
  // Recalculation follows only a successful write, since it has to work from the new amount. Its
  // failure is returned although the field already holds that amount.
  return FAILED(hr) ? hr : Recalculate(0);
}

HRESULT CCoRachunekDoUmowyCPPQV::get_IdUmowy(LONG* plIdUmowy) {
  if (!plIdUmowy) return E_INVALIDARG;
  return GetFieldLong(L"ru_IdUmowy", plIdUmowy);
}

// Approves the stored bill lId, not the bill held by this object. Rights are checked before
// anything is loaded, and a bill already approved is refused before set_approval opens an edit.
HRESULT CCoRachunekDoUmowyCPPQV::Zatwierdz(IUnknown* pDF, LONG lId) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = approval_rights(pDF);
    if (FAILED(hr)) return hr;
    OtherBill b;
    if (FAILED(hr = load_other(pDF, lId, &b))) return hr;
    if (ReadRecordsetBool(b.row.get(), L"ru_Zatwierdzony")) return approval_refusal(RU_E_APPROVED, L"Rachunek jest już zatwierdzony.");
    return set_approval(b, true);
  }, iid_of<IRachunekDoUmowyCPPQV>());
}

// Mirrors Zatwierdz for withdrawing approval: same rights, same separate object, but the bill must
// be approved and not posted in accounting.
HRESULT CCoRachunekDoUmowyCPPQV::AnulujZatwierdzenie(IUnknown* pDF, LONG lId) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = approval_rights(pDF);
    if (FAILED(hr)) return hr;
    OtherBill b;
    if (FAILED(hr = load_other(pDF, lId, &b))) return hr;
    if (!ReadRecordsetBool(b.row.get(), L"ru_Zatwierdzony"))
      return approval_refusal(RU_E_NOTAPPROVED, L"Rachunek nie jest zatwierdzony.");
    // Each document kind has its own status column, and 3 is the value SetPosted writes. One
    // posted kind is enough to refuse: with statuses 0, 3 and 1 the loop stops at the second.
    for (LONG kind : {kDocBill, kDocBillContributions, kDocBillAdvance})
      if (ReadRecordsetLong(b.row.get(), StatusColumn(kind)) == 3)
        return approval_refusal(RU_E_POSTEDCANCEL, L"Nie można anulować zatwierdzenia zaksięgowanego rachunku.");
    return set_approval(b, false);
  }, iid_of<IRachunekDoUmowyCPPQV>());
}

HRESULT CCoRachunekDoUmowyCPPQV::get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL* pbIstnieje,
                                                                               LONG lRodzajPola) {
  if (!pbIstnieje) return E_INVALIDARG;
  *pbIstnieje = VARIANT_FALSE;
  // The output is already VARIANT_FALSE here, so an unknown kind returns an error together with a
  // defined value.
  if (!is_marker(lRodzajPola)) return E_FAIL;
  Variant v;
  HRESULT hr = GetFieldVariant(L"ru_BylKWPrzelewWydruk", &v);
  if (FAILED(hr)) return hr;
  return com::guard([&] {
    // A column never filled in counts as no markers set.
    const LONG bits = v.is_empty_or_null() ? 0 : v.to_long();
    *pbIstnieje = (bits & lRodzajPola) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG lRodzajPola) {
  if (!is_marker(lRodzajPola)) return E_FAIL;
  Variant v;
  HRESULT hr = GetFieldVariant(L"ru_BylKWPrzelewWydruk", &v);
  if (FAILED(hr)) return hr;
  return com::guard([&] {
    const LONG bits = v.is_empty_or_null() ? 0 : v.to_long();
    // The OR keeps the markers already present, and setting the same one twice changes nothing.
    // The value goes into this object's field; this method does not call Save.
    return PutFieldLong(L"ru_BylKWPrzelewWydruk", bits | lRodzajPola);
  });
}

// ---- IDokImportowalny ----

HRESULT CCoRachunekDoUmowyCPPQV::ChangeImportState(IUnknown* dataFactory, LONG kind, const VARIANT& documentId,
                                                   LONG status, std::initializer_list<LONG> from) {
  // The id must arrive as VT_I4; other variant types, numeric strings included, are refused and
  // not converted.
  if (!dataFactory || documentId.vt != VT_I4) return E_INVALIDARG;
  const LONG id = documentId.lVal;
  return com::guard([&]() -> HRESULT {
    const wchar_t* column = StatusColumn(kind);
    // A null column means the document kind has no status here, so nothing is written.
    if (!column) return E_FAIL;
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(dataFactory);
    // A status moves only from the states it may leave, so that a second
    // hand-over changes nothing.
    const HRESULT hr = WriteImportState(*this, dataFactory, *c, {L"plb_RachunekDoUmowyCP", L"ru_Id", kBillLockType},
                                        column, id, status, from, RU_E_STATUSNOTCHANGED);
    // Only the refused transition gets the message below; success and other errors pass through as
    // they came.
    if (hr != RU_E_STATUSNOTCHANGED) return hr;
    return com::set_error_info(RU_E_STATUSNOTCHANGED, L"Status rachunku nie pozwala na tę zmianę.",
                               iid_of<IDokImportowalny>());
  }, iid_of<IDokImportowalny>());
}

// Statuses 1 and 3 are not in the starting list, so a bill already transferred or posted cannot be
// transferred again.
HRESULT CCoRachunekDoUmowyCPPQV::SetTransferred(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 1, {0, 4, 5});
}
HRESULT CCoRachunekDoUmowyCPPQV::SetImportPending(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 4, {0, 5});
}
// Posting needs a preceding hand-over step: status 0 must first become 1 through SetTransferred or
// 4 through SetImportPending.
HRESULT CCoRachunekDoUmowyCPPQV::SetPosted(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 3, {1, 4});
}
// Status 3 is left out on purpose of the list: a posted document cannot be reset this way. For
// example 0 becomes 4, then 3, and a clear is then refused. Status 2 can be cleared although none
// of the setters here writes it.
HRESULT CCoRachunekDoUmowyCPPQV::ClearImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 0, {1, 2, 4, 5});
}
HRESULT CCoRachunekDoUmowyCPPQV::SetImportLock(IUnknown* dataFactory, LONG kind, VARIANT documentId,
                                               VARIANT_BOOL lock) {
  // Locking takes only a document in status 0 and unlocking only one in status 5, so releasing a
  // lock cannot wipe out a transferred, pending or posted status.
  return lock ? ChangeImportState(dataFactory, kind, documentId, 5, {0})
              : ChangeImportState(dataFactory, kind, documentId, 0, {5});
}

HRESULT CCoRachunekDoUmowyCPPQV::GetImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId, LONG* status,
                                                VARIANT* accountingId) {
  if (documentId.vt != VT_I4 || !status) return E_INVALIDARG;
  const LONG id = documentId.lVal;
  return com::guard([&]() -> HRESULT {
    const wchar_t* column = StatusColumn(kind);
    if (!column) return E_FAIL;
    // The object's own connection is preferred, so dataFactory may be null when there is one; it
    // is required only as the fallback.
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) {
      if (!dataFactory) return E_INVALIDARG;
      c = pavento::RequireFactoryConnection(dataFactory);
    }
    return ReadImportState(*c, L"plb_RachunekDoUmowyCP", L"ru_Id", column, kind, id, RU_E_STATUSNOTREAD, status,
                           accountingId);
  }, iid_of<IDokImportowalny>());
}

// ---- IRachunekDoUmowyCPKwota ----

namespace {

// The text ends at the equals sign because PodajWartosc appends the bill id. The aliases are the
// field names the caller receives, so renaming one breaks its readers. Sums are formed by the
// server: ru_Akord 200 and ru_Prowizja 50 give WartDodatkiOpodatkowane 250, while a NULL in either
// makes the sum NULL.
constexpr wchar_t kBillAmounts[] =
    L"SELECT ru_KwotaRachunku AS WartKwotaRachunku, ru_Akord + ru_Prowizja AS WartDodatkiOpodatkowane, "
    L"ru_BruttoDuze AS WartBruttoDuze, ru_SwiadczenieRehab AS WartSwiadczeniaRehab, ru_BruttoMale AS WartBruttoMale, "
    L"ru_ZaliczkaNaPodatek AS WartZaliczkiNaPodatek, ru_Netto AS WartNetto, ru_PracownikOtrzymuje AS "
    L"WartWyplataDlaPrac, ru_Przelew AS WartKwotaPrzelNaRachunek, ru_DoReki AS WartKwotaGotowka, ru_ZusEmer1Prac AS "
    L"WartZUSPracownikaFundEmI, ru_ZUSEmer2Prac AS WartZUSPracownikaFundEmII, ru_ZUSRentPrac AS "
    L"WartZUSPracownikaFundRentowy, ru_ZUSChorPrac AS WartZUSPracownikaFundChorobowy, ru_ZusEmer1Prac + "
    L"ru_ZUSEmer2Prac + ru_ZUSRentPrac + ru_ZUSChorPrac AS WartZUSPracownika, ru_ZUSEmer1Firma AS "
    L"WartZUSPracodawcyFundEmI, ru_ZUSRentFirma AS WartZUSPracodawcyFundRentowy, ru_ZUSWypFirma AS "
    L"WartZUSPracodawcyFundWypadkowy, ru_ZUSWypFirma + ru_ZUSEmer1Firma + ru_ZUSRentFirma + ru_FEP AS "
    L"WartZUSPracodawcy, ru_Fp AS WartFundPracowniczy, ru_FGSP AS WartFundGSP, ru_ZUS AS WartRazemSkladkiZUS, "
    L"ru_ZUSZasilki AS WartZasilkiZUS, ru_ZasilekChorobowy + ru_ZasilekMacierzynski + ru_ZasilekOpiekunczy + "
    L"ru_SwiadczenieRehab AS WartZasilkiZUSOpodatkowane, ru_ZasilekRodzinny + ru_DodatekRodzinny + "
    L"ru_ZasilekPielegnacyjny AS WartZasilkiZUSNieopodatkowane, ru_PotraceniaNetto AS WartPotracenia, "
    L"ru_DodatkiNieopodatkowane AS WartDodatkiNieopodatkowane, ru_ZUSRazem AS WartZUSPoOdliczeniuZasilkow, "
    L"ru_ZUSFirma AS WartZUSKosztaPracodawcyRazem, ru_UbezpZdrowotne AS WartZdrowotneOdlicz, ru_UbezpZdrowotne2 AS "
    L"WartZdrowotneNieodlicz, ru_UbezpZdrowotne + ru_UbezpZdrowotne2 AS WartZdrowotneRazem, ru_UbezpZdrowotne + "
    L"ru_UbezpZdrowotne2 + ru_ZUS AS WartZdrowotneZUSRazem, ru_FEP AS WartFunduszEmeryturPomostowych, "
    L"ru_WplataPodstPracodawcyPPK AS WartPPKPracodawcaPodstawowa, ru_WplataDodatkPracodawcyPPK AS "
    L"WartPPKPracodawcaDodatkowa, ru_WplataPodstPracodawcyPPK + ru_WplataDodatkPracodawcyPPK AS "
    L"WartPPKPracodawcaRazem, ru_WplataPodstPracownikaPPK AS WartPPKPracPodstawowa, ru_WplataDodatkPracownikaPPK AS "
    L"WartPPKPracDodatkowa, ru_WplataPodstPracownikaPPK + ru_WplataDodatkPracownikaPPK AS WartPPKPracRazem, "
    L"ru_WplataPodstPracodawcyPPK + ru_WplataDodatkPracodawcyPPK + ru_WplataPodstPracownikaPPK + "
    L"ru_WplataDodatkPracownikaPPK AS WartPPKRazem FROM plb_RachunekDoUmowyCP WHERE ru_Id=";

}  // namespace

HRESULT CCoRachunekDoUmowyCPPQV::PodajWartosc(IUnknown** ppRsWynik) {
  if (!ppRsWynik) return E_INVALIDARG;
  *ppRsWynik = nullptr;
  // The amounts come from the table and not from the fields in memory, so a bill that was never
  // stored has no row to read.
  if (!IsStored()) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    auto rs = db::Recordset::Create();
    HRESULT hr = OpenRS(GetDataConnection().get(), rs.get(), kBillAmounts + std::to_wstring(GetObjectIdLong()),
                        db::adOpenStatic, db::adLockReadOnly);
    if (FAILED(hr)) return hr;
    // Disconnects the recordset so that the caller can read it independently of this object's
    // connection. The detach below then hands over the reference, which the caller must release.
    rs->ActiveConnection(nullptr);
    *ppRsWynik = static_cast<IUnknown*>(rs.detach());
    return S_OK;
  }, iid_of<IRachunekDoUmowyCPKwota>());
}

// The output is set to -1 before any lookup, so every failure after the null check leaves -1
// there. The employee is found in two steps: the contract id from this bill's field, then the
// employee id from that contract's row.
HRESULT CCoRachunekDoUmowyCPPQV::PodajIdPracownika(LONG* plIdPracownika) {
  if (!plIdPracownika) return E_INVALIDARG;
  *plIdPracownika = -1;
  return com::guard([&]() -> HRESULT {
    Variant contract;
    // The throw leaves the lambda and is turned back into a result code by the surrounding guard.
    com::throw_if_failed(GetFieldVariant(L"ru_IdUmowy", &contract));
    if (contract.vt != VT_I4) return E_INVALIDARG;
    const Variant e = CSqlScalarQuery(GetDataConnection().get(), VT_I4)
                          .ExecuteFormat(L"SELECT ?=ucp_IdPracownika FROM plb_UmowaCP WHERE ucp_Id=%ld",
                                         static_cast<long>(contract.lVal));
    // Any result other than a long, such as a null employee, ends here with -1 still in the
    // output.
    if (e.vt != VT_I4) return E_INVALIDARG;
    *plIdPracownika = e.lVal;
    return S_OK;
  }, iid_of<IRachunekDoUmowyCPKwota>());
}

// ---- IRachunek_DaneKastela ----

namespace {

// One booking read of bill id: the issue date, the summed amount, a further
// date (none for null), the category and the newest address-history id of
// the contractor's address.
HRESULT bill_booking(IUnknown* pDF, LONG id, const wchar_t* amount, const wchar_t* further, DATE* issued,
                DATE* furtherDate, CY* sum, VARIANT* category, VARIANT* address) {
  // The address output is optional, but a further column requires a place for its date.
  if (!pDF || !issued || !sum || !category || (further && !furtherDate)) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    auto c = pavento::RequireFactoryConnection(pDF);
    // Each ?= is an output parameter, and their order must match outs and the indexes into held: 0
    // issue date, 1 sum, 2 category, 3 contract number, 4 employee, 5 address history, 6 further
    // date. Amount and further are pasted in as SQL text, so callers must pass fixed column names,
    // never user input.
    std::wstring sql = L"SELECT ?=ru_DataWystawienia, ?=SUM(" + std::wstring(amount) + L"), ?=ru_IdKategorii, "
                       L"?=ucp_Numer, ?=ucp_IdPracownika, ?=(SELECT TOP 1 b.adrh_Id FROM adr__Ewid a INNER JOIN "
                       L"adr_Historia b ON a.adr_Id = b.adrh_IdAdresu WHERE a.adr_IdObiektu = ucp_IdPracownika AND "
                       L"a.adr_TypAdresu = 3 ORDER BY adrh_Id DESC)";
    if (further) sql += std::wstring(L", ?=") + further;
    sql += L" FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ru_IdUmowy = ucp_Id WHERE ru_Id=" +
           std::to_wstring(id) + L" GROUP BY ru_DataWystawienia, ucp_Numer, ru_IdKategorii, ucp_IdPracownika";
    // The further column is selected outside an aggregate, so it must be in GROUP BY as well;
    // adding it in only one of the two places makes the query invalid.
    if (further) sql += std::wstring(L", ") + further;
    const SqlOutParam outs[] = {{db::adDate, 8},     {db::adCurrency, 8}, {db::adInteger, 4},
                                {db::adVarWChar, 30}, {db::adInteger, 4}, {db::adInteger, 4}, {db::adDate, 8}};
    // Without a further date the seventh entry of outs is not passed and values[6] stays empty.
    const LONG count = further ? 7 : 6;
    VARIANT values[7];
    for (VARIANT& v : values) VariantInit(&v);
    HRESULT hr = exeSql_GetParams(c.get(), sql, outs, count, values);
    // The values are taken over before hr is tested, so that whatever a failed call had already
    // filled in is released too.
    std::vector<Variant> held;
    for (VARIANT& v : values) held.push_back(Variant::attach(v));
    if (FAILED(hr)) return hr;
    // A bill without an issue date cannot be booked. The check also comes before any output is
    // written, so a failure leaves the caller's variables as they were.
    if (held[0].is_empty_or_null()) return E_FAIL;
    *issued = held[0].to_date();
    *sum = held[1].is_empty_or_null() ? CY{0} : held[1].to_cy();
    // The caller's VARIANT must be initialised, because its old content is cleared before the
    // category is moved in; a null category is passed on as it is.
    VariantClear(category);
    *category = Variant(held[2]).detach();
    if (address) {
      VariantClear(address);
      *address = Variant(held[5]).detach();
    }
    // A missing further date is returned as 0, which as a DATE means 30 December 1899, so callers
    // should read 0 as no date.
    if (further) *furtherDate = held[6].is_empty_or_null() ? 0 : held[6].to_date();
    return S_OK;
  });
}

}  // namespace

// Asks for no further date, so both the column and its output are null. The unnamed pointer
// argument is ignored, as in the two methods below.
HRESULT CCoRachunekDoUmowyCPPQV::GetBookingGross(IUnknown* pDF, LONG lId, DATE* pdtData, CY* pcyKwota,
                                                 VARIANT* pvKategoria, void*, VARIANT* pvIdAdresu) {
  return bill_booking(pDF, lId, L"ru_BruttoDuze", nullptr, pdtData, nullptr, pcyKwota, pvKategoria, pvIdAdresu);
}

// Amount and date column belong together: ru_ZUSFirma is returned with ru_DataSkladek, next to the
// issue date.
HRESULT CCoRachunekDoUmowyCPPQV::GetBookingEmployerZus(IUnknown* pDF, LONG lId, DATE* pdtData, DATE* pdtDataSkladek,
                                                       CY* pcyKwota, VARIANT* pvKategoria, void*, VARIANT* pvIdAdresu) {
  return bill_booking(pDF, lId, L"ru_ZUSFirma", L"ru_DataSkladek", pdtData, pdtDataSkladek, pcyKwota, pvKategoria,
                 pvIdAdresu);
}

// Same read with ru_ZaliczkaNaPodatek and its own date, ru_DataZaliczek, which comes back as 0
// when the bill has none.
HRESULT CCoRachunekDoUmowyCPPQV::GetBookingTaxAdvances(IUnknown* pDF, LONG lId, DATE* pdtData, DATE* pdtDataZaliczek,
                                                       CY* pcyKwota, VARIANT* pvKategoria, void*, VARIANT* pvIdAdresu) {
  return bill_booking(pDF, lId, L"ru_ZaliczkaNaPodatek", L"ru_DataZaliczek", pdtData, pdtDataZaliczek, pcyKwota,
                 pvKategoria, pvIdAdresu);
}

}  // namespace payroll::bills
