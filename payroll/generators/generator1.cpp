#include "host/numbering/itf.h"
#include "payroll/components/probes.h"
#include "payroll/generators/core.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/paysets.h"
#include "payroll/lists/faces.h"
#include "platform/com/datetime.h"
#include "platform/db/transaction.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payroll::generators {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

HRESULT GiveDate(DATE* out, DATE d) {
  if (!out) return E_INVALIDARG;
  *out = d;
  return S_OK;
}
HRESULT GiveText(BSTR* out, const std::wstring& t) {
  if (!out) return E_INVALIDARG;
  *out = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
  return S_OK;
}
HRESULT GiveVariant(VARIANT* out, const Variant& v) {
  if (!out) return E_INVALIDARG;
  VariantInit(out);
  return VariantCopy(out, &v);
}
class CCoGeneratorWyplat1 : public GeneratorObject<IDaneNumeracjiPQV, IGeneratorWyplat1, IGeneratorWyplat_Base,
                                                    IGeneratorWyplat_LP, IGeneratorWyplat_FromZP, IListaPlacDane> {
 public:

  // IDaneNumeracjiPQV
  HRESULT GetNumberingValue(LONG kind, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    VariantInit(value);
    if (kind == 2 || kind == 3) {
      value->vt = VT_DATE;
      value->date = month_;
      return S_OK;
    }
    if (kind == 7) {
      value->vt = VT_BSTR;
      value->bstrVal = SysAllocString(tekst_.c_str());
      return S_OK;
    }
    return NUM_E_NOVALUE;
  }

  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* instance) override {
    return com::guard([&]() -> HRESULT {
      HRESULT hr = AttachHost(instance);
      if (FAILED(hr)) return hr;
      if (FAILED(hr = put_Miesiac(DefaultMonth(period_)))) return hr;
      paySets_.Prepare();
      return S_OK;
    });
  }
  HRESULT Generate(VARIANT_BOOL, IUnknown* report) override;
  HRESULT GetListNumber(BSTR* number) override { return GiveText(number, number_); }

  // IGeneratorWyplat_FromZP
  HRESULT GetPaySets(IUnknown** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!Ready()) return E_FAIL;
    return paySets_.Give(out);
  }
  HRESULT AddPaySet(LONG id, VARIANT_BOOL onlyIfFree) override {
    if (!Ready() || !connection_) return E_FAIL;
    return paySets_.Add(*connection_, ContractSource::View, id, onlyIfFree != VARIANT_FALSE, month_, templateId_);
  }
  HRESULT LoadPaySets(VARIANT_BOOL) override {
    if (!Ready() || !connection_) return E_FAIL;
    return paySets_.Load(*connection_, ContractSource::View, instance_.get(), month_, templateId_);
  }
  HRESULT RemovePaySet(LONG id) override {
    if (!Ready()) return E_FAIL;
    return paySets_.Remove(id);
  }
  HRESULT RemoveAllPaySets() override {
    if (!Ready()) return E_FAIL;
    return paySets_.RemoveAll();
  }

  // IListaPlacDane
  HRESULT get_Miesiac(DATE* v) override { return GiveDate(v, month_); }
  HRESULT put_Miesiac(DATE month) override;
  HRESULT get_DataWyplaty(DATE* v) override { return GiveDate(v, payDate_); }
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
  HRESULT get_TytulWgSzablonu(BSTR* v) override { return Predicted(v, nameFormat_); }
  HRESULT get_Numer(BSTR* v) override { return GiveText(v, number_); }
  HRESULT put_Numer(BSTR v) override {
    number_ = v ? v : L"";
    return S_OK;
  }
  HRESULT get_NumerWgSzablonu(BSTR* v) override { return Predicted(v, numberFormat_); }
  HRESULT get_IdDefinicjiLP(VARIANT* v) override { return GiveVariant(v, templateId_); }
  HRESULT put_IdDefinicjiLP(VARIANT v) override;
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
    category_ = Variant(v);
    return S_OK;
  }
  HRESULT get_NumerujAutomatycznie(LONG* v) override {
    if (!v) return E_INVALIDARG;
    *v = numberMethod_;
    return S_OK;
  }
  HRESULT put_NumerujAutomatycznie(LONG v) override {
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
    incomeYear_ = Variant(v);
    return S_OK;
  }

 private:
  bool Ready() const { return instance_ && paySets_.Prepared(); }
  static HRESULT PutDate(DATE& field, DATE v) {
    field = v;
    return S_OK;
  }
  HRESULT RecalculateDates();
  IUnknown* Document() { return static_cast<IDaneNumeracjiPQV*>(this); }
  // The numbering component's text for the format (the predicted text: the
  // component's slot that takes no number).
  HRESULT NumberingText(LONG format, std::wstring& text);
  HRESULT Predicted(BSTR* out, LONG format) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (templateId_.vt != VT_I4) return E_FAIL;
    std::wstring text;
    HRESULT hr = NumberingText(format, text);
    if (FAILED(hr)) return hr;
    return GiveText(out, text);
  }
  HRESULT Renumber(LONG format, std::wstring& text) {
    std::wstring made;
    HRESULT hr = NumberingText(format, made);
    if (FAILED(hr)) return hr;
    text = made;
    return S_OK;
  }

  DATE payDate_ = 0, advancesDate_ = 0, contributionsDate_ = 0;
  std::wstring title_, number_;
  bool automatic_ = false;
  Variant category_;
  LONG numberMethod_ = 1, nameMethod_ = 1;
  LONG numberFormat_ = 0, nameFormat_ = 0;
  std::wstring tekst_;
  LONG payCode_ = 0, advancesCode_ = 0, contributionsCode_ = 0;
  bool incomeOtherYear_ = false;
  Variant incomeYear_ = Variant::null();
  PaySetTable paySets_;
};

