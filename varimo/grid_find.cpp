/*
 * Builds a parameterised row search from a query head, a printf-like condition and the typed text.
 * BuildFindQuery trims the head, has BindFindCondition rewrite the condition and joins the two.
 * The rewrite is a single pass that copies text outside literals and decides for each literal
 * whether it stays or becomes a parameter. Parameters are added in the order of their question
 * marks, which positional binding relies on. Bad input throws, so no half-built query is returned.
 */
#include "varimo/grid_find.h"

#include <cwctype>

#include "platform/com/error.h"
#include "varimo/sqltext.h"

namespace varimo {
namespace {

[[noreturn]] void bad(std::wstring_view condition, const wchar_t* what) {
  throw com::com_error(E_INVALIDARG, std::wstring(what) + L": " + std::wstring(condition));
}

bool ident_char(wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'@' || c == L'#' || c == L'$'; }

// Whether the text ends with the word (case-insensitively), spaces after it ignored.
bool ends_with_word(std::wstring_view s, std::wstring_view word) {
  while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
  if (s.size() < word.size()) return false;
  std::wstring_view tail = s.substr(s.size() - word.size());
  // Only the text is upper-cased, so the word must be passed in capitals.
  for (size_t i = 0; i < word.size(); ++i)
    if (static_cast<wchar_t>(std::towupper(tail[i])) != word[i]) return false;
  // The character before the word must not belong to an identifier: "unlike" does not end with the
  // word LIKE.
  return s.size() == word.size() || !ident_char(s[s.size() - word.size() - 1]);
}

// Whether the head has a WHERE of its own, outside literals and parentheses.
bool has_where(std::wstring_view s) {
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (quoted) {
      // A doubled quote closes the literal and opens it again at once, so it needs no case of its
      // own.
      if (c == L'\'') quoted = false;
      continue;
    }
    if (c == L'\'') quoted = true;
    else if (c == L'(') ++depth;
    else if (c == L')') --depth;
    else if (depth == 0 && ident_char(c) && (i == 0 || !ident_char(s[i - 1]))) {
      size_t e = i;
      while (e < s.size() && ident_char(s[e])) ++e;
      // The length check makes the match the whole word. The next line steps to the word's last
      // character, as the loop adds one.
      if (e - i == 5 && ends_with_word(s.substr(0, e), L"WHERE")) return true;
      i = e - 1;
    }
  }
  return false;
}

}  // namespace

BoundQuery BindFindCondition(std::wstring_view cond, std::wstring_view typed) {
  BoundQuery out;
  size_t i = 0;
  while (i < cond.size()) {
    wchar_t c = cond[i];
    if (c == L'%') {
      // Outside a literal "%%" is a plain percent sign; any other "%" there is refused.
      if (i + 1 < cond.size() && cond[i + 1] == L'%') {
        out.text += L'%';
        i += 2;
        continue;
      }
      bad(cond, L"The typed text would stand outside a text literal");
    }
    if (c != L'\'') {
      out.text += c;
      ++i;
      continue;
    }
    // A literal: fixed parts and the places of the typed text.
    const bool like = ends_with_word(out.text, L"LIKE");
    std::wstring fixed;   // the literal's value without the typed text
    std::wstring value;   // the value to bind
    bool typed_in = false;
    ++i;
    for (;;) {
      if (i >= cond.size()) bad(cond, L"A text literal is not closed");
      wchar_t d = cond[i];
      if (d == L'\'') {
        // A bound value holds the plain character, so a doubled quote becomes one.
        if (i + 1 < cond.size() && cond[i + 1] == L'\'') {
          fixed += L'\'';
          value += L'\'';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if (d == L'%') {
        std::wstring_view rest = cond.substr(i + 1);
        if (rest.starts_with(L"%")) {
          fixed += L'%';
          value += L'%';
          i += 2;
        } else if (rest.starts_with(L"s") || rest.starts_with(L"ls")) {
          value += like ? SqlLikeEscapeW(typed) : std::wstring(typed);
          typed_in = true;
          i += rest.starts_with(L"s") ? 2 : 3;
        } else {
          bad(cond, L"Only %s and %% may stand in the condition");
        }
        continue;
      }
      fixed += d;
      // The ESCAPE clause makes the backslash special, so the pattern's own is doubled to keep its
      // meaning.
      value += (like && d == L'\\') ? std::wstring(L"\\\\") : std::wstring(1, d);
      ++i;
    }
    // Without typed text the literal is written back from fixed, where backslashes stay single
    // because no ESCAPE clause follows.
    if (!typed_in) {
      out.text += L"'" + SqlOkStringW(fixed) + L"'";
      continue;
    }
    out.text += L"?";
    if (like) out.text += SQL_LIKE_ESCAPE;
    out.params.emplace_back(value);
  }
  return out;
}

BoundQuery BuildFindQuery(const GridFindParam& param, std::wstring_view typed) {
  if (!param.lpszQuery || !param.lpszCondition)
    throw com::com_error(E_INVALIDARG, L"The find mode has no query or condition.");
  BoundQuery cond = BindFindCondition(param.lpszCondition, typed);
  std::wstring head = param.lpszQuery;
  while (!head.empty() && std::iswspace(head.back())) head.pop_back();
  // The parentheses keep an OR inside the condition from escaping the head's own AND.
  cond.text = head + (has_where(head) ? L" AND (" : L" WHERE (") + cond.text + L")";
  return cond;
}

}  // namespace varimo
