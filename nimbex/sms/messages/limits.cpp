/*
 * Counts SMS texts in parts and holds the account state and tariff limits that the counting
 * depends on. Free functions do the work on code page 1250 strings, and SmsLimits supplies the
 * numbers from two database tables. The calls have an order: LoadAccountState opens the tables,
 * SelectTariff picks a row, and only then do the limits and CountParts mean something. The clock
 * is shared by the whole process and guarded by a mutex.
 */
#include "nimbex/sms/messages/limits.h"

#include <cmath>
#include <mutex>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

std::mutex g_clock_mu;
std::function<DATE()> g_clock;

// The Polish letters in code page 1250 and their plain letters, position by position.
const std::string& polish() {
  // Built on first use and then kept. Code page 1250 gives one byte per letter, so positions here
  // match those in kPlain.
  static const std::string s = com::to_cp1250(L"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  return s;
}
// Must keep the length and order of the Polish letters above, since both are read with the same
// index.
constexpr char kPlain[] = "acelnoszzACELNOSZZ";

// Only a 16-bit integer is accepted; a null or a column of another type, even a wider integer,
// reads as 0.
LONG field_i2(db::Recordset* rs, const wchar_t* name) {
  com::Variant v = rs->Fields()->Item(name)->Value();
  return v.vt == VT_I2 ? v.iVal : 0;
}

}  // namespace

// A set clock runs while the mutex is held, so it must not call SmsNow or SetSmsClock itself.
DATE SmsNow() {
  {
    std::lock_guard g(g_clock_mu);
    if (g_clock) return g_clock();
  }
  return com::local_now();
}

void SetSmsClock(std::function<DATE()> clock) {
  std::lock_guard g(g_clock_mu);
  g_clock = std::move(clock);
}

LONG GetSmsTextLength(std::string_view text) {
  LONG n = 0;
  for (char c : text) {
    switch (c) {
      case '\n':
      case '~':
      case '^':
      case '|':
      case ']':
      case '[':
      case '{':
      case '}':
      case '\\':
        n += 2;
        break;
      default:
        n += 1;
    }
  }
  return n;
}

SmsParts SplitSmsParts(std::string_view text, LONG, LONG charsPerPart) {
  const LONG length = GetSmsTextLength(text);
  // Besides the division by zero, this covers the empty text: with 160 per part the formula below
  // would give it 0 parts but a last part of 160.
  if (charsPerPart <= 0 || length == 0) return {0, 0};
  const LONG parts = static_cast<LONG>(std::ceil(double(length) / double(charsPerPart)));
  // 161 characters at 160 per part give 2 parts with 161 - 160 = 1 in the last; 320 give 2 parts
  // with a full 160.
  return {length - (parts - 1) * charsPerPart, parts};
}

LONG FlattenPolishLetters(std::string& text) {
  LONG replaced = 0;
  const std::string& from = polish();
  // The replacements are plain letters that match no later Polish letter, so each character is
  // changed and counted at most once.
  for (size_t i = 0; i < from.size(); ++i)
    for (char& c : text)
      if (c == from[i]) {
        c = kPlain[i];
        ++replaced;
      }
  return replaced;
}

bool ToSmsText(std::wstring_view text, std::string* out, wchar_t* bad) {
  std::string bytes = com::to_cp1250(text);
  // Converting back and comparing finds the first character that did not survive. A real "?" in
  // the text passes because it returns unchanged. On failure *out is left as it was.
  const std::wstring back = com::from_cp1250(bytes);
  for (size_t i = 0; i < text.size(); ++i)
    if (i >= back.size() || back[i] != text[i]) {
      if (bad) *bad = text[i];
      return false;
    }
  *out = std::move(bytes);
  return true;
}

std::wstring FromSmsText(std::string_view text) { return com::from_cp1250(text); }

SmsLimits::SmsLimits(com::ComPtr<db::Connection> connection) : connection_(std::move(connection)) {}

SmsLimits::~SmsLimits() {
  tariffs_ = nullptr;
  params_ = nullptr;
}

void SmsLimits::LoadAccountState() {
  if (!connection_) connection_ = CRtInstance::GetConnection();
  com::throw_if_failed(OpenRS(connection_.get(), params_.put(), L"SELECT * FROM sms_Params", {}));
  com::throw_if_failed(
      OpenRS(connection_.get(), tariffs_.put(), L"SELECT * FROM sms_TariffHist ORDER BY smst_Id DESC", {}));
  if (!params_ || !tariffs_) com::throw_error(E_FAIL, L"Brak tabel parametrów SMS.");
  auto f = params_->Fields();
  com::Variant active = f->Item(L"sms_Active")->Value();
  active_ = active.vt == VT_BOOL && active.boolVal == VARIANT_TRUE;
  com::Variant expires = f->Item(L"sms_ExpirationDate")->Value();
  // The comparison is strict, so the account counts as expired from the exact moment stored. A
  // null date counts as expired too.
  notExpired_ = expires.vt == VT_DATE && SmsNow() < expires.date;
  com::Variant balance = f->Item(L"sms_CurrentBalance")->Value();
  hasBalance_ = balance.vt == VT_I4 && balance.lVal > 0;
  com::Variant interval = f->Item(L"sms_SendIntervalSec")->Value();
  sendInterval_ = interval.vt == VT_I4 ? interval.lVal : 0;
}

void SmsLimits::SelectTariff(LONG tariffId) {
  if (!tariffs_) com::throw_error(E_UNEXPECTED, L"Stan konta SMS nie został odczytany.");
  if (tariffId > 0) {
    // In ADO, setting a filter moves to the first matching row, so end of file means the id does
    // not exist. Clearing the filter then returns to the first row, the newest tariff.
    tariffs_->Filter(com::Variant(L"smst_Id=" + std::to_wstring(tariffId)));
    if (tariffs_->EndOfFile()) tariffs_->Filter(com::Variant(L""));
  }
  auto f = tariffs_->Fields();
  com::Variant id = f->Item(L"smst_Id")->Value();
  tariffId_ = id.vt == VT_I4 ? id.lVal : 0;
  com::Variant name = f->Item(L"smst_TariffName")->Value();
  tariffName_ = name.vt == VT_BSTR ? std::wstring(name.bstrVal, SysStringLen(name.bstrVal)) : std::wstring();
  com::Variant dia = f->Item(L"smst_DiacriticsAllowed")->Value();
  tariffDiacritics_ = dia.vt == VT_BOOL && dia.boolVal == VARIANT_TRUE;
  // Selecting a tariff resets the choice of diacritics to the tariff's own, so a differing
  // SetDiacritics call has to come afterwards.
  SetDiacritics(tariffDiacritics_);
}

void SmsLimits::SetDiacritics(bool use) {
  if (!tariffs_) com::throw_error(E_UNEXPECTED, L"Stan konta SMS nie został odczytany.");
  // Both limits are read from the tariff's current row and change together with the flag; a tariff
  // may allow 150 characters in 4 parts without diacritics, but 60 in 3 with them.
  diacritics_ = use;
  charsPerPart_ = field_i2(tariffs_.get(), use ? L"smst_MaxCharactersWithDiacritics" : L"smst_MaxCharacters");
  partLimit_ = field_i2(tariffs_.get(), use ? L"smst_MaxPartsWithDiacritics" : L"smst_MaxParts");
}

SmsParts SmsLimits::CountParts(std::string_view text) const { return SplitSmsParts(text, partLimit_, charsPerPart_); }

}  // namespace nimbex
