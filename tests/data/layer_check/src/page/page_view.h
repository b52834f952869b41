#pragma once
#include "sheet/edit/bar_ops.h"
