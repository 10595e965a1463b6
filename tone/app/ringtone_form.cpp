/*
 * Runs the ringtone maker's main window: media files and DVD titles enter a list, where they are
 * trimmed, previewed, renamed and converted. The list model supplies the items, marks holds the
 * trim positions, and the form carries values between them and the controls. playState decides
 * what the play and pause actions do, while separate timers follow the playback position, poll the
 * converter and draw the spectrum. A finished or cancelled run can pass its files to the phone
 * through listener. FormDestroy must stop all this while the widgets still exist.
 */
#include "tone/app/ringtone_form.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstring>

#include "courier/jobs/disc/dvd_title_loader.h"
#include "courier/jobs/helpers/click_label.h"
#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/open_on_desktop.h"
#include "courier/jobs/helpers/output_path.h"
#include "courier/jobs/helpers/task_format.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "tone/app/about_form.h"
#include "tone/app/input_filter.h"
#include "tone/app/list_form.h"
#include "tone/app/mui_context.h"
#include "tone/app/spectrum_setup.h"
#include "tone/medialist/helpfunctionunit.h"
#include "tone/spectrum/audio_spectrum.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/application.h"
#include "ui/file_dialog.h"
#include "ui/mask_edit.h"
#include "ui/message_box.h"
#include "ui/q_text.h"
#include "ui/timer.h"
#include "ui/virtual_tree_view.h"

namespace {

// The stored layout: bounds of the slider and of the left cut button.
constexpr int kSliderLeft = 76;
constexpr int kSliderTop = 354;
constexpr int kSliderWidth = 506;
constexpr int kSliderHeight = 12;
// Used both for the button's geometry and by marks to work out positions, so the two cannot drift
// apart.
constexpr int kCutLeftWidth = 23;
// A time such as 01:02:03 fills all eight characters.
constexpr int kTrimMaskChars = 8;
constexpr char kTrimMask[] = "!90:00:00;1;_";
// Counted from zero, this is "Destination File", the fourth column added in CreateControls. Adding
// or reordering columns there means changing this too.
constexpr int kNameColumn = 3;
// The background of the spectrum display.
const QColor kSpectrumBackground(12, 20, 36);
// The help page in the data folder (an HTML page stands for the compiled help file).
constexpr char16_t kHelpFile[] = u"help.html";

// Callers can use the strings without a null test: when no environment is published they get an
// empty context that lives as long as the program. Paths then come out relative, such as
// "Skins/pprog.bmp".
const MuiContext& Environment() {
  static const MuiContext none;
  const MuiContext* context = ToneEnvironment();
  return context ? *context : none;
}

using ui::Q;

// "/a" becomes "/a/" and "/a/" stays as it is. An empty folder would turn into the root, so
// ActConvertExecute tests for empty text before calling this.
QString WithDelimiter(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

}  // namespace

TRingtoneForm1::TRingtoneForm1(QWidget* owner)
    : ui::TForm(owner, Qt::Window | Qt::FramelessWindowHint),
      marks(kSliderLeft, kSliderWidth, kCutLeftWidth) {
  setObjectName("TRingtoneForm1");
  // The skin draws no title, but task bars and window lists name the window by it.
  setWindowTitle(Q(Environment().productTitle));
  resize(670, 708);
  QFont font("Arial");
  font.setPixelSize(12);
  setFont(font);
  // Actions come before controls, because CreateControls looks them up by name while it builds the
  // buttons.
  CreateActions();
  CreateControls();

  listModel.Attach(&VstList->Tree(), kNameColumn);
  listModel.onAcceptFile = [this](const std::u16string& path, const MediaProbeInfo& probe) {
    return AcceptNewItem(path, probe);
  };
  VstList->Tree().OnFocusChanged = [this](ui::TVirtualStringTree*, ui::PVirtualNode node, int) {
    VstListFocusChanged(node);
  };
  VstList->Tree().OnGetPopupMenu = [this](ui::TVirtualStringTree*, ui::PVirtualNode, int, QPoint, bool&,
                                          QMenu*& menu) { menu = VstListGetPopupMenu(); };
  // Asking marks for its item also refreshes the form's own currentItem, so both work on the item
  // the list model holds as current.
  marks.currentItem = [this] {
    currentItem = listModel.CurrentItem();
    return currentItem;
  };

  medium = nullptr;
  playState = kStopped;

  ssSBCancel->hide();
  btnRename->SetEnabled(false);
  btnClearAll->SetEnabled(false);
  ssSBPlayPause->hide();
  ssSBPlayPause->SetEnabled(false);
  ssSBLimitPlayPause->hide();
  ssSBLimitPlayPause->SetEnabled(false);
  ssSBMyStop->show();
  ssSBMyStop->SetEnabled(false);
  currentItem = nullptr;

  InitControls();

  ringtoneProfile = RingtoneProfileSetting();

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // Started last, when the list and controls that a removed volume touches are all in place. The
  // path is the Linux table of the mounts this process sees.
  WatchVolumes("/proc/self/mounts");
}

TRingtoneForm1::~TRingtoneForm1() {
  // Has to run in the destructor's body: it uses timers, buttons and the slider, which are
  // destroyed only after the body ends.
  FormDestroy();
  // The list model empties the tree as it goes; the window's handlers must not run then.
  VstList->Tree().OnFocusChanged = nullptr;
  VstList->Tree().OnGetPopupMenu = nullptr;
}

// No slash is added between the parts, so the data folder must end with one: "/opt/tone/" and
// "slide.bmp" give "/opt/tone/Skins/slide.bmp".
QString TRingtoneForm1::SkinPath(const QString& name) const {
  return Q(Environment().dataFolder) + "Skins/" + name;
}

// The object name also selects the picture: "ssSBPlay" loads Forms/TRingtoneForm1.ssSBPlay.bmp, so
// renaming a button means renaming its bitmap. The action may be null, as it is for the two cut
// buttons.
TssSkinButton* TRingtoneForm1::MakeButton(const char* name, int left, int top, int width, int height,
                                          const QString& hint, ui::TAction* action) {
  return ::MakeSkinButton(this, SkinPath(QString("Forms/TRingtoneForm1.%1.bmp").arg(name)), name, left, top,
                          width, height, hint, action, ActionLink::kClickOnly);
}

// Makes a ClickLabel even when link is false, and CreateControls relies on that with unchecked
// casts. The link flag changes the cursor only; the click handler is set by the caller.
QLabel* TRingtoneForm1::MakeLabel(const char* name, const QString& text, int left, int top, bool link) {
  auto* label = new ClickLabel(text, this);
  label->setObjectName(name);
  label->setStyleSheet("color: white; background: transparent");  // over the dark skin
  label->move(left, top);
  label->adjustSize();
  if (link) label->setCursor(Qt::PointingHandCursor);
  return label;
}

void TRingtoneForm1::CreateActions() {
  TntActionList1 = std::make_unique<ui::TActionList>(this);
  // The names are the keys for FindAction, whose result is used without a null test by the links
  // and menus. A name changed here has to change there as well.
  auto add = [this](const char* name, std::function<void()> handler) {
    ui::TAction* action = TntActionList1->Add(name);
    action->OnExecute = [handler](ui::TAction*) { handler(); };
  };
  add("ActInput", [this] { ActInputExecute(); });
  add("LoadDVDAct", [this] { LoadDVDActExecute(); });
  add("LoadDVDFolderAct", [this] { LoadDVDFolderActExecute(); });
  add("ActRename", [this] { ActRenameExecute(); });
  add("ActClearAll", [this] { ActClearAllExecute(); });
  add("ActRemove", [this] { ActRemoveExecute(); });
  add("ActCheckAll", [this] { ActCheckAllExecute(); });
  add("ActUnCheckAll", [this] { ActUnCheckAllExecute(); });
  add("ActPlay", [this] { ActPlayExecute(); });
  add("ActPlayPause", [this] { ActPlayPauseExecute(); });
  add("ActLimitPlay", [this] { ActLimitPlayExecute(); });
  add("ActLimitPlayPause", [this] { ActLimitPlayPauseExecute(); });
  add("ActStop", [this] { ActStopExecute(); });
  add("ActOutput", [this] { ActOutputExecute(); });
  add("ActConvert", [this] { ActConvertExecute(); });
  add("ActConvertCancel", [this] { ActConvertCancelExecute(); });
  add("ActCheckList", [this] { ActCheckListExecute(); });
  add("ActMenu", [this] { ActMenuExecute(); });
  add("ActHelp", [this] { ActHelpExecute(); });
  add("ActAbout", [this] { ActAboutExecute(); });
  add("ActHome", [this] { ActHomeExecute(); });
  add("ActSupport", [this] { ActSupportExecute(); });
  add("ActMin", [this] { ActMinExecute(); });
  add("ActClose", [this] { ActCloseExecute(); });
  // ActStop is reached only through its button and is in no menu. Qt disables a hidden
  // action, so hiding it would leave the Stop button without effect.
}

ui::TAction* TRingtoneForm1::FindAction(const QString& name) const { return TntActionList1->Find(name); }

void TRingtoneForm1::CreateControls() {
  ssSkinForm1 = new TssSkinForm(this);
  ssSkinForm1->setGeometry(0, 0, 662, 681);
  ssSkinForm1->LoadGlyph(SkinPath("Forms/TRingtoneForm1.bmp"));

  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->move(160, 6);
  QFont titleFont("Arial");
  titleFont.setPixelSize(13);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);
  lblTitle->setStyleSheet("color: white");
  // A press on the title is a press on the skin, which moves the window.
  lblTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

