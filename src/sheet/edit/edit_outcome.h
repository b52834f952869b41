#pragma once
// What an editing operation answers: a new song (or none), a refusal to show, the selection change,
// and requests for the page (sound a note, move the step cursor...). Operations never reach a view,
// a dialog or the audio engine; the document commits the song and the page carries out the rest.

#include "model/song.h"
#include "sheet/edit/selection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <optional>

namespace cv {

// A catalogue text the page shows instead of changing the song.
struct EditRefusal {
    enum class Style { hintPill, snackBar, statusMessage };
    QString messageId; // the catalogue member, e.g. "multiRestNeedsContiguous"
    QStringList args;  // its arguments (enumeration values by name)
    Style style = Style::hintPill;
    int durationMs = 0; // 0: the display's default duration
    friend bool operator==(const EditRefusal&, const EditRefusal&) = default;
};

struct EditOutcome {
    SongPtr song;           // the new song; null when the song stays
    bool normalise = false; // the commit runs the normalisation passes
    bool pushUndo = true;   // false for the later steps of a gesture that pushed at its start
    std::optional<EditRefusal> refusal;
    // Applied to the selection after the song is installed (or alone when no song comes), with the
    // song now in force.
    std::function<void(Selection&, const Song&)> selection;
    std::optional<int> currentBar; // the bar last edited
    // Bars were inserted or deleted: where each old bar index went (none: the bar is gone). The
    // document moves its own references; the page moves its own (editors, hover, step cursor).
    BarIndexMap barIndexMap;
    // Requests for the page, each a small struct the page knows (see the operation's header).
    QList<std::any> effects;
    // For operations that answer whether they took the request (the caller stops looking further).
    bool handled = false;

    bool changesSong() const { return song != nullptr; }

    template <typename T> const T* effect() const {
        for (const std::any& e : effects) {
            if (const T* p = std::any_cast<T>(&e)) return p;
        }
        return nullptr;
    }

    static EditOutcome nothing() { return {}; }
    static EditOutcome refused(QString messageId, QStringList args = {}) {
        EditOutcome o;
        o.refusal = EditRefusal{std::move(messageId), std::move(args)};
        o.handled = true;
        return o;
    }
    static EditOutcome commit(SongPtr song, bool normalise) {
        EditOutcome o;
        o.song = std::move(song);
        o.normalise = normalise;
        o.handled = true;
        return o;
    }
};

// Page requests shared by several operations.
struct ReclaimSheetFocus {}; // keyboard focus back to the sheet (after two frames)
struct PublishSongInfo {};   // mirror the song header on the tab's bus now
struct AuditionPitch {
    int pitch = 0;
};
// A message shown beside the change, not instead of it.
struct ShowNotice {
    EditRefusal message;
};

} // namespace cv
