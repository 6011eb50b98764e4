#include "varimo/sqltext.h"

#include <cstdio>

#include "varimo/dates.h"

namespace {

std::string iso_literal(DATE date, bool withTime) {
  varimo::DateParts p;
  if (!varimo::date_parts(date, &p)) return "NULL";
  if (!withTime) p.hour = p.minute = p.second = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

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

std::wstring SqlOkDateW(DATE date) { return widen(iso_literal(date, false)); }
std::string SqlOkDate(DATE date) { return iso_literal(date, false); }
std::wstring Sql2005OkDateW(DATE date) { return widen(iso_literal(date, false)); }
std::wstring Sql2005OkDateTime(DATE date) { return widen(iso_literal(date, true)); }

std::wstring SqlLikeEscapeW(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (wchar_t c : text) {
    if (c == L'%' || c == L'_' || c == L'[' || c == L'\\') out += L'\\';
    out += c;
  }
  return out;
}

std::wstring SqlOkLikeW(std::wstring_view text) { return SqlOkStringW(SqlLikeEscapeW(text)); }