  ssSBMenu = MakeButton("ssSBMenu", 569, 4, 25, 18, "Help", FindAction("ActMenu"));
  ssSBMin = MakeButton("ssSBMin", 597, 3, 25, 18, QString(), FindAction("ActMin"));
  ssSBClose = MakeButton("ssSBClose", 621, 4, 25, 18, QString(), FindAction("ActClose"));
  ssSBInput = MakeButton("ssSBInput", 84, 158, 101, 27, "Add video and audio files", FindAction("ActInput"));
  btnLoadCVD = MakeButton("btnLoadCVD", 212, 158, 101, 27, QString(), FindAction("LoadDVDAct"));
  btnRename = MakeButton("btnRename", 341, 158, 101, 27, "Rename ringtone name of focused item",
                         FindAction("ActRename"));
  btnClearAll = MakeButton("btnClearAll", 470, 158, 101, 27, "Clear all items", FindAction("ActClearAll"));

  VstList = new ui::VirtualTreeView(this);
  VstList->setObjectName("VstList");
  VstList->setGeometry(58, 184, 542, 128);
  VstList->setFrameShape(QFrame::NoFrame);
  VstList->SetNodeHeight(20);
  VstList->SetHeaderHeight(23);
  ui::TVirtualStringTree& tree = VstList->Tree();
  tree.AddColumn("Source File", 138);
  tree.AddColumn("Original Length", 134);
  tree.AddColumn("Trimmed Length", 136);
  tree.AddColumn("Destination File", 133);
  tree.Options().showCheckBoxes = true;
  tree.Options().editable = true;
  tree.Options().fullRowSelect = true;
  tree.Options().rightClickSelect = true;
  tree.Options().acceptOutsideDrops = true;
  tree.Options().showHint = true;

  SPPlay = new TSkinProcess(this);
  SPPlay->setObjectName("SPPlay");
  SPPlay->setGeometry(kSliderLeft, kSliderTop, kSliderWidth, kSliderHeight);
  SPPlay->OnProcessChange = [this](TSkinProcess*, int position) { SPPlayProcessChange(position); };

  // The cut buttons have no action: they are dragged, and the mouse handlers below do their work.
  ssSBCutLeft = MakeButton("ssSBCutLeft", 55, 369, kCutLeftWidth, 22, "Set trim start", nullptr);
  ssSBCutRight = MakeButton("ssSBCutRight", 580, 369, 22, 22, "Set trim end", nullptr);
  ssSBCutLeft->SetEnabled(false);
  ssSBCutRight->SetEnabled(false);
  for (TssSkinButton* cut : {ssSBCutLeft, ssSBCutRight}) {
    // Worked out once per button and captured by value, since the loop variable is gone when the
    // mouse moves.
    const bool left = cut == ssSBCutLeft;
    cut->OnMouseDown = [this](QWidget*, ui::TMouseButton, ui::TShiftState, int x, int) {
      marks.MouseDown(x);
    };
    cut->OnMouseUp = [this](QWidget*, ui::TMouseButton, ui::TShiftState, int, int) { marks.MouseUp(); };
    cut->OnMouseMove = [this, left](QWidget*, ui::TShiftState, int x, int) {
      // A mouse that merely passes over the button also causes moves; without a press they must
      // not shift a mark.
      if (!marks.Dragging()) return;
      if (left)
        marks.MoveCutLeft(x);
      else
        marks.MoveCutRight(x);
      ShowMarks();
    };
  }

  TntPanel1 = new QWidget(this);
  TntPanel1->setObjectName("TntPanel1");
  TntPanel1->setGeometry(241, 397, 127, 66);
  TntImage1 = new QLabel(TntPanel1);
  TntImage1->setObjectName("TntImage1");
  TntImage1->setGeometry(0, 0, 127, 66);
  // Painted once and kept. Each spectrum picture starts from a copy of it.
  spectrumBackground = QImage(TntPanel1->size(), QImage::Format_RGB32);
  spectrumBackground.fill(kSpectrumBackground);
  ShowSpectrumBackground();

