// The same document saved or shown a little differently must convert to the same XML: every
// sample page, rewritten the way real pages differ from ours (indentation and line breaks, no-break
// spaces, CR LF, a byte-order mark, character references, capitals), through the real executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

using zemotest::ReadFile;
using zemotest::WriteFile;

const fs::path kData = ZEMO_TEST_DATA;

struct SamplePage {
  fs::path page;
  std::string key;
};

const SamplePage kPages[] = {
    {kData / "demo" / "35140307328159000189570010000045211104521630.htm", "35140307328159000189570010000045211104521630"},
    {kData / "ctepage" / "31140504192567000168570020000008771200877357.htm", "31140504192567000168570020000008771200877357"},
    {kData / "ctepage" / "41140258210437000130570010000120931312093489.htm", "41140258210437000130570010000120931312093489"},
    {kData / "nfepage" / "varios-itens.htm", "35140312345678000195550010000045211102938471"},
    {kData / "nfepage" / "emitente-cpf.htm", "31140500012345678909559200000000171103847567"},
    {kData / "nfepage" / "cancelada.htm", "41140244555666000181550010000012001108473627"},
    {kData / "nfepage" / "combustivel-medicamento-veiculo.htm", "43140633444555000181550020000789011105619289"},
};

// ---- The page as markup and text ---------------------------------------------------------------

// What a text node of the body stands in.
struct TextContext {
  bool inLabel = false;  // a label, legend, header cell or section header
};

