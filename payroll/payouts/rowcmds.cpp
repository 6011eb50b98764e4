// The payouts window's commands on individual payouts: comments, the trace
// preview, opening an earlier payout and deleting payouts.
#include <algorithm>
#include <map>

#include "base/object/rights.h"
#include "base/service/stateguard.h"
#include "payroll/components/probes.h"
#include "payroll/payout/faces.h"
#include "payroll/payouts/payouts.h"
#include "payroll/print/payslips.h"
#include "platform/com/error.h"
#include "platform/xml/dom.h"
#include "varimo/dlg_tips.h"

namespace payroll::payouts {

using com::ComPtr;
using namespace print;
using com::Variant;

namespace {

// Creates a new, empty payout object and starts it. A creation failure is thrown rather than
// returned, so callers in this file run it inside com::guard, which turns the exception into an
// HRESULT.
ComPtr<IPtxItem> MakePayout() {
  ComPtr<IPtxItem> item;
  com::throw_if_failed(
      CoCreateInstance(payout::CLSID_CoWyplataPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
  OleRun(item.get());
  return item;
}

// Gives the payout's own interface on an object that Load, Edit and Save reach through IPtxItem.
// Both pointers refer to the same object, so a comment set through this face is saved by the
// item's Save.
ComPtr<IWyplataPQV> PayoutFace(IPtxItem* item) {
  ComPtr<IWyplataPQV> face;
  com::throw_if_failed(item->QueryInterface(iid_of<IWyplataPQV>(), face.put_void()));
  return face;
}

// Joins ids for a message: 5, 7 and 9 become "5, 7, 9". The separator goes before each id except
// the first, so no trailing comma has to be cut, and an empty vector gives an empty text.
std::wstring IdsText(const std::vector<LONG>& ids) {
  std::wstring t;
  for (LONG id : ids) t += (t.empty() ? L"" : L", ") + std::to_wstring(id);
  return t;
}

}  // namespace

// Sets the comment on the chosen payouts. One payout opens the dialog with its present comment and
// has it replaced; several start from a blank text and go through DopiszKomentarz. The ids that
// were saved and the ids that could not be read are collected inside the guard, so that they can
// still be reported and refreshed after a failure.
HRESULT CWyplatyQvSvcView::OnSetPayoutComment() {
  std::vector<LONG> ids;
  if (FAILED(GetContainer().GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  std::vector<LONG> handled, skipped;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    std::wstring text;
    if (ids.size() == 1) {
      auto item = MakePayout();
      if (FAILED(item->Load(GetDataFactory().get(), Variant(int32_t{ids[0]})))) return S_FALSE;
      com::throw_if_failed(item->Edit());
      com::Bstr current;
      com::throw_if_failed(PayoutFace(item.get())->get_Komentarz(current.put()));
      // The edit was opened just to read the comment. It is dropped before the dialog appears, and
      // the loop below loads a fresh object for the actual change.
      item->CancelEdit();
      text = current.str();
    }
    // Leaving the dialog without accepting ends the command here, before a payout has been
    // changed.
    if (!EditPayoutDescription(GetInstanceUnknown(), text)) return S_FALSE;
    for (LONG id : ids) {
      auto item = MakePayout();
      // A payout that cannot be read is left out; the others get the comment.
      if (FAILED(item->Load(GetDataFactory().get(), Variant(int32_t{id})))) {
        com::take_error_description();
        skipped.push_back(id);
        continue;
      }
      com::throw_if_failed(item->Edit());
      auto face = PayoutFace(item.get());
      // The single payout's text started from its own comment, so it can go back whole. The text
      // for several payouts was typed without sight of their comments, so it does not go through
      // the setter.
      com::throw_if_failed(ids.size() == 1 ? face->put_Komentarz(com::Bstr(text).get())
                                           : face->DopiszKomentarz(com::Bstr(text).get()));
      com::throw_if_failed(item->Validate());
      com::throw_if_failed(item->Save());
      // Recorded only after Save has succeeded. With payouts 3, 5 and 8, if saving 5 throws,
      // handled holds just 3, payout 8 is not tried, and the grid still refreshes row 3.
      handled.push_back(id);
    }
    return S_OK;
  });
  auto host = GetInstance();
  if (FAILED(hr) && host)
    host->ShowMessage(com::Bstr(L"Ustaw flagę").get(), com::Bstr(com::take_error_description()).get(), GetSafeHwnd());
  if (!skipped.empty() && host)
    host->ShowMessage(com::Bstr(L"Ustaw flagę").get(),
                      com::Bstr(L"Nie można wczytać wypłat: " + IdsText(skipped) +
                                L". Ich komentarz nie został zmieniony.")
                          .get(),
                      GetSafeHwnd());
  // Runs after a failure too, since the payouts saved before it have already changed.
  if (CBaseGrid* grid = GetGrid())
    for (LONG id : handled) grid->PostEdit(Variant(int32_t{id}));
  return hr;
}

// Removes the comment from the chosen payouts one at a time, saving each before the next is
// loaded, so a failure does not undo the earlier ones. Unlike OnSetPayoutComment, a payout that
// cannot be loaded ends the whole command with S_FALSE.
HRESULT CWyplatyQvSvcView::OnRemovePayoutComment() {
  std::vector<LONG> ids;
  if (FAILED(GetContainer().GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  // Id of the latest payout saved. Zero means none was, and then the grid is not told of a change.
  LONG last = 0;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    for (LONG id : ids) {
      auto item = MakePayout();
      if (FAILED(item->Load(GetDataFactory().get(), Variant(int32_t{id})))) return S_FALSE;
      com::throw_if_failed(item->Edit());
      com::throw_if_failed(PayoutFace(item.get())->UsunKomentarz());
      com::throw_if_failed(item->Validate());
      com::throw_if_failed(item->Save());
      item->CancelEdit();
      last = id;
    }
    if (auto host = GetInstance())
      host->ShowMessage(com::Bstr(L"").get(), com::Bstr(L"Flaga i komentarz zostały usunięte.").get(), GetSafeHwnd());
    return S_OK;
  });
  if (hr == S_FALSE) return hr;
  if (FAILED(hr))
    if (auto host = GetInstance())
      host->ShowMessage(com::Bstr(L"Usuń flagę").get(), com::Bstr(com::take_error_description()).get(), GetSafeHwnd());
  if (last && GetGrid()) GetGrid()->PostEdit(Variant(int32_t{last}));
  return hr;
}

BOOL CWyplatyQvSvcView::Preview::GetPreview(CBaseCnt*, VARIANT* document, VARIANT* kind) {
  return view_->GetRowPreview(document, kind);
}

// Fills the preview with the trace XML stored for the current row. The guard's result is dropped:
// the answer is TRUE only when the last step has handed over a document, so a refused right, no
// trace or a thrown error just gives FALSE.
BOOL CWyplatyQvSvcView::GetRowPreview(VARIANT* document, VARIANT* kind) {
  if (!document || !kind) return FALSE;
  Variant id;
  // The id must be a 32-bit integer because id.lVal is written straight into the SQL text below.
  if (!GetGrid() || !GetGrid()->GetID(&id) || id.vt != VT_I4) return FALSE;
  BOOL shown = FALSE;
  com::guard([&]() -> HRESULT {
    if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPreview, GetSafeHwnd()))) return S_FALSE;
    CGridHtmlPreviewCallback::SetKind(kind, 18);
    auto rs = OpenReadOnly(GetConnection().get(), L"SELECT wyp_Sledz FROM plb_Wyplata WHERE wyp_Id=" +
                                                      std::to_wstring(id.lVal));
    if (rs->EndOfFile()) return S_FALSE;
    const Variant trace = rs->Fields()->Item(LONG{0})->Value();
    if (trace.vt != VT_BSTR) return S_FALSE;
    ComPtr<IXMLDOMDocument2> doc;
    com::throw_if_failed(xml::CreateDocument(doc.put()));
    com::throw_if_failed(doc->put_async(VARIANT_FALSE));
    VARIANT_BOOL ok = VARIANT_FALSE;
    // loadXML reports malformed XML with S_FALSE, which FAILED does not catch, so the success flag
    // has to be tested as well.
    if (FAILED(doc->loadXML(trace.bstrVal, &ok)) || ok != VARIANT_TRUE) return S_FALSE;
    VariantClear(document);
    document->vt = VT_DISPATCH;
    // The smart pointer releases its reference at the end of the lambda, so the caller's VARIANT
    // needs the reference added on the next line. The document interface derives from IDispatch,
    // which is why VT_DISPATCH fits.
    document->punkVal = doc.get();
    doc->AddRef();
    shown = TRUE;
    return S_OK;
  });
  return shown;
}

