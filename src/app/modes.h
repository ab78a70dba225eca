// The ways of running the program from the command line: each mode takes its
// operands as they followed the option (an absent optional operand is
// nullopt) and returns the process's exit status.
#pragma once

#include <optional>
#include <string>

namespace velku {

int appMain(int argc, char** argv);

// Batch modes: no window, no settings, one result line.
int outlineMode(const std::string& mapPath);
int checkMode(const std::string& mapPath);
int extractMode(const std::string& mapPath, const std::optional<std::string>& dir);
int importMode(const std::string& outlinePath, const std::optional<std::string>& outPath);
int attachMode(const std::string& mapPath, const std::string& id, const std::string& docPath);
int pdfMode(const std::string& mapPath, const std::optional<std::string>& outPath);

}  // namespace velku
