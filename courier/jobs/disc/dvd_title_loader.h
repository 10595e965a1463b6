#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "courier/jobs/profiles/profile_setting.h"

class TVirtualStringTreeHelper;

// Loading a DVD folder's titles and chapters into a media list, through "FfDVDInfo" and
// "FfPreview", on the worker thread of the "Loading DVD" wait dialog.

// The windows' Load DVD entry: the folder's "VIDEO_TS" subfolder when it has one, else the
// folder itself, is searched for "*.IFO". True when titles were listed.
bool LoadDvdFolder(TVirtualStringTreeHelper& model, const std::u16string& folder,
                   const ProfileSetting& profile, std::int32_t profileNumber);
// Shows the wait dialog over the application's main form while ReadDisc runs.
bool LoadDvd(TVirtualStringTreeHelper& model, const std::vector<std::u16string>& ifoFiles,
             const ProfileSetting& profile, std::int32_t profileNumber);
// The worker's part: opens the disc of the files' folder and reads every title set. Reports
// to the model's wait dialog and stops at its cancel flag; what was found stays in the
// model's titles.
void ReadDisc(TVirtualStringTreeHelper& model, const std::vector<std::u16string>& ifoFiles,
              const ProfileSetting& profile, std::int32_t profileNumber);
// One "VTS_n_0.IFO" file: its titles, each with its chapters when it has more than one of a
// positive length. Other files add nothing.
void ReadTitleSet(TVirtualStringTreeHelper& model, const std::u16string& ifoPath, const std::string& discPath,
                  const std::u16string& discName, const ProfileSetting& profile, std::int32_t profileNumber);

// The n of a "VTS_n_0.IFO" file name (any letter case), or 0.
std::int32_t TitleSetNumber(const std::u16string& fileName);
