#pragma once
// The runner's end of "cv/fileopen": takes the song files the desktop asks the program to open
// (launch arguments, file-open events), parks the latest one until the library has asked for it,
// and forwards later ones at once.

#include "embed/method_channel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace cv {

class CvFileOpenBridge : public QObject {
    Q_OBJECT
  public:
    static inline const QString kChannelName = QStringLiteral("cv/fileopen");
    // Compared with the lower-cased extension of the path.
    static inline const QStringList kOwnExtensions = {QStringLiteral("cvt"), QStringLiteral("qxt")};

    using QObject::QObject;

    // Keeps the channel (replacing an earlier one) and answers the library's calls on it.
    void attach(BinaryMessenger& messenger);

    // The documents the desktop opens with the program: only the first local file with one of our
    // extensions is taken; the others are dropped. Answers whether one was taken.
    bool handleOpen(const QList<QUrl>& urls);

    const std::optional<QString>& parked() const { return parked_; }
    bool libraryReady() const { return libraryReady_; }

  private:
    std::optional<MethodChannel> channel_;
    std::optional<QString> parked_;
    bool libraryReady_ = false;
};

// The song-file URLs among a launch's arguments (the program's own name excluded): each argument
// is a path, relative ones taken from the working folder.
QList<QUrl> launchDocuments(const QStringList& arguments);

} // namespace cv
