#pragma once
// What a part of the page sees of the page: the document and its song, applying an operation's
// outcome, the tab's inputs, the application's services and settings, the scene with its layout,
// and the sibling parts a part hands over to. The page implements it; a part never sees more.

#include "model/song.h"
#include "page/line_layout.h"
#include "page/page_geometry.h"
#include "page/page_inputs.h"
#include "sheet/edit/edit_outcome.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

class QGraphicsScene;

namespace cv {

class AppSettingsScope;
class EditDocument;
class FrameScheduler;
class PageFreeTexts;
class PageKeys;
class PageMarks;
class TupletBuildupController;
struct AppSettings;
struct ChordResizeDrag;

class PageContext : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The document: its song (every assignment goes through setSong) and the operations on it.
    virtual EditDocument& document() = 0;
    virtual const SongPtr& song() const = 0;
    virtual void setSong(SongPtr song) = 0;
    // Commits an operation's outcome and carries out what it asks of the page.
    virtual void applyOutcome(const EditOutcome& outcome) = 0;
    virtual TupletBuildupController& tupletBuildup() = 0;
    virtual const ChordResizeDrag& resizeDrag() const = 0;
    // The base name of the song's file; none without a file.
    virtual std::optional<QString> currentFileBaseName() const = 0;
    // Mirrors the song header on the song-info bus.
    virtual void pushSongInfoToBus() = 0;

    // The tab's inputs, the application's services and the settings in force.
    virtual const PageSheetInputs& inputs() const = 0;
    virtual const PageSheetServices& services() const = 0;
    virtual const AppSettings& settingsNow() const = 0;
    virtual AppSettingsScope& settingsScope() const = 0;
    virtual FrameScheduler& frames() const = 0;

    // The scene, its layout as the lines last reported it, and the bars registered in it.
    virtual QGraphicsScene* scene() const = 0;
    virtual PageGeometry geometry() const = 0;
    virtual const QMap<int, LineLayout>& lineLayouts() const = 0;
    virtual QObject* barView(int bar) const = 0;
    virtual bool isPrint() const = 0;
    virtual PrintModeVariant printVariant() const = 0;
    virtual double heightPx() const = 0;
    // The page in scene units: the paper with every line. The scene's own rectangle is its index's,
    // and wider than the page where the page is tall.
    QRectF pageRect() const { return QRectF(0, 0, inputs().pageWidth, heightPx()); }
    // Marks the page for a build at the end of the frame.
    virtual void markNeedsBuild() = 0;
    // While held, every line is built whatever is shown.
    virtual void holdEveryLine(bool hold) = 0;
    // Scrolls the page's views as little as needed for the bar to stand in them.
    virtual void revealBar(int bar, int margin = 8) = 0;
    // Gives the keyboard focus back to the sheet.
    virtual void focusSheet() = 0;

    // The sibling parts a part hands a request over to, for parts made before them (the keys and the
    // marks, the selection and the free texts need each other); a part made after the siblings it
    // needs takes them in its constructor instead.
    virtual PageKeys& keys() const = 0;
    virtual PageMarks& marks() const = 0;
    virtual PageFreeTexts& freeTexts() const = 0;

  signals:
    // A refusal or notice of an edit, for the hint and snack displays.
    void noticeRequested(const cv::EditRefusal& notice);
    // The scene follows the state; emitted at the end of a build, while the build still runs.
    void built();
    // A build laid the page out to another height (heightPx).
    void heightChanged();
};

} // namespace cv
