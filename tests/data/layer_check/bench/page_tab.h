#pragma once
#include "page/page_sheet.h"
