/*
 * Moves values between the controls of a window and the columns of a record, and checks what the
 * user typed. CPtxFields hides which kind of record is behind IFieldAccess, while CPtxDataExchange
 * finds the controls and collects the errors. To load, a value is dereferenced and then converted
 * for a typed edit or turned into text. To save text, ReadAs yields a value, a null or an error,
 * and Store writes the column unless the control already has an error. A check therefore keeps a
 * bad value out of the record only if it runs before the DSX_ call. Faults of the caller throw,
 * while mistyped input goes to the error list.
 */
#include "varimo/dlg_exchange.h"

#include <array>
#include <cstdio>
#include <cwctype>
#include <optional>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/db/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"
#include "varimo/messages.h"

namespace varimo {

IFieldAccess::~IFieldAccess() = default;

CValueFields::CValueFields(std::initializer_list<std::pair<std::wstring, com::Variant>> values) {
  // Names are folded here as in the other methods, so a lookup ignores case. Of two names that
  // differ only in case the later value wins. Initial values do not count as puts.
  for (const auto& [name, value] : values) values_[ui::FoldCase(name)] = value;
}

com::Variant CValueFields::GetField(std::wstring_view column) const {
  auto it = values_.find(ui::FoldCase(column));
  // The message names the column as the caller spelled it, not in its folded form.
  if (it == values_.end()) com::throw_error(db::ADO_E_ITEMNOTFOUND, L"Brak kolumny " + std::wstring(column) + L".");
  return it->second;
}

void CValueFields::PutField(std::wstring_view column, const VARIANT& value) {
  values_[ui::FoldCase(column)] = value;
  // Counts each write, even one that leaves the value as it was.
  ++puts_;
}

bool CValueFields::Has(std::wstring_view column) const { return values_.count(ui::FoldCase(column)) != 0; }

namespace dlgtext {
const wchar_t* const kRequired = L"Pole jest wymagane.";
const wchar_t* const kNotInteger = L"Podana wartość nie jest liczbą całkowitą.";
const wchar_t* const kNotAmount = L"Podana wartość nie jest poprawną kwotą.";
const wchar_t* const kNotNumber = L"Podana wartość nie jest liczbą.";
const wchar_t* const kNotDate = L"Podana wartość nie jest poprawną datą.";
// The inserts are numbered: Formatted passes min as %1 and max as %2, and a caller's own message
// may use the same ones.
const wchar_t* const kOutOfRange = L"Wartość musi się mieścić w zakresie od %1!d! do %2!d!.";
const wchar_t* const kTooLong = L"Tekst może mieć najwyżej %1!d! znaków.";
const wchar_t* const kNegativeAmount = L"Kwota nie może być ujemna.";
const wchar_t* const kDateOrder = L"Data końcowa musi być późniejsza niż początkowa.";
}  // namespace dlgtext

}  // namespace varimo

using namespace varimo;
using ui::CWnd;
using ui::Kind;

// ---- CPtxFields, CPtxDataExchange -------------------------------------------------

namespace {
// Lets a shared_ptr hold a record that belongs to the caller. That record must outlive the
// CPtxFields and its copies.
struct NoDelete {
  void operator()(IFieldAccess*) const {}
};

// Looks the column up on each call and caches no field, so after the recordset moves the same
// object reads and writes the new current row.
class RecordsetAccess : public IFieldAccess {
 public:
  explicit RecordsetAccess(db::Recordset* rs) : rs_(rs) {}
  com::Variant GetField(std::wstring_view column) const override { return rs_->Fields()->Item(column)->Value(); }
  void PutField(std::wstring_view column, const VARIANT& value) override {
    rs_->Fields()->Item(column)->Value(com::Variant(value));
  }

