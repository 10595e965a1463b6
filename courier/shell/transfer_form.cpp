/*
 * Runs the main window: a device tree on the left, beside it one of three views, and actions
 * behind menus and buttons. A selected tree node goes through TntTreeDeviceChange, which sets the
 * view mode and gives the filter form its source; the filter answers in OnFilterChanged, and
 * RebuildTrackList fills the list. Actions gather rows into a TransferJob and pass it to Run.
 * Dialogs and message boxes run nested event loops in which device events may rebuild the tree, so
 * several handlers compare the selection again afterwards. SetMedium starts the device traffic and
 * FormDestroy ends it.
 */
#include "courier/shell/transfer_form.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "courier/jobs/convert/convert_form.h"
#include "courier/jobs/convert/media_list_form.h"
#include "courier/jobs/helpers/open_on_desktop.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/ringtone/ringtone_form.h"
#include "courier/jobs/transfer/device_load_form.h"
#include "courier/shell/about_form.h"
#include "courier/shell/add_to_playlist_form.h"
#include "courier/shell/chooser_trees.h"
#include "courier/shell/device_info_view.h"
#include "courier/shell/device_models.h"
#include "courier/shell/device_tree.h"
#include "courier/shell/filter_form.h"
#include "courier/shell/mui_context.h"
#include "courier/shell/to_ipod_form.h"
#include "courier/shell/track_rows.h"
#include "courier/shell/transfer_items.h"
#include "courier/shell/transfer_rules.h"
#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/q_text.h"
#include "ui/temp_cursor.h"
#include "ui/timer.h"
#include "ui/virtual_tree_view.h"

namespace {

constexpr int kFormWidth = 800;
constexpr int kFormHeight = 560;
// How often DeviceLoadTimer2 looks at busyCount_, and so about the longest wait before the loading
// dialog opens.
constexpr int kDeviceLoadInterval = 100;  // ms
constexpr int kThumbnailSize = 80;        // the photo list's images
constexpr int kRowHeight = 18;
constexpr int kEditorMaxLength = 25;
constexpr int kToolButtonWidth = 75;
constexpr int kToolButtonHeight = 24;
constexpr int kTreeImageSize = 16;

constexpr const char16_t* kUnsupportedText =
    u"This operation is not supported in this version. Please check for new version.";
constexpr const char16_t* kLoadingText = u"Loading device, please wait.";
constexpr const char16_t* kRingtoneCopyText =
    u"Ringtones cannot be copied to another device. Export them to the PC with \"To PC\" instead.";
constexpr const char16_t* kBackupFolder = u"backup";
constexpr const char16_t* kBackupFileName = u"itunesdb";
constexpr const char16_t* kImportDeviceGoneText =
    u"The iPod was removed during the import: the conversion was stopped and nothing was imported.";
constexpr const char16_t* kPlaylistNoSpaceText = u"The playlist cannot be made: the iPod is full.";
// TrackVault tells only that a restore failed; it refuses any file that is not a whole database.
constexpr const char16_t* kRestoreRefusedText =
    u"Nothing was restored: %1 is not a backup of an iPod database, or the iPod could not take it.";
// The compiled help of the original is an HTML page here.
constexpr const char16_t* kHelpFile = u"help.html";
// One work file takes the exported thumbnails in turn. Each is read into a pixmap before the next
// export writes over it, and FormDestroy removes the file if an export ever succeeded.
constexpr const char16_t* kThumbnailFile = u"temp.bmp";

constexpr const char* kImportFilesTitle = "Select files to import";
constexpr const char16_t* kImportFolderTitle = u"Select folder to import";
constexpr const char16_t* kExportFolderTitle = u"Select folder to export";
constexpr const char* kDeleteFromDeviceText = "Are you sure to delete all the checked files in the device?";
constexpr const char* kDeleteFromPlaylistText = "Are you sure to delete all the checked files from Playlist?";
constexpr const char* kITunesRunningText =
    "iTunes is running, \nwe need to close it for importing the file(s) to iTunes...";
constexpr const char* kDeletePlaylistText = "Are you sure to delete the selected Playlist?";
// Asked before a backup of another device replaces the selected device's database.
constexpr const char* kRestoreOtherDeviceText =
    "This backup was made from another iPod. Restoring it replaces the song list of the selected "
    "iPod with that iPod's list. Restore it anyway?";
constexpr const char* kRenameFailedText = "Fail to rename Playlist '%1'";

// Where the tree draws a node's text within its row: one indent step per level and one for the
// expand button, then the node's picture, each followed by a small gap.
constexpr int kTreeIndentStep = 16;
// With kTreeIndentStep and kTreeImageSize this has to agree with how the tree view paints a row,
// or the rename editor opens beside the text it covers.
constexpr int kTreeGap = 2;

// The widths of the stored form's track list before any list was shown.
constexpr int kInitialColumnWidths[] = {90, 90, 72, 107, 107, 75};
// Runs parallel to kInitialColumnWidths. The constructor walks both with one index bounded by this
// array, so the two need the same length.
constexpr const char16_t* kInitialColumns[] = {u"Name", u"Time", u"Size", u"Artist", u"Album", u"Genre"};

using ui::Q;

QLabel* MakeLabel(QWidget* parent, int x, int y, int width, int height = kRowHeight,
                  const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, height);
  return label;
}

// A skinned button whose strip of states lies in the skins' folder of its form; without the
// strip it shows its name.
TssSkinButton* MakeButton(QWidget* parent, const QString& name, const QString& strip, const QString& caption,
                          int x, int y, int width, int height) {
  auto* button = new TssSkinButton(parent);
  button->setObjectName(name);
  button->SetName(caption);
  button->setGeometry(x, y, width, height);
  button->SetMask(true);
  button->SetDivNum(kSkinStripStates);
  button->LoadSkin(strip);
  return button;
}

// A menu item of its own caption that runs an action and follows its state.
void AddMenuItem(QMenu* menu, ui::TAction* action, const QString& caption = QString()) {
  // Without a caption of its own the menu takes the action's QAction itself, so text, state and
  // shortcut need no copying.
  if (caption.isEmpty()) {
    menu->addAction(action->Action());
    return;
  }
  QAction* item = menu->addAction(caption);
  QObject::connect(item, &QAction::triggered, action->Action(), [action] { action->Execute(); });
  // The item shows the action's shortcut; the key itself stays the action's, so the item's
  // copy only answers while its menu has the focus and never makes the key ambiguous.
  item->setShortcutContext(Qt::WidgetShortcut);
  // Copies the action's state into the separate item. It runs once now and again at each change,
  // so a shortcut or an enabled state set later still reaches the menu.
  auto sync = [item, action] {
    item->setShortcuts(action->Action()->shortcuts());
    item->setEnabled(action->Enabled());
    item->setVisible(action->Visible());
    item->setCheckable(action->Action()->isCheckable());
    item->setChecked(action->Checked());
  };
  // The item is the receiver, so Qt drops the connection when the item is deleted and sync cannot
  // run on a dead item.
  QObject::connect(action->Action(), &QAction::changed, item, sync);
  sync();
}

// The size of the image vector. TreeImages skips a device image index outside 0 to 35, and an
// index without a picture keeps a null pixmap.
constexpr int kTreeImageCount = 36;

