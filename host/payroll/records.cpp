/*
 * Checks payroll records and writes them to the database: employees, contracts, absences, hours
 * worked, attachments and host switches. The add functions share one path: they refuse bad
 * arguments first, then inside in_transaction look up any rows they depend on, take keys from
 * new_id, insert through exec and return the key of the main row. Bad input ends in
 * com::throw_error with E_INVALIDARG and a message naming the problem. add_contract does not look
 * for overlaps; a caller that wants this runs require_no_overlapping_contract itself.
 */
#include "host/payroll/records.h"

#include "host/payroll/sql.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "schema/ids.h"

namespace host::payroll {

namespace {

com::Variant day_value(Day d) { return com::Variant::from_date(date_of(d)); }
// The date part alone, ten characters such as 2024-03-05; here it goes into messages, while
// queries get days as parameters.
std::wstring day_sql(Day d) { return com::date_to_iso(date_of(d)).substr(0, 10); }

// The values fill the question marks by position, so a column added to a statement needs its value
// at the same place in the list. No recordset comes back.
void exec(db::Connection& c, const wchar_t* sql, const std::vector<com::Variant>& params) {
  c.Execute(sql, params, nullptr, db::adExecuteNoRecords);
}

// The employee must exist, and be born by the day given (an unknown birth
// date passes).
void require_employee(db::Connection& c, LONG employee, Day from, const wchar_t* what) {
  auto rs = open_rows(c, L"SELECT pr_Id, pr_DataUrodzenia FROM pr_Pracownik WHERE pr_Id = " + std::to_wstring(employee));
  if (rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"no employee " + std::to_wstring(employee));
  if (value(rs, L"pr_DataUrodzenia").is_empty_or_null()) return;
  const DATE born = date(rs, L"pr_DataUrodzenia");
  // A start on the day of birth itself passes; only an earlier one is refused.
  if (from < day_of(born))
    com::throw_error(E_INVALIDARG, std::wstring(what) + L" starts before the employee's birth (" +
                                       com::date_to_iso(born).substr(0, 10) + L")");
}

}  // namespace

// Takes the next key from the table's counter and checks it against the highest key in use. The
// table and key names become part of the SQL text, so they must be fixed names from the code, as
// in the calls here.
LONG new_id(db::Connection& c, const wchar_t* table, const wchar_t* key) {
  LONG id = db::reserve_ids(c, table, 1);
  auto top = open_rows(c, std::wstring(L"SELECT MAX(") + key + L") AS top FROM " + table);
  const LONG above = integer(top, L"top");
  // Example: the counter gives 5 but the highest row is 9, so the id becomes 10 and the counter is
  // set to 11. With the highest row at 4, the 5 stands and the counter is left alone.
  if (above >= id) {
    // A counter behind the rows (rows written past it): the next id after them.
    id = above + 1;
    // The counter rows are matched by the table name in lower case; just A to Z are changed.
    std::wstring name(table);
    for (wchar_t& ch : name)
      if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch - L'A' + L'a');
    exec(c, L"UPDATE pv_NastepnyId SET pvn_NastepnyId = ? WHERE pvn_Tabela = ?",
         {long_value(id + 1), com::Variant(name)});
  }
  return id;
}

// Gives the 26 bare digits of a Polish account number, or an empty text for anything else. Spaces
// are dropped wherever they stand and a leading PL is optional, so the result has one form however
// the number was typed.
std::wstring account_number(std::wstring_view text) {
  std::wstring digits;
  size_t i = 0;
  while (i < text.size() && text[i] == L' ') ++i;
  // Both letters must be of one case: "Pl" is not skipped and then fails as a non-digit.
  if (text.substr(i, 2) == L"PL" || text.substr(i, 2) == L"pl") i += 2;
  for (; i < text.size(); ++i) {
    if (text[i] == L' ') continue;
    if (text[i] < L'0' || text[i] > L'9') return L"";
    digits += text[i];
  }
  if (digits.size() != 26) return L"";
  // ISO 13616: the number moved behind "PL" and its check digits (P = 25,
  // L = 21) leaves 1 modulo 97.
  const std::wstring moved = digits.substr(2) + L"2521" + digits.substr(0, 2);
  // The 30 digits fit no integer type, so the remainder is carried along digit by digit. It is at
  // most 96 before a step, so the largest value reached is 96 * 10 + 9 = 969.
  int rest = 0;
  for (wchar_t d : moved) rest = (rest * 10 + (d - L'0')) % 97;
  return rest == 1 ? digits : L"";
}

