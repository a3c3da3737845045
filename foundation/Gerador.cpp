// Groups, the tag path, indentation, alerts, the TXT mode and saving. Field writing lives in
// GeradorCampos.cpp.
#include "foundation/Gerador.h"

#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"

namespace kivGerador {
namespace {

// Placeholder end mark of the TXT layouts: "¨" (byte 0xA8).
constexpr char kPlaceholderEnd = '\xA8';

// Lines split at CR, LF or CR LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The placeholders ("|" name "¨") of one layout line, in order.
void CollectPlaceholders(std::string_view line, std::vector<std::string>& out) {
  std::size_t bar = line.find('|');
  while (bar != std::string_view::npos) {
    const std::size_t next = line.find('|', bar + 1);
    const std::size_t end = line.find(kPlaceholderEnd, bar + 1);
    if (end != std::string_view::npos && (next == std::string_view::npos || end < next))
      out.emplace_back(line.substr(bar, end - bar + 1));
    bar = next;
  }
}

// A value must not break the record it fills: a bar would add a field, a line break a record.
std::string TxtSafeValue(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

bool MatchesBarList(std::string_view list, std::string_view text) {
  if (text.empty()) return false;
  // Every group is looked up as it opens and closes, so only the entries that begin with the
  // text's first character are compared: those that stand right after a bar.
  for (std::size_t at = list.find(text.front(), 1); at != std::string_view::npos; at = list.find(text.front(), at + 1)) {
    if (list[at - 1] != '|') continue;
    const std::size_t next = list.find('|', at);
    if (next == std::string_view::npos) break;  // text after the last bar is no entry
    if (text.starts_with(list.substr(at, next - at))) return true;
  }
  return false;
}

void TGerador::AppendIndented(std::initializer_list<std::string_view> parts) {
  if (Opcoes.IdentarXML && Opcoes.IndentLevel > 0 && Opcoes.TamanhoIdentacao > 0)
    ArquivoFormatoXML.append(static_cast<std::size_t>(Opcoes.TamanhoIdentacao) * static_cast<std::size_t>(Opcoes.IndentLevel), ' ');
  // A negative level (unbalanced groups) or width gives no blanks.
  for (const std::string_view part : parts) ArquivoFormatoXML += part;
  if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
}

void TGerador::WriteGroup(std::string_view group, std::string_view id, bool level) {
  StartTxtRecord(id);

  // The first attribute of the group goes to its TXT record.
  if (group.find('"') != std::string_view::npos && (Contains(group, "=\"") || Contains(group, "= \""))) {
    const std::size_t open = group.find('"');
    const std::size_t close = group.find('"', open + 1);
    const std::string_view value =
        group.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    const std::size_t blank = group.find(' ');
    const std::size_t nameStart = blank == std::string_view::npos ? 0 : blank + 1;
    const std::size_t equals = group.find('=', nameStart);
    const std::string_view name =
        equals == std::string_view::npos ? std::string_view() : group.substr(nameStart, equals - nameStart);
    FillTxtField(name, value);
  }

  const bool closing = !group.empty() && group.front() == '/';
  if (!MatchesBarList(PathExcludedTags, group)) {
    if (!closing) {
      CurrentTagPath += "<";
      CurrentTagPath += group;
      CurrentTagPath += ">";
    } else if (group.substr(1, 3) == "det") {
      // An item group is opened with its item number as attribute, so its plain closing tag
      // cannot name it: everything from the item on leaves the path.
      const std::size_t at = CurrentTagPath.find("<det");
      CurrentTagPath = at == std::string::npos ? std::string() : CurrentTagPath.substr(0, at);
    } else {
      const std::string entry = "<" + std::string(group.substr(1)) + ">";
      const std::size_t at = CurrentTagPath.find(entry);
      if (at != std::string::npos) CurrentTagPath.erase(at, entry.size());
    }
  }

  if (level && closing) --Opcoes.IndentLevel;
  if (MatchesBarList(OutdentTags, group)) --Opcoes.IndentLevel;
  if (!Opcoes.SomenteValidar) AppendIndented({"<", group, ">"});
  if (level && !closing) ++Opcoes.IndentLevel;
}

void TGerador::AddAlert(std::string_view id, std::string_view tag, std::string_view description,
                        std::string_view message) {
  if (rtl::TrimmedView(message).empty()) return;
  struct Placeholder {
    std::string_view mark;
    std::string value;
  };
  // One pass over the template, so that a value holding a placeholder text stays as it is.
  const Placeholder placeholders[] = {
      {"%TAGNIVEL%", CurrentTagPath}, {"%TAG%", std::string(tag)}, {"%ID%", std::string(id)},
      {"%MSG%", std::string(message)}, {"%DESCRICAO%", rtl::Trim(description)}};
  const std::string& format = Opcoes.FormatoAlerta;
  std::string line;
  std::size_t i = 0;
  while (i < format.size()) {
    bool replaced = false;
    if (format[i] == '%') {
      for (const Placeholder& p : placeholders) {
        if (std::string_view(format).substr(i, p.mark.size()) == p.mark) {
          line += p.value;
          i += p.mark.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) line += format[i++];
  }
  ListaDeAlertas.Add(std::move(line));
}

void TGerador::AppendText(std::string_view text) {
  if (!Opcoes.SomenteValidar) ArquivoFormatoXML += text;
}

void TGerador::StartTxtRecord(std::string_view id) {
  // In place: every group sets it, and a document may hold hundreds of thousands of groups.
  IDNivel.assign(id);
  for (char& c : IDNivel)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (LayoutArquivoTXT.Count() == 0 || id.empty() || Opcoes.SomenteValidar) return;
  const std::string marker = "<" + IDNivel + ">";
  for (int i = 0; i < LayoutArquivoTXT.Count(); ++i) {
    const std::string& line = LayoutArquivoTXT[i];
    if (Contains(rtl::UpperCase(line), marker)) {
      ArquivoFormatoTXT += line;
      ArquivoFormatoTXT += '\r';
    }
  }
}

void TGerador::FillTxtField(std::string_view name, std::string_view value) {
  if (LayoutArquivoTXT.Count() == 0) return;
  const std::string marker = "<" + IDNivel + ">";
  const std::string wanted = "|" + rtl::UpperCase(name) + kPlaceholderEnd;
  const std::string placeholder = "|" + rtl::UpperCase(rtl::Trim(name)) + kPlaceholderEnd;
  const std::string filled = "|" + TxtSafeValue(value);

  // Only the latest copy of the record is filled: a repeated item record leaves the fields of
  // the earlier items alone. The copy is as many lines as the layout gives the record.
  int recordLines = 0;
  for (int i = 0; i < LayoutArquivoTXT.Count(); ++i)
    if (Contains(rtl::UpperCase(LayoutArquivoTXT[i]), marker)) ++recordLines;

  std::vector<std::string> lines = SplitLines(ArquivoFormatoTXT);
  for (std::size_t i = lines.size(); i > 0 && recordLines > 0; --i) {
    std::string& line = lines[i - 1];
    if (!Contains(line, marker)) continue;
    --recordLines;
    if (!Contains(rtl::UpperCase(line), wanted)) continue;
    const std::size_t at = line.find(placeholder);
    if (at != std::string::npos) line.replace(at, placeholder.size(), filled);
  }
  ArquivoFormatoTXT = JoinLines(lines);
}

void TGerador::FinishTxt(std::string_view documentId) {
  if (LayoutArquivoTXT.Count() == 0) return;
  std::vector<std::string> layout;
  std::vector<std::string> placeholders;
  for (int i = 0; i < LayoutArquivoTXT.Count(); ++i) {
    layout.push_back(LayoutArquivoTXT[i]);
    CollectPlaceholders(LayoutArquivoTXT[i], placeholders);
  }

  std::vector<std::string> lines;
  for (std::string& line : SplitLines(ArquivoFormatoTXT)) {
    bool untouched = false;
    if (Contains(line, std::string_view(&kPlaceholderEnd, 1)))
      for (const std::string& l : layout)
        if (l == line) untouched = true;
    if (!untouched) lines.push_back(std::move(line));
  }

  for (std::string& line : lines) {
    const std::size_t at = line.find("^ID^");
    if (at != std::string::npos && at > 0) line.replace(at, 4, documentId);

    for (const std::string& p : placeholders) {
      std::size_t found = line.find(p);
      while (found != std::string::npos) {
        line.replace(found, p.size(), "|");
        found = line.find(p, found + 1);
      }
    }

    const std::size_t gt = line.find('>');
    if (gt == std::string::npos) continue;
    line = rtl::Trim(std::string_view(line).substr(gt + 1));
    // The layout is held in capitals; record names such as B20a get their small letter back.
    const std::size_t bar = line.find('|');
    const std::string name = bar == std::string::npos ? std::string() : line.substr(0, bar);
    if (name.size() > 2 && rtl::UpperCase(name) != "NOTA FISCAL" && !(name.back() >= '0' && name.back() <= '9'))
      line[name.size() - 1] = rtl::AnsiLowerCase(std::string_view(&name.back(), 1))[0];
  }
  ArquivoFormatoTXT = JoinLines(lines);
}

bool TGerador::SaveToFile(const std::string& fileName, bool txt) const {
  try {
    rtl::WriteWholeFile(fileName, (txt ? ArquivoFormatoTXT : ArquivoFormatoXML) + "\r\n");
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace kivGerador
