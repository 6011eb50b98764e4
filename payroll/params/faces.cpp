#include "payroll/params/faces.h"

#include "base/object/rights.h"
#include "payroll/components/probes.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::params {

using com::ComPtr;
using com::Variant;

namespace {

// The salary constants, whose lists a failed save gives back to the service.
const wchar_t* const* constant_names() {
  static const wchar_t* names[std::size(kSalaryConstants)];
  for (size_t i = 0; i < std::size(kSalaryConstants); ++i) names[i] = kSalaryConstants[i].name;
  return names;
}

}  // namespace

HRESULT CQVAParametryPavento::RefuseWhileExists(bool billsToo, const wchar_t* text) {
  ComPtr<db::Connection> c = qva::ObjectConnection(qva_object());
  bool exists = false;
  HRESULT hr = billsToo ? AnyPayoutOrBillExists(c.get(), &exists) : AnyPayoutExists(c.get(), &exists);
  if (FAILED(hr)) return hr;
  return exists ? com::set_error_info(PQV_E_PUTREFUSED, text, qva_iid()) : S_OK;
}

HRESULT CQVAParametryPavento::put_RokStartu(VARIANT value) {
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = RefuseWhileExists(true, L"Istnieją wypłaty lub rachunki, nie można zmienić roku rozpoczęcia pracy.");
    if (hr != S_OK) return hr;
    return PutColumn(L"gp_RokStartu", value);
  });
}

HRESULT CQVAParametryPavento::put_McPierwszejWyplaty(VARIANT value) {
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = RefuseWhileExists(false, kFirstPayoutMonthLockedText);
    if (hr != S_OK) return hr;
    // The first of the given month at 00:00, as UstawMiesiacPierwszejWyplaty writes it.
    Variant given, date;
    com::DateParts p;
    if (FAILED(VariantCopyInd(&given, &value)) || given.is_empty_or_null() ||
        FAILED(VariantChangeType(&date, &given, 0, VT_DATE)) ||
        !com::parts_from_date(static_cast<const VARIANT&>(date).date, &p) || p.year < 1900)
      return com::set_error_info(E_INVALIDARG, L"Miesiąc pierwszej wypłaty musi być datą od roku 1900.", qva_iid());
    DATE first = 0;
    if (!com::date_from_parts(p.year, p.month, 1, 0, 0, 0, &first)) return E_INVALIDARG;
    return PutColumn(L"gp_McPierwszejWyplaty", Variant::from_date(first));
  });
}

HRESULT CQVAParametryPavento::put_OgraniczenieSklZdrOdZalNaPodatek(VARIANT value) {
  return qva::entry(*this, [&]() -> HRESULT {
    ComPtr<IUnknown> host;
    HRESULT hr = GetHostInstance(host.put());
    if (FAILED(hr)) return hr;
    if (!host) return E_POINTER;
    ComPtr<IPtxInstance> instance;
    hr = host->QueryInterface(IID_IPtxInstance, instance.put_void());
    if (hr == E_NOINTERFACE) return E_POINTER;
    if (FAILED(hr)) return hr;
    // The host's text of the refusal, else the message table's of the code.
    if (QueryOperationAllowed(instance.get(), 181) < 0) return qva::ReportError(qva_iid(), nullptr, PQV_E_PUTREFUSED);
    return PutColumn(L"gp_OgraniczenieSklZdrOdZalNaPodatek", value);
  });
}

HRESULT CQVAStalePlacowe::Save() {
  return SaveWithRates(std::span<const wchar_t* const>(constant_names(), std::size(kSalaryConstants)));
}