bool is_postcode(std::wstring_view text) {
  // The length is tested first, so that text[2] exists. "00-950" passes, "00950" fails here.
  if (text.size() != 6 || text[2] != L'-') return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != 2 && (text[i] < L'0' || text[i] > L'9')) return false;
  return true;
}

// Writes the employee and the rows that hang on it: pr_BO, an address with its history, an
// optional account with its history, pd__Podmiot and an optional PPK participation. The employee
// comes first because the others carry its id.
LONG add_employee(db::Connection& c, const EmployeeData& e) {
  if (e.first_name.empty() || e.surname.empty()) com::throw_error(E_INVALIDARG, L"an employee needs a first name and a surname");
  const std::wstring full = e.first_name + L" " + e.surname;
  if (!e.postcode.empty() && !is_postcode(e.postcode))
    com::throw_error(E_INVALIDARG, L"the postcode " + e.postcode + L" is not NN-NNN");
  // An empty result has two causes, none given or not valid; the test below tells them apart, so a
  // mistyped number is refused and not silently left out.
  const std::wstring account = e.account.empty() ? L"" : account_number(e.account);
  if (!e.account.empty() && account.empty())
    com::throw_error(E_INVALIDARG, L"the account number " + e.account + L" is not 26 digits with valid check digits");
  auto text_or_null = [](const std::wstring& t) { return t.empty() ? com::Variant::null() : com::Variant(t); };
  // The address and account histories begin on the day of entry, not on a date from the data.
  const Day today = day_of(com::local_now());
  LONG id = 0;
  in_transaction(c, [&] {
    id = new_id(c, L"pr_Pracownik", L"pr_Id");
    exec(c, L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_DataUrodzenia, pr_Plec, pr_EMail) "
            L"VALUES (?, ?, ?, ?, ?, ?)",
         {long_value(id), com::Variant(e.first_name), com::Variant(e.surname), day_value(e.born),
          long_value(e.woman ? 1 : 0), e.email.empty() ? com::Variant::null() : com::Variant(e.email)});
    exec(c, L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika) VALUES (?, ?)",
         {long_value(new_id(c, L"pr_BO", L"pbo_Id")), long_value(id)});
    // Kept in a variable because the history row below refers to it.
    const LONG address = new_id(c, L"adr__Ewid", L"adr_Id");
    // The literal 1 fills adr_TypObiektu, so the third parameter belongs to adr_TypAdresu. The
    // full name and the street are each given twice, for two columns.
    exec(c, L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
            L"adr_Ulica, adr_Adres, adr_Kod, adr_Miejscowosc, adr_Kraj) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
         {long_value(address), long_value(id), long_value(kAddressOfEmployee), com::Variant(full), com::Variant(full),
          text_or_null(e.street), text_or_null(e.street), text_or_null(e.postcode), text_or_null(e.town),
          com::Variant(L"Polska")});
    exec(c, L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa, adrh_Ulica, adrh_Kod, "
            L"adrh_Miejscowosc) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {long_value(new_id(c, L"adr_Historia", L"adrh_Id")), long_value(address), day_value(today), com::Variant(full),
          text_or_null(e.street), text_or_null(e.postcode), text_or_null(e.town)});
    // Without an account neither the account row nor its history is written.
    if (!account.empty()) {
      const LONG rb = new_id(c, L"rb__RachBankowy", L"rb_Id");
      exec(c, L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status, "
              L"rb_IdWaluty) VALUES (?, ?, ?, ?, 1, 'N', 'PLN')",
           {long_value(rb), long_value(id), long_value(kAccountOfEmployee), com::Variant(account)});
      exec(c, L"INSERT INTO rb_RachBankowyHistoria (rbh_Id, rbh_IdRachunku, rbh_DataOd, rbh_Numer) VALUES (?, ?, ?, ?)",
           {long_value(new_id(c, L"rb_RachBankowyHistoria", L"rbh_Id")), long_value(rb), day_value(today),
            com::Variant(account)});
    }
    exec(c, L"INSERT INTO pd__Podmiot (pd_Id, pd_Typ, pd_IdObiektu, pd_Nazwa) VALUES (?, 1, ?, ?)",
         {long_value(new_id(c, L"pd__Podmiot", L"pd_Id")), long_value(id), com::Variant(full)});
    if (e.ppk_from)
      exec(c, L"INSERT INTO pr_UczestnictwoPPK (ppu_Id, ppu_IdPracownika, ppu_DataOd) VALUES (?, ?, ?)",
           {long_value(new_id(c, L"pr_UczestnictwoPPK", L"ppu_Id")), long_value(id), day_value(*e.ppk_from)});
  });
  return id;
}

