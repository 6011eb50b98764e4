// The automation faces of the income-tax and contribution parameters: static
// faces over their parameter objects, each with a rates service of its own.
// A rate property hands out and takes the rate's dated value list
// (IRateValueList); a column property of the contributions is a VARIANT of
// the plb_Parametr record.
#pragma once

#include "base/automation/ratefaces.h"
#include "host/itf/rates.h"
#include "place/params.h"

namespace QVA {

// Slots 22 to 81: per rate, the get (even slot) and the put after it.
struct ParametryPodatekDochodowy : _Obiekt {
  // Declaration order is the binary contract here: the inherited _Obiekt slots take 0 to 21, so
  // the first method lands on 22. A client compiled against this interface calls by slot number,
  // so moving, removing or inserting a line shifts all later slots and such a client would call
  // the wrong method. The getter of the n-th rate sits at 22 + 2 * (n - 1): Prog2, the second,
  // gives 24, and LimitAmortyzacjiGorny, the thirtieth, gives 80. With 8-byte pointers, slot 22
  // lies at byte 176 of the vtable.
  virtual HRESULT get_Prog1(IDispatch** out) = 0;  // 22
  virtual HRESULT put_Prog1(IDispatch* list) = 0;  // 23
  virtual HRESULT get_Prog2(IDispatch** out) = 0;  // 24
  virtual HRESULT put_Prog2(IDispatch* list) = 0;  // 25
  virtual HRESULT get_Stopa1(IDispatch** out) = 0;  // 26
  virtual HRESULT put_Stopa1(IDispatch* list) = 0;  // 27
  virtual HRESULT get_Stopa2(IDispatch** out) = 0;  // 28
  virtual HRESULT put_Stopa2(IDispatch* list) = 0;  // 29
  virtual HRESULT get_Stopa3(IDispatch** out) = 0;  // 30
  virtual HRESULT put_Stopa3(IDispatch* list) = 0;  // 31
  virtual HRESULT get_StopaLiniowa(IDispatch** out) = 0;  // 32
  virtual HRESULT put_StopaLiniowa(IDispatch* list) = 0;  // 33
  virtual HRESULT get_StopaCIT(IDispatch** out) = 0;  // 34
  virtual HRESULT put_StopaCIT(IDispatch* list) = 0;  // 35
  virtual HRESULT get_UlgaRoczna(IDispatch** out) = 0;  // 36
  virtual HRESULT put_UlgaRoczna(IDispatch* list) = 0;  // 37
  virtual HRESULT get_UlgaMiesieczna(IDispatch** out) = 0;  // 38
  virtual HRESULT put_UlgaMiesieczna(IDispatch* list) = 0;  // 39
  virtual HRESULT get_KosztyMiesieczne(IDispatch** out) = 0;  // 40
  virtual HRESULT put_KosztyMiesieczne(IDispatch* list) = 0;  // 41
  virtual HRESULT get_KosztyMiesiecznePodwyzszone(IDispatch** out) = 0;  // 42
  virtual HRESULT put_KosztyMiesiecznePodwyzszone(IDispatch* list) = 0;  // 43
  virtual HRESULT get_ZaokraglenieDochodu(IDispatch** out) = 0;  // 44
  virtual HRESULT put_ZaokraglenieDochodu(IDispatch* list) = 0;  // 45
  virtual HRESULT get_ZaokragleniePodatku(IDispatch** out) = 0;  // 46
  virtual HRESULT put_ZaokragleniePodatku(IDispatch* list) = 0;  // 47
  virtual HRESULT get_LiczbaStopniSkali(IDispatch** out) = 0;  // 48
  virtual HRESULT put_LiczbaStopniSkali(IDispatch* list) = 0;  // 49
  virtual HRESULT get_LimitAmortyzacjiJednorazowej(IDispatch** out) = 0;  // 50
  virtual HRESULT put_LimitAmortyzacjiJednorazowej(IDispatch* list) = 0;  // 51
  virtual HRESULT get_LimitRachunkowRyczaltowych(IDispatch** out) = 0;  // 52
  virtual HRESULT put_LimitRachunkowRyczaltowych(IDispatch* list) = 0;  // 53
  virtual HRESULT get_StopaRyczaltowa(IDispatch** out) = 0;  // 54
  virtual HRESULT put_StopaRyczaltowa(IDispatch* list) = 0;  // 55
  virtual HRESULT get_StopaCITUlgowa(IDispatch** out) = 0;  // 56
  virtual HRESULT put_StopaCITUlgowa(IDispatch* list) = 0;  // 57
  // Slots 58 to 77 are the ten "_2017" rates. They stand beside Prog1, Stopa1 and the others
  // rather than replacing them: Prog1 at 22 and Prog1_2017 at 58 are different rates under
  // different names, and writing one does not address the other.
  virtual HRESULT get_Prog1_2017(IDispatch** out) = 0;  // 58
  virtual HRESULT put_Prog1_2017(IDispatch* list) = 0;  // 59
  virtual HRESULT get_Stopa1_2017(IDispatch** out) = 0;  // 60
  virtual HRESULT put_Stopa1_2017(IDispatch* list) = 0;  // 61
  virtual HRESULT get_Stopa2_2017(IDispatch** out) = 0;  // 62
  virtual HRESULT put_Stopa2_2017(IDispatch* list) = 0;  // 63
  virtual HRESULT get_KwotaWolna1_2017(IDispatch** out) = 0;  // 64
  virtual HRESULT put_KwotaWolna1_2017(IDispatch* list) = 0;  // 65
  virtual HRESULT get_KwotaWolna2_2017(IDispatch** out) = 0;  // 66
  virtual HRESULT put_KwotaWolna2_2017(IDispatch* list) = 0;  // 67
  virtual HRESULT get_KwotaWolna3_2017(IDispatch** out) = 0;  // 68
  virtual HRESULT put_KwotaWolna3_2017(IDispatch* list) = 0;  // 69
  virtual HRESULT get_KwotaWolna4_2017(IDispatch** out) = 0;  // 70
  virtual HRESULT put_KwotaWolna4_2017(IDispatch* list) = 0;  // 71
  virtual HRESULT get_KwotaZmniejszajacaRoczna1_2017(IDispatch** out) = 0;  // 72
  virtual HRESULT put_KwotaZmniejszajacaRoczna1_2017(IDispatch* list) = 0;  // 73
  virtual HRESULT get_KwotaZmniejszajacaRoczna2_2017(IDispatch** out) = 0;  // 74
  virtual HRESULT put_KwotaZmniejszajacaRoczna2_2017(IDispatch* list) = 0;  // 75
  virtual HRESULT get_KwotaZmniejszajacaMiesieczna_2017(IDispatch** out) = 0;  // 76
  virtual HRESULT put_KwotaZmniejszajacaMiesieczna_2017(IDispatch* list) = 0;  // 77
  // The two limits come after the "_2017" block because that is their place in the slot order, not
  // because they share its write condition; their puts are ungated in the implementing class.
  virtual HRESULT get_LimitAmortyzacjiDolny(IDispatch** out) = 0;  // 78
  virtual HRESULT put_LimitAmortyzacjiDolny(IDispatch* list) = 0;  // 79
  virtual HRESULT get_LimitAmortyzacjiGorny(IDispatch** out) = 0;  // 80
  virtual HRESULT put_LimitAmortyzacjiGorny(IDispatch* list) = 0;  // 81
 protected:
  // Protected, so deleting through a pointer to this interface does not compile; lifetime goes
  // through AddRef and Release. It is not declared virtual, because a virtual destructor
  // introduced here would take vtable room of its own and break the slot count.
  ~ParametryPodatekDochodowy() = default;
};

// Slots 22 to 67.
struct ParametrySkladkiZUS : _Obiekt {
  // The numbering starts again at 22 because this interface extends _Obiekt directly and shares
  // nothing else with the income-tax one. The same slot number therefore means different things on
  // the two: 26 is get_Stopa1 there and get_SkladkaChorobowa here, so a pointer must be obtained
  // by its own IID and never cast across.
  virtual HRESULT get_SkladkaEmerytalna(IDispatch** out) = 0;  // 22
  virtual HRESULT put_SkladkaEmerytalna(IDispatch* value) = 0;  // 23
  virtual HRESULT get_SkladkaRentowa(IDispatch** out) = 0;  // 24
  virtual HRESULT put_SkladkaRentowa(IDispatch* value) = 0;  // 25
  virtual HRESULT get_SkladkaChorobowa(IDispatch** out) = 0;  // 26
  virtual HRESULT put_SkladkaChorobowa(IDispatch* value) = 0;  // 27
  virtual HRESULT get_SkladkaWypadkowa(IDispatch** out) = 0;  // 28
  virtual HRESULT put_SkladkaWypadkowa(IDispatch* value) = 0;  // 29
  virtual HRESULT get_SkladkaZdrowotna(IDispatch** out) = 0;  // 30
  virtual HRESULT put_SkladkaZdrowotna(IDispatch* value) = 0;  // 31
  virtual HRESULT get_SkladkaZdrowotna2(IDispatch** out) = 0;  // 32
  virtual HRESULT put_SkladkaZdrowotna2(IDispatch* value) = 0;  // 33
  // Slots 34 and 35 have no rate name behind them in the implementing class, yet they count:
  // taking the pair out would move SkladkaFGSP from 36 to 34 and shift the rest of the interface
  // with it.
  virtual HRESULT get_Rezerwa(IDispatch** out) = 0;  // 34
  virtual HRESULT put_Rezerwa(IDispatch* value) = 0;  // 35
  virtual HRESULT get_SkladkaFGSP(IDispatch** out) = 0;  // 36
  virtual HRESULT put_SkladkaFGSP(IDispatch* value) = 0;  // 37
  virtual HRESULT get_SkladkaIIFilar(IDispatch** out) = 0;  // 38
  virtual HRESULT put_SkladkaIIFilar(IDispatch* value) = 0;  // 39
  virtual HRESULT get_LimitNaliczaniaSkladek(IDispatch** out) = 0;  // 40
  virtual HRESULT put_LimitNaliczaniaSkladek(IDispatch* value) = 0;  // 41
  virtual HRESULT get_PodstawaWymiaruSkladek(IDispatch** out) = 0;  // 42
  virtual HRESULT put_PodstawaWymiaruSkladek(IDispatch* value) = 0;  // 43
  virtual HRESULT get_PodstawaWymiaruSkladekZdrowotnej(IDispatch** out) = 0;  // 44
  virtual HRESULT put_PodstawaWymiaruSkladekZdrowotnej(IDispatch* value) = 0;  // 45
  virtual HRESULT get_LimitChorobowego(IDispatch** out) = 0;  // 46
  virtual HRESULT put_LimitChorobowego(IDispatch* value) = 0;  // 47
  virtual HRESULT get_SkladkaRentowaPracownik(IDispatch** out) = 0;  // 48
  virtual HRESULT put_SkladkaRentowaPracownik(IDispatch* value) = 0;  // 49
  virtual HRESULT get_SkladkaRentowaFirma(IDispatch** out) = 0;  // 50
  virtual HRESULT put_SkladkaRentowaFirma(IDispatch* value) = 0;  // 51
  virtual HRESULT get_SkladkaFEP(IDispatch** out) = 0;  // 52
  virtual HRESULT put_SkladkaFEP(IDispatch* value) = 0;  // 53
  // From here to slot 63 the type changes from a list object to a plain VARIANT: five properties,
  // ten slots, 54 to 63. The get writes into a VARIANT supplied by the caller, who clears it
  // afterwards under the usual COM rules; the put receives its VARIANT by value.
  virtual HRESULT get_NieNaliczajFPFGSP(VARIANT* out) = 0;  // 54
  virtual HRESULT put_NieNaliczajFPFGSP(VARIANT value) = 0;  // 55
  virtual HRESULT get_LimitWiekuKobiet(VARIANT* out) = 0;  // 56
  virtual HRESULT put_LimitWiekuKobiet(VARIANT value) = 0;  // 57
  virtual HRESULT get_LimitWiekuMezczyzn(VARIANT* out) = 0;  // 58
  virtual HRESULT put_LimitWiekuMezczyzn(VARIANT value) = 0;  // 59
  virtual HRESULT get_DzienPrzekazaniaSkladek(VARIANT* out) = 0;  // 60
  virtual HRESULT put_DzienPrzekazaniaSkladek(VARIANT value) = 0;  // 61
  virtual HRESULT get_WersjaPlatnika(VARIANT* out) = 0;  // 62
  virtual HRESULT put_WersjaPlatnika(VARIANT value) = 0;  // 63
  // Back to value lists. The two last rates follow the column properties instead of joining the
  // other contributions above, which keeps slots 22 to 63 where they are. A further property would
  // likewise go after slot 67.
  virtual HRESULT get_SkladkaFP(IDispatch** out) = 0;  // 64
  virtual HRESULT put_SkladkaFP(IDispatch* value) = 0;  // 65
  virtual HRESULT get_SkladkaFS(IDispatch** out) = 0;  // 66
  virtual HRESULT put_SkladkaFS(IDispatch* value) = 0;  // 67
 protected:
  // Protected and not declared virtual for the same reasons as in the income-tax interface: no
  // delete through the interface, and no extra vtable entries after slot 67.
  ~ParametrySkladkiZUS() = default;
};

}  // namespace QVA

