/*
 * Answers a deletion notice by clearing the links to that document in the database it is handed,
 * or by returning a failure code set for the kind. The call runs inside hp::run_call, which is
 * given the slot and arguments along with the body. The failure codes sit in one map for the
 * process, shared by all the component's objects and guarded by its mutex.
 */
#include "host/accounting/accounting.h"

#include <map>
#include <mutex>

#include "host/payroll/calls.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace host::accounting {

namespace {

namespace hp = host::payroll;

struct Failures {
  std::mutex m;
  std::map<LONG, HRESULT> by_kind;
};
Failures& failures() {
  static Failures f;
  return f;
}

class Accounting final : public com::Object<IHostAccounting> {
 public:
  HRESULT DocumentDeleted(IUnknown* connection, LONG documentId, LONG kind) override {
    return hp::run_call(CLSID_HostAccounting, iid_of<IHostAccounting>(), 83,
                        hp::args({hp::arg(documentId), hp::arg(kind)}), [&](std::wstring&) -> HRESULT {
                          {
                            // This block ends the lock before the database work starts. The code
                            // stays in the map, so calls of the kind keep failing until fail_kind
                            // gets S_OK or clear_failures runs. It is checked before the
                            // connection, so it wins even over a null one.
                            Failures& f = failures();
                            std::lock_guard g(f.m);
                            auto it = f.by_kind.find(kind);
                            if (it != f.by_kind.end()) return it->second;
                          }
                          com::ComPtr<db::Connection> c;
                          if (!connection ||
                              FAILED(connection->QueryInterface(iid_of<db::Connection>(), c.put_void())))
                            com::throw_error(E_INVALIDARG, L"Nie podano połączenia z bazą danych.");
                          // Id and kind must both match: a notice for (7, 106) leaves rows linked
                          // to (7, 111) alone.
                          c->Execute(L"UPDATE dkr__Dokument SET dkr_IdDokImport = NULL WHERE dkr_IdDokImport = ? AND "
                                     L"dkr_TypDokImport = ?",
                                     {com::Variant(int32_t{documentId}), com::Variant(int32_t{kind})});
                          return S_OK;
                        });
  }
};

}  // namespace

DWORD register_accounting() {
  return com::register_class(CLSID_HostAccounting, L"Pavento.HostKsiegowosc.1", L"Pavento.HostKsiegowosc",
                             [](REFIID riid, void** ppv) { return com::create_instance<Accounting>(nullptr, riid, ppv); });
}

void fail_kind(LONG kind, HRESULT code) {
  Failures& f = failures();
  std::lock_guard g(f.m);
  if (code == S_OK) f.by_kind.erase(kind);
  else f.by_kind[kind] = code;
}

void clear_failures() {
  Failures& f = failures();
  std::lock_guard g(f.m);
  f.by_kind.clear();
}

}  // namespace host::accounting
