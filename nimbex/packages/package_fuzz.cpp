// Received sync packages over any bytes, on a scratch company (a head office
// with branches 2 and 3, as the package tests make it): the header reader,
// the package made from the bytes as received from branch 2 and, for an
// object package, its prepare and apply in a transaction rolled back after,
// so that every input meets the same company. Each answers bad bytes with its
// refusal; a header that reads names the kind the package is made as.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/sync/objects.h"
#include "nimbex/account/config.h"
#include "nimbex/packages/header.h"
#include "nimbex/packages/package.h"
#include "nimbex/sync/change.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/divisions.h"
#include "nimbex/sync/types.h"
#include "platform/com/datetime.h"
#include "platform/com/fuzzing.h"
#include "platform/db/transaction.h"
#include "platform/settings/settings.h"
#include "varimo/rtinstance.h"

using namespace nimbex;
using com::ComPtr;
using com::Variant;

namespace {

struct Company {
  Company() {
    // A settings folder of its own, never the user's.
    std::string templ = (std::filesystem::temp_directory_path() / "package_fuzz_XXXXXX").string();
    if (!mkdtemp(templ.data())) fuzzing::broken("no scratch folder");
    folder = templ;
    ::setenv("PAVENTO_HOME", folder.c_str(), 1);
    settings::reset_store();
    db.emplace();
    {
      auto c = db->connect();
      for (const wchar_t* sql :
           {L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
            L"UPDATE host_Produkt SET hpd_ERP = 1", L"UPDATE sy_SyncParams SET syp_PdmType = 1",
            L"INSERT INTO sl_Oddzialy VALUES (2, N'B2', N'Oddział 2', 102, 1)",
            L"INSERT INTO sl_Oddzialy VALUES (3, N'B3', N'Oddział 3', 103, 1)"})
        c->Execute(sql, nullptr, db::adExecuteNoRecords);
    }
    host::data::install();
    instance = host::HostInstance::Open(db->path(), 1);
    CRtInstance::SetInstance(instance.get());
    register_classes_in_process();
    host::sync::register_objects();
    pavento::sync::SetSyncTypePredicate(&IsSyncType);
    SetSyncClock([] {
      DATE d = 0;
      com::date_from_parts(2026, 3, 5, 10, 15, 0, &d);
      return d;
    });
    SetSessionAccountIdSource([](LONG* id) {
      *id = 102;
      return S_OK;
    });
    Key256 key;
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x40 + i);
    WriteStoreKey(kExchangeDataStoreKeyName, key);
  }
  std::filesystem::path folder;
  std::optional<host::testing::TestDatabase> db;
  ComPtr<host::HostInstance> instance;
};

// Kept to the end of the process (its files go with tools/fuzz's work folder).
Company& company() {
  static Company* c = new Company;
  return *c;
}

std::string bytes_of(const ISyncPackage& p) { return std::string(p.GetText(), p.GetTextSize()); }
std::string bytes_of(const std::wstring& text) { return com::to_cp1250(text) + '\0'; }

// A contractor's packages as the head office sends them, and the texts of
// the format tests.
std::vector<std::string> seeds() {
  Company& c = company();
  std::vector<std::string> out;
  ComPtr<IUnknown> unk;
  if (CoCreateInstance(host::sync::CLSID_Kontrahent, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()) == S_OK) {
    auto item = unk.query<IPtxItem>();
    item->New(c.instance->unknown(), Variant());
    ComPtr<IUnknown> rs;
    item.query<IPtxDataSet>()->GetRecordset(0, rs.put());
    rs.query<db::Recordset>()->Fields()->Item(L"kh_Symbol")->Value(Variant(L"KH-Ł1 <&>"));
    if (item->Save() == S_OK) {
      Variant id;
      item.query<IPtxDataSet>()->GetId(&id);
      if (auto change = FindSyncObjectChangeByObjectId(-12, 0, id.lVal)) {
        com::Bstr syncId, packageId;
        change->GetSyncId(syncId.put());
        change->GetPackageId(packageId.put());
        if (auto p = CreateObjectPackage(-12, 0, id.lVal, syncId.view(), packageId.view())) out.push_back(bytes_of(*p));
      }
    }
  }
  if (auto p = CreateConfirmationPackage(L"{Q}", 2, L"zły pakiet")) out.push_back(bytes_of(*p));
  if (auto p = CreateCmdRequestPackage(1, L"resend")) out.push_back(bytes_of(*p));
  if (auto p = CreateCmdResponsePackage(L"{R}", L"x")) out.push_back(bytes_of(*p));
  const std::wstring header =
      L"<objectHeader><type>-12</type><typeEx>3</typeEx><remoteId>5</remoteId>"
      L"<syncId>{S}</syncId><changeType>1</changeType><changeDate>x</changeDate></objectHeader>";
  out.push_back(bytes_of(L"<package type=\"0\" version=\"1\" id=\"{P}\">" + header +
                         L"<objectData><objectText>FV 1/2026 &amp; ż</objectText>"
                         L"<DataMagazynowa>2026-02-01 08:30:00</DataMagazynowa></objectData></package>"));
  out.push_back(bytes_of(L"<package type=\"4\" version=\"1\" id=\"{P}\">" + header + L"<system/></package>"));
  out.push_back(bytes_of(L"<package type=\"2\" version=\"1\" id=\"{P}\"><cmdRequest><type>1</type><command>x</command>"
                         L"<utcDate/></cmdRequest></package>"));
  return out;
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  company();
  ReceivedPackageData header;
  const HRESULT read = ReadReceivedPackageData(data, size, header);
  com::take_error_description();
  SyncPackagePtr p = CreatePackageFromText(data, size, 2);
  com::take_error_description();
  if (!p) return 0;
  if (read == S_OK && p->GetType() != header.packageType)
    fuzzing::broken("the header names another kind than the package is made as");
  if (p->GetType() != sptPtxObject) return 0;
  com::guard([&]() -> HRESULT {
    auto c = SyncConnection();
    db::TransactionScope scope(*c);  // rolled back
    if (p->Prepare()) p->Apply();
    return S_OK;
  });
  com::take_error_description();
  return 0;
}
