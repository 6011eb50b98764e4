/*
 * Keeps one process-wide list of deletion notices and answers S_OK, unless a refusal is set for
 * the notice's kind. The free functions and the COM objects work on the same record, so notices
 * outlive the object that took them.
 */
#include "host/accounting.h"

#include <map>
#include <mutex>

#include "platform/com/classtable.h"
#include "platform/com/object.h"

namespace host {

namespace {

struct Record {
  std::mutex lock;
  std::vector<AccountingNotice> notices;
  std::map<LONG, HRESULT> refused;
};

Record& record() {
  static Record r;
  return r;
}

class Accounting final : public com::Object<IHostAccounting> {
 public:
  HRESULT DocumentDeleted(IUnknown* connection, LONG documentId, LONG kind) override {
    if (!connection) return E_POINTER;
    Record& r = record();
    std::lock_guard<std::mutex> hold(r.lock);
    // Stored before the refusal is looked up, so refused calls are listed too; a call with a null
    // connection has already returned and leaves no notice.
    r.notices.push_back({documentId, kind});
    auto refused = r.refused.find(kind);
    if (refused == r.refused.end()) return S_OK;
    const HRESULT code = refused->second;
    // A refusal is spent by one call: the next notice of the same kind gets S_OK.
    r.refused.erase(refused);
    return code;
  }
};

}  // namespace

HRESULT create_accounting(REFIID riid, void** ppv) { return com::create_instance<Accounting>(nullptr, riid, ppv); }

DWORD register_accounting() {
  return com::register_class(CLSID_HostAccounting, {}, {}, &create_accounting);
}

std::vector<AccountingNotice> accounting_notices() {
  Record& r = record();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.notices;
}

void clear_accounting() {
  Record& r = record();
  std::lock_guard<std::mutex> hold(r.lock);
  r.notices.clear();
  r.refused.clear();
}

void refuse_accounting_kind(LONG kind, HRESULT code) {
  Record& r = record();
  std::lock_guard<std::mutex> hold(r.lock);
  if (code == S_OK)
    r.refused.erase(kind);
  else
    r.refused[kind] = code;
}

}  // namespace host
