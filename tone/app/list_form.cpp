/*
 * Shows the phone's ringtones in a modal window and lets the user remove, rename and export them.
 * LoadList turns what the listener reads into rows, and a row carries its own heap copy of the
 * phone's entry in a data role, so row and entry have to be freed together. The commands start
 * from the selected rows, ask the listener to do the work on the phone, and change rows only after
 * it reports success. SetListener has to be called before the window is of use, since without a
 * listener the list stays empty.
 */
#include "tone/app/list_form.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>

#include "courier/jobs/medialist/common_unit1.h"
#include "platform/text.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone/app/mui_context.h"
#include "tone/app/ringtone_list_rules.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/application.h"
#include "ui/message_box.h"
#include "ui/q_text.h"

namespace {

// Data slot in which a row keeps its RingtoneEntry as a bare void pointer. Qt does not know what
// it points to, so deleting a row does not free the entry.
constexpr int kEntryRole = Qt::UserRole + 1;
// Shown instead of an empty list when the phone has a list that cannot be read.
constexpr char kUnreadableListMessage[] = "The ringtone list on the iPhone cannot be read.";

using ui::Q;

}  // namespace

TListForm::TListForm(QWidget* owner) : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TListForm");
  resize(492, 409);
  const MuiContext* context = ToneEnvironment();
  const QString skins = context ? Q(context->dataFolder) + "Skins/Forms/" : QString();

  ssSkinForm1 = new TssSkinForm(this);
  ssSkinForm1->setGeometry(0, 0, 492, 409);
  ssSkinForm1->LoadGlyph(skins + "TListForm.bmp");

  auto* title = new QLabel("Ringtone Name", this);
  title->setObjectName("Label1");
  QFont bold("Arial");
  bold.setPixelSize(16);
  bold.setBold(true);
  title->setFont(bold);
  title->setStyleSheet("color: #E8E8E8");  // on the skin's dark face
  title->move(24, 300);
  title->adjustSize();

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setGeometry(24, 36, 444, 250);
  ListView1->setColumnCount(1);
  ListView1->setHeaderLabels({"Ringtone Name"});
  ListView1->setColumnWidth(0, 430);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1SelectItem(); });

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(170, 300, 298, 22);

  TntActionList1 = std::make_unique<ui::TActionList>(this);
  // The handler is captured by value because the action runs it long after this lambda and its
  // arguments are gone.
  auto action = [this](const char* name, std::function<void()> handler) {
    ui::TAction* made = TntActionList1->Add(name);
    made->OnExecute = [handler](ui::TAction*) { handler(); };
    return made;
  };
  ui::TAction* actRemove = action("ActRemove", [this] { ActRemoveExecute(); });
  ui::TAction* actRename = action("ActRename", [this] { ActRenameExecute(); });
  ui::TAction* actClose = action("ActClose", [this] { ActCloseExecute(); });
  ui::TAction* acExport = action("AcExport", [this] { AcExportExecute(); });

  // The reference captures serve only while the constructor runs; the click handler outlives it
  // and takes its own copy of the action pointer. "ssSBDelete" as the picture gives the file
  // TListForm.ssSBDelete.bmp.
  auto button = [&](const char* name, const char* picture, int left, const QString& hint,
                    ui::TAction* bound) {
    auto* b = new TssSkinButton(this);
    b->setObjectName(name);
    b->SetName(name);
    b->SetDivNum(kSkinStripStates);
    b->SetMask(true);
    b->setGeometry(left, 350, 101, 27);
    b->LoadSkin(skins + QString("TListForm.%1.bmp").arg(picture));
    if (!hint.isEmpty()) b->setToolTip(hint);
    b->OnClick = [bound](QWidget*) { bound->Execute(); };
    return b;
  };
  RemoveRingtone = button("RemoveRingtone", "ssSBDelete", 24, "Remove selected items from list", actRemove);
  RenameRingtone = button("RenameRingtone", "ssSBOk", 138, "Rename focused item", actRename);
  ExportBtn = button("ExportBtn", "ssSBExport", 252, "Export these items to iphone", acExport);
  Close = button("Close", "ssSBClose", 367, QString(), actClose);
  ssSkinForm1->lower();
  // Centres over the owner. An owner of 670 x 708 at (100, 50) has its centre at (434, 403); less
  // this form's own (245, 204), the window goes to (189, 199).
  if (owner) move(owner->geometry().center() - rect().center());
}

// The entries must go while the tree still exists. The tree is a child widget and is destroyed
// later, by the QWidget base.
TListForm::~TListForm() { FreeAllEntries(); }

ui::TAction* TListForm::FindAction(const QString& name) const { return TntActionList1->Find(name); }

// Gives null for a null row and for a row whose entry FreeEntry has taken away.
const RingtoneEntry* TListForm::EntryOf(const QTreeWidgetItem* item) {
  return item ? static_cast<const RingtoneEntry*>(item->data(0, kEntryRole).value<void*>()) : nullptr;
}

// The rows go with their entries: nothing is told of each row, which would cost a search of
// the whole list per row.
void TListForm::FreeAllEntries() {
  // Until clear() the rows hold pointers to freed entries, so nothing may call EntryOf in between.
  // The selection handler may run during clear(), as it reads only row texts.
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) delete EntryOf(ListView1->topLevelItem(i));
  ListView1->clear();
}

void TListForm::FreeEntry(QTreeWidgetItem* item) {
  delete EntryOf(item);
  // The slot is emptied so that a later FreeAllEntries deletes null, not the same entry twice.
  item->setData(0, kEntryRole, QVariant::fromValue<void*>(nullptr));
}

