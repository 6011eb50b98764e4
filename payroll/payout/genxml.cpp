// The generator input of the tracking document and the payout data its
// section writers carry: the payroll list, the employee, the opening
// balances and the parameters in force.
#include <cmath>
#include <optional>
#include <utility>

#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "platform/db/stamped_cache.h"
#include "varimo/recordset.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

// Returns recordset n of an object through IPtxData. A missing interface, or a result that is not
// a db::Recordset, throws E_POINTER, so callers use the pointer without a null check and call this
// inside com::guard.
ComPtr<db::Recordset> DataSet(IUnknown* object, LONG n) {
  ComPtr<IPtxData> data = com::ComPtr<IUnknown>(object).query<IPtxData>();
  if (!data) com::throw_error(E_POINTER, L"Obiekt nie podaje swoich danych.");
  ComPtr<IUnknown> u;
  com::throw_if_failed(data->GetRecordset(n, u.put()));
  ComPtr<db::Recordset> rs = u.query<db::Recordset>();
  if (!rs) com::throw_error(E_POINTER, L"Obiekt nie podaje zbioru danych " + std::to_wstring(n) + L".");
  return rs;
}

// An absent date, or one that cannot be split, gives -1 for year, month and day. A missing start
// year is also -1 in WriteOpeningBalances, so the year comparison there needs its own null test.
com::DateParts PartsOrInvalid(DATE d, bool valid) {
  com::DateParts p;
  if (!valid || !com::parts_from_date(d, &p)) p.year = p.month = p.day = -1;
  return p;
}

}  // namespace

// Keeps the list's month, payment date and number in keys_ and gen_ and writes them as
// DaneListyPlac. The employee and opening balance writers compute from these dates, so this
// belongs before them. Attributes are queued first and the element that carries them follows, an
// order the other writers share.
HRESULT CCoWyplataPQV::WritePayrollListData() {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> lp = DataSet(list_object_.get(), 0);
    const Variant month = ReadRecordsetVariant(lp.get(), L"lp_Miesiac");
    const Variant paid = ReadRecordsetVariant(lp.get(), L"lp_DataWyplaty");
    // An empty column leaves the previous date in keys_, so the Valid flag alone tells whether the
    // date may be used.
    keys_.payoutMonthValid = !month.is_empty_or_null();
    if (keys_.payoutMonthValid) keys_.payoutMonth = month.to_date();
    keys_.paymentDateValid = !paid.is_empty_or_null();
    if (keys_.paymentDateValid) keys_.paymentDate = paid.to_date();
    gen_.listText = ReadRecordsetText(lp.get(), L"lp_Numer");
    if (keys_.payoutMonthValid) trace_.AddAttributeDate(L"Miesiac", keys_.payoutMonth);
    if (keys_.paymentDateValid) trace_.AddAttributeDate(L"DataWyplaty", keys_.paymentDate);
    trace_.AddAttributeString(L"Nazwa", ReadRecordsetText(lp.get(), L"lp_Tytul").c_str());
    trace_.AddAttributeString(L"Numer", gen_.listText.c_str());
    const Variant otherYear = ReadRecordsetVariant(lp.get(), L"lp_CzyPrzychodZaInnyRok");
    // A NULL flag is not VT_BOOL, so it fails the writer instead of counting as false.
    if (otherYear.vt != VT_BOOL) return E_INVALIDARG;
    if (otherYear.boolVal != VARIANT_FALSE) {
      const Variant year = ReadRecordsetVariant(lp.get(), L"lp_RokPrzychodu");
      if (year.vt != VT_I4) return E_INVALIDARG;
      trace_.AddAttributeLong(L"RokPrzychodu", year.lVal);
    }
    trace_.AddElement(L"DaneListyPlac");
    return S_OK;
  });
}

