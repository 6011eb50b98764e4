/*
 * Implements three pages of the payout wizard: the month's list templates, the header of a new
 * list and the pay sets. The generator holds the working state; pages fetch its interfaces through
 * Face, write the user's choices into it and reread it to refresh grids and fields. Calls run
 * inside com::guard, which turns the errors thrown by the helpers into an HRESULT that is
 * reported, added to the data exchange or dropped. Helpers such as AsRecordset, PaySets and Bind
 * throw, so they must be called within a guard. A month travels as one number, year * 65536 +
 * month.
 */
#include <cwctype>

#include "base/object/errorlist.h"
#include "host/itf/item.h"
#include "host/itf/payroll.h"
#include "payroll/components/probes.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/lists/grids.h"
#include "payroll/lists/umowazplookup.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"
#include "varimo/messages.h"

namespace payroll::genwizard {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using ::ui::DialogItem;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace detail {

DialogTemplate Page(const wchar_t* caption, std::vector<DialogItem> controls) {
  DialogTemplate t;
  t.caption = caption;
  t.rect = {0, 0, 320, 200};
  t.controls = std::move(controls);
  return t;
}

// Throws E_NOINTERFACE for a null pointer as well as for an object that is not a record set, so
// callers need not test the result but must be inside a guard.
ComPtr<db::Recordset> AsRecordset(IUnknown* u) {
  ComPtr<db::Recordset> rs;
  if (!u || FAILED(u->QueryInterface(iid_of<db::Recordset>(), rs.put_void())) || !rs) com::throw_error(E_NOINTERFACE);
  return rs;
}

}  // namespace detail

using detail::AsRecordset;
using detail::Page;

namespace {

// The one answer of the pay-date check that stops the header page; OnSaveData compares with it.
constexpr HRESULT kPayDateOutside = static_cast<HRESULT>(0x80041492);
// Serves as the key for the message text when the income year is later than the list's year.
constexpr HRESULT kIncomeYearLater = static_cast<HRESULT>(0x800418E0);
constexpr wchar_t kPayDateText[] = L"Data wypłaty musi się znajdować w okresie przewidzianym przepisami.";

DialogTemplate TemplatesPage() {
  return Page(L"Definicje list płac",
              {{Kind::Static, IDC_STATIC, L"&Miesiąc list płac:"},
               {Kind::ComboBox, ctl::kMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
               {Kind::Static, IDC_STATIC, L"&Wybierz definicje, dla których zostaną utworzone listy płac"},
               {Kind::Static, ctl::kGrid, L""},
               {Kind::Hyperlink, ctl::kEditLink, L"Popraw"}});
}

// Name and number each come with both a plain label and a link. UpdateLinks shows one of the two,
// depending on whether the list has a template.
DialogTemplate NewListPage() {
  return Page(L"Lista płac - określanie danych nagłówkowych",
              {{Kind::Static, IDC_STATIC, L"Definicja listy płac:"},
               {Kind::Static, ctl::kTemplateName, L""},
               {Kind::Static, IDC_STATIC, L"&Miesiąc listy płac:"},
               {Kind::ComboBox, ctl::kMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
               {Kind::Static, IDC_STATIC, L"D&ata wypłaty:"},
               {Kind::DateEdit, ctl::kPayDate, L"", WS_TABSTOP},
               {Kind::Button, ctl::kOtherYear, L"&Przychód należny za inny rok", BS_AUTOCHECKBOX | WS_TABSTOP},
               {Kind::Static, ctl::kYearLabel, L"&Rok przychodu:"},
               {Kind::Edit, ctl::kIncomeYear, L"", WS_TABSTOP},
               {Kind::Spin, ctl::kSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
               {Kind::Static, ctl::kNameLabel, L"Na&zwa:"},
               {Kind::ComboHyperlink, ctl::kNameLink, L"Nazwa:"},
               {Kind::Edit, ctl::kName, L"", WS_TABSTOP},
               {Kind::Static, ctl::kNumberLabel, L"&Numer:"},
               {Kind::ComboHyperlink, ctl::kNumberLink, L"Numer:"},
               {Kind::Edit, ctl::kNumber, L"", WS_TABSTOP},
               {Kind::Static, IDC_STATIC, L"&Kategoria:"},
               {Kind::ComboBox, ctl::kCategory, L"", CBS_DROPDOWNLIST | WS_TABSTOP}});
}

// The static with the grid's id is a placeholder: the grid is attached to it when the page first
// binds its data.
DialogTemplate PaySetsPage() {
  return Page(L"Lista płac - wybór umów o pracę",
              {{Kind::Static, IDC_STATIC, L"Definicja listy płac:"},
               {Kind::Static, ctl::kTemplateName, L""},
               {Kind::Static, IDC_STATIC, L"Lista płac:"},
               {Kind::Static, ctl::kList, L""},
               {Kind::Static, ctl::kGrid, L""},
               {Kind::Hyperlink, ctl::kAddAll, L"Dodaj zbiorczo"},
               {Kind::Hyperlink, ctl::kAdd, L"Dodaj"},
               {Kind::Hyperlink, ctl::kRemove, L"Usuń"},
               {Kind::Hyperlink, ctl::kRemoveAll, L"Usuń wszystkie"},
               {Kind::Hyperlink, ctl::kShowContract, L"Pokaż umowę"}});
}

// Returns the data stored with the selected item, or the fallback when the control is absent or
// nothing is selected. The caller picks a fallback that cannot be a real choice: 0 for months, -1
// for the link items, where 0 is a valid item.
LONG ChosenData(::ui::CWnd& page, UINT id, LONG fallback) {
  auto* list = page.GetDlgItemAs<::ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(list->GetItemData(sel));
}

// A control that the page doesn't have is passed over in silence.
void Show(::ui::CWnd& page, UINT id, bool shown) {
  if (::ui::CWnd* w = page.GetDlgItem(id)) w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---- the list templates of a month ----

CWyplatyGen_PpSzLP::CWyplatyGen_PpSzLP() : CWyplatyGen_PpBase(TemplatesPage()) {
  // Only the month is mapped here; ticks of the grid's rows come in through Tick.
  MapControl(ctl::kMonth, CBN_SELCHANGE, [this] { OnMonthChanged(); });
}

BOOL CWyplatyGen_PpSzLP::OnInitDialog() {
  const BOOL r = CWyplatyGen_PpBase::OnInitDialog();
  Show(*this, ctl::kEditLink, false);
  ComPtr<IUnknown> templates;
  // The months and the templates are fetched first, in a guard of their own, so that the grid is
  // set up only when there is something to put in it. A failure here closes the wizard as
  // cancelled, without a message.
  const HRESULT hr = com::guard([&] {
    CPtxDataExchange dx(this, false);
    FillMonths(dx, ctl::kMonth);
    ComPtr<IGeneratorWyplat0> g0 = Face<IGeneratorWyplat0>();
    if (!g0) return E_NOINTERFACE;
    return g0->get_Szablony(templates.put());
  });
  if (FAILED(hr) || !templates) {
    // Without the months or the templates there is nothing to choose.
    if (GetSheet()) GetSheet()->EndDialog(IDCANCEL);
    return r;
  }
  const HRESULT made = com::guard([&] {
    // Columns, title and data set are given before Init attaches the grid to the placeholder.
    com::throw_if_failed(payroll::lists::ConfigureGrid(cnt_, payroll::lists::WyplatyGenSzablonyLPGrid(), nullptr));
    cnt_.SetTitle(L"Szablony list płac");
    com::throw_if_failed(cnt_.SetMainRecordset(AsRecordset(templates.get()).get()));
    cnt_.Init(GetDlgItem(ctl::kGrid));
    return S_OK;
  });
  // Unlike the failure above, this one is reported before the wizard closes.
  if (FAILED(made)) {
    Report(made);
    if (GetSheet()) GetSheet()->EndDialog(IDCANCEL);
  }
  return r;
}

BOOL CWyplatyGen_PpSzLP::OnSetActive() {
  SetButtons(PSWIZB_FINISH);
  return CWyplatyGen_PpBase::OnSetActive();
}

void CWyplatyGen_PpSzLP::OnLoadData(CPtxDataExchange& dx) {
  com::guard([&] {
    ComPtr<IGeneratorWyplat_Base> base = Face<IGeneratorWyplat_Base>();
    DATE month = 0;
    // When the month can't be read the box keeps its selection; the guard's result is dropped, so
    // nothing is told.
    if (!base || FAILED(base->GetMonth(&month))) return S_OK;
    const CBroOleDateTime m(month);
    // March 2025 gives 2025 * 65536 + 3 = 132710403, the data by which the item is found.
    DLX_CBIdent(dx, ctl::kMonth, static_cast<LONG>(m.GetYear() * 65536 + m.GetMonth()));
    return S_OK;
  });
}

void CWyplatyGen_PpSzLP::OnMonthChanged() {
  const LONG data = ChosenData(*this, ctl::kMonth, 0);
  // No selection gives the fallback 0, so the generator is not asked for a month that doesn't
  // exist.
  if (data <= 0) return;
  com::guard([&] {
    ComPtr<IGeneratorWyplat0> g0 = Face<IGeneratorWyplat0>();
    if (!g0) return E_NOINTERFACE;
    // Takes the number apart again: 132710403 / 65536 = 2025 and 132710403 % 65536 = 3. The month
    // has to be set before the templates are read, since they are read for the month just set.
    g0->UstawMiesiac(data / 65536, data % 65536);
    ComPtr<IUnknown> templates;
    // If the new templates can't be had, the grid keeps its old data set and is merely redrawn.
    if (SUCCEEDED(g0->get_Szablony(templates.put())) && templates)
      cnt_.SetMainRecordset(AsRecordset(templates.get()).get());
    return cnt_.Refresh();
  });
}

// Ticks or clears the template in a grid row. The row gives an id and the id finds the record, so
// the grid's order need not match that of the data set. A row without an id, or an id without a
// record, gives E_INVALIDARG.
HRESULT CWyplatyGen_PpSzLP::Tick(int row, bool on) {
  CBaseGrid* grid = cnt_.GetGrid();
  db::Recordset* templates = cnt_.GetMainRecordset();
  Variant id;
  if (!grid || !templates || !grid->GetIdFromRow(row, &id)) return E_INVALIDARG;
  return com::guard([&] {
    // The check box writes the template's row of the data set.
    bool found = false;
    // Starts from the first record, wherever the cursor stood; on an empty data set the move would
    // be an error, so the count is tested first.
    if (templates->RecordCount() > 0) templates->MoveFirst();
    for (; !templates->EndOfFile(); templates->MoveNext()) {
      if (templates->Fields()->Item(L"Id")->Value().to_long() != id.to_long()) continue;
      templates->Fields()->Item(L"Wybrany")->Value(Variant(on));
      templates->Update();
      found = true;
      break;
    }
    if (!found) return E_INVALIDARG;
    ComPtr<IGeneratorWyplat0> g0 = Face<IGeneratorWyplat0>();
    if (!g0) return E_NOINTERFACE;
    // The record drives what the grid shows, and this call tells the generator what to make. The
    // generator's answer is the result, and the grid is refreshed before it is returned.
    const HRESULT hr = g0->put_SzablonZaznaczony(id.to_long(), on ? VARIANT_TRUE : VARIANT_FALSE);
    cnt_.Refresh();
    return hr;
  });
}

// ---- the header of a new list ----

CWyplatyGen_PpNowaLP::CWyplatyGen_PpNowaLP() : CWyplatyGen_PpBase(NewListPage()) {
  MapControl(ctl::kMonth, CBN_SELCHANGE, [this] { OnMonthChanged(); });
  MapControl(ctl::kOtherYear, BN_CLICKED, [this] { OnOtherYear(); });
  // Both links share one handler, told apart by the flag: true for the number, false for the name.
  // The fallback is -1 because item 0 is a real choice.
  MapControl(ctl::kNumberLink, CBN_SELCHANGE, [this] {
    OnLinkChosen(true, static_cast<int>(ChosenData(*this, ctl::kNumberLink, -1)));
  });
  MapControl(ctl::kNameLink, CBN_SELCHANGE, [this] {
    OnLinkChosen(false, static_cast<int>(ChosenData(*this, ctl::kNameLink, -1)));
  });
}

BOOL CWyplatyGen_PpNowaLP::OnInitDialog() {
  // Limits the spin control; a year typed into the box is checked separately in OnSaveData.
  if (auto* spin = GetDlgItemAs<::ui::CSpinButtonCtrl>(ctl::kSpin)) spin->SetRange32(1900, 2100);
  const BOOL r = CWyplatyGen_PpBase::OnInitDialog();
  // The income year of another year is asked for a list of chosen components only.
  Show(*this, ctl::kOtherYear, GetGenSheet() && GetGenSheet()->GetMode() == 2);
  return r;
}

BOOL CWyplatyGen_PpNowaLP::OnSetActive() {
  // This page offers no Finish, because the pay sets are still to be chosen on the next one.
  SetButtons(PSWIZB_NEXT);
  return CWyplatyGen_PpBase::OnSetActive();
}

// Fills the lists and then the values from the generator. It also runs after each change of the
// month, so it must stand being repeated on controls that are already filled.
void CWyplatyGen_PpNowaLP::OnLoadData(CPtxDataExchange& dx) {
  com::guard([&] {
    ComPtr<IListaPlacDane> data = Face<IListaPlacDane>();
    if (!data) return E_NOINTERFACE;
    // Emptied first, or the months would be added a second time on a reload.
    CB_ResetContent(dx, ctl::kMonth);
    FillMonths(dx, ctl::kMonth);
    // "(brak)" first: a list may stay without a category.
    if (ComPtr<db::Connection> c = Connection()) CB_FillKategoria(c.get(), dx, ctl::kCategory, 1, TRUE);
    LB_FillMetodaEdycjiNumeru(dx, ctl::kNumberLink);
    LB_FillMetodaEdycjiNazwy(dx, ctl::kNameLink);
    DLX_Text(dx, ctl::kTemplateName, TemplateText());
    DATE month = 0, pay = 0;
    // A failure from here on leaves the guard at once: the fields already filled stay so and the
    // rest are not touched.
    com::throw_if_failed(data->get_Miesiac(&month));
    const CBroOleDateTime m(month);
    DLX_CBIdent(dx, ctl::kMonth, static_cast<LONG>(m.GetYear() * 65536 + m.GetMonth()));
    com::throw_if_failed(data->get_DataWyplaty(&pay));
    DLX_Text(dx, ctl::kPayDate, Variant::from_date(pay));
    BSTR text = nullptr;
    com::throw_if_failed(data->get_Tytul(&text));
    // The attached string is freed at the end of the statement, so text can be reused for the next
    // call. The title is cut to 70 characters, as is the number below.
    DLX_Text(dx, ctl::kName, std::wstring(Bstr::attach(text).view()).substr(0, 70));
    com::throw_if_failed(data->get_Numer(&text));
    DLX_Text(dx, ctl::kNumber, std::wstring(Bstr::attach(text).view()).substr(0, 70));
    Variant category;
    com::throw_if_failed(data->get_IdKategorii(&category));
    // An empty or null category selects the entry for no category; OnSaveData turns it back into
    // null.
    DLX_CBIdent(dx, ctl::kCategory, category.is_empty_or_null() ? PTX_NO_IDENT : category.to_long());
    BOOL other = FALSE;
    com::throw_if_failed(data->get_CzyPrzychodZaInnyRok(&other));
    DLX_Check(dx, ctl::kOtherYear, other != FALSE);
    Variant year;
    com::throw_if_failed(data->get_RokPrzychodu(&year));
    const CBroOleDateTime payDay(pay);
    // Without a stored income year the box proposes the year of the pay date: for a pay date of
    // 2025-04-10 and a null year it shows 2025.
    DLX_Text(dx, ctl::kIncomeYear,
             year.vt == VT_I1 || year.vt == VT_I2 || year.vt == VT_I4 ? year.to_long()
                                                                       : static_cast<LONG>(payDay.GetYear()));
    return S_OK;
  });
  // Both calls stand outside the guard and so run after a failed load too. The year row depends on
  // the check box, which is why it comes after the box has been loaded.
  UpdateLinks();
  ShowYearRow();
}

// Decides between link and label and whether the text may be edited. Without a template there are
// labels and open boxes. With one there are links, and a box is open only under method 0; under
// method 1, for example, the number is shown but can't be typed.
void CWyplatyGen_PpNowaLP::UpdateLinks() {
  com::guard([&] {
    ComPtr<IListaPlacDane> data = Face<IListaPlacDane>();
    if (!data) return E_NOINTERFACE;
    Variant templ;
    com::throw_if_failed(data->get_IdDefinicjiLP(&templ));
    // The generator gives null when there is no template, so the type alone answers the question.
    const bool fromTemplate = templ.vt == VT_I4;
    LONG numberMethod = 0, nameMethod = 0;
    com::throw_if_failed(data->get_NumerujAutomatycznie(&numberMethod));
    com::throw_if_failed(data->get_NazywajAutomatycznie(&nameMethod));
    struct Field {
      UINT link, label, edit;
      LONG method;
    };
    for (const Field& f : {Field{ctl::kNumberLink, ctl::kNumberLabel, ctl::kNumber, numberMethod},
                           Field{ctl::kNameLink, ctl::kNameLabel, ctl::kName, nameMethod}}) {
      Show(*this, f.link, fromTemplate);
      Show(*this, f.label, !fromTemplate);
      if (::ui::CWnd* edit = GetDlgItem(f.edit)) edit->EnableWindow(!fromTemplate || f.method == 0);
    }
    return S_OK;
  });
}

// Follows the state of the check box; a page without the box counts as unticked, which hides the
// year, its spin control and its label.
void CWyplatyGen_PpNowaLP::ShowYearRow() {
  auto* box = GetDlgItemAs<::ui::CButton>(ctl::kOtherYear);
  const bool on = box && box->GetCheck() == BST_CHECKED;
  for (UINT id : {ctl::kIncomeYear, ctl::kSpin, ctl::kYearLabel}) Show(*this, id, on);
}

void CWyplatyGen_PpNowaLP::OnOtherYear() { ShowYearRow(); }

void CWyplatyGen_PpNowaLP::OnMonthChanged() {
  const LONG data = ChosenData(*this, ctl::kMonth, 0);
  if (data <= 0) return;
  const HRESULT hr = com::guard([&] {
    ComPtr<IListaPlacDane> list = Face<IListaPlacDane>();
    if (!list) return E_NOINTERFACE;
    const CBroOleDateTime first(static_cast<int>(data / 65536), static_cast<int>(data % 65536), 1);
    // The generator is given the last day of the month: the item for March 2025 makes the date
    // 2025-03-01 here and 2025-03-31 is stored.
    return list->put_Miesiac(GetDateOnly(GDO_MONTH_LAST, first));
  });
  if (FAILED(hr)) Report(hr);
  // The whole page is read again, even after an error, so that it shows what the generator really
  // holds. Text typed since the last save is replaced by this.
  CPtxDataExchange dx(this, false);
  OnLoadData(dx);
}

// Items 0 and 1 are themselves the method, typing by hand or automatic, and go to the generator as
// they are. Item 2 changes nothing and only shows the text that the template would give.
void CWyplatyGen_PpNowaLP::OnLinkChosen(bool number, int item) {
  // Catches the -1 of a link without a selection, so no unknown method reaches the generator.
  if (item < 0 || item > 2) return;
  const HRESULT hr = com::guard([&] {
    ComPtr<IListaPlacDane> data = Face<IListaPlacDane>();
    if (!data) return E_NOINTERFACE;
    BSTR text = nullptr;
    if (item == 2) {
      com::throw_if_failed(number ? data->get_NumerWgSzablonu(&text) : data->get_TytulWgSzablonu(&text));
      // Takes over the string before the instance is looked for, so it is freed even if no message
      // can be shown.
      const Bstr predicted = Bstr::attach(text);
      ComPtr<IPtxInstance> instance = Instance();
      ::ui::CWnd* edit = GetDlgItem(number ? ctl::kNumber : ctl::kName);
      if (instance)
        instance->ShowMessage(
            Bstr(number ? L"Przewidywany numer listy płac" : L"Przewidywana nazwa listy płac").get(),
            Bstr(std::wstring(predicted.view())).get(), edit ? edit->GetSafeHwnd() : GetSafeHwnd());
      return S_OK;
    }
    com::throw_if_failed(number ? data->put_NumerujAutomatycznie(item) : data->put_NazywajAutomatycznie(item));
    // Comes after the method has been set, because it reads the method back to open or close the
    // edit box.
    UpdateLinks();
    // Read anew because the text may depend on the method just chosen.
    com::throw_if_failed(number ? data->get_Numer(&text) : data->get_Tytul(&text));
    CPtxDataExchange dx(this, false);
    DLX_Text(dx, number ? ctl::kNumber : ctl::kName, std::wstring(Bstr::attach(text).view()).substr(0, 70));
    return S_OK;
  });
  if (FAILED(hr)) Report(hr);
}

// Writes the page into the generator and collects the user's mistakes in dx. A mistake does not
// end the work: an empty name, say, is stored and noted, and the number is still checked. The
// order of the checks is the order in which the mistakes are noted: date, name, number, income
// year.
void CWyplatyGen_PpNowaLP::OnSaveData(CPtxDataExchange& dx) {
  const HRESULT hr = com::guard([&] {
    ComPtr<IListaPlacDane> data = Face<IListaPlacDane>();
    if (!data) return E_NOINTERFACE;
    DATE pay = 0;
    if (DSX_Text(dx, ctl::kPayDate, pay)) com::throw_if_failed(data->put_DataWyplaty(pay));
    DATE month = 0;
    // The allowed period depends on the list's month, which OnMonthChanged has already stored, so
    // it is read from the generator and not from the box.
    com::throw_if_failed(data->get_Miesiac(&month));
    // Only this one code counts as a mistake; other answers of the check let the date pass.
    if (payroll::CheckPayDateInAllowedPeriod(month, pay) == kPayDateOutside)
      dx.AddError(ctl::kPayDate, kPayDateText);
    std::wstring text;
    DSX_Text(dx, ctl::kName, text);
    com::throw_if_failed(data->put_Tytul(Bstr(text).get()));
    if (text.empty()) dx.AddError(ctl::kName, L"Podaj nazwę listy płac.");
    text.clear();
    DSX_Text(dx, ctl::kNumber, text);
    com::throw_if_failed(data->put_Numer(Bstr(text).get()));
    if (text.empty()) dx.AddError(ctl::kNumber, L"Podaj numer listy płac.");
    LONG category = PTX_NO_IDENT;
    DSX_CBIdent(dx, ctl::kCategory, category);
    // The reverse of loading: the entry for no category is stored as null, not as an id.
    com::throw_if_failed(
        data->put_IdKategorii(category == PTX_NO_IDENT ? Variant::null() : Variant(int32_t{category})));
    bool other = false;
    DSX_Check(dx, ctl::kOtherYear, other);
    com::throw_if_failed(data->put_CzyPrzychodZaInnyRok(other ? TRUE : FALSE));
    // Stays null while the box is unticked, so a year left in the hidden field is not saved.
    Variant year = Variant::null();
    if (other) {
      LONG y = 0;
      if (!DSX_Text(dx, ctl::kIncomeYear, y)) com::throw_error(E_INVALIDARG);
      year = Variant(int32_t{y});
      // Compared with the year of the list's month, not of the pay date: for a list of March 2025
      // the year 2026 is a mistake, while 2025 and 2024 pass.
      if (y > CBroOleDateTime(month).GetYear()) dx.AddError(ctl::kIncomeYear, varimo::message_text(kIncomeYearLater));
    }
    com::throw_if_failed(data->put_RokPrzychodu(year));
    return S_OK;
  });
  if (FAILED(hr)) {
    // A failed call belongs to no single field, so it is noted under the general static id. The
    // generator's own description is preferred, and the text for the code is used when there is
    // none.
    std::wstring why = com::take_error_description();
    dx.AddError(IDC_STATIC, why.empty() ? varimo::message_text(hr) : why, hr);
  }
}

// ---- the pay sets ----

CWyplatyGen_PpZP::CWyplatyGen_PpZP(bool intoList) : CWyplatyGen_PpBase(PaySetsPage()), intoList_(intoList) {
  // Links and menu commands lead to the same handlers, so the checks for a missing row live in the
  // handlers and hold for both ways in.
  MapControl(ctl::kAdd, HLN_CLICKED, [this] { OnAdd(); });
  MapControl(ctl::kAddAll, HLN_CLICKED, [this] { OnAddAll(); });
  MapControl(ctl::kRemove, HLN_CLICKED, [this] { OnRemove(); });
  MapControl(ctl::kRemoveAll, HLN_CLICKED, [this] { OnRemoveAll(); });
  MapControl(ctl::kShowContract, HLN_CLICKED, [this] { OnShowContract(); });
  MapCommand(cmd::kAdd, [this] { OnAdd(); });
  MapCommand(cmd::kAddAll, [this] { OnAddAll(); });
  MapCommand(cmd::kRemove, [this] { OnRemove(); });
  MapCommand(cmd::kRemoveAll, [this] { OnRemoveAll(); });
  MapCommand(cmd::kShow, [this] { OnShowContract(); });
  SetGridMenu(cnt_, L"WypGenZP");
}

// Asks the generator anew at each call and throws on failure; no copy is kept apart from the data
// set in the grid.
ComPtr<db::Recordset> CWyplatyGen_PpZP::PaySets() const {
  ComPtr<IGeneratorWyplat_FromZP> zp = Face<IGeneratorWyplat_FromZP>();
  if (!zp) com::throw_error(E_NOINTERFACE);
  ComPtr<IUnknown> sets;
  com::throw_if_failed(zp->GetPaySets(sets.put()));
  return AsRecordset(sets.get());
}

BOOL CWyplatyGen_PpZP::OnInitDialog() {
  const BOOL r = CWyplatyGen_PpBase::OnInitDialog();
  const HRESULT hr = com::guard([&] {
    ComPtr<IPtxInstance> instance = Instance();
    com::throw_if_failed(
        payroll::lists::ConfigureGrid(cnt_, payroll::lists::WyplatyGenZestawyGrid(), instance.get()));
    cnt_.SetTitle(L"Definicje wypłat");
    // Before a new list the grid is created now. For an existing list this waits until the page
    // becomes active, and OnSetActive calls Bind.
    if (!intoList_) Bind();
    return S_OK;
  });
  if (FAILED(hr)) Report(hr);
  return r;
}

// Can run repeatedly: the data set is replaced at each call, but created_ lets the grid be
// attached just once. If reading the pay sets throws, created_ stays false and the next call tries
// again.
void CWyplatyGen_PpZP::Bind() {
  com::throw_if_failed(cnt_.SetMainRecordset(PaySets().get()));
  if (!created_) cnt_.Init(GetDlgItem(ctl::kGrid));
  created_ = true;
}

BOOL CWyplatyGen_PpZP::OnSetActive() {
  HRESULT hr = S_OK;
  if (intoList_) {
    hr = com::guard([&] {
      Bind();
      return S_OK;
    });
    // For an existing list this is the only page, so there is no Back.
    SetButtons(PSWIZB_FINISH);
  } else {
    // The user may have gone back and chosen another month, so the pay sets are read again
    // whenever the page is entered.
    hr = Reread();
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
  }
  // The page stays usable; the generator's error is told.
  if (FAILED(hr)) Report(hr);
  return CWyplatyGen_PpBase::OnSetActive();
}

void CWyplatyGen_PpZP::OnLoadData(CPtxDataExchange& dx) {
  ShowLabels(dx);
}

// Brings the grid in line with the generator. OnSetActive reports a failure from here; the
// commands, which call it last or nearly last, ignore it.
HRESULT CWyplatyGen_PpZP::Reread() {
  return com::guard([&] { return cnt_.SetMainRecordset(PaySets().get()); });
}

// False means no current row or an empty field, and then value is left as it was.
bool CWyplatyGen_PpZP::CurrentValue(const wchar_t* field, LONG* value) const {
  Variant v;
  if (!cnt_.GetValueFromCurrentRow(field, &v) || v.is_empty_or_null()) return false;
  *value = v.to_long();
  return true;
}

// Lets the user choose one row from the selection list of the given class. S_OK means that id is
// set and S_FALSE that nothing was chosen; a failure has already been reported here. Callers
// therefore compare with S_OK and must not report again.
HRESULT CWyplatyGen_PpBase::ChooseFromList(REFCLSID clsid, LONG* id) {
  ComPtr<IPtxInstance> instance = Instance();
  if (!instance) return S_FALSE;
  ComPtr<IPtxLookup> lookup;
  HRESULT hr = com::guard([&] {
    com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IPtxLookup>(), lookup.put_void()));
    ComPtr<IUnknown> factory;
    com::throw_if_failed(instance->QueryInterface(IID_IPtxDataFactory, factory.put_void()));
    // The list needs its data source before it is shown, hence Init ahead of ShowModal.
    com::throw_if_failed(lookup->Init(factory.get(), Variant()));
    ComPtr<IPtxView> view;
    com::throw_if_failed(lookup->QueryInterface(IID_IPtxView, view.put_void()));
    return view->ShowModal(nullptr, instance.get());
  });
  // Any other answer, such as a cancelled list, goes back unchanged and the result is not read.
  if (hr == S_OK)
    hr = com::guard([&] {
      ComPtr<IUnknown> result;
      com::throw_if_failed(lookup->GetResult(result.put()));
      ComPtr<db::Recordset> rs = AsRecordset(result.get());
      // The choice is read only when there is one, whatever the mode.
      if (rs->RecordCount() <= 0) return S_FALSE;
      rs->MoveFirst();
      if (rs->EndOfFile()) return S_FALSE;
      *id = rs->Fields()->Item(LONG{0})->Value().to_long();
      return S_OK;
    });
  if (FAILED(hr)) Report(hr);
  return hr;
}

// Loads the object with the given id and shows it modally. A failure to make or load it ends the
// method, so the view is asked only of an object that has been loaded.
void CWyplatyGen_PpBase::ShowObject(REFCLSID clsid, LONG id) {
  ComPtr<IPtxInstance> instance = Instance();
  ComPtr<IPtxItem> item;
  HRESULT hr = com::guard([&] {
    com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
    ComPtr<IUnknown> factory;
    if (instance) instance->QueryInterface(IID_IPtxDataFactory, factory.put_void());
    return item->Load(factory.get(), Variant(int32_t{id}));
  });
  // The object may still be null here, namely when it could not be created.
  if (FAILED(hr)) return Report(hr, nullptr, item.get(), IID_IPtxItem);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  hr = view ? view->ShowModalView(nullptr, instance.get()) : E_NOINTERFACE;
  if (FAILED(hr)) Report(hr, nullptr, view.get(), IID_IPtxItemView);
}

void CWyplatyGen_PpZP::OnAdd() {
  LONG id = 0;
  // Covers both a missing choice and an error that has already been told.
  if (ChooseFromList(payroll::lists::CLSID_CoUmowaZpLookup, &id) != S_OK) return;
  HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromZP> zp = Face<IGeneratorWyplat_FromZP>();
    if (!zp) return E_NOINTERFACE;
    return zp->AddPaySet(id, VARIANT_FALSE);
  });
  if (FAILED(hr)) return Report(hr);
  Reread();
  // Comes after the reread, because the new pay set's row can be in the grid only then.
  if (CBaseGrid* grid = cnt_.GetGrid()) grid->PostAdd(Variant(int32_t{id}));
}

void CWyplatyGen_PpZP::OnAddAll() {
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromZP> zp = Face<IGeneratorWyplat_FromZP>();
    if (!zp) return E_NOINTERFACE;
    return zp->LoadPaySets(VARIANT_TRUE);
  });
  if (FAILED(hr)) Report(hr);
  // Runs after an error as well, so the grid shows whatever the generator holds by then.
  Reread();
}