// Opens the current payout in a special edit mode. Mode 1 needs the right for editing earlier
// payouts and may ask a warning question; another mode needs the right for the sickness and
// holiday amounts and asks nothing.
HRESULT CWyplatyQvSvcView::EditEarlierPayout(LONG mode) {
  if (FAILED(CheckPrintRight(GetInstanceUnknown(), kFnEditEarlier, GetSafeHwnd()))) return S_FALSE;
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), mode == 1 ? kOpEditEarlier : kOpEditSickHoliday,
                                 GetSafeHwnd())))
    return S_FALSE;
  Variant id;
  if (!GetGrid() || !GetGrid()->GetID(&id) || id.vt != VT_I4) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    auto item = MakePayout();
    auto face = PayoutFace(item.get());
    // Set before Load, so that the object already knows its mode while it reads the payout.
    com::throw_if_failed(face->put_EditMode(static_cast<payout::WyplataEditMode>(mode)));
    HRESULT r = item->Load(GetDataFactory().get(), id);
    if (FAILED(r)) {
      ShowError(this, r, item.get(), IID_IPtxItem);
      return r;
    }
    if (r != S_OK) return r;
    if (mode == 1) {
      VARIANT_BOOL closed = VARIANT_FALSE, last = VARIANT_FALSE;
      com::throw_if_failed(face->get_WyplataZMiesiacaZamknietego(&closed));
      const wchar_t* question = nullptr;
      if (closed == VARIANT_TRUE) {
        question = L"Użycie tej funkcji może spowodować zmianę danych, które zostały już przekazane do ZUS i urzędu "
                   L"skarbowego. Czy kontynuować?";
      } else {
        // Asked only when the month is not closed, so the user sees one question at most, and the
        // closed month's warning takes precedence. The last payout of an open month needs no
        // question.
        com::throw_if_failed(face->get_OstatniaWyplataPracownikaWMiesiacu(&last));
        if (last != VARIANT_TRUE)
          question = L"Użycie tej funkcji może spowodować złe naliczenie podatków i składek ZUS z sumy wypłat z całego "
                     L"miesiąca. Czy kontynuować?";
      }
      if (question && MessageBox(question, L"", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return S_FALSE;
    }
    ComPtr<IPtxItemView> view;
    com::throw_if_failed(item->QueryInterface(IID_IPtxItemView, view.put_void()));
    r = view->OpenView(GetSite(), GetInstanceUnknown());
    if (FAILED(r)) ShowError(this, r, item.get(), IID_IPtxItem);
    return r;
  });
  // This one result code goes back to the caller without a message. For other failures a message
  // appears only if an error description is still pending.
  if (FAILED(hr) && hr != static_cast<HRESULT>(0x80041355)) {
    const std::wstring text = com::take_error_description();
    if (!text.empty())
      if (auto host = GetInstance())
        host->ShowMessage(com::Bstr(L"Popraw starą wypłatę").get(), com::Bstr(text).get(), GetSafeHwnd());
  }
  return hr;
}

