// pavento settings get|set|list: the machine settings an installation sets,
// by name. A secret comes from a file or standard input, never from the
// command line, and is never printed.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/sms/client.h"
#include "host/sms/http.h"
#include "nimbex/account/config.h"
#include "platform/settings/settings.h"
#include "tools/pavento/command.h"
#include "tools/pavento/payroll_input.h"

namespace {

using settings::Root;

// Maps short setting names to machine settings and reads or writes them according to their kind.
// The table kKeys holds the place and kind of each setting; the command finds a row with key_of
// and passes it to read or write, which switch on the kind. Secrets take a path of their own: they
// come in as bytes through read_secret and key_bytes, and read answers only "set" for them. The
// signing key also depends on sms.namespace, which must be set before it and decides under which
// name it is looked up.
enum class Kind { Text, Address, Milliseconds, Secret, SigningKey };

struct Key {
  const char* name;
  const wchar_t* path;   // under HKEY_LOCAL_MACHINE
  // Null for the signing key, whose value name is worked out from the namespace by signing_value.
  const wchar_t* value;
  Kind kind;
  const char* what;
};

// list prints the settings in this order. For the two store keys only the value name is used
// below, as ReadStoreKey and WriteStoreKey are not given the path.
constexpr Key kKeys[] = {
    {"sms.address", sms::kSmsSettingsKey, L"Address", Kind::Address,
     "the SMS service's address, http://127.0.0.1:PORT/ (sms connect sets it)"},
    {"sms.namespace", sms::kSmsSettingsKey, L"Namespace", Kind::Text, "the namespace the SMS requests are signed under"},
    {"sms.signing-key", L"SOFTWARE\\Nimbex\\SigningKeys", nullptr, Kind::SigningKey,
     "the signing key of the SMS namespace: 32 bytes (secret)"},
    {"sms.timeout", sms::kSmsSettingsKey, L"TimeoutMs", Kind::Milliseconds,
     "the bound of one call to the SMS service, in milliseconds (default 10000)"},
    {"store.client-account", L"SOFTWARE\\Nimbex\\Keys", nimbex::kClientAccountStoreKeyName, Kind::Secret,
     "the key of the customer-account store: 32 bytes (secret)"},
    {"store.exchange-data", L"SOFTWARE\\Nimbex\\Keys", nimbex::kExchangeDataStoreKeyName, Kind::Secret,
     "the key of the exchange-data store: 32 bytes (secret)"},
    {"help.folder", L"SOFTWARE\\Pavento\\Help", L"Folder", Kind::Text, "the folder of the help pages (TOPIC.html)"},
    {"print.folder", L"SOFTWARE\\Pavento\\Print", L"Folder", Kind::Text,
     "the folder printouts go to (default: the settings folder's \"wydruki\")"},
};

constexpr char kUsage[] = "(usage: settings get KEY | set KEY [VALUE | --from-file FILE] | list)";

std::string known_keys() {
  std::string out;
  for (const Key& k : kKeys) out += (out.empty() ? "" : ", ") + std::string(k.name);
  return out;
}

// The name must match exactly; a near miss only adds a suggestion to the error. The reference
// points into the constant table, so callers may keep it.
const Key& key_of(const std::string& name) {
  for (const Key& k : kKeys)
    if (name == k.name) return k;
  std::vector<std::string> names;
  for (const Key& k : kKeys) names.push_back(k.name);
  const std::string near = pavento::nearest_of(name, names);
  throw pavento::usage_error("unknown setting " + pavento::shown(name) +
                             (near.empty() ? "" : " (did you mean " + near + "?)") + "; the settings are " +
                             known_keys());
}

// Decides both how a value may be given and how it is shown, so a new secret kind must be added
// here or its value would be taken from the command line and printed.
bool secret(const Key& k) { return k.kind == Kind::Secret || k.kind == Kind::SigningKey; }

// A missing namespace and an empty one both come back as empty text, so callers need a single
// test.
std::wstring sms_namespace() {
  return settings::store().get_string(Root::LocalMachine, sms::kSmsSettingsKey, L"Namespace").value_or(L"");
}

// The value name of the signing key: the namespace's digest.
std::wstring signing_value(const std::wstring& ns) {
  // The digest is taken over the UTF-8 bytes, not over the wide characters, whose size differs
  // between platforms.
  const std::string u = com::to_utf8(ns);
  const nimbex::Key256 d = nimbex::Sha256(reinterpret_cast<const uint8_t*>(u.data()), u.size());
  return nimbex::HexText(d.data(), d.size());
}

// The value's text; none when it is not set (a secret: "set").
std::optional<std::string> read(const Key& k) {
  auto& store = settings::store();
  switch (k.kind) {
    case Kind::Text:
    case Kind::Address: {
      auto v = store.get_string(Root::LocalMachine, k.path, k.value);
      // An empty stored text counts as not set, which matches write refusing to store one.
      if (!v || v->empty()) return std::nullopt;
      return com::to_utf8(*v);
    }
    case Kind::Milliseconds: {
      auto v = store.get_dword(Root::LocalMachine, k.path, k.value);
      // The default named in the table is not filled in here: an absent timeout is reported as not
      // set.
      if (!v) return std::nullopt;
      return std::to_string(*v);
    }
    case Kind::Secret:
      // Only the key's presence is used; its bytes go no further.
      if (!nimbex::ReadStoreKey(k.value)) return std::nullopt;
      return "set";
    case Kind::SigningKey: {
      // Without a namespace there is no name to look under. After a change of namespace, the
      // lookup goes to another name, so the key may show as not set until one is given for the new
      // namespace.
      const std::wstring ns = sms_namespace();
      if (ns.empty()) return std::nullopt;
      auto v = store.get_value(Root::LocalMachine, k.path, signing_value(ns));
      // A value of another type or length is reported as not set, not as an error.
      if (!v || v->type != settings::Type::Binary || v->bytes.size() != 32) return std::nullopt;
      return "set";
    }
  }
  return std::nullopt;
}

// 32 bytes: as they stand, or 64 hexadecimal digits (spaces and line ends around them allowed).
nimbex::Key256 key_bytes(const std::string& given, const std::string& from) {
  nimbex::Key256 key{};
  // Exactly 32 bytes are taken raw, without trimming, because a random key may begin or end with a
  // byte that looks like a space. So 32 hexadecimal digits are taken as 32 raw bytes too. A raw
  // key followed by a line end has 33 bytes and is refused.
  if (given.size() == key.size()) {
    std::copy(given.begin(), given.end(), key.begin());
    return key;
  }
  const size_t a = given.find_first_not_of(" \t\r\n"), b = given.find_last_not_of(" \t\r\n");
  // Input that is empty or all white space leaves hex empty and falls through to the error.
  const std::string hex = a == std::string::npos ? "" : given.substr(a, b - a + 1);
  if (hex.size() == 2 * key.size() && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    // Two digits make one byte, so "0aff" starts the key with 10 and 255. The digits were checked
    // above, so std::stoi cannot throw.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return key;
  }
  // The message gives the source and the length, never the content, which may be a mistyped
  // secret.
  throw pavento::usage_error("the key from " + from + " is neither 32 bytes nor 64 hexadecimal digits (" +
                             std::to_string(given.size()) + " bytes given)");
}

std::string read_secret(const std::optional<std::string>& file) {
  if (file) {
    std::ifstream in(*file, std::ios::binary);
    if (!in) throw pavento::usage_error("cannot read " + pavento::shown(*file));
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() > 4096) throw pavento::usage_error(pavento::shown(*file) + " is too long for a key");
    return s;
  }
  // A terminal is refused at once instead of waiting for typed input; a pipe or a redirected file
  // is read.
  if (::isatty(STDIN_FILENO))
    throw pavento::usage_error("a secret is read from --from-file FILE or from standard input, never the command line");
  std::string s;
  // One byte more than the limit, so the first read of an overlong input already exceeds 4096 and
  // ends the loop.
  char buf[4097];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0 && s.size() <= 4096) s.append(buf, n);
  if (s.size() > 4096) throw pavento::usage_error("the key on standard input is too long");
  return s;
}

