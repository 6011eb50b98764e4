// The package kinds: the object package (one change of one business object)
// and the system package over a common header, the confirmation, the command
// request and the command response.
#pragma once

#include <functional>

#include "nimbex/packages/package.h"

namespace nimbex {

// objectHeader: type, typeEx, remoteId, syncId, changeType, changeDate, and
// changeOwner when the change is not the sender's own (the division it came
// from).
class CSyncObjectChangePackageBase : public CSyncPackageBase {
 public:
  LONG ObjectType() const { return type_; }
  LONG ObjectTypeEx() const { return typeEx_; }
  LONG ObjectId() const { return objectId_; }
  const std::wstring& SyncId() const { return syncId_; }
  SyncObjectChangeType ChangeType() const { return change_; }
  DATE ChangeDate() const { return date_; }
  bool ChangeDateValid() const { return dateValid_; }
  LONG ChangeOwner() const { return owner_; }

 protected:
  CSyncObjectChangePackageBase(LONG type, LONG typeEx, LONG objectId, std::wstring_view syncId,
                               std::wstring_view packageId)
      : CSyncPackageBase(std::wstring(packageId)), type_(type), typeEx_(typeEx), objectId_(objectId), syncId_(syncId) {}
  // Takes the change type and date from the local change record (by id when
  // the object id is above 0, else by sync id); false without one.
  bool WriteObjectHeader(IXMLDOMElement* root);
  bool ReadObjectHeader(IXMLDOMElement* root);

  LONG type_, typeEx_, objectId_;
  std::wstring syncId_;
  SyncObjectChangeType change_ = socUpdate;
  DATE date_ = 0;
  bool dateValid_ = true;
  LONG owner_ = 0;  // the change's owner at the sender; 0 its own
};

// Decisions of a received object package.
enum ObjectPackageDecision : LONG {
  opdNone = 0,
  opdApply = 1,       // apply the change to the local object
  opdLocalNewer = 2,  // the local change is newer (or wins the tie)
  opdRecreate = 3,    // deleted here, changed there
  opdBothDeleted = 4,
  opdRecordDeletion = 5,  // deleted there, never here
  opdAlreadyApplied = 6
};

class CSyncPtxObjectPackage final : public CSyncObjectChangePackageBase {
 public:
  CSyncPtxObjectPackage(LONG type = 0, LONG typeEx = 0, LONG objectId = 0, std::wstring_view syncId = {},
                        std::wstring_view packageId = {})
      : CSyncObjectChangePackageBase(type, typeEx, objectId, syncId, packageId) {}
  ~CSyncPtxObjectPackage() override;
  SyncPackageType GetType() const override { return sptPtxObject; }
  bool WriteBody(IXMLDOMElement* root) override;
  bool ReadBody(IXMLDOMElement* root) override;
  bool CanSkip() override;
  bool Prepare() override;
  bool Apply() override;
  std::wstring GetObjectText() const override { return objectText_; }
  void ReleaseDocument() override;

  // The steps, each an HRESULT (the business object's error information set).
  void DecideAction();
  HRESULT PrepareObject();
  HRESULT SaveObject();
  HRESULT ApplyChangeRecord();
  HRESULT MarkLocalChangeReceived();
  // A package applied before: its confirmation is sent again.
  HRESULT ConfirmAgain();
  // Whether the sender may change the object: as it is here (before a
  // correction by hand) or as it was saved (after it).
  HRESULT CheckSenderBeforeCorrection();
  HRESULT CheckSenderOfSaved();

  ObjectPackageDecision Decision() const { return decision_; }
  LONG LocalObjectId() const { return localId_; }
  IPtxItem* BusinessObject() const { return item_.get(); }

 private:
  HRESULT CheckSender(LONG objectId);
  // On a tie of dates between two different changes: whether the local one
  // stays.
  bool LocalWinsTie(LONG localOwner, const std::wstring& localPackage) const;

  ObjectPackageDecision decision_ = opdNone;
  LONG localId_ = 0;
  com::ComPtr<IXMLDOMNode> data_, context_, initNew_;
  com::ComPtr<IPtxItem> item_;
  com::ComPtr<ISyncObjectChange> local_;
  std::wstring objectText_;
  bool inEdit_ = false;
};

// The data of one system kind (1, 2 order status, 3 settlement history, 4
// stock levels).
class ISystemPackageImpl {
 public:
  virtual ~ISystemPackageImpl() = default;
  virtual bool Apply() = 0;
  // S_FALSE when there is nothing to write.
  virtual HRESULT WriteData(IXMLDOMElement* system) = 0;
  virtual HRESULT ReadData(IXMLDOMElement* system) = 0;
  // The local id after ReadData; -1 when it could not be resolved.
  virtual LONG GetObjectId() const = 0;
};

class CSyncSystemPackage final : public CSyncObjectChangePackageBase {
 public:
  CSyncSystemPackage(LONG kind = 0, LONG objectId = 0, std::wstring_view syncId = {}, std::wstring_view packageId = {})
      : CSyncObjectChangePackageBase(kSystemPackageObjectType, kind, objectId, syncId, packageId) {}
  SyncPackageType GetType() const override { return sptSystem; }
  bool WriteBody(IXMLDOMElement* root) override;
  bool ReadBody(IXMLDOMElement* root) override;
  bool Prepare() override;
  bool Apply() override;