  MakeLabel("TntLabel1", "Start Time", 75, 411, false);
  MakeLabel("TntLabel4", "End Time", 77, 439, false);
  edtTrimStart = new ui::TMaskEdit(this);
  edtTrimEnd = new ui::TMaskEdit(this);
  edtTrimStart->setObjectName("edtTrimStart");
  edtTrimEnd->setObjectName("edtTrimEnd");
  edtTrimStart->setGeometry(142, 408, 84, 21);
  edtTrimEnd->setGeometry(142, 437, 84, 21);
  // The edits stay disabled until the list has an item whose times they could change.
  for (ui::TMaskEdit* edit : {edtTrimStart, edtTrimEnd}) {
    edit->SetEditMask(kTrimMask);
    edit->setMaxLength(kTrimMaskChars);
    edit->setEnabled(false);
  }
  edtTrimStart->OnExit = [this](ui::TMaskEdit*) { ApplyTrimStartText(); };
  edtTrimEnd->OnExit = [this](ui::TMaskEdit*) { ApplyTrimEndText(); };
  // Enter applies the time without leaving the edit. Qt reports the main key and the keypad key as
  // different codes, so both are tested.
  edtTrimStart->OnKeyDown = [this](ui::TMaskEdit*, int& key, ui::TShiftState) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ApplyTrimStartText();
  };
  edtTrimEnd->OnKeyDown = [this](ui::TMaskEdit*, int& key, ui::TShiftState) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ApplyTrimEndText();
  };

  ssSBPlay = MakeButton("ssSBPlay", 387, 406, 53, 52, "Play", FindAction("ActPlay"));
  // Lies exactly over the Play button. ShowPauseOf and PauseInto swap the pair, so only one of the
  // two is visible at a time; the trimmed pair below works alike.
  ssSBPlayPause = MakeButton("ssSBPlayPause", 387, 406, 53, 52, "Pause", FindAction("ActPlayPause"));
  ssSBMyStop = MakeButton("ssSBMyStop", 450, 414, 41, 39, "Stop", FindAction("ActStop"));
  ssSBLimitPlay = MakeButton("ssSBLimitPlay", 509, 406, 53, 52, "Play trimmed", FindAction("ActLimitPlay"));
  ssSBLimitPlayPause =
      MakeButton("ssSBLimitPlayPause", 509, 406, 53, 52, "Pause", FindAction("ActLimitPlayPause"));
  ssSBPlay->SetEnabled(false);
  ssSBLimitPlay->SetEnabled(false);

  MakeLabel("TntLabel3", "Local Output Folder", 68, 513, false);
  edtOutput = new QLineEdit(this);
  edtOutput->setObjectName("edtOutput");
  edtOutput->setGeometry(188, 508, 293, 22);
  edtOutput->setReadOnly(true);
  ssSBOutput = MakeButton("ssSBOutput", 494, 500, 106, 32, "Select local output folder for ringtone",
                          FindAction("ActOutput"));
  CheckList = MakeButton("CheckList", 232, 539, 185, 48, QString(), FindAction("ActCheckList"));
  ssSBConvert = MakeButton("ssSBConvert", 418, 539, 185, 48, "Convert selected items to ringtone",
                           FindAction("ActConvert"));
  ssSBConvert->SetEnabled(false);
  // Covers the Convert button while it is shown. It is created later than Convert, so Qt stacks it
  // on top.
  ssSBCancel = MakeButton("ssSBCancel", 418, 539, 185, 48, "Stop conversion", FindAction("ActConvertCancel"));

  cbExport = new QCheckBox(this);
  cbExport->setObjectName("cbExport");
  cbExport->move(96, 562);
  cbExport->setChecked(true);
  auto* exportLabel = static_cast<ClickLabel*>(MakeLabel("lblExport", "Import to iPhone", 124, 561, false));
  exportLabel->OnClick = [this](ClickLabel*) { lblExportClick(); };
  lblExport = exportLabel;

  auto* help = static_cast<ClickLabel*>(MakeLabel("lblHelp", "Help", 168, 609, true));
  auto* about = static_cast<ClickLabel*>(MakeLabel("lblAbout", "About", 227, 609, true));
  auto* home = static_cast<ClickLabel*>(MakeLabel("lblHome", "Homepage", 295, 609, true));
  help->OnClick = [this](ClickLabel*) { FindAction("ActHelp")->Execute(); };
  about->OnClick = [this](ClickLabel*) { FindAction("ActAbout")->Execute(); };
  home->OnClick = [this](ClickLabel*) { FindAction("ActHome")->Execute(); };
  lblHelp = help;
  lblAbout = about;
  lblHome = home;

  SPConvert = new TSkinProcess(this);
  SPConvert->setObjectName("SPConvert");
  SPConvert->setGeometry(21, 657, 620, 10);

  // Stays hidden; it is only handed to playback.Start as its widget.
  dummyPanel1 = new QWidget(this);
  dummyPanel1->setObjectName("dummyPanel1");
  dummyPanel1->setGeometry(64, 568, 33, 25);
  dummyPanel1->hide();

  // This timer runs for the whole life of the window, and its handler returns at once unless
  // something plays. The other two are switched on only when a conversion or a preview starts.
  ProgTimer1 = std::make_unique<ui::TTimer>();
  ProgTimer1->SetInterval(1000);
  ProgTimer1->OnTimer = [this](ui::TTimer*) { ProgTimer1Timer(); };
  ProgTimer1->SetEnabled(true);
  ConvertTimer1 = std::make_unique<ui::TTimer>();
  ConvertTimer1->SetInterval(50);
  ConvertTimer1->OnTimer = [this](ui::TTimer*) { ConvertTimer1Timer(); };
  SpectrumTimer = std::make_unique<ui::TTimer>();
  SpectrumTimer->SetInterval(100);
  SpectrumTimer->OnTimer = [this](ui::TTimer*) { SpectrumTimerTimer(); };

  Menu1 = new QMenu(this);
  Menu1->addAction("Support", [this] { FindAction("ActSupport")->Execute(); });
  Menu1->addAction("Help Content", [this] { FindAction("ActHelp")->Execute(); });
  Menu1->addSeparator();
  Menu1->addAction("Homepage", [this] { FindAction("ActHome")->Execute(); });
  Menu1->addSeparator();
  Menu1->addAction("About", [this] { FindAction("ActAbout")->Execute(); });
  TntPopupMenu1 = new QMenu(this);
  TntPopupMenu1->addAction("Remove", [this] { FindAction("ActRemove")->Execute(); });
  TntPopupMenu1->addSeparator();
  TntPopupMenu1->addAction("CheckAll", [this] { FindAction("ActCheckAll")->Execute(); });
  TntPopupMenu1->addAction("Uncheck All", [this] { FindAction("ActUnCheckAll")->Execute(); });

  // Puts the skin below its siblings; otherwise it could cover them and take their clicks.
  ssSkinForm1->lower();
}

// Finds a child by the object name given in CreateControls; null when no child has it.
QWidget* TRingtoneForm1::Control(const QString& name) const { return findChild<QWidget*>(name); }

ui::TVirtualStringTree& TRingtoneForm1::Tree() { return VstList->Tree(); }

QString TRingtoneForm1::OutputFolder() const { return edtOutput->text(); }