// The order is the meaning: the name at index i belongs to kind i + 1, the number stored in
// up_Rodzaj. Add new names at the end only, and widen the range check in add_contract with them.
const std::vector<std::wstring>& contract_kind_names() {
  static const std::vector<std::wstring> names = {L"nieokreślony",   L"określony",     L"okres próbny",
                                                  L"do dnia porodu", L"na zastępstwo", L"na wykonanie zadania"};
  return names;
}

// The match is exact, including case and Polish letters: "określony" at index 1 gives 2. An
// unknown name gives 0, which add_contract takes as "no kind given", so the caller must refuse it
// before passing it on.
LONG contract_kind_of(std::wstring_view name) {
  const auto& names = contract_kind_names();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<LONG>(i + 1);
  return 0;
}

// Writes the contract and its calendar row with the working-time fraction; both get the same start
// and end, so the calendar covers the contract's whole span.
LONG add_contract(db::Connection& c, const ContractData& k) {
  if (k.to && *k.to < k.from) com::throw_error(E_INVALIDARG, L"the contract ends before it begins");
  if (k.kind < 0 || k.kind > 6) com::throw_error(E_INVALIDARG, L"the contract kind is 1 to 6");
  if (k.kind == 1 && k.to) com::throw_error(E_INVALIDARG, L"an open-ended contract (nieokreślony) has no end");
  // Kind 0 is settled by the end date: with an end it becomes 2 (określony), without one 1
  // (nieokreślony). So a contract of kind 1 never gets an end here, also when the kind was left
  // out.
  const LONG kind = k.kind ? k.kind : k.to ? 2 : 1;
  // 1/1 and 3/4 pass; 5/4, 0/1 and negative parts do not. The fraction is stored as given, not
  // reduced.
  if (k.fraction_n <= 0 || k.fraction_d <= 0 || k.fraction_n > k.fraction_d)
    com::throw_error(E_INVALIDARG, L"the working-time fraction must be n/m with 0 < n <= m");
  LONG id = 0;
  in_transaction(c, [&] {
    require_employee(c, k.employee, k.from, L"the contract");
    Calendar::load(c, k.calendar);  // it must exist
    id = new_id(c, L"plb_Umowa", L"up_Id");
    const com::Variant to = k.to ? day_value(*k.to) : com::Variant::null();
    exec(c, L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo, up_Rodzaj) "
            L"VALUES (?, ?, ?, ?, ?, ?)",
         {long_value(id), long_value(k.employee), com::Variant(k.number), day_value(k.from), to, long_value(kind)});
    exec(c, L"INSERT INTO plb_UmowaKalendarz (uk_Id, uk_IdUmowy, uk_IdKalendarza, uk_DataOd, uk_DataDo, uk_WymiarLicznik, "
            L"uk_WymiarMianownik) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {long_value(new_id(c, L"plb_UmowaKalendarz", L"uk_Id")), long_value(id), long_value(k.calendar),
          day_value(k.from), to, long_value(k.fraction_n), long_value(k.fraction_d)});
  });
  return id;
}

