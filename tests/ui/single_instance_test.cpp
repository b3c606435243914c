// Only one copy of the program runs per settings folder.
#include <QSysInfo>
#include <QtTest>

#include "app/qt_single_instance.h"
#include "support/temp_folder.h"

namespace vigilato {

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void secondCopyInTheSameFolderIsRefused() {
    testing::TempFolder folder;
    auto first = std::make_unique<SingleInstanceLock>(folder.Path());
    QVERIFY(first->Acquired());
    QVERIFY(std::filesystem::exists(folder / kLockFileName));
    QVERIFY(!SingleInstanceLock(folder.Path()).Acquired());
    first.reset();
    QVERIFY(SingleInstanceLock(folder.Path()).Acquired());
  }

  void copiesInOtherFoldersRun() {
    testing::TempFolder one;
    testing::TempFolder other;
    const SingleInstanceLock first(one.Path());
    const SingleInstanceLock second(other.Path());
    QVERIFY(first.Acquired());
    QVERIFY(second.Acquired());
  }

  void lockOfACopyThatDiedIsTakenOver() {
    testing::TempFolder folder;
    // What a crashed copy leaves: a lock file naming a process that no longer exists.
    const std::string host = QSysInfo::machineHostName().toStdString();
    testing::WriteFileBytes(folder / kLockFileName, "2147483000\nvigilato\n" + host + "\n");
    QVERIFY(SingleInstanceLock(folder.Path()).Acquired());
  }
};

}  // namespace vigilato

QTEST_MAIN(vigilato::SingleInstanceTest)
#include "single_instance_test.moc"
