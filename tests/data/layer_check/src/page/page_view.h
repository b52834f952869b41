#pragma once
#include "page_sheet.h"
#include "sheet/edit/bar_ops.h"
