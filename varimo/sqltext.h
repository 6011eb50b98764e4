// SQL text builders: text and date literals, LIKE patterns.
//
// Date literals are written as the data layer stores dates, ISO text
// 'YYYY-MM-DD HH:MM:SS' with its apostrophes, so that comparisons with stored
// dates work as text comparisons and SQL Server reads them too. A date that
// is not valid gives NULL (no apostrophes), which compares as unknown.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"

// The text with every apostrophe doubled, for the caller to put between its
// own apostrophes ("sp_Nazwa='%ls'"). No quotes are added.
PAVENTO_API std::wstring SqlOkStringW(std::wstring_view text);

// The day of the date, at midnight: '2019-08-01 00:00:00'.
PAVENTO_API std::wstring SqlOkDateW(DATE date);
PAVENTO_API std::string SqlOkDate(DATE date);
PAVENTO_API std::wstring Sql2005OkDateW(DATE date);
// The date and its time to the second: '2019-08-01 13:45:07'.
PAVENTO_API std::wstring Sql2005OkDateTime(DATE date);

// LIKE patterns for text that a user typed. The escape character is the
// backslash, which SQLite and SQL Server both take after ESCAPE; a pattern
// made here must be followed by SQL_LIKE_ESCAPE in the SQL text:
//   "... WHERE Nazwa LIKE ? ESCAPE '\'"   with SqlLikeEscapeW(text) bound, or
//   "... WHERE Nazwa LIKE '%" + SqlOkLikeW(text) + "%' ESCAPE '\'".
// %, _, [ and the backslash itself are escaped; [ too, so that SQL Server does
// not read it as a set of characters.
constexpr wchar_t SQL_LIKE_ESCAPE[] = L" ESCAPE '\\'";
// For a bound parameter: only the LIKE characters are escaped.
PAVENTO_API std::wstring SqlLikeEscapeW(std::wstring_view text);
// For SQL text between the caller's apostrophes: escaped, apostrophes doubled.
PAVENTO_API std::wstring SqlOkLikeW(std::wstring_view text);
