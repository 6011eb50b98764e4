#include "platform/ui/controls.h"
#include "platform/ui/menu.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

std::wstring Quote(std::wstring_view text) { return L"\"" + std::wstring(text) + L"\""; }

// Sort key of a text as Polish users expect it: case-insensitive, and each
// letter with a diacritic right after its base letter (a ą b c ć ... z ź ż).
std::wstring CollationKey(std::wstring_view text) {
  std::wstring folded = FoldCase(text), key;
  for (wchar_t c : folded) {
    unsigned w = static_cast<unsigned>(c) * 4;
    switch (c) {
      case 0x105: w = L'a' * 4 + 1; break;
      case 0x107: w = L'c' * 4 + 1; break;
      case 0x119: w = L'e' * 4 + 1; break;
      case 0x142: w = L'l' * 4 + 1; break;
      case 0x144: w = L'n' * 4 + 1; break;
      case 0xF3: w = L'o' * 4 + 1; break;
      case 0x15B: w = L's' * 4 + 1; break;
      case 0x17A: w = L'z' * 4 + 1; break;
      case 0x17C: w = L'z' * 4 + 2; break;
      default: break;
    }
    key += static_cast<wchar_t>(w);
  }
  return key;
}

std::wstring Trim(std::wstring_view t) {
  auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == 0xA0; };
  size_t b = 0, e = t.size();
  while (b < e && space(t[b])) ++b;
  while (e > b && space(t[e - 1])) --e;
  return std::wstring(t.substr(b, e - b));
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kOleEpoch = -25569;  // 1899-12-30 in days since 1970-01-01

// Reads digits at t[i...]; false when there are none or too many.
bool ReadNumber(std::wstring_view t, size_t& i, int maxDigits, int64_t& out) {
  size_t start = i;
  out = 0;
  while (i < t.size() && IsDigit(t[i])) {
    if (static_cast<int>(i - start) >= maxDigits) return false;
    out = out * 10 + (t[i] - L'0');
    ++i;
  }
  return i > start;
}

}  // namespace

// ---- UserTarget -----------------------------------------------------------

std::wstring UserTarget::UserType(std::wstring_view) { return L"it does not take typed text"; }
std::wstring UserTarget::UserChoose(std::wstring_view) { return L"it has no items to choose from"; }
std::wstring UserTarget::UserChooseIndex(int) { return L"it has no items to choose from"; }
std::wstring UserTarget::UserClick() { return L"it cannot be pressed"; }
std::wstring UserTarget::UserTick(int) { return L"it is not a check box"; }
std::wstring UserTarget::UserPickRow(int) { return L"it has no rows"; }
std::wstring UserTarget::UserArrows(int) { return L"it is not a spin control"; }
std::wstring UserTarget::UserEditCell(int, int, std::wstring_view) { return L"its cells cannot be edited"; }
std::wstring UserTarget::UserSortColumn(int) { return L"it has no columns to sort by"; }
std::wstring UserTarget::UserRightClick(int row) {
  auto* wnd = dynamic_cast<CWnd*>(this);
  if (!wnd) return L"it cannot be clicked";
  if (row >= 0) {
    std::wstring refused = UserPickRow(row);
    if (!refused.empty()) return refused;
  }
  wnd->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd->GetSafeHwnd()), 0);
  return {};
}

// ---- CEdit ----------------------------------------------------------------

void CEdit::OnCreate() {
  if (style_ & ES_READONLY) CWnd::SetReadOnly(TRUE);
}

void CEdit::TakeStateFrom(const CWnd& other) {
  CWnd::TakeStateFrom(other);
  if (auto* e = dynamic_cast<const CEdit*>(&other)) limit_ = e->limit_;
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
  return CWnd::SetReadOnly(readOnly);
}

void CEdit::SetSel(int start, int end, BOOL) {
  const size_t size = GetWindowText().size();
  auto at = [&](int i) { return i < 0 || static_cast<size_t>(i) >= size ? std::wstring::npos : static_cast<size_t>(i); };
  selStart_ = at(start);
  selEnd_ = at(end);
  if (selStart_ != std::wstring::npos && selEnd_ != std::wstring::npos && selEnd_ < selStart_)
    std::swap(selStart_, selEnd_);
}

void CEdit::GetSel(int& start, int& end) const {
  const size_t size = GetWindowText().size();
  start = static_cast<int>(std::min(selStart_, size));
  end = static_cast<int>(std::min(selEnd_, size));
}

void CEdit::ReplaceSel(std::wstring_view text, BOOL) {
  std::wstring all = GetWindowText();
  int start = 0, end = 0;
  GetSel(start, end);
  all.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  SetWindowText(all);
  const int caret = start + static_cast<int>(text.size());
  SetSel(caret, caret);
}

void CEdit::SetWindowText(std::wstring_view text) {
  CWnd::SetWindowText(text);
  selStart_ = selEnd_ = std::wstring::npos;
}

LRESULT CEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_REPLACESEL:
      ReplaceSel(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"", static_cast<BOOL>(wParam));
      return 0;
    case EM_LIMITTEXT:
      limit_ = static_cast<UINT>(wParam);
      return 0;
    case EM_SETREADONLY:
      return SetReadOnly(wParam != 0);
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

std::wstring CEdit::CheckTyped(std::wstring_view text) const {
  if (limit_ && text.size() > limit_)
    return L"the text of " + std::to_wstring(text.size()) + L" characters is longer than its limit of " +
           std::to_wstring(limit_);
  if (!(style_ & ES_MULTILINE) && GetKind() != Kind::RichEdit && text.find_first_of(L"\r\n") != text.npos)
    return L"it is a single-line edit and the text has a line break";
  return {};
}

std::wstring CEdit::UserType(std::wstring_view text) {
  std::wstring why = CheckTyped(text);
  if (!why.empty()) return why;
  SetFocus();
  SetWindowText(text);
  NotifyParent(EN_CHANGE);
  return {};
}

// ---- CDateEdit --------------------------------------------------------------

