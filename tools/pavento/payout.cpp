// pavento payout --db FILE --contract ID --month YYYY-MM
// [--pay-date YYYY-MM-DD] [--additional] [--calculator]: the contract's payout of the month
// generated, calculated and saved on the month's payroll list (made when
// there is none), then its id and every money column of its row. The first
// payout of the month settles the contract's pay set with its time records;
// a later one, which --additional must ask for, is the month's next payout:
// the pay set's components at their amounts, without the time records,
// settled against the earlier ones. With
// --calculator: the payroll-calculator mode for that month, nothing stored.
// The payouts are made by the module's generators: the pay set's into the
// month's list, the chosen components' for a later payout, the calculator's;
// the month asked is the open payroll month for the command.
// A company without a user gets its administrator (user 1) first. The whole
// command is one transaction: a payout that fails, or the calculator, leaves
// no list and no user behind.
#include <cstdio>
#include <optional>

#include "host/payroll/sql.h"
#include "payroll/generators/faces.h"
#include "payroll/payout/faces.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "schema/ids.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

constexpr const char* kUsage =
    "(usage: payout --db FILE --contract ID --month YYYY-MM [--pay-date YYYY-MM-DD] [--additional] [--calculator])";

class calculation_failed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a run of the generator tells of its one payout.
class PayoutOutcome : public com::Object<IWyplatyGenRaport> {
 public:
  HRESULT Inicjuj(IUnknown*, LONG, DATE) override { return S_OK; }
  HRESULT DodajLP(IUnknown*, HRESULT) override { return S_OK; }
  HRESULT DodajWyplate(IUnknown*, HRESULT hr) override {
    result = hr;
    info.reset();
    if (FAILED(hr)) GetErrorInfo(0, info.put());
    return S_OK;
  }
  HRESULT Pokaz() override { return S_OK; }
  HRESULT WynikLP(VARIANT_BOOL) override { return S_OK; }

  HRESULT result = E_FAIL;
  ComPtr<IErrorInfo> info;
};

std::wstring sql_day(DATE d) {
  com::DateParts p;
  com::parts_from_date(d, &p);
  wchar_t t[40];
  swprintf(t, 40, L"'%04d-%02d-%02d 00:00:00'", p.year, p.month, p.day);
  return t;
}



}  // namespace

PAVENTO_HELP(cmd_payout, {.name = "payout",
                     .group = ::pavento::Group::Month,
                     .line = "calculates and saves one contract's payout of a month",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--contract\tthe employment contract's id\n"
                     "--month\tthe payout's month\n"
                     "--pay-date\tthe pay day (default the month's last day)\n"
                     "--additional\ton the month's additional list\n"
                     "--calculator\tthe payroll calculator: shows the amounts, saves nothing\n",
                     .example =
                     "pavento payout --db firma.db --contract 1 --month 2026-01 --calculator\n"});