const qva::Table<CQVAParametryECP>& CQVAParametryECP::dispatch_table(std::type_identity<QVA::ParametryECP>) {
  using T = CQVAParametryECP;
  using I = QVA::ParametryECP;
  static const qva::Table<T> table{
      qva::ObiektMembers<T>(),
      {
       qva::member<T>(L"NocneProcent", 22, qva::get, &I::get_NocneProcent),
       qva::member<T>(L"NocneProcent", 22, qva::put, &I::put_NocneProcent),
       qva::member<T>(L"NocneJak", 24, qva::get, &I::get_NocneJak),
       qva::member<T>(L"NocneJak", 24, qva::put, &I::put_NocneJak),
       qva::member<T>(L"NadliczboweProcent", 26, qva::get, &I::get_NadliczboweProcent),
       qva::member<T>(L"NadliczboweProcent", 26, qva::put, &I::put_NadliczboweProcent),
       qva::member<T>(L"NadliczboweNocneProcent", 28, qva::get, &I::get_NadliczboweNocneProcent),
       qva::member<T>(L"NadliczboweNocneProcent", 28, qva::put, &I::put_NadliczboweNocneProcent),
       qva::member<T>(L"NadliczboweWolneProcent", 30, qva::get, &I::get_NadliczboweWolneProcent),
       qva::member<T>(L"NadliczboweWolneProcent", 30, qva::put, &I::put_NadliczboweWolneProcent),
       qva::member<T>(L"NadliczboweSwiateczneProcent", 32, qva::get, &I::get_NadliczboweSwiateczneProcent),
       qva::member<T>(L"NadliczboweSwiateczneProcent", 32, qva::put, &I::put_NadliczboweSwiateczneProcent),
       qva::member<T>(L"NadliczboweWolneJak", 34, qva::get, &I::get_NadliczboweWolneJak),
       qva::member<T>(L"NadliczboweWolneJak", 34, qva::put, &I::put_NadliczboweWolneJak),
       qva::member<T>(L"NadliczboweSwiateczneJak", 36, qva::get, &I::get_NadliczboweSwiateczneJak),
       qva::member<T>(L"NadliczboweSwiateczneJak", 36, qva::put, &I::put_NadliczboweSwiateczneJak),
       qva::member<T>(L"NadliczboweSkladnik", 38, qva::get, &I::get_NadliczboweSkladnik),
       qva::member<T>(L"NadliczboweSkladnik", 38, qva::put, &I::put_NadliczboweSkladnik),
       qva::member<T>(L"DniWolneDoUrlopowego", 40, qva::get, &I::get_DniWolneDoUrlopowego),
       qva::member<T>(L"DniWolneDoUrlopowego", 40, qva::put, &I::put_DniWolneDoUrlopowego),
       qva::member<T>(L"PotracenieChor", 42, qva::get, &I::get_PotracenieChor),
       qva::member<T>(L"PotracenieChor", 42, qva::put, &I::put_PotracenieChor),
       qva::member<T>(L"ZaokrZasilkow", 44, qva::get, &I::get_ZaokrZasilkow),
       qva::member<T>(L"ZaokrZasilkow", 44, qva::put, &I::put_ZaokrZasilkow),
       qva::member<T>(L"ZaokrWynChor", 46, qva::get, &I::get_ZaokrWynChor),
       qva::member<T>(L"ZaokrWynChor", 46, qva::put, &I::put_ZaokrWynChor),
       qva::member<T>(L"LiczbaDniWynChor", 48, qva::get, &I::get_LiczbaDniWynChor),
       qva::member<T>(L"LiczbaDniWynChor", 48, qva::put, &I::put_LiczbaDniWynChor),
       qva::member<T>(L"NadliczboweGodziny", 50, qva::get, &I::get_NadliczboweGodziny),
       qva::member<T>(L"NadliczboweGodziny", 50, qva::put, &I::put_NadliczboweGodziny),
       qva::member<T>(L"NadliczbowePierwszeProcent", 52, qva::get, &I::get_NadliczbowePierwszeProcent),
       qva::member<T>(L"NadliczbowePierwszeProcent", 52, qva::put, &I::put_NadliczbowePierwszeProcent),
       qva::member<T>(L"GodzinyPonadwymiarowe", 54, qva::get, &I::get_GodzinyPonadwymiarowe),
       qva::member<T>(L"GodzinyPonadwymiarowe", 54, qva::put, &I::put_GodzinyPonadwymiarowe),
       qva::member<T>(L"WiekPracDniWynChorPoLatach", 56, qva::get, &I::get_WiekPracDniWynChorPoLatach),
       qva::member<T>(L"WiekPracDniWynChorPoLatach", 56, qva::put, &I::put_WiekPracDniWynChorPoLatach),
       qva::member<T>(L"LiczbaDniWynChorPoLatach", 58, qva::get, &I::get_LiczbaDniWynChorPoLatach),
       qva::member<T>(L"LiczbaDniWynChorPoLatach", 58, qva::put, &I::put_LiczbaDniWynChorPoLatach),
       qva::member<T>(L"ZerujWynGdyMcNieobecnosci", 60, qva::get, &I::get_ZerujWynGdyMcNieobecnosci),
       qva::member<T>(L"ZerujWynGdyMcNieobecnosci", 60, qva::put, &I::put_ZerujWynGdyMcNieobecnosci),
       qva::member<T>(L"UzupPrzeprDzien", 62, qva::get, &I::get_UzupPrzeprDzien),
       qva::member<T>(L"UzupPrzeprDzien", 62, qva::put, &I::put_UzupPrzeprDzien)},
      qva::StaticTailMembers<T>()};
  return table;
}

const qva::Table<CQVAParametryECP>& CQVAParametryECP::dispatch_table(std::type_identity<QVA::Obiekt2>) {
  static const qva::Table<CQVAParametryECP> table{qva::Obiekt2Members<CQVAParametryECP>()};
  return table;
}

