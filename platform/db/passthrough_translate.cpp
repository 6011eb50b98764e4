// Stand-in for the dialect adapter until it lands: the text runs as SQLite
// text; "?" followed by "=" is an output assignment; ';' splits statements.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/db/dialect.h"
#include "platform/db/internal.h"

namespace db::dialect {

// The reference outlives the temporary pointer because the cache keeps its translations and erases
// none.
const Translation& translate(std::wstring_view tsql) { return *translate_shared(tsql); }

std::shared_ptr<const Translation> translate_shared(std::wstring_view tsql) {
  static std::mutex m;
  static std::unordered_map<std::wstring, std::shared_ptr<const Translation>> cache;
  std::lock_guard lock(m);
  std::wstring key(tsql);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  Translation t;
  std::wstring cur;
  Statement st;
  int index = 0;
  auto flush = [&] {
    // Blank pieces are dropped, so a closing ';' or a ';;' adds no statement.
    bool blank = cur.find_first_not_of(L" \t\r\n") == std::wstring::npos;
    if (!blank) {
      st.sql = detail::utf8(cur);
      t.statements.push_back(std::move(st));
    }
    st = Statement{};
    cur.clear();
  };
  for (size_t i = 0; i < tsql.size(); ++i) {
    wchar_t c = tsql[i];
    if (c == L'\'' || c == L'"' || c == L'[') {
      wchar_t close = c == L'[' ? L']' : c;
      // Quoted texts and bracketed names are copied whole, so a '?' or ';' inside them has no
      // effect; one left unclosed runs to the end of the text.
      size_t end = tsql.find(close, i + 1);
      if (end == std::wstring_view::npos) end = tsql.size() - 1;
      cur.append(tsql.substr(i, end - i + 1));
      i = end;
    } else if (c == L'?') {
      size_t j = i + 1;
      while (j < tsql.size() && tsql[j] == L' ') ++j;
      // In "SELECT ? = a WHERE b = ?" the first "?" becomes out_params 0 and leaves the text
      // together with its "="; the second stays and is bound as 1, so param_count is 2.
      if (j < tsql.size() && tsql[j] == L'=') {
        // flush() has not yet added the current statement, so the size is its index.
        if (t.out_statement < 0) t.out_statement = static_cast<int>(t.statements.size());
        t.out_params.push_back(index++);
        i = j;
      } else {
        cur += L'?';
        st.binds.push_back(index++);
      }
    } else if (c == L';') {
      flush();
    } else {
      cur += c;
    }
  }
  flush();
  t.param_count = index;
  return cache.emplace(key, std::make_shared<const Translation>(std::move(t))).first->second;
}

void register_functions(sqlite3*) {}

}  // namespace db::dialect
