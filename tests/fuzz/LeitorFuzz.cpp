// The XML text reader on a hostile reply: the first bytes of the input are a script of reader
// calls, the rest is the reply. Tag and attribute names are picked from those that occur in the
// reply, so the calls land on real elements. The reader may only fail through the library's own
// exceptions, and what it extracts must come out of the text it was given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Leitor.h"

namespace {

constexpr std::size_t kScriptSize = 16;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

// The element names (and their namespace prefixes) and the attribute names of the text, at most
// 64 of each, in order of first appearance, after a few fixed names the replies use.
struct Names {
  std::vector<std::string> tags{"retConsSitCTe", "soap", "CNPJ", "xMotivo", "", " infProt "};
  std::vector<std::string> attributes{"versao", "Id=", "", "xmlns"};

  explicit Names(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '<') {
        std::size_t from = i + 1;
        if (from < text.size() && text[from] == '/') ++from;
        std::size_t to = from;
        while (to < text.size() && IsNameChar(text[to])) ++to;
        if (to > from) {
          const std::string name(text.substr(from, to - from));
          Add(tags, name);
          if (const auto colon = name.find(':'); colon != std::string::npos) Add(tags, name.substr(0, colon));
        }
      } else if (text[i] == '=') {
        std::size_t from = i;
        while (from > 0 && IsNameChar(text[from - 1])) --from;
        if (from < i) Add(attributes, std::string(text.substr(from, i - from)));
      }
    }
  }

  static void Add(std::vector<std::string>& list, std::string name) {
    if (list.size() >= 70) return;
    for (const auto& known : list)
      if (known == name) return;
    list.push_back(std::move(name));
  }
};

void RunCall(kivLeitor::TLeitor& leitor, const Names& names, std::uint8_t a, std::uint8_t b) {
  const std::string& tag = names.tags[b % names.tags.size()];
  switch (a & 3) {
    case 0: {
      // Levels 0 and 10 are outside the stack and must raise the list-index error.
      const int level = (a >> 2) % 11;
      const std::string endTag = (b & 0x80) ? names.tags[(b / 3) % names.tags.size()] : std::string();
      const int occurrence = 1 + (a >> 6);
      // Level 1 reads Arquivo itself (the stack's entry 0 is refreshed from it by the call).
      std::string above;
      if (level == 1) above = leitor.Arquivo;
      if (level > 1 && level <= 9) above = leitor.GroupStack()[level - 1];
      const std::string group = leitor.ExtractGroup(level, tag, endTag, occurrence);
      Check(group == leitor.Grupo);
      if (!group.empty()) {
        Check(above.find(group) != std::string::npos);
        Check(group.front() == '<');
        Check(leitor.GroupStack()[level] == group);
      }
      break;
    }
    case 1: {
      // Kind 14 is beyond the table and must raise.
      const auto kind = static_cast<kivLeitor::FieldKind>((a >> 2) % 15);
      const std::string stop = (a & 0x80) ? names.tags[(b / 5) % names.tags.size()] : std::string();
      const kivLeitor::TFieldValue value = leitor.ReadField(kind, tag, stop);
      (void)value.ToText();
      (void)kivLeitor::ToCurrency(value);
      break;
    }
    case 2: {
      const std::string value = leitor.ReadAttribute(names.attributes[b % names.attributes.size()]);
      Check(value.size() <= leitor.Grupo.size());
      break;
    }
    default:
      (void)leitor.ReadCnpjCpf(tag);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kScriptSize> script{};
  const std::size_t scriptSize = size < kScriptSize ? size : kScriptSize;
  for (std::size_t i = 0; i < scriptSize; ++i) script[i] = data[i];

  kivLeitor::TLeitor leitor;
  leitor.Arquivo.assign(reinterpret_cast<const char*>(data) + scriptSize, size - scriptSize);
  const Names names(leitor.Arquivo);

  for (std::size_t i = 0; i + 1 < kScriptSize; i += 2) {
    try {
      RunCall(leitor, names, script[i], script[i + 1]);
    } catch (const Exception&) {
      // Malformed dates, levels out of range and texts that are no number fail this way by
      // contract; the next call goes on with the reader as the failure left it.
    }
  }
  return 0;
}
