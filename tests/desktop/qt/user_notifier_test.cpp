// The desktop's user notifier: a call from a worker thread shows the dialog on the main thread and
// returns only after the user has closed it; a call on the main thread shows it directly.
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "desktop/qt/message_dialog.h"
#include "desktop/qt/qt_main_thread.h"
#include "desktop/qt/qt_user_notifier.h"
#include "modal_watcher.h"

using vigilato::CurrentUserNotifier;
using vigilato::qt_shell::TFrmCaixaDialogo;

// The slots share one installed notifier, because CurrentUserNotifier() takes no argument and the
// workers reach the notifier only through it. Where a dialog is expected, its watcher is armed
// before the call that opens it.
class UserNotifierTest : public QObject {
  Q_OBJECT

  vigilato::qt_shell::QtUserNotifier notifier_;
  // Holds what was installed before notifier_ and is put back at the end, so that the global
  // notifier does not point at a member of a destroyed test object.
  vigilato::UserNotifier* previous_ = nullptr;

 private slots:
  void initTestCase() {
    vigilato::test::SilenceOffscreenRaiseWarning();
    previous_ = vigilato::InstallUserNotifier(&notifier_);
  }
  void cleanupTestCase() { vigilato::InstallUserNotifier(previous_); }

  void ErrorFromWorkerIsShownOnMainThreadAndWaitsForTheUser() {
    std::atomic<bool> returned{false};
    // Starts at the failing value: if the watcher never runs, the check below fails instead of
    // passing unnoticed.
    bool returned_while_shown = true;
    QThread* dialog_thread = nullptr;
    QThread* handler_thread = nullptr;
    QString text;
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([&](TFrmCaixaDialogo* shown) {
      dialog_thread = shown->thread();
      handler_thread = QThread::currentThread();
      text = shown->lblMensagem->text();
      // Give the worker every chance to return early if it did not wait.
      QTest::qWait(200);
      // Read before the key press, because closing the dialog is what lets the worker go on and
      // set the flag.
      returned_while_shown = returned.load();
      QTest::keyClick(shown, Qt::Key_Return);
    });

    std::thread worker([&returned] {
      CurrentUserNotifier().ShowError("O Alias [VARADE3] não está configurado. Sessão não existe.");
      returned = true;
    });
    // The macro keeps processing events while it polls, which lets the dialog open on this thread.
    // Joining straight away would block the thread that the worker is waiting for.
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 15000);
    worker.join();

    QCOMPARE(dialog_thread, QCoreApplication::instance()->thread());
    QCOMPARE(handler_thread, QCoreApplication::instance()->thread());
    QVERIFY(!returned_while_shown);
    QCOMPARE(text, QStringLiteral("O Alias [VARADE3] não está configurado. Sessão não existe."));
  }

  void WarningFromWorkerIsAWarningBoxOnMainThread() {
    std::atomic<bool> returned{false};
    bool returned_while_shown = true;
    QString text;
    // NoIcon differs from the expected Warning, so a box that never came cannot pass the
    // comparison.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    vigilato::test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      icon = box->icon();
      QTest::qWait(200);
      returned_while_shown = returned.load();
      box->accept();
    });

    std::thread worker([&returned] {
      CurrentUserNotifier().ShowWarning("O Alias não está configurado.");
      returned = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 15000);
    worker.join();

    QVERIFY(!returned_while_shown);
    QCOMPARE(text, QStringLiteral("O Alias não está configurado."));
    QCOMPARE(icon, QMessageBox::Warning);
  }

  // On the main thread the dialog is shown directly, with no hop that could wait on itself.
  void ErrorOnMainThreadIsShownDirectly() {
    bool shown_on_main = false;
    // Armed before ShowError, which does not return here until the dialog closes; the handler has
    // to run while that call is still in progress.
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([&](TFrmCaixaDialogo* shown) {
      shown_on_main = vigilato::qt_shell::OnMainThread();
      QTest::keyClick(shown, Qt::Key_Escape);
    });
    CurrentUserNotifier().ShowError("Falha");
    QVERIFY(shown_on_main);
  }

  // Two workers reporting at once each get their own dialog, one after the other.
  void ErrorsFromTwoWorkersAreShownOneAfterTheOther() {
    std::atomic<int> returned{0};
    QStringList texts;
    for (int i = 0; i < 2; ++i) {
      // One watcher per expected dialog. The condition refuses a text already recorded, so once
      // "primeiro" is in the list the remaining watcher waits for "segundo" instead of taking the
      // first dialog again.
      vigilato::test::WhenModal(
          [&texts](QWidget* widget) {
            auto* dialog = qobject_cast<TFrmCaixaDialogo*>(widget);
            return dialog != nullptr && !texts.contains(dialog->lblMensagem->text());
          },
          [&texts](QWidget* widget) {
            auto* dialog = qobject_cast<TFrmCaixaDialogo*>(widget);
            // Recorded before the key press, so that the other watcher's condition already knows
            // this text while the dialog is closing.
            texts.append(dialog->lblMensagem->text());
            QTest::keyClick(dialog, Qt::Key_Return);
          });
    }
    std::thread first([&returned] {
      CurrentUserNotifier().ShowError("primeiro");
      ++returned;
    });
    std::thread second([&returned] {
      CurrentUserNotifier().ShowError("segundo");
      ++returned;
    });
    QTRY_COMPARE_WITH_TIMEOUT(returned.load(), 2, 15000);
    first.join();
    second.join();
    // Either worker may get its dialog first, so the texts are sorted before they are compared.
    texts.sort();
    QCOMPARE(texts, (QStringList{"primeiro", "segundo"}));
  }

  void ErrorThrownOnMainThreadReachesTheWorker() {
    std::atomic<bool> finished{false};
    std::string caught;
    std::thread worker([&] {
      try {
        // The lambda throws on the main thread, yet the catch is in the worker: it is reached only
        // if the call carries the exception back across the threads.
        vigilato::qt_shell::RunOnMainThreadAndWait([] { throw std::runtime_error("falhou no principal"); });
      } catch (const std::runtime_error& error) {
        caught = error.what();
      }
      // Set after the catch, so it becomes true with or without an exception; the text in caught
      // tells the two apart.
      finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 15000);
    worker.join();
    QCOMPARE(caught, std::string("falhou no principal"));
  }
};

QTEST_MAIN(UserNotifierTest)
#include "user_notifier_test.moc"
