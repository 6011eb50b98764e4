// The automation faces of the payroll parameters and of an employee's
// opening balances: static faces that carry their own parameter or
// opening-balance object. A face made by ProgID works on its object once
// that is loaded through it (QVE::IObject::GetObjectUnknown, then
// IPtxItem::Load with the host's data provider and the record's id).
//
// The working-time and company faces hand a column of the record out and
// take it as a VARIANT as the data layer has it (VT_NULL for NULL; a value
// converted to the column's type or refused). A put changes only the record
// in memory; the face's Save writes it. Three puts of the company face are
// guarded and a refusal fails with error information, nothing written:
// gp_RokStartu while a payout or a civil-law bill exists, and
// gp_McPierwszejWyplaty while a payout exists (both asked of the database
// at the put), the month as UstawMiesiacPierwszejWyplaty writes it (the
// first of its month at 00:00; a value that is no date of 1900 or later is
// refused with E_INVALIDARG); gp_OgraniczenieSklZdrOdZalNaPodatek while
// host operation 181 is refused (0x80041567; E_POINTER without a host
// instance). The two reserved pairs at 30 to 33 do nothing (S_FALSE).
//
// The salary-constant face hands out and takes the salary constants as the
// rates service's dated value lists (base/automation/ratefaces.h) and the
// switch gp_NieUzupPodstChorUcznia as a VARIANT; its Save stores replaced
// lists and the record together or nothing.
//
// The opening-balance face (no aggregation; answers QVA::_Obiekt) reads and
// writes the pr_BO row with the strict typed access of the static faces:
// every put begins the edit (its lock) and checks the column lock.
#pragma once

#include "base/automation/ratefaces.h"
#include "payroll/params/opening.h"
#include "payroll/params/params.h"

