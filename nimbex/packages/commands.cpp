// Confirmations, command requests and command responses.
#include <cwctype>
#include <mutex>

#include "nimbex/account/prepare.h"
#include "nimbex/packages/kinds.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/divisions.h"
#include "nimbex/sync/objects.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/tools.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "schema/ids.h"
#include "varimo/tags_xml.h"

namespace nimbex {

namespace {

std::mutex& sender_mutex() {
  static std::mutex m;
  return m;
}
ResponseSender& response_sender() {
  static ResponseSender s;
  return s;
}

HRESULT send_by_cloud(ISyncPackage& response, LONG branch) {
  return com::guard([&]() -> HRESULT {
    std::vector<SyncDivision> divisions;
    HRESULT hr = ListSyncDivisions(divisions);
    if (FAILED(hr)) return hr;
    auto it = FindPartnerDivision(divisions, true, branch);
    if (it == divisions.end() || it->accountId == 0) return E_FAIL;
    CloudStorageClientHolder holder(L"", L"", SyncConnection());
    return holder.SendData(sdtCommand, it->accountId, reinterpret_cast<const uint8_t*>(response.GetText()),
                           response.GetTextSize());
  });
}

// A connection to the company database that cannot write.
com::ComPtr<db::Connection> read_only_connection() {
  std::wstring cs = SyncConnection()->ConnectionString();
  if (cs.find(L'=') == std::wstring::npos) cs = L"Data Source=" + cs;
  auto c = db::Connection::Create();
  c->Open(cs + L";Mode=Read");
  return c;
}

}  // namespace

void SetResponseSender(ResponseSender sender) {
  std::lock_guard lock(sender_mutex());
  response_sender() = std::move(sender);
}

// ---- confirmation ----

bool CSyncConfirmationPackage::WriteBody(IXMLDOMElement* root) {
  auto body = AddElement(root, L"confirmation");
  AddValue(body.get(), L"packageId", com::Variant(confirmed_));
  AddValue(body.get(), L"status", LongValue(status_));
  AddValue(body.get(), L"details", com::Variant(details_));
  return true;
}

bool CSyncConfirmationPackage::ReadBody(IXMLDOMElement* root) {
  auto id = SelectNode(root, L"confirmation/packageId");
  auto status = SelectNode(root, L"confirmation/status");
  auto details = SelectNode(root, L"confirmation/details");
  if (!id || !status || !details) return false;
  confirmed_ = NodeText(id.get());
  status_ = DecimalPrefix(NodeText(status.get()));
  details_ = NodeText(details.get());
  // Only the statuses a state row can hold.
  return status_ >= dcsNotConfirmed && status_ <= dcsErrorReceived;
}

bool CSyncConfirmationPackage::Prepare() {
  try {
    local_ = FindSyncObjectChangeByPackageId(confirmed_);
    return true;
  } catch (const com::com_error&) {
    return false;
  }
}

bool CSyncConfirmationPackage::Apply() {
  if (!local_) return true;
  HRESULT hr = local_->UpdateDivisionConfirmationStatus(branch_, static_cast<DivisionConfirmationStatus>(status_));
  if (SUCCEEDED(hr)) hr = local_->UpdateDivisionConfirmationDetails(branch_, com::Bstr(details_));
  if (SUCCEEDED(hr)) hr = SaveSyncObject(local_.query<IPtxItem>().get(), false);
  if (FAILED(hr)) com::throw_error(hr);
  return true;
}

// ---- command request ----

bool CSyncCmdRequestPackage::WriteBody(IXMLDOMElement* root) {
  auto body = AddElement(root, L"cmdRequest");
  AddValue(body.get(), L"type", LongValue(kind_));
  AddValue(body.get(), L"command", com::Variant(command_));
  date_ = com::local_now();
  AddValue(body.get(), L"utcDate", com::Variant::from_date(date_));
  return true;
}

bool CSyncCmdRequestPackage::ReadBody(IXMLDOMElement* root) {
  auto kind = SelectNode(root, L"cmdRequest/type");
  auto command = SelectNode(root, L"cmdRequest/command");
  auto date = SelectNode(root, L"cmdRequest/utcDate");
  if (!kind || !command || !date) return false;
  kind_ = DecimalPrefix(NodeText(kind.get()));
  command_ = NodeText(command.get());
  com::Variant v, d;
  if (FAILED(XmlGetElementValue(date.get(), &v)) || FAILED(v.change_type(VT_DATE, &d))) return false;
  date_ = d.date;
  return true;
}

bool CSyncCmdRequestPackage::Prepare() {
  try {
    const LONG mode = ReadSyncCmdTaskMode();
    if ((mode & 1) == 0) return true;
    // Commands come from the head office alone: a head office carries out
    // none, a branch those its head office sent.
    LONG pdm = 0;
    com::throw_if_failed(ReadSyncPdmType(&pdm));
    const bool allowed = pdm == pdmBranch && branch_ == 1;
    const std::wstring response =
        allowed ? RunSyncCommand(kind_, command_)
                : CommandErrorResponse(L"Polecenie odrzucone: polecenia wykonuje tylko oddział na polecenie centrali.");
    SyncPackagePtr answer = CreateCmdResponsePackage(id_, response);
    if (answer) {
      ResponseSender sender;
      {
        std::lock_guard lock(sender_mutex());
        sender = response_sender();
      }
      if (sender)
        sender(*answer, branch_);
      else
        send_by_cloud(*answer, branch_);
    }
  } catch (const com::com_error&) {
  }
  return true;
}

bool IsSingleSelect(std::wstring_view sql) {
  size_t b = 0, e = sql.size();
  while (b < e && std::iswspace(sql[b])) ++b;
  while (e > b && (std::iswspace(sql[e - 1]) || sql[e - 1] == L';')) --e;
  const std::wstring_view body = sql.substr(b, e - b);
  if (body.size() < 7 || !com::iequals(body.substr(0, 6), L"select") || !std::iswspace(body[6])) return false;
  // No second statement: a ';' outside quotes ends the text. Comments could
  // hide one, so none are taken.
  wchar_t quote = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const wchar_t c = body[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == L'\'' || c == L'"' || c == L'[') {
      quote = c == L'[' ? L']' : c;
      continue;
    }
    if (c == L';') return false;
    if ((c == L'-' || c == L'/') && i + 1 < body.size() && body[i + 1] == (c == L'-' ? L'-' : L'*')) return false;
  }
  return quote == 0;
}

