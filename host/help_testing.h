// Tests of windows' help: the help component registered and a scratch help
// folder for a test's life, and the steps that ask a window for its help.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "host/help.h"
#include "platform/com/classtable.h"
#include "platform/settings/settings.h"
#include "platform/ui/help.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"

namespace host::testing {

class ScratchHelp {
 public:
  ScratchHelp() {
    cookie_ = register_help();
    ui::ClearShellOpenedAddresses();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("pomoc-" + std::string(info ? info->name() : "test") + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    settings::store().set_string(settings::Root::LocalMachine, kHelpFolderKey, kHelpFolderValue, folder_.wstring());
  }
  ~ScratchHelp() {
    settings::store().delete_value(settings::Root::LocalMachine, kHelpFolderKey, kHelpFolderValue);
    com::revoke_class(cookie_);
    ui::SetHelpHandler({});
    ui::ClearShellOpenedAddresses();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ScratchHelp(const ScratchHelp&) = delete;
  ScratchHelp& operator=(const ScratchHelp&) = delete;

  // Writes the topic's page; its path.
  std::filesystem::path AddPage(const std::wstring& topic) {
    const auto page = folder_ / (topic + L".html");
    std::ofstream(page) << "<html></html>";
    return page;
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  DWORD cookie_ = 0;
  std::filesystem::path folder_;
};

// The user presses "Pomoc" (button id `button`), then F1, in the window at
// hand; each time the help tells that the topic has no page.
inline ui::ScriptDriver& AskHelpOfTopic(ui::ScriptDriver& user, const std::wstring& topic, UINT button = 0xE146) {
  const std::wstring told = L"Brak pomocy: " + topic;
  return user.Press(button).Answer(IDOK, told).Key(0, VK_F1).Answer(IDOK, told);
}

// One window with a help topic: how the program opens it, the steps that
// reach it once it runs (none: it is the first window) and that leave it
// (none: one Cancel).
struct HelpCase {
  const char* window;
  std::function<void()> open;
  std::wstring topic;
  std::function<void(ui::ScriptDriver&)> reach = {};
  std::function<void(ui::ScriptDriver&)> leave = {};
  UINT button = 0xE146;
};

// "Pomoc" and F1 of the window tell that the topic has no page; with the
// topic's page in the help folder, "Pomoc" opens exactly that page.
inline void ExpectHelpOfWindow(ScratchHelp& help, const HelpCase& c) {
  SCOPED_TRACE(c.window);
  auto run = [&](bool withPage) {
    ui::testing::ScriptedUser user;
    if (c.reach) c.reach(user);
    if (withPage) user.Press(c.button);
    else AskHelpOfTopic(user, c.topic, c.button);
    if (c.leave) c.leave(user);
    else user.Cancel();
    c.open();
  };
  run(false);
  EXPECT_TRUE(ui::ShellOpenedAddresses().empty());
  const auto page = help.AddPage(c.topic);
  run(true);
  const auto opened = ui::ShellOpenedAddresses();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened[0]), page);
  ui::ClearShellOpenedAddresses();
  std::filesystem::remove(page);
}

// A list window (no dialog runs): F1 in it tells that the topic has no page;
// with the page in the help folder, F1 opens exactly that page.
inline void ExpectHelpOfListWindow(ScratchHelp& help, const char* window, ui::CWnd& wnd, const std::wstring& topic) {
  SCOPED_TRACE(window);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDOK, L"Brak pomocy: " + topic);
    wnd.SendMessage(WM_KEYDOWN, VK_F1, 0);
  }
  EXPECT_TRUE(ui::ShellOpenedAddresses().empty());
  const auto page = help.AddPage(topic);
  wnd.SendMessage(WM_KEYDOWN, VK_F1, 0);
  const auto opened = ui::ShellOpenedAddresses();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened[0]), page);
  ui::ClearShellOpenedAddresses();
  std::filesystem::remove(page);
}

}  // namespace host::testing
