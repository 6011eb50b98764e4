/*
 * Turns a period kind into a pair of dates, an SQL condition and the text of a filter control.
 * ShowInPanel fills the control; TakeChoice hands a new selection to OnPeriodCommand, which may
 * ask for dates before FormatPeriodText updates the display. Apply reads the resulting state, and
 * SaveState and LoadState carry it through a stream. Relative kinds are worked out from
 * PeriodToday at each call, so a saved current month moves with the calendar, while kAnyPeriod and
 * kAnyMonth use the stored first_ and last_.
 */
#include "nimbex/sms/ui/period.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/object/rights.h"
#include "base/service/filterpanel.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dlg_period.h"
#include "varimo/rtinstance.h"
#include "varimo/sqltext.h"

namespace nimbex {

namespace {

std::mutex g_today_mu;
std::function<DATE()> g_today;

// The text shown for a kind and its SQL pattern. Placeholders are filled in the order column,
// first date, column, last date, so a new pattern must keep that order.
struct KindRow {
  LONG kind;
  const wchar_t* text;
  const wchar_t* format;
};
constexpr wchar_t kRange[] = L"%s>=%s AND %s<=%s";
const KindRow kKinds[] = {
    {period::kNone, L"(nieokreślony)", L""},
    {period::kUnlocked, L"niezablokowany", L"%s>%s AND %s<=%s"},
    {period::kDay, L"bieżący dzień", L"%s= %s"},
    {period::kWeek, L"bieżący tydzień", kRange},
    {period::kMonth, L"bieżący miesiąc", kRange},
    {period::kQuarter, L"bieżący kwartał", kRange},
    {period::kYear, L"bieżący rok", kRange},
    {period::kLast7Days, L"ostatnie 7 dni", kRange},
    {period::kLast30Days, L"ostatnie 30 dni", kRange},
    {period::kAnyPeriod, L"dowolny okres", kRange},
    {period::kFinancialYear, L"bieżący rok obrotowy", kRange},
    {period::kPreviousMonth, L"poprzedni miesiąc", kRange},
    {period::kAnyMonth, L"dowolny miesiąc", kRange},
};

const KindRow* find_kind(LONG kind) {
  for (const KindRow& r : kKinds)
    if (r.kind == kind) return &r;
  return nullptr;
}

// The format with each "%s" replaced by the next argument.
std::wstring substitute(std::wstring_view format, std::initializer_list<std::wstring_view> args) {
  std::wstring out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // A placeholder is replaced while arguments remain; after that it is copied as it stands.
    // Surplus arguments are ignored, so Apply can pass four to the day pattern, which uses just
    // the column and the first date.
    if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's' && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

CBroOleDateTime plus_days(CBroOleDateTime d, int n) { return d.AddDays(n); }
// The last day of the month of a first day: first + 32 days, less that date's day.
CBroOleDateTime last_of_month(const CBroOleDateTime& first) {
  // No month exceeds 31 days, so 32 days past the first falls early in the next month: 1 February
  // 2023 gives 5 March, and 5 days less gives 28 February.
  CBroOleDateTime d = plus_days(first, 32);
  return plus_days(d, -d.GetDay());
}

void write_date(IStream* stream, const CBroOleDateTime& d) {
  // The record is 12 bytes: the double as it lies in memory, then the status, low byte first.
  // read_date depends on this exact layout.
  uint8_t b[12];
  const double v = d.m_dt;
  std::memcpy(b, &v, 8);
  const auto status = static_cast<uint32_t>(d.GetStatus());
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(status >> (8 * i));
  ULONG done = 0;
  com::throw_if_failed(stream->Write(b, 12, &done));
  if (done != 12) com::throw_error(STG_E_WRITEFAULT);
}

CBroOleDateTime read_date(IStream* stream) {
  uint8_t b[12];
  ULONG done = 0;
  com::throw_if_failed(stream->Read(b, 12, &done));
  if (done != 12) com::throw_error(STG_E_READFAULT);
  double v = 0;
  std::memcpy(&v, b, 8);
  uint32_t status = 0;
  for (int i = 0; i < 4; ++i) status |= static_cast<uint32_t>(b[8 + i]) << (8 * i);
  CBroOleDateTime d(v);
  d.SetStatus(status <= 2 ? static_cast<CBroOleDateTime::DateTimeStatus>(status) : CBroOleDateTime::invalid);
  return d;
}

// Saving and loading both ask this, so adding a kind here changes what the stream holds for it.
bool has_dates(LONG kind) { return kind == period::kAnyPeriod || kind == period::kAnyMonth; }

}  // namespace

void SetPeriodToday(std::function<DATE()> today) {
  std::lock_guard g(g_today_mu);
  g_today = std::move(today);
}

DATE PeriodToday() {
  {
    std::lock_guard g(g_today_mu);
    // The function runs with the mutex held, so it must not call PeriodToday or SetPeriodToday
    // itself. Its result is cut to the date.
    if (g_today) return RetDateOnly(g_today());
  }
  return CBroOleDateTime::GetCurrentDate();
}

CFilterOkresImpl::CFilterOkresImpl(UINT controlId, LONG offered)
    : instance_(CRtInstance::GetInstance()), controlId_(controlId), offered_(offered) {
  // The stored range starts as the current month, so the kinds with dates have bounds before the
  // user picks any: on 15 May, 1 to 31 May.
  const CBroOleDateTime today(PeriodToday());
  first_ = CBroOleDateTime(today.GetYear(), today.GetMonth(), 1);
  last_ = last_of_month(first_);
}

CFilterOkresImpl::~CFilterOkresImpl() = default;

std::wstring CFilterOkresImpl::GetPeriodName(LONG kind) const {
  const KindRow* r = find_kind(kind);
  return r ? r->text : L"";
}

std::wstring CFilterOkresImpl::GetSqlFormat(LONG kind) const {
  const KindRow* r = find_kind(kind);
  return r ? r->format : L"";
}

void CFilterOkresImpl::FillPeriodCombo(ui::CWnd& dialog) {
  auto* list = dialog.GetDlgItemAs<ui::CItemListWnd>(controlId_);
  if (!list) return;
  list->ResetContent();
  // Kinds are bits tested against offered_. The result says whether a row was added, so a
  // separator follows just when its group is present.
  auto add = [&](LONG kind) {
    if (!(offered_ & kind)) return false;
    const int i = list->AddString(GetPeriodName(kind));
    list->SetItemData(i, static_cast<DWORD_PTR>(kind));
    if (kind == kind_) list->SetCurSel(i);
    return true;
  };
  // A separator is an empty row with item data 0, which TakeChoice treats as no choice.
  auto separator = [&] { list->SetItemData(list->AddString(L""), 0); };
  if (add(period::kFinancialYear)) separator();
  if (add(period::kNone)) {
    separator();
    list->SendMessage(period::kMsgHasNone, 1);
  }
  if (add(period::kUnlocked)) separator();
  if (add(period::kDay)) separator();
  for (LONG k : {period::kWeek, period::kMonth, period::kQuarter, period::kYear}) add(k);
  if (offered_ & (period::kLast7Days | period::kLast30Days)) separator();
  for (LONG k : {period::kLast7Days, period::kLast30Days, period::kPreviousMonth, period::kAnyMonth}) add(k);
  if (offered_ & period::kAnyPeriod) {
    separator();
    add(period::kAnyPeriod);
  }
  OnAfterFill(*list);
  list->SendMessage(period::kMsgFilled, 20);
}

// Finds the range in one of two ways and reports which in lockDateWay. A host that lacks
// IID_IHostModuleWindows but has a financial year gives a range within that year; otherwise the
// range runs from the lock date to today. On false, first and last are left untouched.
bool CFilterOkresImpl::UnlockedBounds(DATE* first, DATE* last, bool* lockDateWay) const {
  *lockDateWay = true;
  if (!instance_) return false;
  com::ComPtr<IUnknown> module;
  const bool hasModule = SUCCEEDED(instance_->QueryInterface(IID_IHostModuleWindows, module.put_void())) && module;
  com::ComPtr<IHostFinancialYear> year;
  if (!hasModule && SUCCEEDED(instance_->QueryInterface(iid_of<IHostFinancialYear>(), year.put_void())) && year) {
    *lockDateWay = false;
    DATE a = 0, b = 0;
    if (FAILED(year->GetFinancialYear(&a, &b))) return false;
    com::Variant end;
    if (FAILED(year->GetLockedPeriodEnd(0, 0, &end))) return false;
    // With a year from 1 January and a locked period ending 31 March, the start becomes 31 March.
    // A non-date value keeps the year's start.
    if (end.vt == VT_DATE) a = std::max(a, end.date);
    *first = a;
    *last = b;
    return true;
  }
  com::ComPtr<IHostLockDate> lock;
  if (FAILED(instance_->QueryInterface(iid_of<IHostLockDate>(), lock.put_void())) || !lock) return false;
  com::Variant date;
  if (FAILED(lock->GetLockDate(&date)) || date.is_empty_or_null()) return false;
  const CBroOleDateTime d(date);
  if (!d.IsValid()) return false;
  *first = RetDateOnly(d);
  *last = PeriodToday();
  return true;
}

void CFilterOkresImpl::GetPeriodBounds(DATE* first, DATE* last) {
  const CBroOleDateTime today(PeriodToday());
  // Both bounds start as today, which serves kDay and unknown kinds, and stays in place when the
  // host cannot supply a financial year or an unlocked range.
  CBroOleDateTime a = today, b = today;
  const int y = today.GetYear(), m = today.GetMonth();
  switch (kind_) {
    case period::kWeek: {
      // Weeks run from day 2 to day 1. Day 1 goes back six days and ends on itself; day 4 goes
      // back 2 and forward 4.
      const int dow = today.GetDayOfWeek();
      if (dow == 1) {
        a = plus_days(today, -6);
      } else {
        a = plus_days(today, -(dow - 2));
        b = plus_days(today, 8 - dow);
      }
      break;
    }
    case period::kMonth:
      a = CBroOleDateTime(y, m, 1);
      b = last_of_month(a);
      break;
    case period::kQuarter:
      // Integer division finds the quarter: for month 8, 7 / 3 * 3 is 6, so the range covers
      // months 7 to 9.
      a = CBroOleDateTime(y, (m - 1) / 3 * 3 + 1, 1);
      b = last_of_month(CBroOleDateTime(y, (m - 1) / 3 * 3 + 3, 1));
      break;
    case period::kYear:
      a = CBroOleDateTime(y, 1, 1);
      b = CBroOleDateTime(y, 12, 31);
      break;
    case period::kLast7Days:
      a = plus_days(today, -7);
      break;
    case period::kLast30Days: {
      // Steps back one calendar month: 15 May gives 15 April. If the previous month lacks that
      // day, as on 31 March, subtracting today's day number lands on its last day.
      const int py = m == 1 ? y - 1 : y, pm = m == 1 ? 12 : m - 1;
      if (today.GetDay() <= CBroOleDateTime::GetLastDayOfMonth(py, pm))
        a = CBroOleDateTime(py, pm, today.GetDay());
      else
        a = plus_days(today, -today.GetDay());
      break;
    }
    case period::kAnyPeriod:
    case period::kAnyMonth:
      a = first_;
      b = last_;
      break;
    case period::kFinancialYear: {
      com::ComPtr<IHostFinancialYear> year;
      DATE fa = 0, fb = 0;
      if (instance_ && SUCCEEDED(instance_->QueryInterface(iid_of<IHostFinancialYear>(), year.put_void())) && year &&
          SUCCEEDED(year->GetFinancialYear(&fa, &fb))) {
        a = CBroOleDateTime(fa);
        b = CBroOleDateTime(fb);
      }
      break;
    }
    case period::kPreviousMonth:
      a = CBroOleDateTime(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1, 1);
      b = last_of_month(a);
      break;
    case period::kUnlocked: {
      DATE fa = 0, fb = 0;
      bool lockWay = true;
      if (UnlockedBounds(&fa, &fb, &lockWay)) {
        a = CBroOleDateTime(fa);
        b = CBroOleDateTime(fb);
      }
      break;
    }
    default:
      break;
  }
  if (first) *first = a;
  if (last) *last = b;
}

std::wstring CFilterOkresImpl::Apply(std::wstring_view column) {
  if (kind_ == period::kUnlocked) {
    DATE a = 0, b = 0;
    bool lockWay = true;
    // Without bounds there is no condition, whereas GetPeriodBounds falls back to today.
    if (!UnlockedBounds(&a, &b, &lockWay)) return {};
    // The lock date way sets no upper limit, and > leaves out the lock date itself.
    if (lockWay) return substitute(L"%s>%s", {column, SqlOkDateW(a)});
    return substitute(GetSqlFormat(kind_), {column, SqlOkDateW(a), column, SqlOkDateW(b)});
  }
  const std::wstring format = GetSqlFormat(kind_);
  if (format.empty()) return {};
  DATE a = 0, b = 0;
  GetPeriodBounds(&a, &b);
  return substitute(format, {column, SqlOkDateW(a), column, SqlOkDateW(b)});
}

// For kUnlocked the given value replaces the lock date and the host is not asked; for other kinds
// the value is ignored.
std::wstring CFilterOkresImpl::GetCondition(std::wstring_view column, std::wstring_view value) {
  if (kind_ == period::kUnlocked) return substitute(L"%s>%s", {column, value});
  return Apply(column);
}

// Each refusal returns before kind_, first_ or last_ is assigned, so a cancelled dialog or a
// denied right leaves the former period whole.
bool CFilterOkresImpl::OnPeriodCommand(LONG kind, ui::CWnd& dialog) {
  if (kind == period::kAnyPeriod) {
    CDowolnyOkresDlg dlg(first_, last_, &dialog);
    if (dlg.DoModal() != IDOK) return false;
    first_ = dlg.GetFrom();
    last_ = dlg.GetTo();
  } else if (kind == period::kAnyMonth) {
    if (FAILED(CheckOperationRight(instance_.get(), period::kAnyMonthRight, dialog.GetSafeHwnd()))) return false;
    const CBroOleDateTime today(PeriodToday());
    const int year = first_.IsValid() ? first_.GetYear() : today.GetYear();
    const int month = last_.IsValid() ? last_.GetMonth() : today.GetMonth();
    CDowolnyMiesiacDlg dlg(year, month, &dialog);
    if (dlg.DoModal() != IDOK) return false;
    first_ = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), 1);
    last_ = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), CCalendarUtils::GetLastDayOfMonth(dlg.GetYear(), dlg.GetMonth()));
  }
  kind_ = kind;
  FormatPeriodText(dialog);
  return true;
}

