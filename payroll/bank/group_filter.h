// The member recordset filtered to one group ("IdGrupy=<id>") for the life
// of the scope; the filter is cleared on every way out.
#pragma once

#include <string>

#include "platform/com/error.h"
#include "platform/db/ado.h"

namespace payroll::bank {

class GroupFilter {
 public:
  GroupFilter(db::Recordset* members, LONG group) : rs_(members) {
    rs_->Filter(com::Variant(L"IdGrupy=" + std::to_wstring(group)));
  }
  ~GroupFilter() {
    try {
      rs_->Filter(com::Variant(L""));
    } catch (const com::com_error&) {
    }
  }
  GroupFilter(const GroupFilter&) = delete;
  GroupFilter& operator=(const GroupFilter&) = delete;

 private:
  db::Recordset* rs_;
};

}  // namespace payroll::bank
