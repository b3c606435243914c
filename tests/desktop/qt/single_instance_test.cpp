// Only one copy of the program runs per settings folder.
#include <QSysInfo>
#include <QtTest>

#include "desktop/qt/qt_single_instance.h"
#include "support/temp_folder.h"

namespace vigilato {

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void secondCopyInTheSameFolderIsRefused() {
    testing::TempFolder folder;
    auto first = std::make_unique<SingleInstanceLock>(folder.Path());
    QVERIFY(!first->AnotherCopyRuns());
    QVERIFY(std::filesystem::exists(folder / kLockFileName));
    QVERIFY(SingleInstanceLock(folder.Path()).AnotherCopyRuns());
    first.reset();
    QVERIFY(!SingleInstanceLock(folder.Path()).AnotherCopyRuns());
  }

  void copiesInOtherFoldersRun() {
    testing::TempFolder one;
    testing::TempFolder other;
    const SingleInstanceLock first(one.Path());
    const SingleInstanceLock second(other.Path());
    QVERIFY(!first.AnotherCopyRuns());
    QVERIFY(!second.AnotherCopyRuns());
  }

  void lockOfACopyThatDiedIsTakenOver() {
    testing::TempFolder folder;
    // What a crashed copy leaves: a lock file naming a process that no longer exists.
    const std::string host = QSysInfo::machineHostName().toStdString();
    testing::WriteFileBytes(folder / kLockFileName, "2147483000\nvigilato\n" + host + "\n");
    QVERIFY(!SingleInstanceLock(folder.Path()).AnotherCopyRuns());
  }

  void folderWithoutLockIsNoOtherCopy() {
    testing::TempFolder folder;
    // No lock file can be made in a folder that does not exist; that is no reason to refuse to run.
    QVERIFY(!SingleInstanceLock(folder / "missing").AnotherCopyRuns());
  }
};

}  // namespace vigilato

QTEST_MAIN(vigilato::SingleInstanceTest)
#include "single_instance_test.moc"
