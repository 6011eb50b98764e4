#include "payroll/ui/listsvc.h"

#include <string>
#include <vector>

#include "base/object/lock.h"
#include "base/service/flagsupport.h"
#include "base/service/service_testing.h"
#include "payroll/components/components_testing.h"
#include "platform/com/classtable.h"
#include "platform/ui/testing.h"

namespace payroll::ui {
namespace {

using com::ComPtr;
using com::Variant;
using components::testing::ComponentFixture;

std::vector<std::wstring> Texts(const std::vector<host::HostMessage>& messages) {
  std::vector<std::wstring> out;
  for (const auto& m : messages) out.push_back(m.title + (m.text.empty() ? L"" : L" | " + m.text));
  return out;
}

// The service made in this process, opened as the host opens module 1.
class PayComponentsList : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) "
         L"VALUES (1, NULL, N'Składniki płacowe', N'Pavento.SkladnikiPlacowe.1')");
    cookie_ = com::register_class(components::CLSID_CoSkladnikPlacowyPQV, L"Pavento.SkladnikPlacowy.1",
                                  L"Pavento.SkladnikPlacowy", [](REFIID r, void** p) {
                                    return CPtxComObject<components::CCoSkladnikPlacowyPQV>::CreateInstance(nullptr, r, p);
                                  });
  }
  void TearDown() override {
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    com::revoke_class(cookie_);
    ComponentFixture::TearDown();
  }
  void Open() {
    ASSERT_NO_FATAL_FAILURE(service_testing::OpenServiceView<SkladnikiPlacoweSvcFactory>(
        provider(), static_cast<IPtxWnd*>(&instance->window()), erp, view));
    service = static_cast<CCoSkladnikiPlacoweSvc*>(erp.get());
    list = dynamic_cast<CSkladnikiPlacoweSvcView*>(service->GetView());
    ASSERT_NE(list, nullptr);
  }
  void Pick(LONG id) {
    CBaseGrid* grid = list->GetGrid();
    const int row = grid->FindRow(Variant(int32_t{id}));
    ASSERT_GE(row, 0) << "no row " << id;
    grid->SetCurrentRow(row);
  }
  bool Active(LONG id) {
    return scalar(L"SELECT CASE WHEN sp_Aktywny = 1 THEN 1 ELSE 0 END FROM plb_Skladnik WHERE sp_Id = " +
                  std::to_wstring(id)) == 1;
  }
  std::vector<std::wstring> Messages() {
    std::vector<std::wstring> out = Texts(instance->sink().messages());
    instance->sink().clear();
    return out;
  }

  DWORD cookie_ = 0;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  CCoSkladnikiPlacoweSvc* service = nullptr;
  CSkladnikiPlacoweSvcView* list = nullptr;
};

TEST_F(PayComponentsList, ShowsEveryComponentWithItsCurrentValue) {
  const LONG premia = stored(L"Premia motywacyjna");
  Open();
  CBaseGrid* grid = list->GetGrid();
  EXPECT_EQ(grid->GetDataRowCount(), scalar(L"SELECT COUNT(*) FROM plb_Skladnik"));
  Variant value;
  ASSERT_TRUE(grid->GetValueFromRow(grid->FindRow(Variant(int32_t{premia})), L"WARTOSC", &value));
  EXPECT_EQ(value.to_wstring(), L"0 zł");
  EXPECT_EQ(list->GetCaptionText(), L"Składniki płacowe");
}

// A right click on the grid opens menu 2001: without a row only "Dodaj",
// on a row its commands too; the chosen one runs (the flag dialog opens).
TEST_F(PayComponentsList, ARightClickOnTheGridOpensTheContextMenu) {
  const LONG id = stored(L"Dodatek za staż");
  Open();
  CBaseGrid* grid = list->GetGrid();
  grid->SetCurrentRow(-1);
  ::ui::testing::MenuWatchingUser user;
  bool flagDialog = false;
  user.ChooseMenuItem(0)
      .ChooseMenuItem(list_ids::kFlagSet)
      .Do(L"the flag dialog", [&](::ui::CDialog& d) { flagDialog = dynamic_cast<CUtFlagDlg*>(&d) != nullptr; })
      .Cancel();
  EXPECT_EQ(grid->UserRightClick(-1), L"");
  EXPECT_EQ(grid->UserRightClick(grid->FindRow(Variant(int32_t{id}))), L"");
  ASSERT_EQ(user.shown.size(), 2u);
  for (UINT c : {ID_PTX_OBJECT_DUPLICATE, ID_PTX_OBJECT_EDIT, ID_PTX_OBJECT_DELETE, ID_PTX_OBJECT_SHOW,
                 ID_PTX_OBJECT_PRINT, list_ids::kFlagSet, list_ids::kFlagRemove}) {
    EXPECT_FALSE(user.shown[0].at(c)) << c;
    EXPECT_TRUE(user.shown[1].at(c)) << c;
  }
  EXPECT_TRUE(user.shown[0].at(ID_PTX_OBJECT_NEW));
  EXPECT_TRUE(flagDialog);
}