void TListForm::SetListener(IPhoneListenerImp* newListener) {
  listener = newListener;
  LoadList();
}

void TListForm::LoadList() {
  ListView1->setUpdatesEnabled(false);
  // Old rows go before the phone is read, so an unreadable list leaves the window empty instead of
  // showing stale names.
  FreeAllEntries();
  // The phone's list is copied and read once for all its entries; the rows join the list at once.
  QList<QTreeWidgetItem*> items;
  const std::int32_t count =
      !listener ? 0 : listener->ReadRingtoneEntries([&items](const RingtoneEntry& read) {
        auto* item = new QTreeWidgetItem(QStringList{Q(platform::ReadFixed(read.name))});
        item->setData(0, kEntryRole, QVariant::fromValue<void*>(new RingtoneEntry(read)));
        items.push_back(item);
      });
  if (count == IPhoneListenerImp::kUnreadableList) {
    // Painting is switched on again before the message, because the window stays visible behind
    // the box.
    ListView1->setUpdatesEnabled(true);
    Message(kUnreadableListMessage);
    return;
  }
  // The tree takes ownership of the rows here.
  ListView1->addTopLevelItems(items);
  ListView1->setUpdatesEnabled(true);
}

// Returns a snapshot, so callers can delete rows while they walk it.
std::vector<QTreeWidgetItem*> TListForm::SelectedItems() const {
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->isSelected()) items.push_back(ListView1->topLevelItem(i));
  return items;
}

void TListForm::Message(const QString& text) { ui::MessageBox(text, QString(), ui::MB_OK, this); }

// With several rows selected the topmost one fills the edit, the same row that ActRenameExecute
// renames. An empty selection leaves the typed text alone.
void TListForm::ListView1SelectItem() {
  const std::vector<QTreeWidgetItem*> selected = SelectedItems();
  if (!selected.empty()) Edit1->setText(selected.front()->text(0));
}

void TListForm::ActRemoveExecute() {
  const std::vector<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.empty()) {
    Message("Please choose the ringtone.");
    return;
  }
  std::vector<RingtoneEntry> entries;
  for (QTreeWidgetItem* item : selected) entries.push_back(*EntryOf(item));
  // The phone is changed first; when that fails, the rows stay as they were.
  if (!listener || !listener->RemovePhoneRingtones(entries)) {
    Message("Remove fail. Please try again.");
    return;
  }
  int lastIndex = -1;
  for (QTreeWidgetItem* item : selected) {
    // The index is taken after the earlier deletions. With rows 1 and 3 of five selected, row 3
    // has moved up to index 2, so lastIndex ends as 2.
    lastIndex = ListView1->indexOfTopLevelItem(item);
    FreeEntry(item);
    delete item;
  }
  const int count = ListView1->topLevelItemCount();
  if (count == 0) {
    Edit1->clear();
  } else {
    // The row that moved into the gap becomes current, or the last row when the end was removed:
    // deleting rows 3 and 4 of five gives lastIndex 3 and count 3, hence row 2. NoUpdate makes it
    // current without selecting it.
    QTreeWidgetItem* target = ListView1->topLevelItem(lastIndex < count ? lastIndex : count - 1);
    ListView1->setCurrentItem(target, 0, QItemSelectionModel::NoUpdate);
  }
  Message("Remove success.");
  ListView1->viewport()->update();
}

void TListForm::ActRenameExecute() {
  const std::vector<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.empty()) {
    Message("Please choose the ringtone.");
    return;
  }
  QTreeWidgetItem* item = selected.front();
  const QString name = Edit1->text();
  // The comparison is case-sensitive, so a change of case alone counts as a new name.
  if (name.isEmpty() || name == item->text(0)) {
    Message("Please input the new name of ringtone.");
    return;
  }
  if (HasForbiddenNameChar(name.toStdU16String())) {
    Message(Q(ForbiddenNameMessage()));
    Edit1->setText(item->text(0));
    return;
  }
  // The phone's entry is found by its guid, since the name is what changes.
  if (listener &&
      listener->RenamePhoneRingtone(name.toStdU16String(), platform::ReadFixed(EntryOf(item)->guid))) {
    item->setText(0, name);
    Message("Rename success.");
  } else {
    Message("Rename fail. Please try again.");
  }
}

void TListForm::AcExportExecute() {
  const std::vector<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.empty()) {
    Message("Please choose the ringtone.");
    return;
  }
  std::u16string folder;
  if (!ChooseFolder(this, u"Please Select the Folder to save ringtone", folder)) return;
  // "/tmp/out" becomes "/tmp/out/", because file names are appended to this string.
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  for (QTreeWidgetItem* item : selected) {
    // The rule for the target gets the disk test and the replace question as callbacks. Only Yes
    // counts as consent; closing the box does not.
    const std::u16string target = ExportTarget(
        folder, item->text(0).toStdU16String(),
        [](const std::u16string& path) { return QFileInfo::exists(Q(path)); },
        [](const std::u16string& name) {
          return ui::MessageBox(Q(name) + " exists, replace it?", "Export",
                                ui::MB_YESNO | ui::MB_ICONINFORMATION,
                                ui::Application::MainForm()) == ui::IDYES;
        });
    // The first failure ends the loop. Files exported before it stay in the folder, and the
    // success message is not shown.
    if (!listener || !listener->ExportRingtone(platform::ReadFixed(EntryOf(item)->key), target)) {
      Message("Export Ringtone fail. Please try again.");
      return;
    }
  }
  Message("Export Ringtone success.");
}

void TListForm::ActCloseExecute() { SetModalResult(ui::mrCancel); }
