#include "converter/Program.h"

#include <iostream>
#include <optional>

#include "converter/PagrelCTe.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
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

std::string DecodePage(const TStringList& lines, const std::string& path) {
  std::optional<std::string> decoded = text1252::FromUtf8Lax(lines.Text());
  if (!decoded)
    throw Exception("O arquivo \"" + path + "\" não está codificado em UTF-8 válido e não foi convertido.");
  return *decoded;
}

void ConvertAndSave(const std::string& key, const std::string& folderWord, const std::string& programFolder,
                    std::ostream& console) {
  if (!IsSafeFileName(key))
    throw Exception("A chave de acesso \"" + key + "\" não pode ser usada como nome de arquivo.");
  const std::string inputPath = programFolder + folderWord + "htms/" + key + ".htm";
  if (!rtl::FileExists(inputPath)) {
    WriteConsoleLine(console, "O arquivo \"" + inputPath + "\" não foi encontrado.");
    return;
  }
  WriteConsoleLine(console, "O arquivo \"" + inputPath + "\" foi encontrado.");
  TStringList pageLines;
  pageLines.LoadFromFile(inputPath);
  // The documents are built in Windows-1252 but declare UTF-8, so they are saved as UTF-8: a
  // letter that reached the XML unfolded must not leave the file malformed.
  if (ModelFromAccessKey(key) == "55")
    pageLines.SetText(text1252::ToUtf8(ZemoPagrel::NFePageToXml(DecodePage(pageLines, inputPath))));
  if (ModelFromAccessKey(key) == "57")
    pageLines.SetText(text1252::ToUtf8(ZemoPagrelCTe::CTePageToXml(DecodePage(pageLines, inputPath))));
  const std::string outputPath = programFolder + folderWord + "xmls/" + key + ".xml";
  pageLines.SaveToFile(outputPath);
  WriteConsoleLine(console, "O arquivo \"" + outputPath + "\" foi salvo com sucesso.");
}

}  // namespace

std::string ModelFromAccessKey(std::string_view key) {
  return key.size() == 44 ? std::string(key.substr(20, 2)) : std::string();
}

std::string ExecutableFolder() { return rtl::ApplicationFolder(); }

void WriteConsoleLine(std::ostream& console, std::string_view cp1252Line) {
  console << text1252::ToUtf8(cp1252Line) << '\n';
}

int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& console) {
  const TDateTime startTime = rtl::Now();
  WriteConsoleLine(console, kFirstLine);
  try {
    if (!args.empty()) {
      const std::string folderWord = args.size() >= 2 && args[1] == "servidor" ? "" : "exe";
      ConvertAndSave(args[0], folderWord, programFolder, console);
    }
  } catch (const Exception& e) {
    WriteConsoleLine(console, "ERRO: " + e.Message());
  } catch (const std::exception& e) {
    WriteConsoleLine(console, std::string("ERRO: ") + e.what());
  }
  const TDateTime elapsed = rtl::Now() - startTime;
  WriteConsoleLine(console, "Tempo gasto " + rtl::FormatDateTime("hh:mm:ss.zzz", elapsed));
  console.flush();
  return 0;
}

int ProgramMain(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args, ExecutableFolder(), std::cout);
}

}  // namespace Pagrel
