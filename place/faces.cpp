/*
 * Lets automation callers reach the income tax and contribution parameters by member name and
 * number. A dispatch table per interface leads a call to a typed get or put method. Writes of
 * rates can pass through PutRate, which may first ask the host whether the 2017 parameters are
 * allowed, while plain record fields of the contributions go through GetColumn and PutColumn. The
 * tables are static and shared by all objects of a class, so they hold no state of a single
 * object. The create functions at the end build the objects.
 */
#include "place/faces.h"

#include "base/object/rights.h"

namespace vedor {

// Writes a rate through the base class, after an optional check of host switch 184. With gated2017
// false the host is not asked at all. With it true and the switch off, the caller gets
// VEDOR_E_2017_OFF and the base write is never reached, so the rate stays as it was.
template <class T, class Itf, class Biz>
HRESULT CQVARateFace<T, Itf, Biz>::PutRate(const wchar_t* name, IDispatch* list, bool gated2017) {
  if (gated2017) {
    // The check runs inside qva::entry on the derived object. The static_cast relies on T being
    // the class that derives from this template, as both instantiations at the end of the file
    // are.
    HRESULT hr = qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      // The smart pointer keeps the instance referenced until the question has been answered.
      com::ComPtr<IUnknown> instance = qva::OwnerInstance(this);
      // Only a negative answer means off: 0 and 1 both let the write go on. The leading :: picks
      // the function of the global namespace, so one of the same name inside vedor, such as the
      // dialogs' own, is not considered.
      return ::QueryOperationAllowed(instance.get(), 184) < 0 ? VEDOR_E_2017_OFF : S_OK;
    });
    // Anything other than S_OK ends the call here, whether it is the refusal or another result
    // that qva::entry gives back.
    if (hr != S_OK) return hr;
  }
  // The base has to be named: this class's PutRate hides the inherited one, so a plain call would
  // not reach the base's write.
  return qva::RateFace<T, Itf, Biz>::PutRate(name, list);
}

// Reads one column of the contributions record into the caller's variant. Unlike PutColumn it does
// not begin an edit, so reading alone does not put the object into editing.
HRESULT CQVAParametrySkladkiZUS::GetColumn(const wchar_t* column, VARIANT* out) {
  // Checked before the read, so a null result pointer gives E_POINTER and GetFieldValue is not
  // called.
  if (!out) return E_POINTER;
  return GetFieldValue(0, column, out);
}

// Writes one column of the record in two steps, first opening the object for editing and then
// setting the field. Nothing here saves the object, so storing the change is a separate step for
// the caller.
HRESULT CQVAParametrySkladkiZUS::PutColumn(const wchar_t* column, const VARIANT& value) {
  return qva::entry(*this, [&]() -> HRESULT {
    // Has to come before the field is set, so that the new value becomes part of an edit.
    HRESULT hr = BeginEdit();
    // Only a failure stops the write, and its code goes back to the caller with the field
    // untouched. A success code such as S_FALSE goes on.
    if (FAILED(hr)) return hr;
    return PutFieldValue(0, column, value);
  });
}

