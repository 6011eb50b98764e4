/*
 * Edits the dated values of one rate in a dialog built from a setup, and turns a value into the
 * text shown for it. edit_rate_values gives the dialog a copy of the list and takes it back only
 * after OK. Inside, the buttons read the controls through Typed, change values_ and refill the
 * list box, while a chosen row goes the other way, from values_ into the controls. Rows and
 * values_ share their indexes, so a change of values_ has to be followed by Fill.
 */
#include "host/rates_service_editor.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls.h"

namespace host {

namespace {

using ui::DialogItem;
using ui::Kind;

class RateEditorDlg : public ui::CDialog {
 public:
  // setup is kept by reference and must outlive the dialog; values is the dialog's own copy, so
  // Cancel leaves the caller's list alone.
  RateEditorDlg(const RateEditorSetup& setup, DatedValues values, ui::CWnd* parent,
                std::function<void(ui::CDialog*)> shown)
      : CDialog(Template(setup), parent), setup_(setup), values_(std::move(values)), shown_(std::move(shown)) {
    MapCommand(IDC_RATE_ADD, [this] { Add(); });
    MapCommand(IDC_RATE_CHANGE, [this] { Change(); });
    MapCommand(IDC_RATE_REMOVE, [this] { Remove(); });
    MapControl(IDC_RATE_LIST, LBN_SELCHANGE, [this] { Picked(); });
  }

  const DatedValues& values() const { return values_; }

  BOOL OnInitDialog() override {
    if (auto* amount = GetDlgItemAs<ui::CCurrencyEdit>(IDC_RATE_AMOUNT))
      amount->SetDecimals(static_cast<int>(setup_.decimals));
    if (auto* combo = GetDlgItemAs<ui::CComboBox>(IDC_RATE_CHOICE)) {
      for (const auto& [value, text] : setup_.choices) {
        int i = combo->AddString(text);
        // The value travels as item data, signed through intptr_t, so -2 comes back as -2 when
        // Typed casts it the other way.
        combo->SetItemData(i, static_cast<DWORD_PTR>(static_cast<intptr_t>(value)));
      }
    }
    Fill(-1);
    if (shown_) shown_(this);
    return TRUE;
  }

  void OnCancel() override {
    // The holder of the window pointer is told to drop it before the dialog closes; OnOK does the
    // same.
    if (shown_) shown_(nullptr);
    CDialog::OnCancel();
  }
  void OnOK() override {
    if (shown_) shown_(nullptr);
    CDialog::OnOK();
  }

 private:
  // Static because it runs for the base class, before setup_ is set. Every value control is made
  // and only the one for the rate's type is shown, so the other methods can look controls up by
  // id. A choice rate without choices gets the number edit.
  static ui::DialogTemplate Template(const RateEditorSetup& s) {
    const rates::ValueType type = s.rate->type;
    const bool choices = type == rates::ValueType::Choice && !s.choices.empty();
    ui::DialogTemplate t;
    t.caption = s.caption.empty() ? std::wstring(s.rate->name) : s.caption;
    t.rect = RECT{0, 0, 320, 240};
    t.controls = {
        DialogItem(Kind::Static, IDC_RATE_NAME, std::wstring(s.rate->name)),
        DialogItem(Kind::ListBox, IDC_RATE_LIST),
        DialogItem(Kind::Static, IDC_STATIC, L"Obowiązuje od:"),
        DialogItem(Kind::DateEdit, IDC_RATE_DATE),
        DialogItem(Kind::Static, IDC_STATIC, L"Wartość:"),
        DialogItem(Kind::CurrencyEdit, IDC_RATE_AMOUNT, {}, 0, {}, type == rates::ValueType::Amount),
        DialogItem(Kind::Button, IDC_RATE_YESNO, s.unit.empty() ? L"tak" : s.unit, BS_AUTOCHECKBOX, {},
                   type == rates::ValueType::YesNo),
        DialogItem(Kind::ComboBox, IDC_RATE_CHOICE, {}, CBS_DROPDOWNLIST, {}, choices),
        DialogItem(Kind::Edit, IDC_RATE_NUMBER, {}, 0, {}, type == rates::ValueType::Choice && !choices),
        DialogItem(Kind::Edit, IDC_RATE_TEXT, {}, 0, {}, type == rates::ValueType::Text),
        DialogItem(Kind::Static, IDC_RATE_UNIT, s.unit, 0, {}, type != rates::ValueType::YesNo),
        DialogItem(Kind::Button, IDC_RATE_ADD, L"Dodaj"),
        DialogItem(Kind::Button, IDC_RATE_CHANGE, L"Zmień"),
        DialogItem(Kind::Button, IDC_RATE_REMOVE, L"Usuń"),
        DialogItem(Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON),
        DialogItem(Kind::Button, IDCANCEL, L"Anuluj"),
    };
    return t;
  }

