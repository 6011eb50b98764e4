// The upkeep of the exchange tables at the start of every round of the
// data-processing task, and the head office's passes over its objects.
#include <algorithm>

#include "base/object/object.h"
#include "host/itf/sync.h"
#include "nimbex/service/tasks.h"
#include "nimbex/sync/change.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/objects.h"
#include "nimbex/sync/types.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

using com::ComPtr;
using com::Variant;

// A DATE counts in days, so a number of seconds times this is a date offset: 86400 * kSecond is
// one day.
constexpr DATE kSecond = 1.0 / 86400;

// Runs a statement on the shared sync connection and asks for no records. It has no error handling
// of its own, so callers put it inside a guard.
void run(const std::wstring& sql, const std::vector<Variant>& params = {}) {
  SyncConnection()->Execute(sql, params, nullptr, db::adExecuteNoRecords);
}

// The same as run, with a thrown database error turned into an HRESULT, so that one failed
// statement does not end the round by itself.
HRESULT run_guarded(const std::wstring& sql, const std::vector<Variant>& params = {}) {
  return com::guard([&] {
    run(sql, params);
    return S_OK;
  });
}

// The static cursor keeps the set of rows fixed while the callers' loops insert into or delete
// from the tables they read, and gives AddStatusRowsBySql a RecordCount before it has walked the
// rows.
ComPtr<db::Recordset> open(const std::wstring& sql) {
  auto rs = db::Recordset::Create();
  rs->Open(sql, SyncConnection().get(), db::adOpenStatic, db::adLockReadOnly);
  return rs;
}

// Polls without waiting. With a null event a pass cannot be stopped and runs to its end.
bool stopped(com::NamedEvent* stop) { return stop && stop->Wait(0); }

// Throws when the class cannot be made, unlike main_table, where an unserved class is an ordinary
// answer. Call it only within a guard.
ComPtr<IUnknown> create(REFCLSID clsid) {
  ComPtr<IUnknown> unk;
  com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()));
  com::throw_if_failed(OleRun(unk.get()));
  return unk;
}

// The main table, key and filter of a class's data set 0; false without
// them, or when the host serves no such class.
bool main_table(REFCLSID clsid, std::wstring& table, std::wstring& key, std::wstring* filter) {
  ComPtr<IUnknown> unk;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void());
  // Only these two codes mean that the host lacks the class. Any other failure is thrown, so that
  // it is not taken for a class without a table.
  if (hr == REGDB_E_CLASSNOTREG || hr == CLASS_E_CLASSNOTAVAILABLE) return false;
  com::throw_if_failed(hr);
  com::throw_if_failed(OleRun(unk.get()));
  auto setup = unk.query<IPtxDataSetup>();
  if (!setup) return false;
  PTX_TABLE_DESCRIPTOR* d = nullptr;
  com::throw_if_failed(setup->GetDescriptor(0, &d));
  if (!d || !d->table || !d->key || !*d->table || !*d->key) return false;
  table = d->table, key = d->key;
  // Callers that pass no filter pointer must narrow the rows themselves, as
  // RemoveUnregisteredObjects does.
  if (filter) *filter = d->filter ? d->filter : L"";
  return true;
}

// Makes a filter of blanks alone empty, so that no bare "and" ends up in the SQL built from it.
std::wstring trim(std::wstring s) {
  while (!s.empty() && iswspace(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && iswspace(s[i])) ++i;
  return s.substr(i);
}

// The fp_Typ of the payment-form types.
const wchar_t* payment_form_condition(LONG type) {
  // A null result also tells the callers that the type is no payment form. The texts start with
  // AND because they are appended to an existing WHERE.
  switch (type) {
    case -178: return L" AND fp_Typ = 0";
    case -180: return L" AND fp_Typ = 1";
    case -181: return L" AND fp_Typ = 2";
    case -182: return L" AND fp_Typ = 3";
    default: return nullptr;
  }
}

}  // namespace

