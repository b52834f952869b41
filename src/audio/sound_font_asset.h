#pragma once
// Finding the application's data assets (the General MIDI SoundFont) next to the program or,
// when run from a build tree, in that tree's assets folder.

#include <QString>
#include <QStringList>

namespace cv {

// Relative path of the General MIDI SoundFont inside the assets folder.
inline constexpr const char* kGeneralMidiSoundFontAsset = "soundfonts/FluidR3_GM.sf2";

// The folders searched for assets, in order: "assets" beside the running program and up to
// three folders above it, then the build tree's assets folder.
QStringList assetSearchRoots();

// The absolute path of the first existing file `relative` under the search roots, or empty.
QString locateAsset(const QString& relative, const QStringList& roots = assetSearchRoots());

// The General MIDI SoundFont's path, or empty when it is not installed.
QString generalMidiSoundFontPath();

} // namespace cv