std::wstring RunSyncCommand(LONG kind, std::wstring_view command) {
  switch (kind) {
    case sckQuery:
      if (!IsSingleSelect(command))
        return CommandErrorResponse(L"Polecenie odrzucone: dozwolone jest tylko jedno zapytanie SELECT.");
      try {
        auto c = read_only_connection();
        auto rs = db::Recordset::Create();
        rs->CursorLocation(db::adUseClient);
        rs->Open(command, c.get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
        rs->ActiveConnection(nullptr);
        return RecordsetToText(*rs);
      } catch (const com::com_error& e) {
        return CommandErrorResponse(L"Zapytanie nie powiodło się: " + e.description());
      }
    case sckTest:
      return L"Hello world!";
    default:
      return CommandErrorResponse(L"Polecenie odrzucone: nieznany rodzaj polecenia " + std::to_wstring(kind) + L".");
  }
}

constexpr wchar_t kErrorColumn[] = L"Błąd";

std::wstring CommandErrorResponse(std::wstring_view message) {
  try {
    auto c = db::Connection::Create();
    c->Open(L":memory:");
    auto rs = c->Execute(L"SELECT CAST(? AS nvarchar(4000)) AS [" + std::wstring(kErrorColumn) + L"]",
                         {com::Variant(message)});
    return RecordsetToText(*rs);
  } catch (const com::com_error&) {
    return {};
  }
}

bool IsCommandErrorResponse(db::Recordset& rs, std::wstring* message) {
  auto f = rs.Fields();
  if (f->Count() != 1 || f->Item(LONG{0})->Name() != kErrorColumn || rs.RecordCount() != 1) return false;
  rs.MoveFirst();
  if (message) *message = f->Item(LONG{0})->Value().to_wstring();
  return true;
}

// ---- command response ----

bool CSyncCmdResponsePackage::WriteBody(IXMLDOMElement* root) {
  auto body = AddElement(root, L"cmdResponse");
  AddValue(body.get(), L"response", com::Variant(response_));
  return true;
}

bool CSyncCmdResponsePackage::ReadBody(IXMLDOMElement* root) {
  auto response = SelectNode(root, L"cmdResponse/response");
  if (!response) return false;
  response_ = NodeText(response.get());
  return true;
}

bool CSyncCmdResponsePackage::Prepare() {
  try {
    const LONG mode = ReadSyncCmdTaskMode();
    if ((mode & 2) == 0) return true;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT * FROM sy_SyncCmdResponse WHERE 1 = 0", SyncConnection().get(), db::adOpenStatic,
             db::adLockBatchOptimistic, db::adCmdText);
    rs->AddNew();
    auto f = rs->Fields();
    f->Item(L"sycr_Id")->Value(LongValue(db::reserve_ids(*SyncConnection(), L"sy_SyncCmdResponse", 1)));
    f->Item(L"sycr_PackageId")->Value(com::Variant(id_));
    f->Item(L"sycr_DivisionId")->Value(LongValue(branch_));
    f->Item(L"sycr_Response")->Value(com::Variant(response_));
    f->Item(L"sycr_ResponseDate")->Value(com::Variant::from_date(com::local_now()));
    rs->UpdateBatch();
  } catch (const com::com_error&) {
  }
  return true;
}

void ProcessCommandText(LONG branch, const uint8_t* data, size_t size) {
  try {
    if (SyncPackagePtr p = CreatePackageFromText(data, size, branch)) p->Prepare();
  } catch (...) {
  }
}

}  // namespace nimbex
