#include <vector>

#include "payroll/generators/core.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/report.h"
#include "payroll/lists/faces.h"
#include "payroll/payout/faces.h"
#include "platform/com/dispatch.h"
#include "varimo/dates.h"
#include "varimo/errors.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payroll::generators {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

constexpr const wchar_t* kAuto = L"(auto)";

bool Chosen(db::Recordset& rs) {
  const Variant v = RsValue(rs, L"Wybrany");
  return !v.is_empty_or_null() && v.to_bool();
}
std::wstring Text(db::Recordset& rs, const wchar_t* field) {
  const Variant v = RsValue(rs, field);
  return v.is_empty_or_null() ? L"" : v.to_wstring();
}

class CCoGeneratorWyplat;
using AutomationBase = GeneratorBaseObject<IGeneratorWyplat, IGeneratorWyplat_Base,
                                           com::Dispatch<CCoGeneratorWyplat, IDispatch>>;

class CCoGeneratorWyplat : public AutomationBase {
 public:
  CCoGeneratorWyplat() : templates_(db::Recordset::Create()), sets_(db::Recordset::Create()) {}

  static const com::DispatchTable<CCoGeneratorWyplat>& dispatch_table();

  // IGeneratorWyplat
  HRESULT get_Instance(IUnknown** out) override { return GiveInstance(out); }
  HRESULT put_Instance(IUnknown* instance) override;
  HRESULT get_Rok(LONG* v) override { return Give(v, year_); }
  HRESULT get_Miesiac(LONG* v) override { return Give(v, monthNumber_); }
  HRESULT UstawMiesiac(LONG year, LONG month) override;
  HRESULT PobierzSzablony(VARIANT_BOOL chosen) override;
  HRESULT get_SzablonZaznaczony(LONG id, VARIANT_BOOL* on) override { return Mark(*templates_, id, on); }
  HRESULT put_SzablonZaznaczony(LONG id, VARIANT_BOOL on) override;
  HRESULT get_ZestawZaznaczony(LONG id, VARIANT_BOOL* on) override { return Mark(*sets_, id, on); }
  HRESULT put_ZestawZaznaczony(LONG id, VARIANT_BOOL on) override;
  HRESULT get_Szablony(IUnknown** out) override { return GiveSet(*templates_, out); }
  HRESULT get_Zestawy(IUnknown** out) override { return GiveSet(*sets_, out); }
  HRESULT Generuj(VARIANT_BOOL) override;
  HRESULT PodajDostepneMiesiace(LONG* y, LONG* m, LONG* n) override {
    if (!y || !m || !n) return E_INVALIDARG;
    *y = period_.year;
    *m = period_.month;
    *n = period_.switchB ? 2 : 1;
    return S_OK;
  }
  HRESULT PodajKolejnyMiesiacUP(VARIANT_BOOL* p, LONG* y, LONG* m) override { return GiveNextMonth(p, y, m); }
  HRESULT get_DataWyplaty(DATE* day) override {
    if (!day) return E_INVALIDARG;
    *day = payDate_;
    return S_OK;
  }
  HRESULT put_DataWyplaty(DATE day) override;
  HRESULT UstawNazweINumer(LONG templateId, BSTR title, BSTR number) override;
  HRESULT SprawdzSzablony() override;
  HRESULT SprawdzZestawy(LONG templateId) override;

  // IGeneratorWyplat_Base: what the payouts' parameters ask of their maker
  HRESULT putref_Instance(IUnknown* instance) override { return put_Instance(instance); }

 private:
  static HRESULT Give(LONG* out, LONG v) {
    if (!out) return E_INVALIDARG;
    *out = v;
    return S_OK;
  }
  // The instance, with month the month, with data the data sets loaded.
  HRESULT CheckState(bool month, bool data) const {
    if (!instance_) return E_FAIL;
    if ((month || data) && (year_ == 0 || monthNumber_ == 0)) return E_FAIL;
    if (data && templates_->Fields()->Count() == 0) return E_FAIL;
    return S_OK;
  }
  HRESULT GiveSet(db::Recordset& rs, IUnknown** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
    return rs.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }
  HRESULT Mark(db::Recordset& rs, LONG id, VARIANT_BOOL* on);
  void SetMonth(LONG year, LONG month);
  void EmptySets();
  void DefaultPayDate();
  DATE FirstDay() const { return GetDateOnly(GDO_MONTH_FIRST, month_); }
  HRESULT AddPaySets(LONG templateId);
  void RemovePaySets(LONG templateId);
  bool AnyChosen(db::Recordset& rs, LONG templateId);
  HRESULT MakeList(db::Recordset& row, std::vector<std::wstring>& skipped, LONG* made);

