/*
 * Builds a fixed-size skinned dialog around a tree and runs it modally. The constructor lays out
 * the widgets and installs the text and image callbacks; the nodes come from the caller, who fills
 * Tree() before ShowChooser. The buttons carry modal results, and ShowChooser reduces what
 * RunModal returns to OK or not.
 */
#include "courier/shell/chooser_form.h"

#include "courier/shell/chooser_trees.h"
#include "courier/shell/device_tree.h"
#include "courier/shell/mui_context.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/modal_result.h"
#include "ui/virtual_tree_view.h"

namespace {

constexpr int kFormWidth = 320;
constexpr int kFormHeight = 380;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// Skin "TToiPodForm1" with component "ssSBOk" gives "Skins/Forms/TToiPodForm1.ssSBOk.bmp" after
// the data folder; a null component leaves out the middle part. No separator is added, so
// dataFolder has to end with one. Empty without an environment.
QString FormSkin(const char* skin, const char* component) {
  const MuiContext* environment = AppEnvironment();
  if (!environment) return {};
  QString name = QString::fromLatin1(skin);
  if (component) name += QLatin1Char('.') + QString::fromLatin1(component);
  return QString::fromStdU16String(environment->dataFolder) + QStringLiteral("Skins/Forms/") + name +
         QStringLiteral(".bmp");
}

TssSkinButton* MakeButton(QWidget* parent, const char* skin, const char* name, const QString& caption,
                          const QRect& place, int modalResult) {
  auto* button = new TssSkinButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->SetName(caption);
  button->setGeometry(place);
  button->SetMask(true);
  button->SetDivNum(kSkinStripStates);
  button->LoadSkin(FormSkin(skin, name));
  button->SetModalResult(modalResult);
  return button;
}

}  // namespace

TChooserForm::TChooserForm(QWidget* owner, const char* skin, const QString& title,
                           std::vector<QPixmap> images)
    : ui::TForm(owner, Qt::Dialog) {
  // Drops the leading letter: skin "TToiPodForm1" names the object "ToiPodForm1".
  setObjectName(QString::fromLatin1(skin).mid(1));
  setWindowTitle(title);
  ssSkinForm1 = new TssSkinForm(this);
  resize(kFormWidth, kFormHeight);
  ssSkinForm1->LoadGlyph(FormSkin(skin, nullptr));

  TntTree = new ui::VirtualTreeView(this);
  TntTree->setObjectName(QStringLiteral("TntTree"));
  TntTree->setGeometry(12, 34, kFormWidth - 24, kFormHeight - 34 - kButtonHeight - 24);
  ui::TVirtualStringTree& tree = TntTree->Tree();
  tree.Options().showCheckBoxes = false;
  tree.Options().multiSelect = false;
  tree.Options().editable = false;
  tree.Options().showTreeLines = true;
  tree.AddColumn(QString(), kFormWidth - 30);
  TntTree->SetHeaderHeight(0);
  TntTree->SetImages(std::move(images));
  InstallNodeText(tree);
  // Other image kinds keep the index the tree passed in.
  tree.OnGetImageIndex = [](ui::TVirtualStringTree* sender, ui::PVirtualNode node, ui::TVTImageKind kind, int,
                            bool&, int& index) {
    if (kind == ui::ikNormal || kind == ui::ikSelected) DeviceTreeImageIndex(*sender, node, index);
  };

  const int buttonTop = kFormHeight - kButtonHeight - 12;
  // Both buttons are placed from the right edge: OK starts at 320 - 160 - 24 = 136 and ends at
  // 216, Cancel starts at 320 - 80 - 12 = 228, which leaves a gap of 12.
  ssSBOk =
      MakeButton(this, skin, "ssSBOk", QStringLiteral("OK"),
                 QRect(kFormWidth - 2 * kButtonWidth - 24, buttonTop, kButtonWidth, kButtonHeight), ui::mrOk);
  ssSBCancel =
      MakeButton(this, skin, "ssSBCancel", QStringLiteral("Cancel"),
                 QRect(kFormWidth - kButtonWidth - 12, buttonTop, kButtonWidth, kButtonHeight), ui::mrCancel);
  ssSkinButton1 = MakeButton(this, skin, "ssSkinButton1", QStringLiteral("x"),
                             QRect(kFormWidth - 22, 6, 15, 13), ui::mrCancel);

  RunModal = [](TChooserForm& form) {
    form.CenterOn(form.parentWidget());
    return form.ShowModal();
  };
}

ui::TVirtualStringTree& TChooserForm::Tree() { return TntTree->Tree(); }

void TChooserForm::SelectNode(ui::PVirtualNode node) {
  if (node) Tree().ClickNode(node, 0, {});
}

// The leading :: reaches the free function of device_tree.h, which the member of the same name
// would otherwise hide.
ui::PVirtualNode TChooserForm::SelectedNode() const { return ::SelectedNode(TntTree->Tree()); }

bool TChooserForm::ShowChooser(ui::PVirtualNode first) {
  SelectNode(first);
  Tree().FullExpand();
  // An empty RunModal counts as not confirmed.
  return RunModal && RunModal(*this) == ui::mrOk;
}