// Rebuilds the body of a Windows-1252 page, handing every text node (outside script and style)
// to `text` and every run of tags to `between` (which receives the text that separates two tags
// with nothing between them, always empty). The head stays as it is.
std::string MapBody(const std::string& page, const std::function<std::string(std::string_view, TextContext)>& text,
                    const std::function<std::string()>& between) {
  const std::size_t body = rtl::LowerCase(page).find("<body");
  if (body == std::string::npos) return page;
  std::string out = page.substr(0, body);
  TextContext context;
  bool lastWasTag = false;
  std::size_t i = body;
  while (i < page.size()) {
    if (page[i] == '<') {
      std::size_t end = page.find('>', i);
      if (end == std::string::npos) end = page.size() - 1;
      const std::string tag = rtl::LowerCase(page.substr(i, end + 1 - i));
      if (lastWasTag) out += between();
      for (const std::string_view raw : {"script", "style"}) {
        if (tag.rfind("<" + std::string(raw), 0) == 0) {  // copied whole, closing tag included
          const std::size_t close = rtl::LowerCase(page).find("</" + std::string(raw), end);
          end = close == std::string::npos ? page.size() - 1 : page.find('>', close);
        }
      }
      const bool opensLabel = tag.rfind("<label", 0) == 0 || tag.rfind("<legend", 0) == 0 ||
                              tag.rfind("<th", 0) == 0 || tag.rfind("<div class=\"header\"", 0) == 0;
      const bool closesLabel = tag == "</label>" || tag == "</legend>" || tag == "</th>" || tag == "</div>";
      if (opensLabel) context.inLabel = true;
      if (closesLabel) context.inLabel = false;
      out += page.substr(i, end + 1 - i);
      i = end + 1;
      lastWasTag = true;
      continue;
    }
    const std::size_t next = std::min(page.find('<', i), page.size());
    out += text(std::string_view(page).substr(i, next - i), context);
    lastWasTag = false;
    i = next;
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(std::string_view text) { return rtl::Trim(text); }

// A text node's words, each run of blanks replaced by `blank`.
std::string JoinWords(std::string_view text, const std::function<std::string()>& blank) {
  std::string out;
  bool pending = false;
  for (const char c : Trimmed(text)) {
    if (IsBlank(c)) {
      pending = true;
      continue;
    }
    if (pending) out += blank();
    pending = false;
    out += c;
  }
  return out;
}

std::string HexByte(unsigned code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[code >> 4], kDigits[code & 15]};
}

// ---- The rewrites ------------------------------------------------------------------------------

// Every value and label on its own indented lines inside its element, its words on separate
// lines ("3550308", "-", "São Paulo"), and a line break between tags.
std::string IndentedLines(const std::string& page) {
  return MapBody(
      page,
      [](std::string_view text, TextContext) {
        if (Trimmed(text).empty()) return std::string(text);
        return "\n\t      " + JoinWords(text, [] { return std::string("\n        "); }) + "\n    ";
      },
      [] { return std::string("\n  \t"); });
}

// Blanks inside labels and headers written as no-break spaces, in each of the three ways.
std::string NoBreakSpacesInLabels(const std::string& page) {
  int n = 0;
  return MapBody(
      page,
      [&n](std::string_view text, TextContext context) {
        if (!context.inLabel) return std::string(text);
        return JoinWords(text, [&n] {
          static const char* const kForms[] = {"&#160;", "&nbsp;", "\xA0"};
          return std::string(kForms[n++ % 3]);
        });
      },
      [] { return std::string(); });
}

// Accented letters of every text written as named, decimal and hexadecimal references in turn.
std::string AccentsAsReferences(const std::string& page) {
  struct Named {
    char letter;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {'\xE1', "aacute"}, {'\xE0', "agrave"}, {'\xE2', "acirc"},  {'\xE3', "atilde"}, {'\xE9', "eacute"},
      {'\xEA', "ecirc"},  {'\xED', "iacute"}, {'\xF3', "oacute"}, {'\xF4', "ocirc"},  {'\xF5', "otilde"},
      {'\xFA', "uacute"}, {'\xFC', "uuml"},   {'\xE7', "ccedil"}, {'\xC1', "Aacute"}, {'\xC0', "Agrave"},
      {'\xC2', "Acirc"},  {'\xC3', "Atilde"}, {'\xC9', "Eacute"}, {'\xCA', "Ecirc"},  {'\xCD', "Iacute"},
      {'\xD3', "Oacute"}, {'\xD4', "Ocirc"},  {'\xD5', "Otilde"}, {'\xDA', "Uacute"}, {'\xC7', "Ccedil"},
  };
  int n = 0;
  return MapBody(
      page,
      [&n](std::string_view text, TextContext) {
        std::string out;
        for (const char c : text) {
          const auto code = static_cast<unsigned char>(c);
          if (code < 0xC0) {
            out += c;
            continue;
          }
          const int form = n++ % 3;
          const Named* named = nullptr;
          for (const Named& entry : kNames)
            if (entry.letter == c) named = &entry;
          if (form == 0 && named) out += "&" + std::string(named->name) + ";";
          else if (form == 1) out += "&#" + std::to_string(code) + ";";
          else out += "&#x" + HexByte(code) + ";";
        }
        return out;
      },
      [] { return std::string(); });
}

// Cells holding a code and its description ("1 - Saída"), or one of the texts of the page
// readers' code tables, in capitals.
std::string CodedCellsInCapitals(const std::string& page) {
  static const std::string kTableTexts[] = {"Rodoviário", "Normal", "Remetente", "Destinatário", "Outros",
                                            "Autorização de Uso", "Cancelamento pelo emitente"};
  return MapBody(
      page,
      [](std::string_view text, TextContext context) {
        const std::string value = Trimmed(text);
        std::size_t digits = 0;
        while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
        bool coded = digits > 0 && value.compare(digits, 3, " - ") == 0;
        for (const std::string& tableText : kTableTexts) coded = coded || value == tableText;
        return coded && !context.inLabel ? rtl::AnsiUpperCase(text) : std::string(text);
      },
      [] { return std::string(); });
}

// The rewrites that work on the decoded page; the last two work on the file's bytes.
using PageRewrite = std::function<std::string(const std::string&)>;

struct Rewrite {
  const char* name;
  PageRewrite onText;                   // on the Windows-1252 page text, or null
  bool crLf = false, byteOrderMark = false;
};

const Rewrite kRewrites[] = {
    {"indented lines", IndentedLines},
    {"no-break spaces in labels", NoBreakSpacesInLabels},
    {"CR LF line ends", nullptr, true},
    {"UTF-8 byte-order mark", nullptr, false, true},
    {"accented letters as references", AccentsAsReferences},
    {"coded cells in capitals", CodedCellsInCapitals},
    {"all of them",
     [](const std::string& page) {
       return IndentedLines(NoBreakSpacesInLabels(AccentsAsReferences(CodedCellsInCapitals(page))));
     },
     true, true},
};

std::string Rewritten(const std::string& utf8Page, const Rewrite& rewrite) {
  std::string bytes = utf8Page;
  if (rewrite.onText) bytes = text1252::ToUtf8(rewrite.onText(text1252::FromUtf8(bytes).value()));
  if (rewrite.crLf) {
    std::string withCr;
    for (const char c : bytes) {
      if (c == '\n') withCr += '\r';
      withCr += c;
    }
    bytes = withCr;
  }
  if (rewrite.byteOrderMark) bytes = "\xEF\xBB\xBF" + bytes;
  return bytes;
}

TEST(RewrittenPagesTest, ARewrittenPageConvertsToTheOriginalsXml) {
  zemotest::ProgramFolder program;
  for (const SamplePage& sample : kPages) {
    const fs::path input = program.Path() / "exehtms" / (sample.key + ".htm");
    const fs::path output = program.Path() / "exexmls" / (sample.key + ".xml");
    const std::string original = ReadFile(sample.page);
    ASSERT_FALSE(original.empty()) << sample.page;
    WriteFile(input, original);
    const std::string console = program.Run({sample.key});
    const std::string xml = ReadFile(output);
    ASSERT_NE(xml.find("<infProt>"), std::string::npos) << sample.page << "\n" << console;

    for (const Rewrite& rewrite : kRewrites) {
      SCOPED_TRACE(sample.page.filename().string() + " / " + rewrite.name);
      const std::string page = Rewritten(original, rewrite);
      ASSERT_NE(page, original);
      fs::remove(output);
      WriteFile(input, page);
      EXPECT_EQ(program.Run({sample.key}), console);
      EXPECT_EQ(ReadFile(output), xml);
    }
  }
}

}  // namespace