LONG add_civil_contract(db::Connection& c, const CivilContractData& k) {
  if (k.to && *k.to < k.from) com::throw_error(E_INVALIDARG, L"the contract ends before it begins");
  if (k.kind != 1 && k.kind != 2) com::throw_error(E_INVALIDARG, L"the contract kind is 1 or 2");
  LONG id = 0;
  in_transaction(c, [&] {
    require_employee(c, k.employee, k.from, L"the contract");
    id = new_id(c, L"plb_UmowaCP", L"ucp_Id");
    // The default number contains the id, so it can be made only after new_id: id 12 gives UCP/12.
    const std::wstring number = k.number.empty() ? L"UCP/" + std::to_wstring(id) : k.number;
    auto flag = [](bool on) { return long_value(on ? 1 : 0); };
    // The value is passed on as it comes, with no scaling here, unlike the percentage in
    // add_absence, which is multiplied by 10000 first.
    auto money = [](int64_t v) { return com::Variant::currency(v); };
    // Some columns get fixed values inside the VALUES list, so the parameters do not line up one
    // to one with the columns. The number is passed twice, for ucp_Numer and ucp_TekstNumeracji,
    // and a missing tax rate is stored as null, which keeps it apart from a rate of zero.
    exec(c, L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, ucp_DataDo, "
            L"ucp_Kwota, ucp_OgraniczKwoteRachunkow, ucp_IdNumeracji, ucp_TekstNumeracji, ucp_IdTresciRachunku, "
            L"ucp_RodzajKosztow, ucp_KosztyProcent, ucp_KosztyAutorskie, ucp_PodatekProcent, ucp_SkladkaUbezpEm, "
            L"ucp_SkladkaUbezpRe, ucp_SkladkaUbezpChor, ucp_SkladkaUbezpWyp, ucp_SkladkaUbezpZdr, ucp_SkladkaFP, "
            L"ucp_SkladkaFGSP, ucp_FPOdMinimalnej, ucp_PrzelewRodzaj, ucp_PrzelewProcent, ucp_PrzelewKwota, "
            L"ucp_ZwolnienieMlodych) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 10, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, "
            L"0, ?)",
         {long_value(id), long_value(k.employee), long_value(k.kind), com::Variant(number), day_value(k.from),
          k.to ? day_value(*k.to) : com::Variant::null(), money(k.amount), flag(k.limit), com::Variant(number),
          money(k.costPercent), flag(k.authorRights), k.tax ? money(*k.tax) : com::Variant::null(), flag(k.pension),
          flag(k.disability), flag(k.sickness), flag(k.accident), flag(k.health), flag(k.fp), flag(k.fgsp),
          flag(k.fpFromMinimumWage), money(k.transferPercent), flag(k.youngExemption)});
  });
  return id;
}

// Throws on the first contract, by id, that shares a day with the new one. It compares with each
// contract of the employee in the table, so it must run before the new contract is inserted, or it
// would find that one too.
void require_no_overlapping_contract(db::Connection& c, const ContractData& k) {
  auto others = open_rows(c, L"SELECT up_Id, up_Numer, up_DataOd, up_DataDo FROM plb_Umowa WHERE up_IdPracownika = " +
                                 std::to_wstring(k.employee) + L" ORDER BY up_Id");
  for (; !others->EndOfFile(); others->MoveNext()) {
    const Day from = day_of(date(others, L"up_DataOd"));
    const bool open_ended = value(others, L"up_DataDo").is_empty_or_null();
    // The 0 is a filler that is not read: both uses of it test open_ended first.
    const Day to = open_ended ? 0 : day_of(date(others, L"up_DataDo"));
    // Both ends belong to the span. Against a contract of 1 to 31 January, a new one from 31
    // January is refused and one from 1 February passes. A missing end has no limit, so two
    // open-ended contracts always meet.
    if ((!k.to || from <= *k.to) && (open_ended || k.from <= to)) {
      const std::wstring number = text(others, L"up_Numer");
      com::throw_error(E_INVALIDARG, L"the contract overlaps contract " + std::to_wstring(integer(others, L"up_Id")) +
                                         (number.empty() ? L"" : L" (" + number + L")") + L" of the employee, from " +
                                         com::date_to_iso(date_of(from)).substr(0, 10) +
                                         (open_ended ? L"" : L" to " + com::date_to_iso(date_of(to)).substr(0, 10)));
    }
  }
}

// Each entry holds the name callers use, the number for ecpa_Rodzaj, the code for ecpa_Kod or
// null, and the percentage. The list is built once and never changed, so pointers into it stay
// valid while the program runs.
const std::vector<AbsenceKind>& absence_kinds() {
  static const std::vector<AbsenceKind> kinds{
      {"sickness", 0, L"331", 80},   // sick pay, then sickness benefit
      {"holiday", 1, nullptr, 100},  // annual leave
      {"maternity", 2, nullptr, 100},
      {"childcare", 3, nullptr, 0},  // childcare leave, unpaid
      {"unpaid", 4, nullptr, 0},     // unpaid leave
      {"care", 8, nullptr, 80},      // care of a child or relative
  };
  return kinds;
}

// Returns a pointer into the static list, not to be freed, or null for an unknown name;
// add_absence refuses the null.
const AbsenceKind* find_absence_kind(std::string_view name) {
  for (const AbsenceKind& k : absence_kinds())
    if (name == k.name) return &k;
  return nullptr;
}