  LONG year_ = 0, monthNumber_ = 0;
  DATE payDate_ = 0;
  ComPtr<db::Recordset> templates_, sets_;
};

HRESULT CCoGeneratorWyplat::put_Instance(IUnknown* instance) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = AttachHost(instance);
    if (FAILED(hr)) return hr;
    LONG y = period_.year, m = period_.month;
    if (period_.switchB && ++m > 12) m = 1, ++y;
    SetMonth(y, m);
    EmptySets();
    DefaultPayDate();
    return S_OK;
  });
}

void CCoGeneratorWyplat::SetMonth(LONG year, LONG month) {
  year_ = year;
  monthNumber_ = month;
  DATE first = 0;
  com::date_from_parts(static_cast<int>(year), static_cast<int>(month), 1, 0, 0, 0, &first);
  month_ = MonthEnd(first);
  currentMonth_ = IsCurrentPayrollMonth(period_, month_);
}

void CCoGeneratorWyplat::EmptySets() {
  if (templates_->Fields()->Count() > 0) templates_ = db::Recordset::Create();
  if (sets_->Fields()->Count() > 0) sets_ = db::Recordset::Create();
}

void CCoGeneratorWyplat::DefaultPayDate() {
  const DATE reached = FirstDay() + 31;
  com::DateParts p;
  com::parts_from_date(reached, &p);
  payDate_ = reached + 10 - p.day;
}

HRESULT CCoGeneratorWyplat::UstawMiesiac(LONG year, LONG month) {
  if (!instance_) return E_FAIL;
  // A month the calendar holds, else nothing changes.
  if (month < 1 || month > 12 || year < 1900 || year > 9999) return E_INVALIDARG;
  SetMonth(year, month);
  DefaultPayDate();
  return PobierzSzablony(VARIANT_TRUE);
}

HRESULT CCoGeneratorWyplat::PobierzSzablony(VARIANT_BOOL chosen) {
  if (HRESULT hr = CheckState(true, false); FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    EmptySets();
    DefaultPayDate();
    auto t = templates_->Fields();
    t->Append(L"Id", db::adInteger, 0, kFieldAttributes);
    t->Append(L"Wybrany", db::adBoolean, 0, kFieldAttributes);
    for (const wchar_t* f : {L"Nazwa", L"NazwaLP", L"NumerLP"}) t->Append(f, db::adVarChar, 51, kFieldAttributes);
    templates_->Open();
    auto z = sets_->Fields();
    for (const wchar_t* f : {L"Id", L"IdSzablonu", L"IdUmowy"}) z->Append(f, db::adInteger, 0, kFieldAttributes);
    z->Append(L"Wybrany", db::adBoolean, 0, kFieldAttributes);
    for (const wchar_t* f : {L"Szablon", L"Umowa", L"Zestaw"}) z->Append(f, db::adVarChar, 51, kFieldAttributes);
    sets_->Open();
    // A list made automatically holds a true flag (-1 or 1); a list without
    // a template is none of a template's.
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    HRESULT hr = OpenRS(connection_.get(), rs.get(),
                        L"SELECT * FROM plb_SzablonLP WHERE slp_Id NOT IN (SELECT lp_IdDefinicjiLP FROM plb_ListaPlac "
                        L"WHERE lp_Automatyczna<>0 AND lp_IdDefinicjiLP IS NOT NULL AND DateDiff(MONTH,lp_Miesiac," +
                            SqlOkDateW(FirstDay()) + L")=0)");
    if (FAILED(hr)) return hr;
    if (rs->State() != db::adStateClosed)
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        templates_->AddNew();
        t->Item(L"Id")->Value(RsValue(*rs, L"slp_Id"));
        t->Item(L"Wybrany")->Value(Variant(chosen != VARIANT_FALSE));
        t->Item(L"Nazwa")->Value(RsValue(*rs, L"slp_Nazwa"));
        t->Item(L"NazwaLP")->Value(Variant(kAuto));
        t->Item(L"NumerLP")->Value(Variant(kAuto));
        templates_->Update();
      }
    return AddPaySets(0);
  });
}

