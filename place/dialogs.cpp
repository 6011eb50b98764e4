/*
 * Builds and runs the modal dialogs for payroll and tax parameters. Four of them share
 * CParamDlgBase: a table of rate rows is bound to push buttons, and the values shown follow one
 * date, date_, which the "Pokaż" link takes over from the date field. The two contract dialogs
 * have no rates and exchange fields straight with the object's record. Data goes from the record
 * to the controls in OnLoadData and back in OnSaveData; both fetch the recordset anew. Lists must
 * be filled before their selection is set, and dependent controls are enabled after the controls
 * they depend on.
 */
#include "place/dialogs.h"

#include <algorithm>

#include "base/object/app.h"
#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/parameters.h"
#include "place/dialog_builder.h"
#include "place/rates_binding.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"

namespace vedor {

namespace {

using ui::Kind;

using Tmpl = DialogBuilder;

// Gives the date on which a parameter dialog opens; date_ starts with it and changes only when
// OnShow reads another one.
DATE today() { return CBroOleDateTime::GetCurrentDate(); }

// The object's recordset of data set 0, for the exchanges.
com::ComPtr<db::Recordset> record_of(IUnknown* object) {
  // The result owns a reference. Callers keep it in a local beside the CPtxFields made from its
  // raw pointer, and declare it first so that it is destroyed last.
  return DataSetRecordset(object, 0, L"data set 0 is no recordset");
}

// A control that is not found is passed over in silence, so a mistyped id shows up only as a
// control that never changes state.
void enable(ui::CWnd& dlg, UINT id, bool on) {
  if (ui::CWnd* c = dlg.FindDescendant(id)) c->EnableWindow(on ? TRUE : FALSE);
}
// Hides or shows one control only. A label that has to go with its button needs an id of its own
// and a second call.
void show(ui::CWnd& dlg, UINT id, bool on) {
  if (ui::CWnd* c = dlg.FindDescendant(id)) c->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// ---- rows of the rate controls ------------------------------------------------------

const wchar_t kRounding[] =
    L"-2\tzaokrąglać do 100\n-1\tzaokrąglać do 10\n0\tzaokrąglać do 1\n1\tzaokrąglać do 0,1\n2\tzaokrąglać do 0,01\n";
// One choice a line: the value, a tab, the text to show. The values 2 and 3 are the ones
// UpdateBrackets reads back, where 3 brings up the third bracket. In kRounding the value is a
// count of decimal places, so -2 rounds to hundreds and 2 to 0,01.
const wchar_t kScale[] = L"2\t2-stopniowa\n3\t3-stopniowa\n";
// This text is a lookup key and not only a label: the row 16798, pit_rows and the read in
// UpdateBrackets all use it. Changing it cuts the dialog off from the rate stored under that name.
const wchar_t kScaleName[] = L"Liczba stopni skali podatkowej";

// The first field is the id of the button in PPKTemplate and the second the name of the rate.
// CParamDlgBase maps a press handler for each row, so a button added to the template without a row
// here does nothing when pressed.
const PTX_RATE_CONTROL kPPKRows[] = {
    {16852, L"Wpłata podstawowa pracodawcy", L"Wpłata podstawowa pracodawcy", L"%", 2, 0, 0, nullptr, 1},
    {16853, L"Wpłata dodatkowa pracodawcy", L"Wpłata dodatkowa pracodawcy", L"%", 2, 0, 0, nullptr, 1},
    {16854, L"Wpłata podstawowa pracownika", L"Wpłata podstawowa pracownika", L"%", 2, 0, 0, nullptr, 1},
    {16859, L"Odprowadzaj składki na PPK", L"Odprowadzaj składki na PPK", L"odprowadzaj składki", 2, 1, 0, nullptr, 1},
};

// Expands to two initializers, for rows whose second and third fields hold the same text. Brackets
// round the expansion would turn the pair into a single comma expression and shift the fields
// after it.
#define SAME(n) n, n
// The choices are nullptr here even for the two rounding rows and the scale row; pit_rows fills
// them in a copy. Rows 16817 to 16826 are the only ones with 1 in the seventh field, and their ids
// also stand in kGroup2017, so a row added to that set belongs in both places.
const PTX_RATE_CONTROL kPITRows[] = {
    {16784, L"Próg podatku dochodowego - 1", L"Próg 1", L"zł", 2, 0, 0, nullptr, 0},
    {16785, L"Próg podatku dochodowego - 2", L"Próg 2", L"zł", 2, 0, 0, nullptr, 0},
    {16786, L"Stopa podatku dochodowego - 1", L"Stopa 1", L"%", 2, 0, 0, nullptr, 0},
    {16787, L"Stopa podatku dochodowego - 2", L"Stopa 2", L"%", 2, 0, 0, nullptr, 0},
    {16788, L"Stopa podatku dochodowego - 3", L"Stopa 3", L"%", 2, 0, 0, nullptr, 0},
    {16789, L"Ulga roczna", L"Roczna ulga podatkowa", L"zł", 2, 0, 0, nullptr, 0},
    {16790, L"Ulga miesięczna", L"Miesięczna ulga podatkowa", L"zł", 2, 0, 0, nullptr, 0},
    {16791, SAME(L"Zaokrąglenie dochodu"), L"", 0, 2, 0, nullptr, 0},
    {16792, SAME(L"Zaokrąglenie podatku"), L"", 0, 2, 0, nullptr, 0},
    {16793, SAME(L"Stopa podatku liniowego"), L"%", 2, 0, 0, nullptr, 0},
    {16794, SAME(L"Stopa podatku od osób prawnych"), L"%", 2, 0, 0, nullptr, 0},
    {16801, SAME(L"Stopa podatku od osób prawnych (CIT ulgowy)"), L"%", 2, 0, 0, nullptr, 0},
    {16802, SAME(L"Limit zwolnienia z PIT dla osób do 26 lat"), L"zł", 2, 0, 0, nullptr, 0},
    {16795, SAME(L"Miesięczne koszty uzyskania przychodu"), L"zł", 2, 0, 0, nullptr, 0},
    {16796, SAME(L"Miesięczne koszty uzyskania przychodu - podwyższone"), L"zł", 2, 0, 0, nullptr, 0},
    {16797, L"Roczny limit dla środków trwałych amortyzowanych jednorazowo",
     L"Roczny limit amort. jednorazowej - mali podatnicy i rozpoczynający", L"zł", 0, 0, 0, nullptr, 0},
    {16798, kScaleName, L"Skala podatku dochodowego", L"", 0, 2, 0, nullptr, 0},
    {16799, L"Limit rachunków ryczałtowych", L"Limit dla rachunków ryczałtowych", L"zł", 2, 0, 0, nullptr, 0},
    {16800, SAME(L"Stopa podatku ryczałtowego"), L"%", 2, 0, 0, nullptr, 0},
    {16817, L"Próg podatku dochodowego - 1(2017)", L"Próg 1", L"zł", 2, 0, 1, nullptr, 0},
    {16818, L"Stopa podatku dochodowego - 1(2017)", L"Stopa 1", L"%", 2, 0, 1, nullptr, 0},
    {16819, L"Stopa podatku dochodowego - 2(2017)", L"Stopa 2", L"%", 2, 0, 1, nullptr, 0},
    {16820, L"Kwota wolna od podatku - 1(2017)", L"Kwota wolna 1", L"zł", 2, 0, 1, nullptr, 0},
    {16821, L"Kwota wolna od podatku - 2(2017)", L"Kwota wolna 2", L"zł", 2, 0, 1, nullptr, 0},
    {16822, L"Kwota wolna od podatku - 3(2017)", L"Kwota wolna 3", L"zł", 2, 0, 1, nullptr, 0},
    {16823, L"Kwota wolna od podatku - 4(2017)", L"Kwota wolna 4", L"zł", 2, 0, 1, nullptr, 0},
    {16824, L"Kwota zmniejszająca podatek - roczna 1(2017)", L"Kwota zmniejszająca roczna 1", L"zł", 2, 0, 1, nullptr, 0},
    {16825, L"Kwota zmniejszająca podatek - roczna 2(2017)", L"Kwota zmniejszająca roczna 2", L"zł", 2, 0, 1, nullptr, 0},
    {16826, L"Kwota zmniejszająca podatek - miesieczna(2017)", L"Kwota zmniejszająca miesięczna", L"zł", 2, 0, 1, nullptr,
     0},
    {16841, L"Limit amortyzacji jednorazowej dla wszystkich podatników dolny",
     L"Roczny limit amort. jednorazowej - wszyscy podatnicy dolny limit", L"zł", 0, 0, 0, nullptr, 0},
    {16842, L"Limit amortyzacji jednorazowej dla wszystkich podatników górny",
     L"Roczny limit amort. jednorazowej - wszyscy podatnicy górny limit", L"zł", 0, 0, 0, nullptr, 0},
};

// The second field is the rate's name and the third may word it differently: row 16752 is named
// "Składka na FP od 2019" but carries "Składka na FP" beside it. Rewording the third field leaves
// the name alone; rewording the second points the row at another rate.
const PTX_RATE_CONTROL kZusRows[] = {
    {16746, SAME(L"Składka na ubezpieczenie emerytalne"), L"%", 2, 0, 0, nullptr, 0},
    {16747, SAME(L"Składka na ubezpieczenie rentowe"), L"%", 2, 0, 0, nullptr, 0},
    {16759, SAME(L"Składka na ubezpieczenie rentowe - pracownik"), L"%", 2, 0, 0, nullptr, 0},
    {16760, SAME(L"Składka na ubezpieczenie rentowe - firma"), L"%", 2, 0, 0, nullptr, 0},
    {16748, SAME(L"Składka na ubezpieczenie chorobowe"), L"%", 2, 0, 0, nullptr, 0},
    {16749, SAME(L"Składka na ubezpieczenie wypadkowe"), L"%", 2, 0, 0, nullptr, 0},
    {16750, SAME(L"Składka na ubezpieczenie zdrowotne"), L"%", 2, 0, 0, nullptr, 0},
    {16751, SAME(L"Składka na ubezpieczenie zdrowotne 2"), L"%", 2, 0, 0, nullptr, 0},
    {16752, L"Składka na FP od 2019", L"Składka na FP", L"%", 2, 0, 0, nullptr, 0},
    {16753, SAME(L"Składka na FGŚP"), L"%", 2, 0, 0, nullptr, 0},
    {16754, SAME(L"Składka na II filar"), L"%", 2, 0, 0, nullptr, 0},
    {16756, L"Limit naliczania składek ZUS", L"Limit naliczania składek ZUS do 31.12.2017", L"zł", 2, 0, 0, nullptr, 0},
    {16758, SAME(L"Limit chorobowego"), L"zł", 2, 0, 0, nullptr, 0},
    {16755, SAME(L"Podstawa wymiaru składek ZUS"), L"zł", 2, 0, 0, nullptr, 0},
    {16757, L"Podstawa wymiaru składek ZUS na ubezpieczenie zdr",
     L"Podstawa wymiaru składek ZUS na ubezpieczenie zdrowotne", L"zł", 2, 0, 0, nullptr, 0},
    {16761, SAME(L"Składka na FEP"), L"%", 2, 0, 0, nullptr, 0},
    {16763, L"Składka na SFWON", L"Składka na FS", L"%", 2, 0, 0, nullptr, 0},
    {16762, L"Współczynnik najniższej podstawy Małego ZUSu", L"Współczynnik najniższej podstawy \"małego ZUS-u\"", L"", 4,
     0, 0, nullptr, 0},
    {16764, SAME(L"Preferencyjna podstawa składek ZUS"), L"zł", 2, 0, 0, nullptr, 0},
    {16765, SAME(L"Płaca minimalna"), L"zł", 2, 0, 0, nullptr, 0},
};

// Control ids are unique only within one dialog. 16761 is the monthly cost here but the FEP
// contribution in kZusRows, and 16762 to 16765 are shared in the same way, so a row must not be
// moved between the tables by its id.
const PTX_RATE_CONTROL kWyplatyRows[] = {
    {16761, SAME(L"Miesięczne koszty uzyskania przychodu"), L"zł", 2, 0, 0, nullptr, 0},
    {16765, SAME(L"Miesięczne koszty uzyskania przychodu - podwyższone"), L"zł", 2, 0, 0, nullptr, 0},
    {16762, L"Stopa procentowa podatku", L"Rachunki - Stopa procentowa podatku", L"%", 2, 0, 0, nullptr, 0},
    {16763, L"Koszty uzyskania przychodu", L"Rachunki - Koszty uzyskania przychodu", L"%", 2, 0, 0, nullptr, 0},
    {16764, SAME(L"Limit PIT-8A/8B"), L"zł", 2, 0, 0, nullptr, 0},
};
#undef SAME

// ---- templates --------------------------------------------------------------------

ui::DialogTemplate PPKTemplate() {
  // The order of the controls matters beyond the layout: EnableParticipation switches everything
  // from label 16848 to button 16854. A control that depends on participation must stand between
  // these two, and one that does not must stay outside.
  return Tmpl(L"Pracownicze Plany Kapitałowe")
      .date_line(L"Stan na &miesiąc:", IDC_DATE, IDC_SHOW)
      .check(16846, L"&Uczestnictwo w PPK")
      .label(L"&Instytucja:", 16848)
      .combo(16856)
      .add(Kind::Button, 30381, L"+", BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"&Odprowadzaj składki:", 16857)
      .add(Kind::Button, 16859, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .group(L"Wpłaty", 16855)
      .rate(L"&Podstawowa pracodawcy:", 16852)
      .rate(L"&Dodatkowa pracodawcy:", 16853)
      .rate(L"Podstawowa p&racownika:", 16854)
      .buttons();
}

// Where rate() is used, the label gets the common IDC_STATIC id and cannot be addressed alone.
// Labels that are hidden or disabled together with their button are therefore added by label()
// with their own id, such as 16803 for "Próg 2" and 16804 for "Stopa 3".
ui::DialogTemplate PITTemplate() {
  return Tmpl(L"Podatki i koszty")
      .date_line(L"Stan na d&zień:", IDC_DATE, IDC_SHOW)
      .group(L"Progi i stopy podatkowe")
      .rate(L"S&kala:", 16798)
      .rate(L"Próg &1:", 16784)
      .label(L"Próg &2:", 16803)
      .add(Kind::Button, 16785, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .rate(L"&Stopa 1:", 16786)
      .rate(L"S&topa 2:", 16787)
      .label(L"St&opa 3:", 16804)
      .add(Kind::Button, 16788, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .rate(L"Podatek &liniowy:", 16793)
      .rate(L"Podat&ek CIT:", 16794)
      .rate(L"Podatek CIT &ulgowy:", 16801)
      .group(L"Ulgi podatkowe")
      .rate(L"&Roczna:", 16789)
      .rate(L"&Miesięczna:", 16790)
      .group(L"Miesięczne koszty uzyskania przychodu")
      .rate(L"Z&wykłe:", 16795)
      .rate(L"Podwyższo&ne:", 16796)
      .group(L"Rachunki ryczałtowe - poniżej limitu")
      .rate(L"L&imit rachunków ryczałtowych:", 16799)
      .rate(L"Po&datek:", 16800)
      .group(L"Limit zwolnienia z PIT")
      .rate(L"Limit zwolnienia z PIT dla osób do 26 lat:", 16802)
      .group(L"Progi, stopy podatkowe, kwota zmniejszająca podatek", 16827)
      .label(L"Próg 1:", 16828)
      .add(Kind::Button, 16817, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Stopa 1:", 16829)
      .add(Kind::Button, 16818, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Stopa 2:", 16830)
      .add(Kind::Button, 16819, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Degresywana kwota wolna od podatku", 16831)
      .label(L"Kwota wolna:", 16832)
      .label(L"Próg 1:", 16834)
      .add(Kind::Button, 16820, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Próg 2:", 16835)
      .add(Kind::Button, 16821, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Próg 3:", 16836)
      .add(Kind::Button, 16822, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Próg 4:", 16837)
      .add(Kind::Button, 16823, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Kwota zmniejszająca podatek:", 16833)
      .label(L"Roczna 1:", 16838)
      .add(Kind::Button, 16824, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Roczna 2:", 16839)
      .add(Kind::Button, 16825, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .label(L"Miesięczna:", 16840)
      .add(Kind::Button, 16826, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .link(IDC_DOWNLOAD, L"Pobierz aktualne parametry")
      .group(L"Zaokrąglenia")
      .rate(L"Do&chód:", 16791)
      .rate(L"&Podatek:", 16792)
      .group(L"Roczny limit amortyzacji jednorazowej")
      .rate(L"M&ali podatnicy i rozpoczynający działalność gosp.:", 16797)
      .rate(L"Wszyscy podatnicy dolny limit:", 16841)
      .rate(L"Wszyscy podatnicy górny limit:", 16842)
      .buttons();
}

// Label 16811 and button 16765, the minimum wage, start hidden and are shown by OnLoadData. The
// FEP label has the id 16809 so that it can be hidden along with its button 16761.
ui::DialogTemplate ZusTemplate() {
  return Tmpl(L"Parametry ubezpieczeń i funduszy ZUS")
      .date_line(L"Stan na &dzień:", IDC_DATE, IDC_SHOW)
      .group(L"Składki na ubezpieczenia ZUS")
      .rate(L"&Emerytalne:", 16746)
      .rate(L"&Składka na II filar:", 16754)
      .rate(L"Rentowe do 30.06.2007:", 16747)
      .rate(L"Re&ntowe - pracownik:", 16759)
      .rate(L"Ren&towe - pracodawca:", 16760)
      .rate(L"&Chorobowe:", 16748)
      .rate(L"&Wypadkowe:", 16749)
      .label(L"FE&P:", 16809)
      .add(Kind::Button, 16761, {}, BS_PUSHBUTTON | WS_TABSTOP)
      .rate(L"Współczynnik najniższej\npodstawy \"małego ZUS-u\":", 16762)
      .label(L"Płaca minimalna:", 16811, false)
      .add(Kind::Button, 16765, {}, BS_PUSHBUTTON | WS_TABSTOP, false)
      .rate(L"Fundusz &GŚP:", 16753)
      .rate(L"&Fundusz Pracy:", 16752)
      .rate(L"Fundusz Solida&rnościowy", 16763)
      .rate(L"&Zdrowotne odliczane:", 16750)
      .rate(L"Zdrowotne n&ieodliczane:", 16751)
      .rate(L"&Limit naliczania składki:", 16756)
      .rate(L"Li&mit chorobowego:", 16758)
      .rate(L"Podstawa w&ymiaru składek:", 16755)
      .rate(L"P&odstawa wymiaru składek\nna ubezpieczenie zdrowotne:", 16757)
      .rate(L"Preferency&jna podstawa\nskładek ZUS:", 16764)
      .check(16726, L"Nie n&aliczaj składki na FP, FS i FGŚP")
      .label(L"po przekroczeni&u", 16814)
      .edit(16812)
      .label(L"lat dla ko&biet i", 16815)
      .edit(16813)
      .label(L"lat dla mężczyzn", 16816)
      .label(L"Dzień prze&kazania składek ZUS:")
      .combo(2213)
      .check(2425, L"Współpraca z programem Płatnik za pomocą KEDU 5 (od 25.01.2019)")
      .buttons();
}

// Each of the five rate buttons has its row in kWyplatyRows, and there are no other fields to
// exchange, so the base class does all the loading and saving for this dialog.
ui::DialogTemplate WyplatyTemplate() {
  return Tmpl(L"Parametry wypłat i rachunków")
      .date_line(L"Stan na &dzień:", IDC_DATE, IDC_SHOW)
      .group(L"Wypłaty")
      .rate(L"&Miesięczne koszty uzyskania przychodu:", 16761)
      .rate(L"Miesięczne koszty uzyskania przychodu\n (&podwyższone):", 16765)
      .group(L"Rachunki do umów cywilnoprawnych")
      .rate(L"&Stopa procentowa podatku:", 16762)
      .rate(L"&Koszty uzyskania przychodu:", 16763)
      .rate(L"&Limit PIT-8A/8B:", 16764)
      .buttons();
}

// The first radio carries WS_GROUP, which makes the three one group. The exchanges name only
// 16735, so it must stay the first. The radios stand in the order 16735, 16733, 16734, which is
// not the order of their ids.
Tmpl& transfer_group(Tmpl& t) {
  return t.group(L"Przelew wypłaty na konto")
      .radio(16735, L"&nie przelewaj", true)
      .radio(16733, L"przelewaj &całość")
      .radio(16734, L"przelewaj &podaną kwotę")
      .currency(16648);
}

// The builder is a named local because transfer_group takes it by non-const reference, which a
// temporary cannot bind to.
ui::DialogTemplate UmowyCPTemplate() {
  Tmpl t(L"Parametry umów cywilnoprawnych");
  t.label(L"&Generuj raport:").combo(16654);
  t.group(L"Naliczaj składki na ubezpieczenie")
      .check(16656, L"&emerytalne")
      .check(16657, L"c&horobowe")
      .check(16658, L"&zdrowotne")
      .check(16659, L"&rentowe")
      .check(16660, L"&wypadkowe")
      .check(16661, L"&FP i FS")
      .check(16662, L"FGŚP");
  // Continues the same template, so the transfer controls land between the contributions and the
  // tax group.
  transfer_group(t);
  t.group(L"Podatek i koszty")
      .label(L"&Stopa procentowa podatku:")
      .currency(16762)
      .label(L"Procentowe &koszty uzyskania przychodu:")
      .currency(16763);
  // buttons() moves the template out of the builder; nothing may be added to t after this.
  return t.buttons();
}

// Shares the ids 16654, 16648 and the three transfer radios with the civil contract template,
// which lets both dialogs use UpdateTransferSumEditEnabled.
ui::DialogTemplate UmowyOPraceTemplate() {
  Tmpl t(L"Parametry umów o pracę");
  t.label(L"&Generuj raport:").combo(16654);
  t.label(L"Koszty &uzyskania przychodu:").combo(16664);
  transfer_group(t);
  return t.buttons();
}

// The dialog lives on the stack for the length of DoModal, so nothing may keep a pointer to it
// afterwards. Dlg needs a constructor that takes the object and the parent.
template <class Dlg>
INT_PTR run(IUnknown* object, ui::CWnd* parent) {
  Dlg dlg(object, parent);
  return dlg.DoModal();
}

}  // namespace

// ---- the shared dialog part -----------------------------------------------------------

CParamDlgBase::CParamDlgBase(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent,
                             const PTX_RATE_CONTROL* rows, int count)
    : CPtxObjectDlg(object, std::move(tmpl), parent),
      date_(today()),
      rows_(rows, rows + count),
      binder_(std::make_unique<CRateControlsBinder>()),
      provider_(pavento::ObjectDataFactory(object)) {
  SetColorWindowBkgnd(16572);
  MapNotify(IDC_SHOW, HLN_CLICKED, [this] {
    OnShow();
    return LRESULT{0};
  });
  // The handler captures the id by value. Capturing r would leave it with a reference to a loop
  // variable that is gone when the button is pressed.
  for (const PTX_RATE_CONTROL& r : rows_) {
    const UINT id = r.nCtrlId;
    MapCommand(id, [this, id] { OnRateControl(id); });
  }
}

// Defined here, where CRateControlsBinder is a complete type, as the unique_ptr needs in order to
// delete it.
CParamDlgBase::~CParamDlgBase() = default;

void CParamDlgBase::SubclassControls() { Rebind(); }

// Hands the binder the rows first and the date second. A binder that has just been replaced knows
// neither, so Download has to come through here as well. The rows are passed as a raw pointer into
// rows_, which is filled in the constructor; growing the vector later would move them.
void CParamDlgBase::Rebind() {
  binder_->Attach(rows_.data(), static_cast<int>(rows_.size()), this, provider_.get());
  binder_->SetDate(date_);
}

void CParamDlgBase::OnLoadData(CPtxDataExchange& dx) { DLX_Text(dx, IDC_DATE, com::Variant::from_date(date_)); }

// Derived dialogs with fields of their own call this first and then write the record. A failure is
// added to the exchange as an error under the id -1, which belongs to no control of the dialog.
// Success codes other than S_OK raise no error.
void CParamDlgBase::OnSaveData(CPtxDataExchange& dx) {
  if (FAILED(binder_->ReloadRates())) dx.AddError(static_cast<UINT>(-1), kSaveRatesError);
}

// If the field holds no readable date, date_ keeps its last value and the rates are set for that
// day again. The text in the field is left as it is.
void CParamDlgBase::OnShow() {
  if (auto* edit = GetDlgItemAs<ui::CDateEdit>(IDC_DATE)) {
    DATE d = 0;
    if (edit->GetDate(d)) date_ = d;
  }
  binder_->SetDate(date_);
}

// Only S_OK marks the dialog as modified. S_FALSE is a success code too, but like a failure it
// leaves the state alone.
void CParamDlgBase::OnRateControl(UINT id) {
  if (binder_->FillControl(id) == S_OK) SetModified();
}

// ---- employee capital plan ---------------------------------------------------------------

CParametryPPKDlg::CParametryPPKDlg(IUnknown* object, ui::CWnd* parent)
    : CParamDlgBase(object, PPKTemplate(), parent, kPPKRows, static_cast<int>(std::size(kPPKRows))) {
  SetCtrlIdsForModified({{16846, BN_CLICKED}, {16856, CBN_SELCHANGE}});
  // An automatic check box changes its state before it sends the click, so the value read here is
  // already the new one.
  MapCommand(16846, [this] { EnableParticipation(IsDlgButtonChecked(16846) == BST_CHECKED); });
}

// The base call comes first, since the combo and the "+" button are looked up in the finished
// window. If either step fails, the button stays an ordinary one and the dialog still opens.
BOOL CParametryPPKDlg::OnInitDialog() {
  const BOOL result = CParamDlgBase::OnInitDialog();
  ui::CWnd* combo = GetDlgItem(16856);
  if (combo && add_.SubclassDlgItem(30381, this)) {
    BRO_ADDBTN_INFO info;
    info.hwndCombo = combo->GetSafeHwnd();
    info.clsid = CLSID_HostInstitution;
    info.creation.vt = VT_I4;
    info.creation.lVal = HOST_INSTITUTION_PPK;
    info.provider = Provider();
    // SendMessage returns only after the message has been handled, so passing the address of the
    // local info is valid; a posted message would find it gone.
    add_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  }
  return result;
}

// Sets the date through the typed control once the base has bound the rates. If the control is not
// a CDateEdit, the pointer is null and the step is skipped.
void CParametryPPKDlg::SubclassControls() {
  CParamDlgBase::SubclassControls();
  if (auto* edit = GetDlgItemAs<ui::CDateEdit>(IDC_DATE)) edit->SetDate(date_);
}

// Walks the children in order and switches a whole stretch, both ends included, because the flag
// is set before the switch and the loop stops after it. With participation off, the institution,
// the "+" button, the collecting switch and the payments group with its labels go grey, while the
// date line and OK, "Anuluj" and "Pomoc" stay usable. Unnamed labels are caught by their place,
// which an id list could not do.
void CParametryPPKDlg::EnableParticipation(bool on) {
  bool inside = false;
  for (ui::CWnd* c : GetChildren()) {
    if (c->GetDlgCtrlID() == 16848) inside = true;
    if (inside) c->EnableWindow(on ? TRUE : FALSE);
    if (c->GetDlgCtrlID() == 16854) break;
  }
}

void CParametryPPKDlg::OnLoadData(CPtxDataExchange& dx) {
  CParamDlgBase::OnLoadData(dx);
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DLX_Check(dx, 16846, f, L"ppkp_Uczestnictwo");
  // Emptied before the connection is asked for, so that without a connection no entries of an
  // earlier load remain.
  CB_ResetContent(dx, 16856);
  if (auto connection = pavento::FactoryConnection(com::ComPtr<IUnknown>(Provider()).query<IPtxDataFactory>().get())) {
    CB_Fill(dx, 16856, connection.get(), L"SELECT ppki_Id, ppki_Nazwa FROM ppk_Instytucja ORDER BY ppki_Nazwa",
            L"ppki_Id", L"%1!ls!", {L"ppki_Nazwa"});
  }
  // Has to follow the fill: an identifier can be selected only among entries that are already in
  // the list.
  DLX_CBIdent(dx, 16856, f, L"ppkp_IdInstytucji");
  // Read from the record rather than from the check box. An empty or null column counts as no
  // participation.
  const com::Variant part = f.Get(L"ppkp_Uczestnictwo");
  EnableParticipation(!part.is_empty_or_null() && part.to_bool());
}

// Rates first, then the record. The institution is written whatever the participation box says,
// because disabling the combo does not clear its selection.
void CParametryPPKDlg::OnSaveData(CPtxDataExchange& dx) {
  CParamDlgBase::OnSaveData(dx);
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DSX_Check(dx, 16846, f, L"ppkp_Uczestnictwo", VT_BOOL);
  DSX_CBIdent(dx, 16856, f, L"ppkp_IdInstytucji", VT_I4);
}

// ---- income tax ---------------------------------------------------------------------------------

namespace {
// Labels and buttons alike, all within frame 16827. The frame itself is not listed, since
// OnLoadData hangs the warning icon on it. A control added to the group needs its id here, or it
// stays enabled when the rest is not.
const UINT kGroup2017[] = {16828, 16817, 16829, 16818, 16830, 16819, 16831, 16832, 16834, 16820, 16835, 16821,
                           16836, 16822, 16837, 16823, 16833, 16838, 16824, 16839, 16825, 16840, 16826};

// Copies the constant table and gives three rows their choice lists. The lists are static arrays,
// so the pointers stay valid after the copy is gone. No row is added or dropped, which the
// constructor relies on when it takes the count from kPITRows.
std::vector<PTX_RATE_CONTROL> pit_rows() {
  std::vector<PTX_RATE_CONTROL> rows(std::begin(kPITRows), std::end(kPITRows));
  for (auto& r : rows) {
    // A view compares the characters; comparing the bare pointers would depend on whether equal
    // literals share storage.
    const std::wstring_view name = r.lpszName;
    if (name == L"Zaokrąglenie dochodu" || name == L"Zaokrąglenie podatku") r.lpszChoices = kRounding;
    if (name == kScaleName) r.lpszChoices = kScale;
  }
  return rows;
}
}  // namespace

// The vector from pit_rows is a temporary that lives until the base constructor returns. This is
// enough because the base copies the rows into rows_.
CParamPodatekDochodowyDlg::CParamPodatekDochodowyDlg(IUnknown* object, ui::CWnd* parent)
    : CParamDlgBase(object, PITTemplate(), parent, pit_rows().data(), static_cast<int>(std::size(kPITRows))) {
  MapNotify(IDC_DOWNLOAD, HLN_CLICKED, [this] {
    Download();
    return LRESULT{0};
  });
}

void CParamPodatekDochodowyDlg::SubclassControls() { CParamDlgBase::SubclassControls(); }

// Three brackets need two thresholds and three rates, two brackets one threshold and two rates. So
// with scale 3 the second threshold (16785), the third rate (16788) and their labels (16803,
// 16804) are shown, and with scale 2 they are hidden.
void CParamPodatekDochodowyDlg::UpdateBrackets() {
  LONG scale = 0;
  com::Variant v;
  // Without a service, or with no rate found for date_, scale stays 0 and the third bracket is
  // hidden as for a two-step scale.
  if (Binder().GetService() && ReadRateExact(Binder().GetService(), kScaleName, 2, date_, &v)) scale = v.lVal;
  for (UINT id : {16785u, 16788u, 16803u, 16804u}) show(*this, id, scale == 3);
}

void CParamPodatekDochodowyDlg::OnLoadData(CPtxDataExchange& dx) {
  CParamDlgBase::OnLoadData(dx);
  UpdateBrackets();
  // A result below zero counts as off. The same answer decides on the 2017 group here and on the
  // download link below. States are set in both directions, so a later load can enable again what
  // an earlier one disabled.
  const bool on184 = ::ShowWarningInfoIcon(FindDescendant(16827), Provider(), 184, true) >= 0;
  for (UINT id : kGroup2017) enable(*this, id, on184);
  const bool on237 = ::ShowWarningInfoIcon(FindDescendant(16802), Provider(), 237, true) >= 0;
  enable(*this, 16802, on237);
  enable(*this, IDC_DOWNLOAD, on184);
}

// The base moves date_ first; in the other order the brackets would be drawn for the day shown
// before. Going from a day with a three-step scale to one with a two-step scale hides the third
// bracket.
void CParamPodatekDochodowyDlg::OnShow() {
  CParamDlgBase::OnShow();
  UpdateBrackets();
}

// Does not go through the base version, which keeps the result of FillControl to itself: the
// brackets are to be redrawn only after a real change, and only for the scale button 16798.
void CParamPodatekDochodowyDlg::OnRateControl(UINT id) {
  if (Binder().FillControl(id) != S_OK) return;
  if (id == 16798) UpdateBrackets();
  SetModified();
}

// Runs the host's update and then shows the outcome. The steps inside the lambda stop at the first
// failure, and its HRESULT picks the message at the end.
void CParamPodatekDochodowyDlg::Download() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> unk;
    HRESULT r = CoCreateInstance(CLSID_HostParametersUpdate, nullptr, 0x17, IID_IUnknown, unk.put_void());
    if (FAILED(r)) return r;
    // Puts the object into the running state before it is asked for the update interface.
    r = OleRun(unk.get());
    if (FAILED(r)) return r;
    com::ComPtr<IHostParametersUpdate> update;
    r = unk->QueryInterface(IID_IHostParametersUpdate, update.put_void());
    if (FAILED(r)) return r;
    return update->Update(Provider());
  });
  // Done whatever the result, so that the buttons show the rates as they now stand. The new binder
  // must be attached before UpdateBrackets, which reads through its service.
  ReplaceBinder();
  Rebind();
  UpdateBrackets();
  ui::CWnd* link = FindDescendant(IDC_DOWNLOAD);
  // The message belongs to the link if there is one, otherwise to the dialog.
  const HWND owner = link ? link->GetSafeHwnd() : GetSafeHwnd();
  // The codes are compared one by one because 0 and 1 are both success codes: a SUCCEEDED test
  // would report an update that is still running as finished. Failures to create the object end in
  // the last branch together with errors of the update itself.
  if (hr == 0) PostHostMessageText(Provider(), owner, L"Aktualizacja zakończona powodzeniem.");
  else if (hr == 1) PostHostMessageText(Provider(), owner, L"Aktualizacja trwa. Prawdopodobnie wystąpił problem z połączeniem.");
  else if (hr == varimo::BRO_E_LOCKED) PostHostMessageText(Provider(), owner, L"Trwa aktualizacja na innym stanowisku.");
  else ReportErrorToHost(Provider(), owner, hr);
}

// ---- contributions ------------------------------------------------------------------------------

namespace {
// Asks only whether the interface is there; the reference obtained is released on return. A null
// provider has none, and a success with a null pointer does not count.
bool answers(IUnknown* provider, REFIID iid) {
  if (!provider) return false;
  com::ComPtr<IUnknown> p;
  return SUCCEEDED(provider->QueryInterface(iid, p.put_void())) && p;
}
}  // namespace

CParamSkladkiZusDlg::CParamSkladkiZusDlg(IUnknown* object, ui::CWnd* parent)
    : CParamDlgBase(object, ZusTemplate(), parent, kZusRows, static_cast<int>(std::size(kZusRows))) {
  SetCtrlIdsForModified(
      {{16726, BN_CLICKED}, {16812, EN_CHANGE}, {16813, EN_CHANGE}, {2213, CBN_SELCHANGE}, {2425, BN_CLICKED}});
  // Runs on a click only. Setting the box from code sends no click, which is why OnLoadData calls
  // EnableAgeLimits itself.
  MapCommand(16726, [this] { EnableAgeLimits(); });
  // The tip appears when the user has just cleared the box, since the state read is the one after
  // the click. Loading a record with the box clear does not bring it up.
  MapCommand(2425, [this] {
    if (IsDlgButtonChecked(2425) != BST_CHECKED) TipMsgBox(FindDescendant(2425), kKeduTip, kKeduTipTitle, MB_ICONINFORMATION);
  });
}

// The age limits count only while the box that stops the FP, FS and FGŚP contributions is ticked.
// The edits keep their text when disabled.
void CParamSkladkiZusDlg::EnableAgeLimits() {
  const bool on = IsDlgButtonChecked(16726) == BST_CHECKED;
  enable(*this, 16812, on);
  enable(*this, 16813, on);
}

void CParamSkladkiZusDlg::OnLoadData(CPtxDataExchange& dx) {
  CParamDlgBase::OnLoadData(dx);
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DLX_Check(dx, 16726, f, L"gp_NieNaliczajFPFGSP");
  DLX_Text(dx, 16812, f, L"gp_LimitWiekuFPFGSPKobiet");
  DLX_Text(dx, 16813, f, L"gp_LimitWiekuFPFGSPMezczyzn");
  // The list of days comes before the selection from gp_DzienPrzekazaniaSkladek in the next step.
  CB_Fill_DzienPrzekazaniaSkladekZUS(dx, 2213);
  DLX_CBIdent(dx, 2213, f, L"gp_DzienPrzekazaniaSkladek");
  // Must come after the box has been loaded, as it reads the control and not the record.
  EnableAgeLimits();
  show(*this, 16811, true);
  show(*this, 16765, true);

  IUnknown* provider = Provider();
  // A provider that answers the first interface loses the FEP label and button. The icon by the
  // day list appears for any of the three interfaces, and the two transfer ones leave FEP visible.
  if (answers(provider, IID_IHostProviderFep)) {
    show(*this, 16809, false);
    show(*this, 16761, false);
    ::ShowWarningInfoIcon(FindDescendant(2213), provider, 117, true);
  } else if (answers(provider, IID_IHostProviderTransferA) || answers(provider, IID_IHostProviderTransferB)) {
    ::ShowWarningInfoIcon(FindDescendant(2213), provider, 117, true);
  }
  const bool on222 = ::ShowWarningInfoIcon(FindDescendant(2425), provider, 222, true) >= 0;
  // The box is ticked only if the call above gave zero or more and the record holds 2. A null
  // column, the value 1 or a negative answer all leave it clear.
  bool kedu5 = false;
  if (on222) {
    const com::Variant v = f.Get(L"gp_WersjaPlatnika");
    kedu5 = !v.is_empty_or_null() && v.to_long() == 2;
  }
  CheckDlgButton(2425, kedu5 ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CParamSkladkiZusDlg::OnInitDialog() {
  CParamDlgBase::OnInitDialog();
  IUnknown* provider = Provider();
  ::ShowWarningInfoIcon(FindDescendant(16759), provider, 37, true);
  ::ShowWarningInfoIcon(FindDescendant(16760), provider, 37, true);
  // Takes the three labels along with the two edits, whereas EnableAgeLimits switches the edits
  // alone.
  if (::ShowWarningInfoIcon(FindDescendant(16726), provider, 89, true) < 0)
    for (UINT id : {16814u, 16816u, 16815u, 16812u, 16813u}) enable(*this, id, false);
  // TRUE lets the system put the focus on the first control.
  return TRUE;
}

void CParamSkladkiZusDlg::OnSaveData(CPtxDataExchange& dx) {
  CParamDlgBase::OnSaveData(dx);
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DSX_Check(dx, 16726, f, L"gp_NieNaliczajFPFGSP", VT_BOOL);
  // The column is written only if the field passes the check; a refused field leaves the old limit
  // in the record. The two ages are checked separately, so one can be refused while the other is
  // written.
  if (DV_Required(dx, 16812)) DSX_Text(dx, 16812, f, L"gp_LimitWiekuFPFGSPKobiet", VT_I4);
  if (DV_Required(dx, 16813)) DSX_Text(dx, 16813, f, L"gp_LimitWiekuFPFGSPMezczyzn", VT_I4);
  DSX_CBIdent(dx, 2213, f, L"gp_DzienPrzekazaniaSkladek", VT_I4);
  // Stores 2 for a ticked box and 1 for a clear one, the same 2 that OnLoadData looks for. A
  // column that was null holds 1 after a save.
  f.Put(L"gp_WersjaPlatnika", com::Variant(int32_t{IsDlgButtonChecked(2425) == BST_CHECKED ? 2 : 1}));
}

// ---- payouts and bills -------------------------------------------------------------------------

CParamWyplatyDlg::CParamWyplatyDlg(IUnknown* object, ui::CWnd* parent)
    : CParamDlgBase(object, WyplatyTemplate(), parent, kWyplatyRows, static_cast<int>(std::size(kWyplatyRows))) {}

// ---- contract defaults --------------------------------------------------------------------------

void UpdateTransferSumEditEnabled(ui::CWnd& dialog) {
  // The amount can be edited only with "przelewaj podaną kwotę" chosen. The other two radios
  // disable the field but do not erase it.
  enable(dialog, 16648, dialog.IsDlgButtonChecked(16734) == BST_CHECKED);
}

CParamUmowyCPDlg::CParamUmowyCPDlg(IUnknown* object, ui::CWnd* parent)
    : CPtxObjectDlg(object, UmowyCPTemplate(), parent) {
  SetColorWindowBkgnd(16740);
  // A control missing from this list can be changed without the dialog counting as modified, so
  // each new input needs its id and its notification here.
  SetCtrlIdsForModified({{16654, CBN_SELCHANGE}, {16656, BN_CLICKED}, {16657, BN_CLICKED}, {16658, BN_CLICKED},
                         {16659, BN_CLICKED}, {16660, BN_CLICKED}, {16661, BN_CLICKED}, {16662, BN_CLICKED},
                         {16735, BN_CLICKED}, {16733, BN_CLICKED}, {16734, BN_CLICKED}, {16648, EN_CHANGE},
                         {16762, EN_CHANGE}, {16763, EN_CHANGE}});
  // All three radios are mapped, because choosing either of the others has to disable the amount
  // again.
  for (UINT id : {16733u, 16734u, 16735u}) MapCommand(id, [this] { UpdateTransferSumEditEnabled(*this); });
}

namespace {
// Loading and saving both loop over this table, so a box cannot be read from one column and
// written to another. A new box needs a row here, a control in UmowyCPTemplate and an entry in the
// modified list.
const struct {
  UINT id;
  const wchar_t* column;
} kCPChecks[] = {{16656, L"pucp_SkladkaUbezpEm"}, {16657, L"pucp_SkladkaUbezpChor"}, {16658, L"pucp_SkladkaUbezpZdr"},
                 {16659, L"pucp_SkladkaUbezpRe"}, {16660, L"pucp_SkladkaUbezpWyp"}, {16661, L"pucp_SkladkaFP"},
                 {16662, L"pucp_SkladkaFGSP"}};
}  // namespace

// A COM error of an exchange is not swallowed: the dialog shows it and keeps
// the record unsaved, so that no half-written record is stored.
void CParamUmowyCPDlg::OnLoadData(CPtxDataExchange& dx) {
  // Comes before the exchange of pucp_GenerowanyRaport, which selects one of these reports.
  CB_FillRaportZus(dx, 16654);
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DLX_CBIdent(dx, 16654, f, L"pucp_GenerowanyRaport");
  for (const auto& c : kCPChecks) DLX_Check(dx, c.id, f, c.column);
  DLX_Radio(dx, 16735, f, L"pucp_PrzelewNaKonto");
  DLX_Text(dx, 16648, f, L"pucp_PrzelewKwota");
  DLX_Text(dx, 16762, f, L"pucp_RachPodatek");
  DLX_Text(dx, 16763, f, L"pucp_RachKUP");
  // Setting the radios from the record sends no click, so the state of the amount field has to be
  // brought into line by hand, after the radios.
  UpdateTransferSumEditEnabled(*this);
}

// Fetches the recordset again instead of keeping the one from loading. No base version is called,
// as this dialog has no rates to save.
void CParamUmowyCPDlg::OnSaveData(CPtxDataExchange& dx) {
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DSX_CBIdent(dx, 16654, f, L"pucp_GenerowanyRaport", VT_I4);
  for (const auto& c : kCPChecks) DSX_Check(dx, c.id, f, c.column, VT_BOOL);
  DSX_Radio(dx, 16735, f, L"pucp_PrzelewNaKonto", VT_I4);
  // VT_CY is an integer counting ten-thousandths, so 12,50 is held as 125000 with no binary
  // rounding. The tax and cost percentages below use the same type.
  DSX_Text(dx, 16648, f, L"pucp_PrzelewKwota", VT_CY);
  DSX_Text(dx, 16762, f, L"pucp_RachPodatek", VT_CY);
  DSX_Text(dx, 16763, f, L"pucp_RachKUP", VT_CY);
}

CParamUmowyOPraceDlg::CParamUmowyOPraceDlg(IUnknown* object, ui::CWnd* parent)
    : CPtxObjectDlg(object, UmowyOPraceTemplate(), parent) {
  SetColorWindowBkgnd(16740);
  // The cost list 16664 takes the place of the contribution boxes and percentages of the civil
  // contract dialog; the transfer controls are the same.
  SetCtrlIdsForModified({{16654, CBN_SELCHANGE}, {16664, CBN_SELCHANGE}, {16735, BN_CLICKED}, {16733, BN_CLICKED},
                         {16734, BN_CLICKED}, {16648, EN_CHANGE}});
  for (UINT id : {16733u, 16734u, 16735u}) MapCommand(id, [this] { UpdateTransferSumEditEnabled(*this); });
}

// Both lists are filled before either selection is made, and the amount field is adjusted last,
// once its radio is set.
void CParamUmowyOPraceDlg::OnLoadData(CPtxDataExchange& dx) {
  CB_FillRaportZus(dx, 16654);
  CB_FillKUP(dx, 16664);
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DLX_CBIdent(dx, 16654, f, L"pup_GenerowanyRaport");
  DLX_CBIdent(dx, 16664, f, L"pup_KosztyUzyskania");
  DLX_Radio(dx, 16735, f, L"pup_PrzelewNaKonto");
  DLX_Text(dx, 16648, f, L"pup_PrzelewKwota");
  UpdateTransferSumEditEnabled(*this);
}

// The two lists and the radio go in as whole numbers and the transfer amount as currency, the same
// columns that OnLoadData reads.
void CParamUmowyOPraceDlg::OnSaveData(CPtxDataExchange& dx) {
  auto rs = record_of(GetObject());
  CPtxFields f(rs.get());
  DSX_CBIdent(dx, 16654, f, L"pup_GenerowanyRaport", VT_I4);
  DSX_CBIdent(dx, 16664, f, L"pup_KosztyUzyskania", VT_I4);
  DSX_Radio(dx, 16735, f, L"pup_PrzelewNaKonto", VT_I4);
  DSX_Text(dx, 16648, f, L"pup_PrzelewKwota", VT_CY);
}

// ---- running ------------------------------------------------------------------------------

INT_PTR RunParametryPPKDlg(IUnknown* object, ui::CWnd* parent) { return run<CParametryPPKDlg>(object, parent); }
// Like the other Run functions, blocks until the dialog is closed and returns what DoModal
// returned.
INT_PTR RunParamPodatekDochodowyDlg(IUnknown* object, ui::CWnd* parent) {
  return run<CParamPodatekDochodowyDlg>(object, parent);
}
INT_PTR RunParamSkladkiZusDlg(IUnknown* object, ui::CWnd* parent) { return run<CParamSkladkiZusDlg>(object, parent); }
INT_PTR RunParamWyplatyDlg(IUnknown* object, ui::CWnd* parent) { return run<CParamWyplatyDlg>(object, parent); }
// The contract dialogs start through the same run template though they do not derive from
// CParamDlgBase; it asks only for the constructor and DoModal.
INT_PTR RunParamUmowyCPDlg(IUnknown* object, ui::CWnd* parent) { return run<CParamUmowyCPDlg>(object, parent); }
INT_PTR RunParamUmowyOPraceDlg(IUnknown* object, ui::CWnd* parent) { return run<CParamUmowyOPraceDlg>(object, parent); }

}  // namespace vedor
