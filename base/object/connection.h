// The database connection behind a host object: the one way the base library
// gets it from the host's data factory (IPtxDataFactory slot 11 for writes,
// slot 12 for queries). Business objects, list services and windows, locks,
// flag support and automation faces all ask through these.
#pragma once

#include "host/itf/itf.h"
#include "platform/db/ado.h"

namespace pavento {

enum class ConnectionKind {
  kWrite,  // slot 11: the connection the object writes on (its transaction)
  kQuery,  // slot 12: the read connection; the write one when there is no other
};

// The source's connection: the source itself when it is a db::Connection,
// else that of its data factory. Null when there is none (no source, no
// IPtxDataFactory, or the factory gives none); never raises.
com::ComPtr<db::Connection> FactoryConnection(IUnknown* source, ConnectionKind kind = ConnectionKind::kWrite);

// The same, raising E_FAIL ("Brak połączenia z bazą danych.") as a
// com::com_error when there is none.
com::ComPtr<db::Connection> RequireFactoryConnection(IUnknown* source, ConnectionKind kind = ConnectionKind::kWrite);

// The host data provider (data factory) of a host object, as its
// IBroSpyObjTables gives it; null when it has none.
com::ComPtr<IUnknown> ObjectDataFactory(IUnknown* object);

}  // namespace pavento
