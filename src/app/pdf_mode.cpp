// --pdf: prints a map file to a PDF file with the user's print settings.
#include <cstdio>

#include "app/files.h"
#include "app/modes.h"
#include "app/report.h"
#include "export/pdf.h"
#include "files/file.h"
#include "text/config.h"

namespace velku {

int pdfMode(const std::string& mapPath, const std::optional<std::string>& outPath) {
  Map map;
  std::string err;
  if (!map.load(mapPath, err)) return failWith(err);
  if (!outPath) return missingOperand("an output .pdf");
  if (sameFile(mapPath, *outPath)) return failWith(mapRefusal(mapPath));
  Config cfg;
  // Only read: printing creates no preferences folder.
  const std::string folder = prefFolderPath();
  if (!folder.empty()) (void)cfg.load(prefFile(folder, kSettingsName));  // a missing file keeps the defaults
  const PdfOptions options =
      pdfOptionsFrom(cfg, map.title.empty() ? stem(mapPath) : map.title);
  if (!exportMapPdf(*outPath, map, options, err)) return failWith(err);
  std::printf("wrote %s\n", outPath->c_str());
  return 0;
}

}  // namespace velku