// Checks everything before it stores, so a refused call leaves the setting as it was. A secret
// takes a file or, without one, standard input; the other settings take only a value.
void write(const Key& k, const std::optional<std::string>& value, const std::optional<std::string>& file) {
  auto& store = settings::store();
  if (secret(k)) {
    if (value) throw pavento::usage_error(std::string(k.name) + " is a secret: give it with --from-file FILE or on "
                                          "standard input, never on the command line");
    const nimbex::Key256 key = key_bytes(read_secret(file), file ? pavento::shown(*file) : "standard input");
    if (k.kind == Kind::Secret) {
      nimbex::WriteStoreKey(k.value, key);
    } else {
      const std::wstring ns = sms_namespace();
      // The key is stored under the namespace, so there must be one. The key has been read by now,
      // but nothing is written.
      if (ns.empty()) throw pavento::usage_error("sms.signing-key is the key of the SMS namespace: set sms.namespace first");
      nimbex::WriteSigningMask(ns, key);
    }
    return;
  }
  if (file) throw pavento::usage_error(std::string(k.name) + " is not a secret: give its value on the command line");
  if (!value) throw pavento::usage_error(std::string("no value given for ") + k.name + " " + kUsage);
  const std::wstring text = pavento::parse_text(*value, k.name);
  switch (k.kind) {
    case Kind::Address: {
      sms::http::Address address;
      std::wstring why;
      if (text.rfind(L"http://", 0) != 0 || !sms::http::parse_address(text, &address, &why))
        throw pavento::usage_error("sms.address " + pavento::shown(*value) + " is not an http:// address" +
                                   (why.empty() ? "" : ": " + com::to_utf8(why)));
      store.set_string(Root::LocalMachine, k.path, k.value, text);
      return;
    }
    case Kind::Milliseconds: {
      const LONG ms = pavento::parse_whole(*value, k.name);
      // Zero and negative numbers are refused here, so the cast to an unsigned value below changes
      // nothing.
      if (ms < 1 || ms > 600000) throw pavento::usage_error("sms.timeout takes 1 to 600000 milliseconds");
      store.set_dword(Root::LocalMachine, k.path, k.value, static_cast<uint32_t>(ms));
      return;
    }
    // Only Text arrives here, since secrets have returned above; a new kind without its own case
    // would be stored as plain text.
    default:
      if (text.empty()) throw pavento::usage_error(std::string(k.name) + " cannot be empty");
      store.set_string(Root::LocalMachine, k.path, k.value, text);
  }
}

}  // namespace

