// The alias-file password: known answers of the station's own tools, round trips, and the hexadecimal
// text rules.
#include <gtest/gtest.h>

#include <string>

#include "config/alias_file.h"
#include "config/hex_text.h"
#include "config/password_cipher.h"
#include "vigilato/build_config.h"

namespace vigilato {
namespace {

// The stored text has two hexadecimal digits for each byte of the password, so "abc" takes six.
struct KnownAnswer {
  std::string clear;
  std::string stored;
};

// Results of the station's tools with the passphrase "Secret": two full blocks plus two bytes, one full
// block, and a partial block alone.
const KnownAnswer kKnownAnswers[] = {
    {"Hello World, DEC3!", "26EAD846AD8CD44172383762EE03E506F24A"},
    {"ABCDEFGH", "13217A3BF22F8FCD"},
    {"abc", "777345"},
};

TEST(PasswordDecoding, KnownAnswersDecode) {
  for (const auto& answer : kKnownAnswers) {
    // The passphrase is passed because these answers belong to it; without the argument the
    // built-in one applies.
    EXPECT_EQ(DecodificaSenha(answer.stored, "Secret"), answer.clear) << answer.stored;
  }
}

TEST(PasswordDecoding, KnownAnswersEncode) {
  for (const auto& answer : kKnownAnswers) {
    EXPECT_EQ(CodificaSenha(answer.clear, "Secret"), answer.stored) << answer.clear;
  }
}

TEST(PasswordDecoding, LowerCaseStoredTextDecodes) {
  // This is the second known answer with its letters in lower case; CodificaSenha itself writes
  // capitals.
  EXPECT_EQ(DecodificaSenha("134ea454081d8a5c", "Secret"), "ABCDEFGH");
}

TEST(PasswordDecoding, RoundTripsEveryLengthAroundTheBlocks) {
  const std::string source = "masterkey-0123456789-abcdefghij";
  // The lengths 0 to 31 cover every remainder of the eight-byte block, behind none to three full
  // blocks.
  for (std::size_t length = 0; length <= source.size(); ++length) {
    const std::string clear = source.substr(0, length);
    const std::string stored = CodificaSenha(clear);
    // A password of 9 bytes takes 18 digits, where padding to full blocks would make it 32.
    EXPECT_EQ(stored.size(), 2 * length) << "no padding for length " << length;
    EXPECT_EQ(DecodificaSenha(stored), clear) << "length " << length;
  }
}

TEST(PasswordDecoding, RoundTripsWindows1252Letters) {
  // These are 11 characters but 17 bytes in UTF-8, the euro sign alone taking three. The text is
  // converted to the code page before it is encrypted, so 22 digits are stored and not 34.
  const std::string clear = "Senha-ÇãÕé€";
  const std::string stored = CodificaSenha(clear);
  EXPECT_EQ(stored.size(), 2 * 11u) << "one byte per character in the ANSI code page";
  EXPECT_EQ(DecodificaSenha(stored), clear);
}

TEST(PasswordDecoding, EmptyTextGivesEmptyPassword) {
  EXPECT_EQ(DecodificaSenha(""), "");
  EXPECT_EQ(CodificaSenha(""), "");
}

TEST(PasswordDecoding, BuiltInPassphraseIsNotTheTestOne) {
  EXPECT_EQ(std::string(build_config::kAliasPassphrase).size(), 54u);
  EXPECT_NE(CodificaSenha("ABCDEFGH"), "13217A3BF22F8FCD");
  // The stored text is exactly as long as the password needs, with no room for a checksum, so a
  // wrong passphrase raises no error and just gives another text.
  EXPECT_NE(DecodificaSenha("13217A3BF22F8FCD"), "ABCDEFGH") << "another passphrase gives a wrong password";
}

TEST(PasswordDecoding, CbcChainsTheBlocks) {
  // Equal clear blocks must not give equal cipher blocks.
  const PasswordCipher cipher("Secret");
  // The cipher gives raw bytes and no hexadecimal text, so a block is eight characters of the
  // result: 0 to 7 and 8 to 15.
  const std::string stored = cipher.Encrypt("SAMEBLOKSAMEBLOK");
  EXPECT_NE(stored.substr(0, 8), stored.substr(8, 8));
  EXPECT_EQ(cipher.Decrypt(stored), "SAMEBLOKSAMEBLOK");
}

TEST(HexText, WritesUpperCaseTwoDigitsAByte) {
  // The length is needed because the first byte is NUL. Each byte keeps its leading zero, or the
  // digits could not be paired again on reading.
  EXPECT_EQ(BytesToHex(std::string("\x00\x0F\xA0\xFF", 4)), "000FA0FF");
  EXPECT_EQ(BytesToHex(""), "");
}

TEST(HexText, ReadingRules) {
  struct Case {
    std::string text;
    std::string bytes;
    const char* rule;
  };
  // Blanks and line breaks do not count when digits are paired, so "4 1\t4\r\n2" reads as 4142. A
  // digit left without a partner is dropped silently, as in 414, while any other character is an
  // error.
  const Case cases[] = {
      {"4142", "AB", "upper-case digits"},
      {"4a4B", "JK", "either letter case"},
      {" 41 42 ", "AB", "blanks around and between bytes"},
      {"4 1\t4\r\n2", "AB", "blanks and line breaks between the digits of a byte"},
      {"41\r\n42\n43\r44", "ABCD", "every kind of line break"},
      {"414", "A", "odd last digit dropped"},
      {"4", "", "a single digit gives nothing"},
      {"", "", "empty text"},
      {"  \r\n", "", "only blanks"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.rule;
}

TEST(HexText, OtherCharactersAreBadInput) {
  // The explicit length keeps the NUL in the text, so that it is met as a bad character and not as
  // the end.
  const std::string bad_texts[] = {"41G2", "0x41", "41-42", "41;", std::string("41\0", 3), "4\xC3\xA9"};
  for (const auto& text : bad_texts) EXPECT_THROW(HexToBytes(text), HexTextError) << text;
}

TEST(HexText, ErrorNamesTheCharacterAndItsPosition) {
  try {
    HexToBytes("41 4Z");
    FAIL() << "no error";
  } catch (const HexTextError& error) {
    // Skipped blanks count in the position: Z is the fifth character, though only the fourth that
    // is no blank.
    EXPECT_STREQ(error.what(), "caractere \"Z\" na posição 5 não é um dígito hexadecimal");
  }
}

TEST(HexText, DecodingBadTextThrowsAndDoesNotCrash) {
  EXPECT_THROW(DecodificaSenha("12345X"), HexTextError);
  try {
    DecodificaSenha("12é4");
    FAIL() << "no error";
  } catch (const HexTextError& error) {
    // In the ANSI code page é is the single byte 233, so it is the third character. It is named by
    // its code, whereas a letter such as Z is quoted.
    EXPECT_STREQ(error.what(), "caractere de código 233 na posição 3 não é um dígito hexadecimal")
        << "the position counts characters of the ANSI text";
  }
}

}  // namespace
}  // namespace vigilato