  ui::CListBox& List() const { return *GetDlgItemAs<ui::CListBox>(IDC_RATE_LIST); }

  // Shows the values, choosing the row of index (-1: none).
  void Fill(int index) {
    ui::CListBox& list = List();
    list.ResetContent();
    for (const DatedValue& v : values_)
      list.AddString(ui::CDateEdit::Format(v.from) + L"\t" + rate_value_text(setup_, v.value));
    list.SetCurSel(index);
  }

  void Warn(const std::wstring& text) { MessageBox(text, L"Stawki ustawowe", MB_OK | MB_ICONWARNING); }

  // The day and value typed; false (with the user told) when one is missing.
  bool Typed(DATE* from, com::Variant* value) {
    // The time of day is cut off, since IndexOf compares days for equality: 46023.75 becomes
    // 46023.
    DATE day = 0;
    if (!GetDlgItemAs<ui::CDateEdit>(IDC_RATE_DATE)->GetDate(day)) {
      Warn(L"Podaj datę, od której obowiązuje wartość.");
      return false;
    }
    *from = std::trunc(day);
    switch (setup_.rate->type) {
      case rates::ValueType::Amount: {
        CY amount{};
        if (!GetDlgItemAs<ui::CCurrencyEdit>(IDC_RATE_AMOUNT)->GetAmount(amount)) {
          Warn(L"Podaj wartość.");
          return false;
        }
        *value = com::Variant(amount);
        return true;
      }
      case rates::ValueType::YesNo:
        *value = com::Variant(GetDlgItemAs<ui::CButton>(IDC_RATE_YESNO)->GetCheck() == BST_CHECKED);
        return true;
      case rates::ValueType::Choice: {
        // The combo box exists for every rate, so its being shown decides whether the list or the
        // number edit holds the value.
        if (auto* combo = GetDlgItemAs<ui::CComboBox>(IDC_RATE_CHOICE); combo && combo->IsShown()) {
          int sel = combo->GetCurSel();
          if (sel < 0) {
            Warn(L"Wybierz wartość z listy.");
            return false;
          }
          *value = com::Variant(static_cast<int32_t>(static_cast<intptr_t>(combo->GetItemData(sel))));
        } else {
          BOOL ok = FALSE;
          int n = static_cast<int>(GetDlgItemInt(IDC_RATE_NUMBER, &ok, TRUE));
          if (!ok) {
            Warn(L"Podaj wartość.");
            return false;
          }
          *value = com::Variant(static_cast<int32_t>(n));
        }
        break;
      }
      case rates::ValueType::Text:
        *value = com::Variant(GetDlgItemText(IDC_RATE_TEXT));
        break;
    }
    // Choice and text values get here; amounts and yes/no values are built in the right type above
    // and have returned.
    std::wstring why = check_rate_value(*setup_.rate, *value);
    if (!why.empty()) {
      Warn(why);
      return false;
    }
    return true;
  }

  int IndexOf(DATE from) const {
    for (size_t i = 0; i < values_.size(); ++i)
      if (values_[i].from == from) return static_cast<int>(i);
    return -1;
  }

  // Puts the value before the first later day, which keeps the order; a day already present would
  // be doubled, so callers rule that out with IndexOf first.
  int Insert(DATE from, com::Variant value) {
    auto at = std::find_if(values_.begin(), values_.end(), [&](const DatedValue& v) { return v.from > from; });
    at = values_.insert(at, DatedValue{from, std::move(value)});
    return static_cast<int>(at - values_.begin());
  }