 private:
  com::ComPtr<db::Recordset> rs_;
};

class FieldAccess : public IFieldAccess {
 public:
  explicit FieldAccess(db::Field* field) : field_(field) {}
  com::Variant GetField(std::wstring_view) const override { return field_->Value(); }
  void PutField(std::wstring_view, const VARIANT& value) override { field_->Value(com::Variant(value)); }

 private:
  com::ComPtr<db::Field> field_;
};
}  // namespace

CPtxFields::CPtxFields(IFieldAccess& access) : access_(&access, NoDelete{}) {}
CPtxFields::CPtxFields(db::Recordset* recordset) {
  // Refused here, because RecordsetAccess uses its pointer without a test.
  if (!recordset) com::throw_error(E_POINTER, L"Brak zbioru rekordów.");
  access_ = std::make_shared<RecordsetAccess>(recordset);
}

CPtxFields::CPtxFields(db::Field* field) {
  if (!field) com::throw_error(E_POINTER, L"Brak pola.");
  access_ = std::make_shared<FieldAccess>(field);
}

CPtxFields::CPtxFields(std::shared_ptr<IFieldAccess> access) : access_(std::move(access)) {
  if (!access_) com::throw_error(E_POINTER);
}

com::Variant CPtxFields::Get(std::wstring_view column) const { return access_->GetField(column); }
void CPtxFields::Put(std::wstring_view column, const VARIANT& value) const { access_->PutField(column, value); }

CPtxDataExchange::CPtxDataExchange(CWnd* wnd, bool save, PtxErrorList* errors)
    : m_pDlgWnd(wnd), m_bSaveAndValidate(save), errors_(errors ? errors : &own_) {
  if (!wnd) com::throw_error(E_POINTER, L"Wymiana danych bez okna.");
}

CWnd* CPtxDataExchange::PrepareCtrl(UINT id) const {
  CWnd* c = m_pDlgWnd->FindDescendant(id);
  // Throws instead of returning null, so the routines below use the result without testing it.
  if (!c)
    com::throw_error(E_INVALIDARG, m_pDlgWnd->Describe() + L" has no control " + std::to_wstring(static_cast<int>(id)));
  return c;
}

void CPtxDataExchange::AddError(UINT id, std::wstring_view text, HRESULT hr, UINT icon) {
  PTX_OBJECT_ERROR_INFO e;
  // An error that belongs to no control is stored under -1.
  e.nCtrlId = id == IDC_STATIC ? -1 : static_cast<LONG>(id);
  // A window that is not a dialog has no template, and nTemplateId keeps its default.
  if (auto* dlg = dynamic_cast<ui::CDialog*>(m_pDlgWnd)) e.nTemplateId = static_cast<LONG>(dlg->GetTemplateId());
  e.strMessage = std::wstring(text);
  e.strTitle = icon == IDI_EXCLAMATION ? L"Uwaga" : L"Błąd";
  e.pWnd = m_pDlgWnd;
  e.nIconId = icon;
  e.hr = hr;
  AddError(e);
}

void CPtxDataExchange::AddError(const PTX_OBJECT_ERROR_INFO& entry) {
  // One control is often read more than once in an exchange. With "12a" in it, DSX_Text as VT_I4
  // and then DV_MinMaxLong report the same error, and the user should see it once.
  for (const auto& e : *errors_)
    if (e.SameAs(entry)) return;
  errors_->push_back(entry);
}

// Looks at the whole list, so when the caller passed one in, entries made before this exchange
// count as well.
bool CPtxDataExchange::HasError(UINT id) const {
  for (const auto& e : *errors_)
    if (e.nCtrlId == static_cast<LONG>(id)) return true;
  return false;
}

// ---- helpers ----------------------------------------------------------------------