namespace QVA {

// Slots 22 to 63: per column its get, then its put.
struct ParametryECP : _Obiekt {
  // The declaration order is the binary contract: a compiled client calls by position, so a
  // function inserted, moved or removed here sends calls for the later slots to the wrong
  // function. The inherited _Obiekt part takes slots 0 to 21. Counting the columns from 0, column
  // k has its get at 22 + 2k and its put at 23 + 2k: NadliczboweSkladnik is column 8, hence 38 and
  // 39.
  virtual HRESULT get_NocneProcent(VARIANT* out) = 0;  // 22
  // By COM's ownership rules a VARIANT passed by value still belongs to the caller, who clears it
  // after the call; an implementation that keeps a string or an object out of it has to take its
  // own copy or reference. What a get writes through its pointer belongs to the caller, who clears
  // that too.
  virtual HRESULT put_NocneProcent(VARIANT value) = 0;  // 23
  virtual HRESULT get_NocneJak(VARIANT* out) = 0;  // 24
  virtual HRESULT put_NocneJak(VARIANT value) = 0;  // 25
  virtual HRESULT get_NadliczboweProcent(VARIANT* out) = 0;  // 26
  virtual HRESULT put_NadliczboweProcent(VARIANT value) = 0;  // 27
  virtual HRESULT get_NadliczboweNocneProcent(VARIANT* out) = 0;  // 28
  virtual HRESULT put_NadliczboweNocneProcent(VARIANT value) = 0;  // 29
  virtual HRESULT get_NadliczboweWolneProcent(VARIANT* out) = 0;  // 30
  virtual HRESULT put_NadliczboweWolneProcent(VARIANT value) = 0;  // 31
  virtual HRESULT get_NadliczboweSwiateczneProcent(VARIANT* out) = 0;  // 32
  virtual HRESULT put_NadliczboweSwiateczneProcent(VARIANT value) = 0;  // 33
  virtual HRESULT get_NadliczboweWolneJak(VARIANT* out) = 0;  // 34
  virtual HRESULT put_NadliczboweWolneJak(VARIANT value) = 0;  // 35
  virtual HRESULT get_NadliczboweSwiateczneJak(VARIANT* out) = 0;  // 36
  virtual HRESULT put_NadliczboweSwiateczneJak(VARIANT value) = 0;  // 37
  virtual HRESULT get_NadliczboweSkladnik(VARIANT* out) = 0;  // 38
  virtual HRESULT put_NadliczboweSkladnik(VARIANT value) = 0;  // 39
  virtual HRESULT get_DniWolneDoUrlopowego(VARIANT* out) = 0;  // 40
  virtual HRESULT put_DniWolneDoUrlopowego(VARIANT value) = 0;  // 41
  virtual HRESULT get_PotracenieChor(VARIANT* out) = 0;  // 42
  virtual HRESULT put_PotracenieChor(VARIANT value) = 0;  // 43
  virtual HRESULT get_ZaokrZasilkow(VARIANT* out) = 0;  // 44
  virtual HRESULT put_ZaokrZasilkow(VARIANT value) = 0;  // 45
  virtual HRESULT get_ZaokrWynChor(VARIANT* out) = 0;  // 46
  virtual HRESULT put_ZaokrWynChor(VARIANT value) = 0;  // 47
  virtual HRESULT get_LiczbaDniWynChor(VARIANT* out) = 0;  // 48
  virtual HRESULT put_LiczbaDniWynChor(VARIANT value) = 0;  // 49
  virtual HRESULT get_NadliczboweGodziny(VARIANT* out) = 0;  // 50
  virtual HRESULT put_NadliczboweGodziny(VARIANT value) = 0;  // 51
  virtual HRESULT get_NadliczbowePierwszeProcent(VARIANT* out) = 0;  // 52
  virtual HRESULT put_NadliczbowePierwszeProcent(VARIANT value) = 0;  // 53
  virtual HRESULT get_GodzinyPonadwymiarowe(VARIANT* out) = 0;  // 54
  virtual HRESULT put_GodzinyPonadwymiarowe(VARIANT value) = 0;  // 55
  // This pair, the next one and LiczbaDniWynChor at 48 and 49 are three separate columns. The
  // interface has no call that sets them together, so a client that changes a consistent group
  // makes several puts and saves after the last one.
  virtual HRESULT get_WiekPracDniWynChorPoLatach(VARIANT* out) = 0;  // 56
  virtual HRESULT put_WiekPracDniWynChorPoLatach(VARIANT value) = 0;  // 57
  virtual HRESULT get_LiczbaDniWynChorPoLatach(VARIANT* out) = 0;  // 58
  virtual HRESULT put_LiczbaDniWynChorPoLatach(VARIANT value) = 0;  // 59
  virtual HRESULT get_ZerujWynGdyMcNieobecnosci(VARIANT* out) = 0;  // 60
  virtual HRESULT put_ZerujWynGdyMcNieobecnosci(VARIANT value) = 0;  // 61
  // The last column closes the layout: 21 columns from slot 22 give 42 functions, so the end is 22
  // + 42 - 1 = 63. A new column can be appended after it without moving an existing slot, though
  // older implementations then lack the new entries.
  virtual HRESULT get_UzupPrzeprDzien(VARIANT* out) = 0;  // 62
  virtual HRESULT put_UzupPrzeprDzien(VARIANT value) = 0;  // 63
 protected:
  // The destructor is protected so that nobody can delete a face through this interface; its
  // lifetime is ended by Release. It is also not virtual on purpose of the layout: a virtual
  // destructor would take room in the function table and shift positions that clients rely on.
  ~ParametryECP() = default;
};

// Slots 22 to 65: per column its get, then its put; 30 to 33 reserved.
struct ParametryPavento : _Obiekt {
  // The layout follows the get-then-put rhythm from slot 22, 22 pairs in all: 22 + 44 - 1 = 65. As
  // with the working-time interface the positions are fixed by the order of the lines, and the
  // reserved pairs count as full members of it.
  virtual HRESULT get_RokStartu(VARIANT* out) = 0;  // 22
  // The signature is the same as that of an unguarded put, so a client can't tell from the
  // interface that slots 23, 25 and 65 may refuse a perfectly well-formed value because of the
  // state of the database or the host. The HRESULT has to be checked here; after a failure the
  // record still holds the old value.
  virtual HRESULT put_RokStartu(VARIANT value) = 0;  // 23
  virtual HRESULT get_McPierwszejWyplaty(VARIANT* out) = 0;  // 24
  virtual HRESULT put_McPierwszejWyplaty(VARIANT value) = 0;  // 25
  virtual HRESULT get_ZasilkiWyplaca(VARIANT* out) = 0;  // 26
  virtual HRESULT put_ZasilkiWyplaca(VARIANT value) = 0;  // 27
  virtual HRESULT get_DzienPrzekazaniaSkladek(VARIANT* out) = 0;  // 28
  virtual HRESULT put_DzienPrzekazaniaSkladek(VARIANT value) = 0;  // 29
  // The two reserved pairs keep four places occupied. Without them BlokujOperBankoweWMerkanie
  // would move from 34 to 30 and the columns after it would move by four as well, so they must
  // stay even though they carry no data.
  virtual HRESULT get_Rezerwa1(VARIANT* out) = 0;  // 30
  virtual HRESULT put_Rezerwa1(VARIANT value) = 0;  // 31
  virtual HRESULT get_Rezerwa2(VARIANT* out) = 0;  // 32
  virtual HRESULT put_Rezerwa2(VARIANT value) = 0;  // 33
  virtual HRESULT get_BlokujOperBankoweWMerkanie(VARIANT* out) = 0;  // 34
  virtual HRESULT put_BlokujOperBankoweWMerkanie(VARIANT value) = 0;  // 35
  virtual HRESULT get_PrzeliczajSkladkiZUS(VARIANT* out) = 0;  // 36
  virtual HRESULT put_PrzeliczajSkladkiZUS(VARIANT value) = 0;  // 37
  virtual HRESULT get_MiesSkladStale(VARIANT* out) = 0;  // 38
  virtual HRESULT put_MiesSkladStale(VARIANT value) = 0;  // 39
  virtual HRESULT get_MiesSkladZmienne(VARIANT* out) = 0;  // 40
  virtual HRESULT put_MiesSkladZmienne(VARIANT value) = 0;  // 41
  virtual HRESULT get_DofinansowanieSkladek(VARIANT* out) = 0;  // 42
  virtual HRESULT put_DofinansowanieSkladek(VARIANT value) = 0;  // 43
  virtual HRESULT get_ZaokraglanieSkladkiZdr(VARIANT* out) = 0;  // 44
  virtual HRESULT put_ZaokraglanieSkladkiZdr(VARIANT value) = 0;  // 45
  virtual HRESULT get_WysylajNrDowodu(VARIANT* out) = 0;  // 46
  virtual HRESULT put_WysylajNrDowodu(VARIANT value) = 0;  // 47
  virtual HRESULT get_LiczbaUbezpieczonych(VARIANT* out) = 0;  // 48
  virtual HRESULT put_LiczbaUbezpieczonych(VARIANT value) = 0;  // 49
  virtual HRESULT get_NaliczajNieobecnosciPlatne(VARIANT* out) = 0;  // 50
  virtual HRESULT put_NaliczajNieobecnosciPlatne(VARIANT value) = 0;  // 51
  virtual HRESULT get_WersjaPlatnika(VARIANT* out) = 0;  // 52
  virtual HRESULT put_WersjaPlatnika(VARIANT value) = 0;  // 53
  virtual HRESULT get_UwzgledniajKosztyIUlge(VARIANT* out) = 0;  // 54
  virtual HRESULT put_UwzgledniajKosztyIUlge(VARIANT value) = 0;  // 55
  virtual HRESULT get_NieUwzglUlgPodPoZwoln(VARIANT* out) = 0;  // 56
  virtual HRESULT put_NieUwzglUlgPodPoZwoln(VARIANT value) = 0;  // 57
  virtual HRESULT get_KosztyIPodOdZasRachunki(VARIANT* out) = 0;  // 58
  virtual HRESULT put_KosztyIPodOdZasRachunki(VARIANT value) = 0;  // 59
  virtual HRESULT get_RodzajUbezpieczenia(VARIANT* out) = 0;  // 60
  virtual HRESULT put_RodzajUbezpieczenia(VARIANT value) = 0;  // 61
  virtual HRESULT get_BlokujWydrukUjemnejWyplaty(VARIANT* out) = 0;  // 62
  virtual HRESULT put_BlokujWydrukUjemnejWyplaty(VARIANT value) = 0;  // 63
  // The get of this column is unguarded while its put at 65 depends on the host, so reading the
  // value says nothing about whether it may be changed.
  virtual HRESULT get_OgraniczenieSklZdrOdZalNaPodatek(VARIANT* out) = 0;  // 64
  virtual HRESULT put_OgraniczenieSklZdrOdZalNaPodatek(VARIANT value) = 0;  // 65
 protected:
  // Protected and not virtual for the same two reasons as in ParametryECP: no delete through the
  // interface, and no extra entry in the function table.
  ~ParametryPavento() = default;
};

// Slots 22 to 57 and 65, 66: per constant its get, then its put.
struct StalePlacowe : _Obiekt {
  // A constant is a list of values with dates, not a single number, so it travels as an automation
  // object. By COM's rules the pointer a get stores carries a reference that the caller releases.
  // Slots 22 to 57 hold 36 functions, that is 18 pairs, and one of these pairs is not a list.
  virtual HRESULT get_PlacaMinimalna(IDispatch** out) = 0;  // 22
  // The list pointer is lent for the length of the call: the caller keeps its own reference and
  // releases it, and an implementation that holds on to the list until Save needs a reference of
  // its own.
  virtual HRESULT put_PlacaMinimalna(IDispatch* list) = 0;  // 23
  virtual HRESULT get_SredniaPensjaPodstawowa(IDispatch** out) = 0;  // 24
  virtual HRESULT put_SredniaPensjaPodstawowa(IDispatch* list) = 0;  // 25
  virtual HRESULT get_PrzecietneWynagrodzenie(IDispatch** out) = 0;  // 26
  virtual HRESULT put_PrzecietneWynagrodzenie(IDispatch* list) = 0;  // 27
  virtual HRESULT get_OdpisZFSS(IDispatch** out) = 0;  // 28
  virtual HRESULT put_OdpisZFSS(IDispatch* list) = 0;  // 29
  virtual HRESULT get_ZasilekPielegnacyjny(IDispatch** out) = 0;  // 30
  virtual HRESULT put_ZasilekPielegnacyjny(IDispatch* list) = 0;  // 31
  virtual HRESULT get_SwiadczeniePielegnacyjne(IDispatch** out) = 0;  // 32
  virtual HRESULT put_SwiadczeniePielegnacyjne(IDispatch* list) = 0;  // 33
  virtual HRESULT get_WynagrodzeniePlatnikaZasilki(IDispatch** out) = 0;  // 34
  virtual HRESULT put_WynagrodzeniePlatnikaZasilki(IDispatch* list) = 0;  // 35
  virtual HRESULT get_WynagrodzeniePlatnikaZaliczki(IDispatch** out) = 0;  // 36
  virtual HRESULT put_WynagrodzeniePlatnikaZaliczki(IDispatch* list) = 0;  // 37
  virtual HRESULT get_WspolczynnikEkwiwalentu(IDispatch** out) = 0;  // 38
  virtual HRESULT put_WspolczynnikEkwiwalentu(IDispatch* list) = 0;  // 39
  virtual HRESULT get_WynagrodzenieUcznia1(IDispatch** out) = 0;  // 40
  virtual HRESULT put_WynagrodzenieUcznia1(IDispatch* list) = 0;  // 41
  virtual HRESULT get_WynagrodzenieUcznia2(IDispatch** out) = 0;  // 42
  virtual HRESULT put_WynagrodzenieUcznia2(IDispatch* list) = 0;  // 43
  virtual HRESULT get_WynagrodzenieUcznia3(IDispatch** out) = 0;  // 44
  virtual HRESULT put_WynagrodzenieUcznia3(IDispatch* list) = 0;  // 45
  // The odd one out among the lists: a single VARIANT instead of an IDispatch pointer. It sits in
  // the middle at 46 and 47, so code that treats the slots from 22 to 57 uniformly as lists would
  // pass a pointer of the wrong kind here.
  virtual HRESULT get_NieUzupPodstChorUcznia(VARIANT* out) = 0;  // 46
  virtual HRESULT put_NieUzupPodstChorUcznia(VARIANT value) = 0;  // 47
  virtual HRESULT get_SwiadczenieRodzicielskie(IDispatch** out) = 0;  // 48
  virtual HRESULT put_SwiadczenieRodzicielskie(IDispatch* list) = 0;  // 49
  // The same constant can be reached at 50 and 51 and again at 65 and 66. Both places must stay,
  // since a client may have been built against either of them.
  virtual HRESULT get_MinimalnaStawkaGodzinowa(IDispatch** out) = 0;  // 50
  virtual HRESULT put_MinimalnaStawkaGodzinowa(IDispatch* list) = 0;  // 51
  virtual HRESULT get_KwotaEmeryturyMinimalnej(IDispatch** out) = 0;  // 52
  virtual HRESULT put_KwotaEmeryturyMinimalnej(IDispatch* list) = 0;  // 53
  virtual HRESULT get_KwotaWolnaAlimentacyjne(IDispatch** out) = 0;  // 54
  virtual HRESULT put_KwotaWolnaAlimentacyjne(IDispatch* list) = 0;  // 55
  virtual HRESULT get_KwotaWolnaInne(IDispatch** out) = 0;  // 56
  virtual HRESULT put_KwotaWolnaInne(IDispatch* list) = 0;  // 57
  // 58-64: the shared entries of the static faces, in their place here.
  virtual HRESULT TailHook() = 0;  // 58
  // The Tail names are needed for the layout. In C++ a function that repeats the name and
  // signature of an inherited virtual function overrides it and gets no slot of its own; a fresh
  // name forces a new entry. Renaming one of these to its shared name could therefore drop a slot
  // and pull the later ones forward.
  virtual HRESULT TailAttachObject(IUnknown* object) = 0;  // 59
  // The id comes as a VARIANT and the object goes out as a plain IUnknown, so the caller queries
  // it for the interface it wants and releases the reference it was given.
  virtual HRESULT TailShowById(VARIANT id, IUnknown** out) = 0;  // 60
  // The string handed out is the caller's to free with SysFreeString; the string passed to the
  // matching put stays the property of its caller.
  virtual HRESULT TailGetFlagName(BSTR* out) = 0;  // 61
  virtual HRESULT TailPutFlagName(BSTR name) = 0;  // 62
  virtual HRESULT TailGetFlagComment(BSTR* out) = 0;  // 63
  virtual HRESULT TailPutFlagComment(BSTR comment) = 0;  // 64
  // 65, 66: the minimum hourly rate a second time.
  virtual HRESULT get_MinimalnaStawkaGodzinowa2(IDispatch** out) = 0;  // 65
  // With this put the table ends at 66. The seven shared entries at 58 to 64 stand between this
  // pair and the other constants, which is why the pair can't simply be moved up next to its twin
  // at 50.
  virtual HRESULT put_MinimalnaStawkaGodzinowa2(IDispatch* list) = 0;  // 66
 protected:
  // Protected and not virtual, so that the table ends with slot 66 and the object can be given up
  // through Release but not deleted through this type.
  ~StalePlacowe() = default;
};

// Slot 22 a method; 23 to 187 properties, the put before the get.
struct DaneWdrozeniowe : _Obiekt {
  // The one call here that takes several values at once. Its three arguments have the types of the
  // three properties at 183 to 185, a flag, a number and an amount, and those properties have a
  // get but no put of their own.
  virtual HRESULT UstawChorobeWOstatnich3Miesiacach(VARIANT_BOOL illness, LONG month, CY base) = 0;  // 22
  // From here on the put stands before the get, the reverse of the other three interfaces in this
  // header; copying the pattern from them would swap the two and make a read act as a write. CY is
  // a 64-bit integer counting ten-thousandths, so 1234.56 travels as 12345600.
  virtual HRESULT put_PrzychodW(CY value) = 0;  // 23
  virtual HRESULT get_PrzychodW(CY* out) = 0;  // 24
  virtual HRESULT put_PrzychodR(CY value) = 0;  // 25
  virtual HRESULT get_PrzychodR(CY* out) = 0;  // 26
  // A property without a put takes one slot instead of two and turns the parity round: the puts
  // before it lie on odd slots (23, 25), the next ones on even slots (28, 30), until get_KUP at 32
  // turns it back. Derive no slot number from odd or even here; go by the number at the line.
  virtual HRESULT get_Przychod(CY* out) = 0;  // 27
  virtual HRESULT put_KUPW(CY value) = 0;  // 28
  virtual HRESULT get_KUPW(CY* out) = 0;  // 29
  virtual HRESULT put_KUPR(CY value) = 0;  // 30
  virtual HRESULT get_KUPR(CY* out) = 0;  // 31
  virtual HRESULT get_KUP(CY* out) = 0;  // 32
  virtual HRESULT put_ZaliczkiW(CY value) = 0;  // 33
  virtual HRESULT get_ZaliczkiW(CY* out) = 0;  // 34
  virtual HRESULT put_ZaliczkiR(CY value) = 0;  // 35
  virtual HRESULT get_ZaliczkiR(CY* out) = 0;  // 36
  virtual HRESULT get_Zaliczki(CY* out) = 0;  // 37
  // Here the writable side changes. For Przychod, KUP, Zaliczki and SklSpol the W and R properties
  // have puts and the plain one is read-only; for PodstEmRe, SklZdr and SklZdr2 the plain one has
  // the put and W and R are read-only.
  virtual HRESULT get_PodstEmReW(CY* out) = 0;  // 38
  virtual HRESULT get_PodstEmReR(CY* out) = 0;  // 39
  virtual HRESULT put_PodstEmRe(CY value) = 0;  // 40
  virtual HRESULT get_PodstEmRe(CY* out) = 0;  // 41
  virtual HRESULT put_SklSpolW(CY value) = 0;  // 42
  virtual HRESULT get_SklSpolW(CY* out) = 0;  // 43
  virtual HRESULT put_SklSpolR(CY value) = 0;  // 44
  virtual HRESULT get_SklSpolR(CY* out) = 0;  // 45
  virtual HRESULT get_SklSpol(CY* out) = 0;  // 46
  // Two gets come first, then the put and get of the plain property, so this group takes four
  // slots (47 to 50). SklZdr2 repeats the same shape at 51 to 54.
  virtual HRESULT get_SklZdrW(CY* out) = 0;  // 47
  virtual HRESULT get_SklZdrR(CY* out) = 0;  // 48
  virtual HRESULT put_SklZdr(CY value) = 0;  // 49
  virtual HRESULT get_SklZdr(CY* out) = 0;  // 50
  virtual HRESULT get_SklZdr2W(CY* out) = 0;  // 51
  virtual HRESULT get_SklZdr2R(CY* out) = 0;  // 52
  virtual HRESULT put_SklZdr2(CY value) = 0;  // 53
  virtual HRESULT get_SklZdr2(CY* out) = 0;  // 54
  // The first whole-number properties: LONG is 32 bits wide and not scaled, unlike the CY amounts
  // around it, so 5 is passed as 5 and not as 50000.
  virtual HRESULT put_DniChorobowe(LONG value) = 0;  // 55
  virtual HRESULT get_DniChorobowe(LONG* out) = 0;  // 56
  virtual HRESULT put_UrlopWyp(LONG value) = 0;  // 57
  virtual HRESULT get_UrlopWyp(LONG* out) = 0;  // 58
  // Twelve numbered amounts follow in order. For number n the put is at 57 + 2n and the get at 58
  // + 2n: number 1 gives 59 and 60, number 12 gives 81 and 82. The number is part of the name and
  // there is no index argument, so a client that loops over them has to build the name or the
  // slot.
  virtual HRESULT put_ChorPodst1(CY value) = 0;  // 59
  virtual HRESULT get_ChorPodst1(CY* out) = 0;  // 60
  virtual HRESULT put_ChorPodst2(CY value) = 0;  // 61
  virtual HRESULT get_ChorPodst2(CY* out) = 0;  // 62
  virtual HRESULT put_ChorPodst3(CY value) = 0;  // 63
  virtual HRESULT get_ChorPodst3(CY* out) = 0;  // 64
  virtual HRESULT put_ChorPodst4(CY value) = 0;  // 65
  virtual HRESULT get_ChorPodst4(CY* out) = 0;  // 66
  virtual HRESULT put_ChorPodst5(CY value) = 0;  // 67
  virtual HRESULT get_ChorPodst5(CY* out) = 0;  // 68
  virtual HRESULT put_ChorPodst6(CY value) = 0;  // 69
  virtual HRESULT get_ChorPodst6(CY* out) = 0;  // 70
  virtual HRESULT put_ChorPodst7(CY value) = 0;  // 71
  virtual HRESULT get_ChorPodst7(CY* out) = 0;  // 72
  virtual HRESULT put_ChorPodst8(CY value) = 0;  // 73
  virtual HRESULT get_ChorPodst8(CY* out) = 0;  // 74
  virtual HRESULT put_ChorPodst9(CY value) = 0;  // 75
  virtual HRESULT get_ChorPodst9(CY* out) = 0;  // 76
  virtual HRESULT put_ChorPodst10(CY value) = 0;  // 77
  virtual HRESULT get_ChorPodst10(CY* out) = 0;  // 78
  virtual HRESULT put_ChorPodst11(CY value) = 0;  // 79
  virtual HRESULT get_ChorPodst11(CY* out) = 0;  // 80
  virtual HRESULT put_ChorPodst12(CY value) = 0;  // 81
  virtual HRESULT get_ChorPodst12(CY* out) = 0;  // 82
  // Twelve flags that run parallel to the ChorPodst amounts, number n lying 24 slots after its
  // amount: put at 81 + 2n, get at 82 + 2n. A VARIANT_BOOL is true as -1 and false as 0; comparing
  // it with 1 would miss a true value.
  virtual HRESULT put_ChorWPodst1(VARIANT_BOOL value) = 0;  // 83
  virtual HRESULT get_ChorWPodst1(VARIANT_BOOL* out) = 0;  // 84
  virtual HRESULT put_ChorWPodst2(VARIANT_BOOL value) = 0;  // 85
  virtual HRESULT get_ChorWPodst2(VARIANT_BOOL* out) = 0;  // 86
  virtual HRESULT put_ChorWPodst3(VARIANT_BOOL value) = 0;  // 87
  virtual HRESULT get_ChorWPodst3(VARIANT_BOOL* out) = 0;  // 88
  virtual HRESULT put_ChorWPodst4(VARIANT_BOOL value) = 0;  // 89
  virtual HRESULT get_ChorWPodst4(VARIANT_BOOL* out) = 0;  // 90
  virtual HRESULT put_ChorWPodst5(VARIANT_BOOL value) = 0;  // 91
  virtual HRESULT get_ChorWPodst5(VARIANT_BOOL* out) = 0;  // 92
  virtual HRESULT put_ChorWPodst6(VARIANT_BOOL value) = 0;  // 93
  virtual HRESULT get_ChorWPodst6(VARIANT_BOOL* out) = 0;  // 94
  virtual HRESULT put_ChorWPodst7(VARIANT_BOOL value) = 0;  // 95
  virtual HRESULT get_ChorWPodst7(VARIANT_BOOL* out) = 0;  // 96
  virtual HRESULT put_ChorWPodst8(VARIANT_BOOL value) = 0;  // 97
  virtual HRESULT get_ChorWPodst8(VARIANT_BOOL* out) = 0;  // 98
  virtual HRESULT put_ChorWPodst9(VARIANT_BOOL value) = 0;  // 99
  virtual HRESULT get_ChorWPodst9(VARIANT_BOOL* out) = 0;  // 100
  virtual HRESULT put_ChorWPodst10(VARIANT_BOOL value) = 0;  // 101
  virtual HRESULT get_ChorWPodst10(VARIANT_BOOL* out) = 0;  // 102
  virtual HRESULT put_ChorWPodst11(VARIANT_BOOL value) = 0;  // 103
  virtual HRESULT get_ChorWPodst11(VARIANT_BOOL* out) = 0;  // 104
  virtual HRESULT put_ChorWPodst12(VARIANT_BOOL value) = 0;  // 105
  virtual HRESULT get_ChorWPodst12(VARIANT_BOOL* out) = 0;  // 106
  // The next run of twelve amounts, put at 105 + 2n and get at 106 + 2n: number 3 gives 111 and
  // 112. A thirteenth could not be added here without moving UrSklZm and everything after it.
  virtual HRESULT put_UrSklSt1(CY value) = 0;  // 107
  virtual HRESULT get_UrSklSt1(CY* out) = 0;  // 108
  virtual HRESULT put_UrSklSt2(CY value) = 0;  // 109
  virtual HRESULT get_UrSklSt2(CY* out) = 0;  // 110
  virtual HRESULT put_UrSklSt3(CY value) = 0;  // 111
  virtual HRESULT get_UrSklSt3(CY* out) = 0;  // 112
  virtual HRESULT put_UrSklSt4(CY value) = 0;  // 113
  virtual HRESULT get_UrSklSt4(CY* out) = 0;  // 114
  virtual HRESULT put_UrSklSt5(CY value) = 0;  // 115
  virtual HRESULT get_UrSklSt5(CY* out) = 0;  // 116
  virtual HRESULT put_UrSklSt6(CY value) = 0;  // 117
  virtual HRESULT get_UrSklSt6(CY* out) = 0;  // 118
  virtual HRESULT put_UrSklSt7(CY value) = 0;  // 119
  virtual HRESULT get_UrSklSt7(CY* out) = 0;  // 120
  virtual HRESULT put_UrSklSt8(CY value) = 0;  // 121
  virtual HRESULT get_UrSklSt8(CY* out) = 0;  // 122
  virtual HRESULT put_UrSklSt9(CY value) = 0;  // 123
  virtual HRESULT get_UrSklSt9(CY* out) = 0;  // 124
  virtual HRESULT put_UrSklSt10(CY value) = 0;  // 125
  virtual HRESULT get_UrSklSt10(CY* out) = 0;  // 126
  virtual HRESULT put_UrSklSt11(CY value) = 0;  // 127
  virtual HRESULT get_UrSklSt11(CY* out) = 0;  // 128
  virtual HRESULT put_UrSklSt12(CY value) = 0;  // 129
  virtual HRESULT get_UrSklSt12(CY* out) = 0;  // 130
  // Same shape and type as UrSklSt, again 24 slots further: put at 129 + 2n, get at 130 + 2n.
  // Since both runs take CY, a call that lands in the wrong run still compiles and works on the
  // wrong amount.
  virtual HRESULT put_UrSklZm1(CY value) = 0;  // 131
  virtual HRESULT get_UrSklZm1(CY* out) = 0;  // 132
  virtual HRESULT put_UrSklZm2(CY value) = 0;  // 133
  virtual HRESULT get_UrSklZm2(CY* out) = 0;  // 134
  virtual HRESULT put_UrSklZm3(CY value) = 0;  // 135
  virtual HRESULT get_UrSklZm3(CY* out) = 0;  // 136
  virtual HRESULT put_UrSklZm4(CY value) = 0;  // 137
  virtual HRESULT get_UrSklZm4(CY* out) = 0;  // 138
  virtual HRESULT put_UrSklZm5(CY value) = 0;  // 139
  virtual HRESULT get_UrSklZm5(CY* out) = 0;  // 140
  virtual HRESULT put_UrSklZm6(CY value) = 0;  // 141
  virtual HRESULT get_UrSklZm6(CY* out) = 0;  // 142
  virtual HRESULT put_UrSklZm7(CY value) = 0;  // 143
  virtual HRESULT get_UrSklZm7(CY* out) = 0;  // 144
  virtual HRESULT put_UrSklZm8(CY value) = 0;  // 145
  virtual HRESULT get_UrSklZm8(CY* out) = 0;  // 146
  virtual HRESULT put_UrSklZm9(CY value) = 0;  // 147
  virtual HRESULT get_UrSklZm9(CY* out) = 0;  // 148
  virtual HRESULT put_UrSklZm10(CY value) = 0;  // 149
  virtual HRESULT get_UrSklZm10(CY* out) = 0;  // 150
  virtual HRESULT put_UrSklZm11(CY value) = 0;  // 151
  virtual HRESULT get_UrSklZm11(CY* out) = 0;  // 152
  virtual HRESULT put_UrSklZm12(CY value) = 0;  // 153
  virtual HRESULT get_UrSklZm12(CY* out) = 0;  // 154
  // The third of these runs is in LONG, not CY: put at 153 + 2n, get at 154 + 2n, so number 12
  // ends at 178. A value prepared for the amount runs would be ten thousand times too large here.
  virtual HRESULT put_UrGodz1(LONG value) = 0;  // 155
  virtual HRESULT get_UrGodz1(LONG* out) = 0;  // 156
  virtual HRESULT put_UrGodz2(LONG value) = 0;  // 157
  virtual HRESULT get_UrGodz2(LONG* out) = 0;  // 158
  virtual HRESULT put_UrGodz3(LONG value) = 0;  // 159
  virtual HRESULT get_UrGodz3(LONG* out) = 0;  // 160
  virtual HRESULT put_UrGodz4(LONG value) = 0;  // 161
  virtual HRESULT get_UrGodz4(LONG* out) = 0;  // 162
  virtual HRESULT put_UrGodz5(LONG value) = 0;  // 163
  virtual HRESULT get_UrGodz5(LONG* out) = 0;  // 164
  virtual HRESULT put_UrGodz6(LONG value) = 0;  // 165
  virtual HRESULT get_UrGodz6(LONG* out) = 0;  // 166
  virtual HRESULT put_UrGodz7(LONG value) = 0;  // 167
  virtual HRESULT get_UrGodz7(LONG* out) = 0;  // 168
  virtual HRESULT put_UrGodz8(LONG value) = 0;  // 169
  virtual HRESULT get_UrGodz8(LONG* out) = 0;  // 170
  virtual HRESULT put_UrGodz9(LONG value) = 0;  // 171
  virtual HRESULT get_UrGodz9(LONG* out) = 0;  // 172
  virtual HRESULT put_UrGodz10(LONG value) = 0;  // 173
  virtual HRESULT get_UrGodz10(LONG* out) = 0;  // 174
  virtual HRESULT put_UrGodz11(LONG value) = 0;  // 175
  virtual HRESULT get_UrGodz11(LONG* out) = 0;  // 176
  virtual HRESULT put_UrGodz12(LONG value) = 0;  // 177
  virtual HRESULT get_UrGodz12(LONG* out) = 0;  // 178
  virtual HRESULT put_CiagloscZasChor(VARIANT_BOOL value) = 0;  // 179
  virtual HRESULT get_CiagloscZasChor(VARIANT_BOOL* out) = 0;  // 180
  // The only text among these properties. The BSTR given to the put remains the caller's; the one
  // received from the get is the caller's to free.
  virtual HRESULT put_OkresyNieskladkowe(BSTR value) = 0;  // 181
  virtual HRESULT get_OkresyNieskladkowe(BSTR* out) = 0;  // 182
  // This get and the two after it stand without puts, which makes three single slots and brings
  // the puts back to even numbers: the last pair is put 186 and get 187.
  virtual HRESULT get_ChorobaWOst3Mies(VARIANT_BOOL* out) = 0;  // 183
  virtual HRESULT get_ChorobaMiesiac(LONG* out) = 0;  // 184
  virtual HRESULT get_ChorobaPodstawa(CY* out) = 0;  // 185
  virtual HRESULT put_UrlopDobowyWymiar(LONG value) = 0;  // 186
  virtual HRESULT get_UrlopDobowyWymiar(LONG* out) = 0;  // 187
 protected:
  // Protected and not virtual like the other three, which keeps the end of the table at slot 187
  // and leaves Release as the way to give the object up.
  ~DaneWdrozeniowe() = default;
};

}  // namespace QVA

