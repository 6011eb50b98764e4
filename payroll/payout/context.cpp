// The statutory rates, company parameters and contract data of a payout's
// generation register, the calculation context of a corrected earlier
// payout, and the small services both share: the FP and FGŚP age test, the
// employer-paid sick days and the employee's year so far.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
#include "host/itf/rates.h"
#include "host/itf/payroll.h"
#include "payroll/components/probes.h"
#include "payroll/payout/queries.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "platform/db/stamped_cache.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

DATE MakeDate(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}
com::DateParts PartsOf(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) p.year = p.month = p.day = -1;
  return p;
}
DATE FirstOfMonth(DATE d) {
  const com::DateParts p = PartsOf(d);
  return MakeDate(p.year, p.month, 1);
}

// One statutory rates service on the payout's connection.
class Rates {
 public:
  explicit Rates(db::Connection* connection) {
    com::throw_if_failed(CoCreateInstance(CLSID_StatutoryRates, nullptr, CLSCTX_ALL, iid_of<IStatutoryRates>(),
                                          service_.put_void()));
    com::throw_if_failed(service_->PutConnection(connection));
  }
  // The value type asked (0 amount or percent, 2 integer); the service
  // takes it with each name.
  void Type(LONG type) { type_ = type; }
  // A rate that the service does not give at the date, or gives with another
  // type, fails the load with E_FAIL.
  Variant At(DATE at, const wchar_t* name, VARTYPE want) {
    com::throw_if_failed(service_->PutName(com::Bstr(name)));
    com::throw_if_failed(service_->PutValueType(type_));
    Variant v;
    const HRESULT hr = service_->GetValueAt(at, 0, &v);
    if (hr != S_OK || v.vt != want)
      com::throw_error(E_FAIL, std::wstring(L"Brak wartości stawki \"") + name + L"\" na dzień " +
                                   com::Variant::from_date(at).to_wstring() + L".");
    return v;
  }
  CY Cy(DATE at, const wchar_t* name) { return At(at, name, VT_CY).cyVal; }
  LONG Long(DATE at, const wchar_t* name) { return At(at, name, VT_I4).lVal; }

 private:
  ComPtr<IStatutoryRates> service_;
  LONG type_ = 0;
};

struct NamedRate {
  LONG slot;
  const wchar_t* name;
};

// The rates at the payment date, in the order they are asked.
constexpr NamedRate kPensionDisability[] = {{31, L"Składka na ubezpieczenie emerytalne"},
                                            {32, L"Składka na ubezpieczenie rentowe"}};
constexpr NamedRate kSplitDisability[] = {{41, L"Składka na ubezpieczenie rentowe - pracownik"},
                                          {42, L"Składka na ubezpieczenie rentowe - firma"}};
constexpr NamedRate kOtherContributions[] = {
    {33, L"Składka na ubezpieczenie chorobowe"}, {34, L"Składka na ubezpieczenie wypadkowe"},
    {38, L"Składka na ubezpieczenie zdrowotne"}, {39, L"Składka na ubezpieczenie zdrowotne 2"},
    {36, L"Składka na FP od 2019"},              {37, L"Składka na FGŚP"}};
constexpr NamedRate kLimitsAndCosts[] = {{35, L"Składka na II filar"},
                                         {40, L"Limit naliczania składek ZUS"},
                                         {22, L"Miesięczne koszty uzyskania przychodu"},
                                         {23, L"Miesięczne koszty uzyskania przychodu - podwyższone"}};
constexpr NamedRate kTaxScale[] = {{205, L"Składka na FEP"},
                                   {246, L"Składka na SFWON"},
                                   {25, L"Próg podatku dochodowego - 1"},
                                   {26, L"Próg podatku dochodowego - 2"},
                                   {27, L"Stopa podatku dochodowego - 1"},
                                   {28, L"Stopa podatku dochodowego - 2"},
                                   {29, L"Stopa podatku dochodowego - 3"},
                                   {236, L"Próg podatku dochodowego - 1(2017)"},
                                   {237, L"Stopa podatku dochodowego - 1(2017)"},
                                   {238, L"Stopa podatku dochodowego - 2(2017)"},
                                   {248, L"Limit zwolnienia z PIT dla osób do 26 lat"}};