namespace {

std::wstring Trim(std::wstring_view t) {
  size_t b = 0, e = t.size();
  while (b < e && std::iswspace(t[b])) ++b;
  while (e > b && std::iswspace(t[e - 1])) --e;
  return std::wstring(t.substr(b, e - b));
}

// These edits hold a value, reached by GetValue and SetValue; other controls are exchanged as
// text.
bool IsTyped(const CWnd* c) {
  Kind k = c->GetKind();
  return k == Kind::DateEdit || k == Kind::CurrencyEdit || k == Kind::TimeEdit;
}

// The type SetValue is given for a typed edit. A time edit takes the default, VT_I4, so call this
// only for controls that pass IsTyped.
VARTYPE TypedVt(const CWnd* c) {
  switch (c->GetKind()) {
    case Kind::DateEdit: return VT_DATE;
    case Kind::CurrencyEdit: return VT_CY;
    default: return VT_I4;
  }
}

// Resolves VT_BYREF, so that the callers can switch on the plain type and test for null.
com::Variant Deref(const VARIANT& v) {
  com::Variant r;
  com::throw_if_failed(VariantCopyInd(&r, &v));
  return r;
}

// Throws when the value does not convert. It serves values from the record or the program; typed
// text goes through ReadAs, which reports an error instead.
com::Variant Convert(const VARIANT& v, VARTYPE vt) {
  if (v.vt == vt) return com::Variant(v);
  com::Variant r;
  com::throw_if_failed(VariantChangeType(&r, &v, 0, vt));
  return r;
}

std::wstring DateText(DATE d) {
  varimo::DayTime dt;
  if (!varimo::split_date(d, &dt)) return {};
  // The date edit's own format is used unless there are seconds to show. A date that cannot be
  // split gives an empty text.
  if (dt.second == 0) return ui::CDateEdit::Format(d);
  return CBroOleDateTime(d).Format(L"%Y-%m-%d %H:%M:%S");
}

std::wstring DisplayText(const VARIANT& in) {
  com::Variant v = Deref(in);
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return {};
    case VT_BSTR: return v.to_wstring();
    // An amount is shown with two decimals: a CY of 125000 appears as 12,50.
    case VT_CY: return ui::CCurrencyEdit::Format(v.cyVal, 2);
    case VT_DATE: return DateText(v.date);
    case VT_R4:
    case VT_R8: {
      std::wstring s = v.to_wstring();
      // Numbers are shown with a decimal comma, 12.5 as 12,5.
      for (auto& c : s)
        if (c == L'.') c = L',';
      return s;
    }
    default: return v.to_wstring();
  }
}

// Accepts an optional sign and the digits 0 to 9, with blanks only around them: " -25 " gives -25,
// while "1 000", "12a", "-" and a blank text give nothing.
std::optional<int64_t> ParseInteger(std::wstring_view raw) {
  std::wstring t = Trim(raw);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) negative = t[i++] == L'-';
  if (i == t.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') return std::nullopt;
    // Stops before the next step could overflow: any v that passes can be multiplied by ten and
    // take a 9 and still fit in 64 bits.
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (t[i] - L'0');
  }
  return negative ? -v : v;
}

ui::CButton& CheckBox(CPtxDataExchange& dx, UINT id) {
  auto* b = dynamic_cast<ui::CButton*>(dx.PrepareCtrl(id));
  // A control of the wrong kind is a mistake in the calling code, so it throws and does not reach
  // the user's error list. ItemList and RadioGroup do the same.
  if (!b || !b->IsCheckBox())
    com::throw_error(E_INVALIDARG, dx.PrepareCtrl(id)->Describe() + L" is not a check box");
  return *b;
}

ui::CItemListWnd& ItemList(CPtxDataExchange& dx, UINT id) {
  auto* l = dynamic_cast<ui::CItemListWnd*>(dx.PrepareCtrl(id));
  if (!l) com::throw_error(E_INVALIDARG, dx.PrepareCtrl(id)->Describe() + L" has no items");
  return *l;
}