HRESULT CCoGeneratorWyplat::AddPaySets(LONG templateId) {
  std::wstring which;
  if (templateId != 0) {
    which = L"=" + std::to_wstring(templateId);
  } else {
    which = L" In (0";
    if (!RsEmpty(*templates_)) {
      CBroRsPosKeeper keep(templates_.get(), 0);
      for (templates_->MoveFirst(); !templates_->EndOfFile(); templates_->MoveNext())
        which += L"," + std::to_wstring(RsLong(*templates_, L"Id"));
    }
    which += L") ";
  }
  // The pay sets paid in the month, on contracts active in it.
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  HRESULT hr = OpenRS(
      connection_.get(), rs.get(),
      L"SELECT plb_UmowaZestaw.*, up_Numer, pr_Pracownik.pr_Nazwisko+' '+pr_Imie AS Pracownik, slp_Nazwa "
      L" FROM plb_UmowaZestaw INNER JOIN plb_SzablonLP ON upz_IdSzablonuLP=slp_Id INNER JOIN plb_Umowa ON "
      L"upz_IdUmowy=up_Id INNER JOIN pr_Pracownik ON up_IdPracownika=pr_Id WHERE (upz_IdSzablonuLP" + which +
          L") AND " + PaidInMonthCondition(month_) + L" AND " + ActiveContractCondition(month_));
  if (FAILED(hr)) return hr;
  if (rs->State() == db::adStateClosed) return S_OK;
  auto z = sets_->Fields();
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const LONG id = RsLong(*rs, L"upz_Id");
    if (!RsEmpty(*sets_)) {
      CBroRsPosKeeper keep(sets_.get(), 0);
      if (FindInRs(sets_.get(), L"Id", Variant(int32_t{id})) == S_OK) continue;  // listed already
    }
    sets_->AddNew();
    z->Item(L"Id")->Value(Variant(int32_t{id}));
    z->Item(L"IdSzablonu")->Value(RsValue(*rs, L"upz_IdSzablonuLP"));
    z->Item(L"IdUmowy")->Value(RsValue(*rs, L"upz_IdUmowy"));
    z->Item(L"Wybrany")->Value(Variant(true));
    z->Item(L"Szablon")->Value(RsValue(*rs, L"slp_Nazwa"));
    z->Item(L"Umowa")->Value(Variant(Text(*rs, L"Pracownik") + L", umowa " + Text(*rs, L"up_Numer")));
    z->Item(L"Zestaw")->Value(RsValue(*rs, L"upz_Nazwa"));
    sets_->Update();
  }
  return S_OK;
}

void CCoGeneratorWyplat::RemovePaySets(LONG templateId) {
  if (RsEmpty(*sets_)) return;
  for (sets_->MoveFirst(); !sets_->EndOfFile(); sets_->MoveNext())
    if (templateId == 0 || RsLong(*sets_, L"IdSzablonu") == templateId) sets_->Delete(db::adAffectCurrent);
}

HRESULT CCoGeneratorWyplat::Mark(db::Recordset& rs, LONG id, VARIANT_BOOL* on) {
  if (!on) return E_INVALIDARG;
  if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
  *on = VARIANT_FALSE;
  if (RsEmpty(rs)) return S_OK;
  CBroRsPosKeeper keep(&rs, 0);
  if (FindInRs(&rs, L"Id", Variant(int32_t{id})) == S_OK && Chosen(rs)) *on = VARIANT_TRUE;
  return S_OK;
}

HRESULT CCoGeneratorWyplat::put_SzablonZaznaczony(LONG id, VARIANT_BOOL on) {
  if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    if (on == VARIANT_FALSE) {
      RemovePaySets(id);
      return S_OK;
    }
    return AddPaySets(id);
  });
}

HRESULT CCoGeneratorWyplat::put_ZestawZaznaczony(LONG id, VARIANT_BOOL on) {
  if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    if (RsEmpty(*sets_)) return varimo::BRO_E_DB_NORECORD;
    CBroRsPosKeeper keep(sets_.get(), 0);
    HRESULT hr = FindInRs(sets_.get(), L"Id", Variant(int32_t{id}));
    if (FAILED(hr)) return hr;
    sets_->Fields()->Item(L"Wybrany")->Value(Variant(on != VARIANT_FALSE));
    sets_->Update();
    return S_OK;
  });
}

