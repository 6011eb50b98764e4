// The interfaces of the payout generators, as the wizard, the report and the
// payout read them: every generator answers IGeneratorWyplat_Base, one that
// makes a new list IGeneratorWyplat_LP, a generator of contract pay sets
// IGeneratorWyplat_FromZP, a generator of chosen components
// IGeneratorWyplat_FromSP; the generation report IWyplatyGenRaport. Slots
// count IUnknown's three. A getter given a null pointer answers E_INVALIDARG.
#pragma once

#include "platform/com/com.h"

struct IGeneratorWyplat_Base : IUnknown {
  // 3: the attached host instance; E_POINTER when none
  virtual HRESULT GetInstance(IUnknown** instance) { return instance ? E_NOTIMPL : E_INVALIDARG; }
  // 4: attaches the running host instance the generator works for
  virtual HRESULT putref_Instance(IUnknown*) { return E_NOTIMPL; }
  // 5: runs the generation into the report (IWyplatyGenRaport)
  virtual HRESULT Generate(VARIANT_BOOL /*show*/, IUnknown* /*report*/) { return E_NOTIMPL; }
  // 6: the current object: the pay set (upz_Id) or the contract (up_Id)
  virtual HRESULT get_IdBiezacegoObiektu(LONG* id) = 0;
  // 7: the prepared script runner; S_OK and the pointer untouched without one
  virtual HRESULT get_ScriptsRunner(IUnknown** runner) = 0;
  // 8: the current payroll list
  virtual HRESULT get_IdListyPlac(LONG* id) = 0;
  // 9: the payroll list
  virtual HRESULT put_IdListyPlac(LONG) { return E_NOTIMPL; }
  // 10: lp_Numer of the list made last (null when none)
  virtual HRESULT GetListNumber(BSTR* number) { return number ? E_NOTIMPL : E_INVALIDARG; }
  // 11: the month of generation (normally its last day)
  virtual HRESULT GetMonth(DATE* month) { return month ? E_NOTIMPL : E_INVALIDARG; }
  // 12: the list template of the current list
  virtual HRESULT GetTemplateId(VARIANT* id) { return id ? E_NOTIMPL : E_INVALIDARG; }
  // 13: whether a payout that settles time records is allowed (-1 or 0):
  // the month of generation is the host's current payroll month
  virtual HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* allowed) = 0;
 protected:
  ~IGeneratorWyplat_Base() = default;
};
PAVENTO_IID(IGeneratorWyplat_Base, "{F673D0EE-B229-4DB7-B42F-2DC9B14C64BD}");

// The generators that make a new list: the months the wizard offers.
struct IGeneratorWyplat_LP : IUnknown {
  // 3: the payroll period's year and month, and how many months from it
  virtual HRESULT PodajDostepneMiesiace(LONG* year, LONG* month, LONG* count) = 0;
  // 4: the further values of the period's month, unchanged
  virtual HRESULT PodajKolejnyMiesiacUP(VARIANT_BOOL* present, LONG* year, LONG* month) = 0;
 protected:
  ~IGeneratorWyplat_LP() = default;
};
PAVENTO_IID(IGeneratorWyplat_LP, "{E751CDD4-DA19-4A30-B195-F28D0E9FFAD1}");

// Contract pay sets as the source: its presence tells a pay-set id from a
// contract id; a generator that keeps no pay sets answers E_NOTIMPL.
struct IGeneratorWyplat_FromZP : IUnknown {
  // 3: the pay-set data set (a db::Recordset)
  virtual HRESULT GetPaySets(IUnknown** paySets) { return paySets ? E_NOTIMPL : E_INVALIDARG; }
  // 4: one pay set with its status; S_FALSE when only free ones are taken
  virtual HRESULT AddPaySet(LONG /*id*/, VARIANT_BOOL /*onlyIfFree*/) { return E_NOTIMPL; }
  // 5: the pay sets of the month and template that can be generated
  virtual HRESULT LoadPaySets(VARIANT_BOOL) { return E_NOTIMPL; }
  // 6, 7
  virtual HRESULT RemovePaySet(LONG /*id*/) { return E_NOTIMPL; }
  virtual HRESULT RemoveAllPaySets() { return E_NOTIMPL; }
 protected:
  ~IGeneratorWyplat_FromZP() = default;
};
PAVENTO_IID(IGeneratorWyplat_FromZP, "{AF35C7A1-5CF4-4F6C-882F-804ABEFB5496}");

