// What generators 1 and 2 share of the new list they make: its data behind
// their own IListaPlacDane (month, dates from the list template's day codes,
// title and number from the host's numbering, category, income year), the
// numbering data they give (IDaneNumeracjiPQV), the month that empties their
// sources, and the run that makes the list in its own transaction and a
// payout for each row of the source.
#pragma once

#include <functional>
#include <string>

#include "host/itf/numbering.h"
#include "payroll/components/probes.h"
#include "payroll/generators/core.h"
#include "payroll/lists/faces.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"

namespace payroll::generators {

inline HRESULT GiveDate(DATE* out, DATE d) {
  if (!out) return E_INVALIDARG;
  *out = d;
  return S_OK;
}
// The text is copied by length, so an empty one becomes an empty BSTR and not a null pointer. The
// caller owns the copy.
inline HRESULT GiveText(BSTR* out, const std::wstring& t) {
  if (!out) return E_INVALIDARG;
  *out = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
  return S_OK;
}
inline HRESULT GiveVariant(VARIANT* out, const com::Variant& v) {
  if (!out) return E_INVALIDARG;
  // Treats the target as uninitialised, as is usual for an out parameter: a value already in it is
  // not freed, so the caller has to clear it beforehand.
  VariantInit(out);
  return VariantCopy(out, &v);
}

// The numbering component's text for the format, reserving nothing.
HRESULT PreviewNumberingText(IUnknown* instance, IUnknown* document, LONG format, std::wstring& text);

// Itfs hold IDaneNumeracjiPQV, IGeneratorWyplat_Base, IGeneratorWyplat_LP
// and IListaPlacDane among them.
template <class... Itfs>
class ListDataGenerator : public GeneratorObject<Itfs...> {
 public:
  // IDaneNumeracjiPQV
  HRESULT GetNumberingValue(LONG kind, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    VariantInit(value);
    // These answers come from the generator's current state, so month_ and tekst_ must be up to
    // date before a numbering text is asked for. A kind not handled here leaves the value empty
    // and returns NUM_E_NOVALUE.
    if (kind == 2 || kind == 3) {
      value->vt = VT_DATE;
      value->date = this->month_;
      return S_OK;
    }
    if (kind == 7) {
      value->vt = VT_BSTR;
      value->bstrVal = SysAllocString(tekst_.c_str());
      return S_OK;
    }
    return NUM_E_NOVALUE;
  }

  HRESULT GetListNumber(BSTR* number) override { return GiveText(number, number_); }