const qva::Table<CQVAParametryPavento>& CQVAParametryPavento::dispatch_table(std::type_identity<QVA::ParametryPavento>) {
  using T = CQVAParametryPavento;
  using I = QVA::ParametryPavento;
  static const qva::Table<T> table{
      qva::ObiektMembers<T>(),
      {
       qva::member<T>(L"RokStartu", 22, qva::get, &I::get_RokStartu),
       qva::member<T>(L"RokStartu", 22, qva::put, &I::put_RokStartu),
       qva::member<T>(L"McPierwszejWyplaty", 24, qva::get, &I::get_McPierwszejWyplaty),
       qva::member<T>(L"McPierwszejWyplaty", 24, qva::put, &I::put_McPierwszejWyplaty),
       qva::member<T>(L"ZasilkiWyplaca", 26, qva::get, &I::get_ZasilkiWyplaca),
       qva::member<T>(L"ZasilkiWyplaca", 26, qva::put, &I::put_ZasilkiWyplaca),
       qva::member<T>(L"DzienPrzekazaniaSkladek", 28, qva::get, &I::get_DzienPrzekazaniaSkladek),
       qva::member<T>(L"DzienPrzekazaniaSkladek", 28, qva::put, &I::put_DzienPrzekazaniaSkladek),
       qva::member<T>(L"Rezerwa1", 30, qva::get, &I::get_Rezerwa1),
       qva::member<T>(L"Rezerwa1", 30, qva::put, &I::put_Rezerwa1),
       qva::member<T>(L"Rezerwa2", 32, qva::get, &I::get_Rezerwa2),
       qva::member<T>(L"Rezerwa2", 32, qva::put, &I::put_Rezerwa2),
       qva::member<T>(L"BlokujOperBankoweWMerkanie", 34, qva::get, &I::get_BlokujOperBankoweWMerkanie),
       qva::member<T>(L"BlokujOperBankoweWMerkanie", 34, qva::put, &I::put_BlokujOperBankoweWMerkanie),
       qva::member<T>(L"PrzeliczajSkladkiZUS", 36, qva::get, &I::get_PrzeliczajSkladkiZUS),
       qva::member<T>(L"PrzeliczajSkladkiZUS", 36, qva::put, &I::put_PrzeliczajSkladkiZUS),
       qva::member<T>(L"MiesSkladStale", 38, qva::get, &I::get_MiesSkladStale),
       qva::member<T>(L"MiesSkladStale", 38, qva::put, &I::put_MiesSkladStale),
       qva::member<T>(L"MiesSkladZmienne", 40, qva::get, &I::get_MiesSkladZmienne),
       qva::member<T>(L"MiesSkladZmienne", 40, qva::put, &I::put_MiesSkladZmienne),
       qva::member<T>(L"DofinansowanieSkladek", 42, qva::get, &I::get_DofinansowanieSkladek),
       qva::member<T>(L"DofinansowanieSkladek", 42, qva::put, &I::put_DofinansowanieSkladek),
       qva::member<T>(L"ZaokraglanieSkladkiZdr", 44, qva::get, &I::get_ZaokraglanieSkladkiZdr),
       qva::member<T>(L"ZaokraglanieSkladkiZdr", 44, qva::put, &I::put_ZaokraglanieSkladkiZdr),
       qva::member<T>(L"WysylajNrDowodu", 46, qva::get, &I::get_WysylajNrDowodu),
       qva::member<T>(L"WysylajNrDowodu", 46, qva::put, &I::put_WysylajNrDowodu),
       qva::member<T>(L"LiczbaUbezpieczonych", 48, qva::get, &I::get_LiczbaUbezpieczonych),
       qva::member<T>(L"LiczbaUbezpieczonych", 48, qva::put, &I::put_LiczbaUbezpieczonych),
       qva::member<T>(L"NaliczajNieobecnosciPlatne", 50, qva::get, &I::get_NaliczajNieobecnosciPlatne),
       qva::member<T>(L"NaliczajNieobecnosciPlatne", 50, qva::put, &I::put_NaliczajNieobecnosciPlatne),
       qva::member<T>(L"WersjaPlatnika", 52, qva::get, &I::get_WersjaPlatnika),
       qva::member<T>(L"WersjaPlatnika", 52, qva::put, &I::put_WersjaPlatnika),
       qva::member<T>(L"UwzgledniajKosztyIUlge", 54, qva::get, &I::get_UwzgledniajKosztyIUlge),
       qva::member<T>(L"UwzgledniajKosztyIUlge", 54, qva::put, &I::put_UwzgledniajKosztyIUlge),
       qva::member<T>(L"NieUwzglUlgPodPoZwoln", 56, qva::get, &I::get_NieUwzglUlgPodPoZwoln),
       qva::member<T>(L"NieUwzglUlgPodPoZwoln", 56, qva::put, &I::put_NieUwzglUlgPodPoZwoln),
       qva::member<T>(L"KosztyIPodOdZasRachunki", 58, qva::get, &I::get_KosztyIPodOdZasRachunki),
       qva::member<T>(L"KosztyIPodOdZasRachunki", 58, qva::put, &I::put_KosztyIPodOdZasRachunki),
       qva::member<T>(L"RodzajUbezpieczenia", 60, qva::get, &I::get_RodzajUbezpieczenia),
       qva::member<T>(L"RodzajUbezpieczenia", 60, qva::put, &I::put_RodzajUbezpieczenia),
       qva::member<T>(L"BlokujWydrukUjemnejWyplaty", 62, qva::get, &I::get_BlokujWydrukUjemnejWyplaty),
       qva::member<T>(L"BlokujWydrukUjemnejWyplaty", 62, qva::put, &I::put_BlokujWydrukUjemnejWyplaty),
       qva::member<T>(L"OgraniczenieSklZdrOdZalNaPodatek", 64, qva::get, &I::get_OgraniczenieSklZdrOdZalNaPodatek),
       qva::member<T>(L"OgraniczenieSklZdrOdZalNaPodatek", 64, qva::put, &I::put_OgraniczenieSklZdrOdZalNaPodatek)},
      qva::StaticTailMembers<T>()};
  return table;
}

