#pragma once

#include <QComboBox>
#include <functional>

namespace ui {

// A drop-down list of texts. OnSelect runs when the user picks an entry (not when the program
// sets ItemIndex); OnDropDown runs just before the list opens.
class TComboBox : public QComboBox {
 public:
  explicit TComboBox(QWidget* parent = nullptr);

  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index) { setCurrentIndex(index); }
  int Count() const { return count(); }
  void AddItem(const QString& text) { addItem(text); }
  void Clear() { clear(); }
  QString Text() const { return currentText(); }
  // The width of the opened list; it never gets narrower than the box.
  void SetDroppedWidth(int width);

  int Tag = 0;
  std::function<void(TComboBox* sender)> OnSelect;
  std::function<void(TComboBox* sender)> OnDropDown;

  void showPopup() override;

 private:
  int droppedWidth_ = 0;
};

}  // namespace ui