// An IID stands for one exact function table. If the slots of an interface change, clients built
// against the old table would still be given the new one under the same id, so a changed layout
// calls for a new id. The names are fully qualified because these lines lie outside both
// namespaces.
PAVENTO_IID(QVA::ParametryECP, "{9D189488-3C49-424D-AD2B-2009DEF20A29}");
// The parent named here repeats the C++ base of the struct. The two statements are separate, so
// changing the base of an interface means changing this line with it.
PAVENTO_INTERFACE_PARENT(QVA::ParametryECP, QVA::_Obiekt);
PAVENTO_IID(QVA::ParametryPavento, "{D724ACA1-0811-4B34-B3BD-560C04A955DD}");
PAVENTO_INTERFACE_PARENT(QVA::ParametryPavento, QVA::_Obiekt);
PAVENTO_IID(QVA::StalePlacowe, "{CCE8AA38-44B5-431F-97F4-9D44051FCA46}");
PAVENTO_INTERFACE_PARENT(QVA::StalePlacowe, QVA::_Obiekt);
// This id names the interface; the class that implements it has a different id further down. A
// client needs both: the class id to create the object and this one to ask it for the typed
// functions.
PAVENTO_IID(QVA::DaneWdrozeniowe, "{4D5FAAD6-0196-421E-A1D9-4EF10B688FBE}");
PAVENTO_INTERFACE_PARENT(QVA::DaneWdrozeniowe, QVA::_Obiekt);