// Columns of a parameter table into slots.
enum class Kind { Currency, Integer, IntegerFlag, VariantBool };
struct ColumnSlot {
  const wchar_t* column;
  LONG slot;
  Kind kind;
};
constexpr ColumnSlot kEcpParameters[] = {
    {L"ecpp_NocneProcent", 168, Kind::Currency},
    {L"ecpp_NocneJak", 169, Kind::Integer},
    {L"ecpp_NadliczboweGodziny", 201, Kind::Integer},
    {L"ecpp_NadliczbowePierwszeProcent", 202, Kind::Currency},
    {L"ecpp_NadliczboweProcent", 170, Kind::Currency},
    {L"ecpp_NadliczboweNocneProcent", 171, Kind::Currency},
    {L"ecpp_NadliczboweWolneProcent", 172, Kind::Currency},
    {L"ecpp_NadliczboweWolneJak", 173, Kind::Integer},
    {L"ecpp_NadliczboweSwiateczneProcent", 174, Kind::Currency},
    {L"ecpp_NadliczboweSwiateczneJak", 175, Kind::Integer},
    {L"ecpp_DniWolneDoUrlopowego", 176, Kind::IntegerFlag},
    {L"ecpp_NadliczboweSkladnik", 177, Kind::Integer},
    {L"ecpp_PotracenieChor", 178, Kind::Integer},
    {L"ecpp_UzupPrzeprDzien", 220, Kind::IntegerFlag},
    {L"ecpp_ZerujWynGdyMcNieobecnosci", 221, Kind::IntegerFlag},
    {L"ecpp_ZaokrWynChor", 179, Kind::Integer},
    {L"ecpp_ZaokrZasilkow", 180, Kind::Integer},
    {L"ecpp_LiczbaDniWynChor", 188, Kind::Integer},
    {L"ecpp_LiczbaDniWynChorPoLatach", 212, Kind::Integer},
    {L"ecpp_WiekPracDniWynChorPoLatach", 213, Kind::Integer},
    {L"ecpp_GodzinyPonadwymiarowe", 229, Kind::IntegerFlag},
};
constexpr ColumnSlot kCompanyParameters[] = {
    {L"gp_ZasilkiWyplaca", 181, Kind::Integer},
    {L"gp_ZaokraglanieSkladkiZdr", 43, Kind::VariantBool},
    {L"gp_OgraniczenieSklZdrOdZalNaPodatek", 235, Kind::VariantBool},
    {L"gp_NaliczajNieobecnosciPlatne", 210, Kind::VariantBool},
    {L"gp_UwzgledniajKosztyIUlge", 217, Kind::VariantBool},
    {L"gp_NieNaliczajFPFGSP", 214, Kind::VariantBool},
    {L"gp_LimitWiekuFPFGSPKobiet", 215, Kind::Integer},
    {L"gp_LimitWiekuFPFGSPMezczyzn", 216, Kind::Integer},
    {L"gp_NieUwzglUlgPodPoZwoln", 223, Kind::Integer},
    {L"gp_NieUzupPodstChorUcznia", 233, Kind::IntegerFlag},
};
constexpr ColumnSlot kPayoutParameters[] = {{L"gp_SpNalPodstWynUrl", 72, Kind::Integer},
                                            {L"gp_SpOblDefSkl", 228, Kind::Integer}};

bool IsVariantTrue(const Variant& v) { return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE; }

// A value converted to the slot's kind; a value that cannot be (a NULL)
// raises the conversion's failure.
void StoreColumn(ValueRegisters& regs, LONG selector, const ColumnSlot& c, const Variant& v) {
  if (c.kind == Kind::VariantBool) {
    com::throw_if_failed(regs.SetBool(c.slot, IsVariantTrue(v) ? 1 : 0, selector));
    return;
  }
  if (v.is_empty_or_null())
    com::throw_error(DISP_E_TYPEMISMATCH, std::wstring(L"Parametr ") + c.column + L" nie ma wartości.");
  switch (c.kind) {
    case Kind::Currency: com::throw_if_failed(regs.Set(c.slot, v.to_cy(), selector)); break;
    case Kind::Integer: com::throw_if_failed(regs.SetLong(c.slot, v.to_long(), selector)); break;
    default: com::throw_if_failed(regs.SetBool(c.slot, v.to_long() != 0 ? 1 : 0, selector)); break;
  }
}

ComPtr<db::Recordset> Open(db::Connection* c, const std::wstring& sql) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c, rs.get(), sql));
  return rs;
}

// The contract switches zero the rates of the contributions they turn off.
void ApplyContractSwitches(ValueRegisters& r, LONG sel) {
  const auto off = [&](LONG s) { return r.Bool(s, sel) == 0; };
  const auto zero = [&](std::initializer_list<LONG> slots) {
    for (LONG s : slots) r.Set(s, CY{0}, sel);
  };
  if (off(44)) zero({31, 35});
  if (off(45)) zero({32, 41, 42});
  if (off(46)) zero({33});
  if (off(47)) zero({34});
  if (off(48)) zero({38, 39});
  if (off(49)) zero({36, 246});
  if (off(50)) zero({37});
  if (off(206) || off(207)) zero({205});
}

// The first contract calendar row covering the day: its working-time fraction.
void StoreFraction(db::Connection* c, LONG contract, DATE day, ValueRegisters& r, LONG sel) {
  const std::wstring d = SqlOkDateW(day);
  auto rs = OpenWithIds(c,
                        L"SELECT uk_WymiarLicznik, uk_WymiarMianownik FROM plb_UmowaKalendarz WHERE uk_IdUmowy = ? "
                        L"AND uk_DataOd <= " + d + L" AND (uk_DataDo IS NULL OR uk_DataDo >= " + d +
                            L") ORDER BY uk_DataOd",
                        {contract});
  if (rs->EndOfFile()) return;
  r.SetLong(10, ReadRecordsetLong(rs.get(), L"uk_WymiarLicznik"), sel);
  r.SetLong(11, ReadRecordsetLong(rs.get(), L"uk_WymiarMianownik"), sel);
}

