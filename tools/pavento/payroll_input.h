// What the payroll-record commands (employee add, absence add) share: their
// options, days and the errors of the records they write.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "host/payroll/calendar.h"
#include "platform/db/ado.h"
#include "tools/pavento/command.h"

namespace pavento {

// The options of args: "--name VALUE" pairs for the names in valued and
// "--flag" for those in flags; usage_error (with usage) for anything else,
// a repeated option or a missing value.
std::map<std::string, std::string> parse_options(const Args& args, const std::set<std::string>& valued,
                                                 const std::set<std::string>& flags, const char* usage);

// usage_error "missing NAME <usage>" for the first of names not among the
// options.
void require_options(const std::map<std::string, std::string>& options, std::initializer_list<const char*> names,
                     const char* usage);

// Whether sql ("SELECT key FROM table WHERE key = ?") gives a row for id.
bool row_exists(db::Connection& c, const wchar_t* sql, LONG id);

// A text given on the command line: valid UTF-8 without control characters
// (a tab allowed); usage_error naming what, with the text escaped, otherwise.
std::wstring parse_text(const std::string& text, const char* what);

// A text shown in a message: control characters and bytes that are not
// UTF-8 escaped (\n, \t, \xNN), in double quotes.
std::string shown(const std::string& text);

// A whole number of at most nine digits; usage_error naming what otherwise.
LONG parse_whole(const std::string& text, const char* what);

// An amount of zero or more with at most two decimals, "." as the
// separator, in ten-thousandths; usage_error naming what otherwise.
int64_t parse_amount(const std::string& text, const char* what);

// A day YYYY-MM-DD; usage_error naming what when it is not one.
host::payroll::Day parse_day(const std::string& text, const char* what);

// An amount in ten-thousandths with two decimals, "." as the separator, no
// grouping (a half grosz rounds away from zero).
std::string money_text(int64_t amount);
// Prints "column<TAB>amount" for every money column of the row, in order.
void print_money_columns(db::Recordset& row);

// Runs work on the records: bad input it refuses (E_INVALIDARG) becomes a
// usage_error, any other failure a runtime_error, each on one line.
void write_records(const std::function<void()>& work);

}  // namespace pavento
