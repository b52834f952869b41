/*
 * Asks Qt for the writable location on each call, without checking that the folder exists or
 * creating it.
 */
#include "platform/standard_folders.h"

#include <QStandardPaths>

namespace cv {

QString QtStandardFolders::documentsDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString QtStandardFolders::appSupportDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace cv
