// The ways of running the program from the command line: each mode takes its
// operands as they followed the option (an absent optional operand is
// nullopt) and returns the process's exit status.
#pragma once

#include <optional>
#include <string>

namespace velku {

int appMain(int argc, char** argv);

// What the command line says to the window modes.
struct WindowOptions {
  std::string mapPath;     // the map to open, empty for none
  std::string script;      // ":" commands of --do, separated by ";"
  std::string shotPath;    // --shot: render one frame to this PNG and exit
  int frameW = 1500;       // --size, for --shot
  int frameH = 950;
  bool splashShot = false; // --splash-shot
  bool noSplash = false;   // --no-splash
  bool zen = false;        // --zen
  bool operator==(const WindowOptions&) const = default;
};

// The interactive mode, or the screenshot mode when shotPath is set.
int windowMode(const WindowOptions& options);

// Batch modes: no window, no settings, one result line.
int outlineMode(const std::string& mapPath);
int checkMode(const std::string& mapPath);
int extractMode(const std::string& mapPath, const std::optional<std::string>& dir);
int importMode(const std::string& outlinePath, const std::optional<std::string>& outPath);
int attachMode(const std::string& mapPath, const std::string& id, const std::string& docPath);
int pdfMode(const std::string& mapPath, const std::optional<std::string>& outPath);

}  // namespace velku