void CFilterOkresImpl::ShowInPanel(ui::CWnd& dialog) {
  // The rows must exist before FormatPeriodText can select one by its item data.
  FillPeriodCombo(dialog);
  FormatPeriodText(dialog);
}

void CFilterOkresImpl::TakeChoice(ui::CWnd& dialog) {
  auto* list = dialog.GetDlgItemAs<ui::CItemListWnd>(controlId_);
  const int sel = list ? list->GetCurSel() : -1;
  const LONG kind = sel < 0 ? kind_ : static_cast<LONG>(list->GetItemData(sel));
  if (kind == kind_) return;
  // After a separator or a refused choice kind_ is unchanged, and this call moves the selection
  // back to it.
  if (kind == 0 || !OnPeriodCommand(kind, dialog)) FormatPeriodText(dialog);
}

void CFilterOkresImpl::FormatPeriodText(ui::CWnd& dialog) {
  if (kind_ == period::kAnyPeriod)
    text_ = L"od " + first_.Format(L"%Y-%m-%d") + L" do " + last_.Format(L"%Y-%m-%d");
  else if (kind_ == period::kAnyMonth)
    text_ = NazwaMiesiaca(first_.GetMonth(), 21) + L" " + std::to_wstring(first_.GetYear());
  else
    text_ = GetPeriodName(kind_);
  if (auto* list = dialog.GetDlgItemAs<ui::CItemListWnd>(controlId_)) {
    list->SelectItemData(static_cast<DWORD_PTR>(kind_));
    if (has_dates(kind_)) list->SetWindowText(text_);
  } else if (ui::CWnd* c = dialog.GetDlgItem(controlId_)) {
    c->SetWindowText(text_);
  }
}

bool CFilterOkresImpl::SaveState(IStream* stream) {
  try {
    if (!stream) return false;
    WriteStateLong(stream, kind_);
    if (has_dates(kind_)) {
      write_date(stream, first_);
      write_date(stream, last_);
    }
    return true;
  } catch (const com::com_error&) {
    return false;
  }
}

bool CFilterOkresImpl::LoadState(IStream* stream) {
  try {
    if (!stream) return false;
    kind_ = ReadStateLong(stream);
    if (has_dates(kind_)) {
      // Both dates are read before either member is assigned, so a failed second read cannot pair
      // a new first_ with an old last_.
      CBroOleDateTime a = read_date(stream);
      CBroOleDateTime b = read_date(stream);
      first_ = a;
      last_ = b;
    }
    return true;
  } catch (const com::com_error&) {
    return false;
  }
}

}  // namespace nimbex
