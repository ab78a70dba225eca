// PDFs the papers tests read, made with real tools into a temporary folder:
// a three-page text PDF by enscript and ps2pdf (Latin-1 words on each page
// so page numbers and diacritics both show), the same encrypted by qpdf
// with a user password, and the same cut in half. The Debian manuals that
// packages install are read where they exist.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace velku::test {

// Page texts of the made PDF; each page's first word names its page.
inline const std::vector<std::string> kPageTexts = {
    "alphaword page one words\nCaf\xC3\xA9 cr\xC3\xA8me \xC3\xBC" "ber\n",
    "bravoword page two\nstra\xC3\x9F" "e weiter\n",
    "charlieword page three\nzebra crossing\n",
};

struct MadePdfs {
  TempDir dir;
  std::string text, encrypted, damaged;
  MadePdfs() {
    std::string joined;
    for (std::size_t i = 0; i < kPageTexts.size(); ++i) joined += (i ? "\f" : "") + kPageTexts[i];
    writeFile(dir / "pages.txt", joined);
    std::string out;
    text = dir / "pages.pdf";
    encrypted = dir / "locked.pdf";
    damaged = dir / "half.pdf";
    const std::string made =
        "iconv -f UTF-8 -t LATIN1 " + quote(dir / "pages.txt") + " > " + quote(dir / "latin1.txt") +
        " && enscript -q -B -X latin1 -o " + quote(dir / "pages.ps") + " " + quote(dir / "latin1.txt") +
        " && ps2pdf " + quote(dir / "pages.ps") + " " + quote(text) + " && qpdf --encrypt user owner 256 -- " +
        quote(text) + " " + quote(encrypted);
    EXPECT_EQ(run(made, out), 0);
    const std::string whole = readFile(text);
    writeFile(damaged, whole.substr(0, whole.size() / 2));
  }
};

// The Debian manuals on this machine.
inline std::vector<std::string> debianManuals() {
  std::vector<std::string> found;
  for (const char* p : {"/usr/share/doc/libtasn1-doc/libtasn1.pdf", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"})
    if (std::filesystem::exists(p)) found.push_back(p);
  return found;
}

inline std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// pdftotext's words of one page.
inline std::vector<std::string> pdftotextWords(const std::string& pdf, int page) {
  std::string out;
  const std::string p = std::to_string(page);
  EXPECT_EQ(run("pdftotext -enc UTF-8 -f " + p + " -l " + p + " " + quote(pdf) + " -", out), 0);
  return wordsOf(out);
}

}  // namespace velku::test