// The unnamed parameter carries no data. Its type alone selects the overload, so one class can
// have a separate table for each interface it answers. Each property is listed twice under one
// number, once for reading and once for writing, and the numbers rise by 2 from 22 for Prog1 to 80
// for LimitAmortyzacjiGorny, which makes 30 properties and 60 entries.
const qva::Table<CQVAParametryPodatekDochodowy>& CQVAParametryPodatekDochodowy::dispatch_table(
    std::type_identity<QVA::ParametryPodatekDochodowy>) {
  using T = CQVAParametryPodatekDochodowy;
  using I = QVA::ParametryPodatekDochodowy;
  // Built on the first call and kept until the program ends; C++ guarantees that simultaneous
  // first calls build it once. The properties stand between two shared lists, the general object
  // members in front and the static tail behind. A new property needs a number that no other
  // member of this interface uses, and the same number for its get and its put.
  static const qva::Table<T> table{qva::ObiektMembers<T>(),
                                   {qva::member<T>(L"Prog1", 22, qva::get, &I::get_Prog1),
                                    qva::member<T>(L"Prog1", 22, qva::put, &I::put_Prog1),
                                    qva::member<T>(L"Prog2", 24, qva::get, &I::get_Prog2),
                                    qva::member<T>(L"Prog2", 24, qva::put, &I::put_Prog2),
                                    qva::member<T>(L"Stopa1", 26, qva::get, &I::get_Stopa1),
                                    qva::member<T>(L"Stopa1", 26, qva::put, &I::put_Stopa1),
                                    qva::member<T>(L"Stopa2", 28, qva::get, &I::get_Stopa2),
                                    qva::member<T>(L"Stopa2", 28, qva::put, &I::put_Stopa2),
                                    qva::member<T>(L"Stopa3", 30, qva::get, &I::get_Stopa3),
                                    qva::member<T>(L"Stopa3", 30, qva::put, &I::put_Stopa3),
                                    qva::member<T>(L"StopaLiniowa", 32, qva::get, &I::get_StopaLiniowa),
                                    qva::member<T>(L"StopaLiniowa", 32, qva::put, &I::put_StopaLiniowa),
                                    qva::member<T>(L"StopaCIT", 34, qva::get, &I::get_StopaCIT),
                                    qva::member<T>(L"StopaCIT", 34, qva::put, &I::put_StopaCIT),
                                    qva::member<T>(L"UlgaRoczna", 36, qva::get, &I::get_UlgaRoczna),
                                    qva::member<T>(L"UlgaRoczna", 36, qva::put, &I::put_UlgaRoczna),
                                    qva::member<T>(L"UlgaMiesieczna", 38, qva::get, &I::get_UlgaMiesieczna),
                                    qva::member<T>(L"UlgaMiesieczna", 38, qva::put, &I::put_UlgaMiesieczna),
                                    qva::member<T>(L"KosztyMiesieczne", 40, qva::get, &I::get_KosztyMiesieczne),
                                    qva::member<T>(L"KosztyMiesieczne", 40, qva::put, &I::put_KosztyMiesieczne),
                                    qva::member<T>(L"KosztyMiesiecznePodwyzszone", 42, qva::get, &I::get_KosztyMiesiecznePodwyzszone),
                                    qva::member<T>(L"KosztyMiesiecznePodwyzszone", 42, qva::put, &I::put_KosztyMiesiecznePodwyzszone),
                                    qva::member<T>(L"ZaokraglenieDochodu", 44, qva::get, &I::get_ZaokraglenieDochodu),
                                    qva::member<T>(L"ZaokraglenieDochodu", 44, qva::put, &I::put_ZaokraglenieDochodu),
                                    qva::member<T>(L"ZaokragleniePodatku", 46, qva::get, &I::get_ZaokragleniePodatku),
                                    qva::member<T>(L"ZaokragleniePodatku", 46, qva::put, &I::put_ZaokragleniePodatku),
                                    qva::member<T>(L"LiczbaStopniSkali", 48, qva::get, &I::get_LiczbaStopniSkali),
                                    qva::member<T>(L"LiczbaStopniSkali", 48, qva::put, &I::put_LiczbaStopniSkali),
                                    qva::member<T>(L"LimitAmortyzacjiJednorazowej", 50, qva::get, &I::get_LimitAmortyzacjiJednorazowej),
                                    qva::member<T>(L"LimitAmortyzacjiJednorazowej", 50, qva::put, &I::put_LimitAmortyzacjiJednorazowej),
                                    qva::member<T>(L"LimitRachunkowRyczaltowych", 52, qva::get, &I::get_LimitRachunkowRyczaltowych),
                                    qva::member<T>(L"LimitRachunkowRyczaltowych", 52, qva::put, &I::put_LimitRachunkowRyczaltowych),
                                    qva::member<T>(L"StopaRyczaltowa", 54, qva::get, &I::get_StopaRyczaltowa),
                                    qva::member<T>(L"StopaRyczaltowa", 54, qva::put, &I::put_StopaRyczaltowa),
                                    qva::member<T>(L"StopaCITUlgowa", 56, qva::get, &I::get_StopaCITUlgowa),
                                    qva::member<T>(L"StopaCITUlgowa", 56, qva::put, &I::put_StopaCITUlgowa),
                                    qva::member<T>(L"Prog1_2017", 58, qva::get, &I::get_Prog1_2017),
                                    qva::member<T>(L"Prog1_2017", 58, qva::put, &I::put_Prog1_2017),
                                    qva::member<T>(L"Stopa1_2017", 60, qva::get, &I::get_Stopa1_2017),
                                    qva::member<T>(L"Stopa1_2017", 60, qva::put, &I::put_Stopa1_2017),
                                    qva::member<T>(L"Stopa2_2017", 62, qva::get, &I::get_Stopa2_2017),
                                    qva::member<T>(L"Stopa2_2017", 62, qva::put, &I::put_Stopa2_2017),
                                    qva::member<T>(L"KwotaWolna1_2017", 64, qva::get, &I::get_KwotaWolna1_2017),
                                    qva::member<T>(L"KwotaWolna1_2017", 64, qva::put, &I::put_KwotaWolna1_2017),
                                    qva::member<T>(L"KwotaWolna2_2017", 66, qva::get, &I::get_KwotaWolna2_2017),
                                    qva::member<T>(L"KwotaWolna2_2017", 66, qva::put, &I::put_KwotaWolna2_2017),
                                    qva::member<T>(L"KwotaWolna3_2017", 68, qva::get, &I::get_KwotaWolna3_2017),
                                    qva::member<T>(L"KwotaWolna3_2017", 68, qva::put, &I::put_KwotaWolna3_2017),
                                    qva::member<T>(L"KwotaWolna4_2017", 70, qva::get, &I::get_KwotaWolna4_2017),
                                    qva::member<T>(L"KwotaWolna4_2017", 70, qva::put, &I::put_KwotaWolna4_2017),
                                    qva::member<T>(L"KwotaZmniejszajacaRoczna1_2017", 72, qva::get, &I::get_KwotaZmniejszajacaRoczna1_2017),
                                    qva::member<T>(L"KwotaZmniejszajacaRoczna1_2017", 72, qva::put, &I::put_KwotaZmniejszajacaRoczna1_2017),
                                    qva::member<T>(L"KwotaZmniejszajacaRoczna2_2017", 74, qva::get, &I::get_KwotaZmniejszajacaRoczna2_2017),
                                    qva::member<T>(L"KwotaZmniejszajacaRoczna2_2017", 74, qva::put, &I::put_KwotaZmniejszajacaRoczna2_2017),
                                    qva::member<T>(L"KwotaZmniejszajacaMiesieczna_2017", 76, qva::get, &I::get_KwotaZmniejszajacaMiesieczna_2017),
                                    qva::member<T>(L"KwotaZmniejszajacaMiesieczna_2017", 76, qva::put, &I::put_KwotaZmniejszajacaMiesieczna_2017),
                                    qva::member<T>(L"LimitAmortyzacjiDolny", 78, qva::get, &I::get_LimitAmortyzacjiDolny),
                                    qva::member<T>(L"LimitAmortyzacjiDolny", 78, qva::put, &I::put_LimitAmortyzacjiDolny),
                                    qva::member<T>(L"LimitAmortyzacjiGorny", 80, qva::get, &I::get_LimitAmortyzacjiGorny),
                                    qva::member<T>(L"LimitAmortyzacjiGorny", 80, qva::put, &I::put_LimitAmortyzacjiGorny)},
                                   qva::StaticTailMembers<T>()};
  // Returning a reference is sound because the table is static and outlives every caller.
  return table;
}

