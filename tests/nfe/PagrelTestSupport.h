// Small pages in the portal's markup for the NF-e page reader tests: a labelled cell holds its
// label and its value in one entry, as the portal writes them.
#pragma once

#include <string>

#include "nfe/Pagrel.h"

namespace pagreltest {

inline std::string Cell(const std::string& label, const std::string& value) {
  return "<td><label>" + label + "</label><span>" + value + "</span></td>";
}

inline std::string Legend(const std::string& title) { return "<fieldset><legend>" + title + "</legend></fieldset>"; }

inline std::string Page(const std::string& body) {
  return "<html><head><title>NF-e</title></head><body class=\"p\"><table><tr>" + body +
         "</tr></table></body></html>";
}

// The separated page text of a page with this body.
inline std::string Reduced(const std::string& body) { return ZemoPagrel::ReduceNFePage(Page(body)); }

}  // namespace pagreltest
