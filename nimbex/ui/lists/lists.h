// The synchronisation's two list windows.
//
// CCoReceivedSvc / CReceivedSvcView: the received packages not applied yet
// (object and system packages of sy_SyncReceived), with their object type,
// number or name, change, date, sender, state and error; the row commands
// correct the object by hand, show the package text and delete the row.
//
// CCoSendSvc / CSendSvcView: one row per change record and target branch
// (sy_SyncObjectChange with sy_SyncObjectChangeStatus), never the changes
// blocked for synchronisation, rows without a target branch or the types -52
// to -55; the number or symbol of each object is read from the host's tables
// by an identifier expression.
//
// Both filter panels combine their values with " AND "; an any-value adds
// nothing. Their values are numbers and the periods' dates formatted by the
// period filters; no typed text enters a condition. The search modes bind
// what the user typed ("begins with"). Every refresh without a valid
// customer-account session first tells the user so, and then reads the
// rows all the same.
#pragma once

#include <memory>
#include <string>

#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/titlewnd.h"
#include "base/service/service.h"
#include "nimbex/sms/ui/period.h"
#include "platform/com/error.h"

namespace nimbex {

inline constexpr CLSID CLSID_CoReceivedSvc = make_guid("{40520D04-7C8F-4CE9-B7EB-82FDC1A99735}");
inline constexpr CLSID CLSID_CoSendSvc = make_guid("{F1E908C4-D27F-44D4-AFCD-B689E105CC1C}");

inline constexpr LONG kAnyObjectType = static_cast<LONG>(0x80000000u);
inline constexpr LONG kAnyValue = -2;
inline constexpr LONG kAllDictionaries = 1;

inline constexpr wchar_t kNoSessionWarning[] =
    L"Brak ważnej sesji umożliwiającej komunikację i przekazywanie dokumentów między centralą a oddziałem.\r\n"
    L"Należy zalogować się do Konta Brontel (Parametry \"Konto Brontel\")";

namespace list_ids {
// Received.
inline constexpr UINT kRecvObjectType = 3001, kRecvChangeType = 3002, kRecvPeriod = 3003, kRecvSender = 3004,
                      kRecvState = 3005;
// Sent.
inline constexpr UINT kSendObjectType = 3101, kSendOwner = 3102, kSendChangeType = 3103, kSendCreated = 3104,
                      kSendTarget = 3105, kSendStatus = 3106, kSendSent = 3107, kSendConfirmation = 3108,
                      kSendConfirmed = 3109;
}  // namespace list_ids

// The object-type condition shared by both lists: none for any type, the
// dictionaries' codes for 1, else the one type.
std::wstring ObjectTypeCondition(LONG objectType);
// The codes the object-type list offers: every type outside the
// dictionaries, and of them -150 and -186.
std::wstring ListedObjectTypes();
// The number or symbol of a change record, "CASE ... END AS Identifier".
const std::wstring& SendIdentifierExpression();
// The warning of a refresh without a session; true when it was shown.
bool WarnWithoutSession(::ui::CWnd* owner);

class CReceivedFilterDlg : public CPtxFilterDlg {
 public:
  explicit CReceivedFilterDlg(::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  CSyncPeriodFilter& Period() { return period_; }
  LONG objectType = kAnyObjectType, changeType = kAnyValue, sender = kAnyValue, state = kAnyValue;

 private:
  CSyncPeriodFilter period_;
};

// What both list windows share: their panel's condition and the warning
// before every reading.
template <class Panel>
class CSyncListView : public CPtxGridView {
 public:
  using CPtxGridView::CPtxGridView;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override { return std::make_unique<Panel>(this); }
  std::wstring GetFilterCondition() override {
    auto* panel = dynamic_cast<Panel*>(GetFilterPane());
    return panel ? panel->BuildFilterSql() : std::wstring();
  }
  HRESULT RefreshView() override {
    return com::guard([&] {
      WarnWithoutSession(this);
      return CPtxGridView::RefreshView();
    });
  }
};

class CReceivedSvcView : public CSyncListView<CReceivedFilterDlg> {
 public:
  CReceivedSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  std::wstring GetCaptionText() const override;
  const varimo::GridFindParam* GetFindParameters() override;
  const varimo::GridFindParam* GetSelectParameters() override;
};

class CCoReceivedSvc : public CComPtxService {
 public:
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoReceivedSvc; }
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override;
};

// The three date periods of the sent list.
class CCreationDateFilter : public CSyncPeriodFilter {
 public:
  using CSyncPeriodFilter::CSyncPeriodFilter;
};
class CSendDateFilter : public CSyncPeriodFilter {
 public:
  using CSyncPeriodFilter::CSyncPeriodFilter;
};
class CConfirmDateFilter : public CSyncPeriodFilter {
 public:
  using CSyncPeriodFilter::CSyncPeriodFilter;
};

class CSendFilterDlg : public CPtxFilterDlg {
 public:
  explicit CSendFilterDlg(::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  CCreationDateFilter& Created() { return created_; }
  CSendDateFilter& Sent() { return sent_; }
  CConfirmDateFilter& Confirmed() { return confirmed_; }
  LONG objectType = kAnyObjectType, changeType = kAnyValue, syncStatus = kAnyValue, confirmation = kAnyValue,
       target = kAnyValue, owner = kAnyValue;

 private:
  CCreationDateFilter created_;
  CSendDateFilter sent_;
  CConfirmDateFilter confirmed_;
};

class CSendSvcView : public CSyncListView<CSendFilterDlg> {
 public:
  CSendSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  std::wstring GetCaptionText() const override;
  const varimo::GridFindParam* GetFindParameters() override;
  const varimo::GridFindParam* GetSelectParameters() override;
};

class CCoSendSvc : public CComPtxService {
 public:
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoSendSvc; }
};

// Serves both list services from the module's class map.
void UseSyncListServices();

}  // namespace nimbex
