/*
 * Checks the selection list of pay components at two levels: the condition text it builds, and the
 * dialog itself as a scripted user sees it over stored components. The fixture puts components
 * into the test database and holds one lookup object. A dialog test calls Init with the context
 * parameter, queues the user's steps and then calls ShowModal, during which the steps run against
 * the open window. The return value tells choosing from cancelling, and a chosen row is read back
 * through GetResult. The last test applies the same layout check to the script preview of the
 * definitions page.
 */
#include "payroll/ui/lookup.h"

#include <algorithm>
#include <set>

#include "host/help_testing.h"
#include "payroll/ui/defpage.h"
#include "platform/ui/flex_testing.h"
#include <string>
#include <vector>

#include "payroll/components/components_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "varimo/grid_cnt.h"

namespace payroll::ui {
namespace {

using com::ComPtr;
using com::Variant;
using components::testing::ComponentFixture;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// Pins the exact text, since the result is used as an SQL condition. A type or kind of -1 means no
// filter of that sort. A chosen type replaces the context's whole list, so type 12 gives "sp_Typ =
// 12" even where the context does not offer 12.
TEST(SkladnikLookupFilter, FilterTextByContextAndFilters) {
  struct Case {
    const char* name;
    Variant context;
    LONG type, kind;
    const wchar_t* extra;
    std::wstring want;
  };
  // A context that is a text counts as no parameter: L"1" yields the short list and not the long
  // one of the number 1. A number without a list of its own yields "1 = 0", which matches no row.
  // Kind 0 is a real kind and must appear in the text.
  const std::vector<Case> cases = {
      {"no parameter", Variant(), -1, -1, L"", L"sp_Typ in (0,1,2,3,4,5,7)"},
      {"parameter 0", Variant(int32_t{0}), -1, -1, L"", L"sp_Typ in (0,1,2,3,4,5,7)"},
      {"a text parameter", Variant(L"1"), -1, -1, L"", L"sp_Typ in (0,1,2,3,4,5,7)"},
      {"parameter 1", Variant(int32_t{1}), -1, -1, L"",
       L"sp_Typ in (0,1,2,3,4,5,7,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26)"},
      {"parameter 2", Variant(int32_t{2}), -1, -1, L"", L"sp_Typ in (0,1,2,3,4,5,7,20,21,22,24)"},
      {"another parameter", Variant(int32_t{5}), -1, -1, L"", L"1 = 0"},
      {"one type, also one the context lacks", Variant(), 12, -1, L"", L"sp_Typ = 12"},
      {"kind filter", Variant(), 3, 1, L"", L"sp_Typ = 3 AND sp_Rodzaj = 1"},
      {"kind 0 counts", Variant(int32_t{2}), -1, 0, L"", L"sp_Typ in (0,1,2,3,4,5,7,20,21,22,24) AND sp_Rodzaj = 0"},
      {"extra condition", Variant(), -1, 2, L"sp_Id > 5",
       L"sp_Typ in (0,1,2,3,4,5,7) AND sp_Rodzaj = 2 AND (sp_Id > 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildSkladnikFilter(c.context, c.type, c.kind, c.extra), c.want);
  }
}

class SkladnikLookup : public ComponentFixture {
 protected:
  // A stored component of a type and kind, active or not.
  LONG Add(const wchar_t* name, LONG type, LONG kind = 0, bool active = true) {
    // The stored row is given only a name and a type here, so the kind and the active flag are set
    // by an update afterwards.
    const LONG id = stored(name, type);
    exec(L"UPDATE plb_Skladnik SET sp_Rodzaj = ?, sp_Aktywny = ? WHERE sp_Id = ?",
         {Variant(int32_t{kind}), Variant(int32_t{active ? 1 : 0}), Variant(int32_t{id})});
    return id;
  }
  // Collects the component names the grid shows at this moment. Equal names merge in the set, and
  // a dialog without the grid gives an empty set.
  static std::set<std::wstring> Names(CDialog& d) {
    auto* grid = dynamic_cast<CBaseGrid*>(d.GetDlgItem(CSkladnikiLookupDlg::IDC_GRID));
    std::set<std::wstring> names;
    if (!grid) return names;
    for (int r = 0; r < grid->GetDataRowCount(); ++r) {
      Variant v;
      grid->GetValueFromRow(r, L"sp_Nazwa", &v);
      names.insert(v.to_wstring());
    }
    return names;
  }
  // The test framework builds a new fixture for each test, so filters set on this object do not
  // carry over to the next one.
  ComPtr<CCoSkladnikLookup> lookup = com::make<CCoSkladnikLookup>();
};

// Walks one open dialog through its filters. "Potrącenie X" has type 3 and kind 1, so it stays
// under the kind filter, goes once type 0 is chosen as well and returns when the type is back to
// "(dowolny)". Index 1 of the type list is type 0, because index 0 is the "(dowolny)" entry.
TEST_F(SkladnikLookup, OffersActiveComponentsOfTheAllowedTypesAndFollowsTheFilters) {
  Add(L"Płaca zasadnicza", 0, 0);
  Add(L"Stary dodatek", 0, 0, false);
  Add(L"Potrącenie X", 3, 1);
  Add(L"Typ dwanaście", 12, 0);
  ASSERT_EQ(lookup->Init(provider(), Variant()), S_OK);
  // The steps have to be queued before ShowModal, which does not return until the dialog ends; the
  // closing Cancel ends it.
  ScriptedUser user;
  user.Do(L"types 0-5 and 7, active only",
          [](CDialog& d) {
            const std::set<std::wstring> names = Names(d);
            EXPECT_TRUE(names.count(L"Płaca zasadnicza"));
            EXPECT_TRUE(names.count(L"Potrącenie X"));
            EXPECT_FALSE(names.count(L"Stary dodatek")) << "inactive";
            EXPECT_FALSE(names.count(L"Typ dwanaście")) << "type 12 is not offered without a parameter";
            auto* types = static_cast<::ui::CItemListWnd*>(d.GetDlgItem(CSkladnikiLookupDlg::IDC_TYP));
            EXPECT_EQ(types->GetCount(), 8);  // "(dowolny)" and seven types
            EXPECT_EQ(d.GetDlgItemText(CSkladnikiLookupDlg::IDC_TYP), L"(dowolny)");
          })
      .Choose(CSkladnikiLookupDlg::IDC_RODZAJ, L"potrącanie")
      .Do(L"kind 1", [](CDialog& d) { EXPECT_EQ(Names(d), (std::set<std::wstring>{L"Potrącenie X"})); })
      .ChooseIndex(CSkladnikiLookupDlg::IDC_TYP, 1)
      .Do(L"type 0 and kind 1", [](CDialog& d) { EXPECT_FALSE(Names(d).count(L"Potrącenie X")); })
      .Choose(CSkladnikiLookupDlg::IDC_TYP, L"(dowolny)")
      .Do(L"back to every allowed type", [](CDialog& d) { EXPECT_TRUE(Names(d).count(L"Potrącenie X")); })
      .Choose(CSkladnikiLookupDlg::IDC_RODZAJ, L"(dowolny)")
      .Do(L"any kind", [](CDialog& d) { EXPECT_TRUE(Names(d).count(L"Płaca zasadnicza")); })
      .Cancel();
  // Cancelling is reported as S_FALSE, a success code, so a caller must compare with S_OK to know
  // that something was chosen.
  EXPECT_EQ(lookup->ShowModal(nullptr, provider()), S_FALSE);
}

TEST_F(SkladnikLookup, ATypeFilterOutsideTheContextIsShownAndChoosingGivesTheName) {
  Add(L"Płaca zasadnicza", 0, 0);
  const LONG twelve = Add(L"Typ dwanaście", 12, 0);
  Add(L"Nieaktywny dwanaście", 12, 0, false);
  // The filter is set before Init and must survive it: the dialog then opens on type 12, which a
  // context without a parameter does not offer.
  ASSERT_EQ(lookup->UstawFiltrTypSkladnika(12), S_OK);
  ASSERT_EQ(lookup->Init(provider(), Variant()), S_OK);
  {
    ScriptedUser user;
    user.Do(L"type 12 only",
            [&](CDialog& d) {
              const std::set<std::wstring> names = Names(d);
              EXPECT_TRUE(names.count(L"Typ dwanaście"));
              EXPECT_FALSE(names.count(L"Nieaktywny dwanaście"));
              EXPECT_FALSE(names.count(L"Płaca zasadnicza"));
              auto* grid = dynamic_cast<CBaseGrid*>(d.GetDlgItem(CSkladnikiLookupDlg::IDC_GRID));
              ASSERT_TRUE(grid);
              // OK takes the current row, so the test moves it by id rather than relying on the
              // order of the grid.
              grid->SetCurrentRow(grid->FindRow(Variant(int32_t{twelve})));
            })
        .Press(IDOK);
    EXPECT_EQ(lookup->ShowModal(nullptr, provider()), S_OK);
  }
  ComPtr<IUnknown> u;
  // The result is a recordset with the columns ID and Nazwa, not the component object.
  ASSERT_EQ(lookup->GetResult(u.put()), S_OK);
  ComPtr<db::Recordset> rs;
  ASSERT_EQ(u->QueryInterface(iid_of<db::Recordset>(), rs.put_void()), S_OK);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"ID")->Value().to_long(), twelve);
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"Typ dwanaście");

