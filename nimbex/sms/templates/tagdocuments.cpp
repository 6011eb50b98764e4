// Tag values of dues, documents and the company.
#include "host/itf/sync.h"
#include "host/itf/tags.h"
#include "nimbex/sms/templates/tagfiller.h"
#include "nimbex/sms/templates/tagvalues.h"
#include "varimo/rtinstance.h"

namespace nimbex::sms {

using namespace tagvalues;

namespace {

// Indexed directly by pd_FormaPrawna, so the order is part of the data: 0 is the first entry and 5
// gives "Spółka z o.o.". GetCompanyTagValue checks the index against the array's size, so a new
// form may only be appended.
constexpr const wchar_t* kLegalForms[] = {
    L"Jednoosobowa działalność gospodarcza", L"Spółka cywilna", L"Spółka jawna",
    L"Spółka komandytowa",                   L"Spółka partnerska", L"Spółka z o.o.",
    L"Spółka akcyjna",                       L"Spółdzielnia",   L"Przedsiębiorstwo państwowe"};

// The party tag that a tag of a forwarded block gives: the block's run of
// 6 + 16 tags, a free number, then 16; 0 for the free number and outside.
CrmTag ForwardedPartyTag(CrmTag tag, CrmTag first) {
  // With first = 145, tag 152 has n = 7 and gives 9 + 1 = 10; tag 168 has n = 23 and gives 40; tag
  // 167 has n = 22, the free number, and gives 0. The last mapped tag is first + 38, which gives
  // 55.
  const CrmTag n = tag - first;
  if (n >= 0 && n < 6) return 1 + n;
  if (n >= 6 && n < 22) return 9 + (n - 6);
  if (n >= 23 && n < 39) return 40 + (n - 23);
  return 0;
}

// Null becomes an empty text rather than a zero amount, so the tag counts as empty. The paid
// lambda in GetDocumentTagValue makes the opposite choice.
std::wstring Amount(const com::Variant& v) { return v.is_empty_or_null() ? std::wstring() : AmountText(v.to_cy()); }
std::wstring DayText(const com::Variant& v) { return DateText(v, L"%d.%m.%Y"); }
// Takes strings only; a number or a date gives an empty text here, whereas Text converts it.
std::wstring TextOf(const com::Variant& v) { return v.vt == VT_BSTR ? Text(v) : std::wstring(); }

// The named column of the lookup's current row, and the lookup's row count.
struct Lookup {
  // Query throws when the statement can't be opened, so a Lookup must be created inside a guard.
  // Without rows, operator[] returns an empty variant, which then fails the callers' type checks
  // instead of raising an error.
  com::ComPtr<db::Recordset> rs;
  explicit Lookup(const std::wstring& sql) : rs(Query(sql)) {}
  LONG Count() const { return rs->State() ? rs->RecordCount() : 0; }
  com::Variant operator[](const wchar_t* column) const { return Count() ? Column(rs, column) : com::Variant(); }
};

// Appended to a "SELECT TOP 1 ... FROM nz_FinanseSplata " text: the descending date puts the
// latest payment first, and WithId fills in the due's id.
constexpr const wchar_t* kLastPaymentWhere = L"WHERE nzs_IdDlugu=%ld ORDER BY nzs_Data DESC";

}  // namespace

// Takes most values from data set 0 of the loaded due and asks the database for lateness and the
// last payment. A missing value leaves the text empty with S_OK; exceptions from reading columns
// or running lookups end as an HRESULT in the guard.
HRESULT CSMSTagFiller::GetDueTagValue(CrmTag tag, std::wstring& value) {
  if (due_id_ <= 0 || !due_) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    auto rs = DataSet(due_.get(), 0);
    auto col = [&](const wchar_t* name) { return Column(rs, name); };
    switch (tag) {
      case 132: value = DayText(col(L"nzf_Data")); break;
      case 133: value = TextOf(col(L"nzf_NumerPelny")); break;
      case 134: value = DayText(col(L"nzf_TerminPlatnosci")); break;
      // The database computes the days with its own GETDATE(), so a clock set through now_ has no
      // influence on this value.
      case 135: {
        // A due whose row is gone gives no value, not an error.
        Lookup l(WithId(L"SELECT dbo.fnDniSpoznienia(nzf_TerminPlatnosci, GETDATE()) AS DniSpoznienia FROM nz__Finanse "
                        L"WHERE nzf_Id=%ld",
                        due_id_));
        const com::Variant days = l[L"DniSpoznienia"];
        if (days.vt == VT_I4) value = std::to_wstring(days.lVal);
        break;
      }
      case 136: value = DayText(col(L"nzf_DataOstatniejSplaty")); break;
      case 137: {
        // A due without payments has no row here, and the value stays empty instead of showing
        // zero.
        Lookup l(WithId(std::wstring(L"SELECT TOP 1 nzs_WartoscWaluta FROM nz_FinanseSplata ") + kLastPaymentWhere,
                        due_id_));
        if (l.Count() >= 1) value = Amount(l[L"nzs_WartoscWaluta"]);
        break;
      }
      case 138: {
        // Uses the same filter and order as tag 137, so the currency is chosen by the same rule as
        // the amount. A change to the order has to reach both tags, which the shared constant
        // ensures.
        Lookup l(WithId(std::wstring(L"SELECT TOP 1 nzs_IdWaluty FROM nz_FinanseSplata ") + kLastPaymentWhere, due_id_));
        if (l.Count() >= 1) value = Text(l[L"nzs_IdWaluty"]);
        break;
      }
      case 139: value = Text(col(L"nzf_IdWaluty")); break;
      case 140: value = Amount(col(L"nzf_Wartosc")); break;
      case 141: value = Amount(col(L"nzf_WartoscWaluta")); break;
      case 142: value = Amount(col(L"nzf_WartoscPierwotna")); break;
      case 143: value = Amount(col(L"nzf_WartoscPierwotnaWaluta")); break;
      default:
        // Tags 145 to 183 repeat the party's tags. GetPartyTagValue's result is dropped, so a
        // failure there still ends in S_OK; if no value was set, FillTag marks the tag as empty.
        if (CrmTag party = ForwardedPartyTag(tag, 145)) GetPartyTagValue(party, value);
        break;
    }
    return S_OK;
  });
}