const qva::Table<CQVAParametryPavento>& CQVAParametryPavento::dispatch_table(std::type_identity<QVA::Obiekt2>) {
  static const qva::Table<CQVAParametryPavento> table{qva::Obiekt2Members<CQVAParametryPavento>()};
  return table;
}

const qva::Table<CQVAStalePlacowe>& CQVAStalePlacowe::dispatch_table(std::type_identity<QVA::StalePlacowe>) {
  using T = CQVAStalePlacowe;
  using I = QVA::StalePlacowe;
  static const qva::Table<T> table{
      qva::ObiektMembers<T>(),
      {
       qva::member<T>(L"PlacaMinimalna", 22, qva::get, &I::get_PlacaMinimalna),
       qva::member<T>(L"PlacaMinimalna", 22, qva::put, &I::put_PlacaMinimalna),
       qva::member<T>(L"SredniaPensjaPodstawowa", 24, qva::get, &I::get_SredniaPensjaPodstawowa),
       qva::member<T>(L"SredniaPensjaPodstawowa", 24, qva::put, &I::put_SredniaPensjaPodstawowa),
       qva::member<T>(L"PrzecietneWynagrodzenie", 26, qva::get, &I::get_PrzecietneWynagrodzenie),
       qva::member<T>(L"PrzecietneWynagrodzenie", 26, qva::put, &I::put_PrzecietneWynagrodzenie),
       qva::member<T>(L"OdpisZFSS", 28, qva::get, &I::get_OdpisZFSS),
       qva::member<T>(L"OdpisZFSS", 28, qva::put, &I::put_OdpisZFSS),
       qva::member<T>(L"ZasilekPielegnacyjny", 30, qva::get, &I::get_ZasilekPielegnacyjny),
       qva::member<T>(L"ZasilekPielegnacyjny", 30, qva::put, &I::put_ZasilekPielegnacyjny),
       qva::member<T>(L"SwiadczeniePielegnacyjne", 32, qva::get, &I::get_SwiadczeniePielegnacyjne),
       qva::member<T>(L"SwiadczeniePielegnacyjne", 32, qva::put, &I::put_SwiadczeniePielegnacyjne),
       qva::member<T>(L"WynagrodzeniePlatnikaZasilki", 34, qva::get, &I::get_WynagrodzeniePlatnikaZasilki),
       qva::member<T>(L"WynagrodzeniePlatnikaZasilki", 34, qva::put, &I::put_WynagrodzeniePlatnikaZasilki),
       qva::member<T>(L"WynagrodzeniePlatnikaZaliczki", 36, qva::get, &I::get_WynagrodzeniePlatnikaZaliczki),
       qva::member<T>(L"WynagrodzeniePlatnikaZaliczki", 36, qva::put, &I::put_WynagrodzeniePlatnikaZaliczki),
       qva::member<T>(L"WspolczynnikEkwiwalentu", 38, qva::get, &I::get_WspolczynnikEkwiwalentu),
       qva::member<T>(L"WspolczynnikEkwiwalentu", 38, qva::put, &I::put_WspolczynnikEkwiwalentu),
       qva::member<T>(L"WynagrodzenieUcznia1", 40, qva::get, &I::get_WynagrodzenieUcznia1),
       qva::member<T>(L"WynagrodzenieUcznia1", 40, qva::put, &I::put_WynagrodzenieUcznia1),
       qva::member<T>(L"WynagrodzenieUcznia2", 42, qva::get, &I::get_WynagrodzenieUcznia2),
       qva::member<T>(L"WynagrodzenieUcznia2", 42, qva::put, &I::put_WynagrodzenieUcznia2),
       qva::member<T>(L"WynagrodzenieUcznia3", 44, qva::get, &I::get_WynagrodzenieUcznia3),
       qva::member<T>(L"WynagrodzenieUcznia3", 44, qva::put, &I::put_WynagrodzenieUcznia3),
       qva::member<T>(L"NieUzupPodstChorUcznia", 46, qva::get, &I::get_NieUzupPodstChorUcznia),
       qva::member<T>(L"NieUzupPodstChorUcznia", 46, qva::put, &I::put_NieUzupPodstChorUcznia),
       qva::member<T>(L"SwiadczenieRodzicielskie", 48, qva::get, &I::get_SwiadczenieRodzicielskie),
       qva::member<T>(L"SwiadczenieRodzicielskie", 48, qva::put, &I::put_SwiadczenieRodzicielskie),
       qva::member<T>(L"MinimalnaStawkaGodzinowa", 50, qva::get, &I::get_MinimalnaStawkaGodzinowa),
       qva::member<T>(L"MinimalnaStawkaGodzinowa", 50, qva::put, &I::put_MinimalnaStawkaGodzinowa),
       qva::member<T>(L"KwotaEmeryturyMinimalnej", 52, qva::get, &I::get_KwotaEmeryturyMinimalnej),
       qva::member<T>(L"KwotaEmeryturyMinimalnej", 52, qva::put, &I::put_KwotaEmeryturyMinimalnej),
       qva::member<T>(L"KwotaWolnaAlimentacyjne", 54, qva::get, &I::get_KwotaWolnaAlimentacyjne),
       qva::member<T>(L"KwotaWolnaAlimentacyjne", 54, qva::put, &I::put_KwotaWolnaAlimentacyjne),
       qva::member<T>(L"KwotaWolnaInne", 56, qva::get, &I::get_KwotaWolnaInne),
       qva::member<T>(L"KwotaWolnaInne", 56, qva::put, &I::put_KwotaWolnaInne)},
      qva::StaticTailMembers<T>(),
      {
       qva::member<T>(L"MinimalnaStawkaGodzinowa2", 65, qva::get, &I::get_MinimalnaStawkaGodzinowa2),
       qva::member<T>(L"MinimalnaStawkaGodzinowa2", 65, qva::put, &I::put_MinimalnaStawkaGodzinowa2)}};
  return table;
}