HRESULT CCoGeneratorWyplat::put_DataWyplaty(DATE day) {
  DATE tenth = 0;
  com::DateParts p;
  com::parts_from_date(FirstDay() + 31, &p);
  com::date_from_parts(p.year, p.month, 10, 0, 0, 0, &tenth);
  const DATE d = GetDateOnly(GDO_DATE, day);
  if (!ValidDate(day) || d < FirstDay() || d > tenth) return E_INVALIDARG;
  payDate_ = day;
  return S_OK;
}

HRESULT CCoGeneratorWyplat::UstawNazweINumer(LONG templateId, BSTR title, BSTR number) {
  if (HRESULT hr = CheckState(true, false); FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    if (RsEmpty(*templates_)) return varimo::BRO_E_DB_NORECORD;
    CBroRsPosKeeper keep(templates_.get(), 0);
    HRESULT hr = FindInRs(templates_.get(), L"Id", Variant(int32_t{templateId}));
    if (FAILED(hr)) return hr;
    templates_->Fields()->Item(L"NazwaLP")->Value(Variant(title ? title : L""));
    templates_->Fields()->Item(L"NumerLP")->Value(Variant(number ? number : L""));
    templates_->Update();
    return S_OK;
  });
}

bool CCoGeneratorWyplat::AnyChosen(db::Recordset& rs, LONG templateId) {
  if (RsEmpty(rs)) return false;
  CBroRsPosKeeper keep(&rs, 0);
  for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext())
    if (Chosen(rs) && (templateId == 0 || RsLong(rs, L"IdSzablonu") == templateId)) return true;
  return false;
}

HRESULT CCoGeneratorWyplat::SprawdzSzablony() {
  if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
  return com::guard([&] { return AnyChosen(*templates_, 0) ? S_OK : E_FAIL; });
}

HRESULT CCoGeneratorWyplat::SprawdzZestawy(LONG templateId) {
  if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
  return com::guard([&] { return AnyChosen(*sets_, templateId) ? S_OK : E_FAIL; });
}

// The list of the template row, its title and number "(auto)" given to the
// numbering; *made its id, 0 when New, Validate or Save failed (its reason
// in skipped).
HRESULT CCoGeneratorWyplat::MakeList(db::Recordset& row, std::vector<std::wstring>& skipped, LONG* made) {
  *made = 0;
  ComPtr<IPtxItem> list;
  HRESULT hr = CoCreateInstance(lists::CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, list.put_void());
  if (FAILED(hr) || !list) return E_FAIL;
  list->SetOwnTransaction(0);
  SetErrorInfo(0, nullptr);
  hr = list->New(instance_.get(), Variant(int32_t{RsLong(row, L"Id")}));
  if (ComPtr<IListaPlacDane> d = list.query<IListaPlacDane>()) {
    const std::wstring title = Text(row, L"NazwaLP"), number = Text(row, L"NumerLP");
    d->put_Miesiac(FirstDay());
    d->put_DataWyplaty(payDate_);
    d->put_DataZaliczek(payDate_);
    d->put_DataSkladek(payDate_);
    // "(auto)" left: the numbering names and numbers the list; a text given
    // is the list's own.
    if (SUCCEEDED(hr)) hr = d->put_NazywajAutomatycznie(title == kAuto ? 1 : 0);
    if (SUCCEEDED(hr)) hr = d->put_NumerujAutomatycznie(number == kAuto ? 1 : 0);
    if (title != kAuto) d->put_Tytul(Bstr(title).get());
    if (number != kAuto) d->put_Numer(Bstr(number).get());
    d->put_Automatyczna(VARIANT_TRUE);
  }
  if (SUCCEEDED(hr)) hr = list->Validate();
  if (SUCCEEDED(hr)) hr = list->Save();
  if (hr == S_FALSE) hr = E_FAIL;
  if (FAILED(hr)) {
    skipped.push_back(L"Lista płac szablonu " + Text(row, L"Nazwa") + L": " + DescribeFailure(hr));
    return S_OK;
  }
  ComPtr<IPtxData> data = list.query<IPtxData>();
  Variant id;
  if (data && SUCCEEDED(data->GetId(&id)) && !id.is_empty_or_null()) *made = id.to_long();
  return S_OK;
}