ui::TTimer* TRingtoneForm1::Timer(const QString& name) const {
  if (name == "ProgTimer1") return ProgTimer1.get();
  if (name == "ConvertTimer1") return ConvertTimer1.get();
  if (name == "SpectrumTimer") return SpectrumTimer.get();
  return nullptr;
}

void TRingtoneForm1::InitControls() {
  SPPlay->SetImage2(SkinPath("pprog.bmp"));
  SPPlay->SetImage3(SkinPath("slide.bmp"));
  SPPlay->SetBaseLine(7);
  SPPlay->SetExtRange(0, SPPlay->width());
  // The shown range starts as the slider's full width of 506, the same width marks was constructed
  // with, so that RangeStart and RangeLength fit this scale.
  SPPlay->SetImage2Range(0, SPPlay->width());
  SPPlay->SetFreeMode(true);
  SPPlay->Setprocess(0);
  SPConvert->SetImage2(SkinPath("cprog.bmp"));
  SPConvert->SetBaseLine(6);
  SPConvert->SetExtRange(0, SPConvert->width());
  SPConvert->Setprocess(0);
  PlaceMarkButtons();

  // When there is no documents folder, or the ringtone folder cannot be made, the edit stays
  // empty, and ActConvertExecute then does nothing until the user picks a folder. The company name
  // is appended without a slash.
  const std::string documents = platform::DocumentsFolder();
  if (!documents.empty()) {
    const QString folder = QString::fromStdString(documents) + Q(Environment().companyName) + "/Ringtones/";
    if (QDir().mkpath(folder)) edtOutput->setText(folder);
  }
}

void TRingtoneForm1::AttachMedium(IIPhoneMedium* newMedium) {
  medium = newMedium;
  // Both controls are bound before the medium is set, so the listener already has them when it
  // first gets a phone layer to follow.
  listener.BindExportBox(cbExport);
  listener.BindListButton(CheckList);
  listener.SetMedium(medium);
}

void TRingtoneForm1::keyPressEvent(QKeyEvent* event) {
  // The main window is a form, not a dialog: Escape does not close the application.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  ui::TForm::keyPressEvent(event);
}

// Runs once; the flag makes later calls return. The watcher and the listener are cut off first so
// that neither calls into a window being taken down. The converter goes last, with its poll timer
// off, because it holds this form as its event receiver.
void TRingtoneForm1::FormDestroy() {
  if (destroyed) return;
  destroyed = true;
  volumeWatcher.Stop();
  listener.SetMedium(nullptr);
  ActStopExecute();
  ConvertTimer1->SetEnabled(false);
  converter = nullptr;
}

void TRingtoneForm1::OnFrame(const std::uint8_t*, std::int32_t) {}

void TRingtoneForm1::OnLog(const char* text) {
  if (!text) return;
  // The lock allows the converter to log from a thread other than the window's. Texts are appended
  // as they come, with no separator.
  std::lock_guard lock(convertLogMutex);
  convertLog += text;
}

// --- list -----------------------------------------------------------------------------------

void TRingtoneForm1::ActInputExecute() {
  // Stops the preview before the dialog opens, so it stays stopped even when the dialog is
  // cancelled.
  ActStopExecute();
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogKind::OpenMultiple;
  request.owner = this;
  request.title = "Select File";
  request.startIn = ui::FileDialogStart::Music;
  request.filter = Q(BuildInputFilter());
  const ui::FileDialogResult result = ui::RunFileDialog(request);
  if (!result.accepted) return;
  std::vector<std::u16string> paths;
  for (const QString& file : result.files) paths.push_back(file.toStdU16String());
  AddInputFiles(paths);
}

// When the model adds nothing, the controls keep the state they had.
bool TRingtoneForm1::AddInputFiles(const std::vector<std::u16string>& paths) {
  if (!listModel.AddFiles(paths, true, ringtoneProfile)) return false;
  EnableAfterAdd();
  return true;
}

// The list model asks this for a new file before listing it. A file without sound is refused
// silently, a duplicate with a message, and in both cases false keeps it out.
bool TRingtoneForm1::AcceptNewItem(const std::u16string& path, const MediaProbeInfo& probe) {
  if (probe.audioCount <= 0) return false;  // files without sound never become ringtones
  if (listModel.HasSourcePath(path)) {
    ui::MessageBox(Q(path) + " exists!", "Add Files", ui::MB_OK | ui::MB_ICONINFORMATION, this);
    return false;
  }
  return true;
}

void TRingtoneForm1::LoadDVDActExecute() { FindAction("LoadDVDFolderAct")->Execute(); }

void TRingtoneForm1::LoadDVDFolderActExecute() {
  std::u16string folder;
  // The folder is asked for before playback stops, so cancelling here leaves a running preview
  // alone.
  if (!ChooseFolder(this, u"Please Select DVD Folder", folder, ui::FileDialogStart::Videos)) return;
  ActStopExecute();
  if (LoadDvdFolder(folder)) {
    EnableAfterDvdLoad();
  } else if (VstList->Tree().RootNodeCount() == 0) {
    ActClearAllExecute();
  }
}

bool TRingtoneForm1::LoadDvdFolder(const std::u16string& folder) {
  // The leading :: is needed because the member has the same name and would hide the free
  // function.
  return ::LoadDvdFolder(listModel, folder, ringtoneProfile, 0);
}

void TRingtoneForm1::ActRemoveExecute() {
  ui::TVirtualStringTree& tree = VstList->Tree();
  ui::PVirtualNode focused = tree.FocusedNode();
  if (!focused) return;
  // The neighbour is chosen before anything is deleted. With rows A, B and C and the focus on C
  // there is no next row, so B is taken.
  ui::PVirtualNode next = ui::TVirtualStringTree::GetNextSibling(focused);
  if (!next) next = ui::TVirtualStringTree::GetPreviousSibling(focused);
  if (tree.HasChildren(focused)) tree.DeleteChildren(focused);
  // The focused row goes even when it was not part of the selection.
  if (!tree.Selected(focused)) tree.SetSelected(focused, true);
  for (ui::PVirtualNode node : tree.GetSelectedNodes())
    if (node != next) tree.DeleteNode(node);
  if (next && tree.TotalCount() > 0) {
    VstList->setFocus();
    tree.ClearSelection();
    tree.SetFocusedNode(next);
    tree.SetSelected(next, true);
  } else {
    // Nothing is left to focus, so the window goes back to its empty state.
    edtTrimStart->SetText(QString());
    edtTrimEnd->SetText(QString());
    ActClearAllExecute();
    currentItem = nullptr;
  }
}

void TRingtoneForm1::ActClearAllExecute() {
  // Playback has to end before the tree is emptied, since the preview was started from one of its
  // items.
  ActStopExecute();
  marks.Reset();
  VstList->Tree().Clear();
  DisableEditing();
  currentItem = nullptr;
  edtTrimStart->SetText(QString());
  edtTrimEnd->SetText(QString());
  // DisableEditing may have shown the reset marks' texts, which are blanked just above. Taking
  // over the version number keeps ApplyTrimTexts from writing them back until the marks change
  // again.
  shownTextVersion = marks.TextVersion();
}

