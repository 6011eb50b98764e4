// The calculation part of a new payout's tracking document: the bases and
// day values, the time records of each day, the component rows with their
// definitions and comments, and every amount column; the document is then
// closed and kept in wyp_Sledz.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string_view>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

// The amount entries in their order; '*' written as a duration, '+' from
// the generation register (its slot) as a duration.
struct Entry {
  const wchar_t* name;
  char kind;
  LONG slot;
};
constexpr Entry kEntries[] = {
    {L"Status", 0, 0}, {L"Flagi", 0, 0}, {L"Opis", 0, 0}, {L"BruttoDuze", 0, 0}, {L"BruttoMale", 0, 0},
    {L"KosztUzysk", 0, 0}, {L"PodstawaOpodatkowania", 0, 0}, {L"Podatek", 0, 0}, {L"Odliczenia", 0, 0},
    {L"UbezpZdrowotne", 0, 0}, {L"ZaliczkaObliczona", 0, 0}, {L"ZaliczkaNaPodatek", 0, 0}, {L"Netto", 0, 0},
    {L"UbezpZdrowotne2", 0, 0}, {L"UbezpZdrowotneNiepomniejszone", 0, 0}, {L"UbezpZdrowotnePomniejszenie", 0, 0},
    {L"NeFirmaNaliczenia", 0, 0}, {L"NeFirmaPotracenia", 0, 0}, {L"NeFirma", 0, 0}, {L"NeRazem", 0, 0},
    {L"PracownikOtrzymuje", 0, 0}, {L"Przelew", 0, 0}, {L"DoReki", 0, 0}, {L"ZusEmer1Prac", 0, 0},
    {L"ZusEmer1Firma", 0, 0}, {L"ZusEmer2Prac", 0, 0}, {L"ZusRentPrac", 0, 0}, {L"ZusRentFirma", 0, 0},
    {L"ZusChorPrac", 0, 0}, {L"ZusWypFirma", 0, 0}, {L"FEP", 0, 0}, {L"Fp", 0, 0}, {L"FGSP", 0, 0},
    {L"ZUSPrac", 0, 0}, {L"ZUSFirma", 0, 0}, {L"ZUS", 0, 0}, {L"ZUSZasilkiBr", 0, 0}, {L"ZUSZasilkiNe", 0, 0},
    {L"ZUSZasilki", 0, 0}, {L"ZUSRazem", 0, 0}, {L"ZUSRozliczenie", 0, 0}, {L"ObciazeniePracodawcy", 0, 0},
    {L"PodstUbEmerRent", 0, 0}, {L"PodstUbChorWyp", 0, 0}, {L"PodstUbZdr", 0, 0},
    {L"PodstUbEmerRentPrzekroczona", 0, 0}, {L"CzyWchodziDoWyznaczaniaChor", 0, 0}, {L"KwotaChorobowego", 0, 0},
    {L"KwotaUrlopowegoStale", 0, 0}, {L"KwotaUrlopowegoZmienne", 0, 0}, {L"PodstUrlopSt0", 0, 0},
    {L"PodstUrlopSt3", 0, 0}, {L"PodstUrlopSt12", 0, 0}, {L"PodstUrlopZm3", 0, 0}, {L"PodstUrlopZm12", 0, 0},
    {L"LiczbaDniWynChorobowego", 0, 0}, {L"LiczbaDniZasChorobowego", 0, 0}, {L"LiczbaGodzinUrlopowego", '*', 0},
    {L"LiczbaDniUrlopowego", 0, 0}, {L"RozliczaECP", 0, 0}, {L"RozliczaNadgodziny", 0, 0},
    {L"RozliczaAkordy", 0, 0}, {L"RozliczaProwizje", 0, 0}, {L"RozliczaNalPotr", 0, 0}, {L"StatDniChoroby", 0, 0},
    {L"StatDniUrlWyp", 0, 0}, {L"StatDniUrlMac", 0, 0}, {L"StatDniUrlWych", 0, 0}, {L"StatDniUrlBezpl", 0, 0},
    {L"StatDniZwolnOkolPl", 0, 0}, {L"StatDniZwolnPl", 0, 0}, {L"StatDniOpiekiNadDzieckiem", 0, 0},
    {L"StatDniOpieki", 0, 0}, {L"StatDniNieobUspPl", 0, 0}, {L"StatDniNieobNieusp", 0, 0},
    {L"StatDniNieobUspNiepl", 0, 0}, {L"StatDniPoszPracy", 0, 0}, {L"StatDniSluzby", 0, 0},
    {L"StatDniZwolnZeSwiadPracy", 0, 0}, {L"StatDniMiesiaca", 0, 0}, {L"StatDniDoPrzepr", 0, 0},
    {L"StatDniPrzepr", 0, 0}, {L"StatGodzDoPrzepr", '*', 0}, {L"StatGodzPrzepr", '*', 0},
    {L"StatGodzNadlDoWyplPierwsze", '+', 203}, {L"StatGodzNadlDoWyplKolejne", '+', 204},
    {L"StatGodzNadlWolne", '+', 240}, {L"StatGodzNadlSwieta", '+', 241}, {L"StatGodzNadlNoc", '*', 0},
    {L"StatGodzNadlDoRozl", '*', 0}, {L"StatGodzAbsDoPotr", '*', 0}, {L"StatGodzAbsDoRozl", '*', 0},
    {L"StatGodzNoc", '*', 0}, {L"StatGodzBilansDoRozl", '*', 0}, {L"BudzetMacPodstEmRe", 0, 0},
    {L"BudzetMacEmer", 0, 0}, {L"BudzetMacRent", 0, 0}, {L"BudzetWychPodstEmRe", 0, 0},
    {L"BudzetWychPodstZdr", 0, 0}, {L"BudzetWychEmer", 0, 0}, {L"BudzetWychRent", 0, 0},
    {L"BudzetWychZdr", 0, 0}, {L"ZusZasChor", 0, 0}, {L"ZusZasOp", 0, 0}, {L"ZusZasMac", 0, 0},
};
static_assert(std::size(kEntries) == 105);

