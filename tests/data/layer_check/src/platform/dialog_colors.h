#pragma once
#include <QtGui/QColor>