// An IID stands for one exact slot layout. Under COM rules a published interface does not change,
// so a different set or order of methods calls for a new IID rather than an edit behind this one.
// These lines stand outside both namespaces, hence the qualified names.
PAVENTO_IID(QVA::ParametryPodatekDochodowy, "{8B89AD4F-9617-422C-B8D2-5E03BEC84CD6}");
// This parent has to agree with the C++ base of the struct. Single inheritance puts the _Obiekt
// slots first in the same vtable, so a pointer to this interface also serves as an _Obiekt
// pointer.
PAVENTO_INTERFACE_PARENT(QVA::ParametryPodatekDochodowy, QVA::_Obiekt);
// Must differ from the IID above: both interfaces begin at slot 22 with methods of the same shape,
// so a mix-up would not crash at once but would reach the wrong parameter.
PAVENTO_IID(QVA::ParametrySkladkiZUS, "{D8FCCE15-5563-40B6-9CC5-C106D114B0C9}");
PAVENTO_INTERFACE_PARENT(QVA::ParametrySkladkiZUS, QVA::_Obiekt);

namespace vedor {

// The code of a "(2017)" rate written while host switch 184 is off.
constexpr HRESULT VEDOR_E_2017_OFF = PAVENTO_HR(0x80041567);

// What both faces share: their own rates service, the rate properties and
// the save that stores the rates together with the record
// (base/automation/ratefaces.h). A face is made even when its service cannot
// be; its rate properties and save then fail with E_POINTER.
template <class T, class Itf, class Biz>
class CQVARateFace : public qva::RateFace<T, Itf, Biz> {
 public:
  // Both faces are built with the same base flag, as this constructor takes no argument and the
  // derived classes declare none of their own. A constructor has no HRESULT to return, so a rates
  // service that could not be made is noticed later, from the result of a call.
  CQVARateFace() : qva::RateFace<T, Itf, Biz>(false) {}