// Returns the group in the order that gives the buttons their indexes; firstId only has to name a
// radio button for the kind test to pass.
std::vector<ui::CButton*> RadioGroup(CPtxDataExchange& dx, UINT firstId) {
  auto* b = dynamic_cast<ui::CButton*>(dx.PrepareCtrl(firstId));
  if (!b || !b->IsRadioButton())
    com::throw_error(E_INVALIDARG, dx.PrepareCtrl(firstId)->Describe() + L" is not a radio button");
  return b->GetRadioGroup();
}

// -2 widened from a LONG is 0xFFFFFFFFFFFFFFFE and from a 32-bit unsigned 0x00000000FFFFFFFE; both
// become 0xFFFFFFFE.
uint32_t Low32(DWORD_PTR data) { return static_cast<uint32_t>(data); }

// The first item whose data is the ident; items compare on the low 32 bits,
// so that -2 given as a LONG or as a DWORD_PTR is the same item.
int FindIdent(const ui::CItemListWnd& list, LONG ident) {
  const auto& items = list.Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (Low32(items[i].data) == static_cast<uint32_t>(ident)) return static_cast<int>(i);
  return -1;
}

// The item data of the selection; empty when nothing or PTX_NO_IDENT is selected.
std::optional<LONG> SelectedIdent(const ui::CItemListWnd& list) {
  int sel = list.GetCurSel();
  if (sel < 0) return std::nullopt;
  LONG v = static_cast<LONG>(Low32(list.GetItemData(sel)));
  // The item that stands for an empty column counts as no choice, so the callers turn it into
  // VT_NULL.
  if (v == PTX_NO_IDENT) return std::nullopt;
  return v;
}

std::wstring Formatted(std::wstring_view message, const wchar_t* fallback,
                       std::initializer_list<varimo::MessageArg> args = {}) {
  // A caller's message is formatted as well, so it is a pattern and not plain text.
  std::wstring pattern = message.empty() ? std::wstring(fallback) : std::wstring(message);
  return varimo::format_message(pattern, std::span<const varimo::MessageArg>(args.begin(), args.size()), 4096);
}

// A control's content as a value of type vt; an error at the control when the
// text is not of that type.
std::optional<com::Variant> ReadAs(CPtxDataExchange& dx, UINT id, VARTYPE vt) {
  // There are three results to tell apart: no value at all means an error was added at the
  // control, VT_NULL means the control is empty, anything else is the value.
  CWnd* c = dx.PrepareCtrl(id);
  if (IsTyped(c)) {
    com::Variant v = c->GetValue();
    // As text an empty typed edit gives an empty string, as an empty text control does; for other
    // types it gives a null.
    if (v.is_null()) return vt == VT_BSTR ? com::Variant(L"") : com::Variant::null();
    if (vt == VT_BSTR) return com::Variant(c->GetWindowText());
    com::Variant r;
    if (FAILED(VariantChangeType(&r, &v, 0, vt))) {
      dx.AddError(id, dlgtext::kNotNumber, DISP_E_TYPEMISMATCH);
      return std::nullopt;
    }
    return r;
  }
  std::wstring text = c->GetWindowText();
  // Returned before any trimming, so the blanks the user typed are kept.
  if (vt == VT_BSTR) return com::Variant(text);
  if (Trim(text).empty()) return com::Variant::null();
  auto fail = [&](const wchar_t* message) -> std::optional<com::Variant> {
    dx.AddError(id, message, DISP_E_TYPEMISMATCH);
    return std::nullopt;
  };
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT: {
      auto n = ParseInteger(text);
      // The text must fit 32 bits first; the conversion below then refuses what the smaller type
      // cannot hold, such as 70000 for VT_I2 or -1 for VT_UI1.
      if (!n || *n < INT32_MIN || *n > INT32_MAX) return fail(dlgtext::kNotInteger);
      com::Variant r;
      com::Variant i4(static_cast<int32_t>(*n));
      if (vt == VT_I4) return i4;
      if (FAILED(VariantChangeType(&r, &i4, 0, vt))) return fail(dlgtext::kNotInteger);
      return r;
    }
    case VT_CY: {
      // Reads with four decimals, the full precision of a CY, although DisplayText shows two.
      auto cy = ui::CCurrencyEdit::Parse(text, 4);
      if (!cy) return fail(dlgtext::kNotAmount);
      return com::Variant(*cy);
    }
    case VT_DATE: {
      // The date edit's own notation is tried first, then the general conversion; only a text that
      // fails both is an error.
      if (auto d = ui::CDateEdit::Parse(text)) return com::Variant::from_date(*d);
      com::Variant r, s(text);
      if (FAILED(VariantChangeType(&r, &s, 0, VT_DATE))) return fail(dlgtext::kNotDate);
      return r;
    }
    default: {
      com::Variant r, s(Trim(text));
      if (FAILED(VariantChangeType(&r, &s, 0, vt))) return fail(dlgtext::kNotNumber);
      return r;
    }
  }
}

