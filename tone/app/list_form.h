#pragma once

#include <memory>
#include <vector>

#include "plug/i_ringtone_option.h"
#include "ui/form.h"

class IPhoneListenerImp;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TssSkinButton;
class TssSkinForm;
namespace ui {
class TAction;
class TActionList;
}  // namespace ui

// The phone's ringtone list: shows the ringtones the phone's list names, and removes, renames
// and exports them through the handset listener. Modal, opened by the main window.
class TListForm : public ui::TForm {
 public:
  explicit TListForm(QWidget* owner);
  ~TListForm() override;

  // Stores the listener and fills the list from the phone.
  void SetListener(IPhoneListenerImp* listener);
  void LoadList();

  void ListView1SelectItem();
  void ActRemoveExecute();
  void ActRenameExecute();
  void AcExportExecute();
  void ActCloseExecute();

  // The window's commands, which its buttons execute: "ActRemove", "ActRename", "ActClose",
  // "AcExport".
  ui::TAction* FindAction(const QString& name) const;
  QTreeWidget* ListView() const { return ListView1; }
  QLineEdit* NameEdit() const { return Edit1; }
  // The entry behind a list row.
  static const RingtoneEntry* EntryOf(const QTreeWidgetItem* item);

 private:
  // The selected rows in list order.
  std::vector<QTreeWidgetItem*> SelectedItems() const;
  void FreeEntry(QTreeWidgetItem* item);
  void FreeAllEntries();  // and their rows
  void Message(const QString& text);

  std::unique_ptr<ui::TActionList> TntActionList1;
  TssSkinForm* ssSkinForm1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  TssSkinButton* RemoveRingtone = nullptr;
  TssSkinButton* RenameRingtone = nullptr;
  TssSkinButton* ExportBtn = nullptr;
  TssSkinButton* Close = nullptr;
  IPhoneListenerImp* listener = nullptr;  // the main window's; not owned
};