void TRingtoneForm1::ActRenameExecute() { listModel.EditName(); }

// Visits three levels: top rows, their children and grandchildren. The states are set straight in
// the nodes, so one repaint at the end has to make them visible.
void TRingtoneForm1::SetAllChecks(bool checked) {
  ui::TVirtualStringTree& tree = VstList->Tree();
  const ui::TCheckState state = checked ? ui::csCheckedNormal : ui::csUncheckedNormal;
  for (ui::PVirtualNode root = tree.GetFirst(); root; root = ui::TVirtualStringTree::GetNextSibling(root)) {
    root->checkState = state;
    for (ui::PVirtualNode child = tree.GetFirstChild(root); child;
         child = ui::TVirtualStringTree::GetNextSibling(child)) {
      child->checkState = state;
      for (ui::PVirtualNode grand = tree.GetFirstChild(child); grand;
           grand = ui::TVirtualStringTree::GetNextSibling(grand))
        grand->checkState = state;
    }
  }
  tree.Repaint();
}

void TRingtoneForm1::VstListFocusChanged(ui::PVirtualNode node) {
  // Stops first, because the preview belongs to the item that is losing the focus.
  ActStopExecute();
  MuiItemInfo* item = listModel.ItemOfNode(node);
  // A node without item data leaves currentItem and the marks as they were.
  if (!item) return;
  currentItem = item;
  marks.LoadFromItem();
  PlaceMarkButtons();
  ShowMarkTimes();
  ShowMarkRange();
}

QMenu* TRingtoneForm1::VstListGetPopupMenu() {
  // The items of a running conversion stay in the list until it ends.
  if (ConvertTimer1->Enabled()) return nullptr;
  // Null means no menu, which is also the answer for an empty list.
  return VstList->Tree().RootNodeCount() > 0 ? TntPopupMenu1 : nullptr;
}

// Reacts only when all three hold: a removal has completed, it concerns a volume, and the medium
// left rather than the drive. The mask has one bit per drive letter starting at A, so a disc taken
// from E arrives as 16.
void TRingtoneForm1::WMDeviceChange(const DeviceChangeMessage& message) {
  if (message.event != DBT_DEVICEREMOVECOMPLETE || message.deviceType != DBT_DEVTYP_VOLUME ||
      (message.flags & DBTF_MEDIA) == 0)
    return;
  ActStopExecute();
  listModel.RemoveDiscDrives(message.unitMask);
  // When the focused row went with the disc, the whole list is cleared, as no item is left for the
  // marks to follow.
  if (!VstList->Tree().FocusedNode()) ActClearAllExecute();
}

void TRingtoneForm1::VolumesRemoved(const std::vector<std::string>& mountPoints) {
  std::vector<std::u16string> points;
  for (const std::string& point : mountPoints) points.push_back(platform::Utf8ToUtf16(point));
  // Only a volume that held a listed disc counts as a disc taken out; other unmounts
  // leave playback and the list alone.
  bool listed = false;
  // All mount points are checked before anything changes, so one matching volume is enough to go
  // on.
  for (const std::u16string& point : points) listed = listed || listModel.HasDiscOnVolume(point);
  if (!listed) return;
  ActStopExecute();
  for (const std::u16string& point : points) listModel.RemoveDiscVolume(point);
  if (!VstList->Tree().FocusedNode()) ActClearAllExecute();
}

bool TRingtoneForm1::WatchVolumes(const std::string& tablePath) {
  return volumeWatcher.Start([this](const std::vector<std::string>& gone) { VolumesRemoved(gone); },
                             tablePath);
}

// --- trim marks -----------------------------------------------------------------------------

void TRingtoneForm1::ApplyTrimTexts() {
  // The edits are rewritten only when marks has produced new text. Otherwise a plain refresh would
  // overwrite a time the user is still typing.
  if (marks.TextVersion() == shownTextVersion) return;
  shownTextVersion = marks.TextVersion();
  edtTrimStart->SetText(Q(marks.StartText()));
  edtTrimEnd->SetText(Q(marks.EndText()));
}

// The one call to make after a mark has moved: it brings the edits, cut buttons, slider range and
// list into line with marks. The list is repainted because it has a column for the trimmed length.
void TRingtoneForm1::ShowMarks() {
  ApplyTrimTexts();
  PlaceMarkButtons();
  ShowMarkRange();
  VstList->Tree().Repaint();
}

void TRingtoneForm1::StoreMarksToItem() { marks.StoreMarksToItem(); }

void TRingtoneForm1::ShowMarkTimes() {
  // marks has to renew its texts first; ApplyTrimTexts then sees the new version and copies them.
  marks.ShowMarkTimes();
  ApplyTrimTexts();
  VstList->Tree().Repaint();
}

void TRingtoneForm1::ShowMarkRange() { SPPlay->SetImage2Range(marks.RangeStart(), marks.RangeLength()); }

void TRingtoneForm1::PlaceMarkButtons() {
  marks.PlaceMarkButtons();
  // Tested after marks has done its part, since its callback can refresh currentItem. Without an
  // item the buttons stay where they are.
  if (!currentItem) return;
  // Only the horizontal place follows the mark; the row is fixed by the layout.
  ssSBCutLeft->move(marks.CutLeftLeft(), ssSBCutLeft->y());
  ssSBCutRight->move(marks.CutRightLeft(), ssSBCutRight->y());
}

void TRingtoneForm1::ApplyTrimStartText() {
  // Both texts are passed, though only the start was edited, so marks can weigh one against the
  // other. ShowMarks then puts the resulting times back into the edits.
  marks.ApplyTrimStartText(edtTrimStart->Text().toStdU16String(), edtTrimEnd->Text().toStdU16String());
  ShowMarks();
}

void TRingtoneForm1::ApplyTrimEndText() {
  marks.ApplyTrimEndText(edtTrimStart->Text().toStdU16String(), edtTrimEnd->Text().toStdU16String());
  ShowMarks();
}

void TRingtoneForm1::ApplyTypedTimes() {
  // The skin buttons take no focus, so a typed time may not have left its edit yet.
  const bool start = edtTrimStart->isEnabled() && edtTrimStart->isModified();
  const bool end = edtTrimEnd->isEnabled() && edtTrimEnd->isModified();
  // Both flags were read before either text is applied: applying the start can rewrite both edits,
  // and Qt clears the modified flag when text is set from code.
  if (start) ApplyTrimStartText();
  if (end) ApplyTrimEndText();
}

// --- control groups -------------------------------------------------------------------------

void TRingtoneForm1::SetEditingControls(bool enabled) {
  // These are the controls that make sense only with an item in the list. The pause and stop
  // buttons are left out because playback governs them, as are the input buttons, which an empty
  // list still needs.
  for (TssSkinButton* button :
       {ssSBCutLeft, ssSBCutRight, ssSBPlay, ssSBLimitPlay, ssSBConvert, btnRename, btnClearAll})
    button->SetEnabled(enabled);
  edtTrimStart->setEnabled(enabled);
  edtTrimEnd->setEnabled(enabled);
}

