/*
 * Turns HTML into plain text with an ordered list of regular expression replacements, each applied
 * to the whole result of the one before. Two such lists are built on first use and differ only in
 * how they treat leftover ampersands. The public functions choose a list and how many of its steps
 * to run. EscapeHtml prepares texts for mark-up that later goes through the escaped list.
 */
#include "nimbex/sms/templates/htmltext.h"

#include <boost/regex.hpp>

#include <vector>

namespace nimbex::sms {

namespace {

struct Step {
  boost::regex pattern;
  std::string replacement;
};

Step step(const char* pattern, const char* replacement) {
  return {boost::regex(pattern, boost::regex::perl | boost::regex::icase), replacement};
}

// Steps 1-4: source line breaks and white space.
constexpr size_t kWhiteSpaceSteps = 4;

std::vector<Step> make_steps(bool escaped) {
  std::vector<Step> s;
  // Source line breaks go first, so a "\r" met later can only come from a tag step.
  // PlainValueToText runs just these four steps, so adding or removing one means changing
  // kWhiteSpaceSteps.
  s.push_back(step("\r", " "));
  s.push_back(step("\n", " "));
  s.push_back(step("\t", ""));
  s.push_back(step("( )+", " "));
  // Head, scripts and style sheets.
  s.push_back(step("< *head[^>]*>", "<head>"));
  s.push_back(step("(< *(/) *head *>)", "</head>"));
  s.push_back(step("<head>.*</head>", ""));
  s.push_back(step("< *script[^>]*>", "<script>"));
  s.push_back(step("(< *(/) *script *>)", "</script>"));
  s.push_back(step("<script>.*</script>", ""));
  s.push_back(step("<( )*style([^>])*>", "<style>"));
  s.push_back(step("(< *(/) *style *>)", "</style>"));
  s.push_back(step("<style>.*</style>", ""));
  // Table cells and new lines.
  s.push_back(step("< *td[^>]*>", " | "));
  s.push_back(step("< *th[^>]*>", " | "));
  s.push_back(step("< *br *>", "\r"));
  s.push_back(step("< *li *>", "\r"));
  s.push_back(step("< *div[^>]*>", "\r"));
  s.push_back(step("< *tr[^>]*>", "\r"));
  s.push_back(step("< *p[^>]*>", "\r"));
  // Must follow the tag steps above and precede the entities, or a "<" decoded from "&lt;" could
  // be dropped as a tag.
  s.push_back(step("<[^>]*>", ""));
  // Entities.
  s.push_back(step("&nbsp;", " "));
  s.push_back(step("&bull;", " * "));
  s.push_back(step("&lsaquo;", "<"));
  s.push_back(step("&rsaquo;", ">"));
  s.push_back(step("&trade;", "(tm)"));
  s.push_back(step("&frasl;", "/"));
  s.push_back(step("&lt;", "<"));
  s.push_back(step("&gt;", ">"));
  s.push_back(step("&copy;", "(c)"));
  s.push_back(step("&reg;", "(r)"));
  // Escaped text keeps its ampersands as "&amp;" until the end.
  s.push_back(escaped ? step("&(?!amp;)(.{2,6});", "") : step("&(.{2,6});", ""));
  if (escaped) s.push_back(step("&amp;", "&"));
  // Final line structure.
  s.push_back(step("\r", "\n"));
  s.push_back(step("(\n)( )+(\n)", "\n\n"));
  // A single pass: four new lines become three, not two.
  s.push_back(step("\n\n\n", "\n\n"));
  return s;
}

// Replacements are inserted literally, and a count beyond the list is capped at its length.
std::string run(const std::vector<Step>& steps, size_t count, std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < count && i < steps.size(); ++i)
    out = boost::regex_replace(out, steps[i].pattern, steps[i].replacement,
                               boost::match_default | boost::regex_constants::format_literal);
  return out;
}

const std::vector<Step>& plain_steps() {
  static const std::vector<Step> s = make_steps(false);
  return s;
}
const std::vector<Step>& escaped_steps() {
  static const std::vector<Step> s = make_steps(true);
  return s;
}

}  // namespace

std::string HtmlToPlainText(std::string_view html) { return run(plain_steps(), plain_steps().size(), html); }

std::string EscapedHtmlToPlainText(std::string_view html) {
  return run(escaped_steps(), escaped_steps().size(), html);
}

std::string PlainValueToText(std::string_view value) { return run(plain_steps(), kWhiteSpaceSteps, value); }

// One pass over the input, so an "&" just written is not escaped again: "<" gives "&lt;", not
// "&amp;lt;".
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace nimbex::sms