// The device tree's images: list kinds 1 to 5 from the style's standard pictures, and at each
// device image index the model's picture from the skins, shrunk.
std::vector<QPixmap> TreeImages(QWidget* widget, const QString& skins) {
  std::vector<QPixmap> images(kTreeImageCount);
  const std::pair<std::uint32_t, QStyle::StandardPixmap> kinds[] = {
      {kIPodKindMusic, QStyle::SP_MediaVolume},
      {kIPodKindVideo, QStyle::SP_MediaPlay},
      {kIPodKindPhoto, QStyle::SP_DesktopIcon},
      {kIPodKindRingtone, QStyle::SP_MessageBoxInformation},
      {kIPodKindPlaylist, QStyle::SP_FileDialogDetailedView}};
  for (auto [kind, standard] : kinds)
    images[kind] = widget->style()->standardIcon(standard).pixmap(kTreeImageSize, kTreeImageSize);
  // Several model codes may share one image index. The first picture that loads wins, because a
  // filled place is skipped; the kind pictures set above are kept for the same reason.
  for (std::int32_t code = 0; code <= 35; ++code) {
    int index = DeviceImageIndex(code);
    if (index < 0 || index >= kTreeImageCount || !images[static_cast<std::size_t>(index)].isNull()) continue;
    QPixmap picture(skins + QString::fromStdU16String(DevicePictureName(code)));
    // A picture that is missing leaves the place empty, so a later code with the same index can
    // still fill it.
    if (!picture.isNull())
      images[static_cast<std::size_t>(index)] =
          picture.scaled(kTreeImageSize, kTreeImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return images;
}

// A missing or unreadable file gives a null pixmap, which callers either show as an empty label or
// test with isNull().
QPixmap LoadPicture(const QString& path) {
  QPixmap picture;
  if (QFile::exists(path)) picture.load(path);
  return picture;
}

}  // namespace

// Builds the window in an order that later steps depend on: the widgets first, then the actions
// that are attached to the buttons, then the menus that look up the actions, then the filter form,
// and after it the first view mode. The job and dialog hooks are set near the end and the timer
// starts after them, so a tick finds ShowDeviceLoadWait in place.
TTransferForm1::TTransferForm1(QWidget* owner) : ui::TForm(owner, Qt::Window) {
  setObjectName("TransferForm1");
  ssSkinForm1 = new TssSkinForm(this);
  resize(kFormWidth, kFormHeight);
  ssSkinForm1->LoadGlyph(FormSkinPath(QString()));
  // Labels stand on the dark face.
  QPalette labels = palette();
  labels.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  setPalette(labels);

  lblTitle = MakeLabel(this, 10, 6, 500);
  // A press on the title is a press on the skin, which moves the window.
  lblTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  // One name serves as object name and as skin file: "ssSBMin" loads
  // Forms/TTransferForm1.ssSBMin.bmp from the skins folder. Renaming a button here therefore also
  // changes the file it looks for.
  auto button = [this](const char* name, const char* caption, int x, int y, int w, int h) {
    return MakeButton(this, QString::fromLatin1(name), FormSkinPath(QString::fromLatin1(name)),
                      QString::fromLatin1(caption), x, y, w, h);
  };
  ssSBMin = button("ssSBMin", "_", kFormWidth - 40, 6, 15, 13);
  ssSBClose = button("ssSBClose", "x", kFormWidth - 22, 6, 15, 13);
  TntToolBar1 = new QToolBar(this);
  // Room for the five menu buttons that CreateMenus adds, 5 * 75 pixels, and 40 to spare, 415 in
  // all.
  TntToolBar1->setGeometry(10, 28, 5 * kToolButtonWidth + 40, kToolButtonHeight + 4);
  TntToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  TntToolBar1->setMovable(false);
  // Flat black captions over the stretched menu background.
  TntToolBar1->setStyleSheet(QStringLiteral(
      "QToolBar { border: none; spacing: 0px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
      "stop:0 #f6f6f6, stop:1 #d4d4d4); }"
      "QToolButton { color: black; }"
      "QToolButton::menu-indicator { image: none; }"));
  ssSBAdd = button("ssSBAdd", "Import", 10, 60, 80, 56);
  ssSBtoPC = button("ssSBtoPC", "To PC", 95, 60, 80, 56);
  ssSBITunes = button("ssSBITunes", "To Library", 180, 60, 80, 56);
  ssSBBrowse = button("ssSBBrowse", "Filter", 265, 60, 80, 56);

  TntTreeDevice = new ui::VirtualTreeView(this);
  TntTreeDevice->setGeometry(10, 125, 220, 400);
  ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  tree.Options().showCheckBoxes = false;
  tree.Options().multiSelect = false;
  tree.Options().rightClickSelect = true;
  tree.Options().showTreeLines = true;
  tree.AddColumn(QString(), 216);
  TntTreeDevice->SetHeaderHeight(0);
  InstallNodeDeletion(tree);
  InstallNodeText(tree);
  // A change made inside an update (a click) arrives without its node: the selection tells it.
  tree.OnChange = [this](ui::TVirtualStringTree* sender, ui::PVirtualNode node) {
    TntTreeDeviceChange(node ? node : ::SelectedNode(*sender));
  };
  tree.OnGetImageIndex = [this](ui::TVirtualStringTree*, ui::PVirtualNode node, ui::TVTImageKind kind, int,
                                bool&, int& index) {
    if (kind == ui::ikNormal || kind == ui::ikSelected) TntTreeDeviceGetImageIndex(node, index);
  };

  // Playlists are renamed in an editor of the window laid over the node, never in the tree's own.
  tree.OnEditing = [this](ui::TVirtualStringTree*, ui::PVirtualNode node, int, bool& allowed) {
    TntTreeDeviceEditing(node, allowed);
  };
  tree.OnDblClick = [this](void*) { TntTreeDeviceDblClick(); };
  // Qt delivers mouse presses of a scroll area to its viewport, so the filter is installed there
  // and not on the view.
  TntTreeDevice->viewport()->installEventFilter(this);
  // The editor stays where it was put, so a scroll of the tree commits it first.
  for (QScrollBar* bar : {TntTreeDevice->verticalScrollBar(), TntTreeDevice->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { CommitTreeEdit(); });

  EdtTree = new QLineEdit(this);
  EdtTree->setMaxLength(kEditorMaxLength);
  EdtTree->hide();
  // Through this filter the editor's keys and focus changes arrive in eventFilter, which starts,
  // commits or drops a rename.
  EdtTree->installEventFilter(this);

  // ImgStart, PanelState and TntListDetail fill the same rectangle. ApplyViewMode shows one of
  // them and hides the other two.
  ImgStart = MakeLabel(this, 240, 125, 550, 400);
  ImgStart->setAlignment(Qt::AlignCenter);

  PanelState = new QWidget(this);
  PanelState->setGeometry(240, 125, 550, 400);
  ImgDevice = MakeLabel(PanelState, 10, 10, 120, 180);
  ImgDevice->setAlignment(Qt::AlignCenter);
  // Pairs each caption with the address of the member that receives its value label, so the loop
  // can create both. The rows stand 24 apart, at 20, 44 and on to 140.
  struct Field {
    const char* caption;
    QLabel** label;
  };
  const Field fields[] = {{"Name:", &lblDevice},     {"Type:", &lblType},
                          {"Version:", &lblVersion}, {"Serial number:", &lblSerial},
                          {"Format:", &lblFormat},   {"Capacity:", &lblCapacity}};
  int y = 20;
  for (const Field& field : fields) {
    MakeLabel(PanelState, 150, y, 110, kRowHeight, QString::fromLatin1(field.caption));
    *field.label = MakeLabel(PanelState, 260, y, 280);
    y += 24;
  }
  // The five bars start with no width. ShowDeviceInfo later lays them end to end, starting from
  // the place of ImgAudio, so only that label's x, y and height count.
  ImgAudio = MakeLabel(PanelState, 50, 230, 0, 16);
  ImgVideo = MakeLabel(PanelState, 50, 230, 0, 16);
  ImgPhoto = MakeLabel(PanelState, 50, 230, 0, 16);
  ImgOthers = MakeLabel(PanelState, 50, 230, 0, 16);
  ImgAvailable = MakeLabel(PanelState, 50, 230, 0, 16);
  struct Legend {
    const char* caption;
    QLabel** label;
  };
  const Legend legends[] = {{"Total:", &lblTotal},   {"Audio:", &lblAudio},
                            {"Video:", &lblVideo},   {"Photo:", &lblPhoto},
                            {"Others:", &lblOthers}, {"Available Space:", &lblAvailable}};
  y = 260;
  for (const Legend& legend : legends) {
    MakeLabel(PanelState, 50, y, 120, kRowHeight, QString::fromLatin1(legend.caption));
    *legend.label = MakeLabel(PanelState, 170, y, 200);
    y += 20;
  }
  // Beside the figures, under the capacity bar.
  lblReadOnly = MakeLabel(PanelState, 380, 260, 160, 120);
  lblReadOnly->setObjectName(QStringLiteral("lblReadOnly"));
  lblReadOnly->setWordWrap(true);
  lblReadOnly->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblReadOnly->hide();

  TntListDetail = new ui::VirtualTreeView(this);
  TntListDetail->setGeometry(240, 125, 550, 400);
  ui::TVirtualStringTree& list = TntListDetail->Tree();
  list.Options().showCheckBoxes = true;
  list.Options().multiSelect = true;
  list.Options().fullRowSelect = true;
  list.Options().rightClickSelect = true;
  // These columns stand until RebuildTrackList sets those of a real list. A photo list brings no
  // columns, so these remain if photos are the first list shown.
  for (std::size_t i = 0; i < std::size(kInitialColumns); ++i)
    list.AddColumn(QString::fromUtf16(kInitialColumns[i]), kInitialColumnWidths[i]);
  // Has to come before the first fill, since it installs the handler that frees the rows.
  InstallTrackRows(list);
  // Selected rows are dragged onto the device tree. The list keeps the mouse while it drags, so
  // it asks the tree about the node under the mouse.
  list.Options().autoDrag = true;
  list.OnDragOver = [this](ui::TVirtualStringTree*, const void* source, ui::TShiftState, ui::TDragState,
                           QPoint point, ui::TDropMode, int&, bool& accept) {
    accept = TntTreeDeviceDragOver(source, TreeNodeUnderListPoint(point));
  };
  list.OnDragDrop = [this](ui::TVirtualStringTree*, const void* source, const QMimeData*, const QStringList&,
                           ui::TShiftState, QPoint point, int&,
                           ui::TDropMode) { TntTreeDeviceDragDrop(source, TreeNodeUnderListPoint(point)); };
  list.OnGetImageIndex = [this](ui::TVirtualStringTree*, ui::PVirtualNode node, ui::TVTImageKind kind,
                                int column, bool&, int& index) {
    // The image belongs to the first column alone; other columns and image kinds never start a
    // thumbnail export.
    if (column == 0 && (kind == ui::ikNormal || kind == ui::ikSelected))
      TntListDetailGetImageIndex(node, index);
  };

  lblStatus = MakeLabel(this, 10, kFormHeight - 28, kFormWidth - 20);

  DeviceLoadTimer2 = std::make_unique<ui::TTimer>();
  DeviceLoadTimer2->SetInterval(kDeviceLoadInterval);
  DeviceLoadTimer2->OnTimer = [this](ui::TTimer*) { DeviceLoadTimer2Timer(); };

  const std::pair<QWidget*, const char*> names[] = {
      {lblTitle, "lblTitle"},   {lblStatus, "lblStatus"},     {TntTreeDevice, "TntTreeDevice"},
      {ImgStart, "ImgStart"},   {PanelState, "PanelState"},   {TntListDetail, "TntListDetail"},
      {EdtTree, "EdtTree"},     {TntToolBar1, "TntToolBar1"}, {ssSBAdd, "ssSBAdd"},
      {ssSBtoPC, "ssSBtoPC"},   {ssSBITunes, "ssSBITunes"},   {ssSBBrowse, "ssSBBrowse"},
      {ssSBMin, "ssSBMin"},     {ssSBClose, "ssSBClose"},     {ImgDevice, "ImgDevice"},
      {lblDevice, "lblDevice"}, {lblType, "lblType"},         {lblVersion, "lblVersion"},
      {lblSerial, "lblSerial"}, {lblFormat, "lblFormat"},     {lblCapacity, "lblCapacity"},
      {lblTotal, "lblTotal"},   {lblAudio, "lblAudio"},       {lblVideo, "lblVideo"},
      {lblPhoto, "lblPhoto"},   {lblOthers, "lblOthers"},     {lblAvailable, "lblAvailable"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

  // Has to precede CreateMenus, which fetches its actions by name from the list made here, and to
  // follow the buttons, which get their actions at its end.
  CreateActions();
  CreateMenus();

  // The filter form exists from the start, hidden, and keeps its choice across selections.
  filterForm_ = new TFilterForm1(this);
  // From here on each completed choice of the filter comes back through OnFilterChanged.
  filterForm_->SetListener(this);
  filterForm_->show();
  filterForm_->hide();

  // The tree's change handler uses filterForm_ without a check, so this first mode is applied
  // after the filter form exists.
  viewMode_ = kViewNoDevice;
  ApplyViewMode();

  const MuiContext& environment = Environment();
  // Kept as a member because the destination and playlist choosers get the same images for their
  // own trees.
  treeImages_ = TreeImages(this, SkinPath(u""));
  TntTreeDevice->SetImages(treeImages_);
  lblTitle->setText(Q(environment.productTitle));
  setWindowTitle(Q(environment.productTitle));
  ImgAudio->setPixmap(LoadPicture(SkinPath(u"blue.png")));
  ImgVideo->setPixmap(LoadPicture(SkinPath(u"green.png")));
  ImgPhoto->setPixmap(LoadPicture(SkinPath(u"red.png")));
  ImgOthers->setPixmap(LoadPicture(SkinPath(u"yellow.png")));
  ImgAvailable->setPixmap(LoadPicture(SkinPath(u"white.png")));
  for (QLabel* bar : {ImgAudio, ImgVideo, ImgPhoto, ImgOthers, ImgAvailable}) bar->setScaledContents(true);
  ui::TBitmap start;
  if (start.LoadFromFile(SkinPath(u"start.bmp")))
    ImgStart->setPixmap(QPixmap::fromImage(start.ToImage()));
  else
    ImgStart->setText(Q(kNoDeviceText));

  // Phone and tablet editions show their own pictures on the two transfer buttons.
  const QString title = Q(environment.productTitle);
  // Replaces the strips of the two buttons and moves both down by 2 pixels. A title that names
  // neither product keeps the skins loaded when the buttons were made.
  auto reskin = [this](const std::u16string& add, const std::u16string& toPC) {
    ssSBAdd->LoadSkin(SkinPath(add));
    ssSBtoPC->LoadSkin(SkinPath(toPC));
    for (TssSkinButton* b : {ssSBAdd, ssSBtoPC}) b->move(b->x(), b->y() + 2);
  };
  if (title.contains(QStringLiteral("iPhone"), Qt::CaseSensitive)) reskin(u"pc2iphone.bmp", u"iphone2pc.bmp");
  if (title.contains(QStringLiteral("iPad"), Qt::CaseSensitive)) reskin(u"pc2ipad.bmp", u"ipad2pc.bmp");

  // This and the following members are replaceable hooks. The handlers reach dialogs and jobs
  // through them and check them for being set, so a caller can put its own functions in their
  // place without opening a window. This one gets the address of busyCount_, not its value, and
  // can watch the count fall while the dialog is open.
  ShowDeviceLoadWait = [](QWidget* owner, const std::int32_t* busyCount) {
    TDeviceLoadForm1 wait(owner, busyCount);
    wait.ShowModal();
  };
  RunJob = [this](const TransferJob& job) { return RunTransferJob(this, job); };
  RunConvertDialog = [](std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList,
                        bool videoAllowed) {
    return ShowConvertDialog(importList, cleanupList, videoAllowed);
  };
  RunRingtoneDialog = [](std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList) {
    return ShowRingtoneDialog(importList, cleanupList);
  };
  ITunesRunning = [] { return false; };
  DeviceLoadTimer2->SetEnabled(true);
  // The keyboard starts on the device tree, not on the first skin button (the caption's).
  TntTreeDevice->setFocus(Qt::OtherFocusReason);
}

// FormDestroy does its work once, so it may have run before the destructor calls it.
TTransferForm1::~TTransferForm1() { FormDestroy(); }

// Never fails: outside a running application it returns a context with empty texts, so callers can
// join paths without a null test. Those paths are then relative, such as "Skins/start.bmp".
const MuiContext& TTransferForm1::Environment() const {
  static const MuiContext empty;
  const MuiContext* environment = AppEnvironment();
  return environment ? *environment : empty;
}

QString TTransferForm1::SkinPath(const std::u16string& name) const {
  return Q(Environment().dataFolder + u"Skins/" + name);
}

// An empty component names the form's own background, Forms/TTransferForm1.bmp; "ssSBAdd" gives
// Forms/TTransferForm1.ssSBAdd.bmp.
QString TTransferForm1::FormSkinPath(const QString& component) const {
  QString name =
      QStringLiteral("Forms/TTransferForm1") + (component.isEmpty() ? QString() : "." + component) + ".bmp";
  return SkinPath(name.toStdU16String());
}

ui::TAction* TTransferForm1::action(const char* name) const {
  return actionList_->Find(QString::fromLatin1(name));
}

void TTransferForm1::UpdateActions() { actionList_->UpdateActions(); }

ui::PVirtualNode TTransferForm1::SelectedNode() const { return ::SelectedNode(TntTreeDevice->Tree()); }

IPodDevice* TTransferForm1::SelectedDevice() const { return NodeDevice(SelectedNode()); }

// With levelOneOnly the selected node itself has to be a list or playlist. Without it a selected
// device node can stand for its first category, which lets an import start from the device.
IPodContainer* TTransferForm1::SelectedContainer(bool levelOneOnly) const {
  return NodeContainer(TntTreeDevice->Tree(), SelectedNode(), levelOneOnly);
}

// Asks for the list's own hidden flag. isVisible() would also be false while the window itself is
// not shown yet.
bool TTransferForm1::ListVisible() const { return !TntListDetail->isHidden(); }

void TTransferForm1::SetStatus(const std::u16string& text) { lblStatus->setText(Q(text)); }

// Registers the window as listener before the first read, so a device that arrives in between
// still raises an event. The window does not own the medium, which has to outlive it or at least
// FormDestroy.
void TTransferForm1::SetMedium(IPodMedium* medium) {
  medium_ = medium;
  if (medium_) medium_->AddListener(this);
  RefreshDevices();
  // What the medium has to tell of itself (no phone can be seen), once the window shows.
  QTimer::singleShot(0, this, [this] {
    if (destroyed_ || !medium_ || !TakeDeviceMessage) return;
    const std::u16string message = TakeDeviceMessage(nullptr);
    if (!message.empty()) ShowInfoBox(message);
  });
}

// Rebuilds the device tree from the medium and restores the selection. Selecting a node at the end
// triggers TntTreeDeviceChange, which brings the view, the filter and the track list up to date,
// so callers need no refresh of their own. The editor is closed first because editNode_ points
// into the tree that is about to be replaced, and a rename still being typed is dropped.
void TTransferForm1::RefreshDevices() {
  HideTreeEditor();
  AbandonImportOfGoneDevice();
  // A device that stays listed keeps the selection (its database may just have been
  // restored): the next action must not go to another one. A device on its way out was
  // unselected by its removing event.
  IPodDevice* selected = SelectedDevice();
  std::uint32_t count = medium_ ? medium_->GetDeviceCount() : 0;
  ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  // Devices keep their backups and work files in this user's folder: the bundle may be read-only.
  if (count == 0 || FillDeviceTree(tree, medium_, Environment().WriteFolder(), this) == 0) {
    // No device, or none that gave a tree node: the start picture and the placeholder node take
    // over, and there is nothing to select.
    viewMode_ = kViewNoDevice;
    ApplyViewMode();
    return;
  }
  for (ui::PVirtualNode root = tree.GetFirst(); root; root = ui::TVirtualStringTree::GetNextSibling(root)) {
    IPodDevice* device = NodeDevice(root);
    // FillDeviceTree gets this window as a listener. Each device is noted once, however often the
    // tree is rebuilt.
    if (device &&
        std::find(listenedDevices_.begin(), listenedDevices_.end(), device) == listenedDevices_.end())
      listenedDevices_.push_back(device);
  }
  // The first device is the fallback. With devices A and B and B selected before, the loop ends
  // with B's new node; if B is gone, A is selected.
  ui::PVirtualNode keep = tree.GetFirst();
  for (ui::PVirtualNode root = tree.GetFirst(); root && selected;
       root = ui::TVirtualStringTree::GetNextSibling(root))
    if (NodeDevice(root) == selected) keep = root;
  SelectNode(tree, keep);
}

// Runs on each refresh and matters while ActAddFileExecute has an import dialog open, which is
// when importDevice_ is set. If that device is no longer listed by the medium, the flag is raised
// for the waiting handler and the dialog is told to stop. The flag also keeps a second refresh
// from telling it again.
void TTransferForm1::AbandonImportOfGoneDevice() {
  if (!importDevice_ || importDeviceGone_) return;
  const std::uint32_t count = medium_ ? medium_->GetDeviceCount() : 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (medium_->GetDevice(i) == importDevice_) return;
  // The import dialog's files have nowhere to go: its conversion stops and it closes.
  importDeviceGone_ = true;
  // The dialog runs inside the hook and no pointer to it is kept, so it is looked up among the
  // application's top-level windows.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = dynamic_cast<MediaListForm*>(window)) dialog->Abandon();
}

// Keeps busyCount_ in step with loading devices and the tree in step with present ones. Two Adding
// events followed by one Added leave a count of 1, so the loading dialog has reason to stay.
// Events that arrive after FormDestroy are ignored, as are kinds not listed here.
void TTransferForm1::OnDeviceEvent(std::int8_t kind, void*) {
  if (destroyed_) return;
  switch (kind) {
    case kIPodEventAdding:
      ++busyCount_;
      break;
    case kIPodEventAdded:
      // An Added event without an Adding before it must not take the count below zero, or the next
      // device would load without the wait dialog.
      if (busyCount_ > 0) --busyCount_;
      RefreshDevices();
      // What a device that arrived has to tell (a phone's earlier change it could not settle)
      // is shown once the event is over, outside the event's own handling.
      QTimer::singleShot(0, this, [this] {
        if (destroyed_ || !medium_) return;
        for (std::uint32_t i = 0; i < medium_->GetDeviceCount(); ++i)
          ShowDeviceMessage(medium_->GetDevice(i));
      });
      break;
    case kIPodEventRemoving:
      // The device is still listed at this point. With the selection gone, no action works on it,
      // and the refresh after its removal does not look for it again.
      TntTreeDevice->Tree().ClearSelection();
      break;
    case kIPodEventRemoved:
    case kIPodEventChanged:
      RefreshDevices();
      break;
    default:
      break;
  }
}

// The texts are copied into members, since the pointers are the caller's. Null counts as empty,
// which means no filter.
void TTransferForm1::OnFilterChanged(const char16_t* genre, const char16_t* artist, const char16_t* album) {
  genreFilter_ = QString::fromUtf16(genre ? genre : u"");
  artistFilter_ = QString::fromUtf16(artist ? artist : u"");
  albumFilter_ = QString::fromUtf16(album ? album : u"");
  RebuildTrackList();
}

// Makes the widgets agree with viewMode_. Callers set the member first; nothing here decides which
// mode is right.
void TTransferForm1::ApplyViewMode() {
  switch (viewMode_) {
    case kViewNoDevice:
      ImgStart->show();
      PanelState->hide();
      TntListDetail->hide();
      SetStatus(kNoDeviceText);
      ShowNoDeviceNode(TntTreeDevice->Tree());
      break;
    case kViewDeviceInfo:
      ImgStart->hide();
      TntListDetail->hide();
      PanelState->show();
      ShowDeviceInfo();
      break;
    case kViewTrackList:
      ImgStart->hide();
      PanelState->hide();
      TntListDetail->show();
      // Rows hold indexes into this image list, so emptying it is sound only because new rows
      // follow: TntTreeDeviceChange sets the filter's source right after the mode, and the rebuilt
      // rows start without an image.
      imageListDetail_.clear();
      TntListDetail->SetImages({});
      break;
  }
}

// The hub of the window: whatever selects a node ends here, and the actions that change tracks
// call it directly to have the node read again. It does nothing for a null node, so callers can
// pass SelectedNode() unchecked.
void TTransferForm1::TntTreeDeviceChange(ui::PVirtualNode node) {
  if (!node || destroyed_) return;
  ViewMode wanted;
  // The mode is applied when it differs. Going from one playlist to another keeps the list view
  // and the thumbnails collected so far.
  if (WantedViewMode(TntTreeDevice->Tree(), node, wanted) && wanted != viewMode_) {
    viewMode_ = wanted;
    ApplyViewMode();
  }
  // With a container the filter reads the tracks and answers through OnFilterChanged, which fills
  // the list before this call returns. Without one it empties its lists and tells nobody, so the
  // track list is left alone.
  filterForm_->SetSource(NodeDevice(node), NodeContainer(TntTreeDevice->Tree(), node, true));
  ShowDeviceInfo();
}

// Fills the panel and the status line for a selected device node. For a node below a device it
// returns at once, which keeps the file count that RebuildTrackList has just put into the status
// line.
void TTransferForm1::ShowDeviceInfo() {
  ui::PVirtualNode node = SelectedNode();
  if (!node || TntTreeDevice->Tree().GetNodeLevel(node) != 0) return;
  DeviceInfoTexts texts;
  if (!ReadDeviceInfoTexts(NodeDevice(node), texts)) return;
  SetStatus(texts.status);
  lblDevice->setText(Q(texts.device));
  lblType->setText(Q(texts.type));
  lblVersion->setText(Q(texts.version));
  lblSerial->setText(Q(texts.serial));
  lblFormat->setText(Q(texts.format));
  lblCapacity->setText(Q(texts.capacity));
  lblTotal->setText(Q(texts.total));
  lblAudio->setText(Q(texts.audio));
  lblVideo->setText(Q(texts.video));
  lblPhoto->setText(Q(texts.photo));
  lblOthers->setText(Q(texts.others));
  lblAvailable->setText(Q(texts.available));
  lblReadOnly->setText(Q(texts.readOnlyReason));
  lblReadOnly->setVisible(!texts.readOnlyReason.empty());
  // Without a picture name, or with a file that does not load, the picture shown before stays.
  if (!texts.picture.empty()) {
    QPixmap picture = LoadPicture(SkinPath(texts.picture));
    if (!picture.isNull()) {
      devicePicture_ = picture;
      ImgDevice->setPixmap(devicePicture_);
    }
  }
  // Lays the bars end to end. With ImgAudio at 50 and segments of 100 and 30, audio covers 50 to
  // 150 and video starts at 150 and ends at 180. A segment of 0 leaves a bar without width and
  // moves nothing.
  int x = ImgAudio->x();
  QLabel* bars[] = {ImgAudio, ImgVideo, ImgPhoto, ImgOthers, ImgAvailable};
  for (std::size_t i = 0; i < std::size(bars); ++i) {
    bars[i]->setGeometry(x, ImgAudio->y(), texts.segments[i], ImgAudio->height());
    x += texts.segments[i];
  }
}

// Refills the track list for the selected level 1 node with the filter texts last received. It
// works from the selection and not from an argument, so a late call after the selection moved to a
// device does nothing.
void TTransferForm1::RebuildTrackList() {
  ui::PVirtualNode node = SelectedNode();
  if (!node || TntTreeDevice->Tree().GetNodeLevel(node) != 1 || !NodeDevice(node)) return;
  IPodContainer* container = NodeContainer(TntTreeDevice->Tree(), node, true);
  if (!container) return;
  ui::TVirtualStringTree& list = TntListDetail->Tree();
  TrackColumnSet set = TrackColumnsForKind(container->GetKind());
  // The columns are replaced on each rebuild because music and ringtone lists have different sets.
  // Photos bring no set, and the old columns stay for the next ordinary list.
  if (!set.iconView) {
    list.Columns().clear();
    for (const TrackColumn& column : set.columns)
      list.AddColumn(QString::fromUtf16(column.caption), column.width);
  }
  // Photos show their thumbnails in cells, each above its check box and title.
  if (!set.iconView) TntListDetail->SetNodeHeight(kRowHeight);
  // The view is switched when it is not yet in the wanted form. Cells of 100 by 106 leave room
  // around an 80 pixel thumbnail for the check box and title.
  if (set.iconView != TntListDetail->IconView())
    TntListDetail->SetIconView(set.iconView, QSize(kThumbnailSize + 20, kThumbnailSize + 26));
  TrackFilter filter{genreFilter_.toStdU16String(), artistFilter_.toStdU16String(),
                     albumFilter_.toStdU16String()};
  // The count is that of the whole container, so the status line does not shrink when a filter
  // hides rows.
  std::uint32_t count = FillTrackList(list, container, filter);
  SetStatus(u"Files count(" + platform::Utf8ToUtf16(std::to_string(count)) + u")");
}

// With report false it is a plain test for the Update handlers, which run often and must not
// overwrite the status line. Execute handlers pass true to tell the user why nothing happens.
bool TTransferForm1::CheckDeviceSupported(IPodDevice* device, bool report) {
  if (DeviceSupported(device)) return true;
  if (report) SetStatus(kUnsupportedText);
  return false;
}

void TTransferForm1::TntTreeDeviceGetImageIndex(ui::PVirtualNode node, int& imageIndex) {
  DeviceTreeImageIndex(TntTreeDevice->Tree(), node, imageIndex);
}

// Loads thumbnails lazily: a photo is exported when the list first asks for its image, so opening
// a large album does not read them all at once. After a failed export or load, row->image stays -1
// and the next request tries again.
void TTransferForm1::TntListDetailGetImageIndex(ui::PVirtualNode node, int& imageIndex) {
  TrackRow* row = RowOf(node);
  if (!row) return;
  if (row->image < 0) {
    IPodContainer* container = SelectedContainer(true);
    if (container && container->GetKind() == kIPodKindPhoto) {
      std::u16string path = Environment().WriteFolder() + kThumbnailFile;
      // An answer of 0 is success here. The flag set below is what lets FormDestroy know that
      // there is a file to remove.
      if (container->ExportThumbnail(path.c_str(), "bmp", kThumbnailSize, kThumbnailSize, row->key) == 0) {
        wroteThumbnailFile_ = true;
        ui::TBitmap thumbnail;
        if (thumbnail.LoadFromFile(Q(path))) {
          imageListDetail_.push_back(QPixmap::fromImage(thumbnail.ToImage()));
          // The new pixmap is the last one, so the third thumbnail gets index 2. Earlier rows keep
          // theirs, because pixmaps are only appended while the list view stays.
          row->image = static_cast<int>(imageListDetail_.size()) - 1;
          TntListDetail->SetImages(imageListDetail_);
        }
      }
    }
  }
  imageIndex = row->image;
}

// Opens the wait dialog while devices are loading. The timer is off for that time because the
// modal dialog runs its own event loop, in which another tick would open a second dialog over the
// first.
void TTransferForm1::DeviceLoadTimer2Timer() {
  if (busyCount_ <= 0) return;
  DeviceLoadTimer2->SetEnabled(false);
  SetStatus(kLoadingText);
  if (ShowDeviceLoadWait) ShowDeviceLoadWait(this, &busyCount_);
  DeviceLoadTimer2->SetEnabled(true);
}

// Keeps the filter form beside the window while the window is dragged, also when it is hidden.
void TTransferForm1::moveEvent(QMoveEvent* event) {
  ui::TForm::moveEvent(event);
  DockFilterForm();
}

// A plain Escape ends here and never reaches the base form; with a modifier it is passed on like
// other keys. The rename editor sees its own Escape earlier, in eventFilter.
void TTransferForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  ui::TForm::keyPressEvent(event);
}

// Move events can arrive while the constructor is still running, before the filter form exists.
// Without a screen the area is empty, and FilterDockPlace then returns the place right of the
// window unchanged.
void TTransferForm1::DockFilterForm() {
  if (!filterForm_) return;
  const QScreen* screen = this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  filterForm_->move(FilterDockPlace(frameGeometry(), filterForm_->frameGeometry().size(), area));
}

// Cuts the connections that lead back into this object before its parts go away: the timer, the
// device and medium events, the tree's handler and the editor's filters. destroyed_ is set first,
// so an event that comes in during the tear-down finds the window closed.
void TTransferForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  DeviceLoadTimer2->SetEnabled(false);
  if (medium_) {
    for (std::uint32_t i = 0, n = medium_->GetDeviceCount(); i < n; ++i)
      if (IPodDevice* device = medium_->GetDevice(i)) device->RemoveListener(this);
    for (IPodDevice* device : listenedDevices_) device->RemoveListener(this);
    medium_->RemoveListener(this);
  }
  // The thumbnail work file is ours: it goes with the window.
  if (wroteThumbnailFile_) QFile::remove(Q(Environment().WriteFolder() + kThumbnailFile));
  // The tree is a child widget and outlives this object's own members. Clearing the handler keeps
  // a selection change during its destruction from calling into a half-destroyed window.
  TntTreeDevice->Tree().OnChange = nullptr;
  // The editor and the scroll bars go with the children, after this object's own parts.
  HideTreeEditor();
  EdtTree->removeEventFilter(this);
  TntTreeDevice->viewport()->removeEventFilter(this);
  for (QScrollBar* bar : {TntTreeDevice->verticalScrollBar(), TntTreeDevice->horizontalScrollBar()})
    bar->disconnect(this);
}

// Creates the actions with two handlers each where they are needed: OnUpdate sets the enabled
// state from the current selection and check marks, OnExecute does the work. Buttons and menus
// refer to the actions by name, so one Update serves each place where an action appears. State can
// change between an Update and the click, so the Execute handlers test their device and container
// again.
void TTransferForm1::CreateActions() {
  actionList_ = std::make_unique<ui::TActionList>(this);
  auto add = [this](const char* name, const char* caption, const QKeySequence& shortcut = {}) {
    ui::TAction* action = actionList_->Add(QString::fromLatin1(name));
    action->SetCaption(QString::fromLatin1(caption));
    if (!shortcut.isEmpty()) action->SetShortCut(shortcut);
    return action;
  };

  ui::TAction* addFile = add("ActAddFile", "Import Files");
  addFile->SetHint(QStringLiteral("Add a audio or video to iPod"));
  addFile->OnExecute = [this](ui::TAction*) { ActAddFileExecute(); };
  // Shared by the file and the folder import, so both are offered for the same targets.
  auto importUpdate = [this](ui::TAction* a) {
    a->SetEnabled(CanImportInto(SelectedDevice(), SelectedContainer(true)));
  };
  addFile->OnUpdate = importUpdate;
  ui::TAction* addFolder = add("ActAddFolder", "Import Folder");
  addFolder->SetHint(QStringLiteral("add some file to iPod from a folder"));
  // The menus use this action without a caption of their own, so hiding it here hides its entries
  // there as well.
  addFolder->SetVisible(false);
  addFolder->OnExecute = [this](ui::TAction*) { ActAddFolderExecute(); };
  addFolder->OnUpdate = importUpdate;
  ui::TAction* toPC = add("ActToPC", "To PC");
  toPC->OnExecute = [this](ui::TAction*) { ActToPCExecute(); };
  toPC->OnUpdate = [this](ui::TAction* a) { a->SetEnabled(AnyRowChecked()); };
  ui::TAction* toiPod = add("ActToiPod", "To iPod", QKeySequence(Qt::Key_F8));
  toiPod->OnExecute = [this](ui::TAction*) { ActToiPodExecute(); };
  toiPod->OnUpdate = [this](ui::TAction* a) {
    // Copying needs a second device as destination, hence more than one.
    a->SetEnabled(medium_ && medium_->GetDeviceCount() > 1 && AnyRowChecked());
  };
  ui::TAction* deleteTrack = add("ActDeleteTrack", "Delete Track", QKeySequence(Qt::CTRL | Qt::Key_D));
  deleteTrack->OnExecute = [this](ui::TAction*) { ActDeleteTrackExecute(); };
  deleteTrack->OnUpdate = [this](ui::TAction* a) {
    a->SetEnabled(AnyRowChecked() && CanImportInto(SelectedDevice(), SelectedContainer(true)));
  };
  ui::TAction* iTunes = add("ActITunes", "Export to iTunes");
  iTunes->OnExecute = [this](ui::TAction*) { ActITunesExecute(); };
  iTunes->OnUpdate = [this](ui::TAction* a) {
    a->SetEnabled(AnyRowChecked() && ExportsToITunes(SelectedContainer(true)));
  };

  ui::TAction* newPl = add("ActNewPl", "New Playlist", QKeySequence(Qt::Key_F3));
  newPl->OnExecute = [this](ui::TAction*) { ActNewPlExecute(); };
  newPl->OnUpdate = [this](ui::TAction* a) { a->SetEnabled(CheckDeviceSupported(SelectedDevice(), false)); };
  // Renaming and deleting need a selected playlist node on a supported device. The test passes
  // false, so it leaves the status line alone.
  auto playlistUpdate = [this](ui::TAction* a) {
    a->SetEnabled(IsPlaylistNode(TntTreeDevice->Tree(), SelectedNode()) &&
                  CheckDeviceSupported(SelectedDevice(), false));
  };
  ui::TAction* renamePl = add("ActRenamePl", "Rename Playlist", QKeySequence(Qt::Key_F2));
  renamePl->OnExecute = [this](ui::TAction*) { ActRenamePlExecute(); };
  renamePl->OnUpdate = playlistUpdate;
  ui::TAction* deletePl = add("ActDeletePl", "Delete Playlist", QKeySequence(Qt::Key_F12));
  deletePl->OnExecute = [this](ui::TAction*) { ActDeletePlExecute(); };
  deletePl->OnUpdate = playlistUpdate;
  ui::TAction* addToPlaylist = add("ActAddtoPlaylist", "Add to Playlist");
  addToPlaylist->OnExecute = [this](ui::TAction*) { ActAddtoPlaylistExecute(); };
  addToPlaylist->OnUpdate = [this](ui::TAction* a) {
    a->SetEnabled(AnyRowChecked() && CanAddToPlaylist(SelectedDevice(), SelectedContainer(true)));
  };

  add("ActShowFilter", "Show Filter", QKeySequence(Qt::Key_F9))->OnExecute = [this](ui::TAction*) {
    ActShowFilterExecute();
  };

  struct CheckAction {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    bool check;
    bool selectedOnly;
  };
  // Four actions from two switches: whether to check or uncheck, and whether to take the selected
  // rows or the whole list.
  const CheckAction checks[] = {
      {"ActCheckAll", "Check All", QKeySequence(Qt::CTRL | Qt::Key_A), true, false},
      {"ActUncheckAll", "Uncheck All", QKeySequence(Qt::CTRL | Qt::Key_U), false, false},
      {"ActCheckSel", "Check Select", QKeySequence(Qt::CTRL | Qt::Key_S), true, true},
      {"ActUncheckSel", "Uncheck Select", QKeySequence(Qt::CTRL | Qt::Key_K), false, true},
  };
  for (const CheckAction& c : checks) {
    ui::TAction* action = add(c.name, c.caption, c.shortcut);
    // Copied to locals because the handlers run long after the checks array is gone; the lambdas
    // capture these values and no reference to the entry.
    bool check = c.check, selectedOnly = c.selectedOnly;
    action->OnExecute = [this, check, selectedOnly](ui::TAction*) {
      SetAllChecks(TntListDetail->Tree(), check, selectedOnly);
    };
    action->OnUpdate = [this, check, selectedOnly](ui::TAction* a) {
      CheckSummary summary = SummarizeChecks(TntListDetail->Tree());
      // An action is offered when it would change something. With three rows of which one is
      // checked, both Check All and Uncheck All are enabled; once all three are checked, Check All
      // is disabled.
      bool some = selectedOnly ? (check ? summary.anySelectedUnchecked : summary.anySelectedChecked)
                               : (check ? summary.anyUnchecked : summary.anyChecked);
      a->SetEnabled(ListVisible() && some);
    };
  }

  ui::TAction* backup = add("ActBackupItunesDB", "Backup ItunesDB", QKeySequence(Qt::CTRL | Qt::Key_B));
  backup->OnExecute = [this](ui::TAction*) { ActBackupItunesDBExecute(); };
  backup->OnUpdate = [this](ui::TAction* a) { a->SetEnabled(SelectedDevice() != nullptr); };
  ui::TAction* restore = add("ActRestoreItunesDB", "Restore ItunesDB", QKeySequence(Qt::CTRL | Qt::Key_R));
  restore->OnExecute = [this](ui::TAction*) { ActRestoreItunesDBExecute(); };
  restore->OnUpdate = [this](ui::TAction* a) {
    a->SetEnabled(CheckDeviceSupported(SelectedDevice(), false));
  };
  ui::TAction* autoBackup = add("ActSetAutoBackup", "Is auto backup", QKeySequence(Qt::CTRL | Qt::Key_I));
  autoBackup->SetChecked(true);
  autoBackup->OnExecute = [this](ui::TAction* a) { ActSetAutoBackupExecute(a); };
  autoBackup->OnUpdate = [this](ui::TAction* a) {
    IPodDevice* device = SelectedDevice();
    a->SetEnabled(device != nullptr);
    // The tick follows the device, so it changes with the selection. Without a device the last
    // tick stays on the disabled action.
    if (device) a->SetChecked(device->GetAutoBackup() != 0);
  };

  add("ActHelp", "ActHelp", QKeySequence(Qt::Key_F1))->OnExecute = [this](ui::TAction*) { ActHelpExecute(); };
  add("ActHome", "ActHome", QKeySequence(Qt::Key_F10))->OnExecute = [this](ui::TAction*) {
    ActHomeExecute();
  };
  add("ActAbout", "ActAbout", QKeySequence(Qt::Key_F11))->OnExecute = [this](ui::TAction*) {
    ActAboutExecute();
  };
  add("ActMinimize", "Minimize")->OnExecute = [](ui::TAction*) { ui::Application::Minimize(); };
  add("ActClose", "Close")->OnExecute = [this](ui::TAction*) { close(); };

  // Ties the skin buttons to the actions, which then supply what a click does and whether the
  // button is enabled.
  ssSBAdd->SetAction(action("ActAddFile"));
  ssSBtoPC->SetAction(action("ActToPC"));
  ssSBITunes->SetAction(action("ActITunes"));
  ssSBBrowse->SetAction(action("ActShowFilter"));
  ssSBMin->SetAction(action("ActMinimize"));
  ssSBClose->SetAction(action("ActClose"));
  // The buttons' own hints, which differ from their actions'.
  ssSBAdd->setToolTip(QStringLiteral("Add an audio or video to device"));
  ssSBtoPC->setToolTip(QStringLiteral("Import files from device to computer"));
  ssSBITunes->setToolTip(QStringLiteral("Import files to iTunes"));
  ssSBBrowse->setToolTip(QStringLiteral("Display information of catagories"));
}

// Builds the five menus of the tool bar and the two context menus from the named actions. An entry
// that needs wording other than its action's passes a caption, which makes AddMenuItem create a
// separate item that follows the action.
void TTransferForm1::CreateMenus() {
  auto menu = [this](const char* title) {
    auto* popup = new QMenu(this);
    auto* button = new QToolButton(TntToolBar1);
    button->setText(QString::fromLatin1(title));
    button->setMenu(popup);
    // The menu opens on the press itself, as in a menu bar, without a separate click action on the
    // button.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
    TntToolBar1->addWidget(button);
    // The button is handed back with its menu because the Tools shortcut has to open the menu
    // through its button.
    return std::pair{popup, button};
  };
  auto [file, fileButton] = menu("   File   ");
  AddMenuItem(file, action("ActAddFile"));
  AddMenuItem(file, action("ActAddFolder"));
  file->addSeparator();
  AddMenuItem(file, action("ActClose"), QStringLiteral("Exit"));

  auto [edit, editButton] = menu("   Edit   ");
  AddMenuItem(edit, action("ActCheckAll"));
  AddMenuItem(edit, action("ActUncheckAll"));
  edit->addSeparator();
  AddMenuItem(edit, action("ActCheckSel"), QStringLiteral("Check Selected"));
  AddMenuItem(edit, action("ActUncheckSel"), QStringLiteral("Uncheck Selected"));
  edit->addSeparator();
  AddMenuItem(edit, action("ActDeleteTrack"), QStringLiteral("Delete Files"));

  auto [actions, actionsButton] = menu("   Actions   ");
  AddMenuItem(actions, action("ActToPC"), QStringLiteral("Export to PC"));
  AddMenuItem(actions, action("ActITunes"));
  actions->addSeparator();
  AddMenuItem(actions, action("ActNewPl"));
  AddMenuItem(actions, action("ActRenamePl"));
  AddMenuItem(actions, action("ActDeletePl"));

  auto [tools, toolsButton] = menu("   Tools   ");
  AddMenuItem(tools, action("ActShowFilter"), QStringLiteral("File Filter"));
  tools->addSeparator();
  AddMenuItem(tools, action("ActSetAutoBackup"), QStringLiteral("Auto Backup ItunesDB"));
  tools->addSeparator();
  AddMenuItem(tools, action("ActBackupItunesDB"));
  AddMenuItem(tools, action("ActRestoreItunesDB"));
  // A key for the Tools menu as a whole. Adding the action to the window makes the shortcut work
  // wherever the focus is within it, and the trigger opens the menu below its button.
  auto* toolsShortcut = new QAction(this);
  toolsShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  addAction(toolsShortcut);
  connect(toolsShortcut, &QAction::triggered, toolsButton, &QToolButton::showMenu);

  auto [help, helpButton] = menu("   Help   ");
  AddMenuItem(help, action("ActHelp"), QStringLiteral("Help"));
  AddMenuItem(help, action("ActHome"), QStringLiteral("Home Page"));
  help->addSeparator();
  AddMenuItem(help, action("ActAbout"), QStringLiteral("About"));

  // Menus run their actions' Update handlers as they open, so what they show is current.
  for (QMenu* m : {file, edit, actions, tools, help})
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

  TntPopupMenu1 = new QMenu(this);
  AddMenuItem(TntPopupMenu1, action("ActAddFile"));
  AddMenuItem(TntPopupMenu1, action("ActAddFolder"));
  // The tree's context menu offers imports alone; the track list gets the longer one below.
  TntTreeDevice->Tree().SetPopupMenu(TntPopupMenu1);

  TntPopupMenu2 = new QMenu(this);
  AddMenuItem(TntPopupMenu2, action("ActAddFile"));
  AddMenuItem(TntPopupMenu2, action("ActToPC"), QStringLiteral("Export to PC"));
  AddMenuItem(TntPopupMenu2, action("ActITunes"));
  TntPopupMenu2->addSeparator();
  AddMenuItem(TntPopupMenu2, action("ActCheckAll"));
  AddMenuItem(TntPopupMenu2, action("ActUncheckAll"));
  TntPopupMenu2->addSeparator();
  AddMenuItem(TntPopupMenu2, action("ActCheckSel"), QStringLiteral("Check Selected"));
  AddMenuItem(TntPopupMenu2, action("ActUncheckSel"), QStringLiteral("Uncheck Selected"));
  TntPopupMenu2->addSeparator();
  AddMenuItem(TntPopupMenu2, action("ActAddtoPlaylist"), QStringLiteral("Add to Playlist"));
  TntPopupMenu2->addSeparator();
  AddMenuItem(TntPopupMenu2, action("ActDeleteTrack"), QStringLiteral("Delete Files"));
  TntListDetail->Tree().SetPopupMenu(TntPopupMenu2);
  for (QMenu* m : {TntPopupMenu1, TntPopupMenu2})
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

// Toggles the form by its own hidden flag, then docks it, since the place depends on where the
// main window is now.
void TTransferForm1::ActShowFilterExecute() {
  filterForm_->setVisible(filterForm_->isHidden());
  DockFilterForm();
}

// Creates the folder before naming it, so a file dialog that starts there finds it on the first
// use.
QString TTransferForm1::BackupFolder() const {
  // The user's own backups, beside the rest of what this product writes for the user.
  const std::u16string folder = Environment().WriteFolder() + kBackupFolder;
  platform::MakeFolderPath(platform::Utf16ToUtf8(folder));
  return Q(folder);
}

// Chooses where a folder dialog opens. No container counts as kind 0 and, like music, ringtones
// and playlists, leads to the music folder.
ui::FileDialogStart TTransferForm1::FolderStartFor(IPodContainer* container) {
  const std::uint32_t kind = container ? container->GetKind() : 0;
  if (kind == kIPodKindPhoto) return ui::FileDialogStart::Pictures;
  if (kind == kIPodKindVideo) return ui::FileDialogStart::Videos;
  return ui::FileDialogStart::Music;
}

void TTransferForm1::ActBackupItunesDBExecute() {
  IPodDevice* device = SelectedDevice();
  if (!device) return;
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogKind::Save;
  request.owner = this;
  request.title = QStringLiteral("Input a filename to backup");
  request.folder = BackupFolder();
  // Backup and restore use the same key, so one dialog opens where the other was last used.
  request.rememberAs = QStringLiteral("backup");
  request.fileName = Q(kBackupFileName);
  ui::FileDialogResult result = ui::RunFileDialog(request);
  // A cancelled dialog and an accepted one without a usable name both end here without a message.
  if (!result.accepted || result.files.isEmpty() || result.files.first().isEmpty()) return;
  device->BackupDatabase(result.files.first().toStdU16String().c_str());
}

// Replaces the database of the selected device by a chosen file. The device is checked before the
// dialog opens, and a question is asked in between when the file came from another device. There
// is no refresh here: the tree is rebuilt when the device reports a change through OnDeviceEvent.
void TTransferForm1::ActRestoreItunesDBExecute() {
  IPodDevice* device = SelectedDevice();
  if (!device || !CheckDeviceSupported(device, true)) return;
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogKind::Open;
  request.owner = this;
  request.title = QStringLiteral("Select a file to Restore");
  request.folder = BackupFolder();
  request.rememberAs = QStringLiteral("backup");
  request.fileName = Q(kBackupFileName);
  ui::FileDialogResult result = ui::RunFileDialog(request);
  if (!result.accepted || result.files.isEmpty() || result.files.first().isEmpty()) return;
  const std::u16string path = result.files.first().toStdU16String();
  // Just this one answer asks the user; with any other the restore goes on and RestoreDatabase
  // decides whether the file is acceptable.
  if (device->CheckBackupOrigin(path.c_str()) == kIPodBackupOfOtherDevice &&
      ui::MessageBox(QString::fromLatin1(kRestoreOtherDeviceText), QString(), ui::MB_YESNO, this) !=
          ui::IDYES)
    return;
  if (!device->RestoreDatabase(path.c_str()))
    ui::MessageBox(QString::fromUtf16(kRestoreRefusedText).arg(result.files.first()), QString(),
                   ui::MB_OK | ui::MB_ICONERROR, this);
}

void TTransferForm1::ActSetAutoBackupExecute(ui::TAction* sender) {
  IPodDevice* device = SelectedDevice();
  if (!device) return;
  // The action's Update ran just before and showed the device's state: the user's choice is
  // its opposite.
  bool on = !sender->Checked();
  sender->SetChecked(on);
  device->SetAutoBackup(on ? 1 : 0);
}

void TTransferForm1::ActHelpExecute() { OpenOnDesktop(this, Environment().dataFolder + kHelpFile); }

void TTransferForm1::ActHomeExecute() { OpenOnDesktop(this, Environment().homePage); }

void TTransferForm1::ActAboutExecute() {
  TAbout about(this, Environment());
  about.ShowModal();
}

// A hidden list counts as unchecked. Its rows may still be there from the list shown before, and
// they must not enable actions while the device panel is open.
bool TTransferForm1::AnyRowChecked() const {
  return ListVisible() && SummarizeChecks(TntListDetail->Tree()).anyChecked;
}

// Without a hook nothing is transferred and the result is 0, which RunAddFiles reads as nothing
// done.
std::int32_t TTransferForm1::Run(const TransferJob& job) { return RunJob ? RunJob(job) : 0; }

void TTransferForm1::ShowInfoBox(const std::u16string& text) {
  ui::MessageBox(Q(text), QString(), ui::MB_OK, this);
}

// Takes the device's pending message and shows it when there is one. An empty text means that
// there is nothing to tell, so calling this after each job costs no box.
void TTransferForm1::ShowDeviceMessage(IPodDevice* device) {
  if (!device || !TakeDeviceMessage) return;
  const std::u16string message = TakeDeviceMessage(device);
  if (!message.empty()) ShowInfoBox(message);
}

// Runs an import and brings the window up to date: first what the device has to say, then the
// selected node once more, so the filter reads the tracks again with the new ones among them.
// Returns true when at least one item was done.
bool TTransferForm1::RunAddFiles(const ProgressTaskList& items, IPodDevice* device,
                                 IPodContainer* container) {
  TransferJob job;
  job.task = DoProgress::kAddFiles;
  job.device = device;
  job.container = container;
  job.items = items;
  std::int32_t done = Run(job);
  ShowDeviceMessage(device);
  TntTreeDeviceChange(SelectedNode());
  return done > 0;
}

// Imports files in one of three ways. Photos come straight from a file dialog and are matched
// against the container; ringtones and other media go through a dialog that converts files and
// fills two lists, one to import and one to delete afterwards. Both ways meet again at the check
// of the selection and the call of RunAddFiles.
void TTransferForm1::ActAddFileExecute() {
  IPodDevice* device = SelectedDevice();
  IPodContainer* container = SelectedContainer(false);
  if (!device || !container) return;
  ProgressTaskList items;
  std::vector<std::u16string> importList, cleanupList;
  const std::uint32_t kind = container->GetKind();
  if (kind == kIPodKindPhoto) {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::OpenMultiple;
    request.owner = this;
    request.title = QString::fromLatin1(kImportFilesTitle);
    request.startIn = ui::FileDialogStart::Pictures;
    // The container states which files it takes, so the dialog offers the matching types.
    request.filter = Q(ReadVaultText(container, &IPodContainer::GetFileFilter));
    ui::FileDialogResult result = ui::RunFileDialog(request);
    std::vector<std::u16string> files;
    if (result.accepted)
      for (const QString& file : result.files)
        if (!file.isEmpty()) files.push_back(file.toStdU16String());
    items = SupportedFileItems(files, container);
  } else {
    bool accepted = false;
    // Opens the span in which a refresh may declare this import dead. AbandonImportOfGoneDevice
    // compares the medium's devices with this pointer and sets the flag when it is missing; the
    // pointer is cleared as soon as the dialog has returned.
    importDevice_ = device;
    importDeviceGone_ = false;
    if (kind == kIPodKindRingtone) {
      accepted = RunRingtoneDialog && RunRingtoneDialog(importList, cleanupList);
    } else {
      IPodDeviceInfo* info = device->GetInfo();
      // A device without information counts as one that plays no video.
      bool video = info && info->PlaysVideo() != 0;
      accepted = RunConvertDialog && RunConvertDialog(importList, cleanupList, video);
    }
    importDevice_ = nullptr;
    // A cancelled dialog may have filled importList already, so it is emptied. cleanupList is
    // kept, because its files exist either way and still have to go.
    if (!accepted || importDeviceGone_) importList.clear();
    items = FileItems(importList);
    if (importDeviceGone_) {
      DeleteCleanupFiles(cleanupList);
      ui::MessageBox(QString::fromUtf16(kImportDeviceGoneText), QString(), ui::MB_OK | ui::MB_ICONERROR,
                     this);
      return;
    }
  }
  // The dialogs run their own loops, in which devices may come and go.
  if (SelectedDevice() == device && SelectedContainer(false) == container && !items.empty() &&
      RunAddFiles(items, device, container))
    RebuildTrackList();
  // Comes after the job, which may still read these files, and is reached when the import was
  // cancelled or the selection has changed, so converted files do not pile up.
  DeleteCleanupFiles(cleanupList);
}

// Imports the suitable files of a folder. Unlike the file import it has no conversion step, and an
// empty folder ends without a message.
void TTransferForm1::ActAddFolderExecute() {
  IPodDevice* device = SelectedDevice();
  IPodContainer* container = SelectedContainer(false);
  if (!device || !container || !CheckDeviceSupported(device, true)) return;
  std::u16string folder;
  if (!ChooseFolder(this, kImportFolderTitle, folder, FolderStartFor(container))) return;
  // The folder dialog ran an event loop of its own. If the device or container changed in it, the
  // files would go to a target the user did not choose, so the import stops.
  if (SelectedDevice() != device || SelectedContainer(false) != container) return;
  ProgressTaskList items = FolderFileItems(folder, container);
  if (!items.empty() && RunAddFiles(items, device, container)) RebuildTrackList();
}

void TTransferForm1::ActToPCExecute() {
  std::u16string folder;
  if (!ChooseFolder(this, kExportFolderTitle, folder, FolderStartFor(SelectedContainer(false)))) return;
  // The job gets a folder that ends in "/": "/home/user/Music" becomes "/home/user/Music/", and
  // one that already ends so is left as it is.
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  TransferJob job;
  job.task = DoProgress::kCopyToPC;
  job.device = SelectedDevice();
  job.container = SelectedContainer(true);
  // Tested after the dialog, since the selection is read when the folder is known and may be empty
  // by then.
  if (!job.device || !job.container) return;
  job.folder = folder;
  job.items = CheckedTrackItems(TntListDetail->Tree());
  Run(job);
}

// Copies the checked tracks to another device. The chooser fills in the job's device and
// container; the source is the device that was selected when the command started, and the job
// carries both together with the medium.
void TTransferForm1::ActToiPodExecute() {
  IPodDevice* source = SelectedDevice();
  IPodContainer* container = SelectedContainer(true);
  if (!source || !container) return;
  // A ringtone belongs to the list of the phone it is on; no other device takes it.
  if (container->GetKind() == kIPodKindRingtone) {
    ShowInfoBox(kRingtoneCopyText);
    return;
  }
  TToiPodForm1 chooser(this, treeImages_);
  // With RunChooser set, the chooser uses that function in place of its own modal run;
  // ActAddtoPlaylistExecute does the same.
  if (RunChooser) chooser.RunModal = RunChooser;
  TransferJob job;
  if (!chooser.ChooseDestination(TntTreeDevice->Tree(), SelectedNode(), job.device, job.container)) return;
  if (!job.device || !CheckDeviceSupported(job.device, true)) return;
  job.task = DoProgress::kCopyToiPod;
  job.items = CheckedTrackItems(TntListDetail->Tree());
  job.medium = medium_;
  job.sourceDevice = source;
  Run(job);
}

// Deletes the checked tracks after a question, from the device or from a playlist according to the
// container. Afterwards the node is read again, because the deleted tracks would otherwise stay in
// the list and in the filter's choices.
void TTransferForm1::ActDeleteTrackExecute() {
  IPodDevice* device = SelectedDevice();
  IPodContainer* container = SelectedContainer(true);
  if (!device || !container) return;
  // The master container holds the device's tracks themselves, while a playlist refers to them;
  // the question tells the user which of the two is meant.
  const char* question = container->IsMaster() ? kDeleteFromDeviceText : kDeleteFromPlaylistText;
  if (ui::MessageBox(QString::fromLatin1(question), QString(), ui::MB_YESNO, this) != ui::IDYES) return;
  // The question runs a loop of its own, in which the tree may have been rebuilt.
  if (SelectedDevice() != device || SelectedContainer(true) != container) return;
  TransferJob job;
  job.task = DoProgress::kDeleteTracks;
  job.device = device;
  job.container = container;
  // Collected after the question, so the job gets the check marks as they are when it starts.
  job.items = CheckedTrackItems(TntListDetail->Tree());
  Run(job);
  ShowDeviceMessage(device);
  TntTreeDeviceChange(SelectedNode());
}

// Exports the checked tracks through the user's music folder. When iTunes is reported as running
// the user can still back out, and without a music folder nothing starts.
void TTransferForm1::ActITunesExecute() {
  if (ITunesRunning && ITunesRunning() &&
      ui::MessageBox(QString::fromLatin1(kITunesRunningText), QString(), ui::MB_OKCANCEL, this) != ui::IDOK)
    return;
  std::u16string folder;
  if (!GetMyMusicFolder(folder)) return;
  TransferJob job;
  job.task = DoProgress::kImportToITunes;
  job.device = SelectedDevice();
  IPodContainer* container = SelectedContainer(true);
  if (!job.device || !container) return;
  job.folder = folder;
  job.items = CheckedTrackItems(TntListDetail->Tree());
  Run(job);
}

// Creates a playlist under a free name on the selected device, adds its node without rebuilding
// the tree, and opens the editor on it at once so that the user can type the real name.
void TTransferForm1::ActNewPlExecute() {
  IPodDevice* device = SelectedDevice();
  if (!device || !CheckDeviceSupported(device, true)) return;
  ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  ui::TTempCursor wait;
  // Finishes an open rename before the new name is chosen, because NewPlaylistName works from the
  // tree and has to see the names as they will be.
  CommitTreeEdit();
  // A refused rename asked in a box of its own, while which the tree may have been rebuilt.
  if (SelectedDevice() != device) return;
  ui::PVirtualNode parent = SelectedNode();
  // The new node belongs directly under the device, so from a list or playlist the step goes up to
  // its parent.
  if (tree.GetNodeLevel(parent) == 1) parent = tree.NodeParent(parent);
  const std::u16string name = NewPlaylistName(tree, parent);
  IPodListEntry* entry = nullptr;
  const std::uint8_t result = device->CreatePlaylist(name.c_str(), &entry, 0);
  if (result == kIPodOk && entry) {
    // The node data takes the identifier of the new entry, the device and the name, so it can
    // stand in the tree like one that FillDeviceTree made. Ownership of the new object passes to
    // the tree.
    ui::PVirtualNode node = tree.AddChild(
        parent, new DeviceNodeData{DeviceNodeData::kPlaylist, device, false, entry->GetId(), name});
    SelectNode(tree, node);
    ActRenamePlExecute();
  } else if (result == kIPodRollback) {
    // The device reports that its change has to be taken back, and the tree has no node for it
    // yet. Other failures leave the tree as it was too.
    device->RollbackUpdate();
  } else if (result == kIPodNoSpace) {
    ui::MessageBox(QString::fromUtf16(kPlaylistNoSpaceText), QString(), ui::MB_OK | ui::MB_ICONERROR, this);
  }
}

// EditNode asks OnEditing for permission. TntTreeDeviceEditing refuses it and opens the window's
// own editor over the node, so this call is what starts the rename.
void TTransferForm1::ActRenamePlExecute() {
  if (ui::PVirtualNode node = SelectedNode()) TntTreeDevice->Tree().EditNode(node, 0);
}

void TTransferForm1::TntTreeDeviceDblClick() {
  ui::PVirtualNode node = SelectedNode();
  if (IsPlaylistNode(TntTreeDevice->Tree(), node)) TntTreeDevice->Tree().EditNode(node, 0);
}

// Selects the node under the mouse for buttons that the tree does not handle. Empty space and the
// node already selected change nothing.
void TTransferForm1::TntTreeDeviceMouseDown(QPoint point) {
  ui::PVirtualNode node = TntTreeDevice->GetNodeAt(point);
  if (node && node != SelectedNode()) SelectNode(TntTreeDevice->Tree(), node);
}

// Answers the tree's request to edit by refusing it and laying EdtTree over the text of the
// selected node. Nodes that are not playlists get neither editor. The node is taken from the
// selection, not from the argument, since the callers edit the selected node.
void TTransferForm1::TntTreeDeviceEditing(ui::PVirtualNode, bool& allowed) {
  allowed = false;
  ui::PVirtualNode node = SelectedNode();
  const ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  if (!IsPlaylistNode(tree, node)) return;
  const QRect row = TntTreeDevice->NodeRect(node);
  // A playlist stands at level 1, so with the row at 0 its text starts at (1 + 1) * 16 + 2 + 16 +
  // 2 = 52 pixels.
  const int textLeft =
      row.left() + (tree.GetNodeLevel(node) + 1) * kTreeIndentStep + kTreeGap + kTreeImageSize + kTreeGap;
  const QPoint corner = TntTreeDevice->viewport()->mapTo(this, QPoint(textLeft, row.top()));
  // When the tree is scrolled sideways the text may start left of the view; the editor then begins
  // at the tree's edge and still ends at its right one.
  const int x = std::max(corner.x(), TntTreeDevice->x());
  // Remembered apart from the selection, because a click on another node can move the selection
  // before the loss of focus commits the text.
  editNode_ = node;
  EdtTree->setGeometry(x, corner.y() - 1, TntTreeDevice->x() + TntTreeDevice->width() - x, row.height() + 2);
  EdtTree->setText(Q(NodeData(node)->text));
  EdtTree->show();
  EdtTree->raise();
  EdtTree->setFocus(Qt::OtherFocusReason);
  EdtTreeEnter();
}

// Selects the old name, so that typing replaces it. It is called when the editor opens and again
// whenever it gets the focus.
void TTransferForm1::EdtTreeEnter() {
  if (!EdtTree->isHidden()) EdtTree->selectAll();
}

// Returns true when the key is used up here, and eventFilter then keeps it from the line edit and
// the form. Enter commits, Escape drops the text, other keys go on to the editor.
bool TTransferForm1::EdtTreeKeyPress(int key) {
  if (EdtTree->isHidden()) return false;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      CommitTreeEdit();
      return true;
    case Qt::Key_Escape:
      HideTreeEditor();
      return true;
    default:
      return false;
  }
}

// Closes the editor without saving. The node pointer is dropped too, so it cannot outlast a
// rebuild of the tree.
void TTransferForm1::HideTreeEditor() {
  editNode_ = nullptr;
  EdtTree->hide();
}

// Saves the text of the open editor as the playlist's new name. It is called on Enter, on loss of
// focus, on scrolling and before a new playlist is made, and does nothing when the editor is
// closed. The tree's text changes after the device has accepted the name, so after a failure the
// old one still stands.
void TTransferForm1::CommitTreeEdit() {
  if (EdtTree->isHidden()) return;
  ui::PVirtualNode node = editNode_;
  const std::u16string text = EdtTree->text().trimmed().toStdU16String();
  // Closed before the rename: the message box of a failed one takes the focus, and a second call
  // from there has to find the editor hidden.
  HideTreeEditor();
  ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  DeviceNodeData* data = NodeData(node);
  // An empty name and an unchanged one are treated like Escape, without a call to the device.
  if (text.empty() || !data || text == data->text) return;
  // The node may have gone with a rebuild while the editor was open.
  bool inTree = false;
  for (ui::PVirtualNode n = tree.GetFirst(); n && !inTree; n = tree.GetNext(n)) inTree = n == node;
  if (!inTree || !data->device) return;
  const std::u16string oldText = data->text;
  std::uint8_t result;
  {
    // The wait cursor lasts for this block, so it is gone before the failure message opens.
    ui::TTempCursor wait;
    result = data->device->RenamePlaylist(NodeContainer(tree, node, true), text.c_str(), 0);
  }
  if (result == kIPodOk) {
    data->text = text;
    tree.Repaint();
  } else {
    ShowInfoBox(QString::fromLatin1(kRenameFailedText).arg(Q(oldText)).toStdU16String());
  }
}

// Deletes the selected playlist after a question and moves the selection on. The tree is changed
// by hand and only once the device has agreed, so a refused deletion leaves the node in place.
void TTransferForm1::ActDeletePlExecute() {
  IPodDevice* device = SelectedDevice();
  if (!device || !CheckDeviceSupported(device, true)) return;
  ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  ui::TTempCursor wait;
  // A rename in progress is dropped, not saved; the node it belongs to may be the one that is
  // about to go.
  HideTreeEditor();
  ui::PVirtualNode node = SelectedNode();
  IPodContainer* playlist = NodeContainer(tree, node, true);
  // Only a playlist goes, and only the one the user was asked about.
  if (!playlist || playlist->IsMaster()) return;
  if (ui::MessageBox(QString::fromLatin1(kDeletePlaylistText), QString(), ui::MB_YESNO, this) != ui::IDYES)
    return;
  // The question ran an event loop. The node is fetched again because a rebuild replaces the
  // nodes, and the device and playlist must still be those the user was asked about.
  node = SelectedNode();
  if (SelectedDevice() != device || NodeContainer(tree, node, true) != playlist) return;
  if (device->DeletePlaylist(playlist, 0) != kIPodOk) return;
  // As the system's tree does, the selection moves on to a neighbour.
  ui::PVirtualNode next = ui::TVirtualStringTree::GetNextSibling(node);
  if (!next) next = ui::TVirtualStringTree::GetPreviousSibling(node);
  if (!next) next = tree.NodeParent(node);
  // The neighbour had to be found first, as a deleted node has no links to follow. Of P1, P2 and
  // P3, deleting P2 selects P3, deleting P3 selects P2, and after the last node the parent is
  // selected.
  tree.DeleteNode(node);
  SelectNode(tree, next);
}

// Adds the checked tracks to a playlist picked in a chooser. Photos and ringtones are turned away
// before it opens. The kind of job depends on the choice: a playlist of the same device gets
// entries for tracks that are already there, one of another device gets copies.
void TTransferForm1::ActAddtoPlaylistExecute() {
  IPodDevice* device = SelectedDevice();
  if (!device || !CheckDeviceSupported(device, true)) return;
  IPodContainer* container = SelectedContainer(true);
  if (!container) return;
  const std::uint32_t kind = container->GetKind();
  if (kind == kIPodKindPhoto || kind == kIPodKindRingtone) return;
  TAddtoPlaylistForm1 chooser(this, treeImages_);
  if (RunChooser) chooser.RunModal = RunChooser;
  TransferJob job;
  if (!chooser.ChoosePlaylist(TntTreeDevice->Tree(), SelectedNode(), job.device, job.container)) return;
  job.items = CheckedTrackItems(TntListDetail->Tree());
  if (job.device == device) {
    job.task = DoProgress::kAddTracksToPlaylist;
  } else {
    // A playlist of another device takes copies of the tracks, as a drop onto it does.
    if (!CheckDeviceSupported(job.device, true)) return;
    job.task = DoProgress::kCopyToiPod;
    job.medium = medium_;
    job.sourceDevice = device;
  }
  Run(job);
}

// The list reports drag positions in its own viewport's coordinates. They are taken through screen
// coordinates into those of the tree's viewport, and a point outside it gives null, which the drag
// handlers treat as no target.
ui::PVirtualNode TTransferForm1::TreeNodeUnderListPoint(QPoint point) const {
  const QPoint global = TntListDetail->viewport()->mapToGlobal(point);
  const QPoint local = TntTreeDevice->viewport()->mapFromGlobal(global);
  if (!TntTreeDevice->viewport()->rect().contains(local)) return nullptr;
  return TntTreeDevice->GetNodeAt(local);
}

// Accepts rows of this window's own track list and nothing else; the address of the source tree
// tells them apart. Whether the node under the mouse may take them is decided by AcceptsTrackDrop
// from the selected node and the target.
bool TTransferForm1::TntTreeDeviceDragOver(const void* source, ui::PVirtualNode target) {
  if (source != &TntListDetail->Tree() || !target) return false;
  return AcceptsTrackDrop(TntTreeDevice->Tree(), SelectedNode(), target);
}

// Asks the drag-over test once more, so a drop follows the same rules as the mouse cursor showed.
// As with the playlist chooser, the same device gets playlist entries and another one gets copies.
void TTransferForm1::TntTreeDeviceDragDrop(const void* source, ui::PVirtualNode target) {
  if (!TntTreeDeviceDragOver(source, target)) return;
  const ui::TVirtualStringTree& tree = TntTreeDevice->Tree();
  IPodDevice* sourceDevice = SelectedDevice();
  TransferJob job;
  job.device = NodeDevice(target);
  job.container = NodeContainer(tree, target, true);
  if (!CheckDeviceSupported(job.device, true)) return;
  // A drag carries the selected rows, unlike the menu actions, which work on the checked ones.
  job.items = SelectedTrackItems(TntListDetail->Tree());
  if (job.device == sourceDevice) {
    job.task = DoProgress::kAddTracksToPlaylist;
  } else {
    IPodContainer* from = SelectedContainer(true);
    if (from && from->GetKind() == kIPodKindRingtone) {
      ShowInfoBox(kRingtoneCopyText);
      return;
    }
    job.task = DoProgress::kCopyToiPod;
    job.medium = medium_;
    job.sourceDevice = sourceDevice;
  }
  Run(job);
}

// Watches two widgets: the tree's viewport for presses of further mouse buttons, and the rename
// editor for keys and focus. Apart from the keys that EdtTreeKeyPress uses up, the events go on to
// the base class, so the widgets still handle them as usual.
bool TTransferForm1::eventFilter(QObject* watched, QEvent* event) {
  // The tree selects on its own for the left and right buttons; any other button selects too.
  if (watched == TntTreeDevice->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton)
      TntTreeDeviceMouseDown(press->position().toPoint());
  }
  if (watched == EdtTree) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (EdtTreeKeyPress(static_cast<QKeyEvent*>(event)->key())) return true;
        break;
      case QEvent::FocusIn:
        EdtTreeEnter();
        break;
      case QEvent::FocusOut:
        // Leaving the editor saves the name. When it was closed by Enter or Escape it is already
        // hidden, and the call does nothing.
        CommitTreeEdit();
        break;
      default:
        break;
    }
  }
  return ui::TForm::eventFilter(watched, event);
}
