// Windows-1252 conversion both ways.
#include "platform/cp1252.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

TEST(Cp1252, ToCp1252) {
  struct Case {
    std::string utf8;
    std::string cp1252;
    // Printed when the case fails, to tell which row of the table it was.
    const char* rule;
  };
  const Case cases[] = {
      {"GASOLINA C", "GASOLINA C", "ASCII unchanged"},
      {"", "", "empty"},
      {std::string("a\0b", 3), std::string("a\0b", 3), "a NUL byte stays"},
      {"ÇÃÕéü\xC2\xA0ÿ", "\xC7\xC3\xD5\xE9\xFC\xA0\xFF", "Latin-1 letters and the no-break space"},
      {"€‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E", "the 0x80 block"},
      {"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F", "the 0x90 block"},
      {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D", "the five undefined bytes"},
      {"✓ Ā 中 😀", "? ? ? ?", "characters outside the code page"},
      {"\xC2\x80", "?", "a C1 control the code page replaces"},
      {"a\xFF"
       "b",
       "a?b", "an invalid lead byte"},
      {"a\xC3", "a?", "a sequence cut at the end"},
      {"\xC3(", "?(", "a lead byte without its continuation keeps the next character"},
      {"\xC1\x81\xC0\xA2", "??", "overlong forms of ASCII"},
      {"\xE0\x80\xA2", "?", "overlong three-byte form of a quote"},
      {"\xED\xA0\x80", "?", "a surrogate"},
      {"\xF4\x90\x80\x80", "?", "beyond U+10FFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.rule;
}

// Any byte lost or replaced by "?" on the way would break the equality, including the five
// undefined ones.
TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  // The counter is an int because an unsigned char could never reach 256 to end the loop.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, ToUtf8) {
  // The undefined byte 81 becomes U+0081, encoded as C2 81, which is what lets it convert back.
  EXPECT_EQ(Cp1252ToUtf8("Conveni\xEAncia \x80 \x99 \x81"), "Conveniência € ™ \xC2\x81");
  EXPECT_EQ(Cp1252ToUtf8(""), "");
}

}  // namespace
}  // namespace vigilato
