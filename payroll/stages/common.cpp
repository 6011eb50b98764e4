/*
 * Carries the shared arithmetic and data access of the stage functions, with amounts held as whole
 * ten-thousandths in an int64 and turned into CY just for the library calls. A failing HRESULT is
 * raised as an exception, so callers chain calculations without checking each step. Payout reads
 * and writes the payout's own fields, copies component rows out of its data sets and looks up
 * component definitions through a cache shared between payouts. The month helpers turn a date into
 * the bounds that the queries put into their SQL.
 */
#include "payroll/stages/common.h"

#include "base/object/sqlhelpers.h"
#include "host/rates/seed.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "varimo/dates.h"
#include "varimo/messages.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace stages::detail {

using com::Variant;

// For example, 1000.00 at 9.76 per 100 comes in as v = 10000000, r = 97600, d = 1000000 and gives
// 976000, which is 97.60.
Money Scale(Money v, Money r, Money d, LONG decimals) {
  CY out{};
  com::throw_if_failed(ScaleCurrency(&out, Cy(v), Cy(r), Cy(d), decimals));
  return out.int64;
}

Money Round(Money v, LONG decimals) {
  CY c = Cy(v);
  com::throw_if_failed(BroRound64C(&c, decimals));
  return c.int64;
}

Money DivRound(Money a, Money b, LONG decimals) {
  CY out{};
  com::throw_if_failed(BroDivRound64C(Cy(a), Cy(b), &out, decimals));
  return out.int64;
}

// Accepts both bit and integer columns. NULL and empty count as false, and they must be caught
// before the conversion to a number.
bool TrueValue(const VARIANT& v) {
  if (v.vt == VT_BOOL) return v.boolVal != VARIANT_FALSE;
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return false;
  return Variant(v).to_long() != 0;
}

Money MoneyValue(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return 0;
  return Variant(v).to_cy().int64;
}

// A value that is not VT_CY, NULL included, reads as zero and raises nothing.
Money Payout::Raw(const wchar_t* column) {
  CY c{};
  Variant v;
  com::throw_if_failed(w_.GetFieldVariant(column, &v, payout::kSetWyplata));
  if (v.vt == VT_CY) c = v.cyVal;
  return c.int64;
}

void Payout::Put(const wchar_t* column, Money value) {
  com::throw_if_failed(w_.PutFieldCurrency(column, Cy(value), payout::kSetWyplata));
}

void Payout::PutBool(const wchar_t* column, bool value) {
  com::throw_if_failed(w_.PutFieldVariant(column, Variant(value), payout::kSetWyplata));
}

LONG Payout::Id() {
  LONG id = 0;
  com::throw_if_failed(w_.GetFieldLong(L"wyp_Id", &id, payout::kSetWyplata));
  return id;
}

// The connection is fetched on first use and kept by this Payout. The returned pointer is
// borrowed, so it must not be used after the Payout is gone.
db::Connection* Payout::Connection() {
  if (!connection_) connection_ = w_.GetReadConnection();
  if (!connection_) com::throw_error(E_POINTER);
  return connection_.get();
}

std::vector<Row> Payout::Rows(LONG set) {
  std::vector<Row> rows;
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(w_.TryGetRecordset(set, rs));
  if (!rs || rs->RecordCount() == 0) return rows;
  // The walk runs on a clone with its own cursor, so the current row of the payout's data set
  // stays where other code left it.
  com::ComPtr<db::Recordset> walk = rs->Clone();
  auto f = walk->Fields();
  for (walk->MoveFirst(); !walk->EndOfFile(); walk->MoveNext()) {
    Row r;
    r.id = Variant(f->Item(L"wyps_IdSkladnika")->Value()).to_long();
    r.fin = MoneyValue(f->Item(L"wyps_WartoscFin")->Value());
    r.nom = MoneyValue(f->Item(L"wyps_WartoscNom")->Value());
    r.emre = MoneyValue(f->Item(L"wyps_KwotaEmRe")->Value());
    r.chwy = MoneyValue(f->Item(L"wyps_KwotaChWy")->Value());
    r.zdr = MoneyValue(f->Item(L"wyps_KwotaZdr")->Value());
    r.fep = MoneyValue(f->Item(L"wyps_KwotaFEP")->Value());
    r.doChor = MoneyValue(f->Item(L"wyps_KwotaDoChor")->Value());
    r.exempt = TrueValue(f->Item(L"wyps_ZwolnienieZPodatku")->Value());
    r.unlimited = TrueValue(f->Item(L"wyps_NieOgrSklZdr")->Value());
    rows.push_back(r);
  }
  return rows;
}

// The reference points into the list that defs_ keeps alive, so it holds for the life of this
// Payout even if the shared cache later drops or replaces its copy.
const Def& Payout::Definition(LONG id) {
  if (!defs_) {
    // Every component's kind, read once while plb_Skladnik stands.
    static db::StampedCache<int, std::vector<std::pair<LONG, Def>>> kept({L"plb_Skladnik"}, 4);
    const auto read = [&] {
      std::vector<std::pair<LONG, Def>> defs;
      com::ComPtr<db::Recordset> rs = db::Recordset::Create();
      com::throw_if_failed(OpenRS(Connection(), rs.get(),
                                  L"SELECT sp_Id, sp_Rodzaj, sp_Typ, sp_PlatnyPrzez, sp_DoPodstZdr, sp_PrawaAutorskie, "
                                  L"sp_ZwolnienieZPodatkuDlaMlodych, sp_DoKwotyChor, sp_Nazwa FROM plb_Skladnik"));
      auto f = rs->Fields();
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        Def d;
        d.kind = Variant(f->Item(L"sp_Rodzaj")->Value()).to_long();
        d.type = Variant(f->Item(L"sp_Typ")->Value()).to_long();
        d.payer = Variant(f->Item(L"sp_PlatnyPrzez")->Value()).to_long();
        d.health = TrueValue(f->Item(L"sp_DoPodstZdr")->Value());
        d.author = TrueValue(f->Item(L"sp_PrawaAutorskie")->Value());
        d.young = TrueValue(f->Item(L"sp_ZwolnienieZPodatkuDlaMlodych")->Value());
        d.sick = TrueValue(f->Item(L"sp_DoKwotyChor")->Value());
        d.name = ReadRecordsetText(rs.get(), L"sp_Nazwa");
        defs.emplace_back(Variant(f->Item(L"sp_Id")->Value()).to_long(), std::move(d));
      }
      return defs;
    };
    defs_ = kept.get(Connection(), 0, read);
  }
  for (const auto& [key, def] : *defs_)
    if (key == id) return def;
  // An unknown id raises an error instead of yielding an empty Def, whose zero kind and false
  // flags could pass for real settings.
  com::throw_error(varimo::BRO_E_DB_NORECORD, L"no pay component " + std::to_wstring(id));
}

DATE Date(int y, int m, int d) { return rates::make_date(y, m, d); }

int YearOf(DATE d) { return CBroOleDateTime(d).GetYear(); }

DATE MonthFirst(DATE d) {
  CBroOleDateTime t(d);
  return Date(t.GetYear(), t.GetMonth(), 1);
}

// Takes leap years into account: 15 February 2024 gives 29 February 2024.
DATE MonthLast(DATE d) {
  CBroOleDateTime t(d);
  return Date(t.GetYear(), t.GetMonth(), t.GetLastDayOfMonth());
}

std::wstring MonthFirstSql(DATE d) { return SqlOkDateW(MonthFirst(d)); }
std::wstring MonthLastSql(DATE d) { return SqlOkDateW(MonthLast(d)); }

}  // namespace stages::detail