HRESULT CCoGeneratorWyplat::Generuj(VARIANT_BOOL) {
  if (HRESULT hr = CheckState(true, true); FAILED(hr)) return hr;
  if (RsEmpty(*templates_) || RsEmpty(*sets_)) return E_FAIL;
  if (HRESULT hr = SprawdzSzablony(); FAILED(hr)) return hr;
  if (HRESULT hr = SprawdzZestawy(0); FAILED(hr)) return hr;
  std::vector<std::wstring> skipped;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    LONG n = 0;
    for (db::Recordset* rs : {templates_.get(), sets_.get()}) {
      CBroRsPosKeeper keep(rs, 0);
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) n += Chosen(*rs) ? 1 : 0;
    }
    RunProgress progress(instance_.get(), L"Generowanie wypłat", n);
    // The whole run in one transaction; each list, and each of its payouts,
    // under a savepoint of its own, so that what fails leaves no row.
    db::TransactionScope run(*connection_);
    for (templates_->MoveFirst(); !templates_->EndOfFile(); templates_->MoveNext()) {
      const LONG templ = RsLong(*templates_, L"Id");
      if (!Chosen(*templates_) || !AnyChosen(*sets_, templ)) continue;
      progress.Step();
      db::TransactionScope own(*connection_);
      LONG list = 0;
      com::throw_if_failed(MakeList(*templates_, skipped, &list));
      if (list <= 0) {
        own.Rollback();
        continue;
      }
      listId_ = list;
      for (sets_->MoveFirst(); !sets_->EndOfFile(); sets_->MoveNext()) {
        if (!Chosen(*sets_) || RsLong(*sets_, L"IdSzablonu") != templ) continue;
        progress.Step();
        sourceId_ = RsLong(*sets_, L"Id");
        ComPtr<IWyplataPQVParam> param;
        com::throw_if_failed(CoCreateInstance(payout::CLSID_CoWyplataPQVParam, nullptr, CLSCTX_ALL,
                                              iid_of<IWyplataPQVParam>(), param.put_void()));
        param->put_IdLP(list);
        param->put_IdZP(sourceId_);
        param->put_IdUmowy(RsLong(*sets_, L"IdUmowy"));
        param->put_ScriptsRunner(nullptr);
        // The parameter answers the month and the time records as this generator.
        if (auto face = param.query<IGeneratorWyplat_Base>())
          face->putref_Instance(static_cast<IGeneratorWyplat_Base*>(this));
        bool saved = false;
        HRESULT stop = S_OK;
        const HRESULT result = MakePayout(param.get(), &saved, &stop);
        if (FAILED(stop)) return stop;
        if (!saved)
          skipped.push_back(L"Wypłata " + Text(*sets_, L"Umowa") + L" (" + Text(*sets_, L"Zestaw") + L"): " +
                            DescribeFailure(result));
      }
      own.Commit();
    }
    progress.Close();
    run.Commit();
    return S_OK;
  });
  sets_->Filter(Variant(L""));
  if (FAILED(hr) || skipped.empty()) return hr;
  std::wstring text = L"Pominięto:";
  for (const std::wstring& s : skipped) text += L"\n" + s;
  return com::set_error_info(S_FALSE, text);
}

