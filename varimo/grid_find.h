// Find and select parameters of a grid: modes by which the user finds rows
// by typed text.
//
// A mode is a query head that gives row ids ("SELECT DISTINCT sp_Id FROM
// plb_Skladnik ") and a condition in printf form with "%s" inside an SQL text
// literal ("sp_Nazwa like '%%%s%%'"). The typed text never becomes SQL text:
// each literal holding "%s" is replaced by a "?" bound to the literal's
// value; after LIKE the typed part is escaped with SqlLikeEscapeW (the
// pattern's own wildcards stay) and the ESCAPE clause follows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace varimo {

// One entry of a null-terminated table (an entry with a null query ends it).
struct GridFindParam {
  const wchar_t* lpszQuery;
  const wchar_t* lpszCondition;
  const wchar_t* lpszCaption;
  const wchar_t* lpszHint;
  const wchar_t* lpszOption1;
  const wchar_t* lpszOption2;
};

struct BoundQuery {
  std::wstring text;
  std::vector<com::Variant> params;
};

// The condition with its literals bound. Throws com_error E_INVALIDARG for a
// "%s" outside a literal, an unterminated literal or a bad "%" sequence.
PAVENTO_API BoundQuery BindFindCondition(std::wstring_view condition, std::wstring_view typed);

// The whole query: head, then " WHERE " (or " AND " when the head has its own
// WHERE) and the bound condition.
PAVENTO_API BoundQuery BuildFindQuery(const GridFindParam& param, std::wstring_view typed);

}  // namespace varimo
