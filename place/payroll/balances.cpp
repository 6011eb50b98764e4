/*
 * Keeps one table of the balance columns of pr_BO and builds both its uses from it.
 * ZeroBalancesStatement joins the column names into an UPDATE once and keeps the text, while
 * ReadOpeningBalances runs the employee's query and looks the same columns up by name.
 */
#include "place/payroll/balances.h"

#include <string>

#include "place/payroll/sql.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

// Rows stand in the order of BalanceGroupIndex, which indexes the balances read through them; a
// row out of place would hand one group's amounts to another.
const std::array<BalanceGroup, kBalanceGroupCount> kBalanceGroups = {{
    {L"pbo_Przychod", L"pbo_PrzychodW", L"pbo_PrzychodR", L"&Przychody:", 16684, 16690, 16696},
    {L"pbo_KUP", L"pbo_KUPW", L"pbo_KUPR", L"&Koszty uzyskania przychodu:", 16687, 16693, 16699},
    {L"pbo_Zaliczki", L"pbo_ZaliczkiW", L"pbo_ZaliczkiR", L"Zaliczki na podatek &dochodowy:", 16685, 16691, 16697},
    {L"pbo_PodstEmRe", L"pbo_PodstEmReW", L"pbo_PodstEmReR", L"Podstawa składek na &em-re:", 16686, 16692, 16698},
    {L"pbo_SklSpol", L"pbo_SklSpolW", L"pbo_SklSpolR", L"&Składki pracownika na em-re i chorobowe:", 16689, 16695,
     16701},
    {L"pbo_SklZdr", L"pbo_SklZdrW", L"pbo_SklZdrR", L"&Zdrowotne odliczane od podatku:", 16688, 16694, 16700},
    {L"pbo_SklZdr2", L"pbo_SklZdr2W", L"pbo_SklZdr2R", L"Zdrowotne &nieodliczane od podatku:", 16702, 16703, 16704},
    {L"pbo_ZwolZPIT", L"pbo_ZwolZPITW", L"pbo_ZwolZPITR", L"Przychody zwolnione z PIT do 26 lat:", 16497, 16498,
     16499},
}};

const std::wstring& ZeroBalancesStatement() {
  static const std::wstring text = [] {
    std::wstring s = L"UPDATE pr_BO SET ";
    bool first = true;
    for (const BalanceGroup& g : kBalanceGroups)
      for (const wchar_t* col : {g.w, g.r, g.total}) {
        // The comma goes before each column but the first: pbo_PrzychodW=0, pbo_PrzychodR=0,
        // pbo_Przychod=0 and so on.
        if (!first) s += L", ";
        first = false;
        s += col;
        s += L"=0";
      }
    return s;
  }();
  return text;
}

namespace {

// A value of another type is converted to CY; one that cannot be converted raises, which ends the
// reading.
CY amount(db::Recordset* rs, const wchar_t* column) {
  com::Variant v = rs->Fields()->Item(column)->Value();
  if (v.is_empty_or_null()) return CY{};
  com::Variant c;
  com::throw_if_failed(VariantChangeType(&c, &v, 0, VT_CY));
  return c.cyVal;
}

}  // namespace

HRESULT ReadOpeningBalances(db::Connection* connection, LONG employee, OpeningBalances* out) {
  if (!connection || !out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(connection, rs.put(), sql::kEmployeeOpeningBalances,
                        std::vector<com::Variant>{com::Variant(int32_t{employee})});
    if (FAILED(hr)) return hr;
    // Filled apart from *out, so an amount that raises halfway leaves the caller's balances
    // untouched.
    OpeningBalances read;
    if (rs && !rs->EndOfFile()) {
      read.stored = true;
      for (size_t g = 0; g < kBalanceGroupCount; ++g)
        read.groups[g] = {amount(rs.get(), kBalanceGroups[g].w), amount(rs.get(), kBalanceGroups[g].r),
                          amount(rs.get(), kBalanceGroups[g].total)};
    }
    *out = read;
    return S_OK;
  });
}

}  // namespace vedor::payroll
