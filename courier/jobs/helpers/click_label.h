#pragma once

#include <QLabel>
#include <functional>

// A label that answers a left click, as the dialogs' labels beside their check boxes do.
class ClickLabel : public QLabel {
 public:
  ClickLabel(const QString& text, QWidget* parent);
  std::function<void(ClickLabel* sender)> OnClick;
  // The control the label stands for (its check box), read by the click handler.
  QWidget* TagControl = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
