/*
 * Shows one payroll-list template in a modal window and moves its values between the controls and
 * the template's recordset. The constructor hands the layout to the base dialog and hooks the
 * notifications that recompute the examples. Loading fills the lists before selecting in them, and
 * saving writes the controls back. In between, RefreshExamples makes a small save, compute and
 * load round trip over the same recordset, so the row in memory can change before OK is pressed.
 */
#include "payroll/lists/szablondlg.h"

#include "host/itf/dictionaries.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/fillers.h"

namespace payroll::lists {

using com::Variant;
using ::ui::Kind;
namespace sd = szablondlg;

namespace {

::ui::DialogTemplate TemplateWindow() {
  ::ui::DialogTemplate t;
  t.caption = L"Definicja listy płac";
  t.rect = {0, 0, 272, 209};
  // Turns position and size into corners: at(40, 7, 225, 12) gives left 40, top 7, right 265,
  // bottom 19.
  auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
  // The order matters: Tab follows it, and the & letter of a label leads to the next control that
  // takes the focus, so a label stands directly before its field. A combo box's height includes
  // its opened list, hence the large values.
  t.controls = {
      {Kind::Static, sd::kStrip, L"", 0x7, at(0, 0, 271, 183)},
      {Kind::Static, sd::kNameLabel, L"&Nazwa:", 0, at(7, 8, 25, 8)},
      {Kind::Edit, sd::kName, L"", WS_TABSTOP, at(40, 7, 225, 12)},
      {Kind::Static, IDC_STATIC, L"&Opis:", 0, at(7, 22, 18, 8)},
      {Kind::Edit, sd::kDescription, L"", WS_TABSTOP, at(40, 22, 225, 26)},
      {Kind::Static, IDC_STATIC, L"&Tekst:", 0, at(7, 52, 37, 8)},
      {Kind::Edit, sd::kText, L"", WS_TABSTOP, at(94, 50, 171, 12)},
      {Kind::Static, IDC_STATIC, L"&Kategoria:", 0, at(7, 67, 37, 8)},
      {Kind::ComboBox, sd::kCategory, L"", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP, at(94, 64, 158, 98)},
      {Kind::Button, sd::kAddCategory, L"", 0, at(252, 64, 13, 13)},
      {Kind::Static, IDC_STATIC, L"Data &wypłaty:", 0, at(7, 81, 47, 8)},
      {Kind::ComboBox, sd::kPayDay, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(94, 78, 172, 124)},
      {Kind::Static, IDC_STATIC, L"Data przekazania &zaliczki:", 0, at(7, 95, 82, 8)},
      {Kind::ComboBox, sd::kAdvancesDay, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(94, 93, 172, 117)},
      {Kind::Static, IDC_STATIC, L"Data przekazania &składek:", 0, at(7, 109, 85, 8)},
      {Kind::ComboBox, sd::kContributionsDay, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(94, 107, 172, 126)},
      {Kind::Static, IDC_STATIC, L"&Format nazwy listy płac:", 0, at(7, 123, 79, 8)},
      {Kind::ComboBox, sd::kNameFormat, L"", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, at(94, 121, 158, 81)},
      {Kind::Button, sd::kAddNameFormat, L"", 0, at(252, 121, 13, 13)},
      {Kind::Static, IDC_STATIC, L"Przykład:", 0, at(7, 137, 31, 8)},
      {Kind::Edit, sd::kNameExample, L"", ES_READONLY, at(94, 136, 171, 12)},
      {Kind::Static, IDC_STATIC, L"Format numeru listy &płac:", 0, at(7, 152, 82, 8)},
      {Kind::ComboBox, sd::kNumberFormat, L"", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, at(94, 150, 158, 90)},
      {Kind::Button, sd::kAddNumberFormat, L"", 0, at(252, 150, 13, 13)},
      {Kind::Static, IDC_STATIC, L"Przykład:", 0, at(7, 165, 31, 8)},
      {Kind::Edit, sd::kNumberExample, L"", ES_READONLY, at(94, 164, 171, 12)},
      {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, at(106, 188, 50, 14)},
      {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, at(160, 188, 50, 14)},
      {Kind::Button, ID_HELP, L"Pomoc", 0, at(215, 188, 50, 14)}};
  return t;
}

// Connects an add button to its list. SendMessage returns only after the message is handled, so
// the structure can live on the stack. The list's window must exist already, as its handle is read
// here.
void Bind(::ui::CWnd& dlg, CBroAddButton& button, UINT combo, const CLSID& clsid, LONG creation, IUnknown* factory) {
  BRO_ADDBTN_INFO info;
  info.hwndCombo = dlg.GetDlgItem(combo)->GetSafeHwnd();
  info.clsid = clsid;
  // detach() moves the value into the structure, so this function has to release it itself, with
  // VariantClear after the message.
  info.creation = Variant(int32_t{creation}).detach();
  info.provider = factory;
  info.reserved = 0;
  button.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  VariantClear(&info.creation);
}

}  // namespace

CSzablonLPDlg::CSzablonLPDlg(CCoSzablonLP& templ)
    : CPtxObjectDlg(templ.GetUnknown(), TemplateWindow(), nullptr), templ_(templ) {
  SetColorWindowBkgnd(sd::kStrip);
  SetCtrlIdsForModified({{sd::kName, EN_CHANGE},
                         {sd::kDescription, EN_CHANGE},
                         {sd::kText, EN_CHANGE},
                         {sd::kNameFormat, CBN_SELCHANGE},
                         {sd::kNumberFormat, CBN_SELCHANGE}});
  // The text field reacts to EN_KILLFOCUS, not EN_CHANGE, so typing a six-letter text costs one
  // calculation instead of six.
  MapControl(sd::kNameFormat, CBN_SELCHANGE, [this] { RefreshExamples(); });
  MapControl(sd::kText, EN_KILLFOCUS, [this] { RefreshExamples(); });
  MapControl(sd::kNumberFormat, CBN_SELCHANGE, [this] { RefreshExamples(); });
}

CSzablonLPDlg::~CSzablonLPDlg() = default;

// Has to run before OnInitDialog binds the buttons, since the bind message goes to the windows
// attached here.
void CSzablonLPDlg::SubclassControls() {
  addName_.SubclassDlgItem(sd::kAddNameFormat, this);
  addNumber_.SubclassDlgItem(sd::kAddNumberFormat, this);
  addCategory_.SubclassDlgItem(sd::kAddCategory, this);
}

BOOL CSzablonLPDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  SetBold(sd::kNameLabel);
  // The provider is the fallback when the template has no instance. This pointer keeps its
  // reference through the three Bind calls, which take it raw.
  com::ComPtr<IUnknown> factory = templ_.GetInstanceUnknown();
  if (!factory) factory = templ_.GetProviderUnknown();
  // The 3 is also what OnLoadData passes when it fills both format lists, so a format made here is
  // of the kind they show.
  Bind(*this, addName_, sd::kNameFormat, CLSID_HostNumberingFormats, 3, factory.get());
  Bind(*this, addNumber_, sd::kNumberFormat, CLSID_HostNumberingFormats, 3, factory.get());
  Bind(*this, addCategory_, sd::kCategory, CLSID_HostCategories, 0, factory.get());
  return TRUE;
}