// Set 0 of the employee must have a row, while an empty address set 1 just gives an empty full
// name. The exemption flag in register 226 depends on keys_.payoutMonth, which must be set by
// then.
HRESULT CCoWyplataPQV::WriteEmployeeData() {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> pr = DataSet(employee_.get(), 0);
    if (pr->EndOfFile()) com::throw_error(varimo::BRO_E_DB_NORECORD, L"Brak danych pracownika.");
    ComPtr<db::Recordset> adr = DataSet(employee_.get(), 1);
    registers_.SetLong(51, ReadRecordsetLong(pr.get(), L"pr_RodzajUbezp"), kGenRegister);
    names_.first = ReadRecordsetText(pr.get(), L"pr_Imie");
    names_.last = ReadRecordsetText(pr.get(), L"pr_Nazwisko");
    names_.full = adr->EndOfFile() ? std::wstring() : ReadRecordsetText(adr.get(), L"adr_Nazwa");
    trace_.AddAttributeString(L"Nazwa", names_.full.c_str());
    trace_.AddAttributeLong(L"RodzajUbezp", registers_.Long(51, kGenRegister));
    trace_.AddElement(L"DanePracownika");
    const Variant from = ReadRecordsetVariant(pr.get(), L"pr_ZwolnienieZeSkladekFPIFGSPOd");
    const Variant to = ReadRecordsetVariant(pr.get(), L"pr_ZwolnienieZeSkladekFPIFGSPDo");
    // Whole days are compared, both ends included. For a payout month of 1 May 2024, a period
    // starting on 1 May at 10:00 covers it because floor drops the time; one starting on 2 May
    // does not. If either end is missing, nothing is covered.
    const double month = std::floor(keys_.payoutMonth);
    const bool covers = from.vt == VT_DATE && to.vt == VT_DATE && keys_.payoutMonthValid &&
                        std::floor(from.date) <= month && month <= std::floor(to.date);
    registers_.SetBool(226, covers ? 1 : 0, kGenRegister);
    registers_.SetBool(227, ReadRecordsetVariant(pr.get(), L"pr_NieOgraniczajKosztyAutorskie").to_long() != 0 ? 1 : 0,
                       kGenRegister);
    return S_OK;
  });
}