// The names under KEY are written out by hand, so a new row in kKeys needs an entry here too,
// while known_keys follows the table.
PAVENTO_HELP(cmd_settings, {.name = "settings",
                            .group = ::pavento::Group::Tools,
                            .line = "reads and sets the machine settings of the installation",
                            .options = "KEY\tone of: sms.address, sms.namespace, sms.signing-key, sms.timeout, "
                                       "store.client-account, store.exchange-data, help.folder, print.folder\n"
                                       "VALUE\tthe setting's value (not for a secret)\n"
                                       "--from-file\ta file holding the secret: 32 bytes or 64 hexadecimal digits\n",
                            .example = "pavento settings list\n"
                                       "pavento settings set sms.namespace urn:firma:sms\n"
                                       "head -c 32 /dev/urandom | pavento settings set sms.signing-key\n"
                                       "pavento settings set store.client-account --from-file klucz.bin\n",
                            .notes = "A secret (a store's key, the SMS signing key) is read from --from-file FILE or "
                                     "from standard input, never from the command line; get and list show it as "
                                     "set or not set, never its bytes. The SMS signing key belongs to the "
                                     "namespace set at the time: set sms.namespace first."});

PAVENTO_COMMAND(cmd_settings, "settings", "get KEY | set KEY [VALUE | --from-file FILE] | list",
                "reads or sets a machine setting of the installation by its name; lists them all") {
  if (args.empty()) throw pavento::usage_error(std::string("no action given ") + kUsage);
  pavento::check_settings();
  const std::string& action = args[0];
  if (action == "list") {
    if (args.size() != 1) throw pavento::usage_error(std::string("list takes nothing more ") + kUsage);
    for (const Key& k : kKeys) {
      const auto v = read(k);
      const std::string shown = secret(k) ? (v ? "(set)" : "(not set)") : v ? *v : "(not set)";
      std::printf("%s\t%s\n", k.name, shown.c_str());
    }
    return 0;
  }
  if (action == "get") {
    if (args.size() != 2) throw pavento::usage_error(std::string("get takes one KEY ") + kUsage);
    const Key& k = key_of(args[1]);
    const auto v = read(k);
    // For a secret the exit code is 0 either way and only the printed word tells the state;
    // another setting that is not set exits with 1.
    if (secret(k)) {
      std::printf("%s\n", v ? "set" : "not set");
      return 0;
    }
    if (!v) {
      std::fprintf(stderr, "pavento settings: %s is not set\n", k.name);
      return 1;
    }
    std::printf("%s\n", v->c_str());
    return 0;
  }
  if (action == "set") {
    if (args.size() < 2) throw pavento::usage_error(std::string("set takes a KEY ") + kUsage);
    const Key& k = key_of(args[1]);
    std::optional<std::string> value, file;
    // A value followed by --from-file passes this loop, and write then refuses whichever of the
    // two does not suit the setting. A value after the file is refused here. A value may start
    // with "-", so "-5" reaches the range check in write.
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--from-file" && i + 1 < args.size() && !file) file = args[++i];
      else if (!value && !file && args[i] != "--from-file") value = args[i];
      else throw pavento::usage_error("unexpected argument " + pavento::shown(args[i]) + " " + kUsage);
    }
    write(k, value, file);
    // Shows what the store now holds by reading it again, not the argument; for a secret only the
    // word "set".
    std::printf("%s %s\n", k.name, secret(k) ? "set" : read(k).value_or("").c_str());
    return 0;
  }
  const std::string near = pavento::nearest_of(action, {"get", "set", "list"});
  throw pavento::usage_error("unknown action " + pavento::shown(action) +
                             (near.empty() ? "" : " (did you mean " + near + "?)") + " " + kUsage);
}
