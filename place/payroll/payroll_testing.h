// Fixtures of the basic payroll's tests: the Vedor fixture's company with
// employees, employment contracts, payroll lists, payouts and bills written
// row by row.
#pragma once

#include <optional>

#include "place/vedor_testing.h"

namespace vedor::payroll::testing {

using vedor::testing::day;
using vedor::testing::zl;

class PayrollFixture : public vedor::testing::VedorFixture {
 public:  // the table-driven tests' set-ups call them
  static com::Variant date_or_null(std::optional<DATE> d) { return d ? com::Variant::from_date(*d) : com::Variant::null(); }

  // An employee with an opening-balance row (pbo_Id = id).
  void employee(LONG id, const wchar_t* surname, const wchar_t* name, bool balances = true) {
    connection->Execute(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(name), com::Variant(surname)});
    if (balances)
      connection->Execute(L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika) VALUES (?, ?)",
                          {com::Variant(int32_t{id}), com::Variant(int32_t{id})});
  }
  void contract(LONG id, LONG employeeId, DATE from, std::optional<DATE> to = {}, std::optional<DATE> ended = {}) {
    connection->Execute(L"INSERT INTO pl_UmowaOPrace (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo, "
                        L"up_DataRozwiazania) VALUES (?, ?, ?, ?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(int32_t{employeeId}),
                         com::Variant(L"UP/" + std::to_wstring(id)), com::Variant::from_date(from), date_or_null(to),
                         date_or_null(ended)});
  }
  void list(LONG id, DATE month, bool main = true, bool approved = true, std::optional<DATE> paid = {}) {
    connection->Execute(L"INSERT INTO pl_ListaPlac (lp_Id, lp_Numer, lp_Data, lp_Glowna, lp_Zatwierdzona, "
                        L"lp_DataWyplaty) VALUES (?, ?, ?, ?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(L"LP/" + std::to_wstring(id)),
                         com::Variant::from_date(month), com::Variant(int32_t{main ? 1 : 0}),
                         com::Variant(int32_t{approved ? 1 : 0}), com::Variant::from_date(paid ? *paid : month)});
  }
  void payout(LONG id, LONG listId, LONG contractId) {
    connection->Execute(L"INSERT INTO pl_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(int32_t{listId}), com::Variant(int32_t{contractId})});
  }
  void bill(LONG id, DATE issued) {
    connection->Execute(L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia) "
                        L"VALUES (?, 1, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(L"R/" + std::to_wstring(id)),
                         com::Variant::from_date(issued)});
  }
  void first_payout_month(std::optional<DATE> month, std::optional<LONG> zulYear = {}) {
    connection->Execute(L"UPDATE pd__Podmiot SET pd_MiesiacPierwszejWyplaty = ?, pd_RokBoZulPav = ? WHERE pd_Typ = 0",
                        {date_or_null(month), zulYear ? com::Variant(int32_t{*zulYear}) : com::Variant::null()});
  }
  // The list's two hand-over states.
  void list_states(LONG id, LONG wages, LONG contributions) {
    connection->Execute(L"UPDATE pl_ListaPlac SET lp_StatusImportu=?, lp_StatusImportuSkladek=? WHERE lp_Id=?",
                        {com::Variant(int32_t{wages}), com::Variant(int32_t{contributions}), com::Variant(int32_t{id})});
  }
  // The host allows or refuses right 1027 (lists handed over to accounting).
  void hand_over_right(bool allowed) {
    exec(L"DELETE FROM host_Uprawnienie");
    if (!allowed)
      exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (0, 1027, 0, "
           L"N'Brak prawa.')");
  }
  com::Variant scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs && !rs->EndOfFile() ? rs->Fields()->Item(LONG{0})->Value() : com::Variant();
  }
  LONG count(const std::wstring& sql) {
    com::Variant v = scalar(sql), l;
    VariantChangeType(&l, &v, 0, VT_I4);
    return l.to_long();
  }
};

}  // namespace vedor::payroll::testing