  void Add() {
    DATE from = 0;
    com::Variant value;
    if (!Typed(&from, &value)) return;
    int i = IndexOf(from);
    // A day already listed gets the new value in its row, which keeps one value per day.
    if (i >= 0) {
      values_[i].value = value;
    } else {
      i = Insert(from, value);
    }
    Fill(i);
  }

  void Change() {
    int sel = List().GetCurSel();
    if (sel < 0) {
      Warn(L"Wybierz wartość z listy.");
      return;
    }
    DATE from = 0;
    com::Variant value;
    if (!Typed(&from, &value)) return;
    int other = IndexOf(from);
    // The chosen row's own day is no clash: then just the value changes.
    if (other >= 0 && other != sel) {
      Warn(L"Wartość od dnia " + ui::CDateEdit::Format(from) + L" już jest na liście.");
      return;
    }
    // The old row goes first, so that the index from Insert is right for the list shown. Of ten
    // rows, the first moved past the last day is erased, inserted at index 9 and chosen there.
    values_.erase(values_.begin() + sel);
    Fill(Insert(from, value));
  }

  void Remove() {
    int sel = List().GetCurSel();
    if (sel < 0) {
      Warn(L"Wybierz wartość z listy.");
      return;
    }
    values_.erase(values_.begin() + sel);
    // No row stays chosen, so a second press warns instead of removing the neighbour.
    Fill(-1);
  }

  // A row chosen: its day and value go into the controls.
  void Picked() {
    int sel = List().GetCurSel();
    if (sel < 0 || sel >= static_cast<int>(values_.size())) return;
    const DatedValue& v = values_[sel];
    GetDlgItemAs<ui::CDateEdit>(IDC_RATE_DATE)->SetDate(v.from);
    // The value's own VARIANT type picks the control; an empty value leaves the value controls as
    // they are.
    switch (v.value.vt) {
      case VT_CY: GetDlgItemAs<ui::CCurrencyEdit>(IDC_RATE_AMOUNT)->SetAmount(v.value.cyVal); break;
      case VT_BOOL:
        GetDlgItemAs<ui::CButton>(IDC_RATE_YESNO)->SetCheck(v.value.boolVal ? BST_CHECKED : BST_UNCHECKED);
        break;
      case VT_I4:
        if (auto* combo = GetDlgItemAs<ui::CComboBox>(IDC_RATE_CHOICE); combo && combo->IsShown())
          combo->SelectItemData(static_cast<DWORD_PTR>(static_cast<intptr_t>(v.value.lVal)));
        else
          SetDlgItemInt(IDC_RATE_NUMBER, v.value.lVal);
        break;
      case VT_BSTR: SetDlgItemText(IDC_RATE_TEXT, v.value.to_wstring()); break;
      default: break;
    }
  }

  const RateEditorSetup& setup_;
  DatedValues values_;
  std::function<void(ui::CDialog*)> shown_;
};

}  // namespace

std::wstring rate_value_text(const RateEditorSetup& setup, const VARIANT& value) {
  switch (value.vt) {
    case VT_CY: {
      std::wstring text = ui::CCurrencyEdit::Format(value.cyVal, static_cast<int>(setup.decimals));
      return setup.unit.empty() ? text : text + L" " + setup.unit;
    }
    case VT_BOOL: return value.boolVal ? L"Tak" : L"Nie";
    case VT_I4:
      // A number without a text among the choices is shown in digits.
      for (const auto& [v, text] : setup.choices)
        if (v == value.lVal) return text;
      return std::to_wstring(value.lVal);
    case VT_BSTR: return com::Variant(value).to_wstring();
    default: return {};
  }
}

bool edit_rate_values(const RateEditorSetup& setup, DatedValues& values, ui::CWnd* parent,
                      std::function<void(ui::CDialog*)> shown) {
  RateEditorDlg dlg(setup, values, parent, shown);
  INT_PTR result = -1;
  try {
    result = dlg.DoModal();
  } catch (...) {
    // When DoModal throws, OnOK and OnCancel may not have run, so the pointer to dlg is taken back
    // here before dlg goes. shown is still usable because the dialog got a copy.
    if (shown) shown(nullptr);
    throw;
  }
  if (result != IDOK) return false;
  values = dlg.values();
  return true;
}

}  // namespace host
