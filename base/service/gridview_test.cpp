// The grid list window's subtitle: the filter panel's text when the grid is
// made and after each change of the filter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/service/svc_testing.h"

using namespace svctest;

namespace {

using Names_ = std::vector<std::wstring>;

// A panel that tells its choice in words.
class WordedFilter : public TestFilter {
 public:
  using TestFilter::TestFilter;
  // The two texts differ, so a subtitle that was not built again after the tick or after Clear
  // shows up as the wrong one.
  std::wstring GetFilterText() const override { return onlyAmount_ ? L"Tylko z kwotą" : L"Wszystkie pozycje"; }
};

class WordedList : public TestListView {
 public:
  explicit WordedList(IUnknown* host) : TestListView(nullptr, nullptr, host) {}
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override { return std::make_unique<WordedFilter>(this); }
};

class GridViewSubtitle : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    parent_.Create();
  }
  // A test may end with its window open. Close then runs before the base fixture is taken down,
  // and returns at once when there is none.
  void TearDown() override {
    Close();
    ServiceFixture::TearDown();
  }
  // The fixture owns the window; the returned reference is valid until Close. Call Close before
  // opening another, since only Close runs OnCloseView before the window is destroyed.
  template <class View>
  View& Open() {
    auto v = std::make_unique<View>(Host());
    View& ref = *v;
    view_ = std::move(v);
    EXPECT_TRUE(view_->CreateView(&parent_));
    return ref;
  }
  void Close() {
    if (!view_) return;
    view_->OnCloseView();
    view_->DestroyWindow();
    view_.reset();
  }
  const std::wstring& Subtitle() { return view_->GetContainer().GetSubTitle(); }

  // Declared before view_, so the view is destroyed first and its parent outlives it.
  ui::CDialog parent_{ui::DialogTemplate{L"Okno", {}, {}}};
  std::unique_ptr<CPtxGridView> view_;
};

TEST_F(GridViewSubtitle, FollowsThePanelFromCreationThroughChangesAndTheKeptState) {
  WordedList& list = Open<WordedList>();
  EXPECT_EQ(list.GetContainer().GetTitle(), L"Pozycje testowe");
  EXPECT_EQ(Subtitle(), L"Wszystkie pozycje");
  auto* filter = dynamic_cast<WordedFilter*>(list.GetFilterPane());
  ASSERT_NE(filter, nullptr);

  // The user ticks the box: rows and subtitle follow.
  ASSERT_EQ(filter->GetDlgItemAs<ui::CButton>(IDC_ONLY_AMOUNT)->UserClick(), L"");
  EXPECT_EQ(GridNames(*list.GetGrid()), (Names_{L"Pierwsza"}));
  EXPECT_EQ(Subtitle(), L"Tylko z kwotą");
  Close();

  // The kept state gives the panel's choice, and so the subtitle, at once.
  WordedList& again = Open<WordedList>();
  // This is a new window with a new panel, so the choice can only come from what the first window
  // left stored.
  EXPECT_EQ(Subtitle(), L"Tylko z kwotą");
  EXPECT_EQ(GridNames(*again.GetGrid()), (Names_{L"Pierwsza"}));
  // No refresh is asked for here: Clear itself has to bring back the subtitle and both rows.
  dynamic_cast<WordedFilter*>(again.GetFilterPane())->Clear();
  EXPECT_EQ(Subtitle(), L"Wszystkie pozycje");
  EXPECT_EQ(again.GetGrid()->GetDataRowCount(), 2);
}

struct BareList : TestListView {
  explicit BareList(IUnknown* host) : TestListView(nullptr, nullptr, host) {}
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override { return nullptr; }
};

// Keeps the inherited panel, whose text has no override here, while BareList has no panel at all.
struct PlainList : TestListView {
  explicit PlainList(IUnknown* host) : TestListView(nullptr, nullptr, host) {}
};

TEST_F(GridViewSubtitle, ThePanelsWindowTextByDefaultAndEmptyWithoutAPanel) {
  Open<BareList>();
  EXPECT_EQ(Subtitle(), L"");
  Close();

  PlainList& list = Open<PlainList>();
  ASSERT_NE(list.GetFilterPane(), nullptr);
  list.GetFilterPane()->SetWindowText(L"Pozycje bieżącego miesiąca");
  // Setting the window text is not a change of the filter, so the list is refreshed explicitly
  // before the subtitle is compared.
  ASSERT_EQ(list.RefreshView(), S_OK);
  EXPECT_EQ(Subtitle(), L"Pozycje bieżącego miesiąca");
}

}  // namespace