// Whether a position row of the rows marks the days as FEP work.
bool HasFepPosition(db::Recordset* rs, DATE first, DATE last) {
  if (rs->State() == db::adStateClosed || (rs->BOF() && rs->EndOfFile())) return false;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    if (!IsVariantTrue(ReadRecordsetVariant(rs, L"udz_CzyNaliczacFEP"))) continue;
    const Variant from = ReadRecordsetVariant(rs, L"udz_DataOd");
    const Variant to = ReadRecordsetVariant(rs, L"udz_DataDo");
    if (from.is_empty_or_null() || std::floor(from.to_date()) > std::floor(last)) continue;
    if (!to.is_empty_or_null() && std::floor(to.to_date()) < std::floor(first)) continue;
    return true;
  }
  return false;
}

constexpr wchar_t kPensionBaseExpression[] = L"wyp_PodstUbEmerRent+wyp_BudzetMacPodstEmRe+wyp_BudzetWychPodstEmRe";

}  // namespace

namespace {

// The employee's birth date and sex, read once for the FP/FGŚP age test and
// the employer's sick days while pr_Pracownik stands.
struct BirthAndSex {
  bool found = false;
  Variant born, sex;
};

std::shared_ptr<const BirthAndSex> BirthAndSexOf(db::Connection* c, LONG employeeId) {
  const auto read = [&] {
    auto rs =
        OpenWithIds(c, L"SELECT pr_DataUrodzenia, pr_Plec FROM pr_Pracownik WHERE pr_Id = ?", {employeeId});
    BirthAndSex b;
    b.found = !rs->EndOfFile();
    if (b.found) {
      b.born = ReadRecordsetVariant(rs.get(), L"pr_DataUrodzenia");
      b.sex = ReadRecordsetVariant(rs.get(), L"pr_Plec");
    }
    return b;
  };
  static db::StampedCache<LONG, BirthAndSex> kept({L"pr_Pracownik"}, 64);
  return kept.get(c, employeeId, read);
}

}  // namespace

bool CCoWyplataPQV::IsFpFgspDue(LONG employeeId, DATE date, LONG selector) {
  if (registers_.Bool(214, kGenRegister) == 0) return true;
  const auto row = BirthAndSexOf(GetReadConnection().get(), employeeId);
  if (!row->found) return true;
  const Variant& sex = row->sex;
  const Variant& born = row->born;
  if (sex.vt != VT_I4 || born.is_empty_or_null()) return true;
  const LONG limit = registers_.Long(sex.lVal == 1 ? 215 : 216, selector);
  const com::DateParts b = PartsOf(born.to_date());
  DATE reached = 0;
  // 29 February turns into the 1st of March in a year without it.
  if (!com::date_from_parts(b.year + limit, b.month, std::min<int>(b.day, com::days_in_month(b.year + limit, b.month)),
                            0, 0, 0, &reached))
    return true;
  return !(reached <= FirstOfMonth(date));
}

LONG CCoWyplataPQV::EmployerSickDays(LONG employeeId, LONG year, LONG selector) {
  const auto row = BirthAndSexOf(GetReadConnection().get(), employeeId);
  if (!row->found) return registers_.Long(188, selector);
  const Variant& born = row->born;
  if (born.is_empty_or_null()) return registers_.Long(188, selector);
  const LONG age = year - PartsOf(born.to_date()).year;
  return registers_.Long(213, selector) < age ? registers_.Long(212, selector) : registers_.Long(188, selector);
}

bool HasBills(db::Connection* c, LONG employee) {
  if (!c) return true;
  static db::StampedCache<int, std::vector<LONG>> kept({L"plb_RachunekDoUmowyCP", L"plb_UmowaCP"}, 4);
  const auto employees = kept.get(*c, 0, [&] {
    std::vector<LONG> ids;
    auto rs = OpenWithIds(c, L"SELECT DISTINCT ucp_IdPracownika FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON "
                             L"ru_IdUmowy = ucp_Id WHERE ucp_IdPracownika IS NOT NULL ORDER BY ucp_IdPracownika",
                          {});
    for (; !rs->EndOfFile(); rs->MoveNext()) ids.push_back(ReadRecordsetLong(rs.get(), L"ucp_IdPracownika"));
    return ids;
  });
  return std::binary_search(employees->begin(), employees->end(), employee);
}

