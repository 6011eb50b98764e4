/*
 * Drives CWybraneDlg through scripted users and checks the tick values left in the caller's array.
 * Each test queues its steps on a ScriptedUser first, then builds the dialog and runs DoModal. The
 * cases cover hidden entries, the one-tick rule, Cancel and the menu with a disabled row.
 */
#include "nimbex/sms/ui/multiselect.h"

#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace nimbex {
namespace {

namespace ids = wybrane_ids;
using ui::testing::ScriptedUser;

// Texts are numbered from 1, so E3 is the entry at index 2.
std::vector<WybraneEntry> entries(std::initializer_list<std::pair<LONG, bool>> ticksAndHidden) {
  std::vector<WybraneEntry> out;
  int n = 0;
  for (auto [ticked, hidden] : ticksAndHidden) out.push_back({L"E" + std::to_wstring(++n), ticked, L"", hidden, n});
  return out;
}
std::vector<LONG> ticks(const std::vector<WybraneEntry>& e) {
  std::vector<LONG> out;
  for (const auto& x : e) out.push_back(x.ticked);
  return out;
}
// Toggles the tick of a shown item as the user clicks it.
ScriptedUser& toggle(ScriptedUser& user, int item) {
  user.Do(L"toggle", [item](ui::CDialog& d) {
    auto& w = dynamic_cast<CWybraneDlg&>(d);
    w.SetTicked(item, !w.IsTicked(item));
  });
  return user;
}

TEST(MultiSelect, HiddenEntriesKeepTheirTicksAndTheShownOnesLandOnTheirEntries) {
  // E2 and E4 are hidden, so rows 0, 1 and 2 are E1, E3 and E5. The two toggles tick E3 and clear
  // E5, while E2 keeps its 1, giving 0, 1, 1, 0, 0.
  auto e = entries({{0, false}, {1, true}, {0, false}, {0, true}, {1, false}});
  ScriptedUser user;
  user.Do(L"shown", [](ui::CDialog& d) {
    auto& w = dynamic_cast<CWybraneDlg&>(d);
    ASSERT_EQ(w.GetItemCount(), 3);
    EXPECT_EQ(w.GetWindowText(), L"Użytkownicy");
    EXPECT_EQ(d.GetDlgItemAs<ui::CListBox>(ids::kList)->GetText(1), L"E3");
    EXPECT_FALSE(w.IsTicked(0));
    EXPECT_TRUE(w.IsTicked(2));
  });
  toggle(user, 1);  // E3
  toggle(user, 2);  // E5
  user.Press(IDOK);
  CWybraneDlg dlg(L"Użytkownicy", e.data(), static_cast<int>(e.size()), nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(ticks(e), (std::vector<LONG>{0, 1, 1, 0, 0}));
}

TEST(MultiSelect, OkNeedsOneTickAndCancelChangesNothing) {
  // Every entry hidden: OK can never pass.
  auto hidden = entries({{1, true}, {0, true}});
  {
    ScriptedUser user;
    // The ticked entry is hidden and does not count, so OK brings the message and the dialog stays
    // open until Cancel.
    user.Press(IDOK).Answer(IDOK, kChooseAtLeastOne).Cancel();
    CWybraneDlg dlg(L"U", hidden.data(), 2, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(ticks(hidden), (std::vector<LONG>{1, 0}));
  auto e = entries({{1, false}, {0, false}});
  {
    ScriptedUser user;
    // Saved, these toggles would give 0, 1; the array must still hold 1, 0.
    toggle(user, 0);
    toggle(user, 1);
    user.Cancel();
    CWybraneDlg dlg(L"U", e.data(), 2, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(ticks(e), (std::vector<LONG>{1, 0}));
}

TEST(MultiSelect, TheMenuActsOnEnabledItemsOnly) {
  auto e = entries({{1, false}, {0, false}, {1, false}});
  struct Case {
    UINT command;
    std::vector<LONG> expected;
  };
  // Item 1 disabled: it keeps its tick whatever the command.
  const Case cases[] = {{ids::kTickAll, {1, 0, 1}}, {ids::kClearAll, {0, 0, 0}}, {ids::kInvert, {0, 0, 0}}};
  for (const Case& c : cases) {
    auto copy = e;
    ScriptedUser user;
    // This has to be a step inside the running dialog, because loading resets the enabled flags.
    user.Do(L"disable", [](ui::CDialog& d) { dynamic_cast<CWybraneDlg&>(d).EnableItem(1, false); });
    user.Press(ids::kMenuLink).ChooseMenuItem(c.command);
    // Something stays ticked for OK to pass when the command cleared all.
    if (c.command != ids::kTickAll) toggle(user, 2);
    user.Press(IDOK);
    CWybraneDlg dlg(L"U", copy.data(), 3, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    auto expected = c.expected;
    // Both other commands leave row 2 clear, so the extra toggle ticks it and the expected value
    // follows.
    if (c.command != ids::kTickAll) expected[2] = 1;
    EXPECT_EQ(ticks(copy), expected) << c.command;
  }
}

}  // namespace
}  // namespace nimbex
