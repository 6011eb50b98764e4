#include "tools/pavento/demo_bills.h"

#include <cstdio>
#include <iterator>

#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "host/rates/seed.h"
#include "payroll/bills/bill.h"
#include "payroll/print/hostprint.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento {

namespace {

namespace hp = host::payroll;
using com::ComPtr;
using com::Variant;
using payroll::bills::CCoRachunekDoUmowyCPPQV;

struct DemoContractor {
  const wchar_t* first_name;
  const wchar_t* surname;
  bool mandate;
  int64_t amount;  // of the bill
  const char* why;
};

const DemoContractor kContractors[] = {
    {L"Marek", L"Nowicki", true, 30000000, "umowa zlecenia"},
    {L"Joanna", L"Wójcik", false, 25000000, "umowa o dzieło z prawami autorskimi"},
};

struct BillLine {
  const char* title;
  const wchar_t* column;
};
const BillLine kBillLines[] = {
    {"kwota rachunku", L"ru_KwotaRachunku"},
    {"składki ZUS zleceniobiorcy", L"ru_ZUSPrac"},
    {"składki ZUS zleceniodawcy", L"ru_ZUSFirma"},
    {"koszty uzyskania", L"ru_KosztUzysk"},
    {"ubezpieczenie zdrowotne", L"ru_UbezpZdrowotne2"},
    {"zaliczka na podatek", L"ru_ZaliczkaNaPodatek"},
    {"do wypłaty", L"ru_PracownikOtrzymuje"},
    {"koszt zleceniodawcy", L"ru_ObciazeniePracodawcy"},
};

std::string padded(const char* s, size_t width) {
  std::string out(s);
  size_t chars = 0;
  for (char ch : out)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

// One contractor's bill; false when it cannot be made, saved or printed.
bool demo_bill(db::Connection& c, IUnknown* provider, const DemoContractor& d, DATE day, int year,
               const std::filesystem::path& folder) {
  hp::EmployeeData e;
  e.first_name = d.first_name;
  e.surname = d.surname;
  e.born = hp::day_of(rates::make_date(year - 40, 3, 1));
  const LONG employee = hp::add_employee(c, e);
  hp::CivilContractData k;
  k.employee = employee;
  k.kind = d.mandate ? 2 : 1;
  k.from = hp::day_of(rates::make_date(year, 1, 1));
  if (d.mandate) {
    k.pension = k.disability = k.accident = k.health = k.sickness = true;
    k.fp = k.fgsp = k.fpFromMinimumWage = true;
    k.youngExemption = true;
  } else {
    k.costPercent = 500000;
    k.authorRights = true;
  }
  const LONG contract = hp::add_civil_contract(c, k);
  std::printf("\n  %s %s (%s), umowa %d\n", com::to_utf8(d.first_name).c_str(), com::to_utf8(d.surname).c_str(),
              d.why, static_cast<int>(contract));

  ComPtr<CCoRachunekDoUmowyCPPQV> b(new CPtxComObject<CCoRachunekDoUmowyCPPQV>());
  b->SetBillDate(day);
  auto failed = [&](const char* what, HRESULT hr) {
    const std::string why = b->Errors().Count() ? com::to_utf8(b->Errors().Text()) : failure_text(what, hr);
    std::printf("    RACHUNEK NIE POWSTAŁ: %s\n", why.c_str());
    std::fprintf(stderr, "pavento demo: the bill of contract %d failed: %s\n", static_cast<int>(contract),
                 why.c_str());
    return false;
  };
  HRESULT hr = b->GetItem()->New(provider, Variant(int32_t{contract}));
  if (FAILED(hr)) return failed("making the bill", hr);
  if (FAILED(hr = b->PutFieldCurrency(L"ru_KwotaRachunku", CY{d.amount})) || FAILED(hr = b->Recalculate(0)))
    return failed("calculating the bill", hr);
  if (FAILED(hr = b->GetItem()->Save())) return failed("saving the bill", hr);
  const LONG id = b->GetObjectIdLong();
  std::wstring number;
  b->GetNumber(&number);
  std::printf("    rachunek %d nr %s z dnia %s\n", static_cast<int>(id), com::to_utf8(number).c_str(),
              com::to_utf8(com::date_to_iso(day).substr(0, 10)).c_str());
  auto row = hp::open_rows(c, L"SELECT * FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id));
  for (const BillLine& l : kBillLines) {
    const Variant v = row->Fields()->Item(l.column)->Value();
    std::printf("    %s %12s\n", padded(l.title, 28).c_str(),
                money_text(v.is_empty_or_null() ? 0 : v.to_cy().int64).c_str());
  }

  // The bill's printout with its text, in the company's folder.
  const std::filesystem::path file = folder / ("rachunek-" + std::to_string(id) + ".html");
  ComPtr<payroll::print::CHostPrintStandIn> made;
  const DWORD cookie = payroll::print::InstallHostPrintTo(file, std::addressof(made));
  b->put_PokazUIDrukowania(VARIANT_FALSE);
  const LONG printed = b->Print(nullptr);
  com::revoke_class(cookie);
  if (printed != 1 || !made || made->Written().empty()) return failed("printing the bill", E_FAIL);
  std::printf("    wydruk: %s\n", made->Written().string().c_str());
  return true;
}

}  // namespace

bool run_demo_bills(db::Connection& c, IUnknown* provider, DATE day, const std::filesystem::path& folder) {
  com::DateParts m;
  com::parts_from_date(day, &m);
  const DATE last = rates::make_date(m.year, m.month, com::days_in_month(m.year, m.month));
  std::printf("\n== Rachunki do umów cywilnoprawnych %04d-%02d (z dnia %s)\n", m.year, m.month,
              com::to_utf8(com::date_to_iso(last).substr(0, 10)).c_str());
  bool ok = true;
  for (const DemoContractor& d : kContractors) ok = demo_bill(c, provider, d, last, m.year, folder) && ok;
  return ok;
}

}  // namespace pavento