// Reads one value of the loaded document: plain columns from its data set 0, and joined or
// computed values through queries by the document's id. The two forwarded blocks hand over to the
// contractor and recipient readers.
HRESULT CSMSTagFiller::GetDocumentTagValue(CrmTag tag, std::wstring& value) {
  if (document_id_ <= 0 || !document_) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    auto rs = DataSet(document_.get(), 0);
    auto col = [&](const wchar_t* name) { return Column(rs, name); };
    // Payment amounts show "0.00" when the column isn't currency, so an unused form of payment
    // reads as zero and doesn't set empty_tag_.
    auto paid = [&](const wchar_t* name) {
      const com::Variant v = col(name);
      return v.vt == VT_CY ? AmountText(v.cyVal) : std::wstring(L"0.00");
    };
    // Read before the switch because tags 237, 244 and 253 all put it into their queries.
    const LONG id = col(L"dok_Id").to_long();
    switch (tag) {
      case 230: value = DayText(col(L"dok_DataWyst")); break;
      case 231: value = TextOf(col(L"dok_NrPelny")); break;
      case 232: value = Amount(col(L"dok_WartBrutto")); break;
      case 233: value = Amount(col(L"dok_WartNetto")); break;
      case 234: value = DayText(col(L"dok_DataMag")); break;
      case 235: {
        const com::Variant category = col(L"dok_KatId");
        // A document without a category has NULL here; the query is skipped and the value stays
        // empty.
        if (category.vt != VT_I4) break;
        Lookup l(WithId(L"SELECT TOP 1 kat_Nazwa FROM sl_Kategoria WHERE kat_Id=%ld", category.lVal));
        if (l.Count() == 1) value = TextOf(l[L"kat_Nazwa"]);
        break;
      }
      case 236: value = TextOf(col(L"dok_Wystawil")); break;
      case 237: {
        // Of the documents of the listed types that point at this one through dok_DoDokId,
        // MAX(dok_Id) picks the one with the highest id. The outer join keeps the row when there
        // is none, with a NULL number that TextOf turns into an empty text.
        Lookup l(WithId(
            L"SELECT c.dok_NrPelny AS dok_KorNrPelny FROM dbo.dok__Dokument AS a LEFT OUTER JOIN (SELECT e.dok_DoDokId, "
            L"e.dok_NrPelny, e.dok_NrPelnyOryg FROM dbo.dok__Dokument AS e INNER JOIN (SELECT MAX(dok_Id) AS ss_DokId "
            L"FROM dbo.dok__Dokument AS d WHERE (dok_Typ IN (5, 6, 7, 8, 67)) GROUP BY dok_DoDokId) AS b ON e.dok_Id = "
            L"b.ss_DokId) AS c ON a.dok_Id = c.dok_DoDokId WHERE a.dok_Id=%ld",
            id));
        if (l.Count() == 1) value = TextOf(l[L"dok_KorNrPelny"]);
        break;
      }
      case 238: value = TextOf(col(L"dok_Uwagi")); break;
      case 239: value = TextOf(col(L"dok_Tytul")); break;
      case 240: value = TextOf(col(L"dok_Podtytul")); break;
      case 241: value = DayText(col(L"dok_DataZakonczenia")); break;
      case 242: value = TextOf(col(L"dok_KalmoraSymbol")); break;
      case 243: value = DayText(col(L"dok_KalmoraData")); break;
      case 244: {
        // In SQL a sum with a NULL operand is NULL, so each part is replaced by zero first: NULL
        // and 50 give 50.00, and two NULLs give a zero amount rather than an empty tag.
        Lookup l(WithId(L"SELECT ISNULL(dok_KwGotowkaPrzedplata, CONVERT(money, 0)) + ISNULL(dok_KwPrzelewPrzedplata, "
                        L"CONVERT(money, 0)) AS dok_Przedplata FROM dbo.dok__Dokument WHERE dok_Id=%ld",
                        id));
        if (l.Count() == 1) value = Amount(l[L"dok_Przedplata"]);
        break;
      }
      case 245: value = paid(L"dok_KwGotowka"); break;
      case 246: value = paid(L"dok_KwKarta"); break;
      case 247: value = paid(L"dok_KwKredyt"); break;
      case 248: value = paid(L"dok_KwPrzelew"); break;
      case 249: value = paid(L"dok_KwDoZaplaty"); break;
      case 250: value = TextOf(col(L"dok_Waluta")); break;
      case 251: value = DayText(col(L"dok_PlatTermin")); break;
      case 252: value = DayText(col(L"dok_TerminRealizacji")); break;
      case 253: {
        // Casting to BIT turns a nonzero amount into 1, and the second cast to int makes the bits
        // addable. Cash 20 with card 30 adds up to 2 and gives 'Wiele'. With a single nonzero
        // amount the sum is 1 and the later branches name it; with none the result is 'Brak'.
        Lookup l(WithId(
            L"SELECT CASE WHEN CAST(CAST(ISNULL(dok_KwGotowka, 0) as BIT) as int) + CAST(CAST(ISNULL(dok_KwKarta, 0) as "
            L"BIT) as int) + CAST(CAST(ISNULL(dok_KwKredyt, 0) as BIT) as int) + CAST(CAST(ISNULL(dok_KwPrzelew, 0) as "
            L"BIT) as int) + CAST(CAST(ISNULL(dok_KwDoZaplaty, 0) as BIT) as int) + "
            L"CAST(CAST(ISNULL(dok_KwGotowkaPrzedplata, 0) as BIT) as int) + CAST(CAST(ISNULL(dok_KwPrzelewPrzedplata, "
            L"0) as BIT) as int) > 1 THEN 'Wiele' WHEN ISNULL(dok_KwKarta, 0) <> 0 then 'Karta' WHEN "
            L"ISNULL(dok_KwGotowka, 0) <> 0 THEN 'Gotówka' WHEN ISNULL(dok_KwKredyt, 0) <> 0 THEN 'Kredyt' WHEN "
            L"ISNULL(dok_KwPrzelew, 0) <> 0 THEN 'Przelew' WHEN ISNULL(dok_KwDoZaplaty, 0) <> 0 THEN 'Kredyt kupiecki' "
            L"WHEN ISNULL(dok_KwGotowkaPrzedplata, 0) <> 0 THEN 'Przedpłata-gotówka' WHEN "
            L"ISNULL(dok_KwPrzelewPrzedplata, 0) <> 0 THEN 'Przedpłata-przelew' ELSE 'Brak' END as dok_FormaPlatnosci "
            L"FROM dok__Dokument WHERE dok_Id=%ld",
            id));
        if (l.Count() == 1) value = TextOf(l[L"dok_FormaPlatnosci"]);
        break;
      }
      default:
        // Both blocks span 39 numbers with the layout of ForwardedPartyTag: 278 and 318 both have
        // n = 23 and map to 40. Number 294 between them belongs to neither and gives no value. As
        // with dues, the readers' results are dropped.
        if (tag >= 255 && tag <= 293) {
          if (CrmTag party = ForwardedPartyTag(tag, 255)) GetContractorTagValue(party, value);
        } else if (tag >= 295 && tag <= 333) {
          if (CrmTag party = ForwardedPartyTag(tag, 295)) GetRecipientTagValue(party, value);
        }
        break;
    }
    return S_OK;
  });
}