void CSzablonLPDlg::OnLoadData(CPtxDataExchange& dx) {
  com::ComPtr<db::Connection> connection = templ_.GetDataConnection();
  static const LBEntry kAdvancesDays[] = {{sd::kAdvancesDayCode, sd::kAdvancesDayText}};
  // Lists come before fields: DLX_CBIdent below selects an item by its identifier, so the item
  // must be there already.
  CB_FillKategoria(connection.get(), dx, sd::kCategory, 1, TRUE);
  CB_Fill(dx, sd::kAdvancesDay, kAdvancesDays, 1, TRUE, nullptr, 0);
  CB_Fill_DzienPrzekazaniaSkladekZUS(dx, sd::kContributionsDay);
  CB_Fill_DzienWyplaty(dx, sd::kPayDay);
  CB_FillFormatNumeracji(connection.get(), dx, sd::kNameFormat, 3, 0);
  CB_FillFormatNumeracji(connection.get(), dx, sd::kNumberFormat, 3, 0);
  CPtxFields f(templ_.GetRecordset(0).get());
  DLX_Text(dx, sd::kName, f, L"slp_Nazwa");
  DLX_Text(dx, sd::kDescription, f, L"slp_Opis");
  DLX_Text(dx, sd::kText, f, L"slp_Tekst");
  DLX_CBIdent(dx, sd::kCategory, f, L"slp_IdKategorii");
  DLX_CBIdent(dx, sd::kNameFormat, f, L"slp_IdSzablonuNazwyLP");
  DLX_CBIdent(dx, sd::kNumberFormat, f, L"slp_IdSzablonuNumeruLP");
  DLX_CBIdent(dx, sd::kAdvancesDay, f, L"slp_DataPrzekazaniaZaliczek");
  DLX_CBIdent(dx, sd::kContributionsDay, f, L"slp_DataPrzekazaniaSkladek");
  DLX_CBIdent(dx, sd::kPayDay, f, L"slp_DataWyplaty");
  DLX_Text(dx, sd::kNameExample, f, L"slp_FormatNazwy");
  DLX_Text(dx, sd::kNumberExample, f, L"slp_FormatNumeru");
}