// Writes a column unless the control already has an error in this exchange.
bool Store(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
           const std::optional<com::Variant>& value) {
  // An earlier error at the control blocks the write even when this value is good. If
  // DV_MinMaxLong has refused 500, a DSX_Text after it leaves the column alone; called the other
  // way round, 500 is already stored.
  if (!value || dx.HasError(id)) return false;
  fields.Put(column, *value);
  return true;
}

bool IsEmptyCtrl(CWnd* c) {
  if (IsTyped(c)) return c->GetValue().is_null();
  // Must come before the item list test: in a combo with an edit the user may type a text that
  // matches no item, and that counts as a value.
  if (auto* combo = dynamic_cast<ui::CComboBox*>(c); combo && combo->HasEdit()) return Trim(c->GetWindowText()).empty();
  if (auto* list = dynamic_cast<ui::CItemListWnd*>(c)) return !SelectedIdent(*list);
  // A button always has a state, so a check box that is not ticked still passes DV_Required.
  if (dynamic_cast<ui::CButton*>(c)) return false;
  return Trim(c->GetWindowText()).empty();
}

}  // namespace

// ---- text ------------------------------------------------------------------------

void DLX_Text(CPtxDataExchange& dx, UINT id, const VARIANT& value) {
  CWnd* c = dx.PrepareCtrl(id);
  com::Variant v = Deref(value);
  if (IsTyped(c)) {
    if (v.is_empty_or_null()) {
      // A null goes to the edit unconverted and clears it.
      c->SetValue(v);
      return;
    }
    com::Variant typed = Convert(v, TypedVt(c));
    // The value came from the program or the record, not from typing, so a refusal throws and adds
    // no error entry.
    if (!c->SetValue(typed)) com::throw_error(DISP_E_TYPEMISMATCH, c->Describe() + L" does not take the value");
    return;
  }
  c->SetWindowText(DisplayText(v));
}

void DLX_Text(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column) {
  DLX_Text(dx, id, fields.Get(column));
}

// The short forms wrap their argument in a Variant, so the rules for display stay in the VARIANT
// form above.
void DLX_Text(CPtxDataExchange& dx, UINT id, std::wstring_view text) { DLX_Text(dx, id, com::Variant(text)); }
void DLX_Text(CPtxDataExchange& dx, UINT id, const wchar_t* text) { DLX_Text(dx, id, com::Variant(text)); }
void DLX_Text(CPtxDataExchange& dx, UINT id, CY amount) { DLX_Text(dx, id, com::Variant(amount)); }
void DLX_Text(CPtxDataExchange& dx, UINT id, LONG number) { DLX_Text(dx, id, com::Variant(static_cast<int32_t>(number))); }

bool DSX_Text(CPtxDataExchange& dx, UINT id, com::Variant& value, VARTYPE vt) {
  auto v = ReadAs(dx, id, vt);
  if (!v) return false;
  // An empty control counts as read: value becomes VT_NULL, or a string when vt is VT_BSTR, and
  // the result is true.
  value = *v;
  return true;
}

