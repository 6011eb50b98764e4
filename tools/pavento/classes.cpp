// pavento classes [ProgID]: the registered classes.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>

#include "platform/com/api.h"
#include "platform/settings/settings.h"
#include "tools/pavento/command.h"

namespace {

using settings::Root;

// Lists in-process COM classes from the ClassesRoot part of the settings store as a table of five
// columns. With a ProgID the command resolves it to one CLSID; without one it walks the subkeys of
// CLSID. Both ways go through read_class, which turns a CLSID into a Row. The rows are then gone
// over twice, first to find the column widths and then to print, because the padding depends on
// the widest cell of the whole table.
struct Row {
  std::wstring clsid, progid, vi_progid, module, threading;
};

// The default value of InprocServer32 decides whether there is a row at all: without it the result
// is nullopt. The other values may be missing and then become empty cells.
std::optional<Row> read_class(settings::Store& s, const std::wstring& clsid) {
  const std::wstring key = L"CLSID\\" + clsid;
  auto module = s.get_string(Root::ClassesRoot, key + L"\\InprocServer32", L"");
  if (!module) return std::nullopt;
  auto text = [&](const std::wstring& sub, const std::wstring& name = L"") {
    return s.get_string(Root::ClassesRoot, key + sub, name).value_or(L"");
  };
  return Row{clsid, text(L"\\ProgID"), text(L"\\VersionIndependentProgID"), *module,
             text(L"\\InprocServer32", L"ThreadingModel")};
}

}  // namespace

PAVENTO_HELP(cmd_classes, {.name = "classes",
                     .group = ::pavento::Group::Tools,
                     .line = "lists the registered classes",
                     .options =
                     "ProgID\tonly the class of this ProgID\n",
                     .example =
                     "pavento classes Vedor.ParametryPPK\n"});

PAVENTO_COMMAND(cmd_classes, "classes", "[ProgID]",
                "lists the registered classes: CLSID, ProgID, version-independent ProgID, module, threading model") {
  if (args.size() > 1) throw pavento::usage_error("takes at most one ProgID");
  pavento::check_settings();
  auto& s = settings::store();
  std::vector<Row> rows;
  if (args.size() == 1) {
    std::wstring progid = com::from_utf8(args[0]);
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progid.c_str(), &clsid);
    if (hr == CO_E_CLASSSTRING) throw pavento::usage_error("unknown ProgID \"" + args[0] + "\"");
    if (FAILED(hr)) throw pavento::usage_error("cannot look up \"" + args[0] + "\": " + pavento::hr_text(hr));
    auto row = read_class(s, com::to_wstring(clsid));
    if (!row) throw pavento::usage_error("ProgID \"" + args[0] + "\" names a class without a module");
    rows.push_back(*row);
  } else {
    // A missing CLSID key counts as an empty list and ends in the "no classes registered" message
    // with exit code 0. Classes without a module are passed over here, while one asked for by
    // ProgID is an error.
    for (const auto& clsid : s.subkeys(Root::ClassesRoot, L"CLSID").value_or(std::vector<std::wstring>{}))
      if (auto row = read_class(s, clsid)) rows.push_back(*row);
  }
  if (rows.empty()) {
    std::printf("no classes registered\n");
    return 0;
  }
  const wchar_t* heads[] = {L"CLSID", L"ProgID", L"VersionIndependentProgID", L"Module", L"ThreadingModel"};
  size_t width[5];
  for (int i = 0; i < 5; ++i) width[i] = std::wcslen(heads[i]);
  // Points into the row, so the pointers hold only as long as it does. The order must match heads.
  auto cells = [](const Row& r) { return std::vector<const std::wstring*>{&r.clsid, &r.progid, &r.vi_progid, &r.module, &r.threading}; };
  for (const Row& r : rows) {
    auto c = cells(r);
    for (int i = 0; i < 5; ++i) width[i] = std::max(width[i], c[i]->size());
  }
  // Needs the final widths, since the unsigned subtraction would wrap for a cell wider than its
  // column. With a widest CLSID of 38 characters, the heading CLSID is followed by 38 - 5 + 2 = 35
  // spaces.
  auto line = [&](const std::vector<std::wstring>& c) {
    std::wstring out;
    for (int i = 0; i < 5; ++i) {
      out += c[i];
      if (i < 4) out += std::wstring(width[i] - c[i].size() + 2, L' ');
    }
    while (!out.empty() && out.back() == L' ') out.pop_back();
    std::printf("%s\n", com::to_utf8(out).c_str());
  };
  line({heads[0], heads[1], heads[2], heads[3], heads[4]});
  for (const Row& r : rows) line({r.clsid, r.progid, r.vi_progid, r.module, r.threading});
  return 0;
}
