// extractTextBounded: a PDF read in a child process with limits (see
// papers/child.h), so that poppler looping on a page, asking for gigabytes
// or crashing costs one document's note and never the window. Poppler users
// take popplerMutex, which is held across the fork.
#include "papers/child.h"
#include "papers/doc_text.h"
#include "papers/pdf_document.h"

namespace velku {

void countExtraction();  // doc_text.cpp

namespace {

// What the child answers: "T" and the encoded text, or "E" and the reason.
std::string readInChild(std::string_view name, std::string_view bytes, std::uint32_t seconds) {
  DocText text;
  std::string err;
  const std::uint64_t deadline = monotonicMs() + std::uint64_t(seconds) * 1000;
  if (!extractText(name, bytes, text, err, deadline)) return "E" + err;
  return "T" + encodeDocText(text);
}

bool understand(const std::string& answer, DocText& out, std::string& err) {
  if (answer.size() > 1 && answer[0] == 'E') {
    err = answer.substr(1, 64);
    return false;
  }
  if (!answer.empty() && answer[0] == 'T' && decodeDocText(std::string_view(answer).substr(1), out)) return true;
  err = "damaged";
  return false;
}

}  // namespace

bool extractTextBounded(std::string_view name, std::string_view bytes, DocText& out, std::string& err,
                        const ExtractLimits& limits) {
  out = DocText();
  if (docKind(name, bytes) != DocKind::Pdf) return extractText(name, bytes, out, err);
  countExtraction();
  std::string answer;
  switch (runInChild([&] { return readInChild(name, bytes, limits.seconds); }, limits, &popplerMutex(), answer)) {
    case ChildEnd::NoProcess: err = "no process to read it in"; return false;
    case ChildEnd::Overran: err = "took too long"; return false;
    case ChildEnd::Stopped: err = "stopped"; return false;
    case ChildEnd::Failed:
    case ChildEnd::Answered: break;
  }
  return understand(answer, out, err);
}

}  // namespace velku