void TRingtoneForm1::EnableAfterAdd() {
  SetEditingControls(true);
  PlaceMarkButtons();
  // The marks are written into the item before the times and the range are shown.
  StoreMarksToItem();
  ShowMarkTimes();
  ShowMarkRange();
  SPPlay->Setprocess(0);
  SPConvert->Setprocess(0);
}

// Unlike EnableAfterAdd, this neither stores the marks nor redraws them.
void TRingtoneForm1::EnableAfterDvdLoad() {
  SetEditingControls(true);
  SPPlay->Setprocess(0);
  SPConvert->Setprocess(0);
}

// ActClearAllExecute calls this after emptying the tree, so the marks are redrawn here for a
// window with no items.
void TRingtoneForm1::DisableEditing() {
  SetEditingControls(false);
  SPPlay->Setprocess(0);
  SPConvert->Setprocess(0);
  PlaceMarkButtons();
  ShowMarkTimes();
  ShowMarkRange();
}

void TRingtoneForm1::BeginConverting() {
  // The timer also serves as the sign that a run is on: the list's popup menu and the cancel
  // action both test whether it is enabled.
  ConvertTimer1->SetEnabled(true);
  // The list holds the items being converted: it does not change until the run ends.
  for (TssSkinButton* button : {ssSBCutLeft, ssSBCutRight, ssSBPlay, ssSBLimitPlay, ssSBConvert, CheckList,
                                ssSBInput, btnLoadCVD, btnRename, btnClearAll})
    button->SetEnabled(false);
  edtTrimStart->setEnabled(false);
  edtTrimEnd->setEnabled(false);
  ssSBCancel->show();
}

void TRingtoneForm1::EndConverting() {
  ReenableAfterRun();
  ConvertTimer1->SetEnabled(false);
}

void TRingtoneForm1::ReenableAfterRun() {
  // CheckList was disabled for the run as well but is not enabled here. That is left to
  // listener.RefreshControls, which follows on each path that ends a run.
  for (TssSkinButton* button : {ssSBInput, btnLoadCVD}) button->SetEnabled(true);
  // A disc taken out during the run may have emptied the list: nothing is left to edit.
  SetEditingControls(VstList->Tree().RootNodeCount() > 0);
}

// --- preview playback and spectrum ---------------------------------------------------------

void TRingtoneForm1::SpectrumDeleter::operator()(IAudioSpectrum* object) const {
  // FreeAudioSpectrum wants the address of a pointer, and the deleter gets only the value, hence
  // the local copy.
  IAudioSpectrum* place = object;
  FreeAudioSpectrum(&place);
}

// The edits are locked because the trim range must not change under a running preview. Convert
// stays enabled; it stops the preview itself.
void TRingtoneForm1::ShowPauseOf(TssSkinButton* play, TssSkinButton* pause) {
  play->hide();
  play->SetEnabled(false);
  pause->show();
  pause->SetEnabled(true);
  ssSBConvert->SetEnabled(true);
  edtTrimStart->setEnabled(false);
  edtTrimEnd->setEnabled(false);
  ssSBMyStop->SetEnabled(true);
}

void TRingtoneForm1::ShowPlayPause() { ShowPauseOf(ssSBPlay, ssSBPlayPause); }

void TRingtoneForm1::ShowLimitPlayPause() { ShowPauseOf(ssSBLimitPlay, ssSBLimitPlayPause); }

// Needs a current item; both callers return earlier when there is none.
bool TRingtoneForm1::StartPreview(bool trimmed) {
  playStart = currentItem->taskView.input.rangeStart;
  return playback.Start(currentItem, trimmed, dummyPanel1, SPPlay);
}

void TRingtoneForm1::ReportPlayFailure() {
  // playState needs no reset here, as it is set to playing only after a successful start. Failures
  // other than missing sound output just bring the stopped look back, without a message.
  ShowStoppedControls();
  if (playback.NoSoundOutput())
    ui::MessageBox(kNoSoundOutputText, "Play", ui::MB_OK | ui::MB_ICONERROR, this);
}

void TRingtoneForm1::ActPlayExecute() {
  // Typed times go into the item before the preview reads its range.
  ApplyTypedTimes();
  currentItem = listModel.CurrentItem();
  if (!currentItem) return;
  // Only a paused whole preview may go on. From any other state, a trimmed preview included,
  // everything is stopped first, which sets playState to kStopped and so leads to a fresh start
  // below.
  if (playState != kWholePaused) {
    ActStopExecute();
    // The other play button stays disabled while this preview exists; ShowStoppedControls enables
    // it again.
    ssSBLimitPlay->SetEnabled(false);
  }
  ShowPlayPause();
  if (playState == kStopped) {
    if (!StartPreview(false)) return ReportPlayFailure();
    playMode = 0;
    playState = kPlayingWhole;
  } else if (playState == kWholePaused) {
    // Resuming keeps the open module and its position; no new start is made.
    playState = kPlayingWhole;
    playback.Resume();
  }
  if (playState == kPlayingWhole && !SpectrumTimer->Enabled()) SpectrumTimer->SetEnabled(true);
}

void TRingtoneForm1::ActLimitPlayExecute() {
  ApplyTypedTimes();
  currentItem = listModel.CurrentItem();
  if (!currentItem) return;
  ssSBLimitPlay->setFocus();
  // Coming from a paused whole preview, playMode is 0 and the preview is stopped here. The second
  // stop below then returns at once, and the trimmed preview starts anew. Only a paused trimmed
  // preview passes both tests and resumes.
  if (playMode != 1) ActStopExecute();
  if (playState != kTrimmedPaused) {
    ActStopExecute();
    ssSBPlay->SetEnabled(false);
  }
  ShowLimitPlayPause();
  if (playState == kStopped) {
    if (!StartPreview(true)) return ReportPlayFailure();
    playMode = 1;
    playState = kPlayingTrimmed;
  } else if (playState == kTrimmedPaused) {
    playState = kPlayingTrimmed;
    playback.Resume();
  }
  if (playState == kPlayingTrimmed) SpectrumTimer->SetEnabled(true);
}

void TRingtoneForm1::PauseInto(std::int32_t pausedState, TssSkinButton* play, TssSkinButton* pause) {
  if (!playback.Module()) {
    // The open failed and nothing plays: back to the stopped look.
    ShowStoppedControls();
    return;
  }
  // The state is set before the module pauses, so the position and spectrum timers already see a
  // pause.
  playState = pausedState;
  playback.Pause();
  pause->hide();
  pause->SetEnabled(false);
  play->show();
  play->SetEnabled(true);
  // Stops drawing but keeps the spectrum object, so the last picture stays and a resumed preview
  // uses the same one.
  SpectrumTimer->SetEnabled(false);
}

void TRingtoneForm1::ActPlayPauseExecute() { PauseInto(kWholePaused, ssSBPlay, ssSBPlayPause); }

