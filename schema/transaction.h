// Runs work in a transaction of its own, or in the caller's when one is open.
#pragma once

#include "platform/db/ado.h"

namespace schema::detail {

template <class F>
auto in_transaction(db::Connection& connection, F&& work) {
  const bool own = !connection.InTransaction();
  if (own) connection.BeginTrans();
  try {
    auto result = work();
    if (own) connection.CommitTrans();
    return result;
  } catch (...) {
    if (own && connection.InTransaction()) {
      try {
        connection.RollbackTrans();
      } catch (...) {
      }
    }
    throw;
  }
}

}  // namespace schema::detail