HRESULT CCoGeneratorWyplat1::NumberingText(LONG format, std::wstring& text) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> unk;
    HRESULT hr = CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = OleRun(unk.get()))) return hr;
    ComPtr<IPtxNumbering> numbering = unk.query<IPtxNumbering>();
    if (!numbering) return E_NOINTERFACE;
    BSTR b = nullptr;
    hr = numbering->PreviewNumber(instance_.get(), Document(), format, &b);
    Bstr held = Bstr::attach(b);
    if (FAILED(hr)) return hr;
    text = std::wstring(held.view());
    return S_OK;
  });
}

HRESULT CCoGeneratorWyplat1::RecalculateDates() {
  if (templateId_.vt == VT_I4) {
    payDate_ = DateFromDayCode(month_, payCode_);
    contributionsDate_ = DateFromDayCode(payDate_, contributionsCode_);
    advancesDate_ = DateFromDayCode(payDate_, advancesCode_);
    return S_OK;
  }
  LONG code = 0;
  HRESULT hr = GetContributionTransferDay(connection_.get(), &code);
  if (FAILED(hr)) return hr;
  payDate_ = DateFromDayCode(month_, 0);
  contributionsDate_ = DateFromDayCode(payDate_, code);
  advancesDate_ = DateFromDayCode(payDate_, 120);
  return S_OK;
}

HRESULT CCoGeneratorWyplat1::put_Miesiac(DATE month) {
  if (!ValidDate(month)) return E_INVALIDARG;
  if (month_ != 0 && month_ == month) return S_FALSE;
  currentMonth_ = IsCurrentPayrollMonth(period_, month);
  month_ = month;
  HRESULT hr = RecalculateDates();
  if (FAILED(hr)) return hr;
  if (!Ready()) return S_OK;
  if (FAILED(hr = RemoveAllPaySets())) return hr;
  // Texts of the numbering follow the month; without a template there is no
  // format to ask for.
  if (templateId_.vt != VT_I4) return S_OK;
  if (numberMethod_ == 1 && FAILED(hr = put_NumerujAutomatycznie(1))) return hr;
  if (nameMethod_ == 1 && FAILED(hr = put_NazywajAutomatycznie(1))) return hr;
  return S_OK;
}