std::optional<DATE> CDateEdit::Parse(std::wstring_view raw) {
  std::wstring t = Trim(raw);
  size_t i = 0;
  int64_t a, b, c;
  int64_t y, m, d;
  if (!ReadNumber(t, i, 4, a)) return std::nullopt;
  if (i < t.size() && t[i] == L'-' && i == 4) {
    ++i;
    if (!ReadNumber(t, i, 2, b) || i >= t.size() || t[i] != L'-') return std::nullopt;
    ++i;
    if (!ReadNumber(t, i, 2, c)) return std::nullopt;
    y = a, m = b, d = c;
  } else if (i < t.size() && t[i] == L'.' && i <= 2) {
    ++i;
    if (!ReadNumber(t, i, 2, b) || i >= t.size() || t[i] != L'.') return std::nullopt;
    ++i;
    size_t ys = i;
    if (!ReadNumber(t, i, 4, c) || i - ys != 4) return std::nullopt;
    d = a, m = b, y = c;
  } else {
    return std::nullopt;
  }
  if (i != t.size() || y < 100 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  int yy, mm, dd;
  CivilFromDays(days, yy, mm, dd);
  if (dd != d || mm != m) return std::nullopt;  // 31 April and the like
  return static_cast<DATE>(days - kOleEpoch);
}

std::wstring CDateEdit::Format(DATE date) {
  int y, m, d;
  CivilFromDays(static_cast<int64_t>(std::trunc(date)) + kOleEpoch, y, m, d);
  wchar_t buf[32];
  swprintf(buf, 32, L"%04d-%02d-%02d", y, m, d);
  return buf;
}

void CDateEdit::SetDate(DATE date) { date_ = std::trunc(date); }
void CDateEdit::SetNull() { date_.reset(); }

BOOL CDateEdit::GetDate(DATE& out) const {
  if (!date_) return FALSE;
  out = *date_;
  return TRUE;
}

void CDateEdit::SetWindowText(std::wstring_view text) { date_ = Parse(text); }

std::wstring CDateEdit::GetWindowText() const { return date_ ? Format(*date_) : std::wstring(); }

com::Variant CDateEdit::GetValue() const { return date_ ? com::Variant::from_date(*date_) : com::Variant::null(); }

bool CDateEdit::SetValue(const VARIANT& v) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return SetNull(), true;
  if (v.vt == VT_DATE) return SetDate(v.date), true;
  return false;
}

std::wstring CDateEdit::CheckTyped(std::wstring_view text) const {
  std::wstring why = CEdit::CheckTyped(text);
  if (!why.empty()) return why;
  if (!Trim(text).empty() && !Parse(text)) return Quote(text) + L" is not a date (YYYY-MM-DD or D.M.YYYY)";
  return {};
}

// ---- CCurrencyEdit --------------------------------------------------------

std::optional<CY> CCurrencyEdit::Parse(std::wstring_view raw, int decimals) {
  std::wstring t;
  for (wchar_t c : raw)
    if (c != L' ' && c != 0xA0 && c != 0x202F) t += c;
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) negative = t[i++] == L'-';
  int64_t units = 0;
  size_t start = i;
  while (i < t.size() && IsDigit(t[i])) {
    if (units > 922337203685477ll / 10) return std::nullopt;
    units = units * 10 + (t[i++] - L'0');
  }
  size_t intDigits = i - start;
  int64_t frac = 0;
  int fracDigits = 0;
  if (i < t.size() && (t[i] == L',' || t[i] == L'.')) {
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      if (++fracDigits > std::min(decimals, 4)) return std::nullopt;
      frac = frac * 10 + (t[i++] - L'0');
    }
  }
  if (i != t.size() || (intDigits == 0 && fracDigits == 0)) return std::nullopt;
  if (units > 922337203685477ll) return std::nullopt;
  for (int k = fracDigits; k < 4; ++k) frac *= 10;
  int64_t v = units * CY_SCALE + frac;
  return CY{negative ? -v : v};
}

std::wstring CCurrencyEdit::Format(CY amount, int decimals) {
  decimals = std::clamp(decimals, 0, 4);
  int64_t scale = 1;
  for (int k = decimals; k < 4; ++k) scale *= 10;
  const bool negative = amount.int64 < 0;
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(amount.int64) : static_cast<uint64_t>(amount.int64);
  uint64_t q = mag / static_cast<uint64_t>(scale);
  if ((mag % static_cast<uint64_t>(scale)) * 2 >= static_cast<uint64_t>(scale)) ++q;  // half away from zero
  uint64_t unit = 1;
  for (int k = 0; k < decimals; ++k) unit *= 10;
  std::wstring s = (negative && q ? L"-" : L"") + std::to_wstring(q / unit);
  if (decimals) {
    std::wstring f = std::to_wstring(q % unit);
    s += L"," + std::wstring(decimals - f.size(), L'0') + f;
  }
  return s;
}

void CCurrencyEdit::SetAmount(CY amount) { amount_ = amount; }
void CCurrencyEdit::SetNull() { amount_.reset(); }
void CCurrencyEdit::SetDecimals(int decimals) { decimals_ = std::clamp(decimals, 0, 4); }

BOOL CCurrencyEdit::GetAmount(CY& out) const {
  if (!amount_) return FALSE;
  out = *amount_;
  return TRUE;
}

std::wstring_view CCurrencyEdit::Unsuffixed(std::wstring_view text) const {
  if (suffix_.empty()) return text;
  while (!text.empty() && (text.back() == L' ' || text.back() == 0xA0)) text.remove_suffix(1);
  if (text.ends_with(suffix_)) text.remove_suffix(suffix_.size());
  return text;
}

void CCurrencyEdit::SetWindowText(std::wstring_view text) { amount_ = Parse(Unsuffixed(text)); }

std::wstring CCurrencyEdit::GetWindowText() const {
  if (!amount_) return {};
  return suffix_.empty() ? Format(*amount_, decimals_) : Format(*amount_, decimals_) + L" " + suffix_;
}

com::Variant CCurrencyEdit::GetValue() const { return amount_ ? com::Variant(*amount_) : com::Variant::null(); }

bool CCurrencyEdit::SetValue(const VARIANT& v) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return SetNull(), true;
  if (v.vt == VT_CY) return SetAmount(v.cyVal), true;
  return false;
}

std::wstring CCurrencyEdit::CheckTyped(std::wstring_view text) const {
  std::wstring why = CEdit::CheckTyped(text);
  if (!why.empty()) return why;
  const std::wstring_view bare = Unsuffixed(text);
  if (!Trim(bare).empty() && !Parse(bare, decimals_))
    return Quote(text) + L" is not an amount with at most " + std::to_wstring(decimals_) + L" decimals";
  return {};
}

// ---- CTimeEdit --------------------------------------------------------------

