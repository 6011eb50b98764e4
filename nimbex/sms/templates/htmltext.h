// HTML to the plain text of an SMS: tags dropped, table cells separated by
// " | ", block elements and line breaks turned into new lines, the common
// named entities turned into characters and the rest removed.
//
// Narrow texts are UTF-8; every pattern is ASCII, so the bytes of other
// characters pass through untouched.
#pragma once

#include <string>
#include <string_view>

namespace nimbex::sms {

// The whole cleaner: 35 case-insensitive replace-alls in a fixed order.
std::string HtmlToPlainText(std::string_view html);

// The cleaner for mark-up whose texts were escaped with EscapeHtml: as
// HtmlToPlainText, but an escaped ampersand is not taken for an unknown
// entity and becomes "&" at the end, so that the texts come out as written.
std::string EscapedHtmlToPlainText(std::string_view html);

// Only the cleaner's white-space steps: carriage returns and line feeds
// become spaces, tabs vanish, runs of spaces become one. For a plain value,
// which keeps its "<", "&" and ";".
std::string PlainValueToText(std::string_view value);

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::string EscapeHtml(std::string_view text);

}  // namespace nimbex::sms
