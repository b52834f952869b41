#pragma once
// The song file (".cvt", legacy ".qxt"): JSON text with the format version, the program's
// version, the song and, when any is set, the saved editor settings.

#include "model/song.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace cv {

// The editor settings a song file carries; each optional (none = not stated).
struct CvtEditorState {
    std::optional<double> subdivisionsPerBeat;
    std::optional<bool> metronomeOn;
    std::optional<bool> autoChordOn;
    std::optional<double> countInBars;
    std::optional<QString> globalModus; // a SongModus name
    std::optional<bool> showNotationInModeA;
    std::optional<bool> showNotationInModeB;
    std::optional<bool> slashesActive;
    std::optional<int> instrumentPatch;
    std::optional<double> zoomLevel;
    std::optional<bool> zoomFitMode;

    bool anySet() const;
    friend bool operator==(const CvtEditorState&, const CvtEditorState&) = default;
};

// An unreadable song file; the message is the German text the page shows through its
// localised "invalid file" wording.
class SongFormatError : public std::runtime_error {
  public:
    explicit SongFormatError(const QString& message);
    QString message() const { return message_; }

  private:
    QString message_;
};

class CvtFile {
  public:
    static constexpr int formatVersion = 1;

    // The file text: two-space indentation, no trailing newline.
    static QString encode(const Song& song, const std::optional<CvtEditorState>& editorState = std::nullopt);

    // Throws SongFormatError (with its message) or SongTypeError (a value of the wrong kind).
    static SongPtr decode(const QString& text);

    // The editor settings stored in the text, or none; never throws.
    static std::optional<CvtEditorState> decodeEditorState(const QString& text);
};

} // namespace cv
