/*
 * Holds the one current host instance of the process behind a mutex and answers questions about it
 * through the interfaces it offers. SetInstance stores it; the other calls take their own
 * reference from GetInstance, so the instance stays alive during a call into the host and the lock
 * is not held meanwhile. Flags, count and texts fall back to false, 0 or empty, while the
 * connection getters throw.
 */
#include "varimo/rtinstance.h"

#include <mutex>

#include "platform/com/error.h"

namespace {

std::mutex& instance_mutex() {
  static std::mutex m;
  return m;
}

// To be touched only with instance_mutex held; callers get a copy of the pointer, not this
// reference.
com::ComPtr<IPtxInstance>& current() {
  static com::ComPtr<IPtxInstance> p;
  return p;
}

com::ComPtr<IHostProduct> product() {
  auto instance = CRtInstance::GetInstance();
  return instance ? instance.query<IHostProduct>() : nullptr;
}

using Getter = HRESULT (IPtxDataFactory::*)(IUnknown**);

// The member pointer picks the factory's method, so both connections share the same checks; what
// only words the error.
com::ComPtr<db::Connection> connection_of(Getter getter, const wchar_t* what) {
  auto instance = CRtInstance::GetInstance();
  if (!instance) com::throw_error(E_POINTER, L"no host instance is running");
  com::ComPtr<IPtxDataFactory> factory;
  com::throw_if_failed(instance.query(IID_IPtxDataFactory, factory.put_void()),
                       L"the host instance offers no data factory");
  com::ComPtr<IUnknown> unknown;
  com::throw_if_failed(((*factory).*getter)(unknown.put()));
  com::ComPtr<db::Connection> connection;
  // A call can succeed and still give null, so the pointer is tested before it is queried.
  if (!unknown || FAILED(unknown.query(iid_of<db::Connection>(), connection.put_void())))
    com::throw_error(E_NOINTERFACE, std::wstring(L"the host's ") + what + L" is no connection");
  return connection;
}

bool flag(HRESULT (IHostProduct::*method)(VARIANT_BOOL*)) {
  auto p = product();
  VARIANT_BOOL b = VARIANT_FALSE;
  // Compares with VARIANT_FALSE because VARIANT_TRUE is -1, not 1.
  return p && SUCCEEDED(((*p).*method)(&b)) && b != VARIANT_FALSE;
}

}  // namespace

com::ComPtr<IPtxInstance> CRtInstance::GetInstance() {
  std::lock_guard lock(instance_mutex());
  return current();
}

void CRtInstance::SetInstance(IPtxInstance* instance) {
  // Outlives the lock below, so the old instance is released after the mutex is free. A release
  // that came back into GetInstance under the lock would deadlock.
  com::ComPtr<IPtxInstance> old;
  {
    std::lock_guard lock(instance_mutex());
    old = std::move(current());
    current() = instance;
  }
}

com::ComPtr<IPtxDataFactory> CRtInstance::GetDataFactory() {
  auto instance = GetInstance();
  return instance ? instance.query<IPtxDataFactory>() : nullptr;
}

com::ComPtr<db::Connection> CRtInstance::GetConnection() {
  return connection_of(&IPtxDataFactory::GetConnection, L"connection");
}

com::ComPtr<db::Connection> CRtInstance::GetConnectionSelect() {
  return connection_of(&IPtxDataFactory::GetQueryConnection, L"read connection");
}

bool CRtInstance::IsERP() { return flag(&IHostProduct::IsERP); }
bool CRtInstance::IsPK() { return flag(&IHostProduct::IsPK); }

LONG CRtInstance::LiczbaFlag() {
  auto p = product();
  LONG n = 0;
  if (!p || FAILED(p->GetFlagCount(&n))) return 0;
  return n;
}

bool CRtInstance::InProductProfile(const wchar_t* component) {
  auto p = product();
  VARIANT_BOOL present = VARIANT_FALSE;
  return p && component && SUCCEEDED(p->HasProfileEntry(com::Bstr(component), &present)) && present != VARIANT_FALSE;
}

std::wstring GetProgramDbVersion() {
  auto p = product();
  com::Bstr version;
  if (!p || FAILED(p->GetProgramDbVersion(version.put()))) return {};
  return version.str();
}