PAVENTO_COMMAND(cmd_payout, "payout",
                "--db FILE --contract ID --month YYYY-MM [--pay-date YYYY-MM-DD] [--additional] [--calculator]",
                "generates, calculates and saves a contract's payout of a month and prints its money columns") {
  auto o = pavento::parse_options(args, {"--db", "--contract", "--month", "--pay-date"},
                                  {"--calculator", "--additional"}, kUsage);
  for (const char* required : {"--db", "--contract", "--month"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  const std::string& id_text = o["--contract"];
  if (id_text.empty() || id_text.size() > 9 || id_text.find_first_not_of("0123456789") != std::string::npos)
    throw pavento::usage_error("the contract \"" + id_text + "\" is not an id");
  const LONG contract = std::stol(id_text);
  const std::optional<DATE> month = com::month_from_text(o["--month"]);
  if (!month) throw pavento::usage_error("the month \"" + o["--month"] + "\" is not YYYY-MM");
  const DATE first = *month;
  com::DateParts m;
  com::parts_from_date(first, &m);
  DATE last = 0;
  com::date_from_parts(m.year, m.month, com::days_in_month(m.year, m.month), 0, 0, 0, &last);
  const bool calculator = o.count("--calculator") > 0;
  const bool dated = o.count("--pay-date") > 0;
  const DATE pay_day = dated ? hp::date_of(pavento::parse_day(o["--pay-date"], "the pay date")) : last;

  const std::filesystem::path file = o["--db"];
  // The command is one transaction, begun before anything is read: another
  // payout's waits for it and then sees its list and payout; a failure, a
  // kill or the calculator leaves nothing (the user made for it neither).
  pavento::CompanySession session(file, calculator ? pavento::CompanySession::Reading : pavento::CompanySession::Whole);
  IUnknown* provider = session.provider();
  db::Connection* connection = &session.connection();
  if (hp::open_rows(*connection, L"SELECT up_Id FROM plb_Umowa WHERE up_Id = " + std::to_wstring(contract))->EndOfFile())
    throw pavento::usage_error("no contract " + id_text);
  auto set = hp::open_rows(*connection, L"SELECT upz_Id FROM plb_UmowaZestaw WHERE upz_IdUmowy = " +
                                            std::to_wstring(contract) + L" ORDER BY upz_Id");
  if (set->EndOfFile()) throw pavento::usage_error("contract " + id_text + " has no pay set");
  const LONG pay_set = hp::integer(set, L"upz_Id");
  // The month's list, and whether it is paid on the day asked.
  LONG month_list = 0;
  if (!calculator) {
    auto list = hp::open_rows(*connection,
                              L"SELECT lp_Id, lp_DataWyplaty FROM plb_ListaPlac WHERE Year(lp_Miesiac) = ? AND "
                              L"Month(lp_Miesiac) = ? ORDER BY lp_Id",
                              {Variant(int32_t{m.year}), Variant(int32_t{m.month})});
    if (!list->EndOfFile()) {
      month_list = hp::integer(list, L"lp_Id");
      if (dated && hp::date(list, L"lp_DataWyplaty") != pay_day)
        throw pavento::usage_error("the month's payroll list " + std::to_string(month_list) + " is paid on another day");
    }
  }
  // A step of the generator that fails: the command's failure (exit 1).
  const auto step = [](HRESULT hr, const char* what) {
    if (FAILED(hr)) throw calculation_failed(pavento::failure_text(what, hr));
  };
  ComPtr<IPtxItem> item;
  LONG list = month_list;
  try {
    if (calculator) {
      item = pavento::make_module_item(payout::CLSID_CoWyplataPQV, "creating a payout");
      if (HRESULT hr = item.query<IWyplataPQV>()->put_EditMode(payout::wemKalkulatorPlacowy); FAILED(hr))
        throw std::runtime_error(pavento::failure_text("the calculator mode", hr));
      session.instance().set_calculator_day(pay_day);
      auto g = pavento::make_module_object(CLSID_CoGeneratorWyplatKalkulatorPlacowy, IID_IUnknown,
                                           "creating the calculator's generator")
                   .query<IGeneratorWyplatKalkulatorPlacowy>();
      if (!g) throw std::runtime_error("the calculator's generator has no IGeneratorWyplatKalkulatorPlacowy");
      step(g->put_IdUmowy(contract), "the calculator's contract");
      step(item->New(provider, Variant(static_cast<IUnknown*>(g.get()))), "the payout is not calculated");
    } else {
      session.instance().set_open_month(m.year, m.month);
      // A later payout of the month: the pay set's components at their amounts.
      auto earlier = list ? hp::open_rows(*connection, L"SELECT COUNT(*) AS n FROM plb_Wyplata WHERE wyp_IdUmowy = " +
                                                           std::to_wstring(contract) + L" AND wyp_IdListyPlac = " +
                                                           std::to_wstring(list))
                          : ComPtr<db::Recordset>();
      const bool later = earlier && hp::integer(earlier, L"n") > 0;
      if (later && !o.count("--additional"))
        throw pavento::usage_error("contract " + id_text + " has a payout of " + o["--month"] +
                                   " already; --additional makes the month's next one");
      if (!list) {
        wchar_t number[32];
        swprintf(number, 32, L"LP/%04d/%02d", m.year, m.month);
        pavento::NewPayrollList l;
        l.month = first;
        l.number = number;
        l.name = L"Lista płac " + l.number;
        l.pay = pay_day;
        list = pavento::add_payroll_list(provider, l);
      }
      ComPtr<IGeneratorWyplat_Base> g =
          pavento::make_module_object(later ? CLSID_CoGeneratorWyplat4 : CLSID_CoGeneratorWyplat3, IID_IUnknown,
                                      "creating the generator")
              .query<IGeneratorWyplat_Base>();
      if (!g) throw std::runtime_error("the generator has no IGeneratorWyplat_Base");
      step(g->putref_Instance(provider), "attaching the generator");
      step(g->put_IdListyPlac(list), "the month's payroll list");
      if (later) {
        auto chosen = g.query<IGeneratorWyplat_FromSP>();
        step(chosen->DodajUmowe(contract), "the contract");
        auto parts = hp::open_rows(
            *connection,
            L"SELECT ups_IdSkladnika, sp_Nazwa, spd_Wartosc FROM plb_UmowaZestawSkladnik INNER JOIN plb_UmowaSkladnik ON "
            L"upzs_IdSkladnika = ups_Id INNER JOIN plb_Skladnik ON sp_Id = ups_IdSkladnika INNER JOIN "
            L"plb_SkladnikDefinicja ON spd_TypObiektu = 1 AND spd_IdSkladnikaNaUmowie = ups_Id WHERE upzs_IdZestawu = " +
                std::to_wstring(pay_set) + L" AND (spd_DataOd IS NULL OR spd_DataOd <= " + sql_day(last) +
                L") AND (spd_DataDo IS NULL OR spd_DataDo >= " + sql_day(first) + L") ORDER BY ups_Id, spd_DataOd DESC");
        ComPtr<IUnknown> unk;
        step(chosen->get_WybraneSkladniki(unk.put()), "the chosen components");
        auto values = unk.query<db::Recordset>();
        LONG previous = 0;
        for (; !parts->EndOfFile(); parts->MoveNext()) {
          const LONG component = hp::integer(parts, L"ups_IdSkladnika");
          if (component == previous) continue;  // the latest definition of the month
          previous = component;
          step(chosen->DodajSkladnik(component), "the pay set's component");
          // its value row, the last added: the amount given
          values->MoveLast();
          values->Fields()->Item(L"Status")->Value(Variant(int32_t{1}));
          values->Fields()->Item(L"Wartosc")->Value(Variant::currency(hp::value(parts, L"spd_Wartosc").to_cy().int64));
          values->Update();
        }
      } else {
        auto sets = g.query<IGeneratorWyplat_FromZP>();
        step(sets->RemoveAllPaySets(), "the pay sets");
        step(sets->AddPaySet(pay_set, VARIANT_FALSE), "the pay set");
      }
      auto outcome = com::make<PayoutOutcome>();
      step(g->Generate(VARIANT_FALSE, static_cast<IWyplatyGenRaport*>(outcome.get())), "the payout is not generated");
      if (FAILED(outcome->result)) {
        SetErrorInfo(0, outcome->info.get());
        throw calculation_failed(pavento::failure_text("the payout is not calculated", outcome->result));
      }
    }
  } catch (const calculation_failed& e) {
    item.reset();
    // The list and the user made for it go with it.
    session.undo_user();
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  HRESULT hr = S_OK;
  ComPtr<db::Recordset> own;
  if (calculator) {
    ComPtr<IUnknown> unk;
    if (FAILED(hr = item.query<IPtxData>()->GetRecordset(0, unk.put())) || !unk)
      throw std::runtime_error(pavento::failure_text("reading the payout", hr));
    own = unk.query<db::Recordset>();
    std::printf("calculator %04d-%02d\n", m.year, m.month);
    pavento::print_money_columns(*own);
  } else {
    auto made = hp::open_rows(*connection, L"SELECT MAX(wyp_Id) AS id FROM plb_Wyplata WHERE wyp_IdUmowy = " +
                                               std::to_wstring(contract) + L" AND wyp_IdListyPlac = " +
                                               std::to_wstring(list));
    const LONG id = hp::integer(made, L"id");
    std::printf("payout %d\n", static_cast<int>(id));
    auto row = hp::open_rows(*connection, L"SELECT * FROM plb_Wyplata WHERE wyp_Id = " + std::to_wstring(id));
    if (row->EndOfFile()) throw std::runtime_error("payout " + std::to_string(id) + " is not in the database");
    pavento::print_money_columns(*row);
  }
  own.reset();
  item.reset();
  // The calculator's session is rolled back as it ends.
  if (!calculator) session.commit();
  return 0;
}
