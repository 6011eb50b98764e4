// The one way of counting SMS texts: their length for the service, their
// parts, the removal of Polish letters, the conversion to the texts' code
// page, and the account state with the limits of a tariff (SmsLimits over
// sms_Params and sms_TariffHist). Texts are narrow code page 1250 strings;
// one byte is one character.
//
// A tariff with 0 characters per part gives 0 parts for every text (no
// division is made): such a tariff allows no text.
//
// The SMS clock: every SMS rule asks SmsNow() for the local time; tests set
// it with SetSmsClock.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/db/ado.h"

namespace nimbex {

DATE SmsNow();
// An empty function goes back to the local time.
void SetSmsClock(std::function<DATE()> clock);

struct SmsParts {
  LONG last = 0;   // characters in the last part
  LONG parts = 0;  // number of parts
};

// The characters, plus one for each line feed, "~", "^", "|", "]", "[", "{",
// "}" and backslash.
LONG GetSmsTextLength(std::string_view text);
// The part limit is not used.
SmsParts SplitSmsParts(std::string_view text, LONG partLimit, LONG charsPerPart);
// Replaces each of the 18 Polish letters by its plain letter; the number replaced.
LONG FlattenPolishLetters(std::string& text);

// The text in code page 1250; false, with the first character it cannot
// hold in *bad, when there is one (nothing is replaced).
bool ToSmsText(std::wstring_view text, std::string* out, wchar_t* bad = nullptr);
std::wstring FromSmsText(std::string_view text);

class SmsLimits {
 public:
  // On the running host's connection unless one is given.
  explicit SmsLimits(com::ComPtr<db::Connection> connection = {});
  ~SmsLimits();
  SmsLimits(const SmsLimits&) = delete;
  SmsLimits& operator=(const SmsLimits&) = delete;

  // Opens both tables (newest tariff first) and reads the account; raises
  // a com_error on a database error or an empty sms_Params.
  void LoadAccountState();
  // The tariff of the id, or the newest when the id is not above 0 or not
  // there; raises a com_error when there is no tariff.
  void SelectTariff(LONG tariffId);
  void SetDiacritics(bool use);
  SmsParts CountParts(std::string_view text) const;

  LONG CurrentTariffId() const { return tariffId_; }
  bool Active() const { return active_; }
  bool NotExpired() const { return notExpired_; }
  bool HasBalance() const { return hasBalance_; }
  const std::wstring& TariffName() const { return tariffName_; }
  bool TariffAllowsDiacritics() const { return tariffDiacritics_; }
  bool DiacriticsInUse() const { return diacritics_; }
  LONG CharsPerPart() const { return charsPerPart_; }
  LONG PartLimit() const { return partLimit_; }
  LONG SendIntervalSec() const { return sendInterval_; }
  // Characters per part times the part limit.
  LONG MaxLength() const { return charsPerPart_ * partLimit_; }

 private:
  com::ComPtr<db::Connection> connection_;
  com::ComPtr<db::Recordset> params_, tariffs_;
  LONG tariffId_ = 0;
  bool active_ = false, notExpired_ = false, hasBalance_ = false;
  std::wstring tariffName_;
  bool tariffDiacritics_ = false, diacritics_ = false;
  LONG charsPerPart_ = 0, partLimit_ = 0, sendInterval_ = 0;
};

}  // namespace nimbex