// The generators that add to an existing list.
struct IGeneratorWyplat_Wyp : IUnknown {
 protected:
  ~IGeneratorWyplat_Wyp() = default;
};
PAVENTO_IID(IGeneratorWyplat_Wyp, "{D7041318-6FC1-4AA5-A28B-FA4869AD3DAD}");

struct IGeneratorWyplat_FromSP : IUnknown {
  // 3 to 5: the contracts (Id, Status, Umowa, Pracownik, Zatrudnienie), the
  // components (Id, Skladnik) and the values (IdUmowy, IdSkladnika,
  // Zatrudnienie, Skladnik, Status 0 own definitions / 1 the value given /
  // 2 left out, Wartosc): db::Recordsets, one value row per contract and
  // component
  virtual HRESULT get_Umowy(IUnknown** recordset) = 0;
  virtual HRESULT get_Skladniki(IUnknown** recordset) = 0;
  virtual HRESULT get_WybraneSkladniki(IUnknown** recordset) = 0;
  // 6 to 8: a contract added, one removed, all removed (with their values)
  virtual HRESULT DodajUmowe(LONG id) = 0;
  virtual HRESULT UsunUmowe(LONG id) = 0;
  virtual HRESULT UsunUmowy() = 0;
  // 9 to 11: the same for components
  virtual HRESULT DodajSkladnik(LONG id) = 0;
  virtual HRESULT UsunSkladnik(LONG id) = 0;
  virtual HRESULT UsunSkladniki() = 0;
  // 12 to 17: settle time records, overtime, piece-work, commission, charges
  // and deductions, bailiff deductions
  virtual HRESULT get_RozliczacECP(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacNadgodziny(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacAkordy(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacProwizje(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacNalPotr(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacPotKom(VARIANT_BOOL* on) = 0;
  // 18 to 23: their setters
  virtual HRESULT put_RozliczacECP(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacNadgodziny(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacAkordy(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacProwizje(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacNalPotr(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacPotKom(VARIANT_BOOL on) = 0;
  // 24, 25: the pay-set template (plb_SzablonZP); a long above 0 put loads
  // its components and six switches
  virtual HRESULT get_IdSzablonuZP(VARIANT* id) = 0;
  virtual HRESULT put_IdSzablonuZP(VARIANT id) = 0;
  // 26, 27: the minimum-wage top-up
  virtual HRESULT get_UzupelniacDoMinimalnej(VARIANT_BOOL* on) = 0;
  virtual HRESULT put_UzupelniacDoMinimalnej(VARIANT_BOOL on) = 0;
 protected:
  ~IGeneratorWyplat_FromSP() = default;
};
PAVENTO_IID(IGeneratorWyplat_FromSP, "{956FE578-5F40-4A2D-BE6F-275C4BF360B3}");

// Generator 4, chosen components into an existing list or for one contract:
// the contract (put and get) and a prepared script runner handed over.
inline constexpr CLSID CLSID_CoGeneratorWyplat4 = make_guid("{051A5B26-5652-4211-9651-12E87BDD7929}");
struct IGeneratorWyplat4 : IUnknown {
  virtual HRESULT put_IdUmowy(LONG id) = 0;
  virtual HRESULT get_IdUmowy(LONG* id) = 0;
  virtual HRESULT put_Ekzo(IUnknown* runner) = 0;
 protected:
  ~IGeneratorWyplat4() = default;
};
PAVENTO_IID(IGeneratorWyplat4, "{3FC8188E-C290-4D59-9B2D-4E0A6B2D1F7F}");

// The month generator from list templates.
inline constexpr CLSID CLSID_CoGeneratorWyplat0 = make_guid("{D69B06CF-2CB5-480D-B68B-63C49E6A715A}");
struct IGeneratorWyplat0 : IUnknown {
  // 3: the month of generation (S_FALSE when it is the one held); the
  // templates are not reloaded
  virtual HRESULT put_Miesiac(DATE month) = 0;
  // 4: the template data set (Id, Wybrany, Nazwa, Opis, Kategoria)
  virtual HRESULT get_Szablony(IUnknown** templates) = 0;
  // 5: checks that the generator is ready; the caller ticks Wybrany itself
  virtual HRESULT put_SzablonZaznaczony(LONG id, VARIANT_BOOL on) = 0;
  // 6: the month's last day as the month, and the templates reloaded
  virtual HRESULT UstawMiesiac(LONG year, LONG month) = 0;
 protected:
  ~IGeneratorWyplat0() = default;
};
PAVENTO_IID(IGeneratorWyplat0, "{3A647D53-2EA4-4FDE-B8FC-B37EFDCEDE03}");

// The new list from contract pay sets: no members of its own; the pointer
// handed to the payouts and the report.
inline constexpr CLSID CLSID_CoGeneratorWyplat1 = make_guid("{943BCAFE-736E-40E3-8A7B-06A2875B4B2A}");
struct IGeneratorWyplat1 : IUnknown {
 protected:
  ~IGeneratorWyplat1() = default;
};
PAVENTO_IID(IGeneratorWyplat1, "{5097FD94-55CC-4CB5-98A1-363CEAFA8569}");

// The pay sets into an existing list: no members of its own; the pointer
// handed to the payouts and the report.
inline constexpr CLSID CLSID_CoGeneratorWyplat3 = make_guid("{3039C256-EACF-4CDE-B0A3-6AE54CC0D826}");
struct IGeneratorWyplat3 : IUnknown {
 protected:
  ~IGeneratorWyplat3() = default;
};
PAVENTO_IID(IGeneratorWyplat3, "{DB27BC57-9BDC-448F-8932-0DB7421E03CC}");

// The automation generator: for one month the list templates not yet
// generated automatically and their pay sets, chosen by the caller, and one
// list per chosen template, all in one transaction. Slots count IUnknown's
// three; the object answers IDispatch as well, by the members' names.
inline constexpr CLSID CLSID_CoGeneratorWyplat = make_guid("{94BA2E3D-4D98-4243-A618-360D9646252C}");
struct IGeneratorWyplat : IUnknown {
  // 3, 4: the host instance
  virtual HRESULT get_Instance(IUnknown** instance) = 0;
  virtual HRESULT put_Instance(IUnknown* instance) = 0;
  // 5, 6: the year and month of generation
  virtual HRESULT get_Rok(LONG* year) = 0;
  virtual HRESULT get_Miesiac(LONG* month) = 0;
  // 7: the month set and the templates loaded with their default marks
  virtual HRESULT UstawMiesiac(LONG year, LONG month) = 0;
  // 8: the templates (Id, Wybrany, Nazwa, NazwaLP, NumerLP) and their pay
  // sets (Id, IdSzablonu, IdUmowy, Wybrany, Szablon, Umowa, Zestaw) loaded
  virtual HRESULT PobierzSzablony(VARIANT_BOOL chosen) = 0;
  // 9 to 12: a template's or a pay set's mark; a template marked adds its
  // pay sets, unmarked removes them
  virtual HRESULT get_SzablonZaznaczony(LONG id, VARIANT_BOOL* on) = 0;
  virtual HRESULT put_SzablonZaznaczony(LONG id, VARIANT_BOOL on) = 0;
  virtual HRESULT get_ZestawZaznaczony(LONG id, VARIANT_BOOL* on) = 0;
  virtual HRESULT put_ZestawZaznaczony(LONG id, VARIANT_BOOL on) = 0;
  // 13, 14: the two data sets (db::Recordsets)
  virtual HRESULT get_Szablony(IUnknown** templates) = 0;
  virtual HRESULT get_Zestawy(IUnknown** paySets) = 0;
  // 15: generates the chosen lists and payouts
  virtual HRESULT Generuj(VARIANT_BOOL ui) = 0;
  // 16, 17: as IGeneratorWyplat_LP's
  virtual HRESULT PodajDostepneMiesiace(LONG* year, LONG* month, LONG* count) = 0;
  virtual HRESULT PodajKolejnyMiesiacUP(VARIANT_BOOL* present, LONG* year, LONG* month) = 0;
  // 18, 19: the pay date; put from the month's first day to the 10th of the
  // next month, else E_INVALIDARG
  virtual HRESULT get_DataWyplaty(DATE* day) = 0;
  virtual HRESULT put_DataWyplaty(DATE day) = 0;
  // 20: the title and number of the list of a template ("(auto)": the
  // numbering's)
  virtual HRESULT UstawNazweINumer(LONG templateId, BSTR title, BSTR number) = 0;
  // 21, 22: S_OK when some template, or some pay set of the template (any
  // for 0), is chosen, else E_FAIL
  virtual HRESULT SprawdzSzablony() = 0;
  virtual HRESULT SprawdzZestawy(LONG templateId) = 0;
 protected:
  ~IGeneratorWyplat() = default;
};
PAVENTO_IID(IGeneratorWyplat, "{54276C89-E5A4-4A64-B188-DA1581AB8954}");

// Generator 2, a new list from chosen components: no members of its own.
inline constexpr CLSID CLSID_CoGeneratorWyplat2 = make_guid("{4E301F57-A5EB-4967-8C64-D800C81D0781}");
struct IGeneratorWyplat2 : IUnknown {
 protected:
  ~IGeneratorWyplat2() = default;
};
PAVENTO_IID(IGeneratorWyplat2, "{13A7FC68-FB79-4F19-8DCF-7407D6907157}");

// The creation parameter of a payroll-calculator payout: the contract.
inline constexpr CLSID CLSID_CoGeneratorWyplatKalkulatorPlacowy =
    make_guid("{27B03262-7AEE-4B52-B99F-866787F17FA6}");
struct IGeneratorWyplatKalkulatorPlacowy : IUnknown {
  virtual HRESULT put_IdUmowy(LONG id) = 0;
  virtual HRESULT get_IdUmowy(LONG* id) = 0;
 protected:
  ~IGeneratorWyplatKalkulatorPlacowy() = default;
};
PAVENTO_IID(IGeneratorWyplatKalkulatorPlacowy, "{CD0EB5AA-A4F9-44FB-BD4D-B029C4D215C5}");

// The generation report: one row per list and per payout of a run.
inline constexpr CLSID CLSID_CoWyplatyGenRaport = make_guid("{5515DDDC-6CF9-44CF-97DB-ED00B7111BC2}");
struct IWyplatyGenRaport : IUnknown {
  // 3: the host instance, the kind of generation and the month; rows emptied
  virtual HRESULT Inicjuj(IUnknown* instance, LONG mode, DATE month) = 0;
  // 4, 5: a row of the list, of the payout, that the generator is making now
  virtual HRESULT DodajLP(IUnknown* generator, HRESULT hr) = 0;
  virtual HRESULT DodajWyplate(IUnknown* generator, HRESULT hr) = 0;
  // 6: the window with the rows
  virtual HRESULT Pokaz() = 0;
  // 7: the outcome of the list of the last list row once its payouts were
  // made: not saved (no payout saved, rolled back) turns an "OK" into the
  // error text
  virtual HRESULT WynikLP(VARIANT_BOOL saved) = 0;
 protected:
  ~IWyplatyGenRaport() = default;
};
PAVENTO_IID(IWyplatyGenRaport, "{D7C292F6-6988-482A-8E09-BC5010E4D5DD}");

// Own failure codes of the generators.
constexpr HRESULT GEN_E_NOTHINGTOGENERATE = PAVENTO_HR(0x800412D1);
constexpr HRESULT GEN_E_NOCONTRACT = PAVENTO_HR(0x800412D2);
constexpr HRESULT GEN_E_CONTRACTCHOSEN = PAVENTO_HR(0x800412E3);
constexpr HRESULT GEN_E_COMPONENTCHOSEN = PAVENTO_HR(0x800412E4);
constexpr HRESULT GEN_E_CONTRACTSTART = PAVENTO_HR(0x800412D3);
constexpr HRESULT GEN_E_PAYSETCHOSEN = PAVENTO_HR(0x800412E2);
constexpr HRESULT GEN_E_NOMAINPAYOUT = PAVENTO_HR(0x800412CD);
constexpr HRESULT GEN_E_RIGHTREFUSED = PAVENTO_HR(0x80041315);
constexpr HRESULT GEN_E_LOCKED = PAVENTO_HR(0x80040F19);
constexpr HRESULT GEN_E_LISTAPPROVED = PAVENTO_HR(0x800412CC);
constexpr HRESULT GEN_E_LISTBEFOREPERIOD = PAVENTO_HR(0x800413D8);