  // IListaPlacDane
  HRESULT get_Miesiac(DATE* v) override { return GiveDate(v, this->month_); }
  // Changes the month and what hangs on it, in a fixed order: dates, then sources, then texts. An
  // error on the way returns at once, and the steps already done stay done.
  HRESULT put_Miesiac(DATE month) override {
    if (!ValidDate(month)) return E_INVALIDARG;
    // Setting the same month again must not empty the sources the user has filled. Zero means no
    // month yet, so the first call gets past this test. S_FALSE still counts as success.
    if (this->month_ != 0 && this->month_ == month) return S_FALSE;
    this->currentMonth_ = IsCurrentPayrollMonth(this->period_, month);
    this->month_ = month;
    HRESULT hr = RecalculateDates();
    if (FAILED(hr)) return hr;
    // While the generator is being attached there may be no sources yet; the month and the dates
    // are then all there is to set.
    if (!SourcesReady()) return S_OK;
    if (FAILED(hr = ClearSources())) return hr;
    // Texts of the numbering follow the month; without a template there is
    // no format to ask for.
    if (this->templateId_.vt != VT_I4) return S_OK;
    // Method 1 means that the text follows the format. The setter is called with the value it
    // already has for its side effect, a fresh text; with another method the text stays as it was.
    if (numberMethod_ == 1 && FAILED(hr = put_NumerujAutomatycznie(1))) return hr;
    if (nameMethod_ == 1 && FAILED(hr = put_NazywajAutomatycznie(1))) return hr;
    return S_OK;
  }
  HRESULT get_DataWyplaty(DATE* v) override { return GiveDate(v, payDate_); }
  // Stored as given, without moving the other two dates. A later change of month or template
  // recalculates all three and overwrites what was set here.
  HRESULT put_DataWyplaty(DATE v) override { return PutDate(payDate_, v); }
  HRESULT get_DataZaliczek(DATE* v) override { return GiveDate(v, advancesDate_); }
  HRESULT put_DataZaliczek(DATE v) override { return PutDate(advancesDate_, v); }
  HRESULT get_DataSkladek(DATE* v) override { return GiveDate(v, contributionsDate_); }
  HRESULT put_DataSkladek(DATE v) override { return PutDate(contributionsDate_, v); }
  HRESULT get_Tytul(BSTR* v) override { return GiveText(v, title_); }
  HRESULT put_Tytul(BSTR v) override {
    title_ = v ? v : L"";
    return S_OK;
  }
  // Shows what the format would give now and leaves title_ as it is; get_NumerWgSzablonu does the
  // same for the number.
  HRESULT get_TytulWgSzablonu(BSTR* v) override { return Predicted(v, nameFormat_); }
  HRESULT get_Numer(BSTR* v) override { return GiveText(v, number_); }
  HRESULT put_Numer(BSTR v) override {
    number_ = v ? v : L"";
    return S_OK;
  }
  HRESULT get_NumerWgSzablonu(BSTR* v) override { return Predicted(v, numberFormat_); }
  HRESULT get_IdDefinicjiLP(VARIANT* v) override { return GiveVariant(v, this->templateId_); }
  // Loads the template and takes over its formats, text, category and day codes, then works out
  // the dates. A value set by hand before this call is replaced, so a caller that wants its own
  // title or dates sets them afterwards.
  HRESULT put_IdDefinicjiLP(VARIANT v) override {
    return com::guard([&]() -> HRESULT {
      this->templateId_ = com::Variant(v);
      // Anything but VT_I4 means a list without a template. The category and the dates keep their
      // values until they are next set or recalculated.
      if (v.vt != VT_I4) {
        numberMethod_ = nameMethod_ = 0;
        title_.clear();
        number_.clear();
        numberFormat_ = nameFormat_ = 0;
        tekst_.clear();
        return S_OK;
      }
      numberMethod_ = nameMethod_ = 1;
      if (!this->connection_) return E_FAIL;
      com::ComPtr<db::Recordset> rs;
      HRESULT hr =
          OpenRS(this->connection_.get(), rs.put(), L"SELECT * FROM plb_SzablonLP WHERE slp_Id=?", {com::Variant(v)});
      if (FAILED(hr)) return hr;
      if (!rs) return E_FAIL;
      auto f = rs->Fields();
      // A NULL column counts as 0, for the format ids as well as for the day codes.
      auto number = [&](const wchar_t* column) {
        const com::Variant x = f->Item(column)->Value();
        return x.is_empty_or_null() ? LONG{0} : x.to_long();
      };
      numberFormat_ = number(L"slp_IdSzablonuNumeruLP");
      nameFormat_ = number(L"slp_IdSzablonuNazwyLP");
      const com::Variant t = f->Item(L"slp_Tekst")->Value();
      // Must be set before the two numbering calls below, since the numbering component can ask
      // for it through GetNumberingValue.
      tekst_ = t.is_empty_or_null() ? L"" : t.to_wstring();
      // The texts given, or empty ones: their results are not read.
      number_.clear();
      title_.clear();
      NumberingText(numberFormat_, number_);
      NumberingText(nameFormat_, title_);
      category_ = f->Item(L"slp_IdKategorii")->Value();
      // The codes have to be in place before RecalculateDates, which reads them from the fields.
      payCode_ = number(L"slp_DataWyplaty");
      advancesCode_ = number(L"slp_DataPrzekazaniaZaliczek");
      contributionsCode_ = number(L"slp_DataPrzekazaniaSkladek");
      return RecalculateDates();
    });
  }
  HRESULT get_Automatyczna(SHORT* v) override {
    if (!v) return E_INVALIDARG;
    *v = automatic_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_Automatyczna(SHORT v) override {
    automatic_ = v != 0;
    return S_OK;
  }
  HRESULT get_IdKategorii(VARIANT* v) override { return GiveVariant(v, category_); }
  HRESULT put_IdKategorii(VARIANT v) override {
    category_ = com::Variant(v);
    return S_OK;
  }
  HRESULT get_NumerujAutomatycznie(LONG* v) override {
    if (!v) return E_INVALIDARG;
    *v = numberMethod_;
    return S_OK;
  }
  HRESULT put_NumerujAutomatycznie(LONG v) override {
    // The method is stored first and the text is fetched whatever the value is. If the numbering
    // fails, the new method stays and so does the old text.
    numberMethod_ = v;
    return Renumber(numberFormat_, number_);
  }
  HRESULT get_NazywajAutomatycznie(LONG* v) override {
    if (!v) return E_INVALIDARG;
    *v = nameMethod_;
    return S_OK;
  }
  HRESULT put_NazywajAutomatycznie(LONG v) override {
    nameMethod_ = v;
    return Renumber(nameFormat_, title_);
  }
  HRESULT get_CzyPrzychodZaInnyRok(BOOL* v) override {
    if (!v) return E_INVALIDARG;
    *v = incomeOtherYear_ ? 1 : 0;
    return S_OK;
  }
  HRESULT put_CzyPrzychodZaInnyRok(BOOL v) override {
    incomeOtherYear_ = v != 0;
    return S_OK;
  }
  HRESULT get_RokPrzychodu(VARIANT* v) override { return GiveVariant(v, incomeYear_); }
  HRESULT put_RokPrzychodu(VARIANT v) override {
    incomeYear_ = com::Variant(v);
    return S_OK;
  }

 protected:
  // Attach's steps of the host, then the period's default month.
  HRESULT AttachForMonth(IUnknown* instance) {
    // The host comes first, because the default month is worked out from period_ and the dates may
    // need the connection.
    HRESULT hr = this->AttachHost(instance);
    return FAILED(hr) ? hr : put_Miesiac(DefaultMonth(this->period_));
  }
  // Whether the generator's sources are there to empty for a new month.
  virtual bool SourcesReady() const = 0;
  // Called by put_Miesiac just after SourcesReady has said yes, with the new month already stored.
  // A failure here ends the month change before the texts are renewed.
  virtual HRESULT ClearSources() = 0;

  // The run: the report begun in the mode, scripts, one list in its own
  // transaction, then for each row of rows (its idField the current source)
  // a payout under a savepoint with its report row; the list committed when
  // one was saved, else rolled back and the report told so. A run with no
  // row answers none.
  HRESULT RunNewList(IUnknown* self, db::Recordset& rows, const wchar_t* idField, LONG mode, HRESULT none,
                     IUnknown* reportArgument) {
    return com::guard([&]() -> HRESULT {
      com::ComPtr<IWyplatyGenRaport> report;
      HRESULT hr = this->QueryReport(reportArgument, report);
      if (FAILED(hr)) return hr;
      // The order of the checks decides the answer: a run without rows returns none even when
      // there is no report either. Nothing has been begun at this point, so there is nothing to
      // undo.
      const LONG count = rows.RecordCount();
      if (count < 1) return com::set_error_info(none, varimo::message_text(none));
      if (!report) return E_POINTER;
      if (FAILED(hr = report->Inicjuj(this->instance_.get(), mode, this->month_))) return hr;
      if (FAILED(hr = this->PrepareScripts())) return hr;
      // One step for the list and one for each row: three rows make four steps.
      RunProgress progress(this->instance_.get(), L"Generowanie wypłat", count + 1);
      // Opened before the list is made, so that the list and its payouts stand or fall together in
      // one transaction.
      db::TransactionScope scope(*this->connection_);
      progress.Step();
      // The result is not returned from here but handed to the report, which gets its row for the
      // list whether it was made or not.
      const HRESULT listResult = this->MakeList([&](IUnknown* list) { return FillList(list); }, true);
      const LONG made = this->listId_;
      this->listId_ = 0;  // the report reads no list id before the list is in hand
      if (FAILED(hr = report->DodajLP(static_cast<IGeneratorWyplat_Base*>(this), listResult))) return hr;
      this->listId_ = made;
      // Counted up by ReportedPayout and read by EndList: with three rows of which one is refused,
      // it ends at 2 and the list is kept.
      LONG saved = 0;
      // Without a list no payout is tried; saved stays 0, and EndList then takes the way of a run
      // that saved nothing.
      if (this->listId_ > 0) {
        rows.MoveFirst();
        for (; !rows.EndOfFile(); rows.MoveNext()) {
          // The payout reads its source from the generator, so the id has to be set before
          // ReportedPayout creates it.
          this->sourceId_ = rows.Fields()->Item(idField)->Value().to_long();
          progress.Step();
          if (FAILED(hr = this->ReportedPayout(self, report.get(), &saved))) return hr;
        }
      }
      progress.Close();
      return this->EndList(scope, report.get(), saved);
    });
  }

  bool incomeOtherYear_ = false;

 private:
  static HRESULT PutDate(DATE& field, DATE v) {
    field = v;
    return S_OK;
  }
  // The class inherits several interfaces, each with an IUnknown of its own, so a direct
  // conversion would be ambiguous. This one goes through the interface the numbering component
  // needs.
  IUnknown* Document() { return static_cast<IDaneNumeracjiPQV*>(this); }
  HRESULT NumberingText(LONG format, std::wstring& text) {
    return PreviewNumberingText(this->instance_.get(), Document(), format, text);
  }
  // The result is set to null before the first failure can occur, so the caller does not free a
  // stray pointer. Without a template there is no format, and the answer is E_FAIL.
  HRESULT Predicted(BSTR* out, LONG format) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (this->templateId_.vt != VT_I4) return E_FAIL;
    std::wstring text;
    HRESULT hr = NumberingText(format, text);
    if (FAILED(hr)) return hr;
    return GiveText(out, text);
  }
  HRESULT Renumber(LONG format, std::wstring& text) {
    // The text is made in a local variable, so a failed numbering leaves the current title or
    // number untouched.
    std::wstring made;
    HRESULT hr = NumberingText(format, made);
    if (FAILED(hr)) return hr;
    text = made;
    return S_OK;
  }
  HRESULT RecalculateDates() {
    if (this->templateId_.vt == VT_I4) {
      // Two stages: the pay date is counted from the month, the other two from the pay date. Hence
      // payDate_ must be assigned first.
      payDate_ = DateFromDayCode(this->month_, payCode_);
      contributionsDate_ = DateFromDayCode(payDate_, contributionsCode_);
      advancesDate_ = DateFromDayCode(payDate_, advancesCode_);
      return S_OK;
    }
    LONG code = 0;
    // Without a template the code for the contributions comes from the database. It is read before
    // any date is changed, so a failure leaves the three dates as they were.
    HRESULT hr = GetContributionTransferDay(this->connection_.get(), &code);
    if (FAILED(hr)) return hr;
    payDate_ = DateFromDayCode(this->month_, 0);
    contributionsDate_ = DateFromDayCode(payDate_, code);
    advancesDate_ = DateFromDayCode(payDate_, 120);
    return S_OK;
  }
  HRESULT FillList(IUnknown* list) {
    // The list takes its data through the same interface this generator offers, so the values are
    // handed over property by property, as they stand at the start of the run.
    com::ComPtr<IListaPlacDane> d = com::ComPtr<IUnknown>(list).query<IListaPlacDane>();
    if (!d) return E_NOINTERFACE;
    d->put_Miesiac(this->month_);
    d->put_DataWyplaty(payDate_);
    d->put_DataZaliczek(advancesDate_);
    d->put_DataSkladek(contributionsDate_);
    d->put_Tytul(com::Bstr(title_).get());
    d->put_Numer(com::Bstr(number_).get());
    d->put_Automatyczna(VARIANT_FALSE);
    d->put_IdDefinicjiLP(this->templateId_);
    d->put_IdKategorii(category_);
    // The methods go along with the texts, so the list knows how its number and title came about.
    d->put_NumerujAutomatycznie(numberMethod_);
    d->put_NazywajAutomatycznie(nameMethod_);
    d->put_CzyPrzychodZaInnyRok(incomeOtherYear_ ? 1 : 0);
    d->put_RokPrzychodu(incomeYear_);
    return S_OK;
  }

  // Zero until the first month is set; AttachForMonth does that.
  DATE payDate_ = 0, advancesDate_ = 0, contributionsDate_ = 0;
  std::wstring title_, number_;
  bool automatic_ = false;
  com::Variant category_;
  // Both start at 1, so the texts follow the format unless a caller changes the method or takes
  // the template away.
  LONG numberMethod_ = 1, nameMethod_ = 1;
  // Zero stands for no format, the state before a template is loaded and after it is removed.
  LONG numberFormat_ = 0, nameFormat_ = 0;
  std::wstring tekst_;
  LONG payCode_ = 0, advancesCode_ = 0, contributionsCode_ = 0;
  // Starts as NULL and not as an empty variant, and goes to the list in that form if no year is
  // set.
  com::Variant incomeYear_ = com::Variant::null();
};

}  // namespace payroll::generators
