// The main window's menu bar and toolbar with the windows merged into it.
#include "host/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list window as the modules make one: a menu of its own, a toolbar child
// and the commands it handles.
class Pane : public ui::CWnd {
 public:
  Pane(ui::CWnd& parent, const wchar_t* popup, UINT first) {
    Create(&parent, 0xE900);
    ui::CMenu items;
    items.CreatePopupMenu();
    items.AppendMenu(MF_STRING, first, L"Polecenie");
    menu_.CreateMenu();
    menu_.AppendMenu(MF_POPUP, std::move(items), popup);
    SetMenu(&menu_);
    auto& bar = AddControl<ui::CToolBar>(59392);
    bar.AddButton(first, L"Przycisk", L"skin://#1");
    MapCommand(first, [this] { ++ran; });
    MapCommand(0x7000, [this] { ++shared; });
  }
  int ran = 0;
  int shared = 0;

 private:
  ui::CMenu menu_;
};

std::vector<std::wstring> Bar(const host::HostWindow& w) {
  std::vector<std::wstring> out;
  for (const auto& item : w.menu().Items()) out.push_back(item.text);
  return out;
}

std::vector<UINT> Buttons(host::HostWindow& w) {
  std::vector<UINT> out;
  for (const auto& b : w.toolbar().Buttons()) out.push_back(b.id);
  return out;
}

TEST(HostFrame, MergedWindowsJoinInOrderLeaveAloneAndGetTheirCommandsLastMergedFirst) {
  auto main = com::make<host::HostWindow>();
  auto frame = com::ComPtr<IHostWindow>(main.get()).query<IHostFrame>();
  ASSERT_TRUE(frame);
  Pane a(main->window(), L"&Listy", 0x6100), b(main->window(), L"&Wypłaty", 0x6200);

  EXPECT_EQ(frame->MergeWindow(a.GetSafeHwnd()), S_OK);
  EXPECT_EQ(frame->MergeWindow(b.GetSafeHwnd()), S_OK);
  EXPECT_EQ(Bar(*main), (std::vector<std::wstring>{L"&Listy", L"&Wypłaty"}));
  EXPECT_EQ(Buttons(*main), (std::vector<UINT>{0x6100, ID_SEPARATOR, 0x6200}));

  EXPECT_TRUE(main->toolbar().ClickButton(0x6100));
  EXPECT_TRUE(main->window().SendCommand(0x6200));
  EXPECT_TRUE(main->window().SendCommand(0x7000));
  EXPECT_EQ(a.ran, 1);
  EXPECT_EQ(b.ran, 1);
  EXPECT_EQ(b.shared, 1) << "the last merged window is asked first";
  EXPECT_EQ(a.shared, 0);

  EXPECT_EQ(frame->RemoveWindow(a.GetSafeHwnd()), S_OK);
  EXPECT_EQ(Bar(*main), (std::vector<std::wstring>{L"&Wypłaty"}));
  EXPECT_EQ(Buttons(*main), (std::vector<UINT>{0x6200}));
  EXPECT_FALSE(main->window().SendCommand(0x6100)) << "a removed window gets no commands";
  EXPECT_EQ(frame->RemoveWindow(a.GetSafeHwnd()), S_FALSE);

  // A merged window that goes away leaves nothing behind.
  b.DestroyWindow();
  EXPECT_EQ(frame->MergeWindow(a.GetSafeHwnd()), S_OK);
  EXPECT_EQ(Bar(*main), (std::vector<std::wstring>{L"&Listy"}));
  EXPECT_EQ(frame->MergeWindow(b.GetSafeHwnd()), E_INVALIDARG);
}

}  // namespace
