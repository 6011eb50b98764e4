/*
 * Builds pieces of SQL text: iso_literal serves all the date functions, and SqlOkLikeW chains the
 * LIKE escaping with the apostrophe doubling.
 */
#include "varimo/sqltext.h"

#include "platform/com/datetime.h"
#include "varimo/dates.h"

namespace {

// 'YYYY-MM-DD HH:MM:SS' with its apostrophes; NULL for a date that is not valid.
std::wstring iso_literal(DATE date, bool withTime) {
  // An invalid date comes back as empty text, which becomes NULL below.
  const std::wstring iso = com::date_to_iso(withTime ? date : RetDateOnly(date));
  if (iso.empty()) return L"NULL";
  return L"'" + iso + L"'";
}

}  // namespace

std::wstring SqlOkStringW(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (wchar_t c : text) {
    out += c;
    if (c == L'\'') out += L'\'';
  }
  return out;
}

std::wstring SqlOkDateW(DATE date) { return iso_literal(date, false); }
std::string SqlOkDate(DATE date) {
  const std::wstring text = iso_literal(date, false);
  return std::string(text.begin(), text.end());  // ASCII only
}
std::wstring Sql2005OkDateW(DATE date) { return iso_literal(date, false); }
std::wstring Sql2005OkDateTime(DATE date) { return iso_literal(date, true); }

std::wstring SqlLikeEscapeW(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (wchar_t c : text) {
    // The backslash is escaped too, or a typed one would escape the character after it.
    if (c == L'%' || c == L'_' || c == L'[' || c == L'\\') out += L'\\';
    out += c;
  }
  return out;
}

// O'50% becomes O'50\% and then O''50\%; neither pass touches what the other added.
std::wstring SqlOkLikeW(std::wstring_view text) { return SqlOkStringW(SqlLikeEscapeW(text)); }