namespace {

// The sum of the expression over the employee's payouts and bills paid from
// 1 January of the date's year up to the date, without the payout left out.
CY SumOfYear(db::Connection* c, LONG employee, LONG leaveOut, DATE date, const wchar_t* payoutExpression) {
  const com::DateParts p = PartsOf(date);
  const std::wstring from = SqlOkDateW(MakeDate(p.year, 1, 1)), to = SqlOkDateW(std::floor(date));
  CSqlScalarQuery payouts(c, VT_CY);
  const Variant a = payouts.Execute(std::wstring(L"SELECT ?=SUM(") + payoutExpression +
                                        L") FROM plb_Wyplata INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id "
                                        L"INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE up_IdPracownika=? "
                                        L"AND lp_DataWyplaty>=" + from + L" AND lp_DataWyplaty<=" + to +
                                        L" AND wyp_Id<>?",
                                    IdParams({employee, leaveOut}));
  const std::wstring billsSql =
      L"SELECT ?=SUM(ru_PodstUbEmerRent+ru_BudzetMacPodstEmRe) FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP "
      L"ON ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=" +
      std::to_wstring(employee) + L" AND ru_DataWystawienia>=" + from + L" AND ru_DataWystawienia<=" + to;
  // The bills' part is the same for the pension and the FEP base: read once while the tables stand.
  static db::StampedCache<std::wstring, Variant> kept({L"plb_RachunekDoUmowyCP", L"plb_UmowaCP"}, 64);
  const Variant b = HasBills(c, employee) ? *kept.get(*c, billsSql, [&] {
    CSqlScalarQuery bills(c, VT_CY);
    return bills.Execute(billsSql);
  }) : Variant();
  CY sum{};
  if (!a.is_empty_or_null()) sum.int64 += a.to_cy().int64;
  if (!b.is_empty_or_null()) sum.int64 += b.to_cy().int64;
  return sum;
}

}  // namespace

HRESULT CCoWyplataPQV::StorePensionBaseSoFar(LONG employeeId, LONG leaveOut, DATE date, LONG selector) {
  return com::guard([&]() -> HRESULT {
    CY sum = SumOfYear(GetReadConnection().get(), employeeId, leaveOut, date, kPensionBaseExpression);
    if (registers_.Bool(1, selector)) sum.int64 += registers_.Currency(103, selector).int64;
    return registers_.Set(64, sum, selector);
  });
}

HRESULT CCoWyplataPQV::StoreFepBaseSoFar(LONG employeeId, LONG leaveOut, DATE date, LONG selector) {
  return com::guard([&]() -> HRESULT {
    CY sum = SumOfYear(GetReadConnection().get(), employeeId, leaveOut, date, L"wyp_PodstUbFEP");
    if (registers_.Bool(1, selector)) sum.int64 += registers_.Currency(209, selector).int64;
    return registers_.Set(65, sum, selector);
  });
}