void TRingtoneForm1::ActLimitPlayPauseExecute() {
  PauseInto(kTrimmedPaused, ssSBLimitPlay, ssSBLimitPlayPause);
}

void TRingtoneForm1::ActStopExecute() {
  // Makes the call cheap when nothing plays, which is why so many actions start with it.
  if (playState == kStopped) return;
  // Set before Close so that a nested stop, for instance from the position callback, returns at
  // once.
  playState = kStopped;
  // Close joins the module's threads: no sample reaches the spectrum after it.
  playback.Close();
  SpectrumTimer->SetEnabled(false);
  // Lets the next playback try for a spectrum again, even when this one could not have it.
  spectrumTried = false;
  spectrum.reset();
  ShowSpectrumBackground();
  ShowStoppedControls();
}

void TRingtoneForm1::ShowStoppedControls() {
  SPPlay->Setprocess(0);
  for (TssSkinButton* button : {ssSBCutLeft, ssSBCutRight, ssSBPlay, ssSBLimitPlay, ssSBConvert})
    button->SetEnabled(true);
  edtTrimStart->setEnabled(true);
  edtTrimEnd->setEnabled(true);
  ssSBPlay->show();
  ssSBLimitPlay->show();
  ssSBPlayPause->hide();
  ssSBPlayPause->SetEnabled(false);
  ssSBLimitPlayPause->hide();
  ssSBLimitPlayPause->SetEnabled(false);
  ssSBMyStop->SetEnabled(false);
}

void TRingtoneForm1::ProgTimer1Timer() {
  if (playState != kPlayingWhole && playState != kPlayingTrimmed) return;
  // The callback lets ShowPosition end the preview through the same stop as the button, so the
  // controls are reset too.
  playback.ShowPosition(SPPlay, [this] { ActStopExecute(); });
}

void TRingtoneForm1::SPPlayProcessChange(int position) {
  // Samples from the old position are dropped before the seek; otherwise the bars would mix sound
  // from two places.
  if (spectrum) spectrum->ClearSamples();
  playback.Seek(position);
}

bool TRingtoneForm1::StartSpectrum() {
  if (playState != kPlayingWhole && playState != kPlayingTrimmed) return false;
  std::int32_t channels = 0, sampleRate = 0, bits = 0;
  SpectrumFormat format{};
  // These failures come before spectrumTried is set, so the timer asks again 100 ms later: the
  // format may not be known yet when playback has just begun. Failures after that point are final
  // for this playback.
  if (!playback.Preview().GetAudioFormat(channels, sampleRate, bits) ||
      !MakeSpectrumFormat(channels, sampleRate, bits, format))
    return false;
  spectrumTried = true;
  if (!spectrum) {
    IAudioSpectrum* made = nullptr;
    if (!CreateAudioSpectrum(&made) || !made) return false;
    spectrum.reset(made);
  }
  // The timer's interval goes in as seconds: 100 ms becomes 0.1.
  if (!spectrum->SetFormat(&format) ||
      !spectrum->Prepare(kSpectrumBands, SpectrumTimer->Interval() * 0.001)) {
    spectrum.reset();
    return false;
  }
  // The receiver runs on the preview's audio thread until the preview closes, which happens
  // before the spectrum is freed.
  IAudioSpectrum* target = spectrum.get();
  playback.Preview().SetSampleReceiver(
      [target](const std::uint8_t* data, std::int32_t bytes) { target->PushSamples(data, bytes); });
  return true;
}

void TRingtoneForm1::SpectrumTimerTimer() {
  if (playState != kPlayingWhole && playState != kPlayingTrimmed) return;
  if (!spectrumTried) StartSpectrum();
  if (spectrumTried && !spectrum) SpectrumTimer->SetEnabled(false);  // no spectrum this playback
  if (!spectrum) {
    ShowSpectrumBackground();
    return;
  }
  const std::int32_t* values = spectrum->ComputeBands();
  if (!values) return;  // the last picture stays
  const std::int32_t full = spectrum->FullScale();
  // The bars go on a fresh copy; drawn on the stored background, they would pile up from tick to
  // tick.
  QImage picture = spectrumBackground.copy();
  spectrum->DrawBars(&picture, TntPanel1->width(), TntPanel1->height(), kSpectrumBands, full, values,
                     kSpectrumBarColour);
  TntImage1->setPixmap(QPixmap::fromImage(picture));
}

void TRingtoneForm1::ShowSpectrumBackground() {
  TntImage1->setPixmap(QPixmap::fromImage(spectrumBackground));
}

QImage TRingtoneForm1::SpectrumPicture() const { return TntImage1->pixmap().toImage(); }

// --- conversion and output ------------------------------------------------------------------

void TRingtoneForm1::ActOutputExecute() {
  std::u16string folder;
  // Cancelling keeps the folder chosen before.
  if (!ChooseFolder(this, u"Select Output Folder", folder)) return;
  edtOutput->setText(WithDelimiter(Q(folder)));
}

void TRingtoneForm1::ActConvertExecute() {
  // The phone write turns the message loop; a run started from there would lose its list of
  // ringtones and its poll timer to the end of the write.
  if (exportingToPhone) return;
  // The stop comes first because it enables the time edits again, and ApplyTypedTimes skips
  // disabled ones.
  ActStopExecute();
  ApplyTypedTimes();
  const QString folderText = edtOutput->text();
  // Ends without a message when no folder is set, the folder cannot be made or the list is empty.
  if (folderText.isEmpty() || !QDir().mkpath(folderText) || VstList->Tree().RootNodeCount() == 0) return;
  std::vector<ui::PVirtualNode> checked;
  listModel.CollectChecked(VstList->Tree().GetFirst(), checked);
  if (checked.empty()) {
    ui::MessageBox("Please select the file!", "Convert", ui::MB_OK | ui::MB_ICONERROR, this);
    return;
  }

  // The previous converter is let go before a new one is created, so no two report to this form.
  converter = nullptr;
  if (!converter.Create("FfConverter")) {
    // Without the module there is nothing to set up, feed or start.
    ui::MessageBox("Fail to start conversion", "Convert", ui::MB_OK | ui::MB_ICONERROR, this);
    return;
  }
  ConverterSetup setup{};
  platform::WriteFixed(setup.appFolder, platform::Utf16ToUtf8(Environment().appFolder));
  setup.events = static_cast<FfConvertEvent*>(this);
  converter->SetUp(&setup);

  // outputs runs parallel to the converter's tasks: Poll and GetResults are matched to it by
  // index. An item that is left out must therefore be added to neither.
  outputs.clear();
  const std::u16string folder = WithDelimiter(folderText).toStdU16String();
  // No task of the run writes where another one does or over a file a task reads.
  OutputPathBatch batch;
  // All sources are collected before the first output path is chosen. Otherwise an early item
  // could be given the path of a file that a later item still has to read.
  for (ui::PVirtualNode node : checked)
    if (const MuiItemInfo* item = listModel.ItemOfNode(node)) batch.sources.insert(item->sourcePath);
  for (ui::PVirtualNode node : checked) {
    MuiItemInfo* item = listModel.ItemOfNode(node);
    if (!item) continue;
    FillTaskFormat(item->profile, item->taskOutput.format);
    const std::u16string path = ResolveOutputPath(folder, item->outputName, &batch);
    // A path longer than the field is refused, never cut: that item is left out of the run.
    std::memset(item->taskOutput.outputPath, 0, sizeof item->taskOutput.outputPath);
    if (!platform::WriteFixed(item->taskOutput.outputPath, platform::Utf16ToUtf8(path))) continue;
    // This copy is freed at the end of the pass, so AddTask has to take what it needs before it
    // returns.
    const auto input = std::make_unique<CIInput>(item->taskView.input);
    converter->AddTask(&item->taskOutput, input.get());
    // The cast keeps whole seconds: a length of 29.9 would count as 29.
    outputs.push_back({path, static_cast<std::int32_t>(item->TrimmedLength())});
  }
  if (converter->Start()) {
    BeginConverting();
  } else {
    ui::MessageBox("Fail to start conversion", "Convert", ui::MB_OK | ui::MB_ICONERROR, this);
  }
}

