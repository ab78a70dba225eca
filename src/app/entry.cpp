// The command line: help and version, the batch modes (first pass) and the
// options of the window modes (second pass).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/modes.h"
#include "app/report.h"
#include "version.h"

namespace velku {

namespace {

constexpr const char* usage =
    "velku mapper %s -- a map of what you know, with the papers attached\n"
    "\n"
    "  velku-mapper [file.vkmap]\n"
    "\n"
    "  --outline <file.vkmap>        print the map as an indented outline\n"
    "  --import <outline.md> <out>   build a map from a markdown outline\n"
    "  --attach <map> <id> <file>    embed a document on a node, in place\n"
    "  --pdf <file.vkmap> <out.pdf>  print without opening a window\n"
    "  --extract <file.vkmap> <dir>  write the embedded documents out\n"
    "  --check <file.vkmap>          read it, report on it, exit non-zero\n"
    "                                if it will not load\n"
    "\n"
    "  --shot <out.png> [map]        render one frame to a PNG and exit\n"
    "  --do \"cmd;cmd;...\"            run ':' commands first (see :help)\n"
    "  --size WxH                    the frame size for --shot\n"
    "  --splash-shot                 catch the startup mark instead\n"
    "  --no-splash, --zen\n"
    "  --version, --help\n";

std::optional<std::string> operand(const std::vector<std::string>& args, std::size_t i) {
  if (i < args.size()) return args[i];
  return std::nullopt;
}

// The batch options, each with the operands it needs and the mode that runs
// them; an option is a batch option exactly when it is in this table.
struct BatchOption {
  const char* name;
  std::size_t required;  // operands that must follow
  const char* missing;   // what the message says is missing
  int (*run)(const std::vector<std::string>& args, std::size_t first);
};

constexpr BatchOption kBatchOptions[] = {
    {"--outline", 1, "a file", [](const auto& a, std::size_t f) { return outlineMode(a[f]); }},
    {"--check", 1, "a file", [](const auto& a, std::size_t f) { return checkMode(a[f]); }},
    {"--extract", 1, "a file",
     [](const auto& a, std::size_t f) { return extractMode(a[f], operand(a, f + 1)); }},
    {"--import", 1, "a file",
     [](const auto& a, std::size_t f) { return importMode(a[f], operand(a, f + 1)); }},
    {"--pdf", 1, "a file", [](const auto& a, std::size_t f) { return pdfMode(a[f], operand(a, f + 1)); }},
    {"--attach", 3, "<file.vkmap> <node id> <document>",
     [](const auto& a, std::size_t f) { return attachMode(a[f], a[f + 1], a[f + 2]); }},
};

const BatchOption* batchOption(const std::string& a) {
  for (const BatchOption& o : kBatchOptions)
    if (a == o.name) return &o;
  return nullptr;
}

// Runs the batch option at args[i] with the operands after it.
int runBatch(const std::vector<std::string>& args, std::size_t i) {
  const BatchOption& o = *batchOption(args[i]);
  if (args.size() - i - 1 < o.required) return missingOperand(o.missing);
  return o.run(args, i + 1);
}

// A batch mode's status, with what no mode handles itself: running out of
// memory (a map too large for the machine) and output that could not be
// written (a full disk behind standard output).
int runBatchSafely(const std::vector<std::string>& args, std::size_t i) {
  int status = 0;
  try {
    status = runBatch(args, i);
  } catch (const std::bad_alloc&) {
    status = failWith("out of memory");
  } catch (const std::length_error&) {
    status = failWith("out of memory");
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    failWith("cannot write standard output");
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

std::optional<int> firstPass(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf(usage, kVersion);
      return 0;
    }
    if (a == "--version") {
      std::printf("velku mapper %s\n", kVersion);
      return 0;
    }
    if (batchOption(a)) return runBatchSafely(args, i);
  }
  return std::nullopt;
}

WindowOptions windowOptions(const std::vector<std::string>& args) {
  WindowOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasNext = i + 1 < args.size();
    if (a == "--no-splash") {
      o.noSplash = true;
    } else if (a == "--zen") {
      o.zen = true;
    } else if (a == "--splash-shot") {
      o.splashShot = true;
    } else if (a == "--do" && hasNext) {
      o.script = args[++i];
    } else if (a == "--shot" && hasNext) {
      o.shotPath = args[++i];
    } else if (a == "--size" && hasNext) {
      const std::string& size = args[++i];
      std::size_t x = size.find('x');
      if (x != std::string::npos) {
        o.frameW = std::atoi(size.substr(0, x).c_str());
        o.frameH = std::atoi(size.substr(x + 1).c_str());
      }
    } else if (!a.empty() && a[0] != '-') {
      o.mapPath = a;
    }
  }
  return o;
}

int appMain(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  if (std::optional<int> status = firstPass(args)) return *status;
  return windowMode(windowOptions(args));
}

}  // namespace velku
