// The shared text helpers.
#include "common/text.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

using Pieces = std::vector<std::string>;

TEST(SeparaTexto, SplitsAtEveryExactOccurrence) {
  struct Case {
    std::string text;
    std::string delimiter;
    Pieces pieces;
    const char* rule;
  };
  // A rest after the last delimiter counts only when it is not empty, so "Bebidas;" gives one
  // piece and ";;" gives two empty ones. An empty text still gives one piece, so a caller can
  // count on a first element here.
  const Case cases[] = {
      {"Bebidas;Doces", ";", {"Bebidas", "Doces"}, "two pieces"},
      {"Bebidas", ";", {"Bebidas"}, "no delimiter: the whole text"},
      {"Bebidas;", ";", {"Bebidas"}, "a delimiter at the end adds no piece"},
      {"Bebidas;;Doces", ";", {"Bebidas", "", "Doces"}, "an empty piece between adjacent delimiters"},
      {";Bebidas", ";", {"", "Bebidas"}, "an empty piece before a leading delimiter"},
      {";", ";", {""}, "only a delimiter"},
      {";;", ";", {"", ""}, "two delimiters"},
      {"", ";", {""}, "an empty text gives one empty piece"},
      {" Bebidas ; Doces ", ";", {" Bebidas ", " Doces "}, "pieces are not trimmed"},
      {"   ", ";", {"   "}, "blanks only"},
      {"aXbxc", "X", {"a", "bxc"}, "case-sensitive"},
      {"a<>b<>", "<>", {"a", "b"}, "a longer delimiter"},
      {"a<<>b", "<>", {"a<", "b"}, "the search goes on after each match"},
      {"Açaí;Pão", ";", {"Açaí", "Pão"}, "letters beyond ASCII"},
  };
  // In "a<<>b" the first '<' starts no match and stays in its piece; the delimiter is found one
  // character later.
  for (const auto& c : cases) EXPECT_EQ(SeparaTexto(c.text, c.delimiter), c.pieces) << c.rule;
}

TEST(TextHelpers, UpperCaseAsciiTurnsOnlyAToZ) {
  EXPECT_EQ(UpperCaseAscii("gasolina aditivada 95"), "GASOLINA ADITIVADA 95");
  EXPECT_EQ(UpperCaseAscii("etanol comum ção é"), "ETANOL COMUM çãO é") << "accented letters stay";
  EXPECT_EQ(UpperCaseAscii(""), "");
}

TEST(TextHelpers, TrimBlanksAndControls) {
  // The 0x7F does not count as a control here, so it stops the trimming from the right and shields
  // the 0x1F before it.
  EXPECT_EQ(TrimBlanksAndControls(" \t\r\n\x01 valor com  meio \x1F\x7F \n"), "valor com  meio \x1F\x7F");
  // The explicit length keeps the NUL bytes; the bare literal would end at the first one and give
  // an empty text.
  EXPECT_EQ(TrimBlanksAndControls(std::string("\0x\0", 3)), "x");
  EXPECT_EQ(TrimBlanksAndControls(" \r\n "), "");
  // Where char is signed these bytes are negative, and a plain comparison with the blank would
  // take them for controls.
  EXPECT_EQ(TrimBlanksAndControls("ção "), "ção") << "bytes of letters beyond ASCII are no controls";
}

TEST(TextHelpers, TrimSpacesRemovesOnlyBlanks) {
  EXPECT_EQ(TrimSpaces("  a b \t "), "a b \t");
  EXPECT_EQ(TrimSpaces("\ta\n"), "\ta\n");
  EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(TextHelpers, ToIntOrZero) {
  struct Case {
    std::string text;
    int value;
  };
  // One optional sign and then digits to the very end are required, so 12abc gives 0 and not 12. A
  // number outside int also gives 0 instead of the nearest limit. The smallest int is written as a
  // subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 0},
      {"1.5", 0},
      {"+", 0},
      {"+-3", 0},
      {"--3", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ToIntOrZero(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vigilato
