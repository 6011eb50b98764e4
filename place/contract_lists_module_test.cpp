// The two contract lists as the host opens them: libvedor.so registered
// from its file, each service made by its ProgID from the module's factory
// and its window opened over a company database made as `pavento init`
// makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/service/service.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/itf/service.h"
#include "host/window.h"
#include "place/vedor_ids.h"
#include "platform/com/classtable.h"
#include "platform/com/com.h"
#include "platform/settings/settings_testing.h"

namespace {

namespace fs = std::filesystem;

class ContractListsModule : public ::testing::Test {
 protected:
  void SetUp() override {
    home.emplace("vedor-lists");
    ASSERT_TRUE(home->made());
    ASSERT_EQ(com::register_server(VEDOR_MODULE_FILE), S_OK);
    host::data::install();
    // Both rows go in before the instance is opened on the same database file.
    connection->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')",
                        nullptr, db::adExecuteNoRecords);
    connection->Execute(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, N'Anna', N'Nowak')", nullptr,
                        db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    // The instance is released first, so that nothing it holds keeps a library in use when
    // CoFreeUnusedLibraries runs; the temporary home goes last.
    instance.reset();
    host::set_data_provider_maker({});
    CoFreeUnusedLibraries();
    home.reset();
  }

  std::optional<settings::testing::TempHome> home;
  // Declared before connection, which is initialised from it, and therefore destroyed after it.
  host::testing::TestDatabase db;
  com::ComPtr<db::Connection> connection = db.connect();
  com::ComPtr<host::HostInstance> instance;
};

TEST_F(ContractListsModule, BothListsAreMadeByTheirProgIdsAndOpenTheirWindows) {
  const struct {
    const wchar_t* progId;
    CLSID clsid;
    bool billCommand;
  } lists[] = {{L"Lomeo.UmowyCywilnoPrawne.1", CLSID_CoUmowyCPSvc, true},
               {L"Lomeo.UmowyCywilnoPrawne", CLSID_CoUmowyCPSvc, true},
               {L"Lomeo.UmowyOPrace.1", CLSID_CoUmowyPracSvc, false}};
  // The civil contracts are asked for by the versioned ProgID and by the one without a version,
  // and both must resolve to the same class.
  for (const auto& l : lists) {
    SCOPED_TRACE(com::to_utf8(l.progId));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(l.progId, &clsid), S_OK);
    EXPECT_EQ(clsid, l.clsid);
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void()), S_OK);
    com::ComPtr<IUnknown> made;
    // A non-null outer object asks for aggregation, which the factory must refuse. COM requires
    // IID_IUnknown in such a call, so the refusal is about aggregation and not about the
    // interface.
    EXPECT_EQ(factory->CreateInstance(instance->unknown(), IID_IUnknown, made.put_void()), CLASS_E_NOAGGREGATION);
    com::ComPtr<IErpService> service;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IErpService, service.put_void()), S_OK);
    // The service gets the host instance before its view is created, and the view is then given
    // the same instance and its window.
    ASSERT_EQ(service.query<IPtxService>()->Init(instance->unknown(), com::Variant()), S_OK);
    auto view = service.query<IPtxServiceView>();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->CreateView(static_cast<IPtxWnd*>(&instance->window()), instance->unknown()), S_OK)
        << com::to_utf8(com::take_error_description());
    HWND window = nullptr;
    EXPECT_EQ(view->GetWindow(&window), S_OK);
    EXPECT_NE(window, nullptr);
    ERP_COMMAND_INFO_MAP commands;
    ASSERT_EQ(service.query<IErpViewInfo>()->GetCommandInfo(&commands), S_OK);
    auto has = [&](UINT id) { return std::count(commands.commands.begin(), commands.commands.end(), id) > 0; };
    EXPECT_TRUE(has(13312) && has(13328) && has(13376) && has(13360));
    EXPECT_TRUE(has(0x3460) && has(0x3463));
    // The command 13313 tells the lists apart: it must be there for both civil contract entries
    // and absent for the employment contracts, hence an equality check.
    EXPECT_EQ(has(13313), l.billCommand);
    // Closed while the service and the instance are still alive; the pointers of this round are
    // released right after it.
    EXPECT_EQ(view->CloseView(), S_OK);
  }
}

}  // namespace