HRESULT CCoWyplataPQV::SumOtherIncomes(CY* sum, LONG employeeId, DATE date, bool monthly) {
  if (!sum) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const com::DateParts p = PartsOf(date);
    std::wstring sql = L"SELECT ?=SUM(pid_Kwota) FROM pr_InneDochody WHERE pid_IdPracownika=? AND pid_Rok=? AND pid_Typ=0";
    if (monthly) sql += L" AND pid_Miesiac=?";
    CSqlScalarQuery q(GetReadConnection().get(), VT_CY);
    const Variant v = q.Execute(sql, monthly ? IdParams({employeeId, p.year, p.month}) : IdParams({employeeId, p.year}));
    *sum = v.is_empty_or_null() ? CY{0} : v.to_cy();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::StoreOtherIncomeSum(LONG employeeId, DATE date, LONG selector) {
  CY sum{};
  HRESULT hr = SumOtherIncomes(&sum, employeeId, date, false);
  if (FAILED(hr)) return hr;
  return registers_.Set(196, sum, selector);
}

HRESULT CCoWyplataPQV::LoadGenerationRates() {
  return com::guard([&]() -> HRESULT {
    ValueRegisters& r = registers_;
    constexpr LONG g = kGenRegister;
    const DATE P = keys_.paymentDate, M = keys_.payoutMonth;
    ComPtr<db::Connection> c = GetReadConnection();
    Rates rates(c.get());
    const auto ask = [&](DATE at, const auto& list) {
      for (const NamedRate& n : list) r.Set(n.slot, rates.Cy(at, n.name), g);
    };
    ask(P, kPensionDisability);
    if (P >= MakeDate(2007, 7, 1)) ask(P, kSplitDisability);
    ask(P, kOtherContributions);
    ask(P, kLimitsAndCosts);
    ask(P, kTaxScale);
    r.Set(14, rates.Cy(M, L"Płaca minimalna"), g);
    r.Set(15, rates.Cy(P, L"Średnia pensja podstawowa"), g);
    r.Set(16, rates.Cy(P, L"Zasiłek pielęgnacyjny"), g);
    r.Set(17, rates.Cy(P, L"Świadczenie pielęgnacyjne"), g);
    r.Set(58, rates.Cy(M, L"Współczynnik ekwiwalentu za urlop"), g);
    r.Set(18, rates.Cy(P, L"Przeciętne wynagrodzenie"), g);
    r.Set(234, rates.Cy(M, L"Świadczenie rodzicielskie"), g);
    r.Set(245, rates.Cy(M, L"Kwota emerytury minimalnej"), g);
    if (P >= MakeDate(2012, 1, 1)) r.Set(218, rates.Cy(P, L"Przeciętne wynagrodzenie"), g);
    const bool scale2017 = QueryOperationAllowed(GetInstanceUnknown().get(), 184) >= 0 && P >= MakeDate(2017, 1, 1);
    r.Set(30, rates.Cy(P, scale2017 ? L"Kwota zmniejszająca podatek - miesieczna(2017)" : L"Ulga miesięczna"), g);
    rates.Type(2);
    r.SetLong(54, rates.Long(P, L"Zaokrąglenie dochodu"), g);
    r.SetLong(55, rates.Long(P, L"Zaokrąglenie podatku"), g);
    r.SetLong(21, rates.Long(P, L"Liczba stopni skali podatkowej"), g);
    if (r.Long(21, g) == 2) {
      r.Set(26, CY{999'999'999LL * 10000 + 9900}, g);
      r.Set(29, CY{0}, g);
    }
    // The parameter rows of every payout: their values kept while the tables stand.
    static db::StampedCache<std::wstring, std::optional<std::vector<Variant>>> kept(
        {L"plb_EcpParametr", L"plb_Parametr", L"plb_ParametrWyplaty"}, 16);
    const auto table = [&](const wchar_t* sql, const auto& columns) {
      const auto values = kept.get(*c, sql, [&] {
        std::optional<std::vector<Variant>> row;
        auto rs = Open(c.get(), sql);
        if (rs->EndOfFile()) return row;
        row.emplace();
        for (const ColumnSlot& col : columns) row->push_back(ReadRecordsetVariant(rs.get(), col.column));
        return row;
      });
      if (!*values) com::throw_error(varimo::BRO_E_DB_NORECORD, std::wstring(L"Brak wiersza parametrów: ") + sql);
      for (size_t i = 0; i < std::size(columns); ++i) StoreColumn(r, g, columns[i], (**values)[i]);
    };
    table(L"SELECT * FROM plb_EcpParametr", kEcpParameters);
    if (r.Long(169, g) == 2 && QueryOperationAllowed(GetInstanceUnknown().get(), 136) < 0) r.SetLong(169, 0, g);
    table(L"SELECT * FROM plb_Parametr", kCompanyParameters);
    if (QueryOperationAllowed(GetInstanceUnknown().get(), 38) < 0) r.SetBool(43, 1, g);
    if (QueryOperationAllowed(GetInstanceUnknown().get(), 181) < 0) r.SetBool(235, 0, g);
    table(L"SELECT * FROM plb_ParametrWyplaty", kPayoutParameters);
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::WriteContractData() {
  return com::guard([&]() -> HRESULT {
    ValueRegisters& r = registers_;
    constexpr LONG g = kGenRegister;
    ComPtr<IPtxData> data = contract_object_.query<IPtxData>();
    if (!data) return E_POINTER;
    ComPtr<IUnknown> u0, u1;
    com::throw_if_failed(data->GetRecordset(0, u0.put()));
    ComPtr<db::Recordset> up = u0.query<db::Recordset>();
    if (!up || up->EndOfFile()) return E_POINTER;
    db::Recordset* u = up.get();
    const auto col = [&](const wchar_t* name) { return ReadRecordsetVariant(u, name); };
    const auto flag = [&](const wchar_t* name) { return IsVariantTrue(col(name)) ? 1 : 0; };

    keys_.employeeId = ReadRecordsetLong(u, L"up_IdPracownika");
    const Variant from = col(L"up_DataOd"), to = col(L"up_DataDo"), ended = col(L"up_DataRozwiazania");
    keys_.contractStartValid = !from.is_empty_or_null();
    if (keys_.contractStartValid) keys_.contractStart = from.to_date();
    const Variant& end = ended.is_empty_or_null() ? to : ended;
    keys_.contractEndValid = !end.is_empty_or_null();
    if (keys_.contractEndValid) keys_.contractEnd = end.to_date();
    if (edit_mode_ != wemKalkulatorPlacowy) SetSettlementPeriod();

    for (auto [slot, name] : {std::pair{85, L"up_SposobRozliczaniaUrlopu"}, {84, L"up_SposobRozliczaniaPoZbilansowaniu"},
                              {52, L"up_KosztyUzyskania"}, {61, L"up_PrzelewNaKonto"}})
      r.SetLong(slot, col(name).to_long(), g);
    r.Set(62, col(L"up_PrzelewKwota").to_cy(), g);
    r.Set(63, col(L"up_PrzelewProcent").to_cy(), g);
    for (auto [slot, name] : {std::pair{53, L"up_CzyOdliczacUlge"}, {56, L"up_CzyNaliczacPodatek"},
                              {59, L"up_CzyNaliczacZaliczke"}, {44, L"up_CzyNaliczacEmer"}, {45, L"up_CzyNaliczacRent"},
                              {46, L"up_CzyNaliczacChor"}, {47, L"up_CzyNaliczacWyp"}, {48, L"up_CzyNaliczacZdr"}})
      r.SetBool(slot, flag(name), g);

    IUnknown* instance = GetInstanceUnknown().get();
    const DATE P = keys_.paymentDate;
    const bool fpOn = col(L"up_CzyNaliczacFP").to_long() != 0, fgspOn = col(L"up_CzyNaliczacFGSP").to_long() != 0;
    const bool due = (fpOn || fgspOn) && IsFpFgspDue(keys_.employeeId, P, g);
    const bool fp = fpOn && due;
    r.SetBool(49, fp ? 1 : 0, g);
    r.SetBool(244, fp && QueryOperationAllowed(instance, 198) >= 0 && flag(L"up_CzyLiczycAutoFP") ? 1 : 0, g);
    r.SetBool(50, fgspOn && due ? 1 : 0, g);
    r.SetBool(206, flag(L"up_CzyNaliczacFEP"), g);

    const LONG apprentice = col(L"up_Uczen").to_long();
    if (QueryOperationAllowed(instance, 136) >= 0 && apprentice != 0) {
      Rates own(GetReadConnection().get());
      static constexpr const wchar_t* kYears[] = {L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia",
                                                   L"Wynagrodzenie uczniów w drugim roku nauki",
                                                   L"Wynagrodzenie uczniów w trzecim roku nauki"};
      const CY rate = apprentice >= 1 && apprentice <= 3 ? own.Cy(keys_.payoutMonth, kYears[apprentice - 1]) : CY{0};
      r.SetLong(231, apprentice, g);
      r.Set(232, rate, g);
      r.Set(14, rate, g);
    } else {
      r.Set(232, CY{0}, g);
      r.SetLong(231, 0, g);
    }

    com::throw_if_failed(data->GetRecordset(1, u1.put()));
    ComPtr<db::Recordset> positions = u1.query<db::Recordset>();
    r.SetBool(207, positions && HasFepPosition(positions.get(), keys_.monthFirst, keys_.monthLast) ? 1 : 0, g);
    ApplyContractSwitches(r, g);

    r.SetBool(24, flag(L"up_IndywidSkalaPodatk"), g);
    if (r.Bool(24, g)) {
      r.SetLong(21, col(L"up_ISPLiczbaProgow").to_long(), g);
      for (auto [slot, name] :
           {std::pair{25, L"up_ISPProg1"}, {26, L"up_ISPProg2"}, {27, L"up_ISPStopa1"}, {28, L"up_ISPStopa2"},
            {29, L"up_ISPStopa3"}, {30, L"up_ISPUlgaMiesieczna"}, {57, L"up_ISPKoszty"}, {236, L"up_ISPProg1"},
            {237, L"up_ISPStopa1"}, {238, L"up_ISPStopa2"}})
        r.Set(slot, col(name).to_cy(), g);
    }
    StoreFraction(GetReadConnection().get(), keys_.contractId, keys_.periodEnd, r, g);
    if (flag(L"up_IndywidWynChor"))
      r.SetLong(188, col(L"up_IndywidLiczbaDniWynChor").to_long(), g);
    else
      r.SetLong(188, EmployerSickDays(keys_.employeeId, PartsOf(keys_.monthLast).year, g), g);
    r.SetBool(19, flag(L"up_IndywidWynMin") && QueryOperationAllowed(instance, 38) >= 0 ? 1 : 0, g);
    if (r.Bool(19, g)) r.Set(14, col(L"up_IndywidWynMinKwota").to_cy(), g);

    // The contract's part of the generator input.
    if (r.Bool(24, g)) {
      for (auto [name, slot] : {std::pair{L"Prog1", 25}, {L"Prog2", 26}, {L"Stopa1", 27}, {L"Stopa2", 28},
                                {L"Stopa3", 29}, {L"UlgaMiesieczna", 30}, {L"KupKwota", 57}})
        trace_.AddAttributeCurrency(name, r.Currency(slot, g));
      trace_.AddElement(L"PodatkiInd");
    }
    if (keys_.contractStartValid) trace_.AddAttributeDate(L"DataOd", keys_.contractStart);
    if (keys_.contractEndValid) trace_.AddAttributeDate(L"DataDo", keys_.contractEnd);
    trace_.AddAttributeLong(L"KupJak", r.Long(52, g));
    trace_.AddAttributeLong(L"PrzelewJak", r.Long(61, g));
    trace_.AddAttributeCurrency(L"PrzelewKwota", r.Currency(62, g));
    trace_.AddAttributeCurrency(L"PrzelewProcent", r.Currency(63, g));
    trace_.AddAttributeBool(L"OdliczacUlge", r.Bool(53, g));
    trace_.AddAttributeBool(L"NaliczacPodatek", r.Bool(56, g));
    trace_.AddAttributeBool(L"NaliczacZaliczke", r.Bool(59, g));
    trace_.AddAttributeCurrency(L"RozlUrlJak", r.Currency(85, g));
    trace_.AddAttributeCurrency(L"RozlPoZbilansowaniuJak", r.Currency(84, g));
    trace_.AddAttributeString(L"Numer", ReadRecordsetText(u, L"up_Numer").c_str());
    trace_.AddAttributeLong(L"LiczbaDniWynChor", r.Long(188, g));
    if (r.Bool(206, g) && r.Bool(207, g)) trace_.AddAttributeBool(L"NaliczacFEP", TRUE);
    trace_.AddElement(L"DaneUmowy");

    if (edit_mode_ == wemKalkulatorPlacowy) {
      gen_.contractIds = std::to_wstring(keys_.contractId);
    } else {
      ComPtr<IEmployeeTime> time;
      com::throw_if_failed(CoCreateInstance(CLSID_HostEmployeeTime, nullptr, 0x17, IID_IEmployeeTime, time.put_void()));
      com::throw_if_failed(time->Open(GetProviderUnknown().get(), keys_.employeeId));
      BSTR list = nullptr;
      Variant unused;
      com::throw_if_failed(time->ContractIdList(keys_.periodEnd, &list, &unused));
      gen_.contractIds.assign(list ? list : L"", list ? SysStringLen(list) : 0);
      SysFreeString(list);
    }
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::LoadCalcContext(CalcContextSets* sets) {
  if (!sets) return E_POINTER;
  if (gen_.currentCorrected < 0 || static_cast<size_t>(gen_.currentCorrected) >= gen_.corrected.size())
    throw std::invalid_argument("the current corrected payout is outside the list");
  const WYPL_KORYGOWANE_INFO& k = gen_.corrected[static_cast<size_t>(gen_.currentCorrected)];
  return com::guard([&]() -> HRESULT {
    ValueRegisters& r = registers_;
    constexpr LONG c = kCalcRegister, g = kGenRegister;
    set_a_.Clear();
    calc_days_.fill(PayoutDay{});
    r.Clear(c);
    ComPtr<db::Connection> connection = GetReadConnection();
    Rates rates(connection.get());
    const auto day = [](DATE d, bool valid) { return valid ? PartsOf(d).day : -1; };
    const LONG counted = day(k.lastCountedDay, k.lastCountedDayValid) - day(k.firstCountedDay, k.firstCountedDayValid) + 1;
    r.SetLong(190, counted, c);
    r.SetLong(191, counted, c);
    const DATE P = k.paymentDate;
    const auto ask = [&](DATE at, const auto& list) {
      for (const NamedRate& n : list) r.Set(n.slot, rates.Cy(at, n.name), c);
    };
    ask(P, kPensionDisability);
    if (keys_.paymentDate >= MakeDate(2007, 7, 1)) ask(P, kSplitDisability);
    ask(P, kOtherContributions);
    r.Set(205, rates.Cy(keys_.paymentDate, L"Składka na FEP"), c);
    ask(P, kLimitsAndCosts);
    r.Set(58, rates.Cy(P, L"Współczynnik ekwiwalentu za urlop"), c);
    r.Set(14, rates.Cy(k.payoutMonth, L"Płaca minimalna"), c);
    r.Set(234, rates.Cy(k.payoutMonth, L"Świadczenie rodzicielskie"), c);
    for (LONG s : {188, 212, 213, 215, 216}) r.SetLong(s, r.Long(s, g), c);
    r.SetBool(214, r.Long(214, g) != 0 ? 1 : 0, c);
    r.SetBool(89, k.pensionLimitExceeded ? 1 : 0, c);
    r.SetBool(90, k.fepLimitExceeded ? 1 : 0, c);
    r.Set(246, rates.Cy(P, L"Składka na SFWON"), c);
    if (keys_.paymentDate >= MakeDate(2012, 1, 1))
      r.Set(218, rates.Cy(keys_.paymentDate, L"Przeciętne wynagrodzenie"), c);

    auto up = Open(connection.get(), L"SELECT * FROM plb_Umowa WHERE up_Id = " + std::to_wstring(k.contractId));
    if (up->EndOfFile()) com::throw_error(varimo::BRO_E_DB_NORECORD, L"Brak umowy korygowanej wypłaty.");
    const auto col = [&](const wchar_t* name) { return ReadRecordsetVariant(up.get(), name); };
    const auto flag = [&](const wchar_t* name) { return IsVariantTrue(col(name)) ? 1 : 0; };
    r.SetLong(85, col(L"up_SposobRozliczaniaUrlopu").to_long(), c);
    for (auto [slot, name] : {std::pair{44, L"up_CzyNaliczacEmer"}, {45, L"up_CzyNaliczacRent"},
                              {46, L"up_CzyNaliczacChor"}, {47, L"up_CzyNaliczacWyp"}, {48, L"up_CzyNaliczacZdr"}})
      r.SetBool(slot, flag(name), c);
    const LONG employee = keys_.employeeId;
    r.SetBool(49, col(L"up_CzyNaliczacFP").to_long() != 0 && IsFpFgspDue(employee, keys_.paymentDate, c) ? 1 : 0, c);
    r.SetBool(50, col(L"up_CzyNaliczacFGSP").to_long() != 0 && IsFpFgspDue(employee, keys_.paymentDate, c) ? 1 : 0, c);
    r.SetBool(206, flag(L"up_CzyNaliczacFEP"), c);
    StoreFraction(connection.get(), k.contractId, k.periodEnd, r, c);
    if (flag(L"up_IndywidWynMin")) r.Set(14, col(L"up_IndywidWynMinKwota").to_cy(), c);
    if (flag(L"up_IndywidWynChor"))
      r.SetLong(188, col(L"up_IndywidLiczbaDniWynChor").to_long(), c);
    else
      r.SetLong(188, EmployerSickDays(employee, PartsOf(k.lastCountedDay).year, c), c);
    auto positions = Open(connection.get(), L"SELECT * FROM plb_UmowaDzialStanowisko WHERE udz_IdUmowy = " +
                                                std::to_wstring(k.contractId) + L" ORDER BY udz_DataOd");
    r.SetBool(207, HasFepPosition(positions.get(), k.firstCountedDay, k.lastCountedDay) ? 1 : 0, c);
    ApplyContractSwitches(r, c);

    auto gp = Open(connection.get(), L"SELECT gp_RokStartu, gp_NaliczajNieobecnosciPlatne FROM plb_Parametr");
    if (gp->EndOfFile()) com::throw_error(varimo::BRO_E_DB_NORECORD, L"Brak parametrów płacowych.");
    r.SetBool(210, IsVariantTrue(ReadRecordsetVariant(gp.get(), L"gp_NaliczajNieobecnosciPlatne")) ? 1 : 0, c);
    const Variant start = ReadRecordsetVariant(gp.get(), L"gp_RokStartu");
    r.SetBool(1, !start.is_empty_or_null() && start.to_long() == PartsOf(P).year ? 1 : 0, c);
    if (r.Bool(1, c)) {
      auto bo = Open(connection.get(), L"SELECT pbo_PodstEmRe, pbo_PodstFEP FROM pr_BO WHERE pbo_IdPracownika = " +
                                           std::to_wstring(employee));
      if (bo->EndOfFile())
        com::throw_error(varimo::BRO_E_DB_NORECORD, L"Pracownik nie ma danych wdrożeniowych (pr_BO).");
      r.Set(103, ReadRecordsetCurrency(bo.get(), L"pbo_PodstEmRe"), c);
      r.Set(209, ReadRecordsetCurrency(bo.get(), L"pbo_PodstFEP"), c);
    }
    com::throw_if_failed(StorePensionBaseSoFar(employee, k.payoutId, P, c));
    com::throw_if_failed(StoreFepBaseSoFar(employee, k.payoutId, P, c));
    com::throw_if_failed(StoreOtherIncomeSum(employee, P, c));

    const std::wstring id = std::to_wstring(k.payoutId);
    sets->rows = Open(connection.get(),
                      L"SELECT * FROM plb_WyplataSkladnik INNER JOIN plb_Skladnik ON wyps_IdSkladnika=sp_Id "
                      L"WHERE wyps_IdWyplaty=" + id +
                          L" AND sp_Typ IN (0,1,2,3,4,5,8,9,10,20,21,22) ORDER BY wyps_Opodatkowany DESC");
    std::wstring list;
    com::throw_if_failed(::payroll::BuildIdListFromRecordset(sets->rows.get(), &list, L"wyps_IdSkladnika"));
    ::payroll::EnsureIdListNotEmpty(list);
    sets->components = Open(connection.get(), L"SELECT * FROM plb_Skladnik WHERE sp_Id IN " + list +
                                                  L" ORDER BY sp_Opodatkowany, sp_Nazwa");
    sets->absences = Open(connection.get(), L"SELECT * FROM plb_SkladnikAbsencja WHERE spa_IdSkladnika IN " + list);
    const std::wstring set = std::to_wstring(k.paySetId);
    const std::wstring valid = L" AND (spd_DataOd IS NULL OR spd_DataOd<=" + SqlOkDateW(k.periodEnd) +
                               L") AND (spd_DataDo IS NULL OR spd_DataDo>=" + SqlOkDateW(k.periodStart) + L")";
    auto definitions = Open(
        connection.get(),
        L"SELECT plb_SkladnikDefinicja.* FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=1 AND spd_IdSkladnika IN " +
            list + L" AND spd_IdSkladnikaNaUmowie IN (SELECT upzs_IdSkladnika FROM plb_UmowaZestawSkladnik WHERE "
                   L"upzs_IdZestawu=" + set + L")" + valid +
            L" UNION ALL SELECT plb_SkladnikDefinicja.* FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=0 AND "
            L"spd_IdSkladnika IN " + list +
            L" AND spd_IdSkladnika IN (SELECT ups_IdSkladnika FROM plb_UmowaZestawSkladnik INNER JOIN "
            L"plb_UmowaSkladnik ON upzs_IdSkladnika=ups_Id WHERE upzs_IdZestawu=" + set + L")" + valid +
            L" ORDER BY spd_IdSkladnika, spd_TypObiektu DESC, spd_DataOd");
    sets->definitions = db::Recordset::Create();
    com::throw_if_failed(ExCopyRsStructure(definitions.get(), sets->definitions.get()));
    if (!definitions->EndOfFile()) com::throw_if_failed(ExCopyRsRecords(definitions.get(), sets->definitions.get()));
    return S_OK;
  });
}

}  // namespace payout