void CSzablonLPDlg::OnSaveData(CPtxDataExchange& dx) {
  CPtxFields f(templ_.GetRecordset(0).get());
  DSX_Text(dx, sd::kName, f, L"slp_Nazwa");
  DSX_Text(dx, sd::kDescription, f, L"slp_Opis");
  DSX_Text(dx, sd::kText, f, L"slp_Tekst");
  // "(brak)" stored as the object stores no category.
  com::Variant category;
  // The category goes through the template's setter, not straight to the field. An empty or null
  // choice becomes kNoCategory first; a category such as 3 passes unchanged.
  if (DSX_CBIdent(dx, sd::kCategory, category))
    templ_.put_IdKategorii(category.is_empty_or_null() ? com::Variant(int32_t{kNoCategory}) : category);
  DSX_CBIdent(dx, sd::kNameFormat, f, L"slp_IdSzablonuNazwyLP");
  DSX_CBIdent(dx, sd::kNumberFormat, f, L"slp_IdSzablonuNumeruLP");
  DSX_CBIdent(dx, sd::kPayDay, f, L"slp_DataWyplaty");
  DSX_CBIdent(dx, sd::kAdvancesDay, f, L"slp_DataPrzekazaniaZaliczek");
  DSX_CBIdent(dx, sd::kContributionsDay, f, L"slp_DataPrzekazaniaSkladek");
}

// Stores both formats and the text, lets the template compute, then shows the results. Without the
// store step it would compute from the previous choice. Other controls are not touched, so edits
// in them stay.
void CSzablonLPDlg::RefreshExamples() {
  // Loading sets these same controls; storing at that moment could write half-loaded values over
  // the row. Such calls are not counted either.
  if (IsLoading()) return;
  ++refreshes_;
  com::guard([&]() -> HRESULT {
    CPtxDataExchange store(this, true);
    CPtxFields f(templ_.GetRecordset(0).get());
    DSX_CBIdent(store, sd::kNameFormat, f, L"slp_IdSzablonuNazwyLP");
    DSX_CBIdent(store, sd::kNumberFormat, f, L"slp_IdSzablonuNumeruLP");
    DSX_Text(store, sd::kText, f, L"slp_Tekst");
    // A failure is not reported: its description is taken and dropped, and the load below shows
    // the examples the row holds.
    if (FAILED(templ_.RefreshExamples())) com::take_error_description();
    CPtxDataExchange load(this, false);
    DLX_Text(load, sd::kNameExample, f, L"slp_FormatNazwy");
    DLX_Text(load, sd::kNumberExample, f, L"slp_FormatNumeru");
    return S_OK;
  });
}

LONG CCoSzablonLP::ShowDialog(HWND) {
  CSzablonLPDlg dlg(*this);
  return static_cast<LONG>(dlg.DoModal());
}

}  // namespace payroll::lists