// Decides through registers 1, 2 and 9 which opening balances still apply, then loads the matching
// columns of the employee's pr_BO row. The twelve entries of gen_.openingMonths are refilled
// whatever register 9 says; that register governs whether they are traced.
HRESULT CCoWyplataPQV::WriteOpeningBalances() {
  return com::guard([&]() -> HRESULT {
    ValueRegisters& r = registers_;
    constexpr LONG g = kGenRegister;
    ComPtr<db::Connection> c = GetReadConnection();
    // The company's first payout month and start year, kept while plb_Parametr stands.
    using Row = std::optional<std::pair<Variant, Variant>>;
    const auto read = [&] {
      Row found;
      ComPtr<db::Recordset> gp = db::Recordset::Create();
      com::throw_if_failed(OpenRS(c.get(), gp.get(), L"SELECT gp_McPierwszejWyplaty, gp_RokStartu FROM plb_Parametr"));
      if (!gp->EndOfFile())
        found.emplace(ReadRecordsetVariant(gp.get(), L"gp_McPierwszejWyplaty"),
                      ReadRecordsetVariant(gp.get(), L"gp_RokStartu"));
      return found;
    };
    // A function static, so later payouts in the process can reuse the row. The constant key 0 is
    // enough because the query takes no parameter. An empty table gives an empty optional, which
    // becomes the no-record error below.
    static db::StampedCache<int, Row> kept({L"plb_Parametr"}, 4);
    const auto row = kept.get(c.get(), 0, read);
    if (!*row) com::throw_error(varimo::BRO_E_DB_NORECORD, L"Brak parametrów płacowych.");
    const Variant& first = (*row)->first;
    const Variant& start = (*row)->second;
    gen_.firstPayoutMonthValid = !first.is_empty_or_null();
    if (gen_.firstPayoutMonthValid) gen_.firstPayoutMonth = first.to_date();
    const LONG startYear = start.is_empty_or_null() ? -1 : start.to_long();
    const com::DateParts m = PartsOrInvalid(keys_.payoutMonth, keys_.payoutMonthValid);
    const com::DateParts p = PartsOrInvalid(keys_.paymentDate, keys_.paymentDateValid);
    const com::DateParts f = PartsOrInvalid(gen_.firstPayoutMonth, gen_.firstPayoutMonthValid);
    // Without the null test a missing start year (-1) would equal the -1 of a missing payout
    // month. With start year 2024, a December 2024 payroll paid in January 2025 sets register 2
    // and clears register 1.
    r.SetBool(2, !start.is_empty_or_null() && startYear == m.year ? 1 : 0, g);
    r.SetBool(1, !start.is_empty_or_null() && startYear == p.year ? 1 : 0, g);
    // Without a first-payout month the months back are not taken.
    const LONG N = gen_.firstPayoutMonthValid && keys_.payoutMonthValid
                       ? (m.year - f.year) * 12 + m.month - f.month
                       : LONG{1} << 20;
    // N is the number of months since the first payout. March 2024 to January 2025 gives 12 + 1 -
    // 3 = 10 and sets the flag; March 2025 gives 12 and clears it. If either month is missing, N
    // is 1048576, so the flag is 0 and no holiday column is read below.
    r.SetBool(9, N < 12 ? 1 : 0, g);
    trace_.AddAttributeBool(L"BierzBO_Dochod", r.Bool(1, g));
    trace_.AddAttributeBool(L"BierzBO_ZUS", r.Bool(2, g));
    trace_.AddAttributeBool(L"BierzBO_ChorUrl", r.Bool(9, g));
    trace_.AddAttributeLong(L"RokWdrozenia", startYear);
    if (gen_.firstPayoutMonthValid) trace_.AddAttributeDate(L"MPW", gen_.firstPayoutMonth);

    ComPtr<db::Recordset> bo = db::Recordset::Create();
    com::throw_if_failed(
        OpenRS(c.get(), bo.get(), L"SELECT * FROM pr_BO WHERE pbo_IdPracownika = " + std::to_wstring(keys_.employeeId)));
    // The row is required even with registers 1, 2 and 9 at 0, because the sickness flags and
    // monthly amounts are read regardless.
    if (bo->EndOfFile())
      com::throw_error(varimo::BRO_E_DB_NORECORD, L"Pracownik nie ma danych wdrożeniowych (pr_BO).");
    db::Recordset* b = bo.get();
    if (r.Bool(2, g)) {
      r.SetLong(96, ReadRecordsetLong(b, L"pbo_DniChorobowe"), g);
      trace_.AddAttributeLong(L"DniChoroby", r.Long(96, g));
    }
    if (r.Bool(1, g)) {
      // The first entry names std::pair and fixes the element type, so the others can be plain
      // braces. Slots 209 and 247 go to registers without a trace attribute.
      for (auto [slot, column] : {std::pair{103, L"pbo_PodstEmRe"}, {97, L"pbo_PrzychodW"}, {101, L"pbo_KUPW"},
                                  {104, L"pbo_SklSpolW"}, {209, L"pbo_PodstFEP"}, {247, L"pbo_ZwolZPIT"}})
        r.Set(slot, ReadRecordsetCurrency(b, column), g);
      trace_.AddAttributeCurrency(L"PodstEmRe", r.Currency(103, g));
      trace_.AddAttributeCurrency(L"PrzychodW", r.Currency(97, g));
      trace_.AddAttributeCurrency(L"SpolW", r.Currency(104, g));
      trace_.AddAttributeCurrency(L"KupW", r.Currency(101, g));
    }
    const auto isTrue = [&](const wchar_t* column) {
      const Variant v = ReadRecordsetVariant(b, column);
      return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
    };
    r.SetBool(93, isTrue(L"pbo_ChorobaWOst3Mies") ? 1 : 0, g);
    if (r.Bool(93, g)) {
      r.SetLong(94, ReadRecordsetLong(b, L"pbo_ChorobaMiesiac"), g);
      r.Set(95, ReadRecordsetCurrency(b, L"pbo_ChorobaPodstawa"), g);
    }
    r.SetBool(92, isTrue(L"pbo_CiagloscZasChor") ? 1 : 0, g);

    trace_.StartElement(L"DaneBO");
    const bool months = r.Bool(9, g) != 0;
    if (months) trace_.StartElement(L"DaneBOMiesiace");
    // Register 72 is not set in this method, so it must be filled beforehand.
    const bool earlierHoliday = r.Long(72, g) != 0;
    for (LONG k = 1; k <= 12; ++k) {
      OpeningBalanceMonth& e = gen_.openingMonths[static_cast<size_t>(k - 1)];
      const std::wstring n = std::to_wstring(k);
      // Holiday fields are filled for part of the months, so without this reset the rest would
      // keep values from an earlier run.
      e = OpeningBalanceMonth{};
      e.sickAmount = ReadRecordsetCurrency(b, (L"pbo_ChorPodst" + n).c_str());
      e.sickCounts = isTrue((L"pbo_ChorWPodst" + n).c_str());
      if (months) {
        // Column 12 is the month just before the first payout, column 1 the oldest. With N = 3
        // they lie 3 - 12 + 13 = 4 and 3 - 1 + 13 = 15 months back.
        trace_.AddAttributeLong(L"IleMiesiacyWstecz", N - k + 13);
        trace_.AddAttributeCurrency(L"ChorKwota", e.sickAmount);
        trace_.AddAttributeBool(L"ChorWchodzi", e.sickCounts);
      }
      // Takes holiday amounts at most 12 months back, or 13 with register 72 set. With N = 3, k =
      // 4 is 12 back and passes, while k = 3 is 13 back and needs the second test.
      if (k >= N + 1 || (earlierHoliday && k >= N)) {
        e.holidayFixed = ReadRecordsetCurrency(b, (L"pbo_UrSklSt" + n).c_str());
        e.holidayVariable = ReadRecordsetCurrency(b, (L"pbo_UrSklZm" + n).c_str());
        e.holidayMinutes = ReadRecordsetLong(b, (L"pbo_UrGodz" + n).c_str());
        // With N = 12 and register 72 set, column 12 is read although register 9 is 0, so its
        // values reach gen_ without being traced.
        if (months) {
          trace_.AddAttributeCurrency(L"UrlStaleKwota", e.holidayFixed);
          trace_.AddAttributeCurrency(L"UrlZmienneKwota", e.holidayVariable);
          trace_.AddAttributeString(L"UrlGodziny", TraceDuration(e.holidayMinutes).c_str());
        }
      }
      if (months) trace_.AddElement(L"DaneBOMiesiac");
    }
    if (months) trace_.EndElement();
    trace_.EndElement();
    return S_OK;
  });
}