// Gives a contractor's value for the document's recipient. The recipient is loaded when first
// needed and kept in recipient_ until SetObject sets another document.
HRESULT CSMSTagFiller::GetRecipientTagValue(CrmTag tag, std::wstring& value) {
  if (!recipient_) {
    auto rs = DataSet(document_.get(), 0);
    const com::Variant who = Column(rs, L"dok_OdbiorcaId");
    const com::Variant where = Column(rs, L"dok_OdbiorcaAdreshId");
    com::ComPtr<IPtxItem> item;
    if (SUCCEEDED(CreateItem(host::sync::CLSID_Kontrahent, item))) {
      // Stored before Load, so a failed load isn't tried again for each further tag; recipient_hr_
      // remembers the outcome. It starts as E_FAIL from SetObject and stays so when either id is
      // missing.
      recipient_ = item;
      // Both the recipient and the recipient's address must be set, although only the recipient's
      // id is used for loading.
      if (who.vt == VT_I4 && where.vt == VT_I4) {
        com::ComPtr<IUnknown> factory;
        if (auto f = CRtInstance::GetDataFactory()) factory = f.query<IUnknown>();
        recipient_hr_ = recipient_->Load(factory.get(), who);
        recipient_id_ = who.lVal;
      }
    }
  }
  // A missing recipient isn't an error: the tag just gets an empty value.
  if (FAILED(recipient_hr_)) return S_OK;
  // The recipient stands in for the party while the contractor's values are read.
  std::swap(party_, recipient_);
  // The id has to move together with the object, or the contractor's reader would pair the
  // recipient with the party's id.
  std::swap(party_id_, recipient_id_);
  GetContractorTagValue(tag, value);
  // Puts the party back for the party's own tags later in the text and returns the loaded
  // recipient to its slot for the next recipient tag.
  std::swap(party_id_, recipient_id_);
  std::swap(party_, recipient_);
  return S_OK;
}