const com::DispatchTable<CCoGeneratorWyplat>& CCoGeneratorWyplat::dispatch_table() {
  using T = CCoGeneratorWyplat;
  using com::DispArgs;
  using com::DispKind;
  static const com::DispatchTable<T> table{
      {L"Instance", 1, DispKind::get, {}, 0, VT_UNKNOWN,
       [](T& g, const DispArgs&, Variant* r) -> HRESULT {
         ComPtr<IUnknown> i;
         HRESULT hr = g.get_Instance(i.put());
         if (SUCCEEDED(hr)) *r = Variant(i.get());
         return hr;
       }},
      {L"Instance", 1, DispKind::put, {VT_UNKNOWN}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) { return g.put_Instance(a[0].punkVal); }},
      {L"Rok", 2, DispKind::get, {}, 0, VT_I4, [](T& g, const DispArgs&, Variant* r) { *r = Variant(g.year_); }},
      {L"Miesiac", 3, DispKind::get, {}, 0, VT_I4,
       [](T& g, const DispArgs&, Variant* r) { *r = Variant(g.monthNumber_); }},
      {L"UstawMiesiac", 4, DispKind::method, {VT_I4, VT_I4}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) { return g.UstawMiesiac(a[0].lVal, a[1].lVal); }},
      {L"PobierzSzablony", 5, DispKind::method, {VT_BOOL}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) { return g.PobierzSzablony(a[0].boolVal); }},
      {L"SzablonZaznaczony", 6, DispKind::get, {VT_I4}, 0, VT_BOOL,
       [](T& g, const DispArgs& a, Variant* r) -> HRESULT {
         VARIANT_BOOL on = VARIANT_FALSE;
         HRESULT hr = g.get_SzablonZaznaczony(a[0].lVal, &on);
         *r = Variant(on != VARIANT_FALSE);
         return hr;
       }},
      {L"SzablonZaznaczony", 6, DispKind::put, {VT_I4, VT_BOOL}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) { return g.put_SzablonZaznaczony(a[0].lVal, a[1].boolVal); }},
      {L"ZestawZaznaczony", 7, DispKind::get, {VT_I4}, 0, VT_BOOL,
       [](T& g, const DispArgs& a, Variant* r) -> HRESULT {
         VARIANT_BOOL on = VARIANT_FALSE;
         HRESULT hr = g.get_ZestawZaznaczony(a[0].lVal, &on);
         *r = Variant(on != VARIANT_FALSE);
         return hr;
       }},
      {L"ZestawZaznaczony", 7, DispKind::put, {VT_I4, VT_BOOL}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) { return g.put_ZestawZaznaczony(a[0].lVal, a[1].boolVal); }},
      {L"Szablony", 8, DispKind::get, {}, 0, VT_UNKNOWN,
       [](T& g, const DispArgs&, Variant* r) -> HRESULT {
         ComPtr<IUnknown> s;
         HRESULT hr = g.get_Szablony(s.put());
         if (SUCCEEDED(hr)) *r = Variant(s.get());
         return hr;
       }},
      {L"Zestawy", 9, DispKind::get, {}, 0, VT_UNKNOWN,
       [](T& g, const DispArgs&, Variant* r) -> HRESULT {
         ComPtr<IUnknown> s;
         HRESULT hr = g.get_Zestawy(s.put());
         if (SUCCEEDED(hr)) *r = Variant(s.get());
         return hr;
       }},
      {L"Generuj", 10, DispKind::method, {VT_BOOL}, 1, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) {
         return g.Generuj(a.missing(0) ? VARIANT_FALSE : a[0].boolVal);
       }},
      // The out-arguments by reference, as a script host passes them.
      {L"PodajDostepneMiesiace", 11, DispKind::method, {com::kDispOut, com::kDispOut, com::kDispOut}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) -> HRESULT {
         LONG y = 0, m = 0, n = 0;
         HRESULT hr = g.PodajDostepneMiesiace(&y, &m, &n);
         if (FAILED(hr)) return hr;
         for (const auto& [i, v] : {std::pair<size_t, LONG>{0, y}, {1, m}, {2, n}})
           if (FAILED(hr = com::set_out(a[i], Variant(int32_t{v})))) return hr;
         return S_OK;
       }},
      {L"PodajKolejnyMiesiacUP", 12, DispKind::method, {com::kDispOut, com::kDispOut, com::kDispOut}, 0, VT_EMPTY,
       [](T& g, const DispArgs& a, Variant*) -> HRESULT {
         VARIANT_BOOL present = VARIANT_FALSE;
         LONG y = 0, m = 0;
         HRESULT hr = g.PodajKolejnyMiesiacUP(&present, &y, &m);
         if (FAILED(hr)) return hr;
         if (FAILED(hr = com::set_out(a[0], Variant(present != VARIANT_FALSE)))) return hr;
         if (FAILED(hr = com::set_out(a[1], Variant(int32_t{y})))) return hr;
         return com::set_out(a[2], Variant(int32_t{m}));
       }},
  };
  return table;
}

}  // namespace

HRESULT CreateGeneratorWyplat(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat>(outer, riid, ppv);
}

}  // namespace payroll::generators