// ---- every round ----

void RunRoundMaintenance(CSyncServiceDataProcessTask& task) {
  // The results of these two clean-ups are not looked at: the round goes on whatever they return.
  // A failed resend is logged, and only a failed removal at a branch throws.
  PurgeCommandResponses(task.CmdPackageLifetime());
  CleanUpStockRecords();
  const LONG lifetime = task.DataPackageLifetime();
  // A lifetime of zero or less falls back to 86400 seconds, one day.
  if (HRESULT hr = ResendUnconfirmedChanges(lifetime > 0 ? lifetime : 86400); FAILED(hr))
    task.Log().Write(L"Nie można ponowić niepotwierdzonych zmian: 0x" + HexCode(hr));
  if (task.Mode() == pdmBranch) {
    HRESULT hr = RemoveUnregisteredObjects(task.Log());
    if (FAILED(hr)) com::throw_error(NIMBEX_E_UNREGISTEREDREMOVAL, L"Nie można usunąć niezarejestrowanych obiektów.");
  }
}

void RunHeadOfficeUpkeep(CSyncServiceDataProcessTask& task) {
  if (task.Mode() != pdmHeadOffice) return;
  // Registration comes first because the status rows are built from change records: an object
  // registered here can get its rows for the branches in the same pass.
  if (FAILED(RegisterAllUnrecordedObjects(task.StopEvent())))
    com::throw_error(NIMBEX_E_REGISTRATION, L"Rejestracja obiektów nie powiodła się.");
  if (FAILED(MaintainStatusRows(task.StopEvent())))
    com::throw_error(NIMBEX_E_STATUSROWS, L"Uzupełnienie statusów nie powiodło się.");
  SyncSettings s;
  // The && order matters: the settings are looked at only once they were read. If reading them
  // fails, the stock reset is skipped and the round continues.
  if (SUCCEEDED(com::guard([&] {
        s = ReadSyncSettings(*SyncConnection());
        return S_OK;
      })) &&
      s.twStanRefreshEnabled && s.twStanRefreshTimeout > 0)
    ResetStockSyncStatus(s.twStanRefreshTimeout);
}

HRESULT PurgeCommandResponses(LONG seconds) {
  // The limit is taken from ServiceLocalNow, while the resends below count from SyncNow. With 3600
  // seconds, responses dated more than an hour ago go.
  return run_guarded(L"delete from sy_SyncCmdResponse where sycr_ResponseDate < ?",
                     {Variant::from_date(ServiceLocalNow() - seconds * kSecond)});
}

HRESULT CleanUpStockRecords() {
  // Both deletes share this condition. The status rows must go first, since they are found through
  // the change records. With those gone, nothing would tie the status rows to the missing goods.
  const wchar_t* gone = L"syc_ObjectType = -197 and syc_ObjectTypeEx = 4 and syc_ObjectId not in (select tw_Id from tw__Towar)";
  HRESULT hr = run_guarded(std::wstring(L"delete from sy_SyncObjectChangeStatus where sycs_ChangeId in (select syc_Id "
                                        L"from sy_SyncObjectChange where ") + gone + L")");
  if (SUCCEEDED(hr)) hr = run_guarded(std::wstring(L"delete from sy_SyncObjectChange where ") + gone);
  // The host's stock per branch, where the host keeps it.
  HRESULT stock = run_guarded(L"delete from tw_StanOddzial where tso_TwId not in (select tw_Id from tw__Towar)");
  // The stock delete is tried even after a failure above, but the earlier error is the one
  // reported.
  return FAILED(hr) ? hr : stock;
}

