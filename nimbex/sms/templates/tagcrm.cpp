// Tag values of CRM tasks and transactions.
#include "host/itf/tags.h"
#include "nimbex/sms/templates/tagfiller.h"
#include "nimbex/sms/templates/tagvalues.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"
#include "varimo/rtinstance.h"

namespace nimbex::sms {

using namespace tagvalues;

namespace {

// The smallest 32-bit LONG, -2147483648. GetCrmTaskTagValue takes a subtype id equal to it as
// "none" and skips the lookup, so the tag stays empty.
constexpr LONG kNoSubtype = static_cast<LONG>(0x80000000u);

// A text result of the query, else the fallback.
std::wstring QueryText(const std::wstring& sql, const std::wstring& fallback) {
  // QueryFirstValue sets v to null before it runs, so a query without rows ends in the fallback
  // just as a failed one does. A row holding an empty string is still VT_BSTR and gives the empty
  // string, not the fallback.
  com::Variant v;
  if (FAILED(QueryFirstValue(sql, v)) || v.vt != VT_BSTR) return fallback;
  return Text(v);
}

}  // namespace

// Reads one value of the loaded CRM task through the host's IHostCrmTask interface. A value that
// doesn't apply, such as a date of a task without dates, is left untouched with S_OK; FillTag
// passes in an empty string, so such a tag disappears from the text and sets empty_tag_.
HRESULT CSMSTagFiller::GetCrmTaskTagValue(CrmTag tag, std::wstring& value) {
  com::ComPtr<IHostCrmTask> task;
  // The tests run left to right: task_ must be known to be non-null before QueryInterface is
  // called on it.
  if (!task_ || task_id_ <= 0 || FAILED(task_->QueryInterface(iid_of<IHostCrmTask>(), task.put_void())) || !task)
    return E_FAIL;
  host::tags::CrmTaskData* data = nullptr;
  HRESULT hr = task->GetTaskData(&data);
  if (FAILED(hr)) return hr;
  if (!data) return E_FAIL;
  if (tag < 113 || tag > 127) {
    value = L"???";
    return S_OK;
  }
  const bool dates = data->HasDates();
  // Kind 4 suppresses the end date and end time of tags 115 and 116; the start tags and the
  // duration depend on HasDates() alone.
  const bool end = dates && data->Kind() != 4;
  switch (tag) {
    case 113: if (dates) value = DateText(data->Start(), L"%d.%m.%Y (%A)"); break;
    case 114: if (dates) value = DateText(data->Start(), L"%H:%M"); break;
    case 115: if (end) value = DateText(data->End(), L"%d.%m.%Y (%A)"); break;
    case 116: if (end) value = DateText(data->End(), L"%H:%M"); break;
    case 117: if (dates) value = Wide(FormatDuration(data->Start(), data->End())); break;
    case 118: value = data->Subject(); break;
    case 119: value = data->Description(); break;
    case 120: value = data->Place(); break;
    case 121: value = data->Note(); break;
    case 122: case 123: {
      const LONG subtype = data->SubtypeId();
      if (subtype != kNoSubtype)
        value = QueryText(WithId(L"SELECT ptz_Nazwa FROM sl_CRMPodTypZadania WHERE ptz_Id=%ld", subtype), L"");
      break;
    }
    case 124: value = Wide(TaskPriorityName(data->Priority())); break;
    // Returned directly because the table builder has its own result codes: S_FALSE for a task
    // without clients, or a failure caught while building.
    case 125: return BuildTaskClientsTable(*data, value);
    case 126:
      value = QueryText(WithId(L"SELECT adr_Nazwa FROM adr__Ewid WHERE adr_Id=%ld", data->PersonAddressId()), L"");
      break;
    case 127: value = Wide(TaskStatusName(data->Status())); break;
    default: break;
  }
  return S_OK;
}

// Builds a one-column HTML table with the client names, in the order of the task's id list; an id
// listed twice gets two rows.
HRESULT CSMSTagFiller::BuildTaskClientsTable(host::tags::CrmTaskData& task, std::wstring& value) {
  const std::list<LONG>* ids = task.ClientAddressIds();
  // S_FALSE passes FILTER checks made with FAILED, so a task without clients gives an empty value
  // rather than an error.
  if (!ids || ids->empty()) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    std::vector<com::Variant> keys;
    for (LONG id : *ids) keys.emplace_back(int32_t{id});
    // One CObjectInfo receives the ids of all clients at once, and the loop below then picks each
    // name by its id. The field has to be added before it is read.
    CObjectInfo info(CRtInstance::GetConnection().get(), L"adr_Id", L"vwKlienci", keys);
    com::throw_if_failed(info.AddField(L"adr_Nazwa"));
    CStringBuilder b;
    HtmlTableBegin(b);
    HtmlHeaderCell("Klient", b);
    for (LONG id : *ids) {
      const std::wstring name = info.GetFirstFieldData(com::Variant(int32_t{id}));
      // A client without a name gets no row. If that holds for all of them, the value is still a
      // table with its header, so it doesn't count as empty.
      if (name.empty()) continue;
      HtmlRowBegin(b);
      HtmlCell(Narrow(name), b, 0);
      HtmlRowEnd(b);
    }
    HtmlTableEnd(b);
    value = Wide(b.GetString());
    // Tells FillTag to turn the value into text with EscapedHtmlToPlainText instead of
    // PlainValueToText. Without it the mark-up would be handled as an ordinary value.
    html_value_ = true;
    return S_OK;
  });
}

