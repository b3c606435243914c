// The settings object and its file.
#include "config/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "platform/ini_file.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// The defaults are written out here and not default-built, so a change to them in SettingsValues
// makes these tests fail.
const SettingsValues kDefaults{"VARADE3", "", "Combustivel", ""};

class SettingsTest : public ::testing::Test {
 protected:
  // A settings object on the file, with a dialog that records its runs and cancels.
  TSettings Open() {
    // The dialog holds a pointer to the fixture in order to count its runs, so the settings object
    // must not outlive the test. Its false stands for a cancelled dialog.
    return TSettings(file_, [this](TSettings&) {
      ++dialog_runs_;
      return false;
    });
  }

  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "Vigilato.ini";
  int dialog_runs_ = 0;
};

TEST_F(SettingsTest, DefaultsForWhateverIsMissing) {
  struct Case {
    std::string content;
    SettingsValues expected;
    const char* what;
  };
  // A missing key gives its default, but a key that is present and empty gives an empty value:
  // "Alias=" reads as "" and not as VARADE3.
  const Case cases[] = {
      {"[Outra]\r\nAlias=X\r\n", kDefaults, "no section Geral"},
      {"[Geral]\r\n", kDefaults, "an empty section"},
      {"[Geral]\r\nHostClone=CAIXA1\r\n", {"VARADE3", "CAIXA1", "Combustivel", ""}, "some keys missing"},
      {"[Geral]\r\nAlias=\r\nTipoEnvio=\r\n", {"", "", "", ""}, "present but empty keys are no defaults"},
      {"[Geral]\r\nAlias=POSTO\r\nHostClone=CAIXA1\r\nTipoEnvio=SubGrupos Selecionados\r\nSubGrupo=A;B\r\n",
       {"POSTO", "CAIXA1", "SubGrupos Selecionados", "A;B"},
       "every key"},
      {"[Geral]\r\nSubGrupos=A;B\r\n", kDefaults, "the key is SubGrupo, singular"},
      {"[geral]\r\nalias=posto\r\n", {"posto", "", "Combustivel", ""}, "names without regard to case"},
      {"[Geral]\r\nTipoEnvio=qualquer coisa\r\n", {"VARADE3", "", "qualquer coisa", ""}, "no validation"},
  };
  for (const auto& c : cases) {
    // The constructor reads the file, so the content must be in place before Open.
    WriteFileBytes(file_, c.content);
    TSettings settings = Open();
    EXPECT_EQ(settings.Values(), c.expected) << c.what;
  }
  EXPECT_EQ(dialog_runs_, 0) << "the dialog runs only when the file is missing";
}

