// A pure layer that reaches QtWidgets through a header of a lower layer that may use it.
#include "widgets/caret.h"
#include <QList>