// Prints what the registers hold, so they must be filled first. Each AddElement ends a batch of
// attributes; moving an attribute across one puts it under a different Parametry_ element.
HRESULT CCoWyplataPQV::WriteParameters() {
  return com::guard([&]() -> HRESULT {
    const auto cy = [&](const wchar_t* name, LONG slot) {
      trace_.AddAttributeCurrency(name, registers_.Currency(slot, kGenRegister));
    };
    const auto lg = [&](const wchar_t* name, LONG slot) {
      trace_.AddAttributeLong(name, registers_.Long(slot, kGenRegister));
    };
    trace_.StartElement(L"Parametry");
    for (auto [name, slot] : {std::pair{L"SkladkaEmer", 31}, {L"SkladkaRent", 32}, {L"SkladkaChor", 33},
                              {L"SkladkaWyp", 34}, {L"SkladkaZdr1", 38}, {L"SkladkaZdr2", 39}})
      cy(name, slot);
    // Two registers go out as one rate. CY counts ten-thousandths in int64, so adding the integers
    // is exact: 1.00 and 1.45 are 10000 + 14500 = 24500, which is 2.45.
    trace_.AddAttributeCurrency(
        L"SkladkaFP", CY{registers_.Currency(36, kGenRegister).int64 + registers_.Currency(246, kGenRegister).int64});
    for (auto [name, slot] : {std::pair{L"SkladkaFGSP", 37}, {L"SkladkaFEP", 205}, {L"Skladka2Filar", 35},
                              {L"LimitSkladekEmRe", 40}})
      cy(name, slot);
    trace_.AddElement(L"Parametry_ZUS");
    for (auto [name, slot] : {std::pair{L"Prog1", 25}, {L"Prog2", 26}, {L"Stopa1", 27}, {L"Stopa2", 28},
                              {L"Stopa3", 29}, {L"UlgaMiesieczna", 30}, {L"KupMiesieczne", 22},
                              {L"KupMiesiecznePodw", 23}})
      cy(name, slot);
    lg(L"ZaokrDochodu", 54);
    lg(L"ZaokrPodatku", 55);
    trace_.AddElement(L"Parametry_KosztyIPodatki");
    for (auto [name, slot] : {std::pair{L"PlacaMinimalna", 14}, {L"PlacaSrednia", 15}, {L"ZasilekPiel", 16},
                              {L"SwiadczeniePiel", 17}, {L"WspolczynnikEkwUrl", 58}})
      cy(name, slot);
    trace_.AddElement(L"Parametry_StalePlacowe");
    lg(L"NocneJak", 169);
    cy(L"NocneProcent", 168);
    // TraceDuration is given minutes, as for holidayMinutes, so the register's hours are
    // multiplied by 60: 2 becomes 120.
    trace_.AddAttributeString(L"NadlPierwszeGodziny", TraceDuration(registers_.Long(201, kGenRegister) * 60).c_str());
    cy(L"NadlPierwszeProcent", 202);
    cy(L"NadlKolejneProcent", 170);
    cy(L"NadlNocneProcent", 171);
    cy(L"NadlWolneProcent", 172);
    lg(L"NadlWolneJak", 173);
    cy(L"NadlSwiateczneProcent", 174);
    lg(L"NadlSwiateczneJak", 175);
    trace_.AddAttributeBool(L"DniWolneDoUrl", registers_.Bool(176, kGenRegister));
    lg(L"NadlSkladnik", 177);
    lg(L"PotrChor", 178);
    lg(L"ZaokrZasilkow", 180);
    lg(L"ZaokrWynChor", 179);
    trace_.AddElement(L"Parametry_CzasuPracy");
    lg(L"ZasilkiWyplaca", 181);
    trace_.AddElement(L"Parametry_Pavento");
    trace_.EndElement();
    return S_OK;
  });
}

// Elements follow the table order. A register at 0 leaves no element, and with all of them at 0 an
// empty Rozlicza is still written.
HRESULT CCoWyplataPQV::WriteSettlementElements() {
  static constexpr std::pair<const wchar_t*, LONG> kSwitches[] = {
      {L"ECP", 3}, {L"GodzinyDoRozl", 4}, {L"Akordy", 5}, {L"Prowizje", 6}, {L"NalPotr", 7}, {L"PotKom", 200},
      {L"UzupMin", 8}};
  trace_.StartElement(L"Rozlicza");
  for (auto [name, slot] : kSwitches)
    if (registers_.Bool(slot, kGenRegister)) trace_.AddElement(name);
  trace_.EndElement();
  return S_OK;
}

}  // namespace payout