std::optional<LONG> CTimeEdit::Parse(std::wstring_view raw) {
  std::wstring t = Trim(raw);
  size_t i = 0;
  int64_t h, m;
  if (!ReadNumber(t, i, 6, h) || i >= t.size() || t[i] != L':') return std::nullopt;
  ++i;
  size_t ms = i;
  if (!ReadNumber(t, i, 2, m) || i - ms != 2 || i != t.size() || m > 59) return std::nullopt;
  return static_cast<LONG>(h * 60 + m);
}

std::wstring CTimeEdit::Format(LONG minutes) {
  const bool negative = minutes < 0;
  int64_t v = negative ? -static_cast<int64_t>(minutes) : minutes;
  std::wstring mm = std::to_wstring(v % 60);
  return (negative ? L"-" : L"") + std::to_wstring(v / 60) + L":" + (mm.size() < 2 ? L"0" : L"") + mm;
}

void CTimeEdit::SetTime(LONG minutes) { minutes_ = minutes; }
void CTimeEdit::SetNull() { minutes_.reset(); }

BOOL CTimeEdit::GetTime(LONG& minutes) const {
  if (!minutes_) return FALSE;
  minutes = *minutes_;
  return TRUE;
}

void CTimeEdit::SetWindowText(std::wstring_view text) { minutes_ = Parse(text); }

std::wstring CTimeEdit::GetWindowText() const { return minutes_ ? Format(*minutes_) : std::wstring(); }

com::Variant CTimeEdit::GetValue() const { return minutes_ ? com::Variant(static_cast<int32_t>(*minutes_)) : com::Variant::null(); }

bool CTimeEdit::SetValue(const VARIANT& v) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return SetNull(), true;
  if (v.vt == VT_I4) return SetTime(v.lVal), true;
  return false;
}

std::wstring CTimeEdit::CheckTyped(std::wstring_view text) const {
  std::wstring why = CEdit::CheckTyped(text);
  if (!why.empty()) return why;
  if (!Trim(text).empty() && !Parse(text)) return Quote(text) + L" is not a time (H:MM)";
  return {};
}

// ---- CButton ----------------------------------------------------------------

std::wstring CButton::KindName() const {
  if (IsRadioButton()) return L"radio button";
  if (IsThreeState()) return L"three-state check box";
  if (IsCheckBox()) return L"check box";
  if (GetButtonType() == BS_GROUPBOX) return L"group box";
  return L"button";
}

bool CButton::IsPushButton() const { return !IsCheckBox() && !IsRadioButton() && GetButtonType() != BS_GROUPBOX; }

bool CButton::IsCheckBox() const {
  DWORD t = GetButtonType();
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}

bool CButton::IsThreeState() const { return GetButtonType() == BS_3STATE || GetButtonType() == BS_AUTO3STATE; }

bool CButton::IsRadioButton() const {
  return GetButtonType() == BS_RADIOBUTTON || GetButtonType() == BS_AUTORADIOBUTTON;
}

bool CButton::IsAuto() const {
  DWORD t = GetButtonType();
  return t == BS_AUTOCHECKBOX || t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
}

void CButton::SetCheck(int state) {
  if (state == BST_INDETERMINATE && !IsThreeState()) state = BST_CHECKED;
  check_ = std::clamp(state, BST_UNCHECKED, BST_INDETERMINATE);
}

std::vector<CButton*> CButton::GetRadioGroup() const {
  std::vector<CButton*> group;
  if (!IsRadioButton() || !GetParent()) return group;
  const auto& sib = GetParent()->GetChildren();
  auto radio = [](CWnd* w) {
    auto* b = dynamic_cast<CButton*>(w);
    return b && b->IsRadioButton() ? b : nullptr;
  };
  size_t i = std::find(sib.begin(), sib.end(), this) - sib.begin();
  if (i == sib.size()) return group;
  size_t first = i;
  while (first > 0 && !(sib[first]->GetStyle() & WS_GROUP) && radio(sib[first - 1])) --first;
  for (size_t k = first; k < sib.size(); ++k) {
    CButton* b = radio(sib[k]);
    if (!b || (k > first && (b->GetStyle() & WS_GROUP))) break;
    group.push_back(b);
  }
  return group;
}

LRESULT CButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK: return check_;
    case BM_SETCHECK: SetCheck(static_cast<int>(wParam)); return 0;
    case BM_CLICK: UserClick(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

com::Variant CButton::GetValue() const { return com::Variant(static_cast<int32_t>(check_)); }

bool CButton::SetValue(const VARIANT& v) {
  if (v.vt == VT_I4) return SetCheck(v.lVal), true;
  if (v.vt == VT_I2) return SetCheck(v.iVal), true;
  if (v.vt == VT_BOOL) return SetCheck(v.boolVal ? BST_CHECKED : BST_UNCHECKED), true;
  return false;
}

std::wstring CButton::UserClick() {
  if (GetButtonType() == BS_GROUPBOX) return L"it is a group box";
  SetFocus();
  if (IsAuto()) {
    if (IsRadioButton()) {
      for (CButton* b : GetRadioGroup()) b->check_ = b == this ? BST_CHECKED : BST_UNCHECKED;
    } else if (IsThreeState()) {
      check_ = (check_ + 1) % 3;
    } else {
      check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
  }
  NotifyParent(BN_CLICKED);
  return {};
}

std::wstring CButton::UserTick(int state) {
  if (IsRadioButton()) return L"it is a radio button: choose it instead";
  if (!IsCheckBox()) return L"it is not a check box";
  if (state == BST_INDETERMINATE && !IsThreeState()) return L"it is not a three-state check box";
  for (int clicks = 0; clicks < 3 && check_ != state; ++clicks) {
    int before = check_;
    UserClick();
    if (check_ == before) return L"its state did not change when clicked";
  }
  if (check_ != state) return L"it did not reach the state " + std::to_wstring(state);
  return {};
}

// ---- CItemListWnd -----------------------------------------------------------

std::wstring CItemListWnd::ItemsText() const {
  if (items_.empty()) return L"no items";
  std::wstring s = L"items: ";
  for (size_t i = 0; i < items_.size() && i < 20; ++i) s += (i ? L", " : L"") + Quote(items_[i].text);
  if (items_.size() > 20) s += L", ...";
  return s;
}

int CItemListWnd::AddString(std::wstring_view text) {
  int index = GetCount();
  if (Sorted()) {
    std::wstring key = CollationKey(text);
    index = 0;
    while (index < GetCount() && CollationKey(items_[index].text) <= key) ++index;
  }
  return InsertString(index, text);
}

int CItemListWnd::InsertString(int index, std::wstring_view text) {
  if (index == -1) index = GetCount();
  if (index < 0 || index > GetCount()) return CB_ERR;
  items_.insert(items_.begin() + index, Item{std::wstring(text)});
  if (cur_ >= index) ++cur_;
  return index;
}

int CItemListWnd::DeleteString(UINT index) {
  if (index >= items_.size()) return CB_ERR;
  items_.erase(items_.begin() + index);
  if (cur_ == static_cast<int>(index)) {
    cur_ = -1;
    OnSelect(-1);
  } else if (cur_ > static_cast<int>(index)) {
    --cur_;
  }
  return GetCount();
}

void CItemListWnd::ResetContent() {
  items_.clear();
  cur_ = -1;
  OnSelect(-1);
}

LRESULT CItemListWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CB_SETCURSEL) return SetCurSel(static_cast<int>(static_cast<LPARAM>(wParam)));
  return CWnd::WindowProc(msg, wParam, lParam);
}

