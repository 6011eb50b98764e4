// Making a company database: the area files applied in order, the schema
// version recorded and the statutory rates seeded, through the data layer.
#pragma once

#include <vector>

#include "host/rates/seed.h"
#include "platform/db/ado.h"
#include "schema/files.h"

namespace schema {

// The version of the schema the area files make; raise it when a file changes.
constexpr LONG kVersion = 16;

// Runs the files in order on a connection to an empty database and records
// kVersion in pv_SchemaVersion (which the first file makes). Runs in one
// transaction of its own, or in the caller's when one is open. Throws
// com::com_error with the data layer's code and a description naming the
// file that failed; nothing is kept then.
void apply(db::Connection& connection, const std::vector<File>& files);

// Writes the built-in statutory rates into host_Stawka, in a transaction as
// apply does. Returns the number of rows written.
LONG seed_rates(db::Connection& connection);

// Writes into host_Stawka each built-in value whose rate name and day the
// database lacks, in a transaction as apply does, and returns them in the
// order of the seed. A value the database holds for a name and day (one a
// user changed too) is left as it is.
std::vector<rates::SeedRow> add_missing_rates(db::Connection& connection);

// apply and seed_rates in one transaction: a company database.
void create_database(db::Connection& connection, const std::vector<File>& files);
void create_database(db::Connection& connection);  // of files()

// The version recorded in the database; 0 when it has no version row.
// Throws com::com_error when the database has no pv_SchemaVersion table.
LONG recorded_version(db::Connection& connection);

}  // namespace schema
