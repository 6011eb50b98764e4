// The help component as the windows reach it: F1 and "Pomoc" of a window with
// a topic open TOPIC.html of the help folder, or tell there is none.
#include <gtest/gtest.h>

#include <fstream>

#include "host/help.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/help.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"

namespace {

namespace fs = std::filesystem;
using ui::testing::ScriptedUser;

constexpr UINT kHelpButton = 0xE146;
constexpr UINT kEdit = 1001;

// A dialog with a help topic of its own, an edit field to receive F1 and a help button. HelpTopic
// returns a reference, so the topic is kept as a member.
class TopicDlg : public ui::CDialog {
 public:
  explicit TopicDlg(std::wstring topic)
      : ui::CDialog(ui::testing::OkCancelTemplate(L"Okno", {{ui::Kind::Edit, kEdit}, {ui::Kind::Button, kHelpButton, L"Pomoc"}})),
        topic_(std::move(topic)) {}
  const std::wstring& HelpTopic() const override { return topic_; }

 private:
  std::wstring topic_;
};

class HostHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    host::register_help();
    ui::ClearShellOpenedAddresses();
    // The random seed and the test's name keep the folders of different tests apart.
    folder_ = fs::temp_directory_path() / ("pomoc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    settings::store().set_string(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue,
                                 folder_.wstring());
  }
  void TearDown() override {
    // The settings store outlives the fixture, so the folder value is taken out again and later
    // tests do not see it.
    settings::store().delete_value(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path page(const std::wstring& topic) {
    const fs::path p = folder_ / (topic + L".html");
    std::ofstream(p) << "<html><body>pomoc</body></html>";
    return p;
  }
  fs::path folder_;
};

TEST_F(HostHelp, PomocAndF1OpenTheTopicsPageOrTellThereIsNone) {
  // The page is made once, before the cases run; G_Wyplaty never gets one.
  const fs::path opened = page(L"Okno_WYPLATA");
  struct Case {
    const wchar_t* topic;
    bool f1;
    const wchar_t* told;  // null: the page opens
  } cases[] = {
      {L"Okno_WYPLATA", false, nullptr},
      {L"Okno_WYPLATA", true, nullptr},
      {L"G_Wyplaty", false, L"Brak pomocy: G_Wyplaty"},
      {L"G_Wyplaty", true, L"Brak pomocy: G_Wyplaty"},
      {L"../Okno_WYPLATA", false, L"Brak pomocy: ../Okno_WYPLATA"},  // no way out of the folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::Utf8(c.topic));
    ui::ClearShellOpenedAddresses();
    TopicDlg dlg(c.topic);
    {
      // The steps are queued first and played while DoModal runs, so the whole script has to stand
      // before that call.
      ScriptedUser user;
      if (c.f1) user.Key(kEdit, VK_F1);
      else user.Press(kHelpButton);
      // The message box opens on top of the dialog and has to be answered before Cancel can reach
      // the dialog.
      if (c.told) user.Answer(IDOK, c.told);
      user.Cancel();
      dlg.DoModal();
    }
    const auto shown = ui::ShellOpenedAddresses();
    if (c.told) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      // The shell must have been given exactly the file made above, not just some page.
      EXPECT_EQ(fs::path(shown[0]), opened);
    }
  }
}

// With an empty topic, neither the button nor F1 may open a page or show a message, even though
// the help folder is set.
TEST_F(HostHelp, AWindowWithoutATopicAsksNothing) {
  page(L"X");
  TopicDlg dlg(L"");
  {
    ScriptedUser user;  // no message box expected
    user.Press(kHelpButton).Key(kEdit, VK_F1).Cancel();
    dlg.DoModal();
  }
  EXPECT_TRUE(ui::ShellOpenedAddresses().empty());
}

TEST_F(HostHelp, WithoutAFolderEveryTopicIsMissing) {
  // The page exists, so only the missing folder setting can make the topic fail.
  page(L"Okno_WYPLATA");
  settings::store().delete_value(settings::Root::LocalMachine, host::kHelpFolderKey, host::kHelpFolderValue);
  com::ComPtr<IHostHelp> help;
  ASSERT_EQ(CoCreateInstance(CLSID_HostHelp, nullptr, CLSCTX_ALL, iid_of<IHostHelp>(), help.put_void()), S_OK);
  {
    ScriptedUser user;
    user.Answer(IDOK, L"Brak pomocy: Okno_WYPLATA");
    // The component is called directly here, because the window's handler drops the result:
    // S_FALSE means the user was told there is no page.
    EXPECT_EQ(help->ShowHelp(HWND{}, com::Bstr(L"Okno_WYPLATA").get()), S_FALSE);
  }
  // A null topic is read as an empty one and refused before any message box, so no answer is
  // scripted.
  EXPECT_EQ(help->ShowHelp(HWND{}, nullptr), E_INVALIDARG);
  EXPECT_TRUE(ui::ShellOpenedAddresses().empty());
}

}  // namespace