int CItemListWnd::SetCurSel(int index) {
  if (index < 0 || index >= GetCount()) {
    cur_ = -1;
    OnSelect(-1);
    return CB_ERR;
  }
  cur_ = index;
  OnSelect(index);
  return index;
}

void CItemListWnd::OnSelect(int) {}

int CItemListWnd::GetLBText(int index, std::wstring& text) const {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  text = items_[index].text;
  return static_cast<int>(text.size());
}

std::wstring CItemListWnd::GetLBText(int index) const {
  std::wstring t;
  GetLBText(index, t);
  return t;
}

int CItemListWnd::GetLBTextLen(int index) const {
  return index < 0 || index >= GetCount() ? CB_ERR : static_cast<int>(items_[index].text.size());
}

int CItemListWnd::SetItemData(int index, DWORD_PTR data) {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  items_[index].data = data;
  return 0;
}

DWORD_PTR CItemListWnd::GetItemData(int index) const {
  if (index < 0 || index >= GetCount()) return static_cast<DWORD_PTR>(CB_ERR);
  return items_[index].data;
}

int CItemListWnd::FindString(int start, std::wstring_view prefix) const {
  const int n = GetCount();
  std::wstring key = FoldCase(prefix);
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    if (FoldCase(items_[i].text).compare(0, key.size(), key) == 0) return i;
  }
  return CB_ERR;
}

int CItemListWnd::FindStringExact(int start, std::wstring_view text) const {
  const int n = GetCount();
  std::wstring key = FoldCase(text);
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    if (FoldCase(items_[i].text) == key) return i;
  }
  return CB_ERR;
}

int CItemListWnd::SelectString(int start, std::wstring_view prefix) {
  int i = FindString(start, prefix);
  return i == CB_ERR ? CB_ERR : SetCurSel(i);
}

int CItemListWnd::FindItemData(DWORD_PTR data) const {
  for (int i = 0; i < GetCount(); ++i)
    if (items_[i].data == data) return i;
  return CB_ERR;
}

int CItemListWnd::SelectItemData(DWORD_PTR data) {
  int i = FindItemData(data);
  return i == CB_ERR ? CB_ERR : SetCurSel(i);
}

com::Variant CItemListWnd::GetValue() const {
  if (cur_ < 0) return com::Variant::null();
  return com::Variant(static_cast<int32_t>(static_cast<uint32_t>(items_[cur_].data)));
}

bool CItemListWnd::SetValue(const VARIANT& v) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return SetCurSel(-1), true;
  if (v.vt == VT_I4) return SelectItemData(static_cast<DWORD_PTR>(static_cast<uint32_t>(v.lVal))) != CB_ERR;
  if (v.vt == VT_I2) return SelectItemData(static_cast<DWORD_PTR>(static_cast<uint32_t>(v.iVal))) != CB_ERR;
  return false;
}

std::wstring CItemListWnd::UserChoose(std::wstring_view text) {
  int i = FindStringExact(-1, text);
  if (i == CB_ERR) return L"it has no item " + Quote(text) + L" (" + ItemsText() + L")";
  return UserChooseIndex(i);
}

std::wstring CItemListWnd::UserChooseIndex(int index) {
  if (index < 0 || index >= GetCount())
    return L"it has no item at index " + std::to_wstring(index) + L" (" + std::to_wstring(GetCount()) + L" items)";
  SetFocus();
  cur_ = index;
  OnSelect(index);
  NotifyParent(SelChangeCode());
  return {};
}

// ---- CComboBox, CListBox, hyperlinks ---------------------------------------------

bool CComboBox::HasEdit() const {
  DWORD t = style_ & 0x3;
  return t == CBS_DROPDOWN || t == CBS_SIMPLE;
}

void CComboBox::SetWindowText(std::wstring_view text) {
  if (HasEdit()) {
    text_ = std::wstring(text);
  } else {
    int i = FindStringExact(-1, text);
    cur_ = i;
  }
}

std::wstring CComboBox::GetWindowText() const {
  if (HasEdit()) return text_;
  return cur_ >= 0 ? items_[cur_].text : std::wstring();
}

void CComboBox::OnSelect(int index) {
  if (HasEdit()) text_ = index >= 0 ? items_[index].text : std::wstring();
}

std::wstring CComboBox::UserType(std::wstring_view text) {
  if (!HasEdit()) return L"it is a drop-down list: choose an item instead (" + ItemsText() + L")";
  if (limit_ && text.size() > limit_)
    return L"the text of " + std::to_wstring(text.size()) + L" characters is longer than its limit of " +
           std::to_wstring(limit_);
  SetFocus();
  text_ = std::wstring(text);
  cur_ = FindStringExact(-1, text);
  NotifyParent(CBN_EDITCHANGE);
  return {};
}

void CListBox::OnSelect(int index) {
  if (!IsMultiSelect())
    for (int i = 0; i < GetCount(); ++i) items_[i].selected = i == index;
  else if (index >= 0)
    items_[index].selected = true;
}

int CListBox::SetSel(int index, BOOL select) {
  if (index == -1) {
    for (auto& it : items_) it.selected = select != FALSE;
    return 0;
  }
  if (index < 0 || index >= GetCount()) return LB_ERR;
  if (!IsMultiSelect()) return select ? SetCurSel(index) : (SetCurSel(-1), 0);
  items_[index].selected = select != FALSE;
  if (select) cur_ = index;
  return 0;
}