bool DSX_Text(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column, VARTYPE vt) {
  return Store(dx, id, fields, column, ReadAs(dx, id, vt));
}

bool DSX_Text(CPtxDataExchange& dx, UINT id, std::wstring& text) {
  text = dx.PrepareCtrl(id)->GetWindowText();
  // Takes the text as it stands; nothing is converted, so nothing can be refused.
  return true;
}

bool DSX_Text(CPtxDataExchange& dx, UINT id, CY& amount) {
  auto v = ReadAs(dx, id, VT_CY);
  // False covers both an empty control and a bad text; HasError(id) tells them apart, since only
  // the bad text adds an error. The LONG and DATE forms work the same way.
  if (!v || v->is_null()) return false;
  amount = v->cyVal;
  return true;
}

bool DSX_Text(CPtxDataExchange& dx, UINT id, LONG& number) {
  auto v = ReadAs(dx, id, VT_I4);
  if (!v || v->is_null()) return false;
  number = v->lVal;
  return true;
}

bool DSX_Text(CPtxDataExchange& dx, UINT id, DATE& date) {
  auto v = ReadAs(dx, id, VT_DATE);
  if (!v || v->is_null()) return false;
  date = v->date;
  return true;
}

// ---- check boxes and radio buttons -----------------------------------------------------

void DLX_Check(CPtxDataExchange& dx, UINT id, const VARIANT& value) {
  ui::CButton& b = CheckBox(dx, id);
  com::Variant v = Deref(value);
  if (v.is_empty_or_null()) {
    b.SetCheck(b.IsThreeState() ? BST_INDETERMINATE : BST_UNCHECKED);
    return;
  }
  // Conversion to VT_BOOL makes any non-zero number true, so a column holding 2 ticks the box.
  b.SetCheck(Convert(v, VT_BOOL).boolVal ? BST_CHECKED : BST_UNCHECKED);
}

void DLX_Check(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column) {
  DLX_Check(dx, id, fields.Get(column));
}

void DLX_Check(CPtxDataExchange& dx, UINT id, bool checked) { CheckBox(dx, id).SetCheck(checked ? 1 : 0); }

bool DSX_Check(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column, VARTYPE vt) {
  int state = CheckBox(dx, id).GetCheck();
  if (state == BST_INDETERMINATE) return Store(dx, id, fields, column, com::Variant::null());
  if (vt == VT_BOOL) return Store(dx, id, fields, column, com::Variant(state == BST_CHECKED));
  // Starts from the number 1 or 0 and not from a VT_BOOL, because VARIANT_TRUE is -1 and would
  // reach a number column as -1.
  return Store(dx, id, fields, column, Convert(com::Variant(static_cast<int32_t>(state == BST_CHECKED)), vt));
}

bool DSX_Check(CPtxDataExchange& dx, UINT id, bool& checked) {
  // An indeterminate box reads as false here, while the column form stores a null for it.
  checked = CheckBox(dx, id).GetCheck() == BST_CHECKED;
  return true;
}

void DLX_Radio(CPtxDataExchange& dx, UINT firstId, LONG index) {
  auto group = RadioGroup(dx, firstId);
  // Sets each button of the group, not just the chosen one, so an index of -1 or past the end
  // clears them all.
  for (size_t i = 0; i < group.size(); ++i)
    group[i]->SetCheck(static_cast<LONG>(i) == index ? BST_CHECKED : BST_UNCHECKED);
}

void DLX_Radio(CPtxDataExchange& dx, UINT firstId, const CPtxFields& fields, std::wstring_view column) {
  com::Variant v = fields.Get(column);
  DLX_Radio(dx, firstId, v.is_empty_or_null() ? -1 : Convert(v, VT_I4).lVal);
}