// Reads one value of the transaction, mostly from a column of vw_TransakcjaGrid. The lambdas check
// the variant's type and return E_FAIL on a mismatch; exceptions from column() become an HRESULT
// in the guard. Either way FillTag removes the tag and sets empty_tag_.
HRESULT CSMSTagFiller::GetTransactionTagValue(CrmTag tag, std::wstring& value) {
  if (transaction_id_ <= 0 || !transaction_) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    // Makes a new CObjectInfo for each column asked for, so tag 93, which needs two columns, goes
    // through this twice. Failures are thrown, so it may be called only inside the guard.
    auto column = [&](const wchar_t* name) {
      CObjectInfo info(CRtInstance::GetConnection().get(), L"tr_Id", L"vw_TransakcjaGrid",
                       com::Variant(int32_t{transaction_id_}));
      com::throw_if_failed(info.AddField(name));
      com::Variant v;
      com::throw_if_failed(info.GetFieldDataVariant(com::Variant(int32_t{transaction_id_}), name, &v));
      return v;
    };
    // A text column; "(brak)" for an empty one where asked.
    auto text = [&](const wchar_t* name, bool brak) -> HRESULT {
      // A NULL column isn't VT_BSTR and fails here, before the placeholder is considered; "(brak)"
      // stands for an empty string only.
      const com::Variant v = column(name);
      if (v.vt != VT_BSTR) return E_FAIL;
      value = Text(v);
      if (brak && value.empty()) value = L"(brak)";
      return S_OK;
    };
    auto date = [&](const wchar_t* name) -> HRESULT {
      const com::Variant v = column(name);
      if (v.vt != VT_DATE) return E_FAIL;
      value = DateText(v, L"%d-%m-%Y");
      return S_OK;
    };
    // Works in two steps: the view gives the address id of the client's person, then sql looks up
    // the text by that id. The statement needs one %ld for the id and a text as its first column.
    auto person = [&](const wchar_t* sql) -> HRESULT {
      const com::Variant who = column(L"tr_MaObsluzycOdKlienta");
      if (who.vt != VT_I4 || who.lVal <= 0) return E_FAIL;
      com::Variant v;
      if (FAILED(QueryFirstValue(WithId(sql, who.lVal), v)) || v.vt != VT_BSTR) return E_FAIL;
      value = Text(v);
      return S_OK;
    };
    switch (tag) {
      case 86: return text(L"tr_Nazwa", false);
      case 87: return text(L"tr_StatusOpis", false);
      case 88: return text(L"trc_Nazwa", false);
      case 89: return text(L"trd_Nazwa", false);
      case 90: {
        const com::Variant v = column(L"trd_ProcentSukcesu");
        if (v.vt != VT_I4) return E_FAIL;
        value = std::to_wstring(v.lVal);
        return S_OK;
      }
      case 91: return date(L"tr_DataOtwarcia");
      case 92: return date(L"tr_PlanowanaDataZamkniecia");
      case 93: {
        // Both columns are type-checked first, then the closing date is given only from status 1
        // upwards. With status 0 and a valid date the value stays empty and the result is S_OK.
        const com::Variant status = column(L"tr_Status");
        const com::Variant closed = column(L"tr_DataZamkniecia");
        if (status.vt != VT_I4 || closed.vt != VT_DATE) return E_FAIL;
        if (status.lVal >= 1) value = DateText(closed, L"%d-%m-%Y");
        return S_OK;
      }
      case 94: {
        // The offer's id is used as a document id, so the table lists the items of that document.
        const com::Variant offer = column(L"tr_Oferta");
        if (offer.vt != VT_I4) return E_FAIL;
        return BuildDocumentItemsTable(offer.lVal, value);
      }
      case 95: return text(L"tr_WartoscNettoW", false);
      case 96: return text(L"tr_WartoscVatW", false);
      case 97: return text(L"tr_WartoscBruttoW", false);
      case 98: return text(L"tr_Waluta", false);
      case 99: return text(L"dok_NrPelny", false);
      case 100: return text(L"tr_DokZamowienieSymbol", true);
      case 101: return text(L"tr_DokKoncowySymbol", true);
      case 102: {
        // This text comes from tr_Opis, keyed by tro_Transakcja, so column(), which is tied to
        // vw_TransakcjaGrid and tr_Id, can't fetch it.
        CObjectInfo info(CRtInstance::GetConnection().get(), L"tro_Transakcja", L"tr_Opis",
                         com::Variant(int32_t{transaction_id_}));
        com::throw_if_failed(info.AddField(L"tro_Opis"));
        com::Variant v;
        com::throw_if_failed(info.GetFieldDataVariant(com::Variant(int32_t{transaction_id_}), L"tro_Opis", &v));
        if (v.vt != VT_BSTR) return E_FAIL;
        value = Text(v);
        return S_OK;
      }
      case 103: return text(L"tr_WarunkiPlatnosci", true);
      case 104: return text(L"tr_WarunkiDostawy", true);
      case 105: return text(L"tr_UwagiDok", true);
      case 106:
        // The inner join gives no row when the transaction has no matching address, and QueryText
        // then answers "(brak)", as it does for a failed query.
        value = QueryText(WithId(L"SELECT adr_Nazwa FROM adr__Ewid INNER JOIN tr__Transakcja ON "
                                 L"adr__Ewid.adr_Id=tr__Transakcja.tr_MaObsluzyc WHERE tr_Id=%ld",
                                 transaction_id_),
                          L"(brak)");
        return S_OK;
      case 107: return text(L"tr_DataRealizacji", true);
      case 109:
        return person(L"SELECT pk_Imie FROM adr__Ewid INNER JOIN kh_Pracownik ON "
                      L"adr__Ewid.adr_IdObiektu=kh_Pracownik.pk_Id WHERE adr_Id=%ld");
      case 110:
        return person(L"SELECT pk_Nazwisko FROM adr__Ewid INNER JOIN kh_Pracownik ON "
                      L"adr__Ewid.adr_IdObiektu=kh_Pracownik.pk_Id WHERE adr_Id=%ld");
      case 111:
        return person(L"SELECT pk_Powitanie FROM adr__Ewid INNER JOIN kh_Pracownik ON "
                      L"adr__Ewid.adr_IdObiektu=kh_Pracownik.pk_Id WHERE adr_Id=%ld");
      default: return S_OK;
    }
  });
}