TEST_F(PayComponentsList, ActivatingAndDeactivating) {
  ::ui::testing::ScriptedUser user;
  const LONG id = stored(L"Dodatek za staż");
  ASSERT_TRUE(Active(id));
  Open();
  Pick(id);
  // Already active: told so, nothing written.
  user.Answer(IDOK);
  EXPECT_EQ(list->SetSelectedActive(true), S_FALSE);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{kAlreadyActive});
  // Deactivated, saved and unlocked.
  user.Answer(IDOK);
  EXPECT_EQ(list->SetSelectedActive(false), S_OK);
  EXPECT_FALSE(Active(id));
  EXPECT_EQ(Messages(), std::vector<std::wstring>{kDeactivated});
  user.Answer(IDOK);
  ASSERT_NE(erp, nullptr);
  // Through the named command, any letter case.
  com::Bstr name(L"aktywuj SKŁADNIK płacowy");
  Pick(id);
  EXPECT_EQ(erp->RunNamedCommand(1, name.get()), S_OK);
  EXPECT_TRUE(Active(id));
  EXPECT_EQ(Messages(), std::vector<std::wstring>{kActivated});
}

TEST_F(PayComponentsList, AComponentLockedElsewhereIsNotChangedAndEachCommandNamesItsFailure) {
  ::ui::testing::ScriptedUser user;
  const LONG id = stored(L"Dodatek funkcyjny");
  exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (2, N'kadry', N'Kadrowa')");
  ComPtr<host::HostInstance> second = host::HostInstance::Open(db.path(), 2);
  CObjectLock other;
  ASSERT_EQ(other.Lock(static_cast<IPtxInstance*>(second.get()), components::kSkladnikLockType, id), S_OK);
  Open();
  struct Case {
    bool stored, wanted;
    const wchar_t* message;
  };
  const Case cases[] = {{true, false, kDeactivationFailed}, {false, true, kActivationFailed}};
  for (const Case& c : cases) {
    exec(L"UPDATE plb_Skladnik SET sp_Aktywny = ? WHERE sp_Id = ?", {Variant(c.stored), Variant(int32_t{id})});
    Pick(id);
    user.Answer(IDOK);
    EXPECT_LT(list->SetSelectedActive(c.wanted), 0);
    EXPECT_EQ(Active(id), c.stored);
    const auto m = Messages();
    ASSERT_EQ(m.size(), 1u);
    // The command's own failure text, with the lock's description as the detail.
    EXPECT_EQ(m[0].rfind(c.message, 0), 0u) << ::ui::Utf8(m[0]);
    EXPECT_NE(m[0].find(L"Kadrowa"), std::wstring::npos) << ::ui::Utf8(m[0]);
  }
  // The refused edit took no lock of this user: the other still holds it.
  EXPECT_TRUE(other.IsLocked());
  EXPECT_EQ(other.Unlock(), S_OK);
}

TEST_F(PayComponentsList, ARefusedRightStopsBeforeLoading) {
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) "
       L"VALUES (0, 6126, 0, N'Brak prawa do zmiany statusu składnika.')");
  ::ui::testing::ScriptedUser user;
  const LONG id = stored(L"Dodatek wyrównawczy");
  Open();
  Pick(id);
  user.Answer(IDOK);
  EXPECT_EQ(list->SetSelectedActive(false), S_FALSE);
  EXPECT_TRUE(Active(id));
  const auto& m = instance->sink().messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].source, host::HostMessage::Source::RefusedRight);
}

TEST(PayComponentsFilter, ConditionFromStatusTypeAndKind) {
  struct Case {
    LONG status, type, kind;
    std::wstring condition;
  };
  const Case cases[] = {
      {-2, -2, -2, L""},
      {0, -2, -2, L"sp_Aktywny=0"},
      {1, 22, -2, L"sp_Aktywny=1 AND sp_Typ=22"},
      {-2, -2, 2, L"sp_Rodzaj=2"},
      {-2, 0, 1, L"sp_Typ=0 AND sp_Rodzaj=1"},
  };
  for (const Case& c : cases) {
    CSkladnikiPlacoweSvcViewFilter f(nullptr);
    f.status = c.status;
    f.type = c.type;
    f.kind = c.kind;
    EXPECT_EQ(f.BuildFilterSql(), c.condition);
  }
  CSkladnikiPlacoweSvcViewFilter f(nullptr);
  f.status = 1;
  f.type = 5;
  f.kind = 2;
  f.ResetFilter();
  EXPECT_EQ(f.BuildFilterSql(), L"");
}

TEST(PayComponentsFilter, SavedStateIsStatusTypeKindThenTheFlag) {
  CSkladnikiPlacoweSvcViewFilter f(nullptr);
  f.status = 0;
  f.type = 22;
  f.kind = 1;
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
  f.SaveFilterState(stream.get());
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadStateLong(stream.get()), 0);
  EXPECT_EQ(ReadStateLong(stream.get()), 22);
  EXPECT_EQ(ReadStateLong(stream.get()), 1);
  EXPECT_EQ(ReadStateLong(stream.get()), PTX_FLAG_ALL);
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  CSkladnikiPlacoweSvcViewFilter back(nullptr);
  back.LoadFilterState(stream.get(), 1);
  EXPECT_EQ(back.BuildFilterSql(), L"sp_Aktywny=0 AND sp_Typ=22 AND sp_Rodzaj=1");
}

}  // namespace
}  // namespace payroll::ui