// Puts sent stock rows back to unsent once they are older than the given minutes, confirmed or
// not. For 30 minutes the offset is 30 * 60 / 86400, about 0.0208 of a day.
HRESULT ResetStockSyncStatus(LONG minutes) {
  return run_guarded(
      L"update sy_SyncObjectChangeStatus set sycs_SyncStatus = 0 where sycs_Id in (select sycs_Id from "
      L"sy_SyncObjectChangeStatus left join sy_SyncObjectChange on syc_Id = sycs_ChangeId where syc_ObjectType = -197 "
      L"and syc_ObjectTypeEx = 4 and sycs_SyncStatus = 1 and sycs_SyncDate < ?)",
      {Variant::from_date(SyncNow() - minutes * 60 * kSecond)});
}

// Makes sent but unconfirmed rows unsent again, so a later send takes them. The row of the
// division that owns the change is left out. The comparison is strict: with 86400 seconds, a row
// sent exactly a day ago still waits, and one sent a second earlier is reset.
HRESULT ResendUnconfirmedChanges(LONG seconds) {
  return run_guarded(
      L"update sy_SyncObjectChangeStatus set sycs_SyncStatus = 0 where sycs_Id in (select sycs_Id from "
      L"sy_SyncObjectChangeStatus left join sy_SyncObjectChange on syc_Id = sycs_ChangeId where sycs_SyncStatus = 1 "
      L"and sycs_ConfirmationStatus = 0 and syc_ChangeOwner <> sycs_DivisionId and sycs_SyncDate < ?)",
      {Variant::from_date(SyncNow() - seconds * kSecond)});
}

HRESULT RemoveUnregisteredObjects(const ServiceLog& log) {
  return com::guard([&]() -> HRESULT {
    for (const SyncTools::SyncType& t : SyncTools::GetSyncTypes()) {
      // Three types are exempt by number, so their objects stay even without a change record.
      if (t.category != SyncTools::scKeepsId || t.type == -186 || t.type == -150 || t.type == -139) continue;
      std::wstring table, key;
      if (!main_table(t.clsid, table, key, nullptr)) continue;
      // An object counts as unregistered when no change record of its type carries its key. SELECT
      // * makes field 0 below the table's first column, so that column has to be the key that Load
      // expects.
      std::wstring sql = L"SELECT * FROM " + table + L" WHERE " + key +
                         L" NOT IN (SELECT syc_objectId FROM sy_SyncObjectChange WHERE syc_ObjectType = " +
                         std::to_wstring(t.type) + L")";
      // Types that share a table need their own condition here. Without it, the rows of one type
      // would look unregistered to the other and be deleted. Keep these in step with the
      // conditions in RegisterUnrecordedObjectsOfType.
      if (t.type == -191) sql += L" AND rb_TypObiektu = 0";
      if (t.type == -190) sql += L" AND rb_TypObiektu <> 0 AND rb_Status = 'N'";
      if (const wchar_t* c = payment_form_condition(t.type)) sql += c;
      ComPtr<db::Recordset> rs;
      if (FAILED(com::guard([&] {
            rs = open(sql);
            return S_OK;
          })))
        continue;  // the host keeps no such table
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const Variant id = rs->Fields()->Item(LONG{0})->Value();
        const std::wstring what = L"obiekt typu " + std::to_wstring(t.type) + L" o identyfikatorze " + id.to_wstring();
        // Each object has its own guard, so one that cannot be loaded, locked or deleted is logged
        // and the loop moves on.
        HRESULT hr = com::guard([&]() -> HRESULT {
          auto item = create(t.clsid).query<IPtxItem>();
          if (!item) return E_NOINTERFACE;
          com::throw_if_failed(item->Load(data_factory(), id));
          com::throw_if_failed(item->Edit());
          // The access mode is set before Delete, and only on items that offer the sync context.
          // The others are deleted without it.
          if (auto ctx = item.query<IPtxSyncContext>()) com::throw_if_failed(ctx->SetAccessMode(2));
          return item->Delete(data_factory(), id);
        });
        if (SUCCEEDED(hr)) {
          log.Write(L"Usunięto niezarejestrowany " + what + L".");
        } else {
          log.Write(L"Nie można usunąć niezarejestrowanego obiektu: " + what + L" (0x" + HexCode(hr) + L" " +
                    com::take_error_description() + L"); pominięto.");
        }
      }
    }
    // Refused deletions do not change the result. A failure comes only from errors outside the
    // per-object guard, such as a class that cannot be created, and that makes RunRoundMaintenance
    // throw.
    return S_OK;
  });
}