TEST_F(SettingsTest, FirstStartWithoutFileRunsTheDialogAndCancellingWritesNothing) {
  // The constructor itself runs the dialog when it finds no file; no further call is needed.
  TSettings settings = Open();
  EXPECT_EQ(dialog_runs_, 1);
  EXPECT_EQ(settings.Values(), kDefaults);
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(SettingsTest, ConfirmedDialogOnFirstStartSavesTheFile) {
  // The dialog runs inside the constructor, so the object it is handed must already be able to
  // take values and save them.
  TSettings settings(file_, [](TSettings& edited) {
    edited.SetValues({"POSTO", "CAIXA1", "Item", ""});
    edited.SaveParams();
    return true;
  });
  EXPECT_EQ(settings.AliasOrv(), "POSTO");
  // All four keys are written, even the empty SubGrupo, in a fixed order.
  EXPECT_EQ(ReadFileBytes(file_),
            "[Geral]\r\nAlias=POSTO\r\nHostClone=CAIXA1\r\nTipoEnvio=Item\r\nSubGrupo=\r\n");
}

TEST_F(SettingsTest, EditParamsGivesTheDialogsAnswer) {
  // With the file present the constructor does not turn to the dialog, so only EditParams is
  // tested here.
  WriteFileBytes(file_, "[Geral]\r\n");
  TSettings settings(file_);
  EXPECT_FALSE(settings.EditParams()) << "no dialog supplied";
  settings.SetEditDialog([](TSettings&) { return true; });
  EXPECT_TRUE(settings.EditParams());
}

TEST_F(SettingsTest, SaveKeepsOtherSectionsAndKeysAndWritesWindows1252WithCrLf) {
  // Alias already has a line behind Extra and is replaced there; the other three keys are missing
  // and are added at the end of the section.
  WriteFileBytes(file_, "; Vigilato\r\n[Janela]\r\nTopo=10\r\n[Geral]\r\nExtra=mantida\r\nAlias=ANTIGO\r\n");
  TSettings settings = Open();
  settings.SetValues({"POSTO", "CAIXA-SÃO JOÃO", "Combustivel e Item", "Conveniência;Bebidas"});
  settings.SaveParams();
  // In Windows-1252 à is the single byte C3 and ê is EA, where UTF-8 would use two bytes for each.
  EXPECT_EQ(ReadFileBytes(file_),
            "; Vigilato\r\n[Janela]\r\nTopo=10\r\n[Geral]\r\nExtra=mantida\r\nAlias=POSTO\r\n"
            "HostClone=CAIXA-S\xC3O JO\xC3O\r\nTipoEnvio=Combustivel e "
            "Item\r\nSubGrupo=Conveni\xEAncia;Bebidas\r\n");
  TSettings reread = Open();
  EXPECT_EQ(reread.Values(), settings.Values());
}

TEST_F(SettingsTest, SubgroupLineBreaksAreSavedAsSemicolons) {
  TSettings settings(file_);
  // A line break inside the value would end its line in the file and lose the rest. CR LF counts
  // as one break, so it gives one semicolon, and the break at the end leaves the last one.
  settings.SetSubGrupos("Bebidas\r\nDoces\nCigarros\rLanches;Outros\r\n");
  settings.SaveParams();
  settings.LoadParams();
  EXPECT_EQ(settings.SubGrupos(), "Bebidas;Doces;Cigarros;Lanches;Outros;");
  EXPECT_EQ(IniFile(file_).SectionNames(), std::vector<std::string>{"Geral"});
}

TEST_F(SettingsTest, UnwritableFileRaisesAndKeepsTheValuesInMemory) {
  std::filesystem::create_directory(file_);  // a folder in the file's place makes every write fail
  TSettings settings(file_);
  settings.SetAliasOrv("NOVO");
  try {
    settings.SaveParams();
    FAIL() << "no error";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + file_.string());
  }
  EXPECT_EQ(settings.AliasOrv(), "NOVO");
}

#ifndef _WIN32
// The file system takes no file larger than `bytes` for the scope (as a nearly full disk would refuse
// the rest): a write past it fails with EFBIG rather than ending the process with SIGXFSZ.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. A process may raise that again up to its hard limit without
  // special rights, which the destructor depends on.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    applied_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the old handler returns; in the other order a write past the
    // limit could end the process in between.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  // A copy would put the limit back when it is destroyed, while the original still counts on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Applied() const { return applied_; }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = SIG_DFL;
  bool applied_ = false;
};
#endif