// Loads the company first, on each call, since it isn't among the objects of LoadObjects. Data set
// 0 holds the pd_ columns and data set 1 the adr_ columns, so each tag has to name the right one.
HRESULT CSMSTagFiller::GetCompanyTagValue(CrmTag tag, std::wstring& value) {
  HRESULT hr = LoadCompany();
  if (FAILED(hr)) return hr;
  if (!company_) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    auto firm = DataSet(company_.get(), 0);
    auto address = DataSet(company_.get(), 1);
    auto text = [&](db::Recordset* rs, const wchar_t* name) -> HRESULT {
      const com::Variant v = Column(rs, name);
      if (v.vt != VT_BSTR) return E_FAIL;
      value = Text(v);
      return S_OK;
    };
    // For a column that holds only the id of a dictionary entry: the host object of the given
    // class is loaded by that id and its text 0 is the value. A NULL id fails the type check and
    // gives E_FAIL.
    auto named = [&](REFCLSID clsid, const wchar_t* name) -> HRESULT {
      const com::Variant id = Column(address, name);
      if (id.vt != VT_I4) return E_FAIL;
      com::ComPtr<IPtxItem> item;
      HRESULT e = CreateAndLoad(clsid, id.lVal, item);
      if (FAILED(e)) return e;
      com::ComPtr<IPtxText> entry;
      e = item->QueryInterface(IID_IPtxText, entry.put_void());
      if (FAILED(e)) return e;
      com::Bstr s;
      e = entry->GetText(0, s.put());
      if (FAILED(e)) return e;
      value = s.str();
      return S_OK;
    };
    switch (tag) {
      case 69: return text(address.get(), L"adr_Nazwa");
      case 70: return text(address.get(), L"adr_NazwaPelna");
      case 71: return text(address.get(), L"adr_Adres");
      case 72: return text(address.get(), L"adr_Kod");
      case 73: return text(address.get(), L"adr_Miejscowosc");
      case 74: {
        const com::Variant commune = Column(address, L"adr_IdGminy");
        // An integer id is resolved through sl_Gmina; other types, NULL included, fall through to
        // the text in adr_Gmina. An id that isn't found gives an empty value and does not fall
        // back to that text.
        if (commune.vt == VT_I2 || commune.vt == VT_I4 || commune.vt == VT_I1 || commune.vt == VT_UI1) {
          com::Variant name;
          // A small integer id is looked up as the 32-bit one it is.
          if (FAILED(QueryFirstValue(WithId(L"SELECT gm_Nazwa FROM sl_Gmina WHERE gm_Id=%ld", commune.to_long()), name)) ||
              name.is_null())
            return S_OK;
          if (name.vt != VT_BSTR) return E_FAIL;
          value = Text(name);
          return S_OK;
        }
        return text(address.get(), L"adr_Gmina");
      }
      case 75: return text(address.get(), L"adr_Poczta");
      case 76: return text(address.get(), L"adr_Skrytka");
      case 77: return named(host::tags::CLSID_HostVoivodeship, L"adr_IdWojewodztwo");
      case 78: return named(host::tags::CLSID_HostCountry, L"adr_IdPanstwo");
      case 79: return text(address.get(), L"adr_NIP");
      case 80: return text(firm.get(), L"pd_Regon");
      case 81: return text(firm.get(), L"pd_WWW");
      case 82: return text(firm.get(), L"pd_Email");
      case 83: return text(address.get(), L"adr_Telefon");
      case 84: {
        const com::Variant form = Column(firm, L"pd_FormaPrawna");
        if (form.vt != VT_I4) return E_FAIL;
        // A number outside 0 to 8 leaves the value empty with S_OK, so the array is not read
        // beyond its end.
        if (form.lVal >= 0 && form.lVal < static_cast<LONG>(std::size(kLegalForms))) value = kLegalForms[form.lVal];
        return S_OK;
      }
      default: return S_OK;
    }
  });
}

}  // namespace nimbex::sms
