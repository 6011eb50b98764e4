// Dates typed by the user in the user's locale (Polish): day, month and year
// ("19.12.2026", "19-12-2026", "19/12/26"; a two-digit year 00 to 29 is in
// the 2000s, 30 to 99 in the 1900s), or year first ("2026-12-19"), each
// optionally followed by a time of day ("8:05", "08:05:30") after a space;
// a time alone is a time on day 0. Leading and trailing blanks are ignored.
#pragma once

#include <string_view>

#include "platform/com/types.h"

// False (out unchanged) for a text that is no such date or names a day
// that does not exist.
bool ParseUserDateTime(std::wstring_view text, DATE* out);
