#pragma once
// A pure layer that reaches QtGui through a header of another layer.
#include "platform/dialog_colors.h"

#include <QString>