int CListBox::GetSel(int index) const {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  return items_[index].selected ? 1 : 0;
}

int CListBox::GetSelCount() const {
  if (!IsMultiSelect()) return LB_ERR;
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

std::vector<int> CListBox::GetSelItems() const {
  std::vector<int> r;
  for (int i = 0; i < GetCount(); ++i)
    if (items_[i].selected) r.push_back(i);
  return r;
}

std::wstring CListBox::GetWindowText() const { return cur_ >= 0 ? items_[cur_].text : text_; }

std::wstring CHyperlink::UserClick() {
  NotifyParent(HLN_CLICKED);
  return {};
}

std::wstring CComboHyperlink::GetWindowText() const { return cur_ >= 0 ? items_[cur_].text : text_; }

std::wstring CComboHyperlink::UserClick() {
  NotifyParent(HLN_CLICKED);
  return {};
}

// ---- CTabCtrl -------------------------------------------------------------------

int CTabCtrl::InsertItem(int index, std::wstring_view text, LPARAM data) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  items_.insert(items_.begin() + index, Item{std::wstring(text), data});
  if (cur_ < 0) cur_ = 0;
  else if (cur_ >= index && GetItemCount() > 1) ++cur_;
  return index;
}

BOOL CTabCtrl::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  items_.erase(items_.begin() + index);
  if (cur_ == index) cur_ = items_.empty() ? -1 : std::min(index, GetItemCount() - 1);
  else if (cur_ > index) --cur_;
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
  items_.clear();
  cur_ = -1;
  return TRUE;
}

std::wstring CTabCtrl::GetItemText(int index) const {
  return index < 0 || index >= GetItemCount() ? std::wstring() : items_[index].text;
}

BOOL CTabCtrl::SetItemText(int index, std::wstring_view text) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  items_[index].text = std::wstring(text);
  return TRUE;
}

LPARAM CTabCtrl::GetItemData(int index) const {
  return index < 0 || index >= GetItemCount() ? 0 : items_[index].data;
}

int CTabCtrl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return -1;
  int prev = cur_;
  cur_ = index;
  return prev;
}

com::Variant CTabCtrl::GetValue() const { return com::Variant(static_cast<int32_t>(cur_)); }

bool CTabCtrl::SetValue(const VARIANT& v) { return v.vt == VT_I4 && SetCurSel(v.lVal) != -1; }

std::wstring CTabCtrl::UserChoose(std::wstring_view text) {
  std::wstring key = FoldCase(text);
  for (int i = 0; i < GetItemCount(); ++i)
    if (FoldCase(items_[i].text) == key) return UserChooseIndex(i);
  std::wstring tabs;
  for (auto& it : items_) tabs += (tabs.empty() ? L"" : L", ") + Quote(it.text);
  return L"it has no tab " + Quote(text) + L" (tabs: " + tabs + L")";
}

std::wstring CTabCtrl::UserChooseIndex(int index) {
  if (index < 0 || index >= GetItemCount())
    return L"it has no tab at index " + std::to_wstring(index) + L" (" + std::to_wstring(GetItemCount()) + L" tabs)";
  if (index == cur_) return {};
  if (NotifyParent(TCN_SELCHANGING) != 0) return {};
  cur_ = index;
  NotifyParent(TCN_SELCHANGE);
  return {};
}

// ---- CRichEditCtrl ------------------------------------------------------------------

namespace {

// Code page 1250, bytes 0x80 to 0xFF; 0 where the code page has no character.
constexpr char16_t kCp1250[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool IsDestination(std::wstring_view w) {
  static const wchar_t* const kSkip[] = {
      L"fonttbl", L"colortbl", L"stylesheet", L"info", L"pict", L"object", L"header", L"footer",
      L"headerl", L"headerr", L"headerf", L"footerl", L"footerr", L"footerf", L"listtable",
      L"listoverridetable", L"generator", L"rsidtbl", L"themedata", L"colorschememapping",
      L"latentstyles", L"datastore", L"xmlnstbl", L"fldinst", L"filetbl", L"revtbl", L"mmathPr"};
  for (const wchar_t* s : kSkip)
    if (w == s) return true;
  return false;
}

}  // namespace

std::wstring CRichEditCtrl::PlainText(std::wstring_view rtf) {
  struct State {
    bool skip = false;
    int uc = 1;
  };
  std::vector<State> stack;
  State st;
  int pending = 0;  // characters still to skip after \u
  std::wstring out;
  auto put = [&](wchar_t c) {
    if (st.skip) return;
    if (pending > 0) {
      --pending;
      return;
    }
    out += c;
  };
  const size_t n = rtf.size();
  size_t i = 0;
  while (i < n) {
    wchar_t c = rtf[i];
    if (c == L'{') {
      stack.push_back(st);
      pending = 0;
      ++i;
    } else if (c == L'}') {
      if (!stack.empty()) {
        st = stack.back();
        stack.pop_back();
      }
      pending = 0;
      ++i;
    } else if (c == L'\\') {
      if (i + 1 >= n) break;
      wchar_t d = rtf[i + 1];
      if (d == L'\\' || d == L'{' || d == L'}') {
        put(d);
        i += 2;
      } else if (d == L'*') {
        st.skip = true;
        i += 2;
      } else if (d == L'\'') {
        int hi = i + 2 < n ? HexDigit(rtf[i + 2]) : -1;
        int lo = i + 3 < n ? HexDigit(rtf[i + 3]) : -1;
        if (hi >= 0 && lo >= 0) {
          int byte = hi * 16 + lo;
          char16_t u = byte < 0x80 ? static_cast<char16_t>(byte) : kCp1250[byte - 0x80];
          put(u ? static_cast<wchar_t>(u) : L'?');
          i += 4;
        } else {
          i += 2;
        }
      } else if (IsLetter(d)) {
        size_t j = i + 1;
        while (j < n && IsLetter(rtf[j])) ++j;
        std::wstring_view word = rtf.substr(i + 1, j - i - 1);
        bool hasParam = false;
        bool negative = false;
        long param = 0;
        if (j < n && rtf[j] == L'-') negative = true, ++j;
        while (j < n && IsDigit(rtf[j])) {
          hasParam = true;
          if (param < 1000000) param = param * 10 + (rtf[j] - L'0');
          ++j;
        }
        if (negative) param = -param;
        if (j < n && rtf[j] == L' ') ++j;
        i = j;
        if (word == L"par" || word == L"line") {
          put(L'\r');
          put(L'\n');
        } else if (word == L"tab") {
          put(L'\t');
        } else if (word == L"u" && hasParam) {
          put(static_cast<wchar_t>(param < 0 ? param + 65536 : param));
          if (!st.skip) pending = st.uc;
        } else if (word == L"uc" && hasParam) {
          st.uc = static_cast<int>(param);
        } else if (word == L"emdash") {
          put(0x2014);
        } else if (word == L"endash") {
          put(0x2013);
        } else if (word == L"bullet") {
          put(0x2022);
        } else if (word == L"lquote") {
          put(0x2018);
        } else if (word == L"rquote") {
          put(0x2019);
        } else if (word == L"ldblquote") {
          put(0x201C);
        } else if (word == L"rdblquote") {
          put(0x201D);
        } else if (IsDestination(word)) {
          st.skip = true;
        }
      } else {
        if (d == L'~') put(0xA0);
        else if (d == L'_') put(L'-');
        i += 2;
      }
    } else if (c == L'\r' || c == L'\n') {
      ++i;
    } else {
      put(c);
      ++i;
    }
  }
  return out;
}

std::wstring CRichEditCtrl::MakeRtf(std::wstring_view text) {
  std::wstring r = L"{\\rtf1\\ansi\\ansicpg1250\\deff0 ";
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r') {
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      r += L"\\par ";
    } else if (c == L'\n') {
      r += L"\\par ";
    } else if (c == L'\t') {
      r += L"\\tab ";
    } else if (c == L'\\' || c == L'{' || c == L'}') {
      r += L'\\';
      r += c;
    } else if (static_cast<unsigned>(c) > 127) {
      r += L"\\u" + std::to_wstring(static_cast<int16_t>(static_cast<uint16_t>(c))) + L"?";
    } else {
      r += c;
    }
  }
  return r + L"}";
}