// ---- the head office's passes ----

HRESULT MaintainStatusRows(com::NamedEvent* stop) {
  // Rows of divisions that no longer exist go first, and a failure here ends the pass before any
  // rows are added.
  HRESULT hr = run_guarded(
      L"delete from sy_SyncObjectChangeStatus where sycs_DivisionId not in (select so_Id from sl_Oddzialy)");
  if (FAILED(hr)) return hr;
  // Only the types that have update records can miss rows.
  std::vector<LONG> recorded;
  hr = com::guard([&] {
    // The change type matches the one AddMissingStatusRows selects, so a type absent from this
    // list would give an empty result there. Skipping it saves a cross join.
    auto rs = open(L"select distinct syc_ObjectType from sy_SyncObjectChange where syc_ChangeType = 0");
    for (; !rs->EndOfFile(); rs->MoveNext()) recorded.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  for (const SyncTools::SyncType& t : SyncTools::GetSyncTypes()) {
    if (!IsGenericStatusType(t.type)) continue;
    if (std::find(recorded.begin(), recorded.end(), t.type) == recorded.end()) continue;
    hr = AddMissingStatusRows(t.type, t.category, stop);
    // 1 means that the stop event was set. It is returned as success, so a requested stop is not
    // reported as a failed pass. Real failures of a type are passed over and the next type is
    // tried.
    if (hr == 1) return 0;
    com::take_error_description();
  }
  return 0;
}

// Builds a query for the pairs of change and branch that lack a status row. The join and condition
// limit a type to the branches concerned; a type with neither goes to every branch that has an
// account.
HRESULT AddMissingStatusRows(LONG type, LONG category, com::NamedEvent* stop) {
  std::wstring join, condition;
  if (category == SyncTools::scDocument) {
    join = L"left join dok__Dokument on dok_Id = syc_ObjectId left join sl_OddzialMagazyn on som_IdOddzial = so_Id";
    // A document goes to the branch that holds its warehouse: with warehouse 10 assigned to branch
    // 2 and 11 to branch 3, a document in 10 gets a row for branch 2 only.
    condition = L"som_IdMagazyn = dok_MagId";
    if (type == -27 || type == -213) condition += L" or som_IdMagazyn = dok_OdbiorcaId";
  } else if (type == -186) {
    join = L"left join dks_Kasa on ks_Id = syc_ObjectId left join sl_OddzialKasa on sok_IdOddzial = so_Id";
    // The cash desk with id 1 goes to every branch, the others only where they are assigned.
    condition = L"ks_Id = 1 or sok_IdKasa = ks_Id";
  } else if (type == -139) {
    join = L"left join pd_Uzytkownik on uz_Id = syc_ObjectId left join pd_UzytkownikOddzial on pduo_IdOddzial = so_Id";
    condition = L"pduo_IdUzytkownik = uz_Id";
  } else if (type == -48 || type == -49) {
    // The null test sits in the join, so a record with nzf_IdDokumentAuto set yields a null
    // nzf_IdKasy, fails the condition and gets no row.
    join = L"left join nz__Finanse on nzf_Id = syc_ObjectId and nzf_IdDokumentAuto is null left join sl_OddzialKasa "
           L"on sok_IdOddzial = so_Id";
    condition = L"nzf_IdKasy = sok_IdKasa";
  }
  // The cross join makes every pair, and the null sycs_ChangeId keeps those without a row.
  // Division 1, the head office, is left out, as are branches without an account.
  std::wstring sql =
      L"select syc_Id, so_Id from sl_Oddzialy cross join sy_SyncObjectChange left join sy_SyncObjectChangeStatus on "
      L"so_Id = sycs_DivisionId and syc_Id = sycs_ChangeId " +
      join + L" where so_Id <> 1 and syc_ChangeType = 0 and syc_ObjectType = " + std::to_wstring(type) +
      L" and sycs_ChangeId is null and so_IdKonta is not null";
  // The brackets are needed because some conditions contain "or", which would otherwise let rows
  // past the filters before it.
  if (!condition.empty()) sql += L" and (" + condition + L")";
  return AddStatusRowsBySql(sql, stop);
}

// Expects the change id in column 0 and the division in column 1. Returns 1 when stopped, 0 when
// done, or a failure code.
HRESULT AddStatusRowsBySql(const std::wstring& sql, com::NamedEvent* stop) {
  return com::guard([&]() -> HRESULT {
    auto rs = open(sql);
    const LONG n = rs->RecordCount();
    if (n < 1) return 0;
    auto factory = CRtInstance::GetDataFactory();
    if (!factory) return E_POINTER;
    LONG next = 0;
    // Reserves the ids for all rows in one call, with next as the first: for three rows starting
    // at 101, the inserts use 101, 102 and 103.
    com::throw_if_failed(factory->ReserveIds(com::Bstr(L"sy_SyncObjectChangeStatus"), n, &next));
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      if (stopped(stop)) return 1;
      const LONG change = rs->Fields()->Item(LONG{0})->Value().to_long();
      const LONG division = rs->Fields()->Item(LONG{1})->Value().to_long();
      // The record's edit lock keeps a recording of the same change out.
      com::guard([&]() -> HRESULT {
        ComPtr<IPtxItem> record;
        com::throw_if_failed(
            CoCreateInstance(CLSID_CoSyncObjectChange, nullptr, CLSCTX_ALL, IID_IPtxItem, record.put_void()));
        com::throw_if_failed(record->Load(data_factory(), Variant(int32_t{change})));
        com::throw_if_failed(record->Edit());
        // An id is taken only after the lock is held, so a record that cannot be edited uses none,
        // and the reserved block is never exceeded.
        const LONG id = next++;
        run(L"insert into sy_SyncObjectChangeStatus (sycs_Id, sycs_ChangeId, sycs_DivisionId, sycs_SyncStatus, "
            L"sycs_ConfirmationStatus) values (?, ?, ?, 0, 0)",
            {Variant(int32_t{id}), Variant(int32_t{change}), Variant(int32_t{division})});
        // Ends the edit without saving: the record was opened for its lock alone.
        record->CancelEdit();
        return S_OK;
      });
      // A change that is locked or gone is passed over. If its row is still missing, the next pass
      // selects it again.
      com::take_error_description();
    }
    return 0;
  });
}

HRESULT RegisterAllUnrecordedObjects(com::NamedEvent* stop) {
  for (const SyncTools::SyncType& t : SyncTools::GetSyncTypes()) {
    if (!IsGenericRegistrationType(t.type)) continue;
    HRESULT hr = RegisterUnrecordedObjectsOfType(t.type, t.category, stop);
    if (hr == 1) return 0;
    com::take_error_description();
  }
  SyncSettings s;
  if (FAILED(com::guard([&] {
        s = ReadSyncSettings(*SyncConnection());
        return S_OK;
      })))
    return 1;
  // Goods get stock records only while the refresh is on. They carry extended type 4, which keeps
  // them apart from records with extended type 0.
  if (!s.twStanRefreshEnabled) return 0;
  return RegisterObjectsBySql(kSystemChangeType, 4, stop, L"tw__Towar", L"tw_Id", L"");
}

HRESULT RegisterUnrecordedObjectsOfType(LONG type, LONG category, com::NamedEvent* stop) {
  return com::guard([&]() -> HRESULT {
    std::wstring table, key, condition;
    if (category == SyncTools::scDocument) {
      // The kind holds dok_Typ above the low 16 bits and dok_Podtyp in the lowest byte: 1048578 is
      // 16 * 65536 + 2, giving type 16 and subtype 2.
      const LONG kind = ObjectTypeToDocumentKind(type);
      table = L"dok__Dokument", key = L"dok_Id";
      // Documents whose warehouse belongs to no branch other than division 1 are not registered,
      // as no branch would receive them.
      std::wstring warehouse =
          L"dok_MagId in (select som_IdMagazyn from sl_OddzialMagazyn where som_IdOddzial <> 1)";
      if (type == -27 || type == -213)
        warehouse += L" or dok_OdbiorcaId in (select som_IdMagazyn from sl_OddzialMagazyn where som_IdOddzial <> 1)";
      condition = L"and (dok_Typ = " + std::to_wstring(kind / 65536) + L" and dok_Podtyp = " +
                  std::to_wstring(kind % 65536 & 0xFF) + L") and (" + warehouse + L")";
    } else if (type == -48 || type == -49) {
      table = L"nz__Finanse", key = L"nzf_Id";
      condition = L"AND nzf_IdDokumentAuto IS NULL AND nzf_TypObiektu IN (1, 0) AND nzf_Typ = " +
                  std::to_wstring(type == -48 ? 17 : 18);
    } else if (type == -188) {
      table = L"nr_Parametr", key = L"np_typ", condition = L"AND np_Typ != 405 AND np_DefiniowalnyId = 0";
    } else if (type == -190 || type == -191) {
      table = L"rb__RachBankowy", key = L"rb_Id";
      condition = type == -191 ? L"AND rb_TypObiektu = 0 " : L"AND rb_TypObiektu <> 0 AND rb_Status = 'N'";
    } else if (const wchar_t* c = payment_form_condition(type)) {
      table = L"sl_FormaPlatnosci", key = L"fp_Id", condition = c;
    } else {
      // The remaining types take table, key and filter from the host's class. Without them the
      // result is E_FAIL, and the caller goes on to the next type.
      const CLSID clsid = FindSyncTypeClassId(type);
      std::wstring filter;
      if (clsid == GUID_NULL || !main_table(clsid, table, key, &filter)) return E_FAIL;
      filter = trim(filter);
      if (!filter.empty()) condition = L"and " + filter;
    }
    return RegisterObjectsBySql(type, 0, stop, table, key, condition);
  });
}

// Records a change for each object that has none. The condition is appended to the WHERE as it
// stands, so it must be empty or begin with "and".
HRESULT RegisterObjectsBySql(LONG type, LONG typeEx, com::NamedEvent* stop, const std::wstring& table,
                             const std::wstring& idColumn, const std::wstring& condition) {
  return com::guard([&]() -> HRESULT {
    // Type and extended type are tested in the join, not in the WHERE, where they would drop the
    // very objects without a record. ISNULL lets a record with no extended type count as 0.
    auto rs = open(L"select " + idColumn + L" from " + table + L" left join sy_SyncObjectChange on " + idColumn +
                   L" = syc_ObjectId and syc_ObjectType = " + std::to_wstring(type) +
                   L" and ISNULL(syc_ObjectTypeEx, 0) = " + std::to_wstring(typeEx) + L" where syc_Id is null " +
                   condition);
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      if (stopped(stop)) return 1;
      const LONG id = rs->Fields()->Item(LONG{0})->Value().to_long();
      // An object that cannot be recorded does not stop the loop. It still has no record, so the
      // next pass finds it again.
      if (FAILED(PutSyncObjectChange(type, typeEx, id, socUpdate, SyncNow(), true, false)))
        com::take_error_description();
    }
    return 0;
  });
}

}  // namespace nimbex