// The same class seen through the general Obiekt2 interface. This table has the shared members
// only, so a name such as Prog1 is not among the entries listed here and has to be asked for
// through the specific interface.
const qva::Table<CQVAParametryPodatekDochodowy>& CQVAParametryPodatekDochodowy::dispatch_table(
    std::type_identity<QVA::Obiekt2>) {
  static const qva::Table<CQVAParametryPodatekDochodowy> table{qva::Obiekt2Members<CQVAParametryPodatekDochodowy>()};
  return table;
}

// Follows the pattern of the income tax table, with numbers from 22 for SkladkaEmerytalna to 66
// for SkladkaFS, which makes 23 properties. Numbers have a meaning only within their interface: 22
// is Prog1 there and SkladkaEmerytalna here, so a number must not be carried from one object to
// the other.
const qva::Table<CQVAParametrySkladkiZUS>& CQVAParametrySkladkiZUS::dispatch_table(
    std::type_identity<QVA::ParametrySkladkiZUS>) {
  using T = CQVAParametrySkladkiZUS;
  using I = QVA::ParametrySkladkiZUS;
  // The member pointers are taken from the interface and not from the class, so an entry whose
  // method is missing from the interface does not compile.
  static const qva::Table<T> table{qva::ObiektMembers<T>(),
                                   {qva::member<T>(L"SkladkaEmerytalna", 22, qva::get, &I::get_SkladkaEmerytalna),
                                    qva::member<T>(L"SkladkaEmerytalna", 22, qva::put, &I::put_SkladkaEmerytalna),
                                    qva::member<T>(L"SkladkaRentowa", 24, qva::get, &I::get_SkladkaRentowa),
                                    qva::member<T>(L"SkladkaRentowa", 24, qva::put, &I::put_SkladkaRentowa),
                                    qva::member<T>(L"SkladkaChorobowa", 26, qva::get, &I::get_SkladkaChorobowa),
                                    qva::member<T>(L"SkladkaChorobowa", 26, qva::put, &I::put_SkladkaChorobowa),
                                    qva::member<T>(L"SkladkaWypadkowa", 28, qva::get, &I::get_SkladkaWypadkowa),
                                    qva::member<T>(L"SkladkaWypadkowa", 28, qva::put, &I::put_SkladkaWypadkowa),
                                    qva::member<T>(L"SkladkaZdrowotna", 30, qva::get, &I::get_SkladkaZdrowotna),
                                    qva::member<T>(L"SkladkaZdrowotna", 30, qva::put, &I::put_SkladkaZdrowotna),
                                    qva::member<T>(L"SkladkaZdrowotna2", 32, qva::get, &I::get_SkladkaZdrowotna2),
                                    qva::member<T>(L"SkladkaZdrowotna2", 32, qva::put, &I::put_SkladkaZdrowotna2),
                                    qva::member<T>(L"Rezerwa", 34, qva::get, &I::get_Rezerwa),
                                    qva::member<T>(L"Rezerwa", 34, qva::put, &I::put_Rezerwa),
                                    qva::member<T>(L"SkladkaFGSP", 36, qva::get, &I::get_SkladkaFGSP),
                                    qva::member<T>(L"SkladkaFGSP", 36, qva::put, &I::put_SkladkaFGSP),
                                    qva::member<T>(L"SkladkaIIFilar", 38, qva::get, &I::get_SkladkaIIFilar),
                                    qva::member<T>(L"SkladkaIIFilar", 38, qva::put, &I::put_SkladkaIIFilar),
                                    qva::member<T>(L"LimitNaliczaniaSkladek", 40, qva::get, &I::get_LimitNaliczaniaSkladek),
                                    qva::member<T>(L"LimitNaliczaniaSkladek", 40, qva::put, &I::put_LimitNaliczaniaSkladek),
                                    qva::member<T>(L"PodstawaWymiaruSkladek", 42, qva::get, &I::get_PodstawaWymiaruSkladek),
                                    qva::member<T>(L"PodstawaWymiaruSkladek", 42, qva::put, &I::put_PodstawaWymiaruSkladek),
                                    qva::member<T>(L"PodstawaWymiaruSkladekZdrowotnej", 44, qva::get, &I::get_PodstawaWymiaruSkladekZdrowotnej),
                                    qva::member<T>(L"PodstawaWymiaruSkladekZdrowotnej", 44, qva::put, &I::put_PodstawaWymiaruSkladekZdrowotnej),
                                    qva::member<T>(L"LimitChorobowego", 46, qva::get, &I::get_LimitChorobowego),
                                    qva::member<T>(L"LimitChorobowego", 46, qva::put, &I::put_LimitChorobowego),
                                    qva::member<T>(L"SkladkaRentowaPracownik", 48, qva::get, &I::get_SkladkaRentowaPracownik),
                                    qva::member<T>(L"SkladkaRentowaPracownik", 48, qva::put, &I::put_SkladkaRentowaPracownik),
                                    qva::member<T>(L"SkladkaRentowaFirma", 50, qva::get, &I::get_SkladkaRentowaFirma),
                                    qva::member<T>(L"SkladkaRentowaFirma", 50, qva::put, &I::put_SkladkaRentowaFirma),
                                    qva::member<T>(L"SkladkaFEP", 52, qva::get, &I::get_SkladkaFEP),
                                    qva::member<T>(L"SkladkaFEP", 52, qva::put, &I::put_SkladkaFEP),
                                    qva::member<T>(L"NieNaliczajFPFGSP", 54, qva::get, &I::get_NieNaliczajFPFGSP),
                                    qva::member<T>(L"NieNaliczajFPFGSP", 54, qva::put, &I::put_NieNaliczajFPFGSP),
                                    qva::member<T>(L"LimitWiekuKobiet", 56, qva::get, &I::get_LimitWiekuKobiet),
                                    qva::member<T>(L"LimitWiekuKobiet", 56, qva::put, &I::put_LimitWiekuKobiet),
                                    qva::member<T>(L"LimitWiekuMezczyzn", 58, qva::get, &I::get_LimitWiekuMezczyzn),
                                    qva::member<T>(L"LimitWiekuMezczyzn", 58, qva::put, &I::put_LimitWiekuMezczyzn),
                                    qva::member<T>(L"DzienPrzekazaniaSkladek", 60, qva::get, &I::get_DzienPrzekazaniaSkladek),
                                    qva::member<T>(L"DzienPrzekazaniaSkladek", 60, qva::put, &I::put_DzienPrzekazaniaSkladek),
                                    qva::member<T>(L"WersjaPlatnika", 62, qva::get, &I::get_WersjaPlatnika),
                                    qva::member<T>(L"WersjaPlatnika", 62, qva::put, &I::put_WersjaPlatnika),
                                    qva::member<T>(L"SkladkaFP", 64, qva::get, &I::get_SkladkaFP),
                                    qva::member<T>(L"SkladkaFP", 64, qva::put, &I::put_SkladkaFP),
                                    qva::member<T>(L"SkladkaFS", 66, qva::get, &I::get_SkladkaFS),
                                    qva::member<T>(L"SkladkaFS", 66, qva::put, &I::put_SkladkaFS)},
                                   qva::StaticTailMembers<T>()};
  return table;
}

