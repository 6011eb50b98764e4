// pavento --help, pavento help COMMAND and pavento COMMAND --help: made from
// each command's own registration (its usage) and its help (PAVENTO_HELP).
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/pavento/command.h"
#include "tools/pavento/payroll_input.h"

namespace pavento {

namespace {

// Holds the registered help texts and prints the program's command list and each command's own
// help, and also words the suggestions for mistyped names and options. The list sits in a
// function-local static, made on first use, so add_help can be called during static initialisation
// in any order of source files. A command's usage string is the main source: it is split into
// actions and options, and the registered option table only adds descriptions to them. Lookup is
// by exact name, with edit distance used only for suggestions.
std::vector<CommandHelp>& helps() {
  static std::vector<CommandHelp> h;
  return h;
}

struct GroupTitle {
  Group group;
  const char* title;
};
// The order here is the order of the printed sections. A command whose group has no row here would
// not appear in the list at all, so a new Group value needs one.
constexpr GroupTitle kGroups[] = {
    {Group::Company, "Company and people"},
    {Group::Month, "The month's payroll"},
    {Group::Bills, "Civil-law contracts and bills"},
    {Group::Bank, "Bank and cash"},
    {Group::Vedor, "Vedor's basic payroll"},
    {Group::Sms, "SMS"},
    {Group::Sync, "Synchronisation"},
    {Group::Tools, "Tools"},
};

// Gives nullptr for an unknown name, which print_command_help turns into false.
const Command* command_of(const std::string& name) {
  for (const Command& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

// The text cut at a word boundary to at most width characters.
std::string cut(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  // Searching from width - 3 leaves room for the three dots: at width 74 the last blank is looked
  // for at index 71 or before, so the result has at most 74 characters. The width must be at least
  // 3, or the subtraction wraps round.
  size_t at = text.rfind(' ', width - 3);
  // With no blank to cut at, or only one at the very start, the word itself is cut, as otherwise
  // nothing but the dots would remain.
  if (at == std::string::npos || at == 0) at = width - 3;
  return text.substr(0, at) + "...";
}

// Words of text in lines of at most width, each begun by indent.
std::string wrapped(const std::string& text, size_t width, const std::string& indent) {
  std::string out, line;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    i = end;
    // The word is empty only when the text ends in blanks.
    if (word.empty()) continue;
    // The 1 is the blank before the word. A word longer than the whole width is not split but gets
    // a line to itself, so a line can exceed width.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

// The usage's actions: its parts at " | " outside brackets and parentheses.
std::vector<std::string> actions_of(const std::string& usage) {
  std::vector<std::string> out;
  // Counts open brackets of both kinds together, so a bar between alternatives inside them does
  // not split the usage. "a [x | y] | b" gives "a [x | y]" and "b".
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < usage.size(); ++i) {
    const char ch = usage[i];
    // A stray closing bracket is ignored; a negative depth would hide the separators after it.
    if (ch == '(' || ch == '[') ++depth;
    else if ((ch == ')' || ch == ']') && depth > 0) --depth;
    else if (depth == 0 && usage.compare(i, 3, " | ") == 0) {
      out.push_back(usage.substr(start, i - start));
      start = i + 3;
      // Together with the loop's own step this skips all three characters of the separator.
      i += 2;
    }
  }
  // The last part is added even when empty, so an empty usage gives one empty action and
  // print_command_help still prints a usage line.
  out.push_back(usage.substr(start));
  return out;
}

// The options of a usage in the order they first appear, each with the value
// word that follows it there ("--db FILE", "--flash").
std::vector<std::pair<std::string, std::string>> options_of(const std::string& usage) {
  std::vector<std::string> words;
  for (size_t i = 0; i < usage.size();) {
    while (i < usage.size() && usage[i] == ' ') ++i;
    size_t end = usage.find(' ', i);
    if (end == std::string::npos) end = usage.size();
    if (end > i) words.push_back(usage.substr(i, end - i));
    i = end;
  }
  // Strips the usage's notation from a word: "[--ppk-from" becomes "--ppk-from", "YYYY-MM-DD]]"
  // loses both brackets and "FILE]..." becomes "FILE". A closing bracket goes only while it
  // outnumbers the opening ones, so a word with its own pair keeps it.
  auto bare = [](std::string w) {
    while (!w.empty() && (w[0] == '[' || w[0] == '(')) w.erase(0, 1);
    if (w.size() > 4 && w.compare(w.size() - 4, 4, "]...") == 0) w.erase(w.size() - 4);
    // Closing brackets of the usage, not of the word ("employee[,order]").
    auto unbalanced = [&w](char open, char close) {
      return !w.empty() && w.back() == close && std::count(w.begin(), w.end(), close) > std::count(w.begin(), w.end(), open);
    };
    while (unbalanced('[', ']') || unbalanced('(', ')')) w.pop_back();
    if (!w.empty() && w.back() == ',') w.pop_back();
    return w;
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string name = bare(words[i]);
    if (name.size() < 3 || name.compare(0, 2, "--") != 0) continue;
    std::string value;
    // A bracket closed in the option's own word ends it there, so "[--woman]" takes no value from
    // the next word. In "[--ppk [--ppk-from YYYY-MM-DD]]" the first option has none either,
    // because the next word opens a bracket, and the second takes YYYY-MM-DD.
    if (words[i].find(']') == std::string::npos && words[i].find(')') == std::string::npos && i + 1 < words.size()) {
      const std::string next = bare(words[i + 1]);
      const char first = words[i + 1][0];
      if (!next.empty() && first != '[' && first != '(' && first != '|' && next[0] != '-') value = next;
    }
    // An option used in several forms of the usage is listed once, with the value word of its
    // first appearance.
    if (std::none_of(out.begin(), out.end(), [&](const auto& o) { return o.first == name; }))
      out.emplace_back(name, value);
  }
  return out;
}

// The lines of a help's option table by their first word.
std::vector<std::pair<std::string, std::string>> table_of(const char* options) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string text = options ? options : "";
  for (size_t i = 0; i < text.size();) {
    size_t end = text.find('\n', i);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(i, end - i);
    i = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

// The number of single-letter insertions, deletions and replacements that turn a into b, worked
// out with one row instead of a full table: "--moth" to "--month" is 1. After round i, row[j]
// holds the distance between the first i letters of a and the first j of b.
size_t distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value must be saved before it is overwritten, since it is the diagonal neighbour
      // for the next column.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

// Returns a value so that a registration can be written as a variable's initialiser. Duplicates
// are not refused, but help_of finds the first one registered.
bool add_help(const CommandHelp& help) {
  helps().push_back(help);
  return true;
}

// The pointer goes into a vector, so a later add_help may invalidate it; look it up when needed
// and do not keep it.
const CommandHelp* help_of(const std::string& name) {
  for (const CommandHelp& h : helps())
    if (name == h.name) return &h;
  return nullptr;
}

// Gives an empty string when nothing is near enough. The limit is a third of the typed length but
// at least 2, so 3 letters allow 2 edits and 12 allow 4. A typed beginning counts as distance 1
// however long the rest is: "emp" suggests "employee" though 5 letters are missing.
std::string nearest_of(const std::string& name, const std::vector<std::string>& names) {
  std::string best;
  size_t best_distance = std::string::npos;
  for (const std::string& n : names) {
    // A name that begins with what was typed is nearest.
    const size_t d = n.rfind(name, 0) == 0 && !name.empty() ? 1 : distance(name, n);
    // Strictly less, so among equally near names the earlier one wins.
    if (d < best_distance) {
      best_distance = d;
      best = n;
    }
  }
  // Near: at most a third of the name's letters wrong.
  if (best_distance == std::string::npos || best_distance > std::max<size_t>(2, name.size() / 3)) return {};
  return best;
}

std::string unexpected_text(const std::string& arg, std::initializer_list<const char*> options) {
  std::vector<std::string> names(options.begin(), options.end());
  // A known option can still turn up as unexpected, when it is repeated or its value is absent, so
  // it must be tested before any suggestion is sought.
  if (std::find(names.begin(), names.end(), arg) != names.end()) return arg + " given twice or without its value";
  if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
    const std::string near = nearest_of(arg, names);
    return "unknown option " + shown(arg) + (near.empty() ? "" : " (did you mean " + near + "?)");
  }
  return "unexpected argument " + shown(arg);
}

// The result is all or nothing: one form starting with an option, a bracket or a capitalised
// placeholder empties it, even after other forms gave actions.
std::vector<std::string> actions_of_command(const Command& command) {
  std::vector<std::string> out;
  for (const std::string& form : actions_of(command.usage)) {
    const std::string first = form.substr(0, form.find(' '));
    // A command with a form that begins with no action has none.
    if (first.empty() || first.rfind("--", 0) == 0 || first[0] == '[' || first[0] == '(' ||
        first.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
      return {};
    // Bars without blanks are not split by actions_of, so a first word "add|remove" is taken apart
    // here into two actions. Repeated and empty pieces are skipped.
    for (size_t i = 0; i <= first.size();) {
      size_t end = first.find('|', i);
      if (end == std::string::npos) end = first.size();
      if (end > i && std::find(out.begin(), out.end(), first.substr(i, end - i)) == out.end())
        out.push_back(first.substr(i, end - i));
      i = end + 1;
    }
  }
  return out;
}

std::string nearest_command(const std::string& name) {
  std::vector<std::string> names;
  for (const Command& c : commands()) names.push_back(c.name);
  // Added by hand, as print_help does with its line, so that a mistyped "help" gets a suggestion
  // too.
  names.push_back("help");
  return nearest_of(name, names);
}

void print_help(FILE* out) {
  std::fprintf(out, "usage: pavento COMMAND [ARGUMENTS]\n");
  // A copy, so sorting leaves the registered order alone.
  auto sorted = commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const GroupTitle& g : kGroups) {
    std::string lines;
    for (const Command& c : sorted) {
      const CommandHelp* h = help_of(c.name);
      // A command without registered help is listed under Tools with its summary, so it is not
      // lost from the list.
      if ((h ? h->group : Group::Tools) != g.group) continue;
      const std::string what = h && *h->line ? h->line : c.summary;
      const size_t n = std::strlen(c.name);
      // Descriptions start at column 23: two blanks and a name padded to 21. A longer name still
      // gets one blank.
      lines += "  " + std::string(c.name) + std::string(n < 21 ? 21 - n : 1, ' ') + cut(what, 74) + "\n";
    }
    if (g.group == Group::Tools) lines += "  help COMMAND         a command's usage, options and an example\n";
    if (!lines.empty()) std::fprintf(out, "\n%s\n%s", g.title, lines.c_str());
  }
  std::fprintf(out,
               "\n"
               "pavento help COMMAND (or pavento COMMAND --help) tells a command's usage, options and an example;\n"
               "pavento --version the program's version.\n"
               "\n"
               "Exit codes: 0 done; 1 the operation failed (the reason on standard error); 2 bad input (an\n"
               "unknown command or option, a value that does not parse, an id that names nothing, what the\n"
               "object's checks refuse). Nothing is written on 1 or 2.\n"
               "\n"
               "Environment:\n"
               "  PAVENTO_HOME         the settings folder (default $XDG_CONFIG_HOME/pavento, ~/.config/pavento)\n"
               "  PAVENTO_MODULE_DIR   the folder of the modules (default <bindir>/../modules)\n"
               "  PAVENTO_SCHEMA_DIR   the area files init makes a database from (default: built in)\n");
}

bool print_command_help(const std::string& name, FILE* out) {
  const Command* c = command_of(name);
  if (!c) return false;
  const CommandHelp* h = help_of(name);
  std::string text;
  const std::string head = "pavento " + std::string(c->name);
  for (const std::string& action : actions_of(c->usage)) {
    // Lines are wrapped with a 15-blank indent, then the first one's indent is swapped for an
    // 11-character label or blanks, so continuation lines hang four columns further in.
    const std::string lines = wrapped(head + (action.empty() ? "" : " " + action), 98, std::string(15, ' '));
    text += (text.empty() ? "usage:     " : std::string(11, ' ')) + lines.substr(15);
  }
  text += "\n" + wrapped(c->summary, 98, "");
  const auto table = table_of(h ? h->options : "");
  const auto options = options_of(c->usage);
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& [option, value] : options) {
    std::string what;
    for (const auto& [n, w] : table)
      if (n == option) what = w;
    // An option missing from the table is still listed, with no description.
    lines.emplace_back(option + (value.empty() ? "" : " " + value), what);
  }
  // Table entries the usage does not mention follow at the end, so nothing written in the table is
  // lost.
  for (const auto& entry : table)
    if (std::none_of(options.begin(), options.end(), [&](const auto& o) { return o.first == entry.first; }))
      lines.push_back(entry);
  if (!lines.empty()) {
    text += "\noptions:\n";
    for (const auto& [left, what] : lines) {
      // Descriptions begin at column 27. "  --ppk-from YYYY-MM-DD" has 23 characters and gets 4
      // blanks; a left part of 27 or more puts its description on the next line.
      std::string l = "  " + left;
      if (l.size() < 27) l += std::string(27 - l.size(), ' ');
      else l += "\n" + std::string(27, ' ');
      const std::string w = wrapped(what, 98, std::string(27, ' '));
      text += w.empty() ? l + "\n" : l + w.substr(27);
    }
  }
  // Notes and example are read without a null check, so a registration must leave them as empty
  // strings, not null.
  if (h && *h->notes) text += "\n" + wrapped(h->notes, 98, "");
  if (h && *h->example) {
    text += "\nexample:\n";
    const std::string ex = h->example;
    // The example keeps its own line breaks instead of being wrapped, because a command continued
    // with a backslash must stay as written; empty lines are dropped.
    for (size_t i = 0; i < ex.size();) {
      size_t end = ex.find('\n', i);
      if (end == std::string::npos) end = ex.size();
      if (end > i) text += "  " + ex.substr(i, end - i) + "\n";
      i = end + 1;
    }
  }
  std::fputs(text.c_str(), out);
  return true;
}

}  // namespace pavento
