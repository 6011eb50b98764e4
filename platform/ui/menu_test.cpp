/*
 * Tests command routing through menus and toolbars: how item state is derived from the handlers
 * present, and how scripted choices come back. A small menu bar with one popup is the common
 * fixture, and a frame with a child view supplies handlers at two levels. State updates start at
 * the view and climb to the frame, so an item is enabled if either one handles it. Scripted users
 * queue their answers before the popup or dialog opens, because the opening call consumes them
 * while it runs.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace {

constexpr UINT ID_POKAZ = 13312, ID_POPRAW = 13328, ID_USUN = 13344;

// The popup is moved into the bar, so callers reach it with GetSubMenu(0). Its positions are 0
// show, 1 separator, 2 edit, 3 delete, and the position checks below depend on that order. Each
// call builds a fresh menu, so checks and grayed items do not carry over between tests.
CMenu ContextMenu() {
  CMenu popup;
  popup.CreatePopupMenu();
  popup.AppendMenu(MF_STRING, ID_POKAZ, L"&Pokaż szczegóły");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, ID_POPRAW, L"&Popraw\tEnter");
  popup.AppendMenu(MF_STRING, ID_USUN, L"&Usuń\tDelete");
  CMenu bar;
  bar.CreateMenu();
  bar.AppendMenu(MF_POPUP, std::move(popup), L"Widok");
  return bar;
}

// A frame with a view inside: the view handles "show details" with a check
// mark; the frame handles "edit"; nobody handles "delete".
struct Windows {
  // Members are destroyed in reverse order, so the view goes before the frame that is its parent.
  CWnd frame, view;
  bool details = false;
  std::vector<UINT> commands;
  Windows() {
    frame.Create(nullptr, 0, L"Okno główne");
    view.Create(&frame, 0xE900);
    // The handlers capture this, so a Windows object has to stay where it was constructed; a copy
    // would still change the original's fields.
    view.MapCommand(ID_POKAZ, [this] {
      details = !details;
      commands.push_back(ID_POKAZ);
    });
    view.MapUpdateUI(ID_POKAZ, [this](CCmdUI& ui) { ui.SetCheck(details ? 1 : 0); });
    frame.MapCommand(ID_POPRAW, [this] { commands.push_back(ID_POPRAW); });
  }
};

}  // namespace

TEST(Menus, CommandStateUpdatesSetCheckMarksAndGrayItemsWithoutAHandler) {
  Windows w;
  CMenu menu = ContextMenu();
  CMenu& popup = *menu.GetSubMenu(0);
  w.view.UpdateMenu(menu);
  EXPECT_EQ(popup.GetMenuState(ID_POKAZ, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u);
  EXPECT_EQ(popup.GetMenuState(ID_POPRAW, MF_BYCOMMAND) & MF_GRAYED, 0u);  // handled by the parent
  // Asked through the bar, not the popup: a lookup by command descends into submenus.
  EXPECT_EQ(menu.GetMenuState(ID_USUN, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

  // The command flips details to true, but the check mark follows only at the next UpdateMenu,
  // which runs the update handler again.
  EXPECT_TRUE(w.view.SendCommand(ID_POKAZ));
  w.view.UpdateMenu(menu);
  EXPECT_EQ(popup.GetMenuState(ID_POKAZ, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

  // An update handler decides over the handler's presence.
  w.frame.MapUpdateUI(ID_POPRAW, [](CCmdUI& ui) { ui.Enable(FALSE); });
  w.view.UpdateMenu(menu);
  EXPECT_EQ(popup.GetMenuState(ID_POPRAW, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

TEST(Menus, ItemsByPositionAndCommand) {
  CMenu menu = ContextMenu();
  CMenu& popup = *menu.GetSubMenu(0);
  EXPECT_EQ(popup.GetMenuItemCount(), 4);
  // A separator still occupies a position, though its ID is 0.
  EXPECT_EQ(popup.GetMenuItemID(1), 0u);                      // separator
  EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(-1));    // popup
  // The return value is the state before the call, so this one reports unchecked and the next
  // reports the check just set. An unknown command gives 0xFFFFFFFF instead.
  EXPECT_EQ(menu.CheckMenuItem(ID_USUN, MF_CHECKED), MF_UNCHECKED);  // found inside the popup
  EXPECT_EQ(menu.CheckMenuItem(ID_USUN, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(menu.CheckMenuItem(999, MF_CHECKED), 0xFFFFFFFFu);
  // Position 2 is the edit item because the separator counts; the next line confirms it by
  // command.
  EXPECT_EQ(popup.EnableMenuItem(2, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(popup.GetMenuState(ID_POPRAW, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  std::wstring text;
  // The length covers the whole stored text with its ampersand and tab: 5 characters for "&Usuń",
  // 1 for the tab and 6 for "Delete" make 12.
  EXPECT_EQ(popup.GetMenuString(ID_USUN, text, MF_BYCOMMAND), 12);
  EXPECT_EQ(text, L"&Usuń\tDelete");
  // Inserting by command puts the new item before the named one, in the popup that holds it. The
  // new item takes position 3 and delete moves to 4. Removing the show item then brings the count
  // from 5 back to 4 and leaves the separator first.
  EXPECT_TRUE(menu.InsertMenu(ID_USUN, MF_BYCOMMAND | MF_STRING, 13360, L"&Drukuj"));
  EXPECT_EQ(popup.GetMenuItemID(3), 13360u);
  EXPECT_TRUE(menu.DeleteMenu(ID_POKAZ, MF_BYCOMMAND));
  EXPECT_EQ(popup.GetMenuItemCount(), 4);
  EXPECT_EQ(popup.GetMenuItemID(0), 0u);
  EXPECT_EQ(menu.GetMenuState(ID_POKAZ, MF_BYCOMMAND), 0xFFFFFFFFu);

  // The template comes from a new menu, so the show item deleted above is present again in the
  // loaded copy.
  RegisterMenuTemplate(2002, ContextMenu());
  CMenu loaded;
  ASSERT_TRUE(loaded.LoadMenu(2002));
  EXPECT_EQ(loaded.GetSubMenu(0)->GetMenuItemID(0), ID_POKAZ);
  EXPECT_FALSE(loaded.LoadMenu(2003));
}

TEST(Menus, PopupChosenByTheScript) {
  Windows w;
  CMenu menu = ContextMenu();
  ScriptedUser user;
  // Each TrackPopupMenu call below takes the next choice in this order; 0 stands for closing the
  // popup without choosing.
  user.ChooseMenuItem(ID_POPRAW).ChooseMenuItem(ID_POKAZ).ChooseMenuItem(0);
  EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, &w.view),
            static_cast<BOOL>(ID_POPRAW));
  EXPECT_TRUE(w.commands.empty());  // returned, not sent
  // Without TPM_RETURNCMD the result only says whether something was chosen, and the command
  // travels through the message queue to the view.
  EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &w.view));
  EXPECT_TRUE(w.commands.empty());  // posted: handled when pumped
  PumpMessages();
  EXPECT_EQ(w.commands, std::vector<UINT>{ID_POKAZ});
  EXPECT_FALSE(menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 0, 0, &w.view));  // dismissed
}

TEST(Menus, ChoosingAGrayedItemFails) {
  Windows w;
  CMenu menu = ContextMenu();
  // The statement has to raise exactly one nonfatal failure containing the given text. The user
  // lives inside it, so whatever it reports from construction to destruction is intercepted. No
  // UpdateMenu call comes first, so the tracking call itself has to work out that delete has no
  // handler.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.ChooseMenuItem(ID_USUN);
        EXPECT_THROW(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &w.view), DriverError);
      },
      "script step 1 (choose menu item 13344): menu item \"&Usuń\tDelete\" (13344) is disabled");
}

TEST(Menus, ARightClickOnAGridRowPicksItAndAsksItsParentForTheContextMenu) {
  constexpr UINT IDC_GRID = 0xE900, IDC_NOTE = 1001;
  // The dialog shows its popup for the window clicked in; it handles "show",
  // and "edit" only with a current row.
  class Dlg : public CDialog {
   public:
    Dlg() {
      MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM) -> LRESULT {
        // For WM_CONTEXTMENU, wParam carries the handle of the window clicked, which tells the
        // note from the grid although the dialog handles both.
        clicked.push_back(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))->GetDlgCtrlID());
        CMenu menu = ContextMenu();
        chosen.push_back(static_cast<UINT>(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, this)));
        return 0;
      });
      // These handlers are empty because TPM_RETURNCMD returns the choice instead of sending it.
      // They exist so that the items are not grayed for lack of a handler.
      MapCommand(ID_POKAZ, [] {});
      MapCommand(ID_POPRAW, [] {});
      MapUpdateUI(ID_POPRAW, [this](CCmdUI& ui) { ui.Enable(GetDlgItemAs<CGridCtrl>(IDC_GRID)->GetCurrentRow() >= 0); });
    }
    void CreateControls() override {
      auto& g = AddControl<CGridCtrl>(IDC_GRID);
      g.InsertColumn(L"Nazwa", 200);
      for (int i = 0; i < 3; ++i) g.SetValue(g.InsertRow(), 0, com::Variant(L"Lista " + std::to_wstring(i)));
      // Clears the current cell, so "edit" starts out disabled until a click picks a row.
      g.SetCurrentCell(-1, -1);
      AddControl<CEdit>(IDC_NOTE);
      AddControl<CButton>(IDCANCEL, L"Zamknij");
    }
    std::vector<UINT> clicked, chosen;
  } dlg;
  ScriptedUser user;
  // Each right click opens a popup that waits for the choice queued after it. The click on row 1
  // makes that row current, which enables "edit" in time for the next choice. The last popup is
  // dismissed and records 0.
  user.RightClick(IDC_NOTE)
      .ChooseMenuItem(ID_POKAZ)
      .RightClick(IDC_GRID, 1)
      .ChooseMenuItem(ID_POPRAW)
      .Do(L"row 1 current", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemAs<CGridCtrl>(IDC_GRID)->GetCurrentRow(), 1); })
      .RightClick(IDC_GRID)
      .ChooseMenuItem(0)
      .Cancel();
  dlg.DoModal();
  EXPECT_EQ(dlg.clicked, (std::vector<UINT>{IDC_NOTE, IDC_GRID, IDC_GRID}));
  EXPECT_EQ(dlg.chosen, (std::vector<UINT>{ID_POKAZ, ID_POPRAW, 0}));
  // A row of a control that has none, or beyond the grid's, is refused.
  Dlg other;
  // The row is checked before the click is delivered, so DoModal throws and clicked stays empty,
  // as checked further down.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser u;
        u.RightClick(IDC_NOTE, 0);
        EXPECT_THROW(other.DoModal(), DriverError);
      },
      "edit 1001: it has no rows");
  Dlg third;
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser u;
        u.RightClick(IDC_GRID, 7);
        EXPECT_THROW(third.DoModal(), DriverError);
      },
      "it has no row 7 (3 rows)");
  EXPECT_TRUE(other.clicked.empty());
  EXPECT_TRUE(third.clicked.empty());
  // Without a current row "edit" is grayed in the popup.
  Dlg fourth;
  // This click names no row, so the current row stays -1 and the update handler disables "edit".
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser u;
        u.RightClick(IDC_GRID).ChooseMenuItem(ID_POPRAW);
        EXPECT_THROW(fourth.DoModal(), DriverError);
      },
      "(13328) is disabled");
}

TEST(Toolbars, ButtonsFollowCommandStateAndSendTheirCommands) {
  class Dlg : public CDialog {
   public:
    Dlg() {
      MapCommand(ID_POKAZ, [this] { ++shown; });
      MapUpdateUI(ID_POKAZ, [](CCmdUI& ui) { ui.SetCheck(1); });
    }
    void CreateControls() override {
      auto& tb = AddControl<CToolBar>(59392);
      // The separator takes index 1, which is why the delete button is found at index 2.
      const UINT ids[] = {ID_POKAZ, ID_SEPARATOR, ID_USUN};
      tb.SetButtons(ids, 3);
      tb.SetButtonText(0, L"skin://#13312");
      AddControl<CButton>(IDCANCEL, L"Zamknij");
    }
    BOOL OnInitDialog() override {
      // Brings the button states up to date before the first script step reads them.
      GetDlgItemAs<CToolBar>(59392)->OnUpdateCmdUI(this);
      return TRUE;
    }
    int shown = 0;
  } dlg;
  // A plain driver is used here so that its failures can be collected with TakeFailures and
  // compared, instead of failing the test.
  ScriptDriver script;
  script.Do(L"states", [](CDialog& d) {
          auto* tb = d.GetDlgItemAs<CToolBar>(59392);
          EXPECT_TRUE(tb->FindButton(ID_POKAZ)->enabled);
          EXPECT_TRUE(tb->FindButton(ID_POKAZ)->checked);
          EXPECT_FALSE(tb->FindButton(ID_USUN)->enabled);
          EXPECT_EQ(tb->CommandToIndex(ID_USUN), 2);
        })
      .Press(ID_POKAZ)
      .Press(ID_USUN);
  {
    // The inner block limits the time the script is the active driver to the modal run. The first
    // press raises shown to 1; the second hits the disabled button and throws out of DoModal.
    DriverScope scope(script);
    EXPECT_THROW(dlg.DoModal(), DriverError);
  }
  EXPECT_EQ(dlg.shown, 1);
  auto f = script.TakeFailures();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].find(L"toolbar button 13344 is disabled"), std::wstring::npos) << Utf8(f[0]);
}