void CRichEditCtrl::SetWindowText(std::wstring_view text) { rtf_ = MakeRtf(text); }

std::wstring CRichEditCtrl::GetWindowText() const { return PlainText(rtf_); }

// ---- CTreeCtrl --------------------------------------------------------------------------

struct CTreeCtrl::Node {
  std::wstring text;
  DWORD_PTR data = 0;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> kids;
  bool expanded = false;
};

namespace {
HTREEITEM H(const void* node) { return reinterpret_cast<HTREEITEM>(const_cast<void*>(node)); }
}  // namespace

CTreeCtrl::CTreeCtrl() : root_(std::make_unique<Node>()) {}
CTreeCtrl::~CTreeCtrl() = default;

CTreeCtrl::Node* CTreeCtrl::At(HTREEITEM item) const {
  if (item == TVI_ROOT || item == nullptr) return nullptr;
  auto* n = reinterpret_cast<Node*>(item);
  return live_.count(n) ? n : nullptr;
}

HTREEITEM CTreeCtrl::InsertItem(std::wstring_view text, HTREEITEM parent, HTREEITEM after) {
  Node* p = parent == TVI_ROOT || parent == nullptr ? root_.get() : At(parent);
  if (!p) return nullptr;
  auto node = std::make_unique<Node>();
  node->text = std::wstring(text);
  node->parent = p;
  Node* raw = node.get();
  auto& kids = p->kids;
  if (after == TVI_FIRST) {
    kids.insert(kids.begin(), std::move(node));
  } else if (after == TVI_LAST || after == nullptr) {
    kids.push_back(std::move(node));
  } else {
    Node* a = At(after);
    auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == a; });
    if (it == kids.end()) return nullptr;
    kids.insert(it + 1, std::move(node));
  }
  live_.insert(raw);
  return H(raw);
}

void CTreeCtrl::Forget(Node* node) {
  for (auto& k : node->kids) Forget(k.get());
  if (selected_ == node) selected_ = nullptr;
  live_.erase(node);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  if (item == TVI_ROOT) return DeleteAllItems();
  Node* n = At(item);
  if (!n) return FALSE;
  Forget(n);
  auto& kids = n->parent->kids;
  kids.erase(std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == n; }));
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  root_->kids.clear();
  live_.clear();
  selected_ = nullptr;
  return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const { return root_->kids.empty() ? nullptr : H(root_->kids.front().get()); }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  const Node* n = item == TVI_ROOT ? root_.get() : At(item);
  return n && !n->kids.empty() ? H(n->kids.front().get()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  Node* n = At(item);
  if (!n) return nullptr;
  auto& kids = n->parent->kids;
  auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == n; });
  return it + 1 == kids.end() ? nullptr : H((it + 1)->get());
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  Node* n = At(item);
  if (!n) return nullptr;
  auto& kids = n->parent->kids;
  auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == n; });
  return it == kids.begin() ? nullptr : H((it - 1)->get());
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  Node* n = At(item);
  return n && n->parent != root_.get() ? H(n->parent) : nullptr;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  Node* n = At(item);
  return n && !n->kids.empty();
}

std::wstring CTreeCtrl::GetItemText(HTREEITEM item) const {
  Node* n = At(item);
  return n ? n->text : std::wstring();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, std::wstring_view text) {
  Node* n = At(item);
  if (!n) return FALSE;
  n->text = std::wstring(text);
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  Node* n = At(item);
  return n ? n->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  Node* n = At(item);
  if (!n) return FALSE;
  n->data = data;
  return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  if (!item) {
    selected_ = nullptr;
    return TRUE;
  }
  Node* n = At(item);
  if (!n) return FALSE;
  selected_ = n;
  return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const { return selected_ ? H(selected_) : nullptr; }

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  Node* n = At(item);
  if (!n) return FALSE;
  if (code == TVE_EXPAND) n->expanded = true;
  else if (code == TVE_COLLAPSE) n->expanded = false;
  else if (code == TVE_TOGGLE) n->expanded = !n->expanded;
  else return FALSE;
  return TRUE;
}

bool CTreeCtrl::IsExpanded(HTREEITEM item) const {
  Node* n = At(item);
  return n && n->expanded;
}

namespace {
template <class Node, class Pred>
const Node* FindNode(const Node& n, Pred& pred) {
  for (auto& k : n.kids) {
    if (pred(*k)) return k.get();
    if (const Node* d = FindNode(*k, pred)) return d;
  }
  return nullptr;
}
}  // namespace

