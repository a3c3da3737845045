// The program as a user runs it: the executable copied into a temporary program folder, its
// console output and files compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/Program.h"
#include "foundation/DateTime.h"
#include "foundation/Text1252.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

const std::string kKey57 = "35140312345678000190570010000001231000001234";  // model 57
const std::string kKey65 = "35140312345678000190650010000001231000001234";  // model 65
const std::string kKey43 = "3514031234567800019055001000000123100000123";   // 43 characters

using zemotest::ReadFile;
using zemotest::WriteFile;

// Console text is UTF-8; expectations are written in the library's Windows-1252.
std::string Utf8(const std::string& cp1252) { return text1252::ToUtf8(cp1252); }

class ProgramTest : public ::testing::Test {
 protected:
  std::string Run(const std::vector<std::string>& args) { return program_.Run(args); }

  std::string Found(const std::string& word, const std::string& key) {
    return "O arquivo \"" + prefix_ + word + "htms/" + key + ".htm\" foi encontrado.\n";
  }
  std::string Saved(const std::string& word, const std::string& key) {
    return "O arquivo \"" + prefix_ + word + "xmls/" + key + ".xml\" foi salvo com sucesso.\n";
  }

  zemotest::ProgramFolder program_;
  const fs::path folder_ = program_.Path();
  const std::string prefix_ = folder_.string() + "/";
  const std::string first_ = "Primeira linha iniciada com sucesso.\n";
};

TEST_F(ProgramTest, RunsWithoutArgumentsPrintOnlyFirstAndTimeLines) {
  EXPECT_EQ(Run({}), first_);
}

TEST_F(ProgramTest, CopiesPagesOfOtherModelsAndLengths) {
  struct Row {
    std::string key, word, secondArg, page, saved;
  } rows[] = {
      // A 43-character key and a model-65 key reach no converter: the page is saved as loaded,
      // line breaks made CR LF, a final CR LF added, anything after a NUL dropped.
      {kKey43, "exe", "", "a\nb\r\nc", "a\r\nb\r\nc\r\n"},
      {kKey65, "exe", "x", std::string("<p>n\xC3\xA3o</p>\r\r\n\0tail", 20), "<p>n\xC3\xA3o</p>\r\n\r\n"},
      {kKey65, "", "servidor", "", ""},
      {kKey65, "exe", "Servidor", "x", "x\r\n"},
  };
  for (const Row& r : rows) {
    WriteFile(folder_ / (r.word + "htms") / (r.key + ".htm"), r.page);
    std::vector<std::string> args{r.key};
    if (!r.secondArg.empty()) args.push_back(r.secondArg);
    EXPECT_EQ(Run(args), first_ + Found(r.word, r.key) + Saved(r.word, r.key)) << r.secondArg;
    EXPECT_EQ(ReadFile(folder_ / (r.word + "xmls") / (r.key + ".xml")), r.saved) << r.secondArg;
    fs::remove(folder_ / (r.word + "xmls") / (r.key + ".xml"));
  }
}

TEST_F(ProgramTest, ReportsMissingPage) {
  EXPECT_EQ(Run({kKey57, "servidor"}),
            first_ + Utf8("O arquivo \"" + prefix_ + "htms/" + kKey57 + ".htm\" não foi encontrado.\n"));
  // A folder of that name is not a page.
  fs::create_directories(folder_ / "exehtms" / (kKey57 + ".htm"));
  EXPECT_EQ(Run({kKey57}),
            first_ + Utf8("O arquivo \"" + prefix_ + "exehtms/" + kKey57 + ".htm\" não foi encontrado.\n"));
}

TEST_F(ProgramTest, OverwritesAnExistingOutputWhole) {
  WriteFile(folder_ / "exexmls" / (kKey65 + ".xml"), "an older and much longer output\r\n");
  WriteFile(folder_ / "exehtms" / (kKey65 + ".htm"), "new");
  EXPECT_EQ(Run({kKey65}), first_ + Found("exe", kKey65) + Saved("exe", kKey65));
  EXPECT_EQ(ReadFile(folder_ / "exexmls" / (kKey65 + ".xml")), "new\r\n");
}

