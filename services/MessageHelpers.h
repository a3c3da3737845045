// Small pieces shared by the request and reply messages of the CT-e services: the opening text
// of a root group and typed reads of one field of the reader's current group.
#pragma once

#include <string>
#include <string_view>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"

namespace ZemoServiceMessages {

// name="value".
inline std::string Quoted(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}
// The group text of a message's root: the element with its layout namespace and version.
inline std::string RootGroup(std::string_view element, std::string_view ns, std::string_view versao) {
  return std::string(element) + " " + Quoted("xmlns", ns) + " " + Quoted("versao", versao);
}

// How a reply's readers find its groups: authorities spell some group names in another letter
// case than the layout ("retEnviCTe" for "retEnviCte"), so in any case.
inline constexpr kivLeitor::TTagCase kReplyTagCase = kivLeitor::TTagCase::Any;

// One field of the current group, typed; absent fields read as "", 0 or the zero date.
inline std::string ReadText(const kivLeitor::TLeitor& leitor, std::string_view tag) {
  return leitor.ReadField(kivGerador::fkString, tag).ToText();
}
inline int ReadInteger(const kivLeitor::TLeitor& leitor, std::string_view tag) {
  return leitor.ReadField(kivGerador::fkInteger, tag).ToInteger();
}
inline TDateTime ReadDateTime(const kivLeitor::TLeitor& leitor, std::string_view tag) {
  return leitor.ReadField(kivGerador::fkDateTime, tag).ToDateTime();
}
inline TDateTime ReadDate(const kivLeitor::TLeitor& leitor, std::string_view tag) {
  return leitor.ReadField(kivGerador::fkDate, tag).ToDateTime();
}
// An unknown code reads as production, the first value of the table.
inline kivConversao::TkivTipoAmbiente ReadEnvironment(const kivLeitor::TLeitor& leitor) {
  bool ok = false;
  return kivConversao::CodeToEnvironment(ok, ReadText(leitor, "tpAmb"));
}

}  // namespace ZemoServiceMessages