HTREEITEM CTreeCtrl::FindItem(std::wstring_view text) const {
  std::wstring key = FoldCase(text);
  auto pred = [&](const Node& n) { return FoldCase(n.text) == key; };
  const Node* n = FindNode(*root_, pred);
  return n ? H(n) : nullptr;
}

HTREEITEM CTreeCtrl::FindItemData(DWORD_PTR data) const {
  auto pred = [&](const Node& n) { return n.data == data; };
  const Node* n = FindNode(*root_, pred);
  return n ? H(n) : nullptr;
}

com::Variant CTreeCtrl::GetValue() const {
  return selected_ ? com::Variant(static_cast<int32_t>(static_cast<uint32_t>(selected_->data))) : com::Variant::null();
}

std::wstring CTreeCtrl::UserChoose(std::wstring_view text) {
  HTREEITEM item = FindItem(text);
  if (!item) return L"it has no item " + Quote(text);
  SetFocus();
  SelectItem(item);
  NotifyParent(TVN_SELCHANGED);
  return {};
}

// ---- CGridCtrl ----------------------------------------------------------------------

namespace {
const com::Variant& EmptyVariant() {
  static const com::Variant empty;
  return empty;
}
}  // namespace

int CGridCtrl::InsertColumn(std::wstring_view title, int width, int index) {
  if (index < 0 || index > GetColumnCount()) index = GetColumnCount();
  columns_.insert(columns_.begin() + index, GridColumn{std::wstring(title), width});
  for (auto& row : rows_) row.insert(row.begin() + index, GridCell{});
  if (curCol_ >= index) ++curCol_;
  return index;
}

BOOL CGridCtrl::DeleteColumn(int index) {
  if (index < 0 || index >= GetColumnCount()) return FALSE;
  columns_.erase(columns_.begin() + index);
  for (auto& row : rows_) row.erase(row.begin() + index);
  if (curCol_ == index) curCol_ = GetColumnCount() ? std::min(index, GetColumnCount() - 1) : -1;
  else if (curCol_ > index) --curCol_;
  if (curCol_ < 0) curRow_ = -1;
  return TRUE;
}

const GridColumn* CGridCtrl::GetColumn(int index) const {
  return index < 0 || index >= GetColumnCount() ? nullptr : &columns_[index];
}

BOOL CGridCtrl::SetColumn(int index, const GridColumn& column) {
  if (index < 0 || index >= GetColumnCount()) return FALSE;
  columns_[index] = column;
  return TRUE;
}

int CGridCtrl::FindColumn(std::wstring_view title) const {
  std::wstring key = FoldCase(title);
  for (int i = 0; i < GetColumnCount(); ++i)
    if (FoldCase(columns_[i].title) == key) return i;
  return -1;
}

int CGridCtrl::InsertRow(int index) {
  if (index < 0 || index > GetRowCount()) index = GetRowCount();
  rows_.insert(rows_.begin() + index, std::vector<GridCell>(columns_.size()));
  selected_.insert(selected_.begin() + index, false);
  if (curRow_ >= index) ++curRow_;
  return index;
}

BOOL CGridCtrl::DeleteRow(int index) {
  if (index < 0 || index >= GetRowCount()) return FALSE;
  rows_.erase(rows_.begin() + index);
  selected_.erase(selected_.begin() + index);
  if (curRow_ == index) curRow_ = -1, curCol_ = -1;
  else if (curRow_ > index) --curRow_;
  return TRUE;
}

void CGridCtrl::DeleteAllRows() {
  rows_.clear();
  selected_.clear();
  curRow_ = curCol_ = -1;
}

void CGridCtrl::SetRowCount(int rows) {
  rows = std::max(rows, 0);
  while (GetRowCount() > rows) DeleteRow(GetRowCount() - 1);
  while (GetRowCount() < rows) InsertRow();
}

BOOL CGridCtrl::SetValue(int row, int col, const VARIANT& value) {
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount()) return FALSE;
  rows_[row][col].value = value;
  return TRUE;
}

const com::Variant& CGridCtrl::GetCellValue(int row, int col) const {
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount()) return EmptyVariant();
  return rows_[row][col].value;
}

BOOL CGridCtrl::SetCellStyle(int row, int col, const CellStyle& style) {
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount()) return FALSE;
  rows_[row][col].style = style;
  return TRUE;
}

const CellStyle* CGridCtrl::GetCellStyle(int row, int col) const {
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount()) return nullptr;
  return &rows_[row][col].style;
}

BOOL CGridCtrl::SetCurrentCell(int row, int col) {
  if (row == -1) {
    curRow_ = curCol_ = -1;
    return TRUE;
  }
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount()) return FALSE;
  curRow_ = row;
  curCol_ = col;
  return TRUE;
}

BOOL CGridCtrl::GetCurrentCell(int* row, int* col) const {
  if (curRow_ < 0) return FALSE;
  if (row) *row = curRow_;
  if (col) *col = curCol_;
  return TRUE;
}

BOOL CGridCtrl::SelectRow(int row, bool select) {
  if (row < 0 || row >= GetRowCount()) return FALSE;
  selected_[row] = select;
  return TRUE;
}

void CGridCtrl::ClearSelection() { std::fill(selected_.begin(), selected_.end(), false); }

bool CGridCtrl::IsRowSelected(int row) const { return row >= 0 && row < GetRowCount() && selected_[row]; }

std::vector<int> CGridCtrl::GetSelectedRows() const {
  std::vector<int> r;
  for (int i = 0; i < GetRowCount(); ++i)
    if (selected_[i]) r.push_back(i);
  return r;
}

com::Variant CGridCtrl::GetValue() const { return GetCellValue(curRow_, curCol_); }

bool CGridCtrl::CellTakesText(int row, int col) const {
  const CellStyle* s = GetCellStyle(row, col);
  return s && !s->readOnly;
}

std::wstring CGridCtrl::UserPickRow(int row) {
  if (row < 0 || row >= GetRowCount())
    return L"it has no row " + std::to_wstring(row) + L" (" + std::to_wstring(GetRowCount()) + L" rows)";
  if (GetColumnCount() == 0) return L"it has no columns";
  SetFocus();
  curRow_ = row;
  if (curCol_ < 0) curCol_ = 0;
  ClearSelection();
  selected_[row] = true;
  NotifyParent(GN_ROWCHANGED);
  return {};
}

std::wstring CGridCtrl::UserSortColumn(int col) {
  if (col < 0 || col >= GetColumnCount())
    return L"it has no column " + std::to_wstring(col) + L" (" + std::to_wstring(GetColumnCount()) + L" columns)";
  return L"its rows cannot be sorted";
}

