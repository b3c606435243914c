/*
 * Checks the helpers that quote and escape JSON strings, format doubles as JSON numbers and
 * recognise number texts. Tables of input and expected text drive the first two. One further test
 * switches the process to a locale with a decimal comma to show that formatted numbers keep the
 * point. That locale is state shared by the whole process, so the test restores it before it
 * asserts anything.
 */
#include "publish/json_text.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__unix__)
#include <unistd.h>
#elif defined(_WIN32)
#include <process.h>
#endif

#include <gtest/gtest.h>

namespace vigilato {
namespace {

struct EscapeCase {
  // A std::string and not a char pointer, so that a case can contain a zero byte.
  std::string text;
  std::string quoted;
};

class JsonStringEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringEscaping, WritesTheTextAsAJsonString) {
  EXPECT_EQ(QuoteJsonString(GetParam().text), GetParam().quoted);
  // The escaped form is the quoted one without its outer quotes. For empty text the quoted form
  // has two characters, so substr(1, 0) gives "".
  EXPECT_EQ(EscapeJsonText(GetParam().text), GetParam().quoted.substr(1, GetParam().quoted.size() - 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonStringEscaping,
                         ::testing::Values(EscapeCase{"", "\"\""},
                                           EscapeCase{"GASOLINA \"C\"", R"("GASOLINA \"C\"")"},
                                           EscapeCase{"C:\\pasta", R"("C:\\pasta")"},
                                           EscapeCase{"linha 1\r\nlinha 2", R"("linha 1\r\nlinha 2")"},
                                           EscapeCase{"\b\f\t", R"("\b\f\t")"},
                                           EscapeCase{std::string("a\0b", 3), R"("a\u0000b")"},
                                           EscapeCase{"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
                                           EscapeCase{"\x7f", "\"\x7f\""},
                                           EscapeCase{"AÇÚCAR é ÓLEO €", "\"AÇÚCAR é ÓLEO €\""},
                                           EscapeCase{"barra / fica", "\"barra / fica\""}));

struct NumberCase {
  double value;
  std::string text;
};

class JsonNumberFormatting : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberFormatting, ShortestFormWithAtMostFifteenDigits) {
  EXPECT_EQ(FormataNumeroJson(GetParam().value), GetParam().text);
}

// Fifteen digits hide binary noise: 0.1 + 0.2 comes out as 0.3. In 123456789012.3456 the twelve
// whole digits leave room for three decimals, rounded to .346.
INSTANTIATE_TEST_SUITE_P(Cases, JsonNumberFormatting,
                         ::testing::Values(NumberCase{5.49, "5.49"}, NumberCase{7, "7"}, NumberCase{0, "0"},
                                           NumberCase{0.5, "0.5"}, NumberCase{4.999, "4.999"},
                                           NumberCase{1234.5, "1234.5"}, NumberCase{0.0001, "0.0001"},
                                           NumberCase{-2.25, "-2.25"}, NumberCase{0.1 + 0.2, "0.3"},
                                           NumberCase{123456789012.3456, "123456789012.346"},
                                           NumberCase{1e20, "1e+20"}));

#if defined(__unix__)
// A Brazilian locale compiled into a private folder: the machine need not have it installed.
bool SwitchToCommaLocale(const std::filesystem::path& folder) {
  const std::string command =
      "localedef -i pt_BR -f UTF-8 '" + (folder / "pt_BR.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // Must come before setlocale, which looks in this folder for the compiled locale.
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") != nullptr;
}
void ForgetLocaleFolder() { unsetenv("LOCPATH"); }
#elif defined(_WIN32)
// Windows has the Brazilian locale built in, and a station's Windows is set to it.
bool SwitchToCommaLocale(const std::filesystem::path&) {
  return std::setlocale(LC_NUMERIC, "Portuguese_Brazil.1252") != nullptr;
}
void ForgetLocaleFolder() {}
#endif

#if defined(__unix__) || defined(_WIN32)

TEST(FormataNumeroJson, KeepsThePointUnderACommaLocale) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("vigilato-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // A null argument only queries the locale. The name is copied because later setlocale calls may
  // overwrite the returned buffer.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  const bool switched = SwitchToCommaLocale(folder);
  char with_comma[32];
  // Control sample: snprintf obeys the locale, so "1234,5" proves that the switch took effect.
  // Both texts are produced before the locale is put back.
  std::snprintf(with_comma, sizeof with_comma, "%.15g", 1234.5);
  const std::string text = FormataNumeroJson(1234.5);
  std::setlocale(LC_NUMERIC, previous.c_str());
  ForgetLocaleFolder();
  std::filesystem::remove_all(folder);
  // Skipping and a failed ASSERT both return at once, so they come after the cleanup. Earlier,
  // they would leave the comma locale and the folder behind for later tests.
  if (!switched) GTEST_SKIP() << "no pt_BR locale could be had here";
  ASSERT_STREQ(with_comma, "1234,5") << "the locale really has a decimal comma";
  EXPECT_EQ(text, "1234.5");
}
#endif

// The whole text has to match the JSON grammar: no leading zero or plus sign, digits on both sides
// of the point, digits after the exponent mark, and no blanks around it.
TEST(IsJsonNumber, AcceptsJsonNumbersOnly) {
  for (const char* number : {"0", "12", "-3", "1.5", "-0.25", "1e3", "2E-4", "3.5e+2"}) {
    EXPECT_TRUE(IsJsonNumber(number)) << number;
  }
  for (const char* other :
       {"", "-", "01", "1.", ".5", "+1", "1e", "1,5", " 1", "1 ", "abc", "1, \"x\": 2", "NaN"}) {
    EXPECT_FALSE(IsJsonNumber(other)) << other;
  }
}

}  // namespace
}  // namespace vigilato
