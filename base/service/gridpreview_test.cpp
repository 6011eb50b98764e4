// A list window's grid gets the window's preview callback and its find and
// select modes when the grid is made.
#include <gtest/gtest.h>

#include "base/service/gridview.h"
#include "base/service/svc_testing.h"

using namespace svctest;

namespace {

inline constexpr CLSID CLSID_PreviewList = make_guid("{7B0C2E41-5A6D-4C1F-8E93-1D2A3B4C5D71}");

class PreviewListView;

// The preview of a row: its name in bold, asked of the window.
class RowPreview : public CGridHtmlPreviewCallback {
 public:
  explicit RowPreview(PreviewListView* view) : view_(view) {}
  BOOL GetPreview(CBaseCnt* cnt, VARIANT* document, VARIANT* kind) override;

 private:
  // Not owned: the view holds this object as a member, so the pointer lasts as long as the preview
  // does.
  PreviewListView* view_;
};

// Passed on without a count, so the row of nulls marks the end. By printf rules "%%" gives one
// percent sign and "%s" the text: "Pierw" makes tp_Nazwa like '%Pierw%'.
const varimo::GridFindParam kFind[] = {
    {L"SELECT tp_Id FROM tst_Pozycja", L"tp_Nazwa like '%%%s%%'", L"Nazwa", L"Wyszukaj po nazwie", L"0", L"0"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
const varimo::GridFindParam kSelect[] = {
    {L"SELECT tp_Id FROM tst_Pozycja", L"tp_Nazwa like '%%%s%%'", L"Nazwa", L"Wybierz po nazwie", L"0", L"0"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

class PreviewListView : public TestListView {
 public:
  using TestListView::TestListView;
  CGridHtmlPreviewCallback* GetHtmlPreviewCallback() override { return &preview; }
  const varimo::GridFindParam* GetFindParameters() override { return kFind; }
  const varimo::GridFindParam* GetSelectParameters() override { return kSelect; }
  // Gets the view while that is still being built, which is fine because RowPreview's constructor
  // just stores the pointer.
  RowPreview preview{this};
};

BOOL RowPreview::GetPreview(CBaseCnt* cnt, VARIANT* document, VARIANT* kind) {
  // With no current row the answer is FALSE and the preview text stays empty.
  if (view_->GetCurrentId().is_empty()) return FALSE;
  com::Variant name;
  if (!cnt->GetValueFromCurrentRow(L"tp_Nazwa", &name)) return FALSE;
  SetKind(kind, 13);
  *document = com::Variant(L"<b>" + name.to_wstring() + L"</b>").detach();
  return TRUE;
}

class PreviewListSvc : public TestListSvc {
 public:
  // Puts the view with the preview and find tables in place of the plain test view; the rest of
  // the service is inherited.
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override {
    return std::make_unique<PreviewListView>(this, site, instance);
  }
  CLSID GetServiceClassId() const override { return CLSID_PreviewList; }
};

class GridPreview : public ServiceFixture {};

// The module id and Init come before CreateView, which makes the grid and hands it the callback
// and both tables, so the test can check them straight afterwards.
TEST_F(GridPreview, GridGetsTheWindowsPreviewAndFindModes) {
  auto svc = com::make<PreviewListSvc>();
  auto erp = svc.query<IErpService>();
  ASSERT_EQ(erp->SetModuleId(1), S_OK);
  ASSERT_EQ(svc.query<IPtxService>()->Init(Host(), com::Variant()), S_OK);
  auto view = svc.query<IPtxServiceView>();
  ASSERT_EQ(view->CreateView(nullptr, Host()), S_OK);
  auto* list = dynamic_cast<PreviewListView*>(svc->GetView());
  ASSERT_NE(list, nullptr);
  CListCntEx& cnt = list->GetContainer();
  EXPECT_EQ(cnt.GetHtmlPreviewCallback(), &list->preview);

  cnt.ShowHtmlPreview(TRUE);
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"") << "no current row yet";
  // The argument is a row position from 0, not an id: 1 picks the second row, "Druga", while id 1
  // is "Pierwsza".
  ASSERT_EQ(list->GetGrid()->UserPickRow(1), L"");
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"<b>Druga</b>");
  EXPECT_EQ(cnt.GetHtmlPreviewKind().lVal, 13);

  // The window's find mode moves to the row, and the preview with it.
  ASSERT_EQ(cnt.FindRows(0, L"Pierw"), S_OK);
  EXPECT_EQ(list->GetCurrentId().to_long(), 1);
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"<b>Pierwsza</b>");
  EXPECT_EQ(cnt.FindRows(0, L"nie ma"), S_FALSE);
  EXPECT_EQ(cnt.FindRows(1, L"a"), E_INVALIDARG) << "one find mode only";
  // Both names contain an "a", so ids 1 and 2 are selected.
  ASSERT_EQ(cnt.SelectRows(0, L"a"), S_OK);
  std::vector<LONG> chosen;
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{1, 2}));
  EXPECT_EQ(view->CloseView(), S_OK);
}

}  // namespace