bool DSX_Radio(CPtxDataExchange& dx, UINT firstId, LONG& index) {
  auto group = RadioGroup(dx, firstId);
  // Set before the loop, so a group with no choice gives -1; if several buttons were checked, the
  // last would win.
  index = -1;
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i]->GetCheck() == BST_CHECKED) index = static_cast<LONG>(i);
  return true;
}

bool DSX_Radio(CPtxDataExchange& dx, UINT firstId, const CPtxFields& fields, std::wstring_view column, VARTYPE vt) {
  LONG index;
  DSX_Radio(dx, firstId, index);
  // No choice is stored as -1 and not as a null, and DLX_Radio reads it back as none chosen. The
  // type vt must be able to hold -1, or Convert throws.
  return Store(dx, firstId, fields, column, Convert(com::Variant(static_cast<int32_t>(index)), vt));
}

// ---- combo and list boxes ------------------------------------------------------------

void DLX_CBIdent(CPtxDataExchange& dx, UINT id, LONG ident) {
  ui::CItemListWnd& list = ItemList(dx, id);
  // FindIdent gives -1 for an unknown ident, which clears the selection instead of leaving the
  // previous one.
  list.SetCurSel(FindIdent(list, ident));
}

void DLX_CBIdent(CPtxDataExchange& dx, UINT id, const VARIANT& value) {
  com::Variant v = Deref(value);
  DLX_CBIdent(dx, id, v.is_empty_or_null() ? PTX_NO_IDENT : Convert(v, VT_I4).lVal);
}

void DLX_CBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column) {
  DLX_CBIdent(dx, id, fields.Get(column));
}

bool DSX_CBIdent(CPtxDataExchange& dx, UINT id, com::Variant& value, VARTYPE vt) {
  auto ident = SelectedIdent(ItemList(dx, id));
  // No choice is a valid result, a null, so this form returns true. The ident must fit vt: 70000
  // read as VT_I2 makes Convert throw.
  value = ident ? Convert(com::Variant(static_cast<int32_t>(*ident)), vt) : com::Variant::null();
  return true;
}

bool DSX_CBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column, VARTYPE vt) {
  com::Variant v;
  DSX_CBIdent(dx, id, v, vt);
  return Store(dx, id, fields, column, v);
}

bool DSX_CBIdent(CPtxDataExchange& dx, UINT id, LONG& ident) {
  ui::CItemListWnd& list = ItemList(dx, id);
  int sel = list.GetCurSel();
  if (sel < 0) return false;
  // Does not go through SelectedIdent, so unlike the forms above it returns PTX_NO_IDENT as it is;
  // the caller has to test for it.
  ident = static_cast<LONG>(Low32(list.GetItemData(sel)));
  return true;
}

void DLX_CBIndex(CPtxDataExchange& dx, UINT id, int index) { ItemList(dx, id).SetCurSel(index); }

void DLX_CBIndex(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column) {
  com::Variant v = fields.Get(column);
  DLX_CBIndex(dx, id, v.is_empty_or_null() ? -1 : Convert(v, VT_I4).lVal);
}

void DLX_LBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column) {
  // Combo and list boxes are both reached as CItemListWnd, so the combo routine serves here
  // unchanged.
  DLX_CBIdent(dx, id, fields, column);
}

bool DSX_LBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column, VARTYPE vt) {
  return DSX_CBIdent(dx, id, fields, column, vt);
}

void DLX_CB_Zus(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
                int notFoundIndex) {
  ui::CItemListWnd& list = ItemList(dx, id);
  com::Variant v = fields.Get(column);
  int index = -1;
  if (!v.is_empty_or_null()) {
    // Only the first four characters count, and there must be four. "0110" becomes 110 and finds
    // the item with that data; "110" is too short and ends at notFoundIndex, as a null column
    // does.
    std::wstring code = Trim(DisplayText(v)).substr(0, 4);
    if (auto n = ParseInteger(code); n && code.size() == 4) index = FindIdent(list, static_cast<LONG>(*n));
  }
  list.SetCurSel(index >= 0 ? index : notFoundIndex);
}