void CWyplatyGen_PpZP::OnRemove() {
  LONG id = 0;
  // Without a current row there is nothing to remove, and the command ends without a message.
  if (!CurrentValue(L"Id", &id)) return;
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromZP> zp = Face<IGeneratorWyplat_FromZP>();
    if (!zp) return E_NOINTERFACE;
    return zp->RemovePaySet(id);
  });
  if (FAILED(hr)) Report(hr, cnt_.GetGrid() ? cnt_.GetGrid()->GetSafeHwnd() : nullptr);
  Reread();
}

void CWyplatyGen_PpZP::OnRemoveAll() {
  CBaseGrid* grid = cnt_.GetGrid();
  // Requires a current row although all rows are removed, which matches the menu, where the
  // command is disabled without one.
  if (!grid || grid->GetCurrentRow() < 0) return;
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromZP> zp = Face<IGeneratorWyplat_FromZP>();
    if (!zp) return E_NOINTERFACE;
    return zp->RemoveAllPaySets();
  });
  if (FAILED(hr)) Report(hr, grid->GetSafeHwnd());
  Reread();
}

void CWyplatyGen_PpZP::OnShowContract() {
  LONG contract = 0;
  // Takes the contract's id from the row, not the pay set's own Id, because the object opened is
  // the contract.
  if (CurrentValue(L"IdUmowy", &contract)) ShowObject(CLSID_HostEmploymentContract, contract);
}

}  // namespace payroll::genwizard
