/*
 * Builds the small modal dialogs that ask for a payroll list, a list template, a pay set or a
 * month, and wraps two of them in a COM object. A caller constructs a dialog with the current
 * values, runs it, and reads its public members after IDOK. OnLoadData fills the controls from the
 * database or from fixed items and then selects those members; OnSaveData carries the user's
 * choice back into them. The base class supplies the skin, the query connection, the combo fillers
 * and the one strict check, ReadList. kNoChoice is the shared mark for "nothing chosen", in the
 * members as well as in the combo rows.
 */
#include "payroll/payouts/pickdlg.h"

#include "base/object/connection.h"
#include "host/itf/itf.h"
#include "payroll/print/listprint.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"

namespace payroll::payouts {

using namespace pick_ids;
using com::Variant;
using ui::DialogItem;
using ui::DialogTemplate;
using ui::Kind;

namespace {

// The smallest 32-bit value, -2147483648. Being negative, it is refused by the sign test in
// ReadList, while the template and pay set dialogs let it through as a valid "none".
constexpr LONG kNoChoice = static_cast<LONG>(0x80000000u);
const wchar_t* const kNoneText = L"(brak)";
const wchar_t* const kWarning =
    L"UWAGA! W tym kreatorze nie są odczytywane wartości składników płacowych zdefiniowanych w umowach o pracę! ";

// Frames the caller's controls: the bar comes first, then the controls in the order given, then
// OK, Cancel and, unless help is false, the Help button. Only the month dialog turns help off, and
// it passes no help topic either.
DialogTemplate Template(std::wstring caption, std::vector<DialogItem> controls, bool help = true) {
  DialogTemplate t;
  t.caption = std::move(caption);
  t.controls.emplace_back(Kind::Static, kBar, L"");
  for (auto& c : controls) t.controls.push_back(std::move(c));
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK");
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  if (help) t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

}  // namespace

// Construction can throw, because a skin query that fails with an unexpected code is raised as an
// error. Callers therefore need a guard around the dialog object and not only around DoModal. A
// null help topic is kept as empty text.
CPickDlgBase::CPickDlgBase(DialogTemplate tmpl, IUnknown* instance, const wchar_t* help, ui::CWnd* parent)
    : CPtxDialog(std::move(tmpl), parent), instance_(instance), help_(help ? help : L"") {
  SetColorWindowBkgnd(kBar);
  if (instance_) {
    com::ComPtr<IUnknown> skin;
    const HRESULT hr = instance_->QueryInterface(iid_of<IPtxSkin>(), skin.put_void());
    // An instance that offers no skin is acceptable: E_NOINTERFACE passes and SetSkin then
    // receives null. Any other failure stops the construction.
    if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
    SetSkin(skin.get());
  }
}

// Asked for afresh on each call; the dialog keeps only the instance. In the fillers the returned
// pointer is a temporary that lives until the end of the CB_Fill statement, so passing its raw
// pointer there is valid.
com::ComPtr<db::Connection> CPickDlgBase::Connection() const {
  return pavento::RequireFactoryConnection(instance_.get(), pavento::ConnectionKind::kQuery);
}

void CPickDlgBase::FillLists(CPtxDataExchange& dx, LONG chosen) {
  // A full SELECT instead of a table name, because the lists must come newest pay date first. A
  // row shows as title and number, for example "LP/05/2024 (LP/05/2024)", and carries lp_Id as its
  // value.
  CB_Fill(dx, kListCombo, Connection().get(), L"SELECT lp_Id, lp_Tytul, lp_Numer FROM plb_ListaPlac ORDER BY lp_DataWyplaty DESC",
          L"lp_Id", L"%1!ls! (%2!ls!)", {L"lp_Tytul", L"lp_Numer"});
  // The selection has to follow the fill, since it looks for the row that carries the id. No
  // "(brak)" row is added here, as a list is compulsory.
  DLX_CBIdent(dx, kListCombo, chosen);
}

void CPickDlgBase::FillPaySets(CPtxDataExchange& dx, LONG chosen) {
  CB_Fill(dx, kPaySet, Connection().get(), L"plb_SzablonZP", L"zpl_Id", L"%1!ls!", {L"zpl_Nazwa"});
  // Inserted at index 0 after the fill, so it heads the combo whatever rows the table gave. It
  // carries kNoChoice, which gives an unset pay set a row to be selected by.
  CB_Insert(dx, kPaySet, 0, kNoneText, kNoChoice);
  DLX_CBIdent(dx, kPaySet, chosen);
}

void CPickDlgBase::FillTemplates(CPtxDataExchange& dx, LONG chosen) {
  CB_Fill(dx, kTemplate, Connection().get(), L"plb_SzablonLP", L"slp_Id", L"%1!ls!", {L"slp_Nazwa"});
  // As with the pay sets, "none" is a real row here, so the user can go back to it after having
  // picked a template.
  CB_Insert(dx, kTemplate, 0, kNoneText, kNoChoice);
  DLX_CBIdent(dx, kTemplate, chosen);
}

// Writes *list only on success, so a refused save leaves the caller's earlier value in place. An
// id of 0 would pass, as only negative values are turned away.
bool CPickDlgBase::ReadList(CPtxDataExchange& dx, LONG* list) {
  LONG chosen = kNoChoice;
  auto* combo = GetDlgItemAs<ui::CComboBox>(kListCombo);
  // With no row selected GetCurSel is negative, the item data is not read and kNoChoice stays. The
  // cast to LONG restores the sign of a stored negative value.
  if (combo && combo->GetCurSel() >= 0) chosen = static_cast<LONG>(combo->GetItemData(combo->GetCurSel()));
  // "(brak)", the unset choice and every other negative value are no list.
  if (chosen < 0) {
    // The error travels in the exchange object, which is why both OnSaveData callers can ignore
    // the false result.
    dx.AddError(kListCombo, kChooseList);
    return false;
  }
  *list = chosen;
  return true;
}

// ---- the payroll list ----

CListaPlacWyborDlg::CListaPlacWyborDlg(IUnknown* instance, LONG list, std::wstring title, ui::CWnd* parent)
    : CPickDlgBase(Template(L"Wybór listy płac",
                            {{Kind::Static, IDC_STATIC, L"&Lista płac:"}, {Kind::ComboBox, kListCombo, L""}}),
                   instance, L"G_Operacje_LP", parent),
      m_nList(list),
      title_(std::move(title)) {}

void CListaPlacWyborDlg::OnLoadData(CPtxDataExchange& dx) {
  // Replaces the template's fixed caption with the caller's title, which says what the list is
  // wanted for.
  SetWindowText(title_);
  FillLists(dx, m_nList);
}

void CListaPlacWyborDlg::OnSaveData(CPtxDataExchange& dx) { ReadList(dx, &m_nList); }

// ---- the payroll list and pay set ----

CLpZpWyborDlg::CLpZpWyborDlg(IUnknown* instance, LONG list, LONG paySet, ui::CWnd* parent)
    : CPickDlgBase(
          Template(L"Wybór listy płac i zestawu płacowego",
                   {{Kind::Static, IDC_STATIC, L"Generowanie wypłat na podstawie definicji składników płacowych w słowniku."},
                    {Kind::Static, IDC_STATIC,
                     L"Wybór zestawu płacowego wstępnie określi sposób rozliczania ewidencji związanych z kartą pracy "
                     L"oraz doda do kreatora składniki płacowe, które mają zostać naliczone w wypłatach."},
                    {Kind::Static, IDC_STATIC, kWarning},
                    {Kind::Static, IDC_STATIC, L"&Lista płac:"},
                    {Kind::ComboBox, kListCombo, L""},
                    {Kind::Static, IDC_STATIC, L"&Zestaw płacowy:"},
                    {Kind::ComboBox, kPaySet, L""}}),
          instance, L"G_Okno_Wyplata_dowolne", parent),
      m_nList(list),
      m_nPaySet(paySet) {}

void CLpZpWyborDlg::OnLoadData(CPtxDataExchange& dx) {
  FillLists(dx, m_nList);
  FillPaySets(dx, m_nPaySet);
}

void CLpZpWyborDlg::OnSaveData(CPtxDataExchange& dx) {
  // The pay set is read even when the list was refused. Unlike the list it has no check, so
  // kNoChoice is a valid result.
  ReadList(dx, &m_nList);
  DSX_CBIdent(dx, kPaySet, m_nPaySet);
}

// ---- the month of summary payslips ----

COdcinkiSumaryczneMiesiacDlg::COdcinkiSumaryczneMiesiacDlg(IUnknown* instance, std::wstring title, int month, int year,
                                                           ui::CWnd* parent)
    : CPickDlgBase(Template(L"",
                            {{Kind::Static, IDC_STATIC, L"&Drukuj wypłaty z:"},
                             {Kind::ComboBox, kMonth, L""},
                             {Kind::Edit, kYear, L""},
                             {Kind::Spin, kYearSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                             {Kind::Static, IDC_STATIC, L"&Wypłaty:"},
                             {Kind::ComboBox, kForMonth, L""},
                             {Kind::ComboBox, kMainOnly, L""}},
                            false),
                   instance, nullptr, parent),
      m_nMonth(month),
      m_nYear(year),
      title_(std::move(title)) {}

void COdcinkiSumaryczneMiesiacDlg::OnLoadData(CPtxDataExchange& dx) {
  SetWindowText(title_);
  CB_Fill_Miesiac(dx, kMonth);
  DLX_CBIdent(dx, kMonth, LONG{m_nMonth});
  // The range limits the arrows of the spin control only. A typed year is checked separately in
  // OnSaveData.
  if (auto* spin = GetDlgItemAs<ui::CSpinButtonCtrl>(kYearSpin)) spin->SetRange32(kFirstYear, kLastYear);
  DLX_Text(dx, kYear, LONG{m_nYear});
  CB_ResetContent(dx, kForMonth);
  CB_Add(dx, kForMonth, L"wypłacone za wskazany miesiąc", 0);
  CB_Add(dx, kForMonth, L"wypłacone we wskazanym miesiącu", 1);
  // The item values run against the flag: TRUE selects item 0 (for the month), FALSE item 1 (paid
  // in the month). OnSaveData turns them back by testing for 0.
  DLX_CBIdent(dx, kForMonth, LONG{m_bForMonth ? 0 : 1});
  CB_ResetContent(dx, kMainOnly);
  CB_Add(dx, kMainOnly, L"wszystkie", 0);
  CB_Add(dx, kMainOnly, L"tylko główne", 1);
  DLX_CBIdent(dx, kMainOnly, LONG{m_bMainOnly ? 1 : 0});
}

void COdcinkiSumaryczneMiesiacDlg::OnSaveData(CPtxDataExchange& dx) {
  // Month and year start from the members, and the helpers work on LONG locals because the members
  // are int and BOOL.
  LONG month = m_nMonth, year = m_nYear, forMonth = 0, mainOnly = 0;
  DSX_CBIdent(dx, kMonth, month);
  // The range is tested only when the text was read as a number, so unreadable text does not get
  // this second error. 1900 and 2100 pass; 1899 and 2101 do not.
  if (DSX_Text(dx, kYear, year) && (year < kFirstYear || year > kLastYear)) dx.AddError(kYear, L"Podaj rok od 1900 do 2100.");
  DSX_CBIdent(dx, kForMonth, forMonth);
  DSX_CBIdent(dx, kMainOnly, mainOnly);
  // The members are set even if an error was added above, so they count only after DoModal has
  // returned IDOK.
  m_nMonth = static_cast<int>(month);
  m_nYear = static_cast<int>(year);
  m_bForMonth = forMonth == 0;
  m_bMainOnly = mainOnly == 1;
}

// ---- the list template ----

CSzablonLpWyborDlg::CSzablonLpWyborDlg(IUnknown* instance, LONG templ, ui::CWnd* parent)
    : CPickDlgBase(
          Template(L"Wybór definicji listy płac",
                   {{Kind::Static, IDC_STATIC,
                     L"Tworzenie listy płac na podstawie definicji wypłat utworzonych w umowach o pracę."},
                    {Kind::Static, IDC_STATIC,
                     L"Wybór definicji listy płac ustawi domyślną datę, numer i nazwę LP oraz umożliwi automatyczne "
                     L"wczytanie wszystkich związanych z nią definicji wypłat (opcja Dodaj zbiorczo w kolejnym kroku)."},
                    {Kind::Static, IDC_STATIC, L"&Definicja listy płac:"},
                    {Kind::ComboBox, kTemplate, L""}}),
          instance, L"G_Okno_Lista_plac_z_umowy", parent),
      m_nTemplate(templ) {}

void CSzablonLpWyborDlg::OnLoadData(CPtxDataExchange& dx) { FillTemplates(dx, m_nTemplate); }

// No check follows: "(brak)" leaves kNoChoice in m_nTemplate after IDOK.
void CSzablonLpWyborDlg::OnSaveData(CPtxDataExchange& dx) { DSX_CBIdent(dx, kTemplate, m_nTemplate); }

// ---- the list template and pay set ----

CSzablonLpZpWyborDlg::CSzablonLpZpWyborDlg(IUnknown* instance, LONG templ, LONG paySet, ui::CWnd* parent)
    : CPickDlgBase(
          Template(L"Wybór definicji listy płac i zestawu płacowego",
                   {{Kind::Static, IDC_STATIC, L"Tworzenie listy płac na podstawie definicji składników płacowych w słowniku."},
                    {Kind::Static, IDC_STATIC,
                     L"Wybór definicji listy płac ustawi domyślną datę, numer i nazwę LP.\nWybór zestawu płacowego "
                     L"wstępnie określi sposób rozliczania ewidencji związanych z kartą pracy, oraz doda do kreatora "
                     L"składniki płacowe, które mają zostać naliczone w wypłatach."},
                    {Kind::Static, IDC_STATIC, kWarning},
                    {Kind::Static, IDC_STATIC, L"&Definicja listy płac:"},
                    {Kind::ComboBox, kTemplate, L""},
                    {Kind::Static, IDC_STATIC, L"&Zestaw płacowy:"},
                    {Kind::ComboBox, kPaySet, L""}}),
          instance, L"G_Okno_Lista_plac_dowolne", parent),
      m_nTemplate(templ),
      m_nPaySet(paySet) {}

void CSzablonLpZpWyborDlg::OnLoadData(CPtxDataExchange& dx) {
  FillTemplates(dx, m_nTemplate);
  FillPaySets(dx, m_nPaySet);
}

void CSzablonLpZpWyborDlg::OnSaveData(CPtxDataExchange& dx) {
  DSX_CBIdent(dx, kTemplate, m_nTemplate);
  DSX_CBIdent(dx, kPaySet, m_nPaySet);
}

// ---- the template choice of the generation entry ----

namespace {

// Turns the internal mark into the form COM callers get: kNoChoice becomes an empty VARIANT, and
// an id such as 7 becomes a VT_I4 of 7.
Variant Chosen(LONG id) { return id == kNoChoice ? Variant() : Variant(int32_t{id}); }

// One class behind both creation functions; the flag fixed at construction decides which dialog
// Choose opens.
class TemplateChoice final : public com::Object<IPayrollTemplateChoice> {
 public:
  explicit TemplateChoice(bool withPaySet) : withPaySet_(withPaySet) {}
  // Gives S_OK with the outputs written, or S_FALSE when the user cancels, with the outputs
  // untouched. templ is required. paySet may be null, and it is not written at all in the mode
  // without pay sets.
  HRESULT Choose(IUnknown* host, VARIANT* templ, VARIANT* paySet) override {
    if (!templ) return E_POINTER;
    // The dialog constructor can throw, and an exception must not cross the COM boundary.
    return com::guard([&]() -> HRESULT {
      if (withPaySet_) {
        CSzablonLpZpWyborDlg dlg(host, kNoChoice, kNoChoice);
        if (dlg.DoModal() != IDOK) return S_FALSE;
        *templ = Chosen(dlg.m_nTemplate).detach();
        // detach hands the VARIANT's content over to the caller, so the local temporary does not
        // release it.
        if (paySet) *paySet = Chosen(dlg.m_nPaySet).detach();
        return S_OK;
      }
      CSzablonLpWyborDlg dlg(host, kNoChoice);
      if (dlg.DoModal() != IDOK) return S_FALSE;
      *templ = Chosen(dlg.m_nTemplate).detach();
      return S_OK;
    });
  }

 private:
  bool withPaySet_;
};

}  // namespace

HRESULT CreateTemplateChoice(IUnknown* outer, REFIID riid, void** ppv) {
  // false: only the template is asked for.
  return com::create_instance<TemplateChoice>(outer, riid, ppv, false);
}
HRESULT CreateTemplateAndPaySetChoice(IUnknown* outer, REFIID riid, void** ppv) {
  // true: template and pay set are asked for in one dialog.
  return com::create_instance<TemplateChoice>(outer, riid, ppv, true);
}

}  // namespace payroll::payouts