// A prefix and a name as one column name, made without allocating.
class ColumnName {
 public:
  ColumnName(std::wstring_view prefix, std::wstring_view name) {
    if (prefix.size() + name.size() < std::size(small_)) {
      std::wmemcpy(small_, prefix.data(), prefix.size());
      std::wmemcpy(small_ + prefix.size(), name.data(), name.size());
      small_[prefix.size() + name.size()] = L'\0';
    } else {
      big_.assign(prefix).append(name);
      p_ = big_.c_str();
    }
  }
  ColumnName(const ColumnName&) = delete;
  ColumnName& operator=(const ColumnName&) = delete;
  operator const wchar_t*() const { return p_; }

 private:
  wchar_t small_[64];
  std::wstring big_;
  const wchar_t* p_ = small_;
};

LONG DayOfMonth(DATE d) {
  com::DateParts p;
  return com::parts_from_date(d, &p) ? p.day : 0;
}

bool FlagSet(db::Recordset* rs, const wchar_t* column) {
  const Variant v = ReadRecordsetVariant(rs, column);
  return !v.is_empty_or_null() && v.to_long() != 0;
}

}  // namespace

HRESULT CCoWyplataPQV::WriteAmountComments(const wchar_t* name, LONG durationFlag) {
  return com::guard([&]() -> HRESULT {
    trace_.AddAttributeString(L"Nazwa", name);
    Variant v;
    HRESULT hr = GetFieldVariant(ColumnName(L"wyp_", name), &v, kSetWyplata);
    if (FAILED(hr)) return hr;
    switch (v.vt) {
      case VT_I4:
        if (durationFlag & 1)
          trace_.AddAttributeDuration(L"Wartosc", v.lVal);
        else
          trace_.AddAttributeLong(L"Wartosc", v.lVal);
        break;
      case VT_CY: trace_.AddAttributeCurrency(L"Wartosc", v.cyVal); break;
      case VT_DATE: trace_.AddAttributeDate(L"Wartosc", v.date); break;
      case VT_BSTR: trace_.AddAttributeString(L"Wartosc", v.bstrVal ? v.bstrVal : L""); break;
      case VT_BOOL: trace_.AddAttributeBool(L"Wartosc", v.boolVal != VARIANT_FALSE); break;
      default: break;
    }
    const std::wstring_view column(name);
    auto commented = [&](const KOMENTARZ_KWOTA& c) { return c.column == column; };
    if (std::none_of(gen_.amountComments.begin(), gen_.amountComments.end(), commented)) {
      trace_.AddElement(L"ElementWyplaty");
      return S_OK;
    }
    trace_.StartElement(L"ElementWyplaty");
    trace_.StartElement(L"KomentarzeEW");
    for (const KOMENTARZ_KWOTA& c : gen_.amountComments) {
      if (!commented(c)) continue;
      trace_.AddAttributeString(L"Tresc", c.text.c_str());
      if (c.value.vt == VT_CY) trace_.AddAttributeCurrency(L"Wartosc", c.value.cyVal);
      trace_.AddElement(L"Komentarz");
    }
    trace_.EndElement();
    trace_.EndElement();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::WriteComponentDescription(LONG id) {
  return com::guard([&]() -> HRESULT {
    CBroRsPosKeeper keepComponents(components_.get(), 0);
    CBroRsPosKeeper keepAbsences(absences_.get(), 0);
    HRESULT hr = FindInRs(components_.get(), L"sp_Id", Variant(int32_t{id}));
    if (FAILED(hr)) return hr;
    db::Recordset* sp = components_.get();
    absences_->Filter(Variant(L"spa_IdSkladnika=" + VariantToTraceText(Variant(int32_t{id}))));  // to_wstring would go through printf
    for (const wchar_t* text : {L"Nazwa", L"NazwaNaWydruku", L"Opis"})
      trace_.AddAttributeString(text, ReadRecordsetText(sp, ColumnName(L"sp_", text)).c_str());
    trace_.AddAttributeBool(L"Aktywny", FlagSet(sp, L"sp_Aktywny"));
    trace_.AddAttributeLong(L"Typ", ReadRecordsetLong(sp, L"sp_Typ"));
    trace_.AddAttributeLong(L"Rodzaj", ReadRecordsetLong(sp, L"sp_Rodzaj"));
    trace_.AddAttributeBool(L"Opodatkowany", FlagSet(sp, L"sp_Opodatkowany"));
    trace_.AddAttributeBool(L"IgnorujDzienDatUmowy", FlagSet(sp, L"sp_IgnorujDzienDatUmowy"));
    trace_.AddAttributeLong(L"PlatnyPrzez", ReadRecordsetLong(sp, L"sp_PlatnyPrzez"));
    trace_.AddAttributeLong(L"Cykl", ReadRecordsetLong(sp, L"sp_Cykl"));
    for (const wchar_t* flag : {L"DoPodstEmRe", L"DoPodstChWy", L"DoPodstZdr", L"DoKwotyChor", L"DoKwotyUrl",
                                L"UwzglNadgodziny", L"UwzglNocne", L"DoPodstJub", L"PrawaAutorskie"})
      trace_.AddAttributeBool(flag, FlagSet(sp, ColumnName(L"sp_", flag)));
    trace_.AddAttributeLong(L"Zmiennosc", ReadRecordsetLong(sp, L"sp_Zmiennosc"));
    trace_.AddAttributeBool(L"WartoscZero", FlagSet(sp, L"sp_WartoscZero"));
    trace_.AddAttributeBool(L"AutoPotracenie", FlagSet(sp, L"sp_AutoPotracenie"));
    trace_.StartElement(L"SkladnikDefinicja");
    db::Recordset* a = absences_.get();
    if (!(a->BOF() && a->EndOfFile()))
      for (a->MoveFirst(); !a->EndOfFile(); a->MoveNext()) {
        trace_.AddAttributeLong(L"TypAbsencji", ReadRecordsetLong(a, L"spa_TypAbsencji"));
        for (const wchar_t* flag : {L"Pomniejszaj", L"UwzglPodstEmRe", L"UwzglPodstChWy", L"UwzglKwotaChor",
                                    L"UwzglPodstZdr"})
          trace_.AddAttributeBool(flag, FlagSet(a, ColumnName(L"spa_", flag)));
        trace_.AddElement(L"SkladnikDefinicjaAbsencja");
      }
    trace_.EndElement();
    keepComponents.Restore();
    keepAbsences.Restore();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::WriteComponentRows(LONG set) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rows = GetRecordset(set);
    if (rows->BOF() && rows->EndOfFile()) return S_OK;
    varimo::RsPosition keep(rows.get(), false);
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      db::Recordset* r = rows.get();
      const std::wstring name = ReadRecordsetText(r, L"wyps_Nazwa");
      trace_.AddAttributeString(L"Nazwa", name.c_str());
      for (const wchar_t* amount : {L"WartoscNom", L"WartoscFin", L"KwotaDoChor", L"KwotaDoUrl", L"KwotaEmRe",
                                    L"KwotaChWy", L"KwotaZdr"})
        trace_.AddAttributeCurrency(amount, ReadRecordsetCurrency(r, ColumnName(L"wyps_", amount)));
      trace_.AddAttributeLong(L"Typ", ReadRecordsetLong(r, L"wyps_Typ"));
      const Variant taxable = ReadRecordsetVariant(r, L"wyps_Opodatkowany");
      trace_.AddAttributeBool(L"Opodatkowany", taxable.vt == VT_BOOL && taxable.boolVal == VARIANT_TRUE);
      trace_.StartElement(L"SkladnikWWyplacie");
      const LONG id = ReadRecordsetLong(r, L"wyps_IdSkladnika");
      HRESULT hr = WriteComponentDescription(id);
      if (FAILED(hr)) return hr;
      bool open = false;
      for (const KOMENTARZ_SP& c : comments_) {
        // A comment belongs by its component, or else by the row's name.
        const bool belongs = c.componentId == id || (!c.title.empty() && c.title == name);
        if (!belongs) continue;
        if (!open) trace_.StartElement(L"KomentarzeSW"), open = true;
        trace_.AddAttributeString(L"Tresc", c.text.c_str());
        trace_.AddAttributeString(L"Wartosc", VariantToTraceText(c.value).c_str());
        trace_.AddElement(L"Komentarz");
      }
      if (open) trace_.EndElement();
      trace_.EndElement();
    }
    keep.Restore();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::WriteCalculationTrace() {
  return com::guard([&]() -> HRESULT {
    constexpr LONG g = kGenRegister;
    const LONG D = DayOfMonth(keys_.monthLast);
    trace_.StartElement(L"DaneWyliczone");
    CY base = registers_.Currency(74, g);
    if (base.int64 == 0) base = registers_.Currency(75, g);
    CY daily{};
    com::throw_if_failed(BroDivRound64C(base, CY{30 * 10000}, &daily, 4));
    trace_.AddAttributeCurrency(L"Podstawa", base);
    trace_.AddAttributeCurrency(L"PodstawaDzienna", daily);
    trace_.StartElement(L"PodstawaChor");
    for (LONG m = 12; m >= 1; --m) {
      trace_.AddAttributeLong(L"McyWstecz", m);
      trace_.AddAttributeCurrency(L"Wartosc", gen_.sickMonths[static_cast<size_t>(m - 1)]);
      trace_.AddElement(L"KwotaChorZMiesiaca");
    }
    trace_.EndElement();
    for (auto [name, slot] : {std::pair{L"KwotaStale0", 76}, {L"KwotaStale3", 77}, {L"KwotaStale12", 78},
                              {L"KwotaZmienne3", 79}, {L"KwotaZmienne12", 80}})
      trace_.AddAttributeCurrency(name, registers_.Currency(slot, g));
    trace_.StartElement(L"PodstawaUrl");
    for (LONG m = 12; m >= 1; --m) {
      const HolidayBaseMonth& h = gen_.holidayMonths[static_cast<size_t>(m - 1)];
      trace_.AddAttributeLong(L"McyWstecz", m);
      trace_.AddAttributeCurrency(L"WartoscSklStalych", h.fixedAmount);
      trace_.AddAttributeCurrency(L"WartoscSklZmiennych", h.variableAmount);
      trace_.AddAttributeDuration(L"Godziny", h.minutes);
      trace_.AddElement(L"KwotaUrlZMiesiaca");
    }
    trace_.EndElement();
    trace_.StartElement(L"SkladnikoDni");
    for (size_t k = 0; k < gen_set_.ids.size(); ++k) {
      std::wstring name;
      {
        CBroRsPosKeeper keep(components_.get(), 0);
        if (FindInRs(components_.get(), L"sp_Id", Variant(int32_t{gen_set_.ids[k]})) != S_OK) continue;
        name = ReadRecordsetText(components_.get(), L"sp_Nazwa");
      }
      for (LONG d = 1; d <= D && d <= kDaysInTable; ++d) {
        const SPD_INFO& e = gen_set_.entries[k * kDaysInTable + static_cast<size_t>(d - 1)];
        trace_.AddAttributeString(L"Skladnik", name.c_str());
        trace_.AddAttributeLong(L"Dzien", d);
        const std::pair<const wchar_t*, CY> values[] = {
            {L"WartoscWyliczona", e.computed}, {L"WartoscNom", e.nominal},      {L"StawkaGodzinowa", e.hourlyRate},
            {L"StawkaNocna", e.nightRate},      {L"PotrChor", e.sickReduction}, {L"PotrUrl", e.leaveReduction},
            {L"WartoscZwiekszenie", e.valueInc}, {L"WartoscZmniejszenie", e.valueDec},
            {L"EmReZwiekszenie", e.emReInc},    {L"EmReZmniejszenie", e.emReDec}, {L"ChWyZwiekszenie", e.chWyInc},
            {L"ChWyZmniejszenie", e.chWyDec},   {L"KwotaChZwiekszenie", e.sickInc},
            {L"KwotaChZmniejszenie", e.sickDec}, {L"Nocne", e.night},            {L"Nadliczbowe", e.overtime}};
        for (const auto& [attribute, value] : values) trace_.AddAttributeCurrency(attribute, value);
        trace_.AddElement(L"SkladnikoDzien");
      }
    }
    trace_.EndElement();
    trace_.EndElement();

    trace_.AddAttributeLong(L"DniWMiesiacu", D);
    trace_.StartElement(L"DaneECP");
    trace_.StartElement(L"DniECP");
    const LONG L = registers_.Long(201, g) * 60;
    for (LONG d = 1; d <= D && d <= kDaysInTable; ++d) {
      const EcpDay& e = gen_.ecpDays[static_cast<size_t>(d - 1)];
      trace_.AddAttributeLong(L"Dzien", d);
      trace_.AddAttributeLong(L"TypDniaWgKalendarza", e.dayType);
      for (auto [name, minutes] : {std::pair{L"MinutyDoPrzepr", e.norm}, {L"MinutyDoPrzeprNocne", e.nightNorm},
                                   {L"MinutyPrzepr", e.worked}, {L"MinutyPrzeprNocne", e.nightWorked}})
        trace_.AddAttributeDuration(name, minutes);
      if (e.dayType == 2) trace_.AddAttributeDuration(L"MinutyPrzeprNadliczboweSwieta", e.overtime);
      if (e.dayType == 1) trace_.AddAttributeDuration(L"MinutyPrzeprNadliczboweWolne", e.overtime);
      if (e.dayType == 0) {
        trace_.AddAttributeDuration(L"MinutyPrzeprNadliczbowePlatnePierwsze", std::min(e.overtime, L));
        trace_.AddAttributeDuration(L"MinutyPrzeprNadliczbowePlatneKolejne", e.overtime > L ? e.overtime - L : 0);
      }
      for (auto [name, minutes] : {std::pair{L"MinutyPrzeprNadliczbowePlatneNocne", e.nightOvertime},
                                   {L"MinutyPrzeprNadliczboweDoRozl", e.overtimeToSettle},
                                   {L"MinutyPrzeprAbsencjeDoPotr", e.absenceToDeduct},
                                   {L"MinutyPrzeprAbsencjeDoRozl", e.absenceToSettle}})
        trace_.AddAttributeDuration(name, minutes);
      trace_.AddAttributeLong(L"TypAbsencji", e.absenceType);
      trace_.AddAttributeLong(L"AbsChorProcentNaliczania", e.sicknessPercent);
      trace_.AddAttributeBool(L"AbsChorZawodowa", e.occupational);
      trace_.AddAttributeLong(L"AbsUrlJakStale", e.holidayFixed);
      trace_.AddAttributeLong(L"AbsUrlJakZmienne", e.holidayVariable);
      trace_.AddAttributeLong(L"AbsTypSkladnika", e.absenceComponentType);
      trace_.AddAttributeCurrency(L"AbsWartosc", e.absenceValue);
      trace_.AddAttributeCurrency(L"NadgWartosc", e.overtimeValue);
      trace_.AddAttributeCurrency(L"NocneWartosc", e.nightValue);
      trace_.AddAttributeBool(L"WystapilaZmiana", e.changed);
      trace_.AddAttributeString(L"Atrybut", VariantToTraceText(e.attribute).c_str());
      trace_.AddAttributeString(L"AtrybutWspolczynnik", VariantToTraceText(e.attributeFactor).c_str());
      trace_.AddElement(L"DzienECP");
    }
    trace_.EndElement();
    if (!gen_.leaveEquivalents.empty()) {
      trace_.StartElement(L"EkwiwalentZaUrlop");
      for (const ECP_EKWIWALENT& q : gen_.leaveEquivalents) {
        trace_.AddAttributeDuration(L"Godziny", q.minutes);
        trace_.AddAttributeLong(L"JakRozliczacStale", q.fixedWay);
        trace_.AddAttributeLong(L"JakRozliczacZmienne", q.variableWay);
        trace_.AddAttributeCurrency(L"PodstawaZeStalych", q.fixedBase);
        trace_.AddAttributeCurrency(L"PodstawaZeZmiennych", q.variableBase);
        trace_.AddAttributeCurrency(L"Wartosc", q.value);
        trace_.AddElement(L"EkwiwalentZaUrlopPozycja");
      }
      trace_.EndElement();
    }
    trace_.EndElement();

    trace_.StartElement(L"SkladnikiWWyplacie");
    for (LONG set : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane, kSetSkladnikiTyp2})
      com::throw_if_failed(WriteComponentRows(set));
    trace_.EndElement();

    trace_.StartElement(L"ElementyWyplaty");
    for (const Entry& e : kEntries) {
      if (e.kind == '+') {
        trace_.AddAttributeString(L"Nazwa", e.name);
        trace_.AddAttributeDuration(L"Wartosc", registers_.Long(e.slot, g));
        trace_.AddElement(L"ElementWyplaty");
        continue;
      }
      com::throw_if_failed(WriteAmountComments(e.name, e.kind == '*' ? 1 : 0));
    }
    trace_.EndElement();
    com::throw_if_failed(trace_.Finish());
    auto text = trace_.GetText();
    return PutFieldVariant(L"wyp_Sledz", Variant(text ? std::wstring_view(*text) : std::wstring_view()), kSetWyplata);
  });
}

}  // namespace payout