LONG add_absence(db::Connection& c, const AbsenceData& a) {
  if (!a.kind) com::throw_error(E_INVALIDARG, L"no kind of absence given");
  if (a.to < a.from) com::throw_error(E_INVALIDARG, L"the absence ends before it begins");
  LONG id = 0;
  in_transaction(c, [&] {
    require_employee(c, a.employee, a.from, L"the absence");
    // Only absences (ecp_RodzajZapisu = 1) are compared; hours worked are stored in the same table
    // with 0 and do not stand in the way.
    auto others = open_rows(c, L"SELECT ecp_Id, ecp_Data, ecp_DataDo FROM ecp__Zapis WHERE ecp_RodzajZapisu = 1 AND ecp_IdPrac = " +
                                   std::to_wstring(a.employee));
    for (; !others->EndOfFile(); others->MoveNext()) {
      const Day from = day_of(date(others, L"ecp_Data")), to = day_of(date(others, L"ecp_DataDo"));
      // Spans meet when each begins no later than the other ends, so one shared day is enough: 3
      // to 7 May and 7 to 9 May are refused.
      if (from <= a.to && a.from <= to)
        com::throw_error(E_INVALIDARG, L"the absence meets absence " + std::to_wstring(integer(others, L"ecp_Id")) +
                                           L" of the employee");
    }
    id = new_id(c, L"ecp__Zapis", L"ecp_Id");
    // One absence is two rows: the span here, and its kind, code and percentage in ecp_Absencja,
    // tied by ecpa_IdZapis. The correction flag goes into two columns.
    exec(c, L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Korekta, "
            L"ecp_KorektaRozliczWyplata) VALUES (?, ?, ?, ?, 1, ?, ?)",
         {long_value(id), long_value(a.employee), day_value(a.from), day_value(a.to), com::Variant(a.correction),
          com::Variant(a.correction)});
    exec(c, L"INSERT INTO ecp_Absencja (ecpa_Id, ecpa_IdZapis, ecpa_Rodzaj, ecpa_Kod, ecpa_Procent) VALUES (?, ?, ?, ?, ?)",
         {long_value(new_id(c, L"ecp_Absencja", L"ecpa_Id")), long_value(id), long_value(a.kind->kind),
          a.kind->code ? com::Variant(a.kind->code) : com::Variant::null(),
          com::Variant::currency(a.kind->percentage * 10000LL)});
  });
  return id;
}

// Records the hours of one day, in minutes. The row belongs to the employee found through the
// contract; the contract itself is not stored in it.
LONG add_work_time(db::Connection& c, const WorkTimeData& t) {
  for (LONG m : {t.minutes, t.overtime, t.night})
    if (m < 0) com::throw_error(E_INVALIDARG, L"hours are not negative");
  // Night minutes are part of the hours worked, not an addition: 480 minutes with 120 at night are
  // 480 in all. So they are left out of the sums and only limited by them.
  if (t.minutes + t.overtime == 0) com::throw_error(E_INVALIDARG, L"no hours worked given");
  if (t.minutes + t.overtime > 24 * 60) com::throw_error(E_INVALIDARG, L"a day has 24 hours, not more");
  if (t.night > t.minutes + t.overtime)
    com::throw_error(E_INVALIDARG, L"the night hours are more than the hours worked");
  LONG id = 0;
  in_transaction(c, [&] {
    const std::wstring day = day_sql(t.day);
    auto k = open_rows(c, L"SELECT up_IdPracownika FROM plb_Umowa WHERE up_Id = ?", {long_value(t.contract)});
    if (k->EndOfFile()) com::throw_error(E_INVALIDARG, L"no contract " + std::to_wstring(t.contract));
    const LONG employee = integer(k, L"up_IdPracownika");
    // The first and the last day count as covered, and an earlier termination date cuts the
    // contract short. The query above already ruled out an unknown contract, so no row here can
    // only mean a day outside it.
    if (open_rows(c, L"SELECT up_Id FROM plb_Umowa WHERE up_Id = ? AND up_DataOd <= ? AND (up_DataDo IS NULL OR "
                     L"up_DataDo >= ?) AND (up_DataRozwiazania IS NULL OR up_DataRozwiazania >= ?)",
                  {long_value(t.contract), day_value(t.day), day_value(t.day), day_value(t.day)})
            ->EndOfFile())
      com::throw_error(E_INVALIDARG, L"contract " + std::to_wstring(t.contract) + L" does not cover " + day);
    // Sums by employee, so hours under other contracts count towards the same day. A row that
    // spans several days counts in full for each day it covers.
    auto worked = open_rows(c, L"SELECT SUM(ecp_Minuty + ecp_NadgodzinyPlatne) AS m FROM ecp__Zapis WHERE "
                               L"ecp_RodzajZapisu = 0 AND ecp_IdPrac = ? AND ecp_Data <= ? AND ecp_DataDo >= ?",
                           {long_value(employee), day_value(t.day), day_value(t.day)});
    // Exactly 24 hours pass: 960 minutes recorded and 480 new make 1440, while 481 new ones are
    // refused.
    if (integer(worked, L"m") + t.minutes + t.overtime > 24 * 60)
      com::throw_error(E_INVALIDARG, L"with the hours recorded already, " + day + L" would have more than 24 hours");
    id = new_id(c, L"ecp__Zapis", L"ecp_Id");
    exec(c, L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Minuty, "
            L"ecp_MinutyNocne, ecp_NadgodzinyPlatne) VALUES (?, ?, ?, ?, 0, ?, ?, ?)",
         {long_value(id), long_value(employee), day_value(t.day), day_value(t.day), long_value(t.minutes),
          long_value(t.night), long_value(t.overtime)});
  });
  return id;
}

