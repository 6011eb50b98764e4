/*
 * Checks how the run time lookup answers when PAVENTO_DOTNET names a folder, is empty, names a
 * missing folder or is not set. The cases steer the lookup through environment variables, which
 * the whole process shares, so the fixture saves the setting before each test and puts it back
 * afterwards. Expectations follow directly on each change of the environment, so they hold only if
 * the lookup reads it afresh on every call.
 */
#include "varimo/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class DotNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // had_ keeps an unset variable apart from one set but empty; saved_ is empty in both cases,
    // and the lookup treats them differently.
    if (const char* v = std::getenv("PAVENTO_DOTNET")) saved_ = v, had_ = true;
    folder_ = std::filesystem::path(::testing::TempDir()) / "varimo-dotnet";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (had_) setenv("PAVENTO_DOTNET", saved_.c_str(), 1);
    else unsetenv("PAVENTO_DOTNET");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(DotNet, PresentWhenTheSettingNamesAFolder) {
  setenv("PAVENTO_DOTNET", folder_.c_str(), 1);
  EXPECT_TRUE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroGetDotNetPath(L"v4.0.30319"), folder_.wstring() + L"/");
  setenv("PAVENTO_DOTNET", (folder_.string() + "/").c_str(), 1);
  EXPECT_EQ(BroGetDotNetPath(L"v4.0.30319"), folder_.wstring() + L"/");  // one separator
  // Another version is absent even while the setting names an existing folder.
  EXPECT_FALSE(BroJestDotNet(L"v2.0.50727"));
  EXPECT_EQ(BroGetDotNetPath(L"v2.0.50727"), L"");
  EXPECT_FALSE(BroJestDotNet(nullptr));
}

TEST_F(DotNet, AbsentWhenSwitchedOffOrTheFolderIsNotThere) {
  setenv("PAVENTO_DOTNET", "", 1);
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroDotNetMissingText(L"v4.0.30319"), L"Skrypty składników są wyłączone: PAVENTO_DOTNET jest puste.");
  setenv("PAVENTO_DOTNET", (folder_ / "missing").c_str(), 1);
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroGetDotNetPath(L"v4.0.30319"), L"");
  EXPECT_NE(BroDotNetMissingText(L"v4.0.30319").find((folder_ / "missing").wstring()), std::wstring::npos);
  setenv("PAVENTO_DOTNET", folder_.c_str(), 1);
  EXPECT_EQ(BroDotNetMissingText(L"v4.0.30319"), L"");
}

// Without the setting, the Mono installation whose mono program is first on
// PATH: PREFIX/bin/mono with PREFIX/lib/mono/4.5.
TEST_F(DotNet, WithoutTheSettingTheInstalledMono) {
  unsetenv("PAVENTO_DOTNET");
  const char* path = std::getenv("PATH");
  // A copy, because the pointer from getenv may no longer be valid once setenv changes PATH.
  const std::string kept = path ? path : "";
  const auto prefix = folder_ / "prefix";
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(folder_ / "empty");
  {
    std::ofstream program(prefix / "bin" / "mono");
  }
  // The stream creates the file without execute permission; owner_all adds it, so that the empty
  // file can pass for a program.
  std::filesystem::permissions(prefix / "bin" / "mono", std::filesystem::perms::owner_all);

  setenv("PATH", (folder_ / "empty").c_str(), 1);
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroDotNetMissingText(L"v4.0.30319"),
            L"Brak środowiska Mono: nie znaleziono programu mono w PATH (pakiet mono-runtime).");
  // The empty folder comes first, so the search has to go on past an entry without mono.
  setenv("PATH", ((folder_ / "empty").string() + ":" + (prefix / "bin").string()).c_str(), 1);
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));  // no framework folder beside it
  EXPECT_NE(BroDotNetMissingText(L"v4.0.30319").find((prefix / "lib" / "mono" / "4.5").wstring()), std::wstring::npos);
  std::filesystem::create_directories(prefix / "lib" / "mono" / "4.5");
  EXPECT_TRUE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroGetDotNetPath(L"v4.0.30319"), (prefix / "lib" / "mono" / "4.5").wstring() + L"/");
  // TearDown restores only PAVENTO_DOTNET, so PATH is put back here.
  setenv("PATH", kept.c_str(), 1);
}

}  // namespace