// The general table of the contributions object. It is a separate static from the income tax one
// because its entries are typed for this class.
const qva::Table<CQVAParametrySkladkiZUS>& CQVAParametrySkladkiZUS::dispatch_table(std::type_identity<QVA::Obiekt2>) {
  static const qva::Table<CQVAParametrySkladkiZUS> table{qva::Obiekt2Members<CQVAParametrySkladkiZUS>()};
  return table;
}

// Creates the income tax object by COM's usual convention: outer is the controlling object when
// this one is aggregated, and ppv receives the interface that riid names. The result of
// CreateStaticFace is passed on unchanged, so the caller has to check it before using ppv.
HRESULT CreateQVAParametryPodatekDochodowy(IUnknown* outer, REFIID riid, void** ppv) {
  return qva::CreateStaticFace<CQVAParametryPodatekDochodowy>(outer, riid, ppv, true);
}

// The counterpart for the contributions object, which differs only in the class it creates.
HRESULT CreateQVAParametrySkladkiZUS(IUnknown* outer, REFIID riid, void** ppv) {
  return qva::CreateStaticFace<CQVAParametrySkladkiZUS>(outer, riid, ppv, true);
}

// PutRate is a template member defined in this source file, so code elsewhere can link to it only
// for the combinations instantiated here. A further object built on CQVARateFace needs a line of
// its own, placed after the definition of PutRate; without it, calls from other source files would
// end in an unresolved symbol.
template class CQVARateFace<CQVAParametryPodatekDochodowy, QVA::ParametryPodatekDochodowy, CCoParametryPodatekDochodowy>;
template class CQVARateFace<CQVAParametrySkladkiZUS, QVA::ParametrySkladkiZUS, CCoParametrySkladkiZus>;

}  // namespace vedor
