/*
 * Builds and runs the modal windows in which one payout is viewed and edited. Tables pair boxes
 * with columns of the payout's main record and drive both the dialog templates and the loading and
 * exchange of amounts. RunWyplataDlg opens the main window, whose links open pages over the same
 * CCoWyplata; the pages write straight into it and the window then reloads, after the component
 * page only on OK. That page works on data set 1: a chosen template comes back through a callback,
 * passes the row dialog and only then becomes a row. The window and its pages keep the payout by
 * plain pointer or reference, so it must outlive them.
 */
#include "place/payroll/payout_dlg.h"

#include <functional>
#include <map>
#include <mutex>

#include "base/service/view.h"
#include "host/itf/lookup.h"
#include "place/payroll/grid.h"
#include "place/payroll/payout.h"
#include "place/vedor_ids.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_exchange.h"
#include "varimo/messages.h"

namespace vedor::payroll {

namespace w = wyplata_ids;
using com::ComPtr;
using com::Variant;
using ui::DialogTemplate;
using ui::Kind;

namespace {

// The pay-component template selection list.
constexpr const CLSID& kTemplateLookup = CLSID_CoWzSklPlacLookup;

// Every editable gross amount feeds stage 2, so leaving any of these boxes recalculates from
// there. Control numbers have meaning only within their own page: 16693 is wyp_BruttoDuze here,
// wyp_ZUSPrac among the contributions and wyp_BruttoMale on the tax page.
const PayoutPageField kGross[] = {
    {16755, L"&Podstawa:", L"wyp_BrPodstawa", 2},
    {16707, L"&Godziny nadliczbowe:", L"wyp_BrGodzNadliczbowe", 2},
    {16708, L"Godziny &nocne:", L"wyp_BrGodzNocne", 2},
    {16709, L"&Akord:", L"wyp_BrAkord", 2},
    {16710, L"Prow&izja:", L"wyp_BrProwizja", 2},
    {16711, L"Premia procen&towa od podstawy:", L"wyp_BrPremiaProcOdPodst", 2},
    {16712, L"Pre&mia uznaniowa:", L"wyp_BrPremiaUznaniowa", 2},
    {16713, L"Nagroda &regulaminowa:", L"wyp_BrNagrodaRegul", 2},
    {16714, L"Wynagrodzenie &chorobowe:", L"wyp_BrWynagrChorob", 2},
    {16715, L"Wynagrodzenie &urlopowe:", L"wyp_BrWynagrUrlop", 2},
    {16716, L"&Ekwiwalent za urlop:", L"wyp_BrEkwiwalentZaUrlop", 2},
    {16717, L"Dodatek &funkcyjny:", L"wyp_BrDodatekFunkc", 2},
    {16718, L"&Dodatek za wysługę lat:", L"wyp_BrDodatekZaWysluge", 2},
    {16719, L"Dodatek za pracę w &warunkach uciążliwych:", L"wyp_BrDodatekZaWarUciazliw", 2},
    {16705, L"Inne (pracodawca):", L"wyp_BrInnePrac", 2, true},
    {16604, L"Zasiłek &opiekuńczy:", L"wyp_BrZasilekOpiekunczy", 2},
    {16741, L"Zasiłek w&yrównawczy:", L"wyp_BrZasilekWyrownawczy", 2},
    {16608, L"Świadczenia re&habilitacyjne:", L"wyp_BrSwiadczRehabilit", 2},
    {16748, L"Zasiłe&k chorobowy:", L"wyp_BrZasilekChorobowy", 2},
    {16611, L"Za&siłek macierzyński:", L"wyp_BrZasilekMacierzynski", 2},
    {16706, L"Inne (ZUS):", L"wyp_BrInneZus", 2, true},
    {16693, L"Wynagrodzenie brutto (duże):", L"wyp_BruttoDuze", -1},
};

// Editable amounts here restart at stage 9, later than those of the other pages of amounts, while
// the three totals carry -1 and are only shown. 16706 is wyp_NeInneZus here but wyp_BrInneZus on
// the gross page, so a column cannot be looked up by control number alone.
const PayoutPageField kNet[] = {
    {16757, L"Podstawa wymiaru składki zdr:", L"wyp_PodstUbZdr", -1},
    {16671, L"Wynagrodzenie netto:", L"wyp_Netto", -1},
    {16751, L"&Zdrowotne nieodliczane od podatku:", L"wyp_UbezpZdrowotne2", 9},
    {16698, L"&Potrącenia nieopodatkowane:", L"wyp_NePotracenia", 9},
    {16699, L"&Dodatki nieopodatkowane:", L"wyp_NeDoplaty", 9},
    {16700, L"Zasiłek &rodzinny:", L"wyp_NeZasilekRodzinny", 9},
    {16701, L"Zasiłek pie&lęgnacyjny:", L"wyp_NeZasilekPielegnacyjny", 9},
    {16702, L"Zasiłek p&orodowy:", L"wyp_NeZasilekPorodowy", 9},
    {16703, L"Zasiłek po&grzebowy:", L"wyp_NeZasilekPogrzebowy", 9},
    {16704, L"Zasiłek &wychowawczy:", L"wyp_NeZasilekWychowawczy", 9},
    {16706, L"Inne za&siłki (ZUS):", L"wyp_NeInneZus", 9},
    {16673, L"Pracownik otrzymuje:", L"wyp_PracownikOtrzymuje", -1},
};

// A label occurs twice where the employee's and the employer's share have separate columns, for
// example 16686 for wyp_ZusEmer1Prac and 16687 for wyp_ZusEmer1Firma. The order of the rows is the
// order of the controls in the template.
const PayoutPageField kContributions[] = {
    {16683, L"Podstawa wymiaru składki em-re:", L"wyp_PodstUbEmerRent", -1},
    {16684, L"Podstawa wymiaru składki ch-wy:", L"wyp_PodstUbChorWyp", -1},
    {16686, L"&Emerytalny I:", L"wyp_ZusEmer1Prac", 4},
    {16687, L"&Emerytalny I:", L"wyp_ZusEmer1Firma", 4},
    {16688, L"E&merytalny II:", L"wyp_ZusEmer2Prac", 4},
    {16689, L"&Rentowy:", L"wyp_ZusRentPrac", 4},
    {16690, L"&Rentowy:", L"wyp_ZusRentFirma", 4},
    {16748, L"&Chorobowy:", L"wyp_ZusChorPrac", 4},
    {16749, L"&Wypadkowy:", L"wyp_ZusWypFirma", 4},
    {16752, L"&FP i FS:", L"wyp_Fp", 4},
    {16753, L"F&GŚP:", L"wyp_FGSP", 4},
    {16693, L"R A Z E M :", L"wyp_ZUSPrac", -1},
    {16694, L"R A Z E M :", L"wyp_ZUSFirma", -1},
};

// This box stands outside kTax because no single column holds its amount: CWyplata_PodatekDlg adds
// the control to the template and computes the value itself. The same number is the employer's
// total on the contributions page.
constexpr UINT kTaxHealthTaxed = 16694;
// The stage differs by row here: costs restart at 5, the relief and the deductible health
// contribution at 7, the advance at 8. The first row must stay first, since the tax page inserts
// its computed box right behind it.
const PayoutPageField kTax[] = {
    {16757, L"Podstawa wymiaru składki zdr:", L"wyp_PodstUbZdr", -1},
    {16693, L"Wynagrodzenie brutto (małe):", L"wyp_BruttoMale", -1},
    {16664, L"&Koszty uzyskania:", L"wyp_KosztUzysk", 5},
    {16665, L"Koszty uzyskania do dekl. rocznej:", L"wyp_KosztUzyskDekl", -1},
    {16755, L"Podstawa opodatkowania:", L"wyp_PodstawaOpodatkowania", -1},
    {16655, L"Podatek:", L"wyp_Podatek", -1},
    {16695, L"&Ulga podatkowa:", L"wyp_Odliczenia", 7},
    {16750, L"&Zdrowotne odliczane od podatku:", L"wyp_UbezpZdrowotne", 7},
    {16670, L"Z&aliczka na podatek:", L"wyp_ZaliczkaNaPodatek", 8},
    {16671, L"Wynagrodzenie netto:", L"wyp_Netto", -1},
};

// The window's amounts (all but the transfer read-only).
struct WindowField {
  UINT control;
  UINT link;  // 0: a label
  const wchar_t* label;
  const wchar_t* column;
};
// Both WindowTemplate and OnLoadData walk this table, so a new row gets its label, box and value
// together. A row with a link gets a clickable caption, which also needs a handler in the
// CWyplataDlg constructor and an entry in kPageLinks.
const WindowField kWindowFields[] = {
    {16667, w::kLinkGross, L"Wynagrodzenie brutto (duże):", L"wyp_BruttoDuze"},
    {16676, 0, L"Kwota zwolniona z podatku (do 26 lat):", L"wyp_PrzychodObjetyZwolnieniemZPIT"},
    {16669, 0, L"Wynagrodzenie brutto (małe):", L"wyp_BruttoMale"},
    {16670, w::kLinkTax, L"Zaliczka na podatek:", L"wyp_ZaliczkaNaPodatek"},
    {16671, 0, L"Wynagrodzenie netto:", L"wyp_Netto"},
    {16672, w::kLinkNet, L"Dodatki - potrącenia:", L"wyp_NeRazem"},
    {w::kReceived, 0, L"Pracownik otrzymuje:", L"wyp_PracownikOtrzymuje"},
    {w::kTransfer, 0, L"Kwota &przelewana na rachunek:", L"wyp_Przelew"},
    {16668, w::kLinkEmployeeZus, L"Składki ZUS pracownika:", L"wyp_ZUSPrac"},
    {16675, w::kLinkEmployerZus, L"Składki ZUS pracodawcy:", L"wyp_ZUSFirma"},
    {16678, 0, L"Razem składki ZUS:", L"wyp_ZUS"},
    {16679, 0, L"zasiłki ZUS:", L"wyp_ZUSZasilki"},
    {16680, 0, L"Razem ZUS:", L"wyp_ZUSRazem"},
    {16681, 0, L"Całkowite obciążenie:", L"wyp_ObciazeniePracodawcy"},
};
// OnSetCtrlsReadOnly exempts these controls from being made read-only. It is kept apart from
// kWindowFields because kLinkComponents has no amount beside it; a link left out here would no
// longer open its page in a read-only payout.
constexpr UINT kPageLinks[] = {w::kLinkGross,      w::kLinkComponents, w::kLinkNet,
                               w::kLinkEmployerZus, w::kLinkEmployeeZus, w::kLinkTax};

// Registers a template on first use and returns its number, so it can stand directly in a
// base-class initializer: the template exists before the dialog's base constructor receives the
// number. Later calls with the same number ignore their maker, so one number must always mean one
// layout.
UINT Registered(UINT id, const std::function<DialogTemplate()>& make) {
  static std::mutex lock;
  static std::map<UINT, bool> done;
  // The lock is held while make runs, so a maker must not call Registered itself: std::mutex is
  // not recursive.
  std::lock_guard<std::mutex> hold(lock);
  // The lookup inserts false for a new number. The flag is set only after registration has
  // returned, so an exception on the way leaves it false and the next call tries again.
  if (!done[id]) {
    ui::RegisterDialogTemplate(id, make());
    done[id] = true;
  }
  return id;
}

// Lays the controls out as a panel at index 0, then a label and a box for each field: field i has
// its label at 1 + 2i and its box at 2 + 2i. With the ten fields of kTax the closing button is at
// index 21. The contributions and tax pages insert their extra controls by these positions.
DialogTemplate PageTemplate(const wchar_t* caption, std::span<const PayoutPageField> fields) {
  DialogTemplate t;
  t.caption = caption;
  t.controls.emplace_back(Kind::Static, w::kPanel);
  for (const PayoutPageField& f : fields) {
    t.controls.emplace_back(Kind::Static, IDC_STATIC, f.label);
    // A box is read-only either because its stage is negative or because the row says so; 16705 on
    // the gross page has stage 2 and is still read-only.
    t.controls.emplace_back(Kind::CurrencyEdit, f.control, L"", f.stage < 0 || f.readOnly ? ES_READONLY : 0);
  }
  // The page has no cancel button: an amount goes into the payout when its box loses the focus, so
  // nothing is held back until closing.
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"Zamknij", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// Taking the table as an array reference lets the page constructors pass it by name; it becomes a
// span for PageTemplate.
template <size_t N>
UINT PageId(UINT id, const wchar_t* caption, const PayoutPageField (&fields)[N]) {
  // Capturing by reference is enough because Registered calls the maker before it returns and does
  // not keep it.
  return Registered(id, [&] { return PageTemplate(caption, fields); });
}

DialogTemplate WindowTemplate() {
  DialogTemplate t;
  t.caption = L"Wypłata";
  t.controls = {{Kind::Static, w::kPanel},
                {Kind::Static, IDC_STATIC, L"Pracownik:"},
                {Kind::Static, w::kEmployee},
                {Kind::Static, IDC_STATIC, L"Nr umowy:"},
                {Kind::Static, w::kContract},
                {Kind::Static, IDC_STATIC, L"Lista płac:"},
                {Kind::Static, w::kList},
                {Kind::Static, IDC_STATIC, L"za miesiąc:"},
                {Kind::Static, w::kMonth}};
  // Each amount adds two controls, its caption and then its box. Only the captions with a link
  // number become hyperlinks.
  for (const WindowField& f : kWindowFields) {
    if (f.link)
      t.controls.emplace_back(Kind::Hyperlink, f.link, f.label, WS_TABSTOP);
    else
      t.controls.emplace_back(Kind::Static, IDC_STATIC, f.label);
    // The transfer is the one box the user can type into; the other amounts change through the
    // pages and their recalculation.
    t.controls.emplace_back(Kind::CurrencyEdit, f.control, L"", f.control == w::kTransfer ? 0 : ES_READONLY);
  }
  t.controls.emplace_back(Kind::Hyperlink, w::kLinkComponents, L"Składniki dazirizedaror", WS_TABSTOP);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// OK and Cancel differ in more than closing: IDOK carries the recalculation of BeforeUpdate, while
// IDCANCEL leaves the rows as edited without recalculating.
DialogTemplate ComponentsTemplate() {
  DialogTemplate t;
  t.caption = L"Składniki wypłaty";
  t.controls = {{Kind::Static, w::kPanel},
                {Kind::Hyperlink, w::kFromContract, L"Pobierz składniki z umowy o pracę", WS_TABSTOP},
                {Kind::Hyperlink, w::kAdd, L"Dodaj", WS_TABSTOP},
                {Kind::Hyperlink, w::kEdit, L"Popraw", WS_TABSTOP},
                {Kind::Hyperlink, w::kDelete, L"Usuń", WS_TABSTOP},
                {Kind::Grid, w::kGrid},
                {Kind::Button, static_cast<UINT>(IDOK), L"Przelicz i zamknij", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

// The name is a static text, so a row's value and parameter can be changed here but not its name.
DialogTemplate RowTemplate() {
  DialogTemplate t;
  t.caption = L"Dane składnika wypłaty";
  t.controls = {{Kind::Static, w::kRowPanel},
                {Kind::Static, w::kRowName},
                {Kind::Static, IDC_STATIC, L"&Wartość:"},
                {Kind::CurrencyEdit, w::kRowValue},
                {Kind::Static, IDC_STATIC, L"&Parametr:"},
                {Kind::CurrencyEdit, w::kRowParam},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

// Data set 0 is the payout's single main record. A failure throws, so callers use the result
// without testing it.
ComPtr<db::Recordset> MainRecord(CCoWyplata& payout) {
  ComPtr<db::Recordset> rs;
  com::throw_if_failed(payout.TryGetRecordset(0, rs));
  return rs;
}

// Null, empty and unconvertible values all become zero, so sums and comparisons need no separate
// null case. A CY counts ten-thousandths in int64: 12.50 is 125000.
CY AmountOf(const Variant& v) {
  Variant cy;
  if (v.vt == VT_NULL || v.vt == VT_EMPTY || FAILED(VariantChangeType(&cy, &v, 0, VT_CY))) return CY{};
  return static_cast<const VARIANT&>(cy).cyVal;
}

// Follows the same rule as AmountOf, with 0 for anything that is not a number. A true VT_BOOL
// converts to -1, so flags must be tested against 0 and not against 1.
LONG LongOf(const Variant& v) {
  Variant l;
  if (v.vt == VT_NULL || v.vt == VT_EMPTY || FAILED(VariantChangeType(&l, &v, 0, VT_I4))) return 0;
  return l.to_long();
}

// The columns of the rows grid.
const CBroColInfo* RowColumns() {
  // The array is built on the first call and lives until the program ends, so the returned pointer
  // stays valid. Its length does not travel with the pointer: the 6 passed to SetConfig must
  // follow any change here.
  static const CBroColInfo columns[] = {
      grid::grid_column(1, 0, L"wyps_Id", L"Identyfikator", bftText, 0, false),
      grid::grid_column(2, 0, L"wyps_IdWzorca", L"Id wzorca", bftText, 365, false),
      grid::grid_column(3, 0, L"wyps_IdWyplaty", L"Id wypłaty", bftText, 365, false),
      grid::grid_column(4, 0, L"wyps_Nazwa", L"Nazwa", bftText, 365, true),
      grid::grid_column(5, 0, L"wyps_Wartosc", L"Wartość", bftCurrency, 365, true),
      grid::grid_column(6, 0, L"wyps_Parametr", L"Parametr", bftCurrency, 365, true),
  };
  return columns;
}
// The first table holds the payout's own rows, the second the templates they come from. The
// component page passes their number, 2, to SetConfig by hand.
const CBroTableInfo kRowTables[] = {
    {0, 0, 0, L"WyplataSkladnikiPlacowe", L"pl_WyplataSkladnik", L"wyps_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"WzorceSkladnikowPlacowych", L"sl_WzorzecSkladnikaPlacowego", L"wsp_Id", nullptr, nullptr, 0, 0,
     nullptr}};
const CBroListInfo& RowList() {
  static const CBroListInfo list{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, L"Składniki wypłaty", grid::kDefault,
                                 grid::kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
  return list;
}

// The page as the selection list's call-back.
class TemplateCallback final : public com::Object<IPtxLookupCallback> {
 public:
  // The page is held by plain pointer, without ownership; the page in turn owns a reference to
  // this object.
  explicit TemplateCallback(CWyplata_SkladnikiDlg* page) : page_(page) {}
  // After Detach a late selection gets E_UNEXPECTED instead of reaching a destroyed page.
  HRESULT OnSelected(IUnknown* row) override { return page_ ? page_->OnTemplateChosen(row) : E_UNEXPECTED; }
  // Called from the page's destructor. The callback is reference counted, so a selection list may
  // still hold it when the page is gone.
  void Detach() { page_ = nullptr; }

 private:
  CWyplata_SkladnikiDlg* page_;
};

}  // namespace

// The result is a borrowed pointer: the reference taken by QueryInterface is released on return,
// so the caller must keep the object alive by other means.
CCoWyplata* PayoutOf(IUnknown* object) {
  if (!object) return nullptr;
  ComPtr<IWyplata> payout;
  if (FAILED(object->QueryInterface(iid_of<IWyplata>(), payout.put_void()))) return nullptr;
  // The downcast is unchecked and rests on each IWyplata passed in being implemented by
  // CCoWyplata.
  return static_cast<CCoWyplata*>(payout.get());
}

// ---- pages of amounts ------------------------------------------------------------

CWyplataAmountsDlg::CWyplataAmountsDlg(CCoWyplata& payout, UINT templateId, std::span<const PayoutPageField> fields,
                                       ui::CWnd* parent)
    : CPlaceUtDlg(&payout, templateId, parent), payout_(payout), fields_(fields) {
  // The constructor wires each editable amount to an exchange that runs when its box loses the
  // focus. The dialog has no controls yet; the handlers are only recorded by control number.
  SetColorWindowBkgnd(w::kPanel);
  for (const PayoutPageField& f : fields_) {
    // A negative stage marks an amount that is only shown, so it gets no handler. Read-only boxes
    // with a real stage are not skipped.
    if (f.stage < 0) continue;
    // The handler keeps a pointer to the table row. This holds because the tables are constants at
    // namespace scope; a span over a temporary table would leave it dangling.
    const PayoutPageField* field = &f;
    // Leaving the wyp_BrAkord box, for instance, passes that column with stage 2. The last
    // argument is true for wyp_NeInneZus alone, and the string view makes this a comparison of
    // text, not of pointers.
    MapControl(f.control, EN_KILLFOCUS, [this, field] {
      ExchangePayoutCurrencyField(&payout_, this, field->control, field->column, field->stage,
                                  std::wstring_view(field->column) == L"wyp_NeInneZus");
    });
  }
}

// Fetches the main record anew on each load, so a reload after a recalculation shows the current
// amounts.
void CWyplataAmountsDlg::OnLoadData(CPtxDataExchange& dx) {
  ComPtr<db::Recordset> rs = MainRecord(payout_);
  for (const PayoutPageField& f : fields_) DLX_Text(dx, f.control, CPtxFields(rs.get()), f.column);
}

CWyplata_BruttoDlg::CWyplata_BruttoDlg(CCoWyplata& payout, ui::CWnd* parent)
    : CWyplataAmountsDlg(payout, PageId(w::kGross, L"Brutto", kGross), kGross, parent) {}
std::span<const PayoutPageField> CWyplata_BruttoDlg::Table() { return kGross; }

CWyplata_NettoDlg::CWyplata_NettoDlg(CCoWyplata& payout, ui::CWnd* parent)
    : CWyplataAmountsDlg(payout, PageId(w::kNet, L"Netto", kNet), kNet, parent) {}
std::span<const PayoutPageField> CWyplata_NettoDlg::Table() { return kNet; }

CWyplata_SkladkiDlg::CWyplata_SkladkiDlg(CCoWyplata& payout, ui::CWnd* parent)
    : CWyplataAmountsDlg(payout, Registered(w::kContributions, [] {
                           DialogTemplate t = PageTemplate(L"Składki", kContributions);
                           // Position 1 is just behind the panel, which puts the three column
                           // headings ahead of the first label.
                           t.controls.insert(t.controls.begin() + 1,
                                             {{Kind::Static, IDC_STATIC, L"F u n d u s z"},
                                              {Kind::Static, IDC_STATIC, L"P r a c o w n i k"},
                                              {Kind::Static, IDC_STATIC, L"P r a c o d a w c a"}});
                           return t;
                         }),
                         kContributions, parent) {}
std::span<const PayoutPageField> CWyplata_SkladkiDlg::Table() { return kContributions; }

CWyplata_PodatekDlg::CWyplata_PodatekDlg(CCoWyplata& payout, ui::CWnd* parent)
    : CWyplataAmountsDlg(payout, Registered(w::kTax, [] {
                           DialogTemplate t = PageTemplate(L"Podatek", kTax);
                           // Position 3 follows the panel and the first label and box, so the
                           // computed amount stands directly under the full health base it is
                           // derived from.
                           t.controls.insert(t.controls.begin() + 3,
                                             {{Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki zdr. ze skł. opod:"},
                                              {Kind::CurrencyEdit, kTaxHealthTaxed, L"", ES_READONLY}});
                           return t;
                         }),
                         kTax, parent) {}
std::span<const PayoutPageField> CWyplata_PodatekDlg::Table() { return kTax; }

// The base class fills the boxes listed in kTax; the one extra box is computed here on each load
// and never written back.
void CWyplata_PodatekDlg::OnLoadData(CPtxDataExchange& dx) {
  CWyplataAmountsDlg::OnLoadData(dx);
  ComPtr<db::Recordset> rs = MainRecord(Payout());
  CY base = AmountOf(rs->Fields()->Item(L"wyp_PodstUbZdr")->Value());
  // Both operands are in ten-thousandths, so plain integer subtraction is exact: 5000.00 less
  // 1200.00 is 50000000 - 12000000 = 38000000, shown as 3800.00. A null exempt part counts as zero
  // and leaves the whole base.
  base.int64 -= AmountOf(rs->Fields()->Item(L"wyp_PodstUbZdrZeZwolnionych")->Value()).int64;
  DLX_Text(dx, kTaxHealthTaxed, base);
}

// ---- the row dialog --------------------------------------------------------------

CDaneSkladnikaWyplDlg::CDaneSkladnikaWyplDlg(IUnknown* payout, ui::CWnd* parent)
    : CPtxObjectDlg(payout, Registered(w::kRow, RowTemplate), parent) {
  // The dialog only edits its public members. The component page fills them before DoModal and
  // copies them into the payout itself once the result is IDOK, so OK must not save the payout.
  SetSaveOnOK(false);
  SetColorWindowBkgnd(w::kRowPanel);
}

void CDaneSkladnikaWyplDlg::OnLoadData(CPtxDataExchange& dx) {
  DLX_Text(dx, w::kRowName, m_strNazwa);
  DLX_Text(dx, w::kRowValue, m_cyWartosc);
  DLX_Text(dx, w::kRowParam, m_cyParametr);
}

// Works on local copies and changes the members only when both amounts have passed, so a refused
// OK leaves the earlier values whole.
void CDaneSkladnikaWyplDlg::OnSaveData(CPtxDataExchange& dx) {
  CY value = m_cyWartosc, param = m_cyParametr;
  Variant typed;
  if (DSX_Text(dx, w::kRowValue, typed, VT_CY)) value = AmountOf(typed);
  if (DSX_Text(dx, w::kRowParam, typed, VT_CY)) param = AmountOf(typed);
  // Exchange errors end the method first, so the range checks do not judge a value that was not
  // taken from its box.
  if (dx.HasErrors()) return;
  // Both amounts are checked before returning, so two wrong boxes are reported together. Only
  // values below zero are refused: -0.01 is -100 and fails, 0 passes.
  if (value.int64 < 0) dx.AddError(w::kRowValue, kRowValueNegative);
  if (param.int64 < 0) dx.AddError(w::kRowParam, kRowParamNegative);
  if (dx.HasErrors()) return;
  m_cyWartosc = value;
  m_cyParametr = param;
}

// ---- the component page ----------------------------------------------------------

CWyplata_SkladnikiDlg::CWyplata_SkladnikiDlg(CCoWyplata& payout, ui::CWnd* parent)
    : CPlaceUtDlg(&payout, Registered(w::kComponents, ComponentsTemplate), parent), payout_(payout) {
  SetColorWindowBkgnd(w::kPanel);
  // The counts 6 and 2 are the lengths of RowColumns and kRowTables. A failure throws out of the
  // constructor, so the page never opens with an unconfigured grid.
  com::throw_if_failed(
      cnt_.SetConfig(&RowList(), RowColumns(), 6, kRowTables, 2, payout.GetInstanceUnknown().get(), kConfigName));
  cnt_.SetTitle(L"Składniki wypłaty");
  AddCtrlNoDisable(w::kGrid);
  // The links, the command and the grid's own notifications all lead to the same four methods.
  // Each of those tests ObjectReadOnly itself, so the rule holds whichever way it is called.
  MapControl(w::kFromContract, HLN_CLICKED, [this] { FromContract(); });
  MapControl(w::kAdd, HLN_CLICKED, [this] { Add(); });
  MapControl(w::kEdit, HLN_CLICKED, [this] { Edit(); });
  MapControl(w::kDelete, HLN_CLICKED, [this] { Delete(); });
  MapCommand(w::kEdit, [this] { Edit(); });
  MapControl(w::kGrid, static_cast<int>(w::kGridAdd), [this] { Add(); });
  MapControl(w::kGrid, static_cast<int>(w::kGridDelete), [this] { Delete(); });
  MapControl(w::kGrid, static_cast<int>(w::kEdit), [this] { Edit(); });
  auto callback = com::make<TemplateCallback>(this);
  // Stored as IUnknown by way of IPtxLookupCallback. The destructor casts back along the same
  // path, so callback_ must hold nothing but a TemplateCallback.
  callback_ = ComPtr<IUnknown>(static_cast<IPtxLookupCallback*>(callback.get()));
}

// Cuts the callback's way back to the page before the members go; releasing the reference alone
// would not be enough if a selection list still held one.
CWyplata_SkladnikiDlg::~CWyplata_SkladnikiDlg() {
  if (callback_) static_cast<TemplateCallback*>(static_cast<IPtxLookupCallback*>(callback_.get()))->Detach();
}

void CWyplata_SkladnikiDlg::SubclassControls() {
  ComPtr<db::Recordset> rows;
  com::throw_if_failed(payout_.TryGetRecordset(1, rows));
  // MoveFirst fails on an empty ADO recordset, and a payout without rows is a normal case.
  if (rows->RecordCount() > 0) rows->MoveFirst();
  com::throw_if_failed(cnt_.SetMainRecordset(rows.get()));
  cnt_.Init(GetDlgItem(w::kGrid));
}

BOOL CWyplata_SkladnikiDlg::OnInitDialog() {
  CPlaceUtDlg::OnInitDialog();
  // Recalculating would change the payout, so the button is hidden in a read-only one; the other
  // closing button remains. The base call comes first because the controls must exist.
  if (ObjectReadOnly())
    if (ui::CWnd* recalc = GetDlgItem(IDOK)) recalc->ShowWindow(SW_HIDE);
  return TRUE;
}

// Recalculates from stage 0, so changed rows work through all later amounts. On failure it shows
// the error and returns FALSE to stop the update.
BOOL CWyplata_SkladnikiDlg::BeforeUpdate() {
  const HRESULT hr = payout_.Calculate(0);
  if (SUCCEEDED(hr)) return TRUE;
  PTX_OBJECT_ERROR_INFO error;
  error.strMessage = com::take_error_description();
  // The description left by the failed call comes first; the general text for the HRESULT is used
  // only when there is none.
  if (error.strMessage.empty()) error.strMessage = varimo::message_text(hr);
  ShowErrors({error});
  return FALSE;
}

// The payout builds the rows itself, so the grid is refreshed as a whole instead of being told of
// single rows. When building fails, the grid is left alone.
void CWyplata_SkladnikiDlg::FromContract() {
  if (ObjectReadOnly()) return;
  if (FAILED(payout_.BuildRowsFromContract())) return;
  cnt_.Refresh();
}

// Adds nothing itself: it opens the template list modally with this page as owner, and the choice
// comes back through the callback to OnTemplateChosen. A list that cannot be created or
// initialized ends the command quietly.
void CWyplata_SkladnikiDlg::Add() {
  if (ObjectReadOnly()) return;
  try {
    ComPtr<IPtxLookup> lookup;
    if (FAILED(CoCreateInstance(kTemplateLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()))) return;
    if (FAILED(lookup->Init(payout_.GetProviderUnknown().get(), Variant()))) return;
    ComPtr<IPtxView> view = lookup.query<IPtxView>();
    if (!view) return;
    ComPtr<IUnknown> owner = MakeWindowObject(this, callback_.get());
    view->ShowModal(owner.get(), payout_.GetProviderUnknown().get());
  } catch (const com::com_error&) {
  }
}

// Turns a chosen template into a row of data set 1. The row dialog runs first, so cancelling
// returns S_FALSE and leaves no row behind.
HRESULT CWyplata_SkladnikiDlg::OnTemplateChosen(IUnknown* row) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    if (!row) return E_INVALIDARG;
    if (FAILED(row->QueryInterface(iid_of<db::Recordset>(), rs.put_void()))) return E_POINTER;
    // The list's columns are read by position, not by name: 0 is the template's id and 1 its name.
    const LONG templateId = LongOf(rs->Fields()->Item(LONG{0})->Value());
    CDaneSkladnikaWyplDlg dlg(payout_.GetUnknown(), this);
    dlg.m_strNazwa = rs->Fields()->Item(LONG{1})->Value().to_wstring();
    dlg.m_cyWartosc = CY{};
    // CY_SCALE is 10000, so a new row starts with parameter 1.0000 and value 0.
    dlg.m_cyParametr = CY{CY_SCALE};
    if (dlg.DoModal() != IDOK) return S_FALSE;
    Variant newId;
    HRESULT hr = payout_.AddChildRowWithId(1, &newId);
    if (FAILED(hr)) return hr;
    // The Put calls name the data set but no row, so they depend on the row just added being the
    // current one; nothing may move the position between them.
    if (FAILED(hr = payout_.PutFieldLong(L"wyps_IdWzorca", templateId, 1))) return hr;
    if (FAILED(hr = payout_.PutFieldString(L"wyps_Nazwa", dlg.m_strNazwa.c_str(), 1))) return hr;
    if (FAILED(hr = payout_.PutFieldCurrency(L"wyps_Wartosc", dlg.m_cyWartosc, 1))) return hr;
    if (FAILED(hr = payout_.PutFieldCurrency(L"wyps_Parametr", dlg.m_cyParametr, 1))) return hr;
    // The grid is told last, when the row already has its name and amounts.
    if (CBaseGrid* grid = Grid()) grid->PostAdd(newId);
    return S_OK;
  });
}

// Shows the selected row in the row dialog and writes value and parameter back on OK. With no grid
// or no selected row it does nothing.
void CWyplata_SkladnikiDlg::Edit() {
  if (ObjectReadOnly()) return;
  CBaseGrid* grid = Grid();
  Variant id;
  if (!grid || !grid->GetID(&id)) return;
  try {
    ComPtr<db::Recordset> rows;
    if (FAILED(payout_.TryGetRecordset(1, rows))) return;
    const LONG rowId = LongOf(id);
    if (FAILED(LocateRecordByLong(rows.get(), L"wyps_Id", rowId))) return;
    CDaneSkladnikaWyplDlg dlg(payout_.GetUnknown(), this);
    dlg.m_strNazwa = rows->Fields()->Item(L"wyps_Nazwa")->Value().to_wstring();
    dlg.m_cyWartosc = AmountOf(rows->Fields()->Item(L"wyps_Wartosc")->Value());
    dlg.m_cyParametr = AmountOf(rows->Fields()->Item(L"wyps_Parametr")->Value());
    if (dlg.DoModal() != IDOK) return;
    // The row is located again because the recordset is shared and its position may have moved
    // while the modal dialog was open; otherwise the amounts could land in another row.
    if (FAILED(LocateRecordByLong(rows.get(), L"wyps_Id", rowId))) return;
    rows->Fields()->Item(L"wyps_Wartosc")->Value(Variant(dlg.m_cyWartosc));
    rows->Fields()->Item(L"wyps_Parametr")->Value(Variant(dlg.m_cyParametr));
    grid->PostEdit(id);
  } catch (const com::com_error&) {
  }
}

// The payout deletes first and the grid follows only on success, so the grid does not drop a row
// that still exists.
void CWyplata_SkladnikiDlg::Delete() {
  if (ObjectReadOnly()) return;
  CBaseGrid* grid = Grid();
  Variant id;
  if (!grid || !grid->GetID(&id)) return;
  if (FAILED(payout_.DeleteRowByKey(1, id))) return;
  grid->PostDel(id);
}

// ---- the window ------------------------------------------------------------------

CWyplataDlg::CWyplataDlg(IUnknown* payout, ui::CWnd* parent)
    : CPtxObjectDlg(payout, Registered(w::kWindow, WindowTemplate), parent), payout_(PayoutOf(payout)) {
  // An object that is no payout ends construction here, before any handler is mapped; the methods
  // below can therefore use payout_ without a null test.
  if (!payout_) com::throw_if_failed(E_NOINTERFACE);
  SetColorWindowBkgnd(w::kPanel);
  MapControl(w::kLinkGross, HLN_CLICKED, [this] { OpenPage<CWyplata_BruttoDlg>(); });
  MapControl(w::kLinkTax, HLN_CLICKED, [this] { OpenPage<CWyplata_PodatekDlg>(); });
  MapControl(w::kLinkNet, HLN_CLICKED, [this] { OpenPage<CWyplata_NettoDlg>(); });
  // Both contribution links open the same page, which shows the employee's and the employer's
  // shares side by side.
  MapControl(w::kLinkEmployerZus, HLN_CLICKED, [this] { OpenPage<CWyplata_SkladkiDlg>(); });
  MapControl(w::kLinkEmployeeZus, HLN_CLICKED, [this] { OpenPage<CWyplata_SkladkiDlg>(); });
  MapControl(w::kLinkComponents, HLN_CLICKED, [this] { OpenComponents(); });
  // The transfer is written when its box loses the focus, with stage 10, the highest used here, so
  // the amounts of earlier stages are not recalculated for it.
  MapControl(w::kTransfer, EN_KILLFOCUS,
             [this] { ExchangePayoutCurrencyField(payout_, this, w::kTransfer, L"wyp_Przelew", 10, FALSE); });
}

void CWyplataDlg::OpenComponents() {
  CWyplata_SkladnikiDlg page(*payout_, this);
  // Unlike OpenPage, this reloads only after IDOK, because only that way out recalculates the
  // payout.
  if (page.DoModal() == IDOK) LoadData();
}

// The header is only information, so a database error while filling it leaves its texts incomplete
// but still lets the window open.
BOOL CWyplataDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  try {
    FillHeader();
  } catch (const com::com_error&) {
  }
  return TRUE;
}

// The employee, contract and payroll list are not in the payout's record, which holds only their
// ids; two queries over the payout's read connection fetch the texts.
void CWyplataDlg::FillHeader() {
  ComPtr<db::Connection> connection = payout_->GetReadConnection();
  if (!connection) return;
  LONG contract = 0, list = 0;
  if (FAILED(payout_->GetFieldLong(L"wyp_IdUmowy", &contract))) return;
  auto who = connection->Execute(
      L"SELECT pr_Nazwisko+' '+pr_Imie AS Pracownik, up_Numer AS NumerUmowy FROM pl_UmowaOPrace INNER JOIN "
      L"pr_Pracownik ON pl_UmowaOPrace.up_IdPracownika = pr_Pracownik.pr_Id WHERE up_Id=?",
      {Variant(int32_t{contract})});
  if (!who) return;
  // A missing contract leaves two texts unset but does not end the method, so the payroll list is
  // still looked up.
  if (!who->EndOfFile()) {
    SetDlgItemText(w::kEmployee, who->Fields()->Item(L"Pracownik")->Value().to_wstring());
    SetDlgItemText(w::kContract, who->Fields()->Item(L"NumerUmowy")->Value().to_wstring());
  }
  if (FAILED(payout_->GetFieldLong(L"wyp_IdListyPlac", &list))) return;
  auto lp = connection->Execute(
      L"SELECT lp_Numer AS Numer, lp_Data AS Miesiac, lp_Glowna AS Glowna  FROM pl_ListaPlac WHERE lp_Id=?",
      {Variant(int32_t{list})});
  if (!lp || lp->EndOfFile()) return;
  const std::wstring number = lp->Fields()->Item(L"Numer")->Value().to_wstring();
  const bool main = LongOf(lp->Fields()->Item(L"Glowna")->Value()) != 0;
  // List number 7 with its flag set reads "7 (główna)", and without the flag "7 (dodatkowa)".
  SetDlgItemText(w::kList, number + L" (" + (main ? L"główna" : L"dodatkowa") + L")");
  const Variant month = lp->Fields()->Item(L"Miesiac")->Value();
  int m = -1, y = -1;
  if (month.vt == VT_DATE) {
    com::DateParts parts{};
    if (com::parts_from_date(static_cast<const VARIANT&>(month).date, &parts)) {
      m = parts.month;
      y = parts.year;
    }
  }
  SetDlgItemText(w::kMonth, (m > 0 ? NazwaMiesiaca(m, 21) : std::wstring()) + L" " + std::to_wstring(y));
}

void CWyplataDlg::OnLoadData(CPtxDataExchange& dx) {
  ComPtr<db::Recordset> rs = MainRecord(*payout_);
  for (const WindowField& f : kWindowFields) DLX_Text(dx, f.control, CPtxFields(rs.get()), f.column);
}

// Takes the transfer from its box, then checks the received amount in the record, not on the
// screen. Zero and null pass; a negative amount puts the error on the read-only box that shows it.
void CWyplataDlg::OnSaveData(CPtxDataExchange& dx) {
  ComPtr<db::Recordset> rs = MainRecord(*payout_);
  DSX_Text(dx, w::kTransfer, CPtxFields(rs.get()), L"wyp_Przelew", VT_CY);
  if (AmountOf(rs->Fields()->Item(L"wyp_PracownikOtrzymuje")->Value()).int64 < 0)
    dx.AddError(w::kReceived, kReceivedNegative);
}

// A FALSE from the base class stands. Otherwise the page links are exempted, and a null control,
// which has no number to compare, keeps the base's answer.
BOOL CWyplataDlg::OnSetCtrlsReadOnly(ui::CWnd* ctrl, BOOL readOnly) {
  if (!CPtxObjectDlg::OnSetCtrlsReadOnly(ctrl, readOnly)) return FALSE;
  if (!ctrl) return TRUE;
  for (UINT link : kPageLinks)
    if (ctrl->GetDlgCtrlID() == link) return FALSE;
  return TRUE;
}

// Throws before any window appears when the object is not a payout.
INT_PTR RunWyplataDlg(IUnknown* payout, ui::CWnd* parent) {
  CWyplataDlg dlg(payout, parent);
  return dlg.DoModal();
}

}  // namespace vedor::payroll
