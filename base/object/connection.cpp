/*
 * Turns a host object into a database connection by asking it for the interface directly, then
 * through its data factory. Failures along the way come back as null; only
 * RequireFactoryConnection turns that null into an exception. ObjectDataFactory goes one step
 * earlier and finds the factory of a business object.
 */
#include "base/object/connection.h"

#include "host/itf/item.h"
#include "platform/com/error.h"

namespace pavento {

namespace {
com::ComPtr<db::Connection> as_connection(IUnknown* unknown) {
  com::ComPtr<db::Connection> c;
  if (unknown) unknown->QueryInterface(iid_of<db::Connection>(), c.put_void());
  return c;
}
}  // namespace

com::ComPtr<db::Connection> FactoryConnection(IUnknown* source, ConnectionKind kind) {
  if (!source) return nullptr;
  if (auto c = as_connection(source)) return c;
  com::ComPtr<IPtxDataFactory> factory;
  if (FAILED(source->QueryInterface(IID_IPtxDataFactory, factory.put_void())) || !factory) return nullptr;
  com::ComPtr<IUnknown> unknown;
  // A query connection that is refused, null or of another type is no error: control falls through
  // to the write connection.
  if (kind == ConnectionKind::kQuery && SUCCEEDED(factory->GetQueryConnection(unknown.put())) && unknown)
    if (auto c = as_connection(unknown)) return c;
  unknown.reset();
  if (FAILED(factory->GetConnection(unknown.put()))) return nullptr;
  return as_connection(unknown);
}

com::ComPtr<db::Connection> RequireFactoryConnection(IUnknown* source, ConnectionKind kind) {
  auto c = FactoryConnection(source, kind);
  if (!c) com::throw_error(E_FAIL, L"Brak połączenia z bazą danych.");
  return c;
}

com::ComPtr<IUnknown> ObjectDataFactory(IUnknown* object) {
  com::ComPtr<IUnknown> provider;
  com::ComPtr<IBroSpyObjTables> tables;
  if (object && SUCCEEDED(object->QueryInterface(iid_of<IBroSpyObjTables>(), tables.put_void())))
    tables->GetDataFactory(provider.put());
  return provider;
}

}  // namespace pavento