// The four keys go to the file in one replacement: whatever stops the write, the file keeps the old four
// and every other line, and the error says which file.
TEST_F(SettingsTest, AFailedSaveLeavesTheOldFourAndEveryOtherLine) {
  // Extra and [Outra] do not belong to the settings object, so a save has to carry them over
  // unchanged.
  const std::string old_content =
      "; Vigilato\r\n[Geral]\r\nAlias=ANTIGO\r\nHostClone=CAIXA-ANTIGO\r\nTipoEnvio=Item\r\n"
      "SubGrupo=Bebidas\r\nExtra=mantida\r\n[Outra]\r\nChave=valor\r\n";
  // A long subgroup list comes last: writing the keys one by one would have replaced the first three
  // before the file grew past what the disk takes.
  const SettingsValues new_values{"NOVO", "CAIXA-NOVO", "Combustivel e Item", std::string(4000, 'S')};
  struct Case {
    const char* what;
    std::function<bool()> break_the_disk;  // false: not possible here (the reason is the case's name)
    std::function<void()> mend_the_disk;
  };
#ifndef _WIN32
  // This is declared outside the lambdas so that the limit lasts from break_the_disk through the
  // save. If an assertion leaves the test early, its destructor still lifts the limit for the rest
  // of the process.
  std::unique_ptr<FileSizeLimit> limit;
#endif
  // The save writes the complete new content under this name first and then puts it in the place
  // of the settings file.
  const std::filesystem::path temporary = folder_ / "Vigilato.ini.tmp";
  const Case cases[] = {
#ifndef _WIN32
      {"the disk takes no file as large as the new one",
       [&] {
         // The old content is below 200 bytes and the new one above 4000, so 1024 lies between
         // them: the short keys would fit, the subgroup list does not.
         limit = std::make_unique<FileSizeLimit>(1024);
         return limit->Applied();
       },
       [&] { limit.reset(); }},
#endif
      {"the file beside it that replaces it cannot be made",
       [&] {
         // A folder under that name keeps the file from being created, and because it is not
         // empty, a plain remove cannot clear it away.
         std::filesystem::create_directories(temporary / "ocupado");
         return true;
       },
       [&] { std::filesystem::remove_all(temporary); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is written again for each case, because the one before ended with a successful save
    // of the new values.
    WriteFileBytes(file_, old_content);
    TSettings settings = Open();
    settings.SetValues(new_values);
    ASSERT_TRUE(c.break_the_disk());
    try {
      settings.SaveParams();
      // Unlike FAIL, this does not return from the test, so the disk is still mended below.
      ADD_FAILURE() << "no error";
    } catch (const IniWriteError& error) {
      // The error names the settings file even when it was the temporary one that could not be
      // made.
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + file_.string());
    }
    c.mend_the_disk();
    EXPECT_EQ(ReadFileBytes(file_), old_content);
    EXPECT_EQ(settings.Values(), new_values) << "the new values stay in memory";
    // The same object saves again without its values being set anew, so the failed attempt must
    // have left nothing behind that blocks it.
    settings.SaveParams();
    settings.LoadParams();
    EXPECT_EQ(settings.Values(), new_values) << "a later save writes them all";
    EXPECT_EQ(IniFile(file_).ReadString("Outra", "Chave"), "valor");
    EXPECT_EQ(IniFile(file_).ReadString("Geral", "Extra"), "mantida");
  }
}

TEST_F(SettingsTest, LoadParamsReplacesEveryValueAndNeverWrites) {
  const std::string content = "[Geral]\r\nAlias=DO ARQUIVO\r\n";
  WriteFileBytes(file_, content);
  TSettings settings = Open();
  // The file holds only Alias, so B, C and D must give way to the defaults; a load that skipped
  // missing keys would leave them standing.
  settings.SetValues({"A", "B", "C", "D"});
  settings.LoadParams();
  EXPECT_EQ(settings.Values(), (SettingsValues{"DO ARQUIVO", "", "Combustivel", ""}));
  EXPECT_EQ(ReadFileBytes(file_), content);
}

TEST_F(SettingsTest, DefaultFileIsBesideTheExecutable) {
  EXPECT_EQ(TSettings::DefaultFileName().filename(), "Vigilato.ini");
#ifdef _WIN32
  const char* const program = "test_config.exe";
#else
  const char* const program = "test_config";
#endif
  // Finding the test program itself in that folder shows that it is the executable's own folder
  // and not just the working directory. The name must follow the program's if that changes.
  EXPECT_TRUE(std::filesystem::exists(TSettings::DefaultFileName().parent_path() / program));
}

TEST_F(SettingsTest, AReaderAlwaysSeesOneConsistentSet) {
  WriteFileBytes(file_, "[Geral]\r\n");
  TSettings settings(file_);
  // The two sets differ in all four fields and in their lengths, so a mixture of them equals
  // neither.
  const SettingsValues first{"ALIAS-UM", "HOST-UM", "Combustivel", "A;B"};
  const SettingsValues second{"ALIAS-DOIS-MAIS-LONGO", "HOST-DOIS", "SubGrupos Selecionados", "C;D;E;F"};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) settings.SetValues(i % 2 == 0 ? first : second);
    done = true;
  });
  int mixed = 0;
  while (!done) {
    // One call takes all four values together. Separate getters could each be right and still give
    // halves of two sets, since the writer may come in between.
    const SettingsValues seen = settings.Values();
    // The defaults are accepted too, because the file has no keys and the reader may look before
    // the first SetValues.
    if (seen != first && seen != second && seen != kDefaults) ++mixed;
  }
  // The thread must be joined before it goes out of scope, since destroying a joinable std::thread
  // ends the program.
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace vigilato