// Builds the HTML table of a document's items from vw_TowaryTransakcji. A document without items
// gives a table with headers only, which is still a non-empty value.
HRESULT CSMSTagFiller::BuildDocumentItemsTable(LONG documentId, std::wstring& value) {
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  HRESULT hr = com::guard([&] {
    return OpenRS(CRtInstance::GetConnection().get(), rs.get(),
                  WithId(L"SELECT * FROM vw_TowaryTransakcji WHERE ob_DokHanId = %d ORDER BY ob_DokHanLp", documentId));
  });
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    const CLocaleInfo& locale = CLocaleInfo::GetTheLocaleInfo();
    // Formats for the locale with two decimals; a value that isn't currency, NULL included, shows
    // as "0,00".
    auto amount = [&](const com::Variant& v) {
      return v.vt == VT_CY ? locale.CurrencyToDispText(v.cyVal, 2, static_cast<const char*>(nullptr), 0)
                           : std::string("0,00");
    };
    CStringBuilder b;
    HtmlTableBegin(b);
    for (const char* h : {"Lp", "Nazwa", "Ilość", "Cena Netto", "Rabat", "VAT", "Wartość Netto", "Wartość Brutto"})
      HtmlHeaderCell(h, b);
    if (rs->State() != 0 && rs->RecordCount() > 0) {
      // The number shown is counted here from 1. Rows are sorted by ob_DokHanLp, but that column
      // isn't printed, so gaps in it, say 1, 2, 5, still show as 1, 2, 3.
      int lp = 0;
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
        // Reads from the row the recordset stands on, so it and the two lambdas built on it are
        // valid only for the current pass of the loop.
        auto col = [&](const wchar_t* name) { return Column(rs, name); };
        auto words = [&](const wchar_t* name) {
          const com::Variant v = col(name);
          return v.vt == VT_BSTR ? Narrow(Text(v)) : std::string();
        };
        auto currency_cell = [&](const wchar_t* name) {
          const com::Variant v = col(name);
          if (v.vt == VT_CY) HtmlCurrencyCell(v.cyVal, b, 2);
          else HtmlCell("0,00", b, 2);
        };
        HtmlRowBegin(b);
        HtmlCell(std::to_string(++lp), b, 2);
        HtmlCell(words(L"ob_TowNazwa"), b, 0);
        HtmlCell(words(L"ob_IloscJm"), b, 2);
        HtmlCell(amount(col(L"ob_CenaNetto")), b, 2);
        currency_cell(L"ob_Rabat");
        currency_cell(L"ob_VatProc");
        HtmlCell(amount(col(L"ob_WartNetto")), b, 2);
        HtmlCell(amount(col(L"ob_WartBrutto")), b, 2);
        HtmlRowEnd(b);
      }
    }
    HtmlTableEnd(b);
    value = Wide(b.GetString());
    html_value_ = true;
    return S_OK;
  });
}

}  // namespace nimbex::sms