std::vector<std::int32_t> TRingtoneForm1::ReadResults() {
  // One result per output, in the same order. When they cannot be read, all are set to 0, so that
  // a half-filled answer is not used.
  std::vector<std::int32_t> results(outputs.size(), 0);
  if (converter && !converter->GetResults(static_cast<std::int32_t>(results.size()), results.data()))
    std::fill(results.begin(), results.end(), 0);
  return results;
}

bool TRingtoneForm1::ExportOutputs() {
  const std::vector<std::int32_t> results = ReadResults();
  // Works on a copy, because the message loop turns during the write and other handlers could
  // change outputs meanwhile.
  const std::vector<OutputInfo> made = outputs;
  // While this is set, ActConvertExecute refuses to start a run.
  exportingToPhone = true;
  const bool written = listener.WriteRingtones(made, results);
  exportingToPhone = false;
  return written;
}

void TRingtoneForm1::ConvertTimer1Timer() {
  if (!converter) {
    ConvertTimer1->SetEnabled(false);
    return;
  }
  double progress = 0.0;
  std::int32_t index = 0;
  const std::int32_t r = converter->Poll(&progress, &index);
  // An index outside the list counts as one second. That happens after a cancel, which empties
  // outputs while polls still follow.
  currentOutputSeconds = index >= 0 && static_cast<std::size_t>(index) < outputs.size()
                             ? outputs[static_cast<std::size_t>(index)].seconds
                             : 1;
  // A ringtone shorter than a second has 0 here and would cause a division by zero below.
  if (currentOutputSeconds < 1) currentOutputSeconds = 1;
  if (r == kConvertRunning) {
    if (progress > currentOutputSeconds) progress = currentOutputSeconds;
    // Shows the share of the current ringtone, not of the whole run: 15 of 30 seconds gives 50.
    // The cap above keeps the value within 100.
    SPConvert->Setprocess(static_cast<int>(progress / currentOutputSeconds * 100));
    return;
  }
  // Off before any message box opens, since the box turns the message loop and a further tick
  // would run this end handling twice.
  ConvertTimer1->SetEnabled(false);
  ssSBCancel->hide();
  if (r == kConvertFinished) {
    SPConvert->Setprocess(100);
    QString message = "Generate Done.";
    // Controls are restored before the phone write, which may take a while and keeps the window
    // responding.
    EndConverting();
    if (cbExport->isEnabled() && cbExport->isChecked()) {
      if (!ExportOutputs()) message = "Failed to export ringtone.";
      outputs.clear();
    }
    ui::MessageBox(message, QString(), ui::MB_OK, this);
    ConvertTimer1->SetEnabled(false);
    SPConvert->Setprocess(0);
    listener.RefreshControls();
  } else if (r == kConvertStopped) {
    // The cancel action has done the rest.
  } else {
    ui::MessageBox("Failed to generate ringtone.", QString(), ui::MB_OK, this);
    EndConverting();
    SPConvert->Setprocess(0);
    listener.RefreshControls();
  }
}

void TRingtoneForm1::ActConvertCancelExecute() {
  // An enabled poll timer means that a run is on; without one there is nothing to cancel.
  if (!ConvertTimer1->Enabled()) return;
  if (converter) converter->Stop();
  ReenableAfterRun();
  SPConvert->Setprocess(0);
  // The question is asked only when the export box is usable and ticked and the run had at least
  // one task.
  if (cbExport->isEnabled() && cbExport->isChecked() && !outputs.empty()) {
    // The poll timer waits while the question is open, so that its end handling cannot run
    // in the middle of this one.
    ConvertTimer1->SetEnabled(false);
    const int answer = ui::MessageBox("Do you want to import thes ringtones \nhave been generated to iPhone?",
                                      QString(), ui::MB_YESNO, this);
    if (answer == ui::IDYES) {
      // The timer stays off on this path, so no later poll hides the cancel button; it is done
      // here.
      EndConverting();
      ssSBCancel->hide();
      if (!ExportOutputs()) ui::MessageBox("Failed to import ringtone.", QString(), ui::MB_OK, this);
      outputs.clear();
      ConvertTimer1->SetEnabled(false);
      SPConvert->Setprocess(0);
      listener.RefreshControls();
      return;
    }
    // After No, polling goes on until the converter reports that it has stopped. That poll
    // switches the timer off and hides the cancel button.
    ConvertTimer1->SetEnabled(true);
  }
  outputs.clear();
  listener.RefreshControls();
}

void TRingtoneForm1::ActCheckListExecute() {
  TListForm form(this);
  // Fills the list before the window opens. The form only borrows the listener, which outlives it
  // as a member of this window.
  form.SetListener(&listener);
  form.ShowModal();
}

// --- small actions --------------------------------------------------------------------------

void TRingtoneForm1::ActMenuExecute() {
  // Opens the menu at the button's lower left corner: from (569, 4) and a height of 18 that is
  // (569, 22) in the window, then converted to screen coordinates.
  Menu1->popup(mapToGlobal(QPoint(ssSBMenu->x(), ssSBMenu->y() + ssSBMenu->height())));
}

void TRingtoneForm1::ActHelpExecute() { OpenOnDesktop(this, Environment().dataFolder + kHelpFile); }

void TRingtoneForm1::ActAboutExecute() {
  TAboutForm about(this);
  about.Open();
}

void TRingtoneForm1::ActHomeExecute() { OpenOnDesktop(this, Environment().homePage); }
void TRingtoneForm1::ActSupportExecute() { OpenOnDesktop(this, Environment().supportPage); }
void TRingtoneForm1::ActMinExecute() { ui::Application::Minimize(); }
void TRingtoneForm1::ActCloseExecute() { close(); }

void TRingtoneForm1::lblExportClick() {
  // Lets the label act as the box's caption. A disabled box ignores the click, as it would a click
  // on itself.
  if (cbExport->isEnabled()) cbExport->setChecked(!cbExport->isChecked());
}
