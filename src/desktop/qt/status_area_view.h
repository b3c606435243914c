// The main window's status area: the model's lines as caption and value labels, the whole of a value cut
// short on hover, and a button that opens the log folder.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "app/status_area.h"

namespace vigilato::qt_shell {

class StatusAreaView : public QWidget {
  Q_OBJECT

 public:
  explicit StatusAreaView(QWidget* parent);

  void Show(const StatusAreaContent& content);

  // The value labels, in the model's order, and the button; for tests and screenshots.
  const std::vector<QLabel*>& Values() const { return values_; }
  QPushButton* OpenLogFolderButton() const { return open_log_folder_; }

 private:
  void EnsureLines(std::size_t count);

  std::vector<QLabel*> captions_;
  std::vector<QLabel*> values_;
  QPushButton* open_log_folder_;
  std::filesystem::path log_folder_;
};

}  // namespace vigilato::qt_shell
