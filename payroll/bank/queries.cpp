#include <cmath>

#include "host/payroll/records.h"
#include "payroll/bank/positions.h"
#include "varimo/sqltext.h"

namespace payroll::bank {

namespace {

namespace hp = host::payroll;

// What differs between the payouts and the bills in the source queries.
struct Kind {
  const wchar_t* from;  // the source, its contract (k) and the employee (pr)
  const wchar_t* id;
  const wchar_t* cash;
  const wchar_t* transfer;
  const wchar_t* receives;
  const wchar_t* bits;
  const wchar_t* contract;
  const wchar_t* rows;    // the contract's transfer rows
  const wchar_t* prefix;  // of their columns
  const wchar_t* title;
  const wchar_t* month;
  const wchar_t* number;
  const wchar_t* contractNumber;
  const wchar_t* payee;
  const wchar_t* payout;  // 1 or 0
};

const Kind kPayouts = {
    L"plb_Wyplata w INNER JOIN plb_ListaPlac lp ON lp.lp_Id = w.wyp_IdListyPlac "
    L"INNER JOIN plb_Umowa k ON k.up_Id = w.wyp_IdUmowy INNER JOIN pr_Pracownik pr ON pr.pr_Id = k.up_IdPracownika",
    L"w.wyp_Id", L"w.wyp_DoReki", L"w.wyp_Przelew", L"w.wyp_PracownikOtrzymuje", L"w.wyp_BylKWPrzelewWydruk",
    L"k.up_Id", L"plb_UmowaPrzelewy", L"uppp_", L"''", L"lp.lp_Miesiac", L"lp.lp_Numer", L"k.up_Numer",
    L"pr.pr_Nazwisko + ' ' + pr.pr_Imie", L"1"};

const Kind kBills = {
    L"plb_RachunekDoUmowyCP w INNER JOIN plb_UmowaCP k ON k.ucp_Id = w.ru_IdUmowy "
    L"INNER JOIN pr_Pracownik pr ON pr.pr_Id = k.ucp_IdPracownika",
    L"w.ru_Id", L"w.ru_DoReki", L"w.ru_Przelew", L"w.ru_PracownikOtrzymuje", L"w.ru_BylKWPrzelewWydruk",
    L"k.ucp_Id", L"plb_UmowaCPPrzelewy", L"ucpp_",
    L"'Rachunek ' + ISNULL(w.ru_Numer, '') + ' do umowy ' + ISNULL(k.ucp_Numer, '')", L"NULL", L"w.ru_Numer", L"''",
    L"pr.pr_Nazwisko + ' ' + pr.pr_Imie + ', ' + ISNULL(adr.adr_Adres, '') + ' ' + ISNULL(adr.adr_Kod, '') + ' ' + "
    L"ISNULL(adr.adr_Miejscowosc, '')",
    L"0"};

std::wstring num(LONG v) { return std::to_wstring(v); }

// The address of the given type of an object, with its latest history row.
std::wstring AddressJoin(const wchar_t* object, LONG type) {
  return L" INNER JOIN adr__Ewid adr ON adr.adr_IdObiektu = " + std::wstring(object) + L" AND adr.adr_TypAdresu = " +
         num(type) +
         L" INNER JOIN adr_Historia adrh ON adrh.adrh_IdAdresu = adr.adr_Id AND adrh.adrh_Id = "
         L"(SELECT MAX(h.adrh_Id) FROM adr_Historia h WHERE h.adrh_IdAdresu = adr.adr_Id)";
}

// The latest history row of the account rb.
const wchar_t* const kAccountHistoryJoin =
    L" LEFT JOIN rb_RachBankowyHistoria rbh ON rbh.rbh_Id = "
    L"(SELECT MAX(x.rbh_Id) FROM rb_RachBankowyHistoria x WHERE x.rbh_IdRachunku = rb.rb_Id)";

// The primary account in use of an object: the first one, when there are more.
std::wstring PrimaryAccount(const wchar_t* object, LONG type) {
  return L"(SELECT MIN(p.rb_Id) FROM rb__RachBankowy p WHERE p.rb_IdObiektu = " + std::wstring(object) +
         L" AND p.rb_TypObiektu = " + num(type) + L" AND p.rb_Podstawowy = 1 AND p.rb_Status <> 'U')";
}

const wchar_t* const kStatusColumns =
    L"CASE WHEN rb.rb_Numer IS NULL THEN 'Brak rachunku bankowego' ELSE 'Ok' END AS Status, "
    L"CASE WHEN rb.rb_Numer IS NULL THEN 0 ELSE 1 END AS pr_Wybrany, ";

// One kind's part, under the common column names. A transfer part has a row
// per transfer row of the contract (one with empty transfer columns when it
// has none); a cash part one row per source with a cash amount.
std::wstring Part(const Kind& k, bool transfer, const std::wstring& condition) {
  const std::wstring t = std::wstring(L"t.") + k.prefix, o = std::wstring(L"o.") + k.prefix;
  const std::wstring rows = k.rows, prefix = k.prefix;
  std::wstring sql = L"SELECT " + std::wstring(k.payout) + L" AS Wyplata, " + k.id + L" AS Id, " + k.cash +
                     L" AS DoReki, " + k.transfer + L" AS Przelew, " + k.receives + L" AS PracownikOtrzymuje, ISNULL(" +
                     k.bits + L", 0) AS BylKWPrzelewWydruk, " + k.title +
                     L" AS Tytulem, adr.adr_Id AS adr_Id, adrh.adrh_Id AS adrh_Id, adr.adr_Adres AS adr_Adres, "
                     L"adr.adr_Kod AS adr_Kod, adr.adr_Miejscowosc AS adr_Miejscowosc, ";
  if (transfer) {
    sql += L"rb.rb_Id AS rb_Id, rbh.rbh_Id AS rbh_Id, rb.rb_Numer AS rb_Numer, pr.pr_Id AS IdPracownika, " +
           std::wstring(k.contractNumber) + L" AS up_Numer, " + kStatusColumns;
  } else {
    sql += L"-1 AS rb_Id, -1 AS rbh_Id, NULL AS rb_Numer, pr.pr_Id AS IdPracownika, " +
           std::wstring(k.contractNumber) + L" AS up_Numer, 'Ok' AS Status, 1 AS pr_Wybrany, ";
  }
  sql += std::wstring(k.month) + L" AS lp_Miesiac, " + k.number + L" AS NumerLpLubRach, ";
  if (transfer) {
    // The order of payment is the priority (1 when empty), then the row's id;
    // the last row in it is the one no other row of the contract follows.
    const std::wstring tp = L"ISNULL(" + t + L"Priorytet, 1)", op = L"ISNULL(" + o + L"Priorytet, 1)";
    sql += tp + L" AS Priorytet, ISNULL(" + t + L"Id, 0) AS IdPrzelewu, ISNULL(" + t + L"Procent, 1) AS Procent, " +
           L"ISNULL((SELECT SUM(s." + prefix + L"Procent) FROM " + rows + L" s WHERE s." + prefix + L"IdUmowy = " +
           k.contract + L"), 1) AS SumaProcentPrzelNaUmowie, ISNULL(" + t + L"Kwota, 0) AS Kwota, " +
           L"CASE WHEN " + t + L"Id IS NULL THEN 1 ELSE (SELECT COUNT(*) FROM " + rows + L" c WHERE c." + prefix +
           L"IdUmowy = " + k.contract + L") END AS IlePrzelNaUmowie, " +
           L"CASE WHEN NOT EXISTS (SELECT 1 FROM " + rows + L" o WHERE " + o + L"IdUmowy = " + k.contract + L" AND (" +
           op + L" > " + tp + L" OR (" + op + L" = " + tp + L" AND " + o + L"Id > " + t + L"Id))) THEN 1 ELSE 0 END "
           L"AS OstatniPrzelew, ";
  } else {
    sql += L"1 AS Priorytet, 0 AS IdPrzelewu, 1 AS Procent, 1 AS SumaProcentPrzelNaUmowie, 0 AS Kwota, "
           L"1 AS IlePrzelNaUmowie, 1 AS OstatniPrzelew, ";
  }
  sql += L"pr.pr_Id AS pr_Id, " + std::wstring(k.payee) + L" AS Odbiorca FROM " + k.from +
         AddressJoin(L"pr.pr_Id", hp::kAddressOfEmployee);
  if (transfer) {
    sql += L" LEFT JOIN " + rows + L" t ON " + t + L"IdUmowy = " + k.contract +
           L" LEFT JOIN rb__RachBankowy rb ON rb.rb_Status <> 'U' AND ((" + t + L"IdRachunku IS NOT NULL AND rb.rb_Id = " +
           t + L"IdRachunku) OR (" + t + L"IdRachunku IS NULL AND rb.rb_Id = " +
           PrimaryAccount(L"pr.pr_Id", hp::kAccountOfEmployee) + L"))" + kAccountHistoryJoin;
  }
  return sql + L" WHERE " + condition + L" AND " + (transfer ? k.transfer : k.cash) + L" > 0";
}

std::wstring ById(const Kind& k, LONG mode, std::wstring_view ids) {
  if (mode != kModeCash && mode != kModeBank && mode != kModeTransfers) return L"";
  if (!IsIdList(ids)) return L"";
  return Part(k, mode != kModeCash, std::wstring(k.id) + L" IN " + std::wstring(ids)) +
         L" ORDER BY Id, Priorytet, IdPrzelewu";
}

}  // namespace

bool IsIdList(std::wstring_view ids) {
  if (ids.size() < 3 || ids.front() != L'(' || ids.back() != L')') return false;
  bool digit = false;
  for (size_t i = 1; i + 1 < ids.size(); ++i) {
    const wchar_t c = ids[i];
    if (c == L',') {
      if (!digit) return false;
      digit = false;
    } else if (c == L'-') {
      if (digit || ids[i - 1] == L'-') return false;
    } else if (c >= L'0' && c <= L'9') {
      digit = true;
    } else if (c != L' ') {
      return false;
    }
  }
  return digit;
}

std::wstring BuildPayoutPositionsQuery(LONG mode, std::wstring_view ids) { return ById(kPayouts, mode, ids); }
std::wstring BuildBillPositionsQuery(LONG mode, std::wstring_view ids) { return ById(kBills, mode, ids); }

std::wstring BuildInstitutionPositionsQuery(std::wstring_view ids) {
  if (!IsIdList(ids)) return L"";
  return L"SELECT i.is_Id AS pr_Id, adr.adr_Nazwa AS Odbiorca, "
         L"sp.sp_Nazwa + ' - ' + pr.pr_Imie + ' ' + pr.pr_Nazwisko AS Tytulem, s.wyps_WartoscFin AS Kwota, "
         L"adr.adr_Id AS adr_Id, adrh.adrh_Id AS adrh_Id, rb.rb_Id AS rb_Id, rbh.rbh_Id AS rbh_Id, "
         L"rb.rb_Numer AS rb_Numer, " +
         std::wstring(kStatusColumns) +
         L"s.wyps_Id AS wyps_Id, w.wyp_Id AS wyp_Id, ISNULL(s.wyps_BylKWPrzelewWydruk, 0) AS BylKWPrzelewWydruk "
         L"FROM plb_WyplataSkladnik s INNER JOIN plb_Wyplata w ON w.wyp_Id = s.wyps_IdWyplaty "
         L"INNER JOIN plb_Skladnik sp ON sp.sp_Id = s.wyps_IdSkladnika "
         L"INNER JOIN is__Instytucja i ON i.is_Id = sp.sp_IdInstytucji "
         L"INNER JOIN plb_Umowa k ON k.up_Id = w.wyp_IdUmowy INNER JOIN pr_Pracownik pr ON pr.pr_Id = k.up_IdPracownika" +
         AddressJoin(L"i.is_Id", hp::kAddressOfInstitution) + L" LEFT JOIN rb__RachBankowy rb ON rb.rb_Id = " +
         PrimaryAccount(L"i.is_Id", hp::kAccountOfInstitution) + kAccountHistoryJoin + L" WHERE w.wyp_Id IN " +
         std::wstring(ids) + L" AND s.wyps_WartoscFin > 0 ORDER BY w.wyp_Id, s.wyps_Id";
}

std::wstring BuildPeriodPositionsQuery(DATE first, DATE last, LONG mode, bool withBills, bool withPayouts) {
  if (mode != kModeBank || (!withBills && !withPayouts)) return L"";
  // Both days whole: up to the start of the day after the last.
  const std::wstring from = Sql2005OkDateW(first), to = Sql2005OkDateW(std::floor(last) + 1);
  std::wstring parts;
  if (withPayouts) parts = Part(kPayouts, true, L"lp.lp_Miesiac >= " + from + L" AND lp.lp_Miesiac < " + to);
  if (withBills) {
    // Every row stays: identical rows of the two parts are two payments.
    if (!parts.empty()) parts += L" UNION ALL ";
    parts += Part(kBills, true, L"w.ru_DataWystawienia >= " + from + L" AND w.ru_DataWystawienia < " + to);
  }
  // Equal places: the payout first.
  return L"SELECT * FROM (" + parts + L") AS Aux ORDER BY Id, Priorytet, IdPrzelewu, Wyplata DESC";
}

}  // namespace payroll::bank
