#pragma once
// A pure layer that names a QtGui header itself.
#include <QtGui/QKeySequence>
