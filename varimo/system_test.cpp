#include "varimo/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class DotNet : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_FALSE(BroJestDotNet(L"v2.0.50727"));
  EXPECT_EQ(BroGetDotNetPath(L"v2.0.50727"), L"");
  EXPECT_FALSE(BroJestDotNet(nullptr));
}

TEST_F(DotNet, AbsentWithoutTheSettingOrTheFolder) {
  unsetenv("PAVENTO_DOTNET");
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroGetDotNetPath(L"v4.0.30319"), L"");
  setenv("PAVENTO_DOTNET", "", 1);
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));
  setenv("PAVENTO_DOTNET", (folder_ / "missing").c_str(), 1);
  EXPECT_FALSE(BroJestDotNet(L"v4.0.30319"));
  EXPECT_EQ(BroGetDotNetPath(L"v4.0.30319"), L"");
}

}  // namespace