namespace payroll::params {

// Class ids, one for each of the four faces below. They identify what to create, while the ids
// above identify how to talk to it, so the two sets must not be mixed up. Being inline, each
// constant is one object however many sources include this header.
inline constexpr CLSID CLSID_QVADaneWdrozeniowe = make_guid("{94E463F5-A483-4EA8-8F5A-6DA5636D031F}");
inline constexpr CLSID CLSID_QVAParametryECP = make_guid("{FB4D6184-2F20-4828-82BD-4FDD9D00B78E}");
inline constexpr CLSID CLSID_QVAParametryPavento = make_guid("{CBDCF292-3CDA-4E4D-8021-11FFFD2B43B7}");
// The class ids are known to clients and to registrations outside the program; a changed value
// would make a face impossible to find for those that hold the old one.
inline constexpr CLSID CLSID_QVAStalePlacowe = make_guid("{486DA7AE-2789-47F9-8457-C34BD4F52659}");

// The code of a refused guarded put of the company face.
inline constexpr HRESULT PQV_E_PUTREFUSED = PAVENTO_HR(0x80041567);

// Plain VARIANT access to data set 0 of the face's object.
template <class T, class Itf, class Biz>
class CQVAColumnFace : public _ObiektImpl<T, Itf, Biz> {
 protected:
  // The explicit this-> is required: GetFieldValue comes from a base class that depends on the
  // template parameters, and an unqualified name would not be looked up there. The 0 fixes the
  // data set, so the faces built on this class name a column and nothing else.
  HRESULT GetColumn(const wchar_t* column, VARIANT* out) { return this->GetFieldValue(0, column, out); }
  // The value is taken by reference here although the interface passes it by value: the put
  // already owns a parameter of its own for the length of the call, and a further copy of the
  // VARIANT would gain nothing.
  HRESULT PutColumn(const wchar_t* column, const VARIANT& value) { return this->PutFieldValue(0, column, value); }
};

// The class passes itself as the first template argument, so the shared base can call into it
// without further virtual functions; the other two arguments choose the interface and the object
// that holds the record. Each of the 42 overrides adds just a column name, made of ecpp_ and the
// property's name. The conversion and refusal of values lie in the base.
class CQVAParametryECP : public CQVAColumnFace<CQVAParametryECP, QVA::ParametryECP, CCoParametryCzasuPracy> {
 public:
  // The path of a read: slot 22 leads here, GetColumn adds data set 0, and GetFieldValue fills the
  // VARIANT from the column ecpp_NocneProcent. The HRESULT comes back unchanged, so a failure
  // further down reaches the client as it is.
  HRESULT get_NocneProcent(VARIANT* out) override { return GetColumn(L"ecpp_NocneProcent", out); }
  // The column name is a plain string, which the compiler does not compare with the property or
  // with the get above. When a column is renamed, the get and the put have to change together, or
  // the face would read one column and write another.
  HRESULT put_NocneProcent(VARIANT value) override { return PutColumn(L"ecpp_NocneProcent", value); }
  HRESULT get_NocneJak(VARIANT* out) override { return GetColumn(L"ecpp_NocneJak", out); }
  HRESULT put_NocneJak(VARIANT value) override { return PutColumn(L"ecpp_NocneJak", value); }
  HRESULT get_NadliczboweProcent(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweProcent", out); }
  HRESULT put_NadliczboweProcent(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweProcent", value); }
  HRESULT get_NadliczboweNocneProcent(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweNocneProcent", out); }
  HRESULT put_NadliczboweNocneProcent(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweNocneProcent", value); }
  HRESULT get_NadliczboweWolneProcent(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweWolneProcent", out); }
  HRESULT put_NadliczboweWolneProcent(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweWolneProcent", value); }
  HRESULT get_NadliczboweSwiateczneProcent(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweSwiateczneProcent", out); }
  HRESULT put_NadliczboweSwiateczneProcent(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweSwiateczneProcent", value); }
  HRESULT get_NadliczboweWolneJak(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweWolneJak", out); }
  HRESULT put_NadliczboweWolneJak(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweWolneJak", value); }
  HRESULT get_NadliczboweSwiateczneJak(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweSwiateczneJak", out); }
  HRESULT put_NadliczboweSwiateczneJak(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweSwiateczneJak", value); }
  // The value is handed through without a look at what it refers to. Whether it fits the other
  // overtime columns is not checked here, and that holds for the rest of the puts of this class
  // too.
  HRESULT get_NadliczboweSkladnik(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweSkladnik", out); }
  HRESULT put_NadliczboweSkladnik(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweSkladnik", value); }
  HRESULT get_DniWolneDoUrlopowego(VARIANT* out) override { return GetColumn(L"ecpp_DniWolneDoUrlopowego", out); }
  HRESULT put_DniWolneDoUrlopowego(VARIANT value) override { return PutColumn(L"ecpp_DniWolneDoUrlopowego", value); }
  HRESULT get_PotracenieChor(VARIANT* out) override { return GetColumn(L"ecpp_PotracenieChor", out); }
  HRESULT put_PotracenieChor(VARIANT value) override { return PutColumn(L"ecpp_PotracenieChor", value); }
  HRESULT get_ZaokrZasilkow(VARIANT* out) override { return GetColumn(L"ecpp_ZaokrZasilkow", out); }
  HRESULT put_ZaokrZasilkow(VARIANT value) override { return PutColumn(L"ecpp_ZaokrZasilkow", value); }
  HRESULT get_ZaokrWynChor(VARIANT* out) override { return GetColumn(L"ecpp_ZaokrWynChor", out); }
  HRESULT put_ZaokrWynChor(VARIANT value) override { return PutColumn(L"ecpp_ZaokrWynChor", value); }
  HRESULT get_LiczbaDniWynChor(VARIANT* out) override { return GetColumn(L"ecpp_LiczbaDniWynChor", out); }
  HRESULT put_LiczbaDniWynChor(VARIANT value) override { return PutColumn(L"ecpp_LiczbaDniWynChor", value); }
  HRESULT get_NadliczboweGodziny(VARIANT* out) override { return GetColumn(L"ecpp_NadliczboweGodziny", out); }
  HRESULT put_NadliczboweGodziny(VARIANT value) override { return PutColumn(L"ecpp_NadliczboweGodziny", value); }
  HRESULT get_NadliczbowePierwszeProcent(VARIANT* out) override { return GetColumn(L"ecpp_NadliczbowePierwszeProcent", out); }
  HRESULT put_NadliczbowePierwszeProcent(VARIANT value) override { return PutColumn(L"ecpp_NadliczbowePierwszeProcent", value); }
  HRESULT get_GodzinyPonadwymiarowe(VARIANT* out) override { return GetColumn(L"ecpp_GodzinyPonadwymiarowe", out); }
  HRESULT put_GodzinyPonadwymiarowe(VARIANT value) override { return PutColumn(L"ecpp_GodzinyPonadwymiarowe", value); }
  // Each of these puts writes its own column without regard to the others, so between two puts the
  // record in memory may hold a new age with an old number of days. Nothing of that reaches the
  // database before Save.
  HRESULT get_WiekPracDniWynChorPoLatach(VARIANT* out) override { return GetColumn(L"ecpp_WiekPracDniWynChorPoLatach", out); }
  HRESULT put_WiekPracDniWynChorPoLatach(VARIANT value) override { return PutColumn(L"ecpp_WiekPracDniWynChorPoLatach", value); }
  HRESULT get_LiczbaDniWynChorPoLatach(VARIANT* out) override { return GetColumn(L"ecpp_LiczbaDniWynChorPoLatach", out); }
  HRESULT put_LiczbaDniWynChorPoLatach(VARIANT value) override { return PutColumn(L"ecpp_LiczbaDniWynChorPoLatach", value); }
  HRESULT get_ZerujWynGdyMcNieobecnosci(VARIANT* out) override { return GetColumn(L"ecpp_ZerujWynGdyMcNieobecnosci", out); }
  HRESULT put_ZerujWynGdyMcNieobecnosci(VARIANT value) override { return PutColumn(L"ecpp_ZerujWynGdyMcNieobecnosci", value); }
  HRESULT get_UzupPrzeprDzien(VARIANT* out) override { return GetColumn(L"ecpp_UzupPrzeprDzien", out); }
  HRESULT put_UzupPrzeprDzien(VARIANT value) override { return PutColumn(L"ecpp_UzupPrzeprDzien", value); }

  // The tag argument selects the table by type alone. An interface is abstract and cannot be
  // passed by value, while std::type_identity is an empty type that can stand in for it at no
  // cost. The functions are static, so the table belongs to the class and needs no face to exist.
  static const qva::Table<CQVAParametryECP>& dispatch_table(std::type_identity<QVA::ParametryECP>);
  // The second overload answers for the shared interface QVA::Obiekt2. Both overloads return a
  // reference, so the table behind it has to live on after the call.
  static const qva::Table<CQVAParametryECP>& dispatch_table(std::type_identity<QVA::Obiekt2>);
};

// Built like the working-time face, with gp_ as the column prefix. The difference is in three puts
// that are only declared in the class because they have to ask the database or the host before
// they write; the remaining puts are single calls, and the four reserved functions touch no
// column.
class CQVAParametryPavento
    : public CQVAColumnFace<CQVAParametryPavento, QVA::ParametryPavento, CCoParametryPavento> {
 public:
  // The put of this column is not next to its get but further down with the guarded ones. It must
  // not be turned into a one-line PutColumn like its neighbours, since that would let the value
  // change without the check.
  HRESULT get_RokStartu(VARIANT* out) override { return GetColumn(L"gp_RokStartu", out); }
  // The get returns the column as stored. The put brings a date to the first of its month at
  // midnight, so a client that writes 17 March at 14:30 and reads back gets 1 March at 00:00.
  HRESULT get_McPierwszejWyplaty(VARIANT* out) override { return GetColumn(L"gp_McPierwszejWyplaty", out); }
  HRESULT get_ZasilkiWyplaca(VARIANT* out) override { return GetColumn(L"gp_ZasilkiWyplaca", out); }
  HRESULT put_ZasilkiWyplaca(VARIANT value) override { return PutColumn(L"gp_ZasilkiWyplaca", value); }
  HRESULT get_DzienPrzekazaniaSkladek(VARIANT* out) override { return GetColumn(L"gp_DzienPrzekazaniaSkladek", out); }
  HRESULT put_DzienPrzekazaniaSkladek(VARIANT value) override { return PutColumn(L"gp_DzienPrzekazaniaSkladek", value); }
  HRESULT get_BlokujOperBankoweWMerkanie(VARIANT* out) override { return GetColumn(L"gp_BlokujOperBankoweWMerkanie", out); }
  HRESULT put_BlokujOperBankoweWMerkanie(VARIANT value) override { return PutColumn(L"gp_BlokujOperBankoweWMerkanie", value); }
  HRESULT get_PrzeliczajSkladkiZUS(VARIANT* out) override { return GetColumn(L"gp_PrzeliczajSkladkiZUS", out); }
  HRESULT put_PrzeliczajSkladkiZUS(VARIANT value) override { return PutColumn(L"gp_PrzeliczajSkladkiZUS", value); }
  HRESULT get_MiesSkladStale(VARIANT* out) override { return GetColumn(L"gp_MiesSkladStale", out); }
  HRESULT put_MiesSkladStale(VARIANT value) override { return PutColumn(L"gp_MiesSkladStale", value); }
  HRESULT get_MiesSkladZmienne(VARIANT* out) override { return GetColumn(L"gp_MiesSkladZmienne", out); }
  HRESULT put_MiesSkladZmienne(VARIANT value) override { return PutColumn(L"gp_MiesSkladZmienne", value); }
  HRESULT get_DofinansowanieSkladek(VARIANT* out) override { return GetColumn(L"gp_DofinansowanieSkladek", out); }
  HRESULT put_DofinansowanieSkladek(VARIANT value) override { return PutColumn(L"gp_DofinansowanieSkladek", value); }
  HRESULT get_ZaokraglanieSkladkiZdr(VARIANT* out) override { return GetColumn(L"gp_ZaokraglanieSkladkiZdr", out); }
  HRESULT put_ZaokraglanieSkladkiZdr(VARIANT value) override { return PutColumn(L"gp_ZaokraglanieSkladkiZdr", value); }
  HRESULT get_WysylajNrDowodu(VARIANT* out) override { return GetColumn(L"gp_WysylajNrDowodu", out); }
  HRESULT put_WysylajNrDowodu(VARIANT value) override { return PutColumn(L"gp_WysylajNrDowodu", value); }
  HRESULT get_LiczbaUbezpieczonych(VARIANT* out) override { return GetColumn(L"gp_LiczbaUbezpieczonych", out); }
  HRESULT put_LiczbaUbezpieczonych(VARIANT value) override { return PutColumn(L"gp_LiczbaUbezpieczonych", value); }
  HRESULT get_NaliczajNieobecnosciPlatne(VARIANT* out) override { return GetColumn(L"gp_NaliczajNieobecnosciPlatne", out); }
  HRESULT put_NaliczajNieobecnosciPlatne(VARIANT value) override { return PutColumn(L"gp_NaliczajNieobecnosciPlatne", value); }
  HRESULT get_WersjaPlatnika(VARIANT* out) override { return GetColumn(L"gp_WersjaPlatnika", out); }
  HRESULT put_WersjaPlatnika(VARIANT value) override { return PutColumn(L"gp_WersjaPlatnika", value); }
  HRESULT get_UwzgledniajKosztyIUlge(VARIANT* out) override { return GetColumn(L"gp_UwzgledniajKosztyIUlge", out); }
  HRESULT put_UwzgledniajKosztyIUlge(VARIANT value) override { return PutColumn(L"gp_UwzgledniajKosztyIUlge", value); }
  HRESULT get_NieUwzglUlgPodPoZwoln(VARIANT* out) override { return GetColumn(L"gp_NieUwzglUlgPodPoZwoln", out); }
  HRESULT put_NieUwzglUlgPodPoZwoln(VARIANT value) override { return PutColumn(L"gp_NieUwzglUlgPodPoZwoln", value); }
  HRESULT get_KosztyIPodOdZasRachunki(VARIANT* out) override { return GetColumn(L"gp_KosztyIPodOdZasRachunki", out); }
  HRESULT put_KosztyIPodOdZasRachunki(VARIANT value) override { return PutColumn(L"gp_KosztyIPodOdZasRachunki", value); }
  HRESULT get_RodzajUbezpieczenia(VARIANT* out) override { return GetColumn(L"gp_RodzajUbezpieczenia", out); }
  HRESULT put_RodzajUbezpieczenia(VARIANT value) override { return PutColumn(L"gp_RodzajUbezpieczenia", value); }
  HRESULT get_BlokujWydrukUjemnejWyplaty(VARIANT* out) override { return GetColumn(L"gp_BlokujWydrukUjemnejWyplaty", out); }
  HRESULT put_BlokujWydrukUjemnejWyplaty(VARIANT value) override { return PutColumn(L"gp_BlokujWydrukUjemnejWyplaty", value); }
  // Reading needs no host instance and is not subject to the host operation that the put depends
  // on.
  HRESULT get_OgraniczenieSklZdrOdZalNaPodatek(VARIANT* out) override { return GetColumn(L"gp_OgraniczenieSklZdrOdZalNaPodatek", out); }
  // RefuseWhileExists below serves two of the guards, and its flag tells them apart: this column
  // is blocked by a payout or a bill, the month by a payout alone. The refusal code has the
  // failure bit set and lies in the range COM leaves to interfaces (0x8004....), so FAILED()
  // recognises it.
  HRESULT put_RokStartu(VARIANT value) override;
  // Two different failures are possible here and a client can tell them apart: E_INVALIDARG speaks
  // about the value and another value may succeed, while the refusal code speaks about existing
  // payouts and no other value helps.
  HRESULT put_McPierwszejWyplaty(VARIANT value) override;
  // This guard asks the host and not the database, so existing payouts play no part in it.
  // E_POINTER here means that there is no host to ask; it does not point to a bad argument.
  HRESULT put_OgraniczenieSklZdrOdZalNaPodatek(VARIANT value) override;
  // S_FALSE is 1 and counts as success, so SUCCEEDED() is true and a comparison with S_OK tells
  // that nothing was done. The VARIANT behind the pointer is not written: it still holds whatever
  // the caller put into it before the call.
  HRESULT get_Rezerwa1(VARIANT*) override { return S_FALSE; }
  HRESULT put_Rezerwa1(VARIANT) override { return S_FALSE; }
  HRESULT get_Rezerwa2(VARIANT*) override { return S_FALSE; }
  HRESULT put_Rezerwa2(VARIANT) override { return S_FALSE; }

  // One overload per interface, as in the working-time face; the type in the tag decides which
  // table is returned, so both can share a name.
  static const qva::Table<CQVAParametryPavento>& dispatch_table(std::type_identity<QVA::ParametryPavento>);
  static const qva::Table<CQVAParametryPavento>& dispatch_table(std::type_identity<QVA::Obiekt2>);

 private:
  // Refused (with its text) when the database holds a payout, or a payout
  // or a bill.
  HRESULT RefuseWhileExists(bool billsToo, const wchar_t* text);
};

// Built on the base for rates instead of the column base, because its values are lists held by the
// rates service and not columns of the record. A put of a list and a put of the switch both wait
// for Save, which then has two kinds of change to store at once.
class CQVAStalePlacowe
    : public qva::RateFace<CQVAStalePlacowe, QVA::StalePlacowe, CCoParametryStalePlacowe> {
 public:
  // The text is the name by which the constant is asked for, so it has to match character by
  // character, Polish letters included. The source must therefore be read in the encoding it is
  // saved in; otherwise the letters change and the name asked for is a different one.
  HRESULT get_PlacaMinimalna(IDispatch** out) override { return GetRate(L"Płaca minimalna", out); }
  // The get and the put repeat the same literal, and nothing but care keeps them equal. If they
  // differed, a list would be read under one name and replaced under another.
  HRESULT put_PlacaMinimalna(IDispatch* list) override { return PutRate(L"Płaca minimalna", list); }
  HRESULT get_SredniaPensjaPodstawowa(IDispatch** out) override { return GetRate(L"Średnia pensja podstawowa", out); }
  HRESULT put_SredniaPensjaPodstawowa(IDispatch* list) override { return PutRate(L"Średnia pensja podstawowa", list); }
  HRESULT get_PrzecietneWynagrodzenie(IDispatch** out) override { return GetRate(L"Przeciętne wynagrodzenie", out); }
  HRESULT put_PrzecietneWynagrodzenie(IDispatch* list) override { return PutRate(L"Przeciętne wynagrodzenie", list); }
  // The name is used exactly as it is spelled, slash and spaces included. Tidying the wording in
  // the code alone would ask for a name other than the one in use until now.
  HRESULT get_OdpisZFSS(IDispatch** out) override { return GetRate(L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", out); }
  HRESULT put_OdpisZFSS(IDispatch* list) override { return PutRate(L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", list); }
  HRESULT get_ZasilekPielegnacyjny(IDispatch** out) override { return GetRate(L"Zasiłek pielęgnacyjny", out); }
  HRESULT put_ZasilekPielegnacyjny(IDispatch* list) override { return PutRate(L"Zasiłek pielęgnacyjny", list); }
  HRESULT get_SwiadczeniePielegnacyjne(IDispatch** out) override { return GetRate(L"Świadczenie pielęgnacyjne", out); }
  HRESULT put_SwiadczeniePielegnacyjne(IDispatch* list) override { return PutRate(L"Świadczenie pielęgnacyjne", list); }
  // This name and that of the next pair begin alike and part after the word "za", so a search by
  // the start of the text finds both. The full text is needed to tell them apart.
  HRESULT get_WynagrodzeniePlatnikaZasilki(IDispatch** out) override { return GetRate(L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego", out); }
  HRESULT put_WynagrodzeniePlatnikaZasilki(IDispatch* list) override { return PutRate(L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego", list); }
  HRESULT get_WynagrodzeniePlatnikaZaliczki(IDispatch** out) override { return GetRate(L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy", out); }
  HRESULT put_WynagrodzeniePlatnikaZaliczki(IDispatch* list) override { return PutRate(L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy", list); }
  HRESULT get_WspolczynnikEkwiwalentu(IDispatch** out) override { return GetRate(L"Współczynnik ekwiwalentu za urlop", out); }
  HRESULT put_WspolczynnikEkwiwalentu(IDispatch* list) override { return PutRate(L"Współczynnik ekwiwalentu za urlop", list); }
  // The three names for pupils are not one pattern with a changing number: the first has an
  // addition after the slash that the second and third lack. They can't be generated from the year
  // and are therefore written out.
  HRESULT get_WynagrodzenieUcznia1(IDispatch** out) override { return GetRate(L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia", out); }
  HRESULT put_WynagrodzenieUcznia1(IDispatch* list) override { return PutRate(L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia", list); }
  HRESULT get_WynagrodzenieUcznia2(IDispatch** out) override { return GetRate(L"Wynagrodzenie uczniów w drugim roku nauki", out); }
  HRESULT put_WynagrodzenieUcznia2(IDispatch* list) override { return PutRate(L"Wynagrodzenie uczniów w drugim roku nauki", list); }
  HRESULT get_WynagrodzenieUcznia3(IDispatch** out) override { return GetRate(L"Wynagrodzenie uczniów w trzecim roku nauki", out); }
  HRESULT put_WynagrodzenieUcznia3(IDispatch* list) override { return PutRate(L"Wynagrodzenie uczniów w trzecim roku nauki", list); }
  HRESULT get_SwiadczenieRodzicielskie(IDispatch** out) override { return GetRate(L"Świadczenie rodzicielskie", out); }
  HRESULT put_SwiadczenieRodzicielskie(IDispatch* list) override { return PutRate(L"Świadczenie rodzicielskie", list); }
  HRESULT get_MinimalnaStawkaGodzinowa(IDispatch** out) override { return GetRate(L"Minimalna stawka godzinowa", out); }
  HRESULT put_MinimalnaStawkaGodzinowa(IDispatch* list) override { return PutRate(L"Minimalna stawka godzinowa", list); }
  HRESULT get_KwotaEmeryturyMinimalnej(IDispatch** out) override { return GetRate(L"Kwota emerytury minimalnej", out); }
  HRESULT put_KwotaEmeryturyMinimalnej(IDispatch* list) override { return PutRate(L"Kwota emerytury minimalnej", list); }
  // This name and the next one share everything up to the bracket; the words inside it alone
  // separate the two amounts. Cutting the text at the bracket, for display or for a search, would
  // make them the same.
  HRESULT get_KwotaWolnaAlimentacyjne(IDispatch** out) override { return GetRate(L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)", out); }
  HRESULT put_KwotaWolnaAlimentacyjne(IDispatch* list) override { return PutRate(L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)", list); }
  HRESULT get_KwotaWolnaInne(IDispatch** out) override { return GetRate(L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)", out); }
  HRESULT put_KwotaWolnaInne(IDispatch* list) override { return PutRate(L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)", list); }
  // Slots 65 and 66 call the functions of slots 50 and 51 rather than repeat the text, so the name
  // of this constant stands in one get and one put, and the two entrances can't drift apart. A
  // list put through 66 is the one that 50 then deals with.
  HRESULT get_MinimalnaStawkaGodzinowa2(IDispatch** out) override { return get_MinimalnaStawkaGodzinowa(out); }
  HRESULT put_MinimalnaStawkaGodzinowa2(IDispatch* list) override { return put_MinimalnaStawkaGodzinowa(list); }
  // The switch is a column of the record, so it goes to the field access directly with data set 0,
  // the same call that GetColumn makes for the two column faces.
  HRESULT get_NieUzupPodstChorUcznia(VARIANT* out) override { return GetFieldValue(0, L"gp_NieUzupPodstChorUcznia", out); }
  HRESULT put_NieUzupPodstChorUcznia(VARIANT value) override { return PutFieldValue(0, L"gp_NieUzupPodstChorUcznia", value); }
  // Of the four faces this is the one that declares a Save of its own. Storing the record alone
  // would leave replaced lists behind, and storing the two one after the other without a common
  // outcome could leave half of the changes in place after a failure.
  HRESULT Save() override;
  // The seven Tail functions hold no logic: arguments and result pass through unchanged, so a call
  // by slots 58 to 64 has the same effect as a call of the shared function. A change in behaviour
  // belongs in the shared function, where both ways see it. This first one has a name unlike its
  // target, OnConstruct.
  HRESULT TailHook() override { return OnConstruct(); }
  HRESULT TailAttachObject(IUnknown* object) override { return AttachObject(object); }
  HRESULT TailShowById(VARIANT id, IUnknown** out) override { return ShowById(id, out); }
  // The shared pair is get_FlagName and put_FlagName; the Tail name puts Get and Put in the
  // middle. The pointer is handed on as it came, so the string stored there goes straight to the
  // caller, who frees it.
  HRESULT TailGetFlagName(BSTR* out) override { return get_FlagName(out); }
  HRESULT TailPutFlagName(BSTR name) override { return put_FlagName(name); }
  HRESULT TailGetFlagComment(BSTR* out) override { return get_FlagComment(out); }
  HRESULT TailPutFlagComment(BSTR comment) override { return put_FlagComment(comment); }

  // The tag for StalePlacowe selects the table of the salary constants, the one for Obiekt2 that
  // of the shared members, as in the other faces.
  static const qva::Table<CQVAStalePlacowe>& dispatch_table(std::type_identity<QVA::StalePlacowe>);
  static const qva::Table<CQVAStalePlacowe>& dispatch_table(std::type_identity<QVA::Obiekt2>);
};

// The typed face of the group: where the parameter faces pass VARIANTs, its functions take fixed C
// types, and the accessor follows from the type: CY goes to Currency, LONG to Long, VARIANT_BOOL
// to Bool and BSTR to String. It sits directly on the common base with no column class between, so
// each call names data set 0 itself.
class CQVADaneWdrozeniowe
    : public _ObiektImpl<CQVADaneWdrozeniowe, QVA::DaneWdrozeniowe, CCoDaneWdrozeniowePracownikaPQV> {
 public:
  // A compile-time switch that a base taking the class as its template argument can read from it.
  // The three other faces in this header do not declare it.
  static constexpr bool kAnswersObiekt = true;
  // An employee's opening balances: the script names the record.
  static constexpr LONG kDefaultRecordId = 0;
  // The one member that calls the object directly instead of going through a column accessor: the
  // three values belong together, and separate puts could leave some of them old and some new.
  // Neither the month nor the amount is checked at this point; the object's own result is
  // returned.
  HRESULT UstawChorobeWOstatnich3Miesiacach(VARIANT_BOOL illness, LONG month, CY base) override {
    return m_pObject->UstawChorobeWOstatnich3Miesiacach(illness, month, base);
  }
  // A put can fail although the value is fine, since it first has to begin the edit and pass the
  // column lock. A client that fills many columns has to look at the result of each call, not just
  // at that of Save.
  HRESULT put_PrzychodW(CY value) override { return PutCurrency(0, L"pbo_PrzychodW", value); }
  HRESULT get_PrzychodW(CY* out) override { return GetCurrency(0, L"pbo_PrzychodW", out); }
  HRESULT put_PrzychodR(CY value) override { return PutCurrency(0, L"pbo_PrzychodR", value); }
  HRESULT get_PrzychodR(CY* out) override { return GetCurrency(0, L"pbo_PrzychodR", out); }
  // The sum column has a get and no put in the interface, so a client changes it through other
  // columns or not at all. The value is read from the column as it is; nothing is added up here.
  HRESULT get_Przychod(CY* out) override { return GetCurrency(0, L"pbo_Przychod", out); }
  HRESULT put_KUPW(CY value) override { return PutCurrency(0, L"pbo_KUPW", value); }
  HRESULT get_KUPW(CY* out) override { return GetCurrency(0, L"pbo_KUPW", out); }
  HRESULT put_KUPR(CY value) override { return PutCurrency(0, L"pbo_KUPR", value); }
  HRESULT get_KUPR(CY* out) override { return GetCurrency(0, L"pbo_KUPR", out); }
  HRESULT get_KUP(CY* out) override { return GetCurrency(0, L"pbo_KUP", out); }
  HRESULT put_ZaliczkiW(CY value) override { return PutCurrency(0, L"pbo_ZaliczkiW", value); }
  HRESULT get_ZaliczkiW(CY* out) override { return GetCurrency(0, L"pbo_ZaliczkiW", out); }
  HRESULT put_ZaliczkiR(CY value) override { return PutCurrency(0, L"pbo_ZaliczkiR", value); }
  HRESULT get_ZaliczkiR(CY* out) override { return GetCurrency(0, L"pbo_ZaliczkiR", out); }
  HRESULT get_Zaliczki(CY* out) override { return GetCurrency(0, L"pbo_Zaliczki", out); }
  // Read-only here, unlike the W and R columns of Przychod, KUP, Zaliczki and SklSpol. For this
  // group the amount is written through put_PodstEmRe, and adding puts to W and R would also need
  // new slots in the interface.
  HRESULT get_PodstEmReW(CY* out) override { return GetCurrency(0, L"pbo_PodstEmReW", out); }
  HRESULT get_PodstEmReR(CY* out) override { return GetCurrency(0, L"pbo_PodstEmReR", out); }
  HRESULT put_PodstEmRe(CY value) override { return PutCurrency(0, L"pbo_PodstEmRe", value); }
  HRESULT get_PodstEmRe(CY* out) override { return GetCurrency(0, L"pbo_PodstEmRe", out); }
  HRESULT put_SklSpolW(CY value) override { return PutCurrency(0, L"pbo_SklSpolW", value); }
  HRESULT get_SklSpolW(CY* out) override { return GetCurrency(0, L"pbo_SklSpolW", out); }
  HRESULT put_SklSpolR(CY value) override { return PutCurrency(0, L"pbo_SklSpolR", value); }
  HRESULT get_SklSpolR(CY* out) override { return GetCurrency(0, L"pbo_SklSpolR", out); }
  HRESULT get_SklSpol(CY* out) override { return GetCurrency(0, L"pbo_SklSpol", out); }
  HRESULT get_SklZdrW(CY* out) override { return GetCurrency(0, L"pbo_SklZdrW", out); }
  HRESULT get_SklZdrR(CY* out) override { return GetCurrency(0, L"pbo_SklZdrR", out); }
  // The put goes to pbo_SklZdr itself. No amount is divided between pbo_SklZdrW and pbo_SklZdrR at
  // this place.
  HRESULT put_SklZdr(CY value) override { return PutCurrency(0, L"pbo_SklZdr", value); }
  HRESULT get_SklZdr(CY* out) override { return GetCurrency(0, L"pbo_SklZdr", out); }
  HRESULT get_SklZdr2W(CY* out) override { return GetCurrency(0, L"pbo_SklZdr2W", out); }
  HRESULT get_SklZdr2R(CY* out) override { return GetCurrency(0, L"pbo_SklZdr2R", out); }
  // SklZdr2 differs from SklZdr by one character in the column name and has the same type, so a
  // mix-up of the two compiles and writes the wrong column.
  HRESULT put_SklZdr2(CY value) override { return PutCurrency(0, L"pbo_SklZdr2", value); }
  HRESULT get_SklZdr2(CY* out) override { return GetCurrency(0, L"pbo_SklZdr2", out); }
  // The accessor changes to PutLong with the type of the column. CY and LONG are different types,
  // so passing this value to PutCurrency by mistake would not compile in the way a wrong column
  // name does.
  HRESULT put_DniChorobowe(LONG value) override { return PutLong(0, L"pbo_DniChorobowe", value); }
  HRESULT get_DniChorobowe(LONG* out) override { return GetLong(0, L"pbo_DniChorobowe", out); }
  HRESULT put_UrlopWyp(LONG value) override { return PutLong(0, L"pbo_UrlopWyp", value); }
  HRESULT get_UrlopWyp(LONG* out) override { return GetLong(0, L"pbo_UrlopWyp", out); }
  // The twelve members are written out one by one, because a function table has no indexed
  // entries. The number appears three times in a pair of lines, in the function, in its column and
  // again in the partner, and it must agree: a slip sends one number's amount to another without
  // an error.
  HRESULT put_ChorPodst1(CY value) override { return PutCurrency(0, L"pbo_ChorPodst1", value); }
  HRESULT get_ChorPodst1(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst1", out); }
  HRESULT put_ChorPodst2(CY value) override { return PutCurrency(0, L"pbo_ChorPodst2", value); }
  HRESULT get_ChorPodst2(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst2", out); }
  HRESULT put_ChorPodst3(CY value) override { return PutCurrency(0, L"pbo_ChorPodst3", value); }
  HRESULT get_ChorPodst3(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst3", out); }
  HRESULT put_ChorPodst4(CY value) override { return PutCurrency(0, L"pbo_ChorPodst4", value); }
  HRESULT get_ChorPodst4(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst4", out); }
  HRESULT put_ChorPodst5(CY value) override { return PutCurrency(0, L"pbo_ChorPodst5", value); }
  HRESULT get_ChorPodst5(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst5", out); }
  HRESULT put_ChorPodst6(CY value) override { return PutCurrency(0, L"pbo_ChorPodst6", value); }
  HRESULT get_ChorPodst6(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst6", out); }
  HRESULT put_ChorPodst7(CY value) override { return PutCurrency(0, L"pbo_ChorPodst7", value); }
  HRESULT get_ChorPodst7(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst7", out); }
  HRESULT put_ChorPodst8(CY value) override { return PutCurrency(0, L"pbo_ChorPodst8", value); }
  HRESULT get_ChorPodst8(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst8", out); }
  HRESULT put_ChorPodst9(CY value) override { return PutCurrency(0, L"pbo_ChorPodst9", value); }
  HRESULT get_ChorPodst9(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst9", out); }
  HRESULT put_ChorPodst10(CY value) override { return PutCurrency(0, L"pbo_ChorPodst10", value); }
  HRESULT get_ChorPodst10(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst10", out); }
  HRESULT put_ChorPodst11(CY value) override { return PutCurrency(0, L"pbo_ChorPodst11", value); }
  HRESULT get_ChorPodst11(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst11", out); }
  HRESULT put_ChorPodst12(CY value) override { return PutCurrency(0, L"pbo_ChorPodst12", value); }
  HRESULT get_ChorPodst12(CY* out) override { return GetCurrency(0, L"pbo_ChorPodst12", out); }
  // The W in ChorWPodst is the one letter that separates these columns from ChorPodst above. Here
  // the types help: a flag goes through PutBool and an amount through PutCurrency. Setting a flag
  // leaves the amount with the same number untouched, as these are separate columns.
  HRESULT put_ChorWPodst1(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst1", value); }
  HRESULT get_ChorWPodst1(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst1", out); }
  HRESULT put_ChorWPodst2(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst2", value); }
  HRESULT get_ChorWPodst2(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst2", out); }
  HRESULT put_ChorWPodst3(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst3", value); }
  HRESULT get_ChorWPodst3(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst3", out); }
  HRESULT put_ChorWPodst4(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst4", value); }
  HRESULT get_ChorWPodst4(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst4", out); }
  HRESULT put_ChorWPodst5(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst5", value); }
  HRESULT get_ChorWPodst5(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst5", out); }
  HRESULT put_ChorWPodst6(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst6", value); }
  HRESULT get_ChorWPodst6(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst6", out); }
  HRESULT put_ChorWPodst7(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst7", value); }
  HRESULT get_ChorWPodst7(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst7", out); }
  HRESULT put_ChorWPodst8(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst8", value); }
  HRESULT get_ChorWPodst8(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst8", out); }
  HRESULT put_ChorWPodst9(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst9", value); }
  HRESULT get_ChorWPodst9(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst9", out); }
  HRESULT put_ChorWPodst10(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst10", value); }
  HRESULT get_ChorWPodst10(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst10", out); }
  HRESULT put_ChorWPodst11(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst11", value); }
  HRESULT get_ChorWPodst11(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst11", out); }
  HRESULT put_ChorWPodst12(VARIANT_BOOL value) override { return PutBool(0, L"pbo_ChorWPodst12", value); }
  HRESULT get_ChorWPodst12(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorWPodst12", out); }
  // UrSklSt and the following UrSklZm are two runs of twelve amounts with equal types and
  // numbering. The column name is the one thing that keeps them apart, so when lines are copied
  // from one run to the other both the function and the string have to be changed.
  HRESULT put_UrSklSt1(CY value) override { return PutCurrency(0, L"pbo_UrSklSt1", value); }
  HRESULT get_UrSklSt1(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt1", out); }
  HRESULT put_UrSklSt2(CY value) override { return PutCurrency(0, L"pbo_UrSklSt2", value); }
  HRESULT get_UrSklSt2(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt2", out); }
  HRESULT put_UrSklSt3(CY value) override { return PutCurrency(0, L"pbo_UrSklSt3", value); }
  HRESULT get_UrSklSt3(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt3", out); }
  HRESULT put_UrSklSt4(CY value) override { return PutCurrency(0, L"pbo_UrSklSt4", value); }
  HRESULT get_UrSklSt4(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt4", out); }
  HRESULT put_UrSklSt5(CY value) override { return PutCurrency(0, L"pbo_UrSklSt5", value); }
  HRESULT get_UrSklSt5(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt5", out); }
  HRESULT put_UrSklSt6(CY value) override { return PutCurrency(0, L"pbo_UrSklSt6", value); }
  HRESULT get_UrSklSt6(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt6", out); }
  HRESULT put_UrSklSt7(CY value) override { return PutCurrency(0, L"pbo_UrSklSt7", value); }
  HRESULT get_UrSklSt7(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt7", out); }
  HRESULT put_UrSklSt8(CY value) override { return PutCurrency(0, L"pbo_UrSklSt8", value); }
  HRESULT get_UrSklSt8(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt8", out); }
  HRESULT put_UrSklSt9(CY value) override { return PutCurrency(0, L"pbo_UrSklSt9", value); }
  HRESULT get_UrSklSt9(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt9", out); }
  HRESULT put_UrSklSt10(CY value) override { return PutCurrency(0, L"pbo_UrSklSt10", value); }
  HRESULT get_UrSklSt10(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt10", out); }
  HRESULT put_UrSklSt11(CY value) override { return PutCurrency(0, L"pbo_UrSklSt11", value); }
  HRESULT get_UrSklSt11(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt11", out); }
  HRESULT put_UrSklSt12(CY value) override { return PutCurrency(0, L"pbo_UrSklSt12", value); }
  HRESULT get_UrSklSt12(CY* out) override { return GetCurrency(0, L"pbo_UrSklSt12", out); }
  HRESULT put_UrSklZm1(CY value) override { return PutCurrency(0, L"pbo_UrSklZm1", value); }
  HRESULT get_UrSklZm1(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm1", out); }
  HRESULT put_UrSklZm2(CY value) override { return PutCurrency(0, L"pbo_UrSklZm2", value); }
  HRESULT get_UrSklZm2(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm2", out); }
  HRESULT put_UrSklZm3(CY value) override { return PutCurrency(0, L"pbo_UrSklZm3", value); }
  HRESULT get_UrSklZm3(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm3", out); }
  HRESULT put_UrSklZm4(CY value) override { return PutCurrency(0, L"pbo_UrSklZm4", value); }
  HRESULT get_UrSklZm4(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm4", out); }
  HRESULT put_UrSklZm5(CY value) override { return PutCurrency(0, L"pbo_UrSklZm5", value); }
  HRESULT get_UrSklZm5(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm5", out); }
  HRESULT put_UrSklZm6(CY value) override { return PutCurrency(0, L"pbo_UrSklZm6", value); }
  HRESULT get_UrSklZm6(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm6", out); }
  HRESULT put_UrSklZm7(CY value) override { return PutCurrency(0, L"pbo_UrSklZm7", value); }
  HRESULT get_UrSklZm7(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm7", out); }
  HRESULT put_UrSklZm8(CY value) override { return PutCurrency(0, L"pbo_UrSklZm8", value); }
  HRESULT get_UrSklZm8(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm8", out); }
  HRESULT put_UrSklZm9(CY value) override { return PutCurrency(0, L"pbo_UrSklZm9", value); }
  HRESULT get_UrSklZm9(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm9", out); }
  HRESULT put_UrSklZm10(CY value) override { return PutCurrency(0, L"pbo_UrSklZm10", value); }
  HRESULT get_UrSklZm10(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm10", out); }
  HRESULT put_UrSklZm11(CY value) override { return PutCurrency(0, L"pbo_UrSklZm11", value); }
  HRESULT get_UrSklZm11(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm11", out); }
  HRESULT put_UrSklZm12(CY value) override { return PutCurrency(0, L"pbo_UrSklZm12", value); }
  HRESULT get_UrSklZm12(CY* out) override { return GetCurrency(0, L"pbo_UrSklZm12", out); }
  // The third run with the numbers 1 to 12 that belongs to the Ur columns, in whole numbers this
  // time. The face does not link it with the two runs of amounts: a put here leaves the amounts
  // with the same number as they were.
  HRESULT put_UrGodz1(LONG value) override { return PutLong(0, L"pbo_UrGodz1", value); }
  HRESULT get_UrGodz1(LONG* out) override { return GetLong(0, L"pbo_UrGodz1", out); }
  HRESULT put_UrGodz2(LONG value) override { return PutLong(0, L"pbo_UrGodz2", value); }
  HRESULT get_UrGodz2(LONG* out) override { return GetLong(0, L"pbo_UrGodz2", out); }
  HRESULT put_UrGodz3(LONG value) override { return PutLong(0, L"pbo_UrGodz3", value); }
  HRESULT get_UrGodz3(LONG* out) override { return GetLong(0, L"pbo_UrGodz3", out); }
  HRESULT put_UrGodz4(LONG value) override { return PutLong(0, L"pbo_UrGodz4", value); }
  HRESULT get_UrGodz4(LONG* out) override { return GetLong(0, L"pbo_UrGodz4", out); }
  HRESULT put_UrGodz5(LONG value) override { return PutLong(0, L"pbo_UrGodz5", value); }
  HRESULT get_UrGodz5(LONG* out) override { return GetLong(0, L"pbo_UrGodz5", out); }
  HRESULT put_UrGodz6(LONG value) override { return PutLong(0, L"pbo_UrGodz6", value); }
  HRESULT get_UrGodz6(LONG* out) override { return GetLong(0, L"pbo_UrGodz6", out); }
  HRESULT put_UrGodz7(LONG value) override { return PutLong(0, L"pbo_UrGodz7", value); }
  HRESULT get_UrGodz7(LONG* out) override { return GetLong(0, L"pbo_UrGodz7", out); }
  HRESULT put_UrGodz8(LONG value) override { return PutLong(0, L"pbo_UrGodz8", value); }
  HRESULT get_UrGodz8(LONG* out) override { return GetLong(0, L"pbo_UrGodz8", out); }
  HRESULT put_UrGodz9(LONG value) override { return PutLong(0, L"pbo_UrGodz9", value); }
  HRESULT get_UrGodz9(LONG* out) override { return GetLong(0, L"pbo_UrGodz9", out); }
  HRESULT put_UrGodz10(LONG value) override { return PutLong(0, L"pbo_UrGodz10", value); }
  HRESULT get_UrGodz10(LONG* out) override { return GetLong(0, L"pbo_UrGodz10", out); }
  HRESULT put_UrGodz11(LONG value) override { return PutLong(0, L"pbo_UrGodz11", value); }
  HRESULT get_UrGodz11(LONG* out) override { return GetLong(0, L"pbo_UrGodz11", out); }
  HRESULT put_UrGodz12(LONG value) override { return PutLong(0, L"pbo_UrGodz12", value); }
  HRESULT get_UrGodz12(LONG* out) override { return GetLong(0, L"pbo_UrGodz12", out); }
  HRESULT put_CiagloscZasChor(VARIANT_BOOL value) override { return PutBool(0, L"pbo_CiagloscZasChor", value); }
  HRESULT get_CiagloscZasChor(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_CiagloscZasChor", out); }
  // The string is passed on without a check of its length or form at this point, so what the
  // column accepts is decided further down and comes back as the HRESULT.
  HRESULT put_OkresyNieskladkowe(BSTR value) override { return PutString(0, L"pbo_OkresyNieskladkowe", value); }
  HRESULT get_OkresyNieskladkowe(BSTR* out) override { return GetString(0, L"pbo_OkresyNieskladkowe", out); }
  // These three columns can be read one by one but not written one by one;
  // UstawChorobeWOstatnich3Miesiacach is the call that takes values of these three types together.
  HRESULT get_ChorobaWOst3Mies(VARIANT_BOOL* out) override { return GetBool(0, L"pbo_ChorobaWOst3Mies", out); }
  HRESULT get_ChorobaMiesiac(LONG* out) override { return GetLong(0, L"pbo_ChorobaMiesiac", out); }
  HRESULT get_ChorobaPodstawa(CY* out) override { return GetCurrency(0, L"pbo_ChorobaPodstawa", out); }
  // A put again after three read-only members, in line with slots 186 and 187. The LONG is written
  // as given, with no conversion between units.
  HRESULT put_UrlopDobowyWymiar(LONG value) override { return PutLong(0, L"pbo_UrlopDobowyWymiar", value); }
  HRESULT get_UrlopDobowyWymiar(LONG* out) override { return GetLong(0, L"pbo_UrlopDobowyWymiar", out); }

  // As in the other faces the tag selects the table. The table for DaneWdrozeniowe is by far the
  // largest of the four, as its interface adds 166 slots (22 to 187).
  static const qva::Table<CQVADaneWdrozeniowe>& dispatch_table(std::type_identity<QVA::DaneWdrozeniowe>);
  static const qva::Table<CQVADaneWdrozeniowe>& dispatch_table(std::type_identity<QVA::Obiekt2>);
};

// The creators of the object map: the parameter faces may be aggregated,
// the opening-balance face not.
HRESULT CreateQVAParametryECP(IUnknown* outer, REFIID riid, void** ppv);
// The creators share one signature so that the object map can hold them side by side. A null outer
// asks for an independent object, a non-null one for an object whose identity belongs to the
// outer. By COM's rules an aggregated object may then be asked for IUnknown alone at creation.
HRESULT CreateQVAParametryPavento(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateQVAStalePlacowe(IUnknown* outer, REFIID riid, void** ppv);
// The signature keeps the outer argument although this face does not take part in aggregation,
// since the map calls the creators alike. On success the pointer stored in ppv carries a reference
// that the caller releases.
HRESULT CreateQVADaneWdrozeniowe(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::params