bool CGridCtrl::GetSortColumn(int*, bool*) const { return false; }

// ---- CProgressCtrl ----------------------------------------------------------------

void CProgressCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = std::max(lower, upper);
  pos_ = std::clamp(pos_, lower_, upper_);
}

int CProgressCtrl::SetPos(int pos) {
  int prev = pos_;
  pos_ = std::clamp(pos, lower_, upper_);
  return prev;
}

int CProgressCtrl::OffsetPos(int delta) { return SetPos(pos_ + delta); }

int CProgressCtrl::SetStep(int step) {
  int prev = step_;
  step_ = step;
  return prev;
}

int CProgressCtrl::StepIt() {
  int prev = pos_;
  int64_t next = static_cast<int64_t>(pos_) + step_;
  if (next > upper_) next = lower_ + (next - upper_);
  pos_ = static_cast<int>(std::clamp<int64_t>(next, lower_, upper_));
  return prev;
}

LRESULT CProgressCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PBM_SETRANGE: SetRange(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))); return 0;
    case PBM_SETRANGE32: SetRange(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case PBM_SETPOS: return SetPos(static_cast<int>(wParam));
    case PBM_DELTAPOS: return OffsetPos(static_cast<int>(wParam));
    case PBM_SETSTEP: return SetStep(static_cast<int>(wParam));
    case PBM_STEPIT: return StepIt();
    case PBM_GETPOS: return pos_;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// ---- CSpinButtonCtrl ---------------------------------------------------------------

void CSpinButtonCtrl::OnCreate() {
  if (!(style_ & UDS_AUTOBUDDY) || !GetParent()) return;
  const auto& siblings = GetParent()->GetChildren();
  auto self = std::find(siblings.begin(), siblings.end(), this);
  if (self != siblings.end() && self != siblings.begin()) SetBuddy(*(self - 1));
}

void CSpinButtonCtrl::TakeStateFrom(const CWnd& other) {
  CWnd::TakeStateFrom(other);
  if (auto* s = dynamic_cast<const CSpinButtonCtrl*>(&other)) {
    lower_ = s->lower_;
    upper_ = s->upper_;
    pos_ = s->pos_;
    buddy_ = s->buddy_;
    buddyId_ = s->buddyId_;
  }
}

void CSpinButtonCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  pos_ = std::clamp(pos_, Low(), High());
}

int CSpinButtonCtrl::SetPos(int pos) {
  const int prev = GetPos();
  pos_ = std::clamp(pos, Low(), High());
  if (style_ & UDS_SETBUDDYINT) ShowInBuddy(false);
  return prev;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  CWnd* prev = GetBuddy();
  buddy_ = buddy ? buddy->GetSafeHwnd() : nullptr;
  buddyId_ = buddy && buddy->GetParent() == GetParent() ? buddy->GetDlgCtrlID() : 0;
  return prev;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  if (CWnd* b = buddy_ ? CWnd::FromHandle(buddy_) : nullptr) return b;
  return buddyId_ && GetParent() ? GetParent()->GetDlgItem(buddyId_) : nullptr;
}

std::optional<int> CSpinButtonCtrl::BuddyNumber() const {
  CWnd* b = GetBuddy();
  if (!b) return std::nullopt;
  const std::wstring text = b->GetWindowText();
  const size_t first = text.find_first_not_of(L' '), last = text.find_last_not_of(L' ');
  if (first == std::wstring::npos) return std::nullopt;
  const std::wstring digits = text.substr(first, last - first + 1);
  size_t i = digits[0] == L'-' ? 1 : 0;
  if (i == digits.size() || digits.size() - i > 9) return std::nullopt;
  for (size_t k = i; k < digits.size(); ++k)
    if (digits[k] < L'0' || digits[k] > L'9') return std::nullopt;
  return std::stoi(digits);
}

int CSpinButtonCtrl::GetPos() const {
  const std::optional<int> shown = BuddyNumber();
  return shown ? std::clamp(*shown, Low(), High()) : pos_;
}

void CSpinButtonCtrl::ShowInBuddy(bool notify) {
  CWnd* b = GetBuddy();
  if (!b) return;
  const std::wstring text = std::to_wstring(pos_);
  if (b->GetWindowText() == text) return;
  b->SetWindowText(text);
  if (notify) b->NotifyParent(EN_CHANGE);
}

std::wstring CSpinButtonCtrl::UserArrows(int steps) {
  if (CWnd* b = GetBuddy()) {
    if (!b->IsEnabledForUser()) return L"its buddy " + b->Describe() + L" is disabled";
    if (b->IsReadOnly()) return L"its buddy " + b->Describe() + L" is read-only";
  }
  const int64_t toward = upper_ >= lower_ ? 1 : -1;
  const int64_t next = static_cast<int64_t>(GetPos()) + toward * steps;
  pos_ = static_cast<int>(std::clamp<int64_t>(next, Low(), High()));
  ShowInBuddy(true);
  return {};
}

std::unique_ptr<CWnd> MakeControl(Kind kind) {
  switch (kind) {
    case Kind::Static: return std::make_unique<CStatic>();
    case Kind::Edit: return std::make_unique<CEdit>();
    case Kind::DateEdit: return std::make_unique<CDateEdit>();
    case Kind::CurrencyEdit: return std::make_unique<CCurrencyEdit>();
    case Kind::TimeEdit: return std::make_unique<CTimeEdit>();
    case Kind::Button: return std::make_unique<CButton>();
    case Kind::ComboBox: return std::make_unique<CComboBox>();
    case Kind::ListBox: return std::make_unique<CListBox>();
    case Kind::Hyperlink: return std::make_unique<CHyperlink>();
    case Kind::ComboHyperlink: return std::make_unique<CComboHyperlink>();
    case Kind::Tab: return std::make_unique<CTabCtrl>();
    case Kind::RichEdit: return std::make_unique<CRichEditCtrl>();
    case Kind::Tree: return std::make_unique<CTreeCtrl>();
    case Kind::Grid: return std::make_unique<CGridCtrl>();
    case Kind::Progress: return std::make_unique<CProgressCtrl>();
    case Kind::ToolBar: return std::make_unique<CToolBar>();
    case Kind::Spin: return std::make_unique<CSpinButtonCtrl>();
    default: return std::make_unique<CWnd>();
  }
}

}  // namespace ui