const qva::Table<CQVAStalePlacowe>& CQVAStalePlacowe::dispatch_table(std::type_identity<QVA::Obiekt2>) {
  static const qva::Table<CQVAStalePlacowe> table{qva::Obiekt2Members<CQVAStalePlacowe>()};
  return table;
}

const qva::Table<CQVADaneWdrozeniowe>& CQVADaneWdrozeniowe::dispatch_table(std::type_identity<QVA::DaneWdrozeniowe>) {
  using T = CQVADaneWdrozeniowe;
  using I = QVA::DaneWdrozeniowe;
  static const qva::Table<T> table{
      qva::ObiektMembers<T>(),
      {
       qva::member<T>(L"UstawChorobeWOstatnich3Miesiacach", 22, qva::method, &I::UstawChorobeWOstatnich3Miesiacach),
       qva::member<T>(L"PrzychodW", 23, qva::put, &I::put_PrzychodW),
       qva::member<T>(L"PrzychodW", 23, qva::get, &I::get_PrzychodW),
       qva::member<T>(L"PrzychodR", 25, qva::put, &I::put_PrzychodR),
       qva::member<T>(L"PrzychodR", 25, qva::get, &I::get_PrzychodR),
       qva::member<T>(L"Przychod", 27, qva::get, &I::get_Przychod),
       qva::member<T>(L"KUPW", 28, qva::put, &I::put_KUPW),
       qva::member<T>(L"KUPW", 28, qva::get, &I::get_KUPW),
       qva::member<T>(L"KUPR", 30, qva::put, &I::put_KUPR),
       qva::member<T>(L"KUPR", 30, qva::get, &I::get_KUPR),
       qva::member<T>(L"KUP", 32, qva::get, &I::get_KUP),
       qva::member<T>(L"ZaliczkiW", 33, qva::put, &I::put_ZaliczkiW),
       qva::member<T>(L"ZaliczkiW", 33, qva::get, &I::get_ZaliczkiW),
       qva::member<T>(L"ZaliczkiR", 35, qva::put, &I::put_ZaliczkiR),
       qva::member<T>(L"ZaliczkiR", 35, qva::get, &I::get_ZaliczkiR),
       qva::member<T>(L"Zaliczki", 37, qva::get, &I::get_Zaliczki),
       qva::member<T>(L"PodstEmReW", 38, qva::get, &I::get_PodstEmReW),
       qva::member<T>(L"PodstEmReR", 39, qva::get, &I::get_PodstEmReR),
       qva::member<T>(L"PodstEmRe", 40, qva::put, &I::put_PodstEmRe),
       qva::member<T>(L"PodstEmRe", 40, qva::get, &I::get_PodstEmRe),
       qva::member<T>(L"SklSpolW", 42, qva::put, &I::put_SklSpolW),
       qva::member<T>(L"SklSpolW", 42, qva::get, &I::get_SklSpolW),
       qva::member<T>(L"SklSpolR", 44, qva::put, &I::put_SklSpolR),
       qva::member<T>(L"SklSpolR", 44, qva::get, &I::get_SklSpolR),
       qva::member<T>(L"SklSpol", 46, qva::get, &I::get_SklSpol),
       qva::member<T>(L"SklZdrW", 47, qva::get, &I::get_SklZdrW),
       qva::member<T>(L"SklZdrR", 48, qva::get, &I::get_SklZdrR),
       qva::member<T>(L"SklZdr", 49, qva::put, &I::put_SklZdr),
       qva::member<T>(L"SklZdr", 49, qva::get, &I::get_SklZdr),
       qva::member<T>(L"SklZdr2W", 51, qva::get, &I::get_SklZdr2W),
       qva::member<T>(L"SklZdr2R", 52, qva::get, &I::get_SklZdr2R),
       qva::member<T>(L"SklZdr2", 53, qva::put, &I::put_SklZdr2),
       qva::member<T>(L"SklZdr2", 53, qva::get, &I::get_SklZdr2),
       qva::member<T>(L"DniChorobowe", 55, qva::put, &I::put_DniChorobowe),
       qva::member<T>(L"DniChorobowe", 55, qva::get, &I::get_DniChorobowe),
       qva::member<T>(L"UrlopWyp", 57, qva::put, &I::put_UrlopWyp),
       qva::member<T>(L"UrlopWyp", 57, qva::get, &I::get_UrlopWyp),
       qva::member<T>(L"ChorPodst1", 59, qva::put, &I::put_ChorPodst1),
       qva::member<T>(L"ChorPodst1", 59, qva::get, &I::get_ChorPodst1),
       qva::member<T>(L"ChorPodst2", 61, qva::put, &I::put_ChorPodst2),
       qva::member<T>(L"ChorPodst2", 61, qva::get, &I::get_ChorPodst2),
       qva::member<T>(L"ChorPodst3", 63, qva::put, &I::put_ChorPodst3),
       qva::member<T>(L"ChorPodst3", 63, qva::get, &I::get_ChorPodst3),
       qva::member<T>(L"ChorPodst4", 65, qva::put, &I::put_ChorPodst4),
       qva::member<T>(L"ChorPodst4", 65, qva::get, &I::get_ChorPodst4),
       qva::member<T>(L"ChorPodst5", 67, qva::put, &I::put_ChorPodst5),
       qva::member<T>(L"ChorPodst5", 67, qva::get, &I::get_ChorPodst5),
       qva::member<T>(L"ChorPodst6", 69, qva::put, &I::put_ChorPodst6),
       qva::member<T>(L"ChorPodst6", 69, qva::get, &I::get_ChorPodst6),
       qva::member<T>(L"ChorPodst7", 71, qva::put, &I::put_ChorPodst7),
       qva::member<T>(L"ChorPodst7", 71, qva::get, &I::get_ChorPodst7),
       qva::member<T>(L"ChorPodst8", 73, qva::put, &I::put_ChorPodst8),
       qva::member<T>(L"ChorPodst8", 73, qva::get, &I::get_ChorPodst8),
       qva::member<T>(L"ChorPodst9", 75, qva::put, &I::put_ChorPodst9),
       qva::member<T>(L"ChorPodst9", 75, qva::get, &I::get_ChorPodst9),
       qva::member<T>(L"ChorPodst10", 77, qva::put, &I::put_ChorPodst10),
       qva::member<T>(L"ChorPodst10", 77, qva::get, &I::get_ChorPodst10),
       qva::member<T>(L"ChorPodst11", 79, qva::put, &I::put_ChorPodst11),
       qva::member<T>(L"ChorPodst11", 79, qva::get, &I::get_ChorPodst11),
       qva::member<T>(L"ChorPodst12", 81, qva::put, &I::put_ChorPodst12),
       qva::member<T>(L"ChorPodst12", 81, qva::get, &I::get_ChorPodst12),
       qva::member<T>(L"ChorWPodst1", 83, qva::put, &I::put_ChorWPodst1),
       qva::member<T>(L"ChorWPodst1", 83, qva::get, &I::get_ChorWPodst1),
       qva::member<T>(L"ChorWPodst2", 85, qva::put, &I::put_ChorWPodst2),
       qva::member<T>(L"ChorWPodst2", 85, qva::get, &I::get_ChorWPodst2),
       qva::member<T>(L"ChorWPodst3", 87, qva::put, &I::put_ChorWPodst3),
       qva::member<T>(L"ChorWPodst3", 87, qva::get, &I::get_ChorWPodst3),
       qva::member<T>(L"ChorWPodst4", 89, qva::put, &I::put_ChorWPodst4),
       qva::member<T>(L"ChorWPodst4", 89, qva::get, &I::get_ChorWPodst4),
       qva::member<T>(L"ChorWPodst5", 91, qva::put, &I::put_ChorWPodst5),
       qva::member<T>(L"ChorWPodst5", 91, qva::get, &I::get_ChorWPodst5),
       qva::member<T>(L"ChorWPodst6", 93, qva::put, &I::put_ChorWPodst6),
       qva::member<T>(L"ChorWPodst6", 93, qva::get, &I::get_ChorWPodst6),
       qva::member<T>(L"ChorWPodst7", 95, qva::put, &I::put_ChorWPodst7),
       qva::member<T>(L"ChorWPodst7", 95, qva::get, &I::get_ChorWPodst7),
       qva::member<T>(L"ChorWPodst8", 97, qva::put, &I::put_ChorWPodst8),
       qva::member<T>(L"ChorWPodst8", 97, qva::get, &I::get_ChorWPodst8),
       qva::member<T>(L"ChorWPodst9", 99, qva::put, &I::put_ChorWPodst9),
       qva::member<T>(L"ChorWPodst9", 99, qva::get, &I::get_ChorWPodst9),
       qva::member<T>(L"ChorWPodst10", 101, qva::put, &I::put_ChorWPodst10),
       qva::member<T>(L"ChorWPodst10", 101, qva::get, &I::get_ChorWPodst10),
       qva::member<T>(L"ChorWPodst11", 103, qva::put, &I::put_ChorWPodst11),
       qva::member<T>(L"ChorWPodst11", 103, qva::get, &I::get_ChorWPodst11),
       qva::member<T>(L"ChorWPodst12", 105, qva::put, &I::put_ChorWPodst12),
       qva::member<T>(L"ChorWPodst12", 105, qva::get, &I::get_ChorWPodst12),
       qva::member<T>(L"UrSklSt1", 107, qva::put, &I::put_UrSklSt1),
       qva::member<T>(L"UrSklSt1", 107, qva::get, &I::get_UrSklSt1),
       qva::member<T>(L"UrSklSt2", 109, qva::put, &I::put_UrSklSt2),
       qva::member<T>(L"UrSklSt2", 109, qva::get, &I::get_UrSklSt2),
       qva::member<T>(L"UrSklSt3", 111, qva::put, &I::put_UrSklSt3),
       qva::member<T>(L"UrSklSt3", 111, qva::get, &I::get_UrSklSt3),
       qva::member<T>(L"UrSklSt4", 113, qva::put, &I::put_UrSklSt4),
       qva::member<T>(L"UrSklSt4", 113, qva::get, &I::get_UrSklSt4),
       qva::member<T>(L"UrSklSt5", 115, qva::put, &I::put_UrSklSt5),
       qva::member<T>(L"UrSklSt5", 115, qva::get, &I::get_UrSklSt5),
       qva::member<T>(L"UrSklSt6", 117, qva::put, &I::put_UrSklSt6),
       qva::member<T>(L"UrSklSt6", 117, qva::get, &I::get_UrSklSt6),
       qva::member<T>(L"UrSklSt7", 119, qva::put, &I::put_UrSklSt7),
       qva::member<T>(L"UrSklSt7", 119, qva::get, &I::get_UrSklSt7),
       qva::member<T>(L"UrSklSt8", 121, qva::put, &I::put_UrSklSt8),
       qva::member<T>(L"UrSklSt8", 121, qva::get, &I::get_UrSklSt8),
       qva::member<T>(L"UrSklSt9", 123, qva::put, &I::put_UrSklSt9),
       qva::member<T>(L"UrSklSt9", 123, qva::get, &I::get_UrSklSt9),
       qva::member<T>(L"UrSklSt10", 125, qva::put, &I::put_UrSklSt10),
       qva::member<T>(L"UrSklSt10", 125, qva::get, &I::get_UrSklSt10),
       qva::member<T>(L"UrSklSt11", 127, qva::put, &I::put_UrSklSt11),
       qva::member<T>(L"UrSklSt11", 127, qva::get, &I::get_UrSklSt11),
       qva::member<T>(L"UrSklSt12", 129, qva::put, &I::put_UrSklSt12),
       qva::member<T>(L"UrSklSt12", 129, qva::get, &I::get_UrSklSt12),
       qva::member<T>(L"UrSklZm1", 131, qva::put, &I::put_UrSklZm1),
       qva::member<T>(L"UrSklZm1", 131, qva::get, &I::get_UrSklZm1),
       qva::member<T>(L"UrSklZm2", 133, qva::put, &I::put_UrSklZm2),
       qva::member<T>(L"UrSklZm2", 133, qva::get, &I::get_UrSklZm2),
       qva::member<T>(L"UrSklZm3", 135, qva::put, &I::put_UrSklZm3),
       qva::member<T>(L"UrSklZm3", 135, qva::get, &I::get_UrSklZm3),
       qva::member<T>(L"UrSklZm4", 137, qva::put, &I::put_UrSklZm4),
       qva::member<T>(L"UrSklZm4", 137, qva::get, &I::get_UrSklZm4),
       qva::member<T>(L"UrSklZm5", 139, qva::put, &I::put_UrSklZm5),
       qva::member<T>(L"UrSklZm5", 139, qva::get, &I::get_UrSklZm5),
       qva::member<T>(L"UrSklZm6", 141, qva::put, &I::put_UrSklZm6),
       qva::member<T>(L"UrSklZm6", 141, qva::get, &I::get_UrSklZm6),
       qva::member<T>(L"UrSklZm7", 143, qva::put, &I::put_UrSklZm7),
       qva::member<T>(L"UrSklZm7", 143, qva::get, &I::get_UrSklZm7),
       qva::member<T>(L"UrSklZm8", 145, qva::put, &I::put_UrSklZm8),
       qva::member<T>(L"UrSklZm8", 145, qva::get, &I::get_UrSklZm8),
       qva::member<T>(L"UrSklZm9", 147, qva::put, &I::put_UrSklZm9),
       qva::member<T>(L"UrSklZm9", 147, qva::get, &I::get_UrSklZm9),
       qva::member<T>(L"UrSklZm10", 149, qva::put, &I::put_UrSklZm10),
       qva::member<T>(L"UrSklZm10", 149, qva::get, &I::get_UrSklZm10),
       qva::member<T>(L"UrSklZm11", 151, qva::put, &I::put_UrSklZm11),
       qva::member<T>(L"UrSklZm11", 151, qva::get, &I::get_UrSklZm11),
       qva::member<T>(L"UrSklZm12", 153, qva::put, &I::put_UrSklZm12),
       qva::member<T>(L"UrSklZm12", 153, qva::get, &I::get_UrSklZm12),
       qva::member<T>(L"UrGodz1", 155, qva::put, &I::put_UrGodz1),
       qva::member<T>(L"UrGodz1", 155, qva::get, &I::get_UrGodz1),
       qva::member<T>(L"UrGodz2", 157, qva::put, &I::put_UrGodz2),
       qva::member<T>(L"UrGodz2", 157, qva::get, &I::get_UrGodz2),
       qva::member<T>(L"UrGodz3", 159, qva::put, &I::put_UrGodz3),
       qva::member<T>(L"UrGodz3", 159, qva::get, &I::get_UrGodz3),
       qva::member<T>(L"UrGodz4", 161, qva::put, &I::put_UrGodz4),
       qva::member<T>(L"UrGodz4", 161, qva::get, &I::get_UrGodz4),
       qva::member<T>(L"UrGodz5", 163, qva::put, &I::put_UrGodz5),
       qva::member<T>(L"UrGodz5", 163, qva::get, &I::get_UrGodz5),
       qva::member<T>(L"UrGodz6", 165, qva::put, &I::put_UrGodz6),
       qva::member<T>(L"UrGodz6", 165, qva::get, &I::get_UrGodz6),
       qva::member<T>(L"UrGodz7", 167, qva::put, &I::put_UrGodz7),
       qva::member<T>(L"UrGodz7", 167, qva::get, &I::get_UrGodz7),
       qva::member<T>(L"UrGodz8", 169, qva::put, &I::put_UrGodz8),
       qva::member<T>(L"UrGodz8", 169, qva::get, &I::get_UrGodz8),
       qva::member<T>(L"UrGodz9", 171, qva::put, &I::put_UrGodz9),
       qva::member<T>(L"UrGodz9", 171, qva::get, &I::get_UrGodz9),
       qva::member<T>(L"UrGodz10", 173, qva::put, &I::put_UrGodz10),
       qva::member<T>(L"UrGodz10", 173, qva::get, &I::get_UrGodz10),
       qva::member<T>(L"UrGodz11", 175, qva::put, &I::put_UrGodz11),
       qva::member<T>(L"UrGodz11", 175, qva::get, &I::get_UrGodz11),
       qva::member<T>(L"UrGodz12", 177, qva::put, &I::put_UrGodz12),
       qva::member<T>(L"UrGodz12", 177, qva::get, &I::get_UrGodz12),
       qva::member<T>(L"CiagloscZasChor", 179, qva::put, &I::put_CiagloscZasChor),
       qva::member<T>(L"CiagloscZasChor", 179, qva::get, &I::get_CiagloscZasChor),
       qva::member<T>(L"OkresyNieskladkowe", 181, qva::put, &I::put_OkresyNieskladkowe),
       qva::member<T>(L"OkresyNieskladkowe", 181, qva::get, &I::get_OkresyNieskladkowe),
       qva::member<T>(L"ChorobaWOst3Mies", 183, qva::get, &I::get_ChorobaWOst3Mies),
       qva::member<T>(L"ChorobaMiesiac", 184, qva::get, &I::get_ChorobaMiesiac),
       qva::member<T>(L"ChorobaPodstawa", 185, qva::get, &I::get_ChorobaPodstawa),
       qva::member<T>(L"UrlopDobowyWymiar", 186, qva::put, &I::put_UrlopDobowyWymiar),
       qva::member<T>(L"UrlopDobowyWymiar", 186, qva::get, &I::get_UrlopDobowyWymiar)},
      qva::StaticTailMembers<T>()};
  return table;
}

const qva::Table<CQVADaneWdrozeniowe>& CQVADaneWdrozeniowe::dispatch_table(std::type_identity<QVA::Obiekt2>) {
  static const qva::Table<CQVADaneWdrozeniowe> table{qva::Obiekt2Members<CQVADaneWdrozeniowe>()};
  return table;
}

HRESULT CreateQVAParametryECP(IUnknown* outer, REFIID riid, void** ppv) {
  return qva::CreateStaticFace<CQVAParametryECP>(outer, riid, ppv, true);
}

HRESULT CreateQVAParametryPavento(IUnknown* outer, REFIID riid, void** ppv) {
  return qva::CreateStaticFace<CQVAParametryPavento>(outer, riid, ppv, true);
}

HRESULT CreateQVAStalePlacowe(IUnknown* outer, REFIID riid, void** ppv) {
  return qva::CreateStaticFace<CQVAStalePlacowe>(outer, riid, ppv, true);
}

HRESULT CreateQVADaneWdrozeniowe(IUnknown* outer, REFIID riid, void** ppv) {
  return qva::CreateStaticFace<CQVADaneWdrozeniowe>(outer, riid, ppv, false);
}

}  // namespace payroll::params
