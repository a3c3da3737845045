#include "converter/Program.h"

#include <cstdio>
#include <optional>
#include <ostream>

#include "converter/PagrelCTe.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/LargeBuffer.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"
#include "nfe/Pagrel.h"

namespace Pagrel {
namespace {

constexpr const char* kFirstLine = "Primeira linha iniciada com sucesso.";

// The key names both files, so it must not be able to leave their folders.
bool IsSafeFileName(std::string_view key) {
  return key != "." && key != ".." && key.find('/') == std::string_view::npos &&
         key.find('\0') == std::string_view::npos;
}

// The page as the converters take it, made in the buffer the file was read into: the text of its
// lines (line breaks made CR LF, cut at a NUL) decoded from UTF-8.
std::string DecodePage(std::string bytes, const std::string& path) {
  TStringList::NormalizeText(bytes);
  // A byte-order mark says how the file is encoded; it is no character of the page (decoded it
  // would stand as a "?" before the markup).
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::size_t skip = std::string_view(bytes).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  if (!text1252::FromUtf8LaxInPlace(bytes, skip))
    throw Exception("O arquivo \"" + path + "\" não está codificado em UTF-8 válido e não foi convertido.");
  return bytes;
}

// The text as the file is saved: UTF-8, in lines ended by CR LF; made in the document's buffer.
std::string SavedText(std::string xml) {
  text1252::ToUtf8InPlace(xml);
  TStringList::NormalizeText(xml);
  return xml;
}

// One console line: the program's texts are Windows-1252, a terminal reads UTF-8.
void WriteConsoleLine(const ConsoleLines& console, std::string_view cp1252Line) {
  console(text1252::ToUtf8(cp1252Line));
}

// "1 alerta", "3 alertas".
std::string AlertCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " alerta" : " alertas");
}

// The writer's alerts after the saved line: a document written with alerts has empty or invalid
// fields (typically a page whose shape the readers do not know), and a user who only sees "foi
// salvo com sucesso" would take it for a faithful copy.
void WriteAlerts(const ConsoleLines& console, const std::vector<std::string>& alerts) {
  if (alerts.empty()) return;
  static constexpr std::size_t kShown = 10;
  WriteConsoleLine(console, "ATENÇÃO: o documento foi gerado com " + AlertCount(alerts.size()) + ":");
  for (std::size_t i = 0; i < alerts.size() && i < kShown; ++i) WriteConsoleLine(console, alerts[i]);
  if (alerts.size() > kShown) WriteConsoleLine(console, "... e mais " + AlertCount(alerts.size() - kShown) + ".");
}

// A conversion holds the page, its reduction and the model built from it, then the document:
// about three times the page at the most.
constexpr std::size_t kHeapPerPageByte = 3;

void ConvertAndSave(const std::string& key, const std::string& folderWord, const std::string& programFolder,
                    const ConsoleLines& console, bool wholeProcess) {
  if (!IsSafeFileName(key))
    throw Exception("A chave de acesso \"" + key + "\" não pode ser usada como nome de arquivo.");
  const std::string inputPath = programFolder + folderWord + "htms/" + key + ".htm";
  if (!rtl::FileExists(inputPath)) {
    WriteConsoleLine(console, "O arquivo \"" + inputPath + "\" não foi encontrado.");
    return;
  }
  WriteConsoleLine(console, "O arquivo \"" + inputPath + "\" foi encontrado.");
  // The process converts this one page and ends, so its memory is laid out for the page.
  if (wholeProcess) rtl::PrepareHeapForLargeJob(kHeapPerPageByte * rtl::FileSize(inputPath));
  // The page is held once: read into a buffer of its size, decoded in place and handed to the
  // converter, which lets it go as soon as it has reduced it.
  std::string text = rtl::ReadWholeFile(inputPath);
  // The documents are built in Windows-1252 but declare UTF-8, so they are saved as UTF-8: a
  // letter that reached the XML unfolded must not leave the file malformed.
  std::vector<std::string> alerts;
  const std::string model = ModelFromAccessKey(key);
  if (model == "55")
    text = SavedText(ZemoPagrel::NFePageToXml(DecodePage(std::move(text), inputPath), &alerts));
  else if (model == "57")
    text = SavedText(ZemoPagrelCTe::CTePageToXml(DecodePage(std::move(text), inputPath), &alerts));
  else
    TStringList::NormalizeText(text);
  const std::string outputPath = programFolder + folderWord + "xmls/" + key + ".xml";
  rtl::WriteWholeFile(outputPath, text);
  WriteConsoleLine(console, "O arquivo \"" + outputPath + "\" foi salvo com sucesso.");
  WriteAlerts(console, alerts);
}

}  // namespace

std::string ModelFromAccessKey(std::string_view key) {
  return key.size() == 44 ? std::string(key.substr(20, 2)) : std::string();
}

std::string ExecutableFolder() { return rtl::ApplicationFolder(); }

int Run(const std::vector<std::string>& args, const std::string& programFolder, const ConsoleLines& console,
        bool wholeProcess) {
  const TDateTime startTime = rtl::Now();
  WriteConsoleLine(console, kFirstLine);
  try {
    if (!args.empty()) {
      const std::string folderWord = args.size() >= 2 && args[1] == "servidor" ? "" : "exe";
      ConvertAndSave(args[0], folderWord, programFolder, console, wholeProcess);
    }
  } catch (const Exception& e) {
    WriteConsoleLine(console, "ERRO: " + e.Message());
  } catch (const std::exception& e) {
    WriteConsoleLine(console, std::string("ERRO: ") + e.what());
  }
  const TDateTime elapsed = rtl::Now() - startTime;
  WriteConsoleLine(console, "Tempo gasto " + rtl::FormatDateTime("hh:mm:ss.zzz", elapsed));
  return 0;
}

int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& console) {
  const int result = Run(args, programFolder, [&console](std::string_view line) { console << line << '\n'; });
  console.flush();
  return result;
}

int ProgramMain(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // Standard output through the C library: the C++ streams would set up their locales first,
  // which takes a one-page run longer than the page.
  const int result = Run(args, ExecutableFolder(), [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }, true);
  std::fflush(stdout);
  return result;
}

}  // namespace Pagrel