  ComPtr<ISkladnikLookup> itf;
  EXPECT_EQ(lookup->QueryInterface(iid_of<ISkladnikLookup>(), itf.put_void()), S_OK);
  void* none = nullptr;
  // A non-null outer object asks for aggregation, which the factory refuses. The cast picks one
  // base of the lookup class, so the conversion to IUnknown has a single path.
  EXPECT_EQ(CreateSkladnikLookup(static_cast<ISkladnikLookup*>(lookup.get()), iid_of<ISkladnikLookup>(), &none), CLASS_E_NOAGGREGATION);
}

TEST_F(SkladnikLookup, EditAndShowDoNothingWithoutARow) {
  // Parameter 7 offers no types, so the grid stays empty whatever the database holds.
  ASSERT_EQ(lookup->Init(provider(), Variant(int32_t{7})), S_OK);
  ScriptedUser user;
  user.Do(L"empty", [](CDialog& d) { EXPECT_TRUE(Names(d).empty()); })
      .Press(CSkladnikiLookupDlg::IDC_POPRAW)
      .Press(CSkladnikiLookupDlg::IDC_POKAZ)
      .Do(L"nothing shown", [](CDialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Cancel();
  EXPECT_EQ(lookup->ShowModal(nullptr, provider()), S_FALSE);
}

}  // namespace

TEST_F(SkladnikLookup, AsksHelpForItsTopic) {
  ASSERT_EQ(lookup->Init(provider(), Variant(int32_t{7})), S_OK);
  host::testing::ScratchHelp help;
  // The lambda opens the dialog, the topic must equal what GetHelpTopic returns, and the last
  // entry names the help button.
  host::testing::ExpectHelpOfWindow(help, {"component selection list",
                                           [this] { lookup->ShowModal(nullptr, provider()); },
                                           L"G_Okno_Lista_skladniki_placowe",
                                           {},
                                           {},
                                           CSkladnikiLookupDlg::IDC_HELP});
}

TEST_F(SkladnikLookup, FollowsItsLayoutRulesWhenResized) {
  ASSERT_EQ(lookup->Init(provider(), Variant(int32_t{7})), S_OK);
  using D = CSkladnikiLookupDlg;
  // The grid takes up the added space in both directions, the corner buttons move with the lower
  // right corner, and the add button, with rule 0, stays where it was.
  constexpr unsigned kCorner = ::ui::kFlexMoveX | ::ui::kFlexMoveY;
  ScriptedUser user;
  user.Do(L"resized and back",
          [](CDialog& d) {
            ::ui::testing::ExpectLayoutRules(d, {{D::IDC_GRID, ::ui::kFlexGrowX | ::ui::kFlexGrowY},
                                                 {D::IDC_DODAJ, 0},
                                                 {IDOK, kCorner},
                                                 {IDCANCEL, kCorner},
                                                 {D::IDC_HELP, kCorner}});
          })
      .Cancel();
  lookup->ShowModal(nullptr, provider());
}

// The script preview the definitions page shows: the script grows with the
// window, its buttons keep to the corner.
TEST(ScriptPreview, FollowsItsLayoutRulesWhenResized) {
  CSkladnikPlacowyDef_Skrypt preview(L"return 1;", nullptr);
  ScriptedUser user;
  user.Do(L"resized and back",
          [](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(def_ids::kPreviewText), L"return 1;");
            ::ui::testing::ExpectLayoutRules(d, {{def_ids::kPreviewText, ::ui::kFlexGrowX | ::ui::kFlexGrowY},
                                                 {IDOK, ::ui::kFlexMoveX | ::ui::kFlexMoveY},
                                                 {ID_HELP, ::ui::kFlexMoveX | ::ui::kFlexMoveY}});
          })
      .Cancel();
  preview.DoModal();
}

}  // namespace payroll::ui