bool DSX_CB_Zus(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column) {
  auto ident = SelectedIdent(ItemList(dx, id));
  if (!ident) return Store(dx, id, fields, column, com::Variant::null());
  wchar_t code[16];
  // Puts back the leading zeros that the item data lost: 110 is written as "0110", the form
  // DLX_CB_Zus needs to find it again. The buffer has room for any 32-bit number with its sign.
  std::swprintf(code, 16, L"%04d", static_cast<int>(*ident));
  return Store(dx, id, fields, column, com::Variant(code));
}

// ---- checks ------------------------------------------------------------------------

bool DV_Required(CPtxDataExchange& dx, UINT id, std::wstring_view message) {
  // Found before the direction is tested, so a wrong id throws on loading too and not only at the
  // first save.
  CWnd* c = dx.PrepareCtrl(id);
  if (!dx.IsSaving() || !IsEmptyCtrl(c)) return true;
  dx.AddError(id, message.empty() ? dlgtext::kRequired : message);
  return false;
}

bool DV_MinMaxLong(CPtxDataExchange& dx, UINT id, LONG min, LONG max, std::wstring_view message) {
  if (!dx.IsSaving()) return true;
  auto v = ReadAs(dx, id, VT_I4);
  // No error is added here, because ReadAs has already reported the text. DV_NonNegativeCy and
  // DV_DateOrder rely on this as well.
  if (!v) return false;
  // Both bounds are allowed values. The check reads the control, not the column, so it can run
  // before the value is stored.
  if (v->is_null() || (v->lVal >= min && v->lVal <= max)) return true;
  dx.AddError(id, Formatted(message, dlgtext::kOutOfRange, {min, max}));
  return false;
}

bool DLV_MaxChars(CPtxDataExchange& dx, UINT id, UINT n, std::wstring_view message) {
  CWnd* c = dx.PrepareCtrl(id);
  if (dx.IsLoading()) {
    if (auto* edit = dynamic_cast<ui::CEdit*>(c)) edit->SetLimitText(n);
    else if (auto* combo = dynamic_cast<ui::CComboBox*>(c)) combo->LimitText(n);
    else com::throw_error(E_INVALIDARG, c->Describe() + L" takes no typed text");
    return true;
  }
  // With n of 0 any length passes on saving. The length is counted on the text as typed,
  // surrounding blanks included.
  if (n == 0 || c->GetWindowText().size() <= n) return true;
  dx.AddError(id, Formatted(message, dlgtext::kTooLong, {n}));
  return false;
}

bool DV_NonNegativeCy(CPtxDataExchange& dx, UINT id, std::wstring_view message) {
  if (!dx.IsSaving()) return true;
  auto v = ReadAs(dx, id, VT_CY);
  if (!v) return false;
  // The scaled integer has the sign of the amount, so no conversion is needed.
  if (v->is_null() || v->cyVal.int64 >= 0) return true;
  dx.AddError(id, message.empty() ? dlgtext::kNegativeAmount : message);
  return false;
}

bool DV_DateOrder(CPtxDataExchange& dx, UINT fromId, UINT toId, std::wstring_view message) {
  if (!dx.IsSaving()) return true;
  auto from = ReadAs(dx, fromId, VT_DATE);
  // Both controls are read before either result is tested, so two bad dates are reported in one
  // pass.
  auto to = ReadAs(dx, toId, VT_DATE);
  if (!from || !to) return false;
  // The time of day counts: 45000.75 against 45000.25 fails although the day is the same.
  if (from->is_null() || to->is_null() || from->date <= to->date) return true;
  dx.AddError(fromId, message.empty() ? dlgtext::kDateOrder : message);
  return false;
}