HRESULT CCoGeneratorWyplat1::put_IdDefinicjiLP(VARIANT v) {
  return com::guard([&]() -> HRESULT {
    templateId_ = Variant(v);
    if (v.vt != VT_I4) {
      numberMethod_ = nameMethod_ = 0;
      title_.clear();
      number_.clear();
      numberFormat_ = nameFormat_ = 0;
      tekst_.clear();
      return S_OK;
    }
    numberMethod_ = nameMethod_ = 1;
    if (!connection_) return E_FAIL;
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(connection_.get(), rs.put(), L"SELECT * FROM plb_SzablonLP WHERE slp_Id=?", {Variant(v)});
    if (FAILED(hr)) return hr;
    if (!rs) return E_FAIL;
    auto f = rs->Fields();
    auto number = [&](const wchar_t* column) {
      const Variant x = f->Item(column)->Value();
      return x.is_empty_or_null() ? LONG{0} : x.to_long();
    };
    numberFormat_ = number(L"slp_IdSzablonuNumeruLP");
    nameFormat_ = number(L"slp_IdSzablonuNazwyLP");
    const Variant t = f->Item(L"slp_Tekst")->Value();
    tekst_ = t.is_empty_or_null() ? L"" : t.to_wstring();
    // The texts given, or empty ones: their results are not read.
    number_.clear();
    title_.clear();
    NumberingText(numberFormat_, number_);
    NumberingText(nameFormat_, title_);
    category_ = f->Item(L"slp_IdKategorii")->Value();
    payCode_ = number(L"slp_DataWyplaty");
    advancesCode_ = number(L"slp_DataPrzekazaniaZaliczek");
    contributionsCode_ = number(L"slp_DataPrzekazaniaSkladek");
    return RecalculateDates();
  });
}

HRESULT CCoGeneratorWyplat1::Generate(VARIANT_BOOL, IUnknown* reportArgument) {
  if (!Ready()) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    ComPtr<IWyplatyGenRaport> report;
    HRESULT hr = QueryReport(reportArgument, report);
    if (FAILED(hr)) return hr;
    const LONG rows = paySets_.rows().RecordCount();
    if (rows < 1) return com::set_error_info(GEN_E_NOTHINGTOGENERATE, varimo::message_text(GEN_E_NOTHINGTOGENERATE));
    if (!report) return E_POINTER;
    if (FAILED(hr = report->Inicjuj(instance_.get(), 0, month_))) return hr;
    if (FAILED(hr = PrepareScripts())) return hr;
    RunProgress progress(instance_.get(), L"Generowanie wypłat", rows + 1);
    IUnknown* self = static_cast<IGeneratorWyplat1*>(this);
    db::TransactionScope scope(*connection_);
    progress.Step();
    const HRESULT listResult = MakeList(
        [&](IUnknown* list) {
          ComPtr<IListaPlacDane> d = ComPtr<IUnknown>(list).query<IListaPlacDane>();
          if (!d) return E_NOINTERFACE;
          d->put_Miesiac(month_);
          d->put_DataWyplaty(payDate_);
          d->put_DataZaliczek(advancesDate_);
          d->put_DataSkladek(contributionsDate_);
          d->put_Tytul(Bstr(title_).get());
          d->put_Numer(Bstr(number_).get());
          d->put_Automatyczna(VARIANT_FALSE);
          d->put_IdDefinicjiLP(templateId_);
          d->put_IdKategorii(category_);
          d->put_NumerujAutomatycznie(numberMethod_);
          d->put_NazywajAutomatycznie(nameMethod_);
          d->put_CzyPrzychodZaInnyRok(incomeOtherYear_ ? 1 : 0);
          d->put_RokPrzychodu(incomeYear_);
          return S_OK;
        },
        true);
    const LONG made = listId_;
    listId_ = 0;  // the report reads no list id before the list is in hand
    if (FAILED(hr = report->DodajLP(static_cast<IGeneratorWyplat_Base*>(this), listResult))) return hr;
    listId_ = made;
    LONG saved = 0;
    if (listId_ > 0) {
      db::Recordset& sets = paySets_.rows();
      sets.MoveFirst();
      for (; !sets.EndOfFile(); sets.MoveNext()) {
        sourceId_ = sets.Fields()->Item(L"Id")->Value().to_long();
        progress.Step();
        if (FAILED(hr = ReportedPayout(self, report.get(), &saved))) return hr;
      }
    }
    progress.Close();
    return EndList(scope, report.get(), saved);
  });
}

}  // namespace

HRESULT CreateGeneratorWyplat1(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat1>(outer, riid, ppv);
}

}  // namespace payroll::generators
