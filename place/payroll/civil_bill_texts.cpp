// The bill's text from a bill template, its transfer and its display text.
#include <array>

#include "place/payroll/civil_bill.h"
#include "place/payroll/tag_filler.h"
#include "place/payroll/transfers.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace civil_bill_texts {
namespace {

// The largest value a LONG can hold, so the field takes a template's text without a limit of its
// own.
constexpr LONG kTextFieldSize = 2147483647;

// The format has to hold exactly one %ld for the id. The same helper builds both the template
// query and the message for a template that is not found.
std::wstring with_id(const wchar_t* format, LONG id) {
  const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(id)};
  return pavento::format_printf(format, args);
}

// Answers 0 for an empty or NULL value and for one that does not convert to a date, so the caller
// gets no error for a date it cannot read.
DATE date_of(const Variant& v) {
  Variant d;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return 0;
  return static_cast<const VARIANT&>(d).date;
}

}  // namespace
}  // namespace civil_bill_texts

namespace cbt = civil_bill_texts;

// The string is newly allocated and belongs to the caller, who frees it with SysFreeString.
HRESULT CCoRachunekDoUmowyCP::GetText(LONG, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = SysAllocString(GetObjectText().c_str());
  return S_OK;
}

// Builds a recordset in memory with one row and one field, "tresc", holding the template text with
// its tags filled from the contract and from this bill. The recordset is handed over only at the
// very end, so a failure on the way leaves *ppRs null.
HRESULT CCoRachunekDoUmowyCP::PodajTekstRachunku(LONG lIdSzablonu, IUnknown** ppRs) {
  if (!ppRs) return E_INVALIDARG;
  *ppRs = nullptr;
  return com::guard([&]() -> HRESULT {
    // This recordset has no connection behind it. The client cursor and the appended field have to
    // be in place before Open, because ADO fixes the fields of such a recordset once it is open.
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Fields()->Append(L"tresc", db::adLongVarChar, cbt::kTextFieldSize, db::adFldUpdatable);
    rs->CursorType(db::adOpenStatic);
    rs->LockType(db::adLockBatchOptimistic);
    rs->Open();
    rs->AddNew();

    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> templ = db::Recordset::Create();
    HRESULT hr = OpenRS(c.get(), templ.get(),
                        cbt::with_id(L"SELECT sr_Tekst FROM sl_SzablonRachunku WHERE sr_Id=%ld", lIdSzablonu));
    if (FAILED(hr)) return hr;
    if (templ->EndOfFile())
      return com::set_error_info(db::ADO_E_BOFEOF, cbt::with_id(kNoBillTemplate, lIdSzablonu),
                                 iid_of<IRachunekDoUmowyCP>());
    ComPtr<IStream> text;
    if (FAILED(hr = TextToStream(templ->Fields()->Item(L"sr_Tekst")->Value(), text.put()))) return hr;

    Variant contractId;
    com::throw_if_failed(GetFieldVariant(L"ru_IdUmowy", &contractId));
    ComPtr<IUnknown> unknown;
    if (FAILED(hr = CoCreateInstance(CLSID_CoUmowaCP, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void())))
      return hr;
    // Brings the object into the running state before the two interfaces used below are asked for;
    // its result is not needed, as missing interfaces are caught right after.
    OleRun(unknown.get());
    ComPtr<IPtxItem> contract = unknown.query<IPtxItem>();
    ComPtr<IPtxData> data = unknown.query<IPtxData>();
    if (!contract || !data) return E_NOINTERFACE;
    if (FAILED(hr = contract->Load(GetProviderUnknown().get(), contractId))) return hr;
    ComPtr<IUnknown> row;
    if (FAILED(hr = data->GetRecordset(0, row.put()))) return hr;
    ComPtr<db::Recordset> contractRow = row ? row.query<db::Recordset>() : nullptr;
    if (!contractRow || contractRow->EndOfFile()) return E_UNEXPECTED;
    const LONG employee = contractRow->Fields()->Item(L"ucp_IdPracownika")->Value().to_long();

    {
      // The filler changes the stream in place: it gets the template's text, and the filled text
      // is read back from the same stream below. Its sources are the contract's row and the bill's
      // own row.
      CRtfTagFiller filler(GetProviderUnknown().get(), employee);
      filler.AddSource(contractRow.get(), 3, 0);
      filler.AddSource(GetRecordset(0).get(), 4, 0);
      if (FAILED(hr = filler.FillTags(text.get()))) return hr;
    }
    std::wstring filled;
    if (FAILED(hr = StreamToText(text.get(), &filled))) return hr;
    rs->Fields()->Item(L"tresc")->Value(Variant(filled));
    *ppRs = static_cast<IUnknown*>(rs.detach());
    return S_OK;
  }, iid_of<IRachunekDoUmowyCP>());
}

// Only a positive amount of currency type goes on to the transfer. A CY holds ten-thousandths, so
// 12.50 is 125000 in int64, and the test against 0 needs no conversion.
HRESULT CCoRachunekDoUmowyCP::DrukujPrzelew(VARIANT_BOOL bSilent) {
  return com::guard([&]() -> HRESULT {
    Variant amount, issued, contractId;
    // The result is not checked here: an amount that was not read stays empty and is turned down
    // by the type test, with the same answer as a bill without a transfer.
    GetFieldVariant(L"ru_Przelew", &amount);
    if (amount.vt != VT_CY || static_cast<const VARIANT&>(amount).cyVal.int64 <= 0)
      return com::set_error_info(WYP_E_NO_TRANSFER, kNoTransferAmount, iid_of<IRachunekDoUmowyCP>());
    com::throw_if_failed(GetFieldVariant(L"ru_DataWystawienia", &issued));
    com::throw_if_failed(GetFieldVariant(L"ru_IdUmowy", &contractId));
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> who = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), who.get(),
                                L"SELECT ucp_IdPracownika, ucp_Numer FROM pl_UmowaCP WHERE ucp_Id=" +
                                    std::to_wstring(contractId.to_long())));
    if (who->EndOfFile()) com::throw_error(E_FAIL, L"Umowa rachunku nie istnieje.");
    TransferOrder order;
    order.amount = static_cast<const VARIANT&>(amount).cyVal;
    // Fields are taken by their place in the SELECT above, 0 for ucp_IdPracownika and 1 for
    // ucp_Numer, so the two must change together. LONG{0} keeps the literal from being taken for a
    // null name.
    order.employee = who->Fields()->Item(LONG{0})->Value().to_long();
    order.title = L"Rachunek do umowy nr " + who->Fields()->Item(LONG{1})->Value().to_wstring() + L".";
    order.date = cbt::date_of(issued);
    return PrintTransfer(c.get(), GetProviderUnknown().get(), order, bSilent != 0);
  }, iid_of<IRachunekDoUmowyCP>());
}

}  // namespace vedor::payroll