// Defines a deduction for the employee of the given contract and turns on the settling of
// deductions for that contract.
LONG add_attachment(db::Connection& c, const AttachmentData& a) {
  if (a.kind != 0 && a.kind != 1) com::throw_error(E_INVALIDARG, L"an attachment is a bailiff's (0) or a loan (1)");
  if (a.amount <= 0) com::throw_error(E_INVALIDARG, L"the amount must be above zero");
  // Zero is accepted as an instalment, and one equal to the amount covers it in a single step.
  if (a.instalment < 0 || a.instalment > a.amount)
    com::throw_error(E_INVALIDARG, L"the instalment is from zero to the amount");
  if (a.priority < 0) com::throw_error(E_INVALIDARG, L"the priority is not negative");
  if (a.description.size() > 200) com::throw_error(E_INVALIDARG, L"the description is longer than 200 characters");
  LONG id = 0;
  in_transaction(c, [&] {
    auto k = open_rows(c, L"SELECT up_IdPracownika FROM plb_Umowa WHERE up_Id = ?", {long_value(a.contract)});
    if (k->EndOfFile()) com::throw_error(E_INVALIDARG, L"no contract " + std::to_wstring(a.contract));
    const LONG employee = integer(k, L"up_IdPracownika");
    // The deduction component of the kind: the bailiff's or the loan's.
    auto component =
        open_rows(c, L"SELECT sp_Id FROM plb_Skladnik WHERE sp_Typ = 24 AND sp_Rodzaj = 1 AND sp_Nazwa = ?",
                  {com::Variant(a.kind == 0 ? kBailiffComponentName : kLoanComponentName)});
    // With no component of that name, the one of type 24 with the lowest id serves; only a company
    // without any is refused.
    if (component->EndOfFile())
      component = open_rows(c, L"SELECT sp_Id FROM plb_Skladnik WHERE sp_Typ = 24 ORDER BY sp_Id");
    if (component->EndOfFile()) com::throw_error(E_INVALIDARG, L"the company has no bailiff-deduction component");
    id = new_id(c, L"kp_KomornikPozyczkaDefinicja", L"kp_Id");
    exec(c, L"INSERT INTO kp_KomornikPozyczkaDefinicja (kp_Id, kp_IdPracownika, kp_Rodzaj, kp_IdSkladnika, "
            L"kp_PriorytetPotracenia, kp_Kwota, kp_KwotaRaty, kp_Opis) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {long_value(id), long_value(employee), long_value(a.kind), long_value(integer(component, L"sp_Id")),
          long_value(a.priority), com::Variant::currency(a.amount), com::Variant::currency(a.instalment),
          a.description.empty() ? com::Variant::null() : com::Variant(a.description)});
    // The definition above names the employee alone; this switch is what touches the contract. If
    // the contract has no row in plb_UmowaZestaw, nothing is changed and no error is raised.
    exec(c, L"UPDATE plb_UmowaZestaw SET upz_RozliczacPotraceniaKomornicze = 1 WHERE upz_IdUmowy = ?",
         {long_value(a.contract)});
  });
  return id;
}

// Deleting before inserting leaves one row for the number whether or not there was one, so
// repeated calls do not pile up rows. The two belong in one transaction: a delete without its
// insert would lose the setting.
void set_host_switch(db::Connection& c, LONG number, bool on) {
  in_transaction(c, [&] {
    exec(c, L"DELETE FROM host_Uprawnienie WHERE hu_Rodzaj = 1 AND hu_Numer = ?", {long_value(number)});
    exec(c, L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, ?, ?)",
         {long_value(number), com::Variant(on)});
  });
}

}  // namespace host::payroll