  // Slot 14: the rates and the record in one transaction, or nothing.
  HRESULT Save() override { return this->SaveWithRates({}); }

 protected:
  using qva::RateFace<T, Itf, Biz>::GetRate;
  // A "(2017)" rate is written only while host switch 184 is on.
  HRESULT PutRate(const wchar_t* name, IDispatch* list, bool gated2017);
};

// The class hands itself to its base as T, along with the interface to implement and the parameter
// object behind the face. Nearly all the work is in the base: what is stated here is the pairing
// of each property with a rate name and the gate flag of each put. The order of the overrides in
// this class is free, since an override takes the slot its interface gave it.
class CQVAParametryPodatekDochodowy
    : public CQVARateFace<CQVAParametryPodatekDochodowy, QVA::ParametryPodatekDochodowy, CCoParametryPodatekDochodowy> {
 public:
  // The literal is the key by which the rate is found, so it is data and not a caption: it must
  // match character for character, including Polish letters, spaces and the dash. The compiler
  // must also read this header in the encoding it is saved in, or the wide literals would change.
  // The HRESULT of GetRate goes back to the caller unchanged, and by COM rules the caller releases
  // the list it receives.
  HRESULT get_Prog1(IDispatch** out) override { return GetRate(L"Próg podatku dochodowego - 1", out); }
  // The name is written out a second time here, and the two must stay identical: a change to one
  // alone would make the property read one rate and write another. The last argument is the 2017
  // gate; false means the write does not depend on the host switch.
  HRESULT put_Prog1(IDispatch* list) override { return PutRate(L"Próg podatku dochodowego - 1", list, false); }
  HRESULT get_Prog2(IDispatch** out) override { return GetRate(L"Próg podatku dochodowego - 2", out); }
  HRESULT put_Prog2(IDispatch* list) override { return PutRate(L"Próg podatku dochodowego - 2", list, false); }
  HRESULT get_Stopa1(IDispatch** out) override { return GetRate(L"Stopa podatku dochodowego - 1", out); }
  HRESULT put_Stopa1(IDispatch* list) override { return PutRate(L"Stopa podatku dochodowego - 1", list, false); }
  HRESULT get_Stopa2(IDispatch** out) override { return GetRate(L"Stopa podatku dochodowego - 2", out); }
  HRESULT put_Stopa2(IDispatch* list) override { return PutRate(L"Stopa podatku dochodowego - 2", list, false); }
  HRESULT get_Stopa3(IDispatch** out) override { return GetRate(L"Stopa podatku dochodowego - 3", out); }
  HRESULT put_Stopa3(IDispatch* list) override { return PutRate(L"Stopa podatku dochodowego - 3", list, false); }
  HRESULT get_StopaLiniowa(IDispatch** out) override { return GetRate(L"Stopa podatku liniowego", out); }
  HRESULT put_StopaLiniowa(IDispatch* list) override { return PutRate(L"Stopa podatku liniowego", list, false); }
  HRESULT get_StopaCIT(IDispatch** out) override { return GetRate(L"Stopa podatku od osób prawnych", out); }
  HRESULT put_StopaCIT(IDispatch* list) override { return PutRate(L"Stopa podatku od osób prawnych", list, false); }
  HRESULT get_UlgaRoczna(IDispatch** out) override { return GetRate(L"Ulga roczna", out); }
  HRESULT put_UlgaRoczna(IDispatch* list) override { return PutRate(L"Ulga roczna", list, false); }
  // Monthly and yearly relief are two separate rates. Nothing here derives one from the other, so
  // a caller changing the yearly list has to set the monthly one as well.
  HRESULT get_UlgaMiesieczna(IDispatch** out) override { return GetRate(L"Ulga miesięczna", out); }
  HRESULT put_UlgaMiesieczna(IDispatch* list) override { return PutRate(L"Ulga miesięczna", list, false); }
  HRESULT get_KosztyMiesieczne(IDispatch** out) override { return GetRate(L"Miesięczne koszty uzyskania przychodu", out); }
  HRESULT put_KosztyMiesieczne(IDispatch* list) override { return PutRate(L"Miesięczne koszty uzyskania przychodu", list, false); }
  HRESULT get_KosztyMiesiecznePodwyzszone(IDispatch** out) override { return GetRate(L"Miesięczne koszty uzyskania przychodu - podwyższone", out); }
  HRESULT put_KosztyMiesiecznePodwyzszone(IDispatch* list) override { return PutRate(L"Miesięczne koszty uzyskania przychodu - podwyższone", list, false); }
  HRESULT get_ZaokraglenieDochodu(IDispatch** out) override { return GetRate(L"Zaokrąglenie dochodu", out); }
  HRESULT put_ZaokraglenieDochodu(IDispatch* list) override { return PutRate(L"Zaokrąglenie dochodu", list, false); }
  HRESULT get_ZaokragleniePodatku(IDispatch** out) override { return GetRate(L"Zaokrąglenie podatku", out); }
  HRESULT put_ZaokragleniePodatku(IDispatch* list) override { return PutRate(L"Zaokrąglenie podatku", list, false); }
  // The number of tax brackets is kept as a dated rate like the amounts, so it is exchanged as a
  // value list and not as a plain integer.
  HRESULT get_LiczbaStopniSkali(IDispatch** out) override { return GetRate(L"Liczba stopni skali podatkowej", out); }
  HRESULT put_LiczbaStopniSkali(IDispatch* list) override { return PutRate(L"Liczba stopni skali podatkowej", list, false); }
  HRESULT get_LimitAmortyzacjiJednorazowej(IDispatch** out) override { return GetRate(L"Roczny limit dla środków trwałych amortyzowanych jednorazowo", out); }
  HRESULT put_LimitAmortyzacjiJednorazowej(IDispatch* list) override { return PutRate(L"Roczny limit dla środków trwałych amortyzowanych jednorazowo", list, false); }
  HRESULT get_LimitRachunkowRyczaltowych(IDispatch** out) override { return GetRate(L"Limit rachunków ryczałtowych", out); }
  HRESULT put_LimitRachunkowRyczaltowych(IDispatch* list) override { return PutRate(L"Limit rachunków ryczałtowych", list, false); }
  HRESULT get_StopaRyczaltowa(IDispatch** out) override { return GetRate(L"Stopa podatku ryczałtowego", out); }
  HRESULT put_StopaRyczaltowa(IDispatch* list) override { return PutRate(L"Stopa podatku ryczałtowego", list, false); }
  HRESULT get_StopaCITUlgowa(IDispatch** out) override { return GetRate(L"Stopa podatku od osób prawnych (CIT ulgowy)", out); }
  HRESULT put_StopaCITUlgowa(IDispatch* list) override { return PutRate(L"Stopa podatku od osób prawnych (CIT ulgowy)", list, false); }
  // Reading has no gate: GetRate takes no such flag, so a "(2017)" rate is requested in the same
  // way as the others whatever the host switch says. Note the spelling of the key, with no space
  // before "(2017)".
  HRESULT get_Prog1_2017(IDispatch** out) override { return GetRate(L"Próg podatku dochodowego - 1(2017)", out); }
  // Passing true is what ties this write to the host switch; the name itself is not what decides
  // in this call. A new "(2017)" rate added with false would skip the condition without any
  // compiler warning. The refusal code 0x80041567 has its top bit set, so FAILED() is true for it,
  // and its facility field is 4, FACILITY_ITF, which leaves the meaning to the interface.
  HRESULT put_Prog1_2017(IDispatch* list) override { return PutRate(L"Próg podatku dochodowego - 1(2017)", list, true); }
  HRESULT get_Stopa1_2017(IDispatch** out) override { return GetRate(L"Stopa podatku dochodowego - 1(2017)", out); }
  HRESULT put_Stopa1_2017(IDispatch* list) override { return PutRate(L"Stopa podatku dochodowego - 1(2017)", list, true); }
  HRESULT get_Stopa2_2017(IDispatch** out) override { return GetRate(L"Stopa podatku dochodowego - 2(2017)", out); }
  HRESULT put_Stopa2_2017(IDispatch* list) override { return PutRate(L"Stopa podatku dochodowego - 2(2017)", list, true); }
  // The four tax-free amounts differ by one digit in the key. When copying a pair, change the
  // digit in the method name, in the getter's literal and in the setter's literal together.
  HRESULT get_KwotaWolna1_2017(IDispatch** out) override { return GetRate(L"Kwota wolna od podatku - 1(2017)", out); }
  HRESULT put_KwotaWolna1_2017(IDispatch* list) override { return PutRate(L"Kwota wolna od podatku - 1(2017)", list, true); }
  HRESULT get_KwotaWolna2_2017(IDispatch** out) override { return GetRate(L"Kwota wolna od podatku - 2(2017)", out); }
  HRESULT put_KwotaWolna2_2017(IDispatch* list) override { return PutRate(L"Kwota wolna od podatku - 2(2017)", list, true); }
  HRESULT get_KwotaWolna3_2017(IDispatch** out) override { return GetRate(L"Kwota wolna od podatku - 3(2017)", out); }
  HRESULT put_KwotaWolna3_2017(IDispatch* list) override { return PutRate(L"Kwota wolna od podatku - 3(2017)", list, true); }
  HRESULT get_KwotaWolna4_2017(IDispatch** out) override { return GetRate(L"Kwota wolna od podatku - 4(2017)", out); }
  HRESULT put_KwotaWolna4_2017(IDispatch* list) override { return PutRate(L"Kwota wolna od podatku - 4(2017)", list, true); }
  HRESULT get_KwotaZmniejszajacaRoczna1_2017(IDispatch** out) override { return GetRate(L"Kwota zmniejszająca podatek - roczna 1(2017)", out); }
  HRESULT put_KwotaZmniejszajacaRoczna1_2017(IDispatch* list) override { return PutRate(L"Kwota zmniejszająca podatek - roczna 1(2017)", list, true); }
  HRESULT get_KwotaZmniejszajacaRoczna2_2017(IDispatch** out) override { return GetRate(L"Kwota zmniejszająca podatek - roczna 2(2017)", out); }
  HRESULT put_KwotaZmniejszajacaRoczna2_2017(IDispatch* list) override { return PutRate(L"Kwota zmniejszająca podatek - roczna 2(2017)", list, true); }
  // This key has a plain "e" in "miesieczna", while the "Ulga miesięczna" key above has "ę".
  // Getter and setter agree on the plain form; altering the spelling would address a different
  // rate name.
  HRESULT get_KwotaZmniejszajacaMiesieczna_2017(IDispatch** out) override { return GetRate(L"Kwota zmniejszająca podatek - miesieczna(2017)", out); }
  HRESULT put_KwotaZmniejszajacaMiesieczna_2017(IDispatch* list) override { return PutRate(L"Kwota zmniejszająca podatek - miesieczna(2017)", list, true); }
  // Ungated again: the puts of this pair and the next pass false. The keys differ only in the last
  // word, "dolny" for the lower limit and "górny" for the upper; no check here keeps the lower one
  // below the upper.
  HRESULT get_LimitAmortyzacjiDolny(IDispatch** out) override { return GetRate(L"Limit amortyzacji jednorazowej dla wszystkich podatników dolny", out); }
  HRESULT put_LimitAmortyzacjiDolny(IDispatch* list) override { return PutRate(L"Limit amortyzacji jednorazowej dla wszystkich podatników dolny", list, false); }
  HRESULT get_LimitAmortyzacjiGorny(IDispatch** out) override { return GetRate(L"Limit amortyzacji jednorazowej dla wszystkich podatników górny", out); }
  HRESULT put_LimitAmortyzacjiGorny(IDispatch* list) override { return PutRate(L"Limit amortyzacji jednorazowej dla wszystkich podatników górny", list, false); }

  // Overloads cannot differ by return type alone, so the interface is named through an empty
  // std::type_identity tag; no object of the abstract interface is needed. Being public and
  // static, the function can be called by code that knows just the class. It returns a reference,
  // so the caller does not own the table.
  static const qva::Table<CQVAParametryPodatekDochodowy>& dispatch_table(
      std::type_identity<QVA::ParametryPodatekDochodowy>);
  // The same class answers for a second interface, Obiekt2, with a table of its own; the tag type
  // alone selects between the two overloads.
  static const qva::Table<CQVAParametryPodatekDochodowy>& dispatch_table(std::type_identity<QVA::Obiekt2>);
};

// Unlike the income-tax face, this one has two routes: rate properties go through GetRate and
// PutRate to the rates service, column properties through the private helpers to the record. Both
// kinds of change are covered by the one inherited Save. None of its puts is gated.
class CQVAParametrySkladkiZUS
    : public CQVARateFace<CQVAParametrySkladkiZUS, QVA::ParametrySkladkiZUS, CCoParametrySkladkiZus> {
 public:
  // Follows the same pattern as the income-tax face: the literal is the exact key, repeated in the
  // put below, and the parameter called "value" in the interface is the list here. Parameter names
  // play no part in overriding, while a changed type would be caught by override.
  HRESULT get_SkladkaEmerytalna(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie emerytalne", out); }
  HRESULT put_SkladkaEmerytalna(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie emerytalne", list, false); }
  HRESULT get_SkladkaRentowa(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie rentowe", out); }
  HRESULT put_SkladkaRentowa(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie rentowe", list, false); }
  HRESULT get_SkladkaChorobowa(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie chorobowe", out); }
  HRESULT put_SkladkaChorobowa(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie chorobowe", list, false); }
  HRESULT get_SkladkaWypadkowa(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie wypadkowe", out); }
  HRESULT put_SkladkaWypadkowa(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie wypadkowe", list, false); }
  HRESULT get_SkladkaZdrowotna(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie zdrowotne", out); }
  HRESULT put_SkladkaZdrowotna(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie zdrowotne", list, false); }
  // A rate of its own, told apart from the previous one by the trailing " 2" in the key.
  HRESULT get_SkladkaZdrowotna2(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie zdrowotne 2", out); }
  HRESULT put_SkladkaZdrowotna2(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie zdrowotne 2", list, false); }
  HRESULT get_Rezerwa(IDispatch**) override { return S_OK; }
  HRESULT put_Rezerwa(IDispatch*) override { return S_OK; }
  HRESULT get_SkladkaFGSP(IDispatch** out) override { return GetRate(L"Składka na FGŚP", out); }
  HRESULT put_SkladkaFGSP(IDispatch* list) override { return PutRate(L"Składka na FGŚP", list, false); }
  HRESULT get_SkladkaIIFilar(IDispatch** out) override { return GetRate(L"Składka na II filar", out); }
  HRESULT put_SkladkaIIFilar(IDispatch* list) override { return PutRate(L"Składka na II filar", list, false); }
  HRESULT get_LimitNaliczaniaSkladek(IDispatch** out) override { return GetRate(L"Limit naliczania składek ZUS", out); }
  HRESULT put_LimitNaliczaniaSkladek(IDispatch* list) override { return PutRate(L"Limit naliczania składek ZUS", list, false); }
  HRESULT get_PodstawaWymiaruSkladek(IDispatch** out) override { return GetRate(L"Podstawa wymiaru składek ZUS", out); }
  HRESULT put_PodstawaWymiaruSkladek(IDispatch* list) override { return PutRate(L"Podstawa wymiaru składek ZUS", list, false); }
  // The key ends at "zdr" in both getter and setter. Writing the word out in full would ask for
  // another name.
  HRESULT get_PodstawaWymiaruSkladekZdrowotnej(IDispatch** out) override { return GetRate(L"Podstawa wymiaru składek ZUS na ubezpieczenie zdr", out); }
  HRESULT put_PodstawaWymiaruSkladekZdrowotnej(IDispatch* list) override { return PutRate(L"Podstawa wymiaru składek ZUS na ubezpieczenie zdr", list, false); }
  HRESULT get_LimitChorobowego(IDispatch** out) override { return GetRate(L"Limit chorobowego", out); }
  HRESULT put_LimitChorobowego(IDispatch* list) override { return PutRate(L"Limit chorobowego", list, false); }
  // The pension contribution appears under three keys: the plain one at slots 24 and 25, this one
  // for the employee and the next for the company. They are independent; nothing here adds the two
  // parts up or checks them against the plain rate.
  HRESULT get_SkladkaRentowaPracownik(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie rentowe - pracownik", out); }
  HRESULT put_SkladkaRentowaPracownik(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie rentowe - pracownik", list, false); }
  HRESULT get_SkladkaRentowaFirma(IDispatch** out) override { return GetRate(L"Składka na ubezpieczenie rentowe - firma", out); }
  HRESULT put_SkladkaRentowaFirma(IDispatch* list) override { return PutRate(L"Składka na ubezpieczenie rentowe - firma", list, false); }
  HRESULT get_SkladkaFEP(IDispatch** out) override { return GetRate(L"Składka na FEP", out); }
  HRESULT put_SkladkaFEP(IDispatch* list) override { return PutRate(L"Składka na FEP", list, false); }
  // A column is a single undated value, so it is read straight from the record by its column name
  // and not through a value list. These names are identifiers with the gp_ prefix, unlike the
  // Polish phrases used as rate keys.
  HRESULT get_NieNaliczajFPFGSP(VARIANT* out) override { return GetColumn(L"gp_NieNaliczajFPFGSP", out); }
  HRESULT put_NieNaliczajFPFGSP(VARIANT value) override { return PutColumn(L"gp_NieNaliczajFPFGSP", value); }
  // Property and column names differ: the column has "FPFGSP" inside it, the property does not.
  // Search by the column name to find other uses of the same value.
  HRESULT get_LimitWiekuKobiet(VARIANT* out) override { return GetColumn(L"gp_LimitWiekuFPFGSPKobiet", out); }
  HRESULT put_LimitWiekuKobiet(VARIANT value) override { return PutColumn(L"gp_LimitWiekuFPFGSPKobiet", value); }
  HRESULT get_LimitWiekuMezczyzn(VARIANT* out) override { return GetColumn(L"gp_LimitWiekuFPFGSPMezczyzn", out); }
  HRESULT put_LimitWiekuMezczyzn(VARIANT value) override { return PutColumn(L"gp_LimitWiekuFPFGSPMezczyzn", value); }
  HRESULT get_DzienPrzekazaniaSkladek(VARIANT* out) override { return GetColumn(L"gp_DzienPrzekazaniaSkladek", out); }
  HRESULT put_DzienPrzekazaniaSkladek(VARIANT value) override { return PutColumn(L"gp_DzienPrzekazaniaSkladek", value); }
  HRESULT get_WersjaPlatnika(VARIANT* out) override { return GetColumn(L"gp_WersjaPlatnika", out); }
  HRESULT put_WersjaPlatnika(VARIANT value) override { return PutColumn(L"gp_WersjaPlatnika", value); }
  // The year in this key is part of the name and does not bring in the 2017 gate; the put passes
  // false. The property name gives no hint of the year, so the literal is the place to look.
  HRESULT get_SkladkaFP(IDispatch** out) override { return GetRate(L"Składka na FP od 2019", out); }
  HRESULT put_SkladkaFP(IDispatch* list) override { return PutRate(L"Składka na FP od 2019", list, false); }
  // Here too the names part ways: the property says FS, the key says SFWON. Renaming the property
  // leaves the rate alone, whereas editing the literal points it at other data.
  HRESULT get_SkladkaFS(IDispatch** out) override { return GetRate(L"Składka na SFWON", out); }
  HRESULT put_SkladkaFS(IDispatch* list) override { return PutRate(L"Składka na SFWON", list, false); }

  // Selected by the interface tag, as in the income-tax face, but typed on this class, so a table
  // of one face cannot be returned for the other.
  static const qva::Table<CQVAParametrySkladkiZUS>& dispatch_table(std::type_identity<QVA::ParametrySkladkiZUS>);
  static const qva::Table<CQVAParametrySkladkiZUS>& dispatch_table(std::type_identity<QVA::Obiekt2>);

 private:
  // Private and non-virtual, so these helpers add no vtable slots and leave the interface layout
  // alone. The five column properties are thin calls to this pair, which keeps the handling of
  // columns in one place.
  HRESULT GetColumn(const wchar_t* column, VARIANT* out);
  // Takes the VARIANT by reference although the interface passes it by value: this avoids another
  // shallow copy of a structure that may hold a string or an interface pointer. Being const, the
  // argument cannot be cleared here, which fits the COM rule that the caller frees an [in]
  // VARIANT.
  HRESULT PutColumn(const wchar_t* column, const VARIANT& value);
};

// The creators of the object map: both faces may be aggregated.
HRESULT CreateQVAParametryPodatekDochodowy(IUnknown* outer, REFIID riid, void** ppv);
// Same signature as the creator above, so both fit one type of function pointer. A null outer asks
// for a stand-alone object. When outer is given, COM requires riid to be IID_IUnknown, because the
// outer object must hold the inner one's own IUnknown to control its lifetime.
HRESULT CreateQVAParametrySkladkiZUS(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor
