/*
 * Each function runs one query on the caller's connection and copies the row into a plain struct,
 * so the result does not depend on the recordset afterwards.
 */
#include "host/period.h"

#include "platform/com/error.h"

namespace host {

OpenMonth first_open_month(db::Connection& connection) {
  auto rs = connection.Execute(
      L"SELECT hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB FROM host_OkresPlacowy WHERE hop_Id = 1");
  if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"Okres płacowy firmy nie jest ustawiony (ustawia go pavento company set --payroll-month).");
  auto f = rs->Fields();
  return OpenMonth{f->Item(L"hop_Rok")->Value().to_long(), f->Item(L"hop_Miesiac")->Value().to_long(),
                   f->Item(L"hop_PrzelacznikA")->Value().to_bool(), f->Item(L"hop_PrzelacznikB")->Value().to_bool()};
}

MonthInfo month_info(db::Connection& connection, LONG year, LONG month) {
  // Checked before the query, so month 0 or 13 is an error and never passes for a month without a
  // row.
  if (month < 1 || month > 12) com::throw_error(E_INVALIDARG, L"month " + std::to_wstring(month) + L" is no month");
  auto rs = connection.Execute(
      L"SELECT hom_Przelacznik, hom_Rok2, hom_Miesiac2 FROM host_OkresMiesiac WHERE hom_Rok = ? AND hom_Miesiac = ?",
      {com::Variant(year), com::Variant(month)});
  // Unlike in first_open_month, a missing row is an ordinary answer here: 2024 and 5 come back as
  // false, 2024, 5.
  if (!rs || rs->EndOfFile()) return MonthInfo{false, year, month};
  auto f = rs->Fields();
  return MonthInfo{f->Item(L"hom_Przelacznik")->Value().to_bool(), f->Item(L"hom_Rok2")->Value().to_long(),
                   f->Item(L"hom_Miesiac2")->Value().to_long()};
}

}  // namespace host
