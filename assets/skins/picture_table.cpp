/*
 * Lists the pictures to draw for two applications and their launchers, one PictureSpec per file,
 * and draws nothing itself. Build() appends the entries through two small helpers for form faces
 * and button strips, and directly for the other kinds; PictureTable() runs it once and hands out
 * the result. The product bits decide which application's folder gets a file, the kind picks the
 * drawing routine, and the label's meaning depends on the kind. If two entries share a product and
 * a path, the later one overwrites the earlier, so such pairs must not arise.
 */
#include "picture_table.h"

#include <initializer_list>
#include <tuple>

namespace {

using K = PictureKind;

// Forms whose skins the windows load from Skins/Forms/<form>.bmp, with their buttons in
// Skins/Forms/<form>.<button>.bmp. Sizes are those of the stored forms where they are known,
// else sizes chosen to hold the form's controls.
std::vector<PictureSpec> Build() {
  std::vector<PictureSpec> t;
  // The form's name becomes the file name, so TListForm gives Skins/Forms/TListForm.bmp. The title
  // is the text painted in the band: an empty string leaves the band blank, and "@banner" leaves
  // it blank too but adds artwork below it.
  auto form = [&](unsigned products, const char* name, int w, int h, const char* title) {
    t.push_back({products, K::FormSkin, QString("Skins/Forms/%1.bmp").arg(name), w, h, title});
  };
  // w and h are the size of one state, not of the file: a 101 × 27 button becomes a strip 404
  // pixels wide. The two-argument arg() fills both places in one pass, so a percent sign in a form
  // name could not be taken for a placeholder.
  auto button = [&](unsigned products, const char* formName, const char* name, int w, int h,
                    const char* label) {
    t.push_back(
        {products, K::ButtonStrip, QString("Skins/Forms/%1.%2.bmp").arg(formName, name), w, h, label});
  };

  // Ringtone window of the ringtone application.
  form(kToneForge, "TRingtoneForm1", 662, 681, "@banner");  // the band above the list shows artwork
  // Both applications have a form of this name, so the pointer serves both blocks. Their relative
  // paths coincide while the sizes differ (ssSBClose is 25 × 18 here and 15 × 13 below), which
  // works because each block carries a single product bit. With kBoth in either block, one
  // application would get the other's picture.
  const char* tone = "TRingtoneForm1";
  // A leading @ names a glyph, and text after a colon is its caption: "@menu" shows the symbol
  // alone, "@add:Add Files" both, "Rename" only the text. The painter must know the glyph's name,
  // or it draws no symbol.
  button(kToneForge, tone, "ssSBMenu", 25, 18, "@menu");
  button(kToneForge, tone, "ssSBMin", 25, 18, "@min");
  button(kToneForge, tone, "ssSBClose", 25, 18, "@close");
  button(kToneForge, tone, "ssSBInput", 101, 27, "Add Files");
  button(kToneForge, tone, "btnLoadCVD", 101, 27, "Load DVD");
  button(kToneForge, tone, "btnRename", 101, 27, "Rename");
  button(kToneForge, tone, "btnClearAll", 101, 27, "Clear All");
  button(kToneForge, tone, "ssSBCutLeft", 23, 22, "@cutl");
  button(kToneForge, tone, "ssSBCutRight", 22, 22, "@cutr");
  button(kToneForge, tone, "ssSBPlay", 53, 52, "@play");
  button(kToneForge, tone, "ssSBPlayPause", 53, 52, "@pause");
  button(kToneForge, tone, "ssSBMyStop", 41, 39, "@stop");
  button(kToneForge, tone, "ssSBLimitPlay", 53, 52, "@playtrim");
  button(kToneForge, tone, "ssSBLimitPlayPause", 53, 52, "@pause");
  button(kToneForge, tone, "ssSBOutput", 106, 32, "Browse...");
  button(kToneForge, tone, "CheckList", 185, 48, "Ringtones on iPhone");
  button(kToneForge, tone, "ssSBConvert", 185, 48, "Convert");
  button(kToneForge, tone, "ssSBCancel", 185, 48, "Stop");

  // Ringtone dialog of the transfer application.
  form(kClipMorph, "TRingtoneForm1", 670, 527, "");
  button(kClipMorph, tone, "ssSBMin", 15, 13, "@min");
  button(kClipMorph, tone, "ssSBClose", 15, 13, "@close");
  button(kClipMorph, tone, "ssSBAddFile", 98, 64, "@add:Add Files");
  button(kClipMorph, tone, "ssSBLoadDVD", 98, 64, "@disc:Load DVD");
  button(kClipMorph, tone, "ssSBCutLeft", 22, 22, "@cutl");
  button(kClipMorph, tone, "ssSBCutRight", 22, 22, "@cutr");
  button(kClipMorph, tone, "ssSBPlay", 59, 62, "@play");
  button(kClipMorph, tone, "ssSBStop", 59, 62, "@stop");
  button(kClipMorph, tone, "ssSBLimitPlay", 59, 62, "@playtrim");
  button(kClipMorph, tone, "ssSBBrowse", 88, 25, "Browse...");
  button(kClipMorph, tone, "ssSBOpen", 88, 25, "Open");
  button(kClipMorph, tone, "ssSBStart", 106, 27, "Start");
  button(kClipMorph, tone, "ssSBCancel", 106, 27, "Cancel");
  // ImageListPlay: the play look and the pause look of ssSBPlay.
  button(kClipMorph, tone, "ImageListPlay0", 59, 62, "@play");
  button(kClipMorph, tone, "ImageListPlay1", 59, 62, "@pause");

  // Conversion progress dialogs (both applications carry them).
  for (auto [dlg, w, h] : std::initializer_list<std::tuple<const char*, int, int>>{
           {"TRipDlg_Form1", 530, 559}, {"TRingtoneConvert_Form1", 533, 458}}) {
    // kBoth puts a copy in each application's folder, so the five entries of one pass stand for
    // ten files, and the two dialogs for twenty.
    form(kBoth, dlg, w, h, "");  // the window writes its own title
    button(kBoth, dlg, "ssSBPause", 90, 28, "Pause");
    button(kBoth, dlg, "ssSBContinue", 90, 28, "Continue");
    button(kBoth, dlg, "ssSBStop", 90, 28, "Stop");
    button(kBoth, dlg, "ssSBClose", 15, 13, "@close");
  }
  // The ringtone conversion's animation, in the preview's place.
  t.push_back(
      {kBoth, K::Animation, "Skins/Forms/TRingtoneConvert_Form1.RxGIFAnimator1.bmp", 449, 158, "ringtone"});

  // Transfer application windows whose stored sizes are not given.
  form(kClipMorph, "TTransferForm1", 800, 560, "");
  // The tuple order is name, width, height, label. Swapped sizes would still compile, so check
  // them by eye. At 56 pixels high the strip has room for a glyph above a caption in an 11-pixel
  // font.
  for (auto [name, w, h, label] : std::initializer_list<std::tuple<const char*, int, int, const char*>>{
           {"ssSBAdd", 80, 56, "@add:Import"},
           {"ssSBtoPC", 80, 56, "@topc:To PC"},
           {"ssSBITunes", 80, 56, "@music:To Library"},
           {"ssSBBrowse", 80, 56, "@filter:Filter"},
           {"ssSBMin", 15, 13, "@min"},
           {"ssSBClose", 15, 13, "@close"}})
    button(kClipMorph, "TTransferForm1", name, w, h, label);
  form(kClipMorph, "TFilterForm1", 560, 260, "Filter");
  button(kClipMorph, "TFilterForm1", "ssSBClose", 15, 13, "@close");
  form(kClipMorph, "TProgressForm1", 460, 220, "");  // the window writes its own title
  button(kClipMorph, "TProgressForm1", "ssSBOk", 80, 26, "OK");
  button(kClipMorph, "TProgressForm1", "ssSBCancel", 80, 26, "Cancel");
  button(kClipMorph, "TProgressForm1", "ssSBClose", 15, 13, "@close");
  // The width is that of one frame, so with 12 frames the file is 5040 pixels wide. The label
  // picks the scene; the painter draws the ringtone scene for names other than "copy" and
  // "delete".
  t.push_back({kClipMorph, K::Animation, "Skins/Forms/TProgressForm1.GifCopy.bmp", 420, 60, "copy"});
  t.push_back({kClipMorph, K::Animation, "Skins/Forms/TProgressForm1.GifDelete.bmp", 420, 60, "delete"});
  // The load-wait dialogs keep their frame; their faces fill the client area.
  t.push_back({kClipMorph, K::Panel, "Skins/Forms/TDeviceLoadForm1.bmp", 345, 68, "device"});
  t.push_back({kClipMorph, K::Panel, "Skins/Forms/TDVDLoadForm1.bmp", 441, 105, "disc"});
  form(kClipMorph, "TConvertForm1", 670, 527, "");
  for (auto [name, w, h, label] : std::initializer_list<std::tuple<const char*, int, int, const char*>>{
           {"ssSBMin", 15, 13, "@min"},
           {"ssSBClose", 15, 13, "@close"},
           {"ssSBAddFile", 98, 64, "@add:Add Files"},
           {"ssSBLoadDVD", 98, 64, "@disc:Load DVD"},
           {"ssSBStart", 106, 27, "Start"},
           {"ssSBCancel", 106, 27, "Cancel"},
           {"ssSBApplyToAll", 106, 27, "Apply to All"},
           {"ssSBSetting", 106, 27, "Setting"},
           {"ssSBBrowse", 88, 25, "Browse..."},
           {"ssSBOpen", 88, 25, "Open"}})
    button(kClipMorph, "TConvertForm1", name, w, h, label);
  form(kClipMorph, "TSettingsMuiForm1", 520, 430, "");  // the window writes its own title
  for (auto [name, w, h, label] :
       std::initializer_list<std::tuple<const char*, int, int, const char*>>{{"ssSBAdd", 80, 26, "Save As"},
                                                                             {"ssSBDelete", 80, 26, "Delete"},
                                                                             {"ssSBOk", 80, 26, "OK"},
                                                                             {"ssSBCancel", 80, 26, "Cancel"},
                                                                             {"SBtnClose", 15, 13, "@close"}})
    button(kClipMorph, "TSettingsMuiForm1", name, w, h, label);
  form(kClipMorph, "TSettingSaveAsForm1", 340, 160, "");  // the window writes its own title
  for (auto [name, w, h, label] : std::initializer_list<std::tuple<const char*, int, int, const char*>>{
           {"ssSBOK", 80, 26, "OK"}, {"ssSBCancel", 80, 26, "Cancel"}, {"SBtnClose", 15, 13, "@close"}})
    button(kClipMorph, "TSettingSaveAsForm1", name, w, h, label);
  for (auto [f, title] : std::initializer_list<std::pair<const char*, const char*>>{
           {"TToiPodForm1", "Destination iPod/iPhone/iPad"}, {"TAddtoPlaylistForm1", "Playlists"}}) {
    form(kClipMorph, f, 320, 380, title);
    button(kClipMorph, f, "ssSBOk", 80, 26, "OK");
    button(kClipMorph, f, "ssSBCancel", 80, 26, "Cancel");
    button(kClipMorph, f, "ssSkinButton1", 15, 13, "@close");
  }
  // The about box of the transfer application: its buttons (close box and OK).
  button(kClipMorph, "TAbout", "ssSkinButton1", 15, 13, "@close");
  button(kClipMorph, "TAbout", "ssSkinButton2", 80, 26, "OK");
  // The ringtone application's phone ringtone list.
  form(kToneForge, "TListForm", 492, 409, "Ringtones on iPhone");
  for (auto [name, w, h, label] : std::initializer_list<std::tuple<const char*, int, int, const char*>>{
           {"ssSBClose", 25, 18, "@close"},
           {"ssSBDelete", 101, 27, "Delete"},
           {"ssSBExport", 101, 27, "Export"},
           {"ssSBOk", 101, 27, "OK"}})
    button(kToneForge, "TListForm", name, w, h, label);

  // Pictures the windows load by file name.
  t.push_back({kBoth, K::About, "Skins/about.bmp", 417, 265, ""});
  // For bars and legend squares the label is a colour in a form that QColor parses, not a text.
  t.push_back({kClipMorph, K::BarFill, "Skins/cprogress.bmp", 434, 12, "#3FA9F5"});
  t.push_back({kBoth, K::BarFill, "Skins/cprog.bmp", 620, 8, "#3FA9F5"});
  t.push_back({kBoth, K::BarFill, "Skins/pprog.bmp", 526, 8, "#6CCB7A"});
  t.push_back({kBoth, K::Knob, "Skins/slide.bmp", 15, 15, ""});
  t.push_back({kClipMorph, K::Start, "Skins/start.bmp", 450, 260, "Please connect to iPod/iPhone/iPad"});
  // These are button strips like those above, but they are added directly because button() would
  // place them under Skins/Forms. They have the size of the tool buttons of TTransferForm1.
  t.push_back({kClipMorph, K::ButtonStrip, "Skins/pc2iphone.bmp", 80, 56, "@add:To iPhone"});
  t.push_back({kClipMorph, K::ButtonStrip, "Skins/iphone2pc.bmp", 80, 56, "@topc:To PC"});
  t.push_back({kClipMorph, K::ButtonStrip, "Skins/pc2ipad.bmp", 80, 56, "@add:To iPad"});
  t.push_back({kClipMorph, K::ButtonStrip, "Skins/ipad2pc.bmp", 80, 56, "@topc:To PC"});
  for (auto [file, colour] :
       std::initializer_list<std::pair<const char*, const char*>>{{"blue.png", "#3F7FE0"},
                                                                  {"green.png", "#4CB050"},
                                                                  {"red.png", "#E04848"},
                                                                  {"yellow.png", "#F0C030"},
                                                                  {"white.png", "#FFFFFF"}})
    t.push_back({kClipMorph, K::Legend, QString("Skins/") + file, 12, 12, colour});
  // Each name serves three ends: file name, caption, and the hint from which the painter chooses
  // the body's shape and colour. Renaming "iPad 2 black" would thus move its file and could also
  // change its dark shell.
  for (const char* device : {"iPod 1G",        "iPod 2G",        "iPod 3G",        "iPod 4G",
                             "iPod Mini",      "iPod Shuffle 1", "iPod Shuffle 2", "iPod Shuffle 3",
                             "iPod Shuffle 4", "iPod Nano 1",    "iPod Nano 2",    "iPod Nano 3",
                             "iPod Nano 4",    "iPod Nano 5",    "iPod Nano 6",    "iPod Video(iPod 5G)",
                             "iPod Classic",   "iPod Touch",     "iPod Touch 2",   "iPod Touch 3",
                             "iPod Touch 4",   "iPhone",         "iPhone 3G",      "iPhone 3.0",
                             "iPhone 4",       "iPad 1G",        "iPad 2 black",   "iPod Common"})
    t.push_back({kClipMorph, K::Device, QString("Skins/%1.png").arg(device), 120, 180, device});

  // Image lists: the media lists' row icons (0 audio file, 1 video file, 2 disc, 3 title,
  // 4 chapter), 23 pixels wide; the device tree's icons (6 the common device, 7 to 35 the
  // models of the device model table; 0 to 5 the tree's own nodes).
  t.push_back({kBoth, K::IconStrip, "Skins/Forms/LVImageList.png", 23, 18, "music,video,disc,title,chapter"});
  {
    QString glyphs = "folder,music,video,photo,playlist,ringtone";
    // Appends "device", then "device7" to "device35". With the six names before them this makes 36
    // icons, a strip 576 pixels wide. The number in a name equals the icon's index and also sets
    // its tint, so a new node glyph in front would put the two out of step.
    for (int i = 6; i <= 35; ++i) glyphs += i == 6 ? ",device" : QString(",device%1").arg(i);
    t.push_back({kClipMorph, K::IconStrip, "Skins/Forms/TTransferForm1.TreeImages.png", 16, 16, glyphs});
  }
  // Zero product bits mark a file that belongs to no application's folder: it is written once,
  // directly under the bundle folder.
  t.push_back({0, K::Icon, "clipstart.png", 256, 256, "clip"});
  t.push_back({0, K::Icon, "tonestart.png", 256, 256, "tone"});
  return t;
}

}  // namespace

const std::vector<PictureSpec>& PictureTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls cost nothing.
  static const std::vector<PictureSpec> table = Build();
  return table;
}
