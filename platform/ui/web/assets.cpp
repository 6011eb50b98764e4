/*
 * Looks up built-in page files by name. The first PageAsset() call copies the tables into a static
 * map, which C++ initializes once even when threads race; the returned pointer stays valid
 * afterwards, and an unknown name gives null.
 */
#include <map>
#include <string>

#include "platform/ui/web/server.h"

namespace ui::web::detail {
extern const char* const page_names[];
extern const unsigned char* const page_data[];
extern const std::size_t page_sizes[];
extern const std::size_t page_count;
}  // namespace ui::web::detail

namespace ui::web {

const std::string* PageAsset(const std::string& name) {
  static const std::map<std::string, std::string> assets = [] {
    std::map<std::string, std::string> m;
    for (std::size_t i = 0; i < detail::page_count; ++i)
      m[detail::page_names[i]] = std::string(reinterpret_cast<const char*>(detail::page_data[i]), detail::page_sizes[i]);
    return m;
  }();
  auto it = assets.find(name);
  return it == assets.end() ? nullptr : &it->second;
}

}  // namespace ui::web
