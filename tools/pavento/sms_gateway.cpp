// pavento sms-gateway: the stand-in of the outside SMS service, an HTTP
// server on 127.0.0.1 keeping its state in a folder, until SIGTERM or SIGINT.
// Requests are checked against the signing key of the namespace in the
// machine settings (SOFTWARE\Nimbex\SMS, Namespace), as the client signs them.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "host/sms/client.h"
#include "host/sms/gateway.h"
#include "nimbex/account/signing.h"
#include "platform/settings/settings.h"
#include "tools/pavento/command.h"

namespace {

// What an installation sets, once per machine, to use the gateway: the
// commands to run, with what they would find already set.
int print_settings() {
  // The settings are checked before the store is read, here as in the serving path below.
  pavento::check_settings();
  const std::wstring ns =
      settings::store().get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace").value_or(L"");
  // The %s takes the namespace already set, so running the printed command leaves it as it is;
  // with none set it proposes urn:pavento:sms. Nothing is written to the settings here.
  std::printf(
      "To use the SMS gateway stand-in, an installation sets once per machine (pavento settings list\n"
      "shows what is set):\n"
      "  head -c 32 /dev/urandom | pavento settings set store.client-account\n"
      "  pavento settings set sms.namespace %s\n"
      "  head -c 32 /dev/urandom | pavento settings set sms.signing-key\n"
      "then starts the gateway, which prints its address, and connects each company to it:\n"
      "  pavento sms-gateway --dir FOLDER &\n"
      "  pavento sms connect --db FILE --gateway http://127.0.0.1:PORT/\n"
      "The gateway checks the requests against the signing key of the namespace on this machine;\n"
      "sms connect records the gateway's address as sms.address.\n",
      ns.empty() ? "urn:pavento:sms" : com::to_utf8(ns).c_str());
  return 0;
}

}  // namespace

PAVENTO_HELP(cmd_sms_gateway, {.name = "sms-gateway",
                     .group = ::pavento::Group::Sms,
                     .line = "the SMS service's stand-in; alone, the settings that use it",
                     .options =
                     "--dir\tthe folder of its account, messages and call log\n"
                     "--port\tthe port on 127.0.0.1 (default a free one)\n"
                     "--account\tan XML account to start from\n"
                     "--latency\tmilliseconds each answer waits\n",
                     .example =
                     "pavento sms-gateway\n"
                     "pavento sms-gateway --dir bramka-sms --port 8765\n",
                     .notes = "Without options it prints the machine settings an installation sets to use it. With --dir it serves until SIGTERM or SIGINT and prints \"sms-gateway http://127.0.0.1:PORT/\"; exit 1 when it cannot listen or use DIR."});

// Reads the options, starts the server and then only waits: the main thread sleeps in sigwait
// until a stop signal and takes the server down itself. Returns 1 when the server cannot start;
// wrong options throw before anything is started.
PAVENTO_COMMAND(cmd_sms_gateway, "sms-gateway", "--dir DIR [--port N] [--account FILE] [--latency MS]",
                "serves the SMS service's stand-in on 127.0.0.1 until SIGTERM; each answer after MS milliseconds") {
  if (args.empty()) return print_settings();
  std::filesystem::path dir, account_file;
  long port = 0, latency = 0;
  // Port and latency need flags of their own because 0 is a valid value for both; the two paths
  // use being empty as "not given yet".
  bool has_port = false, has_latency = false;
  // An option given twice, or last without its value, matches no branch and is reported as
  // unexpected.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir" && i + 1 < args.size() && dir.empty()) {
      dir = args[++i];
    } else if (args[i] == "--account" && i + 1 < args.size() && account_file.empty()) {
      account_file = args[++i];
    } else if (args[i] == "--port" && i + 1 < args.size() && !has_port) {
      const std::string& p = args[++i];
      char* end = nullptr;
      port = std::strtol(p.c_str(), &end, 10);
      // *end catches text after the digits, as in "80x"; the empty string needs its own test
      // because strtol then stops at its terminating zero. A number too large for long comes back
      // as the largest long and fails the range test.
      if (p.empty() || *end || port < 0 || port > 65535)
        throw pavento::usage_error("--port takes a number from 0 to 65535");
      has_port = true;
    } else if (args[i] == "--latency" && i + 1 < args.size() && !has_latency) {
      const std::string& p = args[++i];
      char* end = nullptr;
      latency = std::strtol(p.c_str(), &end, 10);
      // The same tests as for the port; the upper bound of one minute also keeps the value within
      // int for the cast below.
      if (p.empty() || *end || latency < 0 || latency > 60000)
        throw pavento::usage_error("--latency takes milliseconds from 0 to 60000");
      has_latency = true;
    } else {
      throw pavento::usage_error(pavento::unexpected_text(args[i], {"--dir", "--port", "--account", "--latency"}));
    }
  }
  if (dir.empty()) throw pavento::usage_error("--dir DIR is required");
  sms::SmsGateway::Options options;
  options.dir = dir;
  // The range was checked while parsing, so the narrowing loses nothing. Port 0, the default, asks
  // for a free port.
  options.port = uint16_t(port);
  if (!account_file.empty()) {
    sms::GatewayAccount account;
    std::wstring error;
    // An account file that cannot be read is a usage error, raised before the server exists.
    if (!sms::ReadGatewayAccount(account_file, &account, &error)) throw pavento::usage_error(com::to_utf8(error));
    options.account = account;
  }
  pavento::check_settings();
  // With no namespace set this is empty, and the server starts with an empty one.
  options.ns =
      settings::store().get_string(settings::Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace").value_or(L"");
  // Captures nothing, so it stays valid after the options are moved into the server.
  options.verify = [](const std::wstring& ns, const std::wstring& body, const std::wstring& signature) {
    return nimbex::VerifyRequestSignature(ns, body, signature);
  };

  // The signals are taken by sigwait below: blocked before the server's threads start.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // New threads inherit this mask, so no server thread can receive the signals and end the
  // process. One that arrives before sigwait is reached stays pending and is taken there.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::wstring error;
  auto gateway = sms::SmsGateway::Start(std::move(options), &error);
  if (!gateway) {
    // Nothing will wait for the signals any more, so the caller gets them back unblocked.
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    std::fprintf(stderr, "pavento: %s\n", com::to_utf8(error).c_str());
    return 1;
  }
  // Set before the address is printed, so a client that waits for that line meets the delay from
  // its first request.
  if (latency > 0) {
    sms::GatewayFaults slow;
    slow.latencyMs = static_cast<int>(latency);
    gateway->SetFaults(slow);
  }
  // The address comes from the running server and not from the option.
  std::printf("sms-gateway %s\n", com::to_utf8(gateway->url()).c_str());
  // Output to a pipe is buffered in full; without the flush a program waiting for the address
  // would not see it while the server runs.
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  // The server is taken down with the signals still blocked, so a second one cannot interrupt the
  // shutdown; it would be delivered at the unblock below.
  gateway.reset();
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  std::printf("sms-gateway stopped\n");
  return 0;
}
