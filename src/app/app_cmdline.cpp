// The ":" line's memory and its completion.
//
//   [history]     the lines run, walked with Up and Down, the last 100 kept
//                 in the preferences folder's "history" file
//   [completion]  Tab on a word, a setting, an accent or a file path
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/app.h"
#include "app/commands.h"
#include "app/files.h"
#include "files/file.h"

namespace velku {

namespace {

constexpr std::size_t kHistoryKept = 100;

std::string historyFile(const App& app) { return app.prefPath.empty() ? "" : app.prefPath + "history"; }

// One line a line; a line with a line feed of its own is kept for the
// session only.
void readHistory(App& app) {
  app.cmdHistoryRead = true;
  std::string bytes;
  const std::string file = historyFile(app);
  if (file.empty() || !slurpFile(file, bytes)) return;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    if (end > at) lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  app.cmdHistory.insert(app.cmdHistory.begin(), lines.begin(), lines.end());
}

void writeHistory(App& app) {
  const std::string file = historyFile(app);
  if (file.empty()) return;
  std::vector<const std::string*> kept;
  for (auto it = app.cmdHistory.rbegin(); it != app.cmdHistory.rend() && kept.size() < kHistoryKept; ++it)
    if (it->find_first_of("\r\n") == std::string::npos) kept.push_back(&*it);
  std::string bytes;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) bytes += **it + "\n";
  std::string err;
  if (!writeFileSafely(file, bytes, err)) app.setFlash(err);
}

}  // namespace

// [history] ------------------------------------------------------------------

void App::rememberLine(const std::string& line) {
  if (!cmdHistoryRead) readHistory(*this);
  if (line.find_first_not_of(' ') == std::string::npos) return;
  if (cmdHistory.empty() || cmdHistory.back() != line) cmdHistory.push_back(line);
  cmdHistoryAt = cmdHistory.size();
  writeHistory(*this);
}

// Walking away from the line being typed keeps it, and walking back past
// the newest line brings it back.
void App::historyStep(int delta) {
  if (!cmdHistoryRead) {
    readHistory(*this);
    cmdHistoryAt = cmdHistory.size();
  }
  if (cmdHistoryAt > cmdHistory.size()) cmdHistoryAt = cmdHistory.size();
  if (cmdHistoryAt == cmdHistory.size()) cmdDraft = cmdText;
  const long to = static_cast<long>(cmdHistoryAt) + delta;
  if (to < 0 || to > static_cast<long>(cmdHistory.size())) return;
  cmdHistoryAt = static_cast<std::size_t>(to);
  cmd.reset(cmdHistoryAt == cmdHistory.size() ? cmdDraft : cmdHistory[cmdHistoryAt]);
}

// [completion] ---------------------------------------------------------------

namespace {

// The words that take a file path.
bool takesPath(const std::string& word) {
  static const char* const words[] = {"w", "e", "pdf", "outline", "import", "attach", "extract",
                                      "save", "open", "print"};
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

void addMatches(std::vector<std::string>& out, const std::string& head, const std::string& part,
                const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (n.starts_with(part) && std::find(out.begin(), out.end(), head + n) == out.end()) out.push_back(head + n);
}

// The entries of the folder part names that begin with the rest; folders
// end in "/" so that the next Tab goes on inside them.
std::vector<std::string> pathNames(const std::string& part, std::string& folder) {
  const std::size_t slash = part.rfind('/');
  folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  std::vector<std::string> names;
  std::error_code ec;
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with('.') && !part.substr(folder.size()).starts_with('.')) continue;
    std::error_code dirEc;
    if (it->is_directory(dirEc)) name += "/";
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every whole line Tab may turn line into, in order.
std::vector<std::string> candidates(const std::string& line) {
  std::vector<std::string> out;
  const std::size_t start = line.find_first_not_of(' ');
  const std::string lead = line.substr(0, start == std::string::npos ? line.size() : start);
  const std::string rest = line.substr(lead.size());
  const std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) {
    std::vector<std::string> words;
    for (const CommandWord& w : commandWords()) words.push_back(w.word);
    addMatches(out, lead, rest, words);
    return out;
  }
  const std::string word = rest.substr(0, blank), arg = rest.substr(blank + 1);
  const std::string head = lead + word + " ";
  if (word == "set") {
    addMatches(out, head, arg, settingNames());
  } else if (word == "accent") {
    std::vector<std::string> names;
    for (int a = 0; a <= static_cast<int>(Accent::Dim); ++a) names.push_back(accentName(static_cast<Accent>(a)));
    addMatches(out, head, arg, names);
  } else if (takesPath(word)) {
    std::string folder;
    const std::vector<std::string> names = pathNames(arg, folder);
    addMatches(out, head + folder, arg.substr(folder.size()), names);
  }
  return out;
}

// The candidates as the hint shows them: the last piece of each.
std::string choicesHint(const std::vector<std::string>& choices, std::size_t shown) {
  std::string hint;
  for (std::size_t i = 0; i < choices.size() && i < 12; ++i) {
    std::string tail = choices[i];
    std::size_t cut = tail.find_last_of(" /", tail.size() > 1 ? tail.size() - 2 : 0);
    if (cut != std::string::npos) tail = tail.substr(cut + 1);
    hint += (hint.empty() ? "" : "  ") + (i == shown ? "[" + tail + "]" : tail);
  }
  if (choices.size() > 12) hint += "  +" + std::to_string(choices.size() - 12);
  return hint;
}

}  // namespace

// A Tab on the line a Tab made goes on to the next candidate; a Tab on a
// line the user changed starts again from it.
void App::completeLine(int delta) {
  if (cmdPrefix != ':') return;
  const bool cycling = !cmdChoices.empty() && cmdChoice < cmdChoices.size() && cmdText == cmdChoices[cmdChoice];
  if (cycling) {
    const std::size_t n = cmdChoices.size();
    cmdChoice = (cmdChoice + (delta > 0 ? 1 : n - 1)) % n;
  } else {
    cmdChoices = candidates(cmdText.substr(0, std::min(cmdCursor, cmdText.size())));
    cmdChoice = delta > 0 ? 0 : cmdChoices.size() - 1;
    if (cmdChoices.empty()) {
      cmdHint = "nothing to complete";
      return;
    }
  }
  cmd.reset(cmdChoices[cmdChoice]);
  cmdHint = cmdChoices.size() == 1 ? "" : choicesHint(cmdChoices, cmdChoice);
}

}  // namespace velku
