// The stand-in of the outside SMS service: a small HTTP server on
// 127.0.0.1 (never any other address) that answers the client component's
// calls (protocol.h) as the provider would, for tests and for
// `pavento sms-gateway`.
//
// Every request must carry a non-empty bearer token (equal to the
// configured one when one is configured) and a signature the verifier
// accepts; otherwise 401 with a fault. It keeps the account (AccountInfo),
// records each accepted message (UID, phone, text, flags, Resend, time) and
// moves its status by its own clock and the rule of its phone: delivered n
// minutes after sending (the default rule, 2 minutes), undelivered with a
// reason, sent with an unknown result, or a send error. Each part of a sent
// message is taken from the balance; a message the balance cannot pay ends
// in a send error. A UID it holds is never delivered again: a repeat
// (whatever its Resend) gets that message's state and is counted; after a
// send error a repeat is a new attempt. UIDs compare without regard to case.
//
// Error codes: a send while the account is not active answers its state's
// code (1000, 1001 or 1002), expired or with no balance 1004; automatic
// calls answer 1003 while that is switched on; a forced code answers every
// call. The first answer after the account changed (a send taken from the
// balance too) carries UpdateTariffInfo -1 with the balance, tariff and
// sender name.
//
// A sign-in (POST .../SignIn, signed, without a token) is answered
// <SignIn token=".." company="N"/> with the account's token, made when it
// has none, and company id.
//
// Faults on request: the UID echoed as sent, lower or upper case; the first
// entry dropped, an entry added, the entries reversed; a latency; HTTP 500;
// a refused signature; the connection closed after the messages were
// recorded (a lost answer).
//
// State (account and messages) is kept in DIR/state.xml, written whole after
// each change (temporary file, fsync, rename) and read at start; every call
// is appended to DIR/calls.log.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/itf/sms.h"

namespace sms {

struct GatewayTariff {
  std::wstring name = L"STANDARD";
  LONG chars = 160, charsDiacritics = 70, parts = 6, partsDiacritics = 6;
  bool customSender = false, diacritics = false;
};

struct GatewayAccount {
  EnumResponseErrorCode state = NoError;  // 0 active, else 1000, 1001 or 1002
  LONG balance = 100;
  DATE expires = 0;    // 0: never (reported as 9999-12-31 23:59:59)
  std::wstring token;  // empty: any non-empty token (a sign-in makes one)
  LONG company = 1;    // the company id a sign-in issues
  EnumCustomSenderNameActivationStatus senderStatus = UnknownActivationStatus;
  std::wstring denialReason, activeSender, recentSender;
  GatewayTariff tariff;
};

// Reads an account file: <Account state="0" balance="100" expires="..." token="..." company="1"
// senderStatus="4" activeSender=".." recentSender=".." denialReason=".."><Tariff name=".."
// chars="160" charsDiacritics="70" parts="6" partsDiacritics="6" customSender="0"
// diacritics="0"/></Account>; every attribute optional.
bool ReadGatewayAccount(const std::filesystem::path& file, GatewayAccount* account, std::wstring* error);

struct PhoneRule {
  EnumTextMessageDeliveryStatus outcome = Delivered;  // Delivered, Undelivered, SentWithUnknownResult, SendError
  LONG minutes = 2;                                   // until Delivered or Undelivered
  std::wstring reason;
};

struct GatewayFaults {
  enum class Echo { AsSent, Lower, Upper } echo = Echo::AsSent;
  bool dropFirst = false, addEntry = false, reverse = false;
  int latencyMs = 0;
  bool http500 = false, refuseSignature = false, closeAfterRecording = false;
};

struct GatewayMessage {
  std::wstring uid, phone, text;
  bool diacritics = false, flash = false, resend = false;
  DATE sent = 0;
  LONG parts = 0, attempts = 0, repeats = 0;
  EnumTextMessageDeliveryStatus status = Sent;
  DATE delivered = 0;
  std::wstring reason;
  EnumTextMessageDeliveryStatus outcome = Delivered;  // the phone's rule when it was sent
  LONG minutes = 0;
};

struct GatewayCall {
  std::string method;
  int httpStatus = 0;
  bool automatic = false;
  std::vector<std::wstring> uids;
  std::vector<bool> resend;
  std::wstring note;  // the refusal or fault, if any
};

// Whether signature is the signature of body under the namespace.
using SignatureCheck =
    std::function<bool(const std::wstring& ns, const std::wstring& body, const std::wstring& signature)>;

class SmsGateway {
 public:
  struct Options {
    std::filesystem::path dir;
    uint16_t port = 0;  // 0: any free port
    std::wstring ns;    // the namespace requests are signed under
    SignatureCheck verify;
    std::optional<GatewayAccount> account;  // default: what DIR keeps, else an active account with 100
  };
  // Listens on 127.0.0.1 and serves on a thread of its own; null with the
  // reason when the port cannot be bound or DIR cannot be used.
  static std::unique_ptr<SmsGateway> Start(Options options, std::wstring* error);
  ~SmsGateway();  // stops and joins
  SmsGateway(const SmsGateway&) = delete;
  SmsGateway& operator=(const SmsGateway&) = delete;

  uint16_t port() const;
  std::wstring url() const;  // "http://127.0.0.1:PORT/"

  // The control interface.
  void SetClock(DATE now);  // 0: the local time
  DATE Now() const;
  void SetPhoneRule(const std::wstring& phone, PhoneRule rule);
  void SetAccount(const GatewayAccount& account);  // marks the account changed
  GatewayAccount Account() const;
  void SetForcedError(EnumResponseErrorCode code);  // 0: none
  void SetBusyForAutomatic(bool busy);
  void SetSenderNameDenial(std::wstring reason);  // empty: names are accepted
  void SetFaults(const GatewayFaults& faults);
  // Called with the method's name on the server's thread as each request
  // arrives, before it is answered; empty: none.
  void SetRequestHook(std::function<void(const std::string& method)> hook);

  // What it holds and saw.
  std::vector<GatewayMessage> Messages() const;
  std::optional<GatewayMessage> Message(const std::wstring& uid) const;
  std::vector<GatewayCall> Calls() const;

  struct Impl;

 private:
  explicit SmsGateway(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sms
