// The pay component of pay under author's rights (50 % costs) that
// `pavento contract add --author-costs` puts on a pay set.
#pragma once

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace pavento {

// The company's component named "Wynagrodzenie z prawami autorskimi" with
// the author's-rights switch, made once through the pay-component object
// (its validation, defaults and recompile handling) like the base salary:
// taxable, in every base, reduced by absences as the base salary is. Its
// sp_Id. provider is the session's host instance, connection its database.
LONG author_component(IUnknown* provider, db::Connection& connection);

}  // namespace pavento