  ISystemPackageImpl* Kind() const { return impl_.get(); }

 private:
  void CreateKind();
  LONG KindObjectId() const;

  std::unique_ptr<ISystemPackageImpl> impl_;
  com::ComPtr<ISyncObjectChange> local_;
};

class CSyncConfirmationPackage final : public CSyncPackageBase {
 public:
  CSyncConfirmationPackage(std::wstring_view packageId = {}, LONG status = 0, std::wstring_view details = {})
      : CSyncPackageBase(std::wstring(packageId)), confirmed_(packageId), status_(status), details_(details) {}
  SyncPackageType GetType() const override { return sptConfirmation; }
  bool WriteBody(IXMLDOMElement* root) override;
  bool ReadBody(IXMLDOMElement* root) override;
  bool Prepare() override;
  bool Apply() override;

  const std::wstring& ConfirmedId() const { return confirmed_; }
  LONG Status() const { return status_; }
  const std::wstring& Details() const { return details_; }

 private:
  std::wstring confirmed_;
  LONG status_;
  std::wstring details_;
  com::ComPtr<ISyncObjectChange> local_;
};

// Command kinds: 0 a query (its result as record-set text), 1 the test
// ("Hello world!").
enum SyncCommandKind : LONG { sckQuery = 0, sckTest = 1 };

class CSyncCmdRequestPackage final : public CSyncPackageBase {
 public:
  CSyncCmdRequestPackage(LONG kind = 0, std::wstring_view command = {}) : kind_(kind), command_(command) {}
  SyncPackageType GetType() const override { return sptCmdRequest; }
  bool WriteBody(IXMLDOMElement* root) override;
  bool ReadBody(IXMLDOMElement* root) override;
  // Carries the command out and sends the response, when this database
  // carries out commands (syp_CmdTaskMode bit 0); errors are swallowed.
  bool Prepare() override;

  LONG Kind() const { return kind_; }
  const std::wstring& Command() const { return command_; }
  DATE RequestDate() const { return date_; }

 private:
  LONG kind_;
  std::wstring command_;
  DATE date_ = 0;
};

class CSyncCmdResponsePackage final : public CSyncPackageBase {
 public:
  CSyncCmdResponsePackage(std::wstring_view requestId = {}, std::wstring_view response = {})
      : CSyncPackageBase(std::wstring(requestId)), response_(response) {}
  SyncPackageType GetType() const override { return sptCmdResponse; }
  bool WriteBody(IXMLDOMElement* root) override;
  bool ReadBody(IXMLDOMElement* root) override;
  // Stores the response in sy_SyncCmdResponse when this database sends
  // commands (syp_CmdTaskMode bit 1); errors are swallowed.
  bool Prepare() override;

  const std::wstring& Response() const { return response_; }

 private:
  std::wstring response_;
};

// The response text of a command: the query's record set as text, "Hello
// world!" for the test, an error response for a query refused or failed and
// for a kind without an entry. A query runs only as one SELECT on a
// connection opened for reading alone.
std::wstring RunSyncCommand(LONG kind, std::wstring_view command);
// The error response of a command: a record set of one row with the one
// column "Błąd" holding the message.
std::wstring CommandErrorResponse(std::wstring_view message);
// Whether the record set of a response is an error response; its message.
bool IsCommandErrorResponse(db::Recordset& rs, std::wstring* message);
// A command answered with an error response.
inline constexpr HRESULT NIMBEX_E_COMMANDREFUSED = static_cast<HRESULT>(0x80041876L);
// Whether the text is one SELECT statement (no second statement after it).
bool IsSingleSelect(std::wstring_view sql);

// How a response goes back to the branch of a request; the default prepares
// a cloud storage client and sends on the command channel to that branch's
// account. Settable for tests (an empty one restores the default).
using ResponseSender = std::function<HRESULT(ISyncPackage& response, LONG branch)>;
void SetResponseSender(ResponseSender sender);

// Builds the package of a received command text, runs its Prepare and
// deletes it; every error is swallowed.
void ProcessCommandText(LONG branch, const uint8_t* data, size_t size);

// Whether the sender may send the change of that object: in a head office a
// branch may not send cash desks, may send head-office-only configuration,
// and else only what the routing would send it; in a branch only the head
// office sends. S_OK or S_FALSE; failures raised.
HRESULT CanReceiveObjectFromDivision(LONG type, LONG typeEx, LONG objectId, LONG sender);

}  // namespace nimbex