TEST_F(ProgramTest, ReportsAnUnwritableOutputFolder) {
  fs::remove_all(folder_ / "exexmls");
  WriteFile(folder_ / "exexmls", "a file where the folder should be");
  WriteFile(folder_ / "exehtms" / (kKey65 + ".htm"), "page");
  EXPECT_EQ(Run({kKey65}), first_ + Found("exe", kKey65) + "ERRO: Cannot create file \"" + prefix_ +
                               "exexmls/" + kKey65 + ".xml\". Not a directory\n");
}

TEST_F(ProgramTest, AFailedConversionWritesNothingAndKeepsAnEarlierOutput) {
  WriteFile(folder_ / "exexmls" / (kKey57 + ".xml"), "earlier output");
  struct Row {
    std::string page, error;
  } rows[] = {
      {"<p>n\xC3(o</p>", "O arquivo \"" + prefix_ + "exehtms/" + kKey57 +
                             ".htm\" não está codificado em UTF-8 válido e não foi convertido."},
      {"<p>n\xC3", "O arquivo \"" + prefix_ + "exehtms/" + kKey57 +
                       ".htm\" não está codificado em UTF-8 válido e não foi convertido."},
  };
  for (const Row& r : rows) {
    WriteFile(folder_ / "exehtms" / (kKey57 + ".htm"), r.page);
    EXPECT_EQ(Run({kKey57}), first_ + Found("exe", kKey57) + Utf8("ERRO: " + r.error + "\n"));
    EXPECT_EQ(ReadFile(folder_ / "exexmls" / (kKey57 + ".xml")), "earlier output");
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_ / "exexmls")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{kKey57 + ".xml"});  // no temporary file left behind
}

TEST_F(ProgramTest, RefusesKeysThatAreNotPlainFileNames) {
  WriteFile(folder_ / "secret.htm", "outside the page folder");
  for (const std::string key : {"../secret", ".", ".."}) {
    EXPECT_EQ(Run({key}), first_ + Utf8("ERRO: A chave de acesso \"" + key +
                                        "\" não pode ser usada como nome de arquivo.\n"));
  }
  EXPECT_FALSE(fs::exists(folder_ / "secret.xml"));
}

TEST(ProgramRunTest, ElapsedTimeDropsWholeDays) {
  // A clock that moves 25 h 0 min 1.250 s between the first and the last reading.
  int calls = 0;
  rtl::ScopedClock clock([&] {
    return 41640.0 + (calls++ == 0 ? 0.0 : 25.0 / 24 + rtl::EncodeTime(0, 0, 1, 250));
  });
  std::ostringstream console;
  EXPECT_EQ(Pagrel::Run({}, "/nonexistent/", console), 0);
  EXPECT_EQ(console.str(), "Primeira linha iniciada com sucesso.\nTempo gasto 01:00:01.250\n");
}

// A failure of the standard library is printed on the ERRO line like the library's own. Here the
// stream tied to the console raises std::runtime_error from its flush once the page was found
// (the console's next line), and unties itself so that the ERRO line can still be written.
TEST_F(ProgramTest, StandardLibraryExceptionsGetTheErrorLine) {
  WriteFile(folder_ / "exehtms" / (kKey43 + ".htm"), "x");
  std::ostringstream console;
  struct FailingFlush : std::stringbuf {
    std::ostringstream* watched = nullptr;
    int sync() override {
      if (watched->str().find("foi encontrado.\n") == std::string::npos) return 0;
      watched->tie(nullptr);
      throw std::runtime_error("console fechado");
    }
  } failing;
  failing.watched = &console;
  std::ostream tied(&failing);
  tied.exceptions(std::ios::badbit);
  console.tie(&tied);
  rtl::ScopedClock clock([] { return 41640.0; });
  EXPECT_EQ(Pagrel::Run({kKey43}, prefix_, console), 0);
  EXPECT_EQ(console.str(), first_ + Found("exe", kKey43) + "ERRO: console fechado\nTempo gasto 00:00:00.000\n");
}

TEST(ProgramRunTest, ModelDigits) {
  EXPECT_EQ(Pagrel::ModelFromAccessKey(kKey57), "57");
  EXPECT_EQ(Pagrel::ModelFromAccessKey(kKey43), "");
  EXPECT_EQ(Pagrel::ModelFromAccessKey(""), "");
}

}  // namespace