// Answers S_OK whatever DeleteSelectedPayouts returned, including when the user said no.
HRESULT CWyplatyQvSvcView::OnDeleteObject(UINT classIndex) {
  DeleteSelectedPayouts(classIndex);
  return S_OK;
}

// Deletes the chosen payouts; when a payout is the last on its payroll list, the list is deleted
// instead. One chosen payout and several take separate paths, but both ask first, with No as the
// default button in the questions shown here.
HRESULT CWyplatyQvSvcView::DeleteSelectedPayouts(UINT classIndex) {
  return com::guard([&]() -> HRESULT {
    auto c = GetConnection();
    if (!c) return E_FAIL;
    std::vector<LONG> ids;
    GetContainer().GetSelectedRowIDs(ids);
    if (ids.empty()) return S_FALSE;
    // A result other than S_OK counts as a refusal, S_FALSE included. The callers place this after
    // the question in an || test, so rights are checked only once the user has agreed.
    auto rightsToDeleteLists = [&] {
      for (LONG right : kListDeleteRights)
        if (CheckOperationRight(GetInstanceUnknown(), right, GetSafeHwnd()) != S_OK) return false;
      return true;
    };
    LONG list = 0, count = 0;
    if (ids.size() == 1) {
      com::throw_if_failed(GetListIdOfPayout(c.get(), ids[0], &list));
      com::throw_if_failed(CountPayoutsOfList(c.get(), list, &count));
      if (count > 1) return DeleteObject(Variant(int32_t{ids[0]}), classIndex);
      if (MessageBox(L"Jest to jedyna wypłata na liście płac.\nUsuwając ją, usuniesz tę listę płac.\nKontynuować?", L"",
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES ||
          !rightsToDeleteLists())
        return S_FALSE;
      const HRESULT hr = DeletePayrollListById(GetInstanceUnknown(), list, true);
      if (FAILED(hr)) ShowError(this, hr);
      return hr;
    }
    if (MessageBox(L"Czy chcesz usunąć wybrane wypłaty?", L"", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return S_FALSE;
    // The lists that the deletion would empty are asked for once, with the
    // rights a list's deletion needs, before anything is deleted.
    std::map<LONG, LONG> chosenOnList;
    // Counts the chosen payouts per list. If 4 and 5 are on list 10 and 9 is on list 11, the map
    // holds 10:2 and 11:1. With two payouts on list 10 and six on list 11, only list 10 would be
    // emptied.
    for (LONG id : ids) {
      com::throw_if_failed(GetListIdOfPayout(c.get(), id, &list));
      ++chosenOnList[list];
    }
    std::vector<LONG> emptied;
    for (const auto& [l, chosen] : chosenOnList) {
      com::throw_if_failed(CountPayoutsOfList(c.get(), l, &count));
      if (count <= chosen) emptied.push_back(l);
    }
    if (!emptied.empty()) {
      const std::wstring question =
          std::wstring(emptied.size() == 1 ? L"Wybrane wypłaty są wszystkimi wypłatami listy płac"
                                           : L"Wybrane wypłaty są wszystkimi wypłatami list płac") +
          L" (" + std::to_wstring(emptied.size()) + L").\nUsuwając je, usuniesz te listy płac.\nKontynuować?";
      if (MessageBox(question, L"", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES || !rightsToDeleteLists())
        return S_FALSE;
    }
    std::vector<LONG> failed;
    LONG deleted = 0;
    {
      // The guard covers the deletions and the summary message, and ends before the failed rows
      // are selected again.
      HostStateGuard guard(GetWindowObject().get());
      std::vector<LONG> order = ids;
      std::sort(order.begin(), order.end());
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const LONG id = *it;
        // The list and its count are read anew for each payout, because each deletion changes
        // them. For a list of three payouts, all chosen, the counts are 3, 2 and 1, and the last
        // step deletes the list.
        HRESULT hr = GetListIdOfPayout(c.get(), id, &list);
        if (SUCCEEDED(hr)) hr = CountPayoutsOfList(c.get(), list, &count);
        if (FAILED(hr)) return hr;
        if (count > 1) {
          auto item = MakePayout();
          if (FAILED(item->Load(GetDataFactory().get(), Variant(int32_t{id})))) {
            com::take_error_description();
            continue;
          }
          if (FAILED(item->Edit())) {
            com::take_error_description();
            continue;
          }
          hr = item->Delete(GetDataFactory().get(), Variant(int32_t{id}));
          // Ends the edit whether or not Delete succeeded; hr keeps Delete's result for the test
          // below.
          item->CancelEdit();
        } else {
          hr = DeletePayrollListById(GetInstanceUnknown(), list, true);
        }
        if (FAILED(hr)) {
          com::take_error_description();
          failed.push_back(id);
        } else {
          ++deleted;
        }
      }
      TipMsgBox(this,
                L"Usunięto " + std::to_wstring(deleted) + L" z " + std::to_wstring(ids.size()) + L" wypłat.",
                L"Wypłaty", MB_ICONINFORMATION);
    }
    // Leaves the payouts that could not be deleted selected, so the user can see which ones the
    // summary's difference refers to.
    if (!failed.empty()) GetContainer().SelectRowsFromIDs(failed);
    return S_OK;
  });
}

}  // namespace payroll::payouts
