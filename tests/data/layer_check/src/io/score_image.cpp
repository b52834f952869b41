// A pure layer that names QtGui and QtWidgets headers itself.
#include <QImage>
#include <QList>
#include <QtWidgets>
