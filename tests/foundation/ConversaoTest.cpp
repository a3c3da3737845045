#include "foundation/Conversao.h"

#include <gtest/gtest.h>

using namespace kivConversao;

namespace {

TEST(ConversaoTest, DeclarationOrderFixesOrdinals) {
  EXPECT_EQ(static_cast<int>(cstICMSSN), 19);
  EXPECT_EQ(static_cast<int>(teEPECNFe), 12);
  EXPECT_EQ(static_cast<int>(pis99), 32);
  EXPECT_EQ(static_cast<int>(cof99), 32);
}

}  // namespace

namespace {

TEST(ConversaoTest, MechanismOnAPageTable) {
  constexpr std::array<TCodeEntry<int>, 1> operation = {{{100, "Normal"}}};
  bool ok = false;
  EXPECT_EQ(CodeToOrdinal(ok, "NORMAL", operation), 100);
  EXPECT_TRUE(ok);
  EXPECT_EQ(OrdinalToCode(100, operation), "Normal");
}

}  // namespace
